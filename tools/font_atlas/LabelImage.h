// A short text drawn in white on a transparent picture of a given size, centred both ways (on
// the line's middle, so a degree sign sits high as it does in text): the unit and hold labels.
#pragma once

#include "platform/Outcome.h"
#include "platform/image/RgbaImage.h"

#include <string>

namespace fontatlas {

class FontFace;

// Fails when the face lacks a character or the text does not fit the picture's width.
platform::Outcome<platform::RgbaImage> labelImage(const FontFace &face, const std::wstring &text,
                                                  int width, int height, float opacity);

} // namespace fontatlas
