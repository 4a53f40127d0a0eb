// A keyed archive of our own: the state of one object with the coding interface, as values under
// keys, kept as XML property-list bytes:
//
//   <dict><key>class</key><string>ClassName</string>
//         <key>values</key><dict> key: integer | real | true/false | string | data
//                                      | a nested archive (a dict with class and values) </dict>
//   </dict>
//
// Empty values are left out. Reading an archive makes the object through the maker registered
// under its class name.
#pragma once

#include "platform/Outcome.h"
#include "platform/persistence/AttributeValue.h"
#include "platform/persistence/Coding.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform::persistence {

class KeyedArchive {
public:
    // Makes an object of a class from the archive's values.
    using Maker = std::function<std::shared_ptr<const Coding>(const KeyedArchive &archive)>;

    // The archive of the object, as bytes.
    static Bytes archivedData(const Coding &object);
    // The object the bytes hold; or why not (no archive, a class without a maker).
    static Outcome<std::shared_ptr<const Coding>> unarchive(const Bytes &data);
    // From any thread; a later maker for a name replaces the earlier one.
    static void registerClass(const std::string &className, Maker maker);

    // For encode: a value under a key (an object value must have the coding interface, else it
    // is left out).
    void encode(const std::string &key, const AttributeValue &value) { _values[key] = value; }
    // For makers: the value under a key; the empty value when there is none.
    const AttributeValue &decode(const std::string &key) const;

private:
    KeyedArchive() = default;
    // The archive's tree (void * is the property-list library's node).
    static void *node(const Coding &object);
    static Outcome<std::shared_ptr<const Coding>> object(void *node);
    std::map<std::string, AttributeValue> _values;
};

} // namespace platform::persistence
