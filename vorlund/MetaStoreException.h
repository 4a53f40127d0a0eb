// The framework's error, thrown by value: a code, the framework source that raised it and,
// for message errors, the message.
//
// Code families: 0x4000xxxx a broken precondition, 0x20000000 an internal inconsistency,
// 0x80000000 an error told by its message alone.
#pragma once

#include "vorlund/MStringCRef.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlund {

class MetaStoreException {
public:
    // Error codes, by meaning.
    enum Code : int32_t {
        notAReferenceText = 0x40000012,      // text not convertible to a Reference
        modelRequired = 0x40000013,          // model key -1 where a model is needed
        classReferenceRequired = 0x40000014, // not a class Reference (or none) where one is needed
        objectReferenceRequired =
            0x40000015, // not an object Reference (or none) where one is needed
        notComparableOrWritable = 0x40000016, // a type that cannot be compared or written
        badTypeOrBoolean = 0x40000020,    // type code outside the table, unreadable Boolean text
        classNotUsableHere = 0x40000022,  // class cannot be created or used here
        notFoundOrMalformed = 0x40000023, // model object not found, or a malformed argument
        realReferenceRequired =
            0x40000025,                   // none or malformed Reference where a real one is needed
        transactionFinished = 0x40000026, // transaction already finished
        parentInOtherModel = 0x40000027,  // parent in another model
        noSuchBuiltInClass = 0x40000028,  // no such built-in model class
        storeInconsistent = 0x40000029,   // store structure inconsistent
        parentRequired = 0x40000032,      // none parent while a parent is required
        defaultCriterionRequired = 0x40000033, // none class without the shared default criterion
        internalError = 0x20000000,            // a state that correct use cannot reach
        messageError = static_cast<int32_t>(0x80000000u), // described by the message alone
    };

    // A code-only error; the message is the shared empty text.
    MetaStoreException(int32_t code, const char *path, int32_t line)
        : _code(code), _path(path ? path : ""), _line(line) {}
    // A message error (code 0x80000000).
    MetaStoreException(const MStringCRef &message, const char *path, int32_t line)
        : _code(messageError), _path(path ? path : ""), _line(line), _message(message) {}

    int32_t code() const noexcept { return _code; }
    const std::string &path() const noexcept { return _path; }
    int32_t line() const noexcept { return _line; }
    const MStringCRef &message() const noexcept { return _message; }

    // "0x40000012 at vorlund/MValue:592" or the message with its source, for logs.
    std::string describe() const;
    // What the code means, in words for a person: "a class that cannot be created or used
    // here"; empty for a message error and for a code outside the table.
    std::string_view meaning() const noexcept;

private:
    int32_t _code;
    std::string _path;
    int32_t _line;
    MStringCRef _message;
};

} // namespace vorlund
