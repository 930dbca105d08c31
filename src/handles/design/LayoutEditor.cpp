// Design mode: the form's input filter, its exempt controls and its menu around an
// editing controller (handles/design/EditController.h), which holds the rules. What a
// point picks is DesignPicking.h's, the drop outline DropTarget.h's, and the
// arrangement reset, saved and loaded EditorArrangement.h's.
//
// Sections:
//   Construction           the controller, the menu and its items
//   Switching on and off   installing the filter, the focus given back
//   The design surface     the background layer (DesignSurface.h decides and paints)
//   The filter             one hit test per event; press, move, release to the handle
//   Picking and selecting  the exempt controls left out; the way up
//   The band               surface points to the container's, for the controller
//   Dropping into a container  which container the pointer offers
//   Keys                   the band rule, Escape, Control+A, Tab, the editor keys
//   The menu and the commands
//   Changes and events
#include "handles/design/LayoutEditor.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "handles/design/DesignPicking.h"
#include "handles/design/DesignSurface.h"
#include "handles/design/DropTarget.h"
#include "handles/design/EditController.h"
#include "handles/design/EditorArrangement.h"
#include "handles/geometry/HandleArrange.h"
#include "handles/handle/EditorKeys.h"
#include "handles/handle/HandleHistory.h"
#include "toolkit/controls/Menus.h"
#include "toolkit/window/AccessHook.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/window/WindowSystem.h"

namespace handles {

using tk::TControl;
using tk::TPoint;
using tk::TRect;
using tk::TWinControl;
using K = tk::TInputEvent::TKind;

namespace {

TPoint Local(TPoint SurfacePoint, const TControl& C) { return tk::Relative(SurfacePoint, C.SurfaceOrigin()); }

struct TItemSpec {
  TArrangeCommand Command;
  const char* Caption;
  bool InSize;
};

// The menu's captions, in the commands' order.
constexpr TItemSpec ArrangeSpecs[ArrangeCommandCount] = {
    {TArrangeCommand::acAlignLefts, "Left edges", false},
    {TArrangeCommand::acAlignHorzCentres, "Horizontal centres", false},
    {TArrangeCommand::acAlignRights, "Right edges", false},
    {TArrangeCommand::acAlignTops, "Top edges", false},
    {TArrangeCommand::acAlignVertCentres, "Vertical centres", false},
    {TArrangeCommand::acAlignBottoms, "Bottom edges", false},
    {TArrangeCommand::acCentreHorz, "Centre across the form", false},
    {TArrangeCommand::acCentreVert, "Centre down the form", false},
    {TArrangeCommand::acSpaceHorz, "Space evenly across", false},
    {TArrangeCommand::acSpaceVert, "Space evenly down", false},
    {TArrangeCommand::acSameWidth, "Same width", true},
    {TArrangeCommand::acSameHeight, "Same height", true},
    {TArrangeCommand::acSameSize, "Same size", true},
};

}  // namespace

// ---------------------------------------------------------------------------------
// Construction

namespace {

// A form as messages name it.
std::string FormLabel(const tk::TForm& Form) {
  return Form.Name().empty() ? std::string("an unnamed form") : "the form '" + Form.Name() + "'";
}

}  // namespace

TLayoutEditor::TLayoutEditor(tk::TComponent* AOwner) : tk::TComponent(AOwner) {
  FForm = dynamic_cast<tk::TForm*>(AOwner);
  if (!FForm) throw tk::Exception("A layout editor must be owned by the form it edits");
  // Two would fight over the form's input filter; refused here rather than at the
  // first switch, where the program may be far from the line that made the second.
  for (int I = 0; I < FForm->ComponentCount(); ++I)
    if (FForm->Components(I) != this && dynamic_cast<TLayoutEditor*>(FForm->Components(I)))
      throw tk::Exception("A layout editor for " + FormLabel(*FForm) + " exists already; a form takes one");
  FEdit = std::make_unique<TEditController>(this, nullptr, this);
  FArrangement = std::make_unique<TEditorArrangement>(*FForm, *FEdit, AliveToken());
  FDrop = std::make_unique<TDropTracker>();
  FHandle = FEdit->Handle();
  FHistory = FEdit->History();
  // What is dragged stays where an applied arrangement would leave it.
  FHandle->SetClampToParent(true);
  // A fingertip's target around each square; the mouse keeps the squares as drawn.
  FHandle->SetCoarseTargetSize(24);
  // The grid is shown again when the handle's changes.
  FHandle->AddObserver(this);
  FEdit->AddLayoutListener([this] {
    if (const tk::TNotifyEvent Handler = OnLayoutChanged) Handler(this);
  });
  FEdit->AddSelectionListener([this] {
    if (const tk::TNotifyEvent Handler = OnSelectionChanged) Handler(this);
  });

  FMenu = new tk::TPopupMenu(this);
  FMenu->OnPopup = [this](tk::TObject*) { MenuPopup(); };
  const auto NewItem = [this](const char* Caption) {
    auto* Item = new tk::TMenuItem(this);
    Item->SetCaption(Caption);
    return Item;
  };
  FAlignItem = NewItem("Align");
  FSizeItem = NewItem("Size");
  FFrontItem = NewItem("Bring to front");
  FFrontItem->OnClick = [this](tk::TObject*) { Restack(true); };
  FBackItem = NewItem("Send to back");
  FBackItem->OnClick = [this](tk::TObject*) { Restack(false); };
  for (const TItemSpec& Spec : ArrangeSpecs) {
    tk::TMenuItem* Item = NewItem(Spec.Caption);
    const TArrangeCommand Command = Spec.Command;
    Item->OnClick = [this, Command](tk::TObject*) { Arrange(Command); };
    (Spec.InSize ? FSizeItem : FAlignItem)->Add(Item);
    FArrangeItems.push_back(Item);
  }
  FSnapItem = NewItem("Snap to controls");
  FSnapItem->OnClick = [this](tk::TObject*) { FEdit->ToggleSnapToControls(nullptr); };
  FShowSizeItem = NewItem("Show size");
  FSnapItem->SetCheckable(true);
  FShowSizeItem->SetCheckable(true);
  FShowSizeItem->OnClick = [this](tk::TObject*) { FEdit->ToggleShowBounds(nullptr); };
  FResetItem = NewItem("Reset layout");
  FResetItem->OnClick = [this](tk::TObject*) { ResetLayout(); };
  for (tk::TMenuItem* Item : {FAlignItem, FSizeItem, FFrontItem, FBackItem, FSnapItem, FShowSizeItem, FResetItem})
    FMenu->Add(Item);
  // The context-menu key and Shift+F10 open the handle's menu: ours.
  FHandle->SetPopupMenu(FMenu);
}

TLayoutEditor::~TLayoutEditor() {
  Destroying();
  FEdit->CancelBand();
  FDrop.reset();
  ShowSurface(false);
  Install(false);
  if (FHandle) FHandle->RemoveObserver(this);
  for (TControl* C : FExempt) C->RemoveFreeNotification(this);
  // Gone while on, the editor gives the keyboard back as switching off does: its
  // handle, going with it, would hand the focus on to the next tab stop.
  tk::TWindowSystem* WS = tk::CurrentWindowSystem();
  if (FActive && FHandle && WS && WS->Focus() == FHandle) {
    if (!FFocusBeforeAlive.expired() && FFocusBefore->CanFocus())
      FFocusBefore->SetFocus();
    else
      WS->SetFocus(nullptr);
  }
  FFocusBefore = nullptr;
}

void TLayoutEditor::Notification(tk::TComponent* AComponent, tk::TOperation Operation) {
  tk::TComponent::Notification(AComponent, Operation);
  if (Operation != tk::TOperation::opRemove) return;
  std::erase(FExempt, AComponent);
  if (AComponent == FFocusBefore) FFocusBefore = nullptr;
  if (IsDestroying()) return;
  // Our own parts, destroyed by someone else: each use below checks for them. Without
  // its handle the editor cannot edit, so it lets go of the form.
  if (AComponent == FHistory) FHistory = nullptr;
  if (AComponent == FMenu) FMenu = nullptr;
  for (tk::TMenuItem** Item :
       {&FAlignItem, &FSizeItem, &FFrontItem, &FBackItem, &FSnapItem, &FShowSizeItem, &FResetItem})
    if (AComponent == *Item) *Item = nullptr;
  for (tk::TMenuItem*& Item : FArrangeItems)
    if (AComponent == Item) Item = nullptr;
  if (AComponent == FHandle) {
    FHandle = nullptr;
    SetActive(false);
  }
}

void TLayoutEditor::Install(bool On) {
  if (On == FInstalled) return;
  if (On) {
    if (FForm->InputFilter() && FForm->InputFilter() != this)
      throw tk::Exception("The form already has an input filter");
    FForm->SetInputFilter(this);
  } else if (FForm->InputFilter() == this) {
    FForm->SetInputFilter(nullptr);
  }
  FInstalled = On;
}

// ---------------------------------------------------------------------------------
// Switching on and off

void TLayoutEditor::SetActive(bool Value) {
  if (Value == FActive) return;
  // Without its handle (someone destroyed it) the editor has nothing to edit with:
  // said, rather than a switch that silently stays off.
  if (Value && !FHandle)
    throw tk::Exception("The layout editor of " + FormLabel(*FForm) +
                        " cannot be switched on: its stretch handle was destroyed");
  if (Value) {
    FArrangement->Capture();
    Install(true);
    FActive = true;
    ShowSurface(true);
    FSwallowRelease = false;
    FMenuOnRelease = false;
    tk::TWinControl* Focus = tk::WindowSystem().Focus();
    FFocusBefore = Focus;
    FFocusBeforeAlive = Focus ? Focus->AliveToken() : std::weak_ptr<void>();
    FEdit->SetFocusToNobodyOnClear(true);
    FEdit->ForgetSelection();
    // A control still holding the pointer would never hear its release now: let it go
    // (a pressed button pops back up).
    if (const TControl* Held = tk::WindowSystem().Capture(); Held && !WithinExempt(Held))
      tk::WindowSystem().ReleaseCapture();
    // A control's menu still open would take the keys, and its items would run the
    // control's commands while the form is being edited: it closes, choosing nothing.
    std::vector<std::pair<tk::TPopupMenu*, std::weak_ptr<void>>> Menus;
    for (int I = 0; I < FForm->ComponentCount(); ++I)
      if (auto* Menu = dynamic_cast<tk::TPopupMenu*>(FForm->Components(I)); Menu && Menu->IsOpen())
        Menus.emplace_back(Menu, Menu->AliveToken());
    const std::weak_ptr<void> Alive = AliveToken();
    for (const auto& [Menu, MenuAlive] : Menus)
      if (!MenuAlive.expired()) Menu->CloseUp();
    if (Alive.expired()) return;
    tk::WindowSystem().UpdateCursor();
    if (tk::TAccessHook* Hook = tk::CurrentAccessHook()) Hook->Announce(SpokenName() + ", design mode on");
    return;
  }
  FActive = false;
  FEdit->SetFocusToNobodyOnClear(false);
  const std::weak_ptr<void> Alive = AliveToken();
  CancelBand();
  EndDrop();
  ShowSurface(false);
  if (FMenu) FMenu->CloseUp();
  if (FHandle) {
    FHandle->CancelDrag();
    // Hidden with the focus, the handle would hand it to the next tab stop; it goes
    // back below to whoever had it when editing began, nobody included.
    if (tk::WindowSystem().Focus() == FHandle) tk::WindowSystem().SetFocus(nullptr);
    if (Alive.expired()) return;
    if (FHandle) FHandle->DetachAll();
  }
  FMenuOnRelease = false;
  // A press of this gesture came to us; its release must not reach a control as a
  // release without a press.
  const tk::TWindowSystem& WS = tk::WindowSystem();
  FSwallowRelease = WS.GetKeyState(tk::VK_LBUTTON) < 0 || WS.GetKeyState(tk::VK_RBUTTON) < 0 ||
                    WS.GetKeyState(tk::VK_MBUTTON) < 0;
  if (!FSwallowRelease) Install(false);
  if (!FFocusBeforeAlive.expired() && FFocusBefore->CanFocus()) FFocusBefore->SetFocus();
  if (Alive.expired()) return;
  FFocusBefore = nullptr;
  FFocusBeforeAlive.reset();
  tk::WindowSystem().UpdateCursor();
  // Said after the selection's last word; the hook outlives this editor if Settle ends it.
  const std::string Off = tk::CurrentAccessHook() ? SpokenName() + ", design mode off" : std::string();
  Settle();
  if (tk::TAccessHook* Hook = tk::CurrentAccessHook(); Hook && !Off.empty()) Hook->Announce(Off);
}

std::string TLayoutEditor::SpokenName() const {
  // What a screen reader calls the window: its title, else its name.
  return FForm->Caption().empty() ? FForm->Name() : FForm->Caption();
}

void TLayoutEditor::SetShowGrid(bool Value) {
  if (Value == FShowGrid) return;
  FShowGrid = Value;
  if (FSurfaceShown) FForm->Invalidate();
}

void TLayoutEditor::Exempt(TControl* Control) {
  if (!Control) throw tk::Exception("Exempt: no control given (null) for the layout editor of " + FormLabel(*FForm));
  // A control of another form would never meet this editor's filter: a mistake.
  const TControl* Top = Control;
  while (Top->Parent()) Top = Top->Parent();
  const auto* OwnerForm = dynamic_cast<const tk::TForm*>(Control->Owner());
  const auto* TopForm = dynamic_cast<const tk::TForm*>(Top);
  if ((TopForm && TopForm != FForm) || (!Control->Parent() && OwnerForm && OwnerForm != FForm))
    throw tk::Exception("Exempt: " + (Control->Name().empty() ? std::string("the control") : Control->Name()) +
                        " belongs to " + FormLabel(TopForm ? *TopForm : *OwnerForm) + ", not to " + FormLabel(*FForm) +
                        ", which this layout editor edits");
  if (IsExempt(Control)) return;
  FExempt.push_back(Control);
  Control->FreeNotification(this);
}

void TLayoutEditor::Unexempt(TControl* Control) {
  if (std::erase(FExempt, Control)) Control->RemoveFreeNotification(this);
}

bool TLayoutEditor::IsExempt(const TControl* Control) const {
  return std::find(FExempt.begin(), FExempt.end(), Control) != FExempt.end();
}

bool TLayoutEditor::WithinExempt(const TControl* Control) const {
  for (const TControl* C = Control; C; C = C->Parent())
    if (IsExempt(C)) return true;
  return false;
}

// ---------------------------------------------------------------------------------
// The design surface

void TLayoutEditor::ShowSurface(bool On) {
  if (On == FSurfaceShown) return;
  if (On) {
    // A host's own layer keeps its place; the form then shows design mode its way.
    if (FForm->BackgroundLayer()) return;
    FSurfaceShown = true;
    FForm->SetBackgroundLayer(this);
    return;
  }
  FSurfaceShown = false;
  if (FForm->BackgroundLayer() == this) FForm->SetBackgroundLayer(nullptr);
}

void TLayoutEditor::PaintLayer(TWinControl& Window, tk::TCanvas& Canvas) {
  if (!FActive || !FHandle ||
      !IsDesignContainer(Window, *FForm, [this](const TControl* C) { return WithinExempt(C); }))
    return;
  PaintDesignSurface(Window, Canvas, &Window == FForm, FShowGrid, FHandle->GridX(), FHandle->GridY());
}

// ---------------------------------------------------------------------------------
// The filter

bool TLayoutEditor::FilterInput(const tk::TInputEvent& Event) {
  // Without its handle the editor is off (FActive implies FHandle), but it may still
  // be swallowing the release of the press during which the handle went.
  const std::weak_ptr<void> Alive = AliveToken();
  bool Taken = false;
  switch (Event.Kind) {
    case K::MouseMove:
    case K::MouseDown:
    case K::MouseUp:
      Taken = FilterMouse(Event);
      break;
    case K::KeyDown:
    case K::KeyUp:
    case K::Char:
      Taken = FilterKey(Event);
      break;
    default:
      break;
  }
  if (Alive.expired()) return Taken;
  // However the drag ended (released, Escape, the handle detached), its outline goes.
  if (!FHandle || !FHandle->Dragging()) EndDrop();
  Settle();
  return Taken;
}

std::optional<tk::TCursor> TLayoutEditor::FilterCursor(TPoint SurfacePoint) const {
  if (!FActive || !FHandle) return std::nullopt;
  const tk::TWindowSystem& WS = tk::WindowSystem();
  if (const TControl* Held = WS.Capture()) {
    if (WithinExempt(Held) || Held == FHandle) return std::nullopt;
    return tk::crDefault;
  }
  if (FEdit->Banding()) return tk::crDefault;
  const TControl* Picked = ControlAt(SurfacePoint);
  if (!Picked) {
    // Over an exempt control the control decides; outside the form the arrow.
    const TWinControl* Form = FForm;
    return tk::PtInRect(Form->ClientRect(), SurfacePoint) ? std::nullopt : std::optional(tk::crDefault);
  }
  if (OnSelection(SurfacePoint, Picked)) return FHandle->Cursor();
  return tk::crDefault;
}

bool TLayoutEditor::FilterMouse(const tk::TInputEvent& Event) {
  const TPoint P{Event.X, Event.Y};
  if (!FActive) {
    // The rest of a gesture that began while editing: swallowed up to its release. A
    // release that never came (the window lost the focus) leaves nothing to wait for.
    const tk::TWindowSystem& WS = tk::WindowSystem();
    const bool Held = WS.GetKeyState(tk::VK_LBUTTON) < 0 || WS.GetKeyState(tk::VK_RBUTTON) < 0 ||
                      WS.GetKeyState(tk::VK_MBUTTON) < 0;
    if (Held) return true;
    FSwallowRelease = false;
    Install(false);
    return Event.Kind == K::MouseUp;
  }
  // An exempt control that holds the pointer keeps it; one under the pointer gets it
  // unless a gesture of ours is under way.
  const TControl* Held = tk::WindowSystem().Capture();
  if (Held && WithinExempt(Held)) return false;
  const bool Ours = FEdit->Banding() || FHandle->Dragging() || FHandle->DragCancelled() || FMenuOnRelease ||
                    (Held && Held == FHandle && Event.Kind != K::MouseDown);
  // At most one hit test per event, and only when what happens depends on it.
  std::optional<TControl*> Picked;
  const auto Pick = [&] {
    if (!Picked) Picked = ControlAt(P);
    return *Picked;
  };
  if (!Ours && tk::PtInRect(FForm->ClientRect(), P) && !Pick()) return false;
  switch (Event.Kind) {
    case K::MouseDown: Press(Event, Pick()); break;
    case K::MouseUp: Release(Event); break;
    default:
      if (!FEdit->Banding() && FHandle->Parent() && tk::WindowSystem().Capture() != FHandle) Pick();
      Move(Event, Picked.value_or(nullptr));
      break;
  }
  return true;
}

TPoint TLayoutEditor::InHandleParent(TPoint SurfacePoint) const { return Local(SurfacePoint, *FHandle->Parent()); }

bool TLayoutEditor::OnSelection(TPoint SurfacePoint, const TControl* Picked) const {
  return DesignOnSelection(*FHandle, SurfacePoint, Picked);
}

bool TLayoutEditor::OnCoarseSquare(TPoint SurfacePoint) const {
  return FHandle->Parent() && FHandle->Visible() && FHandle->CoarseTargetDistance(Local(SurfacePoint, *FHandle));
}

bool TLayoutEditor::IsContainerArea(const TControl* Picked) const { return DesignContainerArea(*FForm, *FHandle, Picked); }

void TLayoutEditor::Press(const tk::TInputEvent& Event, TControl* Picked) {
  const TPoint P{Event.X, Event.Y};
  const tk::TShiftState Shift = tk::WindowSystem().ShiftState();
  // A press while a band is open: the band's release was lost (the focus went).
  if (FEdit->Banding()) {
    const std::weak_ptr<void> Alive = AliveToken();
    CancelBand();
    if (Alive.expired() || !FHandle) return;
  }
  if (FHandle->Dragging() && Event.Button != tk::TMouseButton::mbLeft) return;
  if (!Picked) return;
  const bool Ctrl = Shift.Contains(tk::ssCtrl);
  const bool Add = Shift.Contains(tk::ssShift);
  switch (Event.Button) {
    case tk::TMouseButton::mbLeft:
      if ((OnSelection(P, Picked) || OnCoarseSquare(P)) && !Ctrl) {
        FHandle->BeginDragAt(InHandleParent(P));
      } else if (IsContainerArea(Picked) && (Picked == FForm || Ctrl)) {
        StartBand(static_cast<TWinControl*>(Picked), P, Event.Button, Add);
      } else if (Picked != FForm) {
        const std::weak_ptr<void> Alive = AliveToken();
        Select(Picked, Add);
        if (Alive.expired() || !FHandle) return;  // a focus handler destroyed us or the handle
        // The drag starts at the press itself, not at the first move.
        if (FHandle->HasAttached() && FHandle->Parent()) FHandle->BeginDragAt(InHandleParent(P));
      }
      break;
    case tk::TMouseButton::mbRight:
      if (OnSelection(P, Picked)) {
        FMenuOnRelease = true;
      } else if (IsContainerArea(Picked)) {
        StartBand(static_cast<TWinControl*>(Picked), P, Event.Button, true);
      } else if (Picked != FForm) {
        const std::weak_ptr<void> Alive = AliveToken();
        Select(Picked, false);
        if (Alive.expired()) return;
        FMenuOnRelease = true;
      }
      break;
    default:
      break;
  }
}

void TLayoutEditor::Move(const tk::TInputEvent& Event, const TControl* Picked) {
  const TPoint P{Event.X, Event.Y};
  if (FEdit->Banding()) {
    const tk::TShiftState Shift = tk::WindowSystem().ShiftState();
    const bool Held = FEdit->BandButton() == tk::TMouseButton::mbLeft ? Shift.Contains(tk::ssLeft)
                                                                 : Shift.Contains(tk::ssRight);
    if (!Held) {
      CancelBand();  // its release went elsewhere
      return;
    }
    TrackBand(P);
    return;
  }
  if (FHandle->Parent() &&
      (tk::WindowSystem().Capture() == FHandle || OnSelection(P, Picked) || OnCoarseSquare(P))) {
    const std::weak_ptr<void> Alive = AliveToken();
    TrackDrop(P);
    if (Alive.expired() || !FHandle || !FHandle->Parent()) return;
    FHandle->PointerMovedTo(InHandleParent(P), tk::WindowSystem().ShiftState());
  }
}

void TLayoutEditor::Release(const tk::TInputEvent& Event) {
  const TPoint P{Event.X, Event.Y};
  if (FEdit->Banding()) {
    if (Event.Button == FEdit->BandButton()) FinishBand(P);
    return;
  }
  if (Event.Button == tk::TMouseButton::mbRight && FMenuOnRelease) {
    FMenuOnRelease = false;
    OpenMenuAt(P);
    return;
  }
  if (Event.Button != tk::TMouseButton::mbLeft) return;
  if (FHandle->Dragging() || FHandle->DragCancelled()) {
    const std::weak_ptr<void> Alive = AliveToken();
    TrackDrop(P);
    if (Alive.expired() || !FHandle) return;
    if (FHandle->Parent()) FHandle->PointerReleasedAt(InHandleParent(P), tk::WindowSystem().ShiftState());
    if (!Alive.expired()) EndDrop();
    return;
  }
  // A press that only selected: the handle let go of nothing it needs.
  if (tk::WindowSystem().Capture() == FHandle) tk::WindowSystem().ReleaseCapture();
}

// ---------------------------------------------------------------------------------
// Picking and selecting

TControl* TLayoutEditor::ControlAt(TPoint FormPoint) const {
  return DesignControlAt(*FForm, FormPoint, [this](const TControl* C) { return WithinExempt(C); });
}

std::vector<TControl*> TLayoutEditor::Selectable(const TWinControl* Container) const {
  return FEdit->Selectable(*Container, [this](const TControl* C) { return WithinExempt(C); });
}

void TLayoutEditor::ClearSelection() { FEdit->Clear(); }

void TLayoutEditor::Select(TControl* Control, bool Add) {
  if (!FHandle || !Control || Control == FForm || WithinExempt(Control)) return;
  FEdit->Pick(Control, Add);
}

void TLayoutEditor::SelectAllIn(TWinControl* Container) {
  FEdit->SelectAll(*Container, [this](const TControl* C) { return WithinExempt(C); });
}

TControl* TLayoutEditor::NextControl(const TControl* From, bool Backward) const {
  const TWinControl* Parent = From ? From->Parent() : FForm;
  if (!Parent) return nullptr;
  return FEdit->NextOf(*Parent, From, Backward, [this](const TControl* C) { return WithinExempt(C); });
}

void TLayoutEditor::SelectNext(bool Backward) {
  const TControl* From = FHandle->HasAttached() ? FHandle->AttachedControls().front() : nullptr;
  if (TControl* Next = NextControl(From, Backward)) Select(Next, false);
}

void TLayoutEditor::SelectContainer() {
  if (!FHandle->HasAttached()) return;
  TWinControl* Container = FHandle->AttachedControls().front()->Parent();
  // The form's own controls have nothing above them to select (and a form cannot be).
  if (!Container || Container == FForm || tk::InheritsFrom<tk::TForm>(Container) || WithinExempt(Container)) {
    ClearSelection();
    return;
  }
  Select(Container, false);
}

// ---------------------------------------------------------------------------------
// The band

void TLayoutEditor::StartBand(TWinControl* Container, TPoint SurfacePoint, tk::TMouseButton Button, bool Add) {
  FEdit->BeginBand(*Container, Local(SurfacePoint, *Container), Button, Add);
}

void TLayoutEditor::TrackBand(TPoint SurfacePoint) {
  if (TWinControl* C = FEdit->BandContainer())
    FEdit->TrackBand(Local(SurfacePoint, *C));
  else
    FEdit->CancelBand();
}

void TLayoutEditor::FinishBand(TPoint SurfacePoint) {
  TWinControl* C = FEdit->BandContainer();
  if (!C) {
    FEdit->CancelBand();
    return;
  }
  std::vector<TControl*> Candidates = Selectable(C);
  std::erase_if(Candidates, [](const TControl* X) { return !X->Visible(); });
  FEdit->FinishBand(Local(SurfacePoint, *C), Candidates, C);
}

void TLayoutEditor::CancelBand() { FEdit->CancelBand(); }

// ---------------------------------------------------------------------------------
// Dropping into a container

void TLayoutEditor::SetDropIntoContainers(bool Value) {
  FDropIntoContainers = Value;
  if (!Value) EndDrop();
}

tk::TWinControl* TLayoutEditor::DropTarget() const { return FHandle ? FHandle->DropTarget() : nullptr; }

TRect TLayoutEditor::DropHighlight() const { return FDrop->Highlight(); }

void TLayoutEditor::TrackDrop(TPoint SurfacePoint) {
  if (!FHandle) return;
  TWinControl* Target = nullptr;
  if (FDropIntoContainers && FHandle->Dragging() && FHandle->DragZone() == zoneMove) {
    // The bare area of a container: ControlAt gives the container itself there, and
    // nothing over an exempt control or inside an exempt container.
    Target = AsWinControl(ControlAt(SurfacePoint));
    if (Target && WithinExempt(Target)) Target = nullptr;
  }
  FDrop->Track(*FHandle, Target);
}

void TLayoutEditor::EndDrop() { FDrop->End(FHandle); }

// ---------------------------------------------------------------------------------
// Keys

bool TLayoutEditor::FilterKey(const tk::TInputEvent& Event) {
  if (!FActive) return false;
  const tk::TShiftState Shift = tk::WindowSystem().ShiftState();
  const bool ToExempt = WithinExempt(tk::WindowSystem().Focus());
  if (Event.Kind != K::KeyDown) return !ToExempt;
  const std::uint16_t Key = Event.Key;
  const bool Ctrl = Shift.Contains(tk::ssCtrl), Alt = Shift.Contains(tk::ssAlt);
  if (FEdit->Banding()) {
    // The outline is on the screen: nothing may repaint under it. Keys only end it.
    FEdit->EditorKey(Key, Shift, *FForm);
    return true;
  }
  // A field the host keeps working has the keyboard: its keys are its own, the
  // editing keys among them, unless a drag of ours is waiting for its Escape.
  if (ToExempt && !FHandle->Dragging()) return false;
  const bool Arrow = Key >= tk::VK_LEFT && Key <= tk::VK_DOWN;
  if (Key == tk::VK_ESCAPE && !Ctrl && !Alt) {
    // While a button is held the gesture is still going on: Escape only ends it.
    const tk::TWindowSystem& WS = tk::WindowSystem();
    const bool Held = WS.GetKeyState(tk::VK_LBUTTON) < 0 || WS.GetKeyState(tk::VK_RBUTTON) < 0 ||
                      WS.GetKeyState(tk::VK_MBUTTON) < 0;
    if (!FHandle->CancelDrag() && !FHandle->DragCancelled() && !Held) SelectContainer();
    return true;
  }
  if (Key == VK_A && Ctrl && !Alt) {
    if (!FHandle->CancelDrag()) SelectAllIn(FHandle->Parent() ? FHandle->Parent() : FForm);
    return true;
  }
  if (IsEditorKey(Key, Shift)) {
    FEdit->EditorKey(Key, Shift, FHandle->Parent() ? *FHandle->Parent() : *FForm);
    return true;
  }
  if (Key == tk::VK_TAB && !Ctrl && !Alt) {
    if (!FHandle->CancelDrag()) SelectNext(Shift.Contains(tk::ssShift));
    return true;
  }
  if (Arrow && (Ctrl || Shift.Contains(tk::ssShift)) && FHandle->HasAttached()) {
    FHandle->Perform(tk::WM_KEYDOWN, Key, 0);
    return true;
  }
  return !ToExempt;
}

// ---------------------------------------------------------------------------------
// The menu and the commands

void TLayoutEditor::OpenMenuAt(TPoint SurfacePoint) {
  if (!FHandle->HasAttached()) return;
  const TPoint S = FForm->ClientToScreen(SurfacePoint);
  if (FMenu) FMenu->Popup(S.X, S.Y);
}

void TLayoutEditor::MenuPopup() {
  if (!FHandle) return;
  FEdit->EnableArrangeItems(
      [this](TArrangeCommand Command) { return FArrangeItems[static_cast<std::size_t>(Command)]; });
  const bool CanRestack = FHandle->HasAttached() && !FHandle->Locked();
  for (tk::TMenuItem* Item : {FFrontItem, FBackItem})
    if (Item) Item->SetEnabled(CanRestack);
  FEdit->CheckToggles(FSnapItem, FShowSizeItem);
  if (FResetItem) FResetItem->SetEnabled(FArrangement->Captured());
}

tk::TMenuItem& TLayoutEditor::ArrangeItem(TArrangeCommand Command) const {
  return *FArrangeItems.at(static_cast<std::size_t>(Command));
}

void TLayoutEditor::Arrange(TArrangeCommand Command) {
  if (!FHandle) return;
  const std::weak_ptr<void> Alive = AliveToken();
  FEdit->Arrange(Command);
  if (!Alive.expired()) Settle();  // the controls' own code may have ended the form
}

void TLayoutEditor::Restack(bool ToFront) {
  if (!FHandle) return;
  FEdit->Restack(ToFront);
  Settle();
}

bool TLayoutEditor::ResetLayout() {
  const std::weak_ptr<void> Alive = AliveToken();
  if (!FHandle || !FArrangement->Reset()) return false;
  if (!Alive.expired()) Settle();
  return true;
}

void TLayoutEditor::SaveTo(const std::string& Path) const { FArrangement->SaveTo(Path); }

bool TLayoutEditor::LoadFrom(const std::string& Path, tk::TArrangementResult* Report) {
  const std::weak_ptr<void> Alive = AliveToken();
  if (!FArrangement->LoadFrom(Path, Report)) return false;
  if (!Alive.expired()) Settle();
  return true;
}

// ---------------------------------------------------------------------------------
// Changes and events

void TLayoutEditor::BoundsChanged(TStretchHandle&, const std::vector<TBoundsChange>&) {}

void TLayoutEditor::GridChanged(TStretchHandle&) {
  // Every container shows the grid: all of the form is painted again.
  if (FSurfaceShown) FForm->Invalidate();
}

void TLayoutEditor::OrderChanged(TStretchHandle&, tk::TWinControl&, const std::vector<TControl*>&,
                                 const std::vector<TControl*>&, const std::vector<TControl*>&) {}

bool TLayoutEditor::Settle() { return FEdit->Settle(); }

}  // namespace handles
