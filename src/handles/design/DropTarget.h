// The container a drag would drop its controls into: offered to the handle, which
// refuses what would not do, and outlined on the screen while it is accepted.
#pragma once

#include <memory>

#include "handles/Fwd.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/window/Fwd.h"

namespace handles {

class TDropTracker {
 public:
  TDropTracker();
  ~TDropTracker();
  TDropTracker(const TDropTracker&) = delete;
  TDropTracker& operator=(const TDropTracker&) = delete;

  // Offers Target (none: no container) to Handle's drag; the outline follows what the
  // handle accepts. Damage left by a burst of input is painted before the outline
  // first goes on; a paint that destroys this tracker ends the call there.
  void Track(TStretchHandle& Handle, tk::TWinControl* Target);
  // The outline goes, and a drag still under way drops nowhere. Handle may be none.
  void End(TStretchHandle* Handle);
  // Where the outline stands on the screen; empty when none is shown.
  tk::TRect Highlight() const;

 private:
  class TOutline;
  std::unique_ptr<TOutline> FOutline;
  std::shared_ptr<char> FAlive = std::make_shared<char>();
};

}  // namespace handles
