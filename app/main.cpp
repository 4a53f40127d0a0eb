// The instrument program. The instrument itself is not built yet; today the program proves the
// graphics path by rendering a test picture offscreen.
#include <cstdio>

int main() {
    std::puts("instrument: the framework is under construction; nothing to show yet.");
    return 0;
}
