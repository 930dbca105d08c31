// Caret arithmetic for the text fields: UTF-8 aware steps (the caret never lands
// inside a multi-byte character) and mapping between byte offsets and pixel columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Graphics.h"

namespace tk {

// The offset of the character boundary before / after Pos (clamped to the text).
std::size_t Utf8Prev(std::string_view Text, std::size_t Pos);
std::size_t Utf8Next(std::string_view Text, std::size_t Pos);
// Pos moved back to the start of the character it falls in, and into the text.
std::size_t Utf8Snap(std::string_view Text, std::size_t Pos);

// Width in pixels of Text drawn in Font.
int MeasureText(const TFont& Font, std::string_view Text);
// The character boundary of Text whose pixel column lies nearest to X.
std::size_t OffsetAtX(const TFont& Font, std::string_view Text, int X);

}  // namespace tk
