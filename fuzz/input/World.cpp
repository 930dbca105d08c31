// How the world is kept between inputs: World.h.
//
// Sections: the screen (pixels lent only to the inputs that paint); what an input can
// see (Observe); the world (built, made ready, put back through the user's doors, or
// built anew).
#include "World.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

#include "handles/handle/HandleHistory.h"
#include "handles/design/LayoutEditor.h"
#include "toolkit/controls/Menus.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/layout/Arrangement.h"
#include "toolkit/window/Forms.h"
#include "toolkit/window/WindowSystem.h"

using namespace tk;
using namespace handles;

namespace fuzzinput {

// ---------------------------------------------------------------- the screen


bool TFuzzBackend::LendPixels(TSurface& Surface, int Width, int Height) {
  if (!Painting) {
    if (!(Surface.Borrowed() && Surface.Width() == 0 && Surface.Height() == 0)) Surface.Borrow(&FNoPixel, 0, 0);
    return true;
  }
  // A window sized to the surface's cap would paint a quarter of a billion pixels
  // per step: the screen shows its top-left part, as it does beyond the cap.
  Width = std::min(Width, PaintedSide);
  Height = std::min(Height, PaintedSide);
  const std::size_t Count = static_cast<std::size_t>(std::max(Width, 1)) * static_cast<std::size_t>(std::max(Height, 1));
  if (Surface.Borrowed() && Surface.Pixels() == FPixels.data() && Surface.Width() == Width &&
      Surface.Height() == Height)
    return true;
  if (FPixels.size() < Count) FPixels.resize(Count);
  Surface.Borrow(FPixels.data(), Width, Height);
  return true;
}

void TFuzzBackend::ReclaimPixels(TSurface& Surface) {
  if (Surface.Borrowed()) Surface.Resize(0, 0);
}

// ---------------------------------------------------------------- what an input can see

std::string Observe(TApplication& App, TForm1* Form) {
  std::string S;
  S.reserve(4096);
  const auto Num = [&S](long long V) {
    char Digits[24];
    const auto End = std::to_chars(Digits, Digits + sizeof Digits, V).ptr;
    S.append(Digits, End);
    S += ',';
  };
  const auto Name = [&S](const TComponent* C) {
    if (!C)
      S += '-';
    else if (C->Name().empty())
      S += '?';
    else
      S += C->Name();
    S += ';';
  };
  S += App.Terminated() ? "T" : "t";
  if (!Form) return S + "no form";
  Num(Form->Left()), Num(Form->Top()), Num(Form->Width()), Num(Form->Height());
  Num(Form->ComponentCount());
  Name(Form->ActiveControl());
  for (int I = 0; I < Form->ComponentCount(); ++I) {
    TComponent* C = Form->Components(I);
    S += '\n';
    Name(C);
    if (auto* Ctl = As<TControl>(C)) {
      Name(Ctl->Parent());
      if (TWinControl* P = Ctl->Parent())
        for (int J = 0; J < P->ControlCount(); ++J)
          if (P->Controls(J) == Ctl) Num(J);
      Num(Ctl->Left()), Num(Ctl->Top()), Num(Ctl->Width()), Num(Ctl->Height());
      Num(Ctl->Visible()), Num(Ctl->Enabled()), Num(static_cast<int>(Ctl->Cursor()));
      S += Ctl->Text();
      S += ';';
    }
    if (auto* E = As<TCustomEdit>(C)) Num(E->CaretLine()), Num(E->CaretPos()), Num(E->ReadOnly());
    if (auto* M = As<TMenuItem>(C)) Num(M->Checked()), Num(M->Enabled());
    if (auto* P = As<TPopupMenu>(C)) Num(P->IsOpen()), Num(P->Count());
    if (auto* E = As<handles::TLayoutEditor>(C)) {
      S += E->Active() ? "editing " : "not editing ";
      for (TControl* A : E->Handle().AttachedControls()) Name(A);
    }
  }
  TStretchHandle* H = Form->StretchHandle1;
  S += "\nhandle ";
  for (TControl* C : H->AttachedControls()) Name(C);
  Num(H->Locked()), Num(H->GridX()), Num(H->GridY()), Num(H->SnapToControls()), Num(H->SnapDistance());
  Num(H->ShowBounds()), Num(H->Dragging()), Num(H->DragCancelled()), Num(static_cast<int>(H->DragZone()));
  // Where the last drag began is a record for the caller, read by nothing that
  // decides: it counts only while the drag lasts.
  if (H->Dragging()) Num(H->DragOrigin().X), Num(H->DragOrigin().Y);
  Num(static_cast<long long>(H->Color())),
      Num(static_cast<long long>(H->SecondaryColor()));
  if (handles::THandleHistory* Hi = Form->History())
    Num(static_cast<long long>(Hi->UndoCount())), Num(static_cast<long long>(Hi->RedoCount()));
  TWindowSystem& WS = tk::WindowSystem();
  S += "\nwindows ";
  Name(WS.Focus()), Name(WS.Capture());
  Num(static_cast<int>(WS.CurrentCursor())), Num(WS.PointerPos().X), Num(WS.PointerPos().Y), Num(WS.HasOverlay());
  for (int K = 0; K < 256; ++K)
    if (WS.GetKeyState(K) < 0) Num(K);
  return S;
}

// ---------------------------------------------------------------- the world

void TWorld::Build(bool Painting) {
  Drop();
  Backend.Painting = Painting;
  Backend.ShowCursor(crDefault);
  static const bool Registered = (RegisterDemoClasses(), true);
  (void)Registered;
  App = std::make_unique<TApplication>(Backend);
  App->CreateForm(Form1);
  App->ProcessMessages();
  Form = Form1;
  ++Builds;
  CountHandlers();
  Initial = ShootLayout(Form);
  if (Arrangement().empty()) Arrangement() = SaveArrangement(*Form);
  FFormBounds = {Form->Left(), Form->Top(), Form->Width(), Form->Height()};
  FFocus = tk::WindowSystem().Focus();
  FComponents.clear();
  for (int I = 0; I < Form->ComponentCount(); ++I) {
    TComponent* C = Form->Components(I);
    TKept K{C, {}, crDefault, {}, false, false};
    if (auto* Ctl = As<TControl>(C)) K.Text = Ctl->Text(), K.Cursor = Ctl->Cursor();
    if (auto* E = As<TCustomEdit>(C)) K.Caret = {E->CaretLine(), E->CaretPos()};
    if (auto* M = As<TMenuItem>(C)) K.Checked = M->Checked(), K.Enabled = M->Enabled();
    FComponents.push_back(K);
  }
  TStretchHandle* H = Form->StretchHandle1;
  FGridX = H->GridX(), FGridY = H->GridY(), FSnapDistance = H->SnapDistance();
  FColor = H->Color(), FSecondaryColor = H->SecondaryColor();
  FHandleParent = H->Parent();
  FOrders.clear();
  FContainers = {Form};
  for (TControl* C : Initial.Controls)
    if (auto* Wc = As<TWinControl>(C)) FContainers.push_back(Wc);
  for (TWinControl* Wc : FContainers) {
    std::vector<TControl*> Order;
    for (int I = 0; I < Wc->ControlCount(); ++I) Order.push_back(Wc->Controls(I));
    FOrders.push_back(std::move(Order));
  }
  FHandleBounds = {H->Left(), H->Top(), H->Width(), H->Height()};
  FPristine = Observe(*App, Form);
}

void TWorld::Prepare(bool Painting) {
  if (!App || !Form) return Build(Painting);
  if (Backend.Painting == Painting) return;
  Backend.Painting = Painting;
  // The form's frame set again fits the screen to it, lent anew, all damaged.
  Form->SetBounds(Form->Left(), Form->Top(), Form->Width(), Form->Height());
  App->ProcessMessages();
}

void TWorld::Restore() {
  if (App && Form && Alive()) DropEditor();
  if (!App || !Form || Form1 != Form || App->Terminated() || !SameComponents()) {
    if (std::getenv("FUZZ_STATS")) {
      std::fprintf(stderr, "not restored: %s %d of %zu\n", App && App->Terminated() ? "closed" : "destroyed",
                   App && !App->Terminated() && Form1 == Form ? Form->ComponentCount() : -1, FComponents.size());
      if (App && !App->Terminated() && Form1 == Form)
        for (int I = 0; I < Form->ComponentCount(); ++I)
          if (static_cast<std::size_t>(I) >= FComponents.size() || Form->Components(I) != FComponents[static_cast<std::size_t>(I)].Component)
            std::fprintf(stderr, "  at %d: %s %s\n", I, Form->Components(I)->Name().c_str(), typeid(*Form->Components(I)).name());
    }
    return Build(Backend.Painting);
  }
  try {
    Put();
    if (Observe(*App, Form) == FPristine) return;
    // Failing that, the new form's arrangement.
    ApplyArrangement(*Form, Arrangement());
    App->ProcessMessages();
    if (Observe(*App, Form) == FPristine) return;
  } catch (const std::exception&) {
  }
  if (std::getenv("FUZZ_STATS"))
    std::fprintf(stderr, "not restored:\n%s\n----\n%s\n", FPristine.c_str(), Observe(*App, Form).c_str());
  Build(Backend.Painting);
}

void TWorld::Drop() {
  Form = nullptr;
  Editor = nullptr;
  App.reset();
}

// Every control's input handlers (the stretch handle's aside) count what reaches
// them, then run as before.
void TWorld::CountHandlers() {
  const auto Count = [this]<class TEvent>(TEvent& Event) {
    Event = [this, Old = Event](auto&&... Args) {
      ++Heard;
      if (Old) Old(Args...);
    };
  };
  for (int I = 0; I < Form->ComponentCount(); ++I) {
    auto* C = As<TControl>(Form->Components(I));
    if (!C || As<TStretchHandle>(C)) continue;
    Count(C->OnClick), Count(C->OnDblClick), Count(C->OnMouseDown), Count(C->OnMouseUp);
    if (auto* W = As<TWinControl>(C)) Count(W->OnKeyDown), Count(W->OnKeyUp), Count(W->OnKeyPress);
  }
}

// The editor switched off, as a host would, and then gone: the next input starts
// without one, and nothing it captured (the layout to reset to) carries over.
void TWorld::DropEditor() {
  if (!EditorAlive.expired()) {
    Editor->SetActive(false);
    App->ProcessMessages();
    if (!EditorAlive.expired()) delete Editor;
  }
  Editor = nullptr;
  EditorAlive.reset();
}

void TWorld::Put() {
  TWindowSystem& WS = tk::WindowSystem();
  TStretchHandle* H = Form->StretchHandle1;
  // Menus and message boxes close, choosing nothing; a drag ends where it started.
  for (TKept& K : FComponents)
    if (auto* P = As<TPopupMenu>(K.Component)) P->CloseUp();
  for (std::size_t Guard = 0; WS.TopOverlay() && Guard < 64; ++Guard) WS.CloseOverlay(WS.TopOverlay());
  H->CancelDrag();
  // Keys still down come up where they went down (a button pressed by Space is let
  // go), then the form hears a release of its own, which ends a band or a band's
  // cancelled state; the middle button clicks nothing.
  for (int K = 0; K < 256; ++K) {
    if (K == VK_LBUTTON || K == VK_RBUTTON || K == VK_MBUTTON || WS.GetKeyState(K) >= 0) continue;
    TInputEvent E{TInputEvent::TKind::KeyUp};
    E.Key = static_cast<std::uint16_t>(K);
    Backend.Post(E);
  }
  App->ProcessMessages();
  if (!Alive() || !SameComponents()) throw std::runtime_error("closed");
  WS.SetCapture(Form);
  TInputEvent Up{TInputEvent::TKind::MouseUp, WS.PointerPos().X, WS.PointerPos().Y};
  Up.Button = TMouseButton::mbMiddle;
  Backend.Post(Up);
  Backend.Post({TInputEvent::TKind::FocusLost});
  Backend.Post({TInputEvent::TKind::MouseMove, -1, -1});
  App->ProcessMessages();
  if (!Alive() || !SameComponents()) throw std::runtime_error("closed");
  WS.ShowCursor(crDefault);
  // No press of this input pairs with the next input's first: the clock moves on by
  // far more than a double-click's time (differences are what count).
  Backend.AdvanceClock(1000000);

  H->DetachAll();
  H->SetLocked(false);
  H->SetGridX(FGridX);
  H->SetGridY(FGridY);
  H->SetSnapDistance(FSnapDistance);
  H->SetColor(FColor);
  H->SetSecondaryColor(FSecondaryColor);
  // An empty selection leaves the handle where its last one was; the arrangement
  // below puts it back among its siblings.
  if (H->Parent() != FHandleParent) H->SetParent(FHandleParent);
  H->SetBounds(FHandleBounds.Left, FHandleBounds.Top, FHandleBounds.Width, FHandleBounds.Height);
  Form->SetBounds(FFormBounds.Left, FFormBounds.Top, FFormBounds.Width, FFormBounds.Height);
  for (std::size_t I = 0; I < Initial.Controls.size(); ++I) {
    const TRect& B = Initial.Bounds[I];
    TControl* C = Initial.Controls[I];
    if (C->BoundsRect() != B) C->SetBounds(B.Left, B.Top, B.Width(), B.Height());
  }
  for (TKept& K : FComponents) {
    if (auto* Ctl = As<TControl>(K.Component))
      if (Ctl->Text() != K.Text) Ctl->SetText(K.Text);
    if (auto* Ctl = As<TControl>(K.Component)) Ctl->SetCursor(K.Cursor);
    if (auto* E = As<TCustomEdit>(K.Component)) E->SetCaret(K.Caret.X, K.Caret.Y);
    if (auto* M = As<TMenuItem>(K.Component)) M->SetChecked(K.Checked), M->SetEnabled(K.Enabled);
  }
  // Restacked: a container's children brought to the front in the new form's order
  // stand in that order again.
  for (std::size_t I = 0; I < FContainers.size(); ++I) {
    std::vector<TControl*> Now;
    for (int J = 0; J < FContainers[I]->ControlCount(); ++J) Now.push_back(FContainers[I]->Controls(J));
    if (Now != FOrders[I])
      for (TControl* C : FOrders[I]) C->BringToFront();
  }
  if (Form->History()) Form->History()->Clear();
  if (FFocus) FFocus->SetFocus();
  App->ProcessMessages();
}

bool TWorld::Alive() const { return Form1 == Form && !App->Terminated(); }

// A destroyed component cannot come back: only a new form has it.
bool TWorld::SameComponents() const {
  if (static_cast<std::size_t>(Form->ComponentCount()) != FComponents.size()) return false;
  for (std::size_t I = 0; I < FComponents.size(); ++I)
    if (Form->Components(static_cast<int>(I)) != FComponents[I].Component) return false;
  return true;
}

std::string& TWorld::Arrangement() {
  static std::string Text;
  return Text;
}

TWorld& World() {
  // Never destroyed: the process ends with it, and nothing leaks per input.
  static TWorld* W = [] {
    auto* New = new TWorld;
    if (std::getenv("FUZZ_STATS"))
      std::atexit([] { std::fprintf(stderr, "fuzz_input: %zu inputs, %zu worlds built\n", World().Inputs, World().Builds); });
    return New;
  }();
  return *W;
}

bool PaintsInput(const std::uint8_t* Data, std::size_t Size) {
  std::uint32_t H = 2166136261u;
  for (std::size_t I = 0; I < Size; ++I) H = (H ^ Data[I]) * 16777619u;
  return H % 128 == 0;
}

}  // namespace fuzzinput
