// The stretch handle: a transparent windowed control that frames the sibling controls
// attached to it with grab squares and moves, resizes and restacks them.
//
// Sections:
//   Ranges and errors           GridValues, EBadChild, EGridRange, ESnapRange
//   Liveness                    TLiveControls, WithTokens
//   Observers                   THandleObserver: what the handle reports
//   TStretchHandle              the attached set, arranging, observers, a drag begun
//                               from code, bounds, grid and snapping, the drag's views
//   The drag's life             the timeline table, event by event (TDrag)
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "toolkit/window/Controls.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/gfx/Graphics.h"
#include "handles/Fwd.h"
#include "handles/geometry/HandleGeometry.h"
#include "handles/handle/HandleGhost.h"
#include "handles/geometry/SnapIndex.h"
#include "toolkit/core/Colors.h"
#include "toolkit/core/Input.h"
#include "toolkit/core/Messages.h"
#include "toolkit/core/Object.h"

namespace handles {

// Grid steps: the whole numbers 1 to 32, held in one unsigned byte.
using GridValues = std::uint8_t;
constexpr int GridValuesMin = 1;
constexpr int GridValuesMax = 32;

// Raised when a form is passed to AttachControl.
class EBadChild : public tk::Exception {
 public:
  using tk::Exception::Exception;
};

// Raised when a grid step outside GridValuesMin..GridValuesMax is written; a step of 0
// would make SnapX/SnapY divide by zero, and larger ones do not fit GridValues.
class EGridRange : public tk::Exception {
 public:
  using tk::Exception::Exception;
};

// Raised when a snap distance outside SnapDistanceMin..SnapDistanceMax is written.
class ESnapRange : public tk::Exception {
 public:
  using tk::Exception::Exception;
};
// Raised when a coarse target size outside 0..TStretchHandle::CoarseTargetMax is written.
class ETargetRange : public tk::Exception {
 public:
  using tk::Exception::Exception;
};
constexpr int SnapDistanceMin = 1;
constexpr int SnapDistanceMax = 32;
constexpr int DefaultSnapDistance = 5;

// Press or release, for passing a mouse button event on to whatever lies beneath.
enum class TForwardKind : std::uint8_t { fkPress = 0, fkRelease = 1 };

class TStretchHandle;

// A control with the token that says it is still alive: what code that calls out
// (focus changes, a control's SetBounds) keeps of a list, to touch only what survived.
using TLiveControl = std::pair<tk::TControl*, tk::TAliveToken>;
using TLiveControls = std::vector<TLiveControl>;
TLiveControls WithTokens(const std::vector<tk::TControl*>& Controls);

// One attached control's bounds before and after a change made through the handle.
struct TBoundsChange {
  tk::TControl* Control = nullptr;
  TControlBounds Before;
  TControlBounds After;
};

// Told of every change the handle makes to the layout, right after it is made, so an
// edit history can record it and a program can follow it. A handle without observers
// pays nothing for this.
// Changes reported between BeginStep and EndStep come from one user action (a key that
// both moves and resizes) and belong together.
class THandleObserver {
 public:
  virtual ~THandleObserver() = default;
  virtual void BeginStep() {}
  virtual void EndStep() {}
  // The attached controls whose bounds changed, in attached order.
  virtual void BoundsChanged(TStretchHandle& Sender, const std::vector<TBoundsChange>& Changes) = 0;
  // Moved (the attached set) was restacked within Parent; Before and After are
  // Parent's children from back to front.
  virtual void OrderChanged(TStretchHandle& Sender, tk::TWinControl& Parent, const std::vector<tk::TControl*>& Moved,
                            const std::vector<tk::TControl*>& Before, const std::vector<tk::TControl*>& After) = 0;
  // GridX or GridY took a new value: what shows the grid shows it again.
  virtual void GridChanged(TStretchHandle& /*Sender*/) {}
  // A drop moved the attached controls from OldParent into NewParent: Moved gives each
  // with its bounds in the old parent and in the new one, back to front as they stood;
  // OldOrder is OldParent's children before (back to front), NewOrder NewParent's
  // after. Only controls still alive are listed. Nothing by default.
  virtual void ParentChanged(TStretchHandle& /*Sender*/, tk::TWinControl& /*OldParent*/,
                             tk::TWinControl& /*NewParent*/, const std::vector<TBoundsChange>& /*Moved*/,
                             const std::vector<tk::TControl*>& /*OldOrder*/,
                             const std::vector<tk::TControl*>& /*NewOrder*/) {}
};

class TStretchHandle : public tk::TCustomControl, private tk::TBoundsListener {
 public:
  explicit TStretchHandle(tk::TComponent* AOwner);
  ~TStretchHandle() override;

  // Adds AControl to the selection; a control of another parent starts a new one.
  // Throws EBadChild for a form; ignores none, members, stretch handles (itself
  // included) and controls without a parent.
  void AttachControl(tk::TControl* AControl);
  void DetachAll();
  void BringAttachedToFront();
  void SendAttachedToBack();
  bool HasAttached() const { return !FAttachedControls.empty(); }
  // A new selection of every control whose parent is AParent, except stretch handles:
  // first those that AParent's form owns, in creation order, then any others in
  // stacking order. Like DetachAll followed by AttachControl of each.
  void SelectAll(tk::TWinControl* AParent);
  // Ends a drag in progress as if it had never started: the ghost goes and nothing
  // moves. The handle keeps the pointer captured until the left release, which it
  // swallows, so nothing beneath hears a release without its press. False when no drag
  // was in progress.
  bool CancelDrag();

  // Arranging the attached controls (HandleArrange.h gives each command's rule). A
  // command is one step for the observer; the selection stays and the handle frames
  // it again; the grid does not apply. CanArrange is false, and Arrange does nothing,
  // while Locked, without a parent, or with fewer attached controls than the command
  // needs. During a drag Arrange only cancels the drag.
  bool CanArrange(TArrangeCommand Command) const;
  void Arrange(TArrangeCommand Command);

  // Told of each change made through the handle, in the order they were added; none
  // by default. An observer must remove itself before it is destroyed. Adding one
  // twice adds it once. During a notification an observer may remove itself or
  // another, or destroy the handle: one removed meanwhile hears nothing more, one
  // added meanwhile hears from the next change on.
  void AddObserver(THandleObserver* Value);
  void RemoveObserver(THandleObserver* Value);
  bool HasObserver(const THandleObserver* Value) const;
  const std::vector<THandleObserver*>& Observers() const { return FObservers; }

  // Driving a drag from code that routes the pointer itself (design mode's input
  // filter), in the parent's client coordinates, as the drag timeline below has it.
  // BeginDragAt is a left press on a member at P: a drag starts there in Zone (by
  // default the zone the last hover picked, see DragZone), or the drag in progress
  // takes P as its origin; the handle holds the pointer (the capture) until the
  // release, as after a press. False, and nothing changes, while Locked or without a
  // parent or members. PointerMovedTo is a move of the pointer with Shift (the buttons
  // and keys held); PointerReleasedAt a release of the left button.
  bool BeginDragAt(tk::TPoint P, std::optional<TDragZone> Zone = std::nullopt);
  void PointerMovedTo(tk::TPoint P, tk::TShiftState Shift);
  void PointerReleasedAt(tk::TPoint P, tk::TShiftState Shift);

  // Every change of the handle's bounds passes here and is carried over to the attached
  // controls, unless Locked.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // The handle moves between parents it does not own; it watches the one it is in, so
  // a parent being destroyed lets it go instead of taking it along.
  void SetParent(tk::TWinControl* AParent) override;

  int SnapX(int Value) const;
  int SnapY(int Value) const;

  // True when P (parent client coordinates) lies on an attached control's frame.
  bool IsOverAttached(const tk::TPoint& P) const;

  // Published properties. These Color accessors deliberately hide the control's own:
  // the handle never fills its background, the colours are the grab squares'.
  tk::TColor Color() const { return FColor; }
  void SetColor(tk::TColor Value);
  tk::TColor SecondaryColor() const { return FSecondaryColor; }
  void SetSecondaryColor(tk::TColor Value);
  bool Locked() const { return FLocked; }
  void SetLocked(bool Value) { FLocked = Value; }
  GridValues GridX() const { return FGridX; }
  void SetGridX(int Value);
  GridValues GridY() const { return FGridY; }
  void SetGridY(int Value);
  bool SnapToGrid() const { return FGridX > 1 || FGridY > 1; }
  void SetSnapToGrid(bool Value);
  // Snapping to other controls: a move compares the selection's left edge, centre and
  // right edge (the union of the attached controls, moved by the pointer's travel
  // without the grid) with the left edges, centres and right edges of the other visible
  // controls of the same parent, and the top, middle and bottom alike. The nearest pair
  // within SnapDistance places the selection exactly there on that axis instead of the
  // grid; ties go to the earlier feature of the selection (left, centre, right; top,
  // middle, bottom), then to the lower value. A resize snaps only the edges that move.
  // A centre is the left edge plus half the width, rounded down. Off by default.
  bool SnapToControls() const { return FSnapToControls; }
  void SetSnapToControls(bool Value) { FSnapToControls = Value; }
  int SnapDistance() const { return FSnapDistance; }
  // Throws ESnapRange outside SnapDistanceMin..SnapDistanceMax.
  void SetSnapDistance(int Value);
  // While dragging, a small label beside the ghost shows the would-be Left, Top and
  // Width x Height of the attached control (of the union when several). Off by default.
  bool ShowBounds() const { return FShowBounds; }
  void SetShowBounds(bool Value) { FShowBounds = Value; }
  // While dragging, the attached controls are held inside the parent's client area: a
  // move stops at its edges (a selection larger than the area lines up with its left
  // or top edge, where an applied arrangement would put it), a resize stops the edges
  // it moves there. The ghost shows the held place. Off by default.
  bool ClampToParent() const { return FClampToParent; }
  void SetClampToParent(bool Value) { FClampToParent = Value; }
  // Another container that takes the attached controls when the move drag in progress
  // is released (a control whose style has csAcceptsControls, in the same top-level
  // window). While it is set the ghost shows the controls where the pointer puts them
  // in it: the grid counted from its client origin, no snapping to other controls, and
  // held inside it under ClampToParent. The release makes them its children there, in
  // front of its other children and in their own stacking order, as one step for the
  // observer (ParentChanged), and the handle frames them in it. False, and none set,
  // without a move drag, or for the parent itself, an attached control or a control
  // inside one, or a control that takes no children. Ends with the drag; a target
  // destroyed meanwhile counts as none.
  tk::TWinControl* DropTarget() const;
  bool SetDropTarget(tk::TWinControl* Value);

  // The side, in the input's own pixels, of the area around each grab square that a
  // finger hits while the last pointer was one (24 is the least target size that
  // accessibility guidance asks for). The squares are drawn as before, and the mouse
  // and the pen hit only what they hit without it. 0, the default, gives a finger the
  // mouse's targets. Throws ETargetRange below 0 or above CoarseTargetMax.
  static constexpr int CoarseTargetMax = 256;
  int CoarseTargetSize() const { return FCoarseTargetSize; }
  void SetCoarseTargetSize(int Value);
  std::optional<std::int64_t> CoarseTargetDistance(tk::TPoint Local) const override;

  // Read-only views of the drag state and the attached set. With no drag in progress:
  // the origin of the last drag ((0, 0) before the first), the zone the next drag takes
  // (the last hover's, zoneMove after an attach), not dragging, no ghost.
  const tk::TPoint& DragOrigin() const { return FDrag ? FDrag->Origin : FLastDragOrigin; }
  TDragZone DragZone() const { return Dragging() ? FDrag->Zone : FHoverZone; }
  bool Dragging() const { return FDrag && !FDrag->Cancelled; }
  // A drag was cancelled and its release, which will be swallowed, has not come yet.
  bool DragCancelled() const { return FDrag && FDrag->Cancelled; }
  // The handle bounds the ghost shows, in the parent's client coordinates (the drop
  // target's while one is set).
  const TControlBounds& GhostRect() const { return FDrag ? FDrag->Ghost.Bounds() : NoGhost; }
  // What the drag in progress shows on the screen; none without a drag.
  const THandleGhost* Ghost() const { return FDrag ? &FDrag->Ghost : nullptr; }
  const std::vector<tk::TControl*>& AttachedControls() const { return FAttachedControls; }

  void WndProc(tk::TMessage& Message) override;

 protected:
  void CreateParams(tk::TCreateParams& Params) override;
  void Paint() override;
  void MouseDown(tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y) override;
  void MouseMove(tk::TShiftState Shift, int X, int Y) override;
  void MouseUp(tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y) override;
  // What a move and a left release of the pointer at client point (X, Y) do to the
  // drag, whichever way they arrive.
  void TrackPointer(tk::TShiftState Shift, int X, int Y);
  // Kept: the release belongs to a press kept here, so it is not passed on either.
  void ReleasePointer(tk::TShiftState Shift, int X, int Y, bool Kept = false);
  void KeyDown(std::uint16_t& Key, tk::TShiftState Shift) override;
  void Notification(tk::TComponent* AComponent, tk::TOperation Operation) override;
  void VisibleChanged() override;

  // The handle bounds that a drag from DragOrigin to (X, Y) in DragZone produces.
  TControlBounds ComputeDragBounds(int X, int Y) const;
  // The same, with the snaps to other controls in effect (parent client coordinates:
  // a guide's column or row and the span it covers).
  using TGuide = geometry::TGuide;
  TControlBounds ComputeDragBounds(int X, int Y, std::vector<TGuide>* Guides) const;
  // The handle bounds, in Target's client coordinates, that a move drag to (X, Y)
  // dropped into Target produces.
  TControlBounds ComputeDropBounds(const tk::TWinControl& Target, int X, int Y) const;
  // Shows the ghost for the pointer at (X, Y) in place of the one shown.
  void DrawGhostFrame(int X, int Y);
  // Re-sends a press or release at parent point (X, Y) to the windowed sibling under
  // it, or to the parent, with Shift: the state seen for the original event.
  void ForwardMouseEvent(TForwardKind Kind, tk::TMouseButton Button, tk::TShiftState Shift, int X,
                         int Y);

 private:
  struct TZoneHit {
    TDragZone Zone = zoneMove;
    tk::TCursor Cursor = tk::crDefault;
  };
  TZoneHit ZoneAt(int X, int Y) const;
  // The zone a finger at (X, Y) takes from the enlarged areas, if any holds it.
  std::optional<geometry::TCoarseZone> CoarseZone(int X, int Y) const;
  void ClampPointer(int& X, int& Y) const;
  // The drag's result held inside the parent when ClampToParent says so.
  TControlBounds HeldInside(const TControlBounds& B, TDragZone Zone, const tk::TWinControl* Area) const;
  // The release of a move drag over its drop target: the attached controls become
  // Target's children where the ghost showed them.
  void DropInto(tk::TWinControl& Target, int X, int Y);
  // Ends a drag that can no longer finish, moving nothing and taking its ghost off
  // the screen.
  void AbandonDrag();
  // One keyboard step; refused when it would shrink a control below zero.
  void KeyStep(int DLeft, int DTop, int DWidth, int DHeight);
  // Encloses the attached set again without moving it (after a member went away, or
  // code other than ours moved one).
  void FitToAttached();
  // A member moved or resized by code other than ours: the frame and its squares
  // follow it.
  void ControlBoundsChanged(tk::TControl& Sender, const tk::TRect& OldBounds) override;
  // Frames the attached set with handle bounds B without carrying anything over. A
  // drag in progress keeps its origin on the same point under the pointer and gathers
  // the other controls' lines afresh, as the set they are taken from has changed.
  void Reframe(const TControlBounds& B);
  static GridValues CheckedGrid(const char* AName, int Value);
  void SetGrid(GridValues X, GridValues Y);
  // The other controls' lines, built on the first snapping move of a drag.
  const TSnapIndex& SnapTargets() const;
  // The attached controls' bounds, ready to report once a change is made; empty when
  // nobody observes.
  std::vector<TBoundsChange> BoundsBeforeChange() const;
  void ReportBounds(std::vector<TBoundsChange>& Changes);
  std::vector<tk::TControl*> OrderBeforeChange() const;
  void ReportOrder(std::vector<tk::TControl*> Before);
  // Bring to front and Send to back: each member moved by Move (its BringToFront or
  // SendToBack), the order reported, then the handle in front of them again.
  void RestackAttached(void (tk::TControl::*Move)());
  // Calls Tell for each observer registered now that is still registered when its turn
  // comes; stops when an observer's code destroyed the handle.
  template <class F>
  void NotifyObservers(F&& Tell);
  // One user action's changes for the observers, between BeginStep and EndStep. The end
  // is told only to those that heard the beginning and are still registered, and only
  // if this handle is still there: a member's own code may have destroyed the form, and
  // the observers with it.
  class TStepScope {
   public:
    explicit TStepScope(TStretchHandle& H);
    ~TStepScope();
    TStepScope(const TStepScope&) = delete;
    TStepScope& operator=(const TStepScope&) = delete;

   private:
    TStretchHandle& FHandle;
    std::weak_ptr<void> FAlive;
    std::vector<THandleObserver*> FBegun;
  };
  // While the handle carries a change over to its members, their bounds listeners'
  // calls are its own doing: it frames the result itself afterwards.
  class TCarryScope {
   public:
    explicit TCarryScope(TStretchHandle& H) : FHandle(H), FAlive(H.AliveToken()), FWas(H.FCarrying) {
      H.FCarrying = true;
    }
    ~TCarryScope() {
      if (!FAlive.expired()) FHandle.FCarrying = FWas;
    }
    TCarryScope(const TCarryScope&) = delete;
    TCarryScope& operator=(const TCarryScope&) = delete;

   private:
    TStretchHandle& FHandle;
    std::weak_ptr<void> FAlive;
    bool FWas;
  };
  bool FCarrying = false;

  // The drag's life, event by event (handle client coordinates; "member" is an attached
  // control's frame, or for a finger a grab square's enlarged area). A drag is one
  // value, FDrag: present from its start until it ends, absent otherwise. It owns its
  // ghost (THandleGhost), so however it ends (a cancel takes it off at once) the ghost
  // leaves the screen with it. tests/drag_timeline_test.cpp reaches each row's state
  // through input and checks it.
  //
  //   event                         before      after         what else happens
  //   left press on a member,       none or     drag: origin  zone from the last hover;
  //     not Locked                  drag        = the point   a drag's ghost stays; the
  //                                                           press is kept (not passed on)
  //   left press on a member,       none        none          kept: OnMouseDown only; the
  //     Locked                                                capture the press took stays
  //   press of another button on    any         unchanged     kept: OnMouseDown only
  //     a member
  //   press elsewhere (any button)  none or     unchanged     passed on beneath (which
  //                                 drag                      may attach anew or detach)
  //   press, not the left button,   cancelled   cancelled     as the row above
  //     elsewhere
  //   left press                    cancelled   none          its release was lost; then
  //                                                           as the rows above
  //   move, left held, not Locked   none        drag: origin  no ghost yet, no zone test
  //     (the press came elsewhere)              = the point
  //   move, left held, Locked       none        none          zone test, cursor crNoDrop
  //   move, left held               drag        drag          pointer held in the parent,
  //                                                           cursor, ghost = new bounds
  //   move, left held               cancelled   cancelled     zone test, cursor
  //   move, left up                 none        none          zone test, cursor, capture
  //                                                           let go
  //   move, left up                 cancelled   none          as the row above
  //   move, left up (the focus was  drag        drag          capture let go, cursor,
  //     lost with the button down)                            the ghost follows
  //   left release                  drag        none          bounds applied if the
  //                                                           pointer moved, ghost off,
  //                                                           damage painted once,
  //                                                           focus, capture let go
  //   left release                  cancelled   none          swallowed: nothing moves or
  //                                                           hears of it; capture let go
  //   release of a kept press       none or     unchanged     kept: OnMouseUp only (a
  //     (not ending a drag)         drag                      move with its button up
  //                                                           forgets a kept press)
  //   any other release             none or     unchanged     passed on beneath
  //     (its press passed on, or    drag
  //     it came elsewhere)
  //   focus lost (the window's)     drag        drag          the capture goes; the next
  //                                                           left release on us ends it
  //   cancel (CancelDrag, Escape)   drag        cancelled     ghost off, cursor default;
  //                                                           the capture is kept, so the
  //                                                           release comes here
  //   attach of a control of the    drag        drag          re-framed: the origin moves
  //     same parent, or a member                              with the frame, the other
  //     lost                                                  controls' lines gathered
  //                                                           again; attaching makes it
  //                                                           a move
  //   attach of a control of        drag or     none          a new selection: ghost off,
  //     another parent              cancelled                 nothing moves; the handle
  //                                                           takes the capture
  //   hide                          drag or     none          ghost off, nothing moves
  //                                 cancelled
  //   detach (DetachAll, the last   drag or     none          as hide
  //     member or the parent gone)  cancelled
  //   destruction                   drag or     -             ghost off
  //                                 cancelled
  struct TDrag {
    TDrag(tk::TPoint AOrigin, TDragZone AZone) : Origin(AOrigin), Zone(AZone) {}
    tk::TPoint Origin;
    TDragZone Zone;
    // Cancelled while the button is still down: the release is swallowed, no new drag
    // starts until it comes, and the views say no drag is in progress.
    bool Cancelled = false;
    // The container the release drops the selection into (SetDropTarget); alive only
    // while the token is.
    tk::TWinControl* DropTarget = nullptr;
    std::weak_ptr<void> DropTargetAlive;
    // The other controls' lines, gathered on the drag's first snapping move.
    mutable TSnapIndex Targets;
    mutable bool TargetsBuilt = false;
    // Last, so it leaves the screen first when the drag ends.
    THandleGhost Ghost;
  };
  std::optional<TDrag> FDrag;
  TDragZone FHoverZone = zoneMove;
  tk::TPoint FLastDragOrigin;
  // The buttons (bit 1 << button) whose press landed on a member and stayed here: their
  // release stays here too, so nothing beneath hears a release without its press.
  std::uint8_t FKeptPresses = 0;
  static constexpr TControlBounds NoGhost{};
  // Starts a drag at Origin in the zone the last hover picked, or sets the origin of the
  // drag in progress afresh.
  void BeginDrag(tk::TPoint Origin);
  // The drag is over: the views fall back to their idle answers.
  void EndDrag();
  // The handle listed among the live ones from before its constructor's body to after
  // its destructor's (the span in which it is a TStretchHandle): IsStretchHandle.
  class TListed {
   public:
    explicit TListed(const TStretchHandle* Handle);
    ~TListed();
    TListed(const TListed&) = delete;
    TListed& operator=(const TListed&) = delete;

   private:
    const tk::TControl* FHandle;
  } FListed{this};
  std::vector<THandleObserver*> FObservers;
  bool FSnapToControls = false;
  int FSnapDistance = DefaultSnapDistance;
  int FCoarseTargetSize = 0;
  bool FShowBounds = false;
  bool FClampToParent = false;
  // Lines for a snap when no drag is in progress (ComputeDragBounds called from code).
  mutable TSnapIndex FIdleSnapIndex;
  bool FLocked = false;
  tk::TColor FColor = 0;
  tk::TColor FSecondaryColor = 0;
  GridValues FGridX = 0;
  GridValues FGridY = 0;
  std::vector<tk::TControl*> FAttachedControls;
  // Membership of the set at a glance: attaching thousands of controls stays linear.
  std::unordered_set<const tk::TComponent*> FAttachedIndex;
};

// Whether C is a stretch handle, of this class or one derived from it: what the
// handle, its history and the editor ask of every control they walk, to leave handles
// out. A lookup among the live handles, where a dynamic_cast would compare type names
// class by class for every control that is none.
bool IsStretchHandle(const tk::TControl* C);

// Makes TStretchHandle and its published properties known to the layout reader.
void RegisterHandlesClasses();

}  // namespace handles
