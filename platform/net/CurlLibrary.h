// libcurl's process-wide set-up, done once before the first handle is made, whichever thread
// makes it, and the trust settings every TLS connection of this system uses.
#pragma once

#include "platform/net/NetworkSettings.h"

#include <curl/curl.h>

namespace platform {

// Initialises libcurl on the first call; later calls do nothing.
void initialiseCurl();

// Peer certificates and host names verified, against the settings' authorities or the
// system's; never switched off.
void applyTrustSettings(CURL *handle, const NetworkSettings &settings);

} // namespace platform
