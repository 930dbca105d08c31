// What must hold after every step of an input, and the records the checks compare:
// the invariants over the handle, the fields, capture and focus; the displacement a
// plain move drag must produce; the layout the history answers for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "demo/Unit1.h"
#include "handles/geometry/HandleGeometry.h"
#include "handles/handle/Handles.h"

namespace handles {
class TLayoutEditor;
}

namespace fuzzinput {

[[noreturn]] inline void Fail(const char* What) {
  std::fprintf(stderr, "invariant broken: %s\n", What);
  std::abort();
}

// dynamic_cast's answer, remembered per dynamic type (found by the address of its
// type_info). The checks ask it of every component after every step, and each failed
// step of a dynamic_cast compares type names with strcmp, which the fuzzer hooks to
// learn from: it cost a quarter of the run. Single inheritance from TComponent makes
// the static_cast exact. Whether a control is windowed or a handle, the program
// answers itself without comparing names.
template <class T, class U>
T* As(U* Object) {
  static_assert(std::is_base_of_v<U, T> || std::is_base_of_v<T, U>);
  if (!Object) return nullptr;
  if constexpr (std::is_base_of_v<T, U>) {
    return Object;
  } else if constexpr (std::is_same_v<T, tk::TWinControl> && std::is_base_of_v<tk::TControl, U>) {
    return Object->AsWinControl();
  } else if constexpr (std::is_same_v<T, handles::TStretchHandle> && std::is_base_of_v<tk::TControl, U>) {
    return handles::IsStretchHandle(Object) ? static_cast<T*>(Object) : nullptr;
  } else {
    static std::unordered_map<const std::type_info*, bool> Known;
    const auto [It, New] = Known.try_emplace(&typeid(*Object), false);
    if (New) It->second = dynamic_cast<T*>(Object) != nullptr;
    return It->second ? static_cast<T*>(Object) : nullptr;
  }
}

// Whether C is Root or a component Root owns, directly or through another (the
// design-mode component owns its own handle).
bool IsLiveControlOf(const tk::TComponent* Root, const tk::TComponent* C);
// Whether every control lies wholly inside its parent's client area, with a size of
// its own: an arrangement applied moves the others in.
bool AllInsideParents(tk::TForm* Form);
std::vector<std::string> TextsOf(const std::vector<tk::TCustomEdit*>& Fields);
std::vector<tk::TCustomEdit*> FieldsOf(TForm1* Form);

// Fields: the form's edit controls, as FieldsOf found them (the same while no
// component is destroyed). Saturated: some bounds reached the ends of the 32-bit range
// since the set was last empty; sizes were clamped then, and the group bounds can no
// longer be exact. The check updates it.
void CheckInvariants(TForm1* Form, handles::TLayoutEditor* Editor, const std::vector<tk::TCustomEdit*>& Fields,
                     bool CheckGroupBounds, bool& Saturated);

// The displacement a move drag must produce, checked against a model of the pointer
// kept here, independent of the points the handle was given. From the event that
// starts a drag to its left release, the pointer travels D (main form coordinates,
// which differ from the handle's parent's by a constant). The selection's own left edge
// (the handle's L + 2) then lands on Snap(L + 2 + D.X), the top likewise, except that an
// edge never moves against the pointer nor on an axis without travel; with a grid of 1
// that is exactly D. Every attached control must move by exactly that vector, keeping
// its size.
//
// This is claimed only for a plain move: no second left press, zone move, not locked,
// not snapping to other controls (their edges pull the frame off the grid), no menu
// open to take the release, the same members and the same handle bounds at the release
// as when the drag started, the release point inside the parent's outer rectangle (the
// handle clamps the pointer there), no size below zero, and every value involved well
// inside the 32-bit range (nothing saturates).
class TDisplacementCheck {
 public:
  void Before(TForm1* Form, const tk::TInputEvent& E);
  void After(TForm1* Form, const tk::TInputEvent& E);

 private:
  void Check(handles::TStretchHandle* H, const tk::TInputEvent& E) const;

  bool FWasDragging = false;
  bool FArmed = false;
  bool FPressedAgain = false;
  tk::TPoint FOrigin;
  handles::TControlBounds FStartBounds;
  std::vector<tk::TControl*> FStartMembers;
  std::vector<handles::TControlBounds> FBefore;
  const tk::TWinControl* FParent = nullptr;
  int FGridX = 1;
  int FGridY = 1;
};

// The layout the editor's history answers for: every control's bounds, and each
// container's children in stacking order (the handle left out: attaching raises it).
struct TLayoutShot {
  std::vector<tk::TControl*> Controls;
  std::vector<tk::TRect> Bounds;
  std::vector<std::vector<tk::TControl*>> Orders;
  friend bool operator==(const TLayoutShot&, const TLayoutShot&) = default;
};

TLayoutShot ShootLayout(TForm1* Form);

}  // namespace fuzzinput
