// Design mode: the form's input filter, its exempt controls and its menu around an
// editing controller (handles/design/EditController.h), which holds the rules.
//
// Sections:
//   Construction           the controller, the menu and its items
//   Switching on and off   installing the filter, the focus given back
//   The design surface     which windows show it (DesignSurface.h paints it)
//   The filter             one hit test per event; press, move, release to the handle
//   Picking and selecting  ControlAt, next and previous, the way up
//   The band               the container's band, on the controller
//   Dropping into a container
//   Keys                   the band rule, Escape, Control+A, Tab, the editor keys
//   The menu and the commands, reset, save and load
//   Changes and events
#include "handles/design/LayoutEditor.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>

#include "handles/design/DesignSurface.h"
#include "handles/design/EditController.h"
#include "handles/geometry/HandleArrange.h"
#include "handles/handle/EditorKeys.h"
#include "handles/handle/HandleHistory.h"
#include "toolkit/controls/Menus.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/core/TextFile.h"
#include "toolkit/layout/Arrangement.h"
#include "toolkit/layout/LayoutError.h"
#include "toolkit/window/Platform.h"
#include "toolkit/window/WindowSystem.h"

namespace handles {

using tk::ClampToInt;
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

// Every control under Root with a name, parents first: the controls an arrangement
// can put back.
void CollectNamed(const TWinControl& Root, std::vector<TControl*>& Out) {
  for (int I = 0; I < Root.ControlCount(); ++I) {
    TControl* C = Root.Controls(I);
    if (C->Name().empty()) continue;
    Out.push_back(C);
    if (const auto* W = dynamic_cast<const TWinControl*>(C)) CollectNamed(*W, Out);
  }
}

}  // namespace

// The band's outline: inverted on the screen like the handle's ghost, so the window
// system takes it off before painting and puts it back after.
class TLayoutEditor::TBandFigure final : public tk::TInvertedFigure {
 public:
  // Thickness: how many outlines, each one pixel inside the last.
  explicit TBandFigure(int Thickness = 1) : FThickness(Thickness) {}
  ~TBandFigure() { Erase(); }
  TBandFigure(const TBandFigure&) = delete;
  TBandFigure& operator=(const TBandFigure&) = delete;

  void Show(const TRect& ScreenRect) {
    tk::TWindowSystem* WS = tk::CurrentWindowSystem();
    if (!WS) return;
    Erase();
    FRect = ScreenRect;
    WS->AddInvertedFigure(this);
    FRegistered = true;
    if (WS->FiguresWithdrawn()) return;
    Invert();
    FOnScreen = true;
  }
  void Erase() {
    if (FOnScreen) Invert();
    FOnScreen = false;
    if (FRegistered) {
      if (tk::TWindowSystem* WS = tk::CurrentWindowSystem()) WS->RemoveInvertedFigure(this);
      FRegistered = false;
    }
  }
  bool Shown() const { return FRegistered; }
  const TRect& Rect() const { return FRect; }

 private:
  void Withdraw() override {
    if (!FOnScreen) return;
    Invert();
    FOnScreen = false;
  }
  void Restore() override {
    if (!FRegistered || FOnScreen) return;
    Invert();
    FOnScreen = true;
  }
  void Invert() const {
    if (!tk::CurrentWindowSystem() || FRect.Width() <= 0 || FRect.Height() <= 0) return;
    const tk::HDC DC = tk::GetDC(tk::NullWindow);
    for (int I = 0; I < FThickness && FRect.Width() > 2 * I && FRect.Height() > 2 * I; ++I)
      tk::DrawFocusRect(DC, FRect.Inflate(-I, -I));
    tk::ReleaseDC(tk::NullWindow, DC);
  }

  int FThickness = 1;
  TRect FRect;
  bool FRegistered = false;
  bool FOnScreen = false;
};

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
  FDropFigure.reset();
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
    CaptureInitial();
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
  Settle();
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

bool TLayoutEditor::IsDesignContainer(const TWinControl& Window) const {
  if (&Window == FForm) return true;
  if (tk::InheritsFrom<TStretchHandle>(&Window) || WithinExempt(&Window)) return false;
  if (tk::InheritsFrom<tk::TPanel>(&Window)) return true;
  for (int I = 0; I < Window.ControlCount(); ++I)
    if (!tk::InheritsFrom<TStretchHandle>(Window.Controls(I))) return true;
  return false;
}

void TLayoutEditor::PaintLayer(TWinControl& Window, tk::TCanvas& Canvas) {
  if (!FActive || !FHandle || !IsDesignContainer(Window)) return;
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
  const TWinControl* Parent = FHandle->Parent();
  if (!FHandle->HasAttached() || !Parent) return false;
  if (!FHandle->IsOverAttached(Local(SurfacePoint, *Parent))) return false;
  // A control inside a selected container is picked by itself, not dragged with it.
  for (const TControl* C = Picked; C && C != Parent; C = C->Parent())
    if (C != Picked && std::find(FHandle->AttachedControls().begin(), FHandle->AttachedControls().end(), C) !=
                           FHandle->AttachedControls().end())
      return false;
  return true;
}

bool TLayoutEditor::OnCoarseSquare(TPoint SurfacePoint) const {
  return FHandle->Parent() && FHandle->Visible() && FHandle->CoarseTargetDistance(Local(SurfacePoint, *FHandle));
}

bool TLayoutEditor::IsContainerArea(const TControl* Picked) const {
  if (Picked == FForm) return true;
  const auto* W = dynamic_cast<const TWinControl*>(Picked);
  if (!W) return false;
  for (int I = 0; I < W->ControlCount(); ++I)
    if (W->Controls(I) != FHandle) return true;
  return false;
}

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
  TWinControl* Container = FForm;
  if (!tk::PtInRect(Container->ClientRect(), FormPoint)) return nullptr;
  for (;;) {
    const TPoint L = Local(FormPoint, *Container);
    TControl* Hit = nullptr;
    // Back to front: the frontmost visible child under the point wins.
    for (int I = Container->ControlCount() - 1; I >= 0; --I) {
      TControl* C = Container->Controls(I);
      if (C == FHandle || tk::InheritsFrom<TStretchHandle>(C) || !C->Visible()) continue;
      if (tk::PtInRect(C->BoundsRect(), L)) {
        Hit = C;
        break;
      }
    }
    if (!Hit) return Container;
    if (WithinExempt(Hit)) return nullptr;
    auto* W = dynamic_cast<TWinControl*>(Hit);
    if (!W) return Hit;
    if (!tk::PtInRect(W->ClientRect(), Local(FormPoint, *W))) return W;  // on its frame
    Container = W;
  }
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
  // Tab order first; controls without one (labels, shapes) after them as created. The
  // keys are worked out once each, not once per comparison.
  std::vector<std::pair<unsigned, TControl*>> Order;
  for (TControl* C : Selectable(Parent)) {
    if (!C->Visible()) continue;
    const auto* W = dynamic_cast<const TWinControl*>(C);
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

TRect TLayoutEditor::DropHighlight() const {
  return FDropFigure && FDropFigure->Shown() ? FDropFigure->Rect() : TRect{};
}

void TLayoutEditor::TrackDrop(TPoint SurfacePoint) {
  if (!FHandle) return;
  TWinControl* Target = nullptr;
  if (FDropIntoContainers && FHandle->Dragging() && FHandle->DragZone() == zoneMove) {
    // The bare area of a container: ControlAt gives the container itself there, and
    // nothing over an exempt control or inside an exempt container.
    Target = dynamic_cast<TWinControl*>(ControlAt(SurfacePoint));
    if (Target && WithinExempt(Target)) Target = nullptr;
  }
  // The handle refuses what would not do: its own parent, the selection and what lies
  // inside it, a control that takes no children.
  if (!FHandle->SetDropTarget(Target)) Target = nullptr;
  if (!Target) {
    if (FDropFigure) FDropFigure->Erase();
    return;
  }
  const TPoint O = Target->ClientToScreen({0, 0});
  const TRect R{O.X, O.Y, ClampToInt(std::int64_t{O.X} + Target->ClientWidth()),
                ClampToInt(std::int64_t{O.Y} + Target->ClientHeight())};
  if (!FDropFigure) FDropFigure = std::make_unique<TBandFigure>(2);
  if (FDropFigure->Shown() && FDropFigure->Rect() == R) return;
  // Damage left by a burst of input is painted before the outline goes on, as for the
  // band.
  if (!FDropFigure->Shown()) tk::WindowSystem().PaintDamage();
  FDropFigure->Show(R);
}

void TLayoutEditor::EndDrop() {
  if (FDropFigure) FDropFigure->Erase();
  if (FHandle && FHandle->Dragging()) FHandle->SetDropTarget(nullptr);
}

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
  if (FResetItem) FResetItem->SetEnabled(FInitial.has_value());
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

void TLayoutEditor::CaptureInitial() {
  if (FInitial) return;
  try {
    FInitial = tk::SaveArrangement(*FForm);
  } catch (const tk::Exception&) {
    // A form without a name has no arrangement to go back to: Reset stays off.
  }
}

bool TLayoutEditor::ResetLayout() {
  if (!FInitial || !FHandle) return false;
  const std::weak_ptr<void> Alive = AliveToken();
  CancelBand();
  FHandle->CancelDrag();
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
  ClearSelection();
  if (Alive.expired()) return false;
  const THandleHistory::TSnapshot Before = THandleHistory::Snapshot(*FForm);
  tk::ApplyArrangement(*FForm, *FInitial);
  if (Alive.expired()) return true;
  // One step of the history: the controls that changed parents, then from the snapshot
  // the bounds and stacking order of those that stayed.
  struct TMove {
    TWinControl* From;
    TWinControl* To;
    std::vector<TBoundsChange> Moved;
  };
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
  FEdit->RecordChange(Before, Moves);
  Settle();
  return true;
}

void TLayoutEditor::SaveTo(const std::string& Path) const { tk::SaveTextFile(Path, tk::SaveArrangement(*FForm)); }

bool TLayoutEditor::LoadFrom(const std::string& Path, tk::TArrangementResult* Report) {
  const std::optional<std::string> Text = tk::LoadTextFile(Path);
  if (!Text) return false;
  // What Reset goes back to is the form as built, not as loaded.
  CaptureInitial();
  CancelBand();
  const std::weak_ptr<void> Alive = AliveToken();
  ClearSelection();
  if (Alive.expired()) return false;  // a focus handler ended the editor
  try {
    tk::TArrangementResult Result = tk::ApplyArrangement(*FForm, *Text);
    if (Report) *Report = std::move(Result);
  } catch (const tk::ELayoutError& E) {
    throw tk::ELayoutError(Path, E);
  }
  if (Alive.expired()) return true;  // a control's own code ended the form
  // Positions from before the load mean nothing now.
  if (FHistory) FHistory->Clear();
  FEdit->NoteLayoutChanged();
  Settle();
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
