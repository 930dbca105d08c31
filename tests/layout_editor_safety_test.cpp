// Design mode against a host that is not careful: its parts destroyed from outside,
// handlers that destroy the handle, the editor or the whole form in the middle of a
// selection or a change, and keys typed into a field the host keeps working. Also the
// editor's Reset as one undoable step of bounds and stacking order alike.
//
// Sections: parts destroyed, a change that ends the form, focus handlers, an exempt
// field's keys, reset.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Placing.h"
#include "TestScreen.h"
#include "handles/handle/EditorKeys.h"
#include "handles/handle/HandleHistory.h"
#include "toolkit/controls/Menus.h"
#include "handles/design/LayoutEditor.h"
#include "handles/geometry/HandleArrange.h"
#include "handles/handle/HandleHistory.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/layout/Arrangement.h"
#include "toolkit/window/Forms.h"

namespace {

using namespace tk;
using handles::TLayoutEditor;
using tk::test::Centre;
using tk::test::Place;
using tk::test::TTestScreen;

// A panel whose own SetBounds runs a hook once the change is made: a control class
// that does anything at all when it is moved.
class THookedPanel : public TPanel {
 public:
  using TPanel::TPanel;
  std::function<void()> OnMoved;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
    TPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (const std::function<void()> Hook = OnMoved) Hook();
  }
};

class EditorSafetyTest : public ::testing::Test {
 public:
  void SetUp() override {
    Form = &Screen.CreateForm<TForm>();
    Form->SetName("Settings");
    Form->SetClientSize(500, 320);
    Label1 = Place(new TLabel(Form), Form, "Label1", 10, 10, 60, 16);
    Label1->SetCaption("Name");
    Button1 = Place(new TButton(Form), Form, "Button1", 10, 60, 80, 30);
    Hooked = Place(new THookedPanel(Form), Form, "Hooked", 120, 60, 60, 40);
    Panel1 = Place(new TPanel(Form), Form, "Panel1", 200, 40, 200, 150);
    Edit1 = Place(new TEdit(Form), Panel1, "Edit1", 20, 20, 100, 24);
    Notes = Place(new TMemo(Form), Form, "Notes", 10, 200, 150, 80);
    Notes->OnKeyDown = [this](TObject*, std::uint16_t& Key, TShiftState) { NotesHeard.push_back(Key); };
    Editor = new TLayoutEditor(Form);
    Editor->Exempt(Notes);
    Editor->OnLayoutChanged = [this](TObject*) { ++LayoutChanges; };
    FormAlive = Form->AliveToken();
    EditorAlive = Editor->AliveToken();
    Screen.Process();
  }

  std::vector<TControl*> Selected() const { return Editor->Handle().AttachedControls(); }
  // The form goes as a program closes it: its pointers with it.
  void Forget() {
    if (FormAlive.expired()) Form = nullptr;
    if (EditorAlive.expired()) Editor = nullptr;
  }

  TTestScreen Screen;
  TForm* Form = nullptr;
  TLabel* Label1 = nullptr;
  TButton* Button1 = nullptr;
  THookedPanel* Hooked = nullptr;
  TPanel* Panel1 = nullptr;
  TEdit* Edit1 = nullptr;
  TMemo* Notes = nullptr;
  TLayoutEditor* Editor = nullptr;
  std::weak_ptr<void> FormAlive, EditorAlive;
  std::vector<std::uint16_t> NotesHeard;
  int LayoutChanges = 0;
};

// ---------------------------------------------------------------- parts destroyed

TEST_F(EditorSafetyTest, ItsHistoryDestroyedFromOutsideLeavesEditingWithoutUndo) {
  Editor->SetActive(true);
  Screen.ClickCentre(Button1);
  delete &Editor->History();
  Screen.Chord(ssCtrl, VK_RIGHT);
  EXPECT_EQ(Button1->Left(), 11);
  EXPECT_EQ(LayoutChanges, 1);
  Screen.Chord(ssCtrl, handles::VK_Z);  // nothing to undo with
  EXPECT_EQ(Button1->Left(), 11);
  EXPECT_TRUE(Editor->ResetLayout());
  EXPECT_EQ(Button1->Left(), 10);
}

// ---------------------------------------------------------------- a change that ends the form

struct TChangeCase {
  const char* Name;
  // The history observes the handle itself, as a host without the editor's events
  // sets it up.
  bool HistoryAlone;
  std::function<void(EditorSafetyTest&, TTestScreen&)> Change;
};

class ChangeEndsTheFormTest : public EditorSafetyTest, public ::testing::WithParamInterface<int> {};

const std::vector<TChangeCase>& ChangeCases() {
  static const std::vector<TChangeCase> List = {
      {"a nudge", false, [](EditorSafetyTest&, TTestScreen& S) { S.Chord(ssCtrl, VK_RIGHT); }},
      {"a move and a resize in one key", false,
       [](EditorSafetyTest&, TTestScreen& S) { S.Chord(ssCtrl | ssShift, VK_RIGHT); }},
      {"a nudge recorded by the history alone", true,
       [](EditorSafetyTest&, TTestScreen& S) { S.Chord(ssCtrl, VK_RIGHT); }},
      {"an arrange command from the menu", false,
       [](EditorSafetyTest& T, TTestScreen&) { T.Editor->ArrangeItem(handles::TArrangeCommand::acCentreHorz).Click(); }},
      {"an arrange command recorded by the history alone", true,
       [](EditorSafetyTest& T, TTestScreen&) { T.Editor->Handle().Arrange(handles::TArrangeCommand::acCentreHorz); }},
      {"an undo", false,
       [](EditorSafetyTest& T, TTestScreen& S) {
         T.Hooked->OnMoved = nullptr;
         S.Chord(ssCtrl, VK_RIGHT);
         T.Hooked->OnMoved = [&T] { delete T.Form; };
         S.Chord(ssCtrl, handles::VK_Z);
       }},
      // The form goes with the editor and the arrangement the reset puts back.
      {"a reset", false,
       [](EditorSafetyTest& T, TTestScreen& S) {
         T.Hooked->OnMoved = nullptr;
         S.Chord(ssCtrl, VK_RIGHT);
         T.Hooked->OnMoved = [&T] { delete T.Form; };
         EXPECT_TRUE(T.Editor->ResetLayout());
       }},
  };
  return List;
}

TEST_P(ChangeEndsTheFormTest, NothingOfTheFormIsTouchedAfterwards) {
  const TChangeCase& Case = ChangeCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(Case.Name);
  Editor->SetActive(true);
  Screen.ClickCentre(Hooked);
  ASSERT_EQ(Selected(), std::vector<TControl*>{Hooked});
  if (Case.HistoryAlone) (new handles::THandleHistory(Form))->SetHandle(&Editor->Handle());
  Hooked->OnMoved = [this] { delete Form; };
  Case.Change(*this, Screen);
  Forget();
  EXPECT_EQ(Form, nullptr);
  // The program goes on without it.
  Screen.MoveTo(40, 40);
  Screen.Click(40, 40);
  Screen.Chord(ssCtrl, handles::VK_Z);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeEndsTheFormTest, ::testing::Range(0, 7));

// Undo and redo let the selection go and take it up again: the focus never visits a
// field on the way, so no field's handlers run while the form is being edited.
TEST_F(EditorSafetyTest, UndoAndRedoGiveNoFieldTheFocus) {
  int Entered = 0;
  for (TWinControl* W : std::initializer_list<TWinControl*>{Edit1, Notes, Button1})
    W->OnEnter = [&Entered](TObject*) { ++Entered; };
  Editor->SetActive(true);
  const TPoint From = Centre(Hooked);
  Screen.MoveTo(From.X, From.Y);
  Screen.Drag(From, {From.X + 10, From.Y + 5});
  ASSERT_EQ(Selected(), std::vector<TControl*>{Hooked});
  Screen.Chord(ssCtrl, handles::VK_Z);
  Screen.Chord(ssCtrl, handles::VK_Y);
  EXPECT_EQ(Entered, 0);
  const TWinControl* Focus = WindowSystem().Focus();
  EXPECT_TRUE(Focus == nullptr || Focus == &Editor->Handle());
}

// An arrangement applied to the form, whose first control's own code ends the form when
// it is moved: the applier touches nothing of the form after that.
TEST_F(EditorSafetyTest, AnArrangementWhoseControlEndsTheFormStopsThere) {
  Hooked->SetBounds(130, 70, 60, 40);
  Panel1->SetBounds(210, 50, 200, 150);
  Button1->BringToFront();
  const std::string Text = tk::SaveArrangement(*Form);
  Hooked->SetBounds(120, 60, 60, 40);
  Panel1->SetBounds(200, 40, 200, 150);
  Hooked->BringToFront();
  Hooked->OnMoved = [this] { delete Form; };
  tk::ApplyArrangement(*Form, Text);
  Forget();
  EXPECT_EQ(Form, nullptr);
  Screen.Click(40, 40);
}

// ---------------------------------------------------------------- focus handlers

// The handle loses the focus when a selection is cleared and takes it when a control
// is attached; the handlers that hear of it may destroy anything.
enum class TVictim { Handle, Editor, Form };
enum class THook { HandleExit, HandleEnter };
enum class TGesture { ClickAnother, Band, SelectAll, Tab };

struct TFocusCase {
  THook Hook;
  TVictim Victim;
  TGesture Gesture;
};

class FocusHandlerTest : public EditorSafetyTest, public ::testing::WithParamInterface<TFocusCase> {};

TEST_P(FocusHandlerTest, DestroyingFromAFocusHandlerMidSelectionIsSurvived) {
  const TFocusCase& Case = GetParam();
  Editor->SetActive(true);
  Screen.ClickCentre(Button1);
  ASSERT_EQ(Selected(), std::vector<TControl*>{Button1});
  ASSERT_EQ(WindowSystem().Focus(), &Editor->Handle());
  const std::function<void()> Destroy = [this, Victim = Case.Victim] {
    switch (Victim) {
      case TVictim::Handle: delete &Editor->Handle(); break;
      case TVictim::Editor: delete Editor; break;
      case TVictim::Form: delete Form; break;
    }
  };
  TNotifyEvent& Hook = Case.Hook == THook::HandleExit ? Editor->Handle().OnExit : Editor->Handle().OnEnter;
  Hook = [Destroy](TObject*) { Destroy(); };
  switch (Case.Gesture) {
    case TGesture::ClickAnother: Screen.ClickCentre(Label1); break;
    case TGesture::Band: Screen.Drag({5, 5}, {100, 40}); break;
    case TGesture::SelectAll: Screen.Chord(ssCtrl, handles::VK_A); break;
    case TGesture::Tab: Screen.Key(VK_TAB); break;
  }
  Forget();
  if (Case.Victim == TVictim::Handle) {
    // Without its handle the editor has switched itself off and the form works.
    ASSERT_NE(Editor, nullptr);
    EXPECT_FALSE(Editor->Active());
    EXPECT_EQ(Form->InputFilter(), nullptr);
  }
  if (Case.Victim == TVictim::Editor) {
    EXPECT_EQ(Editor, nullptr);
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Form->InputFilter(), nullptr);
  }
  if (Case.Victim == TVictim::Form) {
    EXPECT_EQ(Form, nullptr);
  }
  Screen.MoveTo(40, 40);
  Screen.Click(40, 40);
}

std::vector<TFocusCase> FocusCases() {
  std::vector<TFocusCase> Out;
  for (THook H : {THook::HandleExit, THook::HandleEnter})
    for (TVictim V : {TVictim::Handle, TVictim::Editor, TVictim::Form})
      for (TGesture G : {TGesture::ClickAnother, TGesture::Band, TGesture::SelectAll, TGesture::Tab})
        Out.push_back({H, V, G});
  return Out;
}

std::string FocusCaseName(const ::testing::TestParamInfo<TFocusCase>& Info) {
  static const char* const Hooks[] = {"Exit", "Enter"};
  static const char* const Victims[] = {"Handle", "Editor", "Form"};
  static const char* const Gestures[] = {"ClickAnother", "Band", "SelectAll", "Tab"};
  return std::string(Hooks[static_cast<int>(Info.param.Hook)]) + Victims[static_cast<int>(Info.param.Victim)] +
         Gestures[static_cast<int>(Info.param.Gesture)];
}

INSTANTIATE_TEST_SUITE_P(Cases, FocusHandlerTest, ::testing::ValuesIn(FocusCases()), FocusCaseName);

// Loading a saved arrangement clears the selection, and the handle's exit handler that
// runs then may destroy the editor.
TEST_F(EditorSafetyTest, LoadingSurvivesAFocusHandlerEndingTheEditor) {
  char Dir[] = "/tmp/editor-safety-XXXXXX";
  ASSERT_NE(mkdtemp(Dir), nullptr);
  const std::string Path = std::string(Dir) + "/settings.layout";
  Hooked->SetLeft(130);
  Editor->SaveTo(Path);
  Hooked->SetLeft(120);
  Editor->SetActive(true);
  Screen.ClickCentre(Button1);
  Editor->Handle().OnExit = [this](TObject*) { delete Editor; };
  Editor->LoadFrom(Path);
  Forget();
  EXPECT_EQ(Editor, nullptr);
  ASSERT_NE(Form, nullptr);
  EXPECT_EQ(Hooked->Left(), 120);  // the editor that would have loaded it is gone
  Screen.MoveTo(40, 40);
  Screen.Click(40, 40);
  std::remove(Path.c_str());
  rmdir(Dir);
}

// ---------------------------------------------------------------- an exempt field's keys

// The host's field keeps working while the form is edited: the keys it has the focus
// for are its own, the selection's editing keys among them.
TEST_F(EditorSafetyTest, KeysForAFocusedExemptFieldReachItAndChangeNothing) {
  Editor->SetActive(true);
  Screen.ClickCentre(Button1);
  Screen.ClickCentre(Notes);
  ASSERT_EQ(WindowSystem().Focus(), Notes);
  ASSERT_EQ(Selected(), std::vector<TControl*>{Button1});
  const TRect Bounds = Button1->BoundsRect();
  const std::size_t Steps = Editor->History().UndoCount();
  struct TChord {
    TShiftState Shift;
    std::uint16_t Key;
  };
  const std::vector<TChord> Chords = {
      {TShiftState(ssShift), VK_LEFT},      {TShiftState(ssShift), VK_DOWN},      {TShiftState(ssCtrl), VK_RIGHT},
      {TShiftState(ssCtrl), VK_UP},         {TShiftState(ssCtrl), handles::VK_A}, {TShiftState(ssCtrl), handles::VK_Z},
      {TShiftState(ssCtrl), handles::VK_Y},
  };
  std::vector<std::uint16_t> Typed;
  for (const TChord& C : Chords) {
    Screen.Chord(C.Shift, C.Key);
    Typed.push_back(C.Key);
  }
  std::erase_if(NotesHeard, [](std::uint16_t K) { return K == VK_SHIFT || K == VK_CONTROL; });
  EXPECT_EQ(NotesHeard, Typed);
  // Tab leaves the field as it leaves a field on any form, picking nothing.
  Screen.Key(VK_TAB);
  EXPECT_NE(WindowSystem().Focus(), Notes);
  EXPECT_EQ(Button1->BoundsRect(), Bounds);
  EXPECT_EQ(Selected(), std::vector<TControl*>{Button1});
  EXPECT_EQ(Editor->History().UndoCount(), Steps);
  EXPECT_EQ(LayoutChanges, 0);
  // Back on the form, the same keys edit again.
  Screen.ClickCentre(Button1);
  Screen.Chord(ssCtrl, VK_RIGHT);
  EXPECT_EQ(Button1->Left(), Bounds.Left + 1);
}

// ---------------------------------------------------------------- reset

TEST_F(EditorSafetyTest, UndoingResetPutsBackTheStackingOrderToo) {
  Editor->SetActive(true);
  const auto Order = [this] {
    std::vector<std::string> Names;
    for (int I = 0; I < Form->ControlCount(); ++I)
      if (!Form->Controls(I)->Name().empty()) Names.push_back(Form->Controls(I)->Name());
    return Names;
  };
  const std::vector<std::string> Built = Order();
  Button1->BringToFront();  // the host restacks
  Screen.Drag(Centre(Label1), {Centre(Label1).X + 30, Centre(Label1).Y});
  const std::vector<std::string> Edited = Order();
  const TRect LabelEdited = Label1->BoundsRect();
  ASSERT_NE(Edited, Built);
  ASSERT_TRUE(Editor->ResetLayout());
  EXPECT_EQ(Order(), Built);
  EXPECT_EQ(Label1->Left(), 10);
  Screen.Chord(ssCtrl, handles::VK_Z);
  EXPECT_EQ(Order(), Edited);
  EXPECT_EQ(Label1->BoundsRect(), LabelEdited);
  Screen.Chord(ssCtrl, handles::VK_Y);
  EXPECT_EQ(Order(), Built);
  EXPECT_EQ(Label1->Left(), 10);
}

}  // namespace
