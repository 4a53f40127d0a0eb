// The receiver of a download (NetworkDevice::loadTempResource): told on the main thread, under
// the event identifier it gave, either that the file is in place or why there is none.
#pragma once

#include "vorlund/MStringCRef.h"

#include <cstdint>

namespace vorlund::network {

class MResourceReceivedEventListener {
public:
    virtual ~MResourceReceivedEventListener() = default;

    // The whole resource is now the file at the path.
    virtual void resourceReceived(int64_t eventId, const MStringCRef &path) = 0;
    // No file was written (a file that was at the path is as it was); reason says why.
    virtual void resourceFailed(int64_t eventId, const MStringCRef &reason) = 0;
};

} // namespace vorlund::network
