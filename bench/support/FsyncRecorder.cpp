// Loaded into a program with LD_PRELOAD by the launch benchmark: every fsync and fdatasync the
// program makes is recorded as one line naming the file it flushed, appended to the file that
// VORLUND_FSYNC_LOG names, before the call goes on to the C library. Each line is written with
// one append, so that records of several threads stay whole, and the file is opened for each
// one, so that a process that ends with _Exit loses none.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void record(const char *call, int descriptor) {
    const char *log = std::getenv("VORLUND_FSYNC_LOG");
    if (!log) {
        return;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[1024];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    target[length > 0 ? length : 0] = '\0';
    char line[1200];
    const int size = std::snprintf(line, sizeof line, "%s %s\n", call, target);
    const int file = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file >= 0) {
        (void)!::write(file, line, static_cast<size_t>(size) < sizeof line ? size : sizeof line);
        ::close(file);
    }
}

template <class Function> Function next(const char *name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int descriptor) {
    static const auto real = next<int (*)(int)>("fsync");
    record("fsync", descriptor);
    return real(descriptor);
}

extern "C" int fdatasync(int descriptor) {
    static const auto real = next<int (*)(int)>("fdatasync");
    record("fdatasync", descriptor);
    return real(descriptor);
}
