// A program that the tests run as another user under a limit of processes (`ulimit -u`): it
// starts processes, each waiting for it, until the system refuses one, and says how many started
// and why the next did not, "2 processes started; the next: Resource temporarily unavailable".
// It stops at 64, where no limit of the tests' binds: "64 processes started; none refused".
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main() {
    constexpr int most = 64;
    // The processes wait until the program closes its end.
    int hold[2];
    if (pipe(hold) != 0) {
        std::perror("pipe");
        return 1;
    }
    int started = 0;
    int refusal = 0;
    while (started < most) {
        const pid_t child = fork();
        if (child == 0) {
            close(hold[1]);
            char nothing = 0;
            [[maybe_unused]] const ssize_t read = ::read(hold[0], &nothing, 1);
            _exit(0);
        }
        if (child < 0) {
            refusal = errno;
            break;
        }
        ++started;
    }
    close(hold[1]);
    while (wait(nullptr) > 0) {
    }
    if (refusal == 0) {
        std::printf("%d processes started; none refused\n", started);
    } else {
        std::printf("%d processes started; the next: %s\n", started, std::strerror(refusal));
    }
    return 0;
}
