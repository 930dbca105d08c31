// Reliability of the demo form under hostile event orders: handlers reached through a
// press the handle passes on that tear down or rearrange what the press is still
// travelling through, and drags interrupted by focus loss, a release elsewhere, another
// button or their control going away. After each the program must be whole and usable.
//
// Sections: re-entrant presses, re-entrant painting, re-entrant members, interrupted
// drags, input in bursts, regressions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "DemoFixture.h"
#include "toolkit/window/MessageBox.h"
#include "toolkit/window/Platform.h"

namespace demo::test {
namespace {

using Controls = std::vector<TControl*>;
using handles::TStretchHandle;

class ReliabilityTest : public DemoTest {
 protected:
  TStretchHandle* Handle() const { return Form->StretchHandle1; }

  // Every component the form still owns, and the form: what may be referred to.
  std::unordered_set<const TObject*> Live() const {
    std::unordered_set<const TObject*> Out{Form};
    for (int I = 0; I < Form->ComponentCount(); ++I) Out.insert(Form->Components(I));
    return Out;
  }

  // No reference into freed or hidden controls: the selection holds live siblings of
  // the handle, the pointer capture and the focus belong to live, shown controls.
  void ExpectNoDanglingReferences() const {
    const auto L = Live();
    for (TControl* C : Handle()->AttachedControls()) {
      ASSERT_TRUE(L.contains(C)) << "the selection holds a destroyed control";
      EXPECT_EQ(C->Parent(), Handle()->Parent());
    }
    if (TControl* C = WindowSystem().Capture()) {
      ASSERT_TRUE(L.contains(C)) << "the capture belongs to a destroyed control";
      EXPECT_TRUE(C->Showing()) << C->Name() << " holds the capture unseen";
    }
    if (TWinControl* F = WindowSystem().Focus()) {
      ASSERT_TRUE(L.contains(F)) << "the focus belongs to a destroyed control";
      EXPECT_TRUE(F->Showing()) << F->Name() << " holds the focus unseen";
    }
  }

  // The user carries on: a click on Memo1 selects it and leaves it where the layout
  // put it (nothing here ever drags Memo1).
  void ExpectLaterClickSelects() {
    ClickOn(Form->Memo1, 60, 40);
    EXPECT_EQ(Selection(), Controls{Form->Memo1});
    EXPECT_EQ(Form->Memo1->BoundsRect(), TRect::FromBounds(8, 24, 201, 89));
    EXPECT_FALSE(Handle()->Dragging());
    EXPECT_EQ(WindowSystem().Capture(), nullptr);  // the nudge let go of the pointer
  }

  TMessageBox* MessageBox() const { return dynamic_cast<TMessageBox*>(WindowSystem().TopOverlay()); }

  // A right release on the handle opens its popup menu; the user sends it away.
  void DismissMenu() {
    if (WindowSystem().HasOverlay() && !MessageBox()) Screen.Key(VK_ESCAPE);
    ASSERT_FALSE(WindowSystem().HasOverlay());
  }
};

// ---------------------------------------------------------------- re-entrant presses
//
// The selection is arranged so that the handle's window covers an unselected control,
// the receiver; a press there is passed on by the handle and reaches the receiver's
// OnMouseDown before the handle's own press handling has returned.

enum class TWhere {
  // Edit1 and a mark label selected in Panel1: the handle lives in the panel and
  // covers a probe button between them. Receiver: the probe.
  InPanel,
  // Label1 and Shape1 selected on the form: the handle spans part of Panel1.
  // Receiver: Panel1.
  OnForm,
};

enum class TAction { DestroySender, DestroySendersParent, ReparentSender, Detach, Reattach, CloseForm, Raise };

struct TReentryCase {
  const char* Name;
  TWhere Where;
  TMouseButton Button;
  TAction Action;
  friend void PrintTo(const TReentryCase& C, std::ostream* Os) { *Os << C.Name; }
};

class ReentryTable : public ReliabilityTest, public ::testing::WithParamInterface<TReentryCase> {
 protected:
  // Selects as the case says and returns the receiver and a form point over it that
  // the handle covers but no selected control does.
  TControl* Arrange(TWhere Where, TPoint& PressAt) {
    const TMouseEvent Select = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
      Form->Button1MouseDown(S, B, Sh, X, Y);
    };
    if (Where == TWhere::InPanel) {
      auto* Mark = new TLabel(Form);
      Mark->SetName("Mark");
      Mark->SetCaption("M");
      Mark->SetBounds(150, 8, 20, 16);
      Mark->SetParent(Form->Panel1);
      Mark->OnMouseDown = Select;
      auto* Probe = new TButton(Form);
      Probe->SetName("Probe");
      Probe->SetBounds(20, 16, 60, 30);
      Probe->SetParent(Form->Panel1);
      ClickOn(Form->Edit1, 6, 6);
      ShiftClickOn(Mark, 4, 4);
      EXPECT_EQ(Handle()->Parent(), Form->Panel1);
      PressAt = At(Probe, 10, 10);
      return Probe;
    }
    ClickOn(Form->Label1, 20, 8);
    ShiftClickOn(Form->Shape1, 60, 20);
    PressAt = At(Form->Panel1, 10, 60);
    return Form->Panel1;
  }

  void Act(TAction Action, TControl* Sender) {
    switch (Action) {
      case TAction::DestroySender:
        Forget(Sender);
        delete Sender;
        break;
      case TAction::DestroySendersParent:
        Forget(Sender->Parent());
        delete Sender->Parent();
        break;
      case TAction::ReparentSender:
        Sender->SetParent(Sender->Parent() == Form ? nullptr : Form);
        break;
      case TAction::Detach:
        Handle()->DetachAll();
        break;
      case TAction::Reattach:
        Handle()->DetachAll();
        Handle()->AttachControl(Form->Button1);
        break;
      case TAction::CloseForm:
        Form->Close();
        break;
      case TAction::Raise:
        throw tk::Exception("Probe failed");
    }
  }

  // The form's fields name what the layout built; a test that destroys one clears it.
  void Forget(TControl* C) {
    if (C != Form->Panel1) return;
    Form->Panel1 = nullptr;
    Form->Edit1 = nullptr;
  }
};

TEST_P(ReentryTable, ProgramStaysWholeAndUsable) {
  const TReentryCase& C = GetParam();
  TPoint P;
  TControl* Receiver = Arrange(C.Where, P);
  const TPoint O = Handle()->Parent()->SurfaceOrigin();
  ASSERT_FALSE(Handle()->IsOverAttached({P.X - O.X, P.Y - O.Y}));
  ASSERT_TRUE(Handle()->BoundsRect().Contains(TPoint{P.X - O.X, P.Y - O.Y}));
  int Calls = 0;
  Receiver->OnMouseDown = [&, Receiver](TObject* Sender, TMouseButton, TShiftState, int, int) {
    ++Calls;
    EXPECT_EQ(Sender, Receiver);
    Act(C.Action, Receiver);
  };

  Screen.PressAt(P.X, P.Y, C.Button);
  ASSERT_EQ(Calls, 1) << "the press was not passed on to the receiver";
  ExpectNoDanglingReferences();

  if (C.Action == TAction::CloseForm) {
    // Closing the main form ends the loop; what is left is torn down with the
    // application, under the sanitizers' eyes.
    EXPECT_TRUE(Form->IsClosed());
    EXPECT_TRUE(Screen.App().Terminated());
    return;
  }
  Screen.Release(C.Button);
  if (C.Action == TAction::Raise) {
    ASSERT_NE(MessageBox(), nullptr) << "the exception was not shown";
    EXPECT_EQ(MessageBox()->Text(), "Probe failed");
    Screen.Key(VK_RETURN);
    EXPECT_EQ(WindowSystem().TopOverlay(), nullptr);
  }
  if (C.Action == TAction::Reattach) {
    EXPECT_EQ(Selection(), Controls{Form->Button1});
  }
  DismissMenu();
  Screen.MoveTo(P.X + 1, P.Y);
  ExpectNoDanglingReferences();

  // Later clicks land where they should (Memo1 lies outside every arrangement's
  // handle, and then Label1 outside Memo1's).
  ExpectLaterClickSelects();
  ClickOn(Form->Label1, 20, 8);
  EXPECT_EQ(Selection(), Controls{Form->Label1});
  ExpectNoDanglingReferences();
  ExpectScreenIsAFreshRepaint();
}

constexpr auto Left = TMouseButton::mbLeft;
constexpr auto Right = TMouseButton::mbRight;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReentryTable,
    ::testing::Values(
        TReentryCase{"InPanelDestroySender", TWhere::InPanel, Left, TAction::DestroySender},
        TReentryCase{"InPanelDestroyPanelAroundHandle", TWhere::InPanel, Left, TAction::DestroySendersParent},
        TReentryCase{"InPanelReparentSender", TWhere::InPanel, Left, TAction::ReparentSender},
        TReentryCase{"InPanelDetach", TWhere::InPanel, Left, TAction::Detach},
        TReentryCase{"InPanelReattachElsewhere", TWhere::InPanel, Left, TAction::Reattach},
        TReentryCase{"InPanelClose", TWhere::InPanel, Left, TAction::CloseForm},
        TReentryCase{"InPanelRaise", TWhere::InPanel, Left, TAction::Raise},
        TReentryCase{"InPanelRightDestroyPanel", TWhere::InPanel, Right, TAction::DestroySendersParent},
        TReentryCase{"InPanelRightRaise", TWhere::InPanel, Right, TAction::Raise},
        TReentryCase{"OnFormDestroySender", TWhere::OnForm, Left, TAction::DestroySender},
        TReentryCase{"OnFormReparentSender", TWhere::OnForm, Left, TAction::ReparentSender},
        TReentryCase{"OnFormDetach", TWhere::OnForm, Left, TAction::Detach},
        TReentryCase{"OnFormReattach", TWhere::OnForm, Left, TAction::Reattach},
        TReentryCase{"OnFormRaise", TWhere::OnForm, Left, TAction::Raise},
        TReentryCase{"OnFormRightDestroySender", TWhere::OnForm, Right, TAction::DestroySender},
        TReentryCase{"OnFormRightReattach", TWhere::OnForm, Right, TAction::Reattach}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------- re-entrant painting
//
// Paint code is user code too: a control's paint step that destroys a sibling, its
// parent or itself while the window system walks the child lists must leave nothing
// touched after it is freed.

enum class TPainterKind { Graphic, Windowed };
enum class TPainterHome { FormAtTheBack, Panel1AtTheBack };
enum class TPaintVictim { Label1, Panel1, Itself };

struct TPaintReentryCase {
  const char* Name;
  TPainterKind Kind;
  TPainterHome Home;
  TPaintVictim Victim;
  friend void PrintTo(const TPaintReentryCase& C, std::ostream* Os) { *Os << C.Name; }
};

// Runs its action on its first paint, then paints a small square like any control.
template <class Base>
class TPainter : public Base {
 public:
  using Base::Base;
  std::function<void(TControl*)> OnFirstPaint;
  int Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    if (auto Action = std::exchange(OnFirstPaint, nullptr)) {
      const std::weak_ptr<void> Alive = this->AliveToken();
      Action(this);
      if (Alive.expired()) return;
    }
    this->Canvas().Brush().SetColor(clBlue);
    this->Canvas().FillRect({0, 0, 4, 4});
  }
};

class PaintReentryTable : public ReliabilityTest, public ::testing::WithParamInterface<TPaintReentryCase> {};

TEST_P(PaintReentryTable, ProgramStaysWholeAndUsable) {
  const TPaintReentryCase& C = GetParam();
  TWinControl* Home = C.Home == TPainterHome::FormAtTheBack ? static_cast<TWinControl*>(Form) : Form->Panel1;
  TControl* Painter = nullptr;
  std::function<void(TControl*)>* Action = nullptr;
  if (C.Kind == TPainterKind::Graphic) {
    auto* P = new TPainter<TGraphicControl>(Form);
    Action = &P->OnFirstPaint;
    Painter = P;
  } else {
    auto* P = new TPainter<TCustomControl>(Form);
    Action = &P->OnFirstPaint;
    Painter = P;
  }
  // At the back of its list, so the walk still has the victim ahead of it.
  Painter->SetBounds(C.Home == TPainterHome::FormAtTheBack ? 720 : 150, 10, 10, 10);
  Painter->SetParent(Home);
  Painter->SendToBack();
  int Fired = 0;
  *Action = [&](TControl* Self) {
    ++Fired;
    switch (C.Victim) {
      case TPaintVictim::Label1:
        delete Form->Label1;
        Form->Label1 = nullptr;
        break;
      case TPaintVictim::Panel1:
        delete Form->Panel1;
        Form->Panel1 = nullptr;
        Form->Edit1 = nullptr;
        break;
      case TPaintVictim::Itself:
        delete Self;
        break;
    }
  };
  // A paint of the whole window, as after an exposure: every list is walked.
  WindowSystem().Invalidate(Screen.Surface().BoundsRect());
  Screen.Process();
  // What the destruction damaged waits for the next pass, which the program's loop
  // runs at once, without waiting for input: run passes as it does until none is left.
  for (int Pass = 0; Pass < 4 && WindowSystem().HasDamage(); ++Pass) Screen.Process();
  ASSERT_FALSE(WindowSystem().HasDamage());
  ASSERT_EQ(Fired, 1);
  ExpectNoDanglingReferences();
  ExpectScreenIsAFreshRepaint();
  ExpectLaterClickSelects();
  if (Form->Label1) {
    ClickOn(Form->Label1, 20, 8);
    EXPECT_EQ(Selection(), Controls{Form->Label1});
  }
  ExpectNoDanglingReferences();
  ExpectScreenIsAFreshRepaint();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaintReentryTable,
    ::testing::Values(
        TPaintReentryCase{"GraphicDestroysGraphicSibling", TPainterKind::Graphic, TPainterHome::FormAtTheBack, TPaintVictim::Label1},
        TPaintReentryCase{"GraphicDestroysWindowedSibling", TPainterKind::Graphic, TPainterHome::FormAtTheBack, TPaintVictim::Panel1},
        TPaintReentryCase{"WindowedDestroysWindowedSibling", TPainterKind::Windowed, TPainterHome::FormAtTheBack, TPaintVictim::Panel1},
        TPaintReentryCase{"GraphicDestroysItself", TPainterKind::Graphic, TPainterHome::FormAtTheBack, TPaintVictim::Itself},
        TPaintReentryCase{"WindowedDestroysItself", TPainterKind::Windowed, TPainterHome::FormAtTheBack, TPaintVictim::Itself},
        TPaintReentryCase{"GraphicDestroysItsParent", TPainterKind::Graphic, TPainterHome::Panel1AtTheBack, TPaintVictim::Panel1},
        TPaintReentryCase{"WindowedDestroysItsParent", TPainterKind::Windowed, TPainterHome::Panel1AtTheBack, TPaintVictim::Panel1}),
    [](const auto& Info) { return std::string(Info.param.Name); });
// ---------------------------------------------------------------- re-entrant members
//
// The handle calls out to its members while it walks them (SetBounds carries a change
// over, the stacking commands restack each one, which repaints it). A member may be of
// any class, and its step may destroy another member, itself or the handle.

// A shape that runs a probe once, the next time its bounds are set or it is
// invalidated, before doing its own part (if it is still there).
class TProbeShape : public TShape {
 public:
  using TShape::TShape;
  std::function<void()> OnBounds;
  std::function<void()> OnInvalidate;
  void SetBounds(int L, int T, int W, int H) override {
    const std::weak_ptr<void> Alive = AliveToken();
    if (auto F = std::exchange(OnBounds, nullptr)) F();
    if (!Alive.expired()) TShape::SetBounds(L, T, W, H);
  }
  void Invalidate() override {
    const std::weak_ptr<void> Alive = AliveToken();
    if (auto F = std::exchange(OnInvalidate, nullptr)) F();
    if (!Alive.expired()) TShape::Invalidate();
  }
};

enum class TTrigger { Drag, CtrlRight, Front, Back };
enum class TVictim { OtherMember, Itself, Handle };

class MemberReentryTable : public ReliabilityTest,
                           public ::testing::WithParamInterface<std::tuple<TTrigger, TVictim>> {
 protected:
  // Three probes on the bare form, selected by the user; the first is the one that
  // acts, the second a member still waiting for its turn.
  void SetUp() override {
    const TMouseEvent Select = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
      Form->Button1MouseDown(S, B, Sh, X, Y);
    };
    for (int I = 0; I < 3; ++I) {
      auto* P = new TProbeShape(Form);
      P->SetName("Probe" + std::to_string(I));
      P->SetBounds(272 + 40 * I, 288 - 8 * I, 24, 24 + 16 * I);
      P->SetParent(Form);
      P->OnMouseDown = Select;
      Probes.push_back(P);
    }
    ClickOn(Probes[0], 12, 12);
    ShiftClickOn(Probes[1], 12, 12);
    ShiftClickOn(Probes[2], 12, 12);
    ASSERT_EQ(Selection(), (Controls{Probes[0], Probes[1], Probes[2]}));
    // Everything a drag draws is on the screen when a probe strikes in the middle of
    // its release: the ghost, the guides and the readout.
    Handle()->SetSnapToControls(true);
    Handle()->SetShowBounds(true);
  }

  void Arm(TTrigger Trigger, std::function<void()> Action) {
    if (Trigger == TTrigger::Front || Trigger == TTrigger::Back)
      Probes[0]->OnInvalidate = std::move(Action);
    else
      Probes[0]->OnBounds = std::move(Action);
  }

  void Fire(TTrigger Trigger) {
    switch (Trigger) {
      case TTrigger::Drag: {
        const TPoint P = At(Probes[0], 12, 12);
        Screen.PressAt(P.X, P.Y);
        Screen.MoveTo(P.X + 10, P.Y + 10);
        Screen.MoveTo(P.X + 40, P.Y + 24);
        Screen.Release();
        Screen.MoveTo(P.X + 41, P.Y + 24);
        break;
      }
      case TTrigger::CtrlRight:
        Screen.Hold(ssCtrl, true);
        Screen.Key(VK_RIGHT);
        Screen.Hold(ssCtrl, false);
        break;
      case TTrigger::Front:
        ClickOn(Form->Button2, 10, 10);
        break;
      case TTrigger::Back:
        ClickOn(Form->Button3, 10, 10);
        break;
    }
  }

  std::vector<TProbeShape*> Probes;
};

TEST_P(MemberReentryTable, SurvivorsMoveTogetherAndTheHandleEnclosesThem) {
  const auto [Trigger, Victim] = GetParam();
  std::vector<TRect> Before;
  for (TProbeShape* P : Probes) Before.push_back(P->BoundsRect());
  std::vector<bool> Gone(3, false);
  bool HandleGone = false;
  Arm(Trigger, [&, Victim] {
    switch (Victim) {
      case TVictim::OtherMember:
        Gone[1] = true;
        delete Probes[1];
        break;
      case TVictim::Itself:
        Gone[0] = true;
        delete Probes[0];
        break;
      case TVictim::Handle:
        HandleGone = true;
        delete Form->StretchHandle1;
        Form->StretchHandle1 = nullptr;
        break;
    }
  });
  Fire(Trigger);
  ASSERT_TRUE(Gone[0] || Gone[1] || HandleGone) << "the probe never ran";
  DismissMenu();

  // Every survivor moved by one and the same vector, and kept its size.
  Controls Survivors;
  std::vector<TPoint> Moves;
  for (std::size_t I = 0; I < 3; ++I) {
    if (Gone[I]) continue;
    Survivors.push_back(Probes[I]);
    const TRect R = Probes[I]->BoundsRect();
    Moves.push_back({R.Left - Before[I].Left, R.Top - Before[I].Top});
    EXPECT_EQ(R.Width(), Before[I].Width());
    EXPECT_EQ(R.Height(), Before[I].Height());
  }
  for (const TPoint& M : Moves) EXPECT_EQ(M, Moves.front());
  const TPoint Expected = Trigger == TTrigger::CtrlRight ? TPoint{1, 0} : TPoint{0, 0};
  if (Trigger == TTrigger::Drag) {
    EXPECT_NE(Moves.front(), Expected);
  } else {
    EXPECT_EQ(Moves.front(), Expected);
  }
  if (HandleGone) {
    EXPECT_EQ(Form->FindComponent("StretchHandle1"), nullptr);
    ExpectScreenIsAFreshRepaint();
    return;
  }

  // The selection is the survivors, enclosed by the group bounds.
  EXPECT_EQ(Selection(), Survivors);
  TRect Union = Survivors.front()->BoundsRect();
  for (TControl* C : Survivors) Union = Union.Union(C->BoundsRect());
  EXPECT_EQ(Handle()->BoundsRect(), (TRect{Union.Left - 2, Union.Top - 2, Union.Right + 3, Union.Bottom + 3}));
  if (Trigger == TTrigger::Front || Trigger == TTrigger::Back) {
    // Restacked: the survivors lead or close the form's non-windowed children.
    const int N = Form->ControlCount();
    std::vector<TControl*> Graphic;
    for (int I = 0; I < N; ++I)
      if (!dynamic_cast<TWinControl*>(Form->Controls(I))) Graphic.push_back(Form->Controls(I));
    const auto Count = static_cast<std::ptrdiff_t>(Survivors.size());
    const std::vector<TControl*> End =
        Trigger == TTrigger::Front ? std::vector<TControl*>(Graphic.end() - Count, Graphic.end())
                                   : std::vector<TControl*>(Graphic.begin(), Graphic.begin() + Count);
    for (TControl* C : Survivors) EXPECT_NE(std::find(End.begin(), End.end(), C), End.end()) << C->Name();
  }
  ExpectNoDanglingReferences();
  ExpectLaterClickSelects();
  ExpectScreenIsAFreshRepaint();
}

std::string MemberCaseName(const ::testing::TestParamInfo<std::tuple<TTrigger, TVictim>>& Info) {
  static const char* const TriggerNames[] = {"Drag", "CtrlRight", "Front", "Back"};
  static const char* const VictimNames[] = {"DestroysAnotherMember", "DestroysItself", "DestroysTheHandle"};
  return std::string(TriggerNames[static_cast<int>(std::get<0>(Info.param))]) +
         VictimNames[static_cast<int>(std::get<1>(Info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemberReentryTable,
    ::testing::Combine(::testing::Values(TTrigger::Drag, TTrigger::CtrlRight, TTrigger::Front, TTrigger::Back),
                       ::testing::Values(TVictim::OtherMember, TVictim::Itself, TVictim::Handle)),
    MemberCaseName);

// ---------------------------------------------------------------- interrupted drags

class DragInterruptTest : public ReliabilityTest {
 protected:
  // Label1 pressed at (20, 8); the first move, by (10, 10), starts the drag, the next
  // one, 30 and 14 further, shows the ghost: released there it lands at (32, 136). The
  // button is still held.
  void StartDrag() {
    Grab = At(Form->Label1, 20, 8);
    Screen.PressAt(Grab.X, Grab.Y);
    Screen.MoveTo(Grab.X + 10, Grab.Y + 10);  // starts the drag
    Screen.MoveTo(Grab.X + 40, Grab.Y + 24);  // first ghost
    ASSERT_TRUE(Handle()->Dragging());
    ASSERT_FALSE(Handle()->GhostRect().IsZero());
  }
  const TRect LabelHome = TRect::FromBounds(8, 128, 44, 16);
  const TRect LabelMoved = TRect::FromBounds(32, 136, 44, 16);
  TPoint Grab;
};

// Where the rules say what happens, it happens.

TEST_F(DragInterruptTest, OtherButtonsReleaseIsPassedOnAndTheDragGoesOn) {
  StartDrag();
  Screen.Release(TMouseButton::mbRight);  // the right button was never pressed here
  EXPECT_TRUE(Handle()->Dragging());
  DismissMenu();  // the handle's own popup menu answered the right release
  EXPECT_TRUE(Handle()->Dragging());
  Screen.Release();
  EXPECT_EQ(Form->Label1->BoundsRect(), LabelMoved);
  EXPECT_FALSE(Handle()->Dragging());
  ExpectScreenIsAFreshRepaint();
}

TEST_F(DragInterruptTest, FocusLostLeavesTheDragForTheNextLeftReleaseOnTheHandle) {
  StartDrag();
  Screen.FocusLost();
  Screen.ReleaseAt(900, 600);  // elsewhere on the desktop: never reaches us
  EXPECT_TRUE(Handle()->Dragging());
  EXPECT_EQ(WindowSystem().Capture(), nullptr);
  // Back over the selection: a press there sets the origin afresh, and its release
  // at the same point ends the drag without moving anything.
  const TPoint Back = At(Form->Label1, 10, 6);
  Screen.MoveTo(Back.X, Back.Y);
  Screen.Press();
  Screen.Release();
  EXPECT_FALSE(Handle()->Dragging());
  EXPECT_EQ(Form->Label1->BoundsRect(), LabelHome);
  EXPECT_TRUE(Handle()->GhostRect().IsZero());
  ExpectScreenIsAFreshRepaint();
  ExpectLaterClickSelects();
}

TEST_F(DragInterruptTest, ReleaseOutsideTheWindowFinishesTheDragAtTheClampedPoint) {
  StartDrag();
  Screen.ReleaseAt(-300, -300);  // the handle holds the capture: it still gets it
  EXPECT_FALSE(Handle()->Dragging());
  // The pointer is held at the form's (0, 0), 38 left of and 146 above where the drag
  // began: the label's (8, 128) becomes (-30, -18), snapped toward zero (-24, -16).
  EXPECT_EQ(Form->Label1->BoundsRect(), TRect::FromBounds(-24, -16, 44, 16));
  ExpectScreenIsAFreshRepaint();
  ExpectLaterClickSelects();
}

// Where they are silent, the program recovers: the drag ends without a half-moved
// control or a ghost left behind, and later clicks go where they should.

struct TInterruptCase {
  const char* Name;
  std::function<void(TForm1&, tk::test::TTestScreen&)> Interrupt;
  bool LabelSurvives;
  friend void PrintTo(const TInterruptCase& C, std::ostream* Os) { *Os << C.Name; }
};

class InterruptTable : public DragInterruptTest, public ::testing::WithParamInterface<TInterruptCase> {};

TEST_P(InterruptTable, DragEndsCleanlyAndInputFlowsOn) {
  const TInterruptCase& C = GetParam();
  // Only Label1 is being dragged: nothing else may move, whatever gets picked.
  std::vector<std::pair<TControl*, TRect>> Others;
  for (int I = 0; I < Form->ComponentCount(); ++I)
    if (auto* Ctl = dynamic_cast<TControl*>(Form->Components(I)); Ctl && Ctl != Form->Label1 && Ctl != Handle())
      Others.emplace_back(Ctl, Ctl->BoundsRect());
  StartDrag();
  C.Interrupt(*Form, Screen);
  ExpectNoDanglingReferences();
  // The user lets go: menu away, left button up, the pointer moved on.
  DismissMenu();
  Screen.Release();
  Screen.MoveTo(Screen.Pointer().X + 1, Screen.Pointer().Y + 1);
  ExpectNoDanglingReferences();
  if (!Handle()->Dragging()) {
    EXPECT_TRUE(Handle()->GhostRect().IsZero());
    ExpectScreenIsAFreshRepaint();
  }
  // A drag whose release never came is over once another control is picked.
  ExpectLaterClickSelects();
  EXPECT_TRUE(Handle()->GhostRect().IsZero());
  if (C.LabelSurvives) {
    // Where a whole drag puts it: on the grid, its size unchanged.
    const TRect R = Form->Label1->BoundsRect();
    EXPECT_EQ(R.Left % 8, 0);
    EXPECT_EQ(R.Top % 8, 0);
    EXPECT_EQ(R.Width(), LabelHome.Width());
    EXPECT_EQ(R.Height(), LabelHome.Height());
  }
  for (const auto& [Ctl, Bounds] : Others) EXPECT_EQ(Ctl->BoundsRect(), Bounds) << Ctl->Name() << " moved";
  ExpectNoDanglingReferences();
  ExpectScreenIsAFreshRepaint();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptTable,
    ::testing::Values(
        // Focus lost, then the user comes back and picks another control at once.
        TInterruptCase{"FocusLostThenClickElsewhere",
                       [](TForm1& F, tk::test::TTestScreen& S) {
                         S.FocusLost();
                         const TPoint P = F.Memo1->SurfaceOrigin();
                         S.PressAt(P.X + 30, P.Y + 30);
                         S.Release();
                       },
                       true},
        // Focus lost, the pointer wanders over the handle (the ghost follows), then a
        // click on the bare form clears the selection.
        TInterruptCase{"FocusLostThenClickBareForm",
                       [](TForm1&, tk::test::TTestScreen& S) {
                         S.FocusLost();
                         S.MoveTo(30, 140);
                         S.Click(330, 300);
                       },
                       true},
        // Another button pressed mid-drag is passed on: on Memo1 or Button1 it picks
        // that control; on the bare form it starts a band. Its release on the handle
        // opens the handle's popup menu.
        TInterruptCase{"RightPressOnAnotherControl",
                       [](TForm1& F, tk::test::TTestScreen& S) {
                         const TPoint P = F.Memo1->SurfaceOrigin();
                         S.PressAt(P.X + 30, P.Y + 30, TMouseButton::mbRight);
                         S.Release(TMouseButton::mbRight);
                       },
                       true},
        TInterruptCase{"RightClickOnTheBareForm",
                       [](TForm1&, tk::test::TTestScreen& S) {
                         S.PressAt(330, 300, TMouseButton::mbRight);
                         S.MoveTo(360, 330);
                         S.Release(TMouseButton::mbRight);
                       },
                       true},
        TInterruptCase{"MiddlePressOnAnotherControl",
                       [](TForm1& F, tk::test::TTestScreen& S) {
                         const TPoint P = F.Button1->SurfaceOrigin();
                         S.PressAt(P.X + 30, P.Y + 10, TMouseButton::mbMiddle);
                         S.Release(TMouseButton::mbMiddle);
                       },
                       true},
        TInterruptCase{"DraggedControlDestroyed",
                       [](TForm1& F, tk::test::TTestScreen& S) {
                         delete F.Label1;
                         F.Label1 = nullptr;
                         S.MoveTo(S.Pointer().X + 8, S.Pointer().Y + 8);
                       },
                       false},
        TInterruptCase{"DraggedControlHidden",
                       [](TForm1& F, tk::test::TTestScreen& S) {
                         F.Label1->Hide();
                         S.MoveTo(S.Pointer().X + 8, S.Pointer().Y + 8);
                       },
                       true},
        TInterruptCase{"HandleHidden",
                       [](TForm1& F, tk::test::TTestScreen& S) {
                         F.StretchHandle1->Hide();
                         S.MoveTo(S.Pointer().X + 8, S.Pointer().Y + 8);
                       },
                       true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------- input in bursts
//
// The program paints once the input queue is empty. When a press and several moves
// arrive together, the first inverted outline (a drag's ghost, the band) is drawn
// before that paint; the screen must be brought up to date first, or the paint lands
// on the outline and the next inverting erase leaves debris.

class BurstTest : public ReliabilityTest {
 protected:
  void SetUp() override { Screen.SetAutoProcess(false); }
  void TearDown() override { Screen.SetAutoProcess(true); }

  // Inverts the drag's ghost where the handle says it stands (a second call undoes it).
  void ToggleGhost() {
    const handles::TControlBounds B = Handle()->GhostRect();
    ASSERT_FALSE(B.IsZero());
    const TWinControl* P = Handle()->Parent();
    const TPoint A = P->ClientToScreen({B.Left + 2, B.Top + 2});
    const TPoint Z = P->ClientToScreen({B.Left + B.Width - 3, B.Top + B.Height - 3});
    const HDC DC = GetDC(NullWindow);
    DrawFocusRect(DC, TRect{A.X, A.Y, Z.X, Z.Y});
    ReleaseDC(NullWindow, DC);
  }
  // Inverts the band outline as the form draws it.
  void ToggleBand(TPoint From, TPoint To) {
    Form->Canvas().Pen().SetMode(TPenMode::pmNotXor);
    Form->Canvas().Rectangle(From.X, From.Y, To.X, To.Y);
  }

  // With the outline taken off, the screen is what a full repaint draws.
  void ExpectFreshRepaintBesides(const std::function<void()>& ToggleOutline) {
    const std::vector<std::uint32_t> Now = Screen.Snapshot();
    ToggleOutline();
    const std::vector<std::uint32_t> Without = Screen.Snapshot();
    EXPECT_GT(tk::test::DiffCount(Now, Without), 0) << "no outline on the screen";
    ExpectScreenIsAFreshRepaint();
    ToggleOutline();
    EXPECT_EQ(tk::test::DiffCount(Now, Screen.Snapshot()), 0);
  }

  // The ghost is on the screen, over what a full repaint draws: the window system
  // takes it off to paint and puts it back, so a repaint of everything changes nothing.
  void ExpectGhostOnAFreshRepaint() {
    const std::vector<std::uint32_t> Now = Screen.Snapshot();
    ToggleGhost();
    EXPECT_GT(tk::test::DiffCount(Now, Screen.Snapshot()), 0) << "no ghost on the screen";
    ToggleGhost();
    ExpectScreenIsAFreshRepaint();
  }

  // Pressed at Grab, two moves and the paint, a third move: the ghost is clean each
  // time; after the release the screen is a fresh paint.
  void DragInABurst(TPoint Grab) {
    Screen.PressAt(Grab.X, Grab.Y);
    Screen.MoveTo(Grab.X + 10, Grab.Y + 10);
    Screen.MoveTo(Grab.X + 40, Grab.Y + 24);
    Screen.Process();
    ASSERT_TRUE(Handle()->Dragging());
    ExpectGhostOnAFreshRepaint();
    Screen.MoveTo(Grab.X + 17, Grab.Y + 60);
    Screen.Process();
    ExpectGhostOnAFreshRepaint();
    Screen.Release();
    Screen.Process();
    EXPECT_FALSE(Handle()->Dragging());
    ExpectScreenIsAFreshRepaint();
  }
};

TEST_F(BurstTest, DragOfALabelLeavesNoDebris) {
  DragInABurst(At(Form->Label1, 20, 8));
  EXPECT_EQ(Selection(), Controls{Form->Label1});
  EXPECT_NE(Form->Label1->BoundsRect(), TRect::FromBounds(8, 128, 44, 16));
}

TEST_F(BurstTest, DragOfAnEditInsideThePanelLeavesNoDebris) {
  DragInABurst(At(Form->Edit1, 6, 6));
  EXPECT_EQ(Selection(), Controls{Form->Edit1});
  EXPECT_EQ(Handle()->Parent(), Form->Panel1);
}

// Label1 selected; then, in one burst, a click on the bare form clears the selection
// (the handle's old place is to be painted) and a band starts whose outline crosses
// that place.
TEST_F(BurstTest, BandOnTheFormLeavesNoDebris) {
  Screen.SetAutoProcess(true);
  ClickOn(Form->Label1, 20, 8);
  ASSERT_EQ(Selection(), Controls{Form->Label1});
  Screen.SetAutoProcess(false);
  const TPoint From{120, 200};
  Screen.Click(From.X, From.Y);
  Screen.Press();
  Screen.MoveTo(80, 170);
  Screen.MoveTo(30, 135);
  Screen.Process();
  ASSERT_TRUE(Selection().empty());
  ExpectFreshRepaintBesides([&] { ToggleBand(From, {30, 135}); });
  Screen.MoveTo(4, 124);
  Screen.Process();
  ExpectFreshRepaintBesides([&] { ToggleBand(From, {4, 124}); });
  Screen.Release();
  Screen.Process();
  EXPECT_EQ(Selection(), Controls{Form->Label1});
  ExpectScreenIsAFreshRepaint();
}

// ---------------------------------------------------------------- regressions

// The handle lives in the parent of what it frames; that parent going away used to
// take the handle with it.
TEST_F(ReliabilityTest, PanelDestroyedUnderTheHandleLeavesTheHandleUsable) {
  ClickOn(Form->Edit1, 6, 6);
  ASSERT_EQ(Handle()->Parent(), Form->Panel1);
  delete Form->Panel1;
  Form->Panel1 = nullptr;
  Form->Edit1 = nullptr;
  ASSERT_TRUE(Live().contains(Handle()));
  EXPECT_TRUE(Selection().empty());
  EXPECT_EQ(Handle()->Parent(), nullptr);
  ExpectNoDanglingReferences();
  ClickOn(Form->Label1, 20, 8);
  EXPECT_EQ(Selection(), Controls{Form->Label1});
  EXPECT_EQ(Handle()->Parent(), Form);
  ExpectScreenIsAFreshRepaint();
}

// Its popup menu is no control; its going away must only be forgotten.
TEST_F(ReliabilityTest, HandlesPopupMenuDestroyedIsForgotten) {
  ClickOn(Form->Label1, 20, 8);
  ShiftClickOn(Form->Shape1, 60, 20);
  ASSERT_EQ(Handle()->PopupMenu(), Form->PopupMenu1);
  delete Form->PopupMenu1;
  Form->PopupMenu1 = nullptr;
  EXPECT_EQ(Handle()->PopupMenu(), nullptr);
  EXPECT_EQ(Selection(), (Controls{Form->Label1, Form->Shape1}));
  // A right click on the selection would have opened the menu.
  ClickOn(Form->Label1, 20, 8, TMouseButton::mbRight);
  EXPECT_FALSE(WindowSystem().HasOverlay());
  ExpectLaterClickSelects();
}

}  // namespace
}  // namespace demo::test
