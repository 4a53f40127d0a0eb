// The application delegate's record of the interface orientation, shared by every tab: -1 until
// it is known, then the orientation at activation or the target of the last rotation. The tabs
// allow only that orientation while the orientation is locked or they are in full screen.
#pragma once

class InterfaceOrientationRecord {
public:
    virtual ~InterfaceOrientationRecord() = default;

    virtual int initialInterfaceOrientation() const = 0;
    virtual void setInitialInterfaceOrientation(int orientation) = 0;
};
