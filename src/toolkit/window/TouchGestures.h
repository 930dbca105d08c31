// Fingers made into the mouse's press, move and release, so that every control and
// the editor take touch through the same routing as the mouse. Both the desktop and
// the browser backend feed their touch points here and post what comes out.
//
// One finger is the left button; holding it still is the right button; a second finger
// cancels. The press is held back until the finger travels or lifts, so that a long
// press is a right click alone, not a left press followed by one. The first move held
// back goes out with the press: a drag that begins at the first move after the press
// (the press that selects a control) begins where the mouse's would.
//
//   state      event                          posted                          next
//   idle       first finger down              move to it                      waiting
//   waiting    travel >= Slop                 left down at the origin, the    pressed
//                                             first move held back, the move
//   waiting    lift                           left down and up at the origin  idle
//   waiting    LongPressTime passes           right down and up at the origin held
//   waiting    second finger, system cancel   nothing                         ignoring
//   pressed    move                           move                            pressed
//   pressed    lift                           left up where it lifts          idle
//   pressed    second finger, system cancel   Escape down and up, PointerCancel ignoring
//   held       move                           nothing                         held
//   held/ignoring  the last finger lifts      nothing                         idle
//
// Fingers other than the first are never posted. A finger that comes down while
// others from an ended gesture are still down starts nothing until all have lifted.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "toolkit/window/Backend.h"

namespace tk {

class TTouchGestures {
 public:
  // A press held this long without travelling is a right click (milliseconds).
  static constexpr std::uint32_t LongPressTime = 500;
  // Travel below this, in the input's own pixels, is a finger holding still.
  static constexpr int SlopPixels = 10;

  // Surface pixels per input pixel (the window system's TargetScale): the slop is
  // measured in what the finger sees.
  void SetScale(double Value) { FScale = Value >= 1 ? Value : 1; }

  // Finger Id at (X, Y) in surface coordinates, Time in milliseconds on the backend's
  // clock. What to post is appended to Out.
  void Down(std::int64_t Id, int X, int Y, std::uint32_t Time, std::vector<TInputEvent>& Out);
  void Move(std::int64_t Id, int X, int Y, std::uint32_t Time, std::vector<TInputEvent>& Out);
  void Up(std::int64_t Id, int X, int Y, std::uint32_t Time, std::vector<TInputEvent>& Out);
  // The system took finger Id (a scroll, a palm): a cancel, never a drop.
  void Cancel(std::int64_t Id, std::uint32_t Time, std::vector<TInputEvent>& Out);
  // The clock moved on to Now without input: a long press may be due.
  void Tick(std::uint32_t Now, std::vector<TInputEvent>& Out);
  // When Tick has something to do, if anything waits for time.
  std::optional<std::uint32_t> Deadline() const;
  // A finger is down or a gesture is under way.
  bool Active() const { return FState != TState::Idle || !FDown.empty(); }

 private:
  enum class TState : std::uint8_t { Idle, Waiting, Pressed, Held, Ignoring };
  TInputEvent Pointer(TInputEvent::TKind Kind, TPoint At, TMouseButton Button, std::uint32_t Time) const;
  void CancelPress(std::uint32_t Time, std::vector<TInputEvent>& Out);
  bool Travelled(int X, int Y) const;

  TState FState = TState::Idle;
  std::set<std::int64_t> FDown;
  std::int64_t FPrimary = 0;
  TPoint FOrigin;
  TPoint FLast;
  std::optional<TPoint> FFirstMove;
  std::uint32_t FDownTime = 0;
  double FScale = 1;
};

}  // namespace tk
