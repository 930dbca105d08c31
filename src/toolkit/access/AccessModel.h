// The accessible tree of the window system's form, built while an assistive technology
// listens and only as far as it asks: an object is made for a component the first time
// an adapter asks for it (or hears of it), kept while the component lives, and told
// gone when the component goes. Constructing the model makes it the window system's
// accessibility hook; destroying it takes the hook away again, and with it every cost.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/access/Accessible.h"
#include "toolkit/window/AccessHook.h"
#include "toolkit/window/Fwd.h"

namespace tk {
class TLabel;
}

namespace tk::access {

class TAccessModel final : private TAccessHook {
 public:
  explicit TAccessModel(TWindowSystem& WS);
  ~TAccessModel();
  TAccessModel(const TAccessModel&) = delete;
  TAccessModel& operator=(const TAccessModel&) = delete;

  // The adapter that hears of changes; none drops them (objects are still answered).
  void SetListener(TAccessListener* Listener) { FListener = Listener; }

  // The shown form, the tree's top; null when the window system shows none.
  TAccessible* Root();
  // The object of a control, a popup menu or a menu item, made on first use.
  TAccessible* Find(TComponent& Component);
  // The object the keyboard is at: the highlighted item of the innermost open menu,
  // else the focused control, else null.
  TAccessible* Focused();
  // Objects made so far (and not yet gone).
  std::size_t ObjectCount() const { return FObjects.size(); }
  // Popup menus open now, the first opened first.
  std::vector<TComponent*> OpenMenus() const;
  // The label whose FocusControl is C, if any.
  const TLabel* LabelFor(const TControl& C);
  // Asks for the keyboard focus on Object's control, which moves there at the program's
  // next turn as DoAction's action runs (a Wake event); false when it cannot take it
  // (gone, not a control, hidden or disabled).
  bool RequestFocus(TAccessible& Object);

  class TObject;

 private:
  void ComponentChanged(TComponent& Sender, TAccessChange Change) override;
  void Announce(const std::string& Text) override;
  void RunDeferred() override;
  TObject* Existing(const TComponent& Component) const;
  TObject* Make(TComponent& Component, TComponent* Holder);
  void Tell(TObject* Object, TAccessEvent Event);
  void Forget(const TComponent& Component);

  friend class TObject;
  TWindowSystem& FWS;
  TAccessListener* FListener = nullptr;
  std::unordered_map<const TComponent*, std::unique_ptr<TObject>> FObjects;
  struct TOpenMenu {
    TComponent* Menu;
    std::weak_ptr<void> Alive;
  };
  std::vector<TOpenMenu> FOpenMenus;
  // Actions asked for and not yet run.
  struct TDeferred {
    TComponent* Component;
    std::weak_ptr<void> Alive;
    bool Focus = false;  // move the focus there rather than act
  };
  std::vector<TDeferred> FDeferred;
  // Labels by the control each names, for the form FLabelsOf (none: to be found again).
  const TControl* FLabelsOf = nullptr;
  std::unordered_map<const TControl*, const TLabel*> FLabels;
};

}  // namespace tk::access
