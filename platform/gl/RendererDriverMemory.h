// Whether Mesa's renderer could not be loaded for want of memory. Under a limit of the address
// space (prlimit --as, ulimit -v) or of the data (ulimit -d), or where the kernel commits no
// more memory than it has (vm.overcommit_memory 2), the dynamic linker may find no room to map
// the renderer's driver or a library it needs (LLVM's alone is over a hundred megabytes). Mesa's
// loader then says only that it found no driver, in the words of the last folder it tried
// ("...: No such file or directory"), and EGL that it has no device: the linker's own words are
// lost. They are had again by loading the driver here, from the folder where Mesa keeps it.
#pragma once

#include <optional>
#include <string>

namespace platform {

// After the OpenGL ES library or a context failed: the dynamic linker's words for the driver
// it cannot map for want of memory ("libLLVM-15.so.1: failed to map segment from shared
// object"); none when memory is not the cause (the driver loads, it fails for another reason,
// no such limit binds the program, or the driver is not where Mesa keeps it).
std::optional<std::string> rendererDriverWithoutMemory();

} // namespace platform
