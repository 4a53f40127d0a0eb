#!/usr/bin/env bash
# Configures one build variant in build/<variant>, shared by README's commands and CI.
#   plain    optimised with assertions, warnings as errors
#   asan     clang with AddressSanitizer + UndefinedBehaviorSanitizer; also builds the libFuzzer
#            targets (they and the libraries they link carry the fuzzing instrumentation), so
#            that one build serves the sanitizer tests and fuzzing
#   tsan     ThreadSanitizer
# VORLUND_UNITY=ON makes a unity build (the sources of a library or test program compiled eight to
# a unit), which builds a cold tree two to three times faster but rebuilds more after a change; CI
# builds that way, and with it the test programs share precompiled GoogleTest and standard headers
# (tests/CMakeLists.txt). Debug information is line tables only (-g1): enough for backtraces and
# sanitizer reports, and much cheaper to compile and link.
# Extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
variant=${1:-plain}
shift || true

# RelWithDebInfo, but without its -DNDEBUG: every variant keeps its assertions. The sanitizer
# variants optimise less (-O1, as the sanitizers advise), which also builds them faster.
case "$variant" in
    plain) optimisation=-O2 ;;
    *) optimisation=-O1 ;;
esac
args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLUND_WERROR=ON
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$optimisation -g1"
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$optimisation -g1"
      "-DCMAKE_UNITY_BUILD=${VORLUND_UNITY:-OFF}" -DCMAKE_UNITY_BUILD_BATCH_SIZE=8
      # LLVM's linker links the test programs several times faster than the default one.
      -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
# Debian's interpreter (scripts/packages.sh) runs the code generators and the script tests: a
# python3 found first on PATH may be a version manager's shim, which takes seconds to start.
if [[ -x /usr/bin/python3 ]]; then
    args+=(-DPython3_EXECUTABLE=/usr/bin/python3)
fi
if command -v ccache >/dev/null; then
    args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
case "$variant" in
    plain) ;;
    asan)
        args+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVORLUND_FUZZ=ON
               "-DVORLUND_SANITIZE=address;undefined" -DVORLUND_BENCH=OFF)
        ;;
    tsan) args+=(-DVORLUND_SANITIZE=thread -DVORLUND_BENCH=OFF) ;;
    *) echo "unknown build variant: $variant (plain, asan, tsan)" >&2; exit 2 ;;
esac

cmake -S "$root" -B "$root/build/$variant" "${args[@]}" "$@" >/dev/null
echo "$root/build/$variant"
