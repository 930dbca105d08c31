// The vocabulary of the input devices: cursors, mouse buttons, the shift state and the
// virtual keys.
#pragma once

#include <cstdint>

namespace tk {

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

// What produced a pointer event. A finger is coarse: it covers more than the pixels it
// means, so targets grow for it; a pen is as precise as a mouse and acts as one.
enum class TPointerKind : std::uint8_t { pkMouse = 0, pkTouch = 1, pkPen = 2 };

// Modifier keys and mouse buttons held, as a small bit set.
enum TShiftFlag : std::uint8_t {
  ssShift = 1 << 0,
  ssAlt = 1 << 1,
  ssCtrl = 1 << 2,
  ssLeft = 1 << 3,
  ssRight = 1 << 4,
  ssMiddle = 1 << 5,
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
// The context-menu key and F10 (with Shift, the other way to ask for a context menu).
constexpr std::uint16_t VK_APPS = 0x5D, VK_F10 = 0x79;

}  // namespace tk
