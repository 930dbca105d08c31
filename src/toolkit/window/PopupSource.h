// What a control opens on a right click. The control base knows only this much of a
// menu, so the window layer never reaches up into the controls that implement one.
#pragma once

#include "toolkit/core/Component.h"

namespace tk {

class TPopupSource : public TComponent {
 public:
  explicit TPopupSource(TComponent* AOwner) : TComponent(AOwner) {}

  // Opens at the screen point; a source with nothing to show stays closed.
  virtual void Popup(int X, int Y) = 0;
};

}  // namespace tk
