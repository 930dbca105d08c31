// The toolkit's small shared vocabulary: objects, colours, cursors, shift states,
// mouse buttons, virtual keys, window messages and the event signatures.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace tk {

// Root of everything that takes part in run-time class tests.
class TObject {
 public:
  virtual ~TObject() = default;
};

// A run-time class test: true for an instance of T or of a class derived from it,
// false for none.
template <class T, class U>
bool InheritsFrom(const U* Obj) {
  return dynamic_cast<const T*>(Obj) != nullptr;
}

// The base exception class: an exception that carries a message text.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& Msg) : std::runtime_error(Msg) {}
  std::string Message() const { return what(); }
};

// Colours: 0x00BBGGRR (red in the low byte). Values with the top bit set name a
// system colour, resolved by ColorToRGB.
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clNavy = 0x800000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
// Resolves system colours to plain RGB (red in the low byte).
TColor ColorToRGB(TColor C);
constexpr TColor RGB(int R, int G, int B) { return (R & 255) | ((G & 255) << 8) | ((B & 255) << 16); }
constexpr int GetRValue(TColor C) { return C & 255; }
constexpr int GetGValue(TColor C) { return (C >> 8) & 255; }
constexpr int GetBValue(TColor C) { return (C >> 16) & 255; }

// Cursor identifiers of the platform's cursor table.
using TCursor = std::int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;

enum class TMouseButton : std::uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// Modifier keys and mouse buttons held, as a small bit set.
enum TShiftFlag : std::uint8_t {
  ssShift = 1 << 0,
  ssAlt = 1 << 1,
  ssCtrl = 1 << 2,
  ssLeft = 1 << 3,
  ssRight = 1 << 4,
  ssMiddle = 1 << 5,
  ssDouble = 1 << 6,
};
class TShiftState {
 public:
  constexpr TShiftState() = default;
  constexpr TShiftState(TShiftFlag F) : Bits(F) {}  // NOLINT: a flag reads as a set of one
  constexpr static TShiftState FromBits(std::uint8_t B) {
    TShiftState S;
    S.Bits = B;
    return S;
  }
  constexpr bool Contains(TShiftFlag F) const { return (Bits & F) != 0; }
  constexpr TShiftState operator|(TShiftState O) const { return FromBits(Bits | O.Bits); }
  constexpr std::uint8_t ToBits() const { return Bits; }
  friend constexpr bool operator==(TShiftState, TShiftState) = default;

 private:
  std::uint8_t Bits = 0;
};
constexpr TShiftState operator|(TShiftFlag A, TShiftFlag B) { return TShiftState(A) | TShiftState(B); }

// Virtual-key codes.
constexpr std::uint16_t VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08,
                        VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
                        VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
                        VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25,
                        VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_DELETE = 0x2E,
                        VK_F4 = 0x73;

// Window messages.
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
constexpr UINT WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
               WM_ERASEBKGND = 0x0014, WM_SETCURSOR = 0x0020, WM_CONTEXTMENU = 0x007B,
               WM_GETDLGCODE = 0x0087, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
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

class TCanvas;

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

// Event signatures: handlers are plain callables, usually bound to a form's methods.
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
// Key is the typed character as a Unicode code point; a handler may change it, or set
// it to 0 to swallow it.
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;

}  // namespace tk
