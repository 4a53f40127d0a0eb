// Whether font bytes can go to the toolkit's rasteriser (stb_truetype), which trusts what it is
// given: it asserts on bytes that are not a font, or a font without outlines, and reads beyond
// the end of a font cut short. FreeType, which checks what it reads, must take the bytes as a
// scalable TrueType or OpenType face. Deliberately damaged tables inside a whole file are beyond
// this check: the faces are the system's packaged fonts, not documents from elsewhere.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform::ui {

// Nothing when the rasteriser can take the bytes, else why not ("not a font FreeType reads").
std::optional<std::string> trueTypeProblem(const unsigned char *bytes, std::size_t size);

} // namespace platform::ui
