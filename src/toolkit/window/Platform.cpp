/*
 * Maps handle-based platform calls onto the window system, looking each handle up in its registry
 * so that unknown handles yield null, zero or false. Capture and cursor calls return the previous
 * value, and device contexts are canvases the window system owns until ReleaseDC closes them.
 */
#include "toolkit/window/Platform.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "toolkit/window/Controls.h"
#include "toolkit/window/WindowSystem.h"

namespace tk {

namespace {

TScreen TheScreen;

// A null or non-windowed control has no handle and maps to NullWindow.
HWND HandleOf(TControl* C) {
  auto* W = AsWinControl(C);
  return W ? W->Handle() : NullWindow;
}

}  // namespace

TScreen* Screen = &TheScreen;

HWND SetCapture(HWND Window) {
  const HWND Previous = HandleOf(WindowSystem().Capture());
  // An unknown handle leaves the capture unchanged, yet the previous holder is still returned.
  if (TWinControl* C = WindowSystem().FindControl(Window)) WindowSystem().SetCapture(C);
  return Previous;
}

bool ReleaseCapture() {
  WindowSystem().ReleaseCapture();
  return true;
}

HWND GetCapture() { return HandleOf(WindowSystem().Capture()); }

std::int16_t GetKeyState(int VirtualKey) { return WindowSystem().GetKeyState(VirtualKey); }

HCURSOR SetCursor(HCURSOR Cursor) {
  const HCURSOR Previous{WindowSystem().CurrentCursor()};
  WindowSystem().ShowCursor(Cursor.Id);
  return Previous;
}

HDC GetDC(HWND Window) {
  TWindowSystem& WS = WindowSystem();
  if (Window == NullWindow) {
    // Screen coordinates; the surface is our window's client area on the screen.
    const TPoint S = WS.ScreenOrigin();
    // The origin offset moves screen coordinates onto the surface: with the window at (100, 50),
    // screen point (100, 50) lands on surface (0, 0).
    return WS.OpenDC({&WS.Screen(), {-S.X, -S.Y}, {WS.Screen().LogicalBounds()}});
  }
  if (TWinControl* C = WS.FindControl(Window)) return WS.OpenDC(WS.ControlDC(C));
  return nullptr;
}

int ReleaseDC(HWND, HDC DC) {
  TWindowSystem* WS = CurrentWindowSystem();
  // With no window system this returns 0 rather than throwing.
  return WS && WS->CloseDC(DC) ? 1 : 0;
}

bool DrawFocusRect(HDC DC, const TRect& R) {
  const TWindowSystem* WS = CurrentWindowSystem();
  // Only a canvas still open is drawn on, so a released DC gives false.
  if (!WS || !WS->IsOpenDC(DC)) return false;
  DC->DrawFocusRect(R);
  return true;
}

LRESULT SendMessage(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TWinControl* C = WindowSystem().FindControl(Window);
  return C ? C->Perform(Msg, WParam, LParam) : 0;
}

LRESULT SendMessage(HWND Window, TMessage& Message) {
  TWinControl* C = WindowSystem().FindControl(Window);
  return C ? C->Perform(Message) : 0;
}

bool GetClientRect(HWND Window, TRect& R) {
  TWinControl* C = WindowSystem().FindControl(Window);
  if (!C) return false;
  R = C->ClientRect();
  return true;
}

}  // namespace tk
