// What fontconfig answered for each font request, remembered between runs together
// with everything the answers depend on, so that a start whose inputs are unchanged
// need not load fontconfig's whole configuration (several milliseconds, most of the
// start-up beyond a bare window) to hear the same answers again.
//
// The answers hold while every input is as it was when they were written: the
// configuration files fontconfig read and the folders holding them, the font folders
// and cache folders it used, the usual places a user adds configuration or fonts (even
// while they do not exist), the chosen font files, fontconfig's version and the
// environment it reads. Those are the same signs fontconfig itself trusts its caches
// by. Any change, or a file that cannot be read or parsed, discards every answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tk::detail {

// One input and what it looked like: its modification time and size, or absent.
struct TFontInput {
  std::string Path;
  bool Exists = false;
  std::int64_t ModifiedNs = 0;
  std::int64_t Size = 0;
  friend bool operator==(const TFontInput&, const TFontInput&) = default;
};

struct TFontMatch {
  std::string Family;
  std::uint8_t Style = 0;
  std::string File;
  int Index = 0;
};

struct TFontMatches {
  std::string Environment;  // fontconfig's version and the variables it reads
  std::vector<TFontInput> Inputs;
  std::vector<TFontMatch> Matches;

  const TFontMatch* Find(const std::string& Family, std::uint8_t Style) const;
};

// The input at Path as it is now.
TFontInput StatFontInput(const std::string& Path);

// fontconfig's version and the environment variables that steer it, as one string.
std::string FontEnvironment(int FontconfigVersion);

// Where the answers are kept: $XDG_CACHE_HOME, else $HOME/.cache; empty when neither
// is set.
std::string FontMatchCachePath();

// Where a user adds fontconfig configuration or fonts (after XDG_CONFIG_HOME,
// XDG_DATA_HOME and HOME), whether or not they exist yet: their appearing is a change.
std::vector<std::string> UserFontPlaces();

// The answers in File, if it holds a well-formed list whose environment is
// Environment and whose inputs are all unchanged; nothing otherwise.
std::optional<TFontMatches> LoadFontMatches(const std::string& File, const std::string& Environment);

// Writes the answers to File (making its folders), through a temporary file renamed
// over it, so a reader never sees half a list. False when it could not be written; the
// program goes on without it.
bool SaveFontMatches(const std::string& File, const TFontMatches& Matches);

}  // namespace tk::detail
