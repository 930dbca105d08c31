// Context menus: a popup menu holding menu items, opened at a screen point as an
// overlay above every window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/core/Component.h"
#include "toolkit/core/Events.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/window/PopupSource.h"

namespace tk {

class TMenuOverlay;

// An item with items of its own is a submenu: choosing it opens its items beside the
// menu instead of raising OnClick. Items are listed in the order added; an item that is
// destroyed leaves the list, and items that have no owner are destroyed with the item
// that lists them. An item never lists itself.
class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
  ~TMenuItem() override;
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  // A disabled item is drawn greyed; neither the pointer nor a key chooses it or opens
  // its items, and clicking it leaves the menu open.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // A check item shows a check mark beside its caption while Checked.
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  // An item that turns on and off (shown as such to a screen reader even while off).
  bool Checkable() const { return FCheckable; }
  void SetCheckable(bool Value) { FCheckable = Value; }
  // Chooses the item: raises OnClick when it is enabled.
  virtual void Click();

  const std::vector<TMenuItem*>& Items() const { return FItems; }
  int Count() const { return static_cast<int>(FItems.size()); }
  void Add(TMenuItem* Item);
  void Remove(TMenuItem* Item);
  bool IsSubmenu() const { return !FItems.empty(); }
  // While its items are shown: where they stand on the surface (empty while a submenu
  // stands in its place), the highlighted one, and one item's row.
  std::optional<TRect> OpenBounds() const;
  TMenuItem* HighlightedItem() const;
  std::optional<TRect> ItemBounds(const TMenuItem* Item) const;

  TNotifyEvent OnClick;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TMenuOverlay;
  friend class TPopupMenu;
  std::string FCaption;
  bool FEnabled = true;
  bool FChecked = false;
  bool FCheckable = false;
  std::vector<TMenuItem*> FItems;
  // Where this item's own items are shown while its submenu is open.
  TMenuOverlay* FOverlay = nullptr;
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
  // needed to stay inside the window, with nothing highlighted. An empty menu does not
  // open.
  //
  // While it is open the menu takes the pointer and the keys. Pointing at a submenu
  // opens it beside the menu, its first row level with the item (moved up as far as
  // the window's bottom needs); pointing at another item closes it. A submenu never
  // covers its parent: it opens on the right; without room there on the left; without
  // room there either as far right as the window allows over the parent's last
  // quarter at most. In a window too narrow even for that, a click (or Right, Enter,
  // Space) opens it in the parent's place, its first row "‹ Back", which, like Left
  // and Escape, brings the parent back. Keys act on the innermost open menu:
  //   Up, Down          move the highlight, wrapping; the first Down highlights the
  //                     first row, the first Up the last
  //   Right             opens the highlighted submenu with its first item highlighted
  //   Enter, Space      the same on a submenu; otherwise chooses the highlighted item
  //   Left              closes a submenu (not the menu itself)
  //   Escape            closes the innermost open menu only
  // Choosing an item closes every open menu first, then raises its OnClick.
  void Popup(int X, int Y) override;
  bool IsOpen() const { return FOverlay != nullptr; }
  // While open, as for a submenu's item (TMenuItem::OpenBounds and the rest).
  std::optional<TRect> OpenBounds() const;
  TMenuItem* HighlightedItem() const;
  std::optional<TRect> ItemBounds(const TMenuItem* Item) const;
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
