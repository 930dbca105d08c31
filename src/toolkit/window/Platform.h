// The platform's user-interface services, in the shape the component code calls them:
// capture, key state, cursor, screen device contexts, synchronous messages.
#pragma once

#include <cstdint>

#include "toolkit/window/Fwd.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/core/Input.h"
#include "toolkit/core/Messages.h"

namespace tk {

// Device context handle: a canvas on the screen surface, valid until ReleaseDC.
using HDC = TCanvas*;
// Cursor handle: the identifier itself, resolved by the backend.
struct HCURSOR {
  TCursor Id = crDefault;
};

HWND SetCapture(HWND Window);
bool ReleaseCapture();
HWND GetCapture();
std::int16_t GetKeyState(int VirtualKey);
// Shows Cursor at once, past the window system's decision: the one override of the
// cursor authority (TWindowSystem::UpdateCursor), which decides again at the next
// pointer move, capture release or change of a control's cursor. Returns the cursor
// shown before.
HCURSOR SetCursor(HCURSOR Cursor);
// With NullWindow: a device context for the whole screen, in screen coordinates. The
// screen holds our window only; what lies outside it is not drawn.
HDC GetDC(HWND Window);
int ReleaseDC(HWND Window, HDC DC);
bool DrawFocusRect(HDC DC, const TRect& R);
// Delivers the message synchronously through the receiver's normal handling; a stale
// or null window receives nothing and the result is 0.
LRESULT SendMessage(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);
// The same for a message built whole (a mouse message from MouseMessage, whose point
// may not fit the 16-bit packing).
LRESULT SendMessage(HWND Window, TMessage& Message);
bool GetClientRect(HWND Window, TRect& R);

// The screen object: cursor handles by identifier.
struct TScreen {
  HCURSOR Cursors(TCursor Id) const { return HCURSOR{Id}; }
};
extern TScreen* Screen;

}  // namespace tk
