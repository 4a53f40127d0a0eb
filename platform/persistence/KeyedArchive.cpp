// Writing and reading keyed archives as property lists.
#include "platform/persistence/KeyedArchive.h"

#include "platform/foundation/PropertyListFile.h"

#include <cstdlib>
#include <mutex>

namespace platform::persistence {
namespace {

// An archive is a dictionary holding the class name under this key and the values, a dictionary of
// their own, under valuesKey; object reads the same two keys.
constexpr const char *classKey = "class";
constexpr const char *valuesKey = "values";

std::mutex makersMutex;
// The map is built on first use, and every access to it holds makersMutex.
std::map<std::string, KeyedArchive::Maker> &makers() {
    static std::map<std::string, KeyedArchive::Maker> registered;
    return registered;
}

} // namespace

void KeyedArchive::registerClass(const std::string &className, Maker maker) {
    std::lock_guard lock(makersMutex);
    // Registering a name again replaces its earlier maker.
    makers()[className] = std::move(maker);
}

const AttributeValue &KeyedArchive::decode(const std::string &key) const {
    // A missing key gives a reference to one shared empty value, which stays valid, so a caller
    // gets an empty value rather than an error.
    static const AttributeValue none;
    const auto found = _values.find(key);
    return found == _values.end() ? none : found->second;
}

void *KeyedArchive::node(const Coding &object) {
    KeyedArchive archive;
    // The object writes into a fresh archive, whose values are then turned into property list
    // nodes one by one.
    object.encode(archive);
    plist_t values = plist_new_dict();
    for (const auto &[key, value] : archive._values) {
        struct Visitor {
            plist_t operator()(std::monostate) const { return nullptr; }
            plist_t operator()(std::int64_t number) const {
                // A negative integer wraps to a large unsigned one: -1 is written as
                // 18446744073709551615, and the cast on reading gives -1 again.
                return plist_new_uint(static_cast<uint64_t>(number));
            }
            plist_t operator()(double number) const { return plist_new_real(number); }
            plist_t operator()(bool flag) const { return plist_new_bool(flag); }
            plist_t operator()(const std::string &text) const {
                return plist_new_string(text.c_str());
            }
            plist_t operator()(const Bytes &bytes) const {
                return plist_new_data(reinterpret_cast<const char *>(bytes.data()), bytes.size());
            }
            plist_t operator()(const ObjectPointer &nested) const {
                // A nested coding object becomes a nested class-and-values dictionary, built by
                // this same function.
                return nested && nested->coding() ? node(*nested->coding()) : nullptr;
            }
        };
        // Empty values and objects without a coding interface give no node and are left out.
        // decode then finds nothing under their keys and returns the empty value.
        if (plist_t item = std::visit(Visitor{}, value)) {
            plist_dict_set_item(values, key.c_str(), item);
        }
    }
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, classKey, plist_new_string(object.className().c_str()));
    plist_dict_set_item(root, valuesKey, values);
    return root;
}

Bytes KeyedArchive::archivedData(const Coding &object) {
    PropertyList root(static_cast<plist_t>(node(object)));
    // The archive is stored as the XML text of the property list, its characters taken as bytes.
    const std::string text = propertyListXml(root.get());
    return Bytes(text.begin(), text.end());
}

Outcome<std::shared_ptr<const Coding>> KeyedArchive::object(void *node) {
    const std::optional<std::string> className =
        propertyListString(plist_dict_get_item(node, classKey));
    plist_t values = plist_dict_get_item(node, valuesKey);
    // Both keys must be present, the class a string and the values a dictionary; anything else is
    // not read as an archive.
    if (!className || !values || plist_get_node_type(values) != PLIST_DICT) {
        return Failure{"no keyed archive"};
    }
    Maker maker;
    {
        std::lock_guard lock(makersMutex);
        const auto found = makers().find(*className);
        if (found == makers().end()) {
            return Failure{"no class \"" + *className + "\" to read an archive into"};
        }
        maker = found->second;
    }
    KeyedArchive archive;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(values, &iterator);
    while (true) {
        char *key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(values, iterator, &key, &item);
        // The iterator gives a null key after the last item.
        if (!key) {
            break;
        }
        AttributeValue value;
        switch (plist_get_node_type(item)) {
        case PLIST_UINT: {
            // Negative integers go through the library's unsigned integers and come back.
            uint64_t number = 0;
            plist_get_uint_val(item, &number);
            value = static_cast<std::int64_t>(number);
            break;
        }
        case PLIST_REAL: {
            double number = 0;
            plist_get_real_val(item, &number);
            value = number;
            break;
        }
        case PLIST_BOOLEAN: {
            uint8_t flag = 0;
            plist_get_bool_val(item, &flag);
            value = flag != 0;
            break;
        }
        case PLIST_STRING:
            value = propertyListString(item).value_or("");
            break;
        case PLIST_DATA: {
            char *bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(item, &bytes, &length);
            // The library's buffer is copied into the value and then freed.
            value = Bytes(bytes, bytes + length);
            std::free(bytes);
            break;
        }
        case PLIST_DICT: {
            auto nested = object(item);
            if (!nested) {
                // On a failed nested read, the key and the iterator are freed before the failure
                // is passed up.
                std::free(key);
                std::free(iterator);
                return nested;
            }
            value = ObjectPointer(nested.value());
            break;
        }
        // Other node types, arrays among them, leave the value empty, but the key is still stored.
        default:
            break;
        }
        archive._values[key] = std::move(value);
        std::free(key);
    }
    std::free(iterator);
    // The maker builds the object from the filled archive; a null result is the failure.
    auto made = maker(archive);
    if (!made) {
        return Failure{"the class \"" + *className + "\" could not be made from its archive"};
    }
    return made;
}

Outcome<std::shared_ptr<const Coding>> KeyedArchive::unarchive(const Bytes &data) {
    // Only a property list whose root is a dictionary is read; any other outcome counts as no
    // archive.
    PropertyListReading reading = parsePropertyListDictionary(
        std::string_view(reinterpret_cast<const char *>(data.data()), data.size()));
    if (reading.outcome != PropertyListReading::Outcome::read) {
        return Failure{"no keyed archive"};
    }
    return object(reading.root.get());
}

} // namespace platform::persistence
