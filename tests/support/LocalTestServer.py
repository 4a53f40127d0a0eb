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
  files  serves the files under --root as http.server does, and appends "GET <path> <status>"
         to --log for every request, once it is answered. A query "?delay=SECONDS" waits that
         long before answering. --hold PATH (the path as requested, query and all): the first
         request of it is read, logged as "GET <path> held", and never answered, so that a test
         knows its client waits for it; later ones are answered.
  echo   sends back every byte it receives until the client ends
  sink   reads slowly through a small receive buffer; at the client's end it answers with the
         SHA-256 (hexadecimal) of what it read. --close-after BYTES: closes the connection with
         a reset after that many bytes instead.
--tls serves every mode over TLS with the given PEM certificate and key.
"""

import argparse
import functools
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

PARTS = [b"first part of the body|", b"second part|", b"third and last part"]
FINAL_BODY = b"the final body"
PATTERN_BLOCK = bytes(i % 251 for i in range(251 * 4096))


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
               "sink": SinkHandler}[mode]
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
    parser.add_argument("mode", choices=["http", "files", "echo", "sink"])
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
