// A program's command line, read once from one table: each option has its name, whether a value
// follows it, and a reader that takes the value into the program's settings or says what is
// wrong with it. The arguments are read in order, each either an option of the table (with the
// argument after it as its value when it takes one, whatever that argument looks like) or an
// operand; so an option's value is never mistaken for an option.
//
// The value readers below are strict: the whole text must be the value, numbers are finite and
// within the range the option allows, and what they answer for a wrong value names that range:
//
//   reader              reads               answers for a wrong value
//   wholeNumberValue    "12"                needs a whole number from 1 to 100000, not "0"
//   numberValue         "2.5", "1e-3"       needs a number from 1 to 4, not "nan"
//   sizeValue           "320x480"           needs WxH, each a whole number from 1 to 4096, ...
//   choiceValue         "pad"               needs phone or pad, not ""
//   nonEmptyValue       "shot.png"          needs a value that is not empty
#pragma once

#include "platform/Outcome.h"

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ProgramOption {
    std::string_view name; // with its dashes: "--size"
    bool takesValue;
    // Takes the value (empty for an option without one) into the program's settings.
    std::function<Outcome<void>(std::string_view value)> read;
};

// Reads the arguments after the program's name against the table and answers the operands, in
// order; or what is wrong with the first argument that cannot be read: "unknown option "--x"",
// "--size needs a value", "--size may be given only once", or the option's name followed by its
// reader's answer ("--size needs WxH, ..."). An operand is any argument that does not begin with
// "--" and is no option's value; `operands` says how many the program takes.
Outcome<std::vector<std::string>> readProgramOptions(int argc, const char *const *argv,
                                                     std::span<const ProgramOption> table,
                                                     std::size_t operands = 0);

// For a program whose command line is its options alone: reads them, and answers how the program
// ends when it ends here. When they cannot be read, or they read well one by one but
// `consistent` (when given) answers what is wrong with them together ("--mode needs 2 or 3 for
// the acceleration instrument, not "1""), it names what is wrong on standard error
// ("<program>: --count needs a value") with the usage after it: 2. When --help was given (`help`,
// set by that option's reader) it prints the usage: 0. Nothing when the program goes on.
std::optional<int> readProgramOptionsOrEnd(int argc, const char *const *argv,
                                           std::span<const ProgramOption> table,
                                           const char *program, const bool &help,
                                           void (*printUsage)(std::FILE *),
                                           const std::function<Outcome<void>()> &consistent = {});

// The longest a program runs (--seconds) and the longest any time of its input runs (an input
// script's waits and drags): a day. Longer is a mistake, and a time far beyond it never ends.
constexpr double longestRunSeconds = 86400;

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize &) const = default;
};

Outcome<long> wholeNumberValue(std::string_view text, long minimum, long maximum);
Outcome<double> numberValue(std::string_view text, double minimum, double maximum);
// "WxH", each from 1 to the maximum.
Outcome<PixelSize> sizeValue(std::string_view text, int maximum);
Outcome<std::string> choiceValue(std::string_view text,
                                 std::initializer_list<std::string_view> choices);
Outcome<std::string> nonEmptyValue(std::string_view text);

// A reader's step that hands what `read` answers to `apply`, or passes its failure on.
template <class Value, class Apply> Outcome<void> applyValue(Outcome<Value> read, Apply apply) {
    if (!read) {
        return Failure{read.error()};
    }
    apply(std::move(read).value());
    return {};
}

// The reader of an option without a value: its presence sets `target`.
inline std::function<Outcome<void>(std::string_view)> setFlag(bool &target) {
    return [&target](std::string_view) {
        target = true;
        return Outcome<void>();
    };
}

// The same, storing the value into `target`.
template <class Target, class Value> Outcome<void> store(Target &target, Outcome<Value> read) {
    return applyValue(std::move(read),
                      [&target](Value value) { target = static_cast<Target>(std::move(value)); });
}

} // namespace platform
