#include "handles/LayoutEditor.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>

#include "handles/EditorKeys.h"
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

using TPicked = std::vector<std::pair<TControl*, std::weak_ptr<void>>>;

// Attaches those of Picked still alive and still in Container, for as long as the
// editor (EditorAlive) and its handle last: each attach moves the focus, whose
// handlers may destroy either. Handle is the editor's own pointer, which it clears
// when the handle goes, read only while the editor is known to be alive.
void AttachAlive(TStretchHandle* const& Handle, const std::weak_ptr<void>& EditorAlive, const TPicked& Picked,
                 const TWinControl* Container) {
  for (const auto& [C, Alive] : Picked) {
    if (EditorAlive.expired() || !Handle) return;
    if (!Alive.expired() && C->Parent() == Container) Handle->AttachControl(C);
  }
}

// The design surface's look. The dots are a grey well darker than a light container
// (144 on the button face, 153 on white) or well lighter than a dark one: seen, yet
// quieter than any control's outline. The border is the highlight colour half mixed
// into the form's own, two pixels wide.
constexpr int EdgeWidth = 2;
// A dot goes only where the container's own colour shows this far around it, so none
// lands in a gap of a caption's letters or against a bevel.
constexpr int BareRadius = 2;

int Luminance(std::uint32_t P) {
  const int R = static_cast<int>((P >> 16) & 0xFF), G = static_cast<int>((P >> 8) & 0xFF),
            B = static_cast<int>(P & 0xFF);
  return (299 * R + 587 * G + 114 * B) / 1000;
}

tk::TColor DotColor(std::uint32_t Background) {
  const int L = Luminance(Background);
  const int Grey = L >= 128 ? L * 3 / 5 : L + (255 - L) * 2 / 5;
  return tk::RGB(Grey, Grey, Grey);
}

tk::TColor EdgeColor(std::uint32_t Background) {
  const std::uint32_t H = tk::ToPixel(tk::clHighlight);
  const auto Mix = [&](int Shift) {
    return static_cast<int>((((H >> Shift) & 0xFF) + ((Background >> Shift) & 0xFF)) / 2);
  };
  return tk::RGB(Mix(16), Mix(8), Mix(0));
}

// The first multiple of Step at or after V.
std::int64_t FirstMultiple(std::int64_t V, int Step) {
  const std::int64_t M = ((V % Step) + Step) % Step;
  return M == 0 ? V : V + (Step - M);
}

// The grid's dots on Window's painted area (Clip, surface coordinates; Origin is the
// window's client origin there): at every multiple of GX, GY of its client
// coordinates that lies outside its children (Skip, client coordinates) and where
// Background shows all around.
void PaintDots(tk::TSurface& Surface, tk::TPoint Origin, const std::vector<TRect>& Clip,
               const std::vector<TRect>& Skip, int GX, int GY, std::uint32_t Background) {
  const std::uint32_t Dot = tk::ToPixel(DotColor(Background));
  // Dots are logical pixels: at a scale each covers its block of device pixels, and a
  // logical pixel is read at its block's first device pixel.
  const TRect Screen = Surface.LogicalBounds();
  const double Scale = Surface.Scale();
  const auto Device = [Scale](int V) { return tk::ClampToInt(tk::ScaleEdge(V, Scale)); };
  const auto At = [&](int X, int Y) -> std::uint32_t& { return Surface.Row(Device(Y))[Device(X)]; };
  const auto InClip = [&](int X, int Y) {
    for (const TRect& R : Clip)
      if (tk::PtInRect(R, {X, Y})) return true;
    return false;
  };
  const auto Bare = [&](const TRect& Area, int X, int Y) {
    for (int DY = -BareRadius; DY <= BareRadius; ++DY)
      for (int DX = -BareRadius; DX <= BareRadius; ++DX) {
        const int PX = X + DX, PY = Y + DY;
        // Only what was painted now speaks: the rest of the screen may be stale.
        if (!tk::PtInRect(Area, {PX, PY}) && (!tk::PtInRect(Screen, {PX, PY}) || !InClip(PX, PY))) continue;
        if ((At(PX, PY) & 0xFFFFFFu) != Background) return false;
      }
    return true;
  };
  std::vector<std::pair<std::int64_t, std::int64_t>> Spans;
  for (const TRect& Area : Clip) {
    const TRect R = Area.Intersect(Screen);
    if (R.IsEmpty()) continue;
    // In 64 bits: a window far off the screen has an origin near the ends of an int.
    const std::int64_t X0 = FirstMultiple(std::int64_t{R.Left} - Origin.X, GX);
    const std::int64_t Y0 = FirstMultiple(std::int64_t{R.Top} - Origin.Y, GY);
    for (std::int64_t CY = Y0; CY + Origin.Y < R.Bottom; CY += GY) {
      // The children crossing this row, as spans of client columns.
      Spans.clear();
      for (const TRect& C : Skip)
        if (C.Top <= CY && CY < C.Bottom) Spans.emplace_back(C.Left, C.Right);
      const int Y = static_cast<int>(CY + Origin.Y);
      for (std::int64_t CX = X0; CX + Origin.X < R.Right; CX += GX) {
        bool Covered = false;
        for (const auto& [L, Rt] : Spans)
          if (L <= CX && CX < Rt) {
            Covered = true;
            break;
          }
        const int X = static_cast<int>(CX + Origin.X);
        if (!Covered && Bare(R, X, Y))
          for (int DY = Device(Y); DY < Device(Y + 1); ++DY)
            for (int DX = Device(X); DX < Device(X + 1); ++DX)
              Surface.Row(DY)[DX] = (Surface.Row(DY)[DX] & 0xFF000000u) | Dot;
      }
    }
    Surface.MarkChanged({Device(R.Left), Device(R.Top), Device(R.Right), Device(R.Bottom)});
  }
}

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
  FHandle = new TStretchHandle(this);
  // What is dragged stays where an applied arrangement would leave it.
  FHandle->SetClampToParent(true);
  // A fingertip's target around each square; the mouse keeps the squares as drawn.
  FHandle->SetCoarseTargetSize(24);
  FHistory = new THandleHistory(this);
  FHistory->SetHandle(FHandle);
  // The history records what the handle reports; we stand between them to hear of
  // each change too.
  FHistoryObserver = FHandle->Observer();
  FHandle->SetObserver(this);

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
  FSnapItem->OnClick = [this](tk::TObject*) {
    if (FHandle) FHandle->SetSnapToControls(!FHandle->SnapToControls());
  };
  FShowSizeItem = NewItem("Show size");
  FShowSizeItem->OnClick = [this](tk::TObject*) {
    if (FHandle) FHandle->SetShowBounds(!FHandle->ShowBounds());
  };
  FResetItem = NewItem("Reset layout");
  FResetItem->OnClick = [this](tk::TObject*) { ResetLayout(); };
  for (tk::TMenuItem* Item : {FAlignItem, FSizeItem, FFrontItem, FBackItem, FSnapItem, FShowSizeItem, FResetItem})
    FMenu->Add(Item);
  // The context-menu key and Shift+F10 open the handle's menu: ours.
  FHandle->SetPopupMenu(FMenu);
}

TLayoutEditor::~TLayoutEditor() {
  Destroying();
  FBand.reset();
  FFigure.reset();
  FDropFigure.reset();
  ShowSurface(false);
  Install(false);
  if (FHandle && FHandle->Observer() == this) FHandle->SetObserver(nullptr);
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
  if (AComponent == FHistory) {
    FHistory = nullptr;
    FHistoryObserver = nullptr;
  }
  if (AComponent == FMenu) FMenu = nullptr;
  for (tk::TMenuItem** Item :
       {&FAlignItem, &FSizeItem, &FFrontItem, &FBackItem, &FSnapItem, &FShowSizeItem, &FResetItem})
    if (AComponent == *Item) *Item = nullptr;
  for (tk::TMenuItem*& Item : FArrangeItems)
    if (AComponent == Item) Item = nullptr;
  if (AComponent == FHandle) {
    FHandle = nullptr;
    FHistoryObserver = nullptr;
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
    FLastSelection = FHandle->AttachedControls();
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
  const int GX = FHandle->GridX(), GY = FHandle->GridY();
  const tk::TDeviceContext& DC = Canvas.DeviceContext();
  if (!DC.Surface) return;
  const std::uint32_t Background = tk::ToPixel(Window.Color());
  if (FShowGrid && GX > 1 && GY > 1) {
    std::vector<TRect> Skip;
    for (int I = 0; I < Window.ControlCount(); ++I) {
      const TControl* C = Window.Controls(I);
      if (C->Visible() && !tk::InheritsFrom<TStretchHandle>(C)) Skip.push_back(C->BoundsRect());
    }
    PaintDots(*DC.Surface, DC.Origin, DC.Clip, Skip, GX, GY, Background);
  } else if (&Window == FForm) {
    const TRect C = FForm->ClientRect();
    const int W = std::min({EdgeWidth, C.Width(), C.Height()});
    Canvas.Brush().SetStyle(tk::TBrushStyle::bsSolid);
    Canvas.Brush().SetColor(EdgeColor(Background));
    Canvas.FillRect({C.Left, C.Top, C.Right, C.Top + W});
    Canvas.FillRect({C.Left, C.Bottom - W, C.Right, C.Bottom});
    Canvas.FillRect({C.Left, C.Top + W, C.Left + W, C.Bottom - W});
    Canvas.FillRect({C.Right - W, C.Top + W, C.Right, C.Bottom - W});
  }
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
  if (FBand) return tk::crDefault;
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
  const bool Ours = FBand || FHandle->Dragging() || FHandle->DragCancelled() || FMenuOnRelease ||
                    (Held && Held == FHandle && Event.Kind != K::MouseDown);
  if (!Ours && tk::PtInRect(FForm->ClientRect(), P) && !ControlAt(P)) return false;
  switch (Event.Kind) {
    case K::MouseDown: Press(Event); break;
    case K::MouseUp: Release(Event); break;
    default: Move(Event); break;
  }
  return true;
}

void TLayoutEditor::SendToHandle(tk::UINT Msg, tk::TShiftState Shift, TPoint SurfacePoint) {
  if (!FHandle || !FHandle->Parent()) return;
  tk::TMessage M = tk::MouseMessage(Msg, Shift, Local(SurfacePoint, *FHandle));
  FHandle->Perform(M);
}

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

void TLayoutEditor::Press(const tk::TInputEvent& Event) {
  const TPoint P{Event.X, Event.Y};
  const tk::TShiftState Shift = tk::WindowSystem().ShiftState();
  // A press while a band is open: the band's release was lost (the focus went).
  if (FBand) CancelBand();
  if (FHandle->Dragging() && Event.Button != tk::TMouseButton::mbLeft) return;
  TControl* Picked = ControlAt(P);
  if (!Picked) return;
  const bool Ctrl = Shift.Contains(tk::ssCtrl);
  const bool Add = Shift.Contains(tk::ssShift);
  switch (Event.Button) {
    case tk::TMouseButton::mbLeft:
      if ((OnSelection(P, Picked) || OnCoarseSquare(P)) && !Ctrl) {
        SendToHandle(tk::WM_LBUTTONDOWN, Shift, P);
      } else if (IsContainerArea(Picked) && (Picked == FForm || Ctrl)) {
        StartBand(static_cast<TWinControl*>(Picked), P, Event.Button, Add);
      } else if (Picked != FForm) {
        const std::weak_ptr<void> Alive = AliveToken();
        Select(Picked, Add);
        if (Alive.expired() || !FHandle) return;  // a focus handler destroyed us or the handle
        // The drag starts at the press itself, not at the first move.
        if (FHandle->HasAttached()) SendToHandle(tk::WM_MOUSEMOVE, Shift, P);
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

void TLayoutEditor::Move(const tk::TInputEvent& Event) {
  const TPoint P{Event.X, Event.Y};
  if (FBand) {
    const tk::TShiftState Shift = tk::WindowSystem().ShiftState();
    const bool Held = FBand->Button == tk::TMouseButton::mbLeft ? Shift.Contains(tk::ssLeft)
                                                                 : Shift.Contains(tk::ssRight);
    if (!Held) {
      CancelBand();  // its release went elsewhere
      return;
    }
    TrackBand(P);
    return;
  }
  if (FHandle->Parent() &&
      (tk::WindowSystem().Capture() == FHandle || OnSelection(P, ControlAt(P)) || OnCoarseSquare(P))) {
    TrackDrop(P);
    SendToHandle(tk::WM_MOUSEMOVE, tk::WindowSystem().ShiftState(), P);
  }
}

void TLayoutEditor::Release(const tk::TInputEvent& Event) {
  const TPoint P{Event.X, Event.Y};
  if (FBand) {
    if (Event.Button == FBand->Button) FinishBand(P);
    return;
  }
  if (Event.Button == tk::TMouseButton::mbRight && FMenuOnRelease) {
    FMenuOnRelease = false;
    OpenMenuAt(P);
    return;
  }
  if (Event.Button != tk::TMouseButton::mbLeft) return;
  if (FHandle->Dragging() || FHandle->DragCancelled()) {
    TrackDrop(P);
    const std::weak_ptr<void> Alive = AliveToken();
    SendToHandle(tk::WM_LBUTTONUP, tk::WindowSystem().ShiftState(), P);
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
  // The form's own controls in creation order, then any others in stacking order. Most
  // of the form's components are not the container's children (menu items, other
  // containers' controls): a lookup among the children rejects those, and takes each
  // child once, so a form of thousands of controls costs a walk, not a walk per control.
  std::unordered_set<const tk::TComponent*> Children;
  Children.reserve(static_cast<std::size_t>(Container->ControlCount()));
  for (int I = 0; I < Container->ControlCount(); ++I) Children.insert(Container->Controls(I));
  std::vector<TControl*> Out;
  Out.reserve(Children.size());
  const auto Take = [&](tk::TComponent* Component) {
    if (!Children.erase(Component)) return;
    auto* C = static_cast<TControl*>(Component);
    if (!tk::InheritsFrom<TStretchHandle>(C) && !WithinExempt(C)) Out.push_back(C);
  };
  for (int I = 0; I < FForm->ComponentCount(); ++I) Take(FForm->Components(I));
  for (int I = 0; I < Container->ControlCount(); ++I) Take(Container->Controls(I));
  return Out;
}

void TLayoutEditor::ClearSelection() {
  if (!FHandle) return;
  // Our handle hidden with the focus would hand it to the next tab stop, a field
  // perhaps, whose handlers would hear of it; while editing no control of the form
  // takes the focus, so it goes to nobody first (the keys come here either way).
  const std::weak_ptr<void> Alive = AliveToken();
  if (FActive && tk::WindowSystem().Focus() == FHandle) tk::WindowSystem().SetFocus(nullptr);
  // Its exit handler may have destroyed us or the handle.
  if (!Alive.expired() && FHandle) FHandle->DetachAll();
}

// Clearing the selection and attaching move the focus, and the handlers that hear of
// it may destroy the editor, its handle or the controls about to be picked: each is
// checked before it is touched again.
void TLayoutEditor::Select(TControl* Control, bool Add) {
  if (!FHandle || !Control || Control == FForm || WithinExempt(Control)) return;
  const std::weak_ptr<void> Alive = AliveToken(), ControlAlive = Control->AliveToken();
  if (!Add) ClearSelection();
  if (!Alive.expired() && FHandle && !ControlAlive.expired()) FHandle->AttachControl(Control);
}

void TLayoutEditor::SelectAllIn(TWinControl* Container) {
  const std::weak_ptr<void> Alive = AliveToken(), ContainerAlive = Container->AliveToken();
  ClearSelection();
  if (Alive.expired() || ContainerAlive.expired()) return;
  TPicked Picked;
  for (TControl* C : Selectable(Container)) Picked.emplace_back(C, C->AliveToken());
  AttachAlive(FHandle, Alive, Picked, Container);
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
  const TPoint L = Local(SurfacePoint, *Container);
  FBand = TBand{Container, Container->AliveToken(), L, L, Button, Add};
  if (!FFigure) FFigure = std::make_unique<TBandFigure>();
}

void TLayoutEditor::TrackBand(TPoint SurfacePoint) {
  if (!FBand) return;
  if (FBand->ContainerAlive.expired()) {
    CancelBand();
    return;
  }
  TWinControl& C = *FBand->Container;
  FBand->End = Local(SurfacePoint, C);
  const TPoint A = C.ClientToScreen(FBand->Origin), Z = C.ClientToScreen(FBand->End);
  const TRect R{std::min(A.X, Z.X), std::min(A.Y, Z.Y), std::max(A.X, Z.X), std::max(A.Y, Z.Y)};
  // Any damage left by input that came in a burst is painted before the outline goes
  // on, or it would land on the outline and the next erase would leave debris.
  if (!FFigure->Shown()) tk::WindowSystem().PaintDamage();
  FFigure->Show(R);
}

void TLayoutEditor::FinishBand(TPoint SurfacePoint) {
  if (!FBand) return;
  const TBand Band = *FBand;
  CancelBand();
  if (Band.ContainerAlive.expired()) return;
  const TPoint End = Local(SurfacePoint, *Band.Container);
  // In 64 bits: a band between far corners is wider than an int holds.
  const std::int64_t L = std::min(Band.Origin.X, End.X), R = std::max(Band.Origin.X, End.X);
  const std::int64_t T = std::min(Band.Origin.Y, End.Y), B = std::max(Band.Origin.Y, End.Y);
  TPicked Inside;
  for (TControl* C : Selectable(Band.Container)) {
    if (!C->Visible()) continue;
    const std::int64_t CL = C->Left(), CT = C->Top();
    if (L <= CL && T <= CT && CL + C->Width() <= R && CT + C->Height() <= B) Inside.emplace_back(C, C->AliveToken());
  }
  const std::weak_ptr<void> Alive = AliveToken();
  if (!Band.Add) ClearSelection();
  if (Alive.expired() || Band.ContainerAlive.expired()) return;
  AttachAlive(FHandle, Alive, Inside, Band.Container);
}

void TLayoutEditor::CancelBand() {
  if (FFigure) FFigure->Erase();
  FBand.reset();
}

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
  if (FBand) {
    // The outline is on the screen: nothing may repaint under it. Keys only end it.
    if (IsEditorKey(Key, Shift)) CancelBand();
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
    const std::size_t Undo = FHistory ? FHistory->UndoCount() : 0, Redo = FHistory ? FHistory->RedoCount() : 0;
    TWinControl& Container = FHandle->Parent() ? *FHandle->Parent() : *FForm;
    const std::weak_ptr<void> Alive = AliveToken();
    HandleEditorKey(*FHandle, FHistory, Container, Key, Shift);
    if (Alive.expired()) return true;  // undo ran the controls' code, which ended the form
    if (FHistory && (FHistory->UndoCount() != Undo || FHistory->RedoCount() != Redo)) FLayoutChanged = true;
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
  for (int I = 0; I < ArrangeCommandCount; ++I)
    if (tk::TMenuItem* Item = FArrangeItems[static_cast<std::size_t>(I)])
      Item->SetEnabled(FHandle->CanArrange(static_cast<TArrangeCommand>(I)));
  const bool CanRestack = FHandle->HasAttached() && !FHandle->Locked();
  for (tk::TMenuItem* Item : {FFrontItem, FBackItem})
    if (Item) Item->SetEnabled(CanRestack);
  if (FSnapItem) FSnapItem->SetChecked(FHandle->SnapToControls());
  if (FShowSizeItem) FShowSizeItem->SetChecked(FHandle->ShowBounds());
  if (FResetItem) FResetItem->SetEnabled(FInitial.has_value());
}

tk::TMenuItem& TLayoutEditor::ArrangeItem(TArrangeCommand Command) const {
  return *FArrangeItems.at(static_cast<std::size_t>(Command));
}

void TLayoutEditor::Arrange(TArrangeCommand Command) {
  if (!FHandle) return;
  const std::weak_ptr<void> Alive = AliveToken();
  FHandle->Arrange(Command);
  if (!Alive.expired()) Settle();  // the controls' own code may have ended the form
}

void TLayoutEditor::Restack(bool ToFront) {
  if (!FHandle) return;
  if (ToFront)
    FHandle->BringAttachedToFront();
  else
    FHandle->SendAttachedToBack();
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
  std::vector<std::pair<TWinControl*, std::vector<std::pair<TControl*, std::weak_ptr<void>>>>> Orders;
  for (TControl* C : Named) {
    TWinControl* P = C->Parent();
    Was.push_back({P, P->AliveToken()});
    if (std::none_of(Orders.begin(), Orders.end(), [P](const auto& O) { return O.first == P; })) {
      Orders.emplace_back(P, std::vector<std::pair<TControl*, std::weak_ptr<void>>>());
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
  std::vector<TMove> Moves;
  for (std::size_t I = 0; I < Changes.size(); ++I) {
    if (Tokens[I].expired()) continue;
    TBoundsChange Change = Changes[I];
    const TControl* C = Change.Control;
    Change.After = {C->Left(), C->Top(), C->Width(), C->Height()};
    if (C->Parent() != Was[I].Parent) {
      if (Was[I].ParentAlive.expired() || !C->Parent()) continue;
      TWinControl* To = C->Parent();
      auto It = std::find_if(Moves.begin(), Moves.end(),
                             [&](const TMove& M) { return M.From == Was[I].Parent && M.To == To; });
      if (It == Moves.end()) It = Moves.insert(Moves.end(), TMove{Was[I].Parent, To, {}});
      It->Moved.push_back(Change);
    }
  }
  if (FHistory && FHistoryObserver) {
    FHistoryObserver->BeginStep();
    for (TMove& M : Moves) {
      std::vector<TControl*> OldOrder, NewOrder;
      for (const auto& [P, Order] : Orders)
        if (P == M.From)
          for (const auto& [C, CAlive] : Order)
            if (!CAlive.expired()) OldOrder.push_back(C);
      for (int I = 0; I < M.To->ControlCount(); ++I) NewOrder.push_back(M.To->Controls(I));
      FHistoryObserver->ParentChanged(*FHandle, *M.From, *M.To, M.Moved, OldOrder, NewOrder);
    }
    FHistory->RecordChange(Before);
    FHistoryObserver->EndStep();
  }
  FLayoutChanged = true;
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
  FLayoutChanged = true;
  Settle();
  return true;
}

// ---------------------------------------------------------------------------------
// Changes and events

void TLayoutEditor::BeginStep() {
  ++FStepDepth;
  if (FHistoryObserver) FHistoryObserver->BeginStep();
}

void TLayoutEditor::EndStep() {
  if (FStepDepth > 0) --FStepDepth;
  if (FHistoryObserver) FHistoryObserver->EndStep();
}

void TLayoutEditor::BoundsChanged(TStretchHandle& Sender, const std::vector<TBoundsChange>& Changes) {
  FLayoutChanged = true;
  if (FHistoryObserver) FHistoryObserver->BoundsChanged(Sender, Changes);
}

void TLayoutEditor::GridChanged(TStretchHandle& Sender) {
  // Every container shows the grid: all of the form is painted again.
  if (FSurfaceShown) FForm->Invalidate();
  if (FHistoryObserver) FHistoryObserver->GridChanged(Sender);
}

void TLayoutEditor::OrderChanged(TStretchHandle& Sender, tk::TWinControl& Parent, const std::vector<TControl*>& Moved,
                                 const std::vector<TControl*>& Before, const std::vector<TControl*>& After) {
  FLayoutChanged = true;
  if (FHistoryObserver) FHistoryObserver->OrderChanged(Sender, Parent, Moved, Before, After);
}

void TLayoutEditor::ParentChanged(TStretchHandle& Sender, tk::TWinControl& OldParent, tk::TWinControl& NewParent,
                                  const std::vector<TBoundsChange>& Moved, const std::vector<TControl*>& OldOrder,
                                  const std::vector<TControl*>& NewOrder) {
  FLayoutChanged = true;
  if (FHistoryObserver) FHistoryObserver->ParentChanged(Sender, OldParent, NewParent, Moved, OldOrder, NewOrder);
}

bool TLayoutEditor::Settle() {
  // Events wait until a change is complete: a handler that destroys the editor, or
  // the form's controls, does so between our steps, never inside one.
  if (FStepDepth > 0) return true;
  const std::weak_ptr<void> Alive = AliveToken();
  if (FLayoutChanged) {
    FLayoutChanged = false;
    // A copy runs: a handler that destroys us destroys the event with us.
    if (const tk::TNotifyEvent Handler = OnLayoutChanged) Handler(this);
    if (Alive.expired()) return false;
  }
  if (FHandle && FHandle->AttachedControls() != FLastSelection) {
    FLastSelection = FHandle->AttachedControls();
    if (const tk::TNotifyEvent Handler = OnSelectionChanged) Handler(this);
    if (Alive.expired()) return false;
  }
  return true;
}

}  // namespace handles
