// Form1 with the keyboard alone: the memo has the focus from the start, Tab reaches
// every control in the layout's tab order, the buttons answer Space and Enter, and
// the focus never lands on nothing when the handle goes away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoFixture.h"

namespace demo::test {
namespace {

using DemoKeyboardTest = DemoTest;

TEST_F(DemoKeyboardTest, Memo1HasTheFocusAndShowsItsCaretFromTheStart) {
  EXPECT_TRUE(Form->Memo1->Focused());
  const int LineHeight = GetTextMetrics(Form->Memo1->Font()).Height;
  const TPoint O = Form->Memo1->SurfaceOrigin();
  // The caret stands before "Memo1", at the left of the text area (2 + 2 pixels in).
  EXPECT_EQ(tk::test::CountPixels(Screen.Surface(), TRect::FromBounds(O.X + 4, O.Y + 3, 1, LineHeight),
                                  ColorToRGB(clWindowText)),
            LineHeight);
  Screen.Type("\xC3\xA9t\xC3\xA9 ");  // "été "
  EXPECT_EQ(Form->Memo1->Lines(), std::vector<std::string>{"\xC3\xA9t\xC3\xA9 Memo1"});
}

TEST_F(DemoKeyboardTest, TabWalksEveryControlInTheLayoutsTabOrder) {
  // One character before each Tab: the fields keep theirs, the buttons ignore them.
  const std::vector<TWinControl*> Expected = {Form->Button2, Form->Button3, Form->Button4, Form->Button5,
                                              Form->Edit1,   Form->Button1, Form->Memo1};
  std::vector<TWinControl*> Seen;
  for (char Digit = '1'; Digit <= '7'; ++Digit) {
    Screen.Type(std::string(1, Digit));
    Screen.Tab();
    Seen.push_back(WindowSystem().Focus());
  }
  Screen.Type("8");
  EXPECT_EQ(Seen, Expected);
  EXPECT_EQ(Form->Memo1->Text(), "18Memo1");
  EXPECT_EQ(Form->Edit1->Text(), "Edit16");
  EXPECT_TRUE(Selection().empty());

  Screen.Tab(true);
  EXPECT_EQ(WindowSystem().Focus(), Form->Button1);
}

TEST_F(DemoKeyboardTest, SpaceAndEnterPressTheFocusedCommandButton) {
  for (int I = 0; I < 3; ++I) Screen.Tab();
  ASSERT_EQ(WindowSystem().Focus(), Form->Button4);
  Screen.KeyDown(VK_SPACE);
  EXPECT_FALSE(Locked());  // the click comes on the release
  Screen.KeyUp(VK_SPACE);
  EXPECT_TRUE(Locked());
  EXPECT_EQ(Form->Button4->Caption(), "Unlock");
  Screen.Key(VK_RETURN);
  EXPECT_FALSE(Locked());
  EXPECT_EQ(Form->Button4->Caption(), "Lock");
}

TEST_F(DemoKeyboardTest, FocusLeavesTheHiddenHandleForTheNextStop) {
  ClickOn(Form->Label1);
  ASSERT_TRUE(Form->StretchHandle1->Focused());
  ClickAt({760, 420});  // the bare form: the selection is cleared and the handle hidden
  ASSERT_TRUE(Selection().empty());
  EXPECT_TRUE(Form->Memo1->Focused());
  Screen.Type("x");
  EXPECT_NE(Form->Memo1->Text().find('x'), std::string::npos);
}

}  // namespace
}  // namespace demo::test
