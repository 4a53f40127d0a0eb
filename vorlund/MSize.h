// A width and a height.
#pragma once

namespace vorlund {

struct MSize {
    float width = 0.0f;
    float height = 0.0f;

    friend bool operator==(const MSize &, const MSize &) = default;
};

} // namespace vorlund
