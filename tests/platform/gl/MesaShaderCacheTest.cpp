// Whether Mesa's shader cache is turned off, decided from the environment as Mesa reads it and
// the free space of the file system it would use: a table over stand-ins for both. The program
// on a real full file system is run in tests/app/ProgramFullDiskTest.cpp.
#include "platform/gl/MesaShaderCache.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::shaderCacheRoomNeeded;

constexpr std::uint64_t plenty = 20ull << 30;
constexpr const char *accountHome = "/home/user";

struct Case {
    const char *what;
    // Variables set (a name and its value); every other one is unset.
    std::map<std::string, std::string> environment;
    // The free bytes of the file system of a folder (its cache folder), unknown when absent.
    std::map<std::string, std::uint64_t> freeBytes;
    // The folder whose free space must be asked for; empty: none.
    const char *folder;
    bool turnOff;
};

const std::vector<Case> cases = {
    {"room enough under the account's home",
     {},
     {{"/home/user/.cache/mesa_shader_cache", plenty}},
     "/home/user/.cache/mesa_shader_cache",
     false},
    {"a full file system under the account's home",
     {},
     {{"/home/user/.cache/mesa_shader_cache", 0}},
     "/home/user/.cache/mesa_shader_cache",
     true},
    {"$XDG_CACHE_HOME before the home, and full",
     {{"XDG_CACHE_HOME", "/full"}},
     {{"/full/mesa_shader_cache", 4096}, {"/home/user/.cache/mesa_shader_cache", plenty}},
     "/full/mesa_shader_cache",
     true},
    // Mesa takes a relative folder as it is, from where the program was started.
    {"a relative $XDG_CACHE_HOME",
     {{"XDG_CACHE_HOME", "cache"}},
     {{"cache/mesa_shader_cache", 0}},
     "cache/mesa_shader_cache",
     true},
    {"one byte short of the room needed",
     {{"XDG_CACHE_HOME", "/c"}},
     {{"/c/mesa_shader_cache", shaderCacheRoomNeeded - 1}},
     "/c/mesa_shader_cache",
     true},
    {"just the room needed",
     {{"XDG_CACHE_HOME", "/c"}},
     {{"/c/mesa_shader_cache", shaderCacheRoomNeeded}},
     "/c/mesa_shader_cache",
     false},
    // The user's own place of the cache is where the room is looked for: a roomy one keeps the
    // cache although the usual place is full.
    {"the user's cache folder, roomy",
     {{"MESA_SHADER_CACHE_DIR", "/fast"}, {"XDG_CACHE_HOME", "/full"}},
     {{"/fast/mesa_shader_cache", plenty}, {"/full/mesa_shader_cache", 0}},
     "/fast/mesa_shader_cache",
     false},
    {"the user's cache folder, full",
     {{"MESA_SHADER_CACHE_DIR", "/full"}},
     {{"/full/mesa_shader_cache", 0}, {"/home/user/.cache/mesa_shader_cache", plenty}},
     "/full/mesa_shader_cache",
     true},
    {"the old name of the cache folder's variable",
     {{"MESA_GLSL_CACHE_DIR", "/old"}},
     {{"/old/mesa_shader_cache", 0}},
     "/old/mesa_shader_cache",
     true},
    {"the new name before the old",
     {{"MESA_SHADER_CACHE_DIR", "/new"}, {"MESA_GLSL_CACHE_DIR", "/old"}},
     {{"/new/mesa_shader_cache", plenty}, {"/old/mesa_shader_cache", 0}},
     "/new/mesa_shader_cache",
     false},
    // The cache's size leaves its place as it is: the cache still goes off on a full file
    // system, the user's variable staying as it is.
    {"the user's size of the cache",
     {{"MESA_SHADER_CACHE_MAX_SIZE", "1G"}},
     {{"/home/user/.cache/mesa_shader_cache", 0}},
     "/home/user/.cache/mesa_shader_cache",
     true},
    // Whether there is a cache at all is the user's once they said it, in either spelling and
    // whatever they said.
    {"the user turned the cache on",
     {{"MESA_SHADER_CACHE_DISABLE", "false"}},
     {{"/home/user/.cache/mesa_shader_cache", 0}},
     "",
     false},
    {"the user turned the cache off",
     {{"MESA_SHADER_CACHE_DISABLE", "1"}},
     {{"/home/user/.cache/mesa_shader_cache", 0}},
     "",
     false},
    {"the old spelling of turning it on",
     {{"MESA_GLSL_CACHE_DISABLE", "0"}},
     {{"/home/user/.cache/mesa_shader_cache", 0}},
     "",
     false},
    // Mesa makes no folder of an empty name, so it keeps no cache to protect.
    {"an empty $XDG_CACHE_HOME",
     {{"XDG_CACHE_HOME", ""}},
     {{"/home/user/.cache/mesa_shader_cache", 0}},
     "",
     false},
    {"an empty cache folder variable",
     {{"MESA_SHADER_CACHE_DIR", ""}, {"XDG_CACHE_HOME", "/c"}},
     {{"/c/mesa_shader_cache", 0}},
     "",
     false},
    // Where the free space cannot be told, Mesa is left to try as it always did.
    {"free space unknown",
     {{"XDG_CACHE_HOME", "/unknown"}},
     {},
     "/unknown/mesa_shader_cache",
     false},
};

TEST(MesaShaderCacheTest, TheCacheGoesOffWhereItsFileSystemLacksRoom) {
    for (const Case &row : cases) {
        std::vector<std::string> asked;
        const platform::ShaderCacheChoice choice = platform::chooseShaderCache(
            [&](const char *name) -> const char * {
                const auto found = row.environment.find(name);
                return found != row.environment.end() ? found->second.c_str() : nullptr;
            },
            [] { return std::string(accountHome); },
            [&](const std::filesystem::path &folder) -> std::optional<std::uint64_t> {
                asked.push_back(folder.string());
                const auto found = row.freeBytes.find(folder.string());
                return found != row.freeBytes.end() ? std::optional(found->second) : std::nullopt;
            });
        EXPECT_EQ(choice.turnOff, row.turnOff) << row.what;
        EXPECT_EQ(choice.folder.string(), row.folder) << row.what;
        EXPECT_EQ(asked, std::string(row.folder).empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{row.folder})
            << row.what;
    }
}

TEST(MesaShaderCacheTest, WithoutAFolderVariableOrAnAccountHomeNothingIsAsked) {
    bool askedForSpace = false;
    const platform::ShaderCacheChoice choice = platform::chooseShaderCache(
        [](const char *) -> const char * { return nullptr; }, [] { return std::string(); },
        [&](const std::filesystem::path &) -> std::optional<std::uint64_t> {
            askedForSpace = true;
            return 0;
        });
    EXPECT_FALSE(choice.turnOff);
    EXPECT_FALSE(askedForSpace);
}

// The folder Mesa makes later is not there yet: the space is that of the folder it will be made
// in. A path through a file cannot be made, and tells nothing.
TEST(MesaShaderCacheTest, TheFreeSpaceOfAFolderNotYetMadeIsItsNearestAncestorsFileSystems) {
    testsupport::TemporaryFolder folder;
    std::ofstream(folder.path() / "file") << "x";
    const struct {
        std::filesystem::path path;
        bool told;
    } rows[] = {
        {folder.path(), true},
        {folder.path() / "not" / "yet" / "made", true},
        {"not-made-relative/mesa_shader_cache", true},
        {folder.path() / "file" / "mesa_shader_cache", false},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(platform::freeBytesForFolder(row.path).has_value(), row.told) << row.path;
    }
}

} // namespace
