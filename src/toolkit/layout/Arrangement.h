// The arrangement of a form: where a user put its controls and how they stacked them,
// kept apart from the form's layout so that it can be saved when the program ends and
// applied to the form the program builds at its next start.
//
// An arrangement is a layout description (LayoutReader.h) that holds only this:
//
//   TForm1 Form1 {                      the root's registered class and name
//     ClientWidth = 788                 the root's client size
//     ClientHeight = 437
//     TLabel Label1 {                   every named control under the root, nested in
//       Left = 8                        its parent, siblings back to front
//       Top = 128
//       Width = 44                      its bounds (unless its class keeps them out:
//       Height = 16                     TClassInfo::SetBoundsArranged(false))
//     }
//     TStretchHandle StretchHandle1 {
//       SnapToControls = true           the properties its class marks as kept
//       ShowBounds = false              (prop::Arranged), in write order
//     }
//   }
//
// Unnamed controls are left out with everything inside them: the arrangement finds
// controls by name. So is a later sibling of a name already written (names need only
// be unique among siblings), and what lies deeper or further than the applier reads
// (MaxLayoutDepth levels, a hundred thousand controls).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/window/Controls.h"

namespace tk {

// The arrangement of Root and every named control under it. Throws Exception when
// Root has no name a description can hold.
std::string SaveArrangement(const TWinControl& Root);

// A control an arrangement named but ApplyArrangement left alone, and why: the form
// has no control of that name, or one of another class, or one that cannot move into
// the parent the text gives, or the control's parent was itself left alone. A program that adds or removes controls
// meets these in the arrangements its older versions saved; they are not errors.
struct TArrangementSkip {
  std::string Name;       // as the text names it
  std::string ClassName;  // as the text names it
  int Line = 0;           // where the text names it
  int Column = 0;
  std::string Reason;
};

struct TArrangementResult {
  std::vector<TArrangementSkip> Skipped;  // in the order the text names them
  // Controls applied but moved to keep them inside their parents, each with its
  // Reason saying where to and from where; parents before their children.
  std::vector<TArrangementSkip> Moved;
  int Applied = 0;  // controls whose entries were applied
};

// Applies an arrangement to a live form, by name. All or nothing: the whole text is
// read and checked first (syntax, the root's class and name, properties an
// arrangement may hold, value types and ranges, the layout limits), and any fault
// raises ELayoutError with its line and column and changes nothing; a setter that
// refuses a value while applying is undone the same way. Then, in this order:
//   - the root's client size, when the text gives it;
//   - a control the text nests in another parent than the one it has moves there,
//     found anywhere under the root by its name (unless that name is given twice):
//     only into a control with csAcceptsControls, never into itself or a control
//     inside it, and only a control whose class keeps its bounds (the others are
//     skipped and listed);
//   - in each parent, the named siblings are restacked in the text's order, into the
//     places they held among their siblings; the others keep their places (the
//     toolkit keeps non-windowed controls below windowed ones whatever the order);
//   - each named control, parents before their children, gets the bounds the text
//     gives (what it leaves out stays), moved by the least distance that puts it
//     wholly inside its parent's client area (left and top edges on the client
//     area's when it is larger), its size kept; that area is the larger of the
//     parent's client size before and after the text's, so what lay beyond the edge
//     of a window made smaller before saving comes back where it was;
//   - the kept properties.
// Controls the text does not name keep their bounds, properties and relative order.
TArrangementResult ApplyArrangement(TWinControl& Root, std::string_view Text);

// The arrangement of a live form held in memory, to be put back on the same form: what
// SaveArrangement writes at the moment it is taken, with each control held by itself
// (and its alive token) rather than by its name, so that putting it back reads no
// text. A program that returns to a form's earlier arrangement many times (an editor's
// reset) takes one of these instead of keeping the saved text.
class TArrangementSnapshot {
 public:
  // The controls SaveArrangement would write, with what it would write of them. Throws
  // Exception when SaveArrangement would.
  static TArrangementSnapshot Take(const TWinControl& Root);
  // What ApplyArrangement(Root, SaveArrangement(Root) as it was taken) does, in the
  // same order and with the same fitting and undoing, to the controls still alive; a
  // control that is gone is skipped with everything inside it, as a name the form no
  // longer has. A control is found by itself: one given the same name since, or a
  // name used by another control elsewhere, changes nothing. Root must be the control
  // it was taken from. Lines and columns of the result are 0.
  TArrangementResult Apply(TWinControl& Root) const;

  struct TData;

 private:
  std::shared_ptr<const TData> FData;
};

// Where the arrangement of the form named FormName is kept for the user:
// $XDG_CONFIG_HOME/runtime-layout/<FormName>.layout, or under ~/.config when the
// variable is unset, empty or not an absolute path; empty when neither is known.
std::string ArrangementPath(std::string_view FormName);

}  // namespace tk
