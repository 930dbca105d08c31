// Fonts as the canvas and the text renderer both see them: the description a control
// carries and the metrics measured for it. Kept apart from the canvas so the renderer
// needs nothing of the canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/core/Colors.h"
#include "toolkit/core/Object.h"

namespace tk {

// A font that cannot be used: its file did not arrive or is damaged, or no face or no
// rasteriser is there at all. The fault is the font's, whichever text was being
// measured when it showed: callers that turn a setter's failure into a fault of their
// own input (the layout reader) let this one pass as it is. A size the font cannot
// take stays the caller's fault (a plain Exception).
class EFontError : public Exception {
 public:
  using Exception::Exception;
};

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
constexpr std::uint8_t DEFAULT_CHARSET = 1;

// A graphics object's change hook lets owners (a control's font) repaint on change.
class TGraphicsObject {
 public:
  std::function<void()> OnChange;

 protected:
  void Changed() {
    if (OnChange) OnChange();
  }
};

// Font description. Height < 0 is the character height in pixels without internal
// leading (the usual form); Height > 0 is the cell height. Names map to installed
// families: "System" to DejaVu Sans, "Arial" to Liberation Sans, others through
// fontconfig's own matching.
class TFont : public TGraphicsObject {
 public:
  const std::string& Name() const { return FName; }
  void SetName(const std::string& N) { FName = N; Changed(); }
  int Height() const { return FHeight; }
  void SetHeight(int H) { FHeight = H; Changed(); }
  // Size in points at 96 pixels per inch.
  int Size() const;
  void SetSize(int Points);
  TColor Color() const { return FColor; }
  void SetColor(TColor C) { FColor = C; Changed(); }
  std::uint8_t Style() const { return FStyle; }
  void SetStyle(std::uint8_t S) { FStyle = S; Changed(); }
  std::uint8_t Charset() const { return FCharset; }
  void SetCharset(std::uint8_t C) { FCharset = C; Changed(); }
  void Assign(const TFont& Other);
  // The pixel size FreeType is asked for.
  int PixelSize() const;

 private:
  std::string FName = "System";
  int FHeight = -13;
  TColor FColor = clWindowText;
  std::uint8_t FStyle = 0;
  std::uint8_t FCharset = DEFAULT_CHARSET;
};

// Draws text glyphs (FreeType, fonts found through fontconfig, glyphs cached) for
// TCanvas; exposed for measurement by controls that lay out text.
struct TTextMetrics {
  int Ascent = 0;
  int Descent = 0;
  int Height = 0;  // line height in pixels
};
TTextMetrics GetTextMetrics(const TFont& Font);

}  // namespace tk
