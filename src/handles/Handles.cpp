// The stretch handle.
//
// Sections:
//   Construction, window, messages
//   The attached set        attach, detach, restack, select all, reporting changes,
//                           cancelling a drag
//   Bounds and grid
//   Grab squares and hit test
//   Pointer: zones, drag, ghost, snapping to other controls, guides, size readout
//   Keyboard and pass-through
//   Layout description
#include "handles/Handles.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <string>
#include <vector>

#include "toolkit/layout/ClassRegistry.h"
#include "toolkit/window/Forms.h"
#include "toolkit/window/Platform.h"
#include "toolkit/window/WindowSystem.h"

namespace handles {

using tk::ClampToInt;
using tk::TControl;
using tk::TPoint;
using tk::TRect;
using tk::TSurface;

namespace {

constexpr int IdleSize = 24;     // the handle's size while nothing is attached
constexpr int SquareSize = 5;    // a grab square
constexpr int FrameMargin = 2;   // frame rectangle around a control
constexpr int LeadMargin = 2;    // group bounds: left and top
constexpr int TrailMargin = 3;   // group bounds: right and bottom
constexpr int MinDragSize = 5;   // smallest handle a drag leaves
constexpr tk::TColor DefaultSecondaryColor = 8421504;  // gray, 128 in each component

// Ends the screen device context's loan however the drawing goes.
class TScreenDC {
 public:
  TScreenDC() : FDC(tk::GetDC(tk::NullWindow)) {}
  ~TScreenDC() { tk::ReleaseDC(tk::NullWindow, FDC); }
  TScreenDC(const TScreenDC&) = delete;
  TScreenDC& operator=(const TScreenDC&) = delete;
  tk::HDC Get() const { return FDC; }

 private:
  tk::HDC FDC;
};

TRect RectFrom64(std::int64_t L, std::int64_t T, std::int64_t R, std::int64_t B) {
  return {ClampToInt(L), ClampToInt(T), ClampToInt(R), ClampToInt(B)};
}

}  // namespace

// ---------------------------------------------------------------------------------
// Construction, window, messages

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
}

TStretchHandle::~TStretchHandle() {
  // Listeners hear of the handle while it is whole; then unhook from the controls, so
  // none of them reports back to a half-gone handle.
  Destroying();
  // Destroyed in the middle of a drag (by a member's or a user's code): the ghost
  // would stay on the screen, as nothing else knows where it is.
  if (!FGhostRect.IsZero() && Parent()) {
    TScreenDC DC;
    tk::DrawFocusRect(DC.Get(), GhostScreenRect(FGhostRect));
  }
  for (TControl* C : FAttachedControls) C->RemoveFreeNotification(this);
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
  if (tk::InheritsFrom<tk::TForm>(AControl))
    throw EBadChild("Handles can not be attached to a Form!");
  // A handle in the set would make SetBounds carry changes over to itself, and a
  // control without a parent gives the handle nowhere to live: both are ignored
  // like none.
  if (!AControl || tk::InheritsFrom<TStretchHandle>(AControl) || !AControl->Parent()) return;
  if (FAttachedIndex.contains(AControl)) return;
  if (!FAttachedControls.empty() && AControl->Parent() != Parent()) DetachAll();

  const std::int64_t CL = AControl->Left(), CT = AControl->Top();
  const std::int64_t CR = CL + AControl->Width(), CB = CT + AControl->Height();
  if (FAttachedControls.empty()) {
    SetParent(AControl->Parent());
    FGhostRect = {};
    SetEnabled(true);
    SetVisible(true);
    tk::TCustomControl::SetBounds(ClampToInt(CL - LeadMargin), ClampToInt(CT - LeadMargin),
                                  ClampToInt(CR - CL + LeadMargin + TrailMargin),
                                  ClampToInt(CB - CT + LeadMargin + TrailMargin));
  } else {
    const std::int64_t L = Left(), T = Top();
    const std::int64_t NewLeft = std::min(L, CL - LeadMargin);
    const std::int64_t NewTop = std::min(T, CT - LeadMargin);
    const std::int64_t NewWidth = std::max(L + Width() - TrailMargin, CR) - NewLeft + TrailMargin;
    const std::int64_t NewHeight = std::max(T + Height() - TrailMargin, CB) - NewTop + TrailMargin;
    tk::TCustomControl::SetBounds(ClampToInt(NewLeft), ClampToInt(NewTop), ClampToInt(NewWidth),
                                  ClampToInt(NewHeight));
  }
  FAttachedControls.push_back(AControl);
  FAttachedIndex.insert(AControl);
  // Told when the control is destroyed, so the set never holds a dangling reference.
  AControl->FreeNotification(this);
  FDragZone = zoneMove;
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
  for (TControl* C : FAttachedControls) C->RemoveFreeNotification(this);
  FAttachedControls.clear();
  FAttachedIndex.clear();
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
  if (!FGhostRect.IsZero() && Parent()) {
    TScreenDC DC;
    tk::DrawFocusRect(DC.Get(), GhostScreenRect(FGhostRect));
    DrawGhostExtras(DC.Get());
  }
  FGhostRect = {};
  FGuideRects.clear();
  FReadoutShown = false;
  FSnapIndexBuilt = false;
  if (!FDragging) return;
  FDragging = false;
  tk::TControl::SetCursor(tk::crDefault);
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
  if (Operation != tk::TOperation::opRemove) return;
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
  // TRect::Union would skip controls of size zero; they still count here.
  TRect Union;
  bool First = true;
  for (TControl* C : FAttachedControls) {
    const TRect R = C->BoundsRect();
    if (First) {
      Union = R;
      First = false;
    } else {
      Union = {std::min(Union.Left, R.Left), std::min(Union.Top, R.Top),
               std::max(Union.Right, R.Right), std::max(Union.Bottom, R.Bottom)};
    }
  }
  if (First) return;
  const std::int64_t L = std::int64_t{Union.Left} - LeadMargin;
  const std::int64_t T = std::int64_t{Union.Top} - LeadMargin;
  tk::TCustomControl::SetBounds(ClampToInt(L), ClampToInt(T),
                                ClampToInt(std::int64_t{Union.Right} + TrailMargin - L),
                                ClampToInt(std::int64_t{Union.Bottom} + TrailMargin - T));
  Invalidate();
}

void TStretchHandle::BringAttachedToFront() {
  if (!HasAttached() || FLocked) return;
  const std::vector<TControl*> OrderBefore = OrderBeforeChange();
  // Restacking repaints each member, and a member's repaint may destroy members or us.
  const std::weak_ptr<void> Alive = AliveToken();
  tk::ForEachAlive(FAttachedControls, [](TControl* C) { C->BringToFront(); });
  if (Alive.expired()) return;
  ReportOrder(OrderBefore);
  BringToFront();
  if (Visible() && Enabled()) SetFocus();
}

void TStretchHandle::SendAttachedToBack() {
  if (!HasAttached() || FLocked) return;
  const std::vector<TControl*> OrderBefore = OrderBeforeChange();
  const std::weak_ptr<void> Alive = AliveToken();
  tk::ForEachAlive(FAttachedControls, [](TControl* C) { C->SendToBack(); });
  if (Alive.expired()) return;
  ReportOrder(OrderBefore);
  BringToFront();
  if (Visible() && Enabled()) SetFocus();
}

void TStretchHandle::SelectAll(tk::TWinControl* AParent) {
  DetachAll();
  if (!AParent) return;
  tk::TWinControl* Form = AParent;
  while (Form->Parent()) Form = Form->Parent();
  std::vector<std::pair<TControl*, std::weak_ptr<void>>> Picked;
  std::unordered_set<const TControl*> Seen;
  const auto Take = [&](tk::TComponent* Component) {
    auto* C = dynamic_cast<TControl*>(Component);
    if (C && C->Parent() == AParent && !tk::InheritsFrom<TStretchHandle>(C) && Seen.insert(C).second)
      Picked.emplace_back(C, C->AliveToken());
  };
  for (int I = 0; I < Form->ComponentCount(); ++I) Take(Form->Components(I));
  for (int I = 0; I < AParent->ControlCount(); ++I) Take(AParent->Controls(I));
  // Moving the focus runs the old control's handlers, which may destroy controls.
  for (const auto& [C, Alive] : Picked)
    if (!Alive.expired()) AttachControl(C);
}

std::vector<TBoundsChange> TStretchHandle::BoundsBeforeChange() const {
  std::vector<TBoundsChange> Changes;
  if (!FObserver) return Changes;
  Changes.reserve(FAttachedControls.size());
  for (TControl* C : FAttachedControls)
    Changes.push_back({C, {C->Left(), C->Top(), C->Width(), C->Height()}, {}});
  return Changes;
}

void TStretchHandle::ReportBounds(std::vector<TBoundsChange>& Changes) {
  if (!FObserver || Changes.empty()) return;
  // A member destroyed on the way has left the index; it is not reported.
  std::erase_if(Changes, [this](TBoundsChange& Change) {
    if (!FAttachedIndex.contains(Change.Control)) return true;
    const TControl* C = Change.Control;
    Change.After = {C->Left(), C->Top(), C->Width(), C->Height()};
    return Change.After == Change.Before;
  });
  if (!Changes.empty()) FObserver->BoundsChanged(*this, Changes);
}

std::vector<TControl*> TStretchHandle::OrderBeforeChange() const {
  std::vector<TControl*> Order;
  const tk::TWinControl* P = Parent();
  if (!FObserver || !P) return Order;
  Order.reserve(static_cast<std::size_t>(P->ControlCount()));
  for (int I = 0; I < P->ControlCount(); ++I) Order.push_back(P->Controls(I));
  return Order;
}

void TStretchHandle::ReportOrder(std::vector<TControl*> Before) {
  tk::TWinControl* P = Parent();
  if (!FObserver || !P || Before.empty()) return;
  std::vector<TControl*> After;
  After.reserve(static_cast<std::size_t>(P->ControlCount()));
  for (int I = 0; I < P->ControlCount(); ++I) After.push_back(P->Controls(I));
  // A child destroyed by the restack is no longer among the children: it is not
  // reported, so the observer never reaches it.
  const std::unordered_set<const TControl*> Present(After.begin(), After.end());
  std::erase_if(Before, [&Present](const TControl* C) { return !Present.contains(C); });
  if (After != Before) FObserver->OrderChanged(*this, *P, FAttachedControls, Before, After);
}

bool TStretchHandle::CancelDrag() {
  if (!FDragging) return false;
  AbandonDrag();
  FDragCancelled = true;
  if (tk::GetCapture() == Handle()) tk::ReleaseCapture();
  tk::SetCursor(tk::Screen->Cursors(Cursor()));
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
    tk::ForEachAlive(Members, [L, T, W, H, ALeft, ATop, AWidth, AHeight](TControl* C) {
      C->SetBounds(ClampToInt(C->Left() - L + ALeft), ClampToInt(C->Top() - T + ATop),
                   ClampToInt(C->Width() - W + AWidth), ClampToInt(C->Height() - H + AHeight));
    });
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
  }
  if (!Visible()) SetVisible(WasVisible);
}

int TStretchHandle::SnapX(int Value) const {
  // Truncates toward zero, as C++ division does; FGridX is never 0 (see SetGridX).
  return Value / FGridX * FGridX;
}

int TStretchHandle::SnapY(int Value) const { return Value / FGridY * FGridY; }

GridValues TStretchHandle::CheckedGrid(const char* AName, int Value) {
  if (Value < GridValuesMin || Value > GridValuesMax)
    throw EGridRange(std::string(AName) + " must lie between " + std::to_string(GridValuesMin) +
                     " and " + std::to_string(GridValuesMax) + ", not " + std::to_string(Value));
  return static_cast<GridValues>(Value);
}

void TStretchHandle::SetGridX(int Value) { FGridX = CheckedGrid("GridX", Value); }

void TStretchHandle::SetGridY(int Value) { FGridY = CheckedGrid("GridY", Value); }

void TStretchHandle::SetSnapToGrid(bool Value) {
  FGridX = Value ? 8 : 1;
  FGridY = FGridX;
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
    C.FillRect(RectFrom64(FL, FT, FL + SquareSize, FT + SquareSize));
    C.FillRect(RectFrom64(FR - SquareSize, FT, FR, FT + SquareSize));
    C.FillRect(RectFrom64(FR - SquareSize, FB - SquareSize, FR, FB));
    C.FillRect(RectFrom64(FL, FB - SquareSize, FL + SquareSize, FB));
    if (Count == 1) {
      const std::int64_t HW = (FR - FL) / 2, HH = (FB - FT) / 2;
      C.FillRect(RectFrom64(FL + HW - 2, FT, FL + HW + 3, FT + SquareSize));
      C.FillRect(RectFrom64(FL + HW - 2, FB - SquareSize, FL + HW + 3, FB));
      C.FillRect(RectFrom64(FL, FT + HH - 2, FL + SquareSize, FT + HH + 3));
      C.FillRect(RectFrom64(FR - SquareSize, FT + HH - 2, FR, FT + HH + 3));
    }
  }
}

bool TStretchHandle::IsOverAttached(const TPoint& P) const {
  for (const TControl* C : FAttachedControls)
    if (tk::PtInRect(C->BoundsRect().Inflate(FrameMargin, FrameMargin), P)) return true;
  return false;
}

// ---------------------------------------------------------------------------------
// Pointer: zones, drag, ghost, snapping to other controls, guides, size readout

// The zone test, as a table: each row that matches overrides the rows before it, so on
// a small handle the later rows win. Edges are the client rectangle's, taken at 0 and
// at the width/height (just beyond the last pixel); the mid-edge bands compare against
// the exact half size, which for integers is |2X - W| < 6.
//
//   row  horizontal          vertical            zone             cursor
//   1    |X - 0| < 5         |Y - 0| < 5         zoneTopLeft      crSizeNWSE
//   2    |X - W| < 5         |Y - H| < 5         zoneBottomRight  crSizeNWSE
//   3    |X - W| < 5         |Y - 0| < 5         zoneTopRight     crSizeNESW
//   4    |X - 0| < 5         |Y - H| < 5         zoneBottomLeft   crSizeNESW
//   5    |X - W/2| < 3       |Y - 0| < 5         zoneTop          crSizeNS
//   6    |X - W/2| < 3       |Y - H| < 5         zoneBottom       crSizeNS
//   7    |X - 0| < 5         |Y - H/2| < 3       zoneLeft         crSizeWE
//   8    |X - W| < 5         |Y - H/2| < 3       zoneRight        crSizeWE
//
// Only a single attached control can be resized; otherwise everything is zoneMove.
TStretchHandle::TZoneHit TStretchHandle::ZoneAt(int X, int Y) const {
  TZoneHit Hit;
  if (FAttachedControls.size() != 1) return Hit;
  const TRect R = ClientRect();
  const std::int64_t PX = X, PY = Y;
  const auto Near = [](std::int64_t A, std::int64_t Edge) { return std::llabs(A - Edge) < 5; };
  const auto NearMid = [](std::int64_t A, std::int64_t Lo, std::int64_t Hi) {
    return std::llabs(2 * (A - Lo) - (Hi - Lo)) < 6;
  };
  const bool AtLeft = Near(PX, R.Left), AtRight = Near(PX, R.Right);
  const bool AtTop = Near(PY, R.Top), AtBottom = Near(PY, R.Bottom);
  const bool AtMidX = NearMid(PX, R.Left, R.Right), AtMidY = NearMid(PY, R.Top, R.Bottom);
  const struct {
    bool Match;
    std::uint8_t Zone;
    tk::TCursor Cursor;
  } Rows[] = {
      {AtLeft && AtTop, zoneTopLeft, tk::crSizeNWSE},
      {AtRight && AtBottom, zoneBottomRight, tk::crSizeNWSE},
      {AtRight && AtTop, zoneTopRight, tk::crSizeNESW},
      {AtLeft && AtBottom, zoneBottomLeft, tk::crSizeNESW},
      {AtMidX && AtTop, zoneTop, tk::crSizeNS},
      {AtMidX && AtBottom, zoneBottom, tk::crSizeNS},
      {AtLeft && AtMidY, zoneLeft, tk::crSizeWE},
      {AtRight && AtMidY, zoneRight, tk::crSizeWE},
  };
  for (const auto& Row : Rows)
    if (Row.Match) Hit = {Row.Zone, Row.Cursor};
  return Hit;
}

void TStretchHandle::ClampPointer(int& X, int& Y) const {
  const std::int64_t L = Left(), T = Top();
  if (L + X < 0) X = ClampToInt(-L);
  if (T + Y < 0) Y = ClampToInt(-T);
  // The parent's outer size, as the pointer may stand on its frame.
  if (const tk::TWinControl* P = Parent()) {
    if (L + X > P->Width()) X = ClampToInt(P->Width() - L);
    if (T + Y > P->Height()) Y = ClampToInt(P->Height() - T);
  }
}

void TStretchHandle::MouseDown(tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y) {
  FDragCancelled = false;
  FSnapIndexBuilt = false;  // the siblings may have moved since the last drag
  const TPoint P{ClampToInt(std::int64_t{X} + Left()), ClampToInt(std::int64_t{Y} + Top())};
  if (IsOverAttached(P)) {
    if (Button == tk::TMouseButton::mbLeft && !FLocked) {
      FDragOrigin = {X, Y};
      FDragging = true;
    }
    tk::TCustomControl::MouseDown(Button, Shift, X, Y);
  } else {
    tk::TControl::SetCursor(tk::crDefault);
    tk::SetCursor(tk::Screen->Cursors(Cursor()));
    // The receiver may re-attach this very handle; nothing here reads state afterwards.
    ForwardMouseEvent(TForwardKind::fkPress, Button, Shift, P.X, P.Y);
  }
}

void TStretchHandle::MouseMove(tk::TShiftState Shift, int X, int Y) {
  const bool LeftHeld = Shift.Contains(tk::ssLeft);
  if (!LeftHeld) FDragCancelled = false;
  if (LeftHeld && !FDragging && !FLocked && !FDragCancelled) {
    // The button came down elsewhere (the press that attached us): the drag starts
    // here, as a move unless a hover picked a zone, and shows its first ghost next time.
    FDragOrigin = {X, Y};
    FDragging = true;
    FSnapIndexBuilt = false;
  } else {
    if (!LeftHeld) tk::ReleaseCapture();
    const TZoneHit Hit = ZoneAt(X, Y);
    // The cursor is decided first and set once, so no default arrow flickers between
    // two sizing cursors.
    tk::TCursor Shown = Hit.Cursor;
    if (FLocked) Shown = tk::crNoDrop;
    if (FDragging) {
      ClampPointer(X, Y);
      if (FDragZone == zoneMove) Shown = DragCursor();
      tk::TControl::SetCursor(Shown);
      tk::SetCursor(tk::Screen->Cursors(Cursor()));
      const std::weak_ptr<void> Alive = AliveToken();
      DrawGhostFrame(X, Y, true);  // may paint, and painting runs other code
      if (Alive.expired()) return;
    } else {
      tk::TControl::SetCursor(Shown);
      FDragZone = Hit.Zone;
    }
  }
  tk::TCustomControl::MouseMove(Shift, X, Y);
}

void TStretchHandle::MouseUp(tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y) {
  if (FDragCancelled && Button == tk::TMouseButton::mbLeft) {
    // The release of a cancelled drag: nothing moves and nothing beneath hears of it.
    FDragCancelled = false;
    return;
  }
  if (!FDragging || Button != tk::TMouseButton::mbLeft) {
    ForwardMouseEvent(TForwardKind::fkRelease, Button, Shift,
                      ClampToInt(std::int64_t{X} + Left()), ClampToInt(std::int64_t{Y} + Top()));
  } else {
    ClampPointer(X, Y);
    if (X != FDragOrigin.X || Y != FDragOrigin.Y) {
      Invalidate();
      const TControlBounds R = ComputeDragBounds(X, Y);
      const std::weak_ptr<void> Alive = AliveToken();
      SetBounds(R.Left, R.Top, R.Width, R.Height);
      if (Alive.expired()) return;  // a member's SetBounds destroyed us
    }
    DrawGhostFrame(0, 0, false);
    FSnapIndexBuilt = false;
    if (Visible() && Enabled()) SetFocus();
    FDragging = false;
    tk::TControl::SetCursor(tk::crDefault);
    tk::ReleaseCapture();
  }
  tk::TCustomControl::MouseUp(Button, Shift, X, Y);
}

// The snapped value is the handle's own edge carried by the pointer; the fixed margin
// comes off after snapping, so the control (2 in from the handle) lands on the grid
// only where the margin is a multiple of the step.
//
//   zone             new Left          new Top           new Width         new Height
//   zoneMove         Sx(L+dx)-2        Sy(T+dy)-2        W                 H
//   zoneTopLeft      Sx(L+dx)-2        Sy(T+dy)-2        W-(NL-L)          H-(NT-T)
//   zoneTopRight     L                 Sy(T+dy)-2        Sx(W+dx)-3        H-(NT-T)
//   zoneBottomLeft   Sx(L+dx)-2        T                 W-(NL-L)          Sy(H+dy)-3
//   zoneBottomRight  L                 T                 Sx(W+dx)-3        Sy(H+dy)-3
//   zoneTop          L                 Sy(T+dy)-2        W                 H-(NT-T)
//   zoneLeft         Sx(L+dx)-2        T                 W-(NL-L)          H
//   zoneBottom       L                 T                 W                 Sy(H+dy)-3
//   zoneRight        L                 T                 Sx(W+dx)-3        H
//
// then width and height below 5 become 5 (left and top are not adjusted).
//
// With SnapToControls, an edge (for a move: the selection's edges and centre) that
// comes within SnapDistance of another control's line takes that line's value in place
// of Sx/Sy on its axis; the selection is the handle less its margins.
TControlBounds TStretchHandle::ComputeDragBounds(int X, int Y) const { return ComputeDragBounds(X, Y, nullptr); }

TControlBounds TStretchHandle::ComputeDragBounds(int X, int Y, std::vector<TGuide>* Guides) const {
  using I64 = std::int64_t;
  const I64 L = Left(), T = Top(), W = Width(), H = Height();
  const I64 DX = I64{X} - FDragOrigin.X, DY = I64{Y} - FDragOrigin.Y;

  // Which edges move on each axis: the leading one, the trailing one, or (a move) both.
  const bool Move = FDragZone == zoneMove || FDragZone > zoneRight;
  const bool LeadX = Move || FDragZone == zoneTopLeft || FDragZone == zoneBottomLeft || FDragZone == zoneLeft;
  const bool TrailX = Move || FDragZone == zoneTopRight || FDragZone == zoneBottomRight || FDragZone == zoneRight;
  const bool LeadY = Move || FDragZone == zoneTopLeft || FDragZone == zoneTopRight || FDragZone == zoneTop;
  const bool TrailY = Move || FDragZone == zoneBottomLeft || FDragZone == zoneBottomRight || FDragZone == zoneBottom;
  TSnapIndex::TMatch MX, MY;
  I64 OffsetX[3] = {0, 0, 0}, OffsetY[3] = {0, 0, 0};  // feature -> its distance from the lead edge
  bool TrailMatchX = false, TrailMatchY = false;
  if (FSnapToControls && Parent() && (LeadX || TrailX || LeadY || TrailY)) {
    const TSnapIndex& Index = SnapTargets();
    const I64 SW = std::max<I64>(W - LeadMargin - TrailMargin, 0);
    const I64 SH = std::max<I64>(H - LeadMargin - TrailMargin, 0);
    const I64 SL = L + DX + LeadMargin, ST = T + DY + LeadMargin;
    if (Move) {
      const I64 FX[3] = {SL, SL + SW / 2, SL + SW}, FY[3] = {ST, ST + SH / 2, ST + SH};
      MX = Index.NearestX(FX, FSnapDistance);
      MY = Index.NearestY(FY, FSnapDistance);
      OffsetX[1] = SW / 2, OffsetX[2] = SW, OffsetY[1] = SH / 2, OffsetY[2] = SH;
    } else {
      const I64 EX = LeadX ? SL : L + W + DX - TrailMargin;
      const I64 EY = LeadY ? ST : T + H + DY - TrailMargin;
      if (LeadX || TrailX) MX = Index.NearestX({&EX, 1}, FSnapDistance);
      if (LeadY || TrailY) MY = Index.NearestY({&EY, 1}, FSnapDistance);
      TrailMatchX = TrailX && MX.Found;
      TrailMatchY = TrailY && MY.Found;
    }
  }
  const auto SnappedLeft = [&] {
    if (MX.Found) return MX.Line.Value - OffsetX[MX.Feature] - LeadMargin;
    return I64{SnapX(ClampToInt(L + DX))} - LeadMargin;
  };
  const auto SnappedTop = [&] {
    if (MY.Found) return MY.Line.Value - OffsetY[MY.Feature] - LeadMargin;
    return I64{SnapY(ClampToInt(T + DY))} - LeadMargin;
  };
  const auto SnappedWidth = [&] {
    if (TrailMatchX) return MX.Line.Value + TrailMargin - L;
    return I64{SnapX(ClampToInt(W + DX))} - TrailMargin;
  };
  const auto SnappedHeight = [&] {
    if (TrailMatchY) return MY.Line.Value + TrailMargin - T;
    return I64{SnapY(ClampToInt(H + DY))} - TrailMargin;
  };

  I64 NL = L, NT = T, NW = W, NH = H;
  // A left or top edge drag keeps the opposite edge where it is.
  switch (FDragZone) {
    case zoneTopLeft:
      NL = SnappedLeft();
      NT = SnappedTop();
      NW = W - (NL - L);
      NH = H - (NT - T);
      break;
    case zoneTopRight:
      NT = SnappedTop();
      NW = SnappedWidth();
      NH = H - (NT - T);
      break;
    case zoneBottomLeft:
      NL = SnappedLeft();
      NW = W - (NL - L);
      NH = SnappedHeight();
      break;
    case zoneBottomRight:
      NW = SnappedWidth();
      NH = SnappedHeight();
      break;
    case zoneTop:
      NT = SnappedTop();
      NH = H - (NT - T);
      break;
    case zoneLeft:
      NL = SnappedLeft();
      NW = W - (NL - L);
      break;
    case zoneBottom:
      NH = SnappedHeight();
      break;
    case zoneRight:
      NW = SnappedWidth();
      break;
    default:  // zoneMove, and any value out of range
      NL = SnappedLeft();
      NT = SnappedTop();
      break;
  }
  NW = std::max<I64>(NW, MinDragSize);
  NH = std::max<I64>(NH, MinDragSize);
  if (Guides && (MX.Found || MY.Found)) {
    // A guide runs along the matched line over both the selection and the line's
    // controls; one that the minimum size pushed off its line is not shown.
    const I64 SL = NL + LeadMargin, ST = NT + LeadMargin;
    const I64 SR = NL + NW - TrailMargin, SB = NT + NH - TrailMargin;
    const auto Add = [Guides](const TSnapIndex::TMatch& M, bool Vertical, I64 Lead, I64 Trail, bool Last, I64 Lo,
                              I64 Hi) {
      const I64 Edge = M.Line.Value;
      const I64 Offset = Last ? Trail - Edge : Lead + (Trail - Lead) / 2 - Edge;
      const bool OnLine = M.Feature == 0 && !Last ? Lead == Edge : Offset == 0;
      if (!OnLine) return;
      // A right or bottom edge lies just beyond the last pixel: the line is drawn on it.
      Guides->push_back({Vertical, Last ? Edge - 1 : Edge, std::min(Lo, M.Line.Lo), std::max(Hi, M.Line.Hi)});
    };
    const auto LastOf = [Move](const TSnapIndex::TMatch& M, bool TrailMatch) {
      return Move ? M.Feature == 2 : TrailMatch;
    };
    if (MX.Found) {
      const bool Last = LastOf(MX, TrailMatchX);
      if (Move && MX.Feature == 1) {
        if (SL + (SR - SL) / 2 == MX.Line.Value)
          Guides->push_back({true, MX.Line.Value, std::min(ST, MX.Line.Lo), std::max(SB, MX.Line.Hi)});
      } else {
        Add(MX, true, SL, SR, Last, ST, SB);
      }
    }
    if (MY.Found) {
      const bool Last = LastOf(MY, TrailMatchY);
      if (Move && MY.Feature == 1) {
        if (ST + (SB - ST) / 2 == MY.Line.Value)
          Guides->push_back({false, MY.Line.Value, std::min(SL, MY.Line.Lo), std::max(SR, MY.Line.Hi)});
      } else {
        Add(MY, false, ST, SB, Last, SL, SR);
      }
    }
  }
  return {ClampToInt(NL), ClampToInt(NT), ClampToInt(NW), ClampToInt(NH)};
}

const TSnapIndex& TStretchHandle::SnapTargets() const {
  if (FSnapIndexBuilt) return FSnapIndex;
  FSnapIndex.Clear();
  if (const tk::TWinControl* P = Parent()) {
    for (int I = 0; I < P->ControlCount(); ++I) {
      const TControl* C = P->Controls(I);
      if (!C->Visible() || tk::InheritsFrom<TStretchHandle>(C) || FAttachedIndex.contains(C)) continue;
      FSnapIndex.Add(C->BoundsRect());
    }
  }
  FSnapIndex.Finish();
  FSnapIndexBuilt = true;
  return FSnapIndex;
}

void TStretchHandle::SetSnapDistance(int Value) {
  if (Value < SnapDistanceMin || Value > SnapDistanceMax)
    throw ESnapRange("SnapDistance must lie between " + std::to_string(SnapDistanceMin) + " and " +
                     std::to_string(SnapDistanceMax) + ", not " + std::to_string(Value));
  FSnapDistance = Value;
}

TRect TStretchHandle::GhostScreenRect(const TControlBounds& B) const {
  // The ghost is inset to where the attached controls themselves will stand.
  const tk::TWinControl* P = Parent();
  const std::int64_t L = B.Left, T = B.Top;
  const TPoint A = P->ClientToScreen({ClampToInt(L + LeadMargin), ClampToInt(T + LeadMargin)});
  const TPoint Z =
      P->ClientToScreen({ClampToInt(L + B.Width - TrailMargin), ClampToInt(T + B.Height - TrailMargin)});
  return TRect{A.X, A.Y, Z.X, Z.Y};
}

void TStretchHandle::DrawGhostFrame(int X, int Y, bool DrawNew) {
  if (DrawNew && FGhostRect.IsZero()) {
    // The drag's first ghost: input that came in a burst may have left damage to
    // paint, and painted later it would land on the ghost.
    const std::weak_ptr<void> Alive = AliveToken();
    Update();
    if (Alive.expired()) return;
  }
  TScreenDC DC;
  tk::TWinControl* P = Parent();
  if (!FGhostRect.IsZero()) {
    if (P) tk::DrawFocusRect(DC.Get(), GhostScreenRect(FGhostRect));
    FGhostRect = {};
  }
  DrawGhostExtras(DC.Get());
  FGuideRects.clear();
  FReadoutShown = false;
  if (DrawNew) {
    // Without a parent there is nowhere to show it, and GhostRect must not claim one.
    if (P) {
      std::vector<TGuide> Guides;
      const TControlBounds R = ComputeDragBounds(X, Y, FSnapToControls ? &Guides : nullptr);
      const TRect Ghost = GhostScreenRect(R);
      tk::DrawFocusRect(DC.Get(), Ghost);
      FGhostRect = R;
      for (const TGuide& G : Guides) {
        // The part inside the ghost's span is the ghost's own edge: drawn twice it
        // would vanish.
        const TPoint O = P->ClientToScreen({0, 0});
        const std::int64_t At = G.At + (G.Vertical ? O.X : O.Y);
        const std::int64_t Lo = G.Lo + (G.Vertical ? O.Y : O.X), Hi = G.Hi + (G.Vertical ? O.Y : O.X);
        const std::int64_t InLo = G.Vertical ? Ghost.Top : Ghost.Left;
        const std::int64_t InHi = G.Vertical ? Ghost.Bottom : Ghost.Right;
        for (const auto& [A, B] : {std::pair{Lo, std::min(Hi, InLo)}, std::pair{std::max(Lo, InHi), Hi}}) {
          if (A >= B) continue;
          FGuideRects.push_back(G.Vertical ? RectFrom64(At, A, At + 1, B) : RectFrom64(A, At, B, At + 1));
        }
      }
      if (FShowBounds) RenderReadout(R);
      DrawGhostExtras(DC.Get());
    }
  } else {
    if (P) P->Repaint();
    Repaint();
  }
}

void TStretchHandle::DrawGhostExtras(tk::TCanvas* DC) const {
  for (const TRect& G : FGuideRects) tk::DrawFocusRect(DC, G);
  if (FReadoutShown) DC->XorImage(FReadoutAt.X, FReadoutAt.Y, FReadout);
}

// The readout is text on an inverted box: its image is white where the screen is to be
// inverted and dark where the letters leave it as it is, so drawing it twice restores
// every pixel.
void TStretchHandle::RenderReadout(const TControlBounds& B) {
  constexpr int Pad = 3;
  constexpr int Gap = 4;
  const std::int64_t SL = std::int64_t{B.Left} + LeadMargin, ST = std::int64_t{B.Top} + LeadMargin;
  const std::int64_t SW = std::int64_t{B.Width} - LeadMargin - TrailMargin;
  const std::int64_t SH = std::int64_t{B.Height} - LeadMargin - TrailMargin;
  const std::string Text = std::to_string(SL) + ", " + std::to_string(ST) + "   " + std::to_string(SW) +
                           " \xC3\x97 " + std::to_string(SH);
  tk::TCanvas Canvas;
  tk::TFont Font;
  Canvas.Font().Assign(Font);
  const int TW = Canvas.TextWidth(Text);
  const int TH = std::max(1, tk::GetTextMetrics(Font).Height);
  FReadout.Resize(TW + 2 * Pad, TH + 2 * Pad);
  for (int Y = 0; Y < FReadout.Height(); ++Y)
    std::fill(FReadout.Row(Y), FReadout.Row(Y) + FReadout.Width(), 0xFFFFFFu);
  Canvas.SetDeviceContext({&FReadout, {0, 0}, {FReadout.BoundsRect()}});
  Canvas.Brush().SetStyle(tk::TBrushStyle::bsClear);
  Canvas.Font().SetColor(tk::clBlack);
  Canvas.TextOut(Pad, Pad, Text);
  Canvas.ClearDeviceContext();
  // Below the ghost's left end, or above it where the screen ends; always on it.
  const TRect Ghost = GhostScreenRect(B);
  const TSurface& Screen = tk::WindowSystem().Screen();
  const TPoint Origin = tk::WindowSystem().ScreenOrigin();
  std::int64_t X = Ghost.Left, Y = std::int64_t{Ghost.Bottom} + Gap;
  if (Y + FReadout.Height() > std::int64_t{Origin.Y} + Screen.Height())
    Y = std::int64_t{Ghost.Top} - Gap - FReadout.Height();
  X = std::clamp<std::int64_t>(X, Origin.X, std::max<std::int64_t>(Origin.X, std::int64_t{Origin.X} + Screen.Width() - FReadout.Width()));
  Y = std::clamp<std::int64_t>(Y, Origin.Y, std::max<std::int64_t>(Origin.Y, std::int64_t{Origin.Y} + Screen.Height() - FReadout.Height()));
  FReadoutAt = {ClampToInt(X), ClampToInt(Y)};
  FReadoutShown = true;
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
  struct TStepScope {
    THandleObserver* Observer;
    explicit TStepScope(THandleObserver* O) : Observer(O) {
      if (Observer) Observer->BeginStep();
    }
    ~TStepScope() {
      if (Observer) Observer->EndStep();
    }
    TStepScope(const TStepScope&) = delete;
    TStepScope& operator=(const TStepScope&) = delete;
  };
  std::optional<TStepScope> Step(std::in_place, FObserver);
  if (tk::GetKeyState(tk::VK_CONTROL) < 0) {
    switch (Key) {
      case tk::VK_LEFT: KeyStep(-1, 0, 0, 0); break;
      case tk::VK_UP: KeyStep(0, -1, 0, 0); break;
      case tk::VK_RIGHT: KeyStep(1, 0, 0, 0); break;
      case tk::VK_DOWN: KeyStep(0, 1, 0, 0); break;
      default: break;
    }
  }
  if (Alive.expired()) return;
  if (tk::GetKeyState(tk::VK_SHIFT) < 0) {
    switch (Key) {
      case tk::VK_LEFT: KeyStep(0, 0, -1, 0); break;
      case tk::VK_UP: KeyStep(0, 0, 0, -1); break;
      case tk::VK_RIGHT: KeyStep(0, 0, 1, 0); break;
      case tk::VK_DOWN: KeyStep(0, 0, 0, 1); break;
      default: break;
    }
  }
  Step.reset();
  if (Alive.expired()) return;
  tk::TCustomControl::KeyDown(Key, Shift);
}

void TStretchHandle::ForwardMouseEvent(TForwardKind Kind, tk::TMouseButton Button,
                                       tk::TShiftState /*Shift*/, int X, int Y) {
  static constexpr tk::UINT Messages[2][3] = {
      {tk::WM_LBUTTONDOWN, tk::WM_RBUTTONDOWN, tk::WM_MBUTTONDOWN},
      {tk::WM_LBUTTONUP, tk::WM_RBUTTONUP, tk::WM_MBUTTONUP},
  };
  const auto ButtonIndex = static_cast<std::size_t>(Button);
  tk::TWinControl* P = Parent();
  if (!P || ButtonIndex > 2) return;
  const tk::UINT Msg = Messages[static_cast<std::size_t>(Kind)][ButtonIndex];
  const TPoint At{X, Y};
  // The key-state word is 0, whatever Shift says. The point also travels unpacked:
  // a sibling far out in the 32-bit range must not get a point cut to 16 bits.
  // List order is back to front, so the back-most of overlapping siblings wins. Labels
  // and shapes are skipped: the parent's own routing hands the press to them.
  for (int I = 0; I < P->ControlCount(); ++I) {
    TControl* C = P->Controls(I);
    auto* W = dynamic_cast<tk::TWinControl*>(C);
    if (!W || tk::InheritsFrom<TStretchHandle>(C) || !tk::PtInRect(C->BoundsRect(), At)) continue;
    tk::TMessage M = tk::MouseMessage(
        Msg, 0, {ClampToInt(std::int64_t{X} - C->Left()), ClampToInt(std::int64_t{Y} - C->Top())});
    tk::SendMessage(W->Handle(), M);
    return;
  }
  tk::TMessage M = tk::MouseMessage(Msg, 0, {X, Y});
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
          Color<TStretchHandle>("Color", &TStretchHandle::SetColor),
          Color<TStretchHandle>("SecondaryColor", &TStretchHandle::SetSecondaryColor),
          Bool<TStretchHandle>("Locked", &TStretchHandle::SetLocked),
          Int<TStretchHandle>("GridX", [](TStretchHandle& H, std::int64_t V) { H.SetGridX(ClampToInt(V)); }),
          Int<TStretchHandle>("GridY", [](TStretchHandle& H, std::int64_t V) { H.SetGridY(ClampToInt(V)); }),
          Bool<TStretchHandle>("SnapToGrid", &TStretchHandle::SetSnapToGrid),
          Bool<TStretchHandle>("SnapToControls", &TStretchHandle::SetSnapToControls),
          Int<TStretchHandle>("SnapDistance",
                              [](TStretchHandle& H, std::int64_t V) { H.SetSnapDistance(ClampToInt(V)); }),
          Bool<TStretchHandle>("ShowBounds", &TStretchHandle::SetShowBounds),
          Int<TStretchHandle>(
              "DragCursor", [](TStretchHandle& H, std::int64_t V) { H.SetDragCursor(static_cast<tk::TCursor>(V)); },
              Int16Min, Int16Max, tk::CursorSymbols()),
      });
}

}  // namespace handles
