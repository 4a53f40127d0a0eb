// The settings of the network stand-ins, shared by the whole process: the certificate
// authorities that TLS peers are verified against, the idle time-out
// of downloads, and the main run loop that download events are delivered on and that a socket
// write or read on the main thread keeps serving while it waits.
#pragma once

#include <filesystem>

namespace platform {

class RunLoop;

struct NetworkSettings {
    // A PEM file of the certificate authorities to trust in place of the system's bundle; empty:
    // the system's. Peer certificates and host names are always verified.
    std::filesystem::path certificateAuthorities;
    // A download fails when nothing arrives for this many seconds (while connecting, too).
    long downloadTimeoutSeconds = 60;
    // Must outlive every download started while it is set.
    RunLoop *mainRunLoop = nullptr;

    // From any thread.
    static NetworkSettings current();
    static void set(NetworkSettings settings);
};

} // namespace platform
