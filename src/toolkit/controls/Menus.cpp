// Popup menus and their items. Sections, in order: file-local helpers (measuring a
// menu, keeping it on the surface, where a submenu opens, the item lists); the menu
// overlay (TMenuOverlay: painting, pointer, keys, submenus); TMenuItem; TPopupMenu.
#include "toolkit/controls/Menus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "toolkit/gfx/Bevels.h"
#include "toolkit/window/AccessHook.h"
#include "toolkit/window/Controls.h"
#include "toolkit/window/WindowSystem.h"

namespace tk {

namespace {
constexpr int MenuBorder = 1;
// Air between the border and the rows, so a highlighted row does not touch the frame.
constexpr int MenuInset = 2;
constexpr int ItemPaddingX = 20;
constexpr int ItemPaddingY = 3;
constexpr int MinMenuWidth = 100;
// The least row height, in the input's own pixels, while the pointer is a finger.
constexpr int CoarseRowHeight = 32;
// The submenu arrow's left column, from the row's right end.
constexpr int ArrowInset = 12;
// The first row of a submenu shown in its parent's place, which goes back to it.
constexpr const char* BackCaption = "\u2039 Back";

// The size a level of items takes on the screen, and the height of one row.
struct TMenuMetrics {
  int Width = 0;
  int Height = 0;
  int RowHeight = 1;
};

// With Back, one row more above the items: the way back to the parent menu.
TMenuMetrics MeasureMenu(const std::vector<TMenuItem*>& Items, bool Back = false) {
  TFont Font;
  TCanvas Measure;
  Measure.Font().Assign(Font);
  TMenuMetrics M;
  M.RowHeight = std::max(1, GetTextMetrics(Font).Height) + 2 * ItemPaddingY;
  const auto Rows = static_cast<std::int64_t>(Items.size()) + (Back ? 1 : 0);
  // A row a fingertip can hit without taking its neighbour, while a finger is in use;
  // but no taller than lets every row of the level show in the window, since a row
  // below its edge could not be reached at all.
  TWindowSystem& WS = WindowSystem();
  if (WS.CoarsePointer() && Rows > 0) {
    const std::int64_t Wanted = static_cast<std::int64_t>(std::ceil(CoarseRowHeight * WS.TargetScale()));
    const std::int64_t Fits = (std::int64_t{WS.Screen().LogicalHeight()} - 2 * (MenuBorder + MenuInset)) / Rows;
    M.RowHeight = ClampToInt(std::max<std::int64_t>(M.RowHeight, std::min(Wanted, Fits)));
  }
  int Width = MinMenuWidth;
  for (const TMenuItem* Item : Items)
    Width = std::max(Width, ClampToInt(std::int64_t{Measure.TextWidth(Item->Caption())} + 2 * ItemPaddingX));
  if (Back) Width = std::max(Width, ClampToInt(std::int64_t{Measure.TextWidth(BackCaption)} + 2 * ItemPaddingX));
  M.Height = ClampToInt(std::int64_t{M.RowHeight} * Rows + 2 * (MenuBorder + MenuInset));
  M.Width = ClampToInt(std::int64_t{Width} + 2 * (MenuBorder + MenuInset));
  return M;
}

// Kept on the surface as a platform menu keeps on screen: moved left and up as needed,
// never past the top-left corner.
TRect KeptOnSurface(std::int64_t Left, std::int64_t Top, const TMenuMetrics& M) {
  const TSurface& Screen = WindowSystem().Screen();
  Left = std::max<std::int64_t>(0, std::min<std::int64_t>(Left, std::int64_t{Screen.LogicalWidth()} - M.Width));
  Top = std::max<std::int64_t>(0, std::min<std::int64_t>(Top, std::int64_t{Screen.LogicalHeight()} - M.Height));
  return TRect::FromBounds(static_cast<int>(Left), static_cast<int>(Top), M.Width, M.Height);
}

// Where a submenu Width wide opens beside its parent menu, which it never covers
// more than the last quarter of: on the right, else on the left, else as far right as
// the window allows over that quarter (the captions and the highlighted row stay in
// sight). None when the window is too narrow for both: the submenu takes the
// parent's place instead.
std::optional<std::int64_t> SubmenuLeft(const TRect& Parent, int Width) {
  const std::int64_t ScreenWidth = WindowSystem().Screen().LogicalWidth();
  if (std::int64_t{Parent.Right} + Width <= ScreenWidth) return Parent.Right;
  if (std::int64_t{Parent.Left} - Width >= 0) return std::int64_t{Parent.Left} - Width;
  const std::int64_t Left = ScreenWidth - Width;
  if (Left >= std::int64_t{Parent.Right} - Parent.Width() / 4) return Left;
  return std::nullopt;
}

// The list-keeping both kinds of item holder share.
void AddItem(TComponent& Holder, std::vector<TMenuItem*>& Items, TMenuItem* Item) {
  if (!Item || Item == &Holder || std::find(Items.begin(), Items.end(), Item) != Items.end()) return;
  Items.push_back(Item);
  Holder.FreeNotification(Item);
}

bool RemoveItem(std::vector<TMenuItem*>& Items, TComponent* Item) {
  if (std::find(Items.begin(), Items.end(), Item) == Items.end()) return false;
  std::erase(Items, Item);
  return true;
}

void DestroyUnownedItems(TComponent& Holder, std::vector<TMenuItem*>& Items) {
  const std::vector<TMenuItem*> Taken = std::move(Items);
  Items.clear();
  // An item's destructor may take other items with it.
  ForEachAlive(Taken, [&Holder](TMenuItem* Item) {
    Holder.RemoveFreeNotification(Item);
    if (!Item->Owner()) delete Item;
  });
}

}  // namespace

// One open menu on the screen: the popup menu's items or a submenu's. A submenu's
// overlay lies above its parent's, so the window system hands every event to the
// innermost open menu, which passes on what happens over its parents. Each reads its
// items from the holder on every paint and event, so an item destroyed while the menu
// is open simply disappears from it.
class TMenuOverlay : public TOverlay {
 public:
  TMenuOverlay(TPopupMenu* AMenu, TMenuItem* AItem, TMenuOverlay* AParent, TRect ABounds, int ARowHeight)
      : FMenu(AMenu), FItem(AItem), FParent(AParent), FBounds(ABounds), FRowHeight(ARowHeight) {}
  ~TMenuOverlay() override {
    // The window system may drop overlays on its own (Reset), in any order; nobody
    // must keep pointing at this one.
    Unlink();
  }

  // A menu a submenu stands in for takes no room on the screen until it comes back.
  TRect Bounds() const override { return FHidden ? TRect{} : FBounds; }

  void InvalidateParents() const {
    for (const TMenuOverlay* P = FParent; P; P = P->FParent) WindowSystem().Invalidate(P->FBounds);
  }

  void Paint(TCanvas& C) override {
    if (FHidden) return;
    C.Brush().SetStyle(TBrushStyle::bsSolid);
    C.Brush().SetColor(clBtnShadow);
    C.FrameRect(FBounds);
    const TRect Inside = FBounds.Inflate(-MenuBorder, -MenuBorder);
    C.Brush().SetColor(clWindow);
    C.FillRect(Inside);
    const std::vector<TMenuItem*>* Items = ItemList();
    if (!Items) return;
    TFont Font;
    const int TextHeight = std::max(1, GetTextMetrics(Font).Height);
    for (int I = 0; I < Rows(); ++I) {
      const TMenuItem* Item = ItemAt(I);
      const TRect Row = RowRect(I);
      if (Row.Top >= Inside.Bottom) break;
      const bool Hot = I == FHot;
      if (Hot) {
        C.Brush().SetStyle(TBrushStyle::bsSolid);
        C.Brush().SetColor(clHighlight);
        C.FillRect(Row.Intersect(Inside));
      }
      const TColor Ink = Item && !Item->Enabled() ? clGrayText : Hot ? clHighlightText : clWindowText;
      if (Item && Item->Checked()) PaintCheck(C, Row, Ink);
      if (Item && Item->IsSubmenu()) PaintArrow(C, Row, Ink);
      C.Font().Assign(Font);
      C.Font().SetColor(Ink);
      C.Brush().SetStyle(TBrushStyle::bsClear);
      // Centred in the row, which a finger makes taller than the text needs.
      const int TextTop = ClampToInt(std::int64_t{Row.Top} + (std::int64_t{Row.Height()} - TextHeight) / 2);
      C.TextRect(Row.Intersect(Inside), Row.Left + ItemPaddingX - MenuInset, TextTop,
                 Item ? Item->Caption() : std::string(BackCaption));
    }
  }

  bool HandleInput(const TInputEvent& Event) override {
    using K = TInputEvent::TKind;
    switch (Event.Kind) {
      case K::MouseMove:
      case K::MouseDown:
      case K::MouseUp:
        Pointer(Event);
        return true;
      case K::KeyDown:
        Key(Event.Key);
        return true;
      case K::KeyUp:
      case K::Char:
        return true;
      default:
        // Losing the focus, moving or closing the window: every open menu goes away
        // and the window system handles the event as usual.
        CloseAll();
        return false;
    }
  }

 private:
  friend class TPopupMenu;
  friend class TMenuItem;

  // A tick in the row's left gutter, two pixels thick, centred on the row.
  static void PaintCheck(TCanvas& C, const TRect& Row, TColor Ink) {
    const int X = Row.Left + 4;
    const int Y = Row.Top + (Row.Height() - 7) / 2;
    C.Brush().SetStyle(TBrushStyle::bsSolid);
    C.Brush().SetColor(Ink);
    // Down three pixels from the left, then up four to the right.
    for (int I = 0; I < 3; ++I) C.FillRect(TRect::FromBounds(X + I, Y + 2 + I, 1, 3));
    for (int I = 0; I < 4; ++I) C.FillRect(TRect::FromBounds(X + 3 + I, Y + 3 - I, 1, 3));
  }

  // A solid triangle pointing right in the row's right gutter: columns 7, 5, 3 and 1
  // pixels tall, centred on the row.
  static void PaintArrow(TCanvas& C, const TRect& Row, TColor Ink) {
    const int X = Row.Right - ArrowInset;
    const int Y = Row.Top + (Row.Height() - 7) / 2;
    C.Brush().SetStyle(TBrushStyle::bsSolid);
    C.Brush().SetColor(Ink);
    for (int I = 0; I < 4; ++I) C.FillRect(TRect::FromBounds(X + I, Y + I, 1, 7 - 2 * I));
  }

  const std::vector<TMenuItem*>* ItemList() const {
    if (FMenu) return &FMenu->FItems;
    if (FItem) return &FItem->FItems;
    return nullptr;
  }
  int Count() const {
    const std::vector<TMenuItem*>* Items = ItemList();
    return Items ? static_cast<int>(Items->size()) : 0;
  }
  // Rows are the items, after the way back when this menu stands in for its parent.
  int FirstItemRow() const { return FBack ? 1 : 0; }
  int Rows() const { return Count() + FirstItemRow(); }
  bool IsBackRow(int Row) const { return FBack && Row == 0; }
  TMenuItem* ItemAt(int Row) const {
    const int Index = Row - FirstItemRow();
    if (Index < 0 || Index >= Count()) return nullptr;
    return (*ItemList())[static_cast<std::size_t>(Index)];
  }
  TRect RowRect(int Index) const {
    const std::int64_t Top = std::int64_t{FBounds.Top} + MenuBorder + MenuInset + std::int64_t{Index} * FRowHeight;
    return {FBounds.Left + MenuBorder + MenuInset, ClampToInt(Top), FBounds.Right - MenuBorder - MenuInset,
            ClampToInt(Top + FRowHeight)};
  }
  int RowAt(int Y) const {
    const std::int64_t Offset = std::int64_t{Y} - FBounds.Top - MenuBorder - MenuInset;
    if (Offset < 0) return -1;
    const std::int64_t Index = Offset / FRowHeight;
    return Index < Rows() ? static_cast<int>(Index) : -1;
  }
  void SetHot(int Index) {
    if (Index == FHot) return;
    FHot = Index;
    WindowSystem().Invalidate(FBounds);
    if (TComponent* Holder = this->Holder()) NotifyAccess(*Holder, TAccessChange::MenuHighlight);
  }
  TComponent* Holder() const { return FMenu ? static_cast<TComponent*>(FMenu) : FItem; }
  TMenuItem* HotItem() const { return ItemAt(FHot); }
  std::optional<TRect> RowOf(const TMenuItem* Item) const {
    for (int Row = FirstItemRow(); Row < Rows(); ++Row)
      if (ItemAt(Row) == Item) return FHidden ? TRect{} : RowRect(Row);
    return std::nullopt;
  }
  TMenuOverlay* Root() {
    TMenuOverlay* R = this;
    while (R->FParent) R = R->FParent;
    return R;
  }

  // The pointer, as the innermost open menu receives it: it acts on the menu it is
  // over, this one or a parent; outside them all a press closes every menu.
  void Pointer(const TInputEvent& Event) {
    using K = TInputEvent::TKind;
    const TPoint P{Event.X, Event.Y};
    TMenuOverlay* Over = this;
    while (Over && (Over->FHidden || !Over->FBounds.Contains(P))) Over = Over->FParent;
    if (!Over) {
      if (Event.Kind == K::MouseDown) CloseAll();
      else if (Event.Kind == K::MouseMove) SetHot(-1);
      return;
    }
    const int Row = Over->RowAt(Event.Y);
    if (Event.Kind != K::MouseUp) Over->PointAt(Row);
    else if (Event.Button != TMouseButton::mbMiddle) Over->Activate(Row, false);
  }

  // Pointing at a row highlights it and shows its submenu, if it has one and it has
  // room beside this menu, instead of any other. One that would take this menu's
  // place waits for a click: the menu would change under a pointer passing by.
  void PointAt(int Row) {
    if (FChild && FChildRow == Row) return;
    SetHot(Row);
    if (FChild) FChild->Close();
    const TMenuItem* Item = ItemAt(Row);
    if (Item && Item->Enabled() && Item->IsSubmenu() && SubmenuLeft(FBounds, MeasureMenu(Item->FItems).Width))
      OpenChild(Row, false);
  }

  // A click or a key on a row: a submenu opens (the one open stays), an item is chosen;
  // a disabled row does nothing.
  void Activate(int Row, bool FromKey) {
    if (IsBackRow(Row)) {
      Close();
      return;
    }
    TMenuItem* Item = ItemAt(Row);
    if (!Item || !Item->Enabled()) return;
    if (!Item->IsSubmenu()) {
      Choose(Item);
      return;
    }
    SetHot(Row);
    if (FChild && FChildRow == Row) {
      if (FromKey) FChild->SetHot(FChild->FirstItemRow());
      return;
    }
    if (FChild) FChild->Close();
    OpenChild(Row, FromKey);
  }

  void Key(std::uint16_t Key) {
    switch (Key) {
      case VK_ESCAPE: Close(); break;
      case VK_LEFT:
        if (FParent) Close();
        break;
      case VK_DOWN: Step(1); break;
      case VK_UP: Step(-1); break;
      case VK_RIGHT:
        if (const TMenuItem* Item = ItemAt(FHot); Item && Item->IsSubmenu()) Activate(FHot, true);
        break;
      case VK_RETURN:
      case VK_SPACE: Activate(FHot, true); break;
      default: break;
    }
  }

  void Step(int Delta) {
    const int N = Rows();
    if (N == 0) return;
    SetHot(FHot < 0 || FHot >= N ? (Delta > 0 ? 0 : N - 1) : ((FHot + Delta) % N + N) % N);
  }

  void OpenChild(int Row, bool HighlightFirst) {
    TMenuItem* Item = ItemAt(Row);
    // An item already open further up lists one of its own ancestors: opening it again
    // would show the same items twice, and only one place can be told when they go.
    if (!Item || Item->FOverlay) return;
    // Beside the menu, the first row level with the item (SubmenuLeft says which
    // side); in a window too narrow for both, in this menu's place, which it hides
    // until it goes back.
    const TMenuMetrics Beside = MeasureMenu(Item->FItems);
    const std::optional<std::int64_t> Left = SubmenuLeft(FBounds, Beside.Width);
    const TMenuMetrics M = Left ? Beside : MeasureMenu(Item->FItems, true);
    const std::int64_t Top = Left ? std::int64_t{RowRect(Row).Top} - MenuBorder - MenuInset : FBounds.Top;
    const TRect Bounds = KeptOnSurface(Left ? *Left : FBounds.Left, Top, M);
    auto Overlay = std::make_unique<TMenuOverlay>(nullptr, Item, this, Bounds, M.RowHeight);
    Overlay->FBack = !Left;
    if (HighlightFirst && !Item->FItems.empty()) Overlay->FHot = Overlay->FirstItemRow();
    FChild = Overlay.get();
    FChildRow = Row;
    Item->FOverlay = FChild;
    if (!Left) {
      FHidden = true;
      WindowSystem().Invalidate(FBounds);
    }
    WindowSystem().PushOverlay(std::move(Overlay));
    NotifyAccess(*Item, TAccessChange::MenuOpened);
  }

  void Choose(TMenuItem* Item) {
    // Close first: the handler may open another menu or destroy this one, and after
    // CloseAll nothing of the overlays is touched.
    CloseAll();
    Item->Click();
  }

  // The holder's items changed under the open menu: nothing stays highlighted and a
  // submenu open from it closes (its row may have moved or gone).
  void ItemsChanged() {
    FHot = -1;
    if (FChild) FChild->Close();
    WindowSystem().Invalidate(FBounds);
  }

  void CloseAll() { Root()->Close(); }

  // Closes this menu and the submenus open from it, innermost first. One that stood
  // in for its parent gives the place back.
  void Close() {
    if (FChild) FChild->Close();
    if (TComponent* Holder = this->Holder()) NotifyAccess(*Holder, TAccessChange::MenuClosed);
    if (FBack && FParent) WindowSystem().Invalidate(FParent->FBounds);
    Unlink();
    WindowSystem().Invalidate(FBounds);
    WindowSystem().CloseOverlay(this);
  }

  void Unlink() {
    if (FBack && FParent && FParent->FChild == this) FParent->FHidden = false;
    if (FMenu && FMenu->FOverlay == this) FMenu->FOverlay = nullptr;
    if (FItem && FItem->FOverlay == this) FItem->FOverlay = nullptr;
    if (FParent && FParent->FChild == this) FParent->FChild = nullptr;
    if (FChild && FChild->FParent == this) FChild->FParent = nullptr;
    FMenu = nullptr;
    FItem = nullptr;
    FParent = nullptr;
    FChild = nullptr;
  }

  // The holder of the items shown: the popup menu for the first level, the submenu's
  // item for the others.
  TPopupMenu* FMenu;
  TMenuItem* FItem;
  TMenuOverlay* FParent;
  TMenuOverlay* FChild = nullptr;
  int FChildRow = -1;
  TRect FBounds;
  int FRowHeight;
  int FHot = -1;
  // This menu stands in for its parent, a row "Back" above its items.
  bool FBack = false;
  // A submenu stands in for this menu, which is neither drawn nor pointed at.
  bool FHidden = false;
};

namespace {

// A change of an item's look shows at once in whichever open menu lists it.
void RepaintOpenMenus() {
  TWindowSystem* WS = CurrentWindowSystem();
  if (!WS || !WS->HasOverlay()) return;
  WS->Invalidate(WS->TopOverlay()->Bounds());
  if (const auto* M = dynamic_cast<const TMenuOverlay*>(WS->TopOverlay())) M->InvalidateParents();
}

}  // namespace

TMenuItem::~TMenuItem() {
  Destroying();
  if (FOverlay) FOverlay->Close();
  NotifyAccess(*this, TAccessChange::Destroyed);
  DestroyUnownedItems(*this, FItems);
}

void TMenuItem::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  RepaintOpenMenus();
  NotifyAccess(*this, TAccessChange::State);
}

void TMenuItem::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  RepaintOpenMenus();
  NotifyAccess(*this, TAccessChange::State);
}

void TMenuItem::Click() {
  if (!FEnabled || !OnClick) return;
  // A copy runs: a handler that destroys this item (its menu, its form) destroys
  // OnClick with it while it still runs.
  const TNotifyEvent Handler = OnClick;
  Handler(this);
}

void TMenuItem::Add(TMenuItem* Item) {
  AddItem(*this, FItems, Item);
  if (FOverlay) WindowSystem().Invalidate(FOverlay->Bounds());
}

void TMenuItem::Remove(TMenuItem* Item) {
  if (!RemoveItem(FItems, Item)) return;
  // One link serves both ways: an item that lists this one (a loop) still needs it to
  // hear when this one goes.
  if (std::find(Item->FItems.begin(), Item->FItems.end(), this) == Item->FItems.end())
    RemoveFreeNotification(Item);
  if (FOverlay) FOverlay->ItemsChanged();
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove || !RemoveItem(FItems, AComponent)) return;
  if (FOverlay) FOverlay->ItemsChanged();
}

TPopupMenu::~TPopupMenu() {
  Destroying();
  CloseUp();
  NotifyAccess(*this, TAccessChange::Destroyed);
  DestroyUnownedItems(*this, FItems);
}

void TPopupMenu::Add(TMenuItem* Item) {
  AddItem(*this, FItems, Item);
  if (FOverlay) WindowSystem().Invalidate(FOverlay->Bounds());
}

void TPopupMenu::Remove(TMenuItem* Item) {
  if (!RemoveItem(FItems, Item)) return;
  RemoveFreeNotification(Item);
  if (FOverlay) FOverlay->ItemsChanged();
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove || !RemoveItem(FItems, AComponent)) return;
  if (FOverlay) FOverlay->ItemsChanged();
}

void TPopupMenu::CloseUp() {
  if (FOverlay) FOverlay->Close();
}

void TPopupMenu::Popup(int X, int Y) {
  CloseUp();
  if (OnPopup) {
    const std::weak_ptr<void> Alive = AliveToken();
    // A copy runs: a handler that destroys the menu destroys OnPopup with it.
    const TNotifyEvent Handler = OnPopup;
    Handler(this);
    if (Alive.expired()) return;  // the handler destroyed the menu
  }
  if (FItems.empty()) return;

  TWindowSystem& WS = WindowSystem();
  const TMenuMetrics M = MeasureMenu(FItems);
  // Screen to surface.
  const TRect Bounds =
      KeptOnSurface(std::int64_t{X} - WS.ScreenOrigin().X, std::int64_t{Y} - WS.ScreenOrigin().Y, M);
  auto Overlay = std::make_unique<TMenuOverlay>(this, nullptr, nullptr, Bounds, M.RowHeight);
  TMenuOverlay* Open = Overlay.get();
  WS.PushOverlay(std::move(Overlay));
  FOverlay = Open;
  WS.Invalidate(Bounds);
  NotifyAccess(*this, TAccessChange::MenuOpened);
}

std::optional<TRect> TPopupMenu::OpenBounds() const {
  if (!FOverlay) return std::nullopt;
  return FOverlay->Bounds();
}
TMenuItem* TPopupMenu::HighlightedItem() const { return FOverlay ? FOverlay->HotItem() : nullptr; }
std::optional<TRect> TPopupMenu::ItemBounds(const TMenuItem* Item) const {
  return FOverlay ? FOverlay->RowOf(Item) : std::nullopt;
}
std::optional<TRect> TMenuItem::OpenBounds() const {
  if (!FOverlay) return std::nullopt;
  return FOverlay->Bounds();
}
TMenuItem* TMenuItem::HighlightedItem() const { return FOverlay ? FOverlay->HotItem() : nullptr; }
std::optional<TRect> TMenuItem::ItemBounds(const TMenuItem* Item) const {
  return FOverlay ? FOverlay->RowOf(Item) : std::nullopt;
}

}  // namespace tk
