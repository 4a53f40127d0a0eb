# The one list of Debian packages that building, running and testing need.
# Sourced by scripts/setup.sh (README's commands) and by .ci/run.

VORLUND_PACKAGES=(
    # toolchain
    build-essential cmake ninja-build ccache clang libclang-rt-dev lld pkg-config
    # the format check (scripts/format-check.sh)
    clang-format git
    # build-time generators (tools/)
    python3
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # the allocators a user may preload, and valgrind, which the programs must run under as
    # without them
    libjemalloc2 libtcmalloc-minimal4 valgrind
    # peers of the XML parser benchmark; expat also reads the string tables
    libexpat1-dev libpugixml-dev
    # the object store of the persistence stand-in (and the peer of the store benchmark); the
    # command-line tool reads the stores back in its tests
    libsqlite3-dev sqlite3
    # headless and windowed OpenGL ES 1.1: SDL2 over EGL, Mesa's software renderer
    libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
    # drawn controls and text: Dear ImGui's toolkit, the DejaVu faces
    libimgui-dev fonts-dejavu-core
    # a real window for the window tests, on a virtual X server, and real X input into it; a
    # window manager that minimises and restores it, and Xlib to read it back from the server
    # (the programs link Xlib too, for how the loss of their display ends them, and XCB, with
    # which they open their display first and learn why one cannot be opened), with the
    # server's DAMAGE extension to see each frame a window shows as it arrives
    xvfb xauth xdotool openbox libx11-dev libxcb1-dev libxdamage-dev
    # images
    libpng-dev
    # the font-atlas tool (tools/font_atlas): glyphs drawn from the DejaVu faces; the interface
    # face's missing-glyph box
    libfreetype-dev
    # user defaults, bundle settings and string tables (XML property lists)
    libplist-dev
    # the kernel's motion sensors (IIO), and the described sysfs devices their tests run on
    libiio-dev umockdev
    # sockets, TLS and downloads (libcurl with OpenSSL); the network tests make their own
    # certificates (openssl) for a local server
    libcurl4-openssl-dev openssl
    # location from the GPS daemon (libgps), and the daemon fed from a log in its tests (gpsfake)
    libgps-dev gpsd gpsd-clients
    # distances on the earth's ellipsoid (the GPS distance screen)
    libgeographiclib-dev
    # the camera picture: V4L2 devices read through libv4l2, which converts their formats to RGB
    libv4l-dev
    # installation identifiers (random UUIDs)
    uuid-dev
    # local usage records (JSON lines)
    nlohmann-json3-dev
    # mail and addresses handed to the desktop (xdg-email, xdg-open)
    xdg-utils
    # the web view's HTML and CSS layout (with the HTML parser it reads pages with, gumbo); the
    # CSS parsing tests' colours (tinycss2's test data), which its colour reader is tested on
    liblitehtml-dev python-tinycss2-common
    # a real manual whose style sheet has a block for the dark scheme and whose page links a
    # sheet for printers, which the web view's tests show as a desktop browser in its light
    # scheme does (Debian's web server manual)
    apache2-doc
    # the ZIP archive of the user's translations, and the real unzip and zipinfo its tests read
    # it back with
    libminizip-dev unzip
    # the Wi-Fi reachability test makes a veth pair in a network namespace of its own
    iproute2
)
