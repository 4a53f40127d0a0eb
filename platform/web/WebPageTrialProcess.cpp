// Starting the trial's program with posix_spawn: its pipes, its group, its signals, its pidfd.
#include "platform/web/WebPageTrialProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

extern char **environ;

namespace platform::web {
namespace {

// A pipe whose ends reach no program the caller starts (O_CLOEXEC) but where the spawn puts one
// of them: the trial's standard input or output.
struct Pipe {
    FileDescriptor read{-1};
    FileDescriptor write{-1};

    static std::optional<Pipe> make() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return std::nullopt;
        }
        return Pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
    }
};

std::vector<char *> pointersTo(std::vector<std::string> &strings) {
    std::vector<char *> pointers;
    for (std::string &text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::vector<std::string> trialEnvironment(const char *const *environment) {
    constexpr std::string_view tunables = "GLIBC_TUNABLES=";
    std::string trialTunables = std::string(tunables) + "glibc.malloc.hugetlb=1";
    std::vector<std::string> variables;
    for (const char *const *variable = environment; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        if (!text.starts_with(tunables)) {
            variables.emplace_back(text);
        } else if (text.size() > tunables.size()) {
            trialTunables += ":" + std::string(text.substr(tunables.size()));
        }
    }
    variables.push_back(std::move(trialTunables));
    return variables;
}

Outcome<std::unique_ptr<WebPageTrialProcess>>
WebPageTrialProcess::start(const std::filesystem::path &program) {
    std::optional<Pipe> toTrial = Pipe::make();
    std::optional<Pipe> fromTrial = Pipe::make();
    if (!toTrial || !fromTrial) {
        return Failure{std::strerror(errno)};
    }
    std::vector<std::string> arguments{program.string(), "--parent", std::to_string(::getpid())};
    std::vector<char *> argv = pointersTo(arguments);
    std::vector<std::string> environment = trialEnvironment(environ);
    std::vector<char *> envp = pointersTo(environment);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, toTrial->read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, fromTrial->write.get(), STDOUT_FILENO);
    // What litehtml and gumbo say as they fail (an assertion of gumbo's without memory) is not
    // the program's to say: the refusal tells what the trial met.
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // No signal blocked (the caller's threads block the ending signals for the one that takes
    // them) and the ones that end a program at their default actions, whatever the caller set.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGXCPU}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);
    pid_t process = 0;
    const int spawned =
        ::posix_spawn(&process, argv[0], &files, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        return Failure{program.string() + ": " + std::strerror(spawned)};
    }
    FileDescriptor ended(static_cast<int>(::syscall(SYS_pidfd_open, process, 0)));
    if (!ended.valid()) {
        const std::string why = std::strerror(errno);
        ::kill(-process, SIGKILL);
        ::waitpid(process, nullptr, 0);
        return Failure{why};
    }
    // The trial's ends are its own now; the caller keeps the others, which never block it.
    for (const int descriptor : {toTrial->write.get(), fromTrial->read.get()}) {
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    }
    return std::unique_ptr<WebPageTrialProcess>(new WebPageTrialProcess(
        Ends{process, std::move(toTrial->write), std::move(fromTrial->read), std::move(ended)}));
}

WebPageTrialProcess::~WebPageTrialProcess() {
    if (_ends.process > 0) {
        ::kill(-_ends.process, SIGKILL);
        while (::waitpid(_ends.process, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

bool WebPageTrialProcess::waiting() const {
    if (_ends.process <= 0) {
        return false;
    }
    pollfd ended{_ends.ended.get(), POLLIN, 0};
    return ::poll(&ended, 1, 0) == 0;
}

WebPageTrialProcess::Ends WebPageTrialProcess::release() && {
    Ends ends = std::move(_ends);
    _ends.process = 0;
    return ends;
}

} // namespace platform::web
