// The XML pull parser's syntax error, thrown by value with its message.
#pragma once

#include "vorlund/MStringCRef.h"

namespace vorlund {

class XMLStreamException {
public:
    explicit XMLStreamException(const MStringCRef &message) : _message(message) {}

    const MStringCRef &message() const noexcept { return _message; }

private:
    MStringCRef _message;
};

} // namespace vorlund
