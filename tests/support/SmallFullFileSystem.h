// A full disk for a program under test: a file system of 64 KiB (tmpfs) mounted on a folder of
// the test, seen by the program alone (a mount namespace of its own, made by unshare), filled
// to its last byte before the program starts, or to the room the test leaves for the program to
// fill as it runs. The program's files go there as they would go to
// a user's full home; the test reaches them through the program's /proc entry while it runs.
// Making one needs mount namespaces: root, or user namespaces where the system allows them.
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class SmallFullFileSystem {
public:
    // The folder it is mounted on; made here, empty as the test sees it. `room`: the bytes left
    // free (whole pages of 4 KiB, as tmpfs counts them).
    explicit SmallFullFileSystem(std::filesystem::path mountPoint, std::size_t room = 0)
        : _mountPoint(std::move(mountPoint)), _room(room) {
        std::filesystem::create_directories(_mountPoint);
    }

    // Empty where one can be made on this machine; else why not (for GTEST_SKIP).
    static std::string whyNotHere() { return unshareOptions().empty() ? reason() : std::string(); }

    // The command that runs the arguments (arguments[0] a path) with the file system mounted
    // on the folder, the files of seed (when given) copied onto it, and the rest of it filled.
    // The program keeps the process (and its id) of the command; it exits with 125 when the
    // file system could not be made.
    std::vector<std::string> command(const std::vector<std::string> &arguments,
                                     const std::filesystem::path &seed = {}) const {
        std::vector<std::string> line{findOnPath("unshare")};
        for (const std::string &option : unshareOptions()) {
            line.push_back(option);
        }
        line.insert(line.end(), {"/bin/sh", "-c", script(), "sh", _mountPoint.string(),
                                 seed.string(), std::to_string(_room / 4096)});
        line.insert(line.end(), arguments.begin(), arguments.end());
        return line;
    }

    // A path on the file system as the program started by command() sees it, for this process.
    std::filesystem::path seenFrom(pid_t program, const std::filesystem::path &path) const {
        return "/proc/" + std::to_string(program) + "/root" + path.string();
    }

    // Gives the room back while that program runs, as a user deleting a large file would.
    void giveRoomBack(pid_t program) const {
        std::filesystem::remove(seenFrom(program, _mountPoint / "filler"));
    }

private:
    // The file system mounted, the seed copied, the room held by a file of its own while the
    // filler is written until no byte is left (dd ends on the full disk), then given back, and
    // the program in this process's place.
    static std::string script() {
        return "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 125\n"
               "if [ -n \"$2\" ]; then cp -R \"$2\"/. \"$1\"/ || exit 125; fi\n"
               "dd if=/dev/zero of=\"$1\"/room bs=4096 count=\"$3\" 2>/dev/null || exit 125\n"
               "dd if=/dev/zero of=\"$1\"/filler bs=4096 2>/dev/null\n"
               "[ \"$(stat -f -c %a \"$1\")\" = 0 ] || exit 125\n"
               "rm \"$1\"/room || exit 125\n"
               "shift 3\n"
               "exec \"$@\"\n";
    }

    // The options of unshare that give a mount namespace here: root needs no user namespace
    // (which a container may forbid); others map themselves to root in one.
    static const std::vector<std::string> &unshareOptions() {
        static const std::vector<std::string> found = [] {
            if (findOnPath("unshare").empty()) {
                reason() = "no unshare program";
                return std::vector<std::string>{};
            }
            std::vector<std::vector<std::string>> tries;
            if (geteuid() == 0) {
                tries.push_back({"--mount"});
            }
            tries.push_back({"--map-root-user", "--mount"});
            TemporaryFolder probe;
            for (const std::vector<std::string> &options : tries) {
                std::vector<std::string> line{findOnPath("unshare")};
                line.insert(line.end(), options.begin(), options.end());
                line.insert(line.end(), {"/bin/sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$1\"",
                                         "sh", probe.path().string()});
                if (runProgramToEnd(line).status == 0) {
                    return options;
                }
            }
            reason() = "no mount namespace can be made here (unshare --mount, also with "
                       "--map-root-user, could not mount a tmpfs)";
            return std::vector<std::string>{};
        }();
        return found;
    }
    static std::string &reason() {
        static std::string text;
        return text;
    }

    std::filesystem::path _mountPoint;
    std::size_t _room;
};

} // namespace testsupport
