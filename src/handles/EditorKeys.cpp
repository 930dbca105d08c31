/*
 * Runs the layout editor's keys on a stretch handle. Escape only cancels a drag. Ctrl with Z, Y or
 * A, and without Alt, selects all, undoes or redoes.
 */
#include "handles/EditorKeys.h"

#include "handles/HandleHistory.h"
#include "handles/Handles.h"

namespace handles {

namespace {

bool IsCommand(std::uint16_t Key, tk::TShiftState Shift) {
  if (!Shift.Contains(tk::ssCtrl) || Shift.Contains(tk::ssAlt)) return false;
  return Key == VK_Z || Key == VK_Y || Key == VK_A;
}

}  // namespace

bool IsEditorKey(std::uint16_t Key, tk::TShiftState Shift) {
  return Key == tk::VK_ESCAPE || IsCommand(Key, Shift);
}

bool HandleEditorKey(TStretchHandle& Handle, THandleHistory* History, tk::TWinControl& Container,
                     std::uint16_t Key, tk::TShiftState Shift) {
  // Escape counts as handled only when a drag was actually cancelled.
  if (Key == tk::VK_ESCAPE) return Handle.CancelDrag();
  if (!IsCommand(Key, Shift)) return false;
  // A command pressed mid-drag just cancels the drag.
  if (Handle.CancelDrag()) return true;
  if (Key == VK_A) {
    Handle.SelectAll(&Container);
  } else if (History) {
    if (Key == VK_Y || Shift.Contains(tk::ssShift))
      History->Redo();
    else
      History->Undo();
  }
  return true;
}

}  // namespace handles
