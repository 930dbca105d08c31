#include "toolkit/window/Platform.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "toolkit/window/WindowSystem.h"

namespace tk {

namespace {

TScreen TheScreen;

// Device contexts handed out by GetDC and not yet given back.
std::vector<std::unique_ptr<TCanvas>>& OpenDCs() {
  static std::vector<std::unique_ptr<TCanvas>> DCs;
  return DCs;
}

HWND HandleOf(TControl* C) {
  auto* W = dynamic_cast<TWinControl*>(C);
  return W ? W->Handle() : NullWindow;
}

}  // namespace

TScreen* Screen = &TheScreen;

HWND SetCapture(HWND Window) {
  const HWND Previous = HandleOf(WindowSystem().Capture());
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
  auto Canvas = std::make_unique<TCanvas>();
  if (Window == NullWindow) {
    // Screen coordinates; the surface is our window's client area on the screen.
    const TPoint S = WS.ScreenOrigin();
    Canvas->SetDeviceContext({&WS.Screen(), {-S.X, -S.Y}, {WS.Screen().BoundsRect()}});
  } else if (TWinControl* C = WS.FindControl(Window)) {
    Canvas->SetDeviceContext(WS.ControlDC(C));
  } else {
    return nullptr;
  }
  OpenDCs().push_back(std::move(Canvas));
  return OpenDCs().back().get();
}

int ReleaseDC(HWND, HDC DC) {
  auto& DCs = OpenDCs();
  const auto It = std::find_if(DCs.begin(), DCs.end(), [&](const auto& C) { return C.get() == DC; });
  if (It == DCs.end()) return 0;
  DCs.erase(It);
  return 1;
}

bool DrawFocusRect(HDC DC, const TRect& R) {
  auto& DCs = OpenDCs();
  if (std::none_of(DCs.begin(), DCs.end(), [&](const auto& C) { return C.get() == DC; })) return false;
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
