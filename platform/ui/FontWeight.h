// The two weights of the window's text face.
#pragma once

namespace platform::ui {

enum class FontWeight { regular, bold };

} // namespace platform::ui
