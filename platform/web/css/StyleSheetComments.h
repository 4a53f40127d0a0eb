// Style sheets as litehtml is to read them: litehtml takes comments out itself, but goes round
// for ever over some that nothing closes ("x/*"), and leaves others' text in. So the web view
// hands it every sheet (linked, imported or in a style element) and style attribute without
// them. A "/*" inside a string opens no comment, as in a browser (`font-family: 'a/*b'`); it
// reaches litehtml as "/\*", the same text to CSS, in which litehtml's own reading finds none.
#pragma once

#include <string>
#include <string_view>

namespace platform::web {

// The sheet with every comment made one space, and a comment that nothing closes left out with
// all after it, as browsers read one (it runs to the end of the sheet).
std::string styleSheetWithoutComments(std::string_view css);

} // namespace platform::web
