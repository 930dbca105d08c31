// Where the layout editor's drags leave controls: held inside their parent, so what is
// saved comes back; dropped on another container, made its children at the place the
// ghost showed, undone and redone as one step and kept by the arrangement.
//
// Sections: held inside, dropping, hostile callers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Placing.h"
#include "TestScreen.h"
#include "handles/handle/EditorKeys.h"
#include "handles/design/LayoutEditor.h"
#include "handles/geometry/HandleArrange.h"
#include "handles/handle/HandleHistory.h"
#include "toolkit/controls/Menus.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/layout/Arrangement.h"
#include "toolkit/window/Forms.h"

namespace {

using namespace tk;
using handles::TLayoutEditor;
using tk::test::Place;
using tk::test::TTestScreen;

// A 360 x 240 dialog: a wide field, a panel holding a field and a smaller panel, a
// button, and an exempt "Done".
struct TDialog {
  TForm* Form = nullptr;
  TLabel* Label1 = nullptr;
  TEdit* Edit1 = nullptr;
  TPanel* Panel1 = nullptr;
  TPanel* Panel2 = nullptr;
  TEdit* Edit2 = nullptr;
  TButton* Button1 = nullptr;
  TButton* Done = nullptr;

  static void Put(TControl& C, TWinControl* Parent, const char* Name, int L, int T_, int W, int H) {
    C.SetName(Name);
    C.SetParent(Parent);
    C.SetBounds(L, T_, W, H);
  }

  void Build(TForm* F) {
    Form = F;
    Form->SetName("Dialog");
    Form->SetClientSize(360, 240);
    Label1 = Place(new TLabel(Form), Form, "Label1", 10, 10, 60, 16);
    Edit1 = Place(new TEdit(Form), Form, "Edit1", 80, 40, 200, 24);
    Panel1 = Place(new TPanel(Form), Form, "Panel1", 20, 100, 200, 120);
    Panel2 = Place(new TPanel(Form), Panel1, "Panel2", 10, 10, 80, 60);
    Edit2 = Place(new TEdit(Form), Panel1, "Edit2", 100, 20, 80, 24);
    Button1 = Place(new TButton(Form), Form, "Button1", 240, 120, 80, 30);
    Done = Place(new TButton(Form), Form, "Done", 280, 200, 70, 30);
  }
};

std::vector<TControl*> ChildrenOf(const TWinControl& P) {
  std::vector<TControl*> Out;
  for (int I = 0; I < P.ControlCount(); ++I) Out.push_back(P.Controls(I));
  return Out;
}

TRect BoundsOf(const TControl& C) { return C.BoundsRect(); }

TRect ScreenRectOf(const TControl& C) {
  const TPoint A = C.Parent()->ClientToScreen({C.Left(), C.Top()});
  return {A.X, A.Y, A.X + C.Width(), A.Y + C.Height()};
}

class DropTest : public ::testing::Test {
 public:
  void SetUp() override {
    D.Build(&Screen.CreateForm<TForm>());
    Editor = new TLayoutEditor(D.Form);
    Editor->Exempt(D.Done);
    Editor->OnLayoutChanged = [this](TObject*) { ++LayoutChanges; };
    Editor->SetActive(true);
    Screen.Process();
  }

  // A point of C's parent's client area as the test screen takes it.
  static TPoint At(const TControl& C, int X, int Y) {
    const TPoint O = C.Parent()->SurfaceOrigin();
    return {O.X + C.Left() + X, O.Y + C.Top() + Y};
  }
  static TPoint Centre(const TControl& C) { return At(C, C.Width() / 2, C.Height() / 2); }
  // A point of container W's client area.
  static TPoint Inside(const TWinControl& W, int X, int Y) {
    const TPoint O = W.SurfaceOrigin();
    return {O.X + X, O.Y + Y};
  }

  // Hover at From (which picks the zone), press, move to To in a few steps; the
  // button stays down.
  void DragTo(TPoint From, TPoint To) {
    Screen.MoveTo(From.X, From.Y);
    Screen.Press();
    for (int I = 1; I <= 3; ++I)
      Screen.MoveTo(From.X + (To.X - From.X) * I / 3, From.Y + (To.Y - From.Y) * I / 3);
  }
  void Undo() { Screen.Chord(ssCtrl, handles::VK_Z); }
  void Redo() { Screen.Chord(ssCtrl, handles::VK_Y); }
  // What is on the screen is exactly what a full repaint draws.
  void ExpectNothingLeftOnTheScreen() {
    Screen.Process();
    const auto Shown = Screen.Snapshot();
    D.Form->Invalidate();
    Screen.Process();
    EXPECT_EQ(tk::test::DiffCount(Shown, Screen.Snapshot()), 0);
  }

  TTestScreen Screen;
  TDialog D;
  TLayoutEditor* Editor = nullptr;
  int LayoutChanges = 0;
};

// ---------------------------------------------------------------- held inside

struct THoldCase {
  const char* Name;
  TPoint Grab;  // Edit1 client point hovered and pressed
  TPoint To;    // where the pointer goes, Edit1's parent client point
  int L, T, W, H;  // Edit1's bounds after
};

class HoldTest : public DropTest, public ::testing::WithParamInterface<int> {};

// Edit1 is 80, 40, 200 x 24 in a 360 x 240 client area.
const std::vector<THoldCase>& HoldCases() {
  static const std::vector<THoldCase> List = {
      {"move left", {100, 12}, {-400, 52}, 0, 40, 200, 24},
      {"move right", {100, 12}, {800, 52}, 160, 40, 200, 24},
      {"move up", {100, 12}, {180, -300}, 80, 0, 200, 24},
      {"move down", {100, 12}, {180, 900}, 80, 216, 200, 24},
      {"left edge", {1, 12}, {-300, 52}, 0, 40, 280, 24},
      {"right edge", {199, 12}, {700, 52}, 80, 40, 280, 24},
      {"top edge", {100, 1}, {180, -300}, 80, 0, 200, 64},
      {"bottom edge", {100, 23}, {180, 900}, 80, 40, 200, 200},
  };
  return List;
}

TEST_P(HoldTest, ADragStaysInsideTheParentAndTheGhostShowsWhere) {
  const THoldCase& C = HoldCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(C.Name);
  // Selected first, so the hover over its frame picks the zone.
  Screen.Click(Centre(*D.Edit1).X, Centre(*D.Edit1).Y);
  const TPoint Origin = D.Form->SurfaceOrigin();
  DragTo(At(*D.Edit1, C.Grab.X, C.Grab.Y), {Origin.X + C.To.X, Origin.Y + C.To.Y});
  ASSERT_TRUE(Editor->Handle().Dragging());
  const TRect Ghost = Editor->Handle().Ghost()->FrameRect();
  Screen.Release();
  EXPECT_EQ(D.Edit1->Parent(), D.Form);
  EXPECT_EQ(BoundsOf(*D.Edit1), TRect::FromBounds(C.L, C.T, C.W, C.H));
  // Where the ghost said.
  EXPECT_EQ(Ghost, ScreenRectOf(*D.Edit1));
}

INSTANTIATE_TEST_SUITE_P(Cases, HoldTest, ::testing::Range(0, 8));

TEST_F(DropTest, WhatIsSavedAfterADragPastTheEdgeIsWhatComesBack) {
  DragTo(Centre(*D.Edit1), {D.Form->SurfaceOrigin().X + 800, Centre(*D.Edit1).Y});
  Screen.Release();
  ASSERT_EQ(D.Edit1->Left(), 160);
  const std::string Saved = SaveArrangement(*D.Form);
  TForm* Fresh = new TForm(&Screen.App());
  TDialog Again;
  Again.Build(Fresh);
  ApplyArrangement(*Fresh, Saved);
  EXPECT_EQ(BoundsOf(*Again.Edit1), BoundsOf(*D.Edit1));
  EXPECT_EQ(SaveArrangement(*Fresh), Saved);
  delete Fresh;
}

TEST_F(DropTest, TheHandleAloneHoldsNothingUnlessAsked) {
  // The demo's handle (no editor) keeps its behaviour: off by default.
  handles::TStretchHandle Plain(D.Form);
  EXPECT_FALSE(Plain.ClampToParent());
  EXPECT_TRUE(Editor->Handle().ClampToParent());
  EXPECT_TRUE(Editor->DropIntoContainers());
}

// ---------------------------------------------------------------- dropping

TEST_F(DropTest, AButtonDroppedOnAPanelBecomesItsChildWhereTheGhostShowedIt) {
  const std::vector<TControl*> FormOrder = ChildrenOf(*D.Form);
  const std::vector<TControl*> PanelOrder = ChildrenOf(*D.Panel1);
  const TRect Was = BoundsOf(*D.Button1);
  Screen.Process();
  const auto Before = Screen.Snapshot();
  const TPoint From = Centre(*D.Button1);
  const TPoint To = Inside(*D.Panel1, 130, 90);  // the panel's bare area
  DragTo(From, To);
  // While over the panel: it is the target, outlined on its client edge.
  EXPECT_EQ(Editor->DropTarget(), D.Panel1);
  const TPoint PO = D.Panel1->ClientToScreen({0, 0});
  EXPECT_EQ(Editor->DropHighlight(), TRect(PO.X, PO.Y, PO.X + D.Panel1->ClientWidth(), PO.Y + D.Panel1->ClientHeight()));
  // The outline's top edge, above the ghost: half its pixels and more changed.
  const auto During = Screen.Snapshot();
  const TPoint SO = D.Panel1->SurfaceOrigin();
  const std::size_t Row = static_cast<std::size_t>(SO.Y) * static_cast<std::size_t>(Screen.Surface().Width());
  int Changed = 0;
  for (int X = SO.X; X < SO.X + D.Panel1->ClientWidth(); ++X)
    Changed += During[Row + static_cast<std::size_t>(X)] != Before[Row + static_cast<std::size_t>(X)];
  EXPECT_GE(Changed, D.Panel1->ClientWidth() / 2);
  const TRect Ghost = Editor->Handle().Ghost()->FrameRect();
  Screen.Release();

  EXPECT_EQ(D.Button1->Parent(), D.Panel1);
  EXPECT_EQ(ScreenRectOf(*D.Button1), Ghost);
  // Where the hand put it: moved on the screen by exactly the pointer's travel (grid 1).
  const TRect Now = ScreenRectOf(*D.Button1);
  const TPoint WasOnScreen = D.Form->ClientToScreen({Was.Left, Was.Top});
  EXPECT_EQ(Now.Left, WasOnScreen.X + To.X - From.X);
  EXPECT_EQ(Now.Top, WasOnScreen.Y + To.Y - From.Y);
  EXPECT_EQ(D.Button1->Width(), 80);
  EXPECT_EQ(Editor->Handle().AttachedControls(), std::vector<TControl*>{D.Button1});
  EXPECT_EQ(Editor->Handle().Parent(), D.Panel1);
  EXPECT_EQ(ChildrenOf(*D.Panel1).back(), &Editor->Handle());  // the button in front, then the handle
  EXPECT_EQ(Editor->DropTarget(), nullptr);
  EXPECT_EQ(Editor->DropHighlight(), TRect());
  EXPECT_EQ(LayoutChanges, 1);
  ExpectNothingLeftOnTheScreen();
  const TRect Dropped = BoundsOf(*D.Button1);

  // One undo: back in the form, at its place and in its place in the stack.
  Undo();
  EXPECT_EQ(D.Button1->Parent(), D.Form);
  EXPECT_EQ(BoundsOf(*D.Button1), Was);
  std::vector<TControl*> FormNow = ChildrenOf(*D.Form);
  std::erase(FormNow, &Editor->Handle());
  std::vector<TControl*> FormThen = FormOrder;
  std::erase(FormThen, &Editor->Handle());
  EXPECT_EQ(FormNow, FormThen);
  std::vector<TControl*> PanelNow = ChildrenOf(*D.Panel1);
  EXPECT_EQ(PanelNow, PanelOrder);
  EXPECT_EQ(Editor->Handle().AttachedControls(), std::vector<TControl*>{D.Button1});
  EXPECT_EQ(LayoutChanges, 2);
  ExpectNothingLeftOnTheScreen();

  // Redo does it again.
  Redo();
  EXPECT_EQ(D.Button1->Parent(), D.Panel1);
  EXPECT_EQ(BoundsOf(*D.Button1), Dropped);
  EXPECT_EQ(Editor->Handle().Parent(), D.Panel1);

  // The arrangement keeps the new parent: applied to a fresh dialog it moves the
  // button into that dialog's panel, at the same place.
  const std::string Saved = SaveArrangement(*D.Form);
  EXPECT_NE(Saved.find("TPanel Panel1 {"), std::string::npos);
  EXPECT_LT(Saved.find("TPanel Panel1 {"), Saved.find("TButton Button1 {"));
  TForm* Fresh = new TForm(&Screen.App());
  TDialog Again;
  Again.Build(Fresh);
  const TArrangementResult R = ApplyArrangement(*Fresh, Saved);
  EXPECT_TRUE(R.Skipped.empty());
  EXPECT_EQ(Again.Button1->Parent(), Again.Panel1);
  EXPECT_EQ(BoundsOf(*Again.Button1), Dropped);
  EXPECT_EQ(SaveArrangement(*Fresh), Saved);
  delete Fresh;
}

TEST_F(DropTest, AFieldDraggedOutOfAPanelBecomesTheFormsChild) {
  const TPoint From = Centre(*D.Edit2);
  DragTo(From, Inside(*D.Form, 300, 80));
  EXPECT_EQ(Editor->DropTarget(), D.Form);
  Screen.Release();
  EXPECT_EQ(D.Edit2->Parent(), D.Form);
  EXPECT_EQ(Editor->Handle().Parent(), D.Form);
  // The same place on the screen: the panel's client origin is (20, 100) in the form.
  EXPECT_EQ(D.Edit2->Left(), 100 + 20 + 300 - From.X + D.Form->SurfaceOrigin().X);
  EXPECT_EQ(D.Edit2->Top(), 20 + 100 + 80 - From.Y + D.Form->SurfaceOrigin().Y);
  ExpectNothingLeftOnTheScreen();
  Undo();
  EXPECT_EQ(D.Edit2->Parent(), D.Panel1);
  EXPECT_EQ(BoundsOf(*D.Edit2), TRect::FromBounds(100, 20, 80, 24));
}

TEST_F(DropTest, ADropIsHeldInsideTheContainerItLandsIn) {
  // The button dropped near the panel's bottom right corner would stick out.
  DragTo(At(*D.Button1, 5, 5), Inside(*D.Panel1, 195, 115));
  const TRect Ghost = Editor->Handle().Ghost()->FrameRect();
  Screen.Release();
  ASSERT_EQ(D.Button1->Parent(), D.Panel1);
  EXPECT_EQ(BoundsOf(*D.Button1), TRect::FromBounds(120, 90, 80, 30));
  EXPECT_EQ(ScreenRectOf(*D.Button1), Ghost);
}

struct TRefusedCase {
  const char* Name;
  std::function<void(DropTest&)> Prepare;
  std::function<TControl*(DropTest&)> Dragged;
  std::function<TPoint(DropTest&)> To;
};

class RefusedTest : public DropTest, public ::testing::WithParamInterface<int> {};

const std::vector<TRefusedCase>& RefusedCases() {
  static const std::vector<TRefusedCase> List = {
      {"a panel into its own child", [](DropTest&) {}, [](DropTest& T) { return T.D.Panel1; },
       [](DropTest& T) { return DropTest::Inside(*T.D.Panel2, 40, 50); }},
      {"a label onto a button", [](DropTest&) {}, [](DropTest& T) { return T.D.Label1; },
       [](DropTest& T) { return DropTest::Centre(*T.D.Button1); }},
      {"into an exempt container", [](DropTest& T) { T.Editor->Exempt(T.D.Panel1); },
       [](DropTest& T) { return T.D.Button1; }, [](DropTest& T) { return DropTest::Inside(*T.D.Panel1, 130, 90); }},
      {"with dropping switched off", [](DropTest& T) { T.Editor->SetDropIntoContainers(false); },
       [](DropTest& T) { return T.D.Button1; }, [](DropTest& T) { return DropTest::Inside(*T.D.Panel1, 130, 90); }},
      {"onto the parent it is in", [](DropTest&) {}, [](DropTest& T) { return T.D.Edit2; },
       [](DropTest& T) { return DropTest::Inside(*T.D.Panel1, 150, 100); }},
  };
  return List;
}

TEST_P(RefusedTest, NoTargetNoOutlineAndTheParentStays) {
  const TRefusedCase& C = RefusedCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(C.Name);
  C.Prepare(*this);
  TControl* Dragged = C.Dragged(*this);
  TWinControl* Parent = Dragged->Parent();
  DragTo(Centre(*Dragged), C.To(*this));
  ASSERT_TRUE(Editor->Handle().Dragging());
  EXPECT_EQ(Editor->DropTarget(), nullptr);
  EXPECT_EQ(Editor->DropHighlight(), TRect());
  Screen.Release();
  EXPECT_EQ(Dragged->Parent(), Parent);
  ExpectNothingLeftOnTheScreen();
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedTest, ::testing::Range(0, 5));

TEST_F(DropTest, SeveralControlsDropTogetherKeepingTheirOffsets) {
  D.Button1->SetBounds(100, 10, 40, 20);
  Screen.Click(Centre(*D.Label1).X, Centre(*D.Label1).Y);
  Screen.Hold(ssShift, true);
  Screen.Click(Centre(*D.Button1).X, Centre(*D.Button1).Y);
  Screen.Hold(ssShift, false);
  ASSERT_EQ(Editor->Handle().AttachedControls().size(), 2u);
  DragTo(Centre(*D.Label1), Inside(*D.Panel1, 130, 90));
  EXPECT_EQ(Editor->DropTarget(), D.Panel1);
  Screen.Release();
  EXPECT_EQ(D.Label1->Parent(), D.Panel1);
  EXPECT_EQ(D.Button1->Parent(), D.Panel1);
  EXPECT_EQ(D.Button1->Left() - D.Label1->Left(), 90);
  EXPECT_EQ(D.Button1->Top() - D.Label1->Top(), 0);
  EXPECT_EQ(Editor->Handle().AttachedControls().size(), 2u);
  Undo();
  EXPECT_EQ(D.Label1->Parent(), D.Form);
  EXPECT_EQ(D.Button1->Parent(), D.Form);
  EXPECT_EQ(BoundsOf(*D.Label1), TRect::FromBounds(10, 10, 60, 16));
  EXPECT_EQ(BoundsOf(*D.Button1), TRect::FromBounds(100, 10, 40, 20));
}

// Found by the input fuzzer: the demo's own handle kept a control the editor had
// dropped into a panel, so its selection spanned two parents.
TEST_F(DropTest, AControlTakenToAnotherParentLeavesEveryOtherSelection) {
  auto* Other = new handles::TStretchHandle(D.Form);
  Other->AttachControl(D.Button1);
  Other->AttachControl(D.Label1);
  WindowSystem().ReleaseCapture();
  DragTo(Centre(*D.Button1), Inside(*D.Panel1, 130, 90));
  Screen.Release();
  ASSERT_EQ(D.Button1->Parent(), D.Panel1);
  EXPECT_EQ(Other->AttachedControls(), std::vector<TControl*>{D.Label1});
  EXPECT_EQ(Other->Parent(), D.Form);
  // An arrangement that moves the last one empties it.
  ApplyArrangement(*D.Form, "TForm Dialog {\n  TPanel Panel1 {\n    TLabel Label1 { }\n  }\n}\n");
  ASSERT_EQ(D.Label1->Parent(), D.Panel1);
  EXPECT_FALSE(Other->HasAttached());
  EXPECT_FALSE(Other->Visible());
  // And undo, which moves the button back, takes it from the editor's selection there.
  Undo();
  EXPECT_EQ(D.Button1->Parent(), D.Form);
  EXPECT_EQ(Editor->Handle().AttachedControls(), std::vector<TControl*>{D.Button1});
  EXPECT_EQ(Editor->Handle().Parent(), D.Form);
}

TEST_F(DropTest, ResetTakesADropBackAndItsUndoDropsAgain) {
  DragTo(Centre(*D.Button1), Inside(*D.Panel1, 130, 90));
  Screen.Release();
  ASSERT_EQ(D.Button1->Parent(), D.Panel1);
  const TRect Dropped = BoundsOf(*D.Button1);
  const std::vector<TControl*> FormOrder = ChildrenOf(*D.Form);
  EXPECT_TRUE(Editor->ResetLayout());
  EXPECT_EQ(D.Button1->Parent(), D.Form);
  EXPECT_EQ(BoundsOf(*D.Button1), TRect::FromBounds(240, 120, 80, 30));
  Undo();
  EXPECT_EQ(D.Button1->Parent(), D.Panel1);
  EXPECT_EQ(BoundsOf(*D.Button1), Dropped);
  Redo();
  EXPECT_EQ(D.Button1->Parent(), D.Form);
  EXPECT_EQ(BoundsOf(*D.Button1), TRect::FromBounds(240, 120, 80, 30));
  ExpectNothingLeftOnTheScreen();
}

// ---------------------------------------------------------------- hostile callers

TEST_F(DropTest, TheTargetDestroyedMidDragDropsNothing) {
  DragTo(Centre(*D.Button1), Inside(*D.Panel1, 130, 90));
  ASSERT_EQ(Editor->DropTarget(), D.Panel1);
  delete D.Panel1;
  D.Panel1 = nullptr;
  EXPECT_EQ(Editor->DropTarget(), nullptr);
  Screen.MoveTo(Inside(*D.Form, 140, 180).X, Inside(*D.Form, 140, 180).Y);
  Screen.Release();
  EXPECT_EQ(D.Button1->Parent(), D.Form);
  ExpectNothingLeftOnTheScreen();
  Undo();
  EXPECT_EQ(BoundsOf(*D.Button1), TRect::FromBounds(240, 120, 80, 30));
}

struct TInterruptCase {
  const char* Name;
  // Done while the pointer is over Panel1 with Button1 dragged; then the user lets go.
  std::function<void(DropTest&)> Act;
  bool Dropped;  // whether Button1 ends in Panel1
};

class InterruptTest : public DropTest, public ::testing::WithParamInterface<int> {};

const std::vector<TInterruptCase>& InterruptCases() {
  static const std::vector<TInterruptCase> List = {
      {"Escape", [](DropTest& T) { T.Screen.Key(VK_ESCAPE); }, false},
      {"switched off and on", [](DropTest& T) {
         T.Editor->SetActive(false);
         T.Editor->SetActive(true);
       }, false},
      {"the form repainted under the outline", [](DropTest& T) {
         T.D.Form->Invalidate();
         T.Screen.Process();
         T.D.Panel1->Repaint();
       }, true},
      {"the target hidden", [](DropTest& T) { T.D.Panel1->SetVisible(false); }, false},
      {"the target moved into the dragged button", [](DropTest& T) { T.D.Panel1->SetParent(T.D.Button1); }, false},
      {"dropping switched off", [](DropTest& T) { T.Editor->SetDropIntoContainers(false); }, false},
      {"the window loses the focus", [](DropTest& T) { T.Screen.FocusLost(); }, true},
  };
  return List;
}

TEST_P(InterruptTest, NothingBreaksAndNothingIsLeftOnTheScreen) {
  const TInterruptCase& C = InterruptCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(C.Name);
  const TPoint To = Inside(*D.Panel1, 130, 90);
  DragTo(Centre(*D.Button1), To);
  ASSERT_EQ(Editor->DropTarget(), D.Panel1);
  C.Act(*this);
  Screen.ReleaseAt(To.X, To.Y);
  EXPECT_EQ(D.Button1->Parent() == D.Panel1, C.Dropped);
  EXPECT_EQ(Editor->DropHighlight(), TRect());
  ExpectNothingLeftOnTheScreen();
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptTest, ::testing::Range(0, 7));

// A control whose own code, run when the drop places it in its new parent, destroys
// something: the drop must touch nothing dead afterwards (the sanitizer build checks).
class TRudeButton : public TButton {
 public:
  using TButton::TButton;
  TWinControl* Watch = nullptr;
  std::function<void()> OnArrived;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
    TButton::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (!Watch || Parent() != Watch || !OnArrived) return;
    const std::function<void()> Act = std::move(OnArrived);
    OnArrived = nullptr;
    Act();  // may destroy this very button: nothing of it is touched after
  }
};

struct TRudeCase {
  const char* Name;
  std::function<void(DropTest&)> Act;
};

class RudeTest : public DropTest, public ::testing::WithParamInterface<int> {};

const std::vector<TRudeCase>& RudeCases() {
  static const std::vector<TRudeCase> List = {
      {"the editor destroyed", [](DropTest& T) {
         delete T.Editor;
         T.Editor = nullptr;
       }},
      {"the target destroyed, and the button with it", [](DropTest& T) {
         delete T.D.Panel1;
         T.D.Panel1 = nullptr;
       }},
      {"the old parent, the form, destroyed", [](DropTest& T) {
         delete T.D.Form;
         T.D.Form = nullptr;
         T.Editor = nullptr;
       }},
      {"another dragged control destroyed", [](DropTest& T) {
         delete T.D.Label1;
         T.D.Label1 = nullptr;
       }},
  };
  return List;
}

TEST_P(RudeTest, TheDropTouchesNothingDead) {
  const TRudeCase& C = RudeCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(C.Name);
  auto* Rude = Place(new TRudeButton(D.Form), D.Form, "Rude1", 300, 70, 50, 25);
  D.Label1->SetBounds(300, 100, 40, 16);
  Rude->Watch = D.Panel1;
  Rude->OnArrived = [this, &C] { C.Act(*this); };
  Screen.Process();
  Screen.Click(Centre(*Rude).X, Centre(*Rude).Y);
  Screen.Hold(ssShift, true);
  Screen.Click(Centre(*D.Label1).X, Centre(*D.Label1).Y);
  Screen.Hold(ssShift, false);
  const TPoint To = Inside(*D.Panel1, 100, 60);
  DragTo(Centre(*Rude), To);
  ASSERT_EQ(Editor->DropTarget(), D.Panel1);
  Screen.ReleaseAt(To.X, To.Y);
  Screen.Process();
  if (!D.Form) return;
  ExpectNothingLeftOnTheScreen();
  if (Editor) {
    Undo();
    Redo();
    Undo();
  }
  ExpectNothingLeftOnTheScreen();
}

INSTANTIATE_TEST_SUITE_P(Cases, RudeTest, ::testing::Range(0, 4));

TEST_F(DropTest, UndoAfterTheOldParentWasDestroyedIsNoStep) {
  DragTo(Centre(*D.Edit2), Inside(*D.Form, 300, 80));
  Screen.Release();
  ASSERT_EQ(D.Edit2->Parent(), D.Form);
  ASSERT_EQ(Editor->History().UndoCount(), 1u);
  delete D.Panel1;
  D.Panel1 = nullptr;
  const TRect Dropped = BoundsOf(*D.Edit2);
  EXPECT_FALSE(Editor->History().Undo());
  Undo();
  EXPECT_EQ(D.Edit2->Parent(), D.Form);
  EXPECT_EQ(BoundsOf(*D.Edit2), Dropped);
  EXPECT_EQ(Editor->History().UndoCount(), 0u);
}

TEST_F(DropTest, RedoAfterTheNewParentWasDestroyedIsNoStep) {
  DragTo(Centre(*D.Button1), Inside(*D.Panel2, 40, 50));
  Screen.Release();
  ASSERT_EQ(D.Button1->Parent(), D.Panel2);
  Undo();
  ASSERT_EQ(D.Button1->Parent(), D.Form);
  delete D.Panel2;
  D.Panel2 = nullptr;
  EXPECT_FALSE(Editor->History().Redo());
  EXPECT_EQ(D.Button1->Parent(), D.Form);
}

TEST_F(DropTest, AHandlerThatDestroysTheFormOnTheDrop) {
  Editor->OnLayoutChanged = [this](TObject*) {
    delete D.Form;
    D.Form = nullptr;
    Editor = nullptr;
  };
  DragTo(Centre(*D.Button1), Inside(*D.Panel1, 130, 90));
  Screen.Release();
  EXPECT_EQ(D.Form, nullptr);
  Screen.Process();
}

// A panel whose painting runs the host's code once.
class TPaintingPanel final : public TPanel {
 public:
  using TPanel::TPanel;
  std::function<void()> OnPainted;

 protected:
  void Paint() override {
    TPanel::Paint();
    if (auto F = std::move(OnPainted)) F();
  }
};

TEST_F(DropTest, APaintThatDestroysTheEditorBeforeTheOutlineComesOn) {
  // Damage waiting when the pointer first reaches a container is painted before its
  // outline goes on; the painting destroys the editor.
  auto* Panel = Place(new TPaintingPanel(D.Form), D.Form, "Panel3", 230, 10, 120, 100);
  Screen.Process();
  const TPoint From = Centre(*D.Label1);
  DragTo(From, {From.X + 8, From.Y + 8});
  Panel->OnPainted = [this] {
    delete Editor;
    Editor = nullptr;
  };
  Panel->Invalidate();
  Screen.MoveTo(Inside(*Panel, 60, 50).X, Inside(*Panel, 60, 50).Y);
  EXPECT_EQ(Editor, nullptr);
  Screen.Release();
  ExpectNothingLeftOnTheScreen();
}

TEST_F(DropTest, AThousandDropsAndUndosLeaveNothingBehind) {
  // The handle joins the form once something is selected: it is not counted.
  const auto Count = [this](const TWinControl& P) {
    std::vector<TControl*> C = ChildrenOf(P);
    std::erase(C, &Editor->Handle());
    return C.size();
  };
  const std::size_t FormChildren = Count(*D.Form);
  const std::size_t PanelChildren = ChildrenOf(*D.Panel1).size();
  for (int I = 0; I < 1000; ++I) {
    DragTo(Centre(*D.Button1), Inside(*D.Panel1, 130, 90));
    Screen.Release();
    ASSERT_EQ(D.Button1->Parent(), D.Panel1) << I;
    Undo();
    ASSERT_EQ(D.Button1->Parent(), D.Form) << I;
  }
  EXPECT_EQ(BoundsOf(*D.Button1), TRect::FromBounds(240, 120, 80, 30));
  EXPECT_EQ(Count(*D.Form), FormChildren);
  EXPECT_EQ(ChildrenOf(*D.Panel1).size(), PanelChildren);
  EXPECT_LE(Editor->History().UndoCount(), Editor->History().MaxSteps());
  EXPECT_EQ(Editor->History().RedoCount(), 1u);
  ExpectNothingLeftOnTheScreen();
}

}  // namespace
