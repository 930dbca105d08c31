// The handle's grab squares, read back pixel by pixel from the screen, and its hit
// test on the attached controls' frames.
#include <functional>
#include <string>
#include <vector>

#include "handle_fixture.h"
#include "handles/handle/InvertedFigure.h"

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

// A member moved or resized by code, not through the handle: the frame follows at
// once, as a fresh attach of the same controls frames them, and no square is left
// where it was (the screen is what a full repaint draws).
struct TFollowCase {
  const char* Name;
  TRect Second;     // a second member, or none
  TRect MovedTo;    // the new bounds of the member moved
  bool MoveSecond;  // the second member moves, else the first
  bool Locked;
  friend void PrintTo(const TFollowCase& C, std::ostream* Os) { *Os << C.Name; }
};

class FrameFollowsMembers : public HandlePaintTest, public ::testing::WithParamInterface<TFollowCase> {};

TEST_P(FrameFollowsMembers, AtOnceAndWithoutTrace) {
  const TFollowCase& C = GetParam();
  std::vector<TControl*> Members{Blank(420, 250, 101, 40)};
  if (!C.Second.IsEmpty()) Members.push_back(Blank(C.Second.Left, C.Second.Top, C.Second.Width(), C.Second.Height()));
  for (TControl* M : Members) Handle->AttachControl(M);
  Handle->SetLocked(C.Locked);
  Screen.Process();
  const TRect& To = C.MovedTo;
  Members[C.MoveSecond ? 1 : 0]->SetBounds(To.Left, To.Top, To.Width(), To.Height());
  Screen.Process();
  ExpectScreenClean();
  auto* Fresh = new TStretchHandle(Form);
  for (TControl* M : Members) Fresh->AttachControl(M);
  EXPECT_EQ(BoundsOf(*Handle), BoundsOf(*Fresh));
  EXPECT_EQ(Handle->Locked(), C.Locked);
  delete Fresh;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameFollowsMembers,
    ::testing::Values(TFollowCase{"Moved", {}, TRect::FromBounds(300, 300, 101, 40), false, false},
                      TFollowCase{"Resized", {}, TRect::FromBounds(420, 250, 61, 20), false, false},
                      TFollowCase{"MovedWhileLocked", {}, TRect::FromBounds(300, 300, 101, 40), false, true},
                      TFollowCase{"SecondMovedAwayWidens", TRect::FromBounds(600, 250, 20, 20),
                                  TRect::FromBounds(700, 380, 20, 20), true, false},
                      TFollowCase{"OuterMovedInNarrows", TRect::FromBounds(600, 250, 20, 20),
                                  TRect::FromBounds(450, 260, 20, 20), true, false},
                      TFollowCase{"InnerMovedWithinKeepsTheFrame", TRect::FromBounds(440, 260, 10, 10),
                                  TRect::FromBounds(470, 270, 10, 10), true, false},
                      TFollowCase{"InnerMovedOutWidens", TRect::FromBounds(440, 260, 10, 10),
                                  TRect::FromBounds(300, 200, 10, 10), true, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A member that code takes to another parent leaves the selection, and the handle stops
// listening to it: moved afterwards, once the handle is gone, it reports to nobody.
TEST_F(HandlePaintTest, AMemberTakenToAnotherParentIsNoLongerHeard) {
  TShape* A = Blank(420, 250, 101, 40);
  TShape* B = Blank(600, 250, 20, 20);
  Handle->AttachControl(A);
  Handle->AttachControl(B);
  auto* Elsewhere = new TPanel(Form);
  Elsewhere->SetBounds(20, 300, 200, 100);
  Elsewhere->SetParent(Form);
  B->SetParent(Elsewhere);
  EXPECT_EQ(Handle->AttachedControls(), std::vector<TControl*>{A});
  delete Handle;
  Handle = nullptr;
  B->SetBounds(10, 10, 20, 20);  // must not reach the destroyed handle
  A->SetBounds(400, 240, 101, 40);
  Screen.Process();
}

// A drag in progress when code moves a member up and to the left of the others,
// which re-frames the handle under the pointer: every member still lands moved by
// what the same travel gives without the interruption.
TEST_F(HandlePaintTest, AMemberMovedByCodeMidDragKeepsTheTravel) {
  Handle->SetSnapToGrid(false);
  TShape* A = Blank(420, 250, 101, 40);
  TShape* B = Blank(600, 250, 20, 20);
  Handle->AttachControl(A);
  Handle->AttachControl(B);
  Screen.Process();
  const auto DragBy = [this](int DX, int DY, const std::function<void()>& Midway) {
    const TPoint From = AtHandle(30, 20);
    Screen.MoveTo(From.X, From.Y);
    Screen.Press();
    Screen.MoveTo(From.X + 1, From.Y);
    Screen.MoveTo(From.X + DX, From.Y + DY);
    Midway();
    Screen.MoveTo(From.X + DX, From.Y + DY + 1);
    Screen.MoveTo(From.X + DX, From.Y + DY);
    Screen.Release();
  };
  const TRect A0 = A->BoundsRect();
  DragBy(20, 10, [] {});
  const TPoint Plain{A->Left() - A0.Left, A->Top() - A0.Top};
  ASSERT_NE(Plain, (TPoint{0, 0}));
  const TRect A1 = A->BoundsRect();
  DragBy(20, 10, [B] { B->SetBounds(380, 200, 20, 20); });
  EXPECT_EQ(A->BoundsRect(), A1.Offset(Plain.X, Plain.Y));
  EXPECT_EQ(B->BoundsRect(), TRect::FromBounds(380 + Plain.X, 200 + Plain.Y, 20, 20));
  ExpectScreenClean();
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

// A figure of the shared base: one dotted box.
class TBoxFigure final : public TScreenFigure {
 public:
  TBoxFigure(bool Registered, TRect R) : TScreenFigure(Registered), FRect(R) {}
  ~TBoxFigure() override { Erase(); }
  void Show() {
    Erase();
    Put();
  }

 private:
  void Invert() const override {
    TScreenDC DC;
    tk::DrawFocusRect(DC.Get(), FRect);
  }
  TRect FRect;
};

struct TFigureCase {
  const char* Name;
  bool Registered;
  bool ShownAfterRepaint;  // registered: put back after the paint; else painted over
};

class ScreenFigureTest : public HandleTest, public ::testing::WithParamInterface<TFigureCase> {};

TEST_P(ScreenFigureTest, ARepaintBeneathPutsBackOnlyARegisteredFigure) {
  const TFigureCase& C = GetParam();
  Screen.Process();
  const std::vector<std::uint32_t> Plain = Screen.Snapshot();
  TBoxFigure Box(C.Registered, Rect(100, 80, 300, 200));
  Box.Show();
  const std::vector<std::uint32_t> Drawn = Screen.Snapshot();
  ASSERT_GT(tk::test::DiffCount(Plain, Drawn), 0) << C.Name;
  // Shown again at the same place: taken off first, never drawn twice (which would
  // cancel it out).
  Box.Show();
  EXPECT_EQ(tk::test::DiffCount(Drawn, Screen.Snapshot()), 0) << C.Name;
  WindowSystem().Invalidate(Screen.Surface().BoundsRect());
  Screen.Process();
  EXPECT_EQ(tk::test::DiffCount(C.ShownAfterRepaint ? Drawn : Plain, Screen.Snapshot()), 0) << C.Name;
  EXPECT_TRUE(Box.Shown()) << C.Name;
  if (!C.Registered) return;  // the paint took its pixels; erasing would draw it again
  Box.Erase();
  EXPECT_FALSE(Box.Shown());
  EXPECT_EQ(tk::test::DiffCount(Plain, Screen.Snapshot()), 0) << C.Name;
}

INSTANTIATE_TEST_SUITE_P(Looks, ScreenFigureTest,
                         ::testing::Values(TFigureCase{"registered", true, true},
                                           TFigureCase{"unregistered", false, false}));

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
