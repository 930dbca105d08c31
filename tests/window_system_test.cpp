// The window system belongs to the application: none without one, a fresh one for
// each; the shown cursor and the modifier state each have one source.
//
// Sections: the window system owned by the application, paint generations, the one
// authority for the cursor, the modifier state.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/window/Controls.h"
#include "toolkit/window/Forms.h"
#include "toolkit/window/Platform.h"
#include "TestScreen.h"

using namespace tk;
using tk::test::TTestScreen;

namespace {

class TBox : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  void Paint() override {
    Canvas().Brush().SetColor(clRed);
    Canvas().FillRect(ClientRect());
  }
};

TBox& MakeBox(TForm& Form, TRect B, TCursor Cursor) {
  auto* Box = new TBox(&Form);
  Box->SetBounds(B.Left, B.Top, B.Width(), B.Height());
  Box->SetParent(&Form);
  Box->SetTabStop(true);
  Box->SetCursor(Cursor);
  return *Box;
}

TForm& MakeForm(TTestScreen& Screen) {
  auto& Form = Screen.CreateForm<TForm>();
  Form.SetBounds(0, 0, 300 + 16, 200 + 39);
  Screen.Process();
  return Form;
}

TEST(WindowSystemOwnership, WithoutAnApplicationThereIsNoneAndAskingIsAnError) {
  EXPECT_EQ(CurrentWindowSystem(), nullptr);
  EXPECT_THROW(WindowSystem(), std::logic_error);
  // The platform services answer as for a window that does not exist.
  EXPECT_EQ(ReleaseDC(NullWindow, nullptr), 0);
  THeadlessBackend Backend;
  {
    TApplication App(Backend);
    EXPECT_EQ(&WindowSystem(), &App.WindowSystem());
  }
  EXPECT_THROW(WindowSystem(), std::logic_error);
}

TEST(WindowSystemOwnership, TheApplicationsWindowSystemIsCurrentWhileItLives) {
  {
    TTestScreen Screen;
    ASSERT_NE(CurrentWindowSystem(), nullptr);
    EXPECT_EQ(&WindowSystem(), &Screen.App().WindowSystem());
    // A second application alongside would split the windows between two systems.
    THeadlessBackend Other;
    EXPECT_THROW(TApplication Second(Other), std::logic_error);
    EXPECT_EQ(&WindowSystem(), &Screen.App().WindowSystem());
  }
  EXPECT_EQ(CurrentWindowSystem(), nullptr);
}

TEST(WindowSystemOwnership, ASecondApplicationSeesNothingTheFirstLeftBehind) {
  HDC LeftOpen = nullptr;
  {
    TTestScreen First;
    TForm& Form = MakeForm(First);
    TBox& Box = MakeBox(Form, TRect::FromBounds(10, 10, 100, 100), crArrow);
    MakeBox(Form, TRect::FromBounds(150, 10, 250, 100), crIBeam);
    First.Process();
    First.Hold(ssShift, true);
    First.MoveTo(20, 20);
    First.Press();  // held: the box has the capture, the button is down
    Box.SetFocus();
    LeftOpen = GetDC(NullWindow);
    First.App().ShowException("left open");  // the box lets the pointer go ...
    WindowSystem().SetCapture(&Box);          // ... and takes it back
    First.SetAutoProcess(false);
    Box.Invalidate();  // damage never painted
    TWindowSystem& WS = WindowSystem();
    ASSERT_EQ(WS.Capture(), &Box);
    ASSERT_EQ(WS.Focus(), &Box);
    ASSERT_TRUE(WS.HasDamage());
    ASSERT_TRUE(WS.HasOverlay());
    ASSERT_LT(WS.GetKeyState(VK_SHIFT), 0);
    ASSERT_LT(WS.GetKeyState(VK_LBUTTON), 0);
    ASSERT_EQ(WS.ShiftState(), ssShift | ssLeft);
    ASSERT_EQ(WS.CurrentCursor(), crArrow);
    ASSERT_GT(WS.PaintCount(), 0);
  }
  TTestScreen Second;
  TWindowSystem& WS = WindowSystem();
  EXPECT_EQ(WS.TopLevel(), nullptr);
  EXPECT_EQ(WS.Capture(), nullptr);
  EXPECT_EQ(WS.Focus(), nullptr);
  EXPECT_FALSE(WS.HasDamage());
  EXPECT_FALSE(WS.HasOverlay());
  EXPECT_EQ(WS.GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(WS.GetKeyState(VK_LBUTTON), 0);
  EXPECT_EQ(WS.ShiftState(), TShiftState());
  EXPECT_EQ(WS.CurrentCursor(), crDefault);
  EXPECT_EQ(WS.PointerPos(), (TPoint{-1, -1}));
  EXPECT_EQ(WS.PaintCount(), 0);
  // The first one's device context drew on a screen that is gone.
  EXPECT_FALSE(DrawFocusRect(LeftOpen, {0, 0, 5, 5}));
  EXPECT_EQ(ReleaseDC(NullWindow, LeftOpen), 0);

  // And it works as the first did: a press captures, the cursor follows the pointer.
  TForm& Form = MakeForm(Second);
  TBox& Box = MakeBox(Form, TRect::FromBounds(10, 10, 100, 100), crSizeNESW);
  Second.MoveTo(20, 20);
  EXPECT_EQ(Second.Cursor(), crSizeNESW);
  Second.Press();
  EXPECT_EQ(WS.Capture(), &Box);
  Second.Release();
}

// A backend that lends the screen pixels of its own, as a real window does.
class TLendingBackend : public THeadlessBackend {
 public:
  bool LendPixels(TSurface& Surface, int Width, int Height) override {
    Pixels.assign(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), 0);
    Surface.Borrow(Pixels.data(), Width, Height);
    LentTo = &Surface;
    return true;
  }
  void ReclaimPixels(TSurface& Surface) override {
    if (&Surface != LentTo) return;
    Surface.Unborrow();
    LentTo = nullptr;
  }
  std::vector<std::uint32_t> Pixels;
  TSurface* LentTo = nullptr;
};

TEST(WindowSystemOwnership, TheBackendForgetsTheScreenWhenTheApplicationEnds) {
  // The backend outlives the application (it is made first): it must not keep a
  // pointer to the screen of a window system that is gone.
  TLendingBackend Backend;
  {
    TApplication App(Backend);
    TForm* Form = nullptr;
    App.CreateForm(Form);
    Form->ShowForm();
    App.ProcessMessages();
    ASSERT_EQ(Backend.LentTo, &App.WindowSystem().Screen());
    ASSERT_TRUE(App.WindowSystem().Screen().Borrowed());
  }
  EXPECT_EQ(Backend.LentTo, nullptr);
}

// A backend that lends its pixels and counts what the screen held each time it took
// them back: a picture copied out of the window at that moment is work for nothing
// when the screen is going away.
class TCountingLender : public TLendingBackend {
 public:
  void ReclaimPixels(TSurface& Surface) override {
    if (&Surface != LentTo) return;
    TLendingBackend::ReclaimPixels(Surface);
    KeptPixels.push_back(Surface.Snapshot().size());
  }
  std::vector<std::size_t> KeptPixels;
};

TEST(WindowSystemOwnership, TheScreenKeepsItsPictureWhenTheBackendChangesButNotAtTheEnd) {
  TCountingLender Backend;
  {
    TApplication App(Backend);
    TForm* Form = nullptr;
    App.CreateForm(Form);
    Form->SetBounds(0, 0, 300 + 16, 200 + 39);
    Form->ShowForm();
    App.ProcessMessages();
    TSurface& Screen = App.WindowSystem().Screen();
    const auto Before = Screen.Snapshot();
    // Running on without a backend: the picture stays, in pixels of the screen's own.
    App.WindowSystem().SetBackend(nullptr);
    ASSERT_EQ(Backend.KeptPixels, (std::vector<std::size_t>{300u * 200u}));
    EXPECT_FALSE(Screen.Borrowed());
    EXPECT_EQ(Screen.Snapshot(), Before);
    App.WindowSystem().SetBackend(&Backend);
    App.WindowSystem().Invalidate(Screen.BoundsRect());
    Form->SetBounds(0, 0, 301 + 16, 200 + 39);  // the window's pixels are lent again
    App.ProcessMessages();
    ASSERT_TRUE(Screen.Borrowed());
  }
  // At the end nothing is copied out of the window: the screen goes with it.
  ASSERT_EQ(Backend.KeptPixels.size(), 2u);
  EXPECT_EQ(Backend.KeptPixels[1], 0u);
  EXPECT_EQ(Backend.LentTo, nullptr);
}

// A box whose paint asks to be painted again, as a careless animation would.
class TRestlessBox : public TBox {
 public:
  using TBox::TBox;
  int Paints = 0;

 protected:
  void Paint() override {
    TBox::Paint();
    // Bounded, so that painting without end shows as a count rather than a hang.
    if (++Paints < 1000) Invalidate();
  }
};

TEST(PaintGenerations, APaintThatInvalidatesPaintsOncePerPassAndInputStillArrives) {
  TTestScreen Screen;
  TForm& Form = MakeForm(Screen);
  auto* Box = new TRestlessBox(&Form);
  Box->SetBounds(10, 10, 50, 50);
  Box->SetParent(&Form);
  std::vector<std::uint16_t> Keys;
  Form.OnKeyDown = [&](TObject*, std::uint16_t& Key, TShiftState) { Keys.push_back(Key); };
  Screen.Process();
  const int First = Box->Paints;
  ASSERT_GE(First, 1);
  EXPECT_LE(First, 2);  // the form's first paint, and at most the box's own first pass
  EXPECT_TRUE(WindowSystem().HasDamage());  // the box's new damage waits: nothing lost
  Screen.SetAutoProcess(false);
  for (int Pass = 1; Pass <= 3; ++Pass) {
    Screen.KeyDown('A');  // input is read between the passes
    Screen.Process();
    EXPECT_EQ(Keys.size(), static_cast<std::size_t>(Pass));
    EXPECT_EQ(Box->Paints, First + Pass);
    Screen.KeyUp('A');  // read with the next pass
  }
  // Update brings the screen up to date the same way: one generation, then back.
  const int BeforeUpdate = Box->Paints;
  Box->Update();
  EXPECT_EQ(Box->Paints, BeforeUpdate + 1);
  EXPECT_TRUE(WindowSystem().HasDamage());
}

class CursorAuthority : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = &MakeForm(Screen);
    Left = &MakeBox(*Form, TRect::FromBounds(10, 10, 100, 100), crArrow);
    Right = &MakeBox(*Form, TRect::FromBounds(150, 10, 250, 100), crIBeam);
    Screen.Process();
  }
  TTestScreen Screen;
  TForm* Form = nullptr;
  TBox* Left = nullptr;
  TBox* Right = nullptr;
};

TEST_F(CursorAuthority, HoverDecidesWithoutCaptureAndCaptureDecidesWithIt) {
  Screen.MoveTo(200, 50);
  EXPECT_EQ(Screen.Cursor(), crIBeam);
  Right->SetCursor(crDrag);  // the control under the pointer changes: shown at once
  EXPECT_EQ(Screen.Cursor(), crDrag);
  Left->SetCursor(crSizeNS);  // one elsewhere: nothing changes
  EXPECT_EQ(Screen.Cursor(), crDrag);

  Screen.MoveTo(20, 20);
  Screen.Press();  // the left box holds the capture now
  EXPECT_EQ(Screen.Cursor(), crSizeNS);
  Screen.MoveTo(200, 50);  // over the right box, but the capture decides
  EXPECT_EQ(Screen.Cursor(), crSizeNS);
  Right->SetCursor(crIBeam);
  EXPECT_EQ(Screen.Cursor(), crSizeNS);
  Left->SetCursor(crSizeWE);  // the capture's own change shows at once
  EXPECT_EQ(Screen.Cursor(), crSizeWE);
  Screen.Release();
  Screen.MoveTo(201, 50);  // released: hover decides again
  EXPECT_EQ(Screen.Cursor(), crIBeam);
}

TEST_F(CursorAuthority, ReleasingTheCaptureShowsWhatLiesUnderThePointerAtOnce) {
  Screen.MoveTo(20, 20);
  Screen.Press();  // the left box (crArrow) holds the capture
  Screen.MoveTo(200, 50);
  ASSERT_EQ(Screen.Cursor(), crArrow);
  Screen.Release();  // no move after it
  EXPECT_EQ(Screen.Cursor(), crIBeam);
  EXPECT_EQ(Screen.Backend().Cursor(), crIBeam);
  // Released by the program rather than by the button: the same.
  Screen.MoveTo(20, 20);
  WindowSystem().SetCapture(Left);
  Screen.MoveTo(200, 50);
  ASSERT_EQ(Screen.Cursor(), crArrow);
  ReleaseCapture();
  EXPECT_EQ(Screen.Cursor(), crIBeam);
}

TEST_F(CursorAuthority, ThePlatformsSetCursorShowsOneUntilTheNextPointerMove) {
  Screen.MoveTo(20, 20);
  const HCURSOR Previous = SetCursor(tk::Screen->Cursors(crNoDrop));
  EXPECT_EQ(Previous.Id, crArrow);
  EXPECT_EQ(Screen.Cursor(), crNoDrop);
  EXPECT_EQ(Screen.Backend().Cursor(), crNoDrop);
  Screen.MoveTo(21, 20);
  EXPECT_EQ(Screen.Cursor(), crArrow);
  EXPECT_EQ(Screen.Backend().Cursor(), crArrow);
}

// What each handler of one event is told about the modifiers and buttons.
struct TShiftCase {
  const char* Name;
  std::vector<TShiftFlag> Held;  // modifiers held before the event
  bool ButtonDown;               // left button held
  TShiftState Expected;
};

class ModifierState : public ::testing::TestWithParam<TShiftCase> {};

TEST_P(ModifierState, MouseAndKeyHandlersAndTheMessageWordAgree) {
  const TShiftCase& C = GetParam();
  TTestScreen Screen;
  TForm& Form = MakeForm(Screen);
  TBox& Box = MakeBox(Form, TRect::FromBounds(10, 10, 100, 100), crDefault);
  std::vector<TShiftState> Moves, Keys;
  Box.OnMouseMove = [&](TObject*, TShiftState S, int, int) { Moves.push_back(S); };
  Box.OnKeyDown = [&](TObject*, std::uint16_t& Key, TShiftState S) {
    if (Key == 'A') Keys.push_back(S);
  };
  Box.SetFocus();
  Screen.MoveTo(20, 20);
  for (TShiftFlag F : C.Held) Screen.Hold(F, true);
  if (C.ButtonDown) Screen.Press();
  Moves.clear();
  Screen.MoveTo(30, 30);
  Screen.Key('A');
  ASSERT_EQ(Moves.size(), 1u);
  ASSERT_EQ(Keys.size(), 1u);
  EXPECT_EQ(Moves[0], C.Expected);
  EXPECT_EQ(Keys[0], C.Expected);
  EXPECT_EQ(WindowSystem().ShiftState(), C.Expected);
  EXPECT_EQ(WindowSystem().MouseKeyFlags(), MouseKeyFlagsOf(C.Expected));
  for (TShiftFlag F : {ssShift, ssCtrl, ssAlt}) {
    const std::uint16_t Vk = F == ssShift ? VK_SHIFT : F == ssCtrl ? VK_CONTROL : VK_MENU;
    EXPECT_EQ(GetKeyState(Vk) < 0, C.Expected.Contains(F)) << static_cast<int>(F);
  }
  if (C.ButtonDown) Screen.Release();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModifierState,
    ::testing::Values(TShiftCase{"None", {}, false, TShiftState()},
                      TShiftCase{"Shift", {ssShift}, false, TShiftState(ssShift)},
                      TShiftCase{"CtrlAlt", {ssCtrl, ssAlt}, false, ssCtrl | ssAlt},
                      TShiftCase{"AltWithButton", {ssAlt}, true, ssAlt | ssLeft},
                      TShiftCase{"AllWithButton", {ssShift, ssCtrl, ssAlt}, true,
                                 TShiftState(ssShift) | ssCtrl | ssAlt | ssLeft}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
