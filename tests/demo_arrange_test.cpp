// The arrange commands on the demo form, reached as a user reaches them: the handle's
// popup menu and its two submenus, by the pointer and from the keyboard (the
// context-menu key and Shift+F10 wherever the focus is), each undone by Control+Z.
#include <string>
#include <vector>

#include "DemoFixture.h"
#include "HandleBounds.h"
#include "handles/geometry/HandleArrange.h"
#include "handles/handle/HandleHistory.h"

namespace demo::test {
namespace {

using handles::BoundsOf;
using handles::TArrangeCommand;
using handles::TControlBounds;

constexpr int MenuFrame = 3;  // border and inset above the first row

class DemoArrangeTest : public DemoTest {
 protected:
  // Label1 (8, 128, 44, 16), then Shape1 (80, 224, 169, 41) with Shift.
  void SelectLabelAndShape() {
    ClickOn(Form->Label1, 20, 8);
    ShiftClickOn(Form->Shape1, 20, 8);
    ASSERT_EQ(Selection(), (std::vector<TControl*>{Form->Label1, Form->Shape1}));
  }
  TRect RightClickMenu() {
    ClickOn(Form->Label1, 20, 8, TMouseButton::mbRight);
    EXPECT_TRUE(Form->PopupMenu1->IsOpen());
    return WindowSystem().TopOverlay()->Bounds();
  }
  static TPoint RowCentre(const TRect& Menu, int Count, int Index) {
    const int H = (Menu.Height() - 2 * MenuFrame) / Count;
    return {Menu.Left + Menu.Width() / 2, Menu.Top + MenuFrame + Index * H + H / 2};
  }
  static int IndexOf(const std::vector<TMenuItem*>& Items, const TMenuItem* Item) {
    for (std::size_t I = 0; I < Items.size(); ++I)
      if (Items[I] == Item) return static_cast<int>(I);
    return -1;
  }
  bool RowLit(const TRect& Menu, int Count, int Index) {
    const TPoint P = RowCentre(Menu, Count, Index);
    return Screen.Pixel(Menu.Right - 8, P.Y) == ColorToRGB(clHighlight);
  }
};

TEST_F(DemoArrangeTest, TheMenuAndItsSubmenusListTheCommandsInOrder) {
  const std::vector<TMenuItem*>& Items = Form->PopupMenu1->Items();
  ASSERT_GE(Items.size(), 5u);
  const std::vector<TMenuItem*> First(Items.begin(), Items.begin() + 5);
  EXPECT_EQ(First, (std::vector<TMenuItem*>{Form->test1, Form->SnapToControls1, Form->ShowSize1, Form->Align1,
                                            Form->Size1}));
  EXPECT_EQ(Form->Align1->Caption(), "Align");
  EXPECT_EQ(Form->Size1->Caption(), "Size");
  const auto Captions = [](const TMenuItem* Holder) {
    std::vector<std::string> Out;
    for (const TMenuItem* I : Holder->Items()) Out.push_back(I->Caption());
    return Out;
  };
  EXPECT_EQ(Captions(Form->Align1),
            (std::vector<std::string>{"Left edges", "Horizontal centres", "Right edges", "Top edges",
                                      "Vertical centres", "Bottom edges", "Centre across the form",
                                      "Centre down the form", "Space evenly across", "Space evenly down"}));
  EXPECT_EQ(Captions(Form->Size1), (std::vector<std::string>{"Same width", "Same height", "Same size"}));
  // Each command has its item, in the order of the commands.
  std::vector<TMenuItem*> Commands = Form->Align1->Items();
  Commands.insert(Commands.end(), Form->Size1->Items().begin(), Form->Size1->Items().end());
  ASSERT_EQ(Commands.size(), static_cast<std::size_t>(handles::ArrangeCommandCount));
  for (int I = 0; I < handles::ArrangeCommandCount; ++I)
    EXPECT_EQ(Form->ArrangeItem(static_cast<TArrangeCommand>(I)), Commands[static_cast<std::size_t>(I)]) << I;
}

TEST_F(DemoArrangeTest, AlignLeftEdgesThroughTheSubmenuWithThePointer) {
  SelectLabelAndShape();
  const TRect Root = RightClickMenu();
  const int Count = Form->PopupMenu1->Count();
  const TPoint Align = RowCentre(Root, Count, IndexOf(Form->PopupMenu1->Items(), Form->Align1));
  Screen.MoveTo(Align.X, Align.Y);
  const TRect Sub = WindowSystem().TopOverlay()->Bounds();
  ASSERT_NE(Sub, Root);
  const TPoint Lefts = RowCentre(Sub, Form->Align1->Count(), 0);
  Screen.MoveTo(Sub.Left + 5, Lefts.Y);  // across to the submenu along its first row
  Screen.Click(Lefts.X, Lefts.Y);
  EXPECT_FALSE(WindowSystem().HasOverlay());
  EXPECT_EQ(BoundsOf(*Form->Label1), (TControlBounds{8, 128, 44, 16}));
  EXPECT_EQ(BoundsOf(*Form->Shape1), (TControlBounds{8, 224, 169, 41}));
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Label1, Form->Shape1}));
  EXPECT_EQ(BoundsOf(*Form->StretchHandle1), (TControlBounds{6, 126, 169 + 5, 224 + 41 - 128 + 5}));

  Screen.Chord(ssCtrl, 'Z');
  EXPECT_EQ(BoundsOf(*Form->Shape1), (TControlBounds{80, 224, 169, 41}));
  EXPECT_EQ(BoundsOf(*Form->Label1), (TControlBounds{8, 128, 44, 16}));
}

// From the keyboard with the focus on another control: the menu opens at the
// selection's top-left corner with nothing highlighted, Down walks to "Align", Right
// opens it on "Left edges", Enter chooses.
TEST_F(DemoArrangeTest, AlignLeftEdgesFromTheKeyboardWhereverTheFocusIs) {
  struct TCase {
    const char* Name;
    TShiftState Modifiers;
    std::uint16_t Key;
  };
  for (const TCase& C : {TCase{"ShiftF10", ssShift, VK_F10}, TCase{"ContextMenuKey", {}, VK_APPS}}) {
    SCOPED_TRACE(C.Name);
    SelectLabelAndShape();
    Form->Memo1->SetFocus();
    ASSERT_TRUE(Form->Memo1->Focused());
    const std::string MemoText = Form->Memo1->Text();

    Screen.Chord(C.Modifiers, C.Key);
    ASSERT_TRUE(Form->PopupMenu1->IsOpen());
    const TRect Root = WindowSystem().TopOverlay()->Bounds();
    EXPECT_EQ((TPoint{Root.Left, Root.Top}), Form->Label1->SurfaceOrigin());  // (8, 128): the least left and top
    const int Count = Form->PopupMenu1->Count();
    for (int I = 0; I < Count; ++I) EXPECT_FALSE(RowLit(Root, Count, I)) << I;

    const int Align = IndexOf(Form->PopupMenu1->Items(), Form->Align1);
    for (int I = 0; I <= Align; ++I) Screen.Key(VK_DOWN);
    EXPECT_TRUE(RowLit(Root, Count, Align));
    Screen.Key(VK_RIGHT);
    const TRect Sub = WindowSystem().TopOverlay()->Bounds();
    ASSERT_NE(Sub, Root);
    EXPECT_TRUE(RowLit(Sub, Form->Align1->Count(), 0));
    Screen.Key(VK_RETURN);

    EXPECT_FALSE(WindowSystem().HasOverlay());
    EXPECT_EQ(Form->Shape1->Left(), 8);
    EXPECT_EQ(Form->Memo1->Text(), MemoText) << "no key reached the memo";
    Screen.Chord(ssCtrl, 'Z');
    EXPECT_EQ(Form->Shape1->Left(), 80);
  }
}

TEST_F(DemoArrangeTest, TheMenuKeysWithNothingSelectedOpenNothing) {
  Form->Memo1->SetFocus();
  Screen.Chord(ssShift, VK_F10);
  Screen.Key(VK_APPS);
  EXPECT_FALSE(WindowSystem().HasOverlay());
  Screen.Key(VK_F10);  // without Shift: not a menu key at all
  EXPECT_FALSE(WindowSystem().HasOverlay());
}

// The items follow the selection and the lock each time the menu opens.
TEST_F(DemoArrangeTest, ItemsAreEnabledAsTheSelectionAllowsEachTimeTheMenuOpens) {
  struct TCase {
    const char* Name;
    std::vector<TControl*> Select;
    bool Lock;
    // The items enabled, in the menu's order: six alignments, two centrings, two
    // spacings, three sizes.
    const char* Enabled;
  };
  const std::vector<TCase> Cases{
      {"One", {Form->Label1}, false, "0000001100000"},
      {"Two", {Form->Label1, Form->Shape1}, false, "1111111100111"},
      {"Three", {Form->Label1, Form->Shape1, Form->Memo1}, false, "1111111111111"},
      {"ThreeLocked", {Form->Label1, Form->Shape1, Form->Memo1}, true, "0000000000000"},
      {"OneAgain", {Form->Memo1}, false, "0000001100000"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ClickAt({750, 20});  // the bare form: nothing selected
    ClickOn(C.Select.front(), 20, 8);
    for (std::size_t I = 1; I < C.Select.size(); ++I) ShiftClickOn(C.Select[I], 20, 8);
    if (C.Lock) ClickOn(Form->Button4);
    ASSERT_EQ(Locked(), C.Lock);
    ClickOn(C.Select.front(), 20, 8, TMouseButton::mbRight);
    ASSERT_TRUE(Form->PopupMenu1->IsOpen());
    for (int I = 0; I < handles::ArrangeCommandCount; ++I) {
      const auto Command = static_cast<TArrangeCommand>(I);
      EXPECT_EQ(Form->ArrangeItem(Command)->Enabled(), C.Enabled[I] == '1') << I;
    }
    EXPECT_TRUE(Form->Align1->Enabled());
    EXPECT_TRUE(Form->Size1->Enabled());
    Screen.Key(VK_ESCAPE);
    if (C.Lock) ClickOn(Form->Button4);
  }
}

// One control selected: "Left edges" is greyed; the pointer and Enter leave it, and
// the menu, as they are.
TEST_F(DemoArrangeTest, ADisabledCommandIsRefusedByPointerAndKey) {
  ClickOn(Form->Label1, 20, 8);
  const TRect Root = RightClickMenu();
  const int Count = Form->PopupMenu1->Count();
  const TPoint Align = RowCentre(Root, Count, IndexOf(Form->PopupMenu1->Items(), Form->Align1));
  Screen.MoveTo(Align.X, Align.Y);
  const TRect Sub = WindowSystem().TopOverlay()->Bounds();
  const TPoint Lefts = RowCentre(Sub, Form->Align1->Count(), 0);
  Screen.MoveTo(Sub.Left + 5, Lefts.Y);
  Screen.Click(Lefts.X, Lefts.Y);
  EXPECT_EQ(WindowSystem().TopOverlay()->Bounds(), Sub);
  Screen.Key(VK_RETURN);
  EXPECT_EQ(WindowSystem().TopOverlay()->Bounds(), Sub);
  EXPECT_EQ(BoundsOf(*Form->Label1), (TControlBounds{8, 128, 44, 16}));
  EXPECT_EQ(Form->History()->UndoCount(), 0u);
  // "Centre across the form" works on one control.
  const TPoint Centre = RowCentre(Sub, Form->Align1->Count(), 6);
  Screen.Click(Centre.X, Centre.Y);
  EXPECT_EQ(Form->Label1->Left(), (Form->ClientWidth() - 44) / 2);
  EXPECT_EQ(Form->History()->UndoCount(), 1u);
}

}  // namespace
}  // namespace demo::test
