#include "platform/web/FileAddress.h"

#include "platform/web/NormalisedAddress.h"

#include <gtest/gtest.h>

using platform::web::fileAddress;
using platform::web::NormalisedAddress;

namespace {

namespace fs = std::filesystem;

// The path a file address names, as the web view reads it back.
std::optional<fs::path> pathOf(std::string_view address) {
    const std::optional<NormalisedAddress> normal = NormalisedAddress::of(address);
    if (!normal || normal->scheme != "file") {
        return std::nullopt;
    }
    return fs::path(normal->path);
}

// Paths with every character that means something in an address, and bytes beyond ASCII, UTF-8
// or not. The addresses are Python's urllib.parse.quote(path, safe="/") of each path.
TEST(FileAddressTest, APathBecomesAnAddressAndReadsBackAsItself) {
    const struct {
        const char *path;
        const char *address;
    } cases[] = {
        {"/srv/manual/index.html", "file:///srv/manual/index.html"},
        {"/srv/a b/index.html", "file:///srv/a%20b/index.html"},
        {"/srv/a#b/index.html", "file:///srv/a%23b/index.html"},
        {"/srv/a?b/index.html", "file:///srv/a%3Fb/index.html"},
        {"/srv/a%b/index.html", "file:///srv/a%25b/index.html"},
        // A name that looks encoded already is a name like any other.
        {"/srv/a%20b/index.html", "file:///srv/a%2520b/index.html"},
        {"/srv/\xC3\xA9t\xC3\xA9/index.html", "file:///srv/%C3%A9t%C3%A9/index.html"},
        {"/srv/[1]/index.html", "file:///srv/%5B1%5D/index.html"},
        {"/srv/it's/index.html", "file:///srv/it%27s/index.html"},
        // Latin-1, as an older system named it: a byte that is not UTF-8.
        {"/srv/r\xE9sum\xE9/index.html", "file:///srv/r%E9sum%E9/index.html"},
        {"/srv/a:b;c=d&e+f,g@h!$(*)/x",
         "file:///srv/a%3Ab%3Bc%3Dd%26e%2Bf%2Cg%40h%21%24%28%2A%29/x"},
        {"/srv/~user-1._x/", "file:///srv/~user-1._x/"},
        {"/", "file:///"},
    };
    for (const auto &[path, address] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(fileAddress(path), address);
        EXPECT_EQ(pathOf(address), fs::path(path));
        // What follows the path is no part of it, so that none of the path was taken for it.
        EXPECT_EQ(pathOf(std::string(address) + "#top"), fs::path(path));
        EXPECT_EQ(pathOf(std::string(address) + "?page=2"), fs::path(path));
    }
}

TEST(FileAddressTest, ARelativePathIsTakenFromTheWorkingFolder) {
    EXPECT_EQ(fileAddress("manual/./x/../index.html"),
              fileAddress(fs::current_path() / "manual/index.html"));
    EXPECT_EQ(pathOf(fileAddress("manual/index.html")), fs::current_path() / "manual/index.html");
}

} // namespace
