// A small form for the stretch-handle tests, laid out like the demo's: Label1, Shape1,
// Panel1 holding Edit1, Button1 and one hidden handle, on the headless screen. The
// form, the panel, the button and the label log the mouse messages they receive, so a
// test can see what a passed-on press delivered.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/window/Forms.h"
#include "handles/handle/Handles.h"
#include "toolkit/window/Platform.h"
#include "toolkit/controls/StdCtrls.h"
#include "HandleBounds.h"
#include "TestScreen.h"
#include "toolkit/window/WindowSystem.h"

namespace handles::test {

using namespace tk;

struct TLoggedMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  int X = 0;
  int Y = 0;
  friend bool operator==(const TLoggedMessage&, const TLoggedMessage&) = default;
};

inline std::ostream& operator<<(std::ostream& Os, const TLoggedMessage& M) {
  return Os << "{msg " << M.Msg << ", wparam " << M.WParam << ", (" << M.X << "," << M.Y << ")}";
}

// Any control class, logging the button messages that reach it.
template <class Base>
class TLogging : public Base {
 public:
  using Base::Base;
  std::vector<TLoggedMessage> Log;
  void WndProc(TMessage& M) override {
    if (M.Msg >= WM_LBUTTONDOWN && M.Msg <= WM_MBUTTONDBLCLK) {
      const TMouseInfo Info = MouseInfoOf(M);
      Log.push_back({M.Msg, M.WParam, Info.X, Info.Y});
    }
    Base::WndProc(M);
  }
};


class HandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = &Screen.CreateForm<TLogging<TForm>>();
    Form->SetClientSize(788, 437);
    Label1 = Place(new TLogging<TLabel>(Form), Form, 8, 128, 44, 16);
    Label1->SetCaption("Label1");
    Shape1 = Place(new TShape(Form), Form, 80, 224, 169, 41);
    Handle = new TStretchHandle(Form);
    Handle->SetParent(Form);
    Handle->SetBounds(8, 168, 24, 24);
    Handle->SetSnapToGrid(true);
    Panel1 = Place(new TLogging<TPanel>(Form), Form, 216, 88, 185, 113);
    Edit1 = Place(new TEdit(Form), Panel1, 16, 72, 121, 24);
    Button1 = Place(new TLogging<TButton>(Form), Form, 216, 24, 89, 33);
    Button1->SetCaption("Button1");
    Screen.Process();
  }

  template <class T>
  static T* Place(T* C, TWinControl* Parent, int L, int T_, int W, int H) {
    C->SetParent(Parent);
    C->SetBounds(L, T_, W, H);
    return C;
  }

  // What the demo's shared press handler does: a press selects the control pressed,
  // Shift adds it to the selection.
  void SelectOnPress(TControl* C) {
    C->OnMouseDown = [this](TObject* Sender, TMouseButton, TShiftState Shift, int, int) {
      if (!Shift.Contains(ssShift)) Handle->DetachAll();
      Handle->AttachControl(static_cast<TControl*>(Sender));
    };
  }

  // Handle client point -> main form client point (the handle lies in the form here).
  TPoint AtHandle(int X, int Y) const { return {Handle->Left() + X, Handle->Top() + Y}; }
  void HoverHandle(int X, int Y) {
    const TPoint P = AtHandle(X, Y);
    Screen.MoveTo(P.X, P.Y);
  }
  void PressHandle(int X, int Y) {
    HoverHandle(X, Y);
    Screen.Press();
  }

  // The screen shows no trace of earlier drawing when it equals a fresh paint of
  // everything.
  void ExpectScreenClean() {
    const std::vector<std::uint32_t> Now = Screen.Snapshot();
    WindowSystem().Invalidate(Screen.Surface().BoundsRect());
    Screen.Process();
    EXPECT_EQ(tk::test::DiffCount(Now, Screen.Snapshot()), 0);
  }

  void ClearLogs() {
    Form->Log.clear();
    Label1->Log.clear();
    Panel1->Log.clear();
    Button1->Log.clear();
  }

  tk::test::TTestScreen Screen;
  TLogging<TForm>* Form = nullptr;
  TLogging<TLabel>* Label1 = nullptr;
  TShape* Shape1 = nullptr;
  TStretchHandle* Handle = nullptr;
  TLogging<TPanel>* Panel1 = nullptr;
  TEdit* Edit1 = nullptr;
  TLogging<TButton>* Button1 = nullptr;
};

}  // namespace handles::test
