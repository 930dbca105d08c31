#include "toolkit/controls/TextEditing.h"

#include <cstdlib>

namespace tk {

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
