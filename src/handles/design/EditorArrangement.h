// Design mode's arrangement: the form as it stood when editing first began, put back
// as one step of the history (bounds, stacking order and the parent of each control a
// drop moved), and the arrangement saved to and loaded from a file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "handles/Fwd.h"
#include "toolkit/layout/Arrangement.h"
#include "toolkit/window/Fwd.h"

namespace handles {

class TEditController;

class TEditorArrangement {
 public:
  // Form: the form edited; Edit: the controller whose history records the reset.
  // OwnerAlive: the token of whoever holds this object, which a control's own code or
  // a focus handler may destroy while the arrangement is applied.
  TEditorArrangement(tk::TForm& Form, TEditController& Edit, std::weak_ptr<void> OwnerAlive)
      : FForm(&Form), FEdit(&Edit), FOwnerAlive(std::move(OwnerAlive)) {}

  // Records the form's arrangement, the first time only: what Reset goes back to is the
  // form as built. A form without a name has none, and Reset stays off.
  void Capture();
  bool Captured() const { return FInitial.has_value(); }
  // Puts the recorded arrangement back as one step of the history. False when there is
  // none, no handle, or the holder was destroyed before anything was applied.
  bool Reset();
  void SaveTo(const std::string& Path) const;
  // False when the file is missing; throws what the applier throws, naming the file.
  // The history is cleared: positions from before the load mean nothing now.
  bool LoadFrom(const std::string& Path, tk::TArrangementResult* Report);

 private:
  tk::TForm* FForm;
  TEditController* FEdit;
  std::weak_ptr<void> FOwnerAlive;
  // Held by the controls themselves: a reset reads no text.
  std::optional<tk::TArrangementSnapshot> FInitial;
};

}  // namespace handles
