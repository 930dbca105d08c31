// Forms and the application object: a top-level window whose frame the platform
// draws, and the event loop that creates forms and runs until the main form closes.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "toolkit/window/Backend.h"
#include "toolkit/window/Controls.h"
#include "toolkit/window/WindowSystem.h"

namespace tk {

// The platform draws the frame: an 8-pixel border left, right and bottom and a
// 31-pixel caption above the client area.
constexpr int FormBorderWidth = 8;
constexpr int FormCaptionHeight = 31;

class TForm : public TCustomControl, public TTopLevelWindow {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  // Left/Top/Width/Height are the outer frame on screen; the client area is smaller.
  TRect ClientRect() const override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  TPoint SurfaceOrigin() const override { return {0, 0}; }
  bool IsTopLevel() const override { return true; }
  void SetClientSize(int AWidth, int AHeight);

  // Raises OnCreate; the application calls it once construction is complete.
  virtual void AfterConstruction();
  // Closes the form; closing the main form ends the application's loop.
  void Close();
  bool IsClosed() const { return FClosed; }
  // Shows the form on the screen surface. The keyboard has somewhere to go from the
  // start: unless a control of the form has the focus already, the active control
  // takes it, or else the first tab stop that can.
  void ShowForm();

  // What the window system asks of the window it shows.
  TWinControl& ClientWindow() override { return *this; }
  TPoint FrameInsets() const override;
  void CloseRequested() override { Close(); }
  void ClientResized(int AWidth, int AHeight) override { SetClientSize(AWidth, AHeight); }
  bool PreviewsKeys() const override { return FKeyPreview; }
  TInputFilter* InputFilter() const override { return FInputFilter; }
  // One filter at a time sees the form's input first (WindowSystem.h); none by
  // default. The filter must outlive its registration (set none before it goes).
  void SetInputFilter(TInputFilter* Value);
  TBackgroundLayer* BackgroundLayer() const override { return FBackgroundLayer; }
  // One layer at a time is drawn on the form and its windows (WindowSystem.h); none by
  // default. Setting or clearing it repaints the form. The layer must outlive its
  // registration (set none before it goes).
  void SetBackgroundLayer(TBackgroundLayer* Value);

  // Handlers by name, for the layout description's event bindings.
  const THandler* FindHandler(const std::string& AName) const;

  bool OldCreateOrder() const { return FOldCreateOrder; }
  void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }
  bool Scaled() const { return FScaled; }
  void SetScaled(bool Value) { FScaled = Value; }
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
  int TextHeight() const { return FTextHeight; }
  void SetTextHeight(int Value) { FTextHeight = Value; }
  // The control of this form that has the focus; while none has, the one named to
  // take it when the form is shown.
  TWinControl* ActiveControl() const;
  // Names the control that takes the focus when the form is shown, and gives it the
  // focus now if the form is showing. It must lie on this form.
  void SetActiveControl(TWinControl* Value);
  // When true, key presses reach the form's own key handling (KeyDown, OnKeyDown and
  // the others) before the focused control; a handler that zeroes the key keeps it
  // from the control.
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnClose;
  TNotifyEvent OnDestroy;

 protected:
  void RegisterHandler(const std::string& AName, THandler Handler);
  void TextChanged() override;
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::map<std::string, THandler> FHandlers;
  bool FOldCreateOrder = true;
  bool FScaled = true;
  int FPixelsPerInch = 96;
  int FTextHeight = 16;
  bool FClosed = false;
  TWinControl* FActiveControl = nullptr;
  bool FKeyPreview = false;
  TInputFilter* FInputFilter = nullptr;
  TBackgroundLayer* FBackgroundLayer = nullptr;
};

class TApplication : public TComponent {
 public:
  explicit TApplication(TBackend& Backend);
  ~TApplication() override;

  // Creates a form owned by the application; the first becomes the main form. The
  // reference is cleared again if construction fails.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = nullptr;
    try {
      T* Form = new T(this);
      Reference = Form;
      if (!FMainForm) FMainForm = Form;
      Form->AfterConstruction();
    } catch (...) {
      if (Reference && FMainForm == Reference) FMainForm = nullptr;
      delete Reference;
      Reference = nullptr;
      throw;
    }
  }

  TForm* MainForm() const { return FMainForm; }
  // Shows the main form and dispatches input until Terminate, or until the backend has
  // no input to wait for (headless: the queue ran dry; in a browser, which owns the
  // event loop: at once, after the first frame).
  void Run();
  // Dispatches every queued event, then paints the damage and presents the screen. A
  // host that owns the event loop calls it whenever input has arrived.
  void ProcessMessages();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  // Shows an exception that escaped a handler in a modal message box; the loop goes on.
  void ShowException(const std::string& Message);
  // Runs Action, turning an escaping exception into the message box.
  void Guard(const std::function<void()>& Action);
  // Main form closed: ends the loop.
  void MainFormClosed() { Terminate(); }
  // The window system this application owns; the current one while it lives.
  TWindowSystem& WindowSystem() { return *FWindowSystem; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ShowMainForm();
  void Idle();

  TBackend& FBackend;
  // Outlives the forms: their destruction unregisters their windows from it.
  std::unique_ptr<TWindowSystem> FWindowSystem;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  bool FShown = false;
};

// The application object of the running program (or of the test), if one exists.
extern TApplication* Application;

}  // namespace tk
