// Measuring text in the window's face before anything is drawn: the layout of table sections,
// wrapped labels and text views needs sizes that do not wait for a frame. The faces' advance
// widths are read once, on the main thread, at the size the windows rasterise them for a
// scale of one; other sizes scale them, as drawing does.
#pragma once

#include "platform/ui/FontWeight.h"
#include "platform/ui/Size.h"

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// The font files of the two weights (DejaVu Sans), also the ones the windows draw with.
const char *fontFile(FontWeight weight);
// Adds the face of that weight at the size in pixels to the atlas, made with the config; when
// its file cannot be opened, the toolkit's built-in face at that size (logged), so that text
// still shows.
ImFont *addFace(ImFontAtlas &atlas, FontWeight weight, float pixels, const ImFontConfig &config);
// The characters the faces are made with, for measuring and drawing alike: Latin-1 (the
// interface's languages) and the ellipsis that ends shortened text.
const ImWchar *glyphRanges();
// The ellipsis, in UTF-8.
inline constexpr std::string_view ellipsis = "\u2026";

// The size one line of text takes.
Size measureText(std::string_view text, float size, FontWeight weight);
// The text broken into lines no wider than width where it can be: at spaces, and at line
// breaks, which always break; a word wider than a line stands alone on its line.
std::vector<std::string> wrapText(std::string_view text, float size, FontWeight weight,
                                  double width);
// The text as one line no wider than width: the whole text where it fits, else its longest
// start that fits with an ellipsis after it (whole characters, without the spaces before the
// ellipsis); the ellipsis alone where no character fits with it, and nothing where not even
// the ellipsis fits.
std::string truncatedText(std::string_view text, float size, FontWeight weight, double width);
// Text fitted into a width: at the largest size from size down to minimumSize (in steps of half
// a point) at which it fits whole, else shortened at minimumSize.
struct FittedText {
    std::string text;
    float size;
};
FittedText fittedText(std::string_view text, float size, float minimumSize, FontWeight weight,
                      double width);
// The height of one line of the face at size.
double lineHeight(float size, FontWeight weight);
// How far the baseline lies below the top of a line of the face at size.
double ascent(float size, FontWeight weight);

} // namespace platform::ui
