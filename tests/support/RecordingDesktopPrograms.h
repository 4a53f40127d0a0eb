// Recording stand-ins for the desktop's hand-off programs (xdg-email, xdg-open), first on PATH
// while the object lives: each writes its arguments, each ended by a NUL, to <name>.args in
// the folder, adds a line to <name>.runs, and exits with $RECORD_EXIT_STATUS (0 when unset) once
// the file $RECORD_HOLD_UNTIL names exists (at once when unset): a helper that answers late,
// for as long as the test (or the program, with a screenshot) decides. Programs left out of the
// list are missing when PATH is not kept (it then holds only the stand-ins' folder).
//
// A test may look for the record while the stand-in still writes it, and the shell creates a
// redirection's file before it writes to it: so the record is written under a name of its own
// and renamed into place, and <name>.args exists only once it is whole.
#pragma once

#include "tests/support/ScopedEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

class RecordingDesktopPrograms {
public:
    // keepPath: PATH keeps its folders after the stand-ins' (so other programs are found).
    RecordingDesktopPrograms(const std::filesystem::path &folder,
                             std::initializer_list<const char *> programs = {"xdg-email",
                                                                             "xdg-open"},
                             bool keepPath = true)
        : _folder(folder) {
        const std::filesystem::path bin = folder / "bin";
        std::filesystem::create_directories(bin);
        for (const char *program : programs) {
            const std::string record = folder.string() + "/" + program + ".args";
            // mv through the system's own PATH: the stand-ins' PATH may hold nothing else.
            std::ofstream(bin / program)
                << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" << record << ".$$\"\n"
                << "command -p mv -f \"" << record << ".$$\" \"" << record << "\"\n"
                << "echo \"$$\" >> \"" << folder.string() << "/" << program << ".runs\"\n"
                << "while [ -n \"$RECORD_HOLD_UNTIL\" ] && [ ! -e \"$RECORD_HOLD_UNTIL\" ]; do\n"
                << "  command -p sleep 0.05\n"
                << "done\n"
                << "exit \"${RECORD_EXIT_STATUS:-0}\"\n";
            std::filesystem::permissions(bin / program, std::filesystem::perms::owner_all);
        }
        const char *path = std::getenv("PATH");
        const std::string rest = keepPath && path ? std::string(":") + path : "";
        _environment.set("PATH", (bin.string() + rest).c_str());
        _environment.set("RECORD_EXIT_STATUS", nullptr);
        _environment.set("RECORD_HOLD_UNTIL", nullptr);
    }

    void setExitStatus(const char *status) { _environment.set("RECORD_EXIT_STATUS", status); }
    // The stand-ins answer only once the file exists.
    void holdUntil(const std::filesystem::path &file) {
        _environment.set("RECORD_HOLD_UNTIL", file.c_str());
    }

    // How many times the program was started.
    int runs(const char *program) const {
        std::ifstream stream(_folder / (std::string(program) + ".runs"));
        int count = 0;
        for (std::string line; std::getline(stream, line);) {
            ++count;
        }
        return count;
    }

    // Whether the program ran and its record is complete.
    bool ran(const char *program) const {
        return std::filesystem::exists(_folder / (std::string(program) + ".args"));
    }

    // The arguments the program was last started with, after its name.
    std::vector<std::string> recorded(const char *program) const {
        std::ifstream stream(_folder / (std::string(program) + ".args"), std::ios::binary);
        std::stringstream text;
        text << stream.rdbuf();
        const std::string bytes = text.str();
        std::vector<std::string> arguments;
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos;
             start = end + 1) {
            arguments.push_back(bytes.substr(start, end - start));
        }
        return arguments;
    }

private:
    std::filesystem::path _folder;
    ScopedEnvironment _environment;
};

} // namespace testsupport
