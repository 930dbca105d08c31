// The rectangle lists: subtraction and the covering that painting uses.
#include "toolkit/core/Geometry.h"

#include <utility>

namespace tk {

void SubtractRect(std::vector<TRect>& Region, const TRect& Hole) {
  std::vector<TRect> Out;
  Out.reserve(Region.size() + 4);
  for (const TRect& R : Region) {
    const TRect I = R.Intersect(Hole);
    if (I.IsEmpty()) {
      Out.push_back(R);
      continue;
    }
    // Top and bottom bands take R's full width; the side pieces take only the overlap's rows, so
    // no two pieces overlap. R {0,0,10,10} less {3,3,6,6} gives {0,0,10,3}, {0,6,10,10},
    // {0,3,3,6}, {6,3,10,6}.
    if (R.Top < I.Top) Out.push_back({R.Left, R.Top, R.Right, I.Top});
    if (I.Bottom < R.Bottom) Out.push_back({R.Left, I.Bottom, R.Right, R.Bottom});
    if (R.Left < I.Left) Out.push_back({R.Left, I.Top, I.Left, I.Bottom});
    if (I.Right < R.Right) Out.push_back({I.Right, I.Top, R.Right, I.Bottom});
  }
  Region = std::move(Out);
}

void Cover(std::vector<TRect>& Area, const TRect& Hole, std::size_t MaxPieces) {
  // Checked only before cutting, so one subtraction can leave Area above MaxPieces.
  if (Area.size() >= MaxPieces) return;
  SubtractRect(Area, Hole);
}

}  // namespace tk
