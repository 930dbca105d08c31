// Components: ownership (an owner destroys what it owns, in reverse creation order),
// names, the design-mode state and free notification.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Types.h"

namespace tk {

enum class TOperation : std::uint8_t { opInsert, opRemove };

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
  std::weak_ptr<void> AliveToken() const { return FAlive; }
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

 private:
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::string FName;
  int FTag = 0;
  std::uint8_t FState = 0;
  std::vector<TComponent*> FComponents;
  // A set: a handle may watch thousands of controls, each watching it back.
  std::unordered_set<TComponent*> FFreeNotifies;
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

}  // namespace tk
