// The window system's input routing: which window is under the pointer, and each
// input event from the backend taken through the overlays and the input filter to the
// captured or pointed-at control (DispatchInput, DispatchMouse with its target, a
// finger's enlarged targets, its receiver and the double-click test), and keys to the
// focused control after the form's key preview (DispatchKey, PreviewKey). The rest of
// the window system is in WindowSystem.cpp.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/core/Utf8.h"
#include "toolkit/window/Controls.h"
#include "toolkit/window/WindowSystem.h"

#include "toolkit/window/AccessHook.h"

namespace tk {

TWinControl* TWindowSystem::WindowAt(TWinControl* Root, TPoint P) const {
  if (!Root || !Root->Visible() || !TWindowSystemAccess::SurfaceBounds(*Root).Contains(P)) return nullptr;
  const std::vector<TWinControl*>& Children = TWindowSystemAccess::WinControls(*Root);
  for (auto It = Children.rbegin(); It != Children.rend(); ++It) {
    TWinControl* W = *It;
    // Disabled windows take no mouse input; what lies beneath gets it.
    if (!W->Visible() || !W->Enabled()) continue;
    if (TWinControl* Hit = WindowAt(W, P)) return Hit;
  }
  return Root;
}

void TWindowSystem::DispatchInput(const TInputEvent& Event) {
  using K = TInputEvent::TKind;
  if (Event.Kind == K::Wake) {
    // Not input: the keys and buttons held stay as they are.
    if (FAccessHook) FAccessHook->RunDeferred();
    FClosedOverlays.clear();
    return;
  }
  if (Event.Kind != K::WindowMoved && Event.Kind != K::Resize && Event.Kind != K::CloseRequest) {
    FKeys[VK_SHIFT] = Event.Modifiers.Contains(ssShift);
    FKeys[VK_CONTROL] = Event.Modifiers.Contains(ssCtrl);
    FKeys[VK_MENU] = Event.Modifiers.Contains(ssAlt);
  }
  const int ButtonKey = Event.Button == TMouseButton::mbLeft    ? VK_LBUTTON
                        : Event.Button == TMouseButton::mbRight ? VK_RBUTTON
                                                                : VK_MBUTTON;
  switch (Event.Kind) {
    case K::MouseDown: FKeys[static_cast<std::size_t>(ButtonKey)] = true; break;
    case K::MouseUp: FKeys[static_cast<std::size_t>(ButtonKey)] = false; break;
    case K::KeyDown: FKeys[Event.Key & 0xFF] = true; break;
    case K::KeyUp: FKeys[Event.Key & 0xFF] = false; break;
    case K::PointerCancel:
      FKeys[VK_LBUTTON] = FKeys[VK_RBUTTON] = FKeys[VK_MBUTTON] = false;
      break;
    case K::FocusLost:
      // Another application has the keyboard and the pointer now: nothing stays
      // pressed here.
      FKeys[VK_LBUTTON] = FKeys[VK_RBUTTON] = FKeys[VK_MBUTTON] = false;
      FKeys[VK_SHIFT] = FKeys[VK_CONTROL] = FKeys[VK_MENU] = false;
      break;
    default: break;
  }
  // The one decoding of the modifiers for this event; every handler reads it.
  DecodeShift();
  switch (Event.Kind) {
    case K::MouseMove:
    case K::MouseDown:
    case K::MouseUp:
      DispatchMouse(Event);
      break;
    case K::KeyDown:
    case K::KeyUp:
    case K::Char:
      DispatchKey(Event);
      break;
    case K::FocusLost:
    case K::PointerCancel:
      // Nothing stays captured here either.
      ReleaseCapture();
      break;
    case K::CloseRequest:
      if (FTopLevel) FTopLevel->CloseRequested();
      break;
    case K::Wake:
      break;
    case K::WindowMoved:
      FScreenOrigin = {Event.X, Event.Y};
      break;
    case K::Resize:
      // The user sized or maximised the window: the form's frame follows. Nothing is
      // anchored, so the layout stays put; more background shows, or less of it.
      if (FTopLevel) FTopLevel->ClientResized(std::max(0, Event.X), std::max(0, Event.Y));
      break;
  }
  FClosedOverlays.clear();
}

void TWindowSystem::DispatchMouse(const TInputEvent& Device) {
  using K = TInputEvent::TKind;
  // The one place where the pointer's device pixels become logical ones.
  TInputEvent Event = Device;
  Event.X = ClampToInt(UnscalePixel(Device.X, FScreen.Scale()));
  Event.Y = ClampToInt(UnscalePixel(Device.Y, FScreen.Scale()));
  FPointer = {Event.X, Event.Y};
  FLastPointer = Event.Pointer;

  if (!FOverlays.empty()) {
    TOverlay* Top = FOverlays.back().get();
    if (Top->HandleInput(Event)) {
      if (Event.Kind == K::MouseDown) FLastPress.reset();
      return;
    }
  }

  // The window's filter comes next: what it takes never reaches a control, not even
  // as the first half of a double-click.
  if (TInputFilter* Filter = ActiveFilter(); Filter && Filter->FilterInput(Event)) {
    if (Event.Kind == K::MouseDown) FLastPress.reset();
    if (Event.Kind == K::MouseMove) UpdateCursor();
    return;
  }

  TControl* Target = MouseTarget();
  if (!Target) {  // outside our window and nobody captured the pointer
    if (Event.Kind == K::MouseDown) FLastPress.reset();
    return;
  }
  if (Event.Kind == K::MouseMove) UpdateCursor();

  UINT Msg = WM_MOUSEMOVE;
  if (Event.Kind != K::MouseMove) {
    const bool Down = Event.Kind == K::MouseDown;
    switch (Event.Button) {
      case TMouseButton::mbLeft: Msg = Down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
      case TMouseButton::mbRight: Msg = Down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
      case TMouseButton::mbMiddle: Msg = Down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    }
  }
  const TPoint Local = Relative(FPointer, Target->SurfaceOrigin());
  TMessage M = MouseMessage(Msg, FShift, Local);
  if (Event.Kind != K::MouseDown) {
    Target->Perform(M);
    return;
  }

  // Double-clicks. The second press arrives as a press like any other, so nothing
  // that handles presses sees a difference; the double-click follows as a message of
  // its own, to the same control, unless the press's handlers destroyed it or sent
  // the pointer elsewhere.
  TControl* Receiver = MouseReceiver(Target, Local);
  const std::weak_ptr<void> ReceiverAlive = Receiver->AliveToken();
  const bool Double = IsSecondClick(Event, Receiver);
  if (Double || Event.Button != TMouseButton::mbLeft ||
      !(Receiver->ControlStyle() & csDoubleClicks))
    FLastPress.reset();
  else
    FLastPress = TLastPress{Receiver, ReceiverAlive, FPointer, Event.Time};
  Target->Perform(M);
  if (!Double || ReceiverAlive.expired()) return;
  TControl* Now = MouseTarget();
  if (!Now) return;
  const TPoint NowLocal = Relative(FPointer, Now->SurfaceOrigin());
  if (MouseReceiver(Now, NowLocal) != Receiver) return;
  TMessage D = MouseMessage(WM_LBUTTONDBLCLK, FShift, NowLocal);
  Now->Perform(D);
}

TControl* TWindowSystem::MouseTarget() const {
  if (FCapture) return FCapture;
  if (CoarsePointer() && FDesktop)
    if (TControl* Claimed = CoarseTargetAt(FDesktop, FPointer)) return Claimed;
  return WindowAt(FDesktop, FPointer);
}

TControl* TWindowSystem::CoarseTargetAt(TWinControl* Root, TPoint P) const {
  // Front to back, as WindowAt looks; an equal claim further back loses.
  TControl* Best = nullptr;
  std::int64_t BestDistance = 0;
  const auto Consider = [&](TControl* C) {
    const TPoint O = C->SurfaceOrigin();
    const TPoint Local{static_cast<int>(std::clamp<std::int64_t>(std::int64_t{P.X} - O.X, INT32_MIN, INT32_MAX)),
                       static_cast<int>(std::clamp<std::int64_t>(std::int64_t{P.Y} - O.Y, INT32_MIN, INT32_MAX))};
    const std::optional<std::int64_t> D = C->CoarseTargetDistance(Local);
    if (D && (!Best || *D < BestDistance)) {
      Best = C;
      BestDistance = *D;
    }
  };
  std::vector<TWinControl*> Stack{Root};
  // A pre-order walk with the front-most child first.
  while (!Stack.empty()) {
    TWinControl* W = Stack.back();
    Stack.pop_back();
    if (!W->Visible() || !W->Enabled()) continue;
    if (W != Root) Consider(W);
    const std::vector<TWinControl*>& Children = TWindowSystemAccess::WinControls(*W);
    for (TWinControl* Child : Children) Stack.push_back(Child);
  }
  return Best;
}

TControl* TWindowSystem::MouseReceiver(TControl* Target, TPoint Local) const {
  // A window that does not hold the capture hands the message on to its non-windowed
  // child under the point.
  if (Target == FCapture) return Target;
  auto* W = AsWinControl(Target);
  TControl* Child = W ? W->ControlAtPos(Local) : nullptr;
  return Child ? Child : Target;
}

bool TWindowSystem::IsSecondClick(const TInputEvent& Event, const TControl* Receiver) const {
  if (Event.Button != TMouseButton::mbLeft || !FLastPress) return false;
  const TLastPress& First = *FLastPress;
  if (First.Receiver != Receiver || First.Alive.expired()) return false;
  // Unsigned: the clock may wrap between the two presses.
  const std::uint32_t Elapsed = Event.Time - First.Time;
  const std::uint32_t Limit = FBackend ? FBackend->DoubleClickTime() : DefaultDoubleClickTime;
  return Elapsed <= Limit && std::llabs(std::int64_t{Event.X} - First.At.X) <= DoubleClickDistance &&
         std::llabs(std::int64_t{Event.Y} - First.At.Y) <= DoubleClickDistance;
}

void TWindowSystem::DispatchKey(const TInputEvent& Event) {
  using K = TInputEvent::TKind;
  if (!FOverlays.empty()) {
    TOverlay* Top = FOverlays.back().get();
    if (Top->HandleInput(Event)) return;
  }

  // The filter sees keys before the form's preview and the focused control.
  if (TInputFilter* Filter = ActiveFilter(); Filter && Filter->FilterInput(Event)) return;

  if (PreviewKey(Event)) return;

  TWinControl* Target = FFocus;
  if (!Target || !Target->CanFocus()) Target = FDesktop;
  if (!Target) return;

  switch (Event.Kind) {
    case K::KeyDown: {
      const std::uint16_t Key = Event.Key;
      const bool IsArrow = Key >= VK_LEFT && Key <= VK_DOWN;
      if (Key == VK_TAB && Target == FDesktop) {
        // Nothing has the focus: Tab enters the tab order at its first stop,
        // Shift+Tab at its last.
        if (NavigateFocus(nullptr, FShift.Contains(ssShift))) return;
      } else if ((Key == VK_TAB || IsArrow) && Target != FDesktop) {
        const LRESULT Code = Target->Perform(WM_GETDLGCODE, 0, 0);
        const bool Wanted = Key == VK_TAB ? (Code & DLGC_WANTTAB) != 0
                                          : (Code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) != 0;
        if (!Wanted) {
          const bool Backward = Key == VK_TAB ? FShift.Contains(ssShift)
                                              : (Key == VK_LEFT || Key == VK_UP);
          // Past the last stop (before the first) Tab may leave the window for what
          // surrounds it; the arrows keep cycling inside.
          if (Key == VK_TAB && FBackend && TabWraps(Target, Backward) && FBackend->FocusLeavesWindow(Backward))
            return;
          NavigateFocus(Target, Backward);
          return;
        }
      }
      Target->Perform(WM_KEYDOWN, Key, 0);
      break;
    }
    case K::KeyUp:
      Target->Perform(WM_KEYUP, Event.Key, 0);
      break;
    case K::Char:
      // Control characters come as keys (Backspace, Tab, Enter); text takes the rest.
      // With Control held a key is a command for the form, not text, unless Alt is
      // held too (AltGr, which types characters on many layouts).
      if (FShift.Contains(ssCtrl) && !FShift.Contains(ssAlt)) break;
      if (IsTypedCharacter(Event.Char)) Target->Perform(WM_CHAR, Event.Char, 0);
      break;
    default:
      break;
  }
}

// A form that previews keys sees them before the focused control, so its commands work
// whichever control has the focus; a key its handler zeroes goes no further. A form
// that has the focus itself, or no focused control, gets the key as usual instead.
bool TWindowSystem::PreviewKey(const TInputEvent& Event) {
  using K = TInputEvent::TKind;
  if (!FTopLevel || !FTopLevel->PreviewsKeys() || !FFocus || FFocus == FDesktop || !FFocus->CanFocus())
    return false;
  TWinControl& Preview = *FDesktop;
  const std::weak_ptr<void> Alive = Preview.AliveToken();
  switch (Event.Kind) {
    case K::KeyDown:
    case K::KeyUp: {
      std::uint16_t Key = Event.Key;
      if (Event.Kind == K::KeyDown)
        TWindowSystemAccess::KeyDown(Preview, Key, FShift);
      else
        TWindowSystemAccess::KeyUp(Preview, Key, FShift);
      return Alive.expired() || Key == 0;
    }
    case K::Char: {
      if (!IsTypedCharacter(Event.Char)) return false;
      char32_t Ch = Event.Char;
      TWindowSystemAccess::KeyPress(Preview, Ch);
      return Alive.expired() || Ch == 0;
    }
    default:
      return false;
  }
}

}  // namespace tk
