// The desktop's font source starts FreeType with only the modules TrueType faces need
// and reads font files through a stream of its own. Its glyphs must be exactly what
// FreeType gives with every module and its own file access, as the desktop's other
// programs start it: same hinting, same coverage, same placement and advance.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/gfx/GlyphCache.h"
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

// Glyphs remembered by one run come back in the next exactly as FreeType rendered them,
// in every face, size and synthesised style asked for; a damaged or cut-short file
// changes nothing but the time it takes, and is written anew.
TEST(FontSourceTest, RememberedGlyphsAreTheRenderedOnesAndADamagedFileChangesNothing) {
  namespace fs = std::filesystem;
  const fs::path Dir = fs::temp_directory_path() / ("font-source-glyphs-" + std::to_string(::getpid()));
  fs::remove_all(Dir);
  const char* Saved = std::getenv("XDG_CACHE_HOME");
  const std::optional<std::string> Previous = Saved ? std::optional<std::string>(Saved) : std::nullopt;
  ::setenv("XDG_CACHE_HOME", Dir.c_str(), 1);
  const std::string File = tk::detail::GlyphCachePath();
  ASSERT_EQ(File, (Dir / "runtime-layout" / "glyphs").string());

  const char* Families[] = {"DejaVu Sans", "Liberation Sans"};
  const std::u32string Text = U"Ag0 \u00e9\u20ac";
  struct TRendered {
    std::uint32_t Index;
    TGlyphImage Image;
  };
  const auto RenderAll = [&](tk::detail::TFontSource& Source) {
    std::vector<TRendered> Out;
    for (const char* Family : Families)
      for (std::uint8_t Style : {std::uint8_t(0), std::uint8_t(tk::fsBold)}) {
        TFontFace* Face = Source.Match(Family, Style);
        EXPECT_NE(Face, nullptr) << Family;
        if (Face == nullptr) continue;
        Out.push_back({static_cast<std::uint32_t>(Face->Design().Ascender), {}});
        for (int Size : {11, 13, 24})
          for (unsigned Synthesis : {0u, 1u, 2u, 3u})
            for (char32_t C : Text) {
              const std::uint32_t Index = Face->GlyphIndex(C);
              Out.push_back({Index, Face->RenderGlyph(Index, Size, Synthesis)});
            }
      }
    return Out;
  };
  const auto ExpectSame = [](const std::vector<TRendered>& Got, const std::vector<TRendered>& Want) {
    ASSERT_EQ(Got.size(), Want.size());
    int Inked = 0;
    for (std::size_t I = 0; I < Want.size(); ++I) {
      SCOPED_TRACE(I);
      EXPECT_EQ(Got[I].Index, Want[I].Index);
      EXPECT_EQ(Got[I].Image.Advance, Want[I].Image.Advance);
      EXPECT_EQ(Got[I].Image.Left, Want[I].Image.Left);
      EXPECT_EQ(Got[I].Image.Top, Want[I].Image.Top);
      EXPECT_EQ(Got[I].Image.Width, Want[I].Image.Width);
      EXPECT_EQ(Got[I].Image.Height, Want[I].Image.Height);
      EXPECT_EQ(Got[I].Image.Coverage, Want[I].Image.Coverage);
      Inked += Want[I].Image.Width * Want[I].Image.Height > 0;
    }
    EXPECT_GT(Inked, 20) << "too little was drawn for the comparison to prove anything";
  };

  std::vector<TRendered> First;
  {
    auto Source = tk::detail::NewDesktopFontSource();
    First = RenderAll(*Source);
  }
  ASSERT_TRUE(fs::exists(File)) << "nothing was remembered";
  const auto Size = fs::file_size(File);
  {
    auto Source = tk::detail::NewDesktopFontSource();
    ExpectSame(RenderAll(*Source), First);
  }
  EXPECT_EQ(fs::file_size(File), Size) << "a run that rendered nothing new wrote the file again";

  std::string Bytes;
  {
    std::ifstream In(File, std::ios::binary);
    Bytes.assign(std::istreambuf_iterator<char>(In), {});
  }
  for (const std::string& Bad : {Bytes.substr(0, Bytes.size() / 2),
                                 Bytes.substr(0, Bytes.size() - 40) + std::string(40, '\xff'), std::string()}) {
    std::ofstream(File, std::ios::binary | std::ios::trunc) << Bad;
    {
      auto Source = tk::detail::NewDesktopFontSource();
      ExpectSame(RenderAll(*Source), First);
    }
    EXPECT_EQ(fs::file_size(File), Size) << "the damaged file was not written anew";
  }

  if (Previous) ::setenv("XDG_CACHE_HOME", Previous->c_str(), 1);
  else ::unsetenv("XDG_CACHE_HOME");
  fs::remove_all(Dir);
}

// A glyph is held once: the face hands out the image it remembers, the same one each
// time, both when it rendered it in this run and when it was read from the file.
TEST(FontSourceTest, AFaceHandsOutTheGlyphItRemembersNotACopy) {
  namespace fs = std::filesystem;
  const fs::path Dir = fs::temp_directory_path() / ("font-source-shared-" + std::to_string(::getpid()));
  fs::remove_all(Dir);
  const char* Saved = std::getenv("XDG_CACHE_HOME");
  const std::optional<std::string> Previous = Saved ? std::optional<std::string>(Saved) : std::nullopt;
  ::setenv("XDG_CACHE_HOME", Dir.c_str(), 1);

  for (const char* Run : {"rendered", "remembered"}) {
    SCOPED_TRACE(Run);
    auto Source = tk::detail::NewDesktopFontSource();
    TFontFace* Face = Source->Match("DejaVu Sans", 0);
    ASSERT_NE(Face, nullptr);
    const std::uint32_t Index = Face->GlyphIndex(U'g');
    for (unsigned Synthesis : {0u, 3u}) {
      const auto A = Face->SharedGlyph(Index, 13, Synthesis);
      const auto B = Face->SharedGlyph(Index, 13, Synthesis);
      ASSERT_TRUE(A);
      EXPECT_EQ(A.get(), B.get());
      EXPECT_GT(A->Width * A->Height, 0);
      const TGlyphImage Copy = Face->RenderGlyph(Index, 13, Synthesis);
      EXPECT_EQ(Copy.Coverage, A->Coverage);
      EXPECT_EQ(Copy.Advance, A->Advance);
    }
  }

  if (Previous) ::setenv("XDG_CACHE_HOME", Previous->c_str(), 1);
  else ::unsetenv("XDG_CACHE_HOME");
  fs::remove_all(Dir);
}

// A run that drew many glyphs (a long text typed) leaves them for the next start only:
// a start that uses few of them writes what it used and a bounded number of the rest,
// so the file a start reads does not keep growing with everything ever drawn.
TEST(FontSourceTest, GlyphsNotUsedByARunAreForgottenBeyondABound) {
  namespace fs = std::filesystem;
  const fs::path Dir = fs::temp_directory_path() / ("font-source-trim-" + std::to_string(::getpid()));
  fs::remove_all(Dir);
  const char* Saved = std::getenv("XDG_CACHE_HOME");
  const std::optional<std::string> Previous = Saved ? std::optional<std::string>(Saved) : std::nullopt;
  ::setenv("XDG_CACHE_HOME", Dir.c_str(), 1);
  const std::string File = tk::detail::GlyphCachePath();

  const auto Draw = [](tk::detail::TFontSource& Source, char32_t First, char32_t Last) {
    TFontFace* Face = Source.Match("DejaVu Sans", 0);
    EXPECT_NE(Face, nullptr);
    std::vector<TGlyphImage> Out;
    for (char32_t C = First; Face != nullptr && C <= Last; ++C)
      Out.push_back(Face->RenderGlyph(Face->GlyphIndex(C), 9, tk::detail::gsNone));
    return Out;
  };
  {
    auto Source = tk::detail::NewDesktopFontSource();
    Draw(*Source, U'!', U'\u0fff');  // about 4,000 characters
  }
  ASSERT_TRUE(fs::exists(File));
  const auto Many = fs::file_size(File);
  std::vector<TGlyphImage> Few;
  {
    auto Source = tk::detail::NewDesktopFontSource();
    Few = Draw(*Source, U'A', U'Z');
  }
  const auto Trimmed = fs::file_size(File);
  EXPECT_LT(Trimmed * 2, Many) << "what the second run did not use was kept whole";
  {
    auto Source = tk::detail::NewDesktopFontSource();
    const std::vector<TGlyphImage> Again = Draw(*Source, U'A', U'Z');
    ASSERT_EQ(Again.size(), Few.size());
    for (std::size_t I = 0; I < Few.size(); ++I) EXPECT_EQ(Again[I].Coverage, Few[I].Coverage) << I;
  }
  EXPECT_EQ(fs::file_size(File), Trimmed) << "a run within the bound wrote the file again";

  if (Previous) ::setenv("XDG_CACHE_HOME", Previous->c_str(), 1);
  else ::unsetenv("XDG_CACHE_HOME");
  fs::remove_all(Dir);
}

}  // namespace
