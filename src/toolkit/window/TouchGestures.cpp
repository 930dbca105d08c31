#include "toolkit/window/TouchGestures.h"

#include <cmath>

namespace tk {

TInputEvent TTouchGestures::Pointer(TInputEvent::TKind Kind, TPoint At, TMouseButton Button, std::uint32_t Time) const {
  TInputEvent E;
  E.Kind = Kind;
  E.X = At.X;
  E.Y = At.Y;
  E.Button = Button;
  E.Time = Time;
  E.Pointer = TPointerKind::pkTouch;
  return E;
}

bool TTouchGestures::Travelled(int X, int Y) const {
  const double DX = static_cast<double>(X) - FOrigin.X, DY = static_cast<double>(Y) - FOrigin.Y;
  return std::hypot(DX, DY) >= SlopPixels * FScale;
}

void TTouchGestures::Down(std::int64_t Id, int X, int Y, std::uint32_t Time, std::vector<TInputEvent>& Out) {
  const bool Alone = FDown.empty();
  if (!FDown.insert(Id).second) return;  // already down: the system repeated itself
  if (FState == TState::Idle) {
    if (!Alone) {
      FState = TState::Ignoring;  // the rest of an ended gesture's fingers
      return;
    }
    FState = TState::Waiting;
    FPrimary = Id;
    FOrigin = FLast = {X, Y};
    FFirstMove.reset();
    FDownTime = Time;
    // The pointer is there now: what lies beneath shows the cursor and the zone it
    // would take, as under a hovering mouse.
    Out.push_back(Pointer(TInputEvent::TKind::MouseMove, FOrigin, TMouseButton::mbLeft, Time));
    return;
  }
  // A second finger.
  CancelPress(Time, Out);
}

void TTouchGestures::CancelPress(std::uint32_t Time, std::vector<TInputEvent>& Out) {
  if (FState == TState::Pressed) {
    // As Escape does: the drag or band in progress ends and nothing moves; then the
    // press ends without a release, so nothing beneath is clicked.
    TInputEvent Key;
    Key.Kind = TInputEvent::TKind::KeyDown;
    Key.Key = VK_ESCAPE;
    Key.Time = Time;
    Out.push_back(Key);
    Key.Kind = TInputEvent::TKind::KeyUp;
    Out.push_back(Key);
    Out.push_back(Pointer(TInputEvent::TKind::PointerCancel, FLast, TMouseButton::mbLeft, Time));
  }
  if (FState != TState::Idle) FState = TState::Ignoring;
}

void TTouchGestures::Move(std::int64_t Id, int X, int Y, std::uint32_t Time, std::vector<TInputEvent>& Out) {
  if (Id != FPrimary || !FDown.contains(Id)) return;
  if (FState == TState::Waiting) {
    if (!FFirstMove && TPoint{X, Y} != FOrigin) FFirstMove = TPoint{X, Y};
    if (!Travelled(X, Y)) return;
    FState = TState::Pressed;
    Out.push_back(Pointer(TInputEvent::TKind::MouseDown, FOrigin, TMouseButton::mbLeft, Time));
    if (FFirstMove && *FFirstMove != TPoint{X, Y}) {
      FLast = *FFirstMove;
      Out.push_back(Pointer(TInputEvent::TKind::MouseMove, FLast, TMouseButton::mbLeft, Time));
    }
  }
  if (FState != TState::Pressed || TPoint{X, Y} == FLast) return;
  FLast = {X, Y};
  Out.push_back(Pointer(TInputEvent::TKind::MouseMove, FLast, TMouseButton::mbLeft, Time));
}

void TTouchGestures::Up(std::int64_t Id, int X, int Y, std::uint32_t Time, std::vector<TInputEvent>& Out) {
  if (FDown.erase(Id) == 0) return;
  if (Id == FPrimary) {
    using K = TInputEvent::TKind;
    if (FState == TState::Waiting) {
      // A tap: the jitter of a finger held still is no drag.
      Out.push_back(Pointer(K::MouseDown, FOrigin, TMouseButton::mbLeft, Time));
      Out.push_back(Pointer(K::MouseUp, FOrigin, TMouseButton::mbLeft, Time));
      FState = TState::Idle;
    } else if (FState == TState::Pressed) {
      if (TPoint{X, Y} != FLast) {
        FLast = {X, Y};
        Out.push_back(Pointer(K::MouseMove, FLast, TMouseButton::mbLeft, Time));
      }
      Out.push_back(Pointer(K::MouseUp, FLast, TMouseButton::mbLeft, Time));
      FState = TState::Idle;
    }
  }
  if (FDown.empty() && (FState == TState::Held || FState == TState::Ignoring)) FState = TState::Idle;
}

void TTouchGestures::Cancel(std::int64_t Id, std::uint32_t Time, std::vector<TInputEvent>& Out) {
  if (!FDown.contains(Id)) return;
  if (Id == FPrimary) CancelPress(Time, Out);
  FDown.erase(Id);
  if (FDown.empty() && FState != TState::Pressed && FState != TState::Waiting) FState = TState::Idle;
}

void TTouchGestures::Tick(std::uint32_t Now, std::vector<TInputEvent>& Out) {
  if (FState != TState::Waiting) return;
  // Unsigned: the clock may wrap while the finger is down.
  if (Now - FDownTime < LongPressTime) return;
  FState = TState::Held;
  Out.push_back(Pointer(TInputEvent::TKind::MouseDown, FOrigin, TMouseButton::mbRight, Now));
  Out.push_back(Pointer(TInputEvent::TKind::MouseUp, FOrigin, TMouseButton::mbRight, Now));
}

std::optional<std::uint32_t> TTouchGestures::Deadline() const {
  if (FState != TState::Waiting) return std::nullopt;
  return FDownTime + LongPressTime;
}

}  // namespace tk
