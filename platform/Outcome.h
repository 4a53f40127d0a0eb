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
    Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Outcome(Failure failure) : state_(std::in_place_index<1>, std::move(failure.message)) {}

    bool succeeded() const { return state_.index() == 0; }
    explicit operator bool() const { return succeeded(); }

    T &value() & {
        assert(succeeded());
        return std::get<0>(state_);
    }
    const T &value() const & {
        assert(succeeded());
        return std::get<0>(state_);
    }
    T &&value() && {
        assert(succeeded());
        return std::get<0>(std::move(state_));
    }
    const std::string &error() const {
        assert(!succeeded());
        return std::get<1>(state_);
    }

private:
    std::variant<T, std::string> state_;
};

// For operations that give nothing back but may fail.
template <> class Outcome<void> {
public:
    Outcome() = default;
    Outcome(Failure failure) : error_(std::move(failure.message)), failed_(true) {}

    bool succeeded() const { return !failed_; }
    explicit operator bool() const { return succeeded(); }
    const std::string &error() const {
        assert(failed_);
        return error_;
    }

private:
    std::string error_;
    bool failed_ = false;
};

} // namespace platform
