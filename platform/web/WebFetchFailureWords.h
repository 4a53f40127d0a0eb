// What a fetch that failed says to the reader of the page (the documentation tab's alert shows
// it after its own sentence, the log after the address): what happened, in the program's words,
// with the limit that was passed or the proxy that was in the way. libcurl's own message stands
// where it says that already ("The requested URL returned error: 404", "SSL certificate problem:
// self-signed certificate"); where it would mislead or say nothing to a reader, it is replaced,
// each case here with what libcurl does or says and what is said instead:
//
// - headers the server cut off by closing: libcurl takes them as an empty page;
//   "The server closed the connection in the middle of its headers."
// - headers past the limit: "Out of memory" (for a line past libcurl's own limit);
//   "The server's headers are larger than 102400 bytes."
// - a body past the limit: "Maximum file size exceeded";
//   "The answer is larger than 8388608 bytes."
// - an encoding libcurl cannot decode: "Unrecognized content encoding type…";
//   "The answer is encoded as "x-foo", which cannot be decoded."
// - a proxy that cannot be reached: "Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't
//   connect to server", which reads as the server;
//   "The proxy http://127.0.0.1:9 (from http_proxy) cannot be reached: Connection refused."
// - time-outs: the milliseconds of the request that ran out;
//   "No connection within 15 s.", "The server did not answer within 60 s."
//
// The redirects, which the fetcher follows itself: one to an address that is not http or https
// ("The server sent the page on to file:///etc/passwd, which is not an http or https
// address."), one more than the limit ("The server sent the page on more than 5 times.").
#pragma once

#include "platform/net/EnvironmentProxy.h"
#include "platform/web/WebResourceFetcher.h"

#include <optional>
#include <string>

namespace platform::web {

// What is known of a transfer that failed.
struct WebTransferFacts {
    // libcurl's code and its message (its error buffer, else its name of the code).
    int code = 0;
    std::string libcurlMessage;
    // The system's error number of the last connection tried (CURLINFO_OS_ERRNO); 0 for none.
    long systemError = 0;
    // A connection was made, to the server or to the proxy.
    bool connected = false;
    // The server's headers began, and the last response's ended.
    bool answerBegan = false;
    bool headersEnded = false;
    // The transfer was stopped because its headers or its body passed their limit.
    bool headersTooLarge = false;
    bool bodyTooLarge = false;
    // The proxy's status for the tunnel to the server (CONNECT); 0 for none.
    long tunnelStatus = 0;
    // The Content-Encoding the server gave.
    std::string contentEncoding;
    std::optional<EnvironmentProxy> proxy;
};

// The failure's code and words.
WebFetchFailure describeTransferFailure(const WebTransferFacts &facts,
                                        const WebFetchLimits &limits);

// A fetch of a style sheet or picture given up: its server has not begun to answer in time.
WebFetchFailure noAnswerInTime(const WebFetchLimits &limits);
// A redirect to an address of another kind than http or https, and one past the limit.
WebFetchFailure redirectNotFollowed(const std::string &target);
WebFetchFailure tooManyRedirects(const WebFetchLimits &limits);
// An address the fetcher does not fetch: another kind than http or https, or none it can read.
WebFetchFailure notFetched(const std::string &url);

} // namespace platform::web
