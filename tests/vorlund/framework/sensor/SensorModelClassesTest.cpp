// The generated sensor input and reading classes: defaults, the attribute interface, the
// conversions of setAttribute, clone, equality and the assigns, which never take fields from an
// object of another class.
#include "vorlund/MValue.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/framework/sensor/Accelerometer.h"
#include "vorlund/framework/sensor/AccelerometerInput.h"
#include "vorlund/framework/sensor/Gyrometer.h"
#include "vorlund/framework/sensor/GyrometerInput.h"
#include "vorlund/framework/sensor/Location.h"
#include "vorlund/framework/sensor/LocationInput.h"
#include "vorlund/framework/sensor/MagneticField.h"
#include "vorlund/framework/sensor/MagneticFieldInput.h"
#include "vorlund/framework/sensor/OrientationInput.h"
#include "vorlund/framework/sensor/Sensor3D.h"
#include "vorlund/framework/sensor/SensorInput.h"
#include "vorlund/framework/sensor/SensorModelReference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

using namespace vorlund;
using namespace vorlund::sensor;

namespace {

// Model key of the sensor classes; each class reference below is this key plus the class name, and
// its text form appears after the '@' in the string checked further down.
constexpr MUniqueId sensorModelKey = static_cast<MUniqueId>(0x98d1ab2ea797ba4dull);
// Parent reference of class AccelerometerInput with instance id 0x3141. The tests also hang
// MagneticField and Accelerometer readings under it, so the (parent, id) constructors take any
// parent reference as given.
const Reference inputReference(AccelerometerInput::vocabulary.type, 0x3141);

// Builds a default-constructed object behind a MetaObject pointer, so that one table row can hold
// any of the classes through the same std::function.
template <class Class> MSimpleSharedPointer<MetaObject> make() {
    return MSimpleSharedPointer<MetaObject>(new Class());
}

// For each class, checks its type, its model and the absence of a parent. It then walks every
// attribute index, checking the declared type, the type of the value returned and the name lookup,
// and finally the default of attribute 0 and the lookups out of range.
TEST(SensorModelClassesTest, EveryClassHasItsTypeCountTypesAndDefaults) {
    // In each row, types lists the attribute types in index order and its length is the expected
    // attribute count. firstValue is the default of index 0: 1.0f for most inputs, -1 for
    // OrientationInput, 0.0f for the readings, and defaultDateTime for Location, whose first
    // attribute is a date.
    const struct {
        const char *name;
        std::function<MSimpleSharedPointer<MetaObject>()> make;
        std::vector<int32_t> types;
        MValue firstValue;
    } cases[] = {
        {"SensorInput", make<SensorInput>, {MValue::typeFloat}, MValue(1.0f)},
        {"AccelerometerInput", make<AccelerometerInput>, {MValue::typeFloat}, MValue(1.0f)},
        {"MagneticFieldInput", make<MagneticFieldInput>, {MValue::typeFloat}, MValue(1.0f)},
        {"GyrometerInput", make<GyrometerInput>, {MValue::typeFloat}, MValue(1.0f)},
        {"LocationInput", make<LocationInput>, {MValue::typeFloat}, MValue(1.0f)},
        {"OrientationInput", make<OrientationInput>, {MValue::typeInteger}, MValue(int32_t{-1})},
        {"Sensor3D",
         make<Sensor3D>,
         {MValue::typeFloat, MValue::typeFloat, MValue::typeFloat, MValue::typeDateTime},
         MValue(0.0f)},
        {"Accelerometer",
         make<Accelerometer>,
         {MValue::typeFloat, MValue::typeFloat, MValue::typeFloat, MValue::typeDateTime},
         MValue(0.0f)},
        {"MagneticField",
         make<MagneticField>,
         {MValue::typeFloat, MValue::typeFloat, MValue::typeFloat, MValue::typeDateTime,
          MValue::typeFloat, MValue::typeFloat, MValue::typeFloat},
         MValue(0.0f)},
        {"Gyrometer",
         make<Gyrometer>,
         {MValue::typeFloat, MValue::typeFloat, MValue::typeFloat, MValue::typeDateTime,
          MValue::typeFloat, MValue::typeFloat, MValue::typeFloat},
         MValue(0.0f)},
        {"Location",
         make<Location>,
         {MValue::typeDateTime, MValue::typeDouble, MValue::typeDouble, MValue::typeDouble,
          MValue::typeDouble, MValue::typeDouble, MValue::typeDouble, MValue::typeDouble},
         MValue(constants::defaultDateTime)},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const MSimpleSharedPointer<MetaObject> object = entry.make();
        EXPECT_EQ(object->getType(), Reference(sensorModelKey, MIdentifierCRef(entry.name)));
        EXPECT_EQ(object->getModel(), Reference(sensorModelKey, MIdentifierCRef()));
        EXPECT_EQ(object->getModel(), sensorModelReference());
        EXPECT_TRUE(object->getPartOf().isNone());
        // ASSERT rather than EXPECT, so that a count mismatch ends the row before the loop reads
        // past the end of entry.types.
        ASSERT_EQ(object->getAttributeCount(), static_cast<int32_t>(entry.types.size()));
        for (int32_t index = 0; index < object->getAttributeCount(); ++index) {
            EXPECT_EQ(object->getAttributeType(index), entry.types[index]);
            // The value returned must carry the declared type too, not just getAttributeType.
            EXPECT_EQ(object->getAttribute(index).getType(), entry.types[index]);
            // Round trip from name to index for every index; it would fail for a later index if
            // two attributes of the class shared a name.
            EXPECT_EQ(object->indexOfAttribute(object->getAttributeNames()[index]), index);
        }
        EXPECT_EQ(object->getAttribute(0), entry.firstValue);
        // Indices on both sides of the range give an empty value instead of failing.
        EXPECT_EQ(object->getAttribute(-1).getType(), MValue::typeEmpty);
        EXPECT_EQ(object->getAttribute(object->getAttributeCount()).getType(), MValue::typeEmpty);
        EXPECT_EQ(object->indexOfAttribute(MIdentifierCRef("")), -1);
    }
}

// The (parent, id) constructor keeps the parent as given and leaves every field at zero. With id 0
// the object's reference equals the bare class reference.
TEST(SensorModelClassesTest, ParentAndIdConstructorGivesDefaultsUnderTheInput) {
    const MagneticField reading(inputReference, 0);
    EXPECT_EQ(reading.getPartOf(), inputReference);
    EXPECT_EQ(reading.getReference(), MagneticField::vocabulary.type);
    EXPECT_EQ(reading.x, 0.0f);
    EXPECT_EQ(reading.heading, 0.0f);
    EXPECT_EQ(reading.accuracy, 0.0f);
    EXPECT_EQ(reading.timestamp.seconds, 0);
    EXPECT_EQ(reading.timestamp.usec, 0);
    // Text form of a class reference: '@', the model key in hex, ':' and the class name.
    EXPECT_EQ(Accelerometer::vocabulary.type.toString().view(), L"@98d1ab2ea797ba4d:Accelerometer");
}

// Lookups are exact and case-sensitive: "Heading" misses although heading exists, and prefixes
// such as "tr", "ya" or "altitudeA" miss. A name that is a prefix of another, such as altitude
// before altitudeAccuracy, still finds its own index (4 and 5).
TEST(SensorModelClassesTest, NamesAreFoundExactly) {
    const MagneticField field;
    const Gyrometer gyrometer;
    const Location location;
    const OrientationInput orientation;
    const struct {
        const MetaObject &object;
        const char *name;
        int32_t index;
    } cases[] = {
        {field, "trueHeading", 5},
        {field, "timestamp", 3},
        {field, "Heading", -1},
        {field, "tr", -1},
        {field, "t", -1},
        {gyrometer, "y", 1},
        {gyrometer, "yaw", 4},
        {gyrometer, "ya", -1},
        {location, "altitude", 4},
        {location, "altitudeAccuracy", 5},
        {location, "altitudeA", -1},
        {location, "accuracy", 3},
        {location, "latitude", 2},
        {location, "a", -1},
        {orientation, "orientation", 0},
        {orientation, "orientatio", -1},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.object.indexOfAttribute(MIdentifierCRef(entry.name)), entry.index);
    }
}

// getAttributeMin and getAttributeMax return text. An unbounded attribute gives "min" and "max",
// while OrientationInput's single attribute is bounded from -1 to 5.
TEST(SensorModelClassesTest, BoundTextsAreUnboundedButForTheOrientation) {
    const MagneticField field;
    for (int32_t index = 0; index < field.getAttributeCount(); ++index) {
        EXPECT_EQ(field.getAttributeMin(index).view(), L"min");
        EXPECT_EQ(field.getAttributeMax(index).view(), L"max");
    }
    const AccelerometerInput input;
    EXPECT_EQ(input.getAttributeMin(0).view(), L"min");
    const OrientationInput orientation;
    EXPECT_EQ(orientation.getAttributeMin(0).view(), L"-1");
    EXPECT_EQ(orientation.getAttributeMax(0).view(), L"5");
}

// setAttribute converts the value to the C++ type of the field at that index. Text is parsed, text
// that does not parse gives zero, and a bool gives 0.0f rather than 1.0f.
TEST(SensorModelClassesTest, SetAttributeConvertsByTheAttributesType) {
    MagneticField field;
    const struct {
        MValue value;
        float expected;
    } floats[] = {
        {MValue(int32_t{3}), 3.0f}, {MValue(L"2.5"), 2.5f},       {MValue(L"abc"), 0.0f},
        {MValue(true), 0.0f},       {MValue(int16_t{-4}), -4.0f},
    };
    for (const auto &entry : floats) {
        // Reset to 99 before each row, so an expected 0.0f shows the field was overwritten with
        // zero, not left as it was.
        field.x = 99.0f;
        field.setAttribute(0, entry.value);
        // The streamed type number tells which row failed.
        EXPECT_EQ(field.x, entry.expected) << entry.value.getType();
    }
    // A date value built from 1234567 seconds sets seconds and clears usec. Text that is not a
    // date then resets the timestamp to zero.
    field.setAttribute(3, MValue::fromDate(1234567));
    EXPECT_EQ(field.timestamp.seconds, 1234567);
    EXPECT_EQ(field.timestamp.usec, 0);
    field.setAttribute(3, MValue(L"abc"));
    EXPECT_EQ(field.timestamp.seconds, 0);

    field.heading = 7.0f;
    // MagneticField has seven attributes (0 to 6), so indices 7 and -1 are both ignored and
    // heading keeps 7.
    field.setAttribute(7, MValue(1.0f));
    field.setAttribute(-1, MValue(1.0f));
    EXPECT_EQ(field.heading, 7.0f);

    Location location;
    // Location's coordinate fields are doubles. The float 2.5 widens exactly, and "180.125" parses
    // to an exactly representable double, so plain equality holds. Index 7 is the last of the
    // eight attributes, course.
    location.setAttribute(1, MValue(2.5f));
    EXPECT_EQ(location.longitude, 2.5);
    location.setAttribute(7, MValue(L"180.125"));
    EXPECT_EQ(location.course, 180.125);

    OrientationInput orientation;
    // An integer attribute parses its text the same way: "4" gives 4.
    orientation.setAttribute(0, MValue(L"4"));
    EXPECT_EQ(orientation.orientation, 4);
}

// A clone keeps the parent and the field values but has instance id 0. The reading's id is 42, and
// that difference alone makes equals false, since an object built with id 42 and the same values
// compares equal.
TEST(SensorModelClassesTest, CloneAndEquality) {
    Accelerometer reading(inputReference, 42);
    reading.x = 0.5f;
    reading.timestamp = MDateTime{100, 5};
    const MSimpleSharedPointer<MetaObject> clone = reading.clone();
    EXPECT_EQ(clone->getPartOf(), inputReference);
    EXPECT_EQ(clone->getReference().instanceId, 0);
    EXPECT_EQ(clone->getAttribute(0), MValue(0.5f));
    EXPECT_FALSE(clone->equals(reading));

    Accelerometer same(inputReference, 42);
    same.x = 0.5f;
    same.timestamp = MDateTime{100, 5};
    EXPECT_TRUE(same.equals(reading));
    // A one-microsecond difference in the timestamp is enough to break equality.
    same.timestamp = MDateTime{100, 6};
    EXPECT_FALSE(same.equals(reading));
}

// assign through a Sensor3D reference copies the Sensor3D level, that is x, y, z, timestamp and
// the reference (instance id 7), and leaves heading and trueHeading alone. assign through
// MetaObject with the same dynamic class copies everything, so the objects then compare equal.
TEST(SensorModelClassesTest, TypedAssignsCopyTheirLevel) {
    MagneticField source(inputReference, 7);
    source.x = 1.0f;
    source.y = 2.0f;
    source.z = 3.0f;
    source.timestamp = MDateTime{5, 6};
    source.heading = 90.0f;

    MagneticField target;
    target.heading = 10.0f;
    target.trueHeading = 11.0f;
    target.assign(static_cast<const Sensor3D &>(source));
    EXPECT_EQ(target.z, 3.0f);
    EXPECT_EQ(target.timestamp.seconds, 5);
    EXPECT_EQ(target.getReference().instanceId, 7);
    EXPECT_EQ(target.heading, 10.0f);
    EXPECT_EQ(target.trueHeading, 11.0f);

    target.assign(static_cast<const MetaObject &>(source));
    EXPECT_EQ(target.heading, 90.0f);
    EXPECT_TRUE(target.equals(source));
}

// When the source's dynamic class differs, assign through MetaObject changes nothing: the fields,
// the reference (0x62) and the parent (0x61) all keep their values.
TEST(SensorModelClassesTest, AReadingOfAnotherClassIsNotAssigned) {
    Accelerometer acceleration(inputReference, 0x51);
    acceleration.x = 9.81f;
    MagneticField field(Reference(MagneticFieldInput::vocabulary.type, 0x61), 0x62);
    field.x = 30.0f;
    field.assign(static_cast<const MetaObject &>(acceleration));
    EXPECT_EQ(field.x, 30.0f);
    EXPECT_EQ(field.getReference().instanceId, 0x62);
    EXPECT_EQ(field.getPartOf().instanceId, 0x61);

    // A subclass is another class as well: its fields are not read as the base's.
    Sensor3D base;
    // The source is an Accelerometer, a subclass of Sensor3D, so the base also stays at its
    // defaults with the bare class reference.
    base.assign(static_cast<const MetaObject &>(acceleration));
    EXPECT_EQ(base.x, 0.0f);
    EXPECT_EQ(base.getReference(), Sensor3D::vocabulary.type);
}

} // namespace
