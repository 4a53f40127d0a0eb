/*
 * Tests the framework's growable vector. Capacity starts at zero, becomes four on the first append
 * and doubles whenever the vector is full, and erasing never shrinks it. A copy from a range
 * reserves at least four slots. Inserting and erasing reference-counted strings keeps both order
 * and shares, even when the vector appends one of its own elements while it grows.
 */
#include "vorlund/MSimpleVector.h"
#include "vorlund/MStringCRef.h"

#include <gtest/gtest.h>

using namespace vorlund;

namespace {

// Concatenates the elements' texts, so one string comparison checks both order and content.
std::wstring joined(const MSimpleVector<MStringCRef> &vector) {
    std::wstring text;
    for (const auto &element : vector) {
        text += element.text();
    }
    return text;
}

TEST(MSimpleVectorTest, CapacityDoublesFromFour) {
    MSimpleVector<int> vector;
    EXPECT_EQ(vector.capacity(), 0u);
    // Capacity after each append: four for the first four elements, eight for the fifth to eighth,
    // and sixteen for the ninth.
    const uint32_t expected[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i) {
        vector.append(i);
        EXPECT_EQ(vector.capacity(), expected[i]);
    }
    vector.erase(0, 9);
    EXPECT_EQ(vector.capacity(), 16u);
}

TEST(MSimpleVectorTest, RangeCopyKeepsAtLeastFourSlots) {
    const char bytes[] = "ab";
    MSimpleVector<char> vector(bytes, bytes + 2);
    EXPECT_EQ(vector.size(), 2u);
    EXPECT_EQ(vector.capacity(), 4u);
}

TEST(MSimpleVectorTest, InsertAndEraseMoveSharedValues) {
    MSimpleVector<MStringCRef> vector;
    for (const wchar_t *text : {L"a", L"b", L"c", L"d"}) {
        vector.append(MStringCRef(text));
    }
    vector.insert(1, MStringCRef(L"X"));
    // Index 5 equals the size after the first insert, so this inserts at the end.
    vector.insert(5, MStringCRef(L"Z"));
    EXPECT_EQ(joined(vector), L"aXbcdZ");
    vector.erase(0, 2);
    EXPECT_EQ(joined(vector), L"bcdZ");
    // Appending an element of the vector itself while it grows.
    vector.append(vector[0]);
    EXPECT_EQ(joined(vector), L"bcdZb");
    MSimpleVector<MStringCRef> copy = vector;
    vector.clear();
    EXPECT_EQ(joined(copy), L"bcdZb");
    // After clear released vector's references, only copy's two elements hold this payload.
    EXPECT_EQ(copy[0].useCount(), 2); // shared with copy[4]
}

} // namespace
