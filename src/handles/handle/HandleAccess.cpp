// The stretch handle described to a screen reader: its own role (told as "stretch
// handle"), a name listing the selection, and the selected state on each member.
#include "handles/handle/HandleAccess.h"

#include <algorithm>
#include <string>

#include "handles/handle/Handles.h"
#include "toolkit/access/Accessible.h"

namespace handles {

namespace {

class THandleDescriber final : public tk::access::TDescriber {
 public:
  bool Describe(const tk::TControl& Control, tk::access::TDescription& Out) const override {
    const auto* Handle = dynamic_cast<const TStretchHandle*>(&Control);
    if (!Handle) return false;
    Out.Role = tk::access::TRole::StretchHandle;
    Out.RoleDescription = "stretch handle";
    std::string Names;
    for (const tk::TControl* C : Handle->AttachedControls()) {
      if (!Names.empty()) Names += ", ";
      Names += C->Name().empty() ? C->Caption() : C->Name();
    }
    Out.Name = Names.empty() ? "nothing selected" : "selection: " + Names;
    return true;
  }
  std::uint32_t States(const tk::TControl& Control) const override {
    // A handle frames controls of its own parent only: the siblings are all there is to ask.
    const tk::TWinControl* Parent = Control.Parent();
    if (!Parent) return 0;
    for (int I = 0; I < Parent->ControlCount(); ++I) {
      const auto* Handle = dynamic_cast<const TStretchHandle*>(Parent->Controls(I));
      if (!Handle) continue;
      const auto& Attached = Handle->AttachedControls();
      if (std::find(Attached.begin(), Attached.end(), &Control) != Attached.end())
        return tk::access::state::Selected | tk::access::state::Selectable;
    }
    return 0;
  }
};

THandleDescriber Describer;

}  // namespace

void RegisterHandleDescription() { tk::access::RegisterDescriber(Describer); }

}  // namespace handles
