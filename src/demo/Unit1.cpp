// The demo's main form: its handlers, named in its layout, configured on an editing
// controller (handles/design/EditController.h), which holds the rules they share with
// design mode.
//
// Sections:
//   Construction     the handlers by name, the layout read, the built-in layout kept
//   selecting        a press picks (Shift adds); a click on the form clears
//   rubber band      the pen outline and the band's inclusion, on the controller
//   commands         restack, lock, quit
//   the handle's menu  toggles, the arrange items, reset
//   editor keys      previewed from whichever control has the focus
#include "demo/Unit1.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <iterator>

#include "toolkit/layout/ClassRegistry.h"
#include "handles/handle/EditorKeys.h"
#include "demo/Form1Layout.h"
#include "toolkit/layout/LayoutReader.h"
#include "toolkit/window/MessageBox.h"
#include "toolkit/window/Platform.h"

using namespace tk;

TForm1* Form1 = nullptr;

void RegisterDemoClasses() {
  handles::RegisterHandlesClasses();
  report::RegisterReportClasses();
  TClassRegistry& R = TClassRegistry::Instance();
  // Known for class tests, but never created inside a description.
  if (!R.Contains("TForm1")) R.RegisterAbstract<TForm1>("TForm1", "TForm");
}

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  Form1 = this;
  RegisterHandler("Button5Click", TNotifyEvent([this](TObject* S) { Button5Click(S); }));
  RegisterHandler("Button4Click", TNotifyEvent([this](TObject* S) { Button4Click(S); }));
  RegisterHandler("Button2Click", TNotifyEvent([this](TObject* S) { Button2Click(S); }));
  RegisterHandler("Button3Click", TNotifyEvent([this](TObject* S) { Button3Click(S); }));
  RegisterHandler("FormClick", TNotifyEvent([this](TObject* S) { FormClick(S); }));
  RegisterHandler("Button1MouseDown",
                  TMouseEvent([this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
                    Button1MouseDown(S, B, Sh, X, Y);
                  }));
  RegisterHandler("FormMouseMove", TMouseMoveEvent([this](TObject* S, TShiftState Sh, int X, int Y) {
                    FormMouseMove(S, Sh, X, Y);
                  }));
  RegisterHandler("FormMouseDown",
                  TMouseEvent([this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
                    FormMouseDown(S, B, Sh, X, Y);
                  }));
  RegisterHandler("FormMouseUp", TMouseEvent([this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
                    FormMouseUp(S, B, Sh, X, Y);
                  }));
  RegisterHandler("FormCreate", TNotifyEvent([this](TObject* S) { FormCreate(S); }));
  RegisterHandler("SnapToControls1Click", TNotifyEvent([this](TObject* S) { SnapToControls1Click(S); }));
  RegisterHandler("ShowSize1Click", TNotifyEvent([this](TObject* S) { ShowSize1Click(S); }));
  RegisterHandler("ArrangeClick", TNotifyEvent([this](TObject* S) { ArrangeClick(S); }));
  RegisterHandler("ResetLayout1Click", TNotifyEvent([this](TObject* S) { ResetLayout1Click(S); }));
  RegisterHandler("PopupMenu1Popup", TNotifyEvent([this](TObject* S) { PopupMenu1Popup(S); }));
  try {
    ReadLayout(*this, Form1Layout,
               {"TForm1",
                {
                    LayoutMember("PopupMenu1", PopupMenu1),
                    LayoutMember("test1", test1),
                    LayoutMember("SnapToControls1", SnapToControls1),
                    LayoutMember("ShowSize1", ShowSize1),
                    LayoutMember("Align1", Align1),
                    LayoutMember("AlignLefts1", AlignLefts1),
                    LayoutMember("AlignHorzCentres1", AlignHorzCentres1),
                    LayoutMember("AlignRights1", AlignRights1),
                    LayoutMember("AlignTops1", AlignTops1),
                    LayoutMember("AlignVertCentres1", AlignVertCentres1),
                    LayoutMember("AlignBottoms1", AlignBottoms1),
                    LayoutMember("CentreAcross1", CentreAcross1),
                    LayoutMember("CentreDown1", CentreDown1),
                    LayoutMember("SpaceAcross1", SpaceAcross1),
                    LayoutMember("SpaceDown1", SpaceDown1),
                    LayoutMember("Size1", Size1),
                    LayoutMember("SameWidth1", SameWidth1),
                    LayoutMember("SameHeight1", SameHeight1),
                    LayoutMember("SameSize1", SameSize1),
                    LayoutMember("ResetLayout1", ResetLayout1),
                    LayoutMember("StretchHandle1", StretchHandle1),
                    LayoutMember("Label1", Label1),
                    LayoutMember("Memo1", Memo1),
                    LayoutMember("Shape1", Shape1),
                    LayoutMember("Button2", Button2),
                    LayoutMember("Button3", Button3),
                    LayoutMember("Button4", Button4),
                    LayoutMember("Button5", Button5),
                    LayoutMember("Panel1", Panel1),
                    LayoutMember("Edit1", Edit1),
                    LayoutMember("Button1", Button1),
                    LayoutMember("QuickRep1", QuickRep1),
                    LayoutMember("QRBand1", QRBand1),
                    LayoutMember("QRLabel1", QRLabel1),
                    LayoutMember("QRDBText1", QRDBText1),
                }});
    std::vector<TWinControl*> Parents{this};
    for (std::size_t I = 0; I < Parents.size(); ++I) {
      TWinControl* P = Parents[I];
      TBuiltIn::TStack Stack{P, P->AliveToken(), {}};
      for (int J = 0; J < P->ControlCount(); ++J) {
        TControl* C = P->Controls(J);
        Stack.Order.push_back(C);
        if (!handles::IsStretchHandle(C)) FBuiltIn.Controls.push_back({C, C->AliveToken(), P, C->BoundsRect()});
        if (auto* W = tk::AsWinControl(C)) Parents.push_back(W);
      }
      FBuiltIn.Stacks.push_back(std::move(Stack));
    }
  } catch (...) {
    // The instance dies with the exception: nobody may keep reaching it.
    if (Form1 == this) Form1 = nullptr;
    throw;
  }
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

// ---------------------------------------------------------------- selecting

void TForm1::Button1MouseDown(TObject* Sender, TMouseButton, TShiftState Shift, int, int) {
  if (FEdit) FEdit->Pick(dynamic_cast<TControl*>(Sender), Shift.Contains(ssShift));
}

void TForm1::FormClick(TObject*) {
  if (BandCancelled || !FEdit) return;
  FEdit->Clear();
  Button4->SetCaption("Lock");
}

// ---------------------------------------------------------------- rubber band
//
// The band is an outline drawn in an inverting pen mode straight onto the form's
// surface, so drawing the same rectangle again removes it without repainting anything.
//
//   state      entered by                     left by
//   idle       creation, a release on form    a press on the form
//   banding    a press on the form            a release on the form; Escape
//   cancelled  Escape while banding           a press or a release on the form
//
// Cancelled swallows the click and the release that end the band: the selection stays
// as it was before the band.

void TForm1::FormMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  BandCancelled = false;
  // The click that comes before the release has already cleared the selection: the
  // band adds to what is left.
  if (FEdit) FEdit->BeginBand(*this, {X, Y}, Button, true);
}

void TForm1::FormMouseMove(TObject*, TShiftState, int X, int Y) {
  if (FEdit && FEdit->Banding()) FEdit->TrackBand({X, Y});
}

void TForm1::FormMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
  BandCancelled = false;
  if (!FEdit || !FEdit->Banding()) return;
  // Every component is compared, each in its own parent's coordinates.
  std::vector<TControl*> Candidates;
  for (int I = 0; I < ComponentCount(); ++I) {
    auto* C = dynamic_cast<TControl*>(Components(I));
    if (C && !handles::IsStretchHandle(C)) Candidates.push_back(C);
  }
  FEdit->FinishBand({X, Y}, Candidates);
}

// ---------------------------------------------------------------- commands

void TForm1::Button2Click(TObject*) {
  if (FEdit) FEdit->Restack(true);
}

void TForm1::Button3Click(TObject*) {
  if (FEdit) FEdit->Restack(false);
}

void TForm1::Button4Click(TObject*) {
  StretchHandle1->SetLocked(!StretchHandle1->Locked());
  // Names what the next press does.
  Button4->SetCaption(StretchHandle1->Locked() ? "Unlock" : "Lock");
}

void TForm1::Button5Click(TObject*) { EndProgram(); }

void TForm1::EndProgram() {
  // A second request while the box says why the first one failed: the user means it.
  if (FEnding || !OnEnding) {
    Close();
    return;
  }
  FEnding = true;
  std::string Failure;
  try {
    OnEnding();
  } catch (const std::exception& E) {
    Failure = E.what();
  }
  if (Failure.empty() || !Application) {
    Close();
    return;
  }
  auto Box = std::make_unique<TMessageBox>(std::move(Failure));
  const std::weak_ptr<void> Alive = AliveToken();
  Box->OnDismiss = [this, Alive] {
    if (!Alive.expired()) Close();
  };
  Application->WindowSystem().ReleaseCapture();
  Application->WindowSystem().PushOverlay(std::move(Box));
}

// ---------------------------------------------------------------- the handle's menu

void TForm1::SnapToControls1Click(TObject*) {
  if (FEdit) FEdit->ToggleSnapToControls(SnapToControls1);
}

void TForm1::ShowSize1Click(TObject*) {
  if (FEdit) FEdit->ToggleShowBounds(ShowSize1);
}

namespace {

// Which item runs which command, in the order of the commands.
using TArrangeItemRef = TMenuItem* TForm1::*;
constexpr TArrangeItemRef ArrangeItems[handles::ArrangeCommandCount] = {
    &TForm1::AlignLefts1,  &TForm1::AlignHorzCentres1, &TForm1::AlignRights1, &TForm1::AlignTops1,
    &TForm1::AlignVertCentres1, &TForm1::AlignBottoms1, &TForm1::CentreAcross1, &TForm1::CentreDown1,
    &TForm1::SpaceAcross1, &TForm1::SpaceDown1,  &TForm1::SameWidth1,  &TForm1::SameHeight1,
    &TForm1::SameSize1,
};

}  // namespace

TMenuItem* TForm1::ArrangeItem(handles::TArrangeCommand Command) const {
  const auto Index = static_cast<std::size_t>(Command);
  return Index < std::size(ArrangeItems) ? this->*ArrangeItems[Index] : nullptr;
}

void TForm1::ArrangeClick(TObject* Sender) {
  if (FEdit) FEdit->RunArrangeItem(Sender, [this](handles::TArrangeCommand C) { return ArrangeItem(C); });
}

void TForm1::PopupMenu1Popup(TObject*) {
  if (FEdit) FEdit->EnableArrangeItems([this](handles::TArrangeCommand C) { return ArrangeItem(C); });
}

void TForm1::ResetLayout1Click(TObject*) { ResetLayout(); }

bool TForm1::ResetLayout() {
  handles::TStretchHandle* H = StretchHandle1;
  if (H->Locked()) return false;
  H->CancelDrag();
  const handles::THandleHistory::TSnapshot Before = handles::THandleHistory::Snapshot(*this);
  for (const TBuiltIn::TStack& S : FBuiltIn.Stacks) {
    if (S.Alive.expired()) continue;
    // The built-in order of the children still there; any others (a handle that came
    // with its selection, controls added since) keep their order in front of them.
    // The handle goes in front again as it frames its selection afterwards.
    std::vector<TControl*> Now;
    for (int J = 0; J < S.Parent->ControlCount(); ++J) Now.push_back(S.Parent->Controls(J));
    std::vector<TControl*> Order;
    Order.reserve(Now.size());
    for (TControl* C : S.Order)
      if (std::find(Now.begin(), Now.end(), C) != Now.end()) Order.push_back(C);
    for (TControl* C : Now)
      if (std::find(Order.begin(), Order.end(), C) == Order.end()) Order.push_back(C);
    S.Parent->SetStackingOrder(Order);
  }
  const std::weak_ptr<void> Alive = AliveToken();
  for (const TBuiltIn::TPlaced& P : FBuiltIn.Controls) {
    // SetBounds runs the control's own code, which may destroy others.
    if (P.Alive.expired() || P.Control->Parent() != P.Parent) continue;
    P.Control->SetBounds(P.Bounds.Left, P.Bounds.Top, P.Bounds.Width(), P.Bounds.Height());
    if (Alive.expired()) return true;
  }
  const bool Changed = FEdit && FEdit->RecordChange(Before);
  ArrangementApplied();
  return Changed;
}

void TForm1::ArrangementApplied() {
  if (FEdit) FEdit->CheckToggles(SnapToControls1, ShowSize1);
  // Framed again around the members' new bounds, and brought in front of them.
  const handles::TLiveControls Members = handles::WithTokens(StretchHandle1->AttachedControls());
  if (Members.empty()) return;
  const std::weak_ptr<void> HandleAlive = StretchHandle1->AliveToken();
  StretchHandle1->DetachAll();
  for (const auto& [C, CAlive] : Members) {
    if (HandleAlive.expired()) return;
    if (!CAlive.expired()) StretchHandle1->AttachControl(C);
  }
}

// ---------------------------------------------------------------- editor keys

void TForm1::FormKeyDown(TObject*, std::uint16_t& Key, TShiftState Shift) {
  if (!FEdit) return;
  const bool WasBanding = FEdit->Banding();
  if (!FEdit->EditorKey(Key, Shift, *this)) return;
  // A band ended so swallows its click and release.
  if (WasBanding) BandCancelled = true;
  Key = 0;
}

void TForm1::FormCreate(TObject*) {
  // The report controls do not offer their press event to the layout.
  const TMouseEvent Select = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    Button1MouseDown(S, B, Sh, X, Y);
  };
  QRBand1->OnMouseDown = Select;
  QRLabel1->OnMouseDown = Select;
  QRDBText1->OnMouseDown = Select;
  // The editor's keys work whichever control has the focus.
  FEdit = std::make_unique<handles::TEditController>(this, StretchHandle1);
  FEdit->SetUnlockOnNewSelection(true);
  FEdit->SetBandLook(handles::TEditController::TBandLook::blPen);
  // Items that turn on and off, even while off (what a screen reader calls them).
  SnapToControls1->SetCheckable(true);
  ShowSize1->SetCheckable(true);
  SetKeyPreview(true);
  // A fingertip covers far more than a grab square: it gets the least target size that
  // accessibility guidance asks for, the mouse keeps the squares as drawn.
  StretchHandle1->SetCoarseTargetSize(24);
  OnKeyDown = [this](TObject* S, std::uint16_t& Key, TShiftState Sh) { FormKeyDown(S, Key, Sh); };
}
