// The desktop's font source starts FreeType with only the modules TrueType faces need
// and reads font files through a stream of its own. Its glyphs must be exactly what
// FreeType gives with every module and its own file access, as the desktop's other
// programs start it: same hinting, same coverage, same placement and advance.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/gfx/TextRenderer.h"

namespace {

using tk::detail::TFontFace;
using tk::detail::TGlyphImage;

// FreeType as FT_Init_FreeType starts it, with the face mapped from its file.
class TReferenceFace {
 public:
  explicit TReferenceFace(const std::string& File) {
    if (FT_Init_FreeType(&FLibrary) != 0) FLibrary = nullptr;
    if (FLibrary != nullptr && FT_New_Face(FLibrary, File.c_str(), 0, &FFace) != 0) FFace = nullptr;
  }
  ~TReferenceFace() {
    if (FFace != nullptr) FT_Done_Face(FFace);
    if (FLibrary != nullptr) FT_Done_FreeType(FLibrary);
  }
  TReferenceFace(const TReferenceFace&) = delete;
  TReferenceFace& operator=(const TReferenceFace&) = delete;

  bool Ok() const { return FFace != nullptr; }

  // The glyph as the font source's contract describes it: hinted outline, rendered
  // anti-aliased, coverage row by row.
  TGlyphImage Render(char32_t CodePoint, int PixelSize) {
    TGlyphImage G;
    FT_Set_Pixel_Sizes(FFace, 0, static_cast<FT_UInt>(PixelSize));
    const FT_UInt Index = FT_Get_Char_Index(FFace, CodePoint);
    if (FT_Load_Glyph(FFace, Index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return G;
    FT_GlyphSlot Slot = FFace->glyph;
    G.Advance = static_cast<int>((Slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(Slot, FT_RENDER_MODE_NORMAL) != 0) return G;
    const FT_Bitmap& B = Slot->bitmap;
    G.Left = Slot->bitmap_left;
    G.Top = Slot->bitmap_top;
    G.Width = static_cast<int>(B.width);
    G.Height = static_cast<int>(B.rows);
    // Pixel by pixel from the bitmap's own rows (a row starts Pitch bytes after the
    // one above it, the top row first for a positive pitch, last for a negative one).
    G.Coverage.reserve(static_cast<std::size_t>(G.Width) * static_cast<std::size_t>(G.Height));
    for (int Y = 0; Y < G.Height && B.buffer != nullptr; ++Y) {
      const long Row = B.pitch >= 0 ? Y : static_cast<long>(G.Height) - 1 - Y;
      for (int X = 0; X < G.Width; ++X) G.Coverage.push_back(B.buffer[Row * std::labs(B.pitch) + X]);
    }
    return G;
  }

 private:
  FT_Library FLibrary = nullptr;
  FT_Face FFace = nullptr;
};

TEST(FontSourceTest, GlyphsAreThoseOfFreeTypeWithEveryModule) {
  const struct {
    const char* Family;
    const char* File;  // what fontconfig answers for the family on the desktop
  } Faces[] = {
      {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
      {"Liberation Sans", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
      {"DejaVu Serif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"},
  };
  const std::u32string Text = U"AaBbgjQ0@%&|~ \u00e9\u00df\u20ac\u0416\u03a9";
  for (const auto& F : Faces) {
    SCOPED_TRACE(F.Family);
    TFontFace* Face = tk::detail::InstalledFonts().Match(F.Family, 0);
    ASSERT_NE(Face, nullptr);
    TReferenceFace Reference(F.File);
    ASSERT_TRUE(Reference.Ok()) << F.File;
    int Inked = 0;
    for (int Size : {8, 11, 13, 16, 24, 40}) {
      for (char32_t C : Text) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(C) << std::dec << " at "
                                        << Size << " px");
        const TGlyphImage Want = Reference.Render(C, Size);
        const TGlyphImage Got = Face->RenderGlyph(Face->GlyphIndex(C), Size, tk::detail::gsNone);
        EXPECT_EQ(Got.Advance, Want.Advance);
        EXPECT_EQ(Got.Left, Want.Left);
        EXPECT_EQ(Got.Top, Want.Top);
        EXPECT_EQ(Got.Width, Want.Width);
        EXPECT_EQ(Got.Height, Want.Height);
        EXPECT_EQ(Got.Coverage, Want.Coverage);
        Inked += Want.Width * Want.Height > 0;
      }
    }
    EXPECT_GT(Inked, 0) << "nothing was drawn: the comparison proved nothing";
  }
}

// What the font files say, worked by hand: a space inks nothing and advances by its
// width in font units scaled to the pixel size and rounded (DejaVu Sans 651 and
// Liberation Sans 569 units of 2048: 5.09 and 4.44 at 16 px, 12.71 and 11.11 at 40).
TEST(FontSourceTest, ASpaceAdvancesByItsScaledWidthAndInksNothing) {
  const struct {
    const char* Family;
    int Size;
    int Advance;
  } Cases[] = {
      {"DejaVu Sans", 16, 5},
      {"DejaVu Sans", 40, 13},
      {"Liberation Sans", 16, 4},
      {"Liberation Sans", 40, 11},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Family << " at " << C.Size << " px");
    TFontFace* Face = tk::detail::InstalledFonts().Match(C.Family, 0);
    ASSERT_NE(Face, nullptr);
    const TGlyphImage G = Face->RenderGlyph(Face->GlyphIndex(U' '), C.Size, tk::detail::gsNone);
    EXPECT_EQ(G.Advance, C.Advance);
    EXPECT_EQ(G.Width * G.Height, 0);
  }
}

}  // namespace
