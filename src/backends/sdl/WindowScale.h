// How the desktop window's own units relate to the screen surface's device pixels and
// the form's logical pixels, for the two kinds of window SDL gives us:
//   - on X11 a window is measured in pixels: it is made the form's size times the
//     scale, and a pointer position is already a device pixel;
//   - on Wayland (with high-density output allowed) a window is measured in the
//     desktop's logical units, its buffer holding the output's scale times as many
//     pixels: the window is the form's size, and a pointer position is a logical
//     pixel, placed on the first device pixel of its block for the window system.
// The scale follows the window's pixels over its units on Wayland unless the user
// fixed it (--scale, TK_SCALE); a fixed scale that differs from the window's pixels
// is shown stretched to them. Pure arithmetic, so it is tested without a display.
#pragma once

#include <cstdint>

#include "toolkit/core/Geometry.h"

namespace tk {

class TWindowScale {
 public:
  static constexpr double MinScale = 1;
  static constexpr double MaxScale = 4;

  // Window units are the desktop's logical units (Wayland), not pixels (X11).
  bool UnitsAreLogical() const { return FUnitsLogical; }
  void SetUnitsLogical(bool Value) { FUnitsLogical = Value; }

  double Scale() const { return FScale; }
  // The user's scale, held to 1..4 (1 for anything outside or not a number): kept
  // whatever the window's pixels say.
  void Fix(double S);
  // The desktop's scale until the window says otherwise (held to 1..4 likewise).
  void Follow(double Initial);
  bool Following() const { return FFollowing; }

  // The window's size in units for a client area of logical pixels.
  std::int64_t UnitsOf(std::int64_t Logical) const;
  // A window unit (a pointer coordinate) as a device pixel of the surface: one that the
  // window system maps back to the same logical pixel.
  std::int64_t DeviceOf(std::int64_t Unit) const;
  // The logical pixels a window of Unit units holds whole.
  std::int64_t LogicalOf(std::int64_t Unit) const;
  // A Wayland window's pixels over its units: what the output asks for. Taken as the
  // scale when following; true when the scale changed. Sizes of 0 or less say nothing.
  bool TakePixelRatio(int UnitWidth, int PixelWidth);

 private:
  bool FUnitsLogical = false;
  bool FFollowing = false;
  double FScale = 1;
};

}  // namespace tk
