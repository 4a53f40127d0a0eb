// A page trial's program (web-page-trial) started and waiting for its page. Starting the program
// costs far more than a small page's trial itself (loading its libraries, its text faces and
// litehtml's default style: about a tenth of a second of processor time), so a web view starts the
// process for its next page ahead of it (WebView::prepareTrial) and hands it to the trial when the
// page comes (WebPageTrial).
//
// The process runs in a group of its own, its standard error on /dev/null, and dies with the
// thread that started it (its parent-death signal): one that died before its page came says so
// (waiting) and is not used. A process still held when the holder goes is killed and reaped.
#pragma once

#include "platform/Outcome.h"
#include "platform/foundation/FileDescriptor.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::web {

// The environment the trial runs in: the caller's, with glibc's malloc told to back the heap with
// huge pages (a fresh process building a large page otherwise spends a good part of its time
// faulting the heap in page by page). The caller's own GLIBC_TUNABLES come after, so they win.
std::vector<std::string> trialEnvironment(const char *const *environment);

class WebPageTrialProcess {
public:
    // What the trial takes over: the process (now the taker's to kill and reap), the write end of
    // its standard input, the read end of its standard output, both not blocking, and a pidfd
    // that is readable once it has ended.
    struct Ends {
        pid_t process = 0;
        FileDescriptor input{-1};
        FileDescriptor output{-1};
        FileDescriptor ended{-1};
    };

    // Starts the program, or says why it could not.
    static Outcome<std::unique_ptr<WebPageTrialProcess>>
    start(const std::filesystem::path &program);

    ~WebPageTrialProcess();
    WebPageTrialProcess(const WebPageTrialProcess &) = delete;
    WebPageTrialProcess &operator=(const WebPageTrialProcess &) = delete;

    // Whether it has not ended (nor been given away).
    bool waiting() const;
    pid_t processId() const { return _ends.process; }
    // Gives the process away.
    Ends release() &&;

private:
    explicit WebPageTrialProcess(Ends ends) : _ends(std::move(ends)) {}

    Ends _ends;
};

} // namespace platform::web
