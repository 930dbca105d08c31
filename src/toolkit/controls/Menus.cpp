#include "toolkit/controls/Menus.h"

#include <algorithm>
#include <memory>

#include "toolkit/gfx/Bevels.h"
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
}  // namespace

// The open menu on the screen. It reads the items from its menu on every paint and
// event, so an item destroyed while the menu is open simply disappears from it.
class TMenuOverlay : public TOverlay {
 public:
  TMenuOverlay(TPopupMenu* AMenu, TRect ABounds, int ARowHeight)
      : FMenu(AMenu), FBounds(ABounds), FRowHeight(ARowHeight) {}
  ~TMenuOverlay() override {
    // The window system may drop the overlay on its own (Reset); the menu must not
    // keep pointing at it.
    if (FMenu && FMenu->FOverlay == this) FMenu->FOverlay = nullptr;
  }

  TRect Bounds() const override { return FBounds; }

  void Paint(TCanvas& C) override {
    C.Brush().SetStyle(TBrushStyle::bsSolid);
    C.Brush().SetColor(clBtnShadow);
    C.FrameRect(FBounds);
    const TRect Inside = FBounds.Inflate(-MenuBorder, -MenuBorder);
    C.Brush().SetColor(clWindow);
    C.FillRect(Inside);
    if (!FMenu) return;
    TFont Font;
    for (int I = 0; I < static_cast<int>(FMenu->FItems.size()); ++I) {
      const TMenuItem* Item = FMenu->FItems[static_cast<std::size_t>(I)];
      const TRect Row = RowRect(I);
      if (Row.Top >= Inside.Bottom) break;
      const bool Hot = I == FHot;
      if (Hot) {
        C.Brush().SetStyle(TBrushStyle::bsSolid);
        C.Brush().SetColor(clHighlight);
        C.FillRect(Row.Intersect(Inside));
      }
      const TColor Ink = !Item->Enabled() ? clGrayText : Hot ? clHighlightText : clWindowText;
      if (Item->Checked()) PaintCheck(C, Row, Ink);
      C.Font().Assign(Font);
      C.Font().SetColor(Ink);
      C.Brush().SetStyle(TBrushStyle::bsClear);
      C.TextRect(Row.Intersect(Inside), Row.Left + ItemPaddingX - MenuInset, Row.Top + ItemPaddingY,
                 Item->Caption());
    }
  }

  bool HandleInput(const TInputEvent& Event) override {
    using K = TInputEvent::TKind;
    switch (Event.Kind) {
      case K::MouseMove:
      case K::MouseDown:
        if (!FBounds.Contains(TPoint{Event.X, Event.Y})) {
          if (Event.Kind == K::MouseDown) Close();
          else SetHot(-1);
          return true;
        }
        SetHot(RowAt(Event.Y));
        return true;
      case K::MouseUp:
        if (Event.Button != TMouseButton::mbMiddle && FBounds.Contains(TPoint{Event.X, Event.Y}))
          Choose(RowAt(Event.Y));
        return true;
      case K::KeyDown:
        if (Event.Key == VK_ESCAPE) Close();
        else if (Event.Key == VK_DOWN) Step(1);
        else if (Event.Key == VK_UP) Step(-1);
        else if (Event.Key == VK_RETURN || Event.Key == VK_SPACE) Choose(FHot);
        return true;
      case K::KeyUp:
      case K::Char:
        return true;
      default:
        // Losing the focus, moving or closing the window: the menu goes away and the
        // window system handles the event as usual.
        Close();
        return false;
    }
  }

 private:
  friend class TPopupMenu;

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

  int Count() const { return FMenu ? static_cast<int>(FMenu->FItems.size()) : 0; }
  TRect RowRect(int Index) const {
    const std::int64_t Top = std::int64_t{FBounds.Top} + MenuBorder + MenuInset + std::int64_t{Index} * FRowHeight;
    return {FBounds.Left + MenuBorder + MenuInset, ClampToInt(Top), FBounds.Right - MenuBorder - MenuInset,
            ClampToInt(Top + FRowHeight)};
  }
  int RowAt(int Y) const {
    const std::int64_t Offset = std::int64_t{Y} - FBounds.Top - MenuBorder - MenuInset;
    if (Offset < 0) return -1;
    const std::int64_t Index = Offset / FRowHeight;
    return Index < Count() ? static_cast<int>(Index) : -1;
  }
  void SetHot(int Index) {
    if (Index == FHot) return;
    FHot = Index;
    WindowSystem().Invalidate(FBounds);
  }
  void Step(int Delta) {
    const int N = Count();
    if (N == 0) return;
    SetHot(FHot < 0 ? (Delta > 0 ? 0 : N - 1) : ((FHot + Delta) % N + N) % N);
  }
  void Choose(int Index) {
    if (Index < 0 || Index >= Count()) return;
    TMenuItem* Item = FMenu->FItems[static_cast<std::size_t>(Index)];
    if (!Item->Enabled()) return;
    // Close first: the handler may open another menu or destroy this one, and after
    // Close nothing of the overlay is touched.
    Close();
    Item->Click();
  }
  void Close() {
    if (FMenu && FMenu->FOverlay == this) FMenu->FOverlay = nullptr;
    FMenu = nullptr;
    WindowSystem().Invalidate(FBounds);
    WindowSystem().CloseOverlay(this);
  }

  TPopupMenu* FMenu;
  TRect FBounds;
  int FRowHeight;
  int FHot = -1;
};

void TMenuItem::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  // A menu open now shows the change at once.
  TWindowSystem& WS = WindowSystem();
  if (WS.HasOverlay()) WS.Invalidate(WS.TopOverlay()->Bounds());
}

void TMenuItem::Click() {
  if (FEnabled && OnClick) OnClick(this);
}

TPopupMenu::~TPopupMenu() {
  Destroying();
  CloseUp();
  const std::vector<TMenuItem*> Items = std::move(FItems);
  FItems.clear();
  // An item's destructor may take other items with it.
  ForEachAlive(Items, [this](TMenuItem* Item) {
    RemoveFreeNotification(Item);
    if (!Item->Owner()) delete Item;
  });
}

void TPopupMenu::Add(TMenuItem* Item) {
  if (!Item || std::find(FItems.begin(), FItems.end(), Item) != FItems.end()) return;
  FItems.push_back(Item);
  FreeNotification(Item);
  if (FOverlay) WindowSystem().Invalidate(FOverlay->Bounds());
}

void TPopupMenu::Remove(TMenuItem* Item) {
  if (std::find(FItems.begin(), FItems.end(), Item) == FItems.end()) return;
  std::erase(FItems, Item);
  RemoveFreeNotification(Item);
  if (FOverlay) {
    FOverlay->FHot = -1;
    WindowSystem().Invalidate(FOverlay->Bounds());
  }
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (std::find(FItems.begin(), FItems.end(), AComponent) == FItems.end()) return;
  std::erase(FItems, AComponent);
  if (FOverlay) {
    FOverlay->FHot = -1;
    WindowSystem().Invalidate(FOverlay->Bounds());
  }
}

void TPopupMenu::CloseUp() {
  if (FOverlay) FOverlay->Close();
}

void TPopupMenu::Popup(int X, int Y) {
  CloseUp();
  if (OnPopup) {
    const std::weak_ptr<void> Alive = AliveToken();
    OnPopup(this);
    if (Alive.expired()) return;  // the handler destroyed the menu
  }
  if (FItems.empty()) return;

  TWindowSystem& WS = WindowSystem();
  TFont Font;
  TCanvas Measure;
  Measure.Font().Assign(Font);
  const int RowHeight = std::max(1, GetTextMetrics(Font).Height) + 2 * ItemPaddingY;
  int Width = MinMenuWidth;
  for (const TMenuItem* Item : FItems)
    Width = std::max(Width, ClampToInt(std::int64_t{Measure.TextWidth(Item->Caption())} + 2 * ItemPaddingX));
  const int Height = ClampToInt(std::int64_t{RowHeight} * static_cast<std::int64_t>(FItems.size()) +
                                2 * (MenuBorder + MenuInset));
  Width += 2 * (MenuBorder + MenuInset);

  // Screen to surface, then kept on the surface as a platform menu keeps on screen.
  const TSurface& Screen = WS.Screen();
  std::int64_t Left = std::int64_t{X} - WS.ScreenOrigin().X;
  std::int64_t Top = std::int64_t{Y} - WS.ScreenOrigin().Y;
  Left = std::max<std::int64_t>(0, std::min<std::int64_t>(Left, std::int64_t{Screen.Width()} - Width));
  Top = std::max<std::int64_t>(0, std::min<std::int64_t>(Top, std::int64_t{Screen.Height()} - Height));
  const TRect Bounds = TRect::FromBounds(static_cast<int>(Left), static_cast<int>(Top), Width, Height);

  auto Overlay = std::make_unique<TMenuOverlay>(this, Bounds, RowHeight);
  TMenuOverlay* Open = Overlay.get();
  WS.PushOverlay(std::move(Overlay));
  FOverlay = Open;
  WS.Invalidate(Bounds);
}

}  // namespace tk
