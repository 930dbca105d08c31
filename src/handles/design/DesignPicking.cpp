/*
 * Maps a point on a form being edited to the control it picks, and decides how a press there is
 * treated: on the selection, or on an area where a band may start. Both predicates take a Picked
 * control such as DesignControlAt returns.
 */
#include "handles/design/DesignPicking.h"

#include <algorithm>

#include "handles/handle/Handles.h"
#include "toolkit/window/Controls.h"

namespace handles {

using tk::TControl;
using tk::TPoint;
using tk::TWinControl;

TControl* DesignControlAt(TWinControl& Form, TPoint FormPoint,
                          const std::function<bool(const TControl*)>& Exempt) {
  TWinControl* Container = &Form;
  if (!tk::PtInRect(Container->ClientRect(), FormPoint)) return nullptr;
  for (;;) {
    // L is FormPoint in Container's child coordinates, recomputed at each level as Container
    // descends.
    const TPoint L = tk::Relative(FormPoint, Container->SurfaceOrigin());
    TControl* Hit = nullptr;
    // Back to front: the frontmost visible child under the point wins.
    for (int I = Container->ControlCount() - 1; I >= 0; --I) {
      TControl* C = Container->Controls(I);
      if (IsStretchHandle(C) || !C->Visible()) continue;
      if (tk::PtInRect(C->BoundsRect(), L)) {
        Hit = C;
        break;
      }
    }
    if (!Hit) return Container;
    // Exempt sees every control hit on the way down, so an exempt container also shields
    // everything inside it.
    if (Exempt && Exempt(Hit)) return nullptr;
    auto* W = AsWinControl(Hit);
    if (!W) return Hit;
    if (!tk::PtInRect(W->ClientRect(), tk::Relative(FormPoint, W->SurfaceOrigin()))) return W;  // on its frame
    // The point lies in W's client area, so W's children are searched next.
    Container = W;
  }
}

bool DesignOnSelection(const TStretchHandle& Handle, TPoint SurfacePoint, const TControl* Picked) {
  const TWinControl* Parent = Handle.Parent();
  if (!Handle.HasAttached() || !Parent) return false;
  if (!Handle.IsOverAttached(tk::Relative(SurfacePoint, Parent->SurfaceOrigin()))) return false;
  const auto& Attached = Handle.AttachedControls();
  // Picked being attached is fine; only an attached ancestor below Parent makes this false.
  for (const TControl* C = Picked; C && C != Parent; C = C->Parent())
    if (C != Picked && std::find(Attached.begin(), Attached.end(), C) != Attached.end()) return false;
  return true;
}

bool DesignContainerArea(const TWinControl& Form, const TStretchHandle& Handle, const TControl* Picked) {
  if (Picked == &Form) return true;
  const auto* W = AsWinControl(Picked);
  if (!W) return false;
  // A window with no children, or with Handle as its only child, is not a band area.
  for (int I = 0; I < W->ControlCount(); ++I)
    if (W->Controls(I) != &Handle) return true;
  return false;
}

}  // namespace handles
