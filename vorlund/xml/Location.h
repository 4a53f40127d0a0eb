// Where an XML reader stands in its document. The pull parser tracks no positions and answers
// zeros and empty texts.
#pragma once

#include "vorlund/MStringCRef.h"

#include <cstdint>

namespace vorlund {

class Location {
public:
    virtual ~Location() = default;

    virtual int32_t getLineNumber() const = 0;
    virtual int32_t getColumnNumber() const = 0;
    virtual int32_t getCharacterOffset() const = 0;
    virtual MStringCRef getPublicId() const = 0;
    virtual MStringCRef getSystemId() const = 0;
};

} // namespace vorlund
