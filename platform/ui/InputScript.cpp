// Reading input scripts: one command a line, refused with the line's number.
#include "platform/ui/InputScript.h"

#include "platform/foundation/ByteOrderMark.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/ProgramOptions.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace platform::ui {
namespace {

// The order here is the order of the names in error messages. "focus" stands for both focus
// actions, and the argument settles which. waitForTap and waitForLoads have no name of their own
// and come only from "wait ... until".
constexpr std::pair<std::string_view, InputScript::Action> commandNames[] = {
    {"tap", InputScript::Action::tap},
    {"drag", InputScript::Action::drag},
    {"key", InputScript::Action::key},
    {"text", InputScript::Action::text},
    {"wait", InputScript::Action::wait},
    {"focus", InputScript::Action::focusIn}, // "in" or "out" decides
    {"background", InputScript::Action::background},
    {"foreground", InputScript::Action::foreground},
    {"rotate", InputScript::Action::rotate},
    {"screenshot", InputScript::Action::screenshot},
};

constexpr std::pair<std::string_view, Key> keyNames[] = {
    {"enter", Key::enter},
    {"backspace", Key::backspace},
    {"delete", Key::deleteForward},
    {"left", Key::left},
    {"right", Key::right},
    {"home", Key::home},
    {"end", Key::end},
    {"copy", Key::copy},
    {"cut", Key::cut},
    {"paste", Key::paste},
    {"select-all", Key::selectAll},
    {"escape", Key::escape},
};

constexpr std::pair<std::string_view, DeviceOrientation> orientationNames[] = {
    {"portrait", DeviceOrientation::portrait},
    {"upside-down", DeviceOrientation::portraitUpsideDown},
    {"landscape-left", DeviceOrientation::landscapeLeft},
    {"landscape-right", DeviceOrientation::landscapeRight},
    {"face-up", DeviceOrientation::faceUp},
    {"face-down", DeviceOrientation::faceDown},
};

// Linear search for the first entry with that name. The pointer is into the static table, so it
// stays valid after the call; nullptr means no such name.
template <typename T, std::size_t N>
const T *named(const std::pair<std::string_view, T> (&table)[N], std::string_view name) {
    for (const auto &[candidate, value] : table) {
        if (candidate == name) {
            return &value;
        }
    }
    return nullptr;
}

// Joins the table's names with ", ", as in "tap, drag, key, ...", for listing the accepted
// choices.
template <typename T, std::size_t N>
std::string namesOf(const std::pair<std::string_view, T> (&table)[N]) {
    std::string names;
    for (const auto &entry : table) {
        names += (names.empty() ? "" : ", ") + std::string(entry.first);
    }
    return names;
}

// '\r' counts as a blank, so a file with CRLF line ends does not leave a carriage return on the
// last word.
constexpr std::string_view blanks = " \t\r";

// Splits on runs of blanks: "  tap 10\t20\r" gives "tap", "10", "20". The words are views into
// line. A word at the end has no blank after it, and the min turns npos into the line's length.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t start = line.find_first_not_of(blanks); start != std::string_view::npos;
         start = line.find_first_not_of(blanks, start)) {
        const std::size_t end = std::min(line.find_first_of(blanks, start), line.size());
        words.push_back(line.substr(start, end - start));
        start = end;
    }
    return words;
}

// The whole word must be a number: "12px" is refused. "inf" and "nan" parse but fail isfinite.
bool parseNumber(std::string_view word, double &value) {
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}

// Thrown from within one line's reading and caught in parse, which adds the line number.
struct LineError {
    std::string message;
};

// A time of the command, already read, that must not run longer than a program may: a wait of
// 1e300 seconds would never end.
void boundTime(std::string_view command, std::string_view word, double seconds) {
    // Only the upper bound is checked here; callers refuse negative times before calling. The
    // message is the one numberValue gives for the word against the range 0 to longestRunSeconds.
    if (seconds > longestRunSeconds) {
        throw LineError{std::string(command) + " SECONDS " +
                        numberValue(word, 0, longestRunSeconds).error()};
    }
}

// The command of one line that holds one; a LineError says why it is none.
InputScript::Command command(std::string_view line, int lineNumber) {
    // parse never passes a blank or comment line, so parts has at least one word and front() is
    // valid.
    const std::vector<std::string_view> parts = words(line);
    const std::string_view name = parts.front();
    const InputScript::Action *action = named(commandNames, name);
    if (action == nullptr) {
        throw LineError{"unknown command \"" + std::string(name) + "\" (" + namesOf(commandNames) +
                        ")"};
    }
    // Fields the action does not use keep these defaults.
    InputScript::Command command{*action, lineNumber, {}, 0, Key::enter, {}, {}};
    const std::size_t arguments = parts.size() - 1;
    auto expect = [&](bool wellFormed, const char *usage) {
        if (!wellFormed) {
            throw LineError{"expected \"" + std::string(usage) + "\""};
        }
    };
    // Parses count words starting at parts[first]. Callers check the argument count first, so
    // every index is in range.
    auto numbers = [&](std::size_t first, std::size_t count, const char *usage) {
        std::vector<double> values(count);
        for (std::size_t index = 0; index < count; ++index) {
            expect(parseNumber(parts[first + index], values[index]), usage);
        }
        return values;
    };
    switch (command.action) {
    case InputScript::Action::tap: {
        expect(arguments == 2, "tap X Y");
        const std::vector<double> xy = numbers(1, 2, "tap X Y");
        command.points = {{xy[0], xy[1]}};
        break;
    }
    case InputScript::Action::drag: {
        constexpr const char *usage = "drag X1 Y1 X2 Y2 [SECONDS]";
        // numbers(1, arguments) reads the optional time along with the four coordinates.
        expect(arguments == 4 || arguments == 5, usage);
        const std::vector<double> values = numbers(1, arguments, usage);
        command.points = {{values[0], values[1]}, {values[2], values[3]}};
        // "drag 0 0 100 0" takes 0.25 seconds.
        command.seconds = arguments == 5 ? values[4] : 0.25;
        expect(command.seconds >= 0, usage);
        // The default of 0.25 is within the bound, so only a given time is checked.
        if (arguments == 5) {
            boundTime(name, parts[5], command.seconds);
        }
        break;
    }
    case InputScript::Action::key: {
        // Any argument count other than one gives the same message as an unknown name.
        const Key *key = arguments == 1 ? named(keyNames, parts[1]) : nullptr;
        if (key == nullptr) {
            throw LineError{"expected \"key NAME\" with a NAME of " + namesOf(keyNames)};
        }
        command.key = *key;
        break;
    }
    case InputScript::Action::text:
    case InputScript::Action::screenshot: {
        // All after the command's name and one blank, blanks within included.
        const std::size_t start =
            static_cast<std::size_t>(name.data() - line.data()) + name.size() + 1;
        // For a bare "text", start lies past the end, so the text is empty and is refused below.
        command.text = start < line.size() ? std::string(line.substr(start)) : std::string();
        // Trailing blanks, including a CRLF's '\r', are dropped, so "text   " is refused as empty.
        while (!command.text.empty() && blanks.find(command.text.back()) != blanks.npos) {
            command.text.pop_back();
        }
        expect(!command.text.empty(),
               command.action == InputScript::Action::text ? "text WORDS" : "screenshot FILE");
        break;
    }
    case InputScript::Action::wait:
    case InputScript::Action::waitForTap:
    case InputScript::Action::waitForLoads: { // "until tap" or "until loaded" decides
        constexpr const char *usage = "wait SECONDS [until tap|loaded]";
        // parts[3] is read only when there are three arguments, since the && stops first
        // otherwise. "wait 5 until" and "wait 5 until soon" are refused.
        const bool until = arguments == 3 && parts[2] == "until";
        const bool untilTap = until && parts[3] == "tap";
        const bool untilLoaded = until && parts[3] == "loaded";
        expect(arguments == 1 || untilTap || untilLoaded, usage);
        // The time is always the first argument, whichever form of wait this is.
        command.seconds = numbers(1, 1, usage)[0];
        expect(command.seconds >= 0, usage);
        boundTime(name, parts[1], command.seconds);
        if (untilTap) {
            command.action = InputScript::Action::waitForTap;
        } else if (untilLoaded) {
            command.action = InputScript::Action::waitForLoads;
        }
        break;
    }
    case InputScript::Action::focusIn:
    case InputScript::Action::focusOut:
        expect(arguments == 1 && (parts[1] == "in" || parts[1] == "out"), "focus in|out");
        command.action =
            parts[1] == "in" ? InputScript::Action::focusIn : InputScript::Action::focusOut;
        break;
    case InputScript::Action::rotate: {
        const DeviceOrientation *orientation =
            arguments == 1 ? named(orientationNames, parts[1]) : nullptr;
        if (orientation == nullptr) {
            throw LineError{"expected \"rotate ORIENTATION\" with an ORIENTATION of " +
                            namesOf(orientationNames)};
        }
        command.orientation = *orientation;
        break;
    }
    case InputScript::Action::background:
    case InputScript::Action::foreground:
        // background and foreground share this case, so the name picks the usage shown.
        expect(arguments == 0, name == "background" ? "background" : "foreground");
        break;
    }
    return command;
}

} // namespace

Outcome<InputScript> InputScript::parse(std::string_view text) {
    InputScript script;
    // The byte order mark is passed over only at the very start of the text.
    text = withoutByteOrderMark(text);
    int lineNumber = 0;
    while (!text.empty()) {
        // A last line without '\n' is still read: find gives npos, and the min turns it into the
        // text's length.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // The min keeps the removal within the text when the last line has no newline.
        text.remove_prefix(std::min(end + 1, text.size()));
        // Blank and comment lines are counted too, so numbers in errors match the file's own
        // lines.
        ++lineNumber;
        const std::size_t first = line.find_first_not_of(blanks);
        if (first == std::string_view::npos || line[first] == '#') {
            continue;
        }
        try {
            script._commands.push_back(command(line, lineNumber));
        } catch (const LineError &error) {
            // The first bad line ends the parse; no partial script is returned.
            return Failure{"line " + std::to_string(lineNumber) + ": " + error.message};
        }
    }
    return script;
}

Outcome<InputScript> InputScript::load(const std::string &path) {
    // A FIFO given as the script would hold the program before it starts.
    const FileDescriptor file = openRegularFile(path.c_str());
    // errno is read straight after the open, and EINVAL is reported as a file that is not regular.
    if (!file.valid()) {
        return Failure{"cannot read " + path + ": " +
                       (errno == EINVAL ? "not a regular file" : std::strerror(errno))};
    }
    std::string text;
    // A read that fails part-way gives no script at all, only errno's reason.
    if (!readToEnd(file, text)) {
        return Failure{"cannot read " + path + ": " + std::strerror(errno)};
    }
    Outcome<InputScript> script = parse(text);
    if (!script) {
        // The parse error, which already names its line, gets the path in front of it.
        return Failure{path + ": " + script.error()};
    }
    return script;
}

} // namespace platform::ui
