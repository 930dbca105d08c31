// The accessible tree: one object per component asked about, answering from the
// component as it is now; and the hook that turns the toolkit's changes into events.
//
// Sections, in order: describers; names and roles of the standard controls; the
// object; the model.
#include "toolkit/access/AccessModel.h"

#include <algorithm>
#include <string_view>

#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/controls/Menus.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/window/Controls.h"
#include "toolkit/window/Forms.h"
#include "toolkit/window/WindowSystem.h"

namespace tk::access {

// ---------------------------------------------------------------- describers

namespace {
// Head of a singly linked list of describers; each new one is put at the front, so registering A
// and then B makes B the first one asked and A the second.
TDescriber* GFirstDescriber = nullptr;
}  // namespace

// FRegistered keeps a describer from being linked twice: a second link would point FNext at a
// describer already in the list, and walking it would never end.
void RegisterDescriber(TDescriber& Describer) {
  if (Describer.FRegistered) return;
  Describer.FRegistered = true;
  Describer.FNext = GFirstDescriber;
  GFirstDescriber = &Describer;
}
const TDescriber* FirstDescriber() { return GFirstDescriber; }
const TDescriber* NextDescriber(const TDescriber& D) { return D.FNext; }

// Roles without a name of their own, Unknown included, fall out of the switch and are named
// "unknown".
const char* RoleName(TRole Role) {
  switch (Role) {
    case TRole::Window: return "window";
    case TRole::Label: return "label";
    case TRole::PushButton: return "push button";
    case TRole::CheckBox: return "check box";
    case TRole::TextField: return "text";
    case TRole::MultiLineText: return "multi-line text";
    case TRole::Panel: return "panel";
    case TRole::Graphic: return "image";
    case TRole::Menu: return "menu";
    case TRole::MenuItem: return "menu item";
    case TRole::CheckMenuItem: return "check menu item";
    case TRole::Group: return "group";
    case TRole::StretchHandle: return "stretch handle";
    case TRole::Unknown: break;
  }
  return "unknown";
}

// ---------------------------------------------------------------- standard controls

namespace {

// The first registered describer that returns true decides the whole description. Otherwise the
// first match in this fixed order of control classes gives the role. A control that accepts
// children but matches none of them counts as a group.
TDescription Describe(const TControl& C) {
  TDescription D;
  for (const TDescriber* Each = FirstDescriber(); Each; Each = NextDescriber(*Each))
    if (Each->Describe(C, D)) return D;
  if (dynamic_cast<const TForm*>(&C)) D.Role = TRole::Window;
  else if (dynamic_cast<const TLabel*>(&C)) D.Role = TRole::Label;
  else if (dynamic_cast<const TCheckBox*>(&C)) D.Role = TRole::CheckBox;
  else if (dynamic_cast<const TButton*>(&C)) D.Role = TRole::PushButton;
  else if (dynamic_cast<const TMemo*>(&C)) D.Role = TRole::MultiLineText;
  else if (dynamic_cast<const TCustomEdit*>(&C)) D.Role = TRole::TextField;
  else if (dynamic_cast<const TPanel*>(&C)) D.Role = TRole::Panel;
  else if (dynamic_cast<const TShape*>(&C)) D.Role = TRole::Graphic;
  else if (C.ControlStyle() & csAcceptsControls) D.Role = TRole::Group;
  return D;
}

// Unlike Describe, which stops at the first describer that answers, this ORs the extra states of
// every registered describer.
std::uint32_t DescriberStates(const TControl& C) {
  std::uint32_t States = 0;
  for (const TDescriber* Each = FirstDescriber(); Each; Each = NextDescriber(*Each)) States |= Each->States(C);
  return States;
}

bool IsField(TRole Role) { return Role == TRole::TextField || Role == TRole::MultiLineText; }

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). For example, "é" is the two
// bytes C3 A9, and A9 & 0xC0 == 0x80, so it counts once.
int CountChars(std::string_view S) {
  return static_cast<int>(std::count_if(S.begin(), S.end(), [](char B) {
    return (static_cast<unsigned char>(B) & 0xC0) != 0x80;
  }));
}

}  // namespace

// ---------------------------------------------------------------- the object

class TAccessModel::TObject final : public TAccessible {
 public:
  // Keeps a raw pointer alongside the component's alive token, and the same for the holder, so a
  // destroyed component is noticed without ever dereferencing the pointer.
  TObject(TAccessModel& Model, TComponent& C, TComponent* Holder)
      : FModel(Model), FC(&C), FAlive(C.AliveToken()), FHolder(Holder),
        FHolderAlive(Holder ? Holder->AliveToken() : TAliveToken()) {}

  // An object is gone once the model marked it so, or once the component's token expired, even
  // before the model heard of the destruction.
  bool Gone() const { return FC == nullptr || FAlive.expired(); }
  void MarkGone() { FC = nullptr; }
  TComponent* Component() const { return Gone() ? nullptr : FC; }
  TControl* Control() const { return Gone() ? nullptr : dynamic_cast<TControl*>(FC); }
  TMenuItem* Item() const { return Gone() ? nullptr : dynamic_cast<TMenuItem*>(FC); }
  TPopupMenu* Menu() const { return Gone() ? nullptr : dynamic_cast<TPopupMenu*>(FC); }
  // Only the holder's token is checked here; the holder is the popup menu or submenu item whose
  // rows show this item.
  TComponent* Holder() const { return FHolderAlive.expired() ? nullptr : FHolder; }

  // Popup menus and menu items that open a submenu both report Menu; an item that is checkable, or
  // is checked anyway, reports CheckMenuItem.
  TRole Role() const override {
    if (const TControl* C = Control()) return Describe(*C).Role;
    if (Menu()) return TRole::Menu;
    if (const TMenuItem* I = Item()) {
      if (I->IsSubmenu()) return TRole::Menu;
      return I->Checkable() || I->Checked() ? TRole::CheckMenuItem : TRole::MenuItem;
    }
    return TRole::Unknown;
  }
  std::string RoleDescription() const override {
    if (const TControl* C = Control()) return Describe(*C).RoleDescription;
    return {};
  }
  // Tries, in order: a describer's name; the caption, for anything but a text field; the caption
  // of a label whose FocusControl is this control, with the accelerator mark removed; and last the
  // component's Name.
  std::string Name() const override {
    if (const TControl* C = Control()) {
      TDescription D = Describe(*C);
      if (!D.Name.empty()) return D.Name;
      // A field's text is its value, not its name.
      if (!IsField(D.Role) && !C->Caption().empty()) return C->Caption();
      if (const TLabel* L = FModel.LabelFor(*C); L && !L->Caption().empty()) return StripAccelerator(L->Caption());
      return C->Name();
    }
    if (const TMenuItem* I = Item()) return StripAccelerator(I->Caption());
    if (const TPopupMenu* M = Menu()) return M->Name();
    return {};
  }
  // A gone object reports Defunct and nothing else. Controls take their states from their own
  // properties plus every describer's. Menus and items take theirs from the menu's open state.
  std::uint32_t States() const override {
    if (Gone()) return state::Defunct;
    std::uint32_t S = 0;
    if (const TControl* C = Control()) {
      const TDescription D = Describe(*C);
      if (C->Visible()) S |= state::Visible;
      if (C->Showing()) S |= state::Showing;
      if (C->EnabledChain()) S |= state::Enabled;
      if (const auto* W = AsWinControl(C)) {
        if (W->TabStop() || IsField(D.Role)) S |= state::Focusable;
        if (FModel.FWS.Focus() == W) S |= state::Focused;
      }
      if (const auto* B = dynamic_cast<const TCheckBox*>(C)) {
        S |= state::Checkable;
        if (B->Checked()) S |= state::Checked;
      }
      if (const auto* E = dynamic_cast<const TCustomEdit*>(C)) {
        S |= E->ReadOnly() ? state::ReadOnly : state::Editable;
        S |= D.Role == TRole::MultiLineText ? state::MultiLine : state::SingleLine;
      }
      if (C->PopupMenu()) S |= state::Expandable;
      return S | DescriberStates(*C);
    }
    const TMenuItem* I = Item();
    const TPopupMenu* M = Menu();
    // Open means either a popup menu that is showing or an item whose submenu has bounds on
    // screen.
    const bool Open = (M && M->IsOpen()) || (I && I->OpenBounds());
    if (M) S |= state::Enabled | (Open ? state::Visible | state::Showing : 0u);
    if (I) {
      if (I->Enabled()) S |= state::Enabled;
      if (I->Checkable() || I->Checked()) S |= state::Checkable;
      if (I->Checked()) S |= state::Checked;
      if (I->IsSubmenu()) S |= state::Expandable | (Open ? state::Expanded : 0u);
      const TComponent* H = Holder();
      // An item has a row only when its holder reports bounds for it, and only then is it visible,
      // showing and focusable.
      std::optional<TRect> Row = RowOf(*I, H);
      if (Row) S |= state::Visible | state::Showing | state::Selectable | state::Focusable;
      if (Row && HighlightedOf(H) == I) S |= state::Selected | state::Focused;
    }
    return S;
  }
  // The control's surface rectangle is scaled and then moved by the screen origin. Example: scale
  // 2, origin (100,50), surface left 10 and width 30 give left 100+20=120 and width 60.
  TRect ScreenBounds() const override {
    TRect Surface;
    if (const TControl* C = Control()) {
      const TPoint O = C->SurfaceOrigin();
      Surface = C->IsTopLevel() ? TRect::FromBounds(O.X, O.Y, C->ClientWidth(), C->ClientHeight())
                                : TRect::FromBounds(O.X, O.Y, C->Width(), C->Height());
    } else if (const TPopupMenu* M = Menu()) {
      Surface = M->OpenBounds().value_or(TRect{});
    } else if (const TMenuItem* I = Item()) {
      Surface = RowOf(*I, Holder()).value_or(TRect{});
    }
    // The surface is the form's client area in logical pixels; the screen counts the
    // display's own, the scale times as many.
    const double Scale = FModel.FWS.Scale();
    const TPoint S = FModel.FWS.ScreenOrigin();
    // The product is truncated toward zero, then clamped into int range.
    const auto At = [Scale](int V) { return ClampToInt(static_cast<std::int64_t>(V * Scale)); };
    // The sum is taken in 64 bits before clamping, so a large origin plus offset cannot overflow
    // int.
    return TRect::FromBounds(ClampToInt(std::int64_t{S.X} + At(Surface.Left)),
                             ClampToInt(std::int64_t{S.Y} + At(Surface.Top)), At(Surface.Width()),
                             At(Surface.Height()));
  }
  // A control without a parent is a root and has no parent object. An open popup menu hangs under
  // the root. An item's parent is its holder, while that holder lives.
  TAccessible* Parent() override {
    if (const TControl* C = Control()) {
      if (C->Parent()) return FModel.Find(*C->Parent());
      return nullptr;
    }
    if (Menu()) return FModel.Root();
    if (TComponent* H = Holder()) return FModel.Find(*H);
    return nullptr;
  }
  // The top-level's client window lists the open popup menus after its own controls. For example,
  // 3 controls and 1 open menu give 4 children, and index 3 is the menu.
  int ChildCount() override {
    if (const auto* W = AsWinControl(Control())) {
      const bool Top = FModel.FWS.TopLevel() && &FModel.FWS.TopLevel()->ClientWindow() == W;
      return W->ControlCount() + (Top ? static_cast<int>(FModel.OpenMenus().size()) : 0);
    }
    if (const std::vector<TMenuItem*>* Items = ItemsOf(Component())) return static_cast<int>(Items->size());
    return 0;
  }
  // Menu items are made with this component as their holder. SetHolder is needed because Make
  // returns an existing object unchanged, and that object may still hold a different level.
  TAccessible* Child(int Index) override {
    if (Index < 0) return nullptr;
    if (auto* W = AsWinControl(Control())) {
      if (Index < W->ControlCount()) return FModel.Find(*W->Controls(Index));
      const bool Top = FModel.FWS.TopLevel() && &FModel.FWS.TopLevel()->ClientWindow() == W;
      const std::vector<TComponent*> Menus = Top ? FModel.OpenMenus() : std::vector<TComponent*>{};
      const auto At = static_cast<std::size_t>(Index - W->ControlCount());
      return At < Menus.size() ? FModel.Find(*Menus[At]) : nullptr;
    }
    const std::vector<TMenuItem*>* Items = ItemsOf(Component());
    if (!Items || static_cast<std::size_t>(Index) >= Items->size()) return nullptr;
    TMenuItem* I = (*Items)[static_cast<std::size_t>(Index)];
    TObject* Made = FModel.Make(*I, Component());
    Made->SetHolder(Component());
    return Made;
  }
  // A linear scan of the parent's children: 0 when there is no parent, -1 when this object is not
  // among them.
  int IndexInParent() override {
    TAccessible* P = Parent();
    if (!P) return 0;
    const int N = P->ChildCount();
    for (int I = 0; I < N; ++I)
      if (P->Child(I) == this) return I;
    return -1;
  }
  bool HasText() const override {
    const TControl* C = Control();
    return C && IsField(Describe(*C).Role);
  }
  std::string Text() const override { return HasText() ? Control()->Text() : std::string(); }
  int CaretOffset() const override {
    const auto* E = dynamic_cast<const TCustomEdit*>(Control());
    if (!E) return -1;
    const std::string& T = E->Text();
    std::size_t LineStart = 0;
    for (int Line = 0; Line < E->CaretLine(); ++Line) {
      const std::size_t Break = T.find('\n', LineStart);
      if (Break == std::string::npos) break;
      LineStart = Break + 1;
    }
    const std::size_t End = std::min(T.size(), LineStart + static_cast<std::size_t>(E->CaretPos()));
    return CountChars(std::string_view(T).substr(0, End));
  }
  // The fields keep a caret and no selection: an empty selection at the caret.
  int SelectionStart() const override { return CaretOffset(); }
  int SelectionEnd() const override { return CaretOffset(); }
  // Each object has at most one action, named by ActionOf.
  int ActionCount() const override { return ActionOf().empty() ? 0 : 1; }
  std::string ActionName(int Index) const override { return Index == 0 ? ActionOf() : std::string(); }
  // The request comes from the bus, in the middle of the bus's own dispatch: it is
  // only queued here, and runs when the window system handles the wake that follows.
  bool DoAction(int Index) override {
    // Only the component and its alive token are queued. RunDeferred finds the object again later,
    // because this object may be destroyed by then.
    if (ActionName(Index).empty() || !CanAct()) return false;
    FModel.FDeferred.push_back({FC, FAlive, false});
    return true;
  }
  // Items use their own Enabled; controls need their whole parent chain enabled.
  bool CanAct() const {
    if (const TMenuItem* I = Item()) return I->Enabled();
    const TControl* C = Control();
    return C && C->EnabledChain();
  }
  // Runs the action now, as the user would have; the component is known to be alive.
  void Act() {
    const std::string Action = ActionName(0);
    if (Action.empty() || !CanAct()) return;
    if (auto* I = Item()) {
      // Chosen as a user chooses it: every open menu closes first, then it runs (a
      // menu left open would hold the pointer and the keys with nothing chosen in it).
      // A closing menu's handler may take anything away, this object with its item:
      // only what is held here is used after.
      const TAliveToken ItemAlive = FAlive;
      // The list is copied because each CloseUp reports MenuClosed, which erases entries from
      // FOpenMenus while this loop runs.
      const std::vector<TOpenMenu> Open = FModel.FOpenMenus;
      for (const TOpenMenu& M : Open)
        if (!M.Alive.expired())
          if (auto* P = dynamic_cast<TPopupMenu*>(M.Menu)) P->CloseUp();
      if (!ItemAlive.expired()) I->Click();
      return;
    }
    TControl* C = Control();
    // The popup appears at the control's bottom-left corner, converted to screen coordinates.
    if (Action == "open menu") {
      const TPoint P = C->ClientToScreen({0, C->Height()});
      C->PopupMenu()->Popup(P.X, P.Y);
    } else if (auto* B = dynamic_cast<TButton*>(C)) {
      B->Click();  // a check box toggles as it clicks
    }
  }

  // Takes a fresh alive token, so Holder() follows the new level rather than the old one.
  void SetHolder(TComponent* Holder) {
    FHolder = Holder;
    FHolderAlive = Holder ? Holder->AliveToken() : TAliveToken();
  }

 private:
  // "&F" becomes "F" and "&&" becomes one "&". Example: "A&&B" skips the first '&' and copies the
  // second, giving "A&B". A lone trailing '&' is kept.
  static std::string StripAccelerator(const std::string& S) {
    std::string Out;
    for (std::size_t I = 0; I < S.size(); ++I) {
      if (S[I] == '&' && I + 1 < S.size()) ++I;
      Out += S[I];
    }
    return Out;
  }
  // Popup menus and menu items have item lists; for any other component, or null, this gives null.
  static const std::vector<TMenuItem*>* ItemsOf(const TComponent* C) {
    if (const auto* M = dynamic_cast<const TPopupMenu*>(C)) return &M->Items();
    if (const auto* I = dynamic_cast<const TMenuItem*>(C)) return &I->Items();
    return nullptr;
  }
  // With a holder that is neither a popup menu nor a menu item there is no row, so the item is
  // treated as not shown.
  static std::optional<TRect> RowOf(const TMenuItem& Item, const TComponent* Holder) {
    if (const auto* M = dynamic_cast<const TPopupMenu*>(Holder)) return M->ItemBounds(&Item);
    if (const auto* I = dynamic_cast<const TMenuItem*>(Holder)) return I->ItemBounds(&Item);
    return std::nullopt;
  }
  static const TMenuItem* HighlightedOf(const TComponent* Holder) {
    if (const auto* M = dynamic_cast<const TPopupMenu*>(Holder)) return M->HighlightedItem();
    if (const auto* I = dynamic_cast<const TMenuItem*>(Holder)) return I->HighlightedItem();
    return nullptr;
  }
  // Submenu items have no action. The control's role comes from Describe, so a describer can give
  // or take away "press" and "toggle". Otherwise a control with a popup menu offers "open menu".
  std::string ActionOf() const {
    if (const TMenuItem* I = Item()) return I->IsSubmenu() ? std::string() : "click";
    const TControl* C = Control();
    if (!C) return {};
    const TRole R = Describe(*C).Role;
    if (R == TRole::PushButton) return "press";
    if (R == TRole::CheckBox) return "toggle";
    if (C->PopupMenu()) return "open menu";
    return {};
  }

  TAccessModel& FModel;
  TComponent* FC;
  TAliveToken FAlive;
  // Changed by SetHolder whenever the item is reached through another level.
  TComponent* FHolder;
  TAliveToken FHolderAlive;
};

// ---------------------------------------------------------------- the model

TAccessModel::TAccessModel(TWindowSystem& WS) : FWS(WS) { FWS.SetAccessHook(this); }

// The hook is cleared only while that window system is still current and still points at this
// model. Each object is marked gone before the listener is told, so anything the listener asks
// answers Defunct.
TAccessModel::~TAccessModel() {
  if (CurrentWindowSystem() == &FWS && FWS.AccessHook() == this) FWS.SetAccessHook(nullptr);
  for (auto& [Component, Object] : FObjects) {
    Object->MarkGone();
    if (FListener) FListener->Removed(*Object);
  }
}

// The root is the top-level window's client window, or null when there is no top-level.
TAccessible* TAccessModel::Root() {
  TTopLevelWindow* Top = FWS.TopLevel();
  return Top ? Find(Top->ClientWindow()) : nullptr;
}

// Make keeps an existing object's holder; a null holder applies only when the object is new.
TAccessible* TAccessModel::Find(TComponent& Component) { return Make(Component, nullptr); }

TAccessModel::TObject* TAccessModel::Existing(const TComponent& Component) const {
  const auto Found = FObjects.find(&Component);
  return Found == FObjects.end() ? nullptr : Found->second.get();
}

// There is at most one object per component, kept in FObjects. The same pointer is handed out
// every time, so the adapter can compare objects by identity.
TAccessModel::TObject* TAccessModel::Make(TComponent& Component, TComponent* Holder) {
  if (TObject* Have = Existing(Component)) return Have;
  auto Made = std::make_unique<TObject>(*this, Component, Holder);
  TObject* Raw = Made.get();
  FObjects.emplace(&Component, std::move(Made));
  return Raw;
}

// While a menu is open, the focus is the deepest highlighted item rather than the window system's
// focused control.
TAccessible* TAccessModel::Focused() {
  const std::vector<TComponent*> Menus = OpenMenus();
  if (!Menus.empty()) {
    // The innermost open level of the last menu opened holds the highlight.
    const TComponent* Level = Menus.back();
    // The static_cast holds because FOpenMenus only ever receives popup menus (see MenuOpened).
    TMenuItem* Hot = static_cast<const TPopupMenu*>(Level)->HighlightedItem();
    // Example: the menu highlights A, and A's open submenu highlights B; then Level becomes A and
    // Hot becomes B, and the loop goes on only if B has a submenu open too.
    for (TMenuItem* Open = Hot; Open && Open->OpenBounds();) {
      Level = Open;
      Open = Open->HighlightedItem();
      if (Open) Hot = Open;
      else break;
    }
    if (Hot) {
      TObject* O = Make(*Hot, const_cast<TComponent*>(Level));
      return O;
    }
    // An open menu with nothing highlighted is itself the focus.
    return Find(*Menus.back());
  }
  TWinControl* F = FWS.Focus();
  return F ? Find(*F) : nullptr;
}

const TLabel* TAccessModel::LabelFor(const TControl& C) {
  // Which label names which control, from one walk of the form, kept until a control
  // comes, goes or a label is pointed elsewhere: a reader asking every field's name
  // costs one walk, not one per field.
  const TControl* Top = &C;
  while (Top->Parent()) Top = Top->Parent();
  // The cache is rebuilt when a different top-level is asked about, or after ComponentChanged
  // reset FLabelsOf to null.
  if (Top != FLabelsOf) {
    FLabelsOf = Top;
    FLabels.clear();
    // A depth-first walk over every windowed control below the top, using an explicit stack.
    std::vector<const TWinControl*> Pending;
    if (const auto* W = AsWinControl(Top)) Pending.push_back(W);
    while (!Pending.empty()) {
      const TWinControl* W = Pending.back();
      Pending.pop_back();
      for (int I = 0; I < W->ControlCount(); ++I) {
        const TControl* Child = W->Controls(I);
        if (const auto* L = dynamic_cast<const TLabel*>(Child); L && L->FocusControl())
          FLabels.emplace(L->FocusControl(), L);
        if (const auto* CW = AsWinControl(Child)) Pending.push_back(CW);
      }
    }
  }
  const auto Found = FLabels.find(&C);
  return Found == FLabels.end() ? nullptr : Found->second;
}

// Entries whose menu has died are skipped; the others come in opening order, the most recent last.
std::vector<TComponent*> TAccessModel::OpenMenus() const {
  std::vector<TComponent*> Out;
  for (const TOpenMenu& M : FOpenMenus)
    if (!M.Alive.expired()) Out.push_back(M.Menu);
  return Out;
}

// A null object is accepted, so callers can pass the result of Existing straight in when no object
// was ever made.
void TAccessModel::Tell(TObject* Object, TAccessEvent Event) {
  if (Object && FListener) FListener->Changed(*Object, Event);
}

// The component also leaves the open-menu list. The object is moved out of the map first and stays
// in memory until the listener has been told it was removed.
void TAccessModel::Forget(const TComponent& Component) {
  std::erase_if(FOpenMenus, [&](const TOpenMenu& M) { return M.Menu == &Component || M.Alive.expired(); });
  const auto Found = FObjects.find(&Component);
  if (Found == FObjects.end()) return;
  std::unique_ptr<TObject> Object = std::move(Found->second);
  FObjects.erase(Found);
  Object->MarkGone();
  if (FListener) FListener->Removed(*Object);
}

void TAccessModel::ComponentChanged(TComponent& Sender, TAccessChange Change) {
  // Which label names which control is found again after any of these.
  if (Change == TAccessChange::Destroyed || Change == TAccessChange::Children ||
      (Change == TAccessChange::Text && dynamic_cast<const TLabel*>(&Sender)))
    FLabelsOf = nullptr;
  // Most changes are reported only for objects already handed out; focus and menu changes make an
  // object when needed.
  switch (Change) {
    case TAccessChange::Destroyed: Forget(Sender); return;
    case TAccessChange::Focus:
      // The focus moves while a menu is open only behind it: the reader stays in the menu.
      if (OpenMenus().empty() && FListener) Tell(Make(Sender, nullptr), TAccessEvent::Focus);
      return;
    case TAccessChange::Text:
      // A field's text is its value, so it reports TextChanged; for other controls the caption is
      // the name, so it reports NameChanged.
      if (TObject* O = Existing(Sender)) Tell(O, O->HasText() ? TAccessEvent::TextChanged : TAccessEvent::NameChanged);
      // A label's new caption renames the control it points at.
      if (const auto* L = dynamic_cast<const TLabel*>(&Sender); L && L->FocusControl())
        Tell(Existing(*L->FocusControl()), TAccessEvent::NameChanged);
      return;
    case TAccessChange::Caret: Tell(Existing(Sender), TAccessEvent::CaretMoved); return;
    case TAccessChange::State: Tell(Existing(Sender), TAccessEvent::StateChanged); return;
    case TAccessChange::Bounds: Tell(Existing(Sender), TAccessEvent::BoundsChanged); return;
    case TAccessChange::Children: Tell(Existing(Sender), TAccessEvent::ChildrenChanged); return;
    case TAccessChange::MenuOpened:
      // Erasing before pushing moves a re-opened menu to the end of the list, so the last menu
      // opened stays last. The root is told because its children include the open menus.
      if (dynamic_cast<TPopupMenu*>(&Sender)) {
        std::erase_if(FOpenMenus, [&](const TOpenMenu& M) { return M.Menu == &Sender || M.Alive.expired(); });
        FOpenMenus.push_back({&Sender, Sender.AliveToken()});
        if (!FListener) return;
        // Root comes from Find, so it is one of this model's TObjects or null.
        Tell(static_cast<TObject*>(Root()), TAccessEvent::ChildrenChanged);
        Tell(Make(Sender, nullptr), TAccessEvent::MenuOpened);
      } else {
        Tell(Existing(Sender), TAccessEvent::MenuOpened);
      }
      return;
    case TAccessChange::MenuClosed:
      // Only popup menus are tracked as open; for submenu items the listener is just told.
      if (dynamic_cast<TPopupMenu*>(&Sender)) {
        std::erase_if(FOpenMenus, [&](const TOpenMenu& M) { return M.Menu == &Sender || M.Alive.expired(); });
        if (!FListener) return;
        Tell(Existing(Sender), TAccessEvent::MenuClosed);
        Tell(static_cast<TObject*>(Root()), TAccessEvent::ChildrenChanged);
        // The keyboard is back where it was before the menu.
        if (OpenMenus().empty()) Tell(static_cast<TObject*>(Focused()), TAccessEvent::Focus);
      } else {
        Tell(Existing(Sender), TAccessEvent::MenuClosed);
      }
      return;
    // SetHolder makes the item's row and highlight be looked up in the level that is showing it
    // now.
    case TAccessChange::MenuHighlight: {
      if (!FListener) return;
      TMenuItem* Hot = nullptr;
      if (const auto* M = dynamic_cast<const TPopupMenu*>(&Sender)) Hot = M->HighlightedItem();
      else if (const auto* I = dynamic_cast<const TMenuItem*>(&Sender)) Hot = I->HighlightedItem();
      if (Hot) {
        TObject* O = Make(*Hot, &Sender);
        O->SetHolder(&Sender);
        Tell(O, TAccessEvent::Focus);
      }
      return;
    }
  }
}

// With no listener attached the announcement is dropped.
void TAccessModel::Announce(const std::string& Text) {
  if (FListener) FListener->Announce(Text);
}

// Moving the queue out first means actions queued while these run go into a fresh FDeferred and
// wait for the next run.
void TAccessModel::RunDeferred() {
  // Each action may destroy anything, this model's objects included (a control gone
  // takes its object with it): each is looked up again by its component, alive.
  std::vector<TDeferred> Now = std::move(FDeferred);
  FDeferred.clear();
  for (const TDeferred& D : Now) {
    if (D.Alive.expired()) continue;
    // Focus requests check CanFocus again, because the control may have changed since it was
    // queued.
    if (D.Focus) {
      if (auto* C = dynamic_cast<TWinControl*>(D.Component); C && C->CanFocus()) C->SetFocus();
      continue;
    }
    // Existing, not Make: a component that lost its object meanwhile gets no action.
    if (TObject* O = Existing(*D.Component)) O->Act();
  }
}

// Focusing is queued, like actions, and runs later from RunDeferred. It fails at once for anything
// that is not a focusable windowed control.
bool TAccessModel::RequestFocus(TAccessible& Object) {
  // Every object handed out is one of this model's own.
  auto& O = static_cast<TObject&>(Object);
  auto* C = AsWinControl(O.Control());
  if (!C || !C->CanFocus()) return false;
  FDeferred.push_back({C, C->AliveToken(), true});
  return true;
}

}  // namespace tk::access
