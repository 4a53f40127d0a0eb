// A class with one process-wide instance and no behaviour of its own, kept for code that wants a
// shared place to hang state on.
#pragma once

class GPBL {
public:
    // Made on the first call, exactly once, whichever threads ask at the same time.
    static GPBL &sharedInstance();

    GPBL(const GPBL &) = delete;
    GPBL &operator=(const GPBL &) = delete;

private:
    GPBL() = default;
};
