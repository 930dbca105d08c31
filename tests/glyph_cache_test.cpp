// The remembered glyphs: they come back exactly as written while the renderer and the
// font file are unchanged; a face whose file changed is left out, and a file of another
// renderer, cut short, damaged or absurd is not used at all.
#include <memory>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "toolkit/gfx/GlyphCache.h"

namespace tk::detail {
namespace {

namespace fs = std::filesystem;

// The renderer identity saved with the cache; a load must pass exactly the same text, and any
// other text, even one trailing space more, makes the whole file unused.
constexpr const char* Renderer = "freetype 2.12.1\n/usr/bin/program 1 5 7\nFREETYPE_PROPERTIES-";

// Each test gets a fresh directory named by process id, holding two small files that differ only
// in content; the cache file goes in a subdirectory that does not yet exist, so a successful save
// has to create it.
class GlyphCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("glyph-cache-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    std::ofstream(Dir / "a.ttf", std::ios::binary) << "face a";
    std::ofstream(Dir / "b.ttf", std::ios::binary) << "face b";
    File = (Dir / "cache" / "glyphs").string();
  }
  void TearDown() override { fs::remove_all(Dir); }

  // Shift makes two faces differ in index, ascender, bold flag, the glyph 'A' maps to and the last
  // coverage byte. The identity is taken from the file as it is now, so a face built after its
  // file changed carries the new identity. The euro sign maps to glyph 0. The same glyph is stored
  // under two synthesis keys, and an inked-nothing space at 40 px with an advance of 13 checks
  // that empty coverage survives.
  TCachedFace Face(const fs::path& Path, int Shift) const {
    TCachedFace F;
    F.File = Path.string();
    F.Index = Shift;
    F.Identity = StatFontInput(F.File);
    F.Design = {2048, 1901 + Shift, -483, -130, 90, 530, Shift % 2 == 1, false};
    F.Chars = {{U'A', 36u + Shift}, {U'\u20ac', 0}, {U' ', 3}};
    TGlyphImage G;
    G.Left = -1;
    G.Top = 11;
    G.Width = 3;
    G.Height = 2;
    G.Advance = 9;
    G.Coverage = {0, 17, 255, 128, 3, static_cast<std::uint8_t>(Shift)};
    F.Glyphs[TCachedFace::GlyphKey(36, 13, gsNone)] = std::make_shared<const TGlyphImage>(G);
    F.Glyphs[TCachedFace::GlyphKey(36, 13, gsBold | gsOblique)] = std::make_shared<const TGlyphImage>(G);
    F.Glyphs[TCachedFace::GlyphKey(3, 40, gsNone)] = std::make_shared<const TGlyphImage>(TGlyphImage{0, 0, 0, 0, 13, {}});
    return F;
  }

  // Face a.ttf with Shift 0 first, then b.ttf with Shift 1; loads are expected to keep this order.
  TGlyphCache Sample() const {
    TGlyphCache C;
    C.Renderer = Renderer;
    C.Faces = {Face(Dir / "a.ttf", 0), Face(Dir / "b.ttf", 1)};
    return C;
  }

  // Only some design fields are compared. Glyphs are matched by key, not by order, and a loaded
  // entry must hold an image, not an empty pointer.
  static void ExpectSame(const TCachedFace& Got, const TCachedFace& Want) {
    EXPECT_EQ(Got.File, Want.File);
    EXPECT_EQ(Got.Index, Want.Index);
    EXPECT_EQ(Got.Identity, Want.Identity);
    EXPECT_EQ(Got.Design.Ascender, Want.Design.Ascender);
    EXPECT_EQ(Got.Design.StrikeoutPosition, Want.Design.StrikeoutPosition);
    EXPECT_EQ(Got.Design.Bold, Want.Design.Bold);
    EXPECT_EQ(Got.Chars, Want.Chars);
    ASSERT_EQ(Got.Glyphs.size(), Want.Glyphs.size());
    for (const auto& [Key, G] : Want.Glyphs) {
      const auto It = Got.Glyphs.find(Key);
      ASSERT_NE(It, Got.Glyphs.end());
      ASSERT_TRUE(It->second);
      EXPECT_EQ(It->second->Left, G->Left);
      EXPECT_EQ(It->second->Top, G->Top);
      EXPECT_EQ(It->second->Width, G->Width);
      EXPECT_EQ(It->second->Height, G->Height);
      EXPECT_EQ(It->second->Advance, G->Advance);
      EXPECT_EQ(It->second->Coverage, G->Coverage);
    }
  }

  std::string Bytes() const {
    std::ifstream In(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
  }
  // Truncates first, so a shorter text leaves no old bytes after it.
  void Rewrite(const std::string& B) const { std::ofstream(File, std::ios::binary | std::ios::trunc) << B; }

  fs::path Dir;
  std::string File;
};

TEST_F(GlyphCacheTest, GlyphsComeBackAsWrittenWhileNothingChanged) {
  ASSERT_TRUE(SaveGlyphCache(File, Sample()));
  const std::optional<TGlyphCache> Loaded = LoadGlyphCache(File, Renderer);
  ASSERT_TRUE(Loaded);
  ASSERT_EQ(Loaded->Faces.size(), 2u);
  for (std::size_t I = 0; I < 2; ++I) ExpectSame(Loaded->Faces[I], Sample().Faces[I]);
}

// The second identity differs only in the FreeType version on its first line.
TEST_F(GlyphCacheTest, AnotherRendererUsesNone) {
  ASSERT_TRUE(SaveGlyphCache(File, Sample()));
  EXPECT_FALSE(LoadGlyphCache(File, std::string(Renderer) + " "));
  EXPECT_FALSE(LoadGlyphCache(File, "freetype 2.13.0\n/usr/bin/program 1 5 7\nFREETYPE_PROPERTIES-"));
}

// The file keeps its byte count, and its time is moved two seconds forward, so the change is known
// only from the modification time. Afterwards only face b loads. Once b.ttf is gone too, the load
// still succeeds but holds no faces.
TEST_F(GlyphCacheTest, AFaceWhoseFileChangedIsLeftOutAndTheOthersStand) {
  ASSERT_TRUE(SaveGlyphCache(File, Sample()));
  // Same size, a later modification time: rewritten in place.
  std::ofstream(Dir / "a.ttf", std::ios::binary | std::ios::trunc) << "face A";
  fs::last_write_time(Dir / "a.ttf", fs::last_write_time(Dir / "a.ttf") + std::chrono::seconds(2));
  std::optional<TGlyphCache> Loaded = LoadGlyphCache(File, Renderer);
  ASSERT_TRUE(Loaded);
  ASSERT_EQ(Loaded->Faces.size(), 1u);
  ExpectSame(Loaded->Faces[0], Sample().Faces[1]);
  fs::remove(Dir / "b.ttf");
  Loaded = LoadGlyphCache(File, Renderer);
  ASSERT_TRUE(Loaded);
  EXPECT_TRUE(Loaded->Faces.empty());
}

// Every byte XORed with 0x20 and every cut from 0 to size−1 bytes must be refused. One extra byte
// is refused too. The intact file still loads afterwards, and a missing file gives nothing.
TEST_F(GlyphCacheTest, DamagedOrCutShortFilesAreNotUsed) {
  ASSERT_TRUE(SaveGlyphCache(File, Sample()));
  const std::string Good = Bytes();
  ASSERT_GT(Good.size(), 100u);
  // Every single byte flipped, and the file cut at every length.
  for (std::size_t At = 0; At < Good.size(); ++At) {
    std::string Bad = Good;
    Bad[At] = static_cast<char>(Bad[At] ^ 0x20);
    Rewrite(Bad);
    EXPECT_FALSE(LoadGlyphCache(File, Renderer)) << "byte " << At << " flipped";
    Rewrite(Good.substr(0, At));
    EXPECT_FALSE(LoadGlyphCache(File, Renderer)) << "cut at " << At;
  }
  Rewrite(Good + "x");
  EXPECT_FALSE(LoadGlyphCache(File, Renderer));
  Rewrite(Good);
  EXPECT_TRUE(LoadGlyphCache(File, Renderer));
  fs::remove(File);
  EXPECT_FALSE(LoadGlyphCache(File, Renderer));
}

// A file whose checksum holds but whose sizes do not (as a writer of another build
// could leave it) is refused before anything is read past its end.
TEST_F(GlyphCacheTest, AbsurdSizesWithAValidChecksumAreRefused) {
  // The saver writes both glyphs as given, so the checksum holds. The loader must refuse the first
  // for a side one past MaxCachedGlyphSide, even though its coverage has width × 1 bytes. It must
  // refuse the second because 3 × 2 sides promise 6 coverage bytes and only 5 were written.
  TGlyphCache Huge = Sample();
  Huge.Faces.resize(1);
  auto G = std::make_shared<TGlyphImage>(*Huge.Faces[0].Glyphs.at(TCachedFace::GlyphKey(36, 13, gsNone)));
  G->Width = MaxCachedGlyphSide + 1;
  G->Height = 1;
  G->Coverage.assign(static_cast<std::size_t>(G->Width), 1);
  Huge.Faces[0].Glyphs[TCachedFace::GlyphKey(36, 13, gsNone)] = G;
  ASSERT_TRUE(SaveGlyphCache(File, Huge));
  EXPECT_FALSE(LoadGlyphCache(File, Renderer));

  TGlyphCache Short = Sample();
  Short.Faces.resize(1);
  auto Cut = std::make_shared<TGlyphImage>(*Short.Faces[0].Glyphs.at(TCachedFace::GlyphKey(36, 13, gsNone)));
  Cut->Coverage.pop_back();  // fewer than its sides say
  Short.Faces[0].Glyphs[TCachedFace::GlyphKey(36, 13, gsNone)] = Cut;
  ASSERT_TRUE(SaveGlyphCache(File, Short));
  EXPECT_FALSE(LoadGlyphCache(File, Renderer));
}

// Something other than a file in the cache's place is passed over at once: a FIFO
// would otherwise hold the start until someone wrote to it.
TEST_F(GlyphCacheTest, AFifoOrFolderInItsPlaceIsNotWaitedOn) {
  // A FIFO with no writer, then a directory, at the cache's own path; both loads must return at
  // once with nothing.
  fs::create_directories(fs::path(File).parent_path());
  ASSERT_EQ(::mkfifo(File.c_str(), 0600), 0);
  EXPECT_FALSE(LoadGlyphCache(File, Renderer));
  fs::remove(File);
  fs::create_directories(File);
  EXPECT_FALSE(LoadGlyphCache(File, Renderer));
}

// Saving fails, with a false result and no exception, when a parent is a plain file, when the path
// is empty, and when the path is relative.
TEST_F(GlyphCacheTest, UnwritablePlacesFailWithoutHarm) {
  std::ofstream(Dir / "plain-file") << "x";
  EXPECT_FALSE(SaveGlyphCache((Dir / "plain-file" / "glyphs").string(), Sample()));
  EXPECT_FALSE(SaveGlyphCache("", Sample()));
  EXPECT_FALSE(SaveGlyphCache("relative/glyphs", Sample()));
}

}  // namespace
}  // namespace tk::detail
