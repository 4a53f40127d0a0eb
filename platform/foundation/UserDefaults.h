// The user defaults as the framework and the shell use them: a typed key-value store of the
// user's settings that outlives the process. An interface without any library behind it, so
// that the framework can use it without linking the platform; PlistUserDefaults is the store.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // Whether any value, of whatever kind, is stored under the key.
    virtual bool hasObject(std::string_view key) const = 0;
    // The text of a string value, or the text form of a number or Boolean ("1" or "0"); nothing
    // for an absent key and for values without a text form (data, dates, lists, dictionaries).
    virtual std::optional<std::string> stringForKey(std::string_view key) const = 0;
    // A Boolean as stored; a number is true when not zero; a text is true when it starts with
    // "Y", "y", "T", "t" or a non-zero digit (after blanks, a sign and zeros); else false.
    virtual bool boolForKey(std::string_view key) const = 0;
    // A number (truncated toward zero) or a Boolean as 0 or 1, or the leading decimal number of a
    // text; 0 otherwise.
    virtual int64_t integerForKey(std::string_view key) const = 0;
    // A number or a Boolean, or the leading decimal number of a text; 0 otherwise.
    virtual double doubleForKey(std::string_view key) const = 0;

    // The writes refuse (change nothing, log it and answer false) a key or a text holding a NUL
    // character, which the file cannot keep: it would store a shorter key or text instead. A
    // write that leaves the stored value as it is changes nothing and saves nothing.
    virtual bool setBool(std::string_view key, bool value) = 0;
    virtual bool setInteger(std::string_view key, int64_t value) = 0;
    // Kept as the number with the float's shortest decimal text, so that the stored text reads
    // back as the same float whether it is read as a float or as a double.
    virtual bool setFloat(std::string_view key, float value) = 0;
    virtual bool setDouble(std::string_view key, double value) = 0;
    // UTF-8 text.
    virtual bool setString(std::string_view key, std::string_view value) = 0;
    virtual bool removeObject(std::string_view key) = 0;
    // A read-modify-write of a whole number, such as a counter: stores next(current), where
    // current is read as integerForKey reads it. A store that other processes share applies
    // next to the value the store holds when it saves, so that no increment of another process
    // is lost; the value read here afterwards is next of the value read here before. This
    // plain form, for stores of one process, reads and writes.
    virtual bool updateInteger(std::string_view key, const std::function<int64_t(int64_t)> &next) {
        return setInteger(key, next(integerForKey(key)));
    }

    // Makes every change so far persistent. Another process may share the store: only the keys
    // this process changed or removed since its last save are written over what the store
    // holds then. False when that failed (the failure is logged and the changes are kept for
    // the next attempt).
    virtual bool synchronize() = 0;
};

} // namespace platform
