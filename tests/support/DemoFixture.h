// The demo's main form, built as the program builds it (registrations, CreateForm, the
// create handler), shown on the headless screen, with the pointer gestures its tests
// share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "toolkit/window/Platform.h"
#include "TestScreen.h"
#include "demo/Unit1.h"
#include "toolkit/window/WindowSystem.h"

namespace demo::test {

using namespace tk;

class DemoTest : public ::testing::Test {
 protected:
  DemoTest() {
    RegisterDemoClasses();
    Form = &Screen.CreateForm<TForm1>();
  }

  // The main form client point of client point (X, Y) of C.
  static TPoint At(const TControl* C, int X, int Y) {
    const TPoint O = C->SurfaceOrigin();
    return {O.X + X, O.Y + Y};
  }

  // A press on C at its client point (X, Y) and the release there, then the pointer
  // nudged with the button up, as a user does between two actions (the handle lets
  // go of the pointer on such a move).
  void ClickOn(const TControl* C, int X = 4, int Y = 4, TMouseButton Button = TMouseButton::mbLeft) {
    ClickAt(At(C, X, Y), Button);
  }
  void ClickAt(TPoint P, TMouseButton Button = TMouseButton::mbLeft) {
    Screen.PressAt(P.X, P.Y, Button);
    Screen.Release(Button);
    Screen.MoveTo(P.X + 1, P.Y);
  }
  void ShiftClickOn(const TControl* C, int X = 4, int Y = 4) {
    Screen.Hold(ssShift, true);
    ClickOn(C, X, Y);
    Screen.Hold(ssShift, false);
  }
  // A band on the bare form: press at From, a few moves, release at To.
  void Band(TPoint From, TPoint To, TMouseButton Button = TMouseButton::mbLeft) {
    Screen.Drag(From, To, 3, Button);
  }

  // Presses on C, drags by (DX, DY) in a few moves and releases, as a user moves it.
  void DragControl(const TControl* C, int DX, int DY) {
    const TPoint From = At(C, 4, 4);
    Screen.PressAt(From.X, From.Y);
    Screen.MoveTo(From.X + DX / 2, From.Y + DY / 2);
    Screen.MoveTo(From.X + DX, From.Y + DY);
    Screen.Release();
    Screen.MoveTo(From.X + DX + 1, From.Y + DY);
  }

  // What is on the screen is what a full repaint draws: no ghost, band or pressed look
  // left behind.
  void ExpectScreenIsAFreshRepaint() {
    const std::vector<std::uint32_t> Now = Screen.Snapshot();
    WindowSystem().Invalidate(Screen.Surface().BoundsRect());
    WindowSystem().PaintDamage();
    EXPECT_EQ(tk::test::DiffCount(Now, Screen.Snapshot()), 0);
  }

  std::vector<TControl*> Selection() const { return Form->StretchHandle1->AttachedControls(); }
  bool Locked() const { return Form->StretchHandle1->Locked(); }

  tk::test::TTestScreen Screen;
  TForm1* Form = nullptr;
};

}  // namespace demo::test
