/*
 * Decides which keys the layout editor claims and runs each against the stretch handle and its
 * optional history. A drag in progress takes precedence: any claimed key then only cancels it.
 */
#include "handles/handle/EditorKeys.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "handles/handle/HandleHistory.h"
#include "handles/handle/Handles.h"
#include "toolkit/window/PopupSource.h"

namespace handles {

namespace {

bool IsCommand(std::uint16_t Key, tk::TShiftState Shift) {
  // Shift is allowed here, so Control+Shift+Z counts as a command.
  if (!Shift.Contains(tk::ssCtrl) || Shift.Contains(tk::ssAlt)) return false;
  return Key == VK_Z || Key == VK_Y || Key == VK_A;
}

bool IsMenuKey(std::uint16_t Key, tk::TShiftState Shift) {
  if (Shift.Contains(tk::ssCtrl) || Shift.Contains(tk::ssAlt)) return false;
  // The menu key takes any Shift state; F10 needs Shift.
  return Key == tk::VK_APPS || (Key == tk::VK_F10 && Shift.Contains(tk::ssShift));
}

// The menu opens where the selection starts, as if the user had right-clicked there.
bool PopupAtSelection(TStretchHandle& Handle) {
  tk::TPopupSource* Menu = Handle.PopupMenu();
  const tk::TWinControl* Parent = Handle.Parent();
  if (!Menu || !Parent || !Handle.HasAttached()) return false;
  // Seeded with the maximum so the first control sets both; HasAttached ensures at least one.
  std::int64_t Left = std::numeric_limits<std::int64_t>::max(), Top = Left;
  for (const tk::TControl* C : Handle.AttachedControls()) {
    Left = std::min<std::int64_t>(Left, C->Left());
    Top = std::min<std::int64_t>(Top, C->Top());
  }
  const tk::TPoint At = Parent->ClientToScreen({tk::ClampToInt(Left), tk::ClampToInt(Top)});
  Menu->Popup(At.X, At.Y);
  return true;
}

}  // namespace

bool IsEditorKey(std::uint16_t Key, tk::TShiftState Shift) {
  return Key == tk::VK_ESCAPE || IsCommand(Key, Shift) || IsMenuKey(Key, Shift);
}

bool HandleEditorKey(TStretchHandle& Handle, THandleHistory* History, tk::TWinControl& Container,
                     std::uint16_t Key, tk::TShiftState Shift) {
  if (Key == tk::VK_ESCAPE) return Handle.CancelDrag();
  // A running drag is cancelled and the menu stays shut.
  if (IsMenuKey(Key, Shift)) return Handle.CancelDrag() || PopupAtSelection(Handle);
  if (!IsCommand(Key, Shift)) return false;
  if (Handle.CancelDrag()) return true;
  if (Key == VK_A) {
    Handle.SelectAll(&Container);
  } else if (History) {
    // Control+Y redoes with or without Shift; Shift turns Z into redo.
    if (Key == VK_Y || Shift.Contains(tk::ssShift))
      History->Redo();
    else
      History->Undo();
  }
  // The key counts as used even when History is none.
  return true;
}

}  // namespace handles
