// The report controls' drawing at sizes far beyond the screen: a band stretched by the
// handle keeps its dotted outline where it is visible, and painting it walks only the
// visible part (found by fuzzing: it used to walk the whole outline).
#include <gtest/gtest.h>

#include <climits>

#include "DemoFixture.h"
#include "report/QuickRep.h"

namespace demo::test {
namespace {

using RenderTest = DemoTest;

TEST_F(RenderTest, HugeBandDrawsItsVisibleDottedOutlineOnly) {
  report::TQRBand* Band = Form->QRBand1;
  Band->SetBounds(-(INT_MAX / 2), 38, INT_MAX, 91);
  Screen.Process();
  // The band's top row inside the page: dots on every other pixel, in R's own rhythm.
  const TPoint Origin = Band->SurfaceOrigin();
  const TPoint PageOrigin = Form->QuickRep1->SurfaceOrigin();
  const TRect Page = TRect::FromBounds(PageOrigin.X, PageOrigin.Y, Form->QuickRep1->Width(),
                                       Form->QuickRep1->Height());
  int Dots = 0, Gaps = 0;
  for (int X = Page.Left; X < Page.Right; ++X) {
    const bool OnRhythm = ((static_cast<std::int64_t>(X) - Origin.X) & 1) == 0;
    const bool Dot = Screen.Pixel(X, Origin.Y) != clWhite;
    (OnRhythm == Dot ? Dots : Gaps) += 1;
  }
  EXPECT_EQ(Gaps, 0);
  EXPECT_EQ(Dots, Page.Width());
}

}  // namespace
}  // namespace demo::test
