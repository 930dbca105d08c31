#include "TextEditing.h"

#include <cstdlib>

namespace tk {

namespace {
bool IsContinuation(char C) { return (static_cast<unsigned char>(C) & 0xC0) == 0x80; }
}  // namespace

std::size_t Utf8Snap(std::string_view Text, std::size_t Pos) {
  if (Pos >= Text.size()) return Text.size();
  // A malformed run of continuation bytes is stepped over one byte at a time
  // elsewhere, so going back at most three bytes is enough here.
  for (int I = 0; I < 3 && Pos > 0 && IsContinuation(Text[Pos]); ++I) --Pos;
  return Pos;
}

std::size_t Utf8Prev(std::string_view Text, std::size_t Pos) {
  Pos = Utf8Snap(Text, Pos);
  if (Pos == 0) return 0;
  return Utf8Snap(Text, Pos - 1);
}

std::size_t Utf8Next(std::string_view Text, std::size_t Pos) {
  Pos = Utf8Snap(Text, Pos);
  if (Pos >= Text.size()) return Text.size();
  std::size_t Next = Pos + 1;
  for (int I = 0; I < 3 && Next < Text.size() && IsContinuation(Text[Next]); ++I) ++Next;
  return Next;
}

int MeasureText(const TFont& Font, std::string_view Text) {
  if (Text.empty()) return 0;
  // A canvas bound to nothing only measures, so it is safe outside painting.
  TCanvas Measure;
  Measure.Font().Assign(Font);
  return Measure.TextWidth(std::string(Text));
}

std::size_t OffsetAtX(const TFont& Font, std::string_view Text, int X) {
  if (X <= 0 || Text.empty()) return 0;
  TCanvas Measure;
  Measure.Font().Assign(Font);
  std::size_t Best = 0;
  int BestDistance = X;
  for (std::size_t Pos = Utf8Next(Text, 0);; Pos = Utf8Next(Text, Pos)) {
    const int Width = Measure.TextWidth(std::string(Text.substr(0, Pos)));
    const int Distance = std::abs(Width - X);
    if (Distance < BestDistance) {
      Best = Pos;
      BestDistance = Distance;
    }
    // Widths only grow, so once past X nothing further can be nearer.
    if (Width >= X || Pos >= Text.size()) break;
  }
  return Best;
}

}  // namespace tk
