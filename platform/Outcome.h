// The platform layer's way of reporting failure as a value: a result, or a sentence saying what
// went wrong. Callers must look before they take the value; nothing here throws.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace platform {

// Marks the text of a failure, so that an Outcome<std::string> stays unambiguous. A failure of a
// system call keeps its errno, for callers that tell the user the cause in words of their own.
struct Failure {
    std::string message;
    int errorNumber = 0; // errno of the call that failed; 0 when no call's error is the cause
};

template <typename T> class Outcome {
public:
    Outcome(T value) : _state(std::in_place_index<0>, std::move(value)) {}
    Outcome(Failure failure)
        : _state(std::in_place_index<1>, std::move(failure.message)),
          _errorNumber(failure.errorNumber) {}

    bool succeeded() const { return _state.index() == 0; }
    explicit operator bool() const { return succeeded(); }

    T &value() & {
        assert(succeeded());
        return std::get<0>(_state);
    }
    const T &value() const & {
        assert(succeeded());
        return std::get<0>(_state);
    }
    T &&value() && {
        assert(succeeded());
        return std::get<0>(std::move(_state));
    }
    const std::string &error() const {
        assert(!succeeded());
        return std::get<1>(_state);
    }
    Failure failure() const { return Failure{error(), _errorNumber}; }

private:
    std::variant<T, std::string> _state;
    int _errorNumber = 0;
};

// For operations that give nothing back but may fail.
template <> class Outcome<void> {
public:
    Outcome() = default;
    Outcome(Failure failure)
        : _error(std::move(failure.message)), _errorNumber(failure.errorNumber), _failed(true) {}

    bool succeeded() const { return !_failed; }
    explicit operator bool() const { return succeeded(); }
    const std::string &error() const {
        assert(_failed);
        return _error;
    }
    Failure failure() const { return Failure{error(), _errorNumber}; }

private:
    std::string _error;
    int _errorNumber = 0;
    bool _failed = false;
};

} // namespace platform
