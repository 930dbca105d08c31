// Window messages: their words and parameters, and the typed message itself.
#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/core/Input.h"

namespace tk {

class TCanvas;

// Window messages.
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
constexpr UINT WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_PAINT = 0x000F,
               WM_ERASEBKGND = 0x0014, WM_GETDLGCODE = 0x0087, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
               WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
               WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
               WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
               WM_MBUTTONDBLCLK = 0x0209, WM_CAPTURECHANGED = 0x0215;
// Key-state word of a mouse message.
constexpr WPARAM MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08,
                 MK_MBUTTON = 0x10;
// Answers to WM_GETDLGCODE.
constexpr LRESULT DLGC_WANTARROWS = 0x01, DLGC_WANTTAB = 0x02, DLGC_WANTALLKEYS = 0x04,
                  DLGC_WANTCHARS = 0x80;
// Extended window styles.
constexpr std::uint32_t WS_EX_TRANSPARENT = 0x20;


// What a mouse message says, at full precision: controls stand anywhere in the 32-bit
// range, which the platform's 16-bit packing in LParam cannot carry.
struct TMouseInfo {
  int X = 0;
  int Y = 0;
  TMouseButton Button = TMouseButton::mbLeft;
  TShiftState Shift;
};

// A window message. The typed fields below the platform's parameters carry what an
// integer must not: the full mouse point, and the canvas of the paint walk. A message
// sent with bare parameters leaves them empty, so it can never smuggle a pointer in.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
  // Mouse messages built by the window system or MouseMessage; LParam agrees with it
  // wherever the point fits in 16 bits.
  std::optional<TMouseInfo> Mouse{};
  // WM_ERASEBKGND and WM_PAINT from the paint walk: the canvas, bound and clipped.
  TCanvas* Canvas = nullptr;
};

// The platform's mouse-position packing: low word X, high word Y, each the low 16
// bits (two's complement) of the signed coordinate.
constexpr LPARAM MakeLParam(int X, int Y) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(X)) |
                             (static_cast<std::uint32_t>(static_cast<std::uint16_t>(Y)) << 16));
}
constexpr int LParamX(LPARAM L) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(L) & 0xFFFF); }
constexpr int LParamY(LPARAM L) { return static_cast<std::int16_t>((static_cast<std::uint32_t>(L) >> 16) & 0xFFFF); }

}  // namespace tk
