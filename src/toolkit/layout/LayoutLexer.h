// Tokens of the layout description (see LayoutReader.h for the format), with their
// line and column, so that every error can say where it lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/core/Utf8.h"

namespace tk::layout {

enum class TTok : std::uint8_t { End, Ident, Integer, Real, String, LBrace, RBrace, LBracket, RBracket, Equals, Comma, Dot };

// 1-based; columns count characters, so a line with accented text still points right.
struct TPos {
  int Line = 1;
  int Column = 1;
};

struct TToken {
  TTok Kind = TTok::End;
  TPos Pos;
  std::string Text;  // identifier or string contents
  std::int64_t Int = 0;
  double Real = 0;
};

// Raises ELayoutError at P.
[[noreturn]] void Fail(TPos P, const std::string& Reason);

// Reads tokens on demand with one token of look-ahead; the text must outlive it.
class TLexer {
 public:
  explicit TLexer(std::string_view AText) : FText(AText) {}

  const TToken& Peek() {
    if (!FPeeked) {
      Scan(FNext);
      FPeeked = true;
    }
    return FNext;
  }
  TToken Next() {
    Peek();
    FPeeked = false;
    return std::move(FNext);
  }

 private:
  bool AtEnd() const { return FAt >= FText.size(); }
  char Cur() const { return AtEnd() ? '\0' : FText[FAt]; }
  char Ahead(std::size_t N) const { return FAt + N < FText.size() ? FText[FAt + N] : '\0'; }
  // Columns count characters, not bytes: UTF-8 continuation bytes take no column.
  // Inline: the lexer advances once per byte of the text.
  void Advance() {
    const char C = FText[FAt++];
    if (C == '\n') {
      ++FPos.Line;
      FPos.Column = 1;
    } else if (!IsUtf8Continuation(C)) {
      ++FPos.Column;
    }
  }
  void SkipBlanks();
  // Each scans into T in place (the look-ahead token): no token is moved per scan.
  void Scan(TToken& T);
  void ScanIdent(TToken& T);
  void ScanNumber(TToken& T);
  void ScanReal(TToken& T, std::size_t Start);
  void ScanString(TToken& T);

  std::string_view FText;
  std::size_t FAt = 0;
  TPos FPos;
  TToken FNext;
  bool FPeeked = false;
};

}  // namespace tk::layout
