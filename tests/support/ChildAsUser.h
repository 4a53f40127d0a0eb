// A child process of a test that becomes another user (UnusedUser.h, UnprivilegedChild.h), and
// why such a child could not start its program.
//
// The programs it runs lie in the checkout, which may be in a folder that only root may enter: a
// clone made in a folder of `mktemp -d` (mode 0700), in /root, in a private workspace. So the
// child keeps of root's rights the one to pass through every folder and read every file
// (CAP_DAC_READ_SEARCH), as an ambient capability, which goes on into the programs it runs and
// into theirs (a program starts a helper from beside itself and reads its bundles from the build
// tree). That right is all it keeps, and the kernel still holds it to the user's limit of
// processes (RLIMIT_NPROC binds every process but those of CAP_SYS_RESOURCE or CAP_SYS_ADMIN),
// which is what the tests that change users measure. Where this process's bounding set lacks it,
// as a container's does by default, the child keeps the right to override permissions
// (CAP_DAC_OVERRIDE) in its place, which passes every folder too.
//
// Where neither can be kept, the child goes on without them, as far as the folders let it; when
// its program then cannot start, whyNotStarted() names the folder on the way that refused the
// user, and its mode.
#pragma once

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The rights that let a child pass every folder, the narrower first.
inline constexpr int rightsToPassFolders[] = {CAP_DAC_READ_SEARCH, CAP_DAC_OVERRIDE};

// What a child tells the test when its program could not start.
struct StartRefusal {
    // The error of the exec.
    int error = 0;
    // The right to pass every folder that the child kept (of rightsToPassFolders), or -1.
    int keptRight = -1;
};

// In a child between fork and exec (async-signal-safe calls only), as root: becomes the user, in
// no group but the user's own id, keeping a right to pass every folder where it can (keptRight:
// which, or -1). Whether it became the user.
inline bool becomeUser(uid_t user, int &keptRight) {
    // Without this, the change of user takes every capability with it.
    prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0);
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) {
        return false;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    keptRight = -1;
    for (const int right : rightsToPassFolders) {
        // Outside the bounding set, a right cannot be inheritable, and so not ambient.
        if (prctl(PR_CAPBSET_READ, right, 0, 0, 0) != 1) {
            continue;
        }
        __user_cap_data_struct kept[_LINUX_CAPABILITY_U32S_3] = {};
        kept[0].effective = kept[0].permitted = kept[0].inheritable = 1U << right;
        // Ambient (which needs it permitted and inheritable), so that an exec keeps it.
        if (syscall(SYS_capset, &header, kept) == 0 &&
            prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, right, 0, 0) == 0) {
            keptRight = right;
        }
        break;
    }
    if (keptRight < 0) {
        // The user's rights alone, as a plain change of user leaves them.
        __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
        if (syscall(SYS_capset, &header, none) != 0) {
            return false;
        }
    }
    prctl(PR_SET_KEEPCAPS, 0, 0, 0, 0);
    return true;
}

// A file's mode, owner and group as `ls -l` and stat(1) show them: "mode 0700, owner 0, group 0".
inline std::string modeAndOwners(const struct stat &file) {
    std::ostringstream text;
    text << "mode 0" << std::oct << (file.st_mode & 07777) << std::dec << ", owner " << file.st_uid
         << ", group " << file.st_gid;
    return text.str();
}

// Whether the file's mode gives the user a permission, named by the owner's bit of it (S_IXUSR:
// to run, or to pass a folder): the owner's bit, the group's or everyone else's, as the user owns
// the file, is of its group (its only group is its own id) or neither. Access control lists are
// not looked at: the tests' folders have none.
inline bool userHasBit(const struct stat &file, uid_t user, mode_t ownerBit) {
    const mode_t bit = file.st_uid == user   ? ownerBit
                       : file.st_gid == user ? ownerBit >> 3
                                             : ownerBit >> 6;
    return (file.st_mode & bit) != 0;
}

// The folders the kernel passes through on the way to the file, in order: each folder of the path
// as written and, where one is a symbolic link, the folders of where it leads.
inline std::vector<std::filesystem::path> foldersOnTheWay(const std::filesystem::path &file) {
    std::vector<std::filesystem::path> folders;
    std::filesystem::path written;
    for (const std::filesystem::path &part : std::filesystem::absolute(file).parent_path()) {
        written /= part;
        std::error_code error;
        const std::filesystem::path real = std::filesystem::weakly_canonical(written, error);
        std::filesystem::path step;
        for (const std::filesystem::path &realPart : error ? written : real) {
            step /= realPart;
            if (std::find(folders.begin(), folders.end(), step) == folders.end()) {
                folders.push_back(step);
            }
        }
    }
    return folders;
}

// Why the user (nothing: this process's) could not run the file, as the child reported it: the
// error, and the first folder on the way that the user may not pass, or the file itself when the
// user may not run it. One line.
inline std::string whyNotStarted(const std::filesystem::path &file, std::optional<uid_t> user,
                                 const StartRefusal &refusal) {
    const uid_t runner = user.value_or(geteuid());
    std::ostringstream why;
    why << "cannot run " << file.string() << " as user " << runner << ": "
        << std::strerror(refusal.error);
    const bool passesFolders = runner == 0 || refusal.keptRight >= 0;
    // Overriding permissions runs a file that anyone may run, as root runs it.
    const bool overrides = runner == 0 || refusal.keptRight == CAP_DAC_OVERRIDE;
    struct stat found {};
    if (!passesFolders) {
        for (const std::filesystem::path &folder : foldersOnTheWay(file)) {
            if (stat(folder.c_str(), &found) == 0 && !userHasBit(found, runner, S_IXUSR)) {
                why << "; the folder " << folder.string() << " (" << modeAndOwners(found)
                    << ") does not let the user pass, and the child could not keep the right "
                       "to pass every folder (CAP_DAC_READ_SEARCH or CAP_DAC_OVERRIDE)";
                return why.str() + "\n";
            }
        }
    }
    if (stat(file.c_str(), &found) == 0) {
        const bool runnable =
            overrides ? (found.st_mode & 0111) != 0 : userHasBit(found, runner, S_IXUSR);
        if (!S_ISREG(found.st_mode) || !runnable) {
            why << "; the file " << file.string() << " (" << modeAndOwners(found) << ") is "
                << (S_ISREG(found.st_mode) ? "not executable for the user" : "no regular file");
        }
    }
    return why.str() + "\n";
}

} // namespace testsupport
