// Components: ownership (an owner destroys what it owns, in reverse creation order),
// names, the design-mode state and free notification.
//
// Lifetimes. Whoever calls out to code that may destroy components (a virtual step a
// subclass replaces, a user's handler, a notification) must not touch a component
// again after the call without first checking that it is still alive: take its
// AliveToken before the call, test it after. A walk over a copy of a list survives the
// list being edited, not its members being destroyed; walk with ForEachAlive, which
// takes every member's token before the first call and skips those that died. A
// caller that may itself die in the walk checks its own token afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "toolkit/core/Object.h"

namespace tk {

// Says whether a component is still alive: expired once it is destroyed (see
// "Lifetimes" above).
using TAliveToken = std::weak_ptr<void>;

// opMoved: a control that was asked for free notification has changed its parent.
enum class TOperation : std::uint8_t { opInsert, opRemove, opMoved };

enum TComponentStateFlag : std::uint8_t {
  csLoading = 1,
  csDesigning = 2,
  csDestroying = 4,
};

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& AName);
  int Tag() const { return FTag; }
  void SetTag(int ATag) { FTag = ATag; }

  // Owned components in creation order.
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const;
  TComponent* FindComponent(const std::string& AName) const;

  std::uint8_t ComponentState() const { return FState; }
  bool IsDesigning() const { return (FState & csDesigning) != 0; }
  bool IsLoading() const { return (FState & csLoading) != 0; }
  bool IsDestroying() const { return (FState & csDestroying) != 0; }
  // Set by a form designer while it hosts the component (and its owned components).
  void SetDesigning(bool Value);
  void SetLoading(bool Value);

  // A token that expires when the component is destroyed: code that runs user
  // handlers checks it before touching the component again.
  TAliveToken AliveToken() const { return FAlive; }
  // Destroys the owned components now, in reverse creation order.
  void DestroyComponents();

  // Asks that AComponent be told (Notification with opRemove) when this component is
  // destroyed. Either side may go first; the link is undone both ways.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

 protected:
  // Told of a component that is going away (owned ones and free-notification links).
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Runs the destruction notices at most once; derived destructors call it first so
  // that listeners hear of the component while it is still whole.
  void Destroying();
  // Tells the components that asked for free notification of Operation on this one,
  // in the order they asked; stops if one of them destroys this component.
  void NotifyFreeListeners(TOperation Operation);

 private:
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::string FName;
  int FTag = 0;
  std::uint8_t FState = 0;
  std::vector<TComponent*> FComponents;
  // Listener -> when it was registered: lookups stay constant-time (a handle may watch
  // thousands of controls, each watching it back), and the notices go out in the
  // order of registration, not in whatever order the addresses hash to.
  std::unordered_map<TComponent*, std::uint64_t> FFreeNotifies;
  std::uint64_t FNextFreeNotify = 0;
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

// Calls Action(Item) for each of Items that is still alive when its turn comes; see
// "Lifetimes" above. Items may be the live list itself: the walk goes over a copy.
template <class T, class F>
void ForEachAlive(const std::vector<T*>& Items, F&& Action) {
  std::vector<std::pair<T*, std::weak_ptr<void>>> Walk;
  Walk.reserve(Items.size());
  for (T* Item : Items) Walk.emplace_back(Item, Item->AliveToken());
  for (auto& [Item, Alive] : Walk)
    if (!Alive.expired()) Action(Item);
}

}  // namespace tk
