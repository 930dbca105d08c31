// Internal to the toolkit: text through FreeType with fonts found by fontconfig. Faces
// and rendered glyphs are cached for the whole process and released at exit.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Graphics.h"

namespace tk::detail {

// One rendered glyph: 8-bit coverage, placed relative to the pen on the baseline.
struct TGlyphImage {
  int Left = 0;  // columns right of the pen position
  int Top = 0;   // rows above the baseline
  int Width = 0;
  int Height = 0;
  int Advance = 0;
  std::vector<std::uint8_t> Coverage;  // Width * Height, row by row
};

struct TPlacedGlyph {
  std::shared_ptr<const TGlyphImage> Image;
  int X = 0;  // pen position from the start of the text
};

struct TTextLayout {
  TTextMetrics Metrics;
  int Width = 0;
  int UnderlineOffset = 0;  // rows below the baseline where the underline starts
  int StrikeOffset = 0;     // rows above the baseline where the strike-out line starts
  int LineThickness = 1;
  std::vector<TPlacedGlyph> Glyphs;
};

// Measures UTF-8 Text in Font; with WithGlyphs also returns the rendered glyphs.
// Throws Exception when no usable font is installed at all.
TTextLayout LayoutText(const TFont& Font, std::string_view Text, bool WithGlyphs);
TTextMetrics FontMetrics(const TFont& Font);
int FontPixelSize(const TFont& Font);

}  // namespace tk::detail
