/*
 * Records what a stretch handle reports to it as observer, step by step, and plays the steps back
 * as undo and redo. Reports between the outermost BeginStep and its EndStep gather into one
 * pending step. Any other report is pushed at once as its own step. Undo and Redo pop a step,
 * prune references to destroyed controls, and replay its parts. FApplying is held during replay so
 * that the handle's reports of it are not recorded again. Afterwards the handle is made to frame
 * the step's selection.
 */
#include "handles/HandleHistory.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace handles {

using tk::TControl;

THandleHistory::THandleHistory(tk::TComponent* AOwner) : tk::TComponent(AOwner) {}

THandleHistory::~THandleHistory() {
  Destroying();
  SetHandle(nullptr);
}

void THandleHistory::SetHandle(TStretchHandle* Value) {
  if (Value == FHandle) return;
  if (FHandle) {
    // Another observer may have taken the handle's place since; that one stays.
    if (FHandle->Observer() == this) FHandle->SetObserver(nullptr);
    FHandle->RemoveFreeNotification(this);
  }
  // The steps refer to the old handle's controls, so they cannot outlive the switch.
  Clear();
  FHandle = Value;
  if (FHandle) {
    FHandle->SetObserver(this);
    FHandle->FreeNotification(this);
  }
}

void THandleHistory::Notification(tk::TComponent* AComponent, tk::TOperation Operation) {
  tk::TComponent::Notification(AComponent, Operation);
  // With the handle gone, Ready refuses every step, so the steps are dropped as well.
  if (Operation == tk::TOperation::opRemove && AComponent == FHandle) {
    FHandle = nullptr;
    Clear();
  }
}

void THandleHistory::Clear() {
  FUndo.clear();
  FRedo.clear();
  FPending = {};
  FStepDepth = 0;
}

void THandleHistory::SetMaxSteps(std::size_t Value) {
  // Zero becomes 1. Lowering the limit drops the oldest steps from both stacks.
  FMaxSteps = std::max<std::size_t>(Value, 1);
  while (FUndo.size() > FMaxSteps) FUndo.pop_front();
  while (FRedo.size() > FMaxSteps) FRedo.pop_front();
}

// ---------------------------------------------------------------------------------
// Recording

void THandleHistory::BeginStep() {
  // Only the outermost call starts a fresh pending step; nested calls just count.
  if (FStepDepth++ == 0) FPending = {};
}

void THandleHistory::EndStep() {
  // An unmatched EndStep is ignored. A group that recorded nothing pushes nothing, so the redo
  // stack survives it.
  if (FStepDepth == 0 || --FStepDepth > 0) return;
  TStep Step = std::move(FPending);
  FPending = {};
  if (!Step.Parts.empty()) Push(std::move(Step));
}

void THandleHistory::BoundsChanged(TStretchHandle&, const std::vector<TBoundsChange>& Changes) {
  // Without this check, the bounds changes that replay itself causes would come back as new steps
  // and clear the redo stack.
  if (FApplying || Changes.empty()) return;
  std::vector<TBoundsEntry> Entries;
  std::vector<TControl*> Changed;
  Entries.reserve(Changes.size());
  Changed.reserve(Changes.size());
  for (const TBoundsChange& C : Changes) {
    Entries.push_back({{C.Control, C.Control->AliveToken()}, C.Before, C.After});
    Changed.push_back(C.Control);
  }
  Record(std::move(Entries), Changed);
}

void THandleHistory::OrderChanged(TStretchHandle&, tk::TWinControl& Parent,
                                  const std::vector<TControl*>& Moved, const std::vector<TControl*>& Before,
                                  const std::vector<TControl*>& After) {
  if (FApplying || Moved.empty()) return;
  const std::unordered_set<const TControl*> IsMoved(Moved.begin(), Moved.end());
  // Back-to-front order A, X, B, Y with X and Y moved gives X with 1 below it and Y with 2 below
  // it.
  const auto Places = [&IsMoved](const std::vector<TControl*>& Order) {
    std::vector<TPlace> Out;
    std::size_t Below = 0;
    for (TControl* C : Order) {
      if (IsMoved.contains(C))
        Out.push_back({{C, C->AliveToken()}, Below});
      else
        ++Below;
    }
    return Out;
  };
  Record(TOrderPart{{&Parent, Parent.AliveToken()}, Places(Before), Places(After)}, Moved);
}

void THandleHistory::Record(TPart Part, const std::vector<TControl*>& Changed) {
  const bool Grouped = FStepDepth > 0;
  TStep Single;
  // Inside a group the part joins the pending step; outside, it forms a one-part step.
  TStep& Step = Grouped ? FPending : Single;
  // The step's selection: the controls it changed, each once, in attached order.
  std::unordered_set<const TControl*> Known;
  // Controls already in the group's selection are not added twice, and the order in which they
  // first appeared is kept.
  for (const TRef& R : Step.Selection) Known.insert(R.Control);
  for (TControl* C : Changed)
    if (Known.insert(C).second) Step.Selection.push_back({C, C->AliveToken()});
  Step.Parts.push_back(std::move(Part));
  if (!Grouped) Push(std::move(Single));
}

void THandleHistory::Push(TStep Step) {
  // A new change makes the steps that were undone impossible to redo.
  FRedo.clear();
  FUndo.push_back(std::move(Step));
  while (FUndo.size() > FMaxSteps) FUndo.pop_front();
}

// ---------------------------------------------------------------------------------
// Playing back

bool THandleHistory::Ready() {
  // A true result from CancelDrag means a drag was in progress.
  if (!FHandle || FHandle->Locked()) return false;
  // A drag in progress is only cancelled: the key meant "not this".
  return !FHandle->CancelDrag();
}

bool THandleHistory::Undo() { return Ready() && Step(FUndo, FRedo, false); }

bool THandleHistory::Redo() { return Ready() && Step(FRedo, FUndo, true); }

bool THandleHistory::Step(std::deque<TStep>& From, std::deque<TStep>& To, bool Forward) {
  while (!From.empty()) {
    TStep S = std::move(From.back());
    From.pop_back();
    // A step whose controls are all gone is discarded and the next one is tried, so one call can
    // drop several dead steps.
    if (!Prune(S)) continue;
    Apply(S, Forward);
    // Applying ran the controls' own code, which may have destroyed some of them.
    if (Prune(S)) {
      // A step emptied by its own replay is not kept, but the call still reports it as applied.
      To.push_back(std::move(S));
      while (To.size() > FMaxSteps) To.pop_front();
    }
    return true;
  }
  return false;
}

bool THandleHistory::Prune(TStep& Step) {
  const auto Dead = [](const TRef& R) { return !R.Live(); };
  for (TPart& Part : Step.Parts) {
    if (auto* Entries = std::get_if<std::vector<TBoundsEntry>>(&Part)) {
      std::erase_if(*Entries, [&](const TBoundsEntry& E) { return Dead(E.Ref); });
    } else {
      auto& Order = std::get<TOrderPart>(Part);
      // With the parent destroyed, no order can be restored.
      if (Dead(Order.Parent)) {
        Order.Before.clear();
        Order.After.clear();
      }
      std::erase_if(Order.Before, [&](const TPlace& P) { return Dead(P.Ref); });
      std::erase_if(Order.After, [&](const TPlace& P) { return Dead(P.Ref); });
    }
  }
  std::erase_if(Step.Parts, [](const TPart& Part) {
    if (const auto* Entries = std::get_if<std::vector<TBoundsEntry>>(&Part)) return Entries->empty();
    // Before and After hold the same moved controls and are pruned alike, so checking Before
    // suffices.
    return std::get<TOrderPart>(Part).Before.empty();
  });
  std::erase_if(Step.Selection, Dead);
  return !Step.Parts.empty();
}

void THandleHistory::Restack(const TOrderPart& Part, const std::vector<TPlace>& Places) {
  if (!Part.Parent.Live()) return;
  auto* Parent = static_cast<tk::TWinControl*>(Part.Parent.Control);
  std::unordered_set<const TControl*> Moving;
  for (const TPlace& P : Places)
    if (P.Ref.Live() && P.Ref.Control->Parent() == Parent) Moving.insert(P.Ref.Control);
  std::vector<TControl*> Others;
  Others.reserve(static_cast<std::size_t>(Parent->ControlCount()));
  for (int I = 0; I < Parent->ControlCount(); ++I)
    if (!Moving.contains(Parent->Controls(I))) Others.push_back(Parent->Controls(I));
  // Merge: each moved control goes just above the number of unmoved ones it had below.
  std::vector<TControl*> Order;
  Order.reserve(Others.size() + Moving.size());
  std::size_t Next = 0;
  // For others A, B and places X with 1 below and Y with 2 below: I=0 adds A; I=1 adds X, then B;
  // I=2 adds Y. The result is A, X, B, Y.
  for (std::size_t I = 0; I <= Others.size(); ++I) {
    for (; Next < Places.size() && Places[Next].Below <= I; ++Next)
      if (Moving.contains(Places[Next].Ref.Control)) Order.push_back(Places[Next].Ref.Control);
    if (I < Others.size()) Order.push_back(Others[I]);
  }
  // Places counting more children below than remain, because some unmoved ones were destroyed, go
  // on top.
  for (; Next < Places.size(); ++Next)
    if (Moving.contains(Places[Next].Ref.Control)) Order.push_back(Places[Next].Ref.Control);
  Parent->SetStackingOrder(Order);
}

void THandleHistory::Apply(TStep& S, bool Forward) {
  FApplying = true;
  // FApplying is cleared even when a control's SetBounds throws.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } Reset{FApplying};
  const std::weak_ptr<void> HandleAlive = FHandle->AliveToken();
  const auto ApplyPart = [Forward](const TPart& Part) {
    if (const auto* Entries = std::get_if<std::vector<TBoundsEntry>>(&Part)) {
      for (const TBoundsEntry& E : *Entries) {
        if (!E.Ref.Live()) continue;
        const TControlBounds& B = Forward ? E.After : E.Before;
        E.Ref.Control->SetBounds(B.Left, B.Top, B.Width, B.Height);
      }
    } else {
      const auto& Order = std::get<TOrderPart>(Part);
      Restack(Order, Forward ? Order.After : Order.Before);
    }
  };
  // Undo replays the parts last to first, so the later changes are taken back first.
  if (Forward)
    for (const TPart& Part : S.Parts) ApplyPart(Part);
  else
    for (auto It = S.Parts.rbegin(); It != S.Parts.rend(); ++It) ApplyPart(*It);
  // The handle may have been destroyed, or forgotten through Notification, during the replay.
  if (HandleAlive.expired() || !FHandle) return;
  TStretchHandle* H = FHandle;
  H->DetachAll();
  for (const TRef& R : S.Selection) {
    // Attaching runs the handle's own code, which may destroy it.
    if (HandleAlive.expired()) return;
    if (R.Live()) H->AttachControl(R.Control);
  }
}

}  // namespace handles
