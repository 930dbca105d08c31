/*
 * Holds the window's scale and whether its units are logical, and converts between logical pixels,
 * window units and device pixels. Fix and Follow set the scale held to 1..4; TakePixelRatio
 * changes it only while following with logical units.
 */
#include "backends/sdl/WindowScale.h"

#include <algorithm>

#include "toolkit/gfx/Graphics.h"

namespace tk {

namespace {

// Out of range goes to 1, not the nearest bound: 5 gives 1. NaN fails both comparisons and also
// gives 1.
double Held(double S) { return S >= TWindowScale::MinScale && S <= TWindowScale::MaxScale ? S : 1; }

}  // namespace

void TWindowScale::Fix(double S) {
  FScale = Held(S);
  FFollowing = false;
}

void TWindowScale::Follow(double Initial) {
  FScale = Held(Initial);
  FFollowing = true;
}

std::int64_t TWindowScale::UnitsOf(std::int64_t Logical) const {
  return FUnitsLogical ? Logical : ScaleEdge(Logical, FScale);
}

std::int64_t TWindowScale::DeviceOf(std::int64_t Unit) const {
  return FUnitsLogical ? ScaleEdge(Unit, FScale) : Unit;
}

std::int64_t TWindowScale::LogicalOf(std::int64_t Unit) const {
  return FUnitsLogical ? Unit : UnscalePixel(Unit, FScale);
}

bool TWindowScale::TakePixelRatio(int UnitWidth, int PixelWidth) {
  if (!FUnitsLogical || !FFollowing || UnitWidth <= 0 || PixelWidth <= 0) return false;
  // Unlike Held, this clamps: 2560 pixels over 1280 units gives 2, while a ratio of 5 gives 4.
  const double Ratio = std::clamp(static_cast<double>(PixelWidth) / UnitWidth, MinScale, MaxScale);
  if (Ratio == FScale) return false;
  FScale = Ratio;
  return true;
}

}  // namespace tk
