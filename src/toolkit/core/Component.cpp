/*
 * Implements component ownership, destruction and two-way free-notification links. The constructor
 * registers a component with its owner. The destructor runs Destroying (notices at most once, with
 * the alive token expired first), then deletes the owned components from the back, then unlinks
 * from the owner. Each side of a free-notification link records the other in a map, with a
 * sequence number taken when the link was made. The notices sort by that number to go out in
 * registration order, and walk through ForEachAlive so that a listener destroyed by an earlier one
 * is skipped.
 */
#include "toolkit/core/Component.h"

#include <algorithm>

namespace tk {

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
  // Reverse creation order; each one unlinks itself from FComponents on the way out,
  // so the list shrinks as we go.
  while (!FComponents.empty()) {
    TComponent* Last = FComponents.back();
    delete Last;
    // Last's destructor normally unlinks it through RemoveComponent; the pop runs only if it is
    // still at the back, so the loop moves on either way.
    if (!FComponents.empty() && FComponents.back() == Last) FComponents.pop_back();
  }
}

void TComponent::Destroying() {
  // Derived destructors call this first and the base destructor calls it again, so the second call
  // must do nothing.
  if (FState & csDestroying) return;
  FState |= csDestroying;
  // Expiring the token before any listener runs means a listener holding it already sees this
  // component as gone.
  FAlive.reset();
  std::vector<std::pair<std::uint64_t, TComponent*>> Ordered;
  Ordered.reserve(FFreeNotifies.size());
  for (const auto& [Listener, Registered] : FFreeNotifies) Ordered.emplace_back(Registered, Listener);
  // Cleared before the calls, so a listener that calls RemoveFreeNotification back finds nothing
  // to erase.
  FFreeNotifies.clear();
  // Pairs sort by sequence number first: links made as A=0, B=1, C=2 are told A, B, C whatever
  // order the map holds them in.
  std::sort(Ordered.begin(), Ordered.end());
  std::vector<TComponent*> Listeners;
  Listeners.reserve(Ordered.size());
  for (const auto& Entry : Ordered) Listeners.push_back(Entry.second);
  // A listener told may destroy others still waiting for their turn.
  ForEachAlive(Listeners, [this](TComponent* Listener) {
    // Drops the listener's back-link, so that when it dies later it does not notify this
    // component.
    Listener->FFreeNotifies.erase(this);
    Listener->Notification(this, TOperation::opRemove);
  });
  if (FOwner) FOwner->Notification(this, TOperation::opRemove);
}

void TComponent::NotifyFreeListeners(TOperation Operation) {
  if (FFreeNotifies.empty()) return;
  std::vector<std::pair<std::uint64_t, TComponent*>> Ordered;
  Ordered.reserve(FFreeNotifies.size());
  for (const auto& [Listener, Registered] : FFreeNotifies) Ordered.emplace_back(Registered, Listener);
  std::sort(Ordered.begin(), Ordered.end());
  std::vector<TComponent*> Listeners;
  Listeners.reserve(Ordered.size());
  for (const auto& Entry : Ordered) Listeners.push_back(Entry.second);
  const std::weak_ptr<void> Alive = AliveToken();
  ForEachAlive(Listeners, [this, &Alive, Operation](TComponent* Listener) {
    // Stops once this component has been destroyed by a listener, and skips a listener an earlier
    // one unlinked with RemoveFreeNotification.
    if (!Alive.expired() && FFreeNotifies.contains(Listener)) Listener->Notification(this, Operation);
  });
}

void TComponent::SetName(const std::string& AName) { FName = AName; }

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) throw Exception("Component index out of bounds");
  return FComponents[static_cast<std::size_t>(Index)];
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* C : FComponents)
    if (C->FName == AName) return C;
  return nullptr;
}

void TComponent::SetDesigning(bool Value) {
  FState = Value ? (FState | csDesigning) : (FState & ~csDesigning);
  for (TComponent* C : FComponents) C->SetDesigning(Value);
}

void TComponent::SetLoading(bool Value) { FState = Value ? (FState | csLoading) : (FState & ~csLoading); }

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // Both directions, so whichever is destroyed first tells the other.
  // A link made again keeps its place.
  if (FFreeNotifies.try_emplace(AComponent, FNextFreeNotify).second) ++FNextFreeNotify;
  if (AComponent->FFreeNotifies.try_emplace(this, AComponent->FNextFreeNotify).second)
    ++AComponent->FNextFreeNotify;
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  FFreeNotifies.erase(AComponent);
  AComponent->FFreeNotifies.erase(this);
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::InsertComponent(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  if (FState & csDesigning) AComponent->FState |= csDesigning;
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  std::erase(FComponents, AComponent);
  AComponent->FOwner = nullptr;
}

}  // namespace tk
