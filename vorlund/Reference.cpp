// References: the type Reference and the text form with its rejections.
#include "vorlund/Reference.h"

#include "vorlund/MUniqueIdText.h"
#include "vorlund/MetaStoreException.h"

#include <array>
#include <string_view>

namespace vorlund {

namespace {

// Reference texts are read as part of the value texts; their errors name that source.
constexpr const char *referenceValueSource = "vorlund/MValue";
constexpr MUniqueId builtInModel = 1;

// The names fromString compares against, exactly and with case; a match becomes a class Reference
// of builtInModel, so "String" gives {1, "String", 0}.
constexpr std::array<std::wstring_view, 15> builtInTypeNames = {
    L"Boolean", L"Byte", L"Bytes",      L"Char",   L"Double", L"Date",     L"DateTime", L"Float",
    L"Integer", L"Long", L"Identifier", L"String", L"Short",  L"UniqueId", L"Value"};

bool isAsciiLetter(wchar_t character) {
    return (character >= L'a' && character <= L'z') || (character >= L'A' && character <= L'Z');
}

// A class name is an ASCII letter followed by letters and digits: "a1" passes, while "", "1a" and
// "a_b" fail.
bool isClassName(std::wstring_view name) {
    if (name.empty() || !isAsciiLetter(name.front())) {
        return false;
    }
    for (wchar_t character : name) {
        if (!isAsciiLetter(character) && !(character >= L'0' && character <= L'9')) {
            return false;
        }
    }
    return true;
}

// A class name already checked to be ASCII letters and digits.
MIdentifierCRef narrowClassName(std::wstring_view name) {
    std::string bytes;
    bytes.reserve(name.size());
    for (wchar_t character : name) {
        // The cast keeps only the low byte, which for ASCII letters and digits is the whole
        // character.
        bytes.push_back(static_cast<char>(character));
    }
    return MIdentifierCRef(std::move(bytes));
}

Reference readAtForm(std::wstring_view rest) {
    // With no colon the model stays 0, not -1, so "@Foo" gives {0, "Foo", 0}.
    MUniqueId model = 0;
    if (const size_t colon = rest.find(L':'); colon != std::wstring_view::npos) {
        model = MUniqueIdText::read(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
    }
    MUniqueId instance = 0;
    // The '#' is looked for after the model part is removed; for "5:Foo#A" the id is read from "A"
    // and the class name is "Foo".
    if (const size_t hash = rest.find(L'#'); hash != std::wstring_view::npos) {
        instance = MUniqueIdText::read(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    // "@" alone or "@5:" gives a model Reference; a nonzero id with an empty name goes on to fail
    // the class-name check below.
    if (instance == 0 && rest.empty()) {
        return Reference(model, MIdentifierCRef(), 0);
    }
    if (!isClassName(rest)) {
        throw MetaStoreException(MetaStoreException::notAReferenceText, referenceValueSource, 631);
    }
    return Reference(model, narrowClassName(rest), instance);
}

} // namespace

Reference Reference::getTypeReference() const {
    // Only the id is dropped, so {0, "Foo", 7} gives {0, "Foo", 0}.
    if (modelId == -1 || type.empty()) {
        throw MetaStoreException(MetaStoreException::classReferenceRequired, "vorlund/Reference",
                                 137);
    }
    return Reference(modelId, type, 0);
}

MStringCRef Reference::toString() const {
    std::wstring text = L"@";
    if (modelId != -1) {
        text += MUniqueIdText::writeWide(modelId);
        text += L':';
    }
    for (char byte : type.view()) {
        // Going through signed char turns each byte into a wide character; for ASCII this is the
        // same character.
        text.push_back(static_cast<wchar_t>(static_cast<signed char>(byte)));
    }
    if (instanceId != 0) {
        text += L'#';
        text += MUniqueIdText::writeWide(instanceId);
    }
    return MStringCRef(std::move(text));
}

Reference Reference::fromString(const MStringCRef &text) {
    const std::wstring_view view = text.view();
    if (view.empty()) {
        return Reference();
    }
    // A '/', '[' or ']' anywhere rejects the text before any form is tried.
    if (view.find_first_of(L"/[]") != std::wstring_view::npos) {
        throw MetaStoreException(MetaStoreException::notAReferenceText, referenceValueSource, 592);
    }
    if (view.front() == L'@') {
        return readAtForm(view.substr(1));
    }
    // The built-in names are compared before any number is read, so an exact name is always taken
    // as a type.
    for (std::wstring_view name : builtInTypeNames) {
        if (view == name) {
            return Reference(builtInModel, narrowClassName(name), 0);
        }
    }
    const MUniqueId model = MUniqueIdText::read(view);
    // Any other text must read as a model key; 0 and -1 are rejected, so this form never yields
    // the none Reference.
    if (model == 0 || model == -1) {
        throw MetaStoreException(MetaStoreException::notAReferenceText, referenceValueSource, 609);
    }
    return Reference(model, MIdentifierCRef(), 0);
}

} // namespace vorlund
