// The window system: the screen surface, damage and painting order, pointer capture,
// keyboard focus, the live key state, the cursor, overlays (popup menus, message
// boxes) and the routing of raw input to controls. The application owns it; the
// toolkit reaches the current one through WindowSystem(). A new application starts
// from a new one, so nothing one leaves behind is seen by the next.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "toolkit/window/Backend.h"
#include "toolkit/window/Fwd.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/core/Input.h"
#include "toolkit/core/Messages.h"
#include "toolkit/gfx/Graphics.h"

namespace tk {

// Two left presses on the same control make a double-click when the second comes at
// most the backend's double-click time after the first and at most this many pixels
// away from it, horizontally and vertically.
constexpr int DoubleClickDistance = 4;

// Something drawn above every window that takes input first while it is open: a
// popup menu or a message box. Coordinates are surface coordinates.
class TOverlay {
 public:
  virtual ~TOverlay() = default;
  virtual TRect Bounds() const = 0;
  virtual void Paint(TCanvas& Canvas) = 0;
  // Return true when the event was consumed. Modal overlays consume everything.
  virtual bool HandleInput(const TInputEvent& Event) = 0;
};

// Sees the mouse and key events meant for a top-level window before any control of
// it does, and may take them: a window being edited (design mode) takes presses that
// would otherwise click its buttons. Popup menus and message boxes still come first,
// as they lie above the window. Coordinates are surface coordinates.
class TInputFilter {
 public:
  // A pointer move, press or release, a key going down or up, or a typed character.
  // True takes the event: no control hears of it. It may change anything, the filter
  // itself included (switching it off from inside is allowed).
  virtual bool FilterInput(const TInputEvent& Event) = 0;
  // The cursor for the pointer at SurfacePoint when the filter decides it; none
  // leaves the choice to the controls as usual.
  virtual std::optional<TCursor> FilterCursor(TPoint SurfacePoint) const = 0;

 protected:
  ~TInputFilter() = default;
};

// Draws on the windows of a top-level window in the paint walk, after each window has
// painted itself and before its children paint, so that the children cover it: a
// layer over the windows' own area (design mode's grid on the bare area of a form
// and of its containers). Canvas draws in Window's client coordinates, clipped to the
// part of the window being painted; the surface beneath it holds what the window has
// just painted there.
class TBackgroundLayer {
 public:
  // Draws, and nothing else: it may not show, hide, move or destroy a control. Damage
  // it adds waits for the next paint.
  virtual void PaintLayer(TWinControl& Window, TCanvas& Canvas) = 0;

 protected:
  ~TBackgroundLayer() = default;
};

// What the window system asks of the window whose client area the screen shows. It
// needs no more of a form than this, so the form, which stands on the window system,
// answers it rather than being known to it.
class TTopLevelWindow {
 public:
  // The window's own tree: painted, hit and focused like any other.
  virtual TWinControl& ClientWindow() = 0;
  // Where the client area starts within the outer frame: the left border's width and
  // the caption's height.
  virtual TPoint FrameInsets() const = 0;
  // The user asked the window to close (the close box, the window manager).
  virtual void CloseRequested() = 0;
  // The user sized the window: its client area is now Width by Height.
  virtual void ClientResized(int Width, int Height) = 0;
  // Whether key presses reach the window's own key handling before the focused control.
  virtual bool PreviewsKeys() const = 0;
  // The window's input filter, if it carries one.
  virtual TInputFilter* InputFilter() const { return nullptr; }
  // The layer drawn on the window's tree, if it carries one.
  virtual TBackgroundLayer* BackgroundLayer() const { return nullptr; }

 protected:
  ~TTopLevelWindow() = default;
};

// A figure drawn on the screen by inverting its pixels (a drag's ghost). It is not
// damage and no paint restores it, so a paint beneath it would leave pieces of it
// behind and its next inversion would turn what was painted into debris. The window
// system therefore takes every figure it knows off the screen before it paints and
// puts it back afterwards. Neither call may run other code.
class TInvertedFigure {
 public:
  virtual void Withdraw() = 0;
  virtual void Restore() = 0;

 protected:
  ~TInvertedFigure() = default;
};

class TWindowSystem {
 public:
  // Becomes the current window system; one exists at a time.
  TWindowSystem();
  ~TWindowSystem();
  TWindowSystem(const TWindowSystem&) = delete;
  TWindowSystem& operator=(const TWindowSystem&) = delete;

  TSurface& Screen() { return FScreen; }
  // Device pixels per logical pixel of the screen surface, from 1 to 4 (the backend
  // sets it from the desktop's or the page's setting). Bounds, events and every API
  // stay in logical pixels; pointer events arrive in device pixels and are mapped back
  // here, once. Changing it repaints everything at the new scale.
  double Scale() const { return FScreen.Scale(); }
  void SetScale(double Scale);
  // The window whose client area the surface shows, and its client origin on screen.
  TTopLevelWindow* TopLevel() const { return FTopLevel; }
  // Whether the control is that window, for callers that see only the control base.
  bool IsScreenWindow(const TControl* Control) const;
  void SetTopLevel(TTopLevelWindow* Window);
  TPoint ScreenOrigin() const { return FScreenOrigin; }
  void SetScreenOrigin(TPoint P) { FScreenOrigin = P; }
  TBackend* Backend() const { return FBackend; }
  void SetBackend(TBackend* B);

  // Windows.
  HWND RegisterWindow(TWinControl* Control);
  void UnregisterWindow(HWND Handle);
  TWinControl* FindControl(HWND Handle) const;

  // Capture: a windowed control, or a non-windowed one pressed through its parent.
  void SetCapture(TControl* Control);
  void ReleaseCapture();
  TControl* Capture() const { return FCapture; }

  // Focus.
  void SetFocus(TWinControl* Control);
  TWinControl* Focus() const { return FFocus; }
  // The stop that Tab (or Shift+Tab) reaches from From: the next windowed control in
  // tab order that is a tab stop and can take the focus, wrapping around; with From
  // outside the order, the first (last) stop. Controls within Excluding are passed
  // over. None when there is no such stop.
  TWinControl* NextTabStop(TWinControl* From, bool Backward, const TControl* Excluding) const;
  // The first stop in Container's tab order that can take the focus, if any.
  TWinControl* FirstTabStop(TWinControl* Container) const;

  // A control is going away, hidden, disabled or leaving its parent: drop every
  // reference the window system holds to it or to its children.
  void ControlRemoved(TControl* Control, bool Destroyed);

  // Damage in surface coordinates, coalesced; painted when the queue is empty.
  void Invalidate(const TRect& R);
  bool HasDamage() const { return !FDamage.empty(); }
  // Paints the damage recorded so far, back to front, each window clipped to its own
  // and its ancestors' rectangles; transparent windows after what lies beneath them.
  // Damage recorded while this paints is left for the next call.
  void PaintDamage();
  // Paints one area at once (Repaint).
  void PaintNow(const TRect& R);
  int PaintCount() const { return FPaintCount; }
  // Sends the changed parts of the surface to the backend.
  void Present();

  // Figures on the screen that painting must step around; a figure unregisters
  // before it goes. While FiguresWithdrawn() a paint is under way and the figures are
  // off the screen: one shown now is drawn when they come back.
  void AddInvertedFigure(TInvertedFigure* Figure);
  void RemoveInvertedFigure(TInvertedFigure* Figure);
  bool FiguresWithdrawn() const { return FWithdrawDepth > 0; }

  // Device context for a control's canvas outside painting: its client area on the
  // surface, less its windowed children.
  TDeviceContext ControlDC(TControl* Control);

  // Key state as of the event being handled (top bit set while down).
  std::int16_t GetKeyState(int VirtualKey) const;
  void SetKeyDown(int VirtualKey, bool Down);
  // Modifiers and buttons held as of the event being handled, decoded once when the
  // event comes in; what every handler of the event is given.
  TShiftState ShiftState() const { return FShift; }
  // Mouse-message key word for the current state.
  WPARAM MouseKeyFlags() const;

  // Cursor shown now and where the pointer is.
  TCursor CurrentCursor() const { return FCursor; }
  // Shows a cursor until the next update. Besides UpdateCursor only the platform's
  // SetCursor calls it: the one override of the decision below.
  void ShowCursor(TCursor Cursor);
  TPoint PointerPos() const { return FPointer; }  // surface coordinates
  // What produced the last pointer event. While it was a finger (coarse), targets
  // smaller than a fingertip claim a larger area (CoarseTargetDistance) and menus
  // have taller rows.
  TPointerKind LastPointer() const { return FLastPointer; }
  bool CoarsePointer() const { return FLastPointer == TPointerKind::pkTouch; }
  // Surface pixels per pixel of the input's own measure: above 1 where the surface is
  // shown scaled down (a page narrower than the form), so that a target sized for a
  // finger is sized in what the finger sees. Set by the backend; 1 by default.
  double TargetScale() const { return FTargetScale; }
  void SetTargetScale(double Value) { FTargetScale = Value >= 1 && Value <= 64 ? Value : 1; }
  // The one place that decides the shown cursor: that of the control holding the
  // capture, else that of the control under the pointer. Asked at each pointer move,
  // when the capture is released and when a control's cursor changes.
  void UpdateCursor();

  // Device contexts lent out by GetDC and not yet given back; they draw on this
  // window system's screen and go with it.
  TCanvas* OpenDC(const TDeviceContext& DC);
  bool IsOpenDC(const TCanvas* DC) const;
  bool CloseDC(const TCanvas* DC);

  // Overlays.
  void PushOverlay(std::unique_ptr<TOverlay> Overlay);
  void CloseOverlay(TOverlay* Overlay);
  bool HasOverlay() const { return !FOverlays.empty(); }
  TOverlay* TopOverlay() const { return FOverlays.empty() ? nullptr : FOverlays.back().get(); }

  // Routes one raw input event, as the platform would.
  void DispatchInput(const TInputEvent& Event);

  // The accessibility layer listening to changes, while an assistive technology is
  // there; null otherwise. Whoever sets one clears it before it goes.
  TAccessHook* AccessHook() const { return FAccessHook; }
  void SetAccessHook(TAccessHook* Hook) { FAccessHook = Hook; }

 private:
  // The shift state from the key table, after an event has updated it.
  void DecodeShift();
  // Sizes the surface to the desktop form's client area, on the window's own pixels
  // where the backend lends them; no side beyond MaxSurfaceSide.
  void FitScreen();
  void PaintRect(const TRect& R);
  void PaintWindowTree(TWinControl* Window, const std::vector<TRect>& Clip);
  TWinControl* WindowAt(TWinControl* Root, TPoint SurfacePoint) const;
  void DispatchMouse(const TInputEvent& Event);
  TInputFilter* ActiveFilter() const { return FTopLevel ? FTopLevel->InputFilter() : nullptr; }
  // Where mouse input goes now: the capture, else the window under the pointer.
  TControl* MouseTarget() const;
  // The control whose enlarged target the coarse pointer at SurfacePoint lies in, the
  // nearest of them; none when no control claims the point.
  TControl* CoarseTargetAt(TWinControl* Root, TPoint SurfacePoint) const;
  // The control that a mouse message to Target at Local ends up with.
  TControl* MouseReceiver(TControl* Target, TPoint Local) const;
  bool IsSecondClick(const TInputEvent& Event, const TControl* Receiver) const;
  void DispatchKey(const TInputEvent& Event);
  bool PreviewKey(const TInputEvent& Event);
  bool NavigateFocus(TWinControl* From, bool Backward);
  // Whether Tab (Shift+Tab) from From goes round from the last stop to the first (the
  // first to the last).
  bool TabWraps(TWinControl* From, bool Backward) const;
  // Whether the control or one of its parents is being destroyed: it takes no focus.
  static bool Leaving(const TControl* Control);

  TSurface FScreen;
  TTopLevelWindow* FTopLevel = nullptr;
  TWinControl* FDesktop = nullptr;  // FTopLevel's tree
  TPoint FScreenOrigin;
  TBackend* FBackend = nullptr;
  std::unordered_map<std::uint32_t, TWinControl*> FWindows;
  std::uint32_t FNextHandle = 1;
  TControl* FCapture = nullptr;
  TWinControl* FFocus = nullptr;
  std::vector<TRect> FDamage;
  int FPaintCount = 0;
  std::vector<TInvertedFigure*> FFigures;
  int FWithdrawDepth = 0;
  std::array<bool, 256> FKeys{};
  TShiftState FShift;
  TCursor FCursor = crDefault;
  TPoint FPointer{-1, -1};
  TPointerKind FLastPointer = TPointerKind::pkMouse;
  double FTargetScale = 1;
  // The last left press that could begin a double-click.
  struct TLastPress {
    const TControl* Receiver = nullptr;
    std::weak_ptr<void> Alive;
    TPoint At;  // surface coordinates
    std::uint32_t Time = 0;
  };
  std::optional<TLastPress> FLastPress;
  std::vector<std::unique_ptr<TOverlay>> FOverlays;
  std::vector<std::unique_ptr<TOverlay>> FClosedOverlays;
  std::vector<std::unique_ptr<TCanvas>> FOpenDCs;
  TAccessHook* FAccessHook = nullptr;
};

// The current window system: that of the application alive now. Throws
// std::logic_error when there is none (no application has been created, or it is
// gone): windows, capture and painting need one.
TWindowSystem& WindowSystem();
// The same, or null when there is none: for code that may outlive the application,
// such as a control destroyed after it, which then has nothing to unregister from.
TWindowSystem* CurrentWindowSystem() noexcept;

}  // namespace tk
