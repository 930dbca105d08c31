/*
 * Draws the one-pixel raised or sunken frames of the standard controls.
 */
#include "toolkit/gfx/Bevels.h"

namespace tk {

TRect Frame3D(TCanvas& Canvas, const TRect& R, TColor TopLeft, TColor BottomRight) {
  // An empty rectangle draws nothing and comes back as it was, not shrunk.
  if (R.IsEmpty()) return R;
  TBrush& Brush = Canvas.Brush();
  Brush.SetStyle(TBrushStyle::bsSolid);
  Brush.SetColor(TopLeft);
  Canvas.FillRect({R.Left, R.Top, R.Right - 1, R.Top + 1});
  Canvas.FillRect({R.Left, R.Top, R.Left + 1, R.Bottom - 1});
  Brush.SetColor(BottomRight);
  Canvas.FillRect({R.Left, R.Bottom - 1, R.Right, R.Bottom});
  Canvas.FillRect({R.Right - 1, R.Top, R.Right, R.Bottom});
  return R.Inflate(-1, -1);
}

}  // namespace tk
