// Hand-written meta-object classes in the shape the model generator gives its classes, for the
// tests of the attribute interface, the base assign and equality, and the query criteria:
//
//   Gauge      enabled Boolean, count Integer, label String, target Reference, serial UniqueId,
//              stamp DateTime
//   DialGauge  a Gauge that adds needle Identifier, limit Long, scale Float
//   Meter      label Identifier, count String (a class of its own, sharing two names)
#pragma once

#include "tests/support/StaticTableMetaObject.h"
#include "vorlund/MValue.h"
#include "vorlund/metaobject/MetaObjectImpl.h"

#include <string>

namespace vorlund::gauges {

// Model key that every class's type Reference below is built from, so Gauge, DialGauge and Meter
// all belong to one model.
inline constexpr MUniqueId modelKey = 0x3a5f00d15ea5e001;

inline const std::string gaugeClassName = "Gauge";
inline const std::string dialGaugeClassName = "DialGauge";
inline const std::string meterClassName = "Meter";
// The model Reference, made from modelKey and a default identifier; RootClass::getModel hands out
// this one object for every root class.
inline const Reference model(modelKey, MIdentifierCRef());

// The operations that a class without superclass answers from its static tables alone.
template <class Class> class RootClass : public testsupport::StaticTableMetaObject<Class> {
public:
    using testsupport::StaticTableMetaObject<Class>::StaticTableMetaObject;

    const Reference &getModel() const override { return model; }
    // The table is passed along with Class::attributeCount, so the helper is given the table's
    // length along with the index.
    int32_t getAttributeType(int32_t index) const override {
        return MetaObjectImpl::typeCode(Class::types, Class::attributeCount, index);
    }
    MStringCRef getAttributeMin(int32_t index) const override {
        return MetaObjectImpl::boundText(Class::minimums, Class::attributeCount, index);
    }
    MStringCRef getAttributeMax(int32_t index) const override {
        return MetaObjectImpl::boundText(Class::maximums, Class::attributeCount, index);
    }
};

// Six attributes, whose order in names, types, minimums and maximums must match the case numbers
// in getAttribute and setAttribute: index 3 is "target" in names, typeReference in types and the
// field target in both switches.
class Gauge : public RootClass<Gauge> {
public:
    // nonOwning points at gaugeClassName, a namespace-scope string that lives as long as the
    // program.
    static inline const Reference type{modelKey, MIdentifierCRef::nonOwning(gaugeClassName)};
    static constexpr int32_t attributeCount = 6;
    static inline const MIdentifierCRef names[attributeCount] = {"enabled", "count",  "label",
                                                                 "target",  "serial", "stamp"};
    static constexpr int32_t types[attributeCount] = {MValue::typeBoolean,  MValue::typeInteger,
                                                      MValue::typeString,   MValue::typeReference,
                                                      MValue::typeUniqueId, MValue::typeDateTime};
    // Most bounds are the words "min" and "max"; only count (index 1) has "0" and "100", and label
    // (index 2) has "32" as its maximum.
    static inline const MStringCRef minimums[attributeCount] = {L"min", L"0",   L"min",
                                                                L"min", L"min", L"min"};
    static inline const MStringCRef maximums[attributeCount] = {L"max", L"100", L"32",
                                                                L"max", L"max", L"max"};

    // No parent, and the object's own reference is the bare class type, without an id.
    Gauge() : RootClass(Reference(), type) {}
    // The object's reference combines the class type with id, under the given parent.
    Gauge(const Reference &parent, MUniqueId id) : RootClass(parent, Reference(type, id)) {}
    Gauge(const Gauge &) = default;

    // serial is the one field built through fromUniqueId rather than a constructor, so its value
    // carries the UniqueId type that types gives index 4; any index outside 0 to 5 answers a
    // default MValue.
    MValue getAttribute(int32_t index) const override {
        switch (index) {
        case 0:
            return MValue(enabled);
        case 1:
            return MValue(count);
        case 2:
            return MValue(label);
        case 3:
            return MValue(target);
        case 4:
            return MValue::fromUniqueId(serial);
        case 5:
            return MValue(stamp);
        default:
            return MValue();
        }
    }
    // Each set helper writes the field it is given by reference; an unknown index changes nothing.
    void setAttribute(int32_t index, const MValue &value) override {
        switch (index) {
        case 0:
            setBoolean(enabled, value);
            break;
        case 1:
            setInteger(count, value);
            break;
        case 2:
            setString(label, value);
            break;
        case 3:
            setReference(target, value);
            break;
        case 4:
            setUniqueId(serial, value);
            break;
        case 5:
            setDateTime(stamp, value);
            break;
        default:
            break;
        }
    }
    using RootClass::assign;
    // A field-by-field copy happens only when asSameClass<Gauge> accepts other; anything else goes
    // to MetaObject::assign.
    MetaObject &assign(const MetaObject &other) override {
        if (const Gauge *same = asSameClass<Gauge>(other)) {
            return assign(*same);
        }
        return MetaObject::assign(other);
    }
    // Besides the six fields, the copy takes over _partOf and _ref, so this object then has
    // other's parent and identity too; self-assignment is skipped.
    virtual Gauge &assign(const Gauge &other) {
        if (&other != this) {
            _partOf = other._partOf;
            _ref = other._ref;
            enabled = other.enabled;
            count = other.count;
            label = other.label;
            target = other.target;
            serial = other.serial;
            stamp = other.stamp;
        }
        return *this;
    }

    bool enabled = true;
    int32_t count = 7;
    MStringCRef label = L"dial";
    Reference target;
    MUniqueId serial = 0;
    MDateTime stamp;
};

// The names table repeats Gauge's six names before its own three, while ownTypes, minimums and
// maximums hold only the three own entries, found at the index minus Gauge::attributeCount.
class DialGauge : public testsupport::StaticTableMetaObject<DialGauge, Gauge> {
public:
    static inline const Reference type{modelKey, MIdentifierCRef::nonOwning(dialGaugeClassName)};
    static constexpr int32_t ownCount = 3;
    static constexpr int32_t attributeCount = Gauge::attributeCount + ownCount;
    static inline const MIdentifierCRef names[attributeCount] = {
        Gauge::names[0], Gauge::names[1], Gauge::names[2], Gauge::names[3], Gauge::names[4],
        Gauge::names[5], "needle",        "limit",         "scale"};
    static constexpr int32_t ownTypes[ownCount] = {MValue::typeIdentifier, MValue::typeLong,
                                                   MValue::typeFloat};
    static inline const MStringCRef minimums[ownCount] = {L"min", L"-1", L"min"};
    static inline const MStringCRef maximums[ownCount] = {L"16", L"max", L"max"};

    // _ref is set after the base is built, so that the object names DialGauge's type whatever
    // reference the base left there.
    DialGauge() { _ref = type; }
    // The base is built from parent and id, then _ref is replaced by DialGauge's type with the
    // same id.
    DialGauge(const Reference &parent, MUniqueId id) : StaticTableMetaObject(parent, id) {
        _ref = Reference(type, id);
    }
    DialGauge(const DialGauge &) = default;

    // Indices 6 to 8 are answered here; every other index goes to Gauge, so index 9 ends in
    // Gauge's default and gives an empty MValue.
    MValue getAttribute(int32_t index) const override {
        switch (index) {
        case 6:
            return MValue(needle);
        case 7:
            return MValue(limit);
        case 8:
            return MValue(scale);
        default:
            return Gauge::getAttribute(index);
        }
    }
    void setAttribute(int32_t index, const MValue &value) override {
        switch (index) {
        case 6:
            setIdentifier(needle, value);
            break;
        case 7:
            setLong(limit, value);
            break;
        case 8:
            setFloat(scale, value);
            break;
        default:
            Gauge::setAttribute(index, value);
            break;
        }
    }
    // Example: index 7 is not below 6, so it looks up ownTypes[7 - 6], which is typeLong, the type
    // of limit.
    int32_t getAttributeType(int32_t index) const override {
        return index < Gauge::attributeCount
                   ? Gauge::getAttributeType(index)
                   : typeCode(ownTypes, ownCount, index - Gauge::attributeCount);
    }
    // Example: index 7 gives minimums[1], "-1"; index 1 is below 6 and gives Gauge's "0".
    MStringCRef getAttributeMin(int32_t index) const override {
        return index < Gauge::attributeCount
                   ? Gauge::getAttributeMin(index)
                   : boundText(minimums, ownCount, index - Gauge::attributeCount);
    }
    MStringCRef getAttributeMax(int32_t index) const override {
        return index < Gauge::attributeCount
                   ? Gauge::getAttributeMax(index)
                   : boundText(maximums, ownCount, index - Gauge::attributeCount);
    }
    using Gauge::assign;
    MetaObject &assign(const MetaObject &other) override {
        if (const DialGauge *same = asSameClass<DialGauge>(other)) {
            return assign(*same);
        }
        return MetaObject::assign(other);
    }
    // Gauge::assign is called by qualified name, so Gauge's own version runs and copies the
    // inherited fields, _partOf and _ref before the three own fields are copied.
    virtual DialGauge &assign(const DialGauge &other) {
        if (&other != this) {
            Gauge::assign(static_cast<const Gauge &>(other));
            needle = other.needle;
            limit = other.limit;
            scale = other.scale;
        }
        return *this;
    }

    MIdentifierCRef needle = "red";
    int64_t limit = -1;
    float scale = 1.5f;
};

// A root class of its own, with "label" at index 0 as an Identifier and "count" at index 1 as a
// String, whereas Gauge has count at 1 as an Integer and label at 2 as a String: a name does not
// carry its index or type from one class to the other.
class Meter : public RootClass<Meter> {
public:
    static inline const Reference type{modelKey, MIdentifierCRef::nonOwning(meterClassName)};
    static constexpr int32_t attributeCount = 2;
    static inline const MIdentifierCRef names[attributeCount] = {"label", "count"};
    static constexpr int32_t types[attributeCount] = {MValue::typeIdentifier, MValue::typeString};
    static inline const MStringCRef minimums[attributeCount] = {L"min", L"min"};
    // Only label's maximum is a number ("64"); the other bounds are the words "min" and "max".
    static inline const MStringCRef maximums[attributeCount] = {L"64", L"max"};

    Meter() : RootClass(Reference(), type) {}
    Meter(const Reference &parent, MUniqueId id) : RootClass(parent, Reference(type, id)) {}
    Meter(const Meter &) = default;

    MValue getAttribute(int32_t index) const override {
        switch (index) {
        case 0:
            return MValue(label);
        case 1:
            return MValue(count);
        default:
            return MValue();
        }
    }
    void setAttribute(int32_t index, const MValue &value) override {
        switch (index) {
        case 0:
            setIdentifier(label, value);
            break;
        case 1:
            setString(count, value);
            break;
        default:
            break;
        }
    }

    MIdentifierCRef label = "meter";
    MStringCRef count = L"0";
};

} // namespace vorlund::gauges
