// A point or a pair of factors in two dimensions (pixels, points or scale factors).
#pragma once

namespace vorlund {

struct MPos {
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const MPos &, const MPos &) = default;
};

} // namespace vorlund
