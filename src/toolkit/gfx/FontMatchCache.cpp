// The remembered font answers. The file is plain text, one record a line:
//   font matches 1
//   environment ENV
//   input 1 MODIFIED_NS SIZE PATH | input 0 0 0 PATH
//   match STYLE INDEX FAMILY FILE
//   end INPUTS MATCHES
// The closing count makes a list cut short at a line's end as untrusted as any other.
// Text fields are written with every byte below 0x21 and '%' as %XX, so a field never
// holds a space or a line break. C stdio only: the program leaves the C++ stream and
// locale machinery out of its link.
#include "toolkit/gfx/FontMatchCache.h"
#include "toolkit/core/TextFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace tk::detail {

namespace {

// The first line of every list; a file that does not start with exactly this line is rejected as a
// whole.
constexpr const char* Header = "font matches 1";

// Each byte at or below 0x20, and '%', becomes '%' and two upper-case hex digits, so a space
// becomes "%20" and '%' becomes "%25". Bytes from 0x80 up pass unchanged, so UTF-8 paths stay
// readable.
std::string Encode(const std::string& S) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string Out;
  Out.reserve(S.size());
  for (const char Ch : S) {
    const auto B = static_cast<unsigned char>(Ch);
    if (B <= 0x20 || B == '%') {
      Out += '%';
      Out += Hex[B >> 4];
      Out += Hex[B & 15];
    } else {
      Out += Ch;
    }
  }
  return Out;
}

// Only upper-case digits count, matching what Encode writes, so "%2f" is rejected rather than read
// as "%2F".
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The inverse of Encode: nothing when a '%' lacks two following characters or either is not a hex
// digit. For "%41" the check sees 0 + 2 < 3 and yields "A".
std::optional<std::string> Decode(const std::string& S) {
  std::string Out;
  Out.reserve(S.size());
  for (std::size_t I = 0; I < S.size(); ++I) {
    if (S[I] != '%') {
      Out += S[I];
      continue;
    }
    if (I + 2 >= S.size()) return std::nullopt;
    const int Hi = HexValue(S[I + 1]);
    const int Lo = HexValue(S[I + 2]);
    if (Hi < 0 || Lo < 0) return std::nullopt;
    Out += static_cast<char>(Hi * 16 + Lo);
    I += 2;
  }
  return Out;
}

// Splits at every single space and keeps empty fields: "a  b" gives "a", "", "b", and an empty
// line gives one empty field. F[0] therefore always exists for the loader.
std::vector<std::string> Fields(const std::string& Line) {
  std::vector<std::string> Out;
  std::size_t Start = 0;
  while (Start <= Line.size()) {
    const std::size_t End = Line.find(' ', Start);
    Out.push_back(Line.substr(Start, End == std::string::npos ? std::string::npos : End - Start));
    if (End == std::string::npos) break;
    Start = End + 1;
  }
  return Out;
}

// A whole decimal number in S and nothing else.
std::optional<std::int64_t> Number(const std::string& S) {
  if (S.empty()) return std::nullopt;
  errno = 0;
  char* End = nullptr;
  // strtoll sets ERANGE on overflow, and End must reach the string's end, so "12x" and values
  // beyond 64 bits are both rejected.
  const long long V = std::strtoll(S.c_str(), &End, 10);
  if (errno != 0 || End != S.c_str() + S.size()) return std::nullopt;
  return V;
}

}  // namespace

// Linear search for the first entry with both the same family and the same style; Remember keeps
// at most one such pair.
const TFontMatch* TFontMatches::Find(const std::string& Family, std::uint8_t Style) const {
  for (const TFontMatch& M : Matches)
    if (M.Style == Style && M.Family == Family) return &M;
  return nullptr;
}

TFontInput StatFontInput(const std::string& Path) {
  TFontInput In;
  In.Path = Path;
  struct stat S {};
  // A path that cannot be stat'ed reads as absent with time and size 0, which is the "input 0 0 0
  // PATH" line.
  if (::stat(Path.c_str(), &S) != 0) return In;
  In.Exists = true;
  // Seconds and nanoseconds are folded into one count, so a change within the same second still
  // differs.
  In.ModifiedNs = static_cast<std::int64_t>(S.st_mtim.tv_sec) * 1000000000 + S.st_mtim.tv_nsec;
  In.Size = static_cast<std::int64_t>(S.st_size);
  return In;
}

std::string FontEnvironment(int FontconfigVersion) {
  std::string Out = "fontconfig=" + std::to_string(FontconfigVersion);
  for (const char* Name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG", "LANGUAGE",
                           "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG", "HOME", "XDG_CONFIG_HOME",
                           "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    const char* Value = std::getenv(Name);
    Out += ' ';
    Out += Name;
    // An unset variable is written as "NAME-", a set one as "NAME=value", so unset and
    // set-but-empty give different strings.
    Out += Value != nullptr ? "=" + std::string(Value) : std::string("-");
  }
  return Out;
}

std::string FontMatchCachePath() {
  const std::string Cache = XdgFolder("XDG_CACHE_HOME", "/.cache");
  // Empty when XdgFolder finds neither folder; the callers then neither load nor save.
  return Cache.empty() ? Cache : Cache + "/runtime-layout/font-matches";
}

std::vector<std::string> UserFontPlaces() {
  std::vector<std::string> Out;
  if (const std::string Config = XdgFolder("XDG_CONFIG_HOME", "/.config"); !Config.empty())
    Out.insert(Out.end(), {Config + "/fontconfig", Config + "/fontconfig/fonts.conf", Config + "/fontconfig/conf.d"});
  if (const std::string Data = XdgFolder("XDG_DATA_HOME", "/.local/share"); !Data.empty()) Out.push_back(Data + "/fonts");
  if (const std::string Home = XdgFolder("HOME", ""); !Home.empty())
    Out.insert(Out.end(), {Home + "/.fonts.conf", Home + "/.fonts.conf.d", Home + "/.fonts"});
  return Out;
}

std::optional<TFontMatches> LoadFontMatches(const std::string& File, const std::string& Environment) {
  // Files over 1 MiB, or unreadable ones, are treated as having no answers.
  const std::optional<std::string> Text = LoadCacheFile(File, std::size_t{1} << 20);
  if (!Text) return std::nullopt;
  TFontMatches Out;
  bool SawHeader = false;
  bool SawEnvironment = false;
  bool SawEnd = false;
  std::size_t Start = 0;
  while (Start < Text->size()) {
    std::size_t End = Text->find('\n', Start);
    // The last line must end in '\n' too, so a write cut mid-line never parses.
    if (End == std::string::npos) return std::nullopt;  // cut short: every line ends
    const std::string Line = Text->substr(Start, End - Start);
    Start = End + 1;
    if (!SawHeader) {
      if (Line != Header) return std::nullopt;
      SawHeader = true;
      continue;
    }
    if (SawEnd) return std::nullopt;  // nothing follows the end
    const std::vector<std::string> F = Fields(Line);
    // The counts must equal the inputs and matches read so far, which catches lines lost at a line
    // boundary.
    if (F[0] == "end" && F.size() == 3) {
      const auto Inputs = Number(F[1]), Matches = Number(F[2]);
      if (!Inputs || !Matches || *Inputs != static_cast<std::int64_t>(Out.Inputs.size()) ||
          *Matches != static_cast<std::int64_t>(Out.Matches.size()))
        return std::nullopt;
      SawEnd = true;
    } else if (F[0] == "environment" && F.size() == 2 && !SawEnvironment) {
      const std::optional<std::string> Env = Decode(F[1]);
      if (!Env || *Env != Environment) return std::nullopt;
      Out.Environment = *Env;
      SawEnvironment = true;
    } else if (F[0] == "input" && F.size() == 5) {
      const auto Exists = Number(F[1]), Modified = Number(F[2]), Size = Number(F[3]);
      const std::optional<std::string> Path = Decode(F[4]);
      if (!Exists || !Modified || !Size || !Path || (*Exists != 0 && *Exists != 1)) return std::nullopt;
      TFontInput In{*Path, *Exists == 1, *Modified, *Size};
      // Every input is stat'ed again now; one differing field in existence, time or size discards
      // the whole list.
      if (StatFontInput(*Path) != In) return std::nullopt;
      Out.Inputs.push_back(std::move(In));
    } else if (F[0] == "match" && F.size() == 5) {
      const auto Style = Number(F[1]), Index = Number(F[2]);
      const std::optional<std::string> Family = Decode(F[3]), Path = Decode(F[4]);
      // Style must fit a byte, Index must lie in 0..65535, and the file must be non-empty.
      if (!Style || !Index || !Family || !Path || *Style < 0 || *Style > 255 || *Index < 0 ||
          *Index > 0xFFFF || Path->empty())
        return std::nullopt;
      Out.Matches.push_back({*Family, static_cast<std::uint8_t>(*Style), *Path, static_cast<int>(*Index)});
    } else {
      return std::nullopt;
    }
  }
  // A list without its inputs could never be shown stale; it is not trusted.
  if (!SawEnd || !SawEnvironment || Out.Inputs.empty()) return std::nullopt;
  return Out;
}

bool SaveFontMatches(const std::string& File, const TFontMatches& Matches) {
  // Only absolute paths are written; an empty or relative one returns false without touching the
  // disk.
  if (File.empty() || File[0] != '/') return false;
  // The order written (header, environment, inputs, matches, end with both counts) is what
  // LoadFontMatches requires to read the list back.
  std::string Text = std::string(Header) + "\nenvironment " + Encode(Matches.Environment) + "\n";
  for (const TFontInput& In : Matches.Inputs)
    Text += "input " + std::string(In.Exists ? "1 " : "0 ") + std::to_string(In.ModifiedNs) + " " +
            std::to_string(In.Size) + " " + Encode(In.Path) + "\n";
  for (const TFontMatch& M : Matches.Matches)
    Text += "match " + std::to_string(M.Style) + " " + std::to_string(M.Index) + " " + Encode(M.Family) + " " +
            Encode(M.File) + "\n";
  Text += "end " + std::to_string(Matches.Inputs.size()) + " " + std::to_string(Matches.Matches.size()) + "\n";
  return SaveCacheFile(File, Text);
}

}  // namespace tk::detail
