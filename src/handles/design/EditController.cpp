// The editing controller.
//
// Sections:
//   Liveness helpers, construction
//   Selecting              pick, clear, select all in one order
//   The band               its outline (an inverted figure) and its verbs
//   Keys and commands
//   A change made by other code, events
#include "handles/design/EditController.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>

#include "handles/handle/EditorKeys.h"
#include "handles/handle/InvertedFigure.h"
#include "toolkit/controls/Menus.h"
#include "toolkit/window/AccessHook.h"
#include "toolkit/window/Forms.h"
#include "toolkit/window/Platform.h"
#include "toolkit/window/WindowSystem.h"

namespace handles {

using tk::TControl;
using tk::TPoint;
using tk::TRect;
using tk::TWinControl;

TEditController::TEditController(tk::TComponent* HandleOwner, TStretchHandle* AHandle, tk::TComponent* HistoryOwner)
    : FHistoryOwned(HistoryOwner == nullptr) {
  FHandle = AHandle ? AHandle : new TStretchHandle(HandleOwner);
  FHandleAlive = FHandle->AliveToken();
  FHistory = new THandleHistory(HistoryOwner);
  FHistoryAlive = FHistory->AliveToken();
  FHistory->SetHandle(FHandle);
  // Beside the history, to raise the layout-changed event once a change is complete.
  FHandle->AddObserver(this);
}

TEditController::~TEditController() {
  FOutline.reset();
  if (TStretchHandle* H = Handle()) H->RemoveObserver(this);
  if (FHistoryOwned) delete History();
}

// ---------------------------------------------------------------------------------
// Selecting

void TEditController::Clear() {
  TStretchHandle* H = Handle();
  if (!H) return;
  const TSpeakAfter Speaking(*this);
  const std::weak_ptr<void> Alive = FAlive;
  tk::TWindowSystem* WS = tk::CurrentWindowSystem();
  if (FFocusToNobody && WS && WS->Focus() == H) WS->SetFocus(nullptr);
  // Its exit handler may have ended us or the handle.
  if (Alive.expired() || !(H = Handle())) return;
  H->DetachAll();
  if (!Alive.expired() && FUnlockOnNew && (H = Handle())) H->SetLocked(false);
}

// Clearing the selection and attaching move the focus, and the handlers that hear of it
// may destroy the controller's owner, its handle or the controls about to be picked:
// each is checked before it is touched again.
void TEditController::Pick(TControl* Control, bool Add) {
  if (!Handle() || !Control) return;
  const TSpeakAfter Speaking(*this);
  const std::weak_ptr<void> Alive = FAlive, ControlAlive = Control->AliveToken();
  if (!Add) Clear();
  if (Alive.expired() || ControlAlive.expired()) return;
  if (TStretchHandle* H = Handle()) H->AttachControl(Control);
}

void TEditController::AttachLive(const TLiveControls& Picked, const TWinControl* Container) {
  const std::weak_ptr<void> Alive = FAlive;
  for (const auto& [C, CAlive] : Picked) {
    if (Alive.expired()) return;
    TStretchHandle* H = Handle();
    if (!H) return;
    if (!CAlive.expired() && C->Parent() && (!Container || C->Parent() == Container)) H->AttachControl(C);
  }
}

std::vector<TControl*> TEditController::Selectable(const TWinControl& Container,
                                                   const std::function<bool(const TControl*)>& Skip) const {
  // The form's own controls in creation order, then any others in stacking order. Most
  // of the form's components are not the container's children (menu items, other
  // containers' controls): a lookup among the children rejects those, and takes each
  // child once, so a form of thousands of controls costs a walk, not a walk per control.
  std::unordered_set<const tk::TComponent*> Children;
  Children.reserve(static_cast<std::size_t>(Container.ControlCount()));
  for (int I = 0; I < Container.ControlCount(); ++I) Children.insert(Container.Controls(I));
  std::vector<TControl*> Out;
  Out.reserve(Children.size());
  const auto Take = [&](tk::TComponent* Component) {
    if (!Children.erase(Component)) return;
    auto* C = static_cast<TControl*>(Component);
    if (!IsStretchHandle(C) && !(Skip && Skip(C))) Out.push_back(C);
  };
  const TControl* Top = &Container;
  while (Top->Parent()) Top = Top->Parent();
  if (const tk::TComponent* Form = dynamic_cast<const tk::TForm*>(Top) ? Top : Container.Owner())
    for (int I = 0; I < Form->ComponentCount(); ++I) Take(Form->Components(I));
  for (int I = 0; I < Container.ControlCount(); ++I) Take(Container.Controls(I));
  return Out;
}

void TEditController::SelectAll(TWinControl& Container, const std::function<bool(const TControl*)>& Skip) {
  const TSpeakAfter Speaking(*this);
  const std::weak_ptr<void> Alive = FAlive, ContainerAlive = Container.AliveToken();
  Clear();
  if (Alive.expired() || ContainerAlive.expired()) return;
  AttachLive(WithTokens(Selectable(Container, Skip)), &Container);
}

TControl* TEditController::NextOf(const TWinControl& Parent, const TControl* From, bool Backward,
                                  const std::function<bool(const TControl*)>& Skip) const {
  // Tab order first; controls without one (labels, shapes) after them as created. The
  // keys are worked out once each, not once per comparison.
  std::vector<std::pair<unsigned, TControl*>> Order;
  for (TControl* C : Selectable(Parent, Skip)) {
    if (!C->Visible()) continue;
    const auto* W = AsWinControl(C);
    Order.emplace_back(W && W->TabOrder() >= 0 ? static_cast<unsigned>(W->TabOrder()) : ~0u, C);
  }
  std::stable_sort(Order.begin(), Order.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  if (Order.empty()) return nullptr;
  const auto It = std::find_if(Order.begin(), Order.end(), [From](const auto& E) { return E.second == From; });
  const std::size_t N = Order.size();
  if (It == Order.end()) return Backward ? Order.back().second : Order.front().second;
  const auto I = static_cast<std::size_t>(It - Order.begin());
  return Order[Backward ? (I + N - 1) % N : (I + 1) % N].second;
}

// ---------------------------------------------------------------------------------
// The band

// The band's outline, drawn by inverting pixels like the handle's ghost. Dotted, it is
// registered with the window system, which takes it off before painting and puts it
// back after. The pen's outline is the form's own drawing, as the demo has always made
// it: a repaint under it paints over it, it is not taken off and put back.
class TEditController::TBandOutline final : public TScreenFigure {
 public:
  explicit TBandOutline(TBandLook Look) : TScreenFigure(Look != TBandLook::blPen), FLook(Look) {}
  ~TBandOutline() override { Erase(); }

  // The outline from A to Z in Container's client coordinates, in place of the one shown.
  void Show(TWinControl& Container, TPoint A, TPoint Z) {
    if (!tk::CurrentWindowSystem()) return;
    Erase();
    FContainer = &Container;
    FContainerAlive = Container.AliveToken();
    FA = A;
    FZ = Z;
    Put();
  }
  // The pen's outline is taken off with the release point as its corner: where the
  // last move reported another point, that outline stays until the form repaints there.
  void EraseAt(TPoint Z) {
    if (OnScreen()) FZ = Z;
    Erase();
  }
  TRect ScreenRect() const {
    if (!Shown() || FContainerAlive.expired()) return {};
    const TPoint A = FContainer->ClientToScreen(FA), Z = FContainer->ClientToScreen(FZ);
    return {std::min(A.X, Z.X), std::min(A.Y, Z.Y), std::max(A.X, Z.X), std::max(A.Y, Z.Y)};
  }

 private:
  void Invert() const override {
    if (FContainerAlive.expired()) return;
    if (FLook == TBandLook::blPen) {
      // The container's own canvas: its windowed children cover the outline.
      if (auto* Painted = dynamic_cast<tk::TCustomControl*>(FContainer)) {
        Painted->Canvas().Pen().SetMode(tk::TPenMode::pmNotXor);
        Painted->Canvas().Rectangle(FA.X, FA.Y, FZ.X, FZ.Y);
      }
      return;
    }
    const TRect R = ScreenRect();
    if (R.Width() <= 0 || R.Height() <= 0) return;
    TScreenDC DC;
    tk::DrawFocusRect(DC.Get(), R);
  }

  TBandLook FLook;
  TWinControl* FContainer = nullptr;
  std::weak_ptr<void> FContainerAlive;
  TPoint FA, FZ;
};

tk::TWinControl* TEditController::BandContainer() const {
  return FBand && !FBand->ContainerAlive.expired() ? FBand->Container : nullptr;
}

TRect TEditController::BandRect() const { return FOutline ? FOutline->ScreenRect() : TRect{}; }

void TEditController::BeginBand(TWinControl& Container, TPoint Origin, tk::TMouseButton Button, bool Add) {
  CancelBand();
  FBand = TBand{&Container, Container.AliveToken(), Origin, Origin, Button, Add};
  if (!FOutline) FOutline = std::make_unique<TBandOutline>(FLook);
}

void TEditController::TrackBand(TPoint End) {
  if (!FBand) return;
  TWinControl* C = BandContainer();
  if (!C) {
    CancelBand();
    return;
  }
  // Input that came in a burst may have left damage to paint: painted before the first
  // outline goes on, or it would land on the outline and the next erase leave debris.
  // The pen's outline is nothing on the screen while it is a line or a point.
  if (FLook == TBandLook::blPen) {
    if (FBand->End.X == FBand->Origin.X || FBand->End.Y == FBand->Origin.Y) C->Update();
  } else if (!FOutline->Shown()) {
    tk::WindowSystem().PaintDamage();
  }
  const std::weak_ptr<void> Alive = FAlive;
  if (Alive.expired() || !FBand || !BandContainer()) return;
  FBand->End = End;
  FOutline->Show(*C, FBand->Origin, End);
}

void TEditController::FinishBand(TPoint End, const std::vector<TControl*>& Candidates, const TWinControl* Within) {
  if (!FBand) return;
  const TBand Band = *FBand;
  FBand.reset();
  if (FLook == TBandLook::blPen)
    FOutline->EraseAt(End);
  else
    FOutline->Erase();
  if (Band.ContainerAlive.expired()) return;
  const TSpeakAfter Speaking(*this);
  TLiveControls Inside;
  for (TControl* C : Candidates)
    if (geometry::BandHolds(Band.Origin, End, C->Left(), C->Top(), C->Width(), C->Height()))
      Inside.emplace_back(C, C->AliveToken());
  const std::weak_ptr<void> Alive = FAlive;
  if (!Band.Add) Clear();
  if (Alive.expired()) return;
  AttachLive(Inside, Within);
}

void TEditController::CancelBand() {
  if (FOutline) FOutline->Erase();
  FBand.reset();
}

// ---------------------------------------------------------------------------------
// Keys and commands

bool TEditController::EditorKey(std::uint16_t Key, tk::TShiftState Shift, TWinControl& Container) {
  if (!IsEditorKey(Key, Shift)) return false;
  if (FBand) {
    // The outline is drawn straight on the screen: anything else now would repaint
    // under it. The key only ends the band.
    CancelBand();
    return true;
  }
  TStretchHandle* H = Handle();
  if (!H) return false;
  const TSpeakAfter Speaking(*this);
  THandleHistory* Hist = History();
  const std::size_t Undo = Hist ? Hist->UndoCount() : 0, Redo = Hist ? Hist->RedoCount() : 0;
  const std::weak_ptr<void> Alive = FAlive, HistoryAlive = FHistoryAlive;
  const bool Used = HandleEditorKey(*H, Hist, Container, Key, Shift);
  if (Alive.expired()) return true;  // undo ran the controls' code, which ended the owner
  if (!HistoryAlive.expired() && Hist && (Hist->UndoCount() != Undo || Hist->RedoCount() != Redo))
    FLayoutChanged = true;
  return Used;
}

void TEditController::EnableArrangeItems(const TItemOf& ItemOf) const {
  const TStretchHandle* H = Handle();
  for (int I = 0; I < ArrangeCommandCount; ++I) {
    const auto Command = static_cast<TArrangeCommand>(I);
    if (tk::TMenuItem* Item = ItemOf(Command)) Item->SetEnabled(H && H->CanArrange(Command));
  }
}

bool TEditController::RunArrangeItem(const tk::TObject* Sender, const TItemOf& ItemOf) {
  if (!Sender) return false;
  for (int I = 0; I < ArrangeCommandCount; ++I) {
    const auto Command = static_cast<TArrangeCommand>(I);
    if (Sender == ItemOf(Command)) {
      Arrange(Command);
      return true;
    }
  }
  return false;
}

void TEditController::Arrange(TArrangeCommand Command) {
  if (TStretchHandle* H = Handle()) H->Arrange(Command);
}

void TEditController::Restack(bool ToFront) {
  TStretchHandle* H = Handle();
  if (!H) return;
  if (ToFront)
    H->BringAttachedToFront();
  else
    H->SendAttachedToBack();
}

void TEditController::ToggleSnapToControls(tk::TMenuItem* Item) {
  TStretchHandle* H = Handle();
  if (!H) return;
  H->SetSnapToControls(!H->SnapToControls());
  if (Item) Item->SetCheckable(true);
  if (Item) Item->SetChecked(H->SnapToControls());
}

void TEditController::ToggleShowBounds(tk::TMenuItem* Item) {
  TStretchHandle* H = Handle();
  if (!H) return;
  H->SetShowBounds(!H->ShowBounds());
  if (Item) Item->SetCheckable(true);
  if (Item) Item->SetChecked(H->ShowBounds());
}

void TEditController::CheckToggles(tk::TMenuItem* SnapItem, tk::TMenuItem* ShowBoundsItem) const {
  const TStretchHandle* H = Handle();
  if (!H) return;
  if (SnapItem) SnapItem->SetCheckable(true);
  if (ShowBoundsItem) ShowBoundsItem->SetCheckable(true);
  if (SnapItem) SnapItem->SetChecked(H->SnapToControls());
  if (ShowBoundsItem) ShowBoundsItem->SetChecked(H->ShowBounds());
}

// ---------------------------------------------------------------------------------
// A change made by other code, events

bool TEditController::RecordChange(const THandleHistory::TSnapshot& Before, const std::vector<TParentMove>& Moves) {
  FLayoutChanged = true;
  THandleHistory* Hist = History();
  TStretchHandle* H = Handle();
  if (!Hist || !H) return false;
  const std::size_t Steps = Hist->UndoCount();
  Hist->BeginStep();
  for (const TParentMove& M : Moves) Hist->ParentChanged(*H, *M.From, *M.To, M.Moved, M.OldOrder, M.NewOrder);
  const bool Recorded = Hist->RecordChange(Before);
  Hist->EndStep();
  return Recorded || Hist->UndoCount() != Steps;
}

void TEditController::BeginStep() { ++FStepDepth; }

void TEditController::EndStep() {
  if (FStepDepth > 0) --FStepDepth;
  // A step the handle took on its own (a drag's release, a nudge): said once it is done.
  if (FStepDepth == 0 && FVerbDepth == 0) Speak();
}

void TEditController::BoundsChanged(TStretchHandle&, const std::vector<TBoundsChange>&) {
  FLayoutChanged = true;
  // A drag's release is a change of its own, outside any step.
  if (FStepDepth == 0 && FVerbDepth == 0) Speak();
}

void TEditController::OrderChanged(TStretchHandle&, TWinControl&, const std::vector<TControl*>&,
                                   const std::vector<TControl*>&, const std::vector<TControl*>&) {
  FLayoutChanged = true;
}

void TEditController::ParentChanged(TStretchHandle&, TWinControl&, TWinControl&, const std::vector<TBoundsChange>&,
                                    const std::vector<TControl*>&, const std::vector<TControl*>&) {
  FLayoutChanged = true;
  if (FStepDepth == 0 && FVerbDepth == 0) Speak();
}

int TEditController::AddLayoutListener(TListener Listener) {
  FLayoutListeners.emplace_back(FNextListener, std::move(Listener));
  return FNextListener++;
}

int TEditController::AddSelectionListener(TListener Listener) {
  FSelectionListeners.emplace_back(FNextListener, std::move(Listener));
  return FNextListener++;
}

void TEditController::RemoveListener(int Id) {
  for (auto* List : {&FLayoutListeners, &FSelectionListeners})
    std::erase_if(*List, [Id](const auto& Entry) { return Entry.first == Id; });
}

bool TEditController::Raise(std::vector<std::pair<int, TListener>>& List) {
  // A copy runs: a listener may remove itself or others, or end us with the list.
  const std::vector<std::pair<int, TListener>> Now = List;
  const std::weak_ptr<void> Alive = FAlive;
  for (const auto& [Id, Listener] : Now) {
    if (Alive.expired()) return false;
    const bool Still = std::any_of(List.begin(), List.end(), [Id = Id](const auto& E) { return E.first == Id; });
    if (Still && Listener) Listener();
  }
  return !Alive.expired();
}

void TEditController::ForgetSelection() {
  const TStretchHandle* H = Handle();
  FLastSelection = H ? H->AttachedControls() : std::vector<TControl*>();
}

namespace {

// What a screen reader says of the selection after a step: the controls by name and
// where they stand in their parent ("Button1, selected, left 216, top 24, width 89,
// height 33"); several are placed by the rectangle around them.
std::string SelectionAnnouncement(const std::vector<tk::TControl*>& Selection, bool NewlySelected) {
  if (Selection.empty()) return "nothing selected";
  std::string Text;
  std::int64_t L = INT64_MAX, T = INT64_MAX, R = INT64_MIN, B = INT64_MIN;
  for (const tk::TControl* C : Selection) {
    Text += (C->Name().empty() ? C->Caption() : C->Name()) + ", ";
    L = std::min<std::int64_t>(L, C->Left());
    T = std::min<std::int64_t>(T, C->Top());
    R = std::max<std::int64_t>(R, std::int64_t{C->Left()} + C->Width());
    B = std::max<std::int64_t>(B, std::int64_t{C->Top()} + C->Height());
  }
  if (NewlySelected) Text += "selected, ";
  return Text + "left " + std::to_string(L) + ", top " + std::to_string(T) + ", width " + std::to_string(R - L) +
         ", height " + std::to_string(B - T);
}

}  // namespace

bool TEditController::Settle() {
  // Events wait until a change is complete: a listener that destroys the owner, or the
  // form's controls, does so between the handle's steps, never inside one.
  if (FStepDepth > 0) return true;
  if (FLayoutChanged) {
    FLayoutChanged = false;
    if (!Raise(FLayoutListeners)) return false;
  }
  const TStretchHandle* H = Handle();
  if (H && H->AttachedControls() != FLastSelection) {
    FLastSelection = H->AttachedControls();
    if (!Raise(FSelectionListeners)) return false;
  }
  return true;
}

void TEditController::Speak() {
  tk::TAccessHook* Hook = tk::CurrentAccessHook();
  const TStretchHandle* H = Handle();
  if (!Hook || !H) {
    FSpoken.clear();
    return;
  }
  // Compared by address and bounds only: a control gone since is never read.
  std::vector<std::pair<const tk::TControl*, tk::TRect>> Now;
  for (const tk::TControl* C : H->AttachedControls()) Now.emplace_back(C, C->BoundsRect());
  if (Now == FSpoken) return;
  const bool NewSelection = Now.size() != FSpoken.size() ||
                            !std::equal(Now.begin(), Now.end(), FSpoken.begin(),
                                        [](const auto& A, const auto& B) { return A.first == B.first; });
  FSpoken = std::move(Now);
  // Nothing selected after nothing was: a bounds change of nothing is not news.
  if (!NewSelection && FSpoken.empty()) return;
  Hook->Announce(SelectionAnnouncement(H->AttachedControls(), NewSelection));
}

TEditController::TSpeakAfter::TSpeakAfter(TEditController& Owner) : FOwner(Owner), FAlive(Owner.FAlive) {
  ++Owner.FVerbDepth;
}

TEditController::TSpeakAfter::~TSpeakAfter() {
  if (FAlive.expired()) return;  // a handler ended the controller
  if (--FOwner.FVerbDepth == 0 && FOwner.FStepDepth == 0) FOwner.Speak();
}

}  // namespace handles
