// The browser's font source: the faces the desktop uses for the demo (DejaVu Sans, and
// Liberation Sans where a font asks for Arial), shipped as files beside the program and
// rasterised by stb_truetype. Other families fall back to DejaVu Sans; bold and oblique
// are synthesised.
//
// The program starts with small cuts of the two faces (FormSans.ttf, FormSansMetric.ttf:
// the characters of the form, its menus and messages and of Western European typing,
// renamed as the faces' licences ask; scripts/lib/subset_face.py). A character outside
// the cut asks for the whole face (the original file), which the page fetches then;
// until it is there such a character shows the missing-glyph box, and its arrival
// repaints the window. Glyphs from the whole face carry WholeFaceGlyph in their index.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/Object.h"
#include "toolkit/gfx/TextRenderer.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page fetched the faces before main ran (index.html) and keeps them by file name
// in Module.tkFaces until the program takes its own copy; -1 when one is missing.
EM_JS(int, tk_face_size, (const char* File), {
  var face = Module['tkFaces'] && Module['tkFaces'][UTF8ToString(File)];
  return face ? face.length : -1;
});
EM_JS(void, tk_face_take, (const char* File, unsigned char* Out), {
  var name = UTF8ToString(File);
  HEAPU8.set(Module['tkFaces'][name], Out);
  delete Module['tkFaces'][name];
});
// Starts fetching a face the page did not load at the start (once; index.html).
EM_JS(void, tk_face_request, (const char* File), {
  if (Module['tkRequestFace']) Module['tkRequestFace'](UTF8ToString(File));
});
#else
#include <fstream>
#include <iterator>
#endif

namespace tk::detail {

namespace {

// The bytes of one face file of the bundle. The native build of the same text (the
// browser test's reference) reads the copies the build put in TK_FACE_DIR.
std::vector<unsigned char> ReadFace(const char* File) {
#ifdef __EMSCRIPTEN__
  const int Size = tk_face_size(File);
  if (Size < 0) throw EFontError(std::string("The font ") + File + " did not arrive with the page");
  std::vector<unsigned char> Bytes(static_cast<std::size_t>(Size));
  tk_face_take(File, Bytes.data());
  return Bytes;
#else
  std::ifstream In(std::string(TK_FACE_DIR) + "/" + File, std::ios::binary);
  if (!In) throw EFontError(std::string("The font ") + File + " cannot be read from " TK_FACE_DIR);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
#endif
}

// Big-endian reads from a table of the font file; 0 past its end.
int ReadS16(const unsigned char* Data, std::size_t Size, std::size_t Offset) {
  if (Offset + 2 > Size) return 0;
  return static_cast<std::int16_t>((Data[Offset] << 8) | Data[Offset + 1]);
}

std::uint32_t ReadU32(const unsigned char* Data, std::size_t Offset) {
  return (std::uint32_t{Data[Offset]} << 24) | (std::uint32_t{Data[Offset + 1]} << 16) |
         (std::uint32_t{Data[Offset + 2]} << 8) | Data[Offset + 3];
}

// Whether the file is one TrueType face whose tables all lie inside it. stb_truetype
// reads without bounds checks, and in the browser the file comes over the network: a truncated
// download or a server's error page must not be read as a face.
bool WholeFace(const std::vector<unsigned char>& Bytes) {
  const std::size_t Size = Bytes.size();
  if (Size < 16 || stbtt_GetFontOffsetForIndex(Bytes.data(), 0) != 0) return false;
  const std::size_t Tables = (std::size_t{Bytes[4]} << 8) | Bytes[5];
  if (Tables == 0 || 12 + Tables * 16 > Size) return false;
  for (std::size_t I = 0; I < Tables; ++I) {
    const std::uint64_t Offset = ReadU32(Bytes.data(), 12 + I * 16 + 8);
    const std::uint64_t Length = ReadU32(Bytes.data(), 12 + I * 16 + 12);
    if (Offset + Length > Size) return false;
  }
  return true;
}

// The whole face behind a cut one, when it is there: null while the page still fetches
// it (asked for once), and for good when it cannot be had or read.
struct TWholeFace {
  std::vector<unsigned char> Bytes;
  stbtt_fontinfo Info{};
};

std::unique_ptr<TWholeFace> LoadWholeFace(const char* File, bool& Asked) {
#ifdef __EMSCRIPTEN__
  if (tk_face_size(File) < 0) {
    if (!Asked) tk_face_request(File);
    Asked = true;
    return nullptr;
  }
#endif
  Asked = true;
  auto Whole = std::make_unique<TWholeFace>();
  try {
    Whole->Bytes = ReadFace(File);
  } catch (const EFontError&) {
    return nullptr;
  }
  if (!WholeFace(Whole->Bytes) || stbtt_InitFont(&Whole->Info, Whole->Bytes.data(), 0) == 0) return nullptr;
  return Whole;
}

constexpr std::uint32_t WholeFaceGlyph = 1u << 24;  // above any glyph index of a face

class TStbFace : public TFontFace {
 public:
  TStbFace(const char* File, const char* WholeFile)
      : FBytes(ReadFace(File)), FData(FBytes.data()), FSize(FBytes.size()), FWholeFile(WholeFile) {
    if (!WholeFace(FBytes) || stbtt_InitFont(&FInfo, FData, 0) == 0)
      throw EFontError(std::string("The font ") + File + " is damaged");
    const unsigned char* Data = FData;
    const std::size_t Size = FSize;
    int Ascent = 0, Descent = 0, Gap = 0;
    stbtt_GetFontVMetrics(&FInfo, &Ascent, &Descent, &Gap);
    FDesign.UnitsPerEm = ReadS16(Data, Size, Table("head") + 18);
    FDesign.Ascender = Ascent;
    FDesign.Descender = Descent;
    FDesign.UnderlinePosition = ReadS16(Data, Size, Table("post") + 8);
    FDesign.UnderlineThickness = ReadS16(Data, Size, Table("post") + 10);
    FDesign.StrikeoutPosition = ReadS16(Data, Size, Table("OS/2") + 28);
  }

  const TFaceDesign& Design() const override { return FDesign; }

  std::uint32_t GlyphIndex(char32_t CodePoint) override {
    const int Cp = static_cast<int>(CodePoint);
    const int Index = stbtt_FindGlyphIndex(&FInfo, Cp);
    if (Index != 0 || FWholeFile == nullptr || Cp < 0x20 || Cp > 0x10FFFF) return static_cast<std::uint32_t>(Index);
    if (!FWhole && !FWholeGone) {
      FWhole = LoadWholeFace(FWholeFile, FWholeAsked);
      // In the browser the page fetches it now; elsewhere a failure is final.
#ifdef __EMSCRIPTEN__
      FWholeGone = !FWhole && FWholeAsked && tk_face_size(FWholeFile) >= 0;
#else
      FWholeGone = !FWhole;
#endif
    }
    if (!FWhole) return 0;
    const int Whole = stbtt_FindGlyphIndex(&FWhole->Info, Cp);
    return Whole == 0 ? 0 : WholeFaceGlyph | static_cast<std::uint32_t>(Whole);
  }

  TGlyphImage RenderGlyph(std::uint32_t Index, int PixelSize, unsigned Synthesis) override {
    TGlyphImage G;
    // Glyphs of the whole face are drawn from it with the cut face's scale: both have
    // the same units per em.
    const bool FromWhole = (Index & WholeFaceGlyph) != 0 && FWhole;
    stbtt_fontinfo* Info = FromWhole ? &FWhole->Info : &FInfo;
    const int Glyph = static_cast<int>(Index & ~WholeFaceGlyph);
    const float Scale = stbtt_ScaleForMappingEmToPixels(Info, static_cast<float>(PixelSize));
    int Advance = 0, Bearing = 0;
    stbtt_GetGlyphHMetrics(Info, Glyph, &Advance, &Bearing);
    G.Advance = static_cast<int>(std::lround(Advance * Scale));
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    stbtt_GetGlyphBitmapBox(Info, Glyph, Scale, Scale, &X0, &Y0, &X1, &Y1);
    if (X1 <= X0 || Y1 <= Y0) return G;
    G.Left = X0;
    G.Top = -Y0;
    G.Width = X1 - X0;
    G.Height = Y1 - Y0;
    G.Coverage.assign(static_cast<std::size_t>(G.Width) * static_cast<std::size_t>(G.Height), 0);
    stbtt_MakeGlyphBitmap(Info, G.Coverage.data(), G.Width, G.Height, G.Width, Scale, Scale, Glyph);
    if ((Synthesis & gsBold) != 0) Embolden(G, std::max(1, PixelSize / 24));
    if ((Synthesis & gsOblique) != 0) Slant(G);
    return G;
  }

 private:
  std::size_t Table(const char* Tag) const {
    const auto Offset = static_cast<std::size_t>(stbtt__find_table(const_cast<unsigned char*>(FData), 0, Tag));
    // A missing table reads as zeros: the offset lands past the end.
    return Offset == 0 ? FSize : Offset;
  }

  // Smears the coverage Strength columns to the right, as a heavier pen would.
  static void Embolden(TGlyphImage& G, int Strength) {
    const int Width = G.Width + Strength;
    std::vector<std::uint8_t> Out(static_cast<std::size_t>(Width) * static_cast<std::size_t>(G.Height), 0);
    for (int Y = 0; Y < G.Height; ++Y)
      for (int X = 0; X < Width; ++X) {
        std::uint8_t V = 0;
        for (int S = 0; S <= Strength; ++S) {
          const int From = X - S;
          if (From >= 0 && From < G.Width)
            V = std::max(V, G.Coverage[static_cast<std::size_t>(Y * G.Width + From)]);
        }
        Out[static_cast<std::size_t>(Y * Width + X)] = V;
      }
    G.Coverage = std::move(Out);
    G.Width = Width;
    G.Advance += Strength;
  }

  // Shears rows right in proportion to their height above the baseline.
  static void Slant(TGlyphImage& G) {
    const int Shift = (std::max(G.Top, 0) + 4) / 5;
    const int Width = G.Width + Shift;
    std::vector<std::uint8_t> Out(static_cast<std::size_t>(Width) * static_cast<std::size_t>(G.Height), 0);
    for (int Y = 0; Y < G.Height; ++Y) {
      const int Offset = std::max(0, (G.Top - Y) / 5);
      for (int X = 0; X < G.Width && X + Offset < Width; ++X)
        Out[static_cast<std::size_t>(Y * Width + X + Offset)] = G.Coverage[static_cast<std::size_t>(Y * G.Width + X)];
    }
    G.Coverage = std::move(Out);
    G.Width = Width;
  }

  std::vector<unsigned char> FBytes;  // stb_truetype reads the face from here for good
  const unsigned char* FData;
  std::size_t FSize;
  stbtt_fontinfo FInfo{};
  TFaceDesign FDesign;
  const char* FWholeFile;  // null: this face is whole
  std::unique_ptr<TWholeFace> FWhole;
  bool FWholeAsked = false;
  bool FWholeGone = false;
};

class TBundledFonts : public TFontSource {
 public:
  TFontFace* Match(const std::string& Family, std::uint8_t) override {
    if (Family == FallbackFamily) return Fallback();
    if (Family == "Liberation Sans") {
      static TStbFace Face("FormSansMetric.ttf", "LiberationSans-Regular.ttf");
      return &Face;
    }
    return nullptr;
  }
  TFontFace* Fallback() override {
    static TStbFace Face("FormSans.ttf", "DejaVuSans.ttf");
    return &Face;
  }
};

}  // namespace

TFontSource& InstalledFonts() {
  static TBundledFonts Fonts;
  return Fonts;
}

}  // namespace tk::detail
