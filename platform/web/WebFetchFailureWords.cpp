// The failures' words: libcurl's code decides, with what the transfer saw.
#include "platform/web/WebFetchFailureWords.h"

#include <curl/curl.h>

#include <cstring>

namespace platform::web {
namespace {

std::string seconds(long count) {
    return std::to_string(count) + " s";
}

std::string theProxy(const EnvironmentProxy &proxy) {
    return "The proxy " + proxy.shown() + " (from " + proxy.variable + ")";
}

// Why a connection could not be made: the system's reason when there is one.
std::string whyNotConnected(const WebTransferFacts &facts) {
    return facts.systemError != 0 ? std::strerror(static_cast<int>(facts.systemError))
                                  : facts.libcurlMessage;
}

// The proxy's part in the failure, when it was the proxy that failed.
std::optional<std::string> proxyFailure(const WebTransferFacts &facts,
                                        const WebFetchLimits &limits) {
    if (!facts.proxy) {
        return std::nullopt;
    }
    const std::string proxy = theProxy(*facts.proxy);
    switch (facts.code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
        return proxy + " cannot be reached: its host is not known.";
    case CURLE_COULDNT_CONNECT:
        return proxy + " cannot be reached: " + whyNotConnected(facts) + ".";
    case CURLE_OPERATION_TIMEDOUT:
        if (!facts.connected) {
            return proxy + " cannot be reached: no connection within " +
                   seconds(limits.connectTimeoutSeconds) + ".";
        }
        break;
    case CURLE_PROXY:
        return proxy + " failed: " + facts.libcurlMessage + ".";
    default:
        break;
    }
    if (facts.tunnelStatus >= 300) {
        return proxy + " refused the connection to the server (its answer: " +
               std::to_string(facts.tunnelStatus) + ").";
    }
    return std::nullopt;
}

// What happened, as the server or libcurl did it.
std::string serverFailure(const WebTransferFacts &facts, const WebFetchLimits &limits) {
    if (facts.headersTooLarge || (facts.code == CURLE_OUT_OF_MEMORY && !facts.headersEnded)) {
        // libcurl says it is out of memory when a header line passes its own limit.
        return "The server's headers are larger than " + std::to_string(limits.maximumHeaderBytes) +
               " bytes.";
    }
    if (facts.bodyTooLarge) {
        return "The answer is larger than " + std::to_string(limits.maximumBodyBytes) + " bytes.";
    }
    switch (facts.code) {
    case CURLE_OK:
    case CURLE_PARTIAL_FILE:
        return facts.headersEnded
                   ? "The server closed the connection before the end of its answer."
                   : "The server closed the connection in the middle of its headers.";
    case CURLE_GOT_NOTHING:
        return "The server closed the connection without answering.";
    case CURLE_BAD_CONTENT_ENCODING:
        return facts.contentEncoding.empty()
                   ? "The answer's encoding cannot be decoded."
                   : "The answer is encoded as \"" + facts.contentEncoding +
                         "\", which cannot be decoded.";
    case CURLE_UNSUPPORTED_PROTOCOL:
        // The scheme was checked before: what is left is an answer of another protocol.
        return "The server's answer is not HTTP.";
    case CURLE_OPERATION_TIMEDOUT:
        if (!facts.connected) {
            return "No connection within " + seconds(limits.connectTimeoutSeconds) + ".";
        }
        return facts.answerBegan
                   ? "The answer did not end within " + seconds(limits.totalTimeoutSeconds) + "."
                   : "The server did not answer within " + seconds(limits.totalTimeoutSeconds) +
                         ".";
    default:
        return facts.libcurlMessage;
    }
}

// libcurl's code for what happened, where its own says something else (a write refused by a
// limit, memory for a header line, a transfer it counts as whole).
int codeOf(const WebTransferFacts &facts) {
    if (facts.headersTooLarge || (facts.code == CURLE_OUT_OF_MEMORY && !facts.headersEnded)) {
        return CURLE_RECV_ERROR;
    }
    if (facts.bodyTooLarge) {
        return CURLE_FILESIZE_EXCEEDED;
    }
    return facts.code == CURLE_OK ? CURLE_PARTIAL_FILE : facts.code;
}

} // namespace

WebFetchFailure describeTransferFailure(const WebTransferFacts &facts,
                                        const WebFetchLimits &limits) {
    const int code = codeOf(facts);
    if (std::optional<std::string> proxy = proxyFailure(facts, limits)) {
        return {code, std::move(*proxy)};
    }
    std::string words = serverFailure(facts, limits);
    if (facts.proxy) {
        // Through a proxy, what went wrong may be the proxy's doing.
        if (!words.empty() && words.back() == '.') {
            words.pop_back();
        }
        words +=
            " (through the proxy " + facts.proxy->shown() + " from " + facts.proxy->variable + ").";
    }
    return {code, std::move(words)};
}

WebFetchFailure noAnswerInTime(const WebFetchLimits &limits) {
    return {CURLE_OPERATION_TIMEDOUT, "The server did not begin to answer within " +
                                          seconds(limits.resourceAnswerSeconds) + "."};
}

WebFetchFailure redirectNotFollowed(const std::string &target) {
    return {CURLE_UNSUPPORTED_PROTOCOL, "The server sent the page on to " + target +
                                            ", which is not an http or https address."};
}

WebFetchFailure tooManyRedirects(const WebFetchLimits &limits) {
    return {CURLE_TOO_MANY_REDIRECTS, "The server sent the page on more than " +
                                          std::to_string(limits.maximumRedirects) + " times."};
}

WebFetchFailure notFetched(const std::string &url) {
    return {CURLE_UNSUPPORTED_PROTOCOL, url + " is not an http or https address."};
}

} // namespace platform::web
