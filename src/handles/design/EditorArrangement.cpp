#include "handles/design/EditorArrangement.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "handles/design/EditController.h"
#include "handles/handle/HandleHistory.h"
#include "handles/handle/Handles.h"
#include "toolkit/core/TextFile.h"
#include "toolkit/layout/Arrangement.h"
#include "toolkit/layout/LayoutError.h"
#include "toolkit/window/Forms.h"

namespace handles {

using tk::TControl;
using tk::TWinControl;

namespace {

// Every control under Root with a name, parents first: the controls an arrangement
// can put back.
void CollectNamed(const TWinControl& Root, std::vector<TControl*>& Out) {
  for (int I = 0; I < Root.ControlCount(); ++I) {
    TControl* C = Root.Controls(I);
    if (C->Name().empty()) continue;
    Out.push_back(C);
    if (const auto* W = AsWinControl(C)) CollectNamed(*W, Out);
  }
}

}  // namespace

void TEditorArrangement::Capture() {
  if (FInitial) return;
  try {
    FInitial = tk::TArrangementSnapshot::Take(*FForm);
  } catch (const tk::Exception&) {
    // A form without a name has no arrangement to go back to.
  }
}

bool TEditorArrangement::Reset() {
  if (!FInitial || !FEdit->Handle()) return false;
  const std::weak_ptr<void> Alive = FOwnerAlive;
  FEdit->CancelBand();
  FEdit->Handle()->CancelDrag();
  if (Alive.expired()) return false;
  std::vector<TControl*> Named;
  CollectNamed(*FForm, Named);
  std::vector<TBoundsChange> Changes;
  Changes.reserve(Named.size());
  for (TControl* C : Named) Changes.push_back({C, {C->Left(), C->Top(), C->Width(), C->Height()}, {}});
  std::vector<std::weak_ptr<void>> Tokens;
  for (TControl* C : Named) Tokens.push_back(C->AliveToken());
  // A control dropped into another container goes back to its first one: where each
  // stood and in what order, so that undoing the reset moves it back again.
  struct TWas {
    TWinControl* Parent;
    std::weak_ptr<void> ParentAlive;
  };
  std::vector<TWas> Was;
  Was.reserve(Named.size());
  std::vector<std::pair<TWinControl*, TLiveControls>> Orders;
  for (TControl* C : Named) {
    TWinControl* P = C->Parent();
    Was.push_back({P, P->AliveToken()});
    if (std::none_of(Orders.begin(), Orders.end(), [P](const auto& O) { return O.first == P; })) {
      Orders.emplace_back(P, TLiveControls());
      for (int I = 0; I < P->ControlCount(); ++I)
        Orders.back().second.emplace_back(P->Controls(I), P->Controls(I)->AliveToken());
    }
  }
  FEdit->Clear();
  if (Alive.expired()) return false;
  const THandleHistory::TSnapshot Before = THandleHistory::Snapshot(*FForm);
  // Held before the apply: a control's own code may end the holder, and this with it.
  TEditController& Edit = *FEdit;
  tk::TForm& Form = *FForm;
  FInitial->Apply(Form);
  if (Alive.expired()) return true;
  // One step of the history: the controls that changed parents, then from the snapshot
  // the bounds and stacking order of those that stayed.
  std::vector<TEditController::TParentMove> Moves;
  for (std::size_t I = 0; I < Changes.size(); ++I) {
    if (Tokens[I].expired()) continue;
    TBoundsChange Change = Changes[I];
    const TControl* C = Change.Control;
    Change.After = {C->Left(), C->Top(), C->Width(), C->Height()};
    if (C->Parent() != Was[I].Parent) {
      if (Was[I].ParentAlive.expired() || !C->Parent()) continue;
      TWinControl* To = C->Parent();
      auto It = std::find_if(Moves.begin(), Moves.end(),
                             [&](const auto& M) { return M.From == Was[I].Parent && M.To == To; });
      if (It == Moves.end()) It = Moves.insert(Moves.end(), {Was[I].Parent, To, {}, {}, {}});
      It->Moved.push_back(Change);
    }
  }
  for (auto& M : Moves) {
    for (const auto& [P, Order] : Orders)
      if (P == M.From)
        for (const auto& [C, CAlive] : Order)
          if (!CAlive.expired()) M.OldOrder.push_back(C);
    for (int I = 0; I < M.To->ControlCount(); ++I) M.NewOrder.push_back(M.To->Controls(I));
  }
  Edit.RecordChange(Before, Moves);
  return true;
}

void TEditorArrangement::SaveTo(const std::string& Path) const {
  tk::SaveTextFile(Path, tk::SaveArrangement(*FForm));
}

bool TEditorArrangement::LoadFrom(const std::string& Path, tk::TArrangementResult* Report) {
  const std::optional<std::string> Text = tk::LoadTextFile(Path);
  if (!Text) return false;
  // What Reset goes back to is the form as built, not as loaded.
  Capture();
  const std::weak_ptr<void> Alive = FOwnerAlive;
  FEdit->CancelBand();
  FEdit->Clear();
  if (Alive.expired()) return false;  // a focus handler ended the holder
  TEditController& Edit = *FEdit;
  try {
    tk::TArrangementResult Result = tk::ApplyArrangement(*FForm, *Text);
    if (Report) *Report = std::move(Result);
  } catch (const tk::ELayoutError& E) {
    throw tk::ELayoutError(Path, E);
  }
  if (Alive.expired()) return true;  // a control's own code ended the form
  if (THandleHistory* History = Edit.History()) History->Clear();
  Edit.NoteLayoutChanged();
  return true;
}

}  // namespace handles
