// The standard controls and the popup menu driven through injected input on the
// headless screen: focus, editing keys, the button's pressed look and click rules,
// and opening, choosing from and dismissing a context menu.
//
// Sections: text fields, button, look, popup menu.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/window/Forms.h"
#include "toolkit/controls/Menus.h"
#include "toolkit/controls/StdCtrls.h"
#include "TestScreen.h"
#include "toolkit/controls/TextEditing.h"
#include "toolkit/window/WindowSystem.h"

using namespace tk;

namespace {

class StdCtrlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = &Screen.CreateForm<TForm>();
    Form->SetClientSize(400, 300);

    Edit = Make<TEdit>(8, 8, 121, 24);
    Edit->SetTabOrder(0);
    Edit->SetText("Edit1");
    Button = Make<TButton>(8, 48, 89, 33);
    Button->SetTabOrder(1);
    Button->SetCaption("Button1");
    Button->OnClick = [this](TObject*) { ++Clicks; };
    Memo = Make<TMemo>(8, 96, 201, 89);
    Memo->SetTabOrder(2);
    Panel = Make<TPanel>(216, 96, 150, 80);
    Panel->SetCaption("Panel1");

    Menu = new TPopupMenu(Form);
    Item = new TMenuItem(Form);
    Item->SetCaption("test");
    Item->OnClick = [this](TObject*) { ++ItemClicks; };
    Menu->Add(Item);
    Panel->SetPopupMenu(Menu);
    Screen.Process();
  }

  template <class T>
  T* Make(int L, int T0, int W, int H) {
    auto* C = new T(Form);
    C->SetParent(Form);
    C->SetBounds(L, T0, W, H);
    return C;
  }

  void Key(std::uint16_t VK) { Screen.Key(VK); }
  void Type(const std::string& S) { Screen.Type(S); }
  void ClickAt(int X, int Y, TMouseButton B = TMouseButton::mbLeft) { Screen.Click(X, Y, B); }
  void Down(int X, int Y) { Screen.PressAt(X, Y); }
  void Up(int X, int Y) { Screen.ReleaseAt(X, Y); }
  void Move(int X, int Y) { Screen.MoveTo(X, Y); }

  // Centre of a control in surface coordinates.
  static TPoint Centre(const TControl* C) {
    const TPoint O = C->SurfaceOrigin();
    return {O.X + C->Width() / 2, O.Y + C->Height() / 2};
  }

  test::TTestScreen Screen;
  TForm* Form = nullptr;
  TEdit* Edit = nullptr;
  TButton* Button = nullptr;
  TMemo* Memo = nullptr;
  TPanel* Panel = nullptr;
  TPopupMenu* Menu = nullptr;
  TMenuItem* Item = nullptr;
  int Clicks = 0;
  int ItemClicks = 0;
};

// ----------------------------------------------------------------- text fields

TEST_F(StdCtrlsTest, ClickFocusesEditAndPlacesCaretWhereClicked) {
  const TPoint O = Edit->SurfaceOrigin();
  ClickAt(O.X + Edit->Width() - 6, O.Y + 12);  // right of the text: caret at its end
  Type("XY");
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(Edit->Text(), "Edit1XY");

  ClickAt(O.X + 3, O.Y + 12);  // left of the first glyph: caret at the start
  Type("Z");
  EXPECT_EQ(Edit->Text(), "ZEdit1XY");
  EXPECT_EQ(Edit->CaretPos(), 1);

  // Between two glyphs: the text starts 4 pixels in (2 of border, 2 of margin).
  ClickAt(O.X + 4 + MeasureText(Edit->Font(), "ZEd"), O.Y + 12);
  Type("-");
  EXPECT_EQ(Edit->Text(), "ZEd-it1XY");
}

TEST_F(StdCtrlsTest, EditingKeys) {
  struct Case {
    std::string Start;
    std::vector<std::uint16_t> Keys;
    std::string Expected;
    int Caret;
  };
  const std::vector<Case> Cases = {
      {"abcd", {VK_HOME, VK_DELETE}, "bcd", 0},
      {"abcd", {VK_END, VK_BACK}, "abc", 3},
      {"abcd", {VK_HOME, VK_RIGHT, VK_RIGHT, VK_BACK}, "acd", 1},
      {"abcd", {VK_END, VK_LEFT, VK_DELETE}, "abc", 3},
      {"abcd", {VK_HOME, VK_BACK}, "abcd", 0},
      {"abcd", {VK_END, VK_DELETE, VK_RIGHT}, "abcd", 4},
      // A character of several bytes goes as a whole, never leaving half of it.
      {"a\xC3\xA9", {VK_END, VK_BACK}, "a", 1},
      {"\xC3\xA9z", {VK_HOME, VK_DELETE}, "z", 0},
      {"\xC3\xA9z", {VK_HOME, VK_RIGHT}, "\xC3\xA9z", 2},
  };
  const TPoint C = Centre(Edit);
  ClickAt(C.X, C.Y);
  ASSERT_TRUE(Edit->Focused());
  for (const Case& T : Cases) {
    SCOPED_TRACE(T.Start + " -> " + T.Expected);
    Edit->SetText(T.Start);
    for (std::uint16_t K : T.Keys) Key(K);
      EXPECT_EQ(Edit->Text(), T.Expected);
    EXPECT_EQ(Edit->CaretPos(), T.Caret);
  }
}

TEST_F(StdCtrlsTest, ArrowsStayInEditButTabMovesFocus) {
  const TPoint C = Centre(Edit);
  ClickAt(C.X, C.Y);
  Key(VK_END);
  Key(VK_LEFT);
  Key(VK_LEFT);
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(Edit->CaretPos(), 3);

  Key(VK_TAB);
  EXPECT_TRUE(Button->Focused());
}

TEST_F(StdCtrlsTest, MemoEnterSplitsLineBackspaceJoinsAndTabLeaves) {
  Memo->SetLines({"Hello", "ab"});
  const TPoint O = Memo->SurfaceOrigin();
  ClickAt(O.X + 5, O.Y + 6);  // start of the first line
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key(VK_RETURN);
  EXPECT_TRUE(Memo->Focused());
  EXPECT_EQ(Memo->Lines(), (std::vector<std::string>{"He", "llo", "ab"}));
  EXPECT_EQ(Memo->CaretLine(), 1);
  EXPECT_EQ(Memo->CaretPos(), 0);
  EXPECT_EQ(Memo->Text(), "He\nllo\nab");

  Key(VK_BACK);
  EXPECT_EQ(Memo->Lines(), (std::vector<std::string>{"Hello", "ab"}));

  // Down from the end of the long line lands at the end of the short one.
  Key(VK_END);
  Key(VK_DOWN);
  Type("X");
  Key(VK_UP);
  Key(VK_HOME);
  Type("Y");
  EXPECT_EQ(Memo->Lines(), (std::vector<std::string>{"YHello", "abX"}));

  Key(VK_TAB);
  EXPECT_FALSE(Memo->Focused());
}

// ------------------------------------------------------------------- button

TEST_F(StdCtrlsTest, ButtonLooksPressedOnlyWhileHeldOverItAndClicksOnReleaseInside) {
  const TColor Raised = ColorToRGB(clBtnHighlight);
  const TColor Sunk = ColorToRGB(cl3DDkShadow);
  ASSERT_EQ(Screen.Pixel(Button, 0, 0), Raised);

  const TPoint C = Centre(Button);
  Down(C.X, C.Y);
  EXPECT_TRUE(Button->Focused());
  EXPECT_EQ(Screen.Pixel(Button, 0, 0), Sunk);

  Move(C.X + 200, C.Y);  // dragged off: pops up while still held
  EXPECT_EQ(Screen.Pixel(Button, 0, 0), Raised);
  Move(C.X, C.Y);
  EXPECT_EQ(Screen.Pixel(Button, 0, 0), Sunk);

  Up(C.X, C.Y);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Screen.Pixel(Button, 0, 0), Raised);
}

TEST_F(StdCtrlsTest, ButtonReleasedOutsideDoesNotClick) {
  const TPoint C = Centre(Button);
  Down(C.X, C.Y);
  Move(C.X + 200, C.Y + 100);
  Up(C.X + 200, C.Y + 100);
  EXPECT_EQ(Clicks, 0);
  EXPECT_FALSE(Button->Pressed());
  // Released elsewhere, then clicked properly: exactly one click.
  ClickAt(C.X, C.Y);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(StdCtrlsTest, SpaceAndEnterClickFocusedButton) {
  Button->SetFocus();
  Key(VK_SPACE);
  Key(VK_RETURN);
  EXPECT_EQ(Clicks, 2);
  // With the edit focused, the same keys do not reach the button.
  Edit->SetFocus();
  Key(VK_SPACE);
  EXPECT_EQ(Clicks, 2);
}

TEST_F(StdCtrlsTest, FocusedButtonShowsFocusRectangle) {
  Button->SetFocus();
  Screen.Process();
  // The dotted rectangle inverts every other pixel of a frame four pixels in.
  EXPECT_NE(Screen.Pixel(Button, 4, 4), ColorToRGB(clBtnFace));
  Edit->SetFocus();
  Screen.Process();
  EXPECT_EQ(Screen.Pixel(Button, 4, 4), ColorToRGB(clBtnFace));
}

// ------------------------------------------------------------------- look

TEST_F(StdCtrlsTest, RaisedPanelAndSunkenEditEdges) {
  struct Probe {
    const TControl* Control;
    int X, Y;
    TColor Expected;
  };
  const std::vector<Probe> Probes = {
      {Panel, 0, 0, clBtnHighlight},
      {Panel, Panel->Width() - 1, Panel->Height() - 1, clBtnShadow},
      {Panel, 5, 5, clBtnFace},
      {Edit, 0, 0, clBtnShadow},
      {Edit, 1, 1, cl3DDkShadow},
      {Edit, Edit->Width() - 1, Edit->Height() - 1, clBtnHighlight},
      {Edit, Edit->Width() - 4, 3, clWindow},
  };
  for (const Probe& P : Probes) {
    SCOPED_TRACE(std::to_string(P.X) + "," + std::to_string(P.Y));
    EXPECT_EQ(Screen.Pixel(P.Control, P.X, P.Y), ColorToRGB(P.Expected));
  }
}

TEST_F(StdCtrlsTest, LabelFillsWithParentColourUnlessTransparent) {
  Form->SetColor(clWhite);
  auto* Label = Make<TLabel>(250, 20, 60, 20);
  Label->SetCaption("Label1");
  auto* Shape = Make<TShape>(240, 10, 80, 40);
  Shape->SendToBack();  // under the label, which must show it only when transparent
  Shape->Brush().SetColor(clRed);
  Screen.Process();
  EXPECT_EQ(Screen.Pixel(Label, Label->Width() - 1, Label->Height() - 1), clWhite);
  EXPECT_EQ(Screen.Pixel(Shape, 1, 1), clRed);
  EXPECT_EQ(Screen.Pixel(Shape, 0, 0), clBlack);  // the default pen outlines the rectangle

  Label->SetTransparent(true);
  Screen.Process();
  EXPECT_EQ(Screen.Pixel(Label, Label->Width() - 1, Label->Height() - 1), clRed);
}

// ------------------------------------------------------------------- popup menu

class PopupMenuTest : public StdCtrlsTest {
 protected:
  // Right-clicks the panel and returns where the first item's row lies.
  TPoint OpenMenu() {
    const TPoint C = Centre(Panel);
    ClickAt(C.X, C.Y, TMouseButton::mbRight);
      return {C.X + 10, C.Y + 6};
  }
};

TEST_F(PopupMenuTest, OpensOnRightReleaseAndItemRunsAfterClosing) {
  bool OpenDuringClick = true;
  Item->OnClick = [&](TObject* Sender) {
    ++ItemClicks;
    EXPECT_EQ(Sender, Item);
    OpenDuringClick = Menu->IsOpen();
  };
  const TPoint Row = OpenMenu();
  ASSERT_TRUE(Menu->IsOpen());
  EXPECT_TRUE(WindowSystem().HasOverlay());
  // The menu box is drawn over the panel, its top-left corner at the pointer; the
  // hovered row lights up (probed right of the item's text and the panel's caption).
  const TPoint C = Centre(Panel);
  EXPECT_EQ(Screen.Pixel(C.X, C.Y), ColorToRGB(clBtnShadow));
  const TPoint Probe{C.X + 55, C.Y + 4};
  EXPECT_EQ(Screen.Pixel(Probe.X, Probe.Y), ColorToRGB(clWindow));
  Move(Row.X, Row.Y);
  EXPECT_EQ(Screen.Pixel(Probe.X, Probe.Y), ColorToRGB(clHighlight));

  ClickAt(Row.X, Row.Y);
  EXPECT_EQ(ItemClicks, 1);
  EXPECT_FALSE(OpenDuringClick);
  EXPECT_FALSE(Menu->IsOpen());
  EXPECT_FALSE(WindowSystem().HasOverlay());
  EXPECT_EQ(Screen.Pixel(Probe.X, Probe.Y), ColorToRGB(clBtnFace));  // the panel again
}

TEST_F(PopupMenuTest, RightReleaseOnItemChoosesIt) {
  const TPoint Row = OpenMenu();
  ClickAt(Row.X, Row.Y, TMouseButton::mbRight);
  EXPECT_EQ(ItemClicks, 1);
  EXPECT_FALSE(Menu->IsOpen());
}

TEST_F(PopupMenuTest, EscapeClosesWithoutChoosing) {
  OpenMenu();
  ASSERT_TRUE(Menu->IsOpen());
  Key(VK_ESCAPE);
  EXPECT_FALSE(Menu->IsOpen());
  EXPECT_EQ(ItemClicks, 0);
}

TEST_F(PopupMenuTest, PressOutsideClosesAndIsConsumed) {
  OpenMenu();
  const TPoint B = Centre(Button);
  Down(B.X, B.Y);
  EXPECT_FALSE(Menu->IsOpen());
  EXPECT_FALSE(Button->Pressed());
  Up(B.X, B.Y);
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(ItemClicks, 0);
}

TEST_F(PopupMenuTest, DisabledItemDoesNothingAndDestroyedItemLeavesMenu) {
  Item->SetEnabled(false);
  const TPoint Row = OpenMenu();
  ClickAt(Row.X, Row.Y);
  EXPECT_EQ(ItemClicks, 0);
  EXPECT_TRUE(Menu->IsOpen());

  delete Item;
  Item = nullptr;
  EXPECT_EQ(Menu->Count(), 0);
  ClickAt(Row.X, Row.Y);  // the row is empty now: nothing to run, nothing dangling
  delete Menu;  // closing an open menu by destroying it
  Menu = nullptr;
  EXPECT_FALSE(WindowSystem().HasOverlay());
  const TPoint C = Centre(Panel);
  ClickAt(C.X, C.Y, TMouseButton::mbRight);  // the panel forgot its menu
  EXPECT_FALSE(WindowSystem().HasOverlay());
}

TEST_F(PopupMenuTest, ItemHandlerMayDestroyTheMenu) {
  Item->OnClick = [this](TObject*) {
    ++ItemClicks;
    delete Menu;  // takes the item's place in the list with it; the item stays
    Menu = nullptr;
  };
  const TPoint Row = OpenMenu();
  ClickAt(Row.X, Row.Y);
  EXPECT_EQ(ItemClicks, 1);
  EXPECT_FALSE(WindowSystem().HasOverlay());
  EXPECT_EQ(Panel->PopupMenu(), nullptr);
}

TEST_F(PopupMenuTest, OwnedItemIsNotAddedByOwnership) {
  auto* Loose = new TMenuItem(Menu);
  EXPECT_EQ(Menu->Count(), 1);
  Menu->Add(Loose);
  Menu->Add(Loose);
  EXPECT_EQ(Menu->Count(), 2);
}

}  // namespace

namespace {

// A check box turns over on each click and on Space, not on Enter, and shows it.
TEST_F(StdCtrlsTest, CheckBoxTogglesOnClickAndSpaceOnly) {
  auto* Box = Make<TCheckBox>(216, 8, 120, 20);
  Box->SetCaption("Remember");
  int Clicked = 0;
  Box->OnClick = [&Clicked](TObject*) { ++Clicked; };
  Screen.Process();
  struct TStep {
    const char* Name;
    std::function<void()> Act;
    bool Checked;
    int Clicks;
  };
  const std::vector<TStep> Steps = {
      {"click", [&] { Screen.Click(222, 18); }, true, 1},
      {"Space", [&] { Screen.Key(VK_SPACE); }, false, 2},
      {"Enter", [&] { Screen.Key(VK_RETURN); }, false, 2},
      {"click again", [&] { Screen.Click(300, 18); }, true, 3},
  };
  for (const TStep& S : Steps) {
    SCOPED_TRACE(S.Name);
    S.Act();
    EXPECT_EQ(Box->Checked(), S.Checked);
    EXPECT_EQ(Clicked, S.Clicks);
  }
  // The tick is drawn inside the box.
  Box->SetChecked(false);
  Screen.Process();
  const auto Unticked = Screen.Snapshot();
  Box->SetChecked(true);
  Screen.Process();
  EXPECT_GT(tk::test::DiffCount(Unticked, Screen.Snapshot()), 6);
}

}  // namespace
