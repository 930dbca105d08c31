// The edit history of a stretch handle: records each change the handle makes to the
// layout (bounds, stacking order) and plays it back and forth as undo and redo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/core/Component.h"
#include "handles/handle/Handles.h"

namespace handles {

class THandleHistory : public tk::TComponent, public THandleObserver {
 public:
  static constexpr std::size_t DefaultMaxSteps = 1000;

  explicit THandleHistory(tk::TComponent* AOwner);
  ~THandleHistory() override;

  // The handle whose changes are recorded; none stops recording. Setting another
  // handle clears the history.
  TStretchHandle* Handle() const { return FHandle; }
  void SetHandle(TStretchHandle* Value);

  // Undo puts the controls of the last step back as they were, Redo does the step
  // again; either leaves those controls selected, framed by the handle as after
  // AttachControl. Both do nothing while the handle is locked; during a drag they
  // only cancel the drag. A control destroyed since the step, or moved to another
  // parent, is left out of it; a step left with no control is dropped. A drop into
  // another container is played back by moving its controls between the two parents,
  // back into their places among the other children; it is dropped once the parent it
  // would move them into is gone or lies inside them. True when a step was applied.
  bool Undo();
  bool Redo();
  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  std::size_t UndoCount() const { return FUndo.size(); }
  std::size_t RedoCount() const { return FRedo.size(); }
  void Clear();

  // The bounds and stacking order of every control under a parent, taken before code
  // other than the handle changes them (the built-in arrangement put back, a saved one
  // applied), so that RecordChange can keep the change as one step.
  class TSnapshot {
    friend class THandleHistory;
    struct TPlaced {
      tk::TControl* Control;
      std::weak_ptr<void> Alive;
      tk::TWinControl* Parent;
      TControlBounds Bounds;
    };
    struct TStack {
      tk::TWinControl* Parent;
      std::weak_ptr<void> Alive;
      TLiveControls Order;  // back to front
    };
    std::vector<TPlaced> Controls;
    std::vector<TStack> Stacks;
  };
  static TSnapshot Snapshot(tk::TWinControl& Root);
  // Records what changed under the snapshot's root since it was taken (bounds of
  // controls still in the same parent, the order of each parent's children) as one
  // step (or as part of the step open, when the handle's observer calls have begun
  // one), which leaves the handle's present selection when played back. Only what
  // changed is kept. False, and nothing recorded, when nothing changed or while a step
  // is being played back.
  bool RecordChange(const TSnapshot& Before);

  // An observer of its handle (SetHandle registers it): what the handle reports is
  // recorded, the changes between BeginStep and EndStep as one step. Code that changes
  // the layout itself may report here the same way, to record its change as a step.
  void BeginStep() override;
  void EndStep() override;
  void BoundsChanged(TStretchHandle& Sender, const std::vector<TBoundsChange>& Changes) override;
  void OrderChanged(TStretchHandle& Sender, tk::TWinControl& Parent, const std::vector<tk::TControl*>& Moved,
                    const std::vector<tk::TControl*>& Before, const std::vector<tk::TControl*>& After) override;
  void ParentChanged(TStretchHandle& Sender, tk::TWinControl& OldParent, tk::TWinControl& NewParent,
                     const std::vector<TBoundsChange>& Moved, const std::vector<tk::TControl*>& OldOrder,
                     const std::vector<tk::TControl*>& NewOrder) override;

  // The oldest steps go once there are more than this (at least 1).
  std::size_t MaxSteps() const { return FMaxSteps; }
  void SetMaxSteps(std::size_t Value);

 protected:
  void Notification(tk::TComponent* AComponent, tk::TOperation Operation) override;

 private:
  // A control as a step remembers it: compared by address, used only while alive.
  struct TRef {
    tk::TControl* Control = nullptr;
    std::weak_ptr<void> Alive;
    bool Live() const { return !Alive.expired(); }
  };
  // A control with the parent it had when recorded: coordinates mean something only
  // in that parent, so a control that has moved to another one is left alone.
  struct TMember {
    TRef Ref;
    TRef Parent;
    bool Usable() const;
  };
  // Member lists are shared between the steps that changed the same controls: a
  // thousand nudges of one selection keep one list, not a thousand.
  using TMembers = std::shared_ptr<const std::vector<TMember>>;
  struct TOffset {
    std::int64_t Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const TOffset&, const TOffset&) = default;
  };
  // The members' bounds at one moment: a shared table plus one offset for all of them.
  // A change that moves or resizes every member alike keeps the table of the moment
  // before and only changes the offset; any other change gets a table of its own.
  struct TLayout {
    std::shared_ptr<const std::vector<TControlBounds>> Base;
    TOffset Offset;
    TControlBounds At(std::size_t I) const;
  };
  struct TBoundsPart {
    TMembers Members;
    TLayout Before;
    TLayout After;
  };
  // A restack moves only the attached controls; the others keep their relative order.
  // So each moved control is kept with the unmoved children that were below it (the
  // first Below of the unmoved ones, back to front), which places it again even if some
  // of either are gone: only those still there are counted.
  struct TPlace {
    TRef Ref;
    std::size_t Below = 0;
  };
  using TUnmoved = std::shared_ptr<const std::vector<TRef>>;
  struct TOrderPart {
    TRef Parent;
    TUnmoved UnmovedBefore;  // back to front
    TUnmoved UnmovedAfter;   // the same list unless the restack reordered the others
    std::vector<TPlace> Before;
    std::vector<TPlace> After;
  };
  // A drop into another container: the controls with their bounds in each parent, and
  // where they stood among each parent's other children (as a restack keeps them).
  struct TParentPart {
    std::vector<TRef> Controls;  // back to front as they stood in the old parent
    std::vector<TControlBounds> Before;
    std::vector<TControlBounds> After;
    TOrderPart Old;  // Old.Before: their places in the old parent
    TOrderPart New;  // New.After: their places in the new one
  };
  using TPart = std::variant<TBoundsPart, TOrderPart, TParentPart>;
  struct TStep {
    std::vector<TPart> Parts;
    // The selection the step leaves, in attached order.
    TMembers Selection;
  };

  // The places of the controls of Moved in Order, each after the unmoved ones below it.
  static TOrderPart PlacesIn(tk::TWinControl& Parent, const std::vector<tk::TControl*>& Order,
                             const std::vector<tk::TControl*>& Moved);
  // Moves a drop's controls into the parent Forward names (the new one, else the old),
  // those still alive and in the other; none when that parent is gone or would become
  // a child of its own child.
  static void Reparent(const TParentPart& Part, bool Forward);

  // The member list of Controls: the last one recorded when it lists the same controls
  // in the same parents, else a new one.
  TMembers Share(const std::vector<tk::TControl*>& Controls) const;
  void Record(TPart Part, const TMembers& Changed);
  void Push(TStep Step);
  // Whether anything of the step is left to apply: a live control in its recorded parent
  // (for a drop: in the parent it leaves, Forward naming the direction, and the parent
  // it goes to alive).
  static bool Usable(const TStep& Step, bool Forward);
  void Apply(TStep& Step, bool Forward);
  static void Restack(const TOrderPart& Part, const std::vector<TPlace>& Places, const std::vector<TRef>& Unmoved);
  // Common to Undo and Redo: whether a step may be applied now.
  bool Ready();
  bool Step(std::deque<TStep>& From, std::deque<TStep>& To, bool Forward);

  TStretchHandle* FHandle = nullptr;
  std::deque<TStep> FUndo;
  std::deque<TStep> FRedo;
  std::size_t FMaxSteps = DefaultMaxSteps;
  int FStepDepth = 0;
  TStep FPending;
  bool FApplying = false;
  // The members and bounds the last recorded or applied change left: the next change
  // of the same controls starting from there shares them.
  TMembers FLastMembers;
  TLayout FLastLayout;
};

}  // namespace handles
