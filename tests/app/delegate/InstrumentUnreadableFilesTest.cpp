// Files the instrument program reads at start that it cannot use as they are: each is named once
// with what is wrong with it, on standard error whatever that is (a pipe here, as when the program
// is started from a menu) and in the log (whose copy reaches a terminal: each run again under
// script(1)), and the run goes on; a script that an editor saved with a byte order mark plays.
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace delegatetest {
namespace {

namespace fs = std::filesystem;
using testsupport::contentsOf;

class InstrumentUnreadableFilesTest : public InstrumentProgramFixture {
protected:
    static inline const fs::path settingsFile =
        "home/config/org.example.zelvora/UserDefaults.plist";
    static inline const fs::path englishTable = "bundle/en.lproj/Localizable.strings";

    struct Row {
        const char *what;
        // Puts the file in place in the run's folder (its bundle at "bundle", when it has one of
        // its own, and its home at "home"), and answers what the one line about it must say, the
        // file's path first; nothing when no line is to be said.
        std::function<std::vector<std::string>(const fs::path &place)> prepare;
        // The script starts with a UTF-8 byte order mark.
        bool markedScript = false;
    };
    struct Run {
        const Row &row;
        bool onTerminal;
        fs::path place;
        std::vector<std::string> said;
        testsupport::ProgramEnd end;
    };

    // A copy of the product's bundle in the run's folder.
    static void copyBundle(const fs::path &place) {
        fs::copy(fs::path(VORLUND_BUNDLES_DIR) / "magnetometer", place / "bundle",
                 fs::copy_options::recursive);
    }

    // The argument as one word of a shell's command line.
    static std::string shellWord(const std::string &argument) {
        std::string word = "'";
        for (const char character : argument) {
            word += character == '\'' ? std::string("'\\''") : std::string(1, character);
        }
        return word + "'";
    }

    // The lines of the text that hold the subject.
    static std::vector<std::string> linesNaming(const std::string &text,
                                                const std::string &subject) {
        std::vector<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) {
            if (line.find(subject) != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    static std::vector<std::string> command(const Run &run) {
        const fs::path bundle = fs::exists(run.place / "bundle")
                                    ? run.place / "bundle"
                                    : fs::path(VORLUND_BUNDLES_DIR) / "magnetometer";
        std::vector<std::string> line = withHome(
            run.place / "home",
            {INSTRUMENT_PROGRAM, "--headless", "--bundle", bundle.string(), "--source", "simulated",
             "--script", (run.place / "script").string(), "--output-dir", run.place.string()});
        if (!run.onTerminal) {
            return line;
        }
        std::string commandLine;
        for (const std::string &word : line) {
            commandLine += (commandLine.empty() ? "" : " ") + shellWord(word);
        }
        // The terminal's text goes to the typescript, where it is read; script(1)'s copy of it on
        // its own output is not the test's to show.
        return {testsupport::findOnPath("sh"),        "-c",   "exec \"$0\" \"$@\" > /dev/null",
                testsupport::findOnPath("script"),    "-qec", commandLine,
                (run.place / "terminal.txt").string()};
    }
};

TEST_F(InstrumentUnreadableFilesTest, EachIsNamedOnceWithWhatIsWrongAndTheRunGoesOn) {
    const Row rows[] = {
        {"a settings file that is not a property list",
         [](const fs::path &place) {
             const fs::path file = place / settingsFile;
             fs::create_directories(file.parent_path());
             std::ofstream(file) << "volume = 11\n";
             return std::vector<std::string>{
                 file.string() + " cannot be used (not an XML property list)",
                 "kept as " + file.string() + ".damaged-", "this run starts from the defaults"};
         }},
        {"a string table in the old text form",
         [](const fs::path &place) {
             copyBundle(place);
             const fs::path file = place / englishTable;
             std::ofstream(file)
                 << "/* The instrument's modes */\n"
                    "\"MagnetometerAbsoluteMode\" = \"Magnetic field: absolute\";\n";
             return std::vector<std::string>{"string table " + file.string() +
                                             " cannot be read: the old text form"};
         }},
        {"a string table saved as Latin-1",
         [](const fs::path &place) {
             copyBundle(place);
             const fs::path file = place / englishTable;
             std::string text = contentsOf(file);
             // The table's first "µ", in Latin-1: one byte where UTF-8 has two.
             const std::size_t micro = text.find("\xC2\xB5");
             EXPECT_NE(micro, std::string::npos);
             text.replace(micro, 2, "\xB5");
             std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
             const auto line =
                 std::count(text.begin(), text.begin() + std::ptrdiff_t(micro), '\n') + 1;
             return std::vector<std::string>{"string table " + file.string() +
                                             " cannot be read: byte " + std::to_string(micro + 1) +
                                             " (0xB5, on line " + std::to_string(line) +
                                             ") is not UTF-8"};
         }},
        {"a script saved with a byte order mark",
         [](const fs::path &) { return std::vector<std::string>(); }, true},
    };
    std::vector<Run> runs;
    for (const Row &row : rows) {
        for (const bool onTerminal : {false, true}) {
            runs.push_back(Run{row,
                               onTerminal,
                               folder.path() / (std::to_string(runs.size()) +
                                                (onTerminal ? "-terminal" : "-pipe")),
                               {},
                               {}});
        }
    }
    for (Run &run : runs) {
        fs::create_directories(run.place);
        run.said = run.row.prepare(run.place);
        std::ofstream(run.place / "script")
            << (run.row.markedScript ? "\xEF\xBB\xBF" : "") << "wait 0.2\nscreenshot shot.png\n";
    }
    // All at once: most of a run is its start.
    std::vector<std::thread> running;
    for (Run &run : runs) {
        running.emplace_back([&run] { run.end = testsupport::runProgramToEnd(command(run)); });
    }
    for (std::thread &thread : running) {
        thread.join();
    }

    for (const Run &run : runs) {
        SCOPED_TRACE(std::string(run.row.what) + (run.onTerminal ? ", on a terminal" : ""));
        const std::string said =
            run.onTerminal ? contentsOf(run.place / "terminal.txt") : run.end.errors;
        EXPECT_EQ(run.end.status, 0) << said;
        EXPECT_TRUE(fs::is_regular_file(run.place / "shot.png")) << "the script played";
        if (run.said.empty()) {
            continue;
        }
        const std::vector<std::string> lines = linesNaming(said, run.said.front());
        EXPECT_EQ(lines.size(), 1u) << said;
        if (lines.empty()) {
            continue;
        }
        for (const std::string &part : run.said) {
            EXPECT_NE(lines[0].find(part), std::string::npos) << part << "\n in " << lines[0];
        }
    }
}

} // namespace
} // namespace delegatetest
