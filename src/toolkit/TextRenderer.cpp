// FreeType text for the canvas. One engine per process holds the FreeType library, the
// opened faces and the rendered glyphs; a static owner frees them at exit.
#include "TextRenderer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "Utf8.h"

namespace tk::detail {

namespace {

// Tried after the requested family matches nothing; names that are empty or "System" go straight
// to it.
constexpr const char* FallbackFamily = "DejaVu Sans";
// Last resort when fontconfig itself finds nothing (e.g. no configuration at all).
constexpr const char* FallbackFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The height a font of Height 0 gets, as for the default form font.
constexpr int DefaultPixelSize = 13;
// Keeps a runaway font height from rendering glyphs of gigabytes.
constexpr int MaxPixelSize = 1024;
// Enough for several fonts and sizes of ordinary text; beyond it the cache starts over.
constexpr std::size_t MaxCachedGlyphs = 16384;

// Maps an empty name or "System" to the fallback family and "Arial" to another family name; any
// other name passes through, and fontconfig then picks the nearest installed face for it.
std::string MapFamily(const std::string& Name) {
  if (Name.empty() || Name == "System") return FallbackFamily;
  if (Name == "Arial") return "Liberation Sans";
  return Name;
}

// FreeType positions are 26.6 fixed point, 64 units to the pixel; adding 32 before shifting rounds
// to nearest, e.g. 416 (6.5 px) gives 448 >> 6 = 7.
int RoundFixed(FT_Pos V) { return static_cast<int>((V + 32) >> 6); }

// Every public method takes FLock before touching a face, because Resolve changes the shared
// face's pixel size and later steps read metrics and render at that size.
class TTextEngine {
 public:
  // Built on first use and destroyed at process exit.
  static TTextEngine& Instance() {
    static TTextEngine Engine;
    return Engine;
  }

  TTextEngine(const TTextEngine&) = delete;
  TTextEngine& operator=(const TTextEngine&) = delete;

  // Measures by summing each glyph's advance from left to right in a 64-bit total, so a very long
  // run clamps to int instead of overflowing; glyph images are collected only when WithGlyphs is
  // set.
  TTextLayout Layout(const TFont& Font, std::string_view Text, bool WithGlyphs) {
    std::lock_guard Guard(FLock);
    const TResolved R = Resolve(Font);
    TFaceEntry& E = *R.Face;
    TTextLayout L;
    L.Metrics = MetricsAt(E);
    const FT_Fixed Scale = E.Face->size->metrics.y_scale;
    // underline_position is negative below the baseline, so negating it gives a downward offset;
    // the offset is kept at 0 or more and the thickness at 1 or more.
    L.UnderlineOffset = std::max(0, RoundFixed(FT_MulFix(-E.Face->underline_position, Scale)));
    L.LineThickness = std::max(1, RoundFixed(FT_MulFix(E.Face->underline_thickness, Scale)));
    const auto* Os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(E.Face, FT_SFNT_OS2));
    // Uses the OS/2 strikeout position when the font gives a positive one, otherwise a third of
    // the ascent, e.g. ascent 12 gives 4.
    L.StrikeOffset = Os2 != nullptr && Os2->yStrikeoutPosition > 0
                         ? RoundFixed(FT_MulFix(Os2->yStrikeoutPosition, Scale))
                         : L.Metrics.Ascent / 3;
    const bool Bold = (Font.Style() & fsBold) != 0, Italic = (Font.Style() & fsItalic) != 0;
    // Bit 1 asks for emboldening and bit 2 for slanting, each only when the style asks for it and
    // the face lacks it; the bits are part of the glyph cache key, so synthesized and plain glyphs
    // never mix.
    const unsigned Synth = (Bold && !(E.Face->style_flags & FT_STYLE_FLAG_BOLD) ? 1u : 0u) |
                           (Italic && !(E.Face->style_flags & FT_STYLE_FLAG_ITALIC) ? 2u : 0u);
    std::int64_t X = 0;
    for (std::size_t Pos = 0; Pos < Text.size();) {
      const TUtf8Char C = Utf8Decode(Text, Pos);
      Pos += C.Length;
      const char32_t CP = C.CodePoint;
      // Control characters have no picture in a single-line text run.
      if (CP < 0x20 || CP == 0x7F) continue;
      const FT_UInt Index = FT_Get_Char_Index(E.Face, CP);
      std::shared_ptr<const TGlyphImage> G = Glyph(E, R.PixelSize, Index, Synth);
      // Each entry holds its own shared pointer, so its image survives a later clearing of the
      // glyph cache.
      if (WithGlyphs) L.Glyphs.push_back({G, ClampToInt(X)});
      X += G->Advance;
    }
    L.Width = ClampToInt(X);
    return L;
  }

  TTextMetrics Metrics(const TFont& Font) {
    std::lock_guard Guard(FLock);
    const TResolved R = Resolve(Font);
    return MetricsAt(*R.Face);
  }

  // Height 0 and negative heights are worked out from the height alone, so this path takes no lock
  // and opens no face.
  int PixelSize(const TFont& Font) {
    // A negative or zero height needs no face; only the cell-height form asks the font.
    if (Font.Height() <= 0) return PixelSizeFor(nullptr, Font.Height());
    std::lock_guard Guard(FLock);
    return Resolve(Font).PixelSize;
  }

 private:
  // CurrentSize remembers the last pixel size set on Face so an unchanged size skips
  // FT_Set_Pixel_Sizes. Entries live behind unique_ptr so pointers in FResolved and glyph keys
  // stay valid as FFaces grows.
  struct TFaceEntry {
    std::string File;
    int Index = 0;
    FT_Face Face = nullptr;
    int CurrentSize = 0;
  };
  struct TResolved {
    TFaceEntry* Face;
    int PixelSize;
  };
  using TGlyphKey = std::tuple<const TFaceEntry*, int, FT_UInt, unsigned>;

  // A failed FreeType start leaves FLibrary null; Resolve then throws on each use instead of the
  // constructor failing.
  TTextEngine() {
    if (FT_Init_FreeType(&FLibrary) != 0) FLibrary = nullptr;
    FConfig = FcInitLoadConfigAndFonts();
  }

  // Glyph keys hold face pointers, so the cache goes first; faces are closed before the library
  // that made them.
  ~TTextEngine() {
    FGlyphs.clear();
    for (auto& E : FFaces) FT_Done_Face(E->Face);
    FFaces.clear();
    if (FLibrary != nullptr) FT_Done_FreeType(FLibrary);
    if (FConfig != nullptr) FcConfigDestroy(FConfig);
    FcFini();
  }

  // Negative Height is the em size in pixels, positive Height is the cell height, 0 gives the
  // default. Example: Height 16, 2048 units per em, ascender 1901, descender -483 gives Cell 2384
  // and (32768 + 1192) / 2384 = 14. The result is clamped to 1..MaxPixelSize.
  static int PixelSizeFor(const TFaceEntry* E, int Height) {
    std::int64_t Px = DefaultPixelSize;
    if (Height < 0) {
      Px = -std::int64_t{Height};
    } else if (Height > 0 && E != nullptr) {
      // The cell is ascender plus descender; scale the em so the cell comes out at Height.
      const std::int64_t Cell = std::int64_t{E->Face->ascender} - E->Face->descender;
      Px = Cell > 0 ? (std::int64_t{Height} * E->Face->units_per_EM + Cell / 2) / Cell : Height;
    }
    return static_cast<int>(std::clamp<std::int64_t>(Px, 1, MaxPixelSize));
  }

  // Faces are cached by name and the bold and italic bits only, since other style bits do not
  // change the face. A failed search is not cached, so it is retried on the next call. The size is
  // set on every call because callers share one face.
  TResolved Resolve(const TFont& Font) {
    if (FLibrary == nullptr) throw Exception("Text rendering is unavailable: FreeType failed to start");
    const std::uint8_t Style = Font.Style() & (fsBold | fsItalic);
    auto Key = std::make_pair(Font.Name(), Style);
    auto It = FResolved.find(Key);
    if (It == FResolved.end()) {
      const std::string Family = MapFamily(Font.Name());
      TFaceEntry* E = Match(Family, Style);
      if (E == nullptr && Family != FallbackFamily) E = Match(FallbackFamily, Style);
      if (E == nullptr) E = Open(FallbackFile, 0);
      if (E == nullptr)
        throw Exception("No font available for \"" + Font.Name() +
                        "\": no scalable font is installed (install DejaVu Sans, fonts-dejavu-core)");
      It = FResolved.emplace(std::move(Key), E).first;
    }
    TFaceEntry* E = It->second;
    const int Px = PixelSizeFor(E, Font.Height());
    SetSize(*E, Px);
    return {E, Px};
  }

  // fontconfig returns its best match, which may be another family; null comes back when nothing
  // matches or the matched file cannot be opened or is not scalable.
  TFaceEntry* Match(const std::string& Family, std::uint8_t Style) {
    FcPattern* P = FcPatternCreate();
    if (P == nullptr) return nullptr;
    FcPatternAddString(P, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
    FcPatternAddInteger(P, FC_WEIGHT, (Style & fsBold) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(P, FC_SLANT, (Style & fsItalic) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(P, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(FConfig, P, FcMatchPattern);
    FcDefaultSubstitute(P);
    FcResult Result = FcResultNoMatch;
    FcPattern* M = FcFontMatch(FConfig, P, &Result);
    FcPatternDestroy(P);
    if (M == nullptr) return nullptr;
    FcChar8* File = nullptr;
    int Index = 0;
    TFaceEntry* E = nullptr;
    if (FcPatternGetString(M, FC_FILE, 0, &File) == FcResultMatch && File != nullptr) {
      if (FcPatternGetInteger(M, FC_INDEX, 0, &Index) != FcResultMatch) Index = 0;
      E = Open(reinterpret_cast<const char*>(File), Index);
    }
    FcPatternDestroy(M);
    return E;
  }

  // Reuses an open face with the same file and index, so two families that resolve to one file
  // share a single FT_Face and its current size.
  TFaceEntry* Open(const std::string& File, int Index) {
    for (auto& E : FFaces)
      if (E->File == File && E->Index == Index) return E.get();
    FT_Face Face = nullptr;
    if (FT_New_Face(FLibrary, File.c_str(), Index, &Face) != 0) return nullptr;
    // Bitmap-only faces cannot be scaled to the requested heights.
    if (!FT_IS_SCALABLE(Face)) {
      FT_Done_Face(Face);
      return nullptr;
    }
    FFaces.push_back(std::make_unique<TFaceEntry>(TFaceEntry{File, Index, Face, 0}));
    return FFaces.back().get();
  }

  static void SetSize(TFaceEntry& E, int Px) {
    if (E.CurrentSize == Px) return;
    if (FT_Set_Pixel_Sizes(E.Face, 0, static_cast<FT_UInt>(Px)) != 0)
      throw Exception("Cannot scale font " + E.File + " to " + std::to_string(Px) + " pixels");
    E.CurrentSize = Px;
  }

  // Reads y_scale of the face's current size, so SetSize must have run first, as Resolve does.
  static TTextMetrics MetricsAt(const TFaceEntry& E) {
    // Unhinted design metrics, rounded: the cell the platform reports for the same font.
    const FT_Fixed Scale = E.Face->size->metrics.y_scale;
    TTextMetrics M;
    M.Ascent = RoundFixed(FT_MulFix(E.Face->ascender, Scale));
    M.Descent = RoundFixed(FT_MulFix(-E.Face->descender, Scale));
    M.Height = M.Ascent + M.Descent;
    return M;
  }

  // The cache is cleared as a whole once it reaches MaxCachedGlyphs. A glyph that fails still gets
  // an entry with no advance and no image, so it is not retried.
  std::shared_ptr<const TGlyphImage> Glyph(TFaceEntry& E, int Px, FT_UInt Index, unsigned Synth) {
    const TGlyphKey Key{&E, Px, Index, Synth};
    if (auto It = FGlyphs.find(Key); It != FGlyphs.end()) return It->second;
    if (FGlyphs.size() >= MaxCachedGlyphs) FGlyphs.clear();
    auto G = std::make_shared<TGlyphImage>();
    FT_GlyphSlot Slot = E.Face->glyph;
    // A glyph that fails to load or render takes no room rather than failing the text.
    if (FT_Load_Glyph(E.Face, Index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
      if ((Synth & 1u) != 0) FT_GlyphSlot_Embolden(Slot);
      if ((Synth & 2u) != 0) FT_GlyphSlot_Oblique(Slot);
      G->Advance = RoundFixed(Slot->advance.x);
      if (FT_Render_Glyph(Slot, FT_RENDER_MODE_NORMAL) == 0) CopyBitmap(Slot, *G);
    }
    FGlyphs.emplace(Key, G);
    return G;
  }

  // Copies into one coverage byte per pixel, top row first. Mono bitmaps pack 8 pixels per byte
  // with the leftmost in the high bit, e.g. X = 10 reads byte 1 with mask 0x20. Gray levels other
  // than 256 are scaled to 0..255. Other pixel modes stay zero.
  static void CopyBitmap(FT_GlyphSlot Slot, TGlyphImage& G) {
    const FT_Bitmap& B = Slot->bitmap;
    G.Left = Slot->bitmap_left;
    G.Top = Slot->bitmap_top;
    G.Width = static_cast<int>(B.width);
    G.Height = static_cast<int>(B.rows);
    G.Coverage.assign(static_cast<std::size_t>(G.Width) * static_cast<std::size_t>(G.Height), 0);
    if (B.buffer == nullptr) return;
    const std::ptrdiff_t Pitch = B.pitch;
    // A negative pitch stores rows bottom-up.
    const unsigned char* First = Pitch >= 0 ? B.buffer : B.buffer - Pitch * (G.Height - 1);
    for (int Y = 0; Y < G.Height; ++Y) {
      const unsigned char* Src = First + Pitch * Y;
      std::uint8_t* Dst = G.Coverage.data() + static_cast<std::size_t>(Y) * static_cast<std::size_t>(G.Width);
      for (int X = 0; X < G.Width; ++X) {
        if (B.pixel_mode == FT_PIXEL_MODE_MONO) {
          Dst[X] = (Src[X >> 3] & (0x80 >> (X & 7))) != 0 ? 255 : 0;
        } else if (B.pixel_mode == FT_PIXEL_MODE_GRAY) {
          Dst[X] = B.num_grays == 256 ? Src[X]
                                      : static_cast<std::uint8_t>(Src[X] * 255 / std::max(1, B.num_grays - 1));
        }
      }
    }
  }

  std::mutex FLock;
  FT_Library FLibrary = nullptr;
  FcConfig* FConfig = nullptr;
  std::vector<std::unique_ptr<TFaceEntry>> FFaces;
  // Maps a font name and its bold and italic bits to an entry owned by FFaces.
  std::map<std::pair<std::string, std::uint8_t>, TFaceEntry*> FResolved;
  std::map<TGlyphKey, std::shared_ptr<const TGlyphImage>> FGlyphs;
};

}  // namespace

// These three entry points forward to the single engine, so callers share its faces and glyph
// cache.
TTextLayout LayoutText(const TFont& Font, std::string_view Text, bool WithGlyphs) {
  return TTextEngine::Instance().Layout(Font, Text, WithGlyphs);
}

TTextMetrics FontMetrics(const TFont& Font) { return TTextEngine::Instance().Metrics(Font); }

int FontPixelSize(const TFont& Font) { return TTextEngine::Instance().PixelSize(Font); }

}  // namespace tk::detail
