#include "vorlund/MetaStoreException.h"

#include <cstdio>

namespace vorlund {

std::string MetaStoreException::describe() const {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08x", static_cast<uint32_t>(_code));
    std::string text = code;
    if (!_message.empty()) {
        text += " \"" + _message.toUtf8() + "\"";
    }
    text += " at " + _path + ":" + std::to_string(_line);
    return text;
}

} // namespace vorlund
