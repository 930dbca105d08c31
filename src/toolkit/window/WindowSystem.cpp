// The window system. Sections, in order: the instance; the desktop form and the
// screen's size; the window registry; capture and focus; damage and painting
// (PaintDamage, PaintWindowTree, Present); key state and the cursor; overlays; tab
// navigation. Input routing is in WindowInput.cpp.
#include "toolkit/window/WindowSystem.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "toolkit/core/Utf8.h"
#include "toolkit/window/AccessHook.h"
#include "toolkit/window/Controls.h"

namespace tk {

namespace {

bool IsWithin(const TControl* C, const TControl* Ancestor) {
  for (; C; C = C->Parent())
    if (C == Ancestor) return true;
  return false;
}

constexpr std::size_t MaxDamageRects = 16;

// Beyond this many pieces, what is still to paint is left whole rather than cut up
// further: painting a little too much beneath a window is only work, as the window
// paints over it afterwards, while ever finer pieces would cost more than they save.
constexpr std::size_t MaxPaintPieces = 32;

// The controls of a list with their liveness tokens, taken before calling out.
template <class T>
std::vector<std::pair<T*, std::weak_ptr<void>>> Tracked(const std::vector<T*>& List) {
  std::vector<std::pair<T*, std::weak_ptr<void>>> Out;
  Out.reserve(List.size());
  for (T* C : List) Out.emplace_back(C, C->AliveToken());
  return Out;
}

}  // namespace

namespace {

TWindowSystem* Current = nullptr;

}  // namespace

TWindowSystem& WindowSystem() {
  if (!Current)
    throw std::logic_error("No window system: create the application before any window or input");
  return *Current;
}

TWindowSystem* CurrentWindowSystem() noexcept { return Current; }

TAccessHook* CurrentAccessHook() noexcept { return Current ? Current->AccessHook() : nullptr; }

TWindowSystem::TWindowSystem() {
  // Two at once would split the windows between them: a control registered with one
  // would be looked up, captured and painted in the other.
  if (Current) throw std::logic_error("A window system exists already: one application at a time");
  Current = this;
}

TWindowSystem::~TWindowSystem() {
  SetBackend(nullptr);
  if (Current == this) Current = nullptr;
}

void TWindowSystem::SetBackend(TBackend* B) {
  if (B == FBackend) return;
  if (FBackend) FBackend->ReclaimPixels(FScreen);
  FBackend = B;
  if (FBackend) SetScale(FBackend->Scale());
}

bool TWindowSystem::IsScreenWindow(const TControl* Control) const {
  return Control && Control == FDesktop;
}

void TWindowSystem::SetTopLevel(TTopLevelWindow* Window) {
  FTopLevel = Window;
  FDesktop = Window ? &Window->ClientWindow() : nullptr;
  if (!Window) return;
  FitScreen();
  const TPoint Insets = Window->FrameInsets();
  FScreenOrigin = {FDesktop->Left() + Insets.X, FDesktop->Top() + Insets.Y};
  Invalidate(FScreen.LogicalBounds());
}

void TWindowSystem::FitScreen() {
  if (!FDesktop) return;
  const TRect C = FDesktop->ClientRect();
  // A window beyond the surface's cap shows the capped part; the backend lends only
  // pixels of the surface's own size.
  const int W = std::clamp(C.Width(), 0, MaxSurfaceSide);
  const int H = std::clamp(C.Height(), 0, MaxSurfaceSide);
  const int DW = FScreen.DeviceSide(W), DH = FScreen.DeviceSide(H);
  if (FBackend && FBackend->LendPixels(FScreen, DW, DH)) {
    FScreen.SetLogicalSize(W, H);
    return;
  }
  if (FScreen.Borrowed() || FScreen.Width() != DW || FScreen.Height() != DH) FScreen.ResizeLogical(W, H);
}

void TWindowSystem::SetScale(double Scale) {
  const double Old = FScreen.Scale();
  FScreen.SetScale(Scale);
  if (FScreen.Scale() == Old) return;
  FitScreen();
  Invalidate(FScreen.LogicalBounds());
}

HWND TWindowSystem::RegisterWindow(TWinControl* Control) {
  const std::uint32_t Id = FNextHandle++;
  FWindows[Id] = Control;
  return HWND{Id};
}

void TWindowSystem::UnregisterWindow(HWND Handle) { FWindows.erase(static_cast<std::uint32_t>(Handle)); }

TWinControl* TWindowSystem::FindControl(HWND Handle) const {
  const auto It = FWindows.find(static_cast<std::uint32_t>(Handle));
  return It == FWindows.end() ? nullptr : It->second;
}

void TWindowSystem::SetCapture(TControl* Control) {
  if (Control == FCapture) return;
  TControl* Old = FCapture;
  FCapture = Control;
  if (Old) Old->Perform(WM_CAPTURECHANGED, 0, 0);
}

void TWindowSystem::ReleaseCapture() {
  if (!FCapture) return;
  TControl* Old = FCapture;
  FCapture = nullptr;
  Old->Perform(WM_CAPTURECHANGED, 0, 0);
  // The capture no longer decides: what lies under the pointer does, from now rather
  // than from the next move. Not while the window is being torn down: nothing is
  // under the pointer there any more that could answer.
  if (FDesktop && !FDesktop->IsDestroying()) UpdateCursor();
}

void TWindowSystem::SetFocus(TWinControl* Control) {
  if (Control == FFocus) return;
  TWinControl* Old = FFocus;
  FFocus = Control;
  if (Old) Old->Perform(WM_KILLFOCUS, 0, 0);
  // The old window's handler may have moved the focus again; respect that.
  if (FFocus == Control && Control) Control->Perform(WM_SETFOCUS, 0, 0);
  if (FAccessHook && FFocus == Control && Control) FAccessHook->ComponentChanged(*Control, TAccessChange::Focus);
}

void TWindowSystem::ControlRemoved(TControl* Control, bool Destroyed) {
  if (FCapture && IsWithin(FCapture, Control)) {
    TControl* Old = FCapture;
    FCapture = nullptr;
    if (!Destroyed) Old->Perform(WM_CAPTURECHANGED, 0, 0);
  }
  if (FFocus && IsWithin(FFocus, Control)) {
    TWinControl* Old = FFocus;
    // The focus passes to the next stop after the one leaving, not to nothing: the
    // keyboard must still reach something the user can see. Chosen before Old hears
    // of its loss, while its place in the tab order is still known.
    TWinControl* Next = NextTabStop(Old, false, Control);
    const std::weak_ptr<void> NextAlive = Next ? Next->AliveToken() : std::weak_ptr<void>();
    FFocus = nullptr;  // keys go to the form until the next stop has the focus
    if (!Destroyed) Old->Perform(WM_KILLFOCUS, 0, 0);
    // The loser's handler may have put the focus somewhere itself; respect that.
    if (!FFocus && Next && !NextAlive.expired() && !IsWithin(Next, Control) && Next->CanFocus())
      SetFocus(Next);
  }
  if (Destroyed && Control == FDesktop) {
    FTopLevel = nullptr;
    FDesktop = nullptr;
  }
}

void TWindowSystem::Invalidate(const TRect& R) {
  // A burst of small invalidations (a thousand controls moved) becomes a few paints.
  AddCoalesced(FDamage, R.Intersect(FScreen.LogicalBounds()), MaxDamageRects);
}

void TWindowSystem::PaintDamage() {
  // One generation: what the paint code damages while it runs waits for the next pass,
  // so a control that invalidates itself from Paint repaints once per pass rather than
  // holding the program in this loop, away from its input.
  std::vector<TRect> Damage;
  Damage.swap(FDamage);
  for (const TRect& R : Damage) PaintRect(R);
}

void TWindowSystem::PaintNow(const TRect& R) {
  const TRect Area = R.Intersect(FScreen.LogicalBounds());
  // What is painted now needs no painting later: a control repainted at once after a
  // change that damaged it is painted once, not again when the queue runs dry.
  if (FDesktop && FDesktop->Visible()) SubtractRect(FDamage, Area);
  PaintRect(Area);
}

void TWindowSystem::AddInvertedFigure(TInvertedFigure* Figure) {
  if (Figure && std::find(FFigures.begin(), FFigures.end(), Figure) == FFigures.end()) FFigures.push_back(Figure);
}

void TWindowSystem::RemoveInvertedFigure(TInvertedFigure* Figure) { std::erase(FFigures, Figure); }

void TWindowSystem::PaintRect(const TRect& R) {
  if (R.IsEmpty() || !FDesktop || !FDesktop->Visible()) return;
  ++FPaintCount;
  // Paint code may paint again (Repaint from a Paint) or destroy a figure: the
  // outermost paint takes the figures off and puts back those still registered.
  struct TFiguresOff {
    TWindowSystem& WS;
    explicit TFiguresOff(TWindowSystem& W) : WS(W) {
      if (WS.FWithdrawDepth++ == 0)
        for (TInvertedFigure* F : WS.FFigures) F->Withdraw();
    }
    ~TFiguresOff() {
      if (--WS.FWithdrawDepth == 0)
        for (std::size_t I = 0; I < WS.FFigures.size(); ++I) WS.FFigures[I]->Restore();
    }
    TFiguresOff(const TFiguresOff&) = delete;
    TFiguresOff& operator=(const TFiguresOff&) = delete;
  } Off(*this);
  PaintWindowTree(FDesktop, {R});
  for (auto& Overlay : FOverlays) {
    const TRect Clip = Overlay->Bounds().Intersect(R);
    if (Clip.IsEmpty()) continue;
    TCanvas Canvas;
    Canvas.SetDeviceContext({&FScreen, {0, 0}, {Clip}});
    Overlay->Paint(Canvas);
  }
}

void TWindowSystem::PaintWindowTree(TWinControl* Window, const std::vector<TRect>& Clip) {
  const TRect Bounds = TWindowSystemAccess::SurfaceBounds(*Window);
  std::vector<TRect> Area;
  for (const TRect& R : Clip)
    if (const TRect I = R.Intersect(Bounds); !I.IsEmpty()) Area.push_back(I);
  if (Area.empty()) return;
  // Paint code is the controls' own and the user's: it may destroy this window, any
  // child or a sibling, or move them elsewhere. A copy of a child list survives edits,
  // not deletion, so each control is checked alive (and still here) before it is
  // touched again. What changed is damaged and painted on the next round.
  const std::weak_ptr<void> Alive = Window->AliveToken();
  const auto Windows = Tracked(TWindowSystemAccess::WinControls(*Window));

  // A window without the transparent style paints all of its area, so nothing beneath
  // it needs painting: each window gets the area that no opaque sibling above it hides,
  // and the parent what none of them hides. Transparent windows hide nothing and are
  // painted after what lies beneath them, which then shows through.
  std::vector<std::vector<TRect>> Visible(Windows.size());
  std::vector<TRect> Own = Area;
  for (std::size_t I = Windows.size(); I-- > 0;) {
    const auto& [W, WAlive] = Windows[I];
    if (WAlive.expired() || !W->Visible()) continue;
    W->Handle();  // a window on the screen has its window, and with it its style
    if (Alive.expired()) return;
    if (WAlive.expired()) continue;
    const TRect WBounds = TWindowSystemAccess::SurfaceBounds(*W);
    for (const TRect& R : Own)
      if (const TRect Part = R.Intersect(WBounds); !Part.IsEmpty()) Visible[I].push_back(Part);
    if ((W->ExStyle() & WS_EX_TRANSPARENT) == 0) Cover(Own, WBounds, MaxPaintPieces);
  }

  if (!Own.empty()) {
    TWindowSystemAccess::PaintOwnArea(*Window, {&FScreen, Window->SurfaceOrigin(), Own});
    if (Alive.expired()) return;
    // The top-level window's layer goes on what the window painted, beneath its
    // non-windowed children, which paint next.
    if (TBackgroundLayer* Layer = FTopLevel ? FTopLevel->BackgroundLayer() : nullptr) {
      TCanvas Canvas;
      Canvas.SetDeviceContext({&FScreen, Window->SurfaceOrigin(), Own});
      Layer->PaintLayer(*Window, Canvas);
      if (Alive.expired()) return;
    }
  }
  const auto StillHere = [&](TControl* C, const std::weak_ptr<void>& CAlive) {
    return !Alive.expired() && !CAlive.expired() && C->Parent() == Window;
  };
  const TRect OwnBox = BoundingBox(Own);
  for (const auto& [C, CAlive] : Tracked(TWindowSystemAccess::GraphicControls(*Window))) {
    if (!StillHere(C, CAlive) || !C->Visible()) continue;
    const TRect CBounds = TWindowSystemAccess::SurfaceBounds(*C);
    if (CBounds.Intersect(OwnBox).IsEmpty()) continue;
    std::vector<TRect> ChildArea;
    for (const TRect& R : Own)
      if (const TRect I = R.Intersect(CBounds); !I.IsEmpty()) ChildArea.push_back(I);
    if (!ChildArea.empty()) TWindowSystemAccess::PaintOnParent(*C, {&FScreen, C->SurfaceOrigin(), std::move(ChildArea)});
  }
  if (Alive.expired()) return;
  for (std::size_t I = 0; I < Windows.size(); ++I) {
    const auto& [W, WAlive] = Windows[I];
    if (StillHere(W, WAlive) && W->Visible() && !Visible[I].empty()) PaintWindowTree(W, Visible[I]);
  }
}

void TWindowSystem::Present() {
  if (FBackend && FScreen.HasChanges()) FBackend->Present(FScreen, FScreen.TakeChanged());
}

TDeviceContext TWindowSystem::ControlDC(TControl* Control) {
  TDeviceContext DC;
  DC.Surface = &FScreen;
  DC.Origin = Control->SurfaceOrigin();
  if (!Control->Showing()) return DC;
  std::vector<TRect> Region{TWindowSystemAccess::SurfaceBounds(*Control)};
  // A window's own drawing never covers its windowed children; a non-windowed
  // control lies on its parent's surface, beneath the parent's windowed children.
  const TWinControl* Holder = AsWinControl(Control);
  if (!Holder) Holder = Control->Parent();
  if (Holder)
    for (TWinControl* W : TWindowSystemAccess::WinControls(*Holder))
      if (W->Visible()) SubtractRect(Region, TWindowSystemAccess::SurfaceBounds(*W));
  DC.Clip = std::move(Region);
  return DC;
}

std::int16_t TWindowSystem::GetKeyState(int VirtualKey) const {
  if (VirtualKey < 0 || VirtualKey > 255) return 0;
  return FKeys[static_cast<std::size_t>(VirtualKey)] ? std::int16_t{-32768} : std::int16_t{0};
}

void TWindowSystem::SetKeyDown(int VirtualKey, bool Down) {
  if (VirtualKey < 0 || VirtualKey > 255) return;
  FKeys[static_cast<std::size_t>(VirtualKey)] = Down;
  DecodeShift();
}

void TWindowSystem::DecodeShift() {
  std::uint8_t Bits = 0;
  if (FKeys[VK_SHIFT]) Bits |= ssShift;
  if (FKeys[VK_CONTROL]) Bits |= ssCtrl;
  if (FKeys[VK_MENU]) Bits |= ssAlt;
  if (FKeys[VK_LBUTTON]) Bits |= ssLeft;
  if (FKeys[VK_RBUTTON]) Bits |= ssRight;
  if (FKeys[VK_MBUTTON]) Bits |= ssMiddle;
  FShift = TShiftState::FromBits(Bits);
}

WPARAM TWindowSystem::MouseKeyFlags() const { return MouseKeyFlagsOf(FShift); }

void TWindowSystem::ShowCursor(TCursor Cursor) {
  FCursor = Cursor;
  if (FBackend) FBackend->ShowCursor(Cursor);
}

void TWindowSystem::UpdateCursor() {
  if (const TInputFilter* Filter = ActiveFilter()) {
    if (const std::optional<TCursor> Chosen = Filter->FilterCursor(FPointer)) {
      ShowCursor(*Chosen);
      return;
    }
  }
  if (FCapture) {
    ShowCursor(FCapture->Cursor());
    return;
  }
  if (!FDesktop) return;
  TWinControl* W = WindowAt(FDesktop, FPointer);
  if (!W) return;  // outside our window: the pointer shows what lies there
  const TPoint O = W->SurfaceOrigin();
  TControl* G = W->ControlAtPos(Relative(FPointer, O));
  ShowCursor((G ? G : W)->Cursor());
}

TCanvas* TWindowSystem::OpenDC(const TDeviceContext& DC) {
  auto Canvas = std::make_unique<TCanvas>();
  Canvas->SetDeviceContext(DC);
  FOpenDCs.push_back(std::move(Canvas));
  return FOpenDCs.back().get();
}

bool TWindowSystem::IsOpenDC(const TCanvas* DC) const {
  return std::any_of(FOpenDCs.begin(), FOpenDCs.end(), [&](const auto& C) { return C.get() == DC; });
}

bool TWindowSystem::CloseDC(const TCanvas* DC) {
  const auto It = std::find_if(FOpenDCs.begin(), FOpenDCs.end(), [&](const auto& C) { return C.get() == DC; });
  if (It == FOpenDCs.end()) return false;
  FOpenDCs.erase(It);
  return true;
}

void TWindowSystem::PushOverlay(std::unique_ptr<TOverlay> Overlay) {
  Invalidate(Overlay->Bounds());
  FOverlays.push_back(std::move(Overlay));
}

void TWindowSystem::CloseOverlay(TOverlay* Overlay) {
  const auto It = std::find_if(FOverlays.begin(), FOverlays.end(),
                               [&](const auto& O) { return O.get() == Overlay; });
  if (It == FOverlays.end()) return;
  Invalidate((*It)->Bounds());
  // The overlay may be closing itself from inside its own handler: keep it alive
  // until the event is done.
  FClosedOverlays.push_back(std::move(*It));
  FOverlays.erase(It);
}

namespace {

// Every windowed control of Container's tree in tab order (a parent before its
// children), hidden and disabled ones included: a control that is leaving still
// has its place, from which the next stop is found.
void CollectTabOrder(TWinControl* Container, std::vector<TWinControl*>& Out) {
  std::vector<TWinControl*> Children;
  for (int I = 0; I < Container->ControlCount(); ++I)
    if (auto* W = AsWinControl(Container->Controls(I))) Children.push_back(W);
  std::stable_sort(Children.begin(), Children.end(), [](TWinControl* A, TWinControl* B) {
    // Controls without a tab order come after those with one.
    const unsigned AO = static_cast<unsigned>(A->TabOrder());
    const unsigned BO = static_cast<unsigned>(B->TabOrder());
    return AO < BO;
  });
  for (TWinControl* W : Children) {
    Out.push_back(W);
    CollectTabOrder(W, Out);
  }
}

}  // namespace

bool TWindowSystem::Leaving(const TControl* Control) {
  for (const TControl* C = Control; C; C = C->Parent())
    if (C->IsDestroying()) return true;
  return false;
}

TWinControl* TWindowSystem::NextTabStop(TWinControl* From, bool Backward, const TControl* Excluding) const {
  if (!FDesktop) return nullptr;
  std::vector<TWinControl*> Order;
  CollectTabOrder(FDesktop, Order);
  if (Order.empty()) return nullptr;
  // A control in a window being torn down takes nothing: the focus would only hop
  // from one dying control to the next, running their handlers on the way.
  const auto IsStop = [&](TWinControl* W) {
    return W != From && W->TabStop() && W->CanFocus() && !Leaving(W) &&
           !(Excluding && IsWithin(W, Excluding));
  };
  const std::size_t N = Order.size();
  const auto It = std::find(Order.begin(), Order.end(), From);
  // From outside the order (none, or the form itself), forward starts at the first
  // control and backward at the last.
  const std::size_t Start = It == Order.end() ? (Backward ? 0 : N - 1) : static_cast<std::size_t>(It - Order.begin());
  for (std::size_t Step = 1; Step <= N; ++Step) {
    const std::size_t I = Backward ? (Start + N - Step) % N : (Start + Step) % N;
    if (IsStop(Order[I])) return Order[I];
  }
  return nullptr;
}

bool TWindowSystem::TabWraps(TWinControl* From, bool Backward) const {
  TWinControl* Next = NextTabStop(From, Backward, nullptr);
  if (!Next || !FDesktop) return false;
  std::vector<TWinControl*> Order;
  CollectTabOrder(FDesktop, Order);
  const auto At = [&](TWinControl* W) { return std::find(Order.begin(), Order.end(), W) - Order.begin(); };
  // A lone stop that has the focus wraps onto itself.
  return Backward ? At(Next) >= At(From) : At(Next) <= At(From);
}

bool TWindowSystem::NavigateFocus(TWinControl* From, bool Backward) {
  TWinControl* Next = NextTabStop(From, Backward, nullptr);
  if (!Next) return false;
  Next->SetFocus();
  return true;
}

TWinControl* TWindowSystem::FirstTabStop(TWinControl* Container) const {
  std::vector<TWinControl*> Order;
  CollectTabOrder(Container, Order);
  for (TWinControl* W : Order)
    if (W->TabStop() && W->CanFocus() && !Leaving(W)) return W;
  return nullptr;
}

}  // namespace tk
