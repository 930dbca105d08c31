// Pointer zones, cursors, dragging and resizing with the ghost frame on the screen,
// driven by injected mouse input.
//
// Sections: the worked examples, grid 8, zones and cursors, what does not drag,
// controls far out in the coordinate range.
#include <array>
#include <string>
#include <vector>

#include "handle_fixture.h"

namespace handles::test {
namespace {

class HandleDragTest : public HandleTest {
 protected:
  void UseGrid(int Step) {
    Handle->SetGridX(Step);
    Handle->SetGridY(Step);
  }

  // Press at handle point From (after a hover there, so the zone is picked), move
  // to To, release there.
  void DragHandle(TPoint From, TPoint To) {
    HoverHandle(From.X, From.Y);
    Screen.Press();
    const TPoint P = AtHandle(To.X, To.Y);
    Screen.MoveTo(P.X, P.Y);
    Screen.Release();
  }

  // Since Before, exactly the dotted outline of R (parent = screen coordinates here)
  // was inverted: every changed pixel lies on R's border and is the inverse of what it
  // was, and every side has changed pixels.
  void ExpectGhostAt(const std::vector<std::uint32_t>& Before, const TRect& R) {
    const std::vector<std::uint32_t> After = Screen.Snapshot();
    const int W = Screen.Surface().Width();
    std::array<int, 4> Sides{};
    int Stray = 0;
    for (std::size_t I = 0; I < After.size(); ++I) {
      if (After[I] == Before[I]) continue;
      const int X = static_cast<int>(I) % W, Y = static_cast<int>(I) / W;
      const bool Inside = R.Contains(TPoint{X, Y});
      const bool OnBorder = Inside && (X == R.Left || X == R.Right - 1 || Y == R.Top || Y == R.Bottom - 1);
      if (!OnBorder || After[I] != (Before[I] ^ 0xFFFFFFu)) {
        ++Stray;
        continue;
      }
      Sides[0] += X == R.Left;
      Sides[1] += X == R.Right - 1;
      Sides[2] += Y == R.Top;
      Sides[3] += Y == R.Bottom - 1;
    }
    EXPECT_EQ(Stray, 0) << "pixels changed off the ghost outline";
    for (int S : Sides) EXPECT_GT(S, 0) << "a side of the ghost is missing";
  }
};

// ---- the worked examples, grid 8

TEST_F(HandleDragTest, BottomRightResizeOfButton1) {
  Handle->AttachControl(Button1);
  ASSERT_EQ(BoundsOf(*Handle), (TControlBounds{214, 22, 94, 38}));
  HoverHandle(92, 36);
  EXPECT_EQ(Handle->DragZone(), zoneBottomRight);
  EXPECT_EQ(Screen.Cursor(), crSizeNWSE);
  Screen.Press();
  const auto Before = Screen.Snapshot();

  HoverHandle(50, 20);  // out of every zone: the default arrow, the ghost follows
  EXPECT_EQ(Screen.Cursor(), crDefault);
  EXPECT_FALSE(Handle->GhostRect().IsZero());

  HoverHandle(120, 50);
  EXPECT_EQ(Handle->GhostRect(), (TControlBounds{214, 22, 117, 45}));
  ExpectGhostAt(Before, Rect(216, 24, 328, 64));
  EXPECT_EQ(BoundsOf(*Button1), (TControlBounds{216, 24, 89, 33}));  // nothing moves yet

  Screen.Release();
  EXPECT_EQ(BoundsOf(*Button1), (TControlBounds{216, 24, 112, 40}));
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{214, 22, 117, 45}));
  EXPECT_TRUE(Handle->GhostRect().IsZero());
  EXPECT_FALSE(Handle->Dragging());
  EXPECT_EQ(Handle->Cursor(), crDefault);
  EXPECT_EQ(GetCapture(), NullWindow);
  EXPECT_TRUE(Handle->Focused());
  ExpectScreenClean();
}

struct MoveCase {
  const char* Name;
  int Grid;
  TPoint From;
  TPoint To;
  TControlBounds Label;  // Label1 starts at (8, 128, 44, 16), its handle at (6, 126, 49, 21)
};

class MoveDrag : public HandleDragTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveDrag, LandsWhereTheSnappedControlEdgeSays) {
  const MoveCase& C = GetParam();
  UseGrid(C.Grid);
  Handle->AttachControl(Label1);
  HoverHandle(C.From.X, C.From.Y);
  ASSERT_EQ(Handle->DragZone(), zoneMove);
  Screen.Press();
  const TPoint P = AtHandle(C.To.X, C.To.Y);
  Screen.MoveTo(P.X, P.Y);
  EXPECT_EQ(Screen.Cursor(), crDrag);
  Screen.Release();
  EXPECT_EQ(BoundsOf(*Label1), C.Label);
  EXPECT_EQ(BoundsOf(*Handle),
            (TControlBounds{C.Label.Left - 2, C.Label.Top - 2, C.Label.Width + 5, C.Label.Height + 5}));
  ExpectScreenClean();
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MoveDrag,
    ::testing::Values(MoveCase{"Grid8Diagonal", 8, {20, 10}, {37, 30}, {24, 144, 44, 16}},
                      MoveCase{"Grid8StraightDown", 8, {20, 10}, {20, 26}, {8, 144, 44, 16}},
                      MoveCase{"Grid8RightByOneStays", 8, {20, 10}, {21, 10}, {8, 128, 44, 16}},
                      MoveCase{"Grid8LeftByOneStepsBack", 8, {20, 10}, {19, 10}, {0, 128, 44, 16}},
                      MoveCase{"Grid1Right10", 1, {20, 10}, {30, 10}, {18, 128, 44, 16}},
                      // The pointer is held at the parent's left edge, the handle is not.
                      MoveCase{"Grid1PastLeftEdge", 1, {20, 10}, {-56, 10}, {-18, 128, 44, 16}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct ResizeCase {
  const char* Name;
  TPoint From;  // on Label1's handle, 49 x 21
  TPoint To;
  TControlBounds Label;
};

class ResizeDrag : public HandleDragTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeDrag, Grid1) {
  const ResizeCase& C = GetParam();
  UseGrid(1);
  Handle->AttachControl(Label1);
  DragHandle(C.From, C.To);
  EXPECT_EQ(BoundsOf(*Label1), C.Label);
  ExpectScreenClean();
}

INSTANTIATE_TEST_SUITE_P(
    Corners, ResizeDrag,
    ::testing::Values(
        ResizeCase{"BottomRightBy10_0", {47, 19}, {57, 19}, {8, 128, 54, 16}},
        // Past the opposite corner: the handle keeps 5 x 5, the control ends 0 x 0.
        ResizeCase{"BottomRightPastTopLeft", {47, 19}, {-10, -10}, {8, 128, 0, 0}},
        ResizeCase{"TopLeftPastBottomRight", {1, 1}, {80, 40}, {87, 167, 0, 0}},
        ResizeCase{"LeftEdgeKeepsRightEdge", {1, 10}, {11, 10}, {18, 128, 34, 16}},
        ResizeCase{"TopEdge", {24, 1}, {24, 6}, {8, 133, 44, 11}},
        ResizeCase{"BottomEdge", {24, 19}, {24, 29}, {8, 128, 44, 26}},
        ResizeCase{"RightEdge", {47, 10}, {40, 10}, {8, 128, 37, 16}},
        ResizeCase{"TopRight", {47, 1}, {57, 11}, {8, 138, 54, 6}},
        ResizeCase{"BottomLeft", {1, 19}, {11, 29}, {18, 128, 34, 26}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(HandleDragTest, SeveralControlsMoveTogetherUnderTheDragCursor) {
  Handle->AttachControl(Label1);
  Handle->AttachControl(Shape1);
  HoverHandle(1, 1);  // a corner, but with two controls there are no zones
  EXPECT_EQ(Handle->DragZone(), zoneMove);
  EXPECT_EQ(Screen.Cursor(), crDefault);
  Screen.Press();
  HoverHandle(18, 21);
  EXPECT_EQ(Screen.Cursor(), crDrag);
  Screen.Release();
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{24, 144, 44, 16}));
  EXPECT_EQ(BoundsOf(*Shape1), (TControlBounds{96, 240, 169, 41}));
  ExpectScreenClean();
}

// ---- zones and cursors

struct ZoneCase {
  int Width;  // of the handle; the control is 5 less
  int Height;
  int X;
  int Y;
  TDragZone Zone;
  TCursor Cursor;
};

class Zones : public HandleDragTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(Zones, HoverPicksZoneAndCursor) {
  const ZoneCase& C = GetParam();
  Handle->AttachControl(Place(new TShape(Form), Form, 450, 250, C.Width - 5, C.Height - 5));
  HoverHandle(C.X, C.Y);
  EXPECT_EQ(Handle->DragZone(), C.Zone);
  EXPECT_EQ(Handle->Cursor(), C.Cursor);
  EXPECT_EQ(Screen.Cursor(), C.Cursor);
  EXPECT_EQ(GetCapture(), NullWindow);  // the hover ended the capture from attaching
}

INSTANTIATE_TEST_SUITE_P(
    Table, Zones,
    ::testing::Values(
        ZoneCase{94, 38, 0, 0, zoneTopLeft, crSizeNWSE}, ZoneCase{94, 38, 4, 4, zoneTopLeft, crSizeNWSE},
        ZoneCase{94, 38, 5, 5, zoneMove, crDefault}, ZoneCase{94, 38, 93, 37, zoneBottomRight, crSizeNWSE},
        ZoneCase{94, 38, 90, 34, zoneBottomRight, crSizeNWSE}, ZoneCase{94, 38, 89, 37, zoneMove, crDefault},
        ZoneCase{94, 38, 93, 0, zoneTopRight, crSizeNESW}, ZoneCase{94, 38, 0, 37, zoneBottomLeft, crSizeNESW},
        ZoneCase{94, 38, 43, 0, zoneMove, crDefault}, ZoneCase{94, 38, 45, 0, zoneTop, crSizeNS},
        // The first column of the top square and the first row of the left one, which
        // the table's middle bands alone miss, are the square's.
        ZoneCase{94, 38, 44, 0, zoneTop, crSizeNS}, ZoneCase{94, 38, 0, 16, zoneLeft, crSizeWE},
        ZoneCase{94, 38, 49, 4, zoneTop, crSizeNS}, ZoneCase{94, 38, 50, 0, zoneMove, crDefault},
        ZoneCase{94, 38, 47, 37, zoneBottom, crSizeNS}, ZoneCase{94, 38, 0, 17, zoneLeft, crSizeWE},
        ZoneCase{94, 38, 0, 21, zoneLeft, crSizeWE}, ZoneCase{94, 38, 0, 15, zoneMove, crDefault},
        ZoneCase{94, 38, 0, 22, zoneMove, crDefault}, ZoneCase{94, 38, 93, 19, zoneRight, crSizeWE},
        ZoneCase{95, 38, 45, 0, zoneTop, crSizeNS}, ZoneCase{95, 38, 50, 0, zoneTop, crSizeNS},
        ZoneCase{95, 38, 51, 0, zoneMove, crDefault}, ZoneCase{95, 38, 44, 0, zoneMove, crDefault},
        // A 5 x 5 handle: the latest matching row wins.
        ZoneCase{5, 5, 0, 0, zoneLeft, crSizeWE}, ZoneCase{5, 5, 0, 4, zoneLeft, crSizeWE},
        ZoneCase{5, 5, 1, 0, zoneRight, crSizeWE}, ZoneCase{5, 5, 4, 4, zoneRight, crSizeWE}),
    [](const auto& Info) {
      const ZoneCase& C = Info.param;
      return "W" + std::to_string(C.Width) + "_X" + std::to_string(C.X) + "_Y" + std::to_string(C.Y);
    });

TEST_F(HandleDragTest, LockedShowsNoDropEverywhere) {
  Handle->AttachControl(Button1);
  Handle->SetLocked(true);
  for (const TPoint P : {TPoint{92, 36}, TPoint{0, 0}, TPoint{40, 20}, TPoint{47, 0}}) {
    HoverHandle(P.X, P.Y);
    EXPECT_EQ(Screen.Cursor(), crNoDrop);
  }
}

// ---- what does not drag

TEST_F(HandleDragTest, PressAndReleaseWithoutMovingChangesNothing) {
  Handle->AttachControl(Label1);  // grid 8: a SetBounds here would snap Label1 away
  HoverHandle(20, 10);
  Panel1->SetFocus();
  const int Paints = WindowSystem().PaintCount();
  Screen.Press();
  Screen.Release();
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{8, 128, 44, 16}));
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{6, 126, 49, 21}));
  EXPECT_GT(WindowSystem().PaintCount(), Paints);
  EXPECT_TRUE(Handle->Focused());
  EXPECT_FALSE(Handle->Dragging());
  EXPECT_EQ(Handle->Cursor(), crDefault);
  ExpectScreenClean();
}

// A press the handle keeps (on a member) takes its release with it: the control
// beneath never hears half a click. One that misses the members is passed on whole,
// with the buttons still held.
TEST_F(HandleDragTest, LockedPressStartsNothingAndItsReleaseStaysWithIt) {
  bool MouseDownFired = false, MouseUpFired = false;
  Handle->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { MouseDownFired = true; };
  Handle->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { MouseUpFired = true; };
  Handle->AttachControl(Button1);
  Handle->SetLocked(true);
  HoverHandle(40, 20);
  ClearLogs();
  const auto Before = Screen.Snapshot();
  Screen.Press();
  EXPECT_TRUE(MouseDownFired);
  EXPECT_TRUE(Button1->Log.empty());  // the press is not passed on
  HoverHandle(70, 30);
  EXPECT_FALSE(Handle->Dragging());
  EXPECT_TRUE(Handle->GhostRect().IsZero());
  EXPECT_EQ(tk::test::DiffCount(Before, Screen.Snapshot()), 0);
  Screen.Release();
  EXPECT_TRUE(MouseUpFired);
  EXPECT_TRUE(Button1->Log.empty());  // nor is its release
  EXPECT_EQ(BoundsOf(*Button1), (TControlBounds{216, 24, 89, 33}));
}

TEST_F(HandleDragTest, OtherButtonDuringALeftDragStaysOnAMemberAndIsPassedOnElsewhere) {
  UseGrid(1);
  Handle->AttachControl(Button1);
  HoverHandle(40, 20);
  Screen.Press();
  HoverHandle(60, 30);
  ClearLogs();
  Screen.Press(TMouseButton::mbRight);
  Screen.Release(TMouseButton::mbRight);
  EXPECT_TRUE(Button1->Log.empty());
  EXPECT_TRUE(Form->Log.empty());
  // The handle's last column lies on no member: both halves go to the form, with the
  // left button still held for the drag.
  HoverHandle(93, 30);
  Screen.Press(TMouseButton::mbRight);
  Screen.Release(TMouseButton::mbRight);
  EXPECT_EQ(Form->Log, (std::vector<TLoggedMessage>{{WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 307, 52},
                                                    {WM_RBUTTONUP, MK_LBUTTON, 307, 52}}));
  EXPECT_TRUE(Handle->Dragging());
  EXPECT_FALSE(Handle->GhostRect().IsZero());
  HoverHandle(60, 30);
  Screen.Release();
  EXPECT_EQ(BoundsOf(*Button1), (TControlBounds{236, 34, 89, 33}));
  ExpectScreenClean();
}

// The press that selects a control leaves the handle holding the pointer: the first
// move starts a move drag wherever the pointer is (even on a corner), the second one
// shows the first ghost.
TEST_F(HandleDragTest, DragStartedByTheSelectingPress) {
  SelectOnPress(Label1);
  Screen.PressAt(51, 143);  // Label1's bottom-right corner
  ASSERT_EQ(Handle->AttachedControls(), std::vector<TControl*>{Label1});
  const auto Before = Screen.Snapshot();

  Screen.MoveTo(52, 144);
  EXPECT_TRUE(Handle->Dragging());
  EXPECT_EQ(Handle->DragOrigin(), (TPoint{46, 18}));
  EXPECT_TRUE(Handle->GhostRect().IsZero());
  EXPECT_EQ(tk::test::DiffCount(Before, Screen.Snapshot()), 0);

  Screen.MoveTo(70, 160);
  EXPECT_EQ(Handle->GhostRect(), (TControlBounds{22, 142, 49, 21}));
  ExpectGhostAt(Before, Rect(24, 144, 68, 160));

  Screen.Release();
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{24, 144, 44, 16}));
  ExpectScreenClean();
}

TEST_F(HandleDragTest, PressOnTheLastColumnIsPassedOnDespiteTheSizingCursor) {
  Handle->AttachControl(Button1);
  HoverHandle(93, 20);
  EXPECT_EQ(Screen.Cursor(), crSizeWE);
  ClearLogs();
  Screen.Press();
  EXPECT_FALSE(Handle->Dragging());
  EXPECT_EQ(Form->Log, (std::vector<TLoggedMessage>{{WM_LBUTTONDOWN, MK_LBUTTON, 307, 42}}));
  EXPECT_EQ(Handle->Cursor(), crDefault);
}

// ---- controls far out in the coordinate range
//
// A control may stand anywhere in the 32-bit range; mouse points relative to it must
// not be cut to 16 bits on their way. Each control is placed in a host panel so that
// its square at the form's (470, 270)-(530, 330) shows: with a negative offset the
// control is wide and reaches in from far left and above, with a positive one the host
// reaches in from far left and above. Grid 8: the handle's edge V - 2 carried by 40
// lands at Snap(V + 38) - 2 (truncating toward zero), the control 2 further in.

struct TFarCase {
  const char* Name;
  int At;       // the control's Left and Top in its host
  int Landing;  // its Left and Top after a drag by (40, 40)
  bool Windowed;
  friend void PrintTo(const TFarCase& C, std::ostream* Os) { *Os << C.Name; }
};

class FarDrag : public HandleDragTest, public ::testing::WithParamInterface<TFarCase> {};

TEST_P(FarDrag, PressSelectsAndDragMovesByTheSnappedTravel) {
  const TFarCase& C = GetParam();
  const int V = C.At;
  auto* Host = new TPanel(Form);
  if (V < 0)
    Host->SetBounds(450, 250, 300, 170);
  else
    Host->SetBounds(470 - V, 270 - V, V + 280, V + 150);
  Host->SetParent(Form);
  const int Size = V < 0 ? 80 - V : 60;
  TControl* Ctl = C.Windowed ? static_cast<TControl*>(new TEdit(Form)) : new TLabel(Form);
  Place(Ctl, Host, V, V, Size, Size);
  SelectOnPress(Ctl);
  Screen.Process();
  ASSERT_EQ(Ctl->SurfaceOrigin(), V < 0 ? (TPoint{450 + V, 250 + V}) : (TPoint{470, 270}));

  std::vector<std::pair<int, TControlBounds>> Others;  // by creation index
  const auto ControlAt = [this](int I) { return dynamic_cast<TControl*>(Form->Components(I)); };
  for (int I = 0; I < Form->ComponentCount(); ++I)
    if (TControl* O = ControlAt(I); O && O != Ctl && O != Handle) Others.emplace_back(I, BoundsOf(*O));

  Screen.PressAt(500, 300);
  ASSERT_EQ(Handle->AttachedControls(), std::vector<TControl*>{Ctl});
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{V - 2, V - 2, Size + 5, Size + 5}));
  Screen.MoveTo(500, 300);  // the drag starts here
  // In the handle's client coordinates, far beyond 16 bits when the control reaches in.
  const int Origin = V < 0 ? 52 - V : 32;
  EXPECT_EQ(Handle->DragOrigin(), (TPoint{Origin, Origin}));
  Screen.MoveTo(520, 320);
  Screen.MoveTo(540, 340);
  Screen.Release();

  EXPECT_EQ(BoundsOf(*Ctl), (TControlBounds{C.Landing, C.Landing, Size, Size}));
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{C.Landing - 2, C.Landing - 2, Size + 5, Size + 5}));
  for (const auto& [I, Bounds] : Others) EXPECT_EQ(BoundsOf(*ControlAt(I)), Bounds) << "component " << I << " moved";
  EXPECT_FALSE(Handle->Dragging());
  ExpectScreenClean();
}

INSTANTIATE_TEST_SUITE_P(
    Far, FarDrag,
    ::testing::Values(TFarCase{"LabelAtMinus40000", -40000, -39960, false},
                      TFarCase{"LabelAtMinus32769", -32769, -32728, false},
                      TFarCase{"LabelAt32768", 32768, 32808, false},
                      TFarCase{"LabelAt40000", 40000, 40040, false},
                      TFarCase{"EditAtMinus40000", -40000, -39960, true},
                      TFarCase{"EditAtMinus32769", -32769, -32728, true},
                      TFarCase{"EditAt32768", 32768, 32808, true},
                      TFarCase{"EditAt40000", 40000, 40040, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A press that misses the selection is passed on with its point whole: here it lands
// 40,000 pixels into the host, on an unselected label under the handle's window.
TEST_F(HandleDragTest, PassedOnPressFarOutReachesTheLabelBeneath) {
  constexpr int V = 40000;
  auto* Host = Place(new TPanel(Form), Form, 470 - V, 270 - V, V + 280, V + 150);
  auto* A = Place(new TLabel(Form), Host, V, V, 20, 20);
  auto* B = Place(new TLabel(Form), Host, V + 40, V, 20, 20);
  auto* Beneath = Place(new TLogging<TLabel>(Form), Host, V + 25, V + 5, 10, 10);
  std::vector<TPoint> Pressed;
  Beneath->OnMouseDown = [&](TObject*, TMouseButton, TShiftState Shift, int X, int Y) {
    EXPECT_EQ(Shift, TShiftState(ssLeft));
    Pressed.push_back({X, Y});
  };
  Handle->AttachControl(A);
  Handle->AttachControl(B);
  Screen.Process();
  ASSERT_EQ(Handle->Parent(), Host);

  Screen.PressAt(500, 280);  // host point (V + 30, V + 10)
  EXPECT_EQ(Pressed, (std::vector<TPoint>{TPoint{5, 5}}));
  EXPECT_EQ(Beneath->Log, (std::vector<TLoggedMessage>{{WM_LBUTTONDOWN, MK_LBUTTON, 5, 5}}));
  Screen.Release();
  EXPECT_EQ(BoundsOf(*A), (TControlBounds{V, V, 20, 20}));
  EXPECT_EQ(BoundsOf(*B), (TControlBounds{V + 40, V, 20, 20}));
}

}  // namespace
}  // namespace handles::test
