// The words for a document that could not be read.
#include "vorlund/xml/DocumentReadFailure.h"

#include <cstring>

namespace vorlund {

namespace {

// Nothing when the stream is sound.
std::string streamFailure(const MBufferedInputStream &stream) {
    return stream.hasError() && stream.errorNumber() != 0 ? std::strerror(stream.errorNumber())
                                                          : std::string();
}

} // namespace

std::string documentReadFailure(const MBufferedInputStream &stream,
                                const XMLStreamException &error) {
    const std::string failure = streamFailure(stream);
    return failure.empty() ? error.message().toUtf8() : failure;
}

std::string documentReadFailure(const MBufferedInputStream &stream,
                                const MetaStoreException &error) {
    // A stream that fails at once gives the reader no start tag to find.
    std::string failure = streamFailure(stream);
    if (!failure.empty()) {
        return failure;
    }
    if (!error.message().empty()) {
        return error.message().toUtf8();
    }
    const std::string_view meaning = error.meaning();
    return "the store's model refuses it: " +
           (meaning.empty() ? error.describe()
                            : std::string(meaning) + " (" + error.describe() + ")");
}

} // namespace vorlund
