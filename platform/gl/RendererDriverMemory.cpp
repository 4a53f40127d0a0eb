// The renderer's driver loaded again to learn why it did not load.
#include "platform/gl/RendererDriverMemory.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {
namespace {

// The software renderer, which the programs draw with (and which, in Debian's Mesa, is the one
// file every driver's name links to).
constexpr const char *driverFile = "swrast_dri.so";

// Where Mesa looks for its drivers: the folders LIBGL_DRIVERS_PATH names, else "dri" beside its
// own libraries (libEGL_mesa, libGLX_mesa) or, should those be unloaded again, beside the
// dispatching libraries the programs link (libEGL, libGLESv1_CM), which Debian keeps in the
// same folder.
std::vector<std::filesystem::path> driverFolders() {
    std::vector<std::filesystem::path> folders;
    if (const char *named = std::getenv("LIBGL_DRIVERS_PATH"); named != nullptr && *named) {
        std::istringstream list(named);
        for (std::string folder; std::getline(list, folder, ':');) {
            if (!folder.empty()) {
                folders.emplace_back(folder);
            }
        }
        return folders;
    }
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *found) {
            const std::filesystem::path library(info->dlpi_name != nullptr ? info->dlpi_name : "");
            const std::string name = library.filename().string();
            for (const char *beside :
                 {"libEGL_mesa.", "libGLX_mesa.", "libEGL.", "libGLESv1_CM."}) {
                if (name.starts_with(beside)) {
                    static_cast<std::vector<std::filesystem::path> *>(found)->push_back(
                        library.parent_path() / "dri");
                }
            }
            return 0;
        },
        &folders);
    return folders;
}

// Whether a mapping may be refused for want of memory: a limit of the address space or of the
// data binds the program, or the kernel commits no more than it has.
bool mappingsMayFindNoMemory() {
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            return true;
        }
    }
    int overcommit = 0;
    return std::ifstream("/proc/sys/vm/overcommit_memory") >> overcommit && overcommit == 2;
}

// The dynamic linker's words when it finds no room for an object, or no memory for its own
// bookkeeping of one.
bool saysNoMemory(const std::string &error) {
    for (const char *words : {"failed to map segment from shared object", "Cannot allocate memory",
                              "cannot create shared object descriptor", "cannot allocate"}) {
        if (error.find(words) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::string> rendererDriverWithoutMemory() {
    if (!mappingsMayFindNoMemory()) {
        return std::nullopt;
    }
    for (const std::filesystem::path &folder : driverFolders()) {
        const std::filesystem::path driver = folder / driverFile;
        std::error_code missing;
        if (!std::filesystem::is_regular_file(driver, missing)) {
            continue;
        }
        if (void *loaded = dlopen(driver.c_str(), RTLD_LAZY | RTLD_LOCAL); loaded != nullptr) {
            dlclose(loaded);
            return std::nullopt;
        }
        const char *error = dlerror();
        if (error != nullptr && saysNoMemory(error)) {
            return std::string(error);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace platform
