// A line of text as the font itself draws it, through FreeType, to compare with what a window
// shows: glyph after glyph from the pen's position, each advanced by its own width, as the
// interface's toolkit lays a line out (left to right in the order of the characters, without
// joining). The comparison is of ink: where each picture's coverage is above half, and in the
// window's picture, where a pixel stands out from the background by more than a quarter.
#pragma once

#include "platform/image/RgbaImage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Where ink is, row after row.
struct InkMask {
    int width = 0;
    int height = 0;
    std::vector<bool> ink;

    bool at(int x, int y) const { return ink[static_cast<std::size_t>(y) * width + x]; }
};

// The code points of UTF-8 text (well-formed).
inline std::vector<unsigned int> codePoints(std::string_view text) {
    std::vector<unsigned int> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        unsigned int c = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        points.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

// The text drawn by the face in the file at pixels (the toolkit's size: the face's ascender to
// descender), the characters for which asBox is true drawn as the face's missing-glyph box: what
// a window that lacks them shows.
inline InkMask renderLine(const char *file, double pixels, std::string_view text,
                          const std::function<bool(unsigned int)> &asBox = nullptr) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    InkMask mask;
    if (FT_Init_FreeType(&library) != 0) {
        return mask;
    }
    if (FT_New_Face(library, file, 0, &face) != 0) {
        FT_Done_FreeType(library);
        return mask;
    }
    const double scale = pixels / (static_cast<double>(face->ascender) - face->descender);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(scale * face->units_per_EM * 64)),
                     72, 72);
    const int baseline = static_cast<int>(std::floor(face->ascender * scale));
    struct Placed {
        int left, top, width, rows;
        std::vector<std::uint8_t> coverage;
    };
    std::vector<Placed> placed;
    double pen = 0;
    for (const unsigned int c : codePoints(text)) {
        const FT_UInt index = asBox && asBox(c) ? 0 : FT_Get_Char_Index(face, c);
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) {
            continue;
        }
        const FT_Bitmap &bitmap = face->glyph->bitmap;
        Placed glyph{static_cast<int>(std::lround(pen)) + face->glyph->bitmap_left,
                     baseline - face->glyph->bitmap_top,
                     static_cast<int>(bitmap.width),
                     static_cast<int>(bitmap.rows),
                     {}};
        for (unsigned int row = 0; row < bitmap.rows; ++row) {
            glyph.coverage.insert(glyph.coverage.end(), bitmap.buffer + row * bitmap.pitch,
                                  bitmap.buffer + row * bitmap.pitch + bitmap.width);
        }
        placed.push_back(std::move(glyph));
        pen += face->glyph->linearHoriAdvance / 65536.0;
    }
    int left = 0, top = 0, right = 1, bottom = 1;
    for (const Placed &glyph : placed) {
        left = std::min(left, glyph.left);
        top = std::min(top, glyph.top);
        right = std::max(right, glyph.left + glyph.width);
        bottom = std::max(bottom, glyph.top + glyph.rows);
    }
    mask.width = right - left;
    mask.height = bottom - top;
    mask.ink.assign(static_cast<std::size_t>(mask.width) * mask.height, false);
    for (const Placed &glyph : placed) {
        for (int y = 0; y < glyph.rows; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                if (glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x] > 127) {
                    mask.ink[static_cast<std::size_t>(glyph.top - top + y) * mask.width +
                             glyph.left - left + x] = true;
                }
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return mask;
}

// The ink of a rectangle of a picture: the pixels that stand out from its most common colour.
inline InkMask inkOf(const platform::RgbaImage &image, int left, int top, int width, int height) {
    const auto luminance = [&](int x, int y) {
        const platform::RgbaImage::Pixel pixel = image.pixel(x, y);
        return (pixel.red * 3 + pixel.green * 6 + pixel.blue) / 10;
    };
    std::map<int, int> counts;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            ++counts[luminance(x, y)];
        }
    }
    const int background =
        std::max_element(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
            return a.second < b.second;
        })->first;
    InkMask mask{width, height, std::vector<bool>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            mask.ink[static_cast<std::size_t>(y) * width + x] =
                std::abs(luminance(left + x, top + y) - background) > 64;
        }
    }
    return mask;
}

// Whether the mask has ink at or next to (x, y) (rasterisers differ by a pixel at an edge).
inline bool inkNear(const InkMask &mask, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < mask.width && ny < mask.height && mask.at(nx, ny)) {
                return true;
            }
        }
    }
    return false;
}

// Row by row, one byte a pixel: 1 where the mask has ink at or next to the pixel.
inline std::vector<unsigned char> inkNearEach(const InkMask &mask) {
    std::vector<unsigned char> near(mask.ink.size());
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            near[static_cast<std::size_t>(y) * mask.width + x] = inkNear(mask, x, y) ? 1 : 0;
        }
    }
    return near;
}

// How well the line matches the ink somewhere in the area: the best, over every place of the
// line in the area, of the share of the ink of both (the line's, and the area's within the
// line's rectangle) that has ink of the other at or next to it (1: the same strokes; 0: none
// near each other). Which pixels have ink near them is found once for each mask, not again for
// every place (so a pixel at the edge of a place may find the area's ink just outside it): the
// search is then fast enough for the sanitized builds' unoptimised tests.
inline double bestMatch(const InkMask &area, const InkMask &line) {
    const std::vector<unsigned char> areaNear = inkNearEach(area), lineNear = inkNearEach(line);
    const std::vector<unsigned char> areaInk(area.ink.begin(), area.ink.end());
    const std::vector<unsigned char> lineInk(line.ink.begin(), line.ink.end());
    double best = 0;
    for (int top = 0; top + line.height <= area.height; ++top) {
        for (int left = 0; left + line.width <= area.width; ++left) {
            int ink = 0, matched = 0;
            for (int y = 0; y < line.height; ++y) {
                const std::size_t lineRow = static_cast<std::size_t>(y) * line.width;
                const std::size_t areaRow =
                    static_cast<std::size_t>(top + y) * area.width + static_cast<std::size_t>(left);
                for (int x = 0; x < line.width; ++x) {
                    if (lineInk[lineRow + x] != 0) {
                        ++ink;
                        matched += areaNear[areaRow + x];
                    }
                    if (areaInk[areaRow + x] != 0) {
                        ++ink;
                        matched += lineNear[lineRow + x];
                    }
                }
            }
            if (ink > 0) {
                best = std::max(best, static_cast<double>(matched) / ink);
            }
        }
    }
    return best;
}

} // namespace testsupport
