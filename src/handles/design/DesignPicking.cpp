#include "handles/design/DesignPicking.h"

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
    const TPoint L = tk::Relative(FormPoint, Container->SurfaceOrigin());
    TControl* Hit = nullptr;
    // Back to front: the frontmost visible child under the point wins.
    for (int I = Container->ControlCount() - 1; I >= 0; --I) {
      TControl* C = Container->Controls(I);
      if (tk::InheritsFrom<TStretchHandle>(C) || !C->Visible()) continue;
      if (tk::PtInRect(C->BoundsRect(), L)) {
        Hit = C;
        break;
      }
    }
    if (!Hit) return Container;
    if (Exempt && Exempt(Hit)) return nullptr;
    auto* W = dynamic_cast<TWinControl*>(Hit);
    if (!W) return Hit;
    if (!tk::PtInRect(W->ClientRect(), tk::Relative(FormPoint, W->SurfaceOrigin()))) return W;  // on its frame
    Container = W;
  }
}

}  // namespace handles
