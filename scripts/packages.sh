# The one list of Debian packages that building, running and testing need.
# Sourced by scripts/setup.sh (README's commands) and by .ci/run.

VORLUND_PACKAGES=(
    # toolchain
    build-essential cmake ninja-build ccache clang libclang-rt-dev pkg-config
    # the format check (scripts/format-check.sh)
    clang-format git
    # build-time generators (tools/)
    python3
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # peers of the XML parser benchmark
    libexpat1-dev libpugixml-dev
    # the peer of the store benchmark
    libsqlite3-dev
    # headless and windowed OpenGL ES 1.1: SDL2 over EGL, Mesa's software renderer
    libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
    # a real window for the window tests, on a virtual X server
    xvfb xauth
    # images
    libpng-dev
    # user defaults, bundle settings and string tables (XML property lists)
    libplist-dev
)
