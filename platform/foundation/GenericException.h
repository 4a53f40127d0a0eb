// The platform's generic exception: raised for a request the platform cannot serve and that the
// caller is not expected to handle, with a message saying why.
#pragma once

#include <stdexcept>

namespace platform {

class GenericException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform
