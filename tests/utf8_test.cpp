// The one UTF-8 helper: decoding with validity, encoding, and the steps between
// character boundaries, which must agree with decoding on any bytes at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "toolkit/core/Utf8.h"

using namespace tk;

namespace {

// One row of the decode table: the bytes decoded from offset 0, and the code point, byte length
// and validity expected for the first character.
struct TDecodeCase {
  const char* Name;
  std::string Bytes;
  char32_t CodePoint;
  // Every malformed row expects length 1, because a bad sequence consumes only its lead byte and
  // decoding resumes at the next byte; the empty row expects 0.
  std::size_t Length;
  bool Valid;
};

// gtest prints a failing parameter through this overload, so a failure shows the row's name
// instead of its raw bytes.
void PrintTo(const TDecodeCase& C, std::ostream* Os) { *Os << C.Name; }

class DecodeTable : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(DecodeTable, FirstCharacter) {
  const TDecodeCase& C = GetParam();
  const TUtf8Char D = Utf8Decode(C.Bytes, 0);
  EXPECT_EQ(D.CodePoint, C.CodePoint);
  EXPECT_EQ(D.Length, C.Length);
  EXPECT_EQ(D.Valid, C.Valid);
}

// The last argument names each instance after its row, so every Name must be a valid test name
// with no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTable,
    ::testing::Values(TDecodeCase{"Ascii", "A", U'A', 1, true},
                      TDecodeCase{"TwoBytes", "\xC3\xA9", U'\u00E9', 2, true},
                      TDecodeCase{"ThreeBytes", "\xE2\x82\xAC", U'\u20AC', 3, true},
                      TDecodeCase{"FourBytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
                      TDecodeCase{"LastScalar", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
                      TDecodeCase{"StrayContinuation", "\x80" "A", 0xFFFD, 1, false},
                      TDecodeCase{"OverlongSlash", "\xC0\xAF", 0xFFFD, 1, false},
                      TDecodeCase{"OverlongThree", "\xE0\x80\x80", 0xFFFD, 1, false},
                      TDecodeCase{"Surrogate", "\xED\xA0\x80", 0xFFFD, 1, false},
                      TDecodeCase{"AboveTheLast", "\xF4\x90\x80\x80", 0xFFFD, 1, false},
                      TDecodeCase{"Truncated", "\xE2\x82", 0xFFFD, 1, false},
                      TDecodeCase{"BrokenByAscii", "\xE2" "A\xAC", 0xFFFD, 1, false},
                      TDecodeCase{"NoSuchLead", "\xF8\x88\x80\x80\x80", 0xFFFD, 1, false},
                      TDecodeCase{"AtTheEnd", "", 0xFFFD, 0, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Utf8Test, EncodeRoundTripsEveryLengthAndReplacesNonScalars) {
  // The values sit on both sides of each length change: 0x7F and 0x80 (one to two bytes), 0x7FF
  // and 0x800 (two to three), 0xFFFD and 0x10000 (three to four), and 0x10FFFF, the last scalar.
  for (const char32_t C : {U'\0', U'A', U'\u007F', U'\u0080', U'\u07FF', U'\u0800', U'\uFFFD', U'\U00010000',
                           U'\U0001F600', U'\U0010FFFF'}) {
    const std::string S = Utf8Encode(C);
    const TUtf8Char D = Utf8Decode(S, 0);
    EXPECT_TRUE(D.Valid) << static_cast<std::uint32_t>(C);
    EXPECT_EQ(D.CodePoint, C);
    EXPECT_EQ(D.Length, S.size());
  }
  // A surrogate and a value past 0x10FFFF are not scalars, so both encode as the three bytes of
  // U+FFFD.
  EXPECT_EQ(Utf8Encode(0xD800), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8Encode(0x110000), "\xEF\xBF\xBD");
  EXPECT_TRUE(Utf8Valid("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
  EXPECT_FALSE(Utf8Valid("a\xC3"));
  EXPECT_FALSE(Utf8Valid("\xED\xA0\x80"));
}

TEST(Utf8Test, StepsOverWholeCharactersAndMalformedBytesOneAtATime) {
  // Trace of the boundaries: 'a' spans 0 to 1, é 1 to 3, the stray byte 3 to 4, € 4 to 7 and the
  // emoji 7 to 11; the truncated E2 82 then gives two one-byte steps, 11 to 12 and 12 to 13.
  const std::string S = "a\xC3\xA9\x80\xE2\x82\xAC\xF0\x9F\x98\x80\xE2\x82";  // a é <stray> € 😀 <truncated>
  const std::vector<std::size_t> Boundaries = {0, 1, 3, 4, 7, 11, 12, 13};
  std::vector<std::size_t> Forward{0};
  for (std::size_t P = 0; P < S.size();) Forward.push_back(P = Utf8Next(S, P));
  EXPECT_EQ(Forward, Boundaries);
  std::vector<std::size_t> Backward{S.size()};
  // Walking back from the end and inserting each result at the front yields the same ascending
  // list as the forward walk.
  for (std::size_t P = S.size(); P > 0;) Backward.insert(Backward.begin(), P = Utf8Prev(S, P));
  EXPECT_EQ(Backward, Boundaries);
  // Inside a character, the caret snaps to its start.
  EXPECT_EQ(Utf8Snap(S, 2), 1u);
  EXPECT_EQ(Utf8Snap(S, 6), 4u);
  EXPECT_EQ(Utf8Snap(S, 10), 7u);
  // An offset past the end snaps to the size, never beyond it.
  EXPECT_EQ(Utf8Snap(S, 99), S.size());
}

// On any bytes, the three steps agree with decoding: the boundaries walked forward
// are those walked backward, Snap keeps a boundary and maps every other offset to
// the boundary before it.
TEST(Utf8Test, StepsAgreeWithDecodingOnRandomBytes) {
  // The fixed seed makes a failing round repeat on every run.
  std::mt19937 Rng(12345);
  // Bytes drawn mostly from the interesting ranges: ASCII, continuations, leads.
  const std::vector<unsigned char> Pool = {'a',  0x80, 0x8F, 0xA0, 0xBF, 0xC2, 0xC3, 0xDF, 0xE0, 0xE2,
                                           0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x9F, 0x90, 0xC0, 0x00};
  for (int Round = 0; Round < 2000; ++Round) {
    std::string S;
    // Lengths run from 0 to 11, so the empty string is covered.
    const int Len = static_cast<int>(Rng() % 12);
    for (int I = 0; I < Len; ++I) S += static_cast<char>(Pool[Rng() % Pool.size()]);
    std::vector<std::size_t> Decoded{0};
    // Decoded holds the reference boundaries; each step advances by the decoded length, which is
    // at least 1 before the end.
    for (std::size_t P = 0; P < S.size();) Decoded.push_back(P += Utf8Decode(S, P).Length);
    std::vector<std::size_t> Forward{0}, Backward{S.size()};
    for (std::size_t P = 0; P < S.size();) Forward.push_back(P = Utf8Next(S, P));
    for (std::size_t P = S.size(); P > 0;) Backward.insert(Backward.begin(), P = Utf8Prev(S, P));
    ASSERT_EQ(Forward, Decoded);
    ASSERT_EQ(Backward, Decoded);
    std::size_t Last = 0;
    for (std::size_t P = 0; P <= S.size(); ++P) {
      // Last tracks the greatest boundary not above P, so for "a\xC3\xA9" at P=2 it stays 1.
      if (std::find(Decoded.begin(), Decoded.end(), P) != Decoded.end()) Last = P;
      ASSERT_EQ(Utf8Snap(S, P), Last) << "offset " << P;
    }
  }
}

}  // namespace
