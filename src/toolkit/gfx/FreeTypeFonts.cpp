// The desktop's font source: faces found by fontconfig and rasterised by FreeType,
// hinted as the desktop hints. A static owner frees the library and faces at exit.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "toolkit/core/Object.h"
#include "toolkit/gfx/TextRenderer.h"

namespace tk::detail {

namespace {

// Last resort when fontconfig itself finds nothing (e.g. no configuration at all).
constexpr const char* FallbackFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int RoundFixed(FT_Pos V) { return static_cast<int>((V + 32) >> 6); }

class TFreeTypeFace : public TFontFace {
 public:
  TFreeTypeFace(std::string AFile, int AIndex, FT_Face AFace)
      : FFile(std::move(AFile)), FIndex(AIndex), FFace(AFace) {
    FDesign.UnitsPerEm = FFace->units_per_EM;
    FDesign.Ascender = FFace->ascender;
    FDesign.Descender = FFace->descender;
    FDesign.UnderlinePosition = FFace->underline_position;
    FDesign.UnderlineThickness = FFace->underline_thickness;
    const auto* Os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
    FDesign.StrikeoutPosition = Os2 != nullptr ? Os2->yStrikeoutPosition : 0;
    FDesign.Bold = (FFace->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    FDesign.Italic = (FFace->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  }
  ~TFreeTypeFace() override { FT_Done_Face(FFace); }
  TFreeTypeFace(const TFreeTypeFace&) = delete;
  TFreeTypeFace& operator=(const TFreeTypeFace&) = delete;

  bool Is(const std::string& File, int Index) const { return FFile == File && FIndex == Index; }
  const TFaceDesign& Design() const override { return FDesign; }
  std::uint32_t GlyphIndex(char32_t CodePoint) override { return FT_Get_Char_Index(FFace, CodePoint); }

  TGlyphImage RenderGlyph(std::uint32_t Index, int PixelSize, unsigned Synthesis) override {
    TGlyphImage G;
    if (FCurrentSize != PixelSize) {
      if (FT_Set_Pixel_Sizes(FFace, 0, static_cast<FT_UInt>(PixelSize)) != 0)
        throw Exception("Cannot scale font " + FFile + " to " + std::to_string(PixelSize) + " pixels");
      FCurrentSize = PixelSize;
    }
    FT_GlyphSlot Slot = FFace->glyph;
    if (FT_Load_Glyph(FFace, Index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
      if ((Synthesis & gsBold) != 0) FT_GlyphSlot_Embolden(Slot);
      if ((Synthesis & gsOblique) != 0) FT_GlyphSlot_Oblique(Slot);
      G.Advance = RoundFixed(Slot->advance.x);
      if (FT_Render_Glyph(Slot, FT_RENDER_MODE_NORMAL) == 0) CopyBitmap(Slot, G);
    }
    return G;
  }

 private:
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

  std::string FFile;
  int FIndex = 0;
  FT_Face FFace = nullptr;
  int FCurrentSize = 0;
  TFaceDesign FDesign;
};

class TFreeTypeFonts : public TFontSource {
 public:
  TFreeTypeFonts() {
    if (FT_Init_FreeType(&FLibrary) != 0) FLibrary = nullptr;
    FConfig = FcInitLoadConfigAndFonts();
  }

  ~TFreeTypeFonts() override {
    FFaces.clear();
    if (FLibrary != nullptr) FT_Done_FreeType(FLibrary);
    if (FConfig != nullptr) FcConfigDestroy(FConfig);
    FcFini();
  }

  TFreeTypeFonts(const TFreeTypeFonts&) = delete;
  TFreeTypeFonts& operator=(const TFreeTypeFonts&) = delete;

  TFontFace* Match(const std::string& Family, std::uint8_t Style) override {
    std::lock_guard Guard(FLock);
    RequireLibrary();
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
    TFontFace* F = nullptr;
    if (FcPatternGetString(M, FC_FILE, 0, &File) == FcResultMatch && File != nullptr) {
      if (FcPatternGetInteger(M, FC_INDEX, 0, &Index) != FcResultMatch) Index = 0;
      F = Open(reinterpret_cast<const char*>(File), Index);
    }
    FcPatternDestroy(M);
    return F;
  }

  TFontFace* Fallback() override {
    std::lock_guard Guard(FLock);
    RequireLibrary();
    return Open(FallbackFile, 0);
  }

 private:
  void RequireLibrary() const {
    if (FLibrary == nullptr) throw Exception("Text rendering is unavailable: FreeType failed to start");
  }

  TFontFace* Open(const std::string& File, int Index) {
    for (auto& F : FFaces)
      if (F->Is(File, Index)) return F.get();
    FT_Face Face = nullptr;
    if (FT_New_Face(FLibrary, File.c_str(), Index, &Face) != 0) return nullptr;
    // Bitmap-only faces cannot be scaled to the requested heights.
    if (!FT_IS_SCALABLE(Face)) {
      FT_Done_Face(Face);
      return nullptr;
    }
    FFaces.push_back(std::make_unique<TFreeTypeFace>(File, Index, Face));
    return FFaces.back().get();
  }

  std::mutex FLock;
  FT_Library FLibrary = nullptr;
  FcConfig* FConfig = nullptr;
  std::vector<std::unique_ptr<TFreeTypeFace>> FFaces;
};

}  // namespace

TFontSource& InstalledFonts() {
  static TFreeTypeFonts Fonts;
  return Fonts;
}

}  // namespace tk::detail
