// The layout editor's commands on the demo form: Escape cancels a drag or a band,
// Control+Z / Control+Y / Control+Shift+Z undo and redo what the handle changed,
// Control+A selects every control of the form; all of them whichever control has the
// keyboard focus.
//
// Sections: Escape, undo and redo, restack and reparent, long histories, select all,
// focus, the handle's menu.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "DemoFixture.h"
#include "HandleBounds.h"
#include "handles/handle/EditorKeys.h"
#include "handles/handle/HandleHistory.h"

namespace demo::test {
namespace {

using handles::BoundsOf;
using handles::TControlBounds;

constexpr TShiftState CtrlShift = ssCtrl | ssShift;

class EditingTest : public DemoTest {
 protected:
  void Undo() { Screen.Chord(ssCtrl, 'Z'); }
  void Redo() { Screen.Chord(ssCtrl, 'Y'); }

  // With C selected alone: the handle's bottom-right square dragged by (DX, DY).
  void ResizeBottomRight(int DX, int DY) {
    const handles::TStretchHandle* H = Form->StretchHandle1;
    const TPoint P = At(H, H->Width() - 3, H->Height() - 3);
    Screen.MoveTo(P.X, P.Y);
    Screen.Press();
    Screen.MoveTo(P.X + DX / 2, P.Y + DY / 2);
    Screen.MoveTo(P.X + DX, P.Y + DY);
    Screen.Release();
    Screen.MoveTo(P.X + DX + 1, P.Y + DY);
  }

  std::vector<TControl*> FormChildren() const {
    std::vector<TControl*> Out;
    for (int I = 0; I < Form->ControlCount(); ++I) Out.push_back(Form->Controls(I));
    return Out;
  }
  std::vector<TControlBounds> AllBounds() const {
    std::vector<TControlBounds> Out;
    for (int I = 0; I < Form->ComponentCount(); ++I)
      if (const auto* C = dynamic_cast<const TControl*>(Form->Components(I)); C && C != Form->StretchHandle1)
        Out.push_back(BoundsOf(*C));
    return Out;
  }
  handles::THandleHistory& History() { return *Form->History(); }

  // The screen shows no trace of earlier drawing when it equals a fresh paint.
  void ExpectClean() {
    const std::vector<std::uint32_t> Now = Screen.Snapshot();
    WindowSystem().Invalidate(Screen.Surface().BoundsRect());
    Screen.Process();
    EXPECT_EQ(tk::test::DiffCount(Now, Screen.Snapshot()), 0);
  }
};

// ---------------------------------------------------------------- Escape

TEST_F(EditingTest, EscapeDuringAMoveLeavesEverythingAsBeforeAndTheReleaseChangesNothing) {
  ClickOn(Form->Label1, 20, 8);
  const std::vector<std::uint32_t> Before = Screen.Snapshot();
  const TControlBounds Label = BoundsOf(*Form->Label1);
  const TPoint From = At(Form->Label1, 4, 4);
  Screen.PressAt(From.X, From.Y);
  Screen.MoveTo(From.X + 30, From.Y + 40);
  Screen.MoveTo(From.X + 60, From.Y + 80);
  ASSERT_TRUE(Form->StretchHandle1->Dragging());
  ASSERT_FALSE(Form->StretchHandle1->GhostRect().IsZero());
  Screen.Key(VK_ESCAPE);
  EXPECT_FALSE(Form->StretchHandle1->Dragging());
  EXPECT_TRUE(Form->StretchHandle1->GhostRect().IsZero());
  // The pointer stays with the handle until the release, which it swallows.
  EXPECT_EQ(WindowSystem().Capture(), Form->StretchHandle1);
  EXPECT_EQ(Screen.Cursor(), crDefault);
  // Moves and the release that follow, over the selection and off it: nothing happens.
  Screen.MoveTo(From.X + 2, From.Y + 2);
  Screen.MoveTo(From.X + 3, From.Y + 2);
  Screen.Release();
  EXPECT_EQ(WindowSystem().Capture(), nullptr);
  EXPECT_EQ(BoundsOf(*Form->Label1), Label);
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Label1}));
  EXPECT_FALSE(Form->StretchHandle1->Dragging());
  EXPECT_EQ(History().UndoCount(), 0u);
  Screen.MoveTo(From.X + 4, From.Y + 2);
  EXPECT_EQ(tk::test::DiffCount(Before, Screen.Snapshot()), 0);
}

TEST_F(EditingTest, EscapeDuringAResizeMovesNothing) {
  ClickOn(Form->Label1, 20, 8);
  const TControlBounds Label = BoundsOf(*Form->Label1);
  const handles::TStretchHandle* H = Form->StretchHandle1;
  const TPoint P = At(H, H->Width() - 3, H->Height() - 3);
  Screen.MoveTo(P.X, P.Y);
  Screen.Press();
  Screen.MoveTo(P.X + 40, P.Y + 30);
  Screen.MoveTo(P.X + 50, P.Y + 40);
  ASSERT_EQ(H->DragZone(), handles::zoneBottomRight);
  ASSERT_TRUE(H->Dragging());
  ASSERT_FALSE(H->GhostRect().IsZero());
  Screen.Key(VK_ESCAPE);
  Screen.Release();
  Screen.MoveTo(P.X + 51, P.Y + 40);
  EXPECT_EQ(BoundsOf(*Form->Label1), Label);
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Label1}));
  ExpectClean();
}

// The cancelled drag's release never reaches the handle (it comes outside the window);
// picking another control then must start a drag as usual, not wait for that release.
TEST_F(EditingTest, AfterEscapeAndAReleaseElsewhereTheNextControlDrags) {
  ClickOn(Form->Label1, 20, 8);
  const TPoint From = At(Form->Label1, 4, 4);
  Screen.PressAt(From.X, From.Y);
  Screen.MoveTo(From.X + 30, From.Y + 40);
  Screen.MoveTo(From.X + 60, From.Y + 80);
  ASSERT_TRUE(Form->StretchHandle1->Dragging());
  Screen.Key(VK_ESCAPE);
  Screen.ReleaseAt(900, 600);
  const TControlBounds Label = BoundsOf(*Form->Label1);
  const TControlBounds Shape = BoundsOf(*Form->Shape1);
  DragControl(Form->Shape1, 40, 24);
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Shape1}));
  EXPECT_NE(BoundsOf(*Form->Shape1).Left, Shape.Left);
  EXPECT_NE(BoundsOf(*Form->Shape1).Top, Shape.Top);
  EXPECT_EQ(BoundsOf(*Form->Shape1).Width, Shape.Width);
  EXPECT_EQ(BoundsOf(*Form->Label1), Label);
  EXPECT_FALSE(Form->StretchHandle1->Dragging());
  ExpectClean();
}

TEST_F(EditingTest, EscapeDuringABandKeepsTheSelectionAndRaisesNoClick) {
  ClickOn(Form->Memo1, 20, 8);
  Form->Button4->SetCaption("Unlock");  // a form click would set it back to "Lock"
  Screen.Process();
  const std::vector<std::uint32_t> Before = Screen.Snapshot();
  Screen.PressAt(0, 120);
  Screen.MoveTo(100, 200);
  Screen.MoveTo(260, 270);
  EXPECT_NE(tk::test::DiffCount(Before, Screen.Snapshot()), 0);  // the outline shows
  Screen.Key(VK_ESCAPE);
  EXPECT_EQ(tk::test::DiffCount(Before, Screen.Snapshot()), 0);  // and is gone
  Screen.MoveTo(250, 260);
  Screen.Release();  // inside the client area, over the band's controls
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Memo1}));
  EXPECT_EQ(Form->Button4->Caption(), "Unlock");
  EXPECT_EQ(tk::test::DiffCount(Before, Screen.Snapshot()), 0);
  // The next band works as before.
  Band({0, 120}, {260, 270});
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Label1, Form->Shape1}));
}

TEST_F(EditingTest, EscapeAtRestDoesNothing) {
  ClickOn(Form->Label1, 20, 8);
  const std::vector<std::uint32_t> Before = Screen.Snapshot();
  Screen.Key(VK_ESCAPE);
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Label1}));
  EXPECT_EQ(tk::test::DiffCount(Before, Screen.Snapshot()), 0);
  EXPECT_FALSE(handles::HandleEditorKey(*Form->StretchHandle1, &History(), *Form, VK_ESCAPE, {}));
}

TEST_F(EditingTest, ControlZDuringADragOnlyCancelsIt) {
  ClickOn(Form->Shape1, 20, 8);
  DragControl(Form->Shape1, 40, 16);
  const TControlBounds Moved = BoundsOf(*Form->Shape1);
  const TPoint From = At(Form->Shape1, 4, 4);
  Screen.PressAt(From.X, From.Y);
  Screen.MoveTo(From.X + 30, From.Y + 30);
  Screen.MoveTo(From.X + 60, From.Y + 60);
  Undo();
  Screen.Release();
  EXPECT_EQ(BoundsOf(*Form->Shape1), Moved);  // neither the drag nor the earlier one undone
  EXPECT_EQ(History().UndoCount(), 1u);
  Undo();
  EXPECT_EQ(BoundsOf(*Form->Shape1), (TControlBounds{80, 224, 169, 41}));
}

// ---------------------------------------------------------------- undo and redo

struct TStepCase {
  const char* Name;
  std::vector<const char*> Selected;  // selected by presses, the first plain, then Shift
  void (*Act)(EditingTest&, TForm1&);
};

class UndoRedoTable : public EditingTest, public ::testing::WithParamInterface<TStepCase> {
 public:
  using EditingTest::Screen;
  using EditingTest::DragControl;
  using EditingTest::ResizeBottomRight;
};

// Each kind of step: one Control+Z puts every bounds and the stacking order back, one
// Control+Y (and Control+Shift+Z) does the step again exactly, and the controls it
// changed are the selection afterwards.
TEST_P(UndoRedoTable, OneStepBackAndForth) {
  const TStepCase& P = GetParam();
  std::vector<TControl*> Picked;
  for (const char* Name : P.Selected) {
    auto* C = dynamic_cast<TControl*>(Form->FindComponent(Name));
    if (Picked.empty())
      ClickOn(C, 20, 8);
    else
      ShiftClickOn(C, 20, 8);
    Picked.push_back(C);
  }
  ASSERT_EQ(Selection(), Picked);
  const std::vector<TControlBounds> Bounds0 = AllBounds();
  const std::vector<TControl*> Order0 = FormChildren();
  P.Act(*this, *Form);
  const std::vector<TControlBounds> Bounds1 = AllBounds();
  const std::vector<TControl*> Order1 = FormChildren();
  ASSERT_TRUE(Bounds1 != Bounds0 || Order1 != Order0) << "the action changed nothing";
  ASSERT_EQ(History().UndoCount(), 1u);
  // Some other selection first, with the focus in the edit box.
  ClickAt({600, 420});
  Form->Edit1->SetFocus();
  Undo();
  EXPECT_EQ(AllBounds(), Bounds0);
  EXPECT_EQ(FormChildren(), Order0);
  EXPECT_EQ(Selection(), Picked);
  EXPECT_TRUE(Form->StretchHandle1->Visible());
  EXPECT_TRUE(Form->StretchHandle1->Focused());
  Redo();
  EXPECT_EQ(AllBounds(), Bounds1);
  EXPECT_EQ(FormChildren(), Order1);
  EXPECT_EQ(Selection(), Picked);
  Undo();
  Screen.Chord(CtrlShift, 'Z');
  EXPECT_EQ(AllBounds(), Bounds1);
  EXPECT_EQ(FormChildren(), Order1);
}

UndoRedoTable& Table(EditingTest& T) { return static_cast<UndoRedoTable&>(T); }

INSTANTIATE_TEST_SUITE_P(
    Steps, UndoRedoTable,
    ::testing::Values(
        TStepCase{"MouseMove", {"Label1", "Shape1"}, [](EditingTest& T, TForm1& F) { Table(T).DragControl(F.Label1, 40, 24); }},
        TStepCase{"MouseResize", {"Shape1"}, [](EditingTest& T, TForm1&) { Table(T).ResizeBottomRight(40, 24); }},
        TStepCase{"KeyNudge", {"Label1", "Shape1"}, [](EditingTest& T, TForm1&) { Table(T).Screen.Chord(ssCtrl, VK_RIGHT); }},
        TStepCase{"KeyResize", {"Label1", "Shape1"}, [](EditingTest& T, TForm1&) { Table(T).Screen.Chord(ssShift, VK_DOWN); }},
        TStepCase{"KeyMoveAndResize", {"Memo1"},
                  [](EditingTest& T, TForm1&) { Table(T).Screen.Chord(CtrlShift, VK_LEFT); }},
        TStepCase{"Back", {"Label1", "Shape1"}, [](EditingTest&, TForm1& F) { F.Button3Click(F.Button3); }},
        TStepCase{"BackWindows", {"Panel1", "Button1"}, [](EditingTest&, TForm1& F) { F.Button3Click(F.Button3); }},
        TStepCase{"Front", {"Memo1", "Panel1"}, [](EditingTest&, TForm1& F) { F.Button2Click(F.Button2); }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(EditingTest, EachKeyStepIsOneStepAndUndoingAllRestoresTheLayout) {
  ClickOn(Form->Label1, 20, 8);
  ShiftClickOn(Form->Shape1, 20, 8);
  const std::vector<TControlBounds> Bounds0 = AllBounds();
  const std::vector<TControl*> Order0 = FormChildren();
  for (int I = 0; I < 5; ++I) Screen.Chord(ssCtrl, VK_RIGHT);
  Screen.Chord(ssShift, VK_DOWN);
  DragControl(Form->Label1, 30, 50);
  Form->Button3Click(Form->Button3);
  EXPECT_EQ(History().UndoCount(), 8u);
  for (int I = 0; I < 8; ++I) Undo();
  EXPECT_EQ(AllBounds(), Bounds0);
  EXPECT_EQ(FormChildren(), Order0);
  Undo();  // nothing left: nothing changes
  EXPECT_EQ(AllBounds(), Bounds0);
  EXPECT_EQ(History().RedoCount(), 8u);
}

TEST_F(EditingTest, ANewChangeClearsWhatCouldBeRedone) {
  ClickOn(Form->Label1, 20, 8);
  Screen.Chord(ssCtrl, VK_RIGHT);
  Undo();
  ASSERT_TRUE(History().CanRedo());
  Screen.Chord(ssCtrl, VK_DOWN);
  EXPECT_FALSE(History().CanRedo());
  Redo();
  EXPECT_EQ(BoundsOf(*Form->Label1), (TControlBounds{8, 129, 44, 16}));
}

TEST_F(EditingTest, KeepsTheLastThousandSteps) {
  ClickOn(Form->Label1, 20, 8);
  for (int I = 0; I < 1005; ++I) Form->StretchHandle1->SetLeft(Form->StretchHandle1->Left() + 1);
  EXPECT_EQ(History().UndoCount(), 1000u);
  for (int I = 0; I < 1000; ++I) History().Undo();
  EXPECT_EQ(Form->Label1->Left(), 8 + 5);
}

TEST_F(EditingTest, LockedUndoAndRedoDoNothing) {
  ClickOn(Form->Label1, 20, 8);
  Screen.Chord(ssCtrl, VK_RIGHT);
  Screen.Chord(ssCtrl, VK_RIGHT);
  Undo();
  Form->Button4Click(Form->Button4);
  ASSERT_TRUE(Locked());
  Undo();
  Redo();
  EXPECT_EQ(Form->Label1->Left(), 9);
  EXPECT_EQ(History().UndoCount(), 1u);
  EXPECT_EQ(History().RedoCount(), 1u);
}

TEST_F(EditingTest, ADestroyedControlLeavesTheStepsThatMentionIt) {
  ClickOn(Form->Label1, 20, 8);
  ShiftClickOn(Form->Shape1, 20, 8);
  Screen.Chord(ssCtrl, VK_DOWN);       // both
  Form->Button3Click(nullptr);  // both, restacked
  ClickAt({600, 420});
  ClickOn(Form->Label1, 20, 8);
  ASSERT_EQ(Selection(), (std::vector<TControl*>{Form->Label1}));
  Screen.Chord(ssCtrl, VK_RIGHT);  // the label alone
  delete Form->Label1;
  Form->Label1 = nullptr;
  Undo();  // the label's own step is empty now: it goes, the restack is undone
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Shape1}));
  Undo();
  EXPECT_EQ(BoundsOf(*Form->Shape1), (TControlBounds{80, 224, 169, 41}));
  Redo();
  Redo();
  EXPECT_EQ(BoundsOf(*Form->Shape1), (TControlBounds{80, 225, 169, 41}));
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Shape1}));
  EXPECT_FALSE(History().CanRedo());
}

TEST_F(EditingTest, UndoWithoutASelectionSelectsWhatItChanged) {
  ClickOn(Form->Shape1, 20, 8);
  Screen.Chord(ssCtrl, VK_UP);
  ClickAt({600, 420});  // the bare form: nothing selected
  ASSERT_TRUE(Selection().empty());
  Undo();
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Shape1}));
  EXPECT_EQ(BoundsOf(*Form->Shape1), (TControlBounds{80, 224, 169, 41}));
  EXPECT_TRUE(Form->StretchHandle1->Focused());
}

// ---------------------------------------------------------------- restack and reparent

struct TRestackCase {
  const char* Name;
  const char* Order;      // the panel's labels, back to front, one letter each
  const char* Moved;      // the selection that is restacked
  bool ToFront;
  char Destroyed;         // destroyed after the restack, before the undo
  const char* AfterUndo;
  const char* AfterRedo;
};

class RestackUndoTable : public EditingTest, public ::testing::WithParamInterface<TRestackCase> {
 protected:
  // A panel of one label per letter, stacked in the order given.
  void Build(const std::string& Order) {
    Panel = new TPanel(Form);
    Panel->SetParent(Form);
    Panel->SetBounds(420, 300, 300, 60);
    int X = 4;
    for (const char Letter : Order) {
      auto* L = new TLabel(Form);
      L->SetParent(Panel);
      L->SetBounds(X, 8, 20, 16);
      L->SetCaption(std::string(1, Letter));
      X += 30;
    }
    Screen.Process();
  }
  TControl* Find(char Letter) const {
    for (int I = 0; I < Panel->ControlCount(); ++I)
      if (auto* L = dynamic_cast<TLabel*>(Panel->Controls(I)); L && L->Caption() == std::string(1, Letter)) return L;
    return nullptr;
  }
  // The panel's labels back to front; the handle, which sits among them while it
  // frames them, is left out.
  std::string Order() const {
    std::string Out;
    for (int I = 0; I < Panel->ControlCount(); ++I)
      if (const auto* L = dynamic_cast<const TLabel*>(Panel->Controls(I))) Out += L->Caption();
    return Out;
  }

  TPanel* Panel = nullptr;
};

// The unmoved controls keep their places by reference: one destroyed below or above
// the moved ones takes no place with it.
TEST_P(RestackUndoTable, ADestroyedSiblingLeavesTheOthersInTheirPlaces) {
  const TRestackCase& C = GetParam();
  Build(C.Order);
  handles::TStretchHandle* H = Form->StretchHandle1;
  H->DetachAll();
  for (const char* M = C.Moved; *M; ++M) H->AttachControl(Find(*M));
  if (C.ToFront)
    H->BringAttachedToFront();
  else
    H->SendAttachedToBack();
  delete Find(C.Destroyed);
  Screen.Process();
  Undo();
  EXPECT_EQ(Order(), C.AfterUndo);
  Redo();
  EXPECT_EQ(Order(), C.AfterRedo);
  Undo();
  EXPECT_EQ(Order(), C.AfterUndo);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestackUndoTable,
    ::testing::Values(TRestackCase{"FrontBelowDestroyed", "AXBC", "B", true, 'X', "ABC", "ACB"},
                      TRestackCase{"FrontBottomDestroyed", "AXYBC", "B", true, 'A', "XYBC", "XYCB"},
                      TRestackCase{"FrontTwoOfThem", "AXBCD", "BD", true, 'X', "ABCD", "ACBD"},
                      TRestackCase{"BackBelowDestroyed", "ABXYC", "Y", false, 'X', "ABYC", "YABC"},
                      TRestackCase{"BackAboveDestroyed", "ABXC", "B", false, 'X', "ABC", "BAC"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A control moved to another parent since a step is no longer the control the step
// placed: its old coordinates would put it anywhere in the new parent.
TEST_F(EditingTest, UndoLeavesAControlThatHasMovedToAnotherParent) {
  ClickOn(Form->Label1, 20, 8);
  ShiftClickOn(Form->Shape1, 20, 8);
  Screen.Chord(ssCtrl, VK_RIGHT);  // both
  ClickAt({600, 420});
  Form->Label1->SetParent(Form->Panel1);
  Form->Label1->SetBounds(10, 60, 44, 16);
  Screen.Process();
  Undo();
  EXPECT_EQ(Form->Label1->Parent(), Form->Panel1);
  EXPECT_EQ(BoundsOf(*Form->Label1), (TControlBounds{10, 60, 44, 16}));
  EXPECT_EQ(BoundsOf(*Form->Shape1), (TControlBounds{80, 224, 169, 41}));
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Shape1}));
  Redo();
  EXPECT_EQ(BoundsOf(*Form->Label1), (TControlBounds{10, 60, 44, 16}));
  EXPECT_EQ(BoundsOf(*Form->Shape1), (TControlBounds{81, 224, 169, 41}));
}

TEST_F(EditingTest, AStepWhoseOnlyControlHasMovedToAnotherParentIsDropped) {
  ClickOn(Form->Label1, 20, 8);
  Screen.Chord(ssCtrl, VK_DOWN);
  ClickAt({600, 420});
  Form->Label1->SetParent(Form->Panel1);
  Form->Label1->SetBounds(10, 60, 44, 16);
  Screen.Process();
  EXPECT_FALSE(History().Undo());
  EXPECT_EQ(BoundsOf(*Form->Label1), (TControlBounds{10, 60, 44, 16}));
  EXPECT_FALSE(History().CanUndo());
  // Back in its first parent, the control is the step's again.
  Form->Label1->SetParent(Form);
  Form->Label1->SetBounds(8, 129, 44, 16);
  ClickOn(Form->Label1, 20, 8);
  Screen.Chord(ssCtrl, VK_DOWN);
  Form->Label1->SetParent(Form->Panel1);
  Form->Label1->SetParent(Form);
  Undo();
  EXPECT_EQ(BoundsOf(*Form->Label1), (TControlBounds{8, 129, 44, 16}));
}

// ---------------------------------------------------------------- long histories

// A label that keeps its height half its width, whatever it is asked: a change that
// every other member takes alike comes out different for it.
class THalfHighLabel : public TLabel {
 public:
  using TLabel::TLabel;
  void SetBounds(int ALeft, int ATop, int AWidth, int /*AHeight*/) override {
    TLabel::SetBounds(ALeft, ATop, AWidth, AWidth / 2);
  }
};

// Over more steps than are kept, of moves (the same change to every member) and of
// resizes that one member takes its own way, with a member moved by the program
// between steps and another destroyed half way, every undo puts back exactly the
// layout from before its step and every redo the layout after it.
TEST_F(EditingTest, UndoAndRedoAreExactOverMoreStepsThanAreKept) {
  auto* Half = new THalfHighLabel(Form);
  Half->SetParent(Form);
  Half->SetBounds(300, 300, 21, 0);
  ClickOn(Form->Label1, 20, 8);
  ShiftClickOn(Form->Shape1, 20, 8);
  ShiftClickOn(Form->Memo1, 20, 8);
  Form->StretchHandle1->AttachControl(Half);
  ASSERT_EQ(Selection().size(), 4u);
  std::vector<TControl*> Members = Selection();
  const auto State = [&Members] {
    std::vector<TControlBounds> Out;
    for (TControl* C : Members) Out.push_back(C ? BoundsOf(*C) : TControlBounds{});
    return Out;
  };
  constexpr int Steps = 1100;
  std::vector<std::vector<TControlBounds>> Pre, Post;
  for (int I = 0; I < Steps; ++I) {
    if (I == 600) {  // Shape1 goes; the selection is the other three from here on
      delete Form->Shape1;
      Form->Shape1 = nullptr;
      Members[1] = nullptr;
      for (auto* Seen : {&Pre, &Post})
        for (std::vector<TControlBounds>& Layout : *Seen) Layout[1] = {};
    }
    if (I % 250 == 10)  // the program moves a member; the next step is a move
      Form->Memo1->SetLeft(Form->Memo1->Left() + 3);
    Pre.push_back(State());
    // Each round of 14 comes back to where it started.
    switch (I % 250 == 10 ? 0 : I % 14) {
      case 0: case 7: Screen.Chord(ssCtrl, VK_RIGHT); break;
      case 1: case 8: Screen.Chord(ssCtrl, VK_DOWN); break;
      case 2: case 6: Screen.Chord(CtrlShift, VK_RIGHT); break;  // moved, then widened
      case 3: case 10: Screen.Chord(ssCtrl, VK_LEFT); break;
      case 4: case 13: Screen.Chord(CtrlShift, VK_LEFT); break;
      case 5: case 12: Screen.Chord(ssCtrl, VK_UP); break;
      case 9: Screen.Chord(CtrlShift, VK_DOWN); break;  // the half-high label refuses
      default: Screen.Chord(CtrlShift, VK_UP); break;
    }
    Post.push_back(State());
    ASSERT_NE(Pre.back(), Post.back()) << I;
  }
  ASSERT_EQ(History().UndoCount(), 1000u);
  for (int I = Steps - 1; I >= Steps - 1000; --I) {
    ASSERT_TRUE(History().Undo()) << I;
    ASSERT_EQ(State(), Pre[static_cast<std::size_t>(I)]) << I;
  }
  EXPECT_FALSE(History().Undo());
  for (int I = Steps - 1000; I < Steps; ++I) {
    ASSERT_TRUE(History().Redo()) << I;
    ASSERT_EQ(State(), Post[static_cast<std::size_t>(I)]) << I;
  }
  // A new step after some undos: redo is gone, undo goes back through the new step.
  for (int I = 0; I < 3; ++I) History().Undo();
  const std::vector<TControlBounds> Before = State();
  Screen.Chord(ssCtrl, VK_DOWN);
  EXPECT_FALSE(History().CanRedo());
  Undo();
  EXPECT_EQ(State(), Before);
  Undo();
  EXPECT_EQ(State(), Pre[Steps - 4]);
}

// A control whose own SetBounds destroys another member while a step is replayed:
// the step goes on with the members left, and keeps them for the way back.
class TDestroyingLabel : public TLabel {
 public:
  using TLabel::TLabel;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
    TLabel::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (Victim) delete std::exchange(Victim, nullptr);
  }
  TControl* Victim = nullptr;
};

TEST_F(EditingTest, AMemberDestroyedByAnotherDuringAnUndoIsLeftOut) {
  auto* Killer = new TDestroyingLabel(Form);
  Killer->SetParent(Form);
  Killer->SetBounds(300, 300, 30, 16);
  auto* Victim = new TLabel(Form);
  Victim->SetParent(Form);
  Victim->SetBounds(340, 300, 30, 16);
  handles::TStretchHandle* H = Form->StretchHandle1;
  H->DetachAll();
  H->AttachControl(Killer);
  H->AttachControl(Victim);
  for (int I = 0; I < 3; ++I) Screen.Chord(ssCtrl, VK_RIGHT);
  Killer->Victim = Victim;
  Undo();
  EXPECT_EQ(BoundsOf(*Killer), (TControlBounds{302, 300, 30, 16}));
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Killer}));
  Undo();
  Undo();
  EXPECT_EQ(BoundsOf(*Killer), (TControlBounds{300, 300, 30, 16}));
  for (int I = 0; I < 3; ++I) Redo();
  EXPECT_EQ(BoundsOf(*Killer), (TControlBounds{303, 300, 30, 16}));
  // The next nudge of the one left starts a list of its own and undoes exactly.
  Screen.Chord(ssCtrl, VK_DOWN);
  Undo();
  EXPECT_EQ(BoundsOf(*Killer), (TControlBounds{303, 300, 30, 16}));
}

// ---------------------------------------------------------------- select all

TEST_F(EditingTest, ControlASelectsTheFormsControlsInCreationOrder) {
  ClickOn(Form->Edit1, 20, 8);  // in the panel
  Form->Button4Click(nullptr);  // locked
  Screen.Chord(ssCtrl, 'A');
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Label1, Form->Shape1, Form->Memo1, Form->Button2,
                                                 Form->Button3, Form->Button4, Form->Button5, Form->Panel1,
                                                 Form->Button1, Form->QuickRep1}));
  EXPECT_FALSE(Locked());
  // Without a selection too.
  ClickAt({600, 420});
  Screen.Chord(ssCtrl, 'A');
  EXPECT_EQ(Selection().size(), 10u);
}

// ---------------------------------------------------------------- focus

struct TFocusCase {
  const char* Name;
  TShiftState Modifiers;
  std::uint16_t Key;
};

class FocusedKeysTable : public EditingTest, public ::testing::WithParamInterface<TFocusCase> {};

// The commands reach the form whichever control has the focus, and the focused edit
// or memo does not see them (no text selected, no character typed).
TEST_P(FocusedKeysTable, TheFormsCommandsWinOverTheFocusedControl) {
  for (TWinControl* Focused : std::vector<TWinControl*>{Form->Memo1, Form->Edit1, Form->Button1}) {
    SCOPED_TRACE(Focused->Name());
    ClickOn(Form->Label1, 20, 8);
    Screen.Chord(ssCtrl, VK_RIGHT);
    Screen.Chord(ssCtrl, VK_RIGHT);
    Undo();  // one step to undo, one to redo
    const int Left = Form->Label1->Left();
    Focused->SetFocus();
    ASSERT_TRUE(Focused->Focused());
    const std::string Text = Focused->Text();
    std::vector<std::uint16_t> Seen;
    Focused->OnKeyDown = [&Seen](TObject*, std::uint16_t& K, TShiftState) { Seen.push_back(K); };
    Screen.Chord(GetParam().Modifiers, GetParam().Key);
    Focused->OnKeyDown = nullptr;
    // The modifiers themselves reach it; the command key does not.
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), GetParam().Key), 0);
    EXPECT_EQ(Focused->Text(), Text);
    const TFocusCase& P = GetParam();
    if (P.Key == 'A') {
      EXPECT_EQ(Selection().size(), 10u);
    } else if (P.Key == 'Z' && !P.Modifiers.Contains(ssShift)) {
      EXPECT_EQ(Form->Label1->Left(), Left - 1);
    } else {
      EXPECT_EQ(Form->Label1->Left(), Left + 1);
    }
    History().Clear();
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, FocusedKeysTable,
                         ::testing::Values(TFocusCase{"CtrlZ", ssCtrl, 'Z'}, TFocusCase{"CtrlY", ssCtrl, 'Y'},
                                           TFocusCase{"CtrlShiftZ", CtrlShift, 'Z'},
                                           TFocusCase{"CtrlA", ssCtrl, 'A'}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(EditingTest, EscapeReachesAFocusedMemoWhenNothingIsDragged) {
  Form->Memo1->SetFocus();
  std::vector<std::uint16_t> Seen;
  Form->Memo1->OnKeyDown = [&Seen](TObject*, std::uint16_t& K, TShiftState) { Seen.push_back(K); };
  Screen.Key(VK_ESCAPE);
  Screen.Key('B');
  EXPECT_EQ(Seen, (std::vector<std::uint16_t>{VK_ESCAPE, 'B'}));
}

TEST_F(EditingTest, PlainLettersStillReachTheMemo) {
  Form->Memo1->SetFocus();
  Screen.Type("az");
  EXPECT_NE(Form->Memo1->Text().find("az"), std::string::npos) << Form->Memo1->Text();
}

// ---------------------------------------------------------------- the handle's menu

class HandleMenuTest : public EditingTest {
 protected:
  TRect OpenMenu() {
    ClickOn(Form->Label1, 20, 8, TMouseButton::mbRight);
    EXPECT_TRUE(Form->PopupMenu1->IsOpen());
    return WindowSystem().TopOverlay()->Bounds();
  }
  int Rows() const { return Form->PopupMenu1->Count(); }
  // Rows of equal height below a 3-pixel top (border and inset).
  TPoint Row(const TRect& Menu, int Index) const {
    const int RowHeight = (Menu.Height() - 6) / Rows();
    return {Menu.Left + 30, Menu.Top + 3 + Index * RowHeight + RowHeight / 2};
  }
  int InkInGutter(const TRect& Menu, int Index) {
    const int RowHeight = (Menu.Height() - 6) / Rows();
    const TRect Gutter = TRect::FromBounds(Menu.Left + 3, Menu.Top + 3 + Index * RowHeight, 14, RowHeight);
    return tk::test::CountPixels(Screen.Surface(), Gutter, ColorToRGB(clWindowText));
  }
};

TEST_F(HandleMenuTest, TestComesFirstThenTwoCheckItemsOfEqualHeight) {
  const TRect Menu = OpenMenu();
  EXPECT_EQ((Menu.Height() - 6) % Rows(), 0);
  // Hovering each of the first three rows in turn highlights exactly that row's band
  // of the menu.
  for (int I = 0; I < 3; ++I) {
    Screen.MoveTo(Row(Menu, I).X, Row(Menu, I).Y);
    const int RowHeight = (Menu.Height() - 6) / Rows();
    const TRect Band = TRect::FromBounds(Menu.Left + 3, Menu.Top + 3 + I * RowHeight, Menu.Width() - 6, RowHeight);
    EXPECT_GT(tk::test::CountPixels(Screen.Surface(), Band, ColorToRGB(clHighlight)), Band.Width() * RowHeight / 2) << I;
  }
  for (int I = 0; I < 3; ++I) EXPECT_EQ(InkInGutter(Menu, I), 0) << I;  // nothing checked yet
}

TEST_F(HandleMenuTest, ClickingACheckItemTogglesThePropertyAndItsMark) {
  struct TCase {
    int Row;
    bool (handles::TStretchHandle::*Get)() const;
    TMenuItem* TForm1::*Item;
  };
  for (const TCase& C : {TCase{1, &handles::TStretchHandle::SnapToControls, &TForm1::SnapToControls1},
                         TCase{2, &handles::TStretchHandle::ShowBounds, &TForm1::ShowSize1}}) {
    SCOPED_TRACE(C.Row);
    for (const bool Expected : {true, false}) {
      TRect Menu = OpenMenu();
      Screen.Click(Row(Menu, C.Row).X, Row(Menu, C.Row).Y);
      EXPECT_FALSE(Form->PopupMenu1->IsOpen());
      EXPECT_EQ((Form->StretchHandle1->*C.Get)(), Expected);
      EXPECT_EQ((Form->*C.Item)->Checked(), Expected);
      Menu = OpenMenu();
      Screen.MoveTo(Menu.Left - 5, Menu.Top - 5);  // no row highlighted
      EXPECT_EQ(InkInGutter(Menu, C.Row) > 0, Expected);
      EXPECT_EQ(InkInGutter(Menu, 0), 0);
      Screen.Key(VK_ESCAPE);
    }
  }
}

}  // namespace
}  // namespace demo::test
