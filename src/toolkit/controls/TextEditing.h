// Caret arithmetic for the text fields: mapping between byte offsets and pixel
// columns. The steps between characters (the caret never lands inside a multi-byte
// character) come from Utf8.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "toolkit/gfx/Graphics.h"
#include "toolkit/core/Utf8.h"

namespace tk {

// Width in pixels of Text drawn in Font.
int MeasureText(const TFont& Font, std::string_view Text);
// The character boundary of Text whose pixel column lies nearest to X.
std::size_t OffsetAtX(const TFont& Font, std::string_view Text, int X);

}  // namespace tk
