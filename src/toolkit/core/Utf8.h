// UTF-8, the one encoding of text in the toolkit: decoding one character with its
// validity, encoding a code point, and stepping between character boundaries. Every
// reader of text (the renderer, the text fields, the layout reader, the backends)
// goes through these, so they all agree on where a character starts and how long a
// malformed one is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tk {

constexpr char32_t ReplacementChar = 0xFFFD;

// A Unicode scalar value: up to U+10FFFF, no surrogate half.
constexpr bool IsValidCodePoint(char32_t CodePoint) {
  return CodePoint <= 0x10FFFF && (CodePoint < 0xD800 || CodePoint > 0xDFFF);
}

// A character that typing puts into text: a scalar value that is no control character
// (C0, DEL, C1); those come as keys (Backspace, Tab, Enter) or not at all.
constexpr bool IsTypedCharacter(char32_t CodePoint) {
  return IsValidCodePoint(CodePoint) && CodePoint >= 0x20 && (CodePoint < 0x7F || CodePoint > 0x9F);
}

struct TUtf8Char {
  char32_t CodePoint = ReplacementChar;
  std::size_t Length = 0;  // bytes taken; 1 for a malformed byte, 0 only at the end
  bool Valid = false;
};

// The character that starts at Pos. A malformed sequence (a stray continuation byte,
// a truncated or overlong sequence, a surrogate, a value above U+10FFFF) counts as one
// character of one byte that reads as U+FFFD, so no input can stall a loop or make it
// read past the end.
TUtf8Char Utf8Decode(std::string_view Text, std::size_t Pos);

// Appends the encoding of CodePoint; one that is not a scalar value becomes U+FFFD.
void Utf8Append(std::string& Text, char32_t CodePoint);
std::string Utf8Encode(char32_t CodePoint);

// Whether every byte of Text belongs to a well-formed character.
bool Utf8Valid(std::string_view Text);

// The character boundary before / after Pos (clamped to the text).
std::size_t Utf8Prev(std::string_view Text, std::size_t Pos);
std::size_t Utf8Next(std::string_view Text, std::size_t Pos);
// Pos moved back to the start of the character it falls in, and into the text.
std::size_t Utf8Snap(std::string_view Text, std::size_t Pos);

// Whether B continues a multi-byte character (10xxxxxx).
constexpr bool IsUtf8Continuation(char B) { return (static_cast<unsigned char>(B) & 0xC0) == 0x80; }

}  // namespace tk
