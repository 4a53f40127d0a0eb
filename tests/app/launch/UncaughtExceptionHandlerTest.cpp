// The launch's last word on an exception that escaped takes std::terminate over from the handler
// that ends a program out of memory, which every program installs first thing: an exception of
// running out still ends the program as out of memory, in one line with status 1; any other
// aborts as before. Each case runs in a child process of its own.
#include "app/launch/UncaughtExceptionHandler.h"

#include "platform/foundation/OutOfMemory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <stdexcept>

namespace {

[[gnu::noinline]] void throwBadAlloc() {
    throw std::bad_alloc();
}

[[gnu::noinline]] void throwLogicError() {
    throw std::logic_error("needle lost");
}

// An exception that leaves a function that may not throw ends the program in std::terminate.
void throughNoexcept(void (*thrower)()) noexcept {
    thrower();
}

TEST(UncaughtExceptionHandlerTest, AnExceptionOfRunningOutOfMemoryEndsTheProgramAsOutOfMemory) {
    const auto escape = [](void (*thrower)()) {
        platform::endWhenOutOfMemory("launch-test");
        installUncaughtExceptionHandler();
        throughNoexcept(thrower);
    };
    EXPECT_EXIT(escape(throwBadAlloc), testing::ExitedWithCode(1),
                "^launch-test: out of memory\n$");
    EXPECT_EXIT(escape(throwLogicError), testing::KilledBySignal(SIGABRT), "");
}

} // namespace
