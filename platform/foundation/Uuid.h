// Universally unique identifiers from the system's UUID library.
#pragma once

#include <string>

namespace platform {

// A new random (version 4) UUID in its standard text form: 36 characters, upper-case
// hexadecimal digits in groups of 8-4-4-4-12 joined by "-".
std::string makeRandomUuidText();

} // namespace platform
