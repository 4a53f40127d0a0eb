/*
 * Turns the framework's error into text: a log line with the code in hexadecimal, any quoted
 * message and the raising source position, and a plain-words meaning for known codes.
 */
#include "vorlund/MetaStoreException.h"

#include <cstdio>

namespace vorlund {

std::string MetaStoreException::describe() const {
    char code[16];
    // The unsigned cast makes 0x80000000 print as "0x80000000"; "0x" plus eight digits and the
    // terminator fit in sixteen bytes.
    std::snprintf(code, sizeof code, "0x%08x", static_cast<uint32_t>(_code));
    std::string text = code;
    // Code-only errors have an empty message, so they get no quoted part.
    if (!_message.empty()) {
        text += " \"" + _message.toUtf8() + "\"";
    }
    text += " at " + _path + ":" + std::to_string(_line);
    return text;
}

// The views point at string literals, so they stay valid after the exception is gone.
std::string_view MetaStoreException::meaning() const noexcept {
    switch (_code) {
    case notAReferenceText:
        return "a text that is no reference";
    case modelRequired:
        return "no model where one is needed";
    case classReferenceRequired:
        return "no class where one is needed";
    case objectReferenceRequired:
        return "no object where one is needed";
    case notComparableOrWritable:
        return "a value of a type that cannot be compared or written";
    case badTypeOrBoolean:
        return "an unknown type or an unreadable Boolean";
    case classNotUsableHere:
        return "a class that cannot be created or used here";
    case notFoundOrMalformed:
        return "a model object that is not there, or a malformed argument";
    case realReferenceRequired:
        return "a missing or malformed reference";
    case parentInOtherModel:
        return "a parent in another model";
    case noSuchBuiltInClass:
        return "no such built-in class";
    case parentRequired:
        return "no parent where one is needed";
    // Codes without a case, such as transactionFinished, internalError or messageError, give an
    // empty view.
    default:
        return {};
    }
}

} // namespace vorlund
