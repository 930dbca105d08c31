// The accessible tree of Form1 as a screen reader would be told it, on the headless
// screen and without any bus: roles, names (a label naming a field), states, bounds,
// a field's text and caret, actions, the events each change raises, and that nothing
// is built and no hook runs while nobody listens.
//
// Sections: counting allocations; the recorder; Form1's tree; actions; menus; the
// editor's words (the demo, design mode); nobody listening.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "DemoFixture.h"
#include "SettingsForm.h"
#include "handles/design/LayoutEditor.h"
#include "toolkit/access/AccessModel.h"
#include "toolkit/controls/Menus.h"
#include "toolkit/window/AccessHook.h"

// GCC takes the replaced operators below, which pair malloc with free, for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Every allocation of the process is counted: the test of "nothing allocated" reads
// the count around the changes it makes.
std::atomic<long> Allocations{0};
}  // namespace

void* operator new(std::size_t Size) {
  ++Allocations;
  if (void* P = std::malloc(Size ? Size : 1)) return P;
  throw std::bad_alloc();
}
void* operator new[](std::size_t Size) {
  ++Allocations;
  if (void* P = std::malloc(Size ? Size : 1)) return P;
  throw std::bad_alloc();
}
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  ++Allocations;
  return std::malloc(Size ? Size : 1);
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept {
  ++Allocations;
  return std::malloc(Size ? Size : 1);
}
// Every form of release goes to free, as every allocation came from malloc.
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }

namespace demo::test {
namespace {

using namespace tk::access;

struct TRecorded {
  std::string Name;
  TAccessEvent Event;
  bool operator==(const TRecorded&) const = default;
};

class TRecorder final : public TAccessListener {
 public:
  void Changed(TAccessible& Object, TAccessEvent Event) override { Events.push_back({Object.Name(), Event}); }
  void Removed(TAccessible& Object) override {
    // A gone object answers nothing, not even its name.
    EXPECT_EQ(Object.States(), state::Defunct);
    EXPECT_EQ(Object.ChildCount(), 0);
    ++RemovedCount;
  }
  void Announce(const std::string& Text) override { Announcements.push_back(Text); }
  bool Saw(const std::string& Name, TAccessEvent Event) const {
    for (const TRecorded& R : Events)
      if (R.Name == Name && R.Event == Event) return true;
    return false;
  }
  std::vector<TRecorded> Events;
  std::vector<std::string> Announcements;
  int RemovedCount = 0;
};

class AccessModelTest : public DemoTest {
 protected:
  AccessModelTest() { Model.SetListener(&Recorder); }
  ~AccessModelTest() override { Model.SetListener(nullptr); }
  TAccessible& Of(TComponent* C) { return *Model.Find(*C); }
  // The turn the program takes after the bus asked for something.
  void Wake() {
    TInputEvent Event;
    Event.Kind = TInputEvent::TKind::Wake;
    Screen.Backend().Post(Event);
    Screen.Process();
  }
  TAccessible* ChildNamed(TAccessible& Parent, const std::string& Name) {
    for (int I = 0; I < Parent.ChildCount(); ++I)
      if (Parent.Child(I)->Name() == Name) return Parent.Child(I);
    return nullptr;
  }

  TRecorder Recorder;
  TAccessModel Model{WindowSystem()};
};

TEST_F(AccessModelTest, Form1ListsItsControlsWithTheirRolesAndNames) {
  TAccessible* Root = Model.Root();
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(Root->Role(), TRole::Window);
  EXPECT_EQ(Root->Name(), "Form1");
  EXPECT_EQ(Root->Parent(), nullptr);
  const std::vector<std::pair<std::string, TRole>> Expected = {
      {"Label1", TRole::Label},   {"Shape1", TRole::Graphic},        {"Memo1", TRole::MultiLineText},
      {"Front", TRole::PushButton}, {"Back", TRole::PushButton},     {"Lock", TRole::PushButton},
      {"Quit", TRole::PushButton},  {"Panel1", TRole::Panel},        {"Button1", TRole::PushButton},
      {"QuickRep1", TRole::Group},  {"nothing selected", TRole::StretchHandle}};
  for (const auto& [Name, Role] : Expected) {
    SCOPED_TRACE(Name);
    TAccessible* Child = ChildNamed(*Root, Name);
    ASSERT_NE(Child, nullptr);
    EXPECT_EQ(Child->Role(), Role);
    EXPECT_EQ(Child->Parent(), Root);
    EXPECT_EQ(Root->Child(Child->IndexInParent()), Child);
  }
  TAccessible* Panel = ChildNamed(*Root, "Panel1");
  ASSERT_EQ(Panel->ChildCount(), 1);
  EXPECT_EQ(Panel->Child(0)->Role(), TRole::TextField);
  EXPECT_EQ(Panel->Child(0)->Name(), "Edit1");  // no label names it: its Name
  EXPECT_EQ(Of(Form->QRLabel1).Role(), TRole::Label);
  EXPECT_EQ(Of(Form->StretchHandle1).RoleDescription(), "stretch handle");
  EXPECT_EQ(std::string(RoleName(TRole::CheckMenuItem)), "check menu item");
}

TEST_F(AccessModelTest, AFieldIsNamedByTheLabelThatPointsAtIt) {
  Form->Label1->SetFocusControl(Form->Edit1);
  EXPECT_EQ(Of(Form->Edit1).Name(), "Label1");
  Recorder.Events.clear();
  Form->Label1->SetCaption("&E-mail");
  EXPECT_EQ(Of(Form->Edit1).Name(), "E-mail");
  EXPECT_TRUE(Recorder.Saw("E-mail", TAccessEvent::NameChanged));
  // The label gone, the field falls back to its Name.
  delete Form->Label1;
  Form->Label1 = nullptr;
  EXPECT_EQ(Of(Form->Edit1).Name(), "Edit1");
}

TEST_F(AccessModelTest, StatesFollowTheControls) {
  const std::uint32_t Memo = Of(Form->Memo1).States();
  for (std::uint32_t S : {state::Focused, state::Focusable, state::Editable, state::MultiLine, state::Enabled,
                          state::Visible, state::Showing})
    EXPECT_TRUE(Memo & S) << S;
  EXPECT_FALSE(Memo & state::ReadOnly);
  TAccessible& Button = Of(Form->Button1);  // known to the reader: its changes are told
  Form->Button1->SetEnabled(false);
  EXPECT_FALSE(Button.States() & state::Enabled);
  EXPECT_TRUE(Recorder.Saw("Button1", TAccessEvent::StateChanged));
  Form->Panel1->SetVisible(false);
  EXPECT_FALSE(Of(Form->Edit1).States() & state::Showing);
  EXPECT_TRUE(Of(Form->Edit1).States() & state::Visible);
  auto* Box = new TCheckBox(Form);
  Box->SetParent(Form);
  Box->SetCaption("Remember");
  EXPECT_EQ(Of(Box).Role(), TRole::CheckBox);
  EXPECT_FALSE(Of(Box).States() & state::Checked);
  EXPECT_EQ(Of(Box).ActionName(0), "toggle");
  EXPECT_TRUE(Of(Box).DoAction(0));
  Wake();
  EXPECT_TRUE(Box->Checked());
  EXPECT_TRUE(Of(Box).States() & state::Checked);
  EXPECT_TRUE(Recorder.Saw("Remember", TAccessEvent::StateChanged));
}

TEST_F(AccessModelTest, BoundsAreOnTheScreenAndTheirChangesAreTold) {
  WindowSystem().SetScreenOrigin({100, 50});
  EXPECT_EQ(Of(Form->Button1).ScreenBounds(), TRect::FromBounds(316, 74, 89, 33));
  EXPECT_EQ(Of(Form->Edit1).ScreenBounds(), TRect::FromBounds(100 + 216 + 16, 50 + 88 + 72, 121, 24));
  Form->Button1->SetLeft(300);
  EXPECT_EQ(Recorder.Events, (std::vector<TRecorded>{{"Button1", TAccessEvent::BoundsChanged}}));
}

TEST_F(AccessModelTest, TabMovesTheFocusAndAPressRunsTheButton) {
  Screen.Tab();
  ASSERT_FALSE(Recorder.Events.empty());
  EXPECT_EQ(Recorder.Events.back(), (TRecorded{"Front", TAccessEvent::Focus}));
  EXPECT_EQ(Model.Focused(), &Of(Form->Button2));
  bool Clicked = false;
  Form->Button1->OnClick = [&](TObject*) { Clicked = true; };
  ASSERT_EQ(Of(Form->Button1).ActionCount(), 1);
  EXPECT_EQ(Of(Form->Button1).ActionName(0), "press");
  // Asked for from the bus's own dispatch, the press waits for the program's next turn.
  EXPECT_TRUE(Of(Form->Button1).DoAction(0));
  EXPECT_FALSE(Clicked);
  Screen.Hold(ssShift, true);
  Wake();
  EXPECT_TRUE(Clicked);
  // The wake is no input: the Shift held stays held.
  EXPECT_TRUE(WindowSystem().ShiftState().Contains(ssShift));
  Screen.Hold(ssShift, false);
  Form->Button1->SetEnabled(false);
  EXPECT_FALSE(Of(Form->Button1).DoAction(0));
}

TEST_F(AccessModelTest, AnActionWhoseControlWentBeforeItsTurnDoesNothing) {
  int Clicks = 0;
  auto* Extra = new TButton(Form);
  Extra->SetParent(Form);
  Extra->OnClick = [&](TObject*) { ++Clicks; };
  // The first press destroys the second's button before its turn: that one is skipped.
  Form->Button1->OnClick = [&](TObject*) {
    ++Clicks;
    delete Extra;
  };
  EXPECT_TRUE(Of(Form->Button1).DoAction(0));
  EXPECT_TRUE(Of(Extra).DoAction(0));
  Wake();
  EXPECT_EQ(Clicks, 1);
}

// The page's mirror moves the form's focus where a reader put its own.
TEST_F(AccessModelTest, AFocusRequestMovesTheFocusAtTheNextTurn) {
  ASSERT_NE(WindowSystem().Focus(), Form->Edit1);
  EXPECT_TRUE(Model.RequestFocus(Of(Form->Edit1)));
  EXPECT_NE(WindowSystem().Focus(), Form->Edit1);  // not from inside the reader's request
  Wake();
  EXPECT_EQ(WindowSystem().Focus(), Form->Edit1);
  EXPECT_EQ(Model.Focused(), &Of(Form->Edit1));
  // What cannot take the keyboard is refused: a label, a disabled field.
  EXPECT_FALSE(Model.RequestFocus(Of(Form->Label1)));
  Form->Memo1->SetEnabled(false);
  EXPECT_FALSE(Model.RequestFocus(Of(Form->Memo1)));
  // A field gone before its turn is skipped.
  auto* Extra = new TEdit(Form);
  Extra->SetParent(Form);
  EXPECT_TRUE(Model.RequestFocus(Of(Extra)));
  delete Extra;
  Wake();
  EXPECT_EQ(WindowSystem().Focus(), Form->Edit1);
}

TEST_F(AccessModelTest, AFieldsTextAndCaretAreCountedInCharacters) {
  TAccessible& Memo = Of(Form->Memo1);
  Screen.Type("\xC3\xA9t\xC3\xA9 ");  // "été " before "Memo1"
  ASSERT_TRUE(Memo.HasText());
  EXPECT_EQ(Memo.Text(), "\xC3\xA9t\xC3\xA9 Memo1");
  EXPECT_EQ(Memo.CaretOffset(), 4);
  EXPECT_EQ(Memo.SelectionStart(), Memo.SelectionEnd());
  EXPECT_TRUE(Recorder.Saw("Memo1", TAccessEvent::TextChanged));
  EXPECT_TRUE(Recorder.Saw("Memo1", TAccessEvent::CaretMoved));
  Form->Memo1->SetLines({"ab", "\xC3\xA9z"});
  Form->Memo1->SetCaret(1, 2);  // after the two bytes of "é"
  EXPECT_EQ(Memo.CaretOffset(), 4);  // "ab\n" and "é"
  EXPECT_FALSE(Of(Form->Button1).HasText());
  EXPECT_EQ(Of(Form->Button1).CaretOffset(), -1);
}

TEST_F(AccessModelTest, TheHandlesMenuIsAMenuOfItemsWhileItIsOpen) {
  ClickOn(Form->Button1);
  EXPECT_TRUE(Of(Form->Button1).States() & state::Selected);
  EXPECT_FALSE(Of(Form->Memo1).States() & state::Selected);
  EXPECT_EQ(Of(Form->StretchHandle1).Name(), "selection: Button1");
  TAccessible* Root = Model.Root();
  const int Before = Root->ChildCount();
  Screen.Chord(ssShift, VK_F10);
  ASSERT_EQ(Root->ChildCount(), Before + 1);
  TAccessible* Menu = Root->Child(Before);
  EXPECT_EQ(Menu->Role(), TRole::Menu);
  EXPECT_TRUE(Menu->States() & state::Showing);
  std::vector<std::pair<std::string, TRole>> Items;
  for (int I = 0; I < Menu->ChildCount(); ++I) Items.emplace_back(Menu->Child(I)->Name(), Menu->Child(I)->Role());
  EXPECT_NE(std::find(Items.begin(), Items.end(), std::pair<std::string, TRole>{"Snap to controls", TRole::CheckMenuItem}),
            Items.end());
  EXPECT_NE(std::find(Items.begin(), Items.end(), std::pair<std::string, TRole>{"Align", TRole::Menu}), Items.end());
  EXPECT_EQ(Menu->Child(0)->Parent(), Menu);
  Recorder.Events.clear();
  Screen.Key(VK_DOWN);
  ASSERT_FALSE(Recorder.Events.empty());
  EXPECT_EQ(Recorder.Events.back().Event, TAccessEvent::Focus);
  EXPECT_EQ(Model.Focused(), Menu->Child(0));
  EXPECT_TRUE(Menu->Child(0)->States() & state::Focused);
  EXPECT_FALSE(Menu->Child(0)->ScreenBounds().IsEmpty());
  Screen.Key(VK_ESCAPE);
  EXPECT_EQ(Root->ChildCount(), Before);
  EXPECT_TRUE(Recorder.Saw(Menu->Name(), TAccessEvent::MenuClosed));
  EXPECT_FALSE(Menu->States() & state::Showing);
}

// A reader choosing an item chooses it as a click would: the menus close, then it runs.
TEST_F(AccessModelTest, AnItemChosenByAReaderClosesTheMenusAndRuns) {
  ClickOn(Form->Button1);
  TAccessible* Root = Model.Root();
  const int Before = Root->ChildCount();
  Screen.Chord(ssShift, VK_F10);
  ASSERT_EQ(Root->ChildCount(), Before + 1);
  TAccessible* Snap = ChildNamed(*Root->Child(Before), "Snap to controls");
  ASSERT_NE(Snap, nullptr);
  const bool Was = (Snap->States() & state::Checked) != 0;
  EXPECT_TRUE(Snap->DoAction(0));
  Wake();
  EXPECT_TRUE(Model.OpenMenus().empty());
  EXPECT_EQ(Root->ChildCount(), Before);
  EXPECT_NE((Snap->States() & state::Checked) != 0, Was);
  // The keys are the form's again: Control+Right nudges the selection.
  const int Left = Form->Button1->Left();
  Screen.Chord(ssCtrl, VK_RIGHT);
  EXPECT_EQ(Form->Button1->Left(), Left + 1);
}

TEST_F(AccessModelTest, AMenuDestroyedWhileOpenLeavesTheTreeAndIsToldGone) {
  ClickOn(Form->Button1);
  TAccessible* Root = Model.Root();
  const int Before = Root->ChildCount();
  Screen.Chord(ssShift, VK_F10);
  ASSERT_EQ(Root->ChildCount(), Before + 1);
  TAccessible* Menu = Root->Child(Before);
  const int Items = Menu->ChildCount();
  for (int I = 0; I < Items; ++I) Menu->Child(I);  // the reader has seen every item
  const int RemovedBefore = Recorder.RemovedCount;
  delete Form->PopupMenu1;
  Form->PopupMenu1 = nullptr;
  EXPECT_EQ(Root->ChildCount(), Before);
  EXPECT_TRUE(Model.OpenMenus().empty());
  // The menu is told gone; its items are the form's and stay.
  EXPECT_EQ(Recorder.RemovedCount, RemovedBefore + 1);
  Screen.Key(VK_DOWN);  // no menu takes it now
  TWinControl* Focus = WindowSystem().Focus();
  EXPECT_EQ(Model.Focused(), Focus ? Model.Find(*Focus) : nullptr);
}

TEST_F(AccessModelTest, AThousandStepsSayAThousandThingsAndKeepNoMoreObjects) {
  ClickOn(Form->Button1);
  for (int I = 0; I < Model.Root()->ChildCount(); ++I) Model.Root()->Child(I);
  const std::size_t Objects = Model.ObjectCount();
  Recorder.Announcements.clear();
  for (int I = 0; I < 500; ++I) {
    Screen.Chord(ssCtrl, VK_RIGHT);
    Screen.Chord(ssCtrl, VK_LEFT);
  }
  EXPECT_EQ(Recorder.Announcements.size(), 1000u);
  EXPECT_EQ(Model.ObjectCount(), Objects);
  EXPECT_EQ(Form->Button1->Left(), 216);
}

TEST_F(AccessModelTest, AGoneControlIsToldGoneAndAnswersNothing) {
  TAccessible& Button = Of(Form->Button1);
  const std::size_t Count = Model.ObjectCount();
  delete Form->Button1;
  Form->Button1 = nullptr;
  EXPECT_EQ(Recorder.RemovedCount, 1);
  EXPECT_EQ(Model.ObjectCount(), Count - 1);
  (void)Button;  // freed: only its removal was told
  for (int I = 0; I < Model.Root()->ChildCount(); ++I) EXPECT_NE(Model.Root()->Child(I)->Name(), "Button1");
}

TEST_F(AccessModelTest, EachEditingStepIsSaidOnceWithTheNewBounds) {
  ClickOn(Form->Button1);
  ASSERT_FALSE(Recorder.Announcements.empty());
  EXPECT_EQ(Recorder.Announcements.back(), "Button1, selected, left 216, top 24, width 89, height 33");
  Recorder.Announcements.clear();
  Screen.Chord(ssCtrl, VK_RIGHT);
  EXPECT_EQ(Recorder.Announcements, std::vector<std::string>{"Button1, left 217, top 24, width 89, height 33"});
  Recorder.Announcements.clear();
  Screen.Chord(ssShift, VK_DOWN);
  Screen.Chord(ssCtrl, 'Z');
  EXPECT_EQ(Recorder.Announcements, (std::vector<std::string>{"Button1, left 217, top 24, width 89, height 34",
                                                             "Button1, left 217, top 24, width 89, height 33"}));
  Recorder.Announcements.clear();
  DragControl(Form->Button1, 16, 8);  // many pointer moves, one step
  EXPECT_EQ(Recorder.Announcements, std::vector<std::string>{"Button1, left 232, top 32, width 89, height 33"});
}
// The settings dialog of examples/customize: each field is called by the label beside
// it, the check boxes toggle, and Customize says design mode starts.
TEST(AccessCustomizeTest, TheSettingsDialogReadsAsItsUserSeesIt) {
  tk::test::TTestScreen Screen;
  auto& Form = Screen.CreateForm<TSettingsForm>();
  TRecorder Recorder;
  TAccessModel Model(WindowSystem());
  Model.SetListener(&Recorder);
  TAccessible* Root = Model.Root();
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(Root->Name(), "Settings");
  const std::vector<std::pair<TComponent*, std::pair<std::string, TRole>>> Expected = {
      {Form.Fields[0], {"Name", TRole::TextField}},      {Form.Fields[1], {"E-mail", TRole::TextField}},
      {Form.Fields[2], {"Server", TRole::TextField}},    {Form.Remember, {"Remember me", TRole::CheckBox}},
      {Form.Offline, {"Work offline", TRole::CheckBox}}, {Form.Ok, {"OK", TRole::PushButton}},
      {Form.Customize, {"Customize", TRole::PushButton}}};
  for (const auto& [Component, NameRole] : Expected) {
    TAccessible& Object = *Model.Find(*Component);
    EXPECT_EQ(Object.Name(), NameRole.first);
    EXPECT_EQ(Object.Role(), NameRole.second) << NameRole.first;
  }
  Screen.Type("ann");  // the first field has the focus
  EXPECT_EQ(Model.Find(*Form.Fields[0])->Text(), "ann");
  EXPECT_EQ(Model.Find(*Form.Fields[0])->CaretOffset(), 3);
  EXPECT_TRUE(Model.Find(*Form.Remember)->DoAction(0));
  EXPECT_TRUE(Model.Find(*Form.Customize)->DoAction(0));
  TInputEvent Wake;
  Wake.Kind = TInputEvent::TKind::Wake;
  Screen.Backend().Post(Wake);
  Screen.Process();
  EXPECT_TRUE(Form.Remember->Checked());
  EXPECT_TRUE(Form.Editor->Active());
  EXPECT_EQ(Recorder.Announcements, std::vector<std::string>{"Settings, design mode on"});
  Model.SetListener(nullptr);
}

// At a scale of 2 the screen's pixels are twice the form's: a control's bounds on the
// screen are its place in the form doubled, from the window's origin.
TEST(AccessScaleTest, BoundsOnTheScreenAreInTheScreensPixels) {
  tk::test::TTestScreen Screen(2);
  auto& Form = Screen.CreateForm<TForm>();
  Form.SetClientSize(300, 200);
  auto* Button = new TButton(&Form);
  Button->SetParent(&Form);
  Button->SetBounds(10, 20, 30, 40);
  WindowSystem().SetScreenOrigin({100, 50});
  TAccessModel Model(WindowSystem());
  EXPECT_EQ(Model.Find(*Button)->ScreenBounds(), TRect::FromBounds(120, 90, 60, 80));
  EXPECT_EQ(Model.Root()->ScreenBounds(), TRect::FromBounds(100, 50, 600, 400));
}

// Design mode by the keyboard alone: switching on and off is said, Tab picks the next
// control and says it, Control+arrow says the new place.
TEST(AccessDesignModeTest, TabPicksAndEachStepIsSaid) {
  tk::test::TTestScreen Screen;
  auto& Form = Screen.CreateForm<TForm>();
  Form.SetName("SettingsForm");
  Form.SetCaption("Settings");
  Form.SetClientSize(400, 200);
  auto* Name = new TEdit(&Form);
  Name->SetName("NameEdit");
  Name->SetParent(&Form);
  Name->SetBounds(16, 16, 120, 24);
  Name->SetTabOrder(0);
  auto* Ok = new TButton(&Form);
  Ok->SetName("OK");
  Ok->SetCaption("OK");
  Ok->SetParent(&Form);
  Ok->SetBounds(16, 56, 80, 30);
  Ok->SetTabOrder(1);
  auto* Editor = new handles::TLayoutEditor(&Form);
  TRecorder Recorder;
  TAccessModel Model(WindowSystem());
  Model.SetListener(&Recorder);
  Editor->SetActive(true);
  Screen.Tab();
  Screen.Tab();
  Screen.Chord(ssCtrl, VK_DOWN);
  Editor->SetActive(false);
  EXPECT_EQ(Recorder.Announcements,
            (std::vector<std::string>{"Settings, design mode on", "NameEdit, selected, left 16, top 16, width 120, height 24",
                                      "OK, selected, left 16, top 56, width 80, height 30",
                                      "OK, left 16, top 57, width 80, height 30", "Settings, design mode off"}));
  Model.SetListener(nullptr);
}

}  // namespace

// Nobody listening: no hook, and the changes a person makes allocate nothing more than
// they did before the model existed.
TEST_F(DemoTest, WithNobodyListeningNothingIsBuiltOrTold) {
  EXPECT_EQ(tk::CurrentAccessHook(), nullptr);
  const auto Changes = [&] {
    for (int I = 0; I < 50; ++I) {
      Form->Button1->SetBounds(216 + I % 2, 24, 89, 33);
      Form->Button1->SetEnabled(I % 2 == 0);
      Form->Memo1->SetCaret(0, I % 3);
    }
  };
  Changes();  // the damage list grown to its size once
  Form->Button1->SetEnabled(true);
  const long Before = Allocations.load();
  Changes();
  EXPECT_EQ(Allocations.load() - Before, 0);
  {
    tk::access::TAccessModel Model(WindowSystem());
    EXPECT_NE(tk::CurrentAccessHook(), nullptr);
    EXPECT_EQ(Model.ObjectCount(), 0u);  // nothing until asked
  }
  EXPECT_EQ(tk::CurrentAccessHook(), nullptr);
}

}  // namespace demo::test
