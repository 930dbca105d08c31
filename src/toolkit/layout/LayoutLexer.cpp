/*
 * Turns layout text into tokens on demand. Scan skips blanks and comments, then dispatches on the
 * first character to the identifier, number or string scanner, or to a one-character punctuation
 * token. Every scanner moves FAt and FPos together, so each token carries the 1-based line and
 * column where it starts. Every fault throws an ELayoutError through Fail at a position pointing
 * into the offending text. The scanners fill the caller's look-ahead token in place, which is why
 * Scan first resets all its fields.
 */
#include "toolkit/layout/LayoutLexer.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "toolkit/layout/LayoutError.h"
#include "toolkit/core/Utf8.h"

namespace tk::layout {

void Fail(TPos P, const std::string& Reason) { throw ELayoutError(P.Line, P.Column, Reason); }

namespace {

// The whole of Digits as a double; false when it is out of range.
bool ParseReal(std::string_view Digits, double& V) {
#if defined(__cpp_lib_to_chars)
  // from_chars does not depend on the locale and accepts a leading '-'. A result outside the range
  // of double gives an error code, so 1e400 returns false, and requiring Ptr to reach the end
  // rejects text it stops short of.
  const auto [Ptr, Ec] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), V);
  return Ec == std::errc() && Ptr == Digits.data() + Digits.size();
#else
  // A C++ library without floating-point from_chars (the browser build's): strtod reads
  // the same syntax there, where the C locale is the only one.
  const std::string Text(Digits);
  char* End = nullptr;
  errno = 0;
  V = std::strtod(Text.c_str(), &End);
  return errno != ERANGE && End == Text.c_str() + Text.size();
#endif
}

bool IsIdentStart(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsIdentChar(char C) { return IsIdentStart(C) || IsDigit(C); }
// The -1 result also covers the '\0' that Cur and Ahead return past the end, so every loop driven
// by HexValue stops at the end of the text.
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Quotes printable ASCII and spells every other byte in hex so messages stay readable: a tab gives
// "byte 0x09" and the byte 0xC3 gives "byte 0xC3".
std::string Printable(char C) {
  const auto U = static_cast<unsigned char>(C);
  if (U >= 0x20 && U < 0x7F) return std::string("'") + C + "'";
  static const char Hex[] = "0123456789ABCDEF";
  return std::string("byte 0x") + Hex[U >> 4] + Hex[U & 15];
}

}  // namespace

void TLexer::SkipBlanks() {
  const char* const P = FText.data();
  const std::size_t N = FText.size();
  for (;;) {
    // Blanks are most of a layout's bytes: a run of spaces, tabs and returns, one
    // column each, is skipped in one tight loop.
    std::size_t I = FAt;
    while (I < N && (P[I] == ' ' || P[I] == '\t' || P[I] == '\r')) ++I;
    FPos.Column += static_cast<int>(I - FAt);
    FAt = I;
    if (I >= N) return;
    const char C = P[I];
    if (C == '\n') {
      Advance();
    } else if (C == '/' && Ahead(1) == '/') {
      while (!AtEnd() && Cur() != '\n') Advance();
    } else if (C == '/' && Ahead(1) == '*') {
      // The error points at where the comment opened, which is where the writer has to look.
      const TPos Start = FPos;
      Advance();
      Advance();
      while (!(Cur() == '*' && Ahead(1) == '/')) {
        if (AtEnd()) Fail(Start, "unterminated comment (expected '*/')");
        Advance();
      }
      Advance();
      Advance();
    } else {
      return;
    }
  }
}

// T is the reused look-ahead token that Next moves from, so every field is reset here. At the end
// of the text it stays an End token at the final position.
void TLexer::Scan(TToken& T) {
  SkipBlanks();
  T.Kind = TTok::End;
  T.Pos = FPos;
  T.Text.clear();
  T.Int = 0;
  T.Real = 0;
  if (AtEnd()) return;
  const char C = Cur();
  if (IsIdentStart(C)) return ScanIdent(T);
  // A '-' starts a number only when a digit follows it; a lone '-' or "-.5" falls through to the
  // unexpected-character error.
  if (IsDigit(C) || (C == '-' && IsDigit(Ahead(1)))) return ScanNumber(T);
  if (C == '"') return ScanString(T);
  switch (C) {
    case '{': T.Kind = TTok::LBrace; break;
    case '}': T.Kind = TTok::RBrace; break;
    case '[': T.Kind = TTok::LBracket; break;
    case ']': T.Kind = TTok::RBracket; break;
    case '=': T.Kind = TTok::Equals; break;
    case ',': T.Kind = TTok::Comma; break;
    case '.': T.Kind = TTok::Dot; break;
    default: Fail(FPos, "unexpected character " + Printable(C));
  }
  Advance();
}

void TLexer::ScanIdent(TToken& T) {
  T.Kind = TTok::Ident;
  const std::size_t Start = FAt;
  // Identifier characters are ASCII, one column each and never a line break.
  std::size_t End = FAt;
  while (End < FText.size() && IsIdentChar(FText[End])) ++End;
  FPos.Column += static_cast<int>(End - Start);
  FAt = End;
  if (FAt - Start > MaxLayoutIdentifierLength)
    Fail(T.Pos, "identifier longer than " + std::to_string(MaxLayoutIdentifierLength) + " characters");
  T.Text.assign(FText.substr(Start, FAt - Start));
  return;
}

void TLexer::ScanNumber(TToken& T) {
  const std::size_t Start = FAt;
  const bool Negative = Cur() == '-';
  if (Negative) Advance();
  // Magnitudes up to 2^63 fit, so that the most negative 64-bit value can be written.
  constexpr std::uint64_t Limit = std::uint64_t{1} << 63;
  std::uint64_t Magnitude = 0;
  bool Overflow = false;
  if (Cur() == '0' && (Ahead(1) == 'x' || Ahead(1) == 'X')) {
    Advance();
    Advance();
    if (HexValue(Cur()) < 0) Fail(FPos, "expected a hexadecimal digit after '0x'");
    while (HexValue(Cur()) >= 0) {
      // Shifting left by 4 can only pass 2^63 once Magnitude is above 2^59. A value of exactly
      // 2^59 can still yield up to 2^63 + 15, which the range test after the loop rejects.
      Overflow = Overflow || Magnitude > (Limit >> 4);
      Magnitude = (Magnitude << 4) | static_cast<std::uint64_t>(HexValue(Cur()));
      Advance();
    }
  } else {
    while (IsDigit(Cur())) {
      const auto D = static_cast<std::uint64_t>(Cur() - '0');
      // Tests Magnitude * 10 + D <= 2^63 without overflowing. For 9223372036854775808 the last
      // digit 8 passes, since (Limit - 8) / 10 is 922337203685477580, while a last digit 9 fails.
      // Once Overflow is set, Magnitude stays frozen but the digits are still consumed.
      Overflow = Overflow || Magnitude > (Limit - D) / 10;
      if (!Overflow) Magnitude = Magnitude * 10 + D;
      Advance();
    }
    // The integer magnitude read so far is dropped; ScanReal parses the text again from Start.
    if (Cur() == '.' && IsDigit(Ahead(1))) return ScanReal(T, Start);
  }
  // Rejects text glued to the number, such as 12px, 0x1G or a trailing "1.", so a value never
  // splits silently into two tokens.
  if (IsIdentChar(Cur()) || Cur() == '.') Fail(FPos, "expected a separator after the number, found " + Printable(Cur()));
  Overflow = Overflow || Magnitude > Limit || (!Negative && Magnitude == Limit);
  if (Overflow) Fail(T.Pos, "integer out of range");
  T.Kind = TTok::Integer;
  // Two's complement negation in unsigned arithmetic: -5 gives ~5 + 1 = 2^64 - 5, which converts
  // to -5. A magnitude of 2^63 converts to the minimum int64 without signed overflow.
  T.Int = Negative ? static_cast<std::int64_t>(~Magnitude + 1) : static_cast<std::int64_t>(Magnitude);
  return;
}

void TLexer::ScanReal(TToken& T, std::size_t Start) {
  Advance();  // '.'
  while (IsDigit(Cur())) Advance();
  if (Cur() == 'e' || Cur() == 'E') {
    Advance();
    if (Cur() == '+' || Cur() == '-') Advance();
    if (!IsDigit(Cur())) Fail(FPos, "expected digits in the exponent");
    while (IsDigit(Cur())) Advance();
  }
  if (IsIdentChar(Cur()) || Cur() == '.') Fail(FPos, "expected a separator after the number, found " + Printable(Cur()));
  const std::string_view Digits = FText.substr(Start, FAt - Start);
  double V = 0;
  if (!ParseReal(Digits, V) || !std::isfinite(V)) Fail(T.Pos, "number out of range");
  T.Kind = TTok::Real;
  T.Real = V;
  return;
}

void TLexer::ScanString(TToken& T) {
  T.Kind = TTok::String;
  Advance();  // opening quote
  for (;;) {
    // A string must close on its own line; the error points at the opening quote.
    if (AtEnd() || Cur() == '\n' || Cur() == '\r') Fail(T.Pos, "unterminated string (expected '\"' before the end of the line)");
    if (T.Text.size() > MaxLayoutStringBytes)
      Fail(T.Pos, "string longer than " + std::to_string(MaxLayoutStringBytes) + " bytes");
    const char C = Cur();
    if (C == '"') {
      Advance();
      return;
    }
    if (static_cast<unsigned char>(C) < 0x20 && C != '\t') Fail(FPos, "control character " + Printable(C) + " in a string (write it as an escape)");
    if (C != '\\') {
      T.Text += C;
      Advance();
      continue;
    }
    const TPos EscPos = FPos;
    Advance();
    const char E = Cur();
    switch (E) {
      case '"': T.Text += '"'; break;
      case '\\': T.Text += '\\'; break;
      case 'n': T.Text += '\n'; break;
      case 'r': T.Text += '\r'; break;
      case 't': T.Text += '\t'; break;
      case 'x': {
        // Ahead looks at both digits without consuming them, so a missing digit at the end of text
        // reads as '\0' and fails. The two Advances here plus the one after the switch consume the
        // 'x' and both digits.
        const int Hi = HexValue(Ahead(1)), Lo = HexValue(Ahead(2));
        if (Hi < 0 || Lo < 0) Fail(EscPos, "expected two hexadecimal digits after '\\x'");
        T.Text += static_cast<char>(Hi * 16 + Lo);
        Advance();
        Advance();
        break;
      }
      case 'u': {
        Advance();
        if (Cur() != '{') Fail(EscPos, "expected '{' after '\\u'");
        std::uint32_t Cp = 0;
        int Count = 0;
        while (HexValue(Ahead(1)) >= 0 && Count < 6) {
          Advance();
          Cp = Cp * 16 + static_cast<std::uint32_t>(HexValue(Cur()));
          ++Count;
        }
        Advance();
        // After this Advance, Cur is the character following the last digit and must be '}'. That
        // '}' is consumed by the Advance after the switch.
        if (Count == 0 || Cur() != '}' || !IsValidCodePoint(Cp))
          Fail(EscPos, "expected a code point of 1 to 6 hexadecimal digits in '\\u{...}'");
        Utf8Append(T.Text, Cp);
        break;
      }
      default:
        if (AtEnd() || E == '\n') Fail(T.Pos, "unterminated string (expected '\"' before the end of the line)");
        Fail(EscPos, "unknown escape sequence '\\" + std::string(1, E) + "'");
    }
    Advance();
  }
}

}  // namespace tk::layout
