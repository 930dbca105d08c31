// Text layout for the canvas. One engine per process maps fonts to faces, scales
// their design metrics and caches the rendered glyphs; the faces come from the build's
// font source.
#include "toolkit/gfx/TextRenderer.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "toolkit/core/Geometry.h"
#include "toolkit/core/Object.h"
#include "toolkit/core/Utf8.h"

namespace tk::detail {

namespace {

// The height a font of Height 0 gets, as for the default form font.
constexpr int DefaultPixelSize = 13;
// Keeps a runaway font height from rendering glyphs of gigabytes.
constexpr int MaxPixelSize = 1024;
// Enough for several fonts and sizes of ordinary text; beyond it the cache starts over.
constexpr std::size_t MaxCachedGlyphs = 16384;

std::string MapFamily(const std::string& Name) {
  if (Name.empty() || Name == "System") return FallbackFamily;
  if (Name == "Arial") return "Liberation Sans";
  return Name;
}

// Font units scale to 26.6 pixels through a 16.16 factor, rounded as FreeType rounds,
// so every rasteriser gets the same cell for the same font and size.
std::int64_t DivFix(std::int64_t A, std::int64_t B) {
  const bool Negative = (A < 0) != (B < 0);
  A = A < 0 ? -A : A;
  B = B < 0 ? -B : B;
  const std::int64_t Q = B == 0 ? 0x7FFFFFFF : ((A << 16) + B / 2) / B;
  return Negative ? -Q : Q;
}

std::int64_t MulFix(std::int64_t A, std::int64_t B) {
  const bool Negative = (A < 0) != (B < 0);
  A = A < 0 ? -A : A;
  B = B < 0 ? -B : B;
  const std::int64_t P = (A * B + 0x8000) >> 16;
  return Negative ? -P : P;
}

int RoundFixed(std::int64_t V) { return ClampToInt((V + 32) >> 6); }

class TTextEngine {
 public:
  static TTextEngine& Instance() {
    static TTextEngine Engine;
    return Engine;
  }

  TTextEngine(const TTextEngine&) = delete;
  TTextEngine& operator=(const TTextEngine&) = delete;

  TTextLayout Layout(const TFont& Font, std::string_view Text, bool WithGlyphs) {
    std::lock_guard Guard(FLock);
    const TResolved R = Resolve(Font);
    const TFaceDesign& D = R.Face->Design();
    TTextLayout L;
    L.Metrics = MetricsAt(D, R.Scale);
    L.UnderlineOffset = std::max(0, RoundFixed(MulFix(-D.UnderlinePosition, R.Scale)));
    L.LineThickness = std::max(1, RoundFixed(MulFix(D.UnderlineThickness, R.Scale)));
    L.StrikeOffset = D.StrikeoutPosition > 0 ? RoundFixed(MulFix(D.StrikeoutPosition, R.Scale))
                                             : L.Metrics.Ascent / 3;
    const bool Bold = (Font.Style() & fsBold) != 0, Italic = (Font.Style() & fsItalic) != 0;
    const unsigned Synth = (Bold && !D.Bold ? gsBold : gsNone) | (Italic && !D.Italic ? gsOblique : gsNone);
    std::int64_t X = 0;
    for (std::size_t Pos = 0; Pos < Text.size();) {
      const TUtf8Char C = Utf8Decode(Text, Pos);
      Pos += C.Length;
      const char32_t CP = C.CodePoint;
      // Control characters have no picture in a single-line text run.
      if (CP < 0x20 || CP == 0x7F) continue;
      std::shared_ptr<const TGlyphImage> G = Glyph(*R.Face, R.PixelSize, R.Face->GlyphIndex(CP), Synth);
      if (WithGlyphs) L.Glyphs.push_back({G, ClampToInt(X)});
      X += G->Advance;
    }
    L.Width = ClampToInt(X);
    return L;
  }

  TTextMetrics Metrics(const TFont& Font) {
    std::lock_guard Guard(FLock);
    const TResolved R = Resolve(Font);
    return MetricsAt(R.Face->Design(), R.Scale);
  }

  int PixelSizeOf(const TFont& Font) {
    // A negative or zero height needs no face; only the cell-height form asks the font.
    if (Font.Height() <= 0) return PixelSizeFor(nullptr, Font.Height());
    std::lock_guard Guard(FLock);
    return Resolve(Font).PixelSize;
  }

 private:
  struct TResolved {
    TFontFace* Face;
    int PixelSize;
    std::int64_t Scale;  // 16.16: font units to 26.6 pixels
  };
  using TGlyphKey = std::tuple<const TFontFace*, int, std::uint32_t, unsigned>;

  TTextEngine() = default;
  ~TTextEngine() = default;

  static int PixelSizeFor(const TFontFace* F, int Height) {
    std::int64_t Px = DefaultPixelSize;
    if (Height < 0) {
      Px = -std::int64_t{Height};
    } else if (Height > 0 && F != nullptr) {
      // The cell is ascender plus descender; scale the em so the cell comes out at Height.
      const TFaceDesign& D = F->Design();
      const std::int64_t Cell = std::int64_t{D.Ascender} - D.Descender;
      Px = Cell > 0 ? (std::int64_t{Height} * D.UnitsPerEm + Cell / 2) / Cell : Height;
    }
    return static_cast<int>(std::clamp<std::int64_t>(Px, 1, MaxPixelSize));
  }

  TResolved Resolve(const TFont& Font) {
    const std::uint8_t Style = Font.Style() & (fsBold | fsItalic);
    auto Key = std::make_pair(Font.Name(), Style);
    auto It = FResolved.find(Key);
    if (It == FResolved.end()) {
      TFontSource& Source = InstalledFonts();
      const std::string Family = MapFamily(Font.Name());
      TFontFace* F = Source.Match(Family, Style);
      if (F == nullptr && Family != FallbackFamily) F = Source.Match(FallbackFamily, Style);
      if (F == nullptr) F = Source.Fallback();
      if (F == nullptr)
        throw EFontError("No font available for \"" + Font.Name() +
                         "\": no scalable font is installed (install DejaVu Sans, fonts-dejavu-core)");
      It = FResolved.emplace(std::move(Key), F).first;
    }
    TFontFace* F = It->second;
    const int Px = PixelSizeFor(F, Font.Height());
    return {F, Px, DivFix(std::int64_t{Px} << 6, std::max(1, F->Design().UnitsPerEm))};
  }

  static TTextMetrics MetricsAt(const TFaceDesign& D, std::int64_t Scale) {
    // Unhinted design metrics, rounded: the cell the platform reports for the same font.
    TTextMetrics M;
    M.Ascent = RoundFixed(MulFix(D.Ascender, Scale));
    M.Descent = RoundFixed(MulFix(-D.Descender, Scale));
    M.Height = M.Ascent + M.Descent;
    return M;
  }

  std::shared_ptr<const TGlyphImage> Glyph(TFontFace& F, int Px, std::uint32_t Index, unsigned Synth) {
    const TGlyphKey Key{&F, Px, Index, Synth};
    if (auto It = FGlyphs.find(Key); It != FGlyphs.end()) return It->second;
    if (FGlyphs.size() >= MaxCachedGlyphs) FGlyphs.clear();
    std::shared_ptr<const TGlyphImage> G = F.SharedGlyph(Index, Px, Synth);
    if (!G) G = std::make_shared<const TGlyphImage>();
    FGlyphs.emplace(Key, G);
    return G;
  }

  std::mutex FLock;
  std::map<std::pair<std::string, std::uint8_t>, TFontFace*> FResolved;
  std::map<TGlyphKey, std::shared_ptr<const TGlyphImage>> FGlyphs;
};

}  // namespace

TTextLayout LayoutText(const TFont& Font, std::string_view Text, bool WithGlyphs) {
  return TTextEngine::Instance().Layout(Font, Text, WithGlyphs);
}

TTextMetrics FontMetrics(const TFont& Font) { return TTextEngine::Instance().Metrics(Font); }

int FontPixelSize(const TFont& Font) { return TTextEngine::Instance().PixelSizeOf(Font); }

}  // namespace tk::detail
