/*
 * Decodes and encodes UTF-8 and steps between character boundaries. Utf8Decode is the one place
 * that judges a sequence, and Utf8Valid, Utf8Snap, Utf8Prev and Utf8Next all go through it, so a
 * malformed byte is everywhere one character of one byte. Prev and Next first snap Pos to a
 * character start, so they can be given any offset.
 */
#include "toolkit/core/Utf8.h"

namespace tk {

TUtf8Char Utf8Decode(std::string_view Text, std::size_t Pos) {
  if (Pos >= Text.size()) return {};
  const auto B0 = static_cast<unsigned char>(Text[Pos]);
  // A byte below 0x80 is a whole ASCII character; no further checks are needed.
  if (B0 < 0x80) return {B0, 1, true};
  constexpr TUtf8Char Malformed{ReplacementChar, 1, false};
  std::size_t Len = 0;
  char32_t CP = 0;
  if ((B0 & 0xE0) == 0xC0) {
    Len = 2;
    CP = B0 & 0x1F;
  } else if ((B0 & 0xF0) == 0xE0) {
    Len = 3;
    CP = B0 & 0x0F;
  } else if ((B0 & 0xF8) == 0xF0) {
    Len = 4;
    CP = B0 & 0x07;
  } else {
    return Malformed;
  }
  // A lead byte whose sequence would run past the end is a truncated character, read as one
  // malformed byte.
  if (Text.size() - Pos < Len) return Malformed;
  for (std::size_t I = 1; I < Len; ++I) {
    const char B = Text[Pos + I];
    if (!IsUtf8Continuation(B)) return Malformed;
    // Six payload bits per continuation byte: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    CP = (CP << 6) | (static_cast<unsigned char>(B) & 0x3F);
  }
  // The shortest form only: an overlong encoding would let two spellings of one
  // character compare different.
  static constexpr char32_t MinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
  // C0 80 decodes to 0, below the 0x80 minimum for two bytes, so it is refused.
  if (CP < MinForLength[Len] || !IsValidCodePoint(CP)) return Malformed;
  return {CP, Len, true};
}

void Utf8Append(std::string& Text, char32_t CodePoint) {
  if (!IsValidCodePoint(CodePoint)) CodePoint = ReplacementChar;
  const auto Byte = [&](char32_t V) { Text += static_cast<char>(static_cast<unsigned char>(V)); };
  if (CodePoint < 0x80) {
    Byte(CodePoint);
  } else if (CodePoint < 0x800) {
    // U+00E9 gives 0xC3 (0xC0 | 3) then 0xA9 (0x80 | 0x29).
    Byte(0xC0 | (CodePoint >> 6));
    Byte(0x80 | (CodePoint & 0x3F));
  } else if (CodePoint < 0x10000) {
    Byte(0xE0 | (CodePoint >> 12));
    Byte(0x80 | ((CodePoint >> 6) & 0x3F));
    Byte(0x80 | (CodePoint & 0x3F));
  } else {
    Byte(0xF0 | (CodePoint >> 18));
    Byte(0x80 | ((CodePoint >> 12) & 0x3F));
    Byte(0x80 | ((CodePoint >> 6) & 0x3F));
    Byte(0x80 | (CodePoint & 0x3F));
  }
}

std::string Utf8Encode(char32_t CodePoint) {
  std::string S;
  Utf8Append(S, CodePoint);
  return S;
}

bool Utf8Valid(std::string_view Text) {
  for (std::size_t Pos = 0; Pos < Text.size();) {
    const TUtf8Char C = Utf8Decode(Text, Pos);
    if (!C.Valid) return false;
    Pos += C.Length;
  }
  return true;
}

std::size_t Utf8Snap(std::string_view Text, std::size_t Pos) {
  if (Pos >= Text.size()) return Text.size();
  if (!IsUtf8Continuation(Text[Pos])) return Pos;
  // Inside a character only when a well-formed sequence starting before Pos covers
  // it; a stray continuation byte is a (malformed) character of its own.
  for (std::size_t Back = 1; Back <= 3 && Back <= Pos; ++Back) {
    const std::size_t Start = Pos - Back;
    if (IsUtf8Continuation(Text[Start])) continue;
    const TUtf8Char C = Utf8Decode(Text, Start);
    // Only the nearest non-continuation byte is tried, at most three back since a sequence has at
    // most four bytes; if its sequence does not reach Pos, Pos is a stray byte.
    return C.Valid && C.Length > Back ? Start : Pos;
  }
  return Pos;
}

std::size_t Utf8Prev(std::string_view Text, std::size_t Pos) {
  Pos = Utf8Snap(Text, Pos);
  if (Pos == 0) return 0;
  // The nearest lead byte must decode to exactly Back bytes to end at Pos; anything else leaves
  // Pos - 1.
  for (std::size_t Back = 1; Back <= 4 && Back <= Pos; ++Back) {
    const std::size_t Start = Pos - Back;
    if (IsUtf8Continuation(Text[Start])) continue;
    const TUtf8Char C = Utf8Decode(Text, Start);
    if (C.Valid && C.Length == Back) return Start;
    break;
  }
  // No well-formed character ends here: the byte before is a malformed one.
  return Pos - 1;
}

std::size_t Utf8Next(std::string_view Text, std::size_t Pos) {
  Pos = Utf8Snap(Text, Pos);
  if (Pos >= Text.size()) return Text.size();
  // Pos is inside the text here, so Length is at least 1 and a loop calling this always advances.
  return Pos + Utf8Decode(Text, Pos).Length;
}

}  // namespace tk
