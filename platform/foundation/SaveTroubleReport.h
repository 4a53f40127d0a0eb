// What a store says of the saves of one file that it tries again until one lands (the user
// defaults, the user's translations): each trouble once while it lasts, and the save that ends
// it, in the log and on stderr wherever stderr goes (the user's changes live only in the process
// meanwhile). A lock another process holds is a trouble of its own: the save is only late.
#pragma once

#include "platform/Outcome.h"

#include <string>

namespace platform {

enum class SaveTrouble { none, lockHeld, failed };

class SaveTroubleReport {
public:
    // what: the file as the lines name it ("user defaults /home/u/.config/a/UserDefaults.plist");
    // whatFollows: what the store does after a failure that is not the lock ("trying again
    // later").
    SaveTroubleReport(std::string what, std::string whatFollows);

    // A save failed: says so unless that trouble was the last said. Gives the trouble.
    SaveTrouble failed(const Failure &failure);
    // A save landed: says so when a trouble was said.
    void succeeded();
    // The program ends while the save still waits for a lock: says that its changes are lost.
    void lost(const Failure &failure);

    SaveTrouble trouble() const { return _trouble; }

private:
    std::string _what;
    std::string _whatFollows;
    SaveTrouble _trouble = SaveTrouble::none;
};

} // namespace platform
