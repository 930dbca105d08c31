// The edit history of a stretch handle.
//
// Sections:
//   Recording      the handle's reports (it is one of its observers), snapshots
//   Playing back   undo and redo
#include "handles/handle/HandleHistory.h"

#include "toolkit/window/WindowSystem.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

namespace handles {

using tk::TControl;

namespace {

using I64 = std::int64_t;

}  // namespace

bool THandleHistory::TMember::Usable() const {
  return Ref.Live() && Parent.Live() && Ref.Control->Parent() == Parent.Control;
}

// The offset reproduced every recorded value when it was made, so the sum fits.
TControlBounds THandleHistory::TLayout::At(std::size_t I) const {
  const TControlBounds& B = (*Base)[I];
  return {static_cast<int>(B.Left + Offset.Left), static_cast<int>(B.Top + Offset.Top),
          static_cast<int>(B.Width + Offset.Width), static_cast<int>(B.Height + Offset.Height)};
}

THandleHistory::THandleHistory(tk::TComponent* AOwner) : tk::TComponent(AOwner) {}

THandleHistory::~THandleHistory() {
  Destroying();
  SetHandle(nullptr);
}

void THandleHistory::SetHandle(TStretchHandle* Value) {
  if (Value == FHandle) return;
  if (FHandle) {
    FHandle->RemoveObserver(this);
    FHandle->RemoveFreeNotification(this);
  }
  Clear();
  FHandle = Value;
  if (FHandle) {
    FHandle->AddObserver(this);
    FHandle->FreeNotification(this);
  }
}

void THandleHistory::Notification(tk::TComponent* AComponent, tk::TOperation Operation) {
  tk::TComponent::Notification(AComponent, Operation);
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
  FLastMembers.reset();
  FLastLayout = {};
}

void THandleHistory::SetMaxSteps(std::size_t Value) {
  FMaxSteps = std::max<std::size_t>(Value, 1);
  while (FUndo.size() > FMaxSteps) FUndo.pop_front();
  while (FRedo.size() > FMaxSteps) FRedo.pop_front();
}

// ---------------------------------------------------------------------------------
// Recording

void THandleHistory::BeginStep() {
  if (FStepDepth++ == 0) FPending = {};
}

void THandleHistory::EndStep() {
  if (FStepDepth == 0 || --FStepDepth > 0) return;
  TStep Step = std::move(FPending);
  FPending = {};
  if (!Step.Parts.empty()) Push(std::move(Step));
}

THandleHistory::TMembers THandleHistory::Share(const std::vector<TControl*>& Controls) const {
  const auto Same = [&Controls](const std::vector<TMember>& Members) {
    if (Members.size() != Controls.size()) return false;
    for (std::size_t I = 0; I < Members.size(); ++I)
      if (Members[I].Ref.Control != Controls[I] || !Members[I].Usable()) return false;
    return true;
  };
  if (FLastMembers && Same(*FLastMembers)) return FLastMembers;
  auto Members = std::make_shared<std::vector<TMember>>();
  Members->reserve(Controls.size());
  for (TControl* C : Controls) {
    tk::TWinControl* P = C->Parent();
    Members->push_back({{C, C->AliveToken()}, {P, P ? P->AliveToken() : std::weak_ptr<void>()}});
  }
  return Members;
}

void THandleHistory::BoundsChanged(TStretchHandle&, const std::vector<TBoundsChange>& Changes) {
  if (FApplying || Changes.empty()) return;
  std::vector<TControl*> Changed;
  Changed.reserve(Changes.size());
  for (const TBoundsChange& C : Changes) Changed.push_back(C.Control);
  TMembers Members = Share(Changed);

  const auto Difference = [](const TControlBounds& A, const TControlBounds& B) {
    return TOffset{I64{A.Left} - B.Left, I64{A.Top} - B.Top, I64{A.Width} - B.Width, I64{A.Height} - B.Height};
  };
  const auto NewLayout = [&Changes](TControlBounds TBoundsChange::*Side) {
    auto Base = std::make_shared<std::vector<TControlBounds>>();
    Base->reserve(Changes.size());
    for (const TBoundsChange& C : Changes) Base->push_back(C.*Side);
    return TLayout{std::move(Base), {}};
  };

  // The bounds before: where the last change left these controls, unless something
  // else has moved them since.
  TLayout Before;
  if (Members == FLastMembers && FLastLayout.Base) {
    Before = FLastLayout;
    for (std::size_t I = 0; I < Changes.size(); ++I)
      if (Before.At(I) != Changes[I].Before) {
        Before = {};
        break;
      }
  }
  if (!Before.Base) Before = NewLayout(&TBoundsChange::Before);

  // The bounds after: the same table moved by one offset when every member changed
  // alike, else a table of their own.
  std::optional<TOffset> Delta = Difference(Changes.front().After, Changes.front().Before);
  for (const TBoundsChange& C : Changes)
    if (Difference(C.After, C.Before) != *Delta) {
      Delta.reset();
      break;
    }
  TLayout After;
  if (Delta) {
    After = Before;
    After.Offset = {Before.Offset.Left + Delta->Left, Before.Offset.Top + Delta->Top,
                    Before.Offset.Width + Delta->Width, Before.Offset.Height + Delta->Height};
  } else {
    After = NewLayout(&TBoundsChange::After);
  }
  FLastMembers = Members;
  FLastLayout = After;
  Record(TBoundsPart{Members, std::move(Before), std::move(After)}, Members);
}

void THandleHistory::OrderChanged(TStretchHandle&, tk::TWinControl& Parent,
                                  const std::vector<TControl*>& Moved, const std::vector<TControl*>& Before,
                                  const std::vector<TControl*>& After) {
  if (FApplying || Moved.empty()) return;
  const std::unordered_set<const TControl*> IsMoved(Moved.begin(), Moved.end());
  const auto Split = [&IsMoved](const std::vector<TControl*>& Order, std::vector<TPlace>& Places) {
    auto Unmoved = std::make_shared<std::vector<TRef>>();
    for (TControl* C : Order) {
      if (IsMoved.contains(C))
        Places.push_back({{C, C->AliveToken()}, Unmoved->size()});
      else
        Unmoved->push_back({C, C->AliveToken()});
    }
    return Unmoved;
  };
  TOrderPart Part{{&Parent, Parent.AliveToken()}, {}, {}, {}, {}};
  std::shared_ptr<std::vector<TRef>> UnmovedBefore = Split(Before, Part.Before);
  std::shared_ptr<std::vector<TRef>> UnmovedAfter = Split(After, Part.After);
  const auto SameControls = [](const std::vector<TRef>& A, const std::vector<TRef>& B) {
    return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                      [](const TRef& X, const TRef& Y) { return X.Control == Y.Control; });
  };
  Part.UnmovedBefore = UnmovedBefore;
  Part.UnmovedAfter = SameControls(*UnmovedBefore, *UnmovedAfter) ? Part.UnmovedBefore : TUnmoved(UnmovedAfter);
  Record(std::move(Part), Share(Moved));
}

THandleHistory::TOrderPart THandleHistory::PlacesIn(tk::TWinControl& Parent, const std::vector<TControl*>& Order,
                                                     const std::vector<TControl*>& Moved) {
  const std::unordered_set<const TControl*> IsMoved(Moved.begin(), Moved.end());
  auto Unmoved = std::make_shared<std::vector<TRef>>();
  std::vector<TPlace> Places;
  for (TControl* C : Order) {
    if (IsMoved.contains(C))
      Places.push_back({{C, C->AliveToken()}, Unmoved->size()});
    else
      Unmoved->push_back({C, C->AliveToken()});
  }
  const TUnmoved Shared = std::move(Unmoved);
  return TOrderPart{{&Parent, Parent.AliveToken()}, Shared, Shared, Places, Places};
}

void THandleHistory::ParentChanged(TStretchHandle&, tk::TWinControl& OldParent, tk::TWinControl& NewParent,
                                   const std::vector<TBoundsChange>& Moved, const std::vector<TControl*>& OldOrder,
                                   const std::vector<TControl*>& NewOrder) {
  if (FApplying || Moved.empty()) return;
  TParentPart Part;
  std::vector<TControl*> Controls;
  for (const TBoundsChange& M : Moved) {
    Part.Controls.push_back({M.Control, M.Control->AliveToken()});
    Part.Before.push_back(M.Before);
    Part.After.push_back(M.After);
    Controls.push_back(M.Control);
  }
  Part.Old = PlacesIn(OldParent, OldOrder, Controls);
  Part.New = PlacesIn(NewParent, NewOrder, Controls);
  // Bounds recorded from here on are in the new parent: nothing is shared with before.
  FLastMembers.reset();
  FLastLayout = {};
  TMembers Members = Share(Controls);
  Record(std::move(Part), Members);
}

THandleHistory::TSnapshot THandleHistory::Snapshot(tk::TWinControl& Root) {
  TSnapshot S;
  std::vector<tk::TWinControl*> Parents{&Root};
  for (std::size_t I = 0; I < Parents.size(); ++I) {
    tk::TWinControl* P = Parents[I];
    TSnapshot::TStack Stack{P, P->AliveToken(), {}};
    Stack.Order.reserve(static_cast<std::size_t>(P->ControlCount()));
    for (int J = 0; J < P->ControlCount(); ++J) {
      TControl* C = P->Controls(J);
      Stack.Order.emplace_back(C, C->AliveToken());
      // A handle's bounds follow its selection: playing them back would only unframe it.
      if (!IsStretchHandle(C))
        S.Controls.push_back({C, C->AliveToken(), P, {C->Left(), C->Top(), C->Width(), C->Height()}});
      if (auto* W = tk::AsWinControl(C)) Parents.push_back(W);
    }
    S.Stacks.push_back(std::move(Stack));
  }
  return S;
}

bool THandleHistory::RecordChange(const TSnapshot& Before) {
  if (FApplying) return false;
  TStep Step;
  auto Members = std::make_shared<std::vector<TMember>>();
  auto Old = std::make_shared<std::vector<TControlBounds>>();
  auto New = std::make_shared<std::vector<TControlBounds>>();
  for (const TSnapshot::TPlaced& P : Before.Controls) {
    if (P.Alive.expired() || P.Control->Parent() != P.Parent) continue;
    TControl* C = P.Control;
    const TControlBounds Now{C->Left(), C->Top(), C->Width(), C->Height()};
    if (Now == P.Bounds) continue;
    Members->push_back({{C, P.Alive}, {P.Parent, P.Parent->AliveToken()}});
    Old->push_back(P.Bounds);
    New->push_back(Now);
  }
  for (const TSnapshot::TStack& S : Before.Stacks) {
    if (S.Alive.expired()) continue;
    std::vector<TControl*> Now;
    Now.reserve(static_cast<std::size_t>(S.Parent->ControlCount()));
    for (int J = 0; J < S.Parent->ControlCount(); ++J) Now.push_back(S.Parent->Controls(J));
    // Only the children that were there then and are there now count.
    std::vector<TPlace> Then;
    Then.reserve(S.Order.size());
    for (const auto& [C, Alive] : S.Order)
      if (!Alive.expired() && C->Parent() == S.Parent) Then.push_back({{C, Alive}, 0});
    std::unordered_set<const TControl*> WasThere;
    for (const TPlace& P : Then) WasThere.insert(P.Ref.Control);
    std::vector<TPlace> After;
    After.reserve(Now.size());
    for (TControl* C : Now)
      if (WasThere.contains(C)) After.push_back({{C, C->AliveToken()}, 0});
    const auto SameOrder = [](const std::vector<TPlace>& A, const std::vector<TPlace>& B) {
      return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                        [](const TPlace& X, const TPlace& Y) { return X.Ref.Control == Y.Ref.Control; });
    };
    if (SameOrder(Then, After)) continue;
    // Every child counts as moved, each below no unmoved one: the whole order is
    // played back.
    const auto None = std::make_shared<const std::vector<TRef>>();
    Step.Parts.push_back(TOrderPart{{S.Parent, S.Alive}, None, None, std::move(Then), std::move(After)});
  }
  if (!Members->empty()) Step.Parts.push_back(TBoundsPart{Members, {Old, {}}, {New, {}}});
  if (Step.Parts.empty()) return false;
  std::vector<TControl*> Selected;
  if (FHandle) Selected = FHandle->AttachedControls();
  if (FStepDepth > 0) {
    // Inside a step already open (a reset that also moved controls between parents):
    // what changed here joins it, so one undo takes back the whole change.
    for (TPart& Part : Step.Parts) FPending.Parts.push_back(std::move(Part));
    if (!FPending.Selection) FPending.Selection = Share(Selected);
    return true;
  }
  Step.Selection = Share(Selected);
  Push(std::move(Step));
  return true;
}

void THandleHistory::Record(TPart Part, const TMembers& Changed) {
  const bool Grouped = FStepDepth > 0;
  TStep Single;
  TStep& Step = Grouped ? FPending : Single;
  // The step's selection: the controls it changed, each once, in attached order.
  if (!Step.Selection) {
    Step.Selection = Changed;
  } else if (Step.Selection != Changed) {
    std::unordered_set<const TControl*> Known;
    for (const TMember& M : *Step.Selection) Known.insert(M.Ref.Control);
    std::vector<TMember> Added;
    for (const TMember& M : *Changed)
      if (Known.insert(M.Ref.Control).second) Added.push_back(M);
    if (!Added.empty()) {
      auto Union = std::make_shared<std::vector<TMember>>(*Step.Selection);
      Union->insert(Union->end(), Added.begin(), Added.end());
      Step.Selection = std::move(Union);
    }
  }
  Step.Parts.push_back(std::move(Part));
  if (!Grouped) Push(std::move(Single));
}

void THandleHistory::Push(TStep Step) {
  FRedo.clear();
  FUndo.push_back(std::move(Step));
  while (FUndo.size() > FMaxSteps) FUndo.pop_front();
}

// ---------------------------------------------------------------------------------
// Playing back

bool THandleHistory::Ready() {
  if (!FHandle || FHandle->Locked()) return false;
  // A drag in progress is only cancelled: the key meant "not this".
  return !FHandle->CancelDrag();
}

bool THandleHistory::Undo() { return Ready() && Step(FUndo, FRedo, false); }

bool THandleHistory::Redo() { return Ready() && Step(FRedo, FUndo, true); }

bool THandleHistory::Step(std::deque<TStep>& From, std::deque<TStep>& To, bool Forward) {
  const std::weak_ptr<void> Alive = AliveToken();
  while (!From.empty()) {
    TStep S = std::move(From.back());
    From.pop_back();
    if (!Usable(S, Forward)) continue;
    Apply(S, Forward);
    if (Alive.expired()) return true;  // a control's code ended the form, and us with it
    // Applying ran the controls' own code, which may have destroyed some of them.
    if (Usable(S, !Forward)) {
      To.push_back(std::move(S));
      while (To.size() > FMaxSteps) To.pop_front();
    }
    return true;
  }
  return false;
}

namespace {

// Whether Parent lies inside Control (or is it): moving Control into it would make a
// control its own ancestor.
bool Within(const tk::TControl* Parent, const tk::TControl* Control) {
  for (const tk::TControl* P = Parent; P; P = P->Parent())
    if (P == Control) return true;
  return false;
}

}  // namespace

bool THandleHistory::Usable(const TStep& Step, bool Forward) {
  const auto InParent = [](const TRef& R, const TRef& Parent) {
    return R.Live() && Parent.Live() && R.Control->Parent() == Parent.Control;
  };
  return std::any_of(Step.Parts.begin(), Step.Parts.end(), [&InParent, Forward](const TPart& Part) {
    if (const auto* Drop = std::get_if<TParentPart>(&Part)) {
      const TRef& From = Forward ? Drop->Old.Parent : Drop->New.Parent;
      const TRef& To = Forward ? Drop->New.Parent : Drop->Old.Parent;
      return std::any_of(Drop->Controls.begin(), Drop->Controls.end(), [&](const TRef& R) {
        return InParent(R, From) && To.Live() && !Within(To.Control, R.Control);
      });
    }
    if (const auto* Bounds = std::get_if<TBoundsPart>(&Part))
      return std::any_of(Bounds->Members->begin(), Bounds->Members->end(),
                         [](const TMember& M) { return M.Usable(); });
    const auto& Order = std::get<TOrderPart>(Part);
    return std::any_of(Order.Before.begin(), Order.Before.end(),
                       [&](const TPlace& P) { return InParent(P.Ref, Order.Parent); });
  });
}

void THandleHistory::Restack(const TOrderPart& Part, const std::vector<TPlace>& Places,
                             const std::vector<TRef>& Unmoved) {
  if (!Part.Parent.Live()) return;
  auto* Parent = static_cast<tk::TWinControl*>(Part.Parent.Control);
  const auto Here = [Parent](const TRef& R) { return R.Live() && R.Control->Parent() == Parent; };
  std::unordered_set<const TControl*> Moving;
  for (const TPlace& P : Places)
    if (Here(P.Ref)) Moving.insert(P.Ref.Control);
  std::vector<TControl*> Others;
  Others.reserve(static_cast<std::size_t>(Parent->ControlCount()));
  for (int I = 0; I < Parent->ControlCount(); ++I)
    if (!Moving.contains(Parent->Controls(I))) Others.push_back(Parent->Controls(I));
  // Of the unmoved controls that were below each place, those still here.
  std::vector<std::size_t> StillBelow(Unmoved.size() + 1, 0);
  for (std::size_t I = 0; I < Unmoved.size(); ++I) StillBelow[I + 1] = StillBelow[I] + (Here(Unmoved[I]) ? 1 : 0);
  const auto Below = [&](const TPlace& P) { return StillBelow[std::min(P.Below, Unmoved.size())]; };
  // Merge: each moved control goes just above as many unmoved ones as it had below.
  std::vector<TControl*> Order;
  Order.reserve(Others.size() + Moving.size());
  std::size_t Next = 0;
  for (std::size_t I = 0; I <= Others.size(); ++I) {
    for (; Next < Places.size() && Below(Places[Next]) <= I; ++Next)
      if (Moving.contains(Places[Next].Ref.Control)) Order.push_back(Places[Next].Ref.Control);
    if (I < Others.size()) Order.push_back(Others[I]);
  }
  for (; Next < Places.size(); ++Next)
    if (Moving.contains(Places[Next].Ref.Control)) Order.push_back(Places[Next].Ref.Control);
  Parent->SetStackingOrder(Order);
}

void THandleHistory::Reparent(const TParentPart& Part, bool Forward) {
  const TOrderPart& From = Forward ? Part.Old : Part.New;
  const TOrderPart& To = Forward ? Part.New : Part.Old;
  const std::vector<TControlBounds>& Bounds = Forward ? Part.After : Part.Before;
  for (std::size_t I = 0; I < Part.Controls.size(); ++I) {
    // Each SetParent and SetBounds runs the control's code, which may destroy others,
    // either parent among them.
    const TRef& R = Part.Controls[I];
    if (!R.Live() || !From.Parent.Live() || !To.Parent.Live() || R.Control->Parent() != From.Parent.Control ||
        Within(To.Parent.Control, R.Control))
      continue;
    R.Control->SetParent(static_cast<tk::TWinControl*>(To.Parent.Control));
    if (!R.Live()) continue;
    const TControlBounds& B = Bounds[I];
    R.Control->SetBounds(B.Left, B.Top, B.Width, B.Height);
  }
  if (Forward)
    Restack(To, To.After, *To.UnmovedAfter);
  else
    Restack(To, To.Before, *To.UnmovedBefore);
}

void THandleHistory::Apply(TStep& S, bool Forward) {
  // Each SetBounds runs the control's code, which may destroy or move others, this
  // history among them (the form it belongs to ended from a control's code).
  const std::weak_ptr<void> Alive = AliveToken();
  FApplying = true;
  struct TReset {
    bool& Flag;
    const std::weak_ptr<void>& Alive;
    ~TReset() {
      if (!Alive.expired()) Flag = false;
    }
  } Reset{FApplying, Alive};
  const std::weak_ptr<void> HandleAlive = FHandle->AliveToken();
  // The selection is let go first and taken up again at the end: the handle would
  // otherwise follow each of its members as it is set, framing itself once per control.
  // Hidden with the focus, it would pass the focus to the next tab stop, whose handlers
  // would run in the middle of an undo (and a field would take it while a form is being
  // edited): it goes to nobody, and the handle takes it back when it frames the step.
  if (tk::WindowSystem().Focus() == FHandle) tk::WindowSystem().SetFocus(nullptr);
  FHandle->DetachAll();
  if (Alive.expired()) return;  // hiding the handle moved the focus, and its handlers ran
  const auto ApplyPart = [this, Forward, &Alive](const TPart& Part) {
    if (const auto* Bounds = std::get_if<TBoundsPart>(&Part)) {
      const TLayout& Layout = Forward ? Bounds->After : Bounds->Before;
      const std::vector<TMember>& Members = *Bounds->Members;
      for (std::size_t I = 0; I < Members.size(); ++I) {
        if (Alive.expired()) return;
        if (!Members[I].Usable()) continue;
        const TControlBounds B = Layout.At(I);
        Members[I].Ref.Control->SetBounds(B.Left, B.Top, B.Width, B.Height);
      }
      if (Alive.expired()) return;
      FLastMembers = Bounds->Members;
      FLastLayout = Layout;
    } else if (const auto* Drop = std::get_if<TParentPart>(&Part)) {
      Reparent(*Drop, Forward);
      FLastMembers.reset();
      FLastLayout = {};
    } else {
      const auto& Order = std::get<TOrderPart>(Part);
      if (Forward)
        Restack(Order, Order.After, *Order.UnmovedAfter);
      else
        Restack(Order, Order.Before, *Order.UnmovedBefore);
    }
  };
  if (Forward) {
    for (const TPart& Part : S.Parts)
      if (!Alive.expired()) ApplyPart(Part);
  } else {
    for (auto It = S.Parts.rbegin(); It != S.Parts.rend(); ++It)
      if (!Alive.expired()) ApplyPart(*It);
  }
  if (Alive.expired() || HandleAlive.expired() || !FHandle) return;
  TStretchHandle* H = FHandle;
  // A drop's controls are selected in the parent the step left them in; any other
  // step's in the parents it recorded.
  std::vector<std::pair<TRef, TRef>> Selection;
  bool Dropped = false;
  for (const TPart& Part : S.Parts)
    if (const auto* Drop = std::get_if<TParentPart>(&Part)) {
      Dropped = true;
      for (const TRef& R : Drop->Controls) Selection.emplace_back(R, Forward ? Drop->New.Parent : Drop->Old.Parent);
    }
  if (!Dropped)
    for (const TMember& M : *S.Selection) Selection.emplace_back(M.Ref, M.Parent);
  H->DetachAll();
  for (const auto& [Ref, Parent] : Selection) {
    if (HandleAlive.expired()) return;
    if (Ref.Live() && Parent.Live() && Ref.Control->Parent() == Parent.Control) H->AttachControl(Ref.Control);
  }
}

}  // namespace handles
