// What a shell command printed, for tests that read the program's files back with the system's
// own tools (unzip, zipinfo).
#pragma once

#include <cstdio>
#include <string>

namespace testsupport {

// The command's standard output and standard error together; empty when it cannot be started.
inline std::string commandOutput(const std::string &command) {
    std::string text;
    if (std::FILE *pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t read;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            text.append(buffer, read);
        }
        ::pclose(pipe);
    }
    return text;
}

// The path in single quotes for the shell; the tests' own paths hold no quote.
inline std::string shellQuoted(const std::string &path) {
    return "'" + path + "'";
}

} // namespace testsupport
