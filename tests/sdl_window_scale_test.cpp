// The desktop window's units against the surface's device pixels and the form's
// logical pixels: X11 windows measured in pixels, Wayland windows in the desktop's
// logical units with a buffer at the output's scale, and the scale following the
// window's pixels on Wayland unless the user fixed it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "backends/sdl/WindowScale.h"
#include "toolkit/gfx/Graphics.h"

namespace {

using tk::TWindowScale;

constexpr double Scales[] = {1, 1.25, 1.5, 1.75, 2, 3, 4};

TEST(WindowScale, AWaylandPointerUnitLandsOnTheSameLogicalPixelAtEveryScale) {
  for (const double S : Scales) {
    TWindowScale W;
    W.SetUnitsLogical(true);
    W.Fix(S);
    for (int Unit = -3; Unit <= 900; ++Unit) {
      const std::int64_t Device = W.DeviceOf(Unit);
      ASSERT_EQ(tk::UnscalePixel(Device, S), Unit) << "scale " << S << ", unit " << Unit;
      // The first device pixel of the logical one: where its drawing starts.
      ASSERT_EQ(Device, tk::ScaleEdge(Unit, S)) << "scale " << S << ", unit " << Unit;
    }
    // The window is the form's size in units, and a size in units is the form's.
    EXPECT_EQ(W.UnitsOf(788), 788);
    EXPECT_EQ(W.LogicalOf(437), 437);
  }
}

TEST(WindowScale, AnX11WindowIsInDevicePixels) {
  for (const double S : Scales) {
    TWindowScale W;
    W.Fix(S);
    EXPECT_EQ(W.UnitsOf(788), tk::ScaleEdge(788, S)) << S;
    for (int Unit = 0; Unit <= 900; ++Unit) ASSERT_EQ(W.DeviceOf(Unit), Unit);
    // A window of the form's device size holds the whole form, and no more.
    for (int Logical = 0; Logical <= 900; ++Logical) {
      ASSERT_EQ(W.LogicalOf(W.UnitsOf(Logical)), Logical) << "scale " << S;
    }
  }
}

TEST(WindowScale, WaylandFollowsTheWindowsPixelsOverItsUnits) {
  TWindowScale W;
  W.SetUnitsLogical(true);
  W.Follow(1);
  struct Step {
    int Units, Pixels;
    bool Changed;
    double Scale;
  };
  const Step Steps[] = {
      {788, 1576, true, 2},    // the output's scale 2
      {788, 1576, false, 2},   // said again: nothing to redraw
      {394, 788, false, 2},    // another size, the same scale
      {788, 788, true, 1},     // moved to an output of scale 1
      {788, 2364, true, 3},
      {0, 1576, false, 3},     // sizes that say nothing
      {788, 0, false, 3},
      {-5, 10, false, 3},
      {100, 1000, true, 4},    // beyond the range: held to it
      {1000, 100, true, 1},
  };
  for (const Step& S : Steps) {
    EXPECT_EQ(W.TakePixelRatio(S.Units, S.Pixels), S.Changed) << S.Units << " units, " << S.Pixels << " pixels";
    EXPECT_EQ(W.Scale(), S.Scale) << S.Units << " units, " << S.Pixels << " pixels";
  }
}

TEST(WindowScale, AFixedScaleOrAnX11WindowIgnoresThePixelRatio) {
  TWindowScale Fixed;
  Fixed.SetUnitsLogical(true);
  Fixed.Fix(1.5);
  EXPECT_FALSE(Fixed.TakePixelRatio(788, 1576));
  EXPECT_EQ(Fixed.Scale(), 1.5);
  EXPECT_FALSE(Fixed.Following());

  TWindowScale X11;
  X11.Follow(2);  // Xft.dpi said 192
  EXPECT_FALSE(X11.TakePixelRatio(1576, 1576));
  EXPECT_EQ(X11.Scale(), 2);
}

TEST(WindowScale, ScalesOutsideOneToFourOrNotNumbersAreOne) {
  const double Bad[] = {0, 0.5, -2, 4.01, 100, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()};
  for (const double S : Bad) {
    TWindowScale W;
    W.Fix(S);
    EXPECT_EQ(W.Scale(), 1) << S;
    W.Follow(S);
    EXPECT_EQ(W.Scale(), 1) << S;
  }
}

}  // namespace
