// A program the tests run as another user (ChildAsUser.h) runs wherever the checkout lies, in a
// folder only root may enter as in one anyone may pass, and its user's limit of processes binds
// it there as anywhere: under `ulimit -u 3` it starts two processes and the next is refused. Where
// it cannot start, the test says why: the file, and the folder that refused the user, and its
// mode. Root may pass every folder only where its bounding set keeps a right to (a container's
// may lack both): each row is run as the machine allows, and again in a child without those
// rights, and expects what the rights it has allow.
//
// Each row lays out a checkout in a temporary folder: two folders above it, then the checkout,
// holding a script that runs a program from beside itself, as a program of the build starts its
// helpers and reads its bundles from the build tree.
#include "tests/support/ChildAsUser.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/UnusedUser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/prctl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

enum class Outcome {
    runs,
    // The line that says why names the script, and its mode.
    scriptNotExecutable,
    // ... names the folder of the test above the checkout, and its mode.
    folderRefused,
};

struct CheckoutPlace {
    const char *name;
    // The two folders above the checkout, the checkout, and the script in it.
    fs::perms parents;
    fs::perms checkout;
    fs::perms script;
    // Where the child keeps a right to pass every folder, and where it keeps none.
    Outcome outcome;
    Outcome withoutARightToPass;
    // Rights to pass every folder that the test's bounding set lacks, as a container's may (a
    // bit for each: 1 << CAP_DAC_READ_SEARCH...).
    std::uint64_t outsideTheBoundingSet = 0;
};

// Whether a child of this process, its bounding set without the rights `dropped`, keeps a right
// to pass every folder as it becomes the user.
bool keepsARightToPass(std::uint64_t dropped) {
    for (const int right : testsupport::rightsToPassFolders) {
        if ((dropped >> right & 1) == 0 && prctl(PR_CAPBSET_READ, right, 0, 0, 0) == 1) {
            return true;
        }
    }
    return false;
}

// A checkout laid out as the row says: the script in it runs the program beside it.
class LaidOutCheckout {
public:
    explicit LaidOutCheckout(const CheckoutPlace &place) {
        const fs::path workspace = _folder.path() / "workspace";
        const fs::path checkout = workspace / "checkout";
        fs::create_directories(checkout / "bin");
        fs::copy_file(PROCESS_STARTS_PROGRAM, checkout / "bin" / "process-starts");
        std::ofstream(script()) << "#!/bin/sh\nexec \"${0%/*}/bin/process-starts\"\n";
        fs::permissions(script(), place.script);
        fs::permissions(checkout, place.checkout);
        fs::permissions(workspace, place.parents);
        fs::permissions(_folder.path(), place.parents);
    }

    fs::path top() const { return _folder.path(); }
    fs::path script() const { return _folder.path() / "workspace" / "checkout" / "run"; }

private:
    const testsupport::TemporaryFolder _folder;
};

// How the run ended and what it said, in one text to compare.
std::string told(const testsupport::ProgramEnd &end) {
    return "status " + std::to_string(end.status) + "\n" + end.output + end.errors;
}

std::string runAsTheUser(const LaidOutCheckout &checkout, const testsupport::UnusedUser &user) {
    return told(testsupport::runProgramToEnd({checkout.script().string()},
                                             {.user = user.id(), .tasks = 3}));
}

TEST(ProgramAsAnotherUserTest, RunsWhereverTheCheckoutIsUnderItsLimitOrSaysWhyNot) {
    if (const auto reason = testsupport::UnusedUser::notRunReason()) {
        GTEST_SKIP() << *reason;
    }
    const testsupport::UnusedUser user;
    using fs::perms;
    const perms only = perms::owner_all;
    const perms group = only | perms::group_read | perms::group_exec;
    const perms anyone = group | perms::others_read | perms::others_exec;
    const std::string ranUnderTheLimit =
        "status 0\n2 processes started; the next: " + std::string(std::strerror(EAGAIN)) + "\n";
    const std::string cannotRun = "status 127\ncannot run ";
    const std::string as = " as user " + std::to_string(user.id()) + ": ";
    const perms readable =
        perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
    const std::uint64_t readSearch = std::uint64_t{1} << CAP_DAC_READ_SEARCH;
    const std::uint64_t both = readSearch | std::uint64_t{1} << CAP_DAC_OVERRIDE;
    using enum Outcome;
    const CheckoutPlace places[] = {
        // Without a right to pass folders, the folder above the checkout refuses the user.
        {"checkout 0700, parents 0700", only, only, anyone, runs, folderRefused},
        {"checkout 0750, parents 0700", only, group, anyone, runs, folderRefused},
        {"checkout 0755, parents 0700", only, anyone, anyone, runs, folderRefused},
        {"checkout 0755, parents 0755", anyone, anyone, anyone, runs, runs},
        // Passing folders is no right to run what is not executable.
        {"script 0644", anyone, anyone, readable, scriptNotExecutable, scriptNotExecutable},
        // A container's bounding set lacks the narrower right by default, and may lack both:
        // where the folders let the user pass, the program runs as before; where not, the
        // folder is named.
        {"checkout 0700, parents 0700, no CAP_DAC_READ_SEARCH", only, only, anyone, runs,
         folderRefused, readSearch},
        {"checkout 0755, parents 0755, no right to pass", anyone, anyone, anyone, runs, runs, both},
        {"checkout 0755, parents 0700, no right to pass", only, anyone, anyone, folderRefused,
         folderRefused, both},
    };
    const struct {
        const char *what;
        std::uint64_t outsideTheBoundingSet;
    } machines[] = {
        {"as the machine allows", 0},
        {"in a child without the rights to pass folders", both},
    };
    for (const auto &machine : machines) {
        SCOPED_TRACE(machine.what);
        for (const CheckoutPlace &place : places) {
            SCOPED_TRACE(place.name);
            const LaidOutCheckout checkout(place);
            const fs::path script = checkout.script();
            const std::uint64_t dropped =
                place.outsideTheBoundingSet | machine.outsideTheBoundingSet;
            const Outcome outcome =
                keepsARightToPass(dropped) ? place.outcome : place.withoutARightToPass;
            std::string expected = ranUnderTheLimit;
            if (outcome == scriptNotExecutable) {
                expected = cannotRun + script.string() + as + std::strerror(EACCES) +
                           "; the file " + script.string() +
                           " (mode 0644, owner 0, group 0) is not executable for the user\n";
            } else if (outcome == folderRefused) {
                expected = cannotRun + script.string() + as + std::strerror(EACCES) +
                           "; the folder " + checkout.top().string() +
                           " (mode 0700, owner 0, group 0) does not let the user pass, and the "
                           "child could not keep the right to pass every folder "
                           "(CAP_DAC_READ_SEARCH or CAP_DAC_OVERRIDE)\n";
            }
            if (dropped == 0) {
                EXPECT_EQ(runAsTheUser(checkout, user), expected);
                continue;
            }
            // The test's own process keeps its rights: a child of its own goes without.
            EXPECT_EXIT(
                {
                    for (int right = 0; right <= CAP_LAST_CAP; ++right) {
                        if ((dropped >> right & 1) != 0) {
                            prctl(PR_CAPBSET_DROP, right, 0, 0, 0);
                        }
                    }
                    std::fputs(runAsTheUser(checkout, user).c_str(), stderr);
                    std::fflush(stderr);
                    std::_Exit(0);
                },
                testing::ExitedWithCode(0), testing::HasSubstr(expected));
        }
    }
}

} // namespace
