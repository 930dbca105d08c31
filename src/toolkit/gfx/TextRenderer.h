// Internal to the toolkit: text layout and its rasteriser seam. The layout (metrics,
// pen placement, caching) is one piece of code; faces come from a font source that
// differs by build: FreeType with fontconfig on the desktop, stb_truetype with an
// embedded face in the browser. Faces and rendered glyphs live for the whole process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/gfx/Font.h"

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

// A scalable face's design values, in font units.
struct TFaceDesign {
  int UnitsPerEm = 2048;
  int Ascender = 0;
  int Descender = 0;           // negative below the baseline
  int UnderlinePosition = 0;   // negative below the baseline
  int UnderlineThickness = 0;
  int StrikeoutPosition = 0;   // 0 when the face gives none
  bool Bold = false;
  bool Italic = false;
};

// Synthesised styles for a face that lacks them.
enum TGlyphSynthesis : unsigned { gsNone = 0, gsBold = 1, gsOblique = 2 };

// One opened face: the rasteriser's part of text drawing.
class TFontFace {
 public:
  virtual ~TFontFace() = default;
  virtual const TFaceDesign& Design() const = 0;
  // 0 (the missing-glyph box) for characters the face lacks.
  virtual std::uint32_t GlyphIndex(char32_t CodePoint) = 0;
  // Renders one glyph at PixelSize pixels to the em, with its advance in whole pixels.
  // A glyph that cannot be rendered comes back empty rather than failing the text.
  virtual TGlyphImage RenderGlyph(std::uint32_t Index, int PixelSize, unsigned Synthesis) = 0;
  // The same glyph as an image the caller may keep. A face that keeps its glyphs
  // itself hands out its own, so that each is held once.
  virtual std::shared_ptr<const TGlyphImage> SharedGlyph(std::uint32_t Index, int PixelSize, unsigned Synthesis) {
    return std::make_shared<const TGlyphImage>(RenderGlyph(Index, PixelSize, Synthesis));
  }
};

// Where faces come from. Implementations keep the faces they return alive for the
// whole process.
class TFontSource {
 public:
  virtual ~TFontSource() = default;
  // The face for Family in Style (fsBold | fsItalic), or nullptr when none matches.
  virtual TFontFace* Match(const std::string& Family, std::uint8_t Style) = 0;
  // The last resort when no family matches; nullptr when there is no font at all.
  virtual TFontFace* Fallback() = 0;
};

// The build's font source (FreeType on the desktop, embedded faces in the browser).
TFontSource& InstalledFonts();

// The family every unnamed or unknown font falls back to.
inline constexpr const char* FallbackFamily = "DejaVu Sans";

// Measures UTF-8 Text in Font; with WithGlyphs also returns the rendered glyphs.
// Throws EFontError when no usable font is installed at all.
TTextLayout LayoutText(const TFont& Font, std::string_view Text, bool WithGlyphs);
TTextMetrics FontMetrics(const TFont& Font);
int FontPixelSize(const TFont& Font);

}  // namespace tk::detail
