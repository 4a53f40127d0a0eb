// Mesa's on-disk shader cache, kept off a file system that has no room for it.
//
// Mesa 22 (Debian 12) keeps its shader cache as a folder of files with an index, a file of
// 1.25 MiB that it sizes with ftruncate, without allocating it, and maps; its cache thread then
// writes into the mapping. Where the file system cannot back a page of it (a full disk), the
// kernel ends the process with SIGBUS. Before the first context is made, the program therefore
// looks at the free space of the file system Mesa would put the cache on and, when it is short,
// turns the cache off for this process: shaders are then compiled anew at each start instead of
// crashing the program.
//
// The cache's place, as Mesa reads its environment (not the XDG rules of cacheHome(): Mesa takes
// a relative $XDG_CACHE_HOME as it is, and the home folder from the password database):
//
//   $MESA_SHADER_CACHE_DIR (else the old $MESA_GLSL_CACHE_DIR)/mesa_shader_cache
//   $XDG_CACHE_HOME/mesa_shader_cache
//   <home folder of the account>/.cache/mesa_shader_cache
//
// A variable that is set but empty gives Mesa no folder, and no cache. The cache's single-file
// and database forms (MESA_DISK_CACHE_SINGLE_FILE, MESA_DISK_CACHE_DATABASE) keep their files in
// other sub-folders of the same folder; they write with plain writes, which a full disk fails
// without harm, so the free space of that file system decides for them too.
//
// A user who set MESA_SHADER_CACHE_DISABLE (or the old MESA_GLSL_CACHE_DISABLE), to whatever,
// decided whether there is a cache: nothing is set then. Every other variable of Mesa's the
// user set is kept as it is and read as Mesa reads it; the program only ever adds
// MESA_SHADER_CACHE_DISABLE, and only when the user set neither of those two.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// The free space below which the cache is turned off. The cache's own worst need for this
// program is small: the index (1.25 MiB once every page of it is written) and the compiled
// shaders of both products (about 100 KiB). A file system with less than 64 MiB left is all
// but full, though: other programs fill it further while this one runs (its cache thread writes
// whenever a screen shows a shader first), and the free space is read only once, at the start.
// The cost of the cache being off is a slower start (the shaders compiled again), never more.
inline constexpr std::uint64_t shaderCacheRoomNeeded = 64ull * 1024 * 1024;

// The decision for one process.
struct ShaderCacheChoice {
    // The folder Mesa would keep its cache in, whose file system's free space was asked for;
    // empty when none was asked (the user decides, or Mesa keeps no cache).
    std::filesystem::path folder;
    // The bytes free there, when they could be told.
    std::optional<std::uint64_t> freeBytes;
    // Whether MESA_SHADER_CACHE_DISABLE must be set.
    bool turnOff = false;
};

// The decision, from the environment (a variable's value, or null when it is unset), the home
// folder of the account (asked only when the environment names no folder; empty when unknown)
// and the free space of a folder's file system (see freeBytesForFolder). Decides only: sets
// nothing.
ShaderCacheChoice chooseShaderCache(
    const std::function<const char *(const char *)> &environment,
    const std::function<std::string()> &accountHome,
    const std::function<std::optional<std::uint64_t>(const std::filesystem::path &)> &freeBytes);

// The bytes free to an unprivileged user on the file system that holds the folder, or would
// hold it once it is made: its nearest existing ancestor's. Nothing when that cannot be told.
std::optional<std::uint64_t> freeBytesForFolder(const std::filesystem::path &folder);

// Decides for this process from its own environment, account and file systems, sets
// MESA_SHADER_CACHE_DISABLE when the cache must be off and says so once in the log. Runs once;
// on the main thread, before the first context (Mesa reads the variables when it starts).
void keepShaderCacheOffFullDisk();

} // namespace platform
