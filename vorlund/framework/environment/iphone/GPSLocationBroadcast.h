// Switches the location broadcast on and off: one process-wide BroadcastGPSLocation over a new
// application context and the default notification centre exists between a start and a stop.
#pragma once

class GPSLocationBroadcast {
public:
    GPSLocationBroadcast() = delete;

    // Makes the broadcaster unless one exists. When making it throws, nothing is kept and the
    // exception passes on.
    static void startBroadcasting();
    // Deletes the broadcaster, if any, which takes its reading object out of the sensor store.
    static void stopBroadcasting();

    // Whether a broadcaster exists.
    static bool isBroadcasting();
};
