// Keys of their own for the symbols a test types that the display's keyboard map lacks.
//
// xdotool types such a symbol by mapping it onto a spare key for the moment: it changes the
// server's map, presses the key and maps it back. A client looks a key up in the map as the
// server holds it when the client reads the key, so a program that reads its keys late (a busy
// or sanitized one) finds the key unmapped again and the letter is lost. No user's keyboard
// changes under their fingers like that; giving each symbol a key before the program starts
// takes the race out of the test, not out of the program.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Binds every symbol (by its name, as "adiaeresis" or "EuroSign") that the keyboard map of the
// display in $DISPLAY lacks to a key that has no symbol yet. An empty answer on success, else
// what went wrong. A server with no other client forgets the keys again (Xvfb starts afresh when
// its last client leaves): call it while the program's window, or another connection, is open.
std::string giveKeysTo(const std::vector<std::string> &symbolNames);

} // namespace testsupport
