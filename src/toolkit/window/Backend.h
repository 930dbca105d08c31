// The seam between the window system and whatever shows the screen: the headless
// screen of the tests or a real desktop window. Both feed raw input in and take the
// changed parts of the screen surface out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/core/Geometry.h"
#include "toolkit/gfx/Graphics.h"
#include "toolkit/core/Input.h"

namespace tk {

// Milliseconds, where the platform has no setting of its own.
constexpr std::uint32_t DefaultDoubleClickTime = 500;

// One piece of raw input. Pointer positions are in device pixels of the screen
// surface (the main form's client area at the window system's scale); the window
// system maps them to logical pixels. Window moves and sizes are in logical pixels. Modifiers are the Shift/Ctrl/Alt keys held as of this event. Time
// is in milliseconds on the backend's own clock: only differences mean anything (the
// double-click test), and they wrap around after 49 days.
struct TInputEvent {
  enum class TKind : std::uint8_t {
    MouseMove,
    MouseDown,
    MouseUp,
    KeyDown,
    KeyUp,
    Char,          // a typed character (after keyboard layout), UTF-32
    FocusLost,     // the window lost the keyboard focus (another application took it)
    CloseRequest,  // the window's close box
    WindowMoved,   // X, Y: the new screen position of the client area's origin
    Resize,        // X, Y: the new width and height of the client area
    // A press ends without a release (a second finger came, the system took the
    // touch): the buttons are up and the capture is let go, and nothing is clicked
    // or dropped. The gestures send Escape before it, which cancels a drag.
    PointerCancel,
    // No input: code that ran outside the input (a screen reader's request on the
    // accessibility bus) left work for the program, which it does now, with the same
    // guard as input, then paints.
    Wake,
  };
  TKind Kind = TKind::MouseMove;
  int X = 0;
  int Y = 0;
  TMouseButton Button = TMouseButton::mbLeft;
  std::uint16_t Key = 0;
  std::uint32_t Char = 0;
  TShiftState Modifiers{};
  std::uint32_t Time = 0;
  // For pointer events: the mouse, a finger (after the backend's gestures have made it
  // a press, move or release) or a pen.
  TPointerKind Pointer = TPointerKind::pkMouse;
};

// Descriptors besides the backend's own input that its wait serves too (a connection
// to the desktop's accessibility bus), so that the program sleeps on all of them at
// once and wakes only when one of them has something: no polling, idle costs nothing.
struct TWaitFd {
  int Fd = -1;
  short Events = 0;   // as poll(2) takes them
  short Revents = 0;  // as poll(2) gives them
};
class TWaitSource {
 public:
  // Fills Fds (at most Capacity) with what to wait on, and lowers Timeout (ms, -1 for
  // none) to when the source must be served even without input; returns how many.
  virtual int Prepare(TWaitFd* Fds, int Capacity, int& Timeout) = 0;
  // After the wait: what poll(2) said of each descriptor Prepare gave. True when it
  // left work for the program: the backend's wait then returns a Wake event.
  virtual bool Dispatch(const TWaitFd* Fds, int Count) = 0;

 protected:
  ~TWaitSource() = default;
};

class TBackend {
 public:
  virtual ~TBackend() = default;
  // Shows the main form: caption, client size, screen position of the client origin.
  virtual void ShowMainWindow(const std::string& Caption, int ClientWidth, int ClientHeight,
                              TPoint ScreenOrigin) = 0;
  virtual void SetCaption(const std::string& Caption) = 0;
  virtual void HideMainWindow() = 0;
  // Blocks until input arrives; false when no more input can come (the headless
  // queue is empty).
  virtual bool WaitEvent(TInputEvent& Event) = 0;
  // Takes input already waiting, without blocking; false when there is none.
  virtual bool PollEvent(TInputEvent& Event) = 0;
  // Uploads the changed rectangles of the surface.
  virtual void Present(const TSurface& Surface, const std::vector<TRect>& Changed) = 0;
  // Lets the screen surface draw straight into the window's own pixels, Width x Height
  // of them, so that showing a frame copies nothing (Surface.Borrow). False when the
  // backend cannot (no window yet, another size or pixel format): the surface then
  // keeps pixels of its own and Present copies from them. Called again whenever the
  // client size may have changed; lending the same pixels again leaves them as they are.
  virtual bool LendPixels(TSurface& Surface, int Width, int Height) {
    (void)Surface, (void)Width, (void)Height;
    return false;
  }
  // The surface is leaving this backend (its window system is going away or takes
  // another backend): it gets its picture back in pixels of its own, and the backend
  // forgets it, so that neither outlives the other holding a pointer into it.
  virtual void ReclaimPixels(TSurface& Surface) { (void)Surface; }
  virtual void ShowCursor(TCursor Cursor) = 0;
  // Device pixels per logical pixel when the window system takes this backend; a
  // backend whose scale changes later tells the window system (SetScale).
  virtual double Scale() const { return 1; }
  // The longest gap, in milliseconds, between two presses that make a double-click.
  virtual std::uint32_t DoubleClickTime() const { return DefaultDoubleClickTime; }
  // Tab went past the window's last tab stop (Shift+Tab before its first). True when
  // the keyboard focus leaves the window for what surrounds it (a page's next element);
  // false keeps it inside, and the tab order wraps around as on the desktop.
  virtual bool FocusLeavesWindow(bool Backward) {
    (void)Backward;
    return false;
  }
  // Serves Source in every wait from now on (none: stops); one at a time. False when
  // this backend's wait cannot take other descriptors.
  virtual bool SetWaitSource(TWaitSource* Source) { return Source == nullptr; }
};

}  // namespace tk
