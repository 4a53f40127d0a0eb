// Limits the size of the files this process writes, for a test's scope: a write past the limit
// fails with EFBIG ("File too large") as a write to a full disk fails, on any of the process's
// threads. SIGXFSZ, which would end the process, is ignored meanwhile; both are restored after.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &_former), 0);
        _formerHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, _former.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &_former);
        std::signal(SIGXFSZ, _formerHandler);
    }

private:
    rlimit _former{};
    void (*_formerHandler)(int) = SIG_DFL;
};

} // namespace testsupport
