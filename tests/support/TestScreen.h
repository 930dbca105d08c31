// The test's user: owns a headless backend and an application, posts raw input the
// way a person would produce it (through the same routing as real input), lets the
// application process it, and reads the screen back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/window/Forms.h"
#include "backends/headless/HeadlessBackend.h"
#include "toolkit/window/WindowSystem.h"

namespace tk::test {

class TTestScreen {
 public:
  // A screen of Scale device pixels per logical pixel.
  explicit TTestScreen(double Scale = 1);
  ~TTestScreen();

  TApplication& App() { return *FApp; }
  THeadlessBackend& Backend() { return FBackend; }

  // Creates, constructs and shows a form as the application's main form.
  template <class T>
  T& CreateForm() {
    T* Form = nullptr;
    FApp->CreateForm(Form);
    Form->ShowForm();
    Process();
    return *Form;
  }

  // Input, in the main form's client coordinates (logical pixels: the pointer goes to
  // the first device pixel of the logical one). Each call posts the event and, when
  // AutoProcess is on (the default), processes the queue at once.
  void MoveTo(int X, int Y);
  // The pointer to a device pixel of the screen, as a HiDPI pointer reports it.
  void MoveToDevice(int X, int Y);
  void Press(TMouseButton Button = TMouseButton::mbLeft);
  void Release(TMouseButton Button = TMouseButton::mbLeft);
  void PressAt(int X, int Y, TMouseButton Button = TMouseButton::mbLeft);
  void ReleaseAt(int X, int Y, TMouseButton Button = TMouseButton::mbLeft);
  void Click(int X, int Y, TMouseButton Button = TMouseButton::mbLeft);
  // Press at From, move in Steps equal steps to To, release there.
  void Drag(TPoint From, TPoint To, int Steps = 4, TMouseButton Button = TMouseButton::mbLeft);
  void KeyDown(std::uint16_t Key);
  void KeyUp(std::uint16_t Key);
  // Down and up; modifiers as currently held.
  void Key(std::uint16_t Key);
  // Tab, or Shift+Tab: the focus to the next (previous) tab stop.
  void Tab(bool Backward = false);
  // The pointer moved to the middle of C, then a click there.
  void ClickCentre(const TControl* C, TMouseButton Button = TMouseButton::mbLeft);
  // UTF-8 text, typed one character (code point) at a time.
  void Type(const std::string& Text);
  void FocusLost();
  void CloseRequest();
  // The user sizes the window: its client area becomes Width x Height.
  void ResizeWindow(int Width, int Height);
  // Shift/Ctrl/Alt held for the following events.
  void Hold(TShiftFlag Modifier, bool Down);
  // One key press with the given modifiers held around it, as the user types it.
  void Chord(TShiftState Modifiers, std::uint16_t Key);
  void SetAutoProcess(bool Value) { FAutoProcess = Value; }
  // Lets time pass before the next event (input is stamped with the backend's clock,
  // which otherwise stands still).
  void Wait(std::uint32_t Milliseconds) { FBackend.AdvanceClock(Milliseconds); }
  void Process();

  // Reading back.
  TSurface& Surface() { return WindowSystem().Screen(); }
  // A device pixel.
  TColor Pixel(int X, int Y) { return Surface().PixelColor(X, Y); }
  // The pixel at client point (X, Y) of C.
  TColor Pixel(const TControl* C, int X, int Y);
  std::vector<std::uint32_t> Snapshot() { return Surface().Snapshot(); }
  TCursor Cursor() const { return WindowSystem().CurrentCursor(); }
  // Where the pointer is, in logical pixels.
  TPoint Pointer() const {
    return {ClampToInt(UnscalePixel(FPointer.X, FBackend.Scale())), ClampToInt(UnscalePixel(FPointer.Y, FBackend.Scale()))};
  }
  // Saves the screen as <artifact dir>/<Name>.png and returns the path.
  std::string SavePng(const std::string& Name);

 private:
  void Post(TInputEvent Event);

  THeadlessBackend FBackend;
  std::unique_ptr<TApplication> FApp;
  TPoint FPointer{0, 0};  // device pixels
  TShiftState FModifiers;
  bool FAutoProcess = true;
};

// Counts the pixels of a colour in a rectangle of the screen.
int CountPixels(const TSurface& Surface, const TRect& Area, TColor Color);
// Number of pixels that differ between two snapshots.
int DiffCount(const std::vector<std::uint32_t>& A, const std::vector<std::uint32_t>& B);

}  // namespace tk::test
