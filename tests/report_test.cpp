// The report controls' drawing at sizes far beyond the screen: a band stretched by the
// handle keeps its dotted outline where it is visible, and painting it walks only the
// visible part (found by fuzzing: it used to walk the whole outline). And every control
// whose window skips the erase (csOpaque) paints every pixel of its area itself.
#include <gtest/gtest.h>

#include <climits>

#include "DemoFixture.h"
#include "report/QuickRep.h"
#include "support/TestScreen.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/controls/StdCtrls.h"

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

// A window that skips the erase leaves whatever was on the screen beneath it unless its
// own painting covers all of it: each such control, over a screen area scribbled in a
// colour no control uses, is repainted and must leave none of it, at scales 1, 1.5 and
// 2, enabled and disabled, and for the panels with each bevel.
TEST(OpaqueControls, PaintEveryPixelOfTheirAreaThemselves) {
  using namespace tk;
  using report::TQRBand;
  using report::TQRDBText;
  using report::TQRLabel;
  using report::TQuickRep;
  struct TCase {
    const char* Name;
    TWinControl* (*Make)(TForm&);
  };
  const TCase Cases[] = {
      {"TButton", [](TForm& F) -> TWinControl* { return new TButton(&F); }},
      {"TCheckBox", [](TForm& F) -> TWinControl* { return new TCheckBox(&F); }},
      {"TEdit", [](TForm& F) -> TWinControl* { return new TEdit(&F); }},
      {"TMemo", [](TForm& F) -> TWinControl* { return new TMemo(&F); }},
      {"TPanel", [](TForm& F) -> TWinControl* { return new TPanel(&F); }},
      {"TPanel lowered", [](TForm& F) -> TWinControl* {
         auto* P = new TPanel(&F);
         P->SetBevelOuter(TPanelBevel::bvLowered);
         return P;
       }},
      {"TPanel flat", [](TForm& F) -> TWinControl* {
         auto* P = new TPanel(&F);
         P->SetBevelOuter(TPanelBevel::bvNone);
         return P;
       }},
      {"TQuickRep", [](TForm& F) -> TWinControl* { return new TQuickRep(&F); }},
      {"TQRBand", [](TForm& F) -> TWinControl* { return new TQRBand(&F); }},
      {"TQRLabel", [](TForm& F) -> TWinControl* { return new TQRLabel(&F); }},
      {"TQRDBText", [](TForm& F) -> TWinControl* { return new TQRDBText(&F); }},
  };
  constexpr TColor Scribble = RGB(255, 0, 255);
  for (const double S : {1.0, 1.5, 2.0})
    for (const TCase& C : Cases)
      for (const bool Enabled : {true, false}) {
        SCOPED_TRACE(testing::Message() << C.Name << " at scale " << S << (Enabled ? "" : ", disabled"));
        tk::test::TTestScreen Screen(S);
        auto& Form = Screen.CreateForm<TForm>();
        Form.SetClientSize(300, 200);
        TWinControl* W = C.Make(Form);
        W->SetParent(&Form);
        W->SetBounds(13, 11, 151, 57);
        W->SetEnabled(Enabled);
        Screen.Process();
        ASSERT_NE(W->ControlStyle() & csOpaque, 0);
        const TRect D{ClampToInt(ScaleEdge(13, S)), ClampToInt(ScaleEdge(11, S)), ClampToInt(ScaleEdge(13 + 151, S)),
                      ClampToInt(ScaleEdge(11 + 57, S))};
        for (int Y = D.Top; Y < D.Bottom; ++Y)
          for (int X = D.Left; X < D.Right; ++X) Screen.Surface().SetPixelColor(X, Y, Scribble);
        W->Invalidate();
        Screen.Process();
        EXPECT_EQ(tk::test::CountPixels(Screen.Surface(), D, Scribble), 0);
      }
}

}  // namespace
}  // namespace demo::test
