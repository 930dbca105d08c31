// The handle's drag, event by event, as the table beside TStretchHandle::TDrag says:
// each row reaches its "before" state through user input on the demo form, delivers
// its event (through input, except the rows whose event is a call: attaching from
// code, hiding, detaching, destroying) and checks the state after, who heard the
// event and that the screen is what a fresh paint draws (with the ghost over it while
// one is shown). Then the drag re-framed under the pointer, and the ghost ended every
// way over a screen that was repainted beneath it.
//
// Sections: the table, the release of a cancel, re-framed mid-drag, repainted beneath.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DemoFixture.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/controls/StdCtrls.h"

namespace demo::test {
namespace {

using handles::TStretchHandle;
using Controls = std::vector<TControl*>;

// Records what reaches a windowed control beneath the handle.
struct TEar {
  int Presses = 0;
  int Releases = 0;
  int Clicks = 0;
  void Listen(TControl& C) {
    C.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { ++Presses; };
    C.OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { ++Releases; };
    C.OnClick = [this](TObject*) { ++Clicks; };
  }
};

class DragTimelineTest : public DemoTest {
 protected:
  // Label1 and Shape1 picked; a probe panel lies between them, under the handle but
  // on no member's frame.
  void SetUp() override {
    Probe = new TPanel(Form);
    Probe->SetName("Probe");
    Probe->SetBounds(150, 140, 40, 30);
    Probe->SetParent(Form);
    Ear.Listen(*Probe);
    ClickOn(Form->Label1, 20, 8);
    ShiftClickOn(Form->Shape1, 60, 20);
    ASSERT_EQ(Selection(), (Controls{Form->Label1, Form->Shape1}));
    ASSERT_TRUE(H()->BoundsRect().Contains(TPoint{160, 150}));
  }

  // Makes the ear hear what reaches the probe and Label1 (a member beneath the
  // handle) from now on.
  void ListenBeneath() {
    Ear = {};
    Ear.Listen(*Probe);
    Ear.Listen(*Form->Label1);
  }

  TStretchHandle* H() const { return Form->StretchHandle1; }
  TPoint OnLabel() const { return At(Form->Label1, 20, 8); }
  TPoint OnProbe() const { return At(Probe, 10, 10); }

  TPanel* Probe = nullptr;
  TEar Ear;
};

// ---------------------------------------------------------------- the table

enum class TState {
  None,          // button up
  NoneHeld,      // the press that picked Label1 is still down; no drag yet
  NoneLocked,    // locked, the button pressed on the probe through the handle
  Locked,        // locked (by the Lock button), button up
  LockedOnMember,  // locked, the left button pressed on Label1
  RightOnMember,   // no drag, the right button pressed on Label1
  DragRightOnMember,  // dragging, the right button pressed on Label1 as well
  Drag,          // dragging Label1 and Shape1, the ghost on the screen
  DragButtonUp,  // the same after the focus went and the release was lost
  Cancelled,     // Escape during the drag, the button still down
  CancelledUp,   // the same after the focus went and the release was lost
};

enum class TEvent {
  LeftPressOnMember,
  LeftPressElsewhere,
  RightPressOnMember,
  RightPressElsewhere,
  MoveLeftHeld,
  MoveLeftUp,
  LeftRelease,
  LeftReleaseOnMember,
  RightRelease,
  RightReleaseOnMember,
  FocusLost,
  Cancel,
  AttachMember,
  AttachOtherParent,
  LoseMember,
  Hide,
  Detach,
  Destroy,
};

enum class TAfter { None, Drag, Cancelled, Gone };

struct TRow {
  const char* Name;
  TState Before;
  TEvent Event;
  TAfter After;
  bool Ghost;     // a ghost on the screen after the event
  bool Heard;     // the probe beneath heard a press or a release
  bool Captured;  // the handle holds the pointer after the event
  std::optional<TCursor> Shown = std::nullopt;  // the cursor shown after, where it matters
  friend void PrintTo(const TRow& R, std::ostream* Os) { *Os << R.Name; }
};

class DragTimeline : public DragTimelineTest, public ::testing::WithParamInterface<TRow> {
 protected:
  void Reach(TState S) {
    const TPoint L = OnLabel();
    // The others press Label1, already picked, under the handle: a drag begins.
    if (S == TState::None) {
      Screen.MoveTo(L.X, L.Y);
      return;
    }
    if (S == TState::NoneLocked || S == TState::Locked || S == TState::LockedOnMember) {
      ClickOn(Form->Button4);
      ASSERT_TRUE(H()->Locked());
      if (S == TState::NoneLocked) Screen.PressAt(OnProbe().X, OnProbe().Y);
      if (S == TState::Locked) Screen.MoveTo(L.X, L.Y);
      if (S == TState::LockedOnMember) Screen.PressAt(L.X, L.Y);
      return;
    }
    if (S == TState::RightOnMember) {
      Screen.PressAt(L.X, L.Y, TMouseButton::mbRight);
      return;
    }
    if (S == TState::NoneHeld) {
      // Label1 alone, picked by this press: the handle came over it after the press.
      H()->DetachAll();
      Screen.PressAt(L.X, L.Y);
      return;
    }
    Screen.Hold(ssShift, true);
    Screen.PressAt(L.X, L.Y);
    Screen.Hold(ssShift, false);
    Screen.MoveTo(L.X + 10, L.Y + 10);  // starts the drag
    Screen.MoveTo(L.X + 30, L.Y + 20);  // the first ghost
    ASSERT_TRUE(H()->Dragging());
    ASSERT_FALSE(H()->GhostRect().IsZero());
    if (S == TState::DragRightOnMember) Screen.PressAt(L.X, L.Y, TMouseButton::mbRight);
    if (S == TState::Cancelled || S == TState::CancelledUp) Screen.Key(VK_ESCAPE);
    if (S == TState::DragButtonUp || S == TState::CancelledUp) {
      Screen.FocusLost();
      Screen.ReleaseAt(900, 600);  // on another window: never reaches us
    }
  }

  void Deliver(TEvent E) {
    switch (E) {
      case TEvent::LeftPressOnMember: Screen.PressAt(OnLabel().X, OnLabel().Y); break;
      case TEvent::LeftPressElsewhere: Screen.PressAt(OnProbe().X, OnProbe().Y); break;
      case TEvent::RightPressOnMember: Screen.PressAt(OnLabel().X, OnLabel().Y, TMouseButton::mbRight); break;
      case TEvent::RightPressElsewhere: Screen.PressAt(OnProbe().X, OnProbe().Y, TMouseButton::mbRight); break;
      case TEvent::MoveLeftHeld:
      case TEvent::MoveLeftUp: Screen.MoveTo(OnLabel().X + 8, OnLabel().Y + 8); break;
      case TEvent::LeftRelease: Screen.ReleaseAt(OnProbe().X, OnProbe().Y); break;
      case TEvent::LeftReleaseOnMember: Screen.ReleaseAt(OnLabel().X, OnLabel().Y); break;
      case TEvent::RightRelease: Screen.ReleaseAt(OnProbe().X, OnProbe().Y, TMouseButton::mbRight); break;
      case TEvent::RightReleaseOnMember: Screen.ReleaseAt(OnLabel().X, OnLabel().Y, TMouseButton::mbRight); break;
      case TEvent::FocusLost: Screen.FocusLost(); break;
      case TEvent::Cancel: Screen.Key(VK_ESCAPE); break;
      case TEvent::AttachMember: {
        // The demo's way: Shift+right press on Memo1, passed on to it through the handle.
        const TPoint M = At(Form->Memo1, 60, 40);
        Screen.Hold(ssShift, true);
        Screen.PressAt(M.X, M.Y, TMouseButton::mbRight);
        Screen.Hold(ssShift, false);
        break;
      }
      case TEvent::AttachOtherParent: H()->AttachControl(Form->Edit1); break;
      case TEvent::LoseMember:
        delete Form->Shape1;
        Form->Shape1 = nullptr;
        break;
      case TEvent::Hide: H()->Hide(); break;
      case TEvent::Detach: H()->DetachAll(); break;
      case TEvent::Destroy:
        delete Form->StretchHandle1;
        Form->StretchHandle1 = nullptr;
        break;
    }
  }
};

TEST_P(DragTimeline, EventLeadsWhereTheTableSays) {
  const TRow& R = GetParam();
  Reach(R.Before);
  ListenBeneath();
  Deliver(R.Event);
  Screen.Process();  // as the event loop does once the queue is empty
  if (R.After == TAfter::Gone) {
    ASSERT_EQ(Form->FindComponent("StretchHandle1"), nullptr);
    ExpectScreenIsAFreshRepaint();
    return;
  }
  EXPECT_EQ(H()->Dragging(), R.After == TAfter::Drag);
  EXPECT_EQ(H()->DragCancelled(), R.After == TAfter::Cancelled);
  EXPECT_EQ(!H()->GhostRect().IsZero(), R.Ghost);
  EXPECT_EQ(Ear.Presses + Ear.Releases > 0, R.Heard) << Ear.Presses << " presses, " << Ear.Releases << " releases";
  if (!R.Heard) {
    EXPECT_EQ(Ear.Clicks, 0);
  }
  EXPECT_EQ(WindowSystem().Capture() == H(), R.Captured);
  if (R.Shown) {
    EXPECT_EQ(Screen.Cursor(), *R.Shown);
  }
  ExpectScreenIsAFreshRepaint();
}

using enum TState;
using enum TEvent;

INSTANTIATE_TEST_SUITE_P(
    Rows, DragTimeline,
    ::testing::Values(
        //    name                              before        event                 after             ghost  heard  captured
        TRow{"PressOnMemberStartsADrag",        None,         LeftPressOnMember,    TAfter::Drag,      false, false, true},
        TRow{"PressOnMemberAfterLostRelease",   DragButtonUp, LeftPressOnMember,    TAfter::Drag,      true,  false, true},
        TRow{"LockedPressOnMemberIsKept",       Locked,       LeftPressOnMember,    TAfter::None,      false, false, true},
        TRow{"RightPressOnMemberIsKept",        None,         RightPressOnMember,   TAfter::None,      false, false, false},
        TRow{"RightPressOnMemberDuringADrag",   Drag,         RightPressOnMember,   TAfter::Drag,      true,  false, true},
        TRow{"PressElsewhereIsPassedOn",        None,         LeftPressElsewhere,   TAfter::None,      false, true,  false},
        TRow{"RightPressDuringADrag",           Drag,         RightPressElsewhere,  TAfter::Drag,      true,  true,  true},
        TRow{"RightPressWhileCancelled",        Cancelled,    RightPressElsewhere,  TAfter::Cancelled, false, true,  true},
        TRow{"LeftPressEndsALostCancel",        CancelledUp,  LeftPressOnMember,    TAfter::Drag,      false, false, true},
        TRow{"MoveHeldStartsTheDrag",           NoneHeld,     MoveLeftHeld,         TAfter::Drag,      false, false, true},
        TRow{"MoveHeldWhileLockedStartsNone",   LockedOnMember, MoveLeftHeld,       TAfter::None,      false, false, true,  crNoDrop},
        TRow{"MoveHeldMovesTheGhost",           Drag,         MoveLeftHeld,         TAfter::Drag,      true,  false, true},
        TRow{"MoveHeldWhileCancelled",          Cancelled,    MoveLeftHeld,         TAfter::Cancelled, false, false, true},
        TRow{"MoveUpLetsGo",                    None,         MoveLeftUp,           TAfter::None,      false, false, false},
        TRow{"MoveUpEndsALostCancel",           CancelledUp,  MoveLeftUp,           TAfter::None,      false, false, false},
        TRow{"MoveUpAfterFocusLostGhostFollows",DragButtonUp, MoveLeftUp,           TAfter::Drag,      true,  false, false},
        TRow{"ReleaseEndsTheDrag",              Drag,         LeftRelease,          TAfter::None,      false, false, false},
        TRow{"ReleaseOfACancelIsSwallowed",     Cancelled,    LeftRelease,          TAfter::None,      false, false, false},
        TRow{"ReleaseWithoutADragIsPassedOn",   NoneLocked,   LeftRelease,          TAfter::None,      false, true,  false},
        TRow{"LockedReleaseOfAKeptPress",       LockedOnMember, LeftReleaseOnMember, TAfter::None,     false, false, false},
        TRow{"OtherReleaseIsPassedOn",          Drag,         RightRelease,         TAfter::Drag,      true,  true,  true},
        TRow{"RightReleaseOfAKeptPress",        RightOnMember, RightReleaseOnMember, TAfter::None,     false, false, false},
        TRow{"RightReleaseOfAKeptPressInADrag", DragRightOnMember, RightReleaseOnMember, TAfter::Drag, true,  false, true},
        TRow{"FocusLostKeepsTheDrag",           Drag,         FocusLost,            TAfter::Drag,      true,  false, false},
        TRow{"CancelKeepsTheCapture",           Drag,         Cancel,               TAfter::Cancelled, false, false, true,  crDefault},
        TRow{"AttachKeepsTheDrag",              Drag,         AttachMember,         TAfter::Drag,      true,  false, true},
        TRow{"AttachOfAnotherParentEndsTheDrag",Drag,         AttachOtherParent,    TAfter::None,      false, false, true},
        TRow{"AttachOfAnotherParentEndsACancel",Cancelled,    AttachOtherParent,    TAfter::None,      false, false, true},
        TRow{"MemberLostKeepsTheDrag",          Drag,         LoseMember,           TAfter::Drag,      true,  false, true},
        TRow{"HideEndsTheDrag",                 Drag,         Hide,                 TAfter::None,      false, false, false},
        TRow{"HideEndsACancel",                 Cancelled,    Hide,                 TAfter::None,      false, false, false},
        TRow{"DetachEndsTheDrag",               Drag,         Detach,               TAfter::None,      false, false, false},
        TRow{"DetachEndsACancel",               Cancelled,    Detach,               TAfter::None,      false, false, false},
        TRow{"DestructionTakesTheGhost",        Drag,         Destroy,              TAfter::Gone,      false, false, false},
        TRow{"DestructionDuringACancel",        Cancelled,    Destroy,              TAfter::Gone,      false, false, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------- the release of a cancel

// Escape over a button, then the release there: the button hears nothing and does not
// click, although the release lies inside it.
TEST_F(DragTimelineTest, CancelledDragsReleaseNeverReachesTheButtonBeneath) {
  int Clicks = 0, Releases = 0;
  Form->Button1->OnClick = [&](TObject*) { ++Clicks; };
  Form->Button1->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++Releases; };
  const TRect Label = Form->Label1->BoundsRect();
  const TPoint L = OnLabel();
  Screen.PressAt(L.X, L.Y);
  const TPoint B = At(Form->Button1, 20, 10);
  Screen.MoveTo(B.X - 20, B.Y);
  Screen.MoveTo(B.X, B.Y);
  ASSERT_TRUE(H()->Dragging());
  Screen.Key(VK_ESCAPE);
  Screen.Release();
  Screen.MoveTo(B.X + 1, B.Y);
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(Releases, 0);
  EXPECT_EQ(Form->Label1->BoundsRect(), Label);
  EXPECT_EQ(WindowSystem().Capture(), nullptr);
  ExpectScreenIsAFreshRepaint();
}

// A right press kept on a member whose release went to another window: once the
// pointer crosses the handle with the button up, that press is forgotten, so the
// release of a later press on Memo1 (whose handler adds it, handing the pointer to
// the handle) still reaches Memo1.
TEST_F(DragTimelineTest, AKeptPressWhoseReleaseWasLostIsForgotten) {
  int MemoReleases = 0;
  Form->Memo1->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++MemoReleases; };
  Screen.PressAt(OnLabel().X, OnLabel().Y, TMouseButton::mbRight);
  Screen.FocusLost();
  Screen.ReleaseAt(900, 600, TMouseButton::mbRight);  // on another window: never reaches us
  Screen.MoveTo(OnProbe().X, OnProbe().Y);
  const TPoint M = At(Form->Memo1, 60, 40);
  Screen.Hold(ssShift, true);
  Screen.PressAt(M.X, M.Y, TMouseButton::mbRight);
  Screen.Hold(ssShift, false);
  ASSERT_EQ(Selection(), (Controls{Form->Label1, Form->Shape1, Form->Memo1}));
  Screen.Release(TMouseButton::mbRight);
  EXPECT_EQ(MemoReleases, 1);
}

// The release moves the members (damaging their old and new places) and paints the
// parent at once; what that paint covered is not painted again when the queue runs dry.
TEST_F(DragTimelineTest, ReleasePaintsOnce) {
  const TPoint L = OnLabel();
  Screen.PressAt(L.X, L.Y);
  Screen.MoveTo(L.X + 10, L.Y + 10);
  Screen.MoveTo(L.X + 40, L.Y + 24);
  ASSERT_TRUE(H()->Dragging());
  const int Before = WindowSystem().PaintCount();
  Screen.Release();
  EXPECT_NE(Form->Label1->BoundsRect(), TRect::FromBounds(8, 128, 44, 16));
  EXPECT_EQ(WindowSystem().PaintCount() - Before, 1);
  EXPECT_FALSE(WindowSystem().HasDamage());
  ExpectScreenIsAFreshRepaint();
}

// A control's Paint runs while the window system has the ghost off the screen; one that
// destroys the handle there (or hides it) ends the drag then. The ghost must not come
// back, nor be inverted a second time.
class TPaintProbe : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::function<void()> OnPaintOnce;

 protected:
  void Paint() override {
    if (auto F = std::exchange(OnPaintOnce, nullptr)) F();
    Canvas().Brush().SetColor(clBlue);
    Canvas().FillRect({0, 0, 4, 4});
  }
};

TEST_F(DragTimelineTest, PaintCodeEndingTheDragUnderTheGhostLeavesNoTrace) {
  for (const bool Destroy : {false, true}) {
    SCOPED_TRACE(Destroy ? "destroyed" : "hidden");
    auto* Painter = new TPaintProbe(Form);
    Painter->SetBounds(600, 20, 20, 20);
    Painter->SetParent(Form);
    Screen.Process();
    const TPoint L = OnLabel();
    Screen.PressAt(L.X, L.Y);
    Screen.MoveTo(L.X + 10, L.Y + 10);
    Screen.MoveTo(L.X + 40, L.Y + 24);
    ASSERT_TRUE(H()->Dragging());
    Painter->OnPaintOnce = [this, Destroy] {
      if (Destroy) {
        delete Form->StretchHandle1;
        Form->StretchHandle1 = nullptr;
      } else {
        H()->Hide();
      }
    };
    Painter->Invalidate();
    // What the paint itself damaged (the handle's area) is painted on the next pass.
    for (int Pass = 0; Pass < 4 && (Pass == 0 || WindowSystem().HasDamage()); ++Pass) Screen.Process();
    ASSERT_FALSE(WindowSystem().HasDamage());
    ExpectScreenIsAFreshRepaint();
    Screen.Release();
    ExpectScreenIsAFreshRepaint();
    if (Destroy) break;
    delete Painter;
    H()->Show();
    ClickOn(Form->Label1, 20, 8);
  }
}

// ---------------------------------------------------------------- re-framed mid-drag
//
// The set changes under a drag: the handle takes new bounds, and the pointer's travel
// must still be measured from the same point, so every member lands moved by the
// travel that a drag of it alone would give: on a grid of 1, exactly the travel.

class ReframeTest : public DragTimelineTest {
 protected:
  void SetUp() override {
    DragTimelineTest::SetUp();
    H()->SetGridX(1);
    H()->SetGridY(1);
  }
  // Presses Label1 (already picked), moves by Travel in two steps, runs Midway with
  // the button held, moves once more to the same place and releases.
  void DragLabelBy(TPoint Travel, const std::function<void()>& Midway) {
    const TPoint L = OnLabel();
    Screen.PressAt(L.X, L.Y);
    Screen.MoveTo(L.X + 1, L.Y + 1);
    Screen.MoveTo(L.X + Travel.X, L.Y + Travel.Y);
    Midway();
    Screen.MoveTo(L.X + Travel.X + 1, L.Y + Travel.Y);
    Screen.MoveTo(L.X + Travel.X, L.Y + Travel.Y);
    Screen.Release();
  }
};

TEST_F(ReframeTest, AttachingFromCodeKeepsTheTravel) {
  auto* Newcomer = new TLabel(Form);
  Newcomer->SetCaption("N");
  Newcomer->SetBounds(0, 48, 20, 16);
  Newcomer->SetParent(Form);
  const TRect Label = Form->Label1->BoundsRect(), Shape = Form->Shape1->BoundsRect();
  DragLabelBy({16, 16}, [&] { H()->AttachControl(Newcomer); });
  EXPECT_EQ(Form->Label1->BoundsRect(), Label.Offset(16, 16));
  EXPECT_EQ(Form->Shape1->BoundsRect(), Shape.Offset(16, 16));
  EXPECT_EQ(Newcomer->BoundsRect(), TRect::FromBounds(16, 64, 20, 16));
}

// The user's way there: Shift+right-press on Memo1 mid-drag is passed on to Memo1,
// whose press handler adds it. The right release inside the left drag is no context
// click: a menu opened there would take the left release, and the drag with it.
TEST_F(ReframeTest, ShiftRightPressAddingMemo1KeepsTheTravel) {
  const TRect Label = Form->Label1->BoundsRect(), Memo = Form->Memo1->BoundsRect();
  DragLabelBy({16, 16}, [&] {
    const TPoint M = At(Form->Memo1, 60, 40);
    const TPoint Back = Screen.Pointer();
    Screen.Hold(ssShift, true);
    Screen.MoveTo(M.X, M.Y);
    Screen.Press(TMouseButton::mbRight);
    Screen.Release(TMouseButton::mbRight);
    Screen.Hold(ssShift, false);
    EXPECT_FALSE(WindowSystem().HasOverlay());
    Screen.MoveTo(Back.X, Back.Y);
  });
  ASSERT_EQ(Selection(), (Controls{Form->Label1, Form->Shape1, Form->Memo1}));
  EXPECT_EQ(Form->Label1->BoundsRect(), Label.Offset(16, 16));
  EXPECT_EQ(Form->Memo1->BoundsRect(), Memo.Offset(16, 16));
}

TEST_F(ReframeTest, LosingTheLeadingMemberKeepsTheTravel) {
  const TRect Shape = Form->Shape1->BoundsRect();
  DragLabelBy({16, 16}, [&] {
    delete Form->Label1;
    Form->Label1 = nullptr;
  });
  EXPECT_EQ(Form->Shape1->BoundsRect(), Shape.Offset(16, 16));
  ExpectScreenIsAFreshRepaint();
}

// A control that joins the set mid-drag stops being a line to snap to: two probes in
// an empty corner, A picked and dragged, B attached; the union's right edge, 3 beyond
// B's own, must not snap back onto it.
TEST_F(ReframeTest, SnapLinesAreGatheredAgainWhenTheSetChanges) {
  auto MakeProbe = [&](const char* Name, int L) {
    auto* P = new TShape(Form);
    P->SetName(Name);
    P->SetBounds(L, 300, 20, 20);
    P->SetParent(Form);
    return P;
  };
  TShape* A = MakeProbe("A", 480);
  TShape* B = MakeProbe("B", 520);
  H()->DetachAll();
  H()->AttachControl(A);
  Screen.Release();
  H()->SetGridX(1);
  H()->SetGridY(1);
  H()->SetSnapToControls(true);
  const TPoint P = At(A, 10, 10);
  Screen.MoveTo(P.X, P.Y);
  Screen.PressAt(P.X, P.Y);
  Screen.MoveTo(P.X + 1, P.Y + 12);
  Screen.MoveTo(P.X + 2, P.Y + 12);  // A's lines are 40 from B's: nothing snaps
  H()->AttachControl(B);
  Screen.MoveTo(P.X + 3, P.Y + 12);
  Screen.Release();
  EXPECT_EQ(A->BoundsRect(), TRect::FromBounds(483, 312, 20, 20));
  EXPECT_EQ(B->BoundsRect(), TRect::FromBounds(523, 312, 20, 20));
}

// ---------------------------------------------------------------- repainted beneath
//
// A status line under the ghost is rewritten from the handle's own mouse-move event,
// as a program showing the pointer's place would; it repaints while the ghost stands
// over it. However the drag then ends, the screen is what a fresh paint draws.

enum class TEnding { Release, Escape, Hide, Detach, Destroy };

class RepaintBeneathGhost : public DragTimelineTest, public ::testing::WithParamInterface<TEnding> {};

TEST_P(RepaintBeneathGhost, EveryEndingLeavesAFreshScreen) {
  const TEnding Ending = GetParam();
  H()->DetachAll();
  auto* Status = new TLabel(Form);
  Status->SetName("Status");
  Status->SetBounds(40, 150, 120, 16);
  Status->SetParent(Form);
  int Moves = 0;
  H()->SetSnapToControls(true);
  H()->SetShowBounds(true);
  H()->OnMouseMove = [&](TObject*, TShiftState, int X, int Y) {
    Status->SetCaption("pointer " + std::to_string(X) + ", " + std::to_string(Y) + " #" + std::to_string(++Moves));
  };
  ClickOn(Form->Label1, 20, 8);
  const TPoint L = OnLabel();
  Screen.PressAt(L.X, L.Y);
  Screen.MoveTo(L.X + 4, L.Y + 4);
  for (int I = 1; I <= 6; ++I) Screen.MoveTo(L.X + 8 * I, L.Y + 5 * I);  // the ghost crosses Status
  ASSERT_TRUE(H()->Dragging());
  ASSERT_GT(Moves, 3);
  switch (Ending) {
    case TEnding::Release: Screen.Release(); break;
    case TEnding::Escape:
      Screen.Key(VK_ESCAPE);
      Screen.Release();
      break;
    case TEnding::Hide: H()->Hide(); break;
    case TEnding::Detach: H()->DetachAll(); break;
    case TEnding::Destroy:
      delete Form->StretchHandle1;
      Form->StretchHandle1 = nullptr;
      break;
  }
  Screen.Process();
  ExpectScreenIsAFreshRepaint();
}

std::string EndingName(const ::testing::TestParamInfo<TEnding>& Info) {
  static const char* const Names[] = {"Release", "Escape", "Hide", "Detach", "Destroy"};
  return Names[static_cast<int>(Info.param)];
}

INSTANTIATE_TEST_SUITE_P(Endings, RepaintBeneathGhost,
                         ::testing::Values(TEnding::Release, TEnding::Escape, TEnding::Hide, TEnding::Detach,
                                           TEnding::Destroy),
                         EndingName);

}  // namespace
}  // namespace demo::test
