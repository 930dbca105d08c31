// The browser's font source: the faces the desktop uses for the demo (DejaVu Sans, and
// Liberation Sans where a font asks for Arial), shipped as files beside the program and
// rasterised by stb_truetype. Other families fall back to DejaVu Sans; bold and oblique
// are synthesised.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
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

class TStbFace : public TFontFace {
 public:
  explicit TStbFace(const char* File) : FBytes(ReadFace(File)), FData(FBytes.data()), FSize(FBytes.size()) {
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
    return static_cast<std::uint32_t>(stbtt_FindGlyphIndex(&FInfo, static_cast<int>(CodePoint)));
  }

  TGlyphImage RenderGlyph(std::uint32_t Index, int PixelSize, unsigned Synthesis) override {
    TGlyphImage G;
    const int Glyph = static_cast<int>(Index);
    const float Scale = stbtt_ScaleForMappingEmToPixels(&FInfo, static_cast<float>(PixelSize));
    int Advance = 0, Bearing = 0;
    stbtt_GetGlyphHMetrics(&FInfo, Glyph, &Advance, &Bearing);
    G.Advance = static_cast<int>(std::lround(Advance * Scale));
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    stbtt_GetGlyphBitmapBox(&FInfo, Glyph, Scale, Scale, &X0, &Y0, &X1, &Y1);
    if (X1 <= X0 || Y1 <= Y0) return G;
    G.Left = X0;
    G.Top = -Y0;
    G.Width = X1 - X0;
    G.Height = Y1 - Y0;
    G.Coverage.assign(static_cast<std::size_t>(G.Width) * static_cast<std::size_t>(G.Height), 0);
    stbtt_MakeGlyphBitmap(&FInfo, G.Coverage.data(), G.Width, G.Height, G.Width, Scale, Scale, Glyph);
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
};

class TBundledFonts : public TFontSource {
 public:
  TFontFace* Match(const std::string& Family, std::uint8_t) override {
    if (Family == FallbackFamily) return Fallback();
    if (Family == "Liberation Sans") {
      static TStbFace Face("LiberationSans-Regular.ttf");
      return &Face;
    }
    return nullptr;
  }
  TFontFace* Fallback() override {
    static TStbFace Face("DejaVuSans.ttf");
    return &Face;
  }
};

}  // namespace

TFontSource& InstalledFonts() {
  static TBundledFonts Fonts;
  return Fonts;
}

}  // namespace tk::detail
