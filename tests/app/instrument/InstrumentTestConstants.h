// What the instrument's tests share: the needles' colours (RGBA) and the folder of their
// reference pictures.
#pragma once

#include <cstdint>
#include <filesystem>

namespace instrumenttest {

inline constexpr int64_t blue = 0x0000ffff;
inline constexpr int64_t red = 0xff0000ff;
inline const std::filesystem::path goldenFolder =
    std::filesystem::path(VORLUND_SOURCE_DIR) / "tests/app/instrument/golden";

} // namespace instrumenttest
