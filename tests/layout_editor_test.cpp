// The layout editor through the user's input: what controls hear while it is on (and
// after it is off), what a press, a band, a key selects, the events, and switching off
// in the middle of a gesture.
//
// Sections: the filter, selecting, keys, the menu, events, switching off, hostile
// callers, keeping it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "Placing.h"
#include "TestScreen.h"
#include "handles/handle/EditorKeys.h"
#include "handles/design/LayoutEditor.h"
#include "handles/geometry/HandleArrange.h"
#include "handles/handle/HandleHistory.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/controls/Menus.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/layout/Arrangement.h"
#include "toolkit/layout/LayoutError.h"
#include "toolkit/window/Forms.h"
#include "toolkit/window/Platform.h"

namespace {

using namespace tk;
using handles::TLayoutEditor;
using tk::test::Centre;
using tk::test::Place;
using tk::test::TTestScreen;

// Counts every button, key and character message a control receives.
int Heard = 0;

// Wraps any control class so that every button press, release or double-click, and every key or
// character message it receives, raises the shared Heard counter. The range starts just above
// WM_MOUSEMOVE, so pointer motion alone is not counted.
template <class Base>
class TListening : public Base {
 public:
  using Base::Base;
  void WndProc(TMessage& M) override {
    if ((M.Msg >= WM_LBUTTONDOWN && M.Msg <= WM_MBUTTONDBLCLK) || M.Msg == WM_KEYDOWN || M.Msg == WM_KEYUP ||
        M.Msg == WM_CHAR)
      ++Heard;
    // The message is always passed on, so a listening control behaves exactly like its base and
    // only the count is added.
    Base::WndProc(M);
  }
};

// Builds one form, 500 by 320, for every test. Label1 is at (10,10) and is 60x16. Button1 is at
// (10,60) and is 80x30. Edit3 is at (10,120) and is 120x24. Done is at (400,280) and is 80x30.
// Panel1 is at (200,40) and is 200x150, and holds Edit1 at (20,20) and Edit2 at (20,80), each
// 100x24 in the panel's own coordinates. The geometry and band tests depend on these numbers.
class LayoutEditorTest : public ::testing::Test {
 public:
  void SetUp() override {
    Heard = 0;
    Form = &Screen.CreateForm<TListening<TForm>>();
    Form->SetName("Settings");
    Form->SetClientSize(500, 320);
    // Every control is owned by the form, but Edit1 and Edit2 are parented to Panel1, so they form
    // a second sibling group that selection treats separately.
    Label1 = Place(new TListening<TLabel>(Form), Form, "Label1", 10, 10, 60, 16);
    Label1->SetCaption("Name");
    Panel1 = Place(new TListening<TPanel>(Form), Form, "Panel1", 200, 40, 200, 150);
    Edit1 = Place(new TListening<TEdit>(Form), Panel1, "Edit1", 20, 20, 100, 24);
    Edit2 = Place(new TListening<TEdit>(Form), Panel1, "Edit2", 20, 80, 100, 24);
    Button1 = Place(new TListening<TButton>(Form), Form, "Button1", 10, 60, 80, 30);
    Button1->SetCaption("OK");
    Edit3 = Place(new TListening<TEdit>(Form), Form, "Edit3", 10, 120, 120, 24);
    Done = Place(new TListening<TButton>(Form), Form, "Done", 400, 280, 80, 30);
    Button1->OnClick = [this](TObject*) { ++Clicks; };
    Done->OnClick = [this](TObject*) { ++DoneClicks; };
    ControlMenu = new TPopupMenu(Form);
    auto* Item = new TMenuItem(Form);
    Item->SetCaption("Control's own");
    ControlMenu->Add(Item);
    Edit3->SetPopupMenu(ControlMenu);
    // Only one editor may exist per form; a second one throws when it is constructed (see
    // ASecondEditorOnAFormIsRefusedWhenCreated).
    Editor = new TLayoutEditor(Form);
    // Done stays usable while editing, which lets tests check that exempt controls still take
    // clicks and that a band leaves them out.
    Editor->Exempt(Done);
    Editor->OnLayoutChanged = [this](TObject*) { ++LayoutChanges; };
    Editor->OnSelectionChanged = [this](TObject*) { ++SelectionChanges; };
    Screen.Process();
  }

  // The selection is whatever the editor's handle has attached, in attach order. The select cases
  // compare names in exactly this order.
  std::vector<TControl*> Selected() const { return Editor->Handle().AttachedControls(); }
  bool MenuOpen() const { return WindowSystem().HasOverlay(); }

  TTestScreen Screen;
  TForm* Form = nullptr;
  TLabel* Label1 = nullptr;
  TPanel* Panel1 = nullptr;
  TEdit* Edit1 = nullptr;
  TEdit* Edit2 = nullptr;
  TButton* Button1 = nullptr;
  TEdit* Edit3 = nullptr;
  TButton* Done = nullptr;
  TPopupMenu* ControlMenu = nullptr;
  TLayoutEditor* Editor = nullptr;
  int Clicks = 0;
  int DoneClicks = 0;
  int LayoutChanges = 0;
  int SelectionChanges = 0;
};

// ---------------------------------------------------------------- the filter

struct TUse {
  const char* Name;
  std::function<void(LayoutEditorTest&, TTestScreen&)> Act;
  // What the use does with the editor off.
  std::function<bool(LayoutEditorTest&)> Worked;
};

// Adds an integer parameter that indexes into Uses(); the same pattern is used for SelectTest and
// HostileTest.
class FilterTest : public LayoutEditorTest, public ::testing::WithParamInterface<int> {};

// The list is a function-local static, so it is built once and shared by every parameterised
// instance. Each lambda works through the fixture it is given.
const std::vector<TUse>& Uses() {
  static const std::vector<TUse> List = {
      {"click the button", [](LayoutEditorTest& T, TTestScreen&) { T.Screen.ClickCentre(T.Button1); },
       [](LayoutEditorTest& T) { return T.Clicks == 1; }},
      {"double-click the button",
       [](LayoutEditorTest& T, TTestScreen&) {
         // Two single clicks, so the expected count is two; with the editor on, both must be
         // swallowed.
         T.Screen.ClickCentre(T.Button1);
         T.Screen.ClickCentre(T.Button1);
       },
       [](LayoutEditorTest& T) { return T.Clicks == 2; }},
      {"click a field and type",
       [](LayoutEditorTest& T, TTestScreen& S) {
         // The click gives Edit3 the focus first, so the typed text is expected in Edit3 rather
         // than in Edit1.
         T.Screen.ClickCentre(T.Edit3);
         S.Type("hi");
       },
       [](LayoutEditorTest& T) { return T.Edit3->Text() == "hi"; }},
      {"type into the focused field",
       [](LayoutEditorTest&, TTestScreen& S) { S.Type("x"); },
       [](LayoutEditorTest& T) { return T.Edit1->Text() == "x"; }},
      {"Space on the focused button",
       [](LayoutEditorTest& T, TTestScreen& S) {
         // Space on a focused button clicks it, which is why this use expects one click.
         T.Button1->SetFocus();
         S.Key(VK_SPACE);
       },
       [](LayoutEditorTest& T) { return T.Clicks == 1; }},
      {"right-click a field with a menu",
       [](LayoutEditorTest& T, TTestScreen&) { T.Screen.ClickCentre(T.Edit3, TMouseButton::mbRight); },
       [](LayoutEditorTest& T) { return T.ControlMenu->IsOpen(); }},
  };
  return List;
}

TEST_P(FilterTest, NoControlHearsAnythingWhileActiveAndAllWorksAfter) {
  // The index must stay below the bound given to Range in INSTANTIATE_TEST_SUITE_P.
  const TUse& Use = Uses()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(Use.Name);
  // Edit1 is focused before editing starts, so a use that only types has a field to reach. The
  // check at 157 then proves the keys went nowhere.
  Edit1->SetFocus();
  Screen.Process();
  Editor->SetActive(true);
  // Counting restarts after activation, so only the use's own input is measured.
  Heard = 0;
  Use.Act(*this, Screen);
  Screen.Key(VK_ESCAPE);  // closes the editor's menu if the use opened it
  EXPECT_EQ(Heard, 0);
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(Edit1->Text(), "");
  EXPECT_EQ(Edit3->Text(), "");
  EXPECT_FALSE(ControlMenu->IsOpen());

  // The second half repeats the same use with the editor off. This proves the use really reaches
  // its control, so the zero counts above are not empty passes.
  Editor->SetActive(false);
  Screen.Process();
  // The focus is set again because the first run may have moved it, and "type into the focused
  // field" expects Edit1.
  Edit1->SetFocus();
  Screen.Process();
  Use.Act(*this, Screen);
  EXPECT_TRUE(Use.Worked(*this));
  // A nonzero count shows the listeners are wired up. Without it, Heard staying at zero would
  // prove nothing.
  EXPECT_GT(Heard, 0);
}

// The bound of 6 equals the number of entries in Uses(); adding a use needs this bound raised too.
INSTANTIATE_TEST_SUITE_P(Uses, FilterTest, ::testing::Range(0, 6));

// A control's menu opened before editing began would take the keys, and Enter would
// run its item while the form is being edited (found by the input fuzzer).
TEST_F(LayoutEditorTest, AControlsMenuOpenWhenEditingBeginsClosesChoosingNothing) {
  int Chosen = 0;
  ControlMenu->Items().front()->OnClick = [&](TObject*) { ++Chosen; };
  // A right-click with the editor off opens the control's own menu. It must already be open when
  // editing begins.
  Screen.ClickCentre(Edit3, TMouseButton::mbRight);
  ASSERT_TRUE(ControlMenu->IsOpen());
  Editor->SetActive(true);
  // Switching on must close that menu. Down and Return afterwards then show that none of its items
  // can run.
  EXPECT_FALSE(ControlMenu->IsOpen());
  Screen.Key(VK_DOWN);
  Screen.Key(VK_RETURN);
  EXPECT_EQ(Chosen, 0);
  EXPECT_FALSE(ControlMenu->IsOpen());
  Editor->SetActive(false);
}

TEST_F(LayoutEditorTest, ExemptControlsKeepWorkingAndAreNotSelected) {
  Editor->SetActive(true);
  // Done is exempt, so its click goes through (DoneClicks becomes 1) and it is not selected.
  Screen.ClickCentre(Done);
  EXPECT_EQ(DoneClicks, 1);
  EXPECT_TRUE(Selected().empty());
  // A band over it leaves it out.
  Screen.Drag({380, 260}, {495, 315});
  EXPECT_TRUE(Selected().empty());
}

TEST_F(LayoutEditorTest, CursorIsTheEditorsWhileActive) {
  const TPoint P = Centre(Edit3);
  Screen.MoveTo(P.X, P.Y);
  // With the editor off, the edit field shows its own text cursor.
  EXPECT_EQ(Screen.Cursor(), crIBeam);
  Editor->SetActive(true);
  // The pointer moves one pixel so that a fresh move is reported over the same field. The editor's
  // default cursor must replace the field's.
  Screen.MoveTo(P.X + 1, P.Y);
  EXPECT_EQ(Screen.Cursor(), crDefault);
  // A single selection's right-hand square sizes across.
  Screen.ClickCentre(Edit3);
  // Edit3 spans x 10 to 130, so x = 131 sits just past its right edge, where the handle's
  // right-hand square is.
  Screen.MoveTo(Edit3->Left() + Edit3->Width() + 1, P.Y);
  EXPECT_EQ(Screen.Cursor(), crSizeWE);
  Editor->SetActive(false);
  Screen.MoveTo(P.X, P.Y);
  EXPECT_EQ(Screen.Cursor(), crIBeam);
}

// ---------------------------------------------------------------- selecting

struct TSelectCase {
  const char* Name;
  std::function<void(LayoutEditorTest&, TTestScreen&)> Act;
  std::vector<const char*> Expected;  // names, in attached order
};

class SelectTest : public LayoutEditorTest, public ::testing::WithParamInterface<int> {};

const std::vector<TSelectCase>& SelectCases() {
  using B = TMouseButton;
  // Coordinates are in form space. A band inside the panel is shifted by Panel1's origin (200,40).
  // For example, (210,50) to (390,180) becomes (10,10) to (190,140) in the panel, which holds both
  // Edit1 (20..120, 20..44) and Edit2 (20..120, 80..104).
  static const std::vector<TSelectCase> List = {
      {"press on a field in the panel picks the field",
       [](LayoutEditorTest& T, TTestScreen&) { T.Screen.ClickCentre(T.Edit1); }, {"Edit1"}},
      {"press on the panel's bare area picks the panel",
       [](LayoutEditorTest&, TTestScreen& S) { S.Click(380, 170); }, {"Panel1"}},
      {"a press replaces the selection",
       [](LayoutEditorTest& T, TTestScreen&) {
         T.Screen.ClickCentre(T.Button1);
         T.Screen.ClickCentre(T.Label1);
       },
       {"Label1"}},
      {"Shift adds",
       [](LayoutEditorTest& T, TTestScreen& S) {
         T.Screen.ClickCentre(T.Button1);
         S.Hold(ssShift, true);
         T.Screen.ClickCentre(T.Label1);
         S.Hold(ssShift, false);
       },
       {"Button1", "Label1"}},
      {"Shift on another parent starts anew",
       [](LayoutEditorTest& T, TTestScreen& S) {
         T.Screen.ClickCentre(T.Button1);
         S.Hold(ssShift, true);
         // Edit1's parent is Panel1 while Button1's is the form. A Shift-press across parents
         // therefore drops the old selection instead of adding to it.
         T.Screen.ClickCentre(T.Edit1);
         S.Hold(ssShift, false);
       },
       {"Edit1"}},
      {"a left band in the form replaces",
       [](LayoutEditorTest& T, TTestScreen& S) {
         T.Screen.ClickCentre(T.Edit3);
         // The band (5,5) to (100,100) wholly contains Label1 (10..70, 10..26) and Button1
         // (10..90, 60..90). Edit3 starts at y 120 and stays out, and the band replaces the
         // earlier Edit3 selection.
         S.Drag({5, 5}, {100, 100});
       },
       {"Label1", "Button1"}},
      {"a left band with Shift adds",
       [](LayoutEditorTest& T, TTestScreen& S) {
         T.Screen.ClickCentre(T.Edit3);
         S.Hold(ssShift, true);
         S.Drag({5, 5}, {100, 100});
         S.Hold(ssShift, false);
       },
       {"Edit3", "Label1", "Button1"}},
      {"a right band in the form adds",
       [](LayoutEditorTest& T, TTestScreen& S) {
         T.Screen.ClickCentre(T.Edit3);
         // A right-button band adds without Shift. The earlier Edit3 stays first and the band's
         // controls follow.
         S.Drag({5, 5}, {100, 100}, 4, B::mbRight);
       },
       {"Edit3", "Label1", "Button1"}},
      {"a band takes only what lies wholly inside",
       [](LayoutEditorTest&, TTestScreen& S) { S.Drag({5, 5}, {80, 100}); }, {"Label1"}},
      {"a Control band in the panel replaces",
       [](LayoutEditorTest& T, TTestScreen& S) {
         T.Screen.ClickCentre(T.Button1);
         S.Hold(ssCtrl, true);
         // Ctrl lets the band start over a container's interior and select its children. It
         // replaces Button1, which belongs to the form.
         S.Drag({210, 50}, {390, 180});
         S.Hold(ssCtrl, false);
       },
       {"Edit1", "Edit2"}},
      {"a Control+Shift band in the panel adds",
       [](LayoutEditorTest& T, TTestScreen& S) {
         T.Screen.ClickCentre(T.Edit1);
         S.Hold(ssCtrl, true);
         S.Hold(ssShift, true);
         // Panel-local, this band is (10,70) to (190,140), which holds only Edit2. Shift appends
         // it to Edit1.
         S.Drag({210, 110}, {390, 180});
         S.Hold(ssShift, false);
         S.Hold(ssCtrl, false);
       },
       {"Edit1", "Edit2"}},
      {"a right band in the panel adds",
       [](LayoutEditorTest& T, TTestScreen& S) {
         T.Screen.ClickCentre(T.Edit2);
         // Panel-local (10,10) to (190,60) holds only Edit1, because Edit2 starts at y 80. Edit1
         // is appended after the already-selected Edit2.
         S.Drag({210, 50}, {390, 100}, 4, B::mbRight);
       },
       {"Edit2", "Edit1"}},
      {"a click on the form's bare area clears",
       [](LayoutEditorTest& T, TTestScreen& S) {
         T.Screen.ClickCentre(T.Button1);
         // (150,250) is clear of every control: Panel1 ends at y 190, Edit3 ends at x 130, and
         // Done starts at x 400.
         S.Click(150, 250);
       },
       {}},
  };
  return List;
}

TEST_P(SelectTest, Rules) {
  const TSelectCase& Case = SelectCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(Case.Name);
  Editor->SetActive(true);
  // Each case starts on a fresh fixture with nothing selected, so the expected lists describe the
  // whole selection.
  Case.Act(*this, Screen);
  std::vector<std::string> Names;
  for (const TControl* C : Selected()) Names.push_back(C->Name());
  EXPECT_EQ(Names, std::vector<std::string>(Case.Expected.begin(), Case.Expected.end()));
  // Selecting must never reach the controls themselves.
  EXPECT_EQ(Heard, 0);
}

// The bound of 13 matches the number of entries in SelectCases().
INSTANTIATE_TEST_SUITE_P(Cases, SelectTest, ::testing::Range(0, 13));

TEST_F(LayoutEditorTest, PressAndDragMovesInOneGesture) {
  Editor->SetActive(true);
  const TPoint From = Centre(Button1);
  Screen.MoveTo(From.X, From.Y);
  // The drag starts on an unselected button. The press selects it and the same motion moves it,
  // with no separate click first.
  Screen.Drag(From, {From.X + 37, From.Y + 21});
  // On the editor's grid of 1 the control goes exactly as far as the pointer.
  EXPECT_EQ(Button1->Left(), 10 + 37);
  EXPECT_EQ(Button1->Top(), 60 + 21);
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(Heard, 0);
  // And the selection drags again by its body.
  Screen.Drag({From.X + 37, From.Y + 21}, {From.X + 40, From.Y + 21});
  EXPECT_EQ(Button1->Left(), 10 + 40);
}

TEST_F(LayoutEditorTest, BandOutlineIsDrawnAndLeavesNothingBehind) {
  Editor->SetActive(true);
  Screen.Process();
  const auto Before = Screen.Snapshot();
  Screen.MoveTo(150, 250);
  Screen.Press();
  Screen.MoveTo(190, 300);
  const auto During = Screen.Snapshot();
  // A band from (150,250) to (190,300) has an outline a few dozen pixels long, so more than 60
  // changed pixels shows it was drawn.
  EXPECT_GT(tk::test::DiffCount(Before, During), 60);
  // (170,250) lies on the band's top edge. Snapshot is a row-major buffer, so the pixel is at
  // index y * width + x.
  EXPECT_NE(Screen.Pixel(170, 250), Before[250 * static_cast<std::size_t>(Screen.Surface().Width()) + 170]);
  Screen.Release();
  // After release, the screen must match the snapshot taken before the gesture exactly.
  EXPECT_EQ(tk::test::DiffCount(Before, Screen.Snapshot()), 0);
}

// ---------------------------------------------------------------- keys

TEST_F(LayoutEditorTest, TabWalksTheParentInTabOrderThenCreationOrderAndWraps) {
  // Label1 has no tab order and Done is exempt.
  Button1->SetTabOrder(0);
  Edit3->SetTabOrder(1);
  // The expected walk implies this cycle: the tab-ordered controls Button1, Edit3 and Panel1, then
  // Label1, then wrapping. Exempt Done is skipped. Edit1 and Edit2 are not visited because their
  // parent is Panel1.
  Panel1->SetTabOrder(2);
  Done->SetTabOrder(3);
  Editor->SetActive(true);
  Screen.ClickCentre(Edit3);
  std::vector<std::string> Forward, Backward;
  // Each Tab replaces the selection with one control, so element 0 is the whole selection.
  for (int I = 0; I < 5; ++I) {
    Screen.Key(VK_TAB);
    Forward.push_back(Selected().at(0)->Name());
  }
  // Shift+Tab walks the same cycle backwards from Panel1, where the forward walk ended.
  Screen.Hold(ssShift, true);
  for (int I = 0; I < 5; ++I) {
    Screen.Key(VK_TAB);
    Backward.push_back(Selected().at(0)->Name());
  }
  Screen.Hold(ssShift, false);
  EXPECT_EQ(Forward, (std::vector<std::string>{"Panel1", "Label1", "Button1", "Edit3", "Panel1"}));
  EXPECT_EQ(Backward, (std::vector<std::string>{"Edit3", "Button1", "Label1", "Panel1", "Edit3"}));
  EXPECT_EQ(Heard, 0);
}

TEST_F(LayoutEditorTest, TabInsideAContainerStaysThere) {
  Editor->SetActive(true);
  // Panel1 has only two children, so Tab from Edit2 wraps to Edit1 and back without leaving the
  // panel.
  Screen.ClickCentre(Edit2);
  Screen.Key(VK_TAB);
  EXPECT_EQ(Selected(), std::vector<TControl*>{Edit1});
  Screen.Key(VK_TAB);
  EXPECT_EQ(Selected(), std::vector<TControl*>{Edit2});
}

TEST_F(LayoutEditorTest, EditorKeysWorkWhicheverControlHasTheFocus) {
  Edit3->SetFocus();
  Editor->SetActive(true);
  Screen.ClickCentre(Button1);
  // The focus is moved to a field after the selection is made. The editor's chords must still act
  // on the selection, and no text must land in Edit3.
  Edit3->SetFocus();  // the host moved the focus
  Screen.Chord(ssCtrl, VK_RIGHT);
  // Ctrl+arrow moves by one pixel (Left 10 to 11); Shift+arrow sizes by one (Height 30 to 31).
  EXPECT_EQ(Button1->Left(), 11);
  Screen.Chord(ssShift, VK_DOWN);
  EXPECT_EQ(Button1->Height(), 31);
  // Undo goes newest first: the first Ctrl+Z takes back the resize and the second takes back the
  // move. Ctrl+Y then redoes the move.
  Screen.Chord(ssCtrl, handles::VK_Z);
  EXPECT_EQ(Button1->Height(), 30);
  Screen.Chord(ssCtrl, handles::VK_Z);
  EXPECT_EQ(Button1->Left(), 10);
  Screen.Chord(ssCtrl, handles::VK_Y);
  EXPECT_EQ(Button1->Left(), 11);
  Screen.Chord(ssCtrl, handles::VK_A);
  // Select-all takes the form's own children in creation order. Exempt Done and the panel's
  // children are left out.
  EXPECT_EQ(Selected(), (std::vector<TControl*>{Label1, Panel1, Button1, Edit3}));  // all but the exempt one
  EXPECT_EQ(Edit3->Text(), "");
  EXPECT_EQ(Heard, 0);
}

TEST_F(LayoutEditorTest, EscapeCancelsADragAndNothingMoves) {
  Editor->SetActive(true);
  const TPoint From = Centre(Button1);
  Screen.MoveTo(From.X, From.Y);
  Screen.Press();
  Screen.MoveTo(From.X + 30, From.Y + 30);
  // After Escape, further motion and the release must leave the button where it started.
  Screen.Key(VK_ESCAPE);
  Screen.MoveTo(From.X + 40, From.Y + 40);
  Screen.Release();
  EXPECT_EQ(Button1->Left(), 10);
  EXPECT_EQ(Button1->Top(), 60);
  EXPECT_EQ(Heard, 0);
}

// ---------------------------------------------------------------- the menu

TEST_F(LayoutEditorTest, RightClickOnTheSelectionOpensTheEditorsMenu) {
  Editor->SetActive(true);
  Screen.ClickCentre(Edit1);
  // The right-click lands on the selected Edit1. The editor's menu opens and Edit1's own menu does
  // not, although Edit3's is the one attached in SetUp.
  Screen.ClickCentre(Edit1, TMouseButton::mbRight);
  EXPECT_TRUE(Editor->Menu().IsOpen());
  EXPECT_FALSE(ControlMenu->IsOpen());
  std::vector<std::string> Captions;
  for (const TMenuItem* Item : Editor->Menu().Items()) Captions.push_back(Item->Caption());
  EXPECT_EQ(Captions, (std::vector<std::string>{"Align", "Size", "Bring to front", "Send to back", "Snap to controls",
                                                "Show size", "Reset layout"}));
  // With one control, aligning needs two; centring needs one.
  EXPECT_FALSE(Editor->ArrangeItem(handles::TArrangeCommand::acAlignLefts).Enabled());
  EXPECT_TRUE(Editor->ArrangeItem(handles::TArrangeCommand::acCentreHorz).Enabled());
  Screen.Key(VK_ESCAPE);
  EXPECT_FALSE(Editor->Menu().IsOpen());
  // The menu key opens it too.
  Screen.Key(VK_APPS);
  EXPECT_TRUE(Editor->Menu().IsOpen());
  Screen.Key(VK_ESCAPE);
}

TEST_F(LayoutEditorTest, AHostAddsItsOwnItemsToTheMenu) {
  auto* Item = new TMenuItem(Form);
  Item->SetCaption("Properties");
  int Chosen = 0;
  Item->OnClick = [&Chosen](TObject*) { ++Chosen; };
  // The host's item is appended after the seven built-in items before editing starts.
  Editor->Menu().Add(Item);
  Editor->SetActive(true);
  Screen.ClickCentre(Button1);
  Screen.ClickCentre(Button1, TMouseButton::mbRight);
  ASSERT_TRUE(Editor->Menu().IsOpen());
  // The host's item is the last: Up from nothing highlighted picks it.
  Screen.Key(VK_UP);
  Screen.Key(VK_RETURN);
  EXPECT_EQ(Chosen, 1);
  EXPECT_FALSE(Editor->Menu().IsOpen());
  EXPECT_EQ(Heard, 0);
}

TEST_F(LayoutEditorTest, ArrangeFromTheMenuIsOneUndoableChange) {
  Editor->SetActive(true);
  Screen.ClickCentre(Edit1);
  LayoutChanges = 0;
  // Clicking the item directly runs the same command as choosing it from the open menu.
  Editor->ArrangeItem(handles::TArrangeCommand::acCentreHorz).Click();
  // Centring inside the parent gives Left = (Panel1's client width - Edit1's width of 100) / 2.
  EXPECT_EQ(Edit1->Left(), (Panel1->ClientWidth() - 100) / 2);
  EXPECT_EQ(LayoutChanges, 1);
  Screen.Chord(ssCtrl, handles::VK_Z);
  // One Ctrl+Z restores Left 20, and the undo is itself reported as a layout change (count 2).
  EXPECT_EQ(Edit1->Left(), 20);
  EXPECT_EQ(LayoutChanges, 2);
}

TEST_F(LayoutEditorTest, ResetLayoutGoesBackAsOneUndoableStep) {
  Editor->SetActive(true);
  // Button1 moves 50 right (10 to 60) and Edit1 moves 10 right and down (20 to 30). Each drag is
  // its own history step.
  Screen.Drag(Centre(Button1), {Centre(Button1).X + 50, Centre(Button1).Y});
  Screen.Drag(Centre(Edit1), {Centre(Edit1).X + 10, Centre(Edit1).Y + 10});
  ASSERT_EQ(Button1->Left(), 60);
  ASSERT_EQ(Edit1->Left(), 30);
  LayoutChanges = 0;
  // Reset puts both back to their SetUp places. Its result is true here, and the whole reset
  // raises one change event and undoes as one step.
  EXPECT_TRUE(Editor->ResetLayout());
  EXPECT_EQ(Button1->Left(), 10);
  EXPECT_EQ(Edit1->Left(), 20);
  EXPECT_EQ(LayoutChanges, 1);
  Screen.Chord(ssCtrl, handles::VK_Z);
  EXPECT_EQ(Button1->Left(), 60);
  EXPECT_EQ(Edit1->Left(), 30);
}

// ---------------------------------------------------------------- events

TEST_F(LayoutEditorTest, EventsFollowChangesOnly) {
  Editor->SetActive(true);
  Screen.ClickCentre(Button1);
  EXPECT_EQ(SelectionChanges, 1);
  EXPECT_EQ(LayoutChanges, 0);
  // A second press on the already-selected button without motion changes nothing, so neither event
  // fires.
  Screen.ClickCentre(Button1);  // the same selection, and no travel
  EXPECT_EQ(SelectionChanges, 1);
  EXPECT_EQ(LayoutChanges, 0);
  Screen.Drag(Centre(Button1), {Centre(Button1).X + 8, Centre(Button1).Y});
  EXPECT_EQ(LayoutChanges, 1);
  Screen.Chord(ssCtrl, VK_DOWN);
  EXPECT_EQ(LayoutChanges, 2);
  Screen.Chord(ssCtrl | ssShift, VK_DOWN);  // moves and sizes: one change
  EXPECT_EQ(LayoutChanges, 3);
  // The bare-area click empties the selection, which is the second selection change.
  Screen.Click(150, 250);
  EXPECT_EQ(SelectionChanges, 2);
  Editor->SetActive(false);
  EXPECT_EQ(SelectionChanges, 2);  // nothing was selected any more
}

TEST_F(LayoutEditorTest, AHandlerMayDestroyTheEditor) {
  Editor->SetActive(true);
  // The handler deletes the editor while the editor is still dispatching the click.
  Editor->OnSelectionChanged = [this](TObject*) {
    delete Editor;
    Editor = nullptr;
  };
  Screen.ClickCentre(Button1);
  EXPECT_EQ(Editor, nullptr);
  // Once the editor is destroyed, the form has no input filter left.
  EXPECT_EQ(Form->InputFilter(), nullptr);
  // The first click was taken by the editor. This one reaches the button, so Clicks becomes 1.
  Screen.ClickCentre(Button1);
  EXPECT_EQ(Clicks, 1);
}

// ---------------------------------------------------------------- switching off

TEST_F(LayoutEditorTest, FocusIsGivenBack) {
  // Edit3 has the focus when editing starts. Switching off must hand the focus back to it, even
  // though the selection took it meanwhile.
  Edit3->SetFocus();
  Editor->SetActive(true);
  Screen.ClickCentre(Button1);
  EXPECT_NE(WindowSystem().Focus(), Edit3);
  Editor->SetActive(false);
  EXPECT_EQ(WindowSystem().Focus(), Edit3);
  Screen.Type("ok");
  EXPECT_EQ(Edit3->Text(), "ok");
}

// The handle hidden with the focus hands it to the next tab stop; while editing that
// must not be a field (found by the input fuzzer: a click on the bare form after a
// selection left Edit3 focused).
TEST_F(LayoutEditorTest, ClearingTheSelectionGivesNoFieldTheFocus) {
  Editor->SetActive(true);
  Screen.ClickCentre(Button1);
  ASSERT_EQ(Selected(), std::vector<TControl*>{Button1});
  // (300,250) from the form's surface origin is clear of every control, per the layout in SetUp.
  const TPoint Bare{Form->SurfaceOrigin().X + 300, Form->SurfaceOrigin().Y + 250};
  Screen.MoveTo(Bare.X, Bare.Y);
  Screen.Click(Bare.X, Bare.Y);
  EXPECT_TRUE(Selected().empty());
  // Whatever gets the focus, it must not be one of the edit fields, so the typed "x" lands in none
  // of them.
  EXPECT_EQ(dynamic_cast<TEdit*>(WindowSystem().Focus()), nullptr);
  Screen.Type("x");
  EXPECT_EQ(Edit1->Text() + Edit2->Text() + Edit3->Text(), "");
  // The same when Reset layout clears it.
  Screen.ClickCentre(Button1);
  ASSERT_EQ(Selected(), std::vector<TControl*>{Button1});
  // ResetLayout also clears the selection, and it must leave no field focused either.
  ASSERT_TRUE(Editor->ResetLayout());
  EXPECT_EQ(dynamic_cast<TEdit*>(WindowSystem().Focus()), nullptr);
  EXPECT_EQ(Heard, 0);
  Editor->SetActive(false);
}

TEST_F(LayoutEditorTest, SwitchingOffMidDragMovesNothingAndTheReleaseReachesNoControl) {
  Editor->SetActive(true);
  Screen.Process();
  const TPoint From = Centre(Button1);
  Screen.MoveTo(From.X, From.Y);
  Screen.Press();
  Screen.MoveTo(From.X + 30, From.Y + 30);
  // Editing is switched off between press and release, with the pointer still held.
  Editor->SetActive(false);
  // The release happens over the button, but the press belonged to the editor, so the button must
  // not count a click.
  Screen.MoveTo(From.X, From.Y);  // back over the button
  Screen.Release();
  EXPECT_EQ(Button1->Left(), 10);
  EXPECT_EQ(Button1->Top(), 60);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(Heard, 0);
  EXPECT_EQ(Clicks, 0);
  // No drag ghost of the handle may remain, and the form's input filter must be gone.
  EXPECT_FALSE(Editor->Handle().Ghost());
  EXPECT_EQ(Form->InputFilter(), nullptr);
  Screen.ClickCentre(Button1);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(LayoutEditorTest, SwitchingOffMidBandSelectsNothingAndLeavesNoOutline) {
  // Switched off, the form is painted as it was before editing (design mode's own
  // look goes too).
  const auto Before = Screen.Snapshot();
  Editor->SetActive(true);
  Screen.Process();
  Screen.MoveTo(5, 5);
  Screen.Press();
  Screen.MoveTo(100, 100);
  // Switching off mid-band happens before the release; the released band must select nothing.
  Editor->SetActive(false);
  Screen.Process();
  EXPECT_EQ(tk::test::DiffCount(Before, Screen.Snapshot()), 0);
  Screen.Release();
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(Heard, 0);
}

// ---------------------------------------------------------------- hostile callers

struct THostileCase {
  const char* Name;
  // Starts a gesture, does something rude in the middle, then the user lets go.
  std::function<void(LayoutEditorTest&, TTestScreen&)> Act;
};

class HostileTest : public LayoutEditorTest, public ::testing::WithParamInterface<int> {};

const std::vector<THostileCase>& HostileCases() {
  static const std::vector<THostileCase> List = {
      {"the panel destroyed mid-band in it",
       [](LayoutEditorTest& T, TTestScreen& S) {
         // Ctrl is down only for the press, which starts the band over the panel's interior. The
         // panel is then deleted while the band is live.
         S.Hold(ssCtrl, true);
         S.PressAt(210, 50);
         S.Hold(ssCtrl, false);
         S.MoveTo(300, 150);
         delete T.Panel1;
         T.Panel1 = nullptr;
         S.MoveTo(320, 160);
         S.Release();
       }},
      {"the dragged control destroyed mid-drag",
       [](LayoutEditorTest& T, TTestScreen& S) {
         S.PressAt(Centre(T.Button1).X, Centre(T.Button1).Y);
         S.MoveTo(100, 150);
         // Deleting Button1 mid-drag is also why the final check uses Done rather than Button1.
         delete T.Button1;
         T.Button1 = nullptr;
         S.MoveTo(120, 160);
         S.Release();
       }},
      {"the form repainted mid-band",
       [](LayoutEditorTest& T, TTestScreen& S) {
         S.PressAt(150, 250);
         S.MoveTo(190, 300);
         // The invalidation is processed while the band is live, and a synchronous Repaint follows
         // before the release.
         T.Form->Invalidate();
         S.Process();
         S.MoveTo(170, 290);
         T.Form->Repaint();
         S.Release();
       }},
      {"the form repainted mid-drag",
       [](LayoutEditorTest& T, TTestScreen& S) {
         const TPoint P = Centre(T.Button1);
         S.PressAt(P.X, P.Y);
         S.MoveTo(P.X + 5, P.Y + 100);
         T.Form->Invalidate();
         S.Process();
         S.MoveTo(P.X, P.Y);
         S.Release();
       }},
      {"switched off and on again mid-band",
       [](LayoutEditorTest& T, TTestScreen& S) {
         S.PressAt(150, 250);
         S.MoveTo(190, 300);
         T.Editor->SetActive(false);
         // Switching off and straight back on mid-band; the later motion and release must not
         // resume or finish the old band.
         T.Editor->SetActive(true);
         S.MoveTo(170, 290);
         S.Release();
       }},
      {"the window loses the focus mid-band",
       [](LayoutEditorTest&, TTestScreen& S) {
         S.PressAt(150, 250);
         S.MoveTo(190, 300);
         // No release follows. Losing the focus alone must end the band.
         S.FocusLost();
         S.MoveTo(170, 290);
       }},
  };
  return List;
}

TEST_P(HostileTest, NothingBreaksAndNothingIsLeftOnTheScreen) {
  const THostileCase& Case = HostileCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(Case.Name);
  Editor->SetActive(true);
  Case.Act(*this, Screen);
  // Pending work runs so that whatever the case left behind is on the screen before the snapshot.
  Screen.Process();
  EXPECT_EQ(Heard, 0);
  EXPECT_EQ(Clicks, 0);
  // What is on the screen is what a full repaint draws: no outline or ghost is left.
  const auto Shown = Screen.Snapshot();
  Form->Invalidate();
  Screen.Process();
  // A forced full repaint must produce the same pixels. Any difference is a leftover outline or
  // ghost.
  EXPECT_EQ(tk::test::DiffCount(Shown, Screen.Snapshot()), 0);
  // And the form works again once editing is over.
  Editor->SetActive(false);
  // Done is used because some cases delete Button1 or Panel1.
  Screen.ClickCentre(Done);
  EXPECT_EQ(DoneClicks, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileTest, ::testing::Range(0, 6));

TEST_F(LayoutEditorTest, ItsHandleDestroyedFromOutsideLeavesTheFormWorking) {
  Editor->SetActive(true);
  Screen.ClickCentre(Button1);
  // The handle is destroyed behind the editor's back. The editor must turn itself off and remove
  // its filter.
  delete &Editor->Handle();
  EXPECT_FALSE(Editor->Active());
  EXPECT_EQ(Form->InputFilter(), nullptr);
  // Nothing to edit with: said, not a switch that silently stays off.
  try {
    // Switching on with no handle throws a tk::Exception that names the cause, and Active stays
    // false.
    Editor->SetActive(true);
    ADD_FAILURE() << "switched on";
  } catch (const tk::Exception& E) {
    EXPECT_NE(std::string(E.what()).find("stretch handle was destroyed"), std::string::npos) << E.what();
  }
  EXPECT_FALSE(Editor->Active());
  Screen.ClickCentre(Button1);
  EXPECT_EQ(Clicks, 1);
  // With no handle, ResetLayout reports false.
  EXPECT_FALSE(Editor->ResetLayout());
  delete &Editor->Menu();
  delete &Editor->History();
  // The menu and history are deleted too. The menu key must then still be handled without using
  // them before the editor itself is deleted.
  Screen.Key(VK_APPS);
  delete Editor;
  Editor = nullptr;
}

TEST_F(LayoutEditorTest, AThousandDragsKeepTheHistoryBounded) {
  Editor->SetActive(true);
  Screen.ClickCentre(Button1);
  // Even steps press Ctrl+Right and odd steps press Ctrl+Left, 500 of each, so the net move is
  // zero and Left ends at 10.
  for (int I = 0; I < 1000; ++I) Screen.Chord(ssCtrl, I % 2 ? VK_LEFT : VK_RIGHT);
  EXPECT_EQ(Button1->Left(), 10);
  // Every keystroke is a layout change (1000 in all), but the undo stack never grows past
  // MaxSteps.
  EXPECT_LE(Editor->History().UndoCount(), Editor->History().MaxSteps());
  EXPECT_EQ(LayoutChanges, 1000);
}

// A second editor was refused only when switched on, far from the line that made
// it: refused when created, naming the form, and the form keeps no trace of it.
TEST_F(LayoutEditorTest, ASecondEditorOnAFormIsRefusedWhenCreated) {
  Editor->SetActive(true);
  // The component count is recorded while the first editor is active, so a refused second editor
  // must leave no component behind.
  const int Components = Form->ComponentCount();
  try {
    new TLayoutEditor(Form);
    ADD_FAILURE() << "created";
  } catch (const tk::Exception& E) {
    EXPECT_NE(std::string(E.what()).find("the form '" + Form->Name() + "'"), std::string::npos) << E.what();
  }
  EXPECT_EQ(Form->ComponentCount(), Components);
  Screen.ClickCentre(Button1);
  // The first editor still takes the click, so the button counts none.
  EXPECT_EQ(Clicks, 0);  // the first one still edits
}

// Exempting nothing, or a control of another form, did nothing silently.
TEST_F(LayoutEditorTest, ExemptingNothingOrAControlOfAnotherFormThrowsSayingWhy) {
  auto Other = std::make_unique<tk::TForm>(nullptr);
  Other->SetName("OtherForm");
  auto* Placed = new TButton(Other.get());
  Placed->SetName("Elsewhere");
  Placed->SetParent(Other.get());
  auto* Unplaced = new TButton(Other.get());
  // Each case pairs a control with the text its exception must contain. The placed one is named in
  // the message; the unplaced one has no parent, so only its form is named.
  const std::pair<tk::TControl*, const char*> Cases[] = {
      {nullptr, "null"}, {Placed, "Elsewhere belongs to the form 'OtherForm'"}, {Unplaced, "the form 'OtherForm'"}};
  for (const auto& [Control, Said] : Cases) {
    SCOPED_TRACE(Said);
    try {
      Editor->Exempt(Control);
      ADD_FAILURE() << "exempted";
    } catch (const tk::Exception& E) {
      EXPECT_NE(std::string(E.what()).find(Said), std::string::npos) << E.what();
    }
    // A refused control must not end up exempt anyway.
    EXPECT_FALSE(Editor->IsExempt(Control));
  }
  // A control of this form not yet placed in it may be exempted before it is.
  auto* Later = new TButton(Form);
  EXPECT_NO_THROW(Editor->Exempt(Later));
  EXPECT_TRUE(Editor->IsExempt(Later));
}

// ---------------------------------------------------------------- keeping it

TEST_F(LayoutEditorTest, SaveAndLoadKeepTheArrangement) {
  // mkdtemp rewrites the XXXXXX in place, so Dir must be a writable array. It returns null on
  // failure.
  char Dir[] = "/tmp/layout-editor-XXXXXX";
  ASSERT_NE(mkdtemp(Dir), nullptr);
  const std::string Path = std::string(Dir) + "/settings.layout";
  // Loading from a file that does not exist yet returns false instead of throwing.
  EXPECT_FALSE(Editor->LoadFrom(Path));
  Editor->SetActive(true);
  // Edit1 is dragged by 12 right and 4 down (20,20 to 32,24), and that layout is saved.
  Screen.Drag(Centre(Edit1), {Centre(Edit1).X + 12, Centre(Edit1).Y + 4});
  Editor->SaveTo(Path);
  Editor->ResetLayout();
  ASSERT_EQ(Edit1->Left(), 20);
  LayoutChanges = 0;
  tk::TArrangementResult Report;
  // Applied starts at -1, so a positive value afterwards proves LoadFrom wrote the report.
  Report.Applied = -1;
  EXPECT_TRUE(Editor->LoadFrom(Path, &Report));
  EXPECT_GT(Report.Applied, 0);
  EXPECT_TRUE(Report.Skipped.empty());
  EXPECT_EQ(Edit1->Left(), 32);
  EXPECT_EQ(Edit1->Top(), 24);
  // Loading applies every control's placement as one layout change.
  EXPECT_EQ(LayoutChanges, 1);
  std::remove(Path.c_str());
  // The file is removed first, because rmdir only removes an empty directory.
  rmdir(Dir);
}

// A damaged file's error said the line and column but not the file: it names the
// file the way a compiler does, so that an editor can jump there.
TEST_F(LayoutEditorTest, ADamagedFileIsNamedInItsErrorWithLineAndColumn) {
  char Dir[] = "/tmp/layout-editor-XXXXXX";
  ASSERT_NE(mkdtemp(Dir), nullptr);
  const std::string Path = std::string(Dir) + "/settings.layout";
  {
    std::FILE* F = std::fopen(Path.c_str(), "w");
    ASSERT_NE(F, nullptr);
    std::fputs("TForm Settings {\n  TButton Button1 { Left = x }\n}\n", F);
    std::fclose(F);
  }
  try {
    Editor->LoadFrom(Path);
    ADD_FAILURE() << "loaded";
  } catch (const tk::ELayoutError& E) {
    // The rfind at position 0 is a prefix check: the message must begin with "path:2:28: ".
    EXPECT_EQ(std::string(E.what()).rfind(Path + ":2:28: ", 0), 0u) << E.what();
    EXPECT_EQ(E.Path(), Path);
    EXPECT_EQ(E.Line(), 2);
  }
  std::remove(Path.c_str());
  rmdir(Dir);
}

}  // namespace
