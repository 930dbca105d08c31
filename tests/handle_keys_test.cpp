// Keyboard nudging and resizing on the focused handle, and presses and releases that
// miss the selection being passed on to the control beneath or to the parent.
//
// Sections: the keys (a table of key and effect, then the focused handle's cases and
// members of negative size), pass-through (what is passed on, with which state, at the
// edges).
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "handle_fixture.h"

namespace handles::test {
namespace {

constexpr int IntMin = std::numeric_limits<int>::min();
constexpr TShiftState Ctrl = ssCtrl;
constexpr TShiftState Shift = ssShift;
constexpr TShiftState CtrlShift = ssCtrl | ssShift;

class HandleKeysTest : public HandleTest {
 protected:
  void RecordKeys() {
    Handle->OnKeyDown = [this](TObject*, std::uint16_t& Key, TShiftState) { KeysSeen.push_back(Key); };
  }
  std::vector<std::uint16_t> KeysSeen;
};

struct KeyCase {
  const char* Name;
  TShiftState Modifiers;
  std::uint16_t Key;
  TControlBounds Label;  // Label1 starts at (8, 128, 44, 16)
};

class KeyTable : public HandleKeysTest, public ::testing::WithParamInterface<KeyCase> {};

// Exactly one pixel per step, whatever the grid (the fixture snaps to 8); Control moves
// first, then Shift resizes from the moved bounds.
TEST_P(KeyTable, OnePixelStepsCarriedToTheControl) {
  const KeyCase& C = GetParam();
  RecordKeys();
  Handle->AttachControl(Label1);
  ASSERT_TRUE(Handle->Focused());
  Screen.Chord(C.Modifiers, C.Key);
  EXPECT_EQ(BoundsOf(*Label1), C.Label);
  EXPECT_EQ(BoundsOf(*Handle),
            (TControlBounds{C.Label.Left - 2, C.Label.Top - 2, C.Label.Width + 5, C.Label.Height + 5}));
  EXPECT_TRUE(Handle->Focused());  // arrows are the handle's, they do not move the focus
  ASSERT_FALSE(KeysSeen.empty());
  EXPECT_EQ(KeysSeen.back(), C.Key);  // passed on unchanged
}

INSTANTIATE_TEST_SUITE_P(
    Chords, KeyTable,
    ::testing::Values(KeyCase{"CtrlLeft", ssCtrl, VK_LEFT, {7, 128, 44, 16}},
                      KeyCase{"CtrlUp", ssCtrl, VK_UP, {8, 127, 44, 16}},
                      KeyCase{"CtrlRight", ssCtrl, VK_RIGHT, {9, 128, 44, 16}},
                      KeyCase{"CtrlDown", ssCtrl, VK_DOWN, {8, 129, 44, 16}},
                      KeyCase{"ShiftLeft", ssShift, VK_LEFT, {8, 128, 43, 16}},
                      KeyCase{"ShiftUp", ssShift, VK_UP, {8, 128, 44, 15}},
                      KeyCase{"ShiftRight", ssShift, VK_RIGHT, {8, 128, 45, 16}},
                      KeyCase{"ShiftDown", ssShift, VK_DOWN, {8, 128, 44, 17}},
                      KeyCase{"CtrlShiftLeft", CtrlShift, VK_LEFT, {7, 128, 43, 16}},
                      KeyCase{"CtrlShiftRight", CtrlShift, VK_RIGHT, {9, 128, 45, 16}},
                      KeyCase{"CtrlShiftUp", CtrlShift, VK_UP, {8, 127, 44, 15}},
                      KeyCase{"CtrlShiftDown", CtrlShift, VK_DOWN, {8, 129, 44, 17}},
                      KeyCase{"PlainLeft", {}, VK_LEFT, {8, 128, 44, 16}},
                      KeyCase{"PlainDown", {}, VK_DOWN, {8, 128, 44, 16}},
                      KeyCase{"CtrlHome", ssCtrl, VK_HOME, {8, 128, 44, 16}},
                      KeyCase{"ShiftA", ssShift, 'A', {8, 128, 44, 16}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(HandleKeysTest, ShiftLeftNarrowsEveryMemberKeepingLeftEdges) {
  Shape1->SetBounds(80, 224, 20, 41);
  Handle->AttachControl(Shape1);
  Screen.Chord(ssShift, VK_LEFT);
  EXPECT_EQ(Shape1->Width(), 19);
  EXPECT_EQ(Handle->Width(), 24);

  Handle->AttachControl(Label1);
  Screen.Chord(ssCtrl, VK_RIGHT);
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{9, 128, 44, 16}));
  EXPECT_EQ(BoundsOf(*Shape1), (TControlBounds{81, 224, 19, 41}));
}

TEST_F(HandleKeysTest, RepeatedCtrlLeftGoesPastTheParentEdge) {
  Handle->AttachControl(Label1);
  for (int I = 0; I < 10; ++I) Screen.Chord(ssCtrl, VK_LEFT);
  EXPECT_EQ(Label1->Left(), -2);
  EXPECT_EQ(Handle->Left(), -4);
}

TEST_F(HandleKeysTest, LockedKeysChangeNothingButStillInvalidateAndReachOnKeyDown) {
  RecordKeys();
  Handle->AttachControl(Label1);
  Handle->SetLocked(true);
  Screen.Hold(ssCtrl, true);
  const int Paints = WindowSystem().PaintCount();
  Screen.KeyDown(VK_RIGHT);
  EXPECT_GT(WindowSystem().PaintCount(), Paints);  // the handle was invalidated
  Screen.KeyUp(VK_RIGHT);
  Screen.Hold(ssCtrl, false);
  Screen.Chord(ssShift, VK_DOWN);
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{8, 128, 44, 16}));
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{6, 126, 49, 21}));
  EXPECT_EQ(std::count(KeysSeen.begin(), KeysSeen.end(), VK_RIGHT), 1);
  EXPECT_EQ(std::count(KeysSeen.begin(), KeysSeen.end(), VK_DOWN), 1);
}

// Keyboard resizing stops where a member would go below zero; the whole selection
// stops together, so the members keep their relative sizes.
TEST_F(HandleKeysTest, ShrinkingStopsAtZeroForTheWholeSelection) {
  RecordKeys();
  Shape1->SetBounds(80, 224, 1, 2);
  Handle->AttachControl(Shape1);
  Handle->AttachControl(Label1);
  for (int I = 0; I < 3; ++I) Screen.Chord(ssShift, VK_LEFT);
  for (int I = 0; I < 4; ++I) Screen.Chord(ssShift, VK_UP);
  EXPECT_EQ(BoundsOf(*Shape1), (TControlBounds{80, 224, 0, 0}));
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{8, 128, 43, 14}));
  EXPECT_EQ(KeysSeen.size(), 7u + 7u);  // every step reached OnKeyDown (Shift's own key too)
  Screen.Chord(ssShift, VK_RIGHT);
  EXPECT_EQ(Shape1->Width(), 1);
}

// A member already narrower or shorter than zero (set from code) does not hold the
// selection back: only a step that would shrink a size below zero is refused.
struct NegativeMemberCase {
  const char* Name;
  TShiftState Modifiers;
  std::uint16_t Key;
  TControlBounds Shape;  // Shape1 starts at (80, 224, -5, -3)
  TControlBounds Label;  // Label1 starts at (8, 128, 44, 16)
};

class NegativeMemberTable : public HandleKeysTest, public ::testing::WithParamInterface<NegativeMemberCase> {};

TEST_P(NegativeMemberTable, OnlyShrinkingBelowZeroIsRefused) {
  const NegativeMemberCase& C = GetParam();
  RecordKeys();
  Shape1->SetBounds(80, 224, -5, -3);
  Handle->AttachControl(Shape1);
  Handle->AttachControl(Label1);
  const TControlBounds Before = BoundsOf(*Handle);
  Screen.Chord(C.Modifiers, C.Key);
  EXPECT_EQ(BoundsOf(*Shape1), C.Shape);
  EXPECT_EQ(BoundsOf(*Label1), C.Label);
  // The handle took every step its members took.
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{Before.Left + C.Label.Left - 8, Before.Top + C.Label.Top - 128,
                                               Before.Width + C.Label.Width - 44,
                                               Before.Height + C.Label.Height - 16}));
  ASSERT_FALSE(KeysSeen.empty());
  EXPECT_EQ(KeysSeen.back(), C.Key);
}

INSTANTIATE_TEST_SUITE_P(
    Chords, NegativeMemberTable,
    ::testing::Values(
        NegativeMemberCase{"CtrlRight", Ctrl, VK_RIGHT, {81, 224, -5, -3}, {9, 128, 44, 16}},
        NegativeMemberCase{"CtrlLeft", Ctrl, VK_LEFT, {79, 224, -5, -3}, {7, 128, 44, 16}},
        NegativeMemberCase{"CtrlUp", Ctrl, VK_UP, {80, 223, -5, -3}, {8, 127, 44, 16}},
        NegativeMemberCase{"CtrlDown", Ctrl, VK_DOWN, {80, 225, -5, -3}, {8, 129, 44, 16}},
        NegativeMemberCase{"ShiftRightGrows", Shift, VK_RIGHT, {80, 224, -4, -3}, {8, 128, 45, 16}},
        NegativeMemberCase{"ShiftDownGrows", Shift, VK_DOWN, {80, 224, -5, -2}, {8, 128, 44, 17}},
        NegativeMemberCase{"ShiftLeftRefused", Shift, VK_LEFT, {80, 224, -5, -3}, {8, 128, 44, 16}},
        NegativeMemberCase{"ShiftUpRefused", Shift, VK_UP, {80, 224, -5, -3}, {8, 128, 44, 16}},
        NegativeMemberCase{"CtrlShiftRight", CtrlShift, VK_RIGHT, {81, 224, -4, -3}, {9, 128, 45, 16}},
        NegativeMemberCase{"CtrlShiftLeftMovesOnly", CtrlShift, VK_LEFT, {79, 224, -5, -3}, {7, 128, 44, 16}},
        NegativeMemberCase{"CtrlShiftUpMovesOnly", CtrlShift, VK_UP, {80, 223, -5, -3}, {8, 127, 44, 16}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// At exactly zero a member may grow again, but not shrink.
TEST_F(HandleKeysTest, AMemberAtZeroGrowsButDoesNotShrink) {
  Shape1->SetBounds(80, 224, 0, 0);
  Handle->AttachControl(Shape1);
  Handle->AttachControl(Label1);
  Screen.Chord(Shift, VK_LEFT);
  Screen.Chord(Shift, VK_UP);
  EXPECT_EQ(BoundsOf(*Shape1), (TControlBounds{80, 224, 0, 0}));
  Screen.Chord(Shift, VK_RIGHT);
  Screen.Chord(Shift, VK_DOWN);
  EXPECT_EQ(BoundsOf(*Shape1), (TControlBounds{80, 224, 1, 1}));
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{8, 128, 45, 17}));
}

TEST_F(HandleKeysTest, SaturatesAtTheEndOfTheCoordinateRange) {
  Shape1->SetBounds(IntMin + 2, 224, 10, 10);
  Handle->AttachControl(Shape1);
  ASSERT_EQ(Handle->Left(), IntMin);
  Screen.Chord(ssCtrl, VK_LEFT);
  EXPECT_EQ(Handle->Left(), IntMin);
  EXPECT_EQ(Shape1->Left(), IntMin + 2);
}

// ---- pass-through

class PassThroughTest : public HandleKeysTest {
 protected:
  // Label1 and Button1 selected: the handle spans (6, 22)-(308, 147) and covers part
  // of Panel1, which is not selected.
  void SelectLabelAndButton() {
    Handle->AttachControl(Label1);
    Handle->AttachControl(Button1);
    ASSERT_EQ(BoundsOf(*Handle), (TControlBounds{6, 22, 302, 125}));
    Screen.MoveTo(0, 0);  // a hover: the capture from attaching ends
    ClearLogs();
  }
  bool HandleMouseDownFired = false;
  void WatchHandle() {
    Handle->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { HandleMouseDownFired = true; };
  }
};

TEST_F(PassThroughTest, RightPressOverAnUnselectedWindowReachesIt) {
  SelectLabelAndButton();
  WatchHandle();
  Screen.PressAt(250, 120, TMouseButton::mbRight);
  EXPECT_EQ(Panel1->Log, (std::vector<TLoggedMessage>{{WM_RBUTTONDOWN, MK_RBUTTON, 34, 32}}));
  EXPECT_TRUE(Form->Log.empty());
  EXPECT_FALSE(HandleMouseDownFired);
  Screen.Release(TMouseButton::mbRight);
  EXPECT_EQ(Panel1->Log.back(), (TLoggedMessage{WM_RBUTTONUP, 0, 34, 32}));
}

TEST_F(PassThroughTest, PressOverALabelGoesToTheParentWhichHandsItOn) {
  Label1->SetBounds(100, 100, 44, 16);
  SelectOnPress(Label1);
  Handle->AttachControl(Button1);
  Handle->AttachControl(Shape1);
  Screen.MoveTo(0, 0);
  ClearLogs();
  Screen.PressAt(110, 105);
  EXPECT_EQ(Form->Log, (std::vector<TLoggedMessage>{{WM_LBUTTONDOWN, MK_LBUTTON, 110, 105}}));
  EXPECT_EQ(Label1->Log, (std::vector<TLoggedMessage>{{WM_LBUTTONDOWN, MK_LBUTTON, 10, 5}}));
  // The label's handler selected it through the passed-on press.
  EXPECT_EQ(Handle->AttachedControls(), std::vector<TControl*>{Label1});
}

// A press passed on arrives as the window system decoded it for the original event:
// the modifiers held, the button pressed, and the key word that says the same.
struct TForwardCase {
  const char* Name;
  std::vector<TShiftFlag> Held;
  TMouseButton Button;
  TShiftState Expected;
  WPARAM ExpectedKeys;
};

class ForwardedState : public PassThroughTest, public ::testing::WithParamInterface<TForwardCase> {};

TEST_P(ForwardedState, APassedOnPressKeepsItsModifiersAndButtons) {
  const TForwardCase& C = GetParam();
  SelectLabelAndButton();
  std::vector<TShiftState> Seen;
  Panel1->OnMouseDown = [&](TObject*, TMouseButton, TShiftState S, int, int) { Seen.push_back(S); };
  for (TShiftFlag F : C.Held) Screen.Hold(F, true);
  Screen.PressAt(250, 120, C.Button);  // over Panel1, under the handle's window
  for (TShiftFlag F : C.Held) Screen.Hold(F, false);
  Screen.Release(C.Button);
  EXPECT_EQ(Seen, std::vector<TShiftState>{C.Expected});
  ASSERT_FALSE(Panel1->Log.empty());
  EXPECT_EQ(Panel1->Log.front().WParam, C.ExpectedKeys);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForwardedState,
    ::testing::Values(
        TForwardCase{"ShiftLeft", {ssShift}, TMouseButton::mbLeft, ssShift | ssLeft, MK_SHIFT | MK_LBUTTON},
        TForwardCase{"CtrlLeft", {ssCtrl}, TMouseButton::mbLeft, ssCtrl | ssLeft, MK_CONTROL | MK_LBUTTON},
        TForwardCase{"ShiftCtrlRight", {ssShift, ssCtrl}, TMouseButton::mbRight,
                     TShiftState(ssShift) | ssCtrl | ssRight, MK_SHIFT | MK_CONTROL | MK_RBUTTON},
        TForwardCase{"AltMiddle", {ssAlt}, TMouseButton::mbMiddle, ssAlt | ssMiddle, MK_MBUTTON}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The handle's keys follow the shift state it is given, as every key handler's do.
class TKeyedHandle : public TStretchHandle {
 public:
  using TStretchHandle::TStretchHandle;
  using TStretchHandle::KeyDown;
};

TEST_F(PassThroughTest, TheHandlesKeysFollowTheShiftStateItIsGiven) {
  auto* Keyed = new TKeyedHandle(Form);
  Keyed->SetParent(Form);
  Keyed->AttachControl(Label1);
  Screen.Process();
  const TControlBounds Start = BoundsOf(*Label1);
  ASSERT_EQ(WindowSystem().ShiftState(), TShiftState());  // nothing held live
  std::uint16_t Key = VK_RIGHT;
  Keyed->KeyDown(Key, ssCtrl);
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{Start.Left + 1, Start.Top, Start.Width, Start.Height}));
  Key = VK_DOWN;
  Keyed->KeyDown(Key, ssShift);
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{Start.Left + 1, Start.Top, Start.Width, Start.Height + 1}));
  // Held live but not given: nothing moves.
  Screen.Hold(ssCtrl, true);
  Key = VK_LEFT;
  Keyed->KeyDown(Key, TShiftState());
  Screen.Hold(ssCtrl, false);
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{Start.Left + 1, Start.Top, Start.Width, Start.Height + 1}));
}

struct EdgeCase {
  int X;
  int Y;
  bool ToPanel;
};

class PassThroughEdges : public PassThroughTest, public ::testing::WithParamInterface<EdgeCase> {};

// Panel1 spans x 216..400 and y 88..200; the handle here spans (214, 22)-(433, 163).
TEST_P(PassThroughEdges, SiblingRectangleExcludesRightAndBottomEdges) {
  const EdgeCase C = GetParam();
  Handle->AttachControl(Button1);
  Handle->AttachControl(Place(new TShape(Form), Form, 420, 150, 10, 10));
  Screen.MoveTo(0, 0);
  ClearLogs();
  Screen.PressAt(C.X, C.Y);
  const TLoggedMessage ToForm{WM_LBUTTONDOWN, MK_LBUTTON, C.X, C.Y};
  const TLoggedMessage ToPanel{WM_LBUTTONDOWN, MK_LBUTTON, C.X - 216, C.Y - 88};
  EXPECT_EQ(Panel1->Log, C.ToPanel ? std::vector<TLoggedMessage>{ToPanel} : std::vector<TLoggedMessage>{});
  EXPECT_EQ(Form->Log, C.ToPanel ? std::vector<TLoggedMessage>{} : std::vector<TLoggedMessage>{ToForm});
}

INSTANTIATE_TEST_SUITE_P(Edges, PassThroughEdges,
                         ::testing::Values(EdgeCase{216, 120, true}, EdgeCase{215, 120, false},
                                           EdgeCase{400, 120, true}, EdgeCase{401, 120, false},
                                           EdgeCase{300, 88, true}, EdgeCase{300, 87, false},
                                           EdgeCase{250, 162, true}),
                         [](const auto& Info) {
                           return "X" + std::to_string(Info.param.X) + "_Y" + std::to_string(Info.param.Y);
                         });

TEST_F(PassThroughTest, OverlappingSiblingsTheBackMostWins) {
  auto* Back = Place(new TLogging<TPanel>(Form), Form, 450, 300, 100, 60);
  auto* Front = Place(new TLogging<TPanel>(Form), Form, 500, 320, 100, 60);
  Handle->AttachControl(Place(new TShape(Form), Form, 440, 290, 5, 5));
  Handle->AttachControl(Place(new TShape(Form), Form, 620, 390, 5, 5));
  Screen.MoveTo(0, 0);
  Screen.PressAt(520, 340);
  EXPECT_EQ(Back->Log, (std::vector<TLoggedMessage>{{WM_LBUTTONDOWN, MK_LBUTTON, 70, 40}}));
  EXPECT_TRUE(Front->Log.empty());
}

TEST_F(PassThroughTest, ANestedControlSelectsItsWindowedSibling) {
  SelectLabelAndButton();
  Edit1->SetBounds(16, 20, 121, 24);  // inside Panel1, under the handle
  Screen.PressAt(240, 115);
  EXPECT_EQ(Panel1->Log, (std::vector<TLoggedMessage>{{WM_LBUTTONDOWN, MK_LBUTTON, 24, 27}}));
}

// While the handle holds the capture a press can lie outside every window; the point
// reaches the parent packed as two signed 16-bit halves.
TEST_F(PassThroughTest, NegativePointsArePackedAsSigned16Bit) {
  Handle->AttachControl(Label1);
  ClearLogs();
  TInputEvent E;
  E.Kind = TInputEvent::TKind::MouseDown;
  E.X = -5;
  E.Y = -7;
  Screen.Backend().Post(E);
  Screen.Process();
  EXPECT_EQ(Form->Log, (std::vector<TLoggedMessage>{{WM_LBUTTONDOWN, MK_LBUTTON, -5, -7}}));
}

// The receiver's handler detaches and re-attaches this very handle while the handle
// is still inside its own press; nothing afterwards may refer to the old selection.
TEST_F(PassThroughTest, ReattachInsideThePassedOnPress) {
  SelectLabelAndButton();
  SelectOnPress(Panel1);
  Screen.PressAt(250, 120);
  EXPECT_EQ(Handle->AttachedControls(), std::vector<TControl*>{Panel1});
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{214, 86, 190, 118}));
  EXPECT_TRUE(Handle->Visible());
  EXPECT_EQ(GetCapture(), Handle->Handle());
  Screen.Release();
  EXPECT_FALSE(Handle->Dragging());
  EXPECT_EQ(BoundsOf(*Panel1), (TControlBounds{216, 88, 185, 113}));
}

}  // namespace
}  // namespace handles::test
