// What a point on a form being edited picks: the frontmost visible control under it,
// descending into containers; a container's bare area picks the container itself.
#pragma once

#include <functional>

#include "handles/Fwd.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/window/Fwd.h"

namespace handles {

// FormPoint in Form's client coordinates. None outside the form and over a control
// Exempt holds (it or one of its parents); stretch handles are never picked.
tk::TControl* DesignControlAt(tk::TWinControl& Form, tk::TPoint FormPoint,
                              const std::function<bool(const tk::TControl*)>& Exempt);

// Whether a press at SurfacePoint on Picked lies on Handle's selection: over an attached
// control's frame, and not on a control inside a selected container (that one is
// picked by itself, not dragged with it).
bool DesignOnSelection(const TStretchHandle& Handle, tk::TPoint SurfacePoint, const tk::TControl* Picked);

// Whether Picked is an area a band can start on: the form, or a window holding a
// control other than Handle.
bool DesignContainerArea(const tk::TWinControl& Form, const TStretchHandle& Handle, const tk::TControl* Picked);

}  // namespace handles
