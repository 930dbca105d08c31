// Context menus: a popup menu holding menu items, opened at a screen point as an
// overlay above every window.
#pragma once

#include <string>
#include <vector>

#include "toolkit/core/Component.h"
#include "toolkit/core/Events.h"
#include "toolkit/window/PopupSource.h"

namespace tk {

class TMenuOverlay;

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  // A check item shows a check mark beside its caption while Checked.
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  // Chooses the item: raises OnClick when it is enabled.
  virtual void Click();

  TNotifyEvent OnClick;

 private:
  std::string FCaption;
  bool FEnabled = true;
  bool FChecked = false;
};

// A menu opened on demand. Items are listed in the order added; an item that is
// destroyed leaves the list, and items that have no owner are destroyed with the
// menu. Owning an item does not add it: the menu shows only what Add gave it.
class TPopupMenu : public TPopupSource {
 public:
  explicit TPopupMenu(TComponent* AOwner) : TPopupSource(AOwner) {}
  ~TPopupMenu() override;

  const std::vector<TMenuItem*>& Items() const { return FItems; }
  int Count() const { return static_cast<int>(FItems.size()); }
  void Add(TMenuItem* Item);
  void Remove(TMenuItem* Item);

  // Opens the menu with its top-left corner at the screen point, moved left or up as
  // needed to stay inside the window. An empty menu does not open.
  void Popup(int X, int Y) override;
  bool IsOpen() const { return FOverlay != nullptr; }
  // Closes the menu if it is open, choosing nothing.
  void CloseUp();

  // Where the menu sat in the form designer; kept for the layout, no effect.
  int DesignLeft() const { return FDesignLeft; }
  void SetDesignLeft(int Value) { FDesignLeft = Value; }
  int DesignTop() const { return FDesignTop; }
  void SetDesignTop(int Value) { FDesignTop = Value; }

  // Raised just before the menu opens.
  TNotifyEvent OnPopup;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TMenuOverlay;
  std::vector<TMenuItem*> FItems;
  TMenuOverlay* FOverlay = nullptr;
  int FDesignLeft = 0;
  int FDesignTop = 0;
};

}  // namespace tk
