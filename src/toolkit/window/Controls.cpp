// The control base. Sections, in order: file-local helpers; TControlCanvas (drawing
// outside Paint); TControl (bounds, visibility, parent, messages, mouse and the popup
// source); TGraphicControl; TWinControl (children, stacking, focus, tab order, painting
// its children); TCustomControl.
#include "toolkit/window/Controls.h"

#include <algorithm>
#include <utility>
#include <unordered_set>

#include "toolkit/window/AccessHook.h"
#include "toolkit/window/PopupSource.h"
#include "toolkit/window/WindowSystem.h"

namespace tk {

namespace {

// Rebuilds a shift state from a mouse message's key word. The key word has no Alt bit, so Alt
// comes from the live key state, and only when a window system exists. For example, Keys =
// MK_SHIFT | MK_LBUTTON gives {ssShift, ssLeft}, plus ssAlt if the menu key is held at the moment
// of the call.
TShiftState ShiftFromKeyFlags(WPARAM Keys) {
  std::uint8_t Bits = 0;
  if (Keys & MK_SHIFT) Bits |= ssShift;
  if (Keys & MK_CONTROL) Bits |= ssCtrl;
  if (Keys & MK_LBUTTON) Bits |= ssLeft;
  if (Keys & MK_RBUTTON) Bits |= ssRight;
  if (Keys & MK_MBUTTON) Bits |= ssMiddle;
  const TWindowSystem* WS = CurrentWindowSystem();
  // A negative key state is read as the key being held down now, not when the message was raised.
  if (WS && WS->GetKeyState(VK_MENU) < 0) Bits |= ssAlt;
  return TShiftState::FromBits(Bits);
}

// Relies on the mouse message identifiers forming one contiguous range, from the move message to
// the middle double-click. Any message outside that range, such as the wheel, takes the non-mouse
// path in the WndProc methods.
bool IsMouseMessage(UINT Msg) { return Msg >= WM_MOUSEMOVE && Msg <= WM_MBUTTONDBLCLK; }

// Moves and all left-button messages fall to mbLeft, so the Button of a move message carries no
// meaning.
TMouseButton ButtonOf(UINT Msg) {
  switch (Msg) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return TMouseButton::mbRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return TMouseButton::mbMiddle;
    default:
      return TMouseButton::mbLeft;
  }
}

// Keeps a canvas bound for painting only while its owner's paint code runs, and
// leaves it alone when that code destroyed the owner (and the canvas with it).
class TPaintBinding {
 public:
  // The device context is bound before painting is switched on, so the BeginDraw and EndDraw calls
  // made during painting keep this context and never swap in a fresh one from the window system.
  TPaintBinding(TControlCanvas& Canvas, const TDeviceContext& DC, std::weak_ptr<void> OwnerAlive)
      : FCanvas(Canvas), FOwnerAlive(std::move(OwnerAlive)) {
    FCanvas.SetDeviceContext(DC);
    FCanvas.SetPainting(true);
  }
  // An expired token means the paint code destroyed the owner and the canvas went with it, so
  // nothing here touches the canvas.
  ~TPaintBinding() {
    if (FOwnerAlive.expired()) return;
    FCanvas.SetPainting(false);
    FCanvas.ClearDeviceContext();
  }
  TPaintBinding(const TPaintBinding&) = delete;
  TPaintBinding& operator=(const TPaintBinding&) = delete;

 private:
  TControlCanvas& FCanvas;
  std::weak_ptr<void> FOwnerAlive;
};

// The children of W in list order, for a walk that calls out to each (ForEachAlive).
std::vector<TControl*> ChildList(const TWinControl& W) {
  // A copy rather than the live lists, so a child's handler that adds, removes or destroys
  // siblings does not disturb the walk over them.
  std::vector<TControl*> Children;
  Children.reserve(static_cast<std::size_t>(W.ControlCount()));
  for (int I = 0; I < W.ControlCount(); ++I) Children.push_back(W.Controls(I));
  return Children;
}

}  // namespace

TMessage MouseMessage(UINT Msg, TShiftState Shift, TPoint P) {
  TMessage M;
  M.Msg = Msg;
  // The key word is derived from Shift; Alt is dropped because the key word has no bit for it,
  // while M.Mouse still carries the full state.
  M.WParam = MouseKeyFlagsOf(Shift);
  M.LParam = MakeLParam(P.X, P.Y);
  M.Mouse = TMouseInfo{P.X, P.Y, ButtonOf(Msg), Shift};
  return M;
}

WPARAM MouseKeyFlagsOf(TShiftState Shift) {
  WPARAM Flags = 0;
  if (Shift.Contains(ssLeft)) Flags |= MK_LBUTTON;
  if (Shift.Contains(ssRight)) Flags |= MK_RBUTTON;
  if (Shift.Contains(ssMiddle)) Flags |= MK_MBUTTON;
  if (Shift.Contains(ssShift)) Flags |= MK_SHIFT;
  if (Shift.Contains(ssCtrl)) Flags |= MK_CONTROL;
  return Flags;
}

TMouseInfo MouseInfoOf(const TMessage& Message) {
  // The typed content wins whenever it is present; the packed LParam and key word are decoded only
  // for a message built from bare parameters.
  if (Message.Mouse) return *Message.Mouse;
  return {LParamX(Message.LParam), LParamY(Message.LParam), ButtonOf(Message.Msg),
          ShiftFromKeyFlags(Message.WParam)};
}

// ---------------------------------------------------------------- TControlCanvas

void TControlCanvas::BeginDraw() {
  // Outside painting, each drawing call fetches a device context for FControl from the window
  // system. During painting the context bound by TPaintBinding stays in place.
  if (!FPainting) SetDeviceContext(WindowSystem().ControlDC(FControl));
}

void TControlCanvas::EndDraw() {
  if (!FPainting) ClearDeviceContext();
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) { WatchFont(); }

void TControl::WatchFont() {
  // A font set on the control itself stops it following its parent's, and passes on
  // to the children that follow this one.
  FFont.OnChange = [this] {
    // Cleared first, so the control stops following its parent. The children are then told, and
    // those that follow this control copy the new font.
    FParentFont = false;
    Invalidate();
    if (auto* W = AsWinControl())
      ForEachAlive(ChildList(*W), [](TControl* C) { C->ParentFontChanged(); });
  };
}

TControl::~TControl() {
  Destroying();
  NotifyAccess(*this, TAccessChange::Destroyed);
  if (TWindowSystem* WS = CurrentWindowSystem()) WS->ControlRemoved(this, true);
  if (FPopupMenu) RemoveFreeNotification(FPopupMenu);
  // For a windowed control ~TWinControl has already left the parent and cleared FParent, so this
  // branch runs for the other controls. Their old area is damaged first so the parent repaints
  // where they were.
  if (FParent) {
    Invalidate();
    FParent->RemoveControl(this);
  }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Equal bounds change nothing: no repaint and no listener calls, so listeners never hear of a
  // no-op.
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const TRect Old = BoundsRect();
  // Both the old and the new areas are damaged. For example, a move from (0,0,10,10) to
  // (20,0,10,10) repaints both squares, so the old spot shows what lies beneath.
  Invalidate();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  Invalidate();
  NotifyAccess(*this, TAccessChange::Bounds);
  if (FBoundsListeners.empty()) return;
  // A listener's code may remove listeners, or destroy this control: each is told only
  // while both it and the control are still here.
  const std::weak_ptr<void> Alive = AliveToken();
  // Listeners are called from a copy, because a listener may remove itself or others while the
  // loop runs.
  const std::vector<TBoundsListener*> Listeners = FBoundsListeners;
  for (TBoundsListener* L : Listeners) {
    // Once the control is destroyed the loop stops, and the listeners left in the copy are not
    // told.
    if (Alive.expired()) return;
    // A listener that an earlier listener removed is skipped, even though it is still in the copy.
    if (std::find(FBoundsListeners.begin(), FBoundsListeners.end(), L) != FBoundsListeners.end())
      L->ControlBoundsChanged(*this, Old);
  }
}

void TControl::AddBoundsListener(TBoundsListener* Listener) {
  // A null listener or one already present is ignored. Listeners are told in the order they were
  // added.
  if (Listener && std::find(FBoundsListeners.begin(), FBoundsListeners.end(), Listener) == FBoundsListeners.end())
    FBoundsListeners.push_back(Listener);
}

// Removes every occurrence; a listener that is not present is a no-op.
void TControl::RemoveBoundsListener(TBoundsListener* Listener) { std::erase(FBoundsListeners, Listener); }

TPoint TControl::SurfaceOrigin() const {
  // A control without a parent takes its own Left and Top as its surface origin.
  if (!FParent) return {FLeft, FTop};
  const TPoint P = FParent->SurfaceOrigin();
  // Sums the offsets up the parent chain, widened to 64 bits before ClampToInt. For example, a
  // parent origin of (100,50) with Left 20 and Top 5 gives (120,55).
  return {ClampToInt(std::int64_t{P.X} + FLeft), ClampToInt(std::int64_t{P.Y} + FTop)};
}

TRect TControl::SurfaceBounds() const {
  const TPoint O = SurfaceOrigin();
  // A top-level control starts from its client size; any other control starts from its full width
  // and height.
  TRect R = TRect::FromBounds(O.X, O.Y, ClientWidth(), ClientHeight());
  if (!IsTopLevel()) R = TRect::FromBounds(O.X, O.Y, FWidth, FHeight);
  // Clips by each ancestor's client area in surface coordinates. For example, a child at surface x
  // 90 with width 20, inside a parent whose client area spans x 0 to 100, keeps only x 90 to 100.
  for (const TWinControl* P = FParent; P; P = P->Parent()) {
    const TPoint PO = P->SurfaceOrigin();
    R = R.Intersect(TRect::FromBounds(PO.X, PO.Y, P->ClientWidth(), P->ClientHeight()));
  }
  return R;
}

TPoint TControl::ClientToScreen(TPoint P) const {
  const TPoint O = SurfaceOrigin();
  // Adds the screen position of the surface, so the conversion depends on where the window system
  // places the main form.
  const TPoint S = WindowSystem().ScreenOrigin();
  return {ClampToInt(std::int64_t{P.X} + O.X + S.X), ClampToInt(std::int64_t{P.Y} + O.Y + S.Y)};
}

TPoint TControl::ScreenToClient(TPoint P) const {
  const TPoint O = SurfaceOrigin();
  const TPoint S = WindowSystem().ScreenOrigin();
  return {ClampToInt(std::int64_t{P.X} - O.X - S.X), ClampToInt(std::int64_t{P.Y} - O.Y - S.Y)};
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  // Walks up from the proposed parent. Finding this control there would make a cycle, and the walk
  // also catches AParent == this.
  for (const TWinControl* P = AParent; P; P = P->Parent())
    if (P == this) throw Exception("A control cannot be its own parent");
  // A top-level control may still be taken out of a parent (AParent null), but it may never be
  // given one.
  if (IsTopLevel() && AParent) throw Exception("A form cannot have a parent");
  // True whenever there was a parent, including a plain removal to none, so both cases raise
  // opMoved below.
  const bool Moved = FParent != nullptr;
  if (FParent) {
    Invalidate();
    // The window system is told only when the control leaves the tree entirely, not when it moves
    // to another parent.
    if (!AParent)
      if (TWindowSystem* WS = CurrentWindowSystem()) WS->ControlRemoved(this, false);
    // Leaving clears FParent: the one left is told by its own name.
    TWinControl* OldParent = FParent;
    OldParent->RemoveControl(this);
    NotifyAccess(*OldParent, TAccessChange::Children);
  }
  if (AParent) {
    // InsertControl sets FParent and appends the control at the front of its own list (windowed or
    // not).
    AParent->InsertControl(this);
    NotifyAccess(*AParent, TAccessChange::Children);
    // A control that follows its parent copies the new parent's font and colour at once.
    if (FParentFont) ParentFontChanged();
    if (FParentColor) ParentColorChanged();
    Invalidate();
  }
  // Whoever keeps this control with others of one parent (a stretch handle's
  // selection) hears that it left.
  if (Moved) NotifyFreeListeners(TOperation::opMoved);
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  // Damage is raised before hiding, because once FVisible is false Showing fails and Invalidate
  // does nothing.
  if (!Value) Invalidate();
  FVisible = Value;
  if (!Value)
    if (TWindowSystem* WS = CurrentWindowSystem()) WS->ControlRemoved(this, false);
  // A subclass's VisibleChanged may end the control; a listening reader is told only of
  // one still here.
  const TAliveToken Alive = CurrentAccessHook() ? AliveToken() : TAliveToken();
  VisibleChanged();
  // Damage is raised after showing, the first point at which Showing can be true.
  if (Value) Invalidate();
  if (!Alive.expired()) NotifyAccess(*this, TAccessChange::State);
}

void TControl::VisibleChanged() {}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  // A disabled control is reported to the window system just as a hidden one is.
  if (!Value)
    if (TWindowSystem* WS = CurrentWindowSystem()) WS->ControlRemoved(this, false);
  const TAliveToken Alive = CurrentAccessHook() ? AliveToken() : TAliveToken();
  EnabledChanged();
  if (!Alive.expired()) NotifyAccess(*this, TAccessChange::State);
}

// By default a change of enabled state repaints the control, so its look can follow the state.
void TControl::EnabledChanged() { Invalidate(); }

bool TControl::Showing() const {
  const TControl* C = this;
  // Each control below the root must be visible. The root itself must be visible and be a screen
  // window of an existing window system.
  while (C->FParent) {
    if (!C->FVisible) return false;
    C = C->FParent;
  }
  // Without an application nothing is on screen.
  const TWindowSystem* WS = CurrentWindowSystem();
  return C->FVisible && WS && WS->IsScreenWindow(C);
}

bool TControl::EnabledChain() const {
  // Checks the control itself as well as every ancestor.
  for (const TControl* C = this; C; C = C->FParent)
    if (!C->FEnabled) return false;
  return true;
}

void TControl::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  // With no window system the cursor is only stored.
  if (TWindowSystem* WS = CurrentWindowSystem()) WS->UpdateCursor();
}

void TControl::SetPopupMenu(TPopupSource* Value) {
  if (Value == FPopupMenu) return;
  // Free notifications are paired, so that destroying the popup source reaches Notification, which
  // clears FPopupMenu.
  if (FPopupMenu) RemoveFreeNotification(FPopupMenu);
  FPopupMenu = Value;
  if (FPopupMenu) FreeNotification(FPopupMenu);
}

void TControl::SetText(const std::string& Value) {
  if (Value == FText) return;
  FText = Value;
  if (!CurrentAccessHook()) {
    TextChanged();
    return;
  }
  // A field's change handler runs in TextChanged and may destroy the field.
  const std::weak_ptr<void> Alive = AliveToken();
  TextChanged();
  if (!Alive.expired()) NotifyAccess(*this, TAccessChange::Text);
}

void TControl::SetColor(TColor Value) {
  // ParentColor is cleared even when the value equals the current colour, so explicitly setting
  // the inherited colour still stops following.
  FParentColor = false;
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
  if (auto* W = AsWinControl())
    ForEachAlive(ChildList(*W), [](TControl* C) { C->ParentColorChanged(); });
}

void TControl::SetParentColor(bool Value) {
  FParentColor = Value;
  // Turning ParentColor on copies the parent's colour now; turning it off keeps the current
  // colour.
  if (Value) ParentColorChanged();
}

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  // Does nothing when the control does not follow its parent or has no parent.
  if (!FParentFont || !FParent) return;
  // Assigning raises our OnChange, which would clear ParentFont; keep it set.
  FFont.OnChange = nullptr;
  FFont.Assign(FParent->Font());
  // The handler is reattached after Assign, so later direct font changes again clear ParentFont.
  WatchFont();
  Invalidate();
}

void TControl::ParentColorChanged() {
  if (!FParentColor || !FParent) return;
  FColor = FParent->Color();
  Invalidate();
}

void TControl::BringToFront() {
  // Restacking happens only among siblings; a control without a parent is left as is.
  if (FParent) FParent->Restack(this, true);
}

void TControl::SendToBack() {
  if (FParent) FParent->Restack(this, false);
}

void TControl::Invalidate() {
  // A control that is not showing raises no damage.
  if (Showing()) WindowSystem().Invalidate(SurfaceBounds());
}

void TControl::Repaint() {
  if (Showing()) WindowSystem().PaintNow(SurfaceBounds());
}

// Not limited to this control: it flushes the whole screen's pending damage.
void TControl::Update() { WindowSystem().PaintDamage(); }

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage M;
  M.Msg = Msg;
  M.WParam = WParam;
  M.LParam = LParam;
  return Perform(M);
}

LRESULT TControl::Perform(TMessage& Message) {
  WndProc(Message);
  return Message.Result;
}

void TControl::WndProc(TMessage& Message) {
  // The base class handles only mouse messages and capture changes; every other message leaves
  // Result as it was.
  if (IsMouseMessage(Message.Msg)) {
    HandleMouseMessage(Message);
  } else if (Message.Msg == WM_CAPTURECHANGED) {
    // Losing capture cancels a pending click, so a later left release raises no Click.
    FClicked = false;
    CaptureLost();
  }
}

void TControl::HandleMouseMessage(TMessage& Message) {
  const TMouseInfo Info = MouseInfoOf(Message);
  const int X = Info.X;
  const int Y = Info.Y;
  const TShiftState Shift = Info.Shift;
  // User handlers may destroy this control; check before touching it again.
  const std::weak_ptr<void> Alive = AliveToken();
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
      MouseMove(Shift, X, Y);
      break;
    case WM_LBUTTONDOWN:
      // Capture is taken before any handler runs, so the release reaches this control even when it
      // lands outside it.
      if (FControlStyle & csCaptureMouse) WindowSystem().SetCapture(this);
      if (FControlStyle & csClickEvents) FClicked = true;
      // The control's own behaviour runs before the user's OnMouseDown, and may destroy the
      // control.
      DefaultMouseDown(TMouseButton::mbLeft, Shift, X, Y);
      if (Alive.expired()) return;
      MouseDown(TMouseButton::mbLeft, Shift, X, Y);
      break;
    case WM_LBUTTONDBLCLK:
      // The second press of a double-click has already arrived as a press of its
      // own; this message only adds the double-click.
      DblClick();
      break;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const auto Button = Message.Msg == WM_RBUTTONDOWN ? TMouseButton::mbRight : TMouseButton::mbMiddle;
      DefaultMouseDown(Button, Shift, X, Y);
      if (Alive.expired()) return;
      MouseDown(Button, Shift, X, Y);
      break;
    }
    case WM_LBUTTONUP: {
      // Read and cleared before capture is released, so the click decision uses the state recorded
      // at the press.
      const bool WasClicked = FClicked;
      FClicked = false;
      if (WindowSystem().Capture() == this) WindowSystem().ReleaseCapture();
      if (Alive.expired()) return;
      // Click needs a press on this control with csClickEvents and a release inside its client
      // area. For example, on a 100x30 button a release at (120,10) raises MouseUp but no Click.
      if (WasClicked && ClientRect().Contains(TPoint{X, Y})) {
        Click();
        if (Alive.expired()) return;
      }
      MouseUp(TMouseButton::mbLeft, Shift, X, Y);
      break;
    }
    case WM_RBUTTONUP:
      MouseUp(TMouseButton::mbRight, Shift, X, Y);
      // A right click inside a gesture of the left button is no context click: the
      // menu would take the left release from whoever holds the pointer (a drag).
      if (!Alive.expired() && FPopupMenu && Showing() && !Shift.Contains(ssLeft)) {
        const TPoint S = ClientToScreen({X, Y});
        FPopupMenu->Popup(S.X, S.Y);
      }
      break;
    case WM_MBUTTONUP:
      MouseUp(TMouseButton::mbMiddle, Shift, X, Y);
      break;
    default:
      break;
  }
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Clears the reference when the popup source is destroyed, so no later right release reaches it.
  if (Operation == TOperation::opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

// ---------------------------------------------------------------- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

TGraphicControl::~TGraphicControl() { Destroying(); }

void TGraphicControl::PaintOnParent(const TDeviceContext& DC) {
  // The binding lasts for the Paint call only. The token lets it skip unbinding when Paint
  // destroyed the control.
  const TPaintBinding Binding(*FCanvas, DC, AliveToken());
  Paint();
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

TWinControl::~TWinControl() {
  Destroying();
  if (TWindowSystem* WS = CurrentWindowSystem()) WS->ControlRemoved(this, true);
  // Children still here are destroyed with their parent; each unlinks itself.
  while (!FWinControls.empty() || !FGraphicControls.empty()) {
    TControl* Child = !FWinControls.empty() ? static_cast<TControl*>(FWinControls.back())
                                            : FGraphicControls.back();
    delete Child;
  }
  // The window is unregistered only after every child is gone.
  DestroyHandle();
  // Leave the parent while still a TWinControl: by ~TControl the dynamic type has
  // decayed and RemoveControl would look in the wrong list.
  if (TWinControl* P = FParent) {
    Invalidate();
    P->RemoveControl(this);
  }
}

int TWinControl::ControlCount() const {
  return static_cast<int>(FGraphicControls.size() + FWinControls.size());
}

TControl* TWinControl::Controls(int Index) const {
  // Indexes the graphic children first, then the windowed ones. For example, with 2 graphic and 3
  // windowed children, index 3 gives FWinControls[1].
  if (Index < 0 || Index >= ControlCount()) throw Exception("Control index out of bounds");
  const auto I = static_cast<std::size_t>(Index);
  if (I < FGraphicControls.size()) return FGraphicControls[I];
  return FWinControls[I - FGraphicControls.size()];
}

TControl* TWinControl::ControlAtPos(TPoint P) const {
  // Searches from the back of the list, so the front-most graphic child wins. Windowed children
  // are never returned here.
  for (auto It = FGraphicControls.rbegin(); It != FGraphicControls.rend(); ++It) {
    TControl* C = *It;
    // Hidden or disabled children are passed over, so a child beneath them can be hit.
    if (C->Visible() && C->Enabled() && C->BoundsRect().Contains(P)) return C;
  }
  return nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
  // Appended at the end, so a newly inserted child is front-most within its own list.
  AControl->FParent = this;
  if (auto* W = tk::AsWinControl(AControl))
    FWinControls.push_back(W);
  else
    FGraphicControls.push_back(AControl);
}

void TWinControl::RemoveControl(TControl* AControl) {
  // By identity in both lists: a control leaving from its destructor no longer has its
  // windowed type.
  std::erase(FGraphicControls, AControl);
  // Compared as plain TControl pointers, so a control that calls this from its own destructor is
  // still found.
  std::erase_if(FWinControls, [&](TWinControl* W) { return static_cast<TControl*>(W) == AControl; });
  AControl->FParent = nullptr;
}

void TWinControl::Restack(TControl* AControl, bool ToFront) {
  // A control moves only within its own list, so a graphic child brought to the front still stays
  // below every windowed child.
  auto MoveIn = [&](auto& List, auto* Item) {
    // Already in place (a handle brought to the front once per control it attaches):
    // no search through every sibling.
    if (!List.empty() && (ToFront ? List.back() : List.front()) == Item) return;
    auto It = std::find(List.begin(), List.end(), Item);
    // A control that is not in the list is left alone.
    if (It == List.end()) return;
    List.erase(It);
    if (ToFront)
      List.push_back(Item);
    else
      List.insert(List.begin(), Item);
  };
  if (auto* W = tk::AsWinControl(AControl))
    MoveIn(FWinControls, W);
  else
    MoveIn(FGraphicControls, AControl);
  // Repaints the restacked control's area, so its new stacking shows.
  AControl->Invalidate();
}

bool TWinControl::SetStackingOrder(const std::vector<TControl*>& Order) {
  // With the count check, the per-entry checks below ensure each child appears exactly once.
  if (Order.size() != FGraphicControls.size() + FWinControls.size()) return false;
  std::unordered_set<const TControl*> Seen;
  Seen.reserve(Order.size());
  std::vector<TControl*> Graphic;
  std::vector<TWinControl*> Windows;
  for (TControl* C : Order) {
    // Rejects null entries, controls with another parent, and duplicates before anything is
    // changed.
    if (!C || C->Parent() != this || !Seen.insert(C).second) return false;
    if (auto* W = tk::AsWinControl(C))
      Windows.push_back(W);
    else
      Graphic.push_back(C);
  }
  // An unchanged order returns true without a repaint.
  if (Graphic == FGraphicControls && Windows == FWinControls) return true;
  FGraphicControls = std::move(Graphic);
  FWinControls = std::move(Windows);
  Invalidate();
  return true;
}

HWND TWinControl::Handle() {
  // The window is created on first access, and FHandle stays set until DestroyHandle.
  if (!HandleAllocated()) CreateHandle();
  return FHandle;
}

void TWinControl::CreateHandle() {
  TCreateParams Params;
  // Overrides adjust Params; only ExStyle is kept from them.
  CreateParams(Params);
  FExStyle = Params.ExStyle;
  FHandle = WindowSystem().RegisterWindow(this);
}

void TWinControl::DestroyHandle() {
  if (!HandleAllocated()) return;
  if (TWindowSystem* WS = CurrentWindowSystem()) WS->UnregisterWindow(FHandle);
  FHandle = NullWindow;
}

void TWinControl::CreateParams(TCreateParams&) {}

// Requires the control to be showing and enabled through all its ancestors.
bool TWinControl::CanFocus() const { return Showing() && EnabledChain(); }

bool TWinControl::Focused() const { return WindowSystem().Focus() == this; }

void TWinControl::SetFocus() {
  // Focusing a hidden or disabled window would leave keys going nowhere visible.
  if (CanFocus()) WindowSystem().SetFocus(this);
}

int TWinControl::TabOrder() const { return FTabOrder; }

void TWinControl::SetTabOrder(int Value) { FTabOrder = Value; }

void TWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND: {
      // Filling what the painting covers anyway would write every pixel twice.
      if (TCanvas* Canvas = Message.Canvas; Canvas && (ControlStyle() & csOpaque) == 0) {
        // The canvas is also the one handlers draw with: leave its brush as it was.
        const TColor OldColor = Canvas->Brush().Color();
        const TBrushStyle OldStyle = Canvas->Brush().Style();
        Canvas->Brush().SetColor(Color());
        Canvas->Brush().SetStyle(TBrushStyle::bsSolid);
        Canvas->FillRect(ClientRect());
        Canvas->Brush().SetColor(OldColor);
        Canvas->Brush().SetStyle(OldStyle);
      }
      // Reports the erase as handled, whether or not anything was filled.
      Message.Result = 1;
      return;
    }
    case WM_PAINT:
      // Without a canvas nothing is painted.
      if (Message.Canvas) PaintWindow(*Message.Canvas);
      return;
    case WM_GETDLGCODE:
      Message.Result = DialogCode();
      return;
    case WM_SETFOCUS:
      FocusChanged(true);
      if (OnEnter) OnEnter(this);
      return;
    case WM_KILLFOCUS:
      FocusChanged(false);
      if (OnExit) OnExit(this);
      return;
    case WM_KEYDOWN: {
      // Key is passed by reference; a handler that sets it to 0 suppresses DefaultKeyDown.
      auto Key = static_cast<std::uint16_t>(Message.WParam);
      const std::weak_ptr<void> Alive = AliveToken();
      KeyDown(Key, WindowSystem().ShiftState());
      // The default step is skipped when the key was zeroed or the handler destroyed the control.
      if (!Alive.expired() && Key != 0) DefaultKeyDown(Key);
      return;
    }
    case WM_KEYUP: {
      auto Key = static_cast<std::uint16_t>(Message.WParam);
      const std::weak_ptr<void> Alive = AliveToken();
      KeyUp(Key, WindowSystem().ShiftState());
      if (!Alive.expired() && Key != 0) DefaultKeyUp(Key);
      return;
    }
    case WM_CHAR: {
      auto Ch = static_cast<char32_t>(Message.WParam);
      const std::weak_ptr<void> Alive = AliveToken();
      KeyPress(Ch);
      if (!Alive.expired() && Ch != 0) DefaultKeyPress(Ch);
      return;
    }
    default:
      break;
  }
  // While this window holds capture, all mouse input stays with it, so a drag begun on the window
  // keeps its moves even over a graphic child.
  if (IsMouseMessage(Message.Msg) && WindowSystem().Capture() != this) {
    // Non-windowed children have no window: their parent hands them its mouse input
    // for their area, front-most first.
    const TMouseInfo Info = MouseInfoOf(Message);
    if (TControl* Child = ControlAtPos({Info.X, Info.Y})) {
      const TPoint Local = Relative({Info.X, Info.Y}, {Child->Left(), Child->Top()});
      // The copy carries the child's local point both packed and typed, so MouseInfoOf in the
      // child reads the typed point.
      TMessage M = Message;
      M.LParam = MakeLParam(Local.X, Local.Y);
      M.Mouse = TMouseInfo{Local.X, Local.Y, Info.Button, Info.Shift};
      // Delivered straight to the child's WndProc; the child's result becomes this message's
      // result.
      Child->WndProc(M);
      Message.Result = M.Result;
      return;
    }
  }
  // Mouse input that no graphic child claims, and any other message, falls to the base handling.
  TControl::WndProc(Message);
}

void TWinControl::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char32_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::PaintWindow(TCanvas&) {}

void TWinControl::PaintOwnArea(const TDeviceContext& DC) {
  // One token serves both the binding and the check between the erase step and the paint step.
  const std::weak_ptr<void> Alive = AliveToken();
  const TPaintBinding Binding(*FCanvas, DC, Alive);
  // A window that answers the erase request itself (a transparent one) leaves what
  // lies beneath showing through.
  TMessage Erase;
  Erase.Msg = WM_ERASEBKGND;
  Erase.Canvas = FCanvas.get();
  Perform(Erase);
  // If the erase handling destroyed the control, the paint step is skipped.
  if (Alive.expired()) return;
  TMessage Paint;
  Paint.Msg = WM_PAINT;
  Paint.Canvas = FCanvas.get();
  Perform(Paint);
}

void TWinControl::ParentFontChanged() {
  // This control updates its own font and colour first, so its children copy the updated values.
  TControl::ParentFontChanged();
  ForEachAlive(ChildList(*this), [](TControl* C) { C->ParentFontChanged(); });
}

void TWinControl::ParentColorChanged() {
  TControl::ParentColorChanged();
  ForEachAlive(ChildList(*this), [](TControl* C) { C->ParentColorChanged(); });
}

// ---------------------------------------------------------------- TCustomControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

// The canvas passed in is ignored; Paint draws on WindowCanvas, the same canvas PaintOwnArea has
// already bound.
void TCustomControl::PaintWindow(TCanvas&) { Paint(); }

}  // namespace tk
