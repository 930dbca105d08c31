#include "toolkit/window/Forms.h"

#include "toolkit/window/MessageBox.h"
#include "toolkit/window/WindowSystem.h"

namespace tk {

TApplication* Application = nullptr;

namespace {

bool IsWithin(const TControl* C, const TControl* Ancestor) {
  for (; C; C = C->Parent())
    if (C == Ancestor) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* AOwner) : TCustomControl(AOwner) {
  // A form stays hidden until it is shown; the frame defaults give a usable window.
  SetVisible(false);
  TControl::SetBounds(200, 100, 640, 480);
  SetControlStyle(csCaptureMouse | csClickEvents | csDoubleClicks);
}

TForm::~TForm() {
  Destroying();
  if (OnDestroy) OnDestroy(this);
  // What the form owns goes first, in reverse creation order, while the form is whole.
  DestroyComponents();
  if (WindowSystem().TopLevel() == this) WindowSystem().SetTopLevel(nullptr);
}

void TForm::SetInputFilter(TInputFilter* Value) {
  if (Value == FInputFilter) return;
  FInputFilter = Value;
  // The cursor shown may have been the old filter's choice, or the controls'.
  if (TWindowSystem* WS = CurrentWindowSystem(); WS && WS->TopLevel() == this) WS->UpdateCursor();
}

void TForm::SetBackgroundLayer(TBackgroundLayer* Value) {
  if (Value == FBackgroundLayer) return;
  FBackgroundLayer = Value;
  // What the old layer drew goes, what the new one draws comes: everything is painted
  // again, the way a form that never had the old one paints.
  Invalidate();
}

TRect TForm::ClientRect() const {
  return {0, 0, std::max(0, Width() - 2 * FormBorderWidth),
          std::max(0, Height() - FormBorderWidth - FormCaptionHeight)};
}

void TForm::SetClientSize(int AWidth, int AHeight) {
  SetBounds(Left(), Top(), AWidth + 2 * FormBorderWidth, AHeight + FormBorderWidth + FormCaptionHeight);
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (WindowSystem().TopLevel() == this) WindowSystem().SetTopLevel(this);
}

TPoint TForm::FrameInsets() const { return {FormBorderWidth, FormCaptionHeight}; }

void TForm::AfterConstruction() {
  if (OnCreate) OnCreate(this);
}

void TForm::Close() {
  if (FClosed) return;
  if (OnClose) OnClose(this);
  FClosed = true;
  if (Application && Application->MainForm() == this) Application->MainFormClosed();
}

void TForm::ShowForm() {
  FClosed = false;
  SetVisible(true);
  // The window first: the surface can then draw into the window's own pixels from the
  // start, instead of a picture of its own that would be thrown away at once.
  if (TBackend* B = WindowSystem().Backend()) {
    const TRect C = ClientRect();
    B->ShowMainWindow(Caption(), C.Width(), C.Height(),
                      {Left() + FormBorderWidth, Top() + FormCaptionHeight});
  }
  WindowSystem().SetTopLevel(this);
  if (!IsWithin(WindowSystem().Focus(), this)) {
    TWinControl* First = FActiveControl && FActiveControl->CanFocus() ? FActiveControl
                                                                      : WindowSystem().FirstTabStop(this);
    if (First) First->SetFocus();
  }
}

const THandler* TForm::FindHandler(const std::string& AName) const {
  const auto It = FHandlers.find(AName);
  return It == FHandlers.end() ? nullptr : &It->second;
}

void TForm::RegisterHandler(const std::string& AName, THandler Handler) {
  FHandlers[AName] = std::move(Handler);
}

void TForm::TextChanged() {
  if (WindowSystem().TopLevel() == this)
    if (TBackend* B = WindowSystem().Backend()) B->SetCaption(Caption());
}

void TForm::Paint() {}

TWinControl* TForm::ActiveControl() const {
  TWinControl* F = WindowSystem().Focus();
  return F != this && IsWithin(F, this) ? F : FActiveControl;
}

void TForm::SetActiveControl(TWinControl* Value) {
  if (Value && (Value == this || !IsWithin(Value, this)))
    throw Exception("The active control must be a control on the form");
  if (Value != FActiveControl) {
    if (FActiveControl) FActiveControl->RemoveFreeNotification(this);
    FActiveControl = Value;
    if (FActiveControl) FActiveControl->FreeNotification(this);
  }
  if (Value && Showing()) Value->SetFocus();
}

void TForm::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FActiveControl) FActiveControl = nullptr;
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication(TBackend& Backend)
    : TComponent(nullptr), FBackend(Backend), FWindowSystem(std::make_unique<TWindowSystem>()) {
  FWindowSystem->SetBackend(&FBackend);
  Application = this;
}

TApplication::~TApplication() {
  Destroying();
  DestroyComponents();
  // The window system goes with the members, after the forms; nothing of it remains
  // for the next application. The screen lets go of the window's pixels first, so the
  // backend has no picture to copy back out of a window that nothing will show again.
  FWindowSystem->Screen().Resize(0, 0);
  FWindowSystem->SetBackend(nullptr);
  if (Application == this) Application = nullptr;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

void TApplication::ShowMainForm() {
  if (FShown || !FMainForm) return;
  FShown = true;
  FMainForm->ShowForm();
}

void TApplication::Idle() {
  WindowSystem().PaintDamage();
  WindowSystem().Present();
}

void TApplication::Run() {
  ShowMainForm();
  TInputEvent Event;
  while (!FTerminated) {
    // Paint only once the queue is empty: a burst of moves is one paint.
    while (!FTerminated && FBackend.PollEvent(Event)) Guard([&] { WindowSystem().DispatchInput(Event); });
    if (FTerminated) break;
    Idle();
    // Damage that the paint itself raised is painted on the next pass, after the input
    // that came meanwhile; only with nothing left to paint does the loop sleep.
    if (WindowSystem().HasDamage()) continue;
    if (!FBackend.WaitEvent(Event)) break;
    Guard([&] { WindowSystem().DispatchInput(Event); });
  }
  Idle();
  if (FTerminated) FBackend.HideMainWindow();
}

void TApplication::ProcessMessages() {
  ShowMainForm();
  TInputEvent Event;
  while (!FTerminated && FBackend.PollEvent(Event)) Guard([&] { WindowSystem().DispatchInput(Event); });
  Idle();
}

void TApplication::Guard(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const std::exception& E) {
    ShowException(E.what());
  } catch (...) {
    ShowException("An unknown error occurred.");
  }
}

void TApplication::ShowException(const std::string& Message) {
  // The box takes the pointer: the press whose handler failed must not leave its
  // control holding the capture, as the release goes to the box and would never end
  // it, and every later press would land on that control.
  WindowSystem().ReleaseCapture();
  WindowSystem().PushOverlay(std::make_unique<TMessageBox>(Message));
}

}  // namespace tk
