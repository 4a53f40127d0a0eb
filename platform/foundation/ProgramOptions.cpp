// Reading a program's options from its table, and the strict value readers.
#include "platform/foundation/ProgramOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The shortest text that reads back as the number: "0.01", "86400", "1e+06".
std::string numberText(double number) {
    // The shortest form of any double needs at most 24 characters, so 32 always holds it.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    return std::string(text, end);
}

// Accepts only when the whole text is the number: "12 " or "0x10" stop early and fail, as do an
// empty text and a value that overflows Number. For whole numbers, from_chars takes a leading '-'
// but not '+' or spaces.
template <class Number> bool readWhole(std::string_view text, Number &number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

} // namespace

// Each argument is matched against the option names exactly, so "--size=320x480" is no option's
// name and is refused as unknown. A lone "-" is taken as an operand.
Outcome<std::vector<std::string>> readProgramOptions(int argc, const char *const *argv,
                                                     std::span<const ProgramOption> table,
                                                     std::size_t operands) {
    std::vector<std::string> found;
    // A second value of an option would silently replace the first: one of the two is a mistake.
    std::vector<bool> given(table.size(), false);
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        const auto option = std::find_if(
            table.begin(), table.end(), [&](const ProgramOption &o) { return o.name == argument; });
        if (option == table.end()) {
            if (argument.starts_with("-") && argument.size() > 1) {
                return Failure{"unknown option " + quoted(argument)};
            }
            // With operands at its default of 0, the first argument that is neither an option nor
            // an option's value fails here.
            if (found.size() == operands) {
                return Failure{"unexpected argument " + quoted(argument)};
            }
            found.emplace_back(argument);
            continue;
        }
        if (given[std::size_t(option - table.begin())]) {
            return Failure{std::string(option->name) + " may be given only once"};
        }
        given[std::size_t(option - table.begin())] = true;
        std::string_view value;
        if (option->takesValue) {
            if (index + 1 == argc) {
                return Failure{std::string(option->name) + " needs a value"};
            }
            // The next argument is taken as the value whatever it is, so "--size --help" reads
            // "--help" as the size.
            value = argv[++index];
        }
        // An option without a value reaches its reader with an empty view.
        if (const Outcome<void> read = option->read(value); !read) {
            return Failure{std::string(option->name) + " " + read.error()};
        }
    }
    return found;
}

std::optional<int> readProgramOptionsOrEnd(int argc, const char *const *argv,
                                           std::span<const ProgramOption> table,
                                           const char *program, const bool &help,
                                           void (*printUsage)(std::FILE *),
                                           const std::function<Outcome<void>()> &consistent) {
    const Outcome<std::vector<std::string>> read = readProgramOptions(argc, argv, table);
    // --help counts only when the whole line reads. "--help --x" reports the unknown option and
    // ends with 2. `consistent` is not asked when help is given.
    if (read && help) {
        printUsage(stdout);
        return 0;
    }
    // A reading failure comes first; then `consistent`, when one was given; otherwise the options
    // are usable.
    const Outcome<void> usable = !read        ? Failure{read.error()}
                                 : consistent ? consistent()
                                              : Outcome<void>();
    if (!usable) {
        std::fprintf(stderr, "%s: %s\n", program, usable.error().c_str());
        printUsage(stderr);
        return 2;
    }
    return std::nullopt;
}

Outcome<long> wholeNumberValue(std::string_view text, long minimum, long maximum) {
    long number = 0;
    // Both ends are inclusive: with 1 to 100000, "100000" passes and "0" fails.
    if (!readWhole(text, number) || number < minimum || number > maximum) {
        return Failure{"needs a whole number from " + std::to_string(minimum) + " to " +
                       std::to_string(maximum) + ", not " + quoted(text)};
    }
    return number;
}

Outcome<double> numberValue(std::string_view text, double minimum, double maximum) {
    double number = 0;
    // from_chars takes "inf" and "nan" too, which no range holds.
    if (!readWhole(text, number) || !(number >= minimum && number <= maximum)) {
        return Failure{"needs a number from " + numberText(minimum) + " to " + numberText(maximum) +
                       ", not " + quoted(text)};
    }
    return number;
}

Outcome<PixelSize> sizeValue(std::string_view text, int maximum) {
    // The split is at the first 'x'. "320x480x2" leaves "480x2" for the height and fails; "x480"
    // leaves an empty width and fails.
    const std::size_t cross = text.find('x');
    PixelSize size;
    if (cross == std::string_view::npos || !readWhole(text.substr(0, cross), size.width) ||
        !readWhole(text.substr(cross + 1), size.height) || size.width < 1 || size.height < 1 ||
        size.width > maximum || size.height > maximum) {
        return Failure{"needs WxH, each a whole number from 1 to " + std::to_string(maximum) +
                       ", not " + quoted(text)};
    }
    return size;
}

Outcome<std::string> choiceValue(std::string_view text,
                                 std::initializer_list<std::string_view> choices) {
    // The match is exact, so "Pad" is not "pad".
    if (std::find(choices.begin(), choices.end(), text) != choices.end()) {
        return std::string(text);
    }
    std::string names;
    // The names are joined with commas, and the last pair with "or". {phone, pad, watch} gives
    // "phone, pad or watch", and a single choice gives just its name.
    for (auto choice = choices.begin(); choice != choices.end(); ++choice) {
        if (choice != choices.begin()) {
            names += choice + 1 == choices.end() ? " or " : ", ";
        }
        names += *choice;
    }
    return Failure{"needs " + names + ", not " + quoted(text)};
}

Outcome<std::string> nonEmptyValue(std::string_view text) {
    if (text.empty()) {
        return Failure{"needs a value that is not empty"};
    }
    return std::string(text);
}

} // namespace platform
