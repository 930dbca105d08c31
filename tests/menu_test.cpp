// Cascading menus driven by the pointer and the keys on the headless screen: where a
// submenu opens (right, flipped left, moved up, over the parent's last quarter, in the
// parent's place in a small window), what pointing and the keys open and close,
// disabled items refused both ways, and items or menus destroyed while open.
//
// Sections: where it opens, the pointer, the keys, disabled items, lifetimes, small
// windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/controls/Menus.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/window/Forms.h"
#include "TestScreen.h"
#include "toolkit/window/WindowSystem.h"

using namespace tk;

namespace {

// Border and inset above the first row and below the last.
constexpr int MenuFrame = 3;

class MenuTest : public ::testing::Test {
 protected:
  // One, Sub (A, B, C), Off (disabled), Closed (a disabled submenu holding X).
  void SetUp() override {
    Form = &Screen.CreateForm<TForm>();
    Form->SetClientSize(600, 400);
    Menu = new TPopupMenu(Form);
    One = Item(Menu, "One");
    Sub = Item(Menu, "Sub");
    A = Item(Sub, "A");
    B = Item(Sub, "B");
    C = Item(Sub, "C");
    Off = Item(Menu, "Off");
    Off->SetEnabled(false);
    Closed = Item(Menu, "Closed");
    Item(Closed, "X");
    Closed->SetEnabled(false);
    Screen.Process();
  }

  template <class THolder>
  TMenuItem* Item(THolder* Holder, const std::string& Caption) {
    auto* I = new TMenuItem(Form);
    I->SetCaption(Caption);
    I->OnClick = [this, Caption](TObject*) { Chosen.push_back(Caption); };
    Holder->Add(I);
    return I;
  }

  // Opens the menu at a point of the surface and returns its bounds.
  TRect Open(int X, int Y) {
    const TPoint O = WindowSystem().ScreenOrigin();
    Menu->Popup(O.X + X, O.Y + Y);
    Screen.Process();
    EXPECT_TRUE(Menu->IsOpen());
    return Top();
  }
  static TRect Top() { return WindowSystem().TopOverlay()->Bounds(); }

  static int RowHeight(const TRect& M, int Count) { return (M.Height() - 2 * MenuFrame) / Count; }
  static TRect Row(const TRect& M, int Count, int Index) {
    const int H = RowHeight(M, Count);
    return TRect::FromBounds(M.Left + MenuFrame, M.Top + MenuFrame + Index * H, M.Width() - 2 * MenuFrame, H);
  }
  static TPoint Centre(const TRect& R) { return {R.Left + R.Width() / 2, R.Top + R.Height() / 2}; }
  void Point(const TRect& M, int Count, int Index) {
    const TPoint P = Centre(Row(M, Count, Index));
    Screen.MoveTo(P.X, P.Y);
  }
  void ClickRow(const TRect& M, int Count, int Index) {
    const TPoint P = Centre(Row(M, Count, Index));
    Screen.Click(P.X, P.Y);
  }
  bool Lit(const TRect& M, int Count, int Index) {
    const TRect R = Row(M, Count, Index);
    return test::CountPixels(Screen.Surface(), R, ColorToRGB(clHighlight)) > R.Width() * R.Height() / 2;
  }
  int Ink(const TRect& R, TColor Color) { return test::CountPixels(Screen.Surface(), R, ColorToRGB(Color)); }

  test::TTestScreen Screen;
  TForm* Form = nullptr;
  TPopupMenu* Menu = nullptr;
  TMenuItem *One = nullptr, *Sub = nullptr, *A = nullptr, *B = nullptr, *C = nullptr;
  TMenuItem *Off = nullptr, *Closed = nullptr;
  std::vector<std::string> Chosen;
};

// ---------------------------------------------------------------- where it opens

TEST_F(MenuTest, PointingAtASubmenuOpensItBesideOnTheRightLevelWithTheItem) {
  const TRect Root = Open(20, 30);
  EXPECT_EQ((Root.Height() - 2 * MenuFrame) % 4, 0) << "rows of equal height";
  // The arrow: ink in the right gutter of the submenu rows only.
  const auto Gutter = [&](int I) {
    const TRect R = Row(Root, 4, I);
    return TRect{R.Right - 14, R.Top, R.Right, R.Bottom};
  };
  EXPECT_EQ(Ink(Gutter(0), clWindowText), 0);
  EXPECT_GT(Ink(Gutter(1), clWindowText), 10);
  EXPECT_GT(Ink(Gutter(3), clGrayText), 10);  // greyed, as its item

  Point(Root, 4, 1);
  ASSERT_NE(Top(), Root);
  const TRect S = Top();
  EXPECT_EQ(S.Left, Root.Right);
  EXPECT_EQ(Row(S, 3, 0).Top, Row(Root, 4, 1).Top);
  EXPECT_EQ(S.Height() - 2 * MenuFrame, 3 * RowHeight(Root, 4)) << "the same row height";
  EXPECT_TRUE(Lit(Root, 4, 1));
  for (int I = 0; I < 3; ++I) EXPECT_FALSE(Lit(S, 3, I)) << "opened by the pointer: nothing highlighted";
  EXPECT_TRUE(Chosen.empty());
}

TEST_F(MenuTest, NoRoomOnTheRightFlipsItToTheLeft) {
  const TRect Probe = Open(0, 0);
  Menu->CloseUp();
  const TRect Root = Open(Screen.Surface().Width() - Probe.Width() - 20, 30);
  Point(Root, 4, 1);
  const TRect S = Top();
  EXPECT_EQ(S.Right, Root.Left);
  EXPECT_EQ(Row(S, 3, 0).Top, Row(Root, 4, 1).Top);
}

TEST_F(MenuTest, NearTheBottomItIsMovedUpToStayInside) {
  Item(Sub, "D");
  Item(Sub, "E");
  const TRect Root = Open(20, Screen.Surface().Height());  // kept inside: its bottom on the edge
  EXPECT_EQ(Root.Bottom, Screen.Surface().Height());
  Point(Root, 4, 1);
  const TRect S = Top();
  EXPECT_EQ(S.Left, Root.Right);
  EXPECT_EQ(S.Bottom, Screen.Surface().Height());
  // Up by the two rows that would not fit.
  EXPECT_EQ(Row(S, 5, 0).Top, Row(Root, 4, 1).Top - 2 * RowHeight(Root, 4));
}

// ---------------------------------------------------------------- the pointer

TEST_F(MenuTest, PointingAtAnotherItemClosesTheSubmenu) {
  const TRect Root = Open(20, 30);
  Point(Root, 4, 1);
  ASSERT_NE(Top(), Root);
  const TRect S = Top();
  Point(S, 3, 2);  // into the submenu: it stays
  EXPECT_EQ(Top(), S);
  EXPECT_TRUE(Lit(S, 3, 2));
  Point(Root, 4, 1);  // back on its own item: it stays
  EXPECT_EQ(Top(), S);
  Point(Root, 4, 0);
  EXPECT_EQ(Top(), Root);
  EXPECT_TRUE(Lit(Root, 4, 0));
  EXPECT_EQ(test::CountPixels(Screen.Surface(), S.Intersect(TRect{Root.Right, 0, 10000, 10000}),
                              ColorToRGB(clHighlight)),
            0)
      << "the submenu is gone from the screen";
}

TEST_F(MenuTest, ClickingAnItemOfASubmenuChoosesItAndClosesEveryMenu) {
  const TRect Root = Open(20, 30);
  ClickRow(Root, 4, 1);  // a click on a submenu opens it and chooses nothing
  ASSERT_NE(Top(), Root);
  EXPECT_TRUE(Chosen.empty());
  ClickRow(Top(), 3, 1);
  EXPECT_EQ(Chosen, std::vector<std::string>{"B"});
  EXPECT_FALSE(Menu->IsOpen());
  EXPECT_FALSE(WindowSystem().HasOverlay());
}

TEST_F(MenuTest, APressOutsideEveryMenuClosesThemAll) {
  const TRect Root = Open(20, 30);
  Point(Root, 4, 1);
  Screen.PressAt(500, 350);
  Screen.Release();
  EXPECT_FALSE(WindowSystem().HasOverlay());
  EXPECT_TRUE(Chosen.empty());
}

// ---------------------------------------------------------------- the keys

TEST_F(MenuTest, ArrowsMoveTheHighlightWrappingFromNothing) {
  const TRect Root = Open(20, 30);
  for (int I = 0; I < 4; ++I) EXPECT_FALSE(Lit(Root, 4, I)) << I;
  struct TStep {
    std::uint16_t Key;
    int Lit;
  };
  for (const TStep& S : {TStep{VK_DOWN, 0}, TStep{VK_DOWN, 1}, TStep{VK_DOWN, 2}, TStep{VK_DOWN, 3},
                         TStep{VK_DOWN, 0}, TStep{VK_UP, 3}, TStep{VK_UP, 2}}) {
    Screen.Key(S.Key);
    for (int I = 0; I < 4; ++I) EXPECT_EQ(Lit(Root, 4, I), I == S.Lit) << S.Lit << " " << I;
  }
  Menu->CloseUp();
  const TRect Again = Open(20, 30);
  Screen.Key(VK_UP);  // the first Up from nothing: the last item
  EXPECT_TRUE(Lit(Again, 4, 3));
}

TEST_F(MenuTest, RightOrEnterOpensTheSubmenuWithItsFirstItemAndEnterChooses) {
  for (const std::uint16_t Opener : {VK_RIGHT, VK_RETURN}) {
    SCOPED_TRACE(Opener);
    Chosen.clear();
    const TRect Root = Open(20, 30);
    Screen.Key(VK_RIGHT);  // nothing highlighted: nothing opens
    EXPECT_EQ(Top(), Root);
    Screen.Key(VK_DOWN);
    Screen.Key(VK_RIGHT);  // "One" has no items
    EXPECT_EQ(Top(), Root);
    Screen.Key(VK_DOWN);
    Screen.Key(Opener);
    ASSERT_NE(Top(), Root);
    const TRect S = Top();
    EXPECT_TRUE(Lit(S, 3, 0));
    EXPECT_TRUE(Lit(Root, 4, 1));
    Screen.Key(VK_DOWN);
    EXPECT_TRUE(Lit(S, 3, 1));
    Screen.Key(VK_RETURN);
    EXPECT_EQ(Chosen, std::vector<std::string>{"B"});
    EXPECT_FALSE(WindowSystem().HasOverlay());
  }
}

TEST_F(MenuTest, SpaceChoosesTheHighlightedItem) {
  Open(20, 30);
  Screen.Key(VK_DOWN);
  Screen.Key(VK_SPACE);
  EXPECT_EQ(Chosen, std::vector<std::string>{"One"});
  EXPECT_FALSE(Menu->IsOpen());
}

TEST_F(MenuTest, LeftAndEscapeCloseOnlyTheInnermostMenu) {
  for (const std::uint16_t Closer : {VK_LEFT, VK_ESCAPE}) {
    SCOPED_TRACE(Closer);
    const TRect Root = Open(20, 30);
    Screen.Key(VK_DOWN);
    Screen.Key(VK_DOWN);
    Screen.Key(VK_RIGHT);
    ASSERT_NE(Top(), Root);
    Screen.Key(Closer);
    EXPECT_TRUE(Menu->IsOpen());
    EXPECT_EQ(Top(), Root);
    EXPECT_TRUE(Lit(Root, 4, 1)) << "the highlight stays on the submenu's item";
    Screen.Key(VK_DOWN);  // the keys act on the menu left open
    EXPECT_TRUE(Lit(Root, 4, 2));
    Screen.Key(Closer);
    // Left on the first level has nowhere to go back to; Escape closes it.
    EXPECT_EQ(Menu->IsOpen(), Closer == VK_LEFT);
    Menu->CloseUp();
    EXPECT_TRUE(Chosen.empty());
  }
}

TEST_F(MenuTest, KeysWhileOpenReachNoControl) {
  auto* Edit = new TEdit(Form);
  Edit->SetParent(Form);
  Edit->SetBounds(300, 300, 100, 24);
  Edit->SetFocus();
  Edit->SetText("");
  Open(20, 30);
  Screen.Type("ab");
  Screen.Key(VK_DOWN);
  EXPECT_EQ(Edit->Text(), "");
  Screen.Key(VK_ESCAPE);
  Screen.Type("c");
  EXPECT_EQ(Edit->Text(), "c");
}

// ---------------------------------------------------------------- disabled items

TEST_F(MenuTest, ADisabledItemIsGreyAndRefusedByPointerAndKey) {
  const TRect Root = Open(20, 30);
  const TRect OffRow = Row(Root, 4, 2);
  EXPECT_GT(Ink(OffRow, clGrayText), 4);
  EXPECT_EQ(Ink(OffRow, clWindowText), 0);
  ClickRow(Root, 4, 2);
  EXPECT_TRUE(Menu->IsOpen()) << "clicking it leaves the menu open";
  Screen.MoveTo(Root.Right + 50, Root.Top);
  for (int I = 0; I < 3; ++I) Screen.Key(VK_DOWN);
  EXPECT_TRUE(Lit(Root, 4, 2));
  Screen.Key(VK_RETURN);
  Screen.Key(VK_SPACE);
  EXPECT_TRUE(Menu->IsOpen());
  EXPECT_TRUE(Chosen.empty());
  // Calling it from code refuses it too.
  Off->Click();
  EXPECT_TRUE(Chosen.empty());
}

TEST_F(MenuTest, ADisabledSubmenuDoesNotOpen) {
  const TRect Root = Open(20, 30);
  Point(Root, 4, 3);
  EXPECT_EQ(Top(), Root);
  ClickRow(Root, 4, 3);
  EXPECT_EQ(Top(), Root);
  Screen.Key(VK_RIGHT);
  Screen.Key(VK_RETURN);
  EXPECT_EQ(Top(), Root);
  EXPECT_TRUE(Chosen.empty());
}

// ---------------------------------------------------------------- lifetimes

TEST_F(MenuTest, DestroyingTheOpenSubmenusItemClosesOnlyItsMenu) {
  const TRect Root = Open(20, 30);
  Point(Root, 4, 1);
  ASSERT_NE(Top(), Root);
  delete Sub;
  Sub = nullptr;
  Screen.Process();
  EXPECT_EQ(Top(), Root);
  EXPECT_EQ(Menu->Count(), 3);
  ClickRow(Root, 3, 0);
  EXPECT_EQ(Chosen, std::vector<std::string>{"One"});
}

TEST_F(MenuTest, DestroyingAnItemOfTheOpenSubmenuOrTheMenuItself) {
  const TRect Root = Open(20, 30);
  Point(Root, 4, 1);
  const TRect S = Top();
  delete B;
  B = nullptr;
  Screen.Process();
  EXPECT_EQ(Sub->Count(), 2);
  ClickRow(S, 3, 1);  // where B was: now C
  EXPECT_EQ(Chosen, std::vector<std::string>{"C"});

  Open(20, 30);
  Point(Root, 4, 1);
  delete Menu;
  Menu = nullptr;
  EXPECT_FALSE(WindowSystem().HasOverlay());
  Screen.Process();
}

TEST_F(MenuTest, AHandlerReopeningTheMenuFromASubmenuItem) {
  A->OnClick = [this](TObject*) {
    const TPoint O = WindowSystem().ScreenOrigin();
    Menu->Popup(O.X + 5, O.Y + 5);
  };
  const TRect Root = Open(20, 30);
  Point(Root, 4, 1);
  ClickRow(Top(), 3, 0);
  EXPECT_TRUE(Menu->IsOpen());
  EXPECT_EQ(Top(), TRect::FromBounds(5, 5, Root.Width(), Root.Height()));
  Screen.Key(VK_ESCAPE);
  EXPECT_FALSE(WindowSystem().HasOverlay());
}

// A handler that destroys its own item, its menu or the whole form ("delete Form" is
// the usual way to close one) still runs to its end: what it captured outlives it.
class MenuHandlerTest : public MenuTest, public ::testing::WithParamInterface<int> {};

TEST_P(MenuHandlerTest, AHandlerMayDestroyItsItemItsMenuOrTheForm) {
  const int Victim = GetParam();
  // Long enough to live on the heap, as most captures of a real handler do.
  const std::string Note = "chosen after the destruction, read from the handler's own capture";
  One->OnClick = [this, Victim, Note](TObject*) {
    if (Victim == 0) delete One;
    if (Victim == 1) delete Menu;
    if (Victim == 2) delete Form;
    Chosen.push_back(Note);
  };
  const TRect Root = Open(20, 30);
  if (Victim == 0) {
    ClickRow(Root, 4, 0);
  } else {
    Screen.Key(VK_DOWN);
    Screen.Key(VK_RETURN);
  }
  EXPECT_EQ(Chosen, std::vector<std::string>{Note});
  EXPECT_FALSE(WindowSystem().HasOverlay());
  if (Victim == 2) Form = nullptr;
  Screen.MoveTo(30, 40);
  Screen.Click(30, 40);
}

INSTANTIATE_TEST_SUITE_P(Victims, MenuHandlerTest, ::testing::Range(0, 3));

// The same for the menu's OnPopup, which runs before the menu opens.
TEST_P(MenuHandlerTest, APopupHandlerMayDestroyTheMenuOrTheForm) {
  const int Victim = GetParam();
  const std::string Note = "told after the destruction, read from the handler's own capture";
  Menu->OnPopup = [this, Victim, Note](TObject*) {
    if (Victim == 0) delete One;
    if (Victim == 1) delete Menu;
    if (Victim == 2) delete Form;
    Chosen.push_back(Note);
  };
  const TPoint O = WindowSystem().ScreenOrigin();
  Menu->Popup(O.X + 20, O.Y + 30);
  EXPECT_EQ(Chosen, std::vector<std::string>{Note});
  EXPECT_EQ(WindowSystem().HasOverlay(), Victim == 0);
  if (Victim == 2) Form = nullptr;
  Screen.Key(VK_ESCAPE);
}

// A right click while the left button is held is part of the left gesture: the
// control under it opens no menu, which would take the left release.
TEST_F(MenuTest, ARightClickInsideALeftGestureOpensNoMenu) {
  auto* Field = new TEdit(Form);
  Field->SetParent(Form);
  Field->SetBounds(100, 100, 120, 24);
  Field->SetPopupMenu(Menu);
  Screen.PressAt(110, 110);
  Screen.Click(150, 110, TMouseButton::mbRight);
  EXPECT_FALSE(Menu->IsOpen());
  Screen.Release();
  Screen.Click(150, 110, TMouseButton::mbRight);
  EXPECT_TRUE(Menu->IsOpen());
  Screen.Key(VK_ESCAPE);
}

// An item listing an ancestor (a loop) opens each item once: no menu is shown twice.
TEST_F(MenuTest, AnItemLoopOpensEachItemOnce) {
  A->Add(Sub);
  A->Add(A);  // never itself
  EXPECT_EQ(A->Count(), 1);
  const TRect Root = Open(20, 30);
  Point(Root, 4, 1);
  const TRect S = Top();
  Point(S, 3, 0);  // A: its one item is Sub, already open
  const TRect Inner = Top();
  ASSERT_NE(Inner, S);
  Point(Inner, 1, 0);
  EXPECT_EQ(Top(), Inner);
  Screen.Key(VK_RIGHT);
  EXPECT_EQ(Top(), Inner);
  Screen.Key(VK_ESCAPE);
  Screen.Key(VK_ESCAPE);
  Screen.Key(VK_ESCAPE);
  EXPECT_FALSE(WindowSystem().HasOverlay());
  A->Remove(Sub);  // the loop undone before the form's items go
}

// An item and one of its own items listing each other share one link between them:
// undoing the loop from one side must leave the other side told when the item goes.
TEST_F(MenuTest, UndoingALoopKeepsTheOtherSideInformed) {
  A->Add(Sub);
  A->Remove(Sub);
  delete A;
  A = nullptr;
  EXPECT_EQ(Sub->Items(), (std::vector<TMenuItem*>{B, C}));
  Sub->Add(B);  // already there: nothing changes
  EXPECT_EQ(Sub->Count(), 2);
}

// ---------------------------------------------------------------- small windows

// A 360 x 240 window with a fifth item, "Wide", whose submenu is wider than the window
// has room for beside the menu wherever the menu stands.
class SmallWindowMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    Form->SetClientSize(360, 240);
    Wide = Item(Menu, "Wide");
    Item(Wide, "A caption of a wide menu");
    Screen.Process();
    // The widths, each menu opened where it has room.
    const TRect Root = Open(0, 0);
    RootWidth = Root.Width();
    Point(Root, 5, 1);
    SubWidth = Top().Width();
    Point(Root, 5, 4);
    WideWidth = Top().Width();
    Menu->CloseUp();
    Screen.Process();
  }
  // The surface's form-coloured pixels in R: what shows where no menu is.
  int Bare(const TRect& R) { return Ink(R, clBtnFace); }

  TMenuItem* Wide = nullptr;
  int RootWidth = 0, SubWidth = 0, WideWidth = 0;
};

TEST_F(SmallWindowMenuTest, ASubmenuNeverCoversMoreThanItsParentsLastQuarter) {
  ASSERT_EQ(Screen.Surface().Width(), 360);
  // The cases below need a wide submenu that fits the window but not beside a menu.
  ASSERT_GT(WideWidth, (360 - RootWidth * 3 / 4) / 2);
  ASSERT_LE(WideWidth, 360 - RootWidth);
  // The rightmost menu position from which the wide submenu may still overlap.
  const int OverlapAt = 360 - WideWidth - RootWidth + RootWidth / 4;
  ASSERT_GE(OverlapAt, 0);
  enum TWhere { Right, Left, Overlap };
  struct TCase {
    const char* Name;
    int MenuLeft;
    int Row;
    TWhere Where;
  };
  const TCase Cases[] = {
      {"room on the right", 20, 1, Right},
      {"room on the left only", 360 - RootWidth, 1, Left},
      {"room for neither: over the last quarter", OverlapAt, 4, Overlap},
      {"the least overlap", 360 - WideWidth - RootWidth + 1, 4, Overlap},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TRect Root = Open(C.MenuLeft, 30);
    Point(Root, 5, C.Row);
    ASSERT_NE(Top(), Root) << "the pointer opens it";
    const TRect S = Top();
    EXPECT_EQ(Row(S, 1, 0).Top, Row(Root, 5, C.Row).Top) << "level with its item";
    switch (C.Where) {
      case Right: EXPECT_EQ(S.Left, Root.Right); break;
      case Left: EXPECT_EQ(S.Right, Root.Left); break;
      case Overlap:
        EXPECT_EQ(S.Right, 360) << "as far right as the window allows";
        EXPECT_LT(S.Left, Root.Right);
        break;
    }
    EXPECT_LE(S.Intersect(Root).Width(), Root.Width() / 4);
    EXPECT_TRUE(Lit(Root, 5, C.Row)) << "the parent's highlighted row shows";
    Menu->CloseUp();
    Screen.Process();
  }
}

TEST_F(SmallWindowMenuTest, TooNarrowForBothAClickOpensItInTheParentsPlaceWithAWayBack) {
  const TRect Root = Open(360 - WideWidth - RootWidth + RootWidth / 4 + 1, 30);
  Point(Root, 5, 4);
  EXPECT_EQ(Top(), Root) << "passing over it does not swap the menu";
  EXPECT_TRUE(Lit(Root, 5, 4));
  ClickRow(Root, 5, 4);
  ASSERT_NE(Top(), Root);
  const TRect S = Top();
  Screen.SavePng("menu-in-parents-place");
  EXPECT_EQ(S.Left, Root.Left) << "in its place";
  EXPECT_EQ(S.Top, Root.Top);
  EXPECT_TRUE(Chosen.empty());
  // Two rows: the way back, then the item; the parent's lower rows are gone from the
  // screen (the form shows there), and a press there is outside every menu.
  EXPECT_EQ((S.Height() - 2 * MenuFrame) / RowHeight(Root, 5), 2);
  const TRect BackRow = Row(S, 2, 0);
  EXPECT_GT(BackRow.Width() * BackRow.Height() - Ink(BackRow, clWindow), 10) << "the row \u2039 Back";
  const TRect Below{Root.Left, S.Bottom, std::min(Root.Right, S.Right), Root.Bottom};
  EXPECT_EQ(Bare(Below), Below.Width() * Below.Height());

  // Back, by click: the parent returns as it was, its item highlighted.
  ClickRow(S, 2, 0);
  EXPECT_EQ(Top(), Root);
  EXPECT_TRUE(Lit(Root, 5, 4));
  EXPECT_TRUE(Menu->IsOpen());

  // By the keys: Right opens it with the item highlighted, Left and Escape go back.
  for (const std::uint16_t Back : {VK_LEFT, VK_ESCAPE}) {
    SCOPED_TRACE(Back);
    Screen.Key(VK_RIGHT);
    ASSERT_NE(Top(), Root);
    EXPECT_TRUE(Lit(Top(), 2, 1));
    EXPECT_FALSE(Lit(Top(), 2, 0));
    Screen.Key(Back);
    EXPECT_EQ(Top(), Root);
    EXPECT_TRUE(Lit(Root, 5, 4));
  }
  // Up from the item reaches the way back, and Enter there goes back too.
  Screen.Key(VK_RETURN);
  Screen.Key(VK_UP);
  EXPECT_TRUE(Lit(Top(), 2, 0));
  Screen.Key(VK_RETURN);
  EXPECT_EQ(Top(), Root);

  // Choosing the item chooses it and closes everything.
  ClickRow(Root, 5, 4);
  ClickRow(Top(), 2, 1);
  EXPECT_EQ(Chosen, std::vector<std::string>{"A caption of a wide menu"});
  EXPECT_FALSE(WindowSystem().HasOverlay());
  // Nothing of either menu is left on the screen.
  EXPECT_EQ(Bare(Root), Root.Width() * Root.Height());
}

TEST_F(SmallWindowMenuTest, ItsItemDestroyedWhileItStandsInTheParentBringsTheParentBack) {
  const TRect Root = Open(360 - WideWidth - RootWidth + RootWidth / 4 + 1, 30);
  ClickRow(Root, 5, 4);
  ASSERT_NE(Top(), Root);
  delete Wide;
  Wide = nullptr;
  Screen.Process();
  EXPECT_EQ(Top(), Root);
  EXPECT_GT(Ink(Root, clWindow), Root.Width() * Root.Height() / 2) << "the parent is drawn again";
  ClickRow(Root, 4, 0);
  EXPECT_EQ(Chosen, std::vector<std::string>{"One"});
}

TEST_F(SmallWindowMenuTest, APressWhereTheHiddenParentWasClosesEveryMenu) {
  const TRect Root = Open(360 - WideWidth - RootWidth + RootWidth / 4 + 1, 200);  // kept inside: moved up
  ClickRow(Root, 5, 4);
  ASSERT_NE(Top(), Root);
  const TRect S = Top();
  ASSERT_LT(S.Height(), Root.Height());
  Screen.PressAt(Root.Left + 5, Root.Bottom - 3);
  Screen.Release();
  EXPECT_FALSE(WindowSystem().HasOverlay());
  EXPECT_TRUE(Chosen.empty());
  EXPECT_EQ(Bare(Root), Root.Width() * Root.Height());
}

}  // namespace
