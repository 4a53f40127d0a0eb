// The option table: every argument read once, in order, values never taken for options, and
// value readers that take only whole, finite values in their range and name that range when
// they refuse one.
#include "platform/foundation/ProgramOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// Whether the reader took the value, or what it answered.
template <class Value> Outcome<void> succeeded(Outcome<Value> read) {
    // Maps the read through a function that ignores the value, so readers of numbers, sizes and
    // strings all fit one Outcome<void> array. The cases below compare its error text.
    return applyValue(std::move(read), [](const Value &) {});
}

// Whole numbers must be plain digits: a sign, a fraction, trailing text or an empty string is
// refused. "99999999999999999999", beyond long, gets the same range message as "100001". Numbers
// accept "1e-2" but refuse nan, inf, 1e999 and a trailing blank. A size needs exactly two parts,
// each from 1 to the limit.
TEST(ProgramOptionsTest, ValueReadersTakeOnlyTheWholeValueInItsRange) {
    const struct {
        const char *what;
        Outcome<void> read;
        const char *error; // nullptr: read
    } cases[] = {
        {"a whole number", succeeded(wholeNumberValue("12", 1, 100000)), nullptr},
        {"the upper limit", succeeded(wholeNumberValue("100000", 1, 100000)), nullptr},
        {"below", succeeded(wholeNumberValue("0", 1, 100000)),
         "needs a whole number from 1 to 100000, not \"0\""},
        {"above", succeeded(wholeNumberValue("100001", 1, 100000)),
         "needs a whole number from 1 to 100000, not \"100001\""},
        {"beyond long", succeeded(wholeNumberValue("99999999999999999999", 1, 100000)),
         "needs a whole number from 1 to 100000, not \"99999999999999999999\""},
        {"a fraction", succeeded(wholeNumberValue("2.5", 1, 9)),
         "needs a whole number from 1 to 9, not \"2.5\""},
        {"trailing junk", succeeded(wholeNumberValue("1x", 0, 9)),
         "needs a whole number from 0 to 9, not \"1x\""},
        {"a sign", succeeded(wholeNumberValue("+1", 0, 9)),
         "needs a whole number from 0 to 9, not \"+1\""},
        {"empty", succeeded(wholeNumberValue("", 0, 9)),
         "needs a whole number from 0 to 9, not \"\""},

        {"a number", succeeded(numberValue("2.5", 0.01, 86400)), nullptr},
        {"an exponent", succeeded(numberValue("1e-2", 0.01, 86400)), nullptr},
        {"negative", succeeded(numberValue("-1", 0.01, 86400)),
         "needs a number from 0.01 to 86400, not \"-1\""},
        {"far too large", succeeded(numberValue("1e308", 1, 8)),
         "needs a number from 1 to 8, not \"1e308\""},
        {"beyond double", succeeded(numberValue("1e999", 1, 8)),
         "needs a number from 1 to 8, not \"1e999\""},
        {"not a number", succeeded(numberValue("nan", 1, 8)),
         "needs a number from 1 to 8, not \"nan\""},
        {"infinite", succeeded(numberValue("inf", 1, 8)),
         "needs a number from 1 to 8, not \"inf\""},
        {"a trailing blank", succeeded(numberValue("2 ", 1, 8)),
         "needs a number from 1 to 8, not \"2 \""},

        {"a size", succeeded(sizeValue("320x480", 4096)), nullptr},
        {"too large", succeeded(sizeValue("100000x100000", 4096)),
         "needs WxH, each a whole number from 1 to 4096, not \"100000x100000\""},
        {"empty size", succeeded(sizeValue("0x0", 4096)),
         "needs WxH, each a whole number from 1 to 4096, not \"0x0\""},
        {"negative size", succeeded(sizeValue("-5x-5", 4096)),
         "needs WxH, each a whole number from 1 to 4096, not \"-5x-5\""},
        {"three numbers", succeeded(sizeValue("320x480x2", 4096)),
         "needs WxH, each a whole number from 1 to 4096, not \"320x480x2\""},
        {"one number", succeeded(sizeValue("320", 4096)),
         "needs WxH, each a whole number from 1 to 4096, not \"320\""},

        {"a choice", succeeded(choiceValue("pad", {"phone", "pad"})), nullptr},
        {"no choice", succeeded(choiceValue("", {"phone", "pad"})), "needs phone or pad, not \"\""},
        {"three choices", succeeded(choiceValue("desk", {"a", "b", "c"})),
         "needs a, b or c, not \"desk\""},

        {"a name", succeeded(nonEmptyValue("shot.png")), nullptr},
        {"no name", succeeded(nonEmptyValue("")), "needs a value that is not empty"},
    };
    for (const auto &c : cases) {
        if (c.error == nullptr) {
            EXPECT_TRUE(c.read) << c.what << ": " << c.read.error();
        } else {
            // ASSERT rather than EXPECT, so error() is never compared for a read that succeeded.
            ASSERT_FALSE(c.read) << c.what;
            EXPECT_EQ(c.read.error(), c.error) << c.what;
        }
    }
    // Besides the verdict, the values: "320x480" puts the width first. "1e-2" compares exactly
    // equal to the literal 0.01, here with a lower limit of 0.
    EXPECT_EQ(sizeValue("320x480", 4096).value(), (PixelSize{320, 480}));
    EXPECT_EQ(numberValue("1e-2", 0, 1).value(), 0.01);
}

// A small program's table: a flag, a number, a text and up to one operand.
struct Program {
    // The defaults stay in place when an option is absent, and the success cases compare against
    // them.
    bool headless = false;
    long frames = 0;
    std::string output = "default.png";

    // Each row gives the name, whether the option takes the next argument, and a handler that
    // passes the reader's outcome to store with its field. "--headless" takes no value and stores
    // true whatever its argument. The handlers capture this, so the table must not outlive the
    // Program.
    std::vector<ProgramOption> table() {
        return {
            {"--headless", false,
             [this](std::string_view) { return store(headless, Outcome(true)); }},
            {"--frames", true,
             [this](std::string_view v) { return store(frames, wholeNumberValue(v, 1, 100000)); }},
            {"--output", true,
             [this](std::string_view v) { return store(output, nonEmptyValue(v)); }},
        };
    }
};

TEST(ProgramOptionsTest, ArgumentsAreReadOnceInOrder) {
    const struct {
        std::vector<const char *> arguments;
        const char *error; // nullptr: read
        bool headless = false;
        long frames = 0;
        std::string output = "default.png";
        // Rows that expect an error give only the arguments and the text; these defaults fill the
        // rest and are not checked for them.
        std::vector<std::string> operands = {};
    } cases[] = {
        {{}, nullptr, false, 0, "default.png", {}},
        {{"--frames", "3", "--headless", "scene.xml"},
         nullptr,
         true,
         3,
         "default.png",
         {"scene.xml"}},
        // A value is the next argument whatever it looks like, never an option of its own.
        {{"--output", "--headless"}, nullptr, false, 0, "--headless", {}},
        {{"--output", "-5x-5"}, nullptr, false, 0, "-5x-5", {}},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "--frames needs a whole number from 1 to 100000, not \"0\""},
        {{"--output", ""}, "--output needs a value that is not empty"},
        {{"--size", "1x1"}, "unknown option \"--size\""},
        {{"-x"}, "unknown option \"-x\""},
        {{"one.xml", "two.xml"}, "unexpected argument \"two.xml\""},
        // A second value would silently replace the first; a flag twice is a slip as well.
        {{"--frames", "3", "--output", "a.png", "--frames", "4"},
         "--frames may be given only once"},
        {{"--headless", "--headless"}, "--headless may be given only once"},
        {{"--output", "a.png", "--output", "a.png"}, "--output may be given only once"},
    };
    for (const auto &c : cases) {
        Program program;
        const auto table = program.table();
        // argv is laid out as main would receive it, with a program name before the arguments.
        std::vector<const char *> argv{"program"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const auto read = readProgramOptions(int(argv.size()), argv.data(), table, 1);
        // Labels failures with the case's first argument, or "(none)" for the empty case.
        const std::string what = c.arguments.empty() ? "(none)" : c.arguments[0];
        // For a refused read only the message is compared; the Program's fields are left
        // unchecked.
        if (c.error != nullptr) {
            ASSERT_FALSE(read) << what;
            EXPECT_EQ(read.error(), c.error) << what;
            continue;
        }
        // On success the operands and every field are compared, so an option that was not given
        // must have left its default.
        ASSERT_TRUE(read) << what << ": " << read.error();
        EXPECT_EQ(read.value(), c.operands) << what;
        EXPECT_EQ(program.headless, c.headless) << what;
        EXPECT_EQ(program.frames, c.frames) << what;
        EXPECT_EQ(program.output, c.output) << what;
    }
}

} // namespace
