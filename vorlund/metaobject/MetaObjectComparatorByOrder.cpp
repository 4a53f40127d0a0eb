/*
 * Parses an ordering text into entries, each with a direction, a number of parent levels and an
 * attribute name. Two objects are compared entry by entry, each walked up that many parents
 * through the store within the transaction before the named attribute is read. The first entry
 * that decides ends the comparison, and toString writes the entries back as text.
 */
#include "vorlund/metaobject/MetaObjectComparatorByOrder.h"

#include "vorlund/MValue.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/metaobject/MetaObject.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/Transaction.h"

namespace vorlund {

namespace {

constexpr const char *comparatorSource = "vorlund/util/MetaObjectComparatorByOrder";

bool isAsciiLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}
bool isAsciiDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}
bool isBlank(wchar_t c) {
    return c == L'\t' || c == L'\n' || c == L'\r' || c == L' ';
}

[[noreturn]] void malformed(int32_t line) {
    throw MetaStoreException(MetaStoreException::notFoundOrMalformed, comparatorSource, line);
}

// The comparison ends with "neither before the other".
constexpr int undecided = 2;

} // namespace

MetaObjectComparatorByOrder::MetaObjectComparatorByOrder(
    const MSimpleSharedPointer<MetaObjectStore> &parentStore,
    const MSimpleSharedPointer<Transaction> &parentTransaction, const MStringCRef &ordering)
    : _store(parentStore), _transaction(parentTransaction) {
    const std::wstring &text = ordering.text();
    size_t position = 0;
    // Each pass reads one entry: an optional sign, any number of "../" and a name up to the next
    // comma; "-../order" gives a descending entry one parent up named order.
    while (position < text.size()) {
        // A blank at the start of an entry is refused here; a blank anywhere inside the name fails
        // the letter-or-digit test below.
        if (isBlank(text[position])) {
            malformed(44);
        }
        OrderingEntry entry;
        if (text[position] == L'-') {
            entry.ascending = false;
            ++position;
        } else if (text[position] == L'+') {
            ++position;
        }
        while (text.compare(position, 3, L"../") == 0) {
            ++entry.parentLevels;
            position += 3;
        }
        size_t end = text.find(L',', position);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        // An empty name, as between the two commas of "a,,b", or a name that starts with a digit
        // is malformed.
        if (end == position || !isAsciiLetter(text[position])) {
            malformed(64);
        }
        for (size_t i = position; i < end; ++i) {
            if (!isAsciiLetter(text[i]) && !isAsciiDigit(text[i])) {
                malformed(64);
            }
            entry.attribute.push_back(static_cast<char>(text[i] & 0xFF));
        }
        _entries.append(std::move(entry));
        // Past the ",": a "," at the very end closes the text.
        position = end + 1;
    }
}

int MetaObjectComparatorByOrder::compareEntry(const OrderingEntry &entry,
                                              MSimpleSharedPointer<MetaObject> a,
                                              MSimpleSharedPointer<MetaObject> b) const {
    if (entry.parentLevels > 0 && !_store) {
        return undecided;
    }
    // Each level replaces both objects by their parents, fetched by the parent Reference; a parent
    // the store does not return leaves the order undecided.
    for (int32_t level = 0; level < entry.parentLevels; ++level) {
        a = _store->get(_transaction, a->getPartOf());
        b = _store->get(_transaction, b->getPartOf());
        if (!a || !b) {
            return undecided;
        }
    }
    const MIdentifierCRef name(entry.attribute);
    const int32_t indexA = a->indexOfAttribute(name);
    const int32_t indexB = b->indexOfAttribute(name);
    // Attributes with different type codes are not compared and leave the order undecided.
    if (indexA < 0 || indexB < 0 || a->getAttributeType(indexA) != b->getAttributeType(indexB)) {
        return undecided;
    }
    const int result = a->getAttribute(indexA).compare(b->getAttribute(indexB));
    if (result == 0) {
        return 0;
    }
    // Flips the sign for descending entries: a compare result below zero gives -1 when ascending
    // and 1 when descending.
    return (result < 0) == entry.ascending ? -1 : 1;
}

bool MetaObjectComparatorByOrder::compare(MSimpleSharedPointer<MetaObject> a,
                                          MSimpleSharedPointer<MetaObject> b) const {
    for (const OrderingEntry &entry : _entries) {
        int result = 0;
        try {
            result = compareEntry(entry, a, b);
        } catch (...) {
            // A failure inside one entry (a parent that cannot be fetched) counts as equal.
            result = 0;
        }
        // Only a decided entry answers; equal entries pass on to the next, and objects equal on
        // every entry give false.
        if (result == undecided) {
            return false;
        }
        if (result != 0) {
            return result < 0;
        }
    }
    return false;
}

MStringCRef MetaObjectComparatorByOrder::toString() const {
    std::wstring text;
    for (const OrderingEntry &entry : _entries) {
        if (!text.empty()) {
            text += L',';
        }
        // A leading "+" is not written back, so "+order" comes out as "order".
        if (!entry.ascending) {
            text += L'-';
        }
        for (int32_t level = 0; level < entry.parentLevels; ++level) {
            text += L"../";
        }
        for (char c : entry.attribute) {
            text += static_cast<wchar_t>(c);
        }
    }
    return MStringCRef(std::move(text));
}

} // namespace vorlund
