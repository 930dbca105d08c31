// The 3-D edges the standard controls are drawn with: one-pixel frames whose top-left
// and bottom-right sides take different colours, so a box looks raised or sunken.
#pragma once

#include "toolkit/core/Geometry.h"
#include "toolkit/gfx/Graphics.h"
#include "toolkit/core/Colors.h"

namespace tk {

// Draws a one-pixel frame just inside R: TopLeft on the top row and left column,
// BottomRight on the bottom row and right column (which own the two corners they
// share with the other colour). Returns R shrunk by one pixel on every side.
TRect Frame3D(TCanvas& Canvas, const TRect& R, TColor TopLeft, TColor BottomRight);

}  // namespace tk
