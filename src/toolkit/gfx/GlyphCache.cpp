// The remembered glyphs. The file is binary, little-endian:
//   "rlglyphs 1\n", then the renderer (a string: u32 length, bytes), u32 faces, and per
//   face: file (string), i32 index, u8 exists, i64 modified ns, i64 size, the design
//   (i32 units per em, ascender, descender, underline position and thickness, strike-out
//   position; u8 bold, italic), u32 characters of (u32 code point, u32 glyph index),
//   u32 glyphs of (u32 glyph index, i32 pixel size, u32 synthesis, i32 left, top, width,
//   height, advance, width * height coverage bytes);
//   then the FNV-1a hash (u64) of every byte before it.
// Every count and size is checked against what is left of the file before it is used.
#include "toolkit/gfx/GlyphCache.h"
#include "toolkit/core/TextFile.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace tk::detail {

namespace {

constexpr char Magic[] = "rlglyphs 1\n";
constexpr std::size_t MagicSize = sizeof Magic - 1;
constexpr std::size_t MaxFileSize = 16u << 20;

// The 64-bit FNV-1a offset basis and prime. Each byte is XORed in before the multiply, and the
// multiply wraps modulo 2^64. The loader compares this value against the trailer, over the same
// bytes from the magic onward.
std::uint64_t Hash(const unsigned char* Data, std::size_t Size) {
  std::uint64_t H = 14695981039346656037ull;
  for (std::size_t I = 0; I < Size; ++I) H = (H ^ Data[I]) * 1099511628211ull;
  return H;
}

// Builds the file in memory, little-endian. U32 emits the low byte first, and I64 emits its low 32
// bits before its high 32 bits, which is the order TReader::I64 reassembles.
class TWriter {
 public:
  std::string Bytes;
  void U8(unsigned V) { Bytes += static_cast<char>(V & 0xFF); }
  void U32(std::uint32_t V) {
    for (int I = 0; I < 4; ++I) U8((V >> (8 * I)) & 0xFF);
  }
  void I32(int V) { U32(static_cast<std::uint32_t>(V)); }
  void I64(std::int64_t V) {
    const auto U = static_cast<std::uint64_t>(V);
    U32(static_cast<std::uint32_t>(U));
    U32(static_cast<std::uint32_t>(U >> 32));
  }
  void String(const std::string& S) {
    U32(static_cast<std::uint32_t>(S.size()));
    Bytes += S;
  }
};

// Reads what a TWriter wrote; once anything is out of bounds every later read fails.
class TReader {
 public:
  // FAt is the offset already consumed and FLeft the bytes still available. Take keeps FAt + FLeft
  // equal to the starting Size.
  TReader(const unsigned char* Data, std::size_t Size) : FData(Data), FLeft(Size) {}
  bool Ok() const { return FOk; }
  std::size_t Left() const { return FLeft; }
  unsigned U8() {
    if (!Take(1)) return 0;
    return FData[FAt - 1];
  }
  std::uint32_t U32() {
    if (!Take(4)) return 0;
    const unsigned char* P = FData + FAt - 4;
    return static_cast<std::uint32_t>(P[0]) | static_cast<std::uint32_t>(P[1]) << 8 |
           static_cast<std::uint32_t>(P[2]) << 16 | static_cast<std::uint32_t>(P[3]) << 24;
  }
  int I32() { return static_cast<int>(U32()); }
  std::int64_t I64() {
    const std::uint64_t Low = U32();
    const std::uint64_t High = U32();
    return static_cast<std::int64_t>(Low | High << 32);
  }
  std::string String() {
    const std::uint32_t N = U32();
    // A length larger than what remains fails here without allocating. For example, a length of
    // 0xFFFFFFFF in a 100-byte body returns an empty string and clears FOk.
    if (!Take(N)) return {};
    return std::string(reinterpret_cast<const char*>(FData + FAt - N), N);
  }
  const unsigned char* Bytes(std::size_t N) { return Take(N) ? FData + FAt - N : nullptr; }

 private:
  // Failure is sticky. After one oversized request, every later read returns 0, empty or null, so
  // callers may read a whole record and test Ok() once.
  bool Take(std::size_t N) {
    if (!FOk || N > FLeft) {
      FOk = false;
      return false;
    }
    FAt += N;
    FLeft -= N;
    return true;
  }
  const unsigned char* FData;
  std::size_t FAt = 0;
  std::size_t FLeft;
  bool FOk = true;
};

// The file holding the code at Address, as it is now.
std::string CodeFile(const void* Address) {
  // Only an absolute loader name is used. A relative one would not name the same file if the
  // working directory changes, so the program is then located through /proc/self/exe.
  Dl_info Info{};
  std::string Path;
  if (::dladdr(Address, &Info) != 0 && Info.dli_fname != nullptr && Info.dli_fname[0] == '/')
    Path = Info.dli_fname;
  if (Path.empty()) {
    // The program itself, which the loader may know only by a relative name.
    char Buffer[PATH_MAX];
    // One byte is kept in reserve, but the length returned by readlink bounds the copy, so no
    // terminator is needed.
    const ssize_t N = ::readlink("/proc/self/exe", Buffer, sizeof Buffer - 1);
    if (N > 0) Path.assign(Buffer, static_cast<std::size_t>(N));
  }
  const TFontInput In = StatFontInput(Path);
  // The path, existence, modification time and size are joined with spaces. Rebuilding or
  // replacing the library at that address therefore changes the renderer string, and every cached
  // entry stops matching.
  return In.Path + " " + (In.Exists ? "1" : "0") + " " + std::to_string(In.ModifiedNs) + " " + std::to_string(In.Size);
}

bool Plausible(const TGlyphImage& G) {
  return G.Width >= 0 && G.Height >= 0 && G.Width <= MaxCachedGlyphSide && G.Height <= MaxCachedGlyphSide &&
         G.Left > -MaxCachedGlyphSide && G.Left < MaxCachedGlyphSide && G.Top > -MaxCachedGlyphSide &&
         G.Top < MaxCachedGlyphSide && G.Advance > -MaxCachedGlyphSide && G.Advance < MaxCachedGlyphSide;
}

}  // namespace

std::string GlyphRenderer(std::initializer_list<const void*> Code, const std::string& Version) {
  std::string Out = Version;
  // One line per address, in the order given, so the same addresses in another order form a
  // different renderer.
  for (const void* Address : Code) Out += "\n" + CodeFile(Address);
  const char* Properties = std::getenv("FREETYPE_PROPERTIES");
  Out += "\nFREETYPE_PROPERTIES";
  // "=" followed by the value, or "-" when unset, so an empty setting ("FREETYPE_PROPERTIES=")
  // differs from no setting ("FREETYPE_PROPERTIES-").
  Out += Properties != nullptr ? "=" + std::string(Properties) : std::string("-");
  return Out;
}

std::string GlyphCachePath() {
  const std::string Cache = XdgFolder("XDG_CACHE_HOME", "/.cache");
  return Cache.empty() ? Cache : Cache + "/runtime-layout/glyphs";
}

std::optional<TGlyphCache> LoadGlyphCache(const std::string& File, const std::string& Renderer) {
  const std::optional<std::string> Bytes = LoadCacheFile(File, MaxFileSize);
  // A valid file holds at least the magic plus the 8-byte hash, 19 bytes. Anything shorter or
  // differently prefixed is rejected before hashing.
  if (!Bytes || Bytes->size() < MagicSize + 8 || Bytes->compare(0, MagicSize, Magic) != 0) return std::nullopt;
  const auto* Data = reinterpret_cast<const unsigned char*>(Bytes->data());
  const std::size_t Body = Bytes->size() - 8;
  TReader Trailer(Data + Body, 8);
  // The trailer is the last 8 bytes, and the hash covers everything before it, magic included.
  if (static_cast<std::uint64_t>(Trailer.I64()) != Hash(Data, Body)) return std::nullopt;

  TReader In(Data + MagicSize, Body - MagicSize);
  TGlyphCache Out;
  Out.Renderer = In.String();
  if (!In.Ok() || Out.Renderer != Renderer) return std::nullopt;
  const std::uint32_t Faces = In.U32();
  if (Faces > MaxCachedFaces) return std::nullopt;
  std::size_t GlyphsSeen = 0;
  for (std::uint32_t F = 0; F < Faces && In.Ok(); ++F) {
    TCachedFace Face;
    Face.File = In.String();
    Face.Index = In.I32();
    Face.Identity.Path = Face.File;
    Face.Identity.Exists = In.U8() == 1;
    Face.Identity.ModifiedNs = In.I64();
    Face.Identity.Size = In.I64();
    TFaceDesign& D = Face.Design;
    D.UnitsPerEm = In.I32();
    D.Ascender = In.I32();
    D.Descender = In.I32();
    D.UnderlinePosition = In.I32();
    D.UnderlineThickness = In.I32();
    D.StrikeoutPosition = In.I32();
    D.Bold = In.U8() != 0;
    D.Italic = In.U8() != 0;
    // A failed read leaves UnitsPerEm at 0, so this test also rejects a record cut short in its
    // header.
    if (D.UnitsPerEm <= 0) return std::nullopt;
    const std::uint32_t Chars = In.U32();
    // Each pair takes 8 bytes, so a count larger than the remaining bytes divided by 8 cannot be
    // genuine. Rejecting it here avoids looping billions of times on zeros. A repeated code point
    // keeps its last glyph index.
    if (Chars > In.Left() / 8) return std::nullopt;
    for (std::uint32_t C = 0; C < Chars; ++C) {
      const char32_t CodePoint = In.U32();
      Face.Chars[CodePoint] = In.U32();
    }
    const std::uint32_t Glyphs = In.U32();
    // The limit applies to the running total over all faces and is checked before any glyph of
    // this face is read.
    GlyphsSeen += Glyphs;
    if (GlyphsSeen > MaxCachedGlyphs) return std::nullopt;
    for (std::uint32_t I = 0; I < Glyphs && In.Ok(); ++I) {
      const std::uint32_t Index = In.U32();
      const int Size = In.I32();
      const std::uint32_t Synthesis = In.U32();
      TGlyphImage G;
      G.Left = In.I32();
      G.Top = In.I32();
      G.Width = In.I32();
      G.Height = In.I32();
      G.Advance = In.I32();
      // The bounds 0xFFFFFF and 0xFF match the 24-bit size and 8-bit synthesis fields of GlyphKey,
      // so a loaded key decodes back to the same values when saved.
      if (!In.Ok() || !Plausible(G) || Size <= 0 || Size > 0xFFFFFF || Synthesis > 0xFF) return std::nullopt;
      // Plausible caps both sides at MaxCachedGlyphSide, so Count is at most 1024 × 1024 bytes.
      // Bytes still checks it against what is left.
      const std::size_t Count = static_cast<std::size_t>(G.Width) * static_cast<std::size_t>(G.Height);
      const unsigned char* Coverage = In.Bytes(Count);
      if (Coverage == nullptr) return std::nullopt;
      G.Coverage.assign(Coverage, Coverage + Count);
      Face.Glyphs[TCachedFace::GlyphKey(Index, Size, Synthesis)] = std::make_shared<const TGlyphImage>(std::move(G));
    }
    if (!In.Ok()) return std::nullopt;
    // A face whose file changed is left out; the others stand.
    if (Face.Identity.Exists && StatFontInput(Face.File) == Face.Identity) Out.Faces.push_back(std::move(Face));
  }
  // Leftover bytes before the hash mean the counts disagree with the contents, so the whole file
  // is refused.
  if (!In.Ok() || In.Left() != 0) return std::nullopt;
  return Out;
}

bool SaveGlyphCache(const std::string& File, const TGlyphCache& Cache) {
  // Only absolute paths are written; an empty or relative name returns false without touching the
  // disk.
  if (File.empty() || File[0] != '/') return false;
  TWriter Out;
  // Assigning the C string copies the 11 characters before its terminator, the same MagicSize
  // bytes the loader compares.
  Out.Bytes = Magic;
  Out.String(Cache.Renderer);
  Out.U32(static_cast<std::uint32_t>(Cache.Faces.size()));
  for (const TCachedFace& Face : Cache.Faces) {
    Out.String(Face.File);
    Out.I32(Face.Index);
    Out.U8(Face.Identity.Exists ? 1 : 0);
    Out.I64(Face.Identity.ModifiedNs);
    Out.I64(Face.Identity.Size);
    const TFaceDesign& D = Face.Design;
    for (const int V : {D.UnitsPerEm, D.Ascender, D.Descender, D.UnderlinePosition, D.UnderlineThickness,
                        D.StrikeoutPosition})
      Out.I32(V);
    Out.U8(D.Bold ? 1 : 0);
    Out.U8(D.Italic ? 1 : 0);
    Out.U32(static_cast<std::uint32_t>(Face.Chars.size()));
    for (const auto& [CodePoint, Index] : Face.Chars) {
      Out.U32(static_cast<std::uint32_t>(CodePoint));
      Out.U32(Index);
    }
    Out.U32(static_cast<std::uint32_t>(Face.Glyphs.size()));
    for (const auto& [Key, Image] : Face.Glyphs) {
      // A null image is written as a default-constructed one, so the stored glyph count still
      // matches the entries that follow.
      static const TGlyphImage None;
      const TGlyphImage& G = Image ? *Image : None;
      // Splits the key back into the glyph index (high 32 bits), pixel size (bits 8 to 31) and
      // synthesis (low 8 bits), undoing GlyphKey.
      Out.U32(static_cast<std::uint32_t>(Key >> 32));
      Out.I32(static_cast<int>((Key >> 8) & 0xFFFFFF));
      Out.U32(static_cast<std::uint32_t>(Key & 0xFF));
      for (const int V : {G.Left, G.Top, G.Width, G.Height, G.Advance}) Out.I32(V);
      Out.Bytes.append(reinterpret_cast<const char*>(G.Coverage.data()), G.Coverage.size());
    }
  }
  // The hash is appended last, over the magic and the body, and written through I64 in the order
  // the loader's trailer reader expects.
  Out.I64(static_cast<std::int64_t>(Hash(reinterpret_cast<const unsigned char*>(Out.Bytes.data()), Out.Bytes.size())));
  return SaveCacheFile(File, Out.Bytes);
}

}  // namespace tk::detail
