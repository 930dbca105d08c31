// The layout editor's keys, for a form that previews keys and passes them on here, so
// they work whichever control has the focus.
#pragma once

#include <cstdint>

#include "toolkit/window/Fwd.h"
#include "toolkit/core/Input.h"

namespace handles {

class TStretchHandle;
class THandleHistory;

constexpr std::uint16_t VK_A = 'A';
constexpr std::uint16_t VK_Y = 'Y';
constexpr std::uint16_t VK_Z = 'Z';

// Escape, Control+Z, Control+Y, Control+Shift+Z and Control+A (without Alt); the
// context-menu key and Shift+F10 (without Control or Alt).
bool IsEditorKey(std::uint16_t Key, tk::TShiftState Shift);

// Runs the command of an editor key:
//   Escape             cancels a drag of the handle; at rest it is not used
//   Control+Z          undo (History may be none: then nothing happens)
//   Control+Y          redo
//   Control+Shift+Z    redo
//   Control+A          Handle.SelectAll(&Container)
//   context-menu key   opens the handle's popup menu, with nothing highlighted, at the
//   Shift+F10          selection's top-left corner (the least left and top of the
//                      attached controls); with nothing attached, or no menu, the key
//                      is not used
// During a drag every one of them only cancels the drag. True when the key was used;
// the caller then keeps it from the focused control.
bool HandleEditorKey(TStretchHandle& Handle, THandleHistory* History, tk::TWinControl& Container,
                     std::uint16_t Key, tk::TShiftState Shift);

}  // namespace handles
