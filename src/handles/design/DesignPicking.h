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

}  // namespace handles
