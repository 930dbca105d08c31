// The editing rules, each held once, for any program that edits a form's layout with a
// stretch handle: the demo's form and design mode (TLayoutEditor) are both configured
// on one of these. It holds the handle and its history and knows nothing of how input
// arrives: its owner routes presses, moves, releases and keys to its verbs.
//
//   selecting     Pick (Shift adds; a control of another parent starts anew), Clear,
//                 SelectAll in a container in one order, Selectable, NextOf
//   the band      BeginBand, TrackBand, FinishBand, CancelBand over an inverted figure
//   keys          EditorKey: the editor's keys, a key during a band only ending it
//   commands      the arrange items' enabling and dispatch, the two toggles
//   history       a change made by other code recorded from a snapshot as one step
//   events        layout changed, selection changed, to any number of listeners
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "handles/geometry/HandleArrange.h"
#include "handles/handle/HandleHistory.h"
#include "handles/handle/Handles.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/window/Fwd.h"

namespace tk {
class TMenuItem;
}  // namespace tk

namespace handles {

class TEditController : private THandleObserver {
 public:
  // Handle: the one to edit with (the demo's, named in its layout); none makes one
  // owned by HandleOwner. The history is a component of HistoryOwner (design mode lists
  // it among its parts), or with none the controller's alone (the demo's layout keeps
  // exactly its components). Either may be destroyed from outside: the controller then
  // goes on without it.
  explicit TEditController(tk::TComponent* HandleOwner, TStretchHandle* AHandle = nullptr,
                           tk::TComponent* HistoryOwner = nullptr);
  ~TEditController() override;
  TEditController(const TEditController&) = delete;
  TEditController& operator=(const TEditController&) = delete;

  TStretchHandle* Handle() const { return FHandleAlive.expired() ? nullptr : FHandle; }
  THandleHistory* History() const { return FHistoryAlive.expired() ? nullptr : FHistory; }

  // ---- selecting
  // A new selection of Control (Add: added to the selection). With UnlockOnNewSelection
  // a new selection also unlocks the handle. Nothing for none.
  void Pick(tk::TControl* Control, bool Add);
  void Clear();
  bool UnlockOnNewSelection() const { return FUnlockOnNew; }
  void SetUnlockOnNewSelection(bool Value) { FUnlockOnNew = Value; }
  // Clearing hands the handle's focus to nobody first, so the window system does not
  // pass it to the next tab stop (a field whose handlers would run mid-edit).
  bool FocusToNobodyOnClear() const { return FFocusToNobody; }
  void SetFocusToNobodyOnClear(bool Value) { FFocusToNobody = Value; }
  // Those of Picked still alive and still in Container, attached (Container none: in
  // any parent).
  void AttachLive(const TLiveControls& Picked, const tk::TWinControl* Container);
  // The children of Container that can be selected, in the one order every "all" uses:
  // first those the form owns in creation order, then any others in stacking order;
  // never a stretch handle, nor one Skip refuses.
  std::vector<tk::TControl*> Selectable(const tk::TWinControl& Container,
                                        const std::function<bool(const tk::TControl*)>& Skip = {}) const;
  // A new selection of every selectable child of Container.
  void SelectAll(tk::TWinControl& Container, const std::function<bool(const tk::TControl*)>& Skip = {});
  // The visible selectable child of Parent after From (Backward: before it) in tab
  // order, then the controls without one as created, wrapping around; From none or
  // not among them: the first (the last). None when Parent has none.
  tk::TControl* NextOf(const tk::TWinControl& Parent, const tk::TControl* From, bool Backward,
                       const std::function<bool(const tk::TControl*)>& Skip = {}) const;

  // ---- the band
  // How the outline is drawn: dotted (an inverted focus rectangle, an inverted figure
  // of the window system, taken off before a paint and put back after) or the
  // container's canvas pen in an inverting mode (drawn on the container as its own
  // drawing; a paint under it paints over it).
  enum class TBandLook : std::uint8_t { blDotted, blPen };
  void SetBandLook(TBandLook Value) { FLook = Value; }
  // Starts a band at Origin (Container's client coordinates) for Button; Add keeps the
  // selection when it finishes.
  void BeginBand(tk::TWinControl& Container, tk::TPoint Origin, tk::TMouseButton Button, bool Add);
  bool Banding() const { return FBand.has_value(); }
  tk::TWinControl* BandContainer() const;
  tk::TMouseButton BandButton() const { return FBand ? FBand->Button : tk::TMouseButton::mbLeft; }
  // The far corner moved to End (container client coordinates).
  void TrackBand(tk::TPoint End);
  // Ends the band at End and selects those of Candidates whose own rectangle (in its
  // parent's coordinates, compared as it is) lies wholly inside it, edges included;
  // with Within, only those still its children when their turn comes.
  void FinishBand(tk::TPoint End, const std::vector<tk::TControl*>& Candidates,
                  const tk::TWinControl* Within = nullptr);
  // Takes the outline off and ends the band; nothing is selected.
  void CancelBand();
  // The outline's place on the screen; empty without a band.
  tk::TRect BandRect() const;

  // ---- keys
  // The editor's keys (IsEditorKey) against the selection in Container: during a band
  // any of them only ends it. True when the key was used (the caller keeps it from the
  // focused control).
  bool EditorKey(std::uint16_t Key, tk::TShiftState Shift, tk::TWinControl& Container);

  // ---- commands
  // The item of each command, none for a command without one.
  using TItemOf = std::function<tk::TMenuItem*(TArrangeCommand)>;
  // Each arrange item enabled as the selection allows now.
  void EnableArrangeItems(const TItemOf& ItemOf) const;
  // Runs the command whose item Sender is; false when it is none of them.
  bool RunArrangeItem(const tk::TObject* Sender, const TItemOf& ItemOf);
  void Arrange(TArrangeCommand Command);
  void Restack(bool ToFront);
  // The toggles: the option flipped and its item checked to match (item may be none).
  void ToggleSnapToControls(tk::TMenuItem* Item);
  void ToggleShowBounds(tk::TMenuItem* Item);
  void CheckToggles(tk::TMenuItem* SnapItem, tk::TMenuItem* ShowBoundsItem) const;

  // ---- a change made by other code
  // One step of the history: Moves (controls taken to other parents, as the handle
  // reports a drop), then what else changed since Before (bounds, stacking order).
  // True when anything was recorded.
  struct TParentMove {
    tk::TWinControl* From;
    tk::TWinControl* To;
    std::vector<TBoundsChange> Moved;
    std::vector<tk::TControl*> OldOrder;
    std::vector<tk::TControl*> NewOrder;
  };
  bool RecordChange(const THandleHistory::TSnapshot& Before, const std::vector<TParentMove>& Moves = {});
  // The layout changed without the handle (undo, redo, a load): listeners hear of it
  // at the next Settle.
  void NoteLayoutChanged() { FLayoutChanged = true; }

  // ---- events
  // Raised by Settle, once a change is complete (never inside one of the handle's
  // steps): the layout changed, the selection changed. A listener may remove itself
  // or end the controller's owner.
  using TListener = std::function<void()>;
  int AddLayoutListener(TListener Listener);
  int AddSelectionListener(TListener Listener);
  void RemoveListener(int Id);
  // Raises the events owed; false when a listener ended the controller.
  bool Settle();
  // What Settle compares the selection with from now on.
  void ForgetSelection();

 private:
  void BeginStep() override;
  void EndStep() override;
  void BoundsChanged(TStretchHandle& Sender, const std::vector<TBoundsChange>& Changes) override;
  void OrderChanged(TStretchHandle& Sender, tk::TWinControl& Parent, const std::vector<tk::TControl*>& Moved,
                    const std::vector<tk::TControl*>& Before, const std::vector<tk::TControl*>& After) override;
  void ParentChanged(TStretchHandle& Sender, tk::TWinControl& OldParent, tk::TWinControl& NewParent,
                     const std::vector<TBoundsChange>& Moved, const std::vector<tk::TControl*>& OldOrder,
                     const std::vector<tk::TControl*>& NewOrder) override;
  bool Raise(std::vector<std::pair<int, TListener>>& List);
  // Tells a listening screen reader what changed of the selection since it last heard:
  // the new selection with its bounds, or the selection's new bounds. Nothing without one.
  void Speak();
  // Held by each verb: the outermost one speaks when it is done, once.
  class TSpeakAfter {
   public:
    explicit TSpeakAfter(TEditController& Owner);
    ~TSpeakAfter();
    TSpeakAfter(const TSpeakAfter&) = delete;
    TSpeakAfter& operator=(const TSpeakAfter&) = delete;

   private:
    TEditController& FOwner;
    std::weak_ptr<void> FAlive;
  };

  class TBandOutline;
  struct TBand {
    tk::TWinControl* Container = nullptr;
    std::weak_ptr<void> ContainerAlive;
    tk::TPoint Origin;
    tk::TPoint End;
    tk::TMouseButton Button = tk::TMouseButton::mbLeft;
    bool Add = false;
  };

  std::shared_ptr<char> FAlive = std::make_shared<char>();
  TStretchHandle* FHandle = nullptr;
  std::weak_ptr<void> FHandleAlive;
  THandleHistory* FHistory = nullptr;
  std::weak_ptr<void> FHistoryAlive;
  bool FHistoryOwned = true;
  bool FUnlockOnNew = false;
  bool FFocusToNobody = false;
  TBandLook FLook = TBandLook::blDotted;
  std::optional<TBand> FBand;
  std::unique_ptr<TBandOutline> FOutline;
  int FStepDepth = 0;
  bool FLayoutChanged = false;
  std::vector<tk::TControl*> FLastSelection;
  int FNextListener = 1;
  std::vector<std::pair<int, TListener>> FLayoutListeners;
  std::vector<std::pair<int, TListener>> FSelectionListeners;
  int FVerbDepth = 0;
  // The selection as last told, by address and bounds.
  std::vector<std::pair<const tk::TControl*, tk::TRect>> FSpoken;
};

}  // namespace handles
