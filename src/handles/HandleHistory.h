// The edit history of a stretch handle: records each change the handle makes to the
// layout (bounds, stacking order) and plays it back and forth as undo and redo.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <variant>
#include <vector>

#include "toolkit/core/Component.h"
#include "handles/Handles.h"

namespace handles {

class THandleHistory : public tk::TComponent, private THandleObserver {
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
  // only cancel the drag. A control destroyed since the step is left out of it; a step
  // left with no control is dropped. True when a step was applied.
  bool Undo();
  bool Redo();
  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  std::size_t UndoCount() const { return FUndo.size(); }
  std::size_t RedoCount() const { return FRedo.size(); }
  void Clear();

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
  struct TBoundsEntry {
    TRef Ref;
    TControlBounds Before;
    TControlBounds After;
  };
  // A restack moves only the attached controls; the others keep their relative order.
  // So each moved control is kept with the number of unmoved children below it, before
  // and after, which places it again even if some of the moved ones are gone.
  struct TPlace {
    TRef Ref;
    std::size_t Below = 0;
  };
  struct TOrderPart {
    TRef Parent;
    std::vector<TPlace> Before;  // back to front
    std::vector<TPlace> After;
  };
  using TPart = std::variant<std::vector<TBoundsEntry>, TOrderPart>;
  struct TStep {
    std::vector<TPart> Parts;
    // The selection the step leaves, in attached order.
    std::vector<TRef> Selection;
  };

  void BeginStep() override;
  void EndStep() override;
  void BoundsChanged(TStretchHandle& Sender, const std::vector<TBoundsChange>& Changes) override;
  void OrderChanged(TStretchHandle& Sender, tk::TWinControl& Parent, const std::vector<tk::TControl*>& Moved,
                    const std::vector<tk::TControl*>& Before, const std::vector<tk::TControl*>& After) override;

  void Record(TPart Part, const std::vector<tk::TControl*>& Selection);
  void Push(TStep Step);
  // Drops what refers to destroyed controls; false when nothing of the step is left.
  static bool Prune(TStep& Step);
  void Apply(TStep& Step, bool Forward);
  static void Restack(const TOrderPart& Part, const std::vector<TPlace>& Places);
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
};

}  // namespace handles
