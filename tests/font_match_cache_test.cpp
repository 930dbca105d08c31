// The remembered font answers: they come back exactly as written while every input is
// unchanged, and not at all once anything they depend on changed, or the file is cut
// short or damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/gfx/FontMatchCache.h"

namespace tk::detail {
namespace {

namespace fs = std::filesystem;

// The environment string stored with the sample and given to every load. A load given any other
// string finds nothing, as the AnotherEnvironment case shows.
constexpr const char* Env = "fontconfig=21401 LANG=C.UTF-8";

// Truncates and rewrites the file, so the damage cases below can overwrite the saved list in
// place.
void Write(const fs::path& P, const std::string& Text) { std::ofstream(P, std::ios::binary) << Text; }

class FontMatchCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is keyed by process id and emptied first, so leftovers from an earlier run with
    // the same id cannot reach these tests.
    Dir = fs::temp_directory_path() / ("font-match-cache-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "conf.d");
    Write(Dir / "fonts.conf", "<fontconfig/>");
    Write(Dir / "face.ttf", "not really a face");
    // The "cache" folder is not created here, so the first save has to make it.
    File = (Dir / "cache" / "font-matches").string();
  }
  void TearDown() override { fs::remove_all(Dir); }

  static std::string Read(const std::string& P) {
    std::ifstream In(P, std::ios::binary);
    // Reads the whole file as raw bytes. An absent file gives an empty string.
    return {std::istreambuf_iterator<char>(In), {}};
  }

  TFontMatches Sample() const {
    TFontMatches M;
    M.Environment = Env;
    // "user-fonts" does not exist yet but is still recorded as an input. UserFontsFolderAppeared
    // relies on this: creating the folder later must discard the answers.
    for (const fs::path& P : {Dir / "fonts.conf", Dir / "conf.d", Dir / "face.ttf", Dir / "user-fonts"})
      M.Inputs.push_back(StatFontInput(P.string()));
    // Names with the characters the format must escape, and one beyond ASCII.
    M.Matches.push_back({"DejaVu Sans", 0, (Dir / "face.ttf").string(), 0});
    // The damage cases depend on this entry being written as "match 3 2", with its tab escaped as
    // "Odd%09name".
    M.Matches.push_back({"Odd\tname\n100% wide", 3, (Dir / "face.ttf").string(), 2});
    M.Matches.push_back({"Überschrift", 1, (Dir / "face.ttf").string(), 0});
    return M;
  }

  fs::path Dir;
  std::string File;
};

TEST_F(FontMatchCacheTest, AnswersComeBackAsWrittenWhileNothingChanged) {
  const TFontMatches Saved = Sample();
  ASSERT_TRUE(SaveFontMatches(File, Saved));  // its folder is made on the way
  const std::optional<TFontMatches> Loaded = LoadFontMatches(File, Env);
  ASSERT_TRUE(Loaded.has_value());
  EXPECT_EQ(Loaded->Inputs, Saved.Inputs);
  ASSERT_EQ(Loaded->Matches.size(), Saved.Matches.size());
  for (const TFontMatch& M : Saved.Matches) {
    const TFontMatch* Found = Loaded->Find(M.Family, M.Style);
    ASSERT_NE(Found, nullptr) << M.Family;
    EXPECT_EQ(Found->File, M.File);
    EXPECT_EQ(Found->Index, M.Index);
  }
  EXPECT_EQ(Loaded->Find("DejaVu Sans", 1), nullptr);  // another style is another request
  // The check is that nothing is left under the list's name plus "." and this process's id.
  EXPECT_FALSE(fs::exists(File + "." + std::to_string(::getpid())));  // no temporary left
}

struct TChangeCase {
  const char* Name;
  std::function<void(const fs::path& Dir)> Change;
  const char* Environment = Env;
};

class FontMatchChanges : public FontMatchCacheTest, public ::testing::WithParamInterface<TChangeCase> {};

TEST_P(FontMatchChanges, AnyChangeDiscardsEveryAnswer) {
  ASSERT_TRUE(SaveFontMatches(File, Sample()));
  // Loading once before the change shows that the later failure comes from the change, not from a
  // bad save.
  ASSERT_TRUE(LoadFontMatches(File, Env).has_value());
  GetParam().Change(Dir);
  EXPECT_FALSE(LoadFontMatches(File, GetParam().Environment).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontMatchChanges,
    ::testing::Values(
        TChangeCase{"ConfigurationEdited", [](const fs::path& D) { Write(D / "fonts.conf", "<fontconfig> </fontconfig>"); }},
        TChangeCase{"ConfigurationTouched",
                    [](const fs::path& D) {
                      // Moves the modification time five seconds forward without touching the
                      // contents. The answers must therefore depend on file times, not only on
                      // bytes.
                      fs::last_write_time(D / "fonts.conf",
                                          fs::last_write_time(D / "fonts.conf") + std::chrono::seconds(5));
                    }},
        TChangeCase{"FileAddedBesideTheConfiguration",
                    [](const fs::path& D) { Write(D / "conf.d" / "99-new.conf", "<fontconfig/>"); }},
        TChangeCase{"ChosenFaceRemoved", [](const fs::path& D) { fs::remove(D / "face.ttf"); }},
        TChangeCase{"UserFontsFolderAppeared", [](const fs::path& D) { fs::create_directory(D / "user-fonts"); }},
        TChangeCase{"AnotherEnvironment", [](const fs::path&) {}, "fontconfig=21401 LANG=de_DE.UTF-8"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(FontMatchCacheTest, DamagedOrCutShortListsAreNotTrusted) {
  ASSERT_TRUE(SaveFontMatches(File, Sample()));
  const std::string Whole = Read(File);
  // Every cut but the whole file loses at least the last line's end.
  for (std::size_t Length = 0; Length < Whole.size(); ++Length) {
    Write(File, Whole.substr(0, Length));
    EXPECT_FALSE(LoadFontMatches(File, Env).has_value()) << "cut at " << Length;
  }
  const auto Replace = [&](const std::string& From, const std::string& To) {
    std::string Text = Whole;
    // Each replacement starts from the undamaged text, so each load sees one damage only. A
    // pattern that is not found fails the test and writes the text unchanged.
    const std::size_t At = Text.find(From);
    EXPECT_NE(At, std::string::npos) << From;
    if (At != std::string::npos) Text.replace(At, From.size(), To);
    Write(File, Text);
  };
  // The pairs cover these damages in turn: a different header, a non-number, numbers the loader
  // must refuse, a bad or cut-off percent escape, a changed input line and an unknown line
  // keyword.
  for (const auto& [From, To] : std::vector<std::pair<std::string, std::string>>{
           {"font matches 1", "font matches 2"},
           {"match 0 0", "match 0 x"},
           {"match 3 2", "match 300 2"},
           {"match 3 2", "match 3 -1"},
           {"Odd%09name", "Odd%G9name"},
           {"Odd%09name", "Odd%0"},
           {"input 1", "input 2"},
           {"\nmatch", "\nunknown"}}) {
    Replace(From, To);
    EXPECT_FALSE(LoadFontMatches(File, Env).has_value()) << From << " -> " << To;
  }
  // A list without inputs could never be shown stale.
  TFontMatches NoInputs = Sample();
  NoInputs.Inputs.clear();
  // Saving without inputs succeeds, but loading the result must still give nothing.
  ASSERT_TRUE(SaveFontMatches(File, NoInputs));
  EXPECT_FALSE(LoadFontMatches(File, Env).has_value());
  // A list that was never written loads as nothing.
  EXPECT_FALSE(LoadFontMatches((Dir / "absent").string(), Env).has_value());
}

// Something other than a file in the list's place is passed over at once: a FIFO
// would otherwise hold the start until someone wrote to it.
TEST_F(FontMatchCacheTest, AFifoOrFolderInItsPlaceIsNotWaitedOn) {
  // No save has run yet, so the parent folder is made by hand before the FIFO is created.
  fs::create_directories(fs::path(File).parent_path());
  ASSERT_EQ(::mkfifo(File.c_str(), 0600), 0);
  // The optional is tested as a bool, which is false when it holds no value.
  EXPECT_FALSE(LoadFontMatches(File, Env));
  fs::remove(File);
  // The FIFO is replaced by a directory at the same path.
  fs::create_directories(File);
  EXPECT_FALSE(LoadFontMatches(File, Env));
}

TEST_F(FontMatchCacheTest, UnwritablePlacesFailWithoutHarm) {
  Write(Dir / "plain-file", "x");
  // A path below a regular file cannot have its folder made. Empty and relative paths are refused
  // as well.
  EXPECT_FALSE(SaveFontMatches((Dir / "plain-file" / "font-matches").string(), Sample()));
  EXPECT_FALSE(SaveFontMatches("", Sample()));
  EXPECT_FALSE(SaveFontMatches("relative/font-matches", Sample()));
}

TEST(FontMatchCachePathTest, CacheHomeFirstThenHomeAndOnlyAbsolutePaths) {
  // Records the current values so they can be put back at the end. A variable that was unset
  // before stays unset afterwards, because both are unset before the last check.
  const auto Saved = [](const char* Name) -> std::optional<std::string> {
    const char* V = std::getenv(Name);
    return V != nullptr ? std::optional<std::string>(V) : std::nullopt;
  };
  const std::optional<std::string> Cache = Saved("XDG_CACHE_HOME"), Home = Saved("HOME");
  ::setenv("XDG_CACHE_HOME", "/tmp/cache-home", 1);
  ::setenv("HOME", "/tmp/home", 1);
  EXPECT_EQ(FontMatchCachePath(), "/tmp/cache-home/runtime-layout/font-matches");
  ::setenv("XDG_CACHE_HOME", "relative", 1);
  // A relative XDG_CACHE_HOME is ignored, and the path falls back to HOME plus ".cache".
  EXPECT_EQ(FontMatchCachePath(), "/tmp/home/.cache/runtime-layout/font-matches");
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("HOME");
  // With neither variable set, the result is an empty path.
  EXPECT_EQ(FontMatchCachePath(), "");
  if (Cache) ::setenv("XDG_CACHE_HOME", Cache->c_str(), 1);
  if (Home) ::setenv("HOME", Home->c_str(), 1);
}

}  // namespace
}  // namespace tk::detail
