#!/usr/bin/env python3
"""A local server for the network tests (Python standard library only).

Binds 127.0.0.1 on a free port, prints the port on one line, and serves until its standard
input closes (the test ends) or its lifetime runs out, whichever comes first.

    LocalTestServer.py MODE [--tls CERTIFICATE KEY] [--lifetime SECONDS] [--close-after BYTES]
                            [--root FOLDER] [--log FILE] [--hold PATH]...

Modes:
  http   GET /parts      three parts of a body, 100 ms apart
         GET /empty      an empty body
         GET /missing    404 with a body
         GET /redirect   302 to /final, whose body is "the final body"
         GET /auth       401 with WWW-Authenticate
         GET /stall      reads the request and never answers
         GET /large/N    N bytes, byte i being i % 251
         GET /loop       302 to itself, for ever
         GET /to-file    302 to file:///etc/passwd
         GET /cut-headers      a status line and part of the headers, then the connection closed
         GET /cut-status       part of a status line, then the connection closed
         GET /cut-body         headers announcing 100 bytes, 10 of them, then the connection closed
         GET /large-header     a header line of a mebibyte
         GET /many-headers     200 header lines of 1,000 bytes each
         GET /announced-2GB    headers announcing a body of 2 GB, and the body's first bytes
         GET /endless          a chunked body that never ends, as fast as it is read
         GET /gzip-bomb        a gzip body of some 64 KiB that decodes to 64 MiB
         GET /encoded/NAME     a page (HTML with a green body) in the Content-Encoding NAME:
                               gzip, deflate, br, identity, or x-unknown (the page as it is)
  files  serves the files under --root as http.server does, and appends "GET <path> <status>"
         to --log for every request, once it is answered. A query "?delay=SECONDS" waits that
         long before answering. --hold PATH (the path as requested, query and all): the first
         request of it is read, logged as "GET <path> held", and never answered, so that a test
         knows its client waits for it; later ones are answered.
  silent accepts every connection and reads what comes, but never answers; appends "open N" to
         --log as it accepts one and "closed N" once the client has closed one, N the connections
         open then
  echo   sends back every byte it receives until the client ends
  sink   reads slowly through a small receive buffer; at the client's end it answers with the
         SHA-256 (hexadecimal) of what it read. --close-after BYTES: closes the connection with
         a reset after that many bytes instead.
--tls serves every mode over TLS with the given PEM certificate and key.
"""

import argparse
import functools
import gzip
import hashlib
import http.server
import os
import socket
import socketserver
import ssl
import struct
import sys
import threading
import time
import zlib

PARTS = [b"first part of the body|", b"second part|", b"third and last part"]
FINAL_BODY = b"the final body"
PATTERN_BLOCK = bytes(i % 251 for i in range(251 * 4096))
GREEN_PAGE = b'<html><body style="background-color:#00c000"><p>Decoded</p></body></html>'


def brotli_stored(data):
    """data as a brotli stream of one uncompressed meta-block (the standard library has no
    brotli): window bits 16 (a 0 bit), a meta-block that is not the last, its length in four
    nibbles, "uncompressed", the bytes, then an empty last meta-block."""
    assert 0 < len(data) <= 1 << 16
    header = ((len(data) - 1) << 4) | (1 << 20)
    return header.to_bytes(3, "little") + data + bytes([0b11])


def encoded(name, data):
    if name == "gzip":
        return gzip.compress(data)
    if name == "deflate":
        return zlib.compress(data)
    if name == "br":
        return brotli_stored(data)
    return data


_bomb = None


def gzip_bomb():
    """64 MiB of zeros, gzip-compressed once and kept (some 64 KiB)."""
    global _bomb
    if _bomb is None:
        compressor = zlib.compressobj(9, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
        zeros = bytes(1 << 20)
        _bomb = b"".join(compressor.compress(zeros) for _ in range(64)) + compressor.flush()
    return _bomb


class HttpHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *arguments):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def raw(self, data):
        """Sends the bytes as they are and closes the connection."""
        self.wfile.write(data)
        self.wfile.flush()
        self.close_connection = True

    def do_GET(self):
        if self.path == "/parts":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(sum(len(part) for part in PARTS)))
            self.end_headers()
            for part in PARTS:
                self.wfile.write(part)
                self.wfile.flush()
                time.sleep(0.1)
        elif self.path == "/empty":
            self.answer(200)
        elif self.path == "/missing":
            self.answer(404, b"there is nothing here")
        elif self.path == "/redirect":
            self.answer(302, b"moved", [("Location", "/final")])
        elif self.path == "/final":
            self.answer(200, FINAL_BODY)
        elif self.path == "/auth":
            self.answer(401, b"who are you", [("WWW-Authenticate", 'Basic realm="tests"')])
        elif self.path == "/stall":
            time.sleep(3600)
        elif self.path == "/loop":
            self.answer(302, b"", [("Location", "/loop")])
        elif self.path == "/to-file":
            self.answer(302, b"", [("Location", "file:///etc/passwd")])
        elif self.path == "/cut-headers":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nX-Cut: hal")
        elif self.path == "/cut-status":
            self.raw(b"HTTP/1.1 20")
        elif self.path == "/cut-body":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<p>cut</p>")
        elif self.path == "/large-header":
            self.raw(b"HTTP/1.1 200 OK\r\nX-Large: " + b"a" * (1 << 20) +
                     b"\r\nContent-Length: 2\r\n\r\nok")
        elif self.path == "/many-headers":
            lines = b"".join(b"X-Line-%d: %s\r\n" % (i, b"a" * 985) for i in range(200))
            self.raw(b"HTTP/1.1 200 OK\r\n" + lines + b"Content-Length: 2\r\n\r\nok")
        elif self.path == "/announced-2GB":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n" + PARTS[0])
        elif self.path == "/endless":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            chunk = b"%x\r\n%s\r\n" % (len(PATTERN_BLOCK), PATTERN_BLOCK)
            try:
                while True:
                    self.wfile.write(chunk)
            except OSError:
                pass
        elif self.path == "/gzip-bomb":
            self.answer(200, gzip_bomb(), [("Content-Encoding", "gzip")])
        elif self.path.startswith("/encoded/"):
            name = self.path[len("/encoded/"):]
            body = encoded(name, GREEN_PAGE)
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Encoding", name)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif self.path.startswith("/large/"):
            size = int(self.path[len("/large/"):])
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            sent = 0
            while sent < size:
                chunk = PATTERN_BLOCK[: min(len(PATTERN_BLOCK), size - sent)]
                self.wfile.write(chunk)
                sent += len(chunk)
        else:
            self.answer(400, b"unknown path")


class FilesHandler(http.server.SimpleHTTPRequestHandler):
    log_file = None
    # The paths whose first request is held; each leaves the set as its request comes.
    held = set()
    held_lock = threading.Lock()

    def do_GET(self):
        with self.held_lock:
            holding = self.path in self.held
            self.held.discard(self.path)
        if holding:
            self.log_request("held")
            threading.Event().wait()
        query = self.path.partition("?")[2]
        for name, _, value in (pair.partition("=") for pair in query.split("&")):
            if name == "delay":
                time.sleep(float(value))
        super().do_GET()

    def log_message(self, *arguments):
        pass

    def log_request(self, code="-", size="-"):
        with open(self.log_file, "a") as log:
            log.write("%s %s %s\n" % (self.command, self.path, code))


class SilentHandler(socketserver.BaseRequestHandler):
    log_file = None
    open_count = 0
    lock = threading.Lock()

    def note(self, change, word):
        with self.lock:
            SilentHandler.open_count += change
            with open(self.log_file, "a") as log:
                log.write("%s %d\n" % (word, SilentHandler.open_count))

    def handle(self):
        self.note(1, "open")
        try:
            while self.request.recv(65536):
                pass
        except OSError:
            pass
        self.note(-1, "closed")


class EchoHandler(socketserver.BaseRequestHandler):
    def handle(self):
        while True:
            data = self.request.recv(65536)
            if not data:
                break
            self.request.sendall(data)


class SinkHandler(socketserver.BaseRequestHandler):
    close_after = None

    def handle(self):
        digest = hashlib.sha256()
        count = 0
        while True:
            data = self.request.recv(16384)
            if not data:
                break
            digest.update(data)
            count += len(data)
            if self.close_after is not None and count >= self.close_after:
                # A reset: the writer's next send fails instead of waiting.
                self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                        struct.pack("ii", 1, 0))
                return
            time.sleep(0.002)
        self.request.sendall(digest.hexdigest().encode() + b"\n")


def make_server(mode, tls_context, close_after, root, log, held):
    handler = {"http": HttpHandler, "files": FilesHandler, "echo": EchoHandler,
               "sink": SinkHandler, "silent": SilentHandler}[mode]
    if mode == "silent":
        SilentHandler.log_file = log
    if mode == "sink":
        handler.close_after = close_after
    if mode == "files":
        handler = functools.partial(FilesHandler, directory=root)
        FilesHandler.log_file = log
        FilesHandler.held = set(held)
    base = (http.server.ThreadingHTTPServer if mode in ("http", "files")
            else socketserver.ThreadingTCPServer)

    class Server(base):
        daemon_threads = True
        allow_reuse_address = True
        # A client that opens its connections side by side finds them all accepted at once.
        request_queue_size = 128

        def server_bind(self):
            if mode == "sink":
                # Accepted sockets inherit the small buffer, so a writer soon waits for space.
                self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 32768)
            super().server_bind()

        # A failed handshake raises OSError here, which drops that connection alone.
        def get_request(self):
            connection, address = super().get_request()
            if tls_context is not None:
                connection.settimeout(10)
                connection = tls_context.wrap_socket(connection, server_side=True)
                connection.settimeout(None)
            return connection, address

        def handle_error(self, request, client_address):
            pass

    return Server(("127.0.0.1", 0), handler)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["http", "files", "echo", "sink", "silent"])
    parser.add_argument("--tls", nargs=2, metavar=("CERTIFICATE", "KEY"))
    parser.add_argument("--lifetime", type=float, default=120)
    parser.add_argument("--close-after", type=int)
    parser.add_argument("--root", default=".")
    parser.add_argument("--log", default=os.devnull)
    parser.add_argument("--hold", action="append", default=[])
    arguments = parser.parse_args()

    tls_context = None
    if arguments.tls:
        tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls_context.load_cert_chain(*arguments.tls)

    server = make_server(arguments.mode, tls_context, arguments.close_after, arguments.root,
                         arguments.log, arguments.hold)
    print(server.server_address[1], flush=True)

    def end_with_input():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=end_with_input, daemon=True).start()
    threading.Timer(arguments.lifetime, lambda: os._exit(0)).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
