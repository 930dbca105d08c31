// Design mode as a person sees and steers it, on a 360 x 240 dialog: the grid's dots on
// the bare area of the form and of its containers (or a border without a grid), gone
// without a trace when editing ends; Escape climbing from a control to its container;
// the menu's "Bring to front" and "Send to back", undone like any step; and the menu's
// submenus on so small a window.
//
// Sections: the design surface, Escape, the menu.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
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
#include "toolkit/window/Forms.h"

namespace {

using namespace tk;
using handles::TLayoutEditor;
using tk::test::Centre;
using tk::test::Place;
using tk::test::TTestScreen;

// A label, a field and a button on the form; a white panel holding a field and a
// panel of its own that holds a button; "Done", which editing leaves alone.
struct TDialog {
  TForm* Form = nullptr;
  TLabel* Label1 = nullptr;
  TEdit* Edit1 = nullptr;
  TButton* Button1 = nullptr;
  TPanel* Panel1 = nullptr;
  TEdit* Edit2 = nullptr;
  TPanel* Panel2 = nullptr;
  TButton* Button2 = nullptr;
  TButton* Done = nullptr;
  TLayoutEditor* Editor = nullptr;

  void Build(TTestScreen& Screen, bool WithEditor) {
    Form = &Screen.CreateForm<TForm>();
    Form->SetName("Dialog");
    Form->SetClientSize(360, 240);
    Label1 = new TLabel(Form);
    Place(Label1, Form, "Label1", 12, 14, 60, 16);
    Label1->SetCaption("Name");
    Edit1 = new TEdit(Form);
    Place(Edit1, Form, "Edit1", 80, 10, 120, 24);
    Button1 = new TButton(Form);
    Place(Button1, Form, "Button1", 240, 60, 90, 30);
    Button1->SetCaption("Apply");
    Panel1 = new TPanel(Form);
    Place(Panel1, Form, "Panel1", 16, 48, 200, 130);
    Panel1->SetColor(clWhite);
    Edit2 = new TEdit(Form);
    Place(Edit2, Panel1, "Edit2", 10, 10, 100, 24);
    Panel2 = new TPanel(Form);
    Place(Panel2, Panel1, "Panel2", 10, 50, 120, 64);
    Button2 = new TButton(Form);
    Place(Button2, Panel2, "Button2", 6, 6, 50, 20);
    Button2->SetCaption("Inner");
    Done = new TButton(Form);
    Place(Done, Form, "Done", 264, 200, 80, 30);
    Done->SetCaption("Done");
    if (WithEditor) {
      Editor = new TLayoutEditor(Form);
      Editor->Exempt(Done);
    }
    Screen.Process();
  }
};

class DesignModeTest : public ::testing::Test {
 protected:
  void SetUp() override { D.Build(Screen, true); }

  std::vector<TControl*> Selected() const { return D.Editor->Handle().AttachedControls(); }
  void SetGrid(int X, int Y) {
    D.Editor->Handle().SetGridX(X);
    D.Editor->Handle().SetGridY(Y);
  }
  std::uint32_t At(const std::vector<std::uint32_t>& Shot, int X, int Y) {
    return Shot[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Screen.Surface().Width()) +
                static_cast<std::size_t>(X)] &
           0xFFFFFFu;
  }

  // The container whose bare area a surface point is, or whose child covers it.
  TWinControl* ContainerAt(TPoint P) const {
    for (TWinControl* W : {static_cast<TWinControl*>(D.Panel2), static_cast<TWinControl*>(D.Panel1)}) {
      const TPoint O = W->SurfaceOrigin();
      if (PtInRect(TRect::FromBounds(O.X, O.Y, W->Width(), W->Height()), P)) return W;
    }
    return D.Form;
  }
  // Whether P lies within Margin of a visible child of Container (its handle aside).
  static bool NearChild(const TWinControl* Container, TPoint P, int Margin) {
    const TPoint O = Container->SurfaceOrigin();
    for (int I = 0; I < Container->ControlCount(); ++I) {
      const TControl* C = Container->Controls(I);
      if (!C->Visible() || InheritsFrom<handles::TStretchHandle>(C)) continue;
      const TRect R = TRect::FromBounds(O.X + C->Left(), O.Y + C->Top(), C->Width(), C->Height());
      if (PtInRect(R.Inflate(Margin, Margin), P)) return true;
    }
    return false;
  }

  // The dots: every pixel changed from Before is a point of Container's grid outside
  // its children, in a grey well apart from the container's colour; every grid point
  // of the bare area clear of the children and the bevel has one. The number of dots.
  int CheckDots(const std::vector<std::uint32_t>& Before, int GX, int GY) {
    const std::vector<std::uint32_t> After = Screen.Snapshot();
    const int W = Screen.Surface().Width(), H = Screen.Surface().Height();
    int Dots = 0;
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) {
        TWinControl* C = ContainerAt({X, Y});
        const TPoint L = Relative({X, Y}, C->SurfaceOrigin());
        const bool GridPoint = L.X % GX == 0 && L.Y % GY == 0;
        const bool Changed = At(Before, X, Y) != At(After, X, Y);
        const auto Where = [&] { return ::testing::Message() << " at " << X << "," << Y << " in " << C->Name(); };
        if (!Changed) {
          const bool Clear = C == D.Form || (L.X >= 3 && L.Y >= 3 && L.X < C->Width() - 3 && L.Y < C->Height() - 3);
          if (GridPoint && Clear && !NearChild(C, {X, Y}, 3)) ADD_FAILURE() << "no dot" << Where();
          continue;
        }
        ++Dots;
        EXPECT_TRUE(GridPoint) << "a change off the grid" << Where();
        EXPECT_FALSE(NearChild(C, {X, Y}, 0)) << "a dot on a control" << Where();
        const std::uint32_t P = At(After, X, Y), Bg = ToPixel(C->Color());
        const int Grey = static_cast<int>(P & 0xFF);
        EXPECT_TRUE(((P >> 16) & 0xFF) == (P & 0xFF) && ((P >> 8) & 0xFF) == (P & 0xFF)) << "grey" << Where();
        const int Apart = static_cast<int>(Bg & 0xFF) - Grey;
        EXPECT_GE(Apart, 60) << "reads on its background" << Where();
        EXPECT_LE(Apart, 120) << "and stays quiet" << Where();
      }
    return Dots;
  }

  TTestScreen Screen;
  TDialog D;
};

// ---------------------------------------------------------------- the design surface

TEST_F(DesignModeTest, TheGridShowsOnTheBareAreaOfTheFormAndOfEveryContainer) {
  SetGrid(8, 8);
  const std::vector<std::uint32_t> Before = Screen.Snapshot();
  D.Editor->SetActive(true);
  Screen.Process();
  // (360 / 8) * (240 / 8) points, less those under controls and along the bevels.
  EXPECT_GT(CheckDots(Before, 8, 8), 700);
  Screen.SavePng("design-mode-grid");

  // A selection: the handle's frame is not a control, the dots show through it.
  Screen.ClickCentre(D.Edit2);
  EXPECT_EQ(Selected(), std::vector<TControl*>{D.Edit2});
  const TPoint O = D.Panel1->SurfaceOrigin();
  EXPECT_EQ(Screen.Pixel(O.X + 112, O.Y + 40) & 0xFFFFFF, Screen.Pixel(O.X + 8, O.Y + 120) & 0xFFFFFF)
      << "a dot beside the selection, as one far from it";
  EXPECT_NE(Screen.Pixel(O.X + 112, O.Y + 40) & 0xFFFFFF, ColorToRGB(clWhite));
}

TEST_F(DesignModeTest, WithoutAGridABorderInsideTheFormsEdgeSaysItInstead) {
  struct TCase {
    const char* Name;
    int GX, GY;
    bool ShowGrid;
    bool Dots;
  };
  const TCase Cases[] = {
      {"grid 8", 8, 8, true, true},
      {"grid 1", 1, 1, true, false},
      {"grid 8 across, 1 down", 8, 1, true, false},
      {"grid 8, dots turned off", 8, 8, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetGrid(C.GX, C.GY);
    D.Editor->SetShowGrid(C.ShowGrid);
    const std::vector<std::uint32_t> Before = Screen.Snapshot();
    D.Editor->SetActive(true);
    Screen.Process();
    const std::vector<std::uint32_t> After = Screen.Snapshot();
    // The left edge beside the panel, (0..2, 200): the form's bare area.
    const bool Border = At(After, 0, 201) != At(Before, 0, 201);
    EXPECT_EQ(Border, !C.Dots);
    if (C.Dots) {
      CheckDots(Before, C.GX, C.GY);
    } else {
      // Two pixels wide all round where no control lies, tinted towards the
      // highlight, and nothing else anywhere.
      const int W = Screen.Surface().Width(), H = Screen.Surface().Height();
      for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
          const bool Edge = X < 2 || Y < 2 || X >= W - 2 || Y >= H - 2;
          const bool Changed = At(Before, X, Y) != At(After, X, Y);
          if (Changed != (Edge && !NearChild(D.Form, {X, Y}, 0)))
            ADD_FAILURE() << X << "," << Y << (Changed ? " changed" : " unchanged");
        }
      const std::uint32_t P = At(After, 1, 201);
      EXPECT_GT(P & 0xFF, (P >> 16) & 0xFF) << "blue over red: the highlight's tint";
    }
    D.Editor->SetActive(false);
    Screen.Process();
    EXPECT_EQ(test::DiffCount(Screen.Snapshot(), Before), 0);
  }
}

// Switched off, the form is what a form that never had an editor paints: compared with
// a second, identical dialog built without one.
TEST(DesignModeOffTest, SwitchedOffTheFormPaintsAsOneThatNeverHadAnEditor) {
  // Without the focus anywhere, and with the first field holding it.
  std::vector<std::uint32_t> FreshShots[2];
  for (const bool Focused : {false, true}) {
    TTestScreen Screen;
    TDialog D;
    D.Build(Screen, false);
    if (Focused) D.Edit1->SetFocus();
    Screen.Process();
    FreshShots[Focused] = Screen.Snapshot();
  }
  enum TEnd { AfterGestures, MidDrag, EditorDestroyed, HandleDestroyed };
  struct TCase {
    const char* Name;
    TEnd End;
    bool Focused;
  };
  for (const TCase& C : {TCase{"after a band, Escape and the menu", AfterGestures, false},
                         TCase{"after a band, Escape and the menu, a field focused", AfterGestures, true},
                         TCase{"in the middle of a drag", MidDrag, false},
                         TCase{"the editor destroyed while on, a control selected", EditorDestroyed, false},
                         TCase{"the editor destroyed while on, a field focused", EditorDestroyed, true},
                         TCase{"its handle destroyed while on", HandleDestroyed, true}}) {
    SCOPED_TRACE(C.Name);
    TTestScreen Screen;
    TDialog D;
    D.Build(Screen, true);
    if (C.Focused) D.Edit1->SetFocus();
    const std::vector<std::uint32_t>& Fresh = FreshShots[C.Focused];
    D.Editor->Handle().SetGridX(8);
    D.Editor->Handle().SetGridY(8);
    D.Editor->SetActive(true);
    Screen.Process();
    ASSERT_GT(test::DiffCount(Screen.Snapshot(), Fresh), 500) << "the grid is on";
    const TPoint O = D.Panel1->SurfaceOrigin();
    const TPoint P{O.X + D.Edit2->Left() + 20, O.Y + D.Edit2->Top() + 10};
    if (C.End == EditorDestroyed || C.End == HandleDestroyed) {
      Screen.Click(P.X, P.Y);
      if (C.End == EditorDestroyed)
        delete D.Editor;
      else
        delete &D.Editor->Handle();
      Screen.Process();
      // The form paints on: no layer of a destroyed editor is left to call.
      D.Form->Repaint();
    } else if (C.End == MidDrag) {
      Screen.MoveTo(P.X, P.Y);
      Screen.Press();
      Screen.MoveTo(P.X + 30, P.Y + 20);
      Screen.MoveTo(P.X + 60, P.Y + 40);  // the ghost is on the dots
      D.Editor->SetActive(false);
      Screen.Process();
      Screen.Release();
      EXPECT_EQ(D.Edit2->Left(), 10) << "the drag was cancelled";
    } else {
      Screen.Click(P.X, P.Y);
      Screen.Drag({230, 150}, {350, 190});  // a band over the form's bare area
      Screen.Key(VK_ESCAPE);
      Screen.Click(P.X, P.Y, TMouseButton::mbRight);
      ASSERT_TRUE(D.Editor->Menu().IsOpen());
      Screen.Key(VK_ESCAPE);
      D.Editor->SetActive(false);
    }
    Screen.Process();
    EXPECT_EQ(test::DiffCount(Screen.Snapshot(), Fresh), 0);
  }
}

TEST_F(DesignModeTest, DragsAndRepaintsUnderTheGhostLeaveNoDebris) {
  SetGrid(8, 8);
  D.Editor->SetActive(true);
  Screen.Process();
  const TPoint P = Centre(D.Edit2);
  Screen.MoveTo(P.X, P.Y);
  Screen.Press();
  for (int I = 1; I <= 6; ++I) {
    Screen.MoveTo(P.X + 9 * I, P.Y + 5 * I);
    // The whole form painted again while the ghost is on the screen, twice.
    if (I == 3) D.Editor->SetShowGrid(false);
    if (I == 4) D.Editor->SetShowGrid(true);
  }
  Screen.Release();
  Screen.Process();
  EXPECT_NE(D.Edit2->Left(), 10) << "it moved";
  const std::vector<std::uint32_t> Shown = Screen.Snapshot();
  D.Form->Repaint();
  EXPECT_EQ(test::DiffCount(Screen.Snapshot(), Shown), 0) << "what a fresh paint shows";
}

TEST_F(DesignModeTest, AGridChangedWhileEditingIsRepaintedEverywhere) {
  const std::vector<std::uint32_t> Before = Screen.Snapshot();
  SetGrid(8, 8);
  D.Editor->SetActive(true);
  Screen.Process();
  SetGrid(16, 12);
  Screen.Process();
  CheckDots(Before, 16, 12);
  D.Editor->Handle().SetSnapToGrid(false);  // grid 1: the border instead
  Screen.Process();
  EXPECT_NE(Screen.Pixel(0, 201), FromPixel(At(Before, 0, 201)));
  EXPECT_EQ(Screen.Pixel(8, 200), FromPixel(At(Before, 8, 200))) << "no dot left";
}

// A container far larger than the window, reaching far to the left and up: its dots
// keep to its own origin on the part that shows.
TEST_F(DesignModeTest, AHugeContainerOffTheWindowKeepsItsGridToItsOrigin) {
  SetGrid(8, 8);
  D.Panel1->SetBounds(-2000000003, -1000000005, 2000000203, 1000000205);
  D.Edit2->SetBounds(2000000010, 1000000010, 100, 24);  // on the screen at (7, 5)
  D.Panel2->Hide();
  Screen.Process();
  const std::vector<std::uint32_t> Before = Screen.Snapshot();
  D.Editor->SetActive(true);
  Screen.Process();
  const TPoint O = D.Panel1->SurfaceOrigin();
  ASSERT_EQ(O, (TPoint{-2000000003, -1000000005}));
  const std::vector<std::uint32_t> After = Screen.Snapshot();
  int Dots = 0;
  for (int Y = 0; Y < 200; ++Y)
    for (int X = 0; X < 200; ++X) {
      if (At(Before, X, Y) == At(After, X, Y)) continue;
      ++Dots;
      EXPECT_EQ((std::int64_t{X} - O.X) % 8, 0) << X << "," << Y;
      EXPECT_EQ((std::int64_t{Y} - O.Y) % 8, 0) << X << "," << Y;
    }
  EXPECT_GT(Dots, 300);
}

// ---------------------------------------------------------------- Escape

TEST_F(DesignModeTest, EscapeAtRestClimbsToTheContainerThenClears) {
  struct TCase {
    const char* Name;
    std::vector<TControl*> Picked;
    std::vector<std::vector<TControl*>> AfterEachEscape;
  };
  const std::vector<TCase> Cases = {
      {"a field in a panel", {D.Edit2}, {{D.Panel1}, {}}},
      {"a button two panels deep", {D.Button2}, {{D.Panel2}, {D.Panel1}, {}}},
      {"two of the form's own", {D.Label1, D.Button1}, {{}, {}}},
  };
  D.Editor->SetActive(true);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (std::size_t I = 0; I < C.Picked.size(); ++I) {
      if (I > 0) Screen.Hold(ssShift, true);
      Screen.ClickCentre(C.Picked[I]);
      Screen.Hold(ssShift, false);
    }
    ASSERT_EQ(Selected(), C.Picked);
    int Changes = 0;
    D.Editor->OnSelectionChanged = [&Changes](TObject*) { ++Changes; };
    for (const std::vector<TControl*>& Expected : C.AfterEachEscape) {
      Screen.Key(VK_ESCAPE);
      EXPECT_EQ(Selected(), Expected);
    }
    EXPECT_EQ(Changes, static_cast<int>(C.Picked.size() == 1 ? C.AfterEachEscape.size() : 1));
    D.Editor->OnSelectionChanged = nullptr;
  }
}

TEST_F(DesignModeTest, EscapeDuringADragOrABandOnlyEndsIt) {
  D.Editor->SetActive(true);
  Screen.ClickCentre(D.Edit2);
  // A drag: cancelled, the selection kept, even with a second Escape while held.
  const TPoint P = Centre(D.Edit2);
  Screen.MoveTo(P.X, P.Y);
  Screen.Press();
  Screen.MoveTo(P.X + 30, P.Y + 20);
  Screen.Key(VK_ESCAPE);
  Screen.Key(VK_ESCAPE);
  Screen.Release();
  EXPECT_EQ(D.Edit2->Left(), 10);
  EXPECT_EQ(Selected(), std::vector<TControl*>{D.Edit2});
  // A band on the form: the outline goes, nothing else.
  Screen.MoveTo(230, 150);
  Screen.Press();
  Screen.MoveTo(300, 190);
  Screen.Key(VK_ESCAPE);
  Screen.Release();
  EXPECT_EQ(Selected(), std::vector<TControl*>{D.Edit2});
  // At rest again: up to the panel.
  Screen.Key(VK_ESCAPE);
  EXPECT_EQ(Selected(), std::vector<TControl*>{D.Panel1});
}

// ---------------------------------------------------------------- the menu

class DesignMenuTest : public DesignModeTest {
 protected:
  // Opens the editor's menu on the selection and clicks the row of Item.
  void ChooseFromMenu(const TMenuItem& Item) {
    Screen.ClickCentre(Selected().front(), TMouseButton::mbRight);
    ASSERT_TRUE(D.Editor->Menu().IsOpen());
    const TRect M = WindowSystem().TopOverlay()->Bounds();
    const auto& Items = D.Editor->Menu().Items();
    const int Rows = static_cast<int>(Items.size());
    const int Index = static_cast<int>(std::find(Items.begin(), Items.end(), &Item) - Items.begin());
    const int RowHeight = (M.Height() - 6) / Rows;
    Screen.Click(M.Left + M.Width() / 2, M.Top + 3 + Index * RowHeight + RowHeight / 2);
  }
  std::vector<TControl*> Order(const TWinControl* Parent) const {
    std::vector<TControl*> Out;
    for (int I = 0; I < Parent->ControlCount(); ++I)
      if (Parent->Controls(I) != &D.Editor->Handle()) Out.push_back(Parent->Controls(I));
    return Out;
  }
};

TEST_F(DesignMenuTest, TheRestackingItemsStandBetweenSizeAndSnap) {
  std::vector<std::string> Captions;
  for (const TMenuItem* Item : D.Editor->Menu().Items()) Captions.push_back(Item->Caption());
  EXPECT_EQ(Captions, (std::vector<std::string>{"Align", "Size", "Bring to front", "Send to back", "Snap to controls",
                                                "Show size", "Reset layout"}));
  EXPECT_EQ(D.Editor->BringToFrontItem().Caption(), "Bring to front");
  EXPECT_EQ(D.Editor->SendToBackItem().Caption(), "Send to back");
}

TEST_F(DesignMenuTest, BringToFrontAndSendToBackAreOneUndoableStepEach) {
  struct TCase {
    const char* Name;
    TControl* Picked;
    bool Front;
    std::vector<TControl*> After;
  };
  D.Editor->SetActive(true);
  const std::vector<TControl*> Original = Order(D.Panel1);
  ASSERT_EQ(Original, (std::vector<TControl*>{D.Edit2, D.Panel2}));
  const TCase Cases[] = {
      {"the field to the front", D.Edit2, true, {D.Panel2, D.Edit2}},
      {"the panel to the back", D.Panel2, false, {D.Panel2, D.Edit2}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Screen.ClickCentre(C.Picked);
    int Changes = 0;
    D.Editor->OnLayoutChanged = [&Changes](TObject*) { ++Changes; };
    const std::size_t Steps = D.Editor->History().UndoCount();
    ChooseFromMenu(C.Front ? D.Editor->BringToFrontItem() : D.Editor->SendToBackItem());
    EXPECT_FALSE(D.Editor->Menu().IsOpen());
    EXPECT_EQ(Order(D.Panel1), C.After);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(D.Editor->History().UndoCount(), Steps + 1);
    Screen.Chord(ssCtrl, handles::VK_Z);
    EXPECT_EQ(Order(D.Panel1), Original);
    Screen.Chord(ssCtrl, handles::VK_Y);
    EXPECT_EQ(Order(D.Panel1), C.After);
    Screen.Chord(ssCtrl, handles::VK_Z);
    D.Editor->OnLayoutChanged = nullptr;
  }
}

TEST_F(DesignMenuTest, GreyedWithNothingSelectedOrLocked) {
  D.Editor->SetActive(true);
  // Nothing selected: a host opening the menu itself.
  const TPoint O = WindowSystem().ScreenOrigin();
  D.Editor->Menu().Popup(O.X + 20, O.Y + 20);
  ASSERT_TRUE(D.Editor->Menu().IsOpen());
  EXPECT_FALSE(D.Editor->BringToFrontItem().Enabled());
  EXPECT_FALSE(D.Editor->SendToBackItem().Enabled());
  Screen.Key(VK_ESCAPE);

  Screen.ClickCentre(D.Edit2);
  D.Editor->Handle().SetLocked(true);
  const std::vector<TControl*> Before = Order(D.Panel1);
  ChooseFromMenu(D.Editor->BringToFrontItem());
  EXPECT_TRUE(D.Editor->Menu().IsOpen()) << "a greyed item leaves the menu open";
  EXPECT_FALSE(D.Editor->BringToFrontItem().Enabled());
  EXPECT_FALSE(D.Editor->SendToBackItem().Enabled());
  EXPECT_EQ(Order(D.Panel1), Before);
  Screen.Key(VK_ESCAPE);

  D.Editor->Handle().SetLocked(false);
  Screen.ClickCentre(D.Edit2, TMouseButton::mbRight);
  EXPECT_TRUE(D.Editor->BringToFrontItem().Enabled());
  EXPECT_TRUE(D.Editor->SendToBackItem().Enabled());
  Screen.Key(VK_ESCAPE);
}

// On the small dialog a submenu opened from the menu near its right edge does not
// cover the menu beyond its last quarter (or takes its place, with a way back).
TEST_F(DesignMenuTest, ItsSubmenusLeaveTheMenuInSightOnASmallWindow) {
  D.Editor->SetActive(true);
  for (TControl* C : {static_cast<TControl*>(D.Button1), static_cast<TControl*>(D.Label1)}) {
    SCOPED_TRACE(C->Name());
    Screen.ClickCentre(C);
    Screen.ClickCentre(C, TMouseButton::mbRight);
    ASSERT_TRUE(D.Editor->Menu().IsOpen());
    const TRect M = WindowSystem().TopOverlay()->Bounds();
    const int RowHeight = (M.Height() - 6) / D.Editor->Menu().Count();
    for (int Row : {0, 1}) {  // Align, Size
      Screen.Click(M.Left + M.Width() / 2, M.Top + 3 + Row * RowHeight + RowHeight / 2);
      ASSERT_NE(WindowSystem().TopOverlay()->Bounds(), M) << "it opened";
      const TRect S = WindowSystem().TopOverlay()->Bounds();
      EXPECT_LE(S.Intersect(M).Width(), M.Width() / 4);
      EXPECT_TRUE(PtInRect(Screen.Surface().BoundsRect(), {S.Right - 1, S.Bottom - 1}));
    }
    Screen.Key(VK_ESCAPE);
    Screen.Key(VK_ESCAPE);
    EXPECT_FALSE(D.Editor->Menu().IsOpen());
  }
}

}  // namespace
