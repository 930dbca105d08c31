// The handle's grab squares, read back pixel by pixel from the screen, and its hit
// test on the attached controls' frames.
#include <string>
#include <vector>

#include "handle_fixture.h"

namespace handles::test {
namespace {

constexpr TColor Marker = RGB(200, 0, 100);  // used by nothing else on the form

class HandlePaintTest : public HandleTest {
 protected:
  // A white, borderless control where nothing else lies.
  TShape* Blank(int L, int T, int W, int H) {
    auto* S = Place(new TShape(Form), Form, L, T, W, H);
    S->Pen().SetColor(clWhite);
    return S;
  }

  // Every pixel of the handle's window and a ring of 3 around it is in Color exactly
  // when it lies in one of Squares (handle client coordinates).
  void ExpectSquares(const std::vector<TRect>& Squares, TColor Color) {
    const TRect Area = Handle->BoundsRect().Inflate(3, 3);
    int Mismatches = 0;
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
      for (int X = Area.Left; X < Area.Right; ++X) {
        const TPoint P{X - Handle->Left(), Y - Handle->Top()};
        bool Expected = false;
        for (const TRect& S : Squares) Expected = Expected || S.Contains(P);
        const bool Painted = Screen.Pixel(X, Y) == Color;
        if (Painted != Expected && ++Mismatches <= 5)
          ADD_FAILURE() << "handle pixel (" << P.X << "," << P.Y << ") "
                        << (Expected ? "not painted" : "painted");
      }
    EXPECT_EQ(Mismatches, 0);
  }
};

struct SquaresCase {
  int Width;
  std::vector<TRect> Squares;  // corners TL, TR, BR, BL, then mids top, bottom, left, right
};

class SingleControlSquares : public HandlePaintTest, public ::testing::WithParamInterface<SquaresCase> {};

TEST_P(SingleControlSquares, EightSquaresInColor) {
  const SquaresCase& C = GetParam();
  Handle->SetColor(Marker);
  Handle->AttachControl(Blank(420, 250, C.Width, 40));
  Screen.Process();
  ExpectSquares(C.Squares, Marker);
}

INSTANTIATE_TEST_SUITE_P(
    OddAndEvenWidth, SingleControlSquares,
    ::testing::Values(SquaresCase{101,
                                  {Rect(0, 0, 5, 5), Rect(100, 0, 105, 5), Rect(100, 39, 105, 44), Rect(0, 39, 5, 44),
                                   Rect(50, 0, 55, 5), Rect(50, 39, 55, 44), Rect(0, 20, 5, 25),
                                   Rect(100, 20, 105, 25)}},
                      SquaresCase{100,
                                  {Rect(0, 0, 5, 5), Rect(99, 0, 104, 5), Rect(99, 39, 104, 44), Rect(0, 39, 5, 44),
                                   Rect(50, 0, 55, 5), Rect(50, 39, 55, 44), Rect(0, 20, 5, 25),
                                   Rect(99, 20, 104, 25)}}),
    [](const auto& Info) { return "Width" + std::to_string(Info.param.Width); });

TEST_F(HandlePaintTest, SeveralControlsGetCornersOnlyInSecondaryColor) {
  Handle->SetColor(Marker);
  Handle->AttachControl(Blank(10, 10, 50, 20));
  Handle->AttachControl(Blank(100, 40, 30, 30));
  Screen.Process();
  ASSERT_EQ(BoundsOf(*Handle), (TControlBounds{8, 8, 125, 65}));
  ExpectSquares({Rect(0, 0, 5, 5), Rect(49, 0, 54, 5), Rect(49, 19, 54, 24), Rect(0, 19, 5, 24), Rect(90, 30, 95, 35),
                 Rect(119, 30, 124, 35), Rect(119, 59, 124, 64), Rect(90, 59, 95, 64)},
                8421504);
  EXPECT_EQ(tk::test::CountPixels(Screen.Surface(), Handle->BoundsRect(), Marker), 0);
}

TEST_F(HandlePaintTest, ColorChangeRepaintsAtOnce) {
  Handle->AttachControl(Blank(420, 250, 101, 40));
  Screen.Process();
  Handle->SetColor(Marker);  // no processing: the squares must already be there
  EXPECT_EQ(tk::test::CountPixels(Screen.Surface(), Handle->BoundsRect(), Marker), 8 * 25);
  Handle->AttachControl(Blank(420, 300, 10, 10));
  Screen.Process();
  Handle->SetSecondaryColor(Marker);
  EXPECT_EQ(tk::test::CountPixels(Screen.Surface(), Handle->BoundsRect(), Marker), 8 * 25);
}

TEST_F(HandlePaintTest, SquaresFollowAControlResizedByOtherCode) {
  Handle->SetColor(Marker);
  TShape* S = Blank(420, 250, 101, 40);
  Handle->AttachControl(S);
  Screen.Process();
  S->SetBounds(420, 250, 61, 40);  // not through the handle
  Handle->Invalidate();
  Screen.Process();
  ExpectSquares({Rect(0, 0, 5, 5), Rect(60, 0, 65, 5), Rect(60, 39, 65, 44), Rect(0, 39, 5, 44), Rect(30, 0, 35, 5),
                 Rect(30, 39, 35, 44), Rect(0, 20, 5, 25), Rect(60, 20, 65, 25)},
                Marker);
}

// Shown with nothing attached, the handle neither erases nor paints: what lies
// beneath (here the white shape, not the handle's own button-face colour) shows.
TEST_F(HandlePaintTest, NothingAttachedPaintsNothing) {
  Handle->SetParent(Form);
  Handle->SetBounds(100, 230, 24, 24);
  const auto Before = Screen.Snapshot();
  Handle->SetVisible(true);
  Handle->Invalidate();
  Screen.Process();
  EXPECT_EQ(tk::test::DiffCount(Before, Screen.Snapshot()), 0);
}

TEST_F(HandlePaintTest, DesignModePaintsTheFixedPicture) {
  Handle->SetColor(Marker);
  Handle->AttachControl(Blank(420, 250, 101, 40));
  Handle->SetDesigning(true);
  Handle->SetBounds(600, 300, 0, 0);
  Handle->Invalidate();
  Screen.Process();
  ASSERT_EQ(BoundsOf(*Handle), (TControlBounds{600, 300, 24, 24}));
  ExpectSquares({Rect(0, 0, 5, 5), Rect(19, 0, 24, 5), Rect(19, 19, 24, 24), Rect(0, 19, 5, 24)}, Marker);
}

// ---- hit test

struct HitCase {
  int X;
  int Y;
  bool Over;
};

class HitTest : public HandleTest, public ::testing::WithParamInterface<HitCase> {};

// A control at Left 100, Top 300, 101 x 40: its frame is x 98..202, y 298..341.
TEST_P(HitTest, FrameIncludesLeftAndTopEdgesOnly) {
  const HitCase C = GetParam();
  TShape* S = Place(new TShape(Form), Form, 100, 300, 101, 40);
  EXPECT_FALSE(Handle->IsOverAttached({C.X, C.Y}));
  Handle->AttachControl(S);
  EXPECT_EQ(Handle->IsOverAttached({C.X, C.Y}), C.Over);
}

INSTANTIATE_TEST_SUITE_P(Edges, HitTest,
                         ::testing::Values(HitCase{98, 320, true}, HitCase{97, 320, false}, HitCase{202, 320, true},
                                           HitCase{203, 320, false}, HitCase{150, 298, true},
                                           HitCase{150, 297, false}, HitCase{150, 341, true},
                                           HitCase{150, 342, false}, HitCase{150, 320, true}),
                         [](const auto& Info) {
                           return "X" + std::to_string(Info.param.X) + "_Y" + std::to_string(Info.param.Y);
                         });

TEST_F(HandlePaintTest, HitTestCoversEveryFrameButNotTheGapsBetween) {
  Handle->AttachControl(Place(new TShape(Form), Form, 10, 10, 50, 20));
  Handle->AttachControl(Place(new TShape(Form), Form, 100, 40, 30, 30));
  Handle->AttachControl(Place(new TShape(Form), Form, 40, 20, 10, 40));  // overlaps the first
  EXPECT_TRUE(Handle->IsOverAttached({61, 31}));
  EXPECT_TRUE(Handle->IsOverAttached({98, 38}));
  EXPECT_TRUE(Handle->IsOverAttached({45, 61}));
  EXPECT_FALSE(Handle->IsOverAttached({62, 20}));
  EXPECT_FALSE(Handle->IsOverAttached({80, 60}));
}

}  // namespace
}  // namespace handles::test
