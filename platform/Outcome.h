// The platform layer's way of reporting failure as a value: a result, or a sentence saying what
// went wrong. Callers must look before they take the value; nothing here throws.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace platform {

// Marks the text of a failure, so that an Outcome<std::string> stays unambiguous.
struct Failure {
    std::string message;
};

template <typename T> class Outcome {
public:
    Outcome(T value) : _state(std::in_place_index<0>, std::move(value)) {}
    Outcome(Failure failure) : _state(std::in_place_index<1>, std::move(failure.message)) {}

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

private:
    std::variant<T, std::string> _state;
};

// For operations that give nothing back but may fail.
template <> class Outcome<void> {
public:
    Outcome() = default;
    Outcome(Failure failure) : _error(std::move(failure.message)), _failed(true) {}

    bool succeeded() const { return !_failed; }
    explicit operator bool() const { return succeeded(); }
    const std::string &error() const {
        assert(_failed);
        return _error;
    }

private:
    std::string _error;
    bool _failed = false;
};

} // namespace platform
