// A control's bounds as the handle's tests state and print them.
#pragma once

#include <ostream>

#include "handles/geometry/HandleGeometry.h"
#include "toolkit/window/Controls.h"

namespace handles {

inline TControlBounds BoundsOf(const tk::TControl& C) { return {C.Left(), C.Top(), C.Width(), C.Height()}; }

// Found by argument lookup, so failed comparisons print readable bounds.
inline std::ostream& operator<<(std::ostream& Os, const TControlBounds& B) {
  return Os << "(" << B.Left << "," << B.Top << "," << B.Width << "," << B.Height << ")";
}

}  // namespace handles
