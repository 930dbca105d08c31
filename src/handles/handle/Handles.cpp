// The stretch handle.
//
// Sections:
//   Construction, window, messages
//   The attached set        attach, detach, restack, select all, reporting changes,
//                           cancelling a drag
//   Bounds and grid
//   Grab squares and hit test
//   Pointer: zones, drag, ghost, snapping to other controls, guides, size readout
//   Arranging
//   Keyboard and pass-through
//   Layout description
#include "handles/handle/Handles.h"

#include "handles/geometry/HandleArrange.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <string>
#include <vector>

#include "handles/handle/HandleAccess.h"
#include "toolkit/layout/ClassRegistry.h"
#include "toolkit/window/AccessHook.h"
#include "toolkit/window/Forms.h"
#include "toolkit/window/Platform.h"
#include "toolkit/window/WindowSystem.h"

namespace handles {

using tk::ClampToInt;
using tk::TControl;
using tk::TPoint;
using tk::TRect;
using tk::TSurface;
using geometry::LeadMargin;
using geometry::TrailMargin;

namespace {

constexpr int IdleSize = 24;     // the handle's size while nothing is attached
constexpr int SquareSize = geometry::GrabSquareSize;  // a grab square
constexpr int FrameMargin = 2;   // frame rectangle around a control
constexpr tk::TColor DefaultSecondaryColor = 8421504;  // gray, 128 in each component

TRect RectFrom64(std::int64_t L, std::int64_t T, std::int64_t R, std::int64_t B) {
  return {ClampToInt(L), ClampToInt(T), ClampToInt(R), ClampToInt(B)};
}

// Which edges of the selection a drag in Zone moves: left, top, right, bottom. A zone
// beyond zoneRight is a move, as in geometry::DragBounds.
struct TMovedEdges {
  bool Left, Top, Right, Bottom;
};
TMovedEdges EdgesOf(TDragZone Zone) {
  switch (Zone) {
    case zoneTopLeft: return {true, true, false, false};
    case zoneTopRight: return {false, true, true, false};
    case zoneBottomLeft: return {true, false, false, true};
    case zoneBottomRight: return {false, false, true, true};
    case zoneTop: return {false, true, false, false};
    case zoneLeft: return {true, false, false, false};
    case zoneBottom: return {false, false, false, true};
    case zoneRight: return {false, false, true, false};
    default: return {true, true, true, true};
  }
}

// One axis of a selection from Lo to Hi held inside 0..Area. A move keeps the size and
// goes the least distance (a span larger than the area starts at 0, as an applied
// arrangement places it); a resize stops each edge it moves at the area's edges, never
// past the edge it keeps.
void HoldAxis(std::int64_t& Lo, std::int64_t& Hi, std::int64_t Area, bool MovesLo, bool MovesHi) {
  Area = std::max<std::int64_t>(Area, 0);
  if (MovesLo && MovesHi) {
    const std::int64_t Size = Hi - Lo;
    const std::int64_t NewLo = Size >= Area ? 0 : std::clamp<std::int64_t>(Lo, 0, Area - Size);
    Hi += NewLo - Lo;
    Lo = NewLo;
    return;
  }
  if (MovesLo) Lo = std::min(std::clamp<std::int64_t>(Lo, 0, Area), Hi);
  if (MovesHi) Hi = std::max(std::clamp<std::int64_t>(Hi, 0, Area), Lo);
}

}  // namespace

TLiveControls WithTokens(const std::vector<TControl*>& Controls) {
  TLiveControls Out;
  Out.reserve(Controls.size());
  for (TControl* C : Controls) Out.emplace_back(C, C->AliveToken());
  return Out;
}

// ---------------------------------------------------------------------------------
// Construction, window, messages

namespace {
// Controls live on the window system's one thread, and so do handles. Never destroyed:
// a handle held by a static object may go after every function's statics have.
std::unordered_set<const TControl*>& LiveHandles() {
  static auto* Handles = new std::unordered_set<const TControl*>;
  return *Handles;
}
}  // namespace

TStretchHandle::TListed::TListed(const TStretchHandle* Handle) : FHandle(Handle) { LiveHandles().insert(FHandle); }

TStretchHandle::TListed::~TListed() { LiveHandles().erase(FHandle); }

bool IsStretchHandle(const TControl* C) { return C && LiveHandles().contains(C); }

TStretchHandle::TStretchHandle(tk::TComponent* AOwner) : tk::TCustomControl(AOwner) {
  // The attached list is a member, so it already exists for the two SetBounds calls.
  SetWidth(IdleSize);
  SetHeight(IdleSize);
  FColor = tk::clBlack;
  FSecondaryColor = DefaultSecondaryColor;
  FGridX = 1;
  FGridY = 1;
  SetEnabled(false);
  SetVisible(false);
  RegisterHandleDescription();
}

TStretchHandle::~TStretchHandle() {
  // Listeners hear of the handle while it is whole; then unhook from the controls, so
  // none of them reports back to a half-gone handle.
  Destroying();
  // Destroyed in the middle of a drag (by a member's or a user's code): its ghost
  // leaves the screen with it.
  FDrag.reset();
  for (TControl* C : FAttachedControls) {
    C->RemoveFreeNotification(this);
    C->RemoveBoundsListener(this);
  }
  FAttachedControls.clear();
  FAttachedIndex.clear();
}

void TStretchHandle::CreateParams(tk::TCreateParams& Params) {
  tk::TCustomControl::CreateParams(Params);
  Params.ExStyle |= tk::WS_EX_TRANSPARENT;
}

void TStretchHandle::WndProc(tk::TMessage& Message) {
  switch (Message.Msg) {
    case tk::WM_ERASEBKGND:
      // Nothing is erased: the siblings beneath must show between the squares.
      Message.Result = 1;
      return;
    case tk::WM_GETDLGCODE:
      // The arrow keys are ours (nudging); Tab and the rest keep moving the focus.
      Message.Result = tk::DLGC_WANTARROWS;
      return;
    default:
      tk::TCustomControl::WndProc(Message);
  }
}

// ---------------------------------------------------------------------------------
// The attached set

void TStretchHandle::AttachControl(TControl* AControl) {
  // (A form is windowed: the type-name comparisons are left to windowed controls.)
  if (tk::AsWinControl(AControl) && tk::InheritsFrom<tk::TForm>(AControl))
    throw EBadChild("Handles can not be attached to a Form!");
  // A handle in the set would make SetBounds carry changes over to itself, and a
  // control without a parent gives the handle nowhere to live: both are ignored
  // like none.
  if (!AControl || IsStretchHandle(AControl) || !AControl->Parent()) return;
  if (FAttachedIndex.contains(AControl)) return;
  if (!FAttachedControls.empty() && AControl->Parent() != Parent()) DetachAll();

  const std::int64_t CL = AControl->Left(), CT = AControl->Top();
  const geometry::TEdges64 Newcomer{CL, CT, CL + AControl->Width(), CT + AControl->Height()};
  geometry::TBounds64 Group;
  if (FAttachedControls.empty()) {
    // A new selection: nothing of a drag of the old one carries over, nor a press it
    // kept (the release of the press that picks this one belongs to its receiver).
    AbandonDrag();
    FKeptPresses = 0;
    SetParent(AControl->Parent());
    SetEnabled(true);
    SetVisible(true);
    Group = geometry::GroupBounds({&Newcomer, 1});
  } else {
    // The selection as the handle frames it now, widened by the newcomer: attaching
    // thousands of controls stays linear.
    const geometry::TEdges64 Both[] = {geometry::SelectionOf({Left(), Top(), Width(), Height()}), Newcomer};
    Group = geometry::GroupBounds(Both);
  }
  FAttachedControls.push_back(AControl);
  FAttachedIndex.insert(AControl);
  Reframe(Group.Clamped());
  tk::NotifyAccess(*AControl, tk::TAccessChange::State);
  // Told when the control is destroyed, so the set never holds a dangling reference,
  // and when code other than ours moves it, so the frame never shows it stale.
  AControl->FreeNotification(this);
  AControl->AddBoundsListener(this);
  // Several members have no zones: a drag in progress goes on as a move.
  FHoverZone = zoneMove;
  if (FDrag) FDrag->Zone = zoneMove;
  if (IsDesigning()) return;
  BringToFront();
  tk::SetCapture(Handle());
  if (Visible() && Enabled()) SetFocus();
}

void TStretchHandle::DetachAll() {
  // A drag of the old selection would otherwise be finished by the next left release
  // that reaches us, applying its pointer travel to whatever is picked next, and its
  // ghost would stay on the screen.
  AbandonDrag();
  for (TControl* C : FAttachedControls) {
    C->RemoveFreeNotification(this);
    C->RemoveBoundsListener(this);
  }
  const std::vector<TControl*> Released = std::move(FAttachedControls);
  FAttachedControls.clear();
  FAttachedIndex.clear();
  // No longer selected; telling the accessibility hook runs none of the controls' code.
  for (TControl* C : Released) tk::NotifyAccess(*C, tk::TAccessChange::State);
  FLocked = false;
  SetWidth(IdleSize);
  SetHeight(IdleSize);
  SetEnabled(false);
  SetVisible(false);
  SetParent(nullptr);
}

void TStretchHandle::VisibleChanged() {
  tk::TCustomControl::VisibleChanged();
  // Hidden, we get no more pointer events: the release that would end the drag never
  // comes. The ghost goes now, before the repaint of our area paints over part of it.
  if (!Visible()) AbandonDrag();
}

void TStretchHandle::AbandonDrag() {
  // A cancelled drag waiting for its release ends here too: a release that never
  // reaches us (we are hidden or detached) must not keep the next drag from starting.
  const bool WasDragging = Dragging();
  EndDrag();
  if (WasDragging) tk::TControl::SetCursor(tk::crDefault);
}

void TStretchHandle::BeginDrag(TPoint Origin) {
  if (Dragging()) {
    FDrag->Origin = Origin;
    return;
  }
  FDrag.emplace(Origin, FHoverZone);
}

void TStretchHandle::EndDrag() {
  if (!FDrag) return;
  FLastDragOrigin = FDrag->Origin;
  FDrag.reset();
}

void TStretchHandle::SetParent(tk::TWinControl* AParent) {
  tk::TWinControl* Old = Parent();
  if (AParent == Old) return;
  tk::TCustomControl::SetParent(AParent);
  if (Old) Old->RemoveFreeNotification(this);
  if (AParent) AParent->FreeNotification(this);
}

void TStretchHandle::Notification(tk::TComponent* AComponent, tk::TOperation Operation) {
  tk::TCustomControl::Notification(AComponent, Operation);
  // A member taken to another parent by other code (another handle's drop, an applied
  // arrangement, an undo) leaves the set as a destroyed one does: a selection lives in
  // one parent.
  if (Operation == tk::TOperation::opMoved) {
    if (AComponent == this || !FAttachedIndex.contains(AComponent) ||
        static_cast<TControl*>(AComponent)->Parent() == Parent())
      return;
    AComponent->RemoveFreeNotification(this);
    static_cast<TControl*>(AComponent)->RemoveBoundsListener(this);
  } else if (Operation != tk::TOperation::opRemove) {
    return;
  }
  if (AComponent == Parent() && !IsDestroying()) {
    // Our parent is going: its children go with it, the selection with them, but the
    // handle belongs to its owner and stays.
    DetachAll();
    return;
  }
  if (!FAttachedIndex.erase(AComponent)) return;
  const auto It = std::find_if(FAttachedControls.begin(), FAttachedControls.end(),
                               [AComponent](TControl* C) { return C == AComponent; });
  if (It == FAttachedControls.end()) return;
  FAttachedControls.erase(It);
  if (IsDestroying()) return;
  // The last member gone leaves the handle as DetachAll does; otherwise it closes in on
  // the members that are left.
  if (FAttachedControls.empty())
    DetachAll();
  else
    FitToAttached();
}

void TStretchHandle::FitToAttached() {
  if (FAttachedControls.empty()) return;
  std::vector<geometry::TEdges64> Members;
  Members.reserve(FAttachedControls.size());
  for (TControl* C : FAttachedControls) Members.push_back(geometry::TEdges64::From(C->BoundsRect()));
  Reframe(geometry::GroupBounds(Members).Clamped());
  Invalidate();
}

void TStretchHandle::ControlBoundsChanged(TControl& Sender, const TRect& OldBounds) {
  if (FCarrying || IsDestroying() || IsDesigning() || !FAttachedIndex.contains(&Sender)) return;
  // A member that stood clear of every edge of the selection leaves the rest of the
  // selection's edges where they were: the frame only widens to take its new place in.
  // One on an edge may have been what held that edge out, so all are measured again.
  const geometry::TEdges64 Selection = geometry::SelectionOf({Left(), Top(), Width(), Height()});
  const geometry::TEdges64 Was = geometry::TEdges64::From(OldBounds);
  if (Was.Left <= Selection.Left || Was.Top <= Selection.Top || Was.Right >= Selection.Right ||
      Was.Bottom >= Selection.Bottom) {
    FitToAttached();
    return;
  }
  const geometry::TEdges64 Both[] = {Selection, geometry::TEdges64::From(Sender.BoundsRect())};
  Reframe(geometry::GroupBounds(Both).Clamped());
  Invalidate();  // its squares moved within the frame
}

void TStretchHandle::Reframe(const TControlBounds& B) {
  const std::int64_t DX = std::int64_t{B.Left} - Left(), DY = std::int64_t{B.Top} - Top();
  tk::TCustomControl::SetBounds(B.Left, B.Top, B.Width, B.Height);
  if (!FDrag) return;
  // The same point under the pointer now lies DX, DY nearer our new origin: without
  // this the pointer's travel would read as larger or smaller by the frame's move.
  FDrag->Origin = {ClampToInt(FDrag->Origin.X - DX), ClampToInt(FDrag->Origin.Y - DY)};
  FDrag->TargetsBuilt = false;
}

void TStretchHandle::BringAttachedToFront() { RestackAttached(&TControl::BringToFront); }

void TStretchHandle::SendAttachedToBack() { RestackAttached(&TControl::SendToBack); }

void TStretchHandle::RestackAttached(void (TControl::*Move)()) {
  if (!HasAttached() || FLocked) return;
  const std::vector<TControl*> OrderBefore = OrderBeforeChange();
  // Restacking repaints each member, and a member's repaint may destroy members or us.
  const std::weak_ptr<void> Alive = AliveToken();
  tk::ForEachAlive(FAttachedControls, [Move](TControl* C) { (C->*Move)(); });
  if (Alive.expired()) return;
  ReportOrder(OrderBefore);
  if (Alive.expired()) return;  // an observer's code ended us
  BringToFront();
  if (Visible() && Enabled()) SetFocus();
}

void TStretchHandle::SelectAll(tk::TWinControl* AParent) {
  DetachAll();
  if (!AParent) return;
  tk::TWinControl* Form = AParent;
  while (Form->Parent()) Form = Form->Parent();
  TLiveControls Picked;
  // The parent's children, in the form's creation order first: most of the form's
  // components are not among them (menu items, other containers' controls), and a
  // lookup rejects those before a dynamic_cast would.
  std::unordered_set<const tk::TComponent*> Children;
  for (int I = 0; I < AParent->ControlCount(); ++I) Children.insert(AParent->Controls(I));
  const auto Take = [&](tk::TComponent* Component) {
    if (!Children.erase(Component)) return;
    auto* C = static_cast<TControl*>(Component);
    if (!IsStretchHandle(C)) Picked.emplace_back(C, C->AliveToken());
  };
  for (int I = 0; I < Form->ComponentCount(); ++I) Take(Form->Components(I));
  for (int I = 0; I < AParent->ControlCount(); ++I) Take(AParent->Controls(I));
  // Moving the focus runs the old control's handlers, which may destroy controls.
  for (const auto& [C, Alive] : Picked)
    if (!Alive.expired()) AttachControl(C);
}

void TStretchHandle::AddObserver(THandleObserver* Value) {
  if (Value && !HasObserver(Value)) FObservers.push_back(Value);
}

void TStretchHandle::RemoveObserver(THandleObserver* Value) { std::erase(FObservers, Value); }

bool TStretchHandle::HasObserver(const THandleObserver* Value) const {
  return std::find(FObservers.begin(), FObservers.end(), Value) != FObservers.end();
}

template <class F>
void TStretchHandle::NotifyObservers(F&& Tell) {
  if (FObservers.empty()) return;
  // A copy is walked: an observer's code may add or remove observers, or end us.
  const std::vector<THandleObserver*> Now = FObservers;
  const std::weak_ptr<void> Alive = AliveToken();
  for (THandleObserver* O : Now) {
    if (Alive.expired()) return;
    if (HasObserver(O)) Tell(*O);
  }
}

TStretchHandle::TStepScope::TStepScope(TStretchHandle& H) : FHandle(H), FAlive(H.AliveToken()) {
  const std::vector<THandleObserver*> Now = H.FObservers;
  for (THandleObserver* O : Now) {
    if (FAlive.expired()) return;
    if (!H.HasObserver(O)) continue;
    FBegun.push_back(O);
    O->BeginStep();
  }
}

TStretchHandle::TStepScope::~TStepScope() {
  for (THandleObserver* O : FBegun) {
    if (FAlive.expired()) return;
    if (FHandle.HasObserver(O)) O->EndStep();
  }
}

std::vector<TBoundsChange> TStretchHandle::BoundsBeforeChange() const {
  std::vector<TBoundsChange> Changes;
  if (FObservers.empty()) return Changes;
  Changes.reserve(FAttachedControls.size());
  for (TControl* C : FAttachedControls)
    Changes.push_back({C, {C->Left(), C->Top(), C->Width(), C->Height()}, {}});
  return Changes;
}

void TStretchHandle::ReportBounds(std::vector<TBoundsChange>& Changes) {
  if (FObservers.empty() || Changes.empty()) return;
  // A member destroyed on the way has left the index; it is not reported.
  std::erase_if(Changes, [this](TBoundsChange& Change) {
    if (!FAttachedIndex.contains(Change.Control)) return true;
    const TControl* C = Change.Control;
    Change.After = {C->Left(), C->Top(), C->Width(), C->Height()};
    return Change.After == Change.Before;
  });
  if (!Changes.empty()) NotifyObservers([&](THandleObserver& O) { O.BoundsChanged(*this, Changes); });
}

std::vector<TControl*> TStretchHandle::OrderBeforeChange() const {
  std::vector<TControl*> Order;
  const tk::TWinControl* P = Parent();
  if (FObservers.empty() || !P) return Order;
  Order.reserve(static_cast<std::size_t>(P->ControlCount()));
  for (int I = 0; I < P->ControlCount(); ++I) Order.push_back(P->Controls(I));
  return Order;
}

void TStretchHandle::ReportOrder(std::vector<TControl*> Before) {
  tk::TWinControl* P = Parent();
  if (FObservers.empty() || !P || Before.empty()) return;
  std::vector<TControl*> After;
  After.reserve(static_cast<std::size_t>(P->ControlCount()));
  for (int I = 0; I < P->ControlCount(); ++I) After.push_back(P->Controls(I));
  // A child destroyed by the restack is no longer among the children: it is not
  // reported, so the observer never reaches it.
  const std::unordered_set<const TControl*> Present(After.begin(), After.end());
  std::erase_if(Before, [&Present](const TControl* C) { return !Present.contains(C); });
  if (After == Before) return;
  // Held by value: an observer's code may change the attached set under the others.
  const std::vector<TControl*> Moved = FAttachedControls;
  NotifyObservers([&](THandleObserver& O) { O.OrderChanged(*this, *P, Moved, Before, After); });
}

bool TStretchHandle::CancelDrag() {
  if (!Dragging()) return false;
  FDrag->Ghost.Erase();
  FDrag->Cancelled = true;
  // The capture stays until the release: let go now, the release would reach whatever
  // lies beneath the pointer as a release without a press, and click it.
  tk::TControl::SetCursor(tk::crDefault);
  return true;
}

tk::TWinControl* TStretchHandle::DropTarget() const {
  return Dragging() && !FDrag->DropTargetAlive.expired() ? FDrag->DropTarget : nullptr;
}

bool TStretchHandle::SetDropTarget(tk::TWinControl* Value) {
  if (!Dragging()) return false;
  FDrag->DropTarget = nullptr;
  FDrag->DropTargetAlive.reset();
  const tk::TWinControl* P = Parent();
  if (!Value || !P || Value == P || FDrag->Zone != zoneMove || !(Value->ControlStyle() & tk::csAcceptsControls))
    return false;
  // The target must not be one of the moved controls or lie inside one: that would
  // make a control its own ancestor. Nor may it be in another window.
  const tk::TControl* TopOfTarget = Value;
  for (const tk::TControl* C = Value; C; C = C->Parent()) {
    if (C == this || FAttachedIndex.contains(C)) return false;
    TopOfTarget = C;
  }
  const tk::TControl* TopOfParent = P;
  while (TopOfParent->Parent()) TopOfParent = TopOfParent->Parent();
  if (TopOfTarget != TopOfParent) return false;
  FDrag->DropTarget = Value;
  FDrag->DropTargetAlive = Value->AliveToken();
  return true;
}

// ---------------------------------------------------------------------------------
// Bounds and grid

void TStretchHandle::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const bool WasVisible = Visible();
  if (IsDesigning()) {
    SetVisible(false);
    tk::TCustomControl::SetBounds(ALeft, ATop, IdleSize, IdleSize);
  } else if (!FLocked) {
    std::vector<TBoundsChange> Changes = BoundsBeforeChange();
    const std::int64_t L = Left(), T = Top(), W = Width(), H = Height();
    // A control's SetBounds may do anything its class likes, destroying other members,
    // itself or this handle among it. The walk reads nothing of the handle, so the
    // members left all take the same change whatever dies on the way.
    const std::weak_ptr<void> Alive = AliveToken();
    const std::vector<TControl*> Members = FAttachedControls;
    {
      const TCarryScope Carrying(*this);
      tk::ForEachAlive(Members, [L, T, W, H, ALeft, ATop, AWidth, AHeight](TControl* C) {
        C->SetBounds(ClampToInt(C->Left() - L + ALeft), ClampToInt(C->Top() - T + ATop),
                     ClampToInt(C->Width() - W + AWidth), ClampToInt(C->Height() - H + AHeight));
      });
    }
    if (Alive.expired()) return;
    if (FAttachedControls == Members) {
      tk::TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    } else if (HasAttached()) {
      // Members went (or came) on the way: enclose the set as it now stands.
      FitToAttached();
    } else {
      return;  // the last one went: the handle left, as DetachAll leaves it
    }
    ReportBounds(Changes);
    if (Alive.expired()) return;  // an observer's code ended us
  }
  if (!Visible()) SetVisible(WasVisible);
}

int TStretchHandle::SnapX(int Value) const {
  // FGridX is never 0 (see SetGridX); the result never leaves the range of Value.
  return static_cast<int>(geometry::SnapToGrid(Value, FGridX));
}

int TStretchHandle::SnapY(int Value) const { return static_cast<int>(geometry::SnapToGrid(Value, FGridY)); }

GridValues TStretchHandle::CheckedGrid(const char* AName, int Value) {
  if (Value < GridValuesMin || Value > GridValuesMax)
    throw EGridRange(std::string(AName) + " must lie between " + std::to_string(GridValuesMin) +
                     " and " + std::to_string(GridValuesMax) + ", not " + std::to_string(Value));
  return static_cast<GridValues>(Value);
}

void TStretchHandle::SetGridX(int Value) { SetGrid(CheckedGrid("GridX", Value), FGridY); }

void TStretchHandle::SetGridY(int Value) { SetGrid(FGridX, CheckedGrid("GridY", Value)); }

void TStretchHandle::SetSnapToGrid(bool Value) {
  const auto Step = static_cast<GridValues>(Value ? 8 : 1);
  SetGrid(Step, Step);
}

void TStretchHandle::SetGrid(GridValues X, GridValues Y) {
  if (X == FGridX && Y == FGridY) return;
  FGridX = X;
  FGridY = Y;
  NotifyObservers([this](THandleObserver& O) { O.GridChanged(*this); });
}

void TStretchHandle::SetColor(tk::TColor Value) {
  FColor = Value;
  Repaint();
}

void TStretchHandle::SetSecondaryColor(tk::TColor Value) {
  FSecondaryColor = Value;
  Repaint();
}

// ---------------------------------------------------------------------------------
// Grab squares and hit test

void TStretchHandle::Paint() {
  tk::TCustomControl::Paint();
  tk::TCanvas& C = Canvas();
  if (IsDesigning()) {
    constexpr int Far = IdleSize - SquareSize;
    C.Brush().SetColor(FColor);
    C.FillRect({0, 0, SquareSize, SquareSize});
    C.FillRect({Far, 0, IdleSize, SquareSize});
    C.FillRect({Far, Far, IdleSize, IdleSize});
    C.FillRect({0, Far, SquareSize, IdleSize});
    return;
  }
  const std::size_t Count = FAttachedControls.size();
  C.Brush().SetColor(Count == 1 ? FColor : FSecondaryColor);
  if (Count == 0) return;
  for (const TControl* Ctl : FAttachedControls) {
    const std::int64_t DX = std::int64_t{Ctl->Left()} - Left();
    const std::int64_t DY = std::int64_t{Ctl->Top()} - Top();
    const std::int64_t FL = DX - FrameMargin, FT = DY - FrameMargin;
    const std::int64_t FR = DX + Ctl->Width() + FrameMargin;
    const std::int64_t FB = DY + Ctl->Height() + FrameMargin;
    // Several controls show only the corners: only a single one can be resized.
    const auto Squares = geometry::GrabSquares(FL, FT, FR, FB);
    const std::size_t Shown = Count == 1 ? Squares.size() : geometry::CornerSquares;
    for (std::size_t I = 0; I < Shown; ++I)
      C.FillRect(RectFrom64(Squares[I].Left, Squares[I].Top, Squares[I].Right, Squares[I].Bottom));
  }
}

bool TStretchHandle::IsOverAttached(const TPoint& P) const {
  for (const TControl* C : FAttachedControls)
    if (tk::PtInRect(C->BoundsRect().Inflate(FrameMargin, FrameMargin), P)) return true;
  return false;
}

// ---------------------------------------------------------------------------------
// Pointer: zones, drag, ghost, snapping to other controls, guides, size readout

// The zone test is geometry::ZoneAt's table; each zone has its sizing cursor.
TStretchHandle::TZoneHit TStretchHandle::ZoneAt(int X, int Y) const {
  static constexpr tk::TCursor Cursors[] = {
      tk::crDefault,   // zoneMove
      tk::crSizeNWSE,  // zoneTopLeft
      tk::crSizeNESW,  // zoneTopRight
      tk::crSizeNESW,  // zoneBottomLeft
      tk::crSizeNWSE,  // zoneBottomRight
      tk::crSizeNS,    // zoneTop
      tk::crSizeWE,    // zoneLeft
      tk::crSizeNS,    // zoneBottom
      tk::crSizeWE,    // zoneRight
  };
  if (const std::optional<geometry::TCoarseZone> Coarse = CoarseZone(X, Y))
    return {Coarse->Zone, Cursors[static_cast<std::size_t>(Coarse->Zone)]};
  const TRect R = ClientRect();
  const TDragZone Zone =
      geometry::ZoneAt(std::int64_t{X} - R.Left, std::int64_t{Y} - R.Top, std::int64_t{R.Right} - R.Left,
                       std::int64_t{R.Bottom} - R.Top, FAttachedControls.size() == 1);
  return {Zone, Cursors[static_cast<std::size_t>(Zone)]};
}

std::optional<geometry::TCoarseZone> TStretchHandle::CoarseZone(int X, int Y) const {
  const tk::TWindowSystem* WS = tk::CurrentWindowSystem();
  if (FCoarseTargetSize <= 0 || FLocked || !WS || !WS->CoarsePointer() || IsDesigning()) return std::nullopt;
  // In surface pixels: the page may show the surface scaled down.
  const auto Side = static_cast<std::int64_t>(std::ceil(FCoarseTargetSize * WS->TargetScale()));
  const TRect R = ClientRect();
  return geometry::CoarseZoneAt(std::int64_t{X} - R.Left, std::int64_t{Y} - R.Top, std::int64_t{R.Right} - R.Left,
                                std::int64_t{R.Bottom} - R.Top, FAttachedControls.size() == 1,
                                std::max<std::int64_t>(std::int64_t{SquareSize}, Side));
}

std::optional<std::int64_t> TStretchHandle::CoarseTargetDistance(tk::TPoint Local) const {
  if (!Visible() || !Parent()) return std::nullopt;
  const std::optional<geometry::TCoarseZone> Hit = CoarseZone(Local.X, Local.Y);
  if (!Hit) return std::nullopt;
  return Hit->Distance;
}

void TStretchHandle::SetCoarseTargetSize(int Value) {
  if (Value < 0 || Value > CoarseTargetMax)
    throw ETargetRange("CoarseTargetSize must lie between 0 and " + std::to_string(CoarseTargetMax));
  FCoarseTargetSize = Value;
}

void TStretchHandle::ClampPointer(int& X, int& Y) const {
  std::optional<geometry::TSize64> Limits;
  // The parent's outer size, as the pointer may stand on its frame.
  if (const tk::TWinControl* P = Parent()) Limits = geometry::TSize64{P->Width(), P->Height()};
  const TPoint Held = geometry::ClampPointer({X, Y}, Left(), Top(), Limits);
  X = Held.X;
  Y = Held.Y;
}

void TStretchHandle::MouseDown(tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y) {
  // A left press while a cancelled drag waits for its release: that release was lost.
  if (FDrag && FDrag->Cancelled && Button == tk::TMouseButton::mbLeft) EndDrag();
  if (FDrag) FDrag->TargetsBuilt = false;  // the siblings may have moved meanwhile
  const TPoint P{ClampToInt(std::int64_t{X} + Left()), ClampToInt(std::int64_t{Y} + Top())};
  const auto Bit = static_cast<std::uint8_t>(1u << (static_cast<unsigned>(Button) & 7u));
  // A finger on a square's enlarged area holds the square, though it may lie beyond
  // the frame.
  if (IsOverAttached(P) || CoarseZone(X, Y)) {
    FKeptPresses |= Bit;
    if (Button == tk::TMouseButton::mbLeft && !FLocked) BeginDrag({X, Y});
    tk::TCustomControl::MouseDown(Button, Shift, X, Y);
  } else {
    FKeptPresses &= static_cast<std::uint8_t>(~Bit);
    tk::TControl::SetCursor(tk::crDefault);
    // The receiver may re-attach this very handle; nothing here reads state afterwards.
    ForwardMouseEvent(TForwardKind::fkPress, Button, Shift, P.X, P.Y);
  }
}

bool TStretchHandle::BeginDragAt(TPoint P, std::optional<TDragZone> Zone) {
  if (FLocked || !Parent() || FAttachedControls.empty()) return false;
  // As a left press on a member: a cancelled drag's release was lost; a drag in
  // progress takes the point as its origin afresh.
  if (FDrag && FDrag->Cancelled) EndDrag();
  if (FDrag) FDrag->TargetsBuilt = false;
  if (Zone && !FDrag) FHoverZone = *Zone;
  BeginDrag({ClampToInt(std::int64_t{P.X} - Left()), ClampToInt(std::int64_t{P.Y} - Top())});
  // The pointer is ours until the release, as the window system gives it on a press.
  tk::SetCapture(Handle());
  return true;
}

void TStretchHandle::PointerMovedTo(TPoint P, tk::TShiftState Shift) {
  TrackPointer(Shift, ClampToInt(std::int64_t{P.X} - Left()), ClampToInt(std::int64_t{P.Y} - Top()));
}

void TStretchHandle::PointerReleasedAt(TPoint P, tk::TShiftState Shift) {
  ReleasePointer(Shift, ClampToInt(std::int64_t{P.X} - Left()), ClampToInt(std::int64_t{P.Y} - Top()));
}

void TStretchHandle::MouseMove(tk::TShiftState Shift, int X, int Y) {
  const std::weak_ptr<void> Alive = AliveToken();
  TrackPointer(Shift, X, Y);
  if (Alive.expired()) return;
  tk::TCustomControl::MouseMove(Shift, X, Y);
}

void TStretchHandle::TrackPointer(tk::TShiftState Shift, int X, int Y) {
  const bool LeftHeld = Shift.Contains(tk::ssLeft);
  // A kept press whose release went elsewhere (the focus was lost) is over once its
  // button is seen up: a later release of it, pressed elsewhere, is not ours to keep.
  if (!LeftHeld) FKeptPresses &= static_cast<std::uint8_t>(~1u);
  if (!Shift.Contains(tk::ssRight)) FKeptPresses &= static_cast<std::uint8_t>(~2u);
  if (!Shift.Contains(tk::ssMiddle)) FKeptPresses &= static_cast<std::uint8_t>(~4u);
  if (!LeftHeld && FDrag && FDrag->Cancelled) EndDrag();
  if (LeftHeld && !FDrag && !FLocked) {
    // The button came down elsewhere (the press that attached us): the drag starts
    // here, as a move unless a hover picked a zone, and shows its first ghost next time.
    BeginDrag({X, Y});
    return;
  }
  if (!LeftHeld) tk::ReleaseCapture();
  const TZoneHit Hit = ZoneAt(X, Y);
  // The cursor is decided first and set once, so no default arrow flickers between
  // two sizing cursors.
  tk::TCursor Shown = Hit.Cursor;
  if (FLocked) Shown = tk::crNoDrop;
  if (Dragging()) {
    // Over a drop target the pointer may leave the parent: the target holds the ghost.
    if (!DropTarget()) ClampPointer(X, Y);
    if (FDrag->Zone == zoneMove) Shown = DragCursor();
    tk::TControl::SetCursor(Shown);
    DrawGhostFrame(X, Y);
  } else {
    tk::TControl::SetCursor(Shown);
    FHoverZone = Hit.Zone;
  }
}

void TStretchHandle::MouseUp(tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y) {
  const auto Bit = static_cast<std::uint8_t>(1u << (static_cast<unsigned>(Button) & 7u));
  const bool Kept = (FKeptPresses & Bit) != 0;
  FKeptPresses &= static_cast<std::uint8_t>(~Bit);
  if (Button != tk::TMouseButton::mbLeft) {
    // A release whose press stayed here (on a member) stays here as well: passing on
    // only the release would hand whatever lies beneath half a click.
    if (!Kept)
      ForwardMouseEvent(TForwardKind::fkRelease, Button, Shift, ClampToInt(std::int64_t{X} + Left()),
                        ClampToInt(std::int64_t{Y} + Top()));
    tk::TCustomControl::MouseUp(Button, Shift, X, Y);
    return;
  }
  // The release of a cancelled drag is heard by nobody, our own handlers included.
  const bool Swallowed = FDrag && FDrag->Cancelled;
  const std::weak_ptr<void> Alive = AliveToken();
  ReleasePointer(Shift, X, Y, Kept);
  if (Swallowed || Alive.expired()) return;
  tk::TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TStretchHandle::ReleasePointer(tk::TShiftState Shift, int X, int Y, bool Kept) {
  if (FDrag && FDrag->Cancelled) {
    // The release of a cancelled drag: nothing moves and nothing beneath hears of it.
    EndDrag();
    tk::ReleaseCapture();
    return;
  }
  if (!Dragging()) {
    // A left press kept here (on a member of a locked handle) keeps its release too.
    if (!Kept)
      ForwardMouseEvent(TForwardKind::fkRelease, tk::TMouseButton::mbLeft, Shift, ClampToInt(std::int64_t{X} + Left()),
                        ClampToInt(std::int64_t{Y} + Top()));
    return;
  }
  const std::weak_ptr<void> Alive = AliveToken();
  if (tk::TWinControl* Target = DropTarget(); Target && !FLocked) {
    DropInto(*Target, X, Y);
    if (Alive.expired()) return;  // the controls' code destroyed us
  } else {
    ClampPointer(X, Y);
    if (X != DragOrigin().X || Y != DragOrigin().Y) {
      Invalidate();
      const TControlBounds R = ComputeDragBounds(X, Y);
      SetBounds(R.Left, R.Top, R.Width, R.Height);
      if (Alive.expired()) return;  // a member's SetBounds destroyed us
    }
    // The ghost goes first, from the screen it was drawn on; then the parent, the
    // handle within it, is painted once, which also settles what the move damaged.
    EndDrag();
  }
  if (tk::TWinControl* P = Parent()) P->Repaint();
  if (Alive.expired()) return;  // painting runs other code
  if (Visible() && Enabled()) SetFocus();
  tk::TControl::SetCursor(tk::crDefault);
  tk::ReleaseCapture();
}

// The table of what a drag does is geometry::DragBounds'.
TControlBounds TStretchHandle::ComputeDragBounds(int X, int Y) const { return ComputeDragBounds(X, Y, nullptr); }

TControlBounds TStretchHandle::ComputeDragBounds(int X, int Y, std::vector<TGuide>* Guides) const {
  geometry::TDragInput In;
  In.Handle = {Left(), Top(), Width(), Height()};
  In.Zone = DragZone();
  In.DX = std::int64_t{X} - DragOrigin().X;
  In.DY = std::int64_t{Y} - DragOrigin().Y;
  In.GridX = FGridX;
  In.GridY = FGridY;
  if (FSnapToControls && Parent()) {
    In.Targets = &SnapTargets();
    In.SnapDistance = FSnapDistance;
  }
  return HeldInside(geometry::DragBounds(In, Guides).Clamped(), In.Zone, Parent());
}

TControlBounds TStretchHandle::HeldInside(const TControlBounds& B, TDragZone Zone, const tk::TWinControl* Area) const {
  if (!FClampToParent || !Area) return B;
  // The controls are the handle less its margins; they are what must stay inside.
  geometry::TEdges64 S = geometry::SelectionOf(geometry::TBounds64::From(B));
  const TMovedEdges Moved = EdgesOf(Zone);
  HoldAxis(S.Left, S.Right, Area->ClientWidth(), Moved.Left, Moved.Right);
  HoldAxis(S.Top, S.Bottom, Area->ClientHeight(), Moved.Top, Moved.Bottom);
  return geometry::TBounds64{S.Left - LeadMargin, S.Top - LeadMargin, S.Right - S.Left + LeadMargin + TrailMargin,
                             S.Bottom - S.Top + LeadMargin + TrailMargin}
      .Clamped();
}

TControlBounds TStretchHandle::ComputeDropBounds(const tk::TWinControl& Target, int X, int Y) const {
  const tk::TWinControl* P = Parent();
  if (!P) return ComputeDragBounds(X, Y);
  // The handle as it would stand in the target's client area, moved from there.
  const TPoint From = P->ClientToScreen({0, 0}), To = Target.ClientToScreen({0, 0});
  geometry::TDragInput In;
  In.Handle = {std::int64_t{Left()} + From.X - To.X, std::int64_t{Top()} + From.Y - To.Y, Width(), Height()};
  In.Zone = zoneMove;
  In.DX = std::int64_t{X} - DragOrigin().X;
  In.DY = std::int64_t{Y} - DragOrigin().Y;
  In.GridX = FGridX;
  In.GridY = FGridY;
  return HeldInside(geometry::DragBounds(In).Clamped(), zoneMove, &Target);
}

void TStretchHandle::DropInto(tk::TWinControl& Target, int X, int Y) {
  tk::TWinControl* Old = Parent();
  if (!Old) return;
  const TControlBounds R = ComputeDropBounds(Target, X, Y);
  // Everything is read before anything changes: each SetParent and SetBounds runs the
  // controls' own code, which may destroy any of them, the parents or this handle.
  TLiveControls OldOrder;
  std::vector<TBoundsChange> Moved;
  std::vector<std::weak_ptr<void>> MovedAlive;
  for (int I = 0; I < Old->ControlCount(); ++I) {
    TControl* C = Old->Controls(I);
    OldOrder.emplace_back(C, C->AliveToken());
    if (!FAttachedIndex.contains(C)) continue;
    // The same offsets from the frame as the carry-over of a move.
    const TControlBounds Before{C->Left(), C->Top(), C->Width(), C->Height()};
    const TControlBounds After{ClampToInt(std::int64_t{C->Left()} - Left() + R.Left),
                               ClampToInt(std::int64_t{C->Top()} - Top() + R.Top), C->Width(), C->Height()};
    Moved.push_back({C, Before, After});
    MovedAlive.push_back(C->AliveToken());
  }
  const std::weak_ptr<void> Alive = AliveToken(), OldAlive = Old->AliveToken(), TargetAlive = Target.AliveToken();
  // The drag is over; its ghost leaves the screen before anything is repainted.
  EndDrag();
  Invalidate();
  // Hidden with the focus, the handle would pass it to the next tab stop, whose
  // handlers would run for nothing: the handle takes it back once it frames the drop.
  if (tk::WindowSystem().Focus() == this) tk::WindowSystem().SetFocus(nullptr);
  DetachAll();
  for (std::size_t I = 0; I < Moved.size(); ++I) {
    if (TargetAlive.expired() || OldAlive.expired()) break;
    if (MovedAlive[I].expired()) continue;
    TControl* C = Moved[I].Control;
    // Checked again here: code run by an earlier move may have rearranged the tree.
    bool Cycle = false;
    for (const TControl* A = &Target; A; A = A->Parent()) Cycle = Cycle || A == C;
    if (C->Parent() != Old || Cycle) {
      MovedAlive[I].reset();
      continue;
    }
    C->SetParent(&Target);
    if (MovedAlive[I].expired() || TargetAlive.expired()) continue;
    const TControlBounds& B = Moved[I].After;
    C->SetBounds(B.Left, B.Top, B.Width, B.Height);
  }
  if (Alive.expired()) return;
  std::vector<TControl*> Selection;
  std::vector<TBoundsChange> Made;
  for (std::size_t I = 0; I < Moved.size(); ++I) {
    if (MovedAlive[I].expired() || TargetAlive.expired() || Moved[I].Control->Parent() != &Target) continue;
    TBoundsChange Change = Moved[I];
    const TControl* C = Change.Control;
    Change.After = {C->Left(), C->Top(), C->Width(), C->Height()};
    Made.push_back(Change);
    Selection.push_back(Moved[I].Control);
  }
  if (!FObservers.empty() && !Made.empty() && !OldAlive.expired()) {
    std::vector<TControl*> Before;
    for (const auto& [C, CAlive] : OldOrder)
      if (!CAlive.expired()) Before.push_back(C);
    std::vector<TControl*> After;
    for (int I = 0; I < Target.ControlCount(); ++I) After.push_back(Target.Controls(I));
    const TStepScope Step(*this);
    NotifyObservers([&](THandleObserver& O) { O.ParentChanged(*this, *Old, Target, Made, Before, After); });
  }
  if (Alive.expired()) return;
  // Framed in the target, as a fresh selection of the controls that arrived.
  for (const auto& [C, CAlive] : WithTokens(Selection)) {
    if (Alive.expired()) return;
    if (!CAlive.expired() && C->Parent()) AttachControl(C);
  }
}

const TSnapIndex& TStretchHandle::SnapTargets() const {
  TSnapIndex& Index = FDrag ? FDrag->Targets : FIdleSnapIndex;
  if (FDrag && FDrag->TargetsBuilt) return Index;
  Index.Clear();
  if (const tk::TWinControl* P = Parent()) {
    for (int I = 0; I < P->ControlCount(); ++I) {
      const TControl* C = P->Controls(I);
      if (!C->Visible() || IsStretchHandle(C) || FAttachedIndex.contains(C)) continue;
      Index.Add(C->BoundsRect());
    }
  }
  Index.Finish();
  if (FDrag) FDrag->TargetsBuilt = true;
  return Index;
}

void TStretchHandle::SetSnapDistance(int Value) {
  if (Value < SnapDistanceMin || Value > SnapDistanceMax)
    throw ESnapRange("SnapDistance must lie between " + std::to_string(SnapDistanceMin) + " and " +
                     std::to_string(SnapDistanceMax) + ", not " + std::to_string(Value));
  FSnapDistance = Value;
}

void TStretchHandle::DrawGhostFrame(int X, int Y) {
  // Without a parent there is nowhere to show it, and GhostRect must not claim one.
  const tk::TWinControl* P = Parent();
  if (!P || !FDrag) return;
  if (const tk::TWinControl* Target = DropTarget()) {
    FDrag->Ghost.Show(*Target, ComputeDropBounds(*Target, X, Y), {}, FShowBounds);
    return;
  }
  std::vector<TGuide> Guides;
  const TControlBounds R = ComputeDragBounds(X, Y, FSnapToControls ? &Guides : nullptr);
  FDrag->Ghost.Show(*P, R, Guides, FShowBounds);
}

// ---------------------------------------------------------------------------------
// Arranging: the commands applied to the attached controls

bool TStretchHandle::CanArrange(TArrangeCommand Command) const {
  return !FLocked && Parent() && static_cast<int>(FAttachedControls.size()) >= ArrangeMinimum(Command);
}

void TStretchHandle::Arrange(TArrangeCommand Command) {
  // A drag in progress was framed on the bounds before; as undo does, the command only
  // ends it.
  if (CancelDrag() || !CanArrange(Command)) return;
  std::vector<TControlBounds> Before;
  Before.reserve(FAttachedControls.size());
  for (const tk::TControl* C : FAttachedControls) Before.push_back({C->Left(), C->Top(), C->Width(), C->Height()});
  const std::vector<TControlBounds> After = geometry::ArrangeBounds(
      Command, Before, {Parent()->ClientWidth(), Parent()->ClientHeight()});

  // One command is one step for whoever records it, even if a control's own SetBounds
  // throws half way.
  TStepScope Step(*this);
  std::vector<TBoundsChange> Changes = BoundsBeforeChange();
  // A control's SetBounds may do anything its class likes, destroying other members,
  // itself or this handle among it: each member takes its own result, those that died
  // are skipped, and nothing of the handle is read until it is known to be alive.
  const std::weak_ptr<void> Alive = AliveToken();
  const std::vector<tk::TControl*> Members = FAttachedControls;
  std::vector<std::weak_ptr<void>> Tokens;
  Tokens.reserve(Members.size());
  for (const tk::TControl* C : Members) Tokens.push_back(C->AliveToken());
  {
    const TCarryScope Carrying(*this);
    for (std::size_t I = 0; I < Members.size(); ++I) {
      if (Tokens[I].expired() || After[I] == Before[I]) continue;
      const TControlBounds& B = After[I];
      Members[I]->SetBounds(B.Left, B.Top, B.Width, B.Height);
    }
  }
  if (Alive.expired()) return;
  FitToAttached();
  ReportBounds(Changes);
}

// ---------------------------------------------------------------------------------
// Keyboard and pass-through

// Keyboard resizing stops at zero: a Shift step that would shrink the handle or any
// attached control to a negative width or height is refused (the invalidation and
// OnKeyDown still happen, as for a locked handle). Shrinking further has no meaning
// and the controls' painting and hit tests assume sizes of zero or more. A member
// already below zero (set so from code) holds nothing else back: moves and growth go
// on, and growth brings it back towards zero.
void TStretchHandle::KeyStep(int DLeft, int DTop, int DWidth, int DHeight) {
  Invalidate();
  const auto WouldShrinkBelowZero = [DWidth, DHeight](const TControl* C) {
    return (DWidth < 0 && std::int64_t{C->Width()} + DWidth < 0) ||
           (DHeight < 0 && std::int64_t{C->Height()} + DHeight < 0);
  };
  if (WouldShrinkBelowZero(this) ||
      std::any_of(FAttachedControls.begin(), FAttachedControls.end(), WouldShrinkBelowZero))
    return;
  SetBounds(ClampToInt(std::int64_t{Left()} + DLeft), ClampToInt(std::int64_t{Top()} + DTop),
            ClampToInt(std::int64_t{Width()} + DWidth), ClampToInt(std::int64_t{Height()} + DHeight));
}

void TStretchHandle::KeyDown(std::uint16_t& Key, tk::TShiftState Shift) {
  // Each step goes through the members' SetBounds, which may destroy this handle.
  const std::weak_ptr<void> Alive = AliveToken();
  if (Key == tk::VK_ESCAPE) CancelDrag();
  // Control+Shift+arrow moves and then resizes: one step for whoever records them, even
  // if a control's own SetBounds throws half way.
  {
    const TStepScope Step(*this);
    if (Shift.Contains(tk::ssCtrl)) {
      switch (Key) {
        case tk::VK_LEFT: KeyStep(-1, 0, 0, 0); break;
        case tk::VK_UP: KeyStep(0, -1, 0, 0); break;
        case tk::VK_RIGHT: KeyStep(1, 0, 0, 0); break;
        case tk::VK_DOWN: KeyStep(0, 1, 0, 0); break;
        default: break;
      }
    }
    if (Shift.Contains(tk::ssShift) && !Alive.expired()) {
      switch (Key) {
        case tk::VK_LEFT: KeyStep(0, 0, -1, 0); break;
        case tk::VK_UP: KeyStep(0, 0, 0, -1); break;
        case tk::VK_RIGHT: KeyStep(0, 0, 1, 0); break;
        case tk::VK_DOWN: KeyStep(0, 0, 0, 1); break;
        default: break;
      }
    }
  }
  if (Alive.expired()) return;
  tk::TCustomControl::KeyDown(Key, Shift);
}

void TStretchHandle::ForwardMouseEvent(TForwardKind Kind, tk::TMouseButton Button,
                                       tk::TShiftState Shift, int X, int Y) {
  static constexpr tk::UINT Messages[2][3] = {
      {tk::WM_LBUTTONDOWN, tk::WM_RBUTTONDOWN, tk::WM_MBUTTONDOWN},
      {tk::WM_LBUTTONUP, tk::WM_RBUTTONUP, tk::WM_MBUTTONUP},
  };
  const auto ButtonIndex = static_cast<std::size_t>(Button);
  tk::TWinControl* P = Parent();
  if (!P || ButtonIndex > 2) return;
  const tk::UINT Msg = Messages[static_cast<std::size_t>(Kind)][ButtonIndex];
  const TPoint At{X, Y};
  // The message carries the state seen for the original event, modifiers and buttons,
  // and the point unpacked: a sibling far out in the 32-bit range must not get a point
  // cut to 16 bits.
  // List order is back to front, so the back-most of overlapping siblings wins. Labels
  // and shapes are skipped: the parent's own routing hands the press to them.
  for (int I = 0; I < P->ControlCount(); ++I) {
    TControl* C = P->Controls(I);
    auto* W = tk::AsWinControl(C);
    if (!W || IsStretchHandle(C) || !tk::PtInRect(C->BoundsRect(), At)) continue;
    tk::TMessage M = tk::MouseMessage(
        Msg, Shift, {ClampToInt(std::int64_t{X} - C->Left()), ClampToInt(std::int64_t{Y} - C->Top())});
    tk::SendMessage(W->Handle(), M);
    return;
  }
  tk::TMessage M = tk::MouseMessage(Msg, Shift, {X, Y});
  tk::SendMessage(P->Handle(), M);
}

// ---------------------------------------------------------------------------------
// Layout description

// Enabled, Visible, Hint, ShowHint, ParentShowHint, PopupMenu and the mouse and key
// events come with the control classes. Color is declared again so that a description
// sets the squares' colour, not the control's. The grid steps take any integer here
// and leave the range check to their setters, so code and descriptions are refused
// alike (the reader reports the setter's EGridRange at the property's position).
void RegisterHandlesClasses() {
  using namespace tk::prop;
  auto& R = tk::TClassRegistry::Instance();
  if (R.Contains("TStretchHandle")) return;
  constexpr std::int64_t Int16Min = std::numeric_limits<std::int16_t>::min();
  constexpr std::int64_t Int16Max = std::numeric_limits<std::int16_t>::max();
  R.Register<TStretchHandle>(
      "TStretchHandle", "TCustomControl",
      {
          Color<TStretchHandle>("Color", &TStretchHandle::SetColor, &TStretchHandle::Color),
          Color<TStretchHandle>("SecondaryColor", &TStretchHandle::SetSecondaryColor, &TStretchHandle::SecondaryColor),
          Bool<TStretchHandle>("Locked", &TStretchHandle::SetLocked, &TStretchHandle::Locked),
          Int<TStretchHandle>("GridX", [](TStretchHandle& H, std::int64_t V) { H.SetGridX(ClampToInt(V)); },
                              &TStretchHandle::GridX),
          Int<TStretchHandle>("GridY", [](TStretchHandle& H, std::int64_t V) { H.SetGridY(ClampToInt(V)); },
                              &TStretchHandle::GridY),
          Bool<TStretchHandle>("SnapToGrid", &TStretchHandle::SetSnapToGrid, &TStretchHandle::SnapToGrid),
          Arranged(Bool<TStretchHandle>("SnapToControls", &TStretchHandle::SetSnapToControls,
                                        &TStretchHandle::SnapToControls)),
          Int<TStretchHandle>("SnapDistance",
                              [](TStretchHandle& H, std::int64_t V) { H.SetSnapDistance(ClampToInt(V)); },
                              &TStretchHandle::SnapDistance),
          Arranged(Bool<TStretchHandle>("ShowBounds", &TStretchHandle::SetShowBounds, &TStretchHandle::ShowBounds)),
          Bool<TStretchHandle>("ClampToParent", &TStretchHandle::SetClampToParent, &TStretchHandle::ClampToParent),
          Int<TStretchHandle>(
              "DragCursor", [](TStretchHandle& H, std::int64_t V) { H.SetDragCursor(static_cast<tk::TCursor>(V)); },
              &TStretchHandle::DragCursor,
              Int16Min, Int16Max, tk::CursorSymbols()),
      })
      // The handle follows its selection: where it sits says nothing a user chose.
      .SetBoundsArranged(false);
}

}  // namespace handles
