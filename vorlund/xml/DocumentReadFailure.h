// Why a MetaStore document could not be read, in words for a message to the person who gave it:
// the system's error when the stream under the parser failed (the parser takes a failed read
// for a document cut short and says only that), else the parser's or the reader's own words.
#pragma once

#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/xml/XMLStreamException.h"

#include <string>

namespace vorlund {

// "Too many open files", "Closing token name does not match opening token".
std::string documentReadFailure(const MBufferedInputStream &stream,
                                const XMLStreamException &error);
// "Missing modelId in MetaStore xml tag"; an error the store's model raises by its code alone
// (a class the model lacks, a parent in another model) as "the store's model refuses it:" and
// the code with its source.
std::string documentReadFailure(const MBufferedInputStream &stream,
                                const MetaStoreException &error);

} // namespace vorlund
