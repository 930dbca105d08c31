// The keyboard as a user without a mouse meets it: where the focus is when a form
// opens, Tab and Shift+Tab through the stops, where the focus goes when its control
// leaves, the signs of focus (a button's dotted rectangle, a field's caret), Space and
// Enter on a button, and typing any Unicode character into the text fields.
//
// Sections: focus on show, Tab and Shift+Tab, a leaving focus, signs of focus, Space
// and Enter, any character.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/window/Forms.h"
#include "toolkit/controls/StdCtrls.h"
#include "TestScreen.h"
#include "toolkit/controls/TextEditing.h"
#include "toolkit/core/Utf8.h"
#include "toolkit/window/WindowSystem.h"

using namespace tk;

namespace {

// Controls created in an order other than their tab order, so that the tab order is
// seen to decide: Memo 0, Edit 1, Panel 2 (not a stop itself; Inner 0 within it),
// Button 3, Last 4.
class KeyboardTest : public ::testing::Test {
 public:
  // The table cases reach the controls through these.
  void SetUp() override {
    // The application fills the Form pointer with the new form; every control below is built on
    // it.
    Screen.App().CreateForm(Form);
    Form->SetClientSize(400, 300);
    // Controls are made in the order Button, Edit, Memo, Panel, Inner, Last, while their tab
    // orders run 3, 1, 0, 2, 0 (within the panel), 4.
    Button = Make<TButton>(Form, "Button", 8, 200, 89, 33, 3);
    Button->SetCaption("Button");
    Button->OnClick = [this](TObject*) { ++Clicks; };
    Edit = Make<TEdit>(Form, "Edit", 8, 8, 121, 24, 1);
    Edit->SetText("");
    Memo = Make<TMemo>(Form, "Memo", 8, 40, 201, 89, 0);
    Memo->SetLines({""});
    Panel = Make<TPanel>(Form, "Panel", 216, 8, 150, 80, 2);
    // Inner's parent is the panel, but Make always gives the form as owner, so the form is the
    // owner of every control here.
    Inner = Make<TEdit>(Panel, "Inner", 8, 8, 121, 24, 0);
    Inner->SetText("");
    Last = Make<TButton>(Form, "Last", 112, 200, 89, 33, 4);
    Last->SetCaption("Last");
    Last->OnClick = [this](TObject*) { ++LastClicks; };
  }

  // Builds one control with the form as owner, under the given parent, then sets bounds and a tab
  // order that is counted among that parent's children.
  template <class T>
  T* Make(TWinControl* Parent, const std::string& Name, int L, int T0, int W, int H, int Order) {
    auto* C = new T(Form);
    C->SetName(Name);
    C->SetParent(Parent);
    C->SetBounds(L, T0, W, H);
    C->SetTabOrder(Order);
    return C;
  }

  // Process after showing, so that focus on show and painting have finished before a test looks at
  // either.
  void Show() {
    Form->ShowForm();
    Screen.Process();
  }

  TWinControl* Find(const std::string& Name) const {
    // An empty name gives nullptr; the table cases use "" to mean no control, and passing that to
    // SetFocus leaves nothing focused.
    return Name.empty() ? nullptr : dynamic_cast<TWinControl*>(Form->FindComponent(Name));
  }
  static std::string FocusName() {
    // Returns "" when nothing has the focus, which matches the tables' empty Expected.
    const TWinControl* F = WindowSystem().Focus();
    return F ? F->Name() : std::string();
  }


  test::TTestScreen Screen;
  TForm* Form = nullptr;
  TButton* Button = nullptr;
  TEdit* Edit = nullptr;
  TMemo* Memo = nullptr;
  TPanel* Panel = nullptr;
  TEdit* Inner = nullptr;
  TButton* Last = nullptr;
  int Clicks = 0;
  int LastClicks = 0;
};

// ------------------------------------------------------------------ focus on show

struct TShowCase {
  const char* Name;
  std::function<void(KeyboardTest&)> Setup;
  const char* Expected;  // empty: nothing has the focus
};
// Lets gtest print a case by its name rather than trying to print the std::function member.
void PrintTo(const TShowCase& C, std::ostream* Os) { *Os << C.Name; }

class FocusOnShowTable : public KeyboardTest, public ::testing::WithParamInterface<TShowCase> {};

TEST_P(FocusOnShowTable, FirstStopThatCanTakeItOrTheNamedActiveControl) {
  // Setup runs before Show, because the rule under test applies at the moment the form appears.
  GetParam().Setup(*this);
  Show();
  EXPECT_EQ(FocusName(), GetParam().Expected);
  // The keyboard reaches the control that shows the focus.
  if (auto* E = dynamic_cast<TCustomEdit*>(WindowSystem().Focus())) {
    Screen.Type("k");
    EXPECT_EQ(E->Text(), "k");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FocusOnShowTable,
    ::testing::Values(
        TShowCase{"TabOrderNotCreationOrder", [](KeyboardTest&) {}, "Memo"},
        TShowCase{"DisabledFirstPassedOver", [](KeyboardTest& T) { T.Memo->SetEnabled(false); }, "Edit"},
        TShowCase{"HiddenFirstPassedOver", [](KeyboardTest& T) { T.Memo->Hide(); }, "Edit"},
        TShowCase{"NoTabStopPassedOver", [](KeyboardTest& T) { T.Memo->SetTabStop(false); }, "Edit"},
        TShowCase{"IntoAContainer",
                  [](KeyboardTest& T) {
                    // With both stops ahead of it disabled, the first stop is inside the panel.
                    // The panel is no stop itself, so the focus goes into it to Inner.
                    T.Memo->SetEnabled(false);
                    T.Edit->SetEnabled(false);
                  },
                  "Inner"},
        TShowCase{"NamedActiveControl", [](KeyboardTest& T) { T.Form->SetActiveControl(T.Inner); }, "Inner"},
        TShowCase{"NamedButCannotTakeIt",
                  [](KeyboardTest& T) {
                    // The named active control is disabled before Show, so the form falls back to
                    // the first stop in tab order, Memo.
                    T.Form->SetActiveControl(T.Last);
                    T.Last->SetEnabled(false);
                  },
                  "Memo"},
        TShowCase{"NoStopAtAll",
                  [](KeyboardTest& T) {
                    // Disabling the panel also takes Inner out of the order, so no control is left
                    // to take the focus.
                    for (TWinControl* C : {static_cast<TWinControl*>(T.Memo), static_cast<TWinControl*>(T.Edit),
                                           static_cast<TWinControl*>(T.Panel), static_cast<TWinControl*>(T.Button),
                                           static_cast<TWinControl*>(T.Last)})
                      C->SetEnabled(false);
                  },
                  ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A second Show on a visible form must not reset the focus to the first stop.
TEST_F(KeyboardTest, ShowingAgainLeavesTheFocusWhereTheUserPutIt) {
  Show();
  Last->SetFocus();
  Show();
  EXPECT_TRUE(Last->Focused());
}

TEST_F(KeyboardTest, ActiveControlOnAShownFormTakesTheFocusAndMustBeOnTheForm) {
  EXPECT_EQ(Form->ActiveControl(), nullptr);
  Form->SetActiveControl(Edit);
  EXPECT_EQ(Form->ActiveControl(), Edit);  // named, not yet focused: the form is hidden
  EXPECT_EQ(WindowSystem().Focus(), nullptr);
  Show();
  EXPECT_TRUE(Edit->Focused());
  Form->SetActiveControl(Button);
  EXPECT_TRUE(Button->Focused());
  EXPECT_EQ(Form->ActiveControl(), Button);

  // Built on the stack with no owner or parent, so it belongs to no form.
  TButton Stray(nullptr);  // on no form at all
  EXPECT_THROW(Form->SetActiveControl(&Stray), Exception);
  // Naming the form itself is refused as well. Neither refusal moves the focus away from Button.
  EXPECT_THROW(Form->SetActiveControl(Form), Exception);
  EXPECT_TRUE(Button->Focused());
}

TEST_F(KeyboardTest, DestroyedActiveControlIsForgotten) {
  // The form is still hidden, so naming Last only records it and focuses nothing yet.
  Form->SetActiveControl(Last);
  delete Last;
  // Cleared so that nothing later in the test uses the freed pointer.
  Last = nullptr;
  EXPECT_EQ(Form->ActiveControl(), nullptr);
  // With the name forgotten, Show picks the first stop, Memo.
  Show();  // must not reach the freed control
  EXPECT_TRUE(Memo->Focused());
}

// ------------------------------------------------------------------ Tab and Shift+Tab

struct TTabCase {
  const char* Name;
  std::function<void(KeyboardTest&)> Setup;
  const char* Start;  // focused before the keys; empty: nothing
  bool Backward;
  std::vector<const char*> Expected;  // the focus after each key
};
void PrintTo(const TTabCase& C, std::ostream* Os) { *Os << C.Name; }

class TabTable : public KeyboardTest, public ::testing::WithParamInterface<TTabCase> {};

// Show comes before Setup here, so the hiding and disabling happen on a visible form, and the
// start focus is then set directly.
TEST_P(TabTable, MovesThroughTheStopsAndWraps) {
  const TTabCase& C = GetParam();
  Show();
  C.Setup(*this);
  WindowSystem().SetFocus(Find(C.Start));
  std::vector<std::string> Seen;
  // One Tab (or Shift+Tab) for each expected name, with the focus recorded after each key.
  for (std::size_t I = 0; I < C.Expected.size(); ++I) {
    Screen.Tab(C.Backward);
    Seen.push_back(FocusName());
  }
  EXPECT_EQ(Seen, std::vector<std::string>(C.Expected.begin(), C.Expected.end()));
}

// Forward from nothing the focus visits Memo, Edit, Inner (the panel is passed into, not stopped
// on), Button, Last, then wraps to Memo; backward is the mirror. A disabled panel takes Inner with
// it, so Edit's next stop is Button.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabTable,
    ::testing::Values(
        TTabCase{"FromNothingForward", [](KeyboardTest&) {}, "", false,
                 {"Memo", "Edit", "Inner", "Button", "Last", "Memo"}},
        TTabCase{"FromNothingBackward", [](KeyboardTest&) {}, "", true,
                 {"Last", "Button", "Inner", "Edit", "Memo", "Last"}},
        TTabCase{"FromTheLastStop", [](KeyboardTest&) {}, "Last", false, {"Memo", "Edit"}},
        TTabCase{"BackFromTheFirstStop", [](KeyboardTest&) {}, "Memo", true, {"Last", "Button"}},
        TTabCase{"AroundHiddenAndDisabled",
                 [](KeyboardTest& T) {
                   // With Edit hidden and Button disabled, forward from Memo the stops are Inner,
                   // then Last, then back to Memo.
                   T.Edit->Hide();
                   T.Button->SetEnabled(false);
                 },
                 "Memo", false, {"Inner", "Last", "Memo"}},
        TTabCase{"BackAroundHiddenAndDisabled",
                 [](KeyboardTest& T) {
                   T.Edit->Hide();
                   T.Button->SetEnabled(false);
                 },
                 "Memo", true, {"Last", "Inner", "Memo"}},
        TTabCase{"PastADisabledContainer", [](KeyboardTest& T) { T.Panel->SetEnabled(false); }, "Edit", false,
                 {"Button"}},
        // A focused control that is no tab stop still has its place in the order.
        TTabCase{"FromAControlThatIsNoStop", [](KeyboardTest& T) { T.Edit->SetTabStop(false); }, "Edit", false,
                 {"Inner", "Button"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ------------------------------------------------------------------ a leaving focus

struct TLeaveCase {
  const char* Name;
  const char* Focused;
  std::function<void(KeyboardTest&)> Leave;
  const char* Expected;  // empty: nothing has the focus
};
void PrintTo(const TLeaveCase& C, std::ostream* Os) { *Os << C.Name; }

class LeaveTable : public KeyboardTest, public ::testing::WithParamInterface<TLeaveCase> {};

TEST_P(LeaveTable, FocusPassesToTheNextStop) {
  const TLeaveCase& C = GetParam();
  Show();
  // Every case names a real control here, so Find does not return nullptr.
  Find(C.Focused)->SetFocus();
  ASSERT_EQ(FocusName(), C.Focused);
  // Leave removes the focused control in some way; the focus must then pass to the next stop after
  // it in tab order.
  C.Leave(*this);
  EXPECT_EQ(FocusName(), C.Expected);
  // Keys go where the focus now is.
  if (auto* E = dynamic_cast<TCustomEdit*>(WindowSystem().Focus())) {
    Screen.Type("z");
    EXPECT_EQ(E->Text(), "z");
  }
}

// Edit's next stop is Inner. Inner leaves with its panel, so the focus goes to Button. Last is at
// the end of the order, so it wraps to Memo.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeaveTable,
    ::testing::Values(
        TLeaveCase{"Hidden", "Edit", [](KeyboardTest& T) { T.Edit->Hide(); }, "Inner"},
        TLeaveCase{"Disabled", "Edit", [](KeyboardTest& T) { T.Edit->SetEnabled(false); }, "Inner"},
        TLeaveCase{"TakenOut", "Edit", [](KeyboardTest& T) { T.Edit->SetParent(nullptr); }, "Inner"},
        TLeaveCase{"Destroyed", "Edit",
                   [](KeyboardTest& T) {
                     // Nulled so that nothing in the fixture touches the freed edit again.
                     delete T.Edit;
                     T.Edit = nullptr;
                   },
                   "Inner"},
        TLeaveCase{"ContainerHidden", "Inner", [](KeyboardTest& T) { T.Panel->Hide(); }, "Button"},
        TLeaveCase{"ContainerDestroyed", "Inner",
                   [](KeyboardTest& T) {
                     delete T.Panel;
                     T.Panel = nullptr;
                     // Inner sat inside the deleted panel, so its pointer is cleared along with
                     // the panel's and not used again.
                     T.Inner = nullptr;
                   },
                   "Button"},
        TLeaveCase{"LastWrapsToFirst", "Last", [](KeyboardTest& T) { T.Last->Hide(); }, "Memo"},
        TLeaveCase{"OnlyStopLeavesNothing", "Edit",
                   [](KeyboardTest& T) {
                     // Hiding the panel hides Inner with it. Edit, which has the focus, is hidden
                     // last, when there is no stop left for the focus to go to.
                     for (TWinControl* C : {static_cast<TWinControl*>(T.Memo), static_cast<TWinControl*>(T.Panel),
                                            static_cast<TWinControl*>(T.Button), static_cast<TWinControl*>(T.Last)})
                       C->Hide();
                     T.Edit->Hide();
                   },
                   ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(KeyboardTest, LeaverThatMovesTheFocusItselfIsRespected) {
  Show();
  Edit->SetFocus();
  // The handler is set after Edit already has the focus. When Hide makes Edit give up the focus,
  // the handler sends it to Last, and the toolkit must not override that with Inner.
  Edit->OnExit = [this](TObject*) { Last->SetFocus(); };
  Edit->Hide();
  EXPECT_TRUE(Last->Focused());
}

TEST_F(KeyboardTest, ClosingTheFormMovesNoFocusOnTheWayOut) {
  std::vector<std::string> Entered;
  // Each stop records its name when it receives the focus, so any move of the focus during the
  // form's destruction would show in Entered.
  for (TWinControl* C : {static_cast<TWinControl*>(Memo), static_cast<TWinControl*>(Edit),
                         static_cast<TWinControl*>(Inner), static_cast<TWinControl*>(Button),
                         static_cast<TWinControl*>(Last)})
    C->OnEnter = [&Entered](TObject* S) { Entered.push_back(static_cast<TComponent*>(S)->Name()); };
  Show();
  // Showing enters the first stop, Memo, exactly once.
  ASSERT_EQ(Entered, std::vector<std::string>{"Memo"});
  Entered.clear();
  delete Form;
  // The form was freed by delete, so the pointer is cleared.
  Form = nullptr;
  EXPECT_TRUE(Entered.empty());
  EXPECT_EQ(WindowSystem().Focus(), nullptr);
}

// ------------------------------------------------------------------ signs of focus

TEST_F(KeyboardTest, FocusedButtonDrawsADottedRectangleInsideItsFaceThatFollowsTab) {
  Show();
  const TColor Face = ColorToRGB(clBtnFace);
  const TColor Dot = Face ^ 0xFFFFFFu;  // the rectangle inverts every other pixel
  // The outline runs four pixels inside the edge: its top row and its left column.
  const auto OutlineIsDotted = [&](const TButton* B) {
    const TPoint O = B->SurfaceOrigin();
    int Wrong = 0;
    // For the 89-pixel-wide buttons, X runs from 4 to 84, which is 81 pixels per row.
    for (int X = 4; X <= B->Width() - 5; ++X) {
      const bool Inverted = ((O.X + X) ^ (O.Y + 4)) % 2 == 0;
      Wrong += Screen.Pixel(B, X, 4) != (Inverted ? Dot : Face);
      Wrong += Screen.Pixel(B, X, B->Height() - 5) != (((O.X + X) ^ (O.Y + B->Height() - 5)) % 2 == 0 ? Dot : Face);
    }
    for (int Y = 4; Y <= B->Height() - 5; ++Y)
      Wrong += Screen.Pixel(B, 4, Y) != (((O.X + 4) ^ (O.Y + Y)) % 2 == 0 ? Dot : Face);
    return Wrong;
  };
  // Counts only Dot-coloured pixels on the outline's top row, Width - 8 pixels long; zero means no
  // focus rectangle is drawn.
  const auto DotCount = [&](const TButton* B) {
    const TPoint O = B->SurfaceOrigin();
    return test::CountPixels(Screen.Surface(), TRect::FromBounds(O.X + 4, O.Y + 4, B->Width() - 8, 1), Dot);
  };

  // After Show the focus is on Memo, so neither button shows the rectangle yet.
  EXPECT_EQ(DotCount(Button), 0);
  Button->SetFocus();
  // Process lets the button repaint with its focus rectangle before the pixels are read.
  Screen.Process();
  EXPECT_EQ(OutlineIsDotted(Button), 0);
  EXPECT_EQ(DotCount(Last), 0);

  // Tab from Button (order 3) reaches Last (order 4). The rectangle must move with the focus and
  // leave no dots on Button.
  Screen.Tab();
  ASSERT_TRUE(Last->Focused());
  EXPECT_EQ(DotCount(Button), 0);
  EXPECT_EQ(OutlineIsDotted(Last), 0);
}

TEST_F(KeyboardTest, FocusedFieldShowsASteadyCaretAndTheOthersNone) {
  Show();  // the memo has the focus
  // The memo's line height is used for both fields, so this test takes it that both use the same
  // font.
  const int LineHeight = GetTextMetrics(Memo->Font()).Height;
  // Empty fields: the caret stands at the left of the text area, 2 + 2 pixels in.
  const auto CaretPixels = [&](const TCustomEdit* E, int Top) {
    const TPoint O = E->SurfaceOrigin();
    return test::CountPixels(Screen.Surface(), TRect::FromBounds(O.X + 4, O.Y + Top, 1, LineHeight),
                             ColorToRGB(clWindowText));
  };
  // The edit centres its single line vertically: with a client height of 20 and a line height of
  // 16 the top is 2. The memo's line starts at 3.
  const int EditTop = (Edit->ClientHeight() - LineHeight) / 2;
  EXPECT_EQ(CaretPixels(Memo, 3), LineHeight);
  EXPECT_EQ(CaretPixels(Edit, EditTop), 0);

  // Steady: nothing repaints by itself while the program waits for input.
  const int Paints = WindowSystem().PaintCount();
  const auto Before = Screen.Snapshot();
  for (int I = 0; I < 3; ++I) Screen.Process();
  EXPECT_EQ(WindowSystem().PaintCount(), Paints);
  EXPECT_EQ(test::DiffCount(Before, Screen.Snapshot()), 0);
  EXPECT_FALSE(Screen.Backend().HasPending());

  // Tab from Memo to Edit must move the caret: gone from the memo, a full column in the edit.
  Screen.Tab();
  EXPECT_EQ(CaretPixels(Memo, 3), 0);
  EXPECT_EQ(CaretPixels(Edit, EditTop), LineHeight);
}

// ------------------------------------------------------------------ Space and Enter

TEST_F(KeyboardTest, SpacePressesTheFocusedButtonWhileHeldAndClicksOnRelease) {
  Show();
  Button->SetFocus();
  // The button's top-left pixel is the highlight colour when raised and the dark shadow colour
  // when pressed in.
  const TColor Raised = ColorToRGB(clBtnHighlight);
  const TColor Sunk = ColorToRGB(cl3DDkShadow);
  ASSERT_EQ(Screen.Pixel(Button, 0, 0), Raised);

  Screen.KeyDown(VK_SPACE);
  EXPECT_TRUE(Button->Pressed());
  EXPECT_EQ(Screen.Pixel(Button, 0, 0), Sunk);
  EXPECT_EQ(Clicks, 0);
  // The second key-down, as auto-repeat sends it, neither clicks nor changes the pressed state.
  Screen.KeyDown(VK_SPACE);  // auto-repeat
  EXPECT_EQ(Clicks, 0);

  // The click fires only on release, and the button draws raised again.
  Screen.KeyUp(VK_SPACE);
  EXPECT_EQ(Clicks, 1);
  EXPECT_FALSE(Button->Pressed());
  EXPECT_EQ(Screen.Pixel(Button, 0, 0), Raised);
}

TEST_F(KeyboardTest, SpaceAbandonedWhenTheFocusLeavesClicksNothing) {
  Show();
  Button->SetFocus();
  Screen.KeyDown(VK_SPACE);
  ASSERT_TRUE(Button->Pressed());
  // Moving the focus while Space is held releases the button without clicking it.
  Last->SetFocus();
  Screen.Process();
  EXPECT_FALSE(Button->Pressed());
  EXPECT_EQ(Screen.Pixel(Button, 0, 0), ColorToRGB(clBtnHighlight));
  // The release reaches a button that never saw the press.
  Screen.KeyUp(VK_SPACE);
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(LastClicks, 0);
  EXPECT_FALSE(Last->Pressed());
}

// Enter clicks on key-down, once; the key-up adds nothing, and the other button is not clicked.
TEST_F(KeyboardTest, EnterClicksTheFocusedButtonOnKeyDown) {
  Show();
  Last->SetFocus();
  Screen.KeyDown(VK_RETURN);
  EXPECT_EQ(LastClicks, 1);
  Screen.KeyUp(VK_RETURN);
  EXPECT_EQ(LastClicks, 1);
  EXPECT_EQ(Clicks, 0);
}

// ------------------------------------------------------------------ any character

struct TTypeCase {
  const char* Name;
  std::string Typed;
  std::vector<std::uint16_t> Keys;
  std::string Expected;
  int Caret;  // byte offset
};
void PrintTo(const TTypeCase& C, std::ostream* Os) { *Os << C.Name; }

class TypeTable : public KeyboardTest, public ::testing::WithParamInterface<TTypeCase> {};

TEST_P(TypeTable, WholeCharactersInValidUtf8) {
  const TTypeCase& C = GetParam();
  Show();
  // The single-line edit and the memo are held to the same expectations. Each is focused and
  // emptied before the same input is typed into it.
  for (TCustomEdit* Field : {static_cast<TCustomEdit*>(Edit), static_cast<TCustomEdit*>(Memo)}) {
    SCOPED_TRACE(Field->Name());
    Field->SetFocus();
    Field->SetText("");
    Screen.Type(C.Typed);
    // Keys go after all the typing, so each key acts with the caret at the end of the text.
    for (std::uint16_t K : C.Keys) Screen.Key(K);
    EXPECT_EQ(Field->Text(), C.Expected);
    EXPECT_TRUE(Utf8Valid(Field->Text()));
    // CaretPos counts bytes, not characters, so these positions follow UTF-8 byte lengths.
    EXPECT_EQ(Field->CaretPos(), C.Caret);
  }
}

// Backspace, Delete and Left each act on a whole character. In CaretStepsOverWholeCharacters the
// bytes run 1, 2, 3, 4, 1 (11 in all): two Lefts move the caret from 11 to 10 to 6, and Backspace
// removes the three bytes before it, leaving the caret at 3. Two three-byte characters with one
// Left put the caret at 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypeTable,
    ::testing::Values(
        TTypeCase{"TwoByte", "\xC3\xA9", {}, "\xC3\xA9", 2},                              // é
        TTypeCase{"TwoByteBack", "\xC3\xA9\xC3\xBC", {VK_BACK}, "\xC3\xA9", 2},           // éü
        TTypeCase{"ThreeByteBack", "a\xE2\x82\xAC", {VK_BACK}, "a", 1},                   // a€
        TTypeCase{"OutsideTheBmpBack", "\xF0\x9F\x98\x80\xF0\x90\x8D\x88", {VK_BACK},     // U+1F600 U+10348
                  "\xF0\x9F\x98\x80", 4},
        TTypeCase{"AllBackToNothing", "\xC3\xA9\xC3\xBC\xE2\x82\xAC\xF0\x90\x8D\x88",
                  {VK_BACK, VK_BACK, VK_BACK, VK_BACK}, "", 0},
        TTypeCase{"CaretStepsOverWholeCharacters", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z",
                  {VK_LEFT, VK_LEFT, VK_BACK}, "a\xC3\xA9\xF0\x9F\x98\x80z", 3},
        TTypeCase{"DeleteTakesAWholeCharacter", "\xF0\x90\x8D\x88\xE2\x82\xAC",
                  {VK_HOME, VK_DELETE}, "\xE2\x82\xAC", 0},
        TTypeCase{"LeftStepsOverAWholeCharacter", "\xE2\x82\xAC\xE2\x82\xAC",
                  {VK_LEFT}, "\xE2\x82\xAC\xE2\x82\xAC", 3}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(KeyboardTest, ControlCharactersAndNonCharactersAreNotTyped) {
  Show();
  Edit->SetFocus();
  // C0 controls including Tab, DEL, a C1 control, a lone surrogate, one past the last code point
  // and all bits set: none of them may become text.
  for (const char32_t C : {char32_t{0x01}, char32_t{0x09}, char32_t{0x7F}, char32_t{0x85}, char32_t{0xD800},
                           char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    // Posted straight to the backend as Char events, so they reach the edit without passing
    // through Type.
    TInputEvent E{TInputEvent::TKind::Char};
    E.Char = C;
    Screen.Backend().Post(E);
  }
  // One Process delivers all seven posted events.
  Screen.Process();
  EXPECT_EQ(Edit->Text(), "");
  // A backend that reports the letter of Control+Z as text does not type it; AltGr
  // (Control+Alt) does type.
  Screen.Hold(ssCtrl, true);
  // With Control alone held, the "z" is dropped.
  Screen.Type("z");
  Screen.Hold(ssAlt, true);
  // With Control and Alt held together, the euro sign is typed.
  Screen.Type("\xE2\x82\xAC");
  Screen.Hold(ssAlt, false);
  // Both modifiers are released, so the following é is typed with no modifiers held.
  Screen.Hold(ssCtrl, false);
  EXPECT_EQ(Edit->Text(), "\xE2\x82\xAC");
  Screen.Type("\xC3\xA9");
  EXPECT_EQ(Edit->Text(), "\xE2\x82\xAC\xC3\xA9");
}

TEST_F(KeyboardTest, KeyPressHandlerSeesTheWholeCharacterAndMayChangeOrSwallowIt) {
  Show();
  Edit->SetFocus();
  std::vector<char32_t> Seen;
  // The handler receives whole code points, including one outside the BMP, and may change or zero
  // the character it is given.
  Edit->OnKeyPress = [&](TObject*, char32_t& Key) {
    Seen.push_back(Key);
    if (Key == U'a') Key = U'\u00E4';  // a becomes ä
    if (Key == U'\u20AC') Key = 0;     // the euro sign is refused
  };
  Screen.Type("a\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Seen, (std::vector<char32_t>{U'a', U'\u20AC', U'\U0001F600'}));
  // The ä that replaced the a is stored as two UTF-8 bytes; the zeroed euro sign is dropped, and
  // the four-byte character follows.
  EXPECT_EQ(Edit->Text(), "\xC3\xA4\xF0\x9F\x98\x80");
}

TEST_F(KeyboardTest, CharacterTheFontLacksIsDrawnAsItsMissingGlyphBox) {
  Show();
  // DejaVu Sans, the form font, has neither Gothic hwair nor this CJK ideograph.
  Edit->SetText("\xF0\x90\x8D\x88");  // U+10348
  Inner->SetText("\xE4\xB8\xAD");     // U+4E2D
  Screen.Process();
  // Both missing characters measure the same nonzero width, as they would if both were drawn as
  // the same box.
  const int Width = MeasureText(Edit->Font(), Edit->Text());
  EXPECT_GT(Width, 0);
  EXPECT_EQ(MeasureText(Inner->Font(), Inner->Text()), Width);
  // Same box for both, drawn in the text colour.
  const TRect Area = TRect::FromBounds(4, 3, Width, Edit->ClientHeight() - 6);
  int Ink = 0, Differ = 0;
  for (int Y = Area.Top; Y < Area.Bottom; ++Y)
    for (int X = Area.Left; X < Area.Right; ++X) {
      Ink += Screen.Pixel(Edit, X, Y) == ColorToRGB(clWindowText);
      Differ += Screen.Pixel(Edit, X, Y) != Screen.Pixel(Inner, X, Y);
    }
  // More than 8 text-coloured pixels show that a box is drawn, not left blank.
  EXPECT_GT(Ink, 8);
  EXPECT_EQ(Differ, 0);
  // A character the font has is not drawn as the box.
  Inner->SetText("\xE2\x82\xAC");
  Screen.Process();
  Differ = 0;
  for (int Y = Area.Top; Y < Area.Bottom; ++Y)
    for (int X = Area.Left; X < Area.Right; ++X) Differ += Screen.Pixel(Edit, X, Y) != Screen.Pixel(Inner, X, Y);
  EXPECT_GT(Differ, 0);
}

}  // namespace
