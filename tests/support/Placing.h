// Building a test form by hand: a control named, parented and placed in one call, and
// the points a test presses at.
#pragma once

#include "toolkit/window/Controls.h"

namespace tk::test {

// C named Name, in Parent, at (L, T) of Parent's client area, W x H.
template <class T>
T* Place(T* C, TWinControl* Parent, const char* Name, int L, int T_, int W, int H) {
  C->SetName(Name);
  C->SetParent(Parent);
  C->SetBounds(L, T_, W, H);
  return C;
}

// The middle of C on the test screen (half its size rounded down from its corner).
inline TPoint Centre(const TControl* C) {
  const TPoint O = C->Parent()->SurfaceOrigin();
  return {O.X + C->Left() + C->Width() / 2, O.Y + C->Top() + C->Height() / 2};
}

}  // namespace tk::test
