// The call stack comes from glibc's backtrace, one frame after the other on one log line.
#include "app/launch/UncaughtExceptionHandler.h"

#include "platform/foundation/OutOfMemory.h"
#include "platform/log/SystemLog.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/xml/XMLStreamException.h"

#include <cstdlib>
#include <execinfo.h>

namespace {

// Bounds the stack buffer: a deeper stack is logged as its innermost 64 frames.
constexpr int maximumFrames = 64;

std::string stackTrace() {
    void *frames[maximumFrames];
    const int count = backtrace(frames, maximumFrames);
    // backtrace_symbols returns one block holding every string, released by the single free below;
    // when it returns null, each frame is written as "?".
    char **symbols = backtrace_symbols(frames, count);
    std::string text = "(";
    for (int index = 0; index < count; ++index) {
        if (index > 0) {
            text += ", ";
        }
        text += symbols ? symbols[index] : "?";
    }
    std::free(symbols);
    return text + ")";
}

} // namespace

// A null pointer means terminate was reached with no exception in flight. Otherwise the exception
// is rethrown so its type can be matched, and the catch clauses are tried in order, so the
// framework's two types are checked before the standard and catch-all ones.
std::string describeException(const std::exception_ptr &exception) {
    if (!exception) {
        return "terminate without exception";
    }
    try {
        std::rethrow_exception(exception);
    } catch (const vorlund::MetaStoreException &error) {
        return "MetaStoreException " + error.describe();
    } catch (const vorlund::XMLStreamException &error) {
        return "XMLStreamException " + error.message().toUtf8();
    } catch (const std::exception &error) {
        return error.what();
    } catch (...) {
        return "unknown exception";
    }
}

void uncaughtExceptionHandler() {
    // Installed after the handler that ends a program out of memory, in its place.
    platform::endIfOutOfMemory();
    // current_exception gives the exception being handled when terminate follows an escaped throw,
    // and null otherwise, which describeException turns into its own text.
    platform::systemLog(platform::LogLevel::error, "CRASH: %s",
                        describeException(std::current_exception()).c_str());
    platform::systemLog(platform::LogLevel::error, "Stack Trace: %s", stackTrace().c_str());
    // The stack is captured inside the handler, so its frames include this handler's own calls
    // above the point of the throw.
    std::abort();
}

void installUncaughtExceptionHandler() {
    // set_terminate replaces the handler in effect at the time of the call, so the order of
    // installation decides which handler runs.
    std::set_terminate(&uncaughtExceptionHandler);
}
