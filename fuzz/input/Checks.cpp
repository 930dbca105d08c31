/*
 * Checks what must hold after each fuzzing step and calls Fail, which aborts, on any breach.
 * CheckInvariants runs after every step over the demo's handle (and the editor's handle when one
 * is given), the edit fields, capture and focus. TDisplacementCheck is fed Before and After around
 * each input event. After notes where a drag starts; Before arms the check at a plain left
 * release; After, once the drag has ended, compares each member's bounds with the snapped pointer
 * travel. ShootLayout records bounds and stacking orders so two layouts compare with ==.
 */
#include "Checks.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>

#include "handles/design/LayoutEditor.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/core/Utf8.h"
#include "toolkit/window/WindowSystem.h"

using namespace tk;
using namespace handles;

namespace fuzzinput {

namespace {

// Any coordinate or size beyond ±1,000,000,000 counts as near the 32-bit ends, e.g. a Left of
// 1,500,000,000.
bool NearLimits(const TControl* C) {
  auto Big = [](int V) { return V > 1000000000 || V < -1000000000; };
  return Big(C->Left()) || Big(C->Top()) || Big(C->Width()) || Big(C->Height());
}

// What holds for any stretch handle of the form: its set, its showing, its ghost.
void CheckHandle(TForm1* Form, TStretchHandle* H) {
  const auto& Set = H->AttachedControls();
  for (std::size_t I = 0; I < Set.size(); ++I) {
    for (std::size_t J = I + 1; J < Set.size(); ++J)
      if (Set[I] == Set[J]) Fail("duplicate in the attached set");
    if (!IsLiveControlOf(Form, Set[I])) Fail("attached control is not alive");
    if (Set[I]->Parent() != H->Parent()) Fail("attached control with another parent");
  }
  if (H->Visible() != !Set.empty() || H->Enabled() != !Set.empty())
    Fail("handle shown or enabled while the set is empty, or the reverse");
  // A negative key state counts as a pressed button here, so a ghost frame is judged only with all
  // three buttons up and no drag under way.
  const bool ButtonsUp = tk::WindowSystem().GetKeyState(VK_LBUTTON) >= 0 &&
                         tk::WindowSystem().GetKeyState(VK_RBUTTON) >= 0 &&
                         tk::WindowSystem().GetKeyState(VK_MBUTTON) >= 0;
  if (ButtonsUp && !H->Dragging() && !H->GhostRect().IsZero()) Fail("ghost left after the drag");
}

}  // namespace

// Compares pointers only and never dereferences C, so a pointer to a destroyed control can be
// tested. Recursing into owners makes the editor's own handle, owned by the editor, count as live.
bool IsLiveControlOf(const TComponent* Root, const TComponent* C) {
  if (C == Root) return true;
  for (int I = 0; I < Root->ComponentCount(); ++I) {
    const TComponent* K = Root->Components(I);
    if (K == C || (K->ComponentCount() > 0 && IsLiveControlOf(K, C))) return true;
  }
  return false;
}

// Walks only the form's direct components and skips handles. The 64-bit sums keep Left
// 2,000,000,000 plus Width 500,000,000 from overflowing.
bool AllInsideParents(TForm* Form) {
  for (int I = 0; I < Form->ComponentCount(); ++I) {
    auto* C = As<TControl>(Form->Components(I));
    if (!C || !C->Parent() || As<TStretchHandle>(C)) continue;
    const TRect Client = C->Parent()->ClientRect();
    // A negative size is saved as an empty one, so it changes too.
    if (C->Width() < 0 || C->Height() < 0) return false;
    if (C->Left() < 0 || C->Top() < 0 || std::int64_t{C->Left()} + C->Width() > Client.Width() ||
        std::int64_t{C->Top()} + C->Height() > Client.Height())
      return false;
  }
  return true;
}

std::vector<std::string> TextsOf(const std::vector<TCustomEdit*>& Fields) {
  std::vector<std::string> Texts;
  for (const TCustomEdit* E : Fields) Texts.push_back(E->Text());
  return Texts;
}

std::vector<TCustomEdit*> FieldsOf(TForm1* Form) {
  std::vector<TCustomEdit*> Fields;
  for (int I = 0; I < Form->ComponentCount(); ++I)
    if (auto* E = As<TCustomEdit>(Form->Components(I))) Fields.push_back(E);
  return Fields;
}

// Saturated is sticky: it is cleared only when the demo handle's set is empty, and set once the
// handle or any member is near the limits.
void CheckInvariants(TForm1* Form, handles::TLayoutEditor* Editor, const std::vector<TCustomEdit*>& Fields,
                     bool CheckGroupBounds, bool& Saturated) {
  TStretchHandle* H = Form->StretchHandle1;
  CheckHandle(Form, H);
  if (Editor) CheckHandle(Form, &Editor->Handle());
  const auto& Set = H->AttachedControls();
  if (Set.empty()) Saturated = false;
  Saturated = Saturated || NearLimits(H);
  for (TControl* C : Set) Saturated = Saturated || NearLimits(C);
  // Example: a single member at (10,20,30,40) needs the handle at (8,18,35,45), since the width is
  // R − L + 5 = 30 + 5.
  if (CheckGroupBounds && !Set.empty() && !H->Locked() && !Saturated) {
    // The union of the members' rectangles, grown by 2 on the left and top and 3 on
    // the right and bottom, computed as the handle does (sizes as they are).
    std::int64_t L = INT64_MAX, T = INT64_MAX, R = INT64_MIN, B = INT64_MIN;
    for (TControl* C : Set) {
      L = std::min<std::int64_t>(L, C->Left());
      T = std::min<std::int64_t>(T, C->Top());
      R = std::max<std::int64_t>(R, std::int64_t{C->Left()} + C->Width());
      B = std::max<std::int64_t>(B, std::int64_t{C->Top()} + C->Height());
    }
    const bool Holds = H->Left() == L - 2 && H->Top() == T - 2 && H->Width() == R - L + 5 &&
                       H->Height() == B - T + 5;
    if (!Holds) {
      std::fprintf(stderr, "handle (%d,%d,%d,%d), members' union grown (%lld,%lld,%lld,%lld)\n", H->Left(),
                   H->Top(), H->Width(), H->Height(), static_cast<long long>(L - 2),
                   static_cast<long long>(T - 2), static_cast<long long>(R - L + 5),
                   static_cast<long long>(B - T + 5));
      Fail("group bounds do not hold");
    }
  }
  for (TCustomEdit* E : Fields) {
    const std::string& Text = E->Text();
    if (!Utf8Valid(Text)) Fail("a field holds text that is not UTF-8");
    // A memo's lines joined by '\n' must rebuild its text exactly. Text "a\nb" needs lines
    // {"a","b"}; a trailing remainder or a missing separator fails.
    if (auto* M = As<TMemo>(E)) {
      std::string_view Rest = Text;
      const auto& Lines = M->Lines();
      for (std::size_t L = 0; L < Lines.size(); ++L) {
        if (L > 0 && !Rest.starts_with('\n')) Fail("a memo's lines are not its text");
        if (L > 0) Rest.remove_prefix(1);
        if (!Rest.starts_with(Lines[L])) Fail("a memo's lines are not its text");
        Rest.remove_prefix(Lines[L].size());
      }
      if (!Rest.empty()) Fail("a memo's lines are not its text");
      if (E->CaretLine() >= static_cast<int>(Lines.size())) Fail("caret below the last line");
    } else if (E->CaretLine() != 0 || Text.find('\n') != std::string::npos) {
      Fail("a one-line field holds a line break");
    }
  }
  if (TControl* C = tk::WindowSystem().Capture())
    if (!IsLiveControlOf(Form, C) || !C->Showing()) Fail("capture held by a dead or hidden control");
  if (TWinControl* F = tk::WindowSystem().Focus())
    if (!IsLiveControlOf(Form, F) || !F->Showing()) Fail("focus held by a dead or hidden control");
}

// ---------------------------------------------------------------- the move drag's displacement

namespace {

using I64 = std::int64_t;
// Values must stay strictly within ±Far, so a sum of two of them never overflows 64 bits.
constexpr I64 Far = 1000000000;

TControlBounds Bounds(const TControl* C) { return {C->Left(), C->Top(), C->Width(), C->Height()}; }
bool Near(I64 V) { return V > -Far && V < Far; }
// Division truncates toward zero: Snap(13,4) is 12, and Snap(-7,4) is -4.
I64 Snap(I64 V, int Grid) { return V / Grid * Grid; }
// Edge 10, D 7, grid 4: Snap(17) is 16, so the travel is 6. Edge 10, D 1: Snap(11) is 8, a move of
// -2 against the pointer, so 0.
I64 Travel(I64 Edge, I64 D, int Grid) {
  if (D == 0) return 0;
  const I64 Moved = Snap(Edge + D, Grid) - Edge;
  return (Moved > 0) == (D > 0) ? Moved : 0;
}

}  // namespace

// Runs before the event is dispatched and arms only on a left release that ends a drag.
void TDisplacementCheck::Before(TForm1* Form, const TInputEvent& E) {
  TStretchHandle* H = Form->StretchHandle1;
  FWasDragging = H->Dragging();
  FArmed = false;
  // A second left press while the drag lasts (its release was lost) starts the drag
  // again from that press when it lands on a member, and is passed on elsewhere:
  // then the travel is another story.
  if (E.Kind == TInputEvent::TKind::MouseDown && E.Button == TMouseButton::mbLeft && FWasDragging)
    FPressedAgain = true;
  if (E.Kind != TInputEvent::TKind::MouseUp || E.Button != TMouseButton::mbLeft || !FWasDragging) return;
  // Bounds(H) == FStartBounds requires the handle still to stand where the drag began when the
  // release arrives.
  FArmed = H->DragZone() == zoneMove && !H->Locked() && !H->SnapToControls() && H->Parent() &&
           !tk::WindowSystem().HasOverlay() && Bounds(H) == FStartBounds &&
           H->AttachedControls() == FStartMembers && !FPressedAgain;
  if (!FArmed) return;
  // The grid, the parent and the members' bounds are taken before the release applies the move.
  FGridX = H->GridX();
  FGridY = H->GridY();
  FParent = H->Parent();
  FBefore.clear();
  for (TControl* C : H->AttachedControls()) FBefore.push_back(Bounds(C));
}

void TDisplacementCheck::After(TForm1* Form, const TInputEvent& E) {
  TStretchHandle* H = Form->StretchHandle1;
  const bool Mouse = E.Kind == TInputEvent::TKind::MouseMove || E.Kind == TInputEvent::TKind::MouseDown ||
                     E.Kind == TInputEvent::TKind::MouseUp;
  // A drag start is the step from not dragging to dragging on a pointer event. Its point becomes
  // the origin, and any earlier second press is forgotten.
  if (!FWasDragging && H->Dragging() && Mouse) {
    FOrigin = {E.X, E.Y};
    FStartBounds = Bounds(H);
    FStartMembers = H->AttachedControls();
    FPressedAgain = false;
  }
  if (FArmed && !H->Dragging()) Check(H, E);
  // Disarming here limits the comparison to the very event that armed it.
  FArmed = false;
}

void TDisplacementCheck::Check(TStretchHandle* H, const TInputEvent& E) const {
  // A member that went away during the release, or a handle that left its parent,
  // makes it another story.
  if (H->AttachedControls() != FStartMembers || H->Parent() != FParent) return;
  // The release point is taken relative to the parent and must lie within its outer rectangle,
  // where the handle clamps the pointer.
  const TPoint PO = FParent->SurfaceOrigin();
  const I64 RX = I64{E.X} - PO.X, RY = I64{E.Y} - PO.Y;
  if (!Near(PO.X) || !Near(PO.Y) || RX < 0 || RY < 0 || RX > FParent->Width() || RY > FParent->Height()) return;
  // Origin and release are both in form coordinates, so the constant offset to the parent's
  // coordinates cancels.
  const I64 DX = I64{E.X} - FOrigin.X, DY = I64{E.Y} - FOrigin.Y;
  const I64 L = FStartBounds.Left, T = FStartBounds.Top;
  // The selection's own edge is the handle's L + 2. With L 8, DX 7 and grid 4, that edge goes from
  // 10 to 16, so VX is 6.
  const I64 VX = Travel(L + 2, DX, FGridX), VY = Travel(T + 2, DY, FGridY);
  if (!Near(L) || !Near(T) || !Near(L + VX) || !Near(T + VY)) return;
  // A size below zero (only a program's SetBounds gives one) is made good by the
  // frame's geometry on the way: another story too.
  const auto Sized = [](const TControlBounds& B) {
    return B.Width >= 0 && B.Height >= 0 && Near(I64{B.Width}) && Near(I64{B.Height});
  };
  if (!Sized(FStartBounds)) return;
  for (const TControlBounds& B : FBefore)
    if (!Near(B.Left) || !Near(B.Top) || !Near(B.Left + VX) || !Near(B.Top + VY) || !Sized(B)) return;

  // The handle and every member must shift by (VX, VY) with unchanged size.
  const auto Moved = [&](const TControlBounds& Was, const TControlBounds& Now) {
    return Now.Left == Was.Left + VX && Now.Top == Was.Top + VY && Now.Width == Was.Width &&
           Now.Height == Was.Height;
  };
  bool Holds = Moved(FStartBounds, Bounds(H));
  // FBefore and FStartMembers line up by index, since Check returned early unless the members
  // equal those at the start.
  for (std::size_t I = 0; I < FBefore.size(); ++I) Holds = Holds && Moved(FBefore[I], Bounds(FStartMembers[I]));
  if (Holds) return;
  std::fprintf(stderr, "move drag from (%d,%d) to (%d,%d) in form coordinates, grid %dx%d: expected (%lld,%lld)\n",
               FOrigin.X, FOrigin.Y, E.X, E.Y, FGridX, FGridY, static_cast<long long>(VX),
               static_cast<long long>(VY));
  std::fprintf(stderr, "  handle (%d,%d,%d,%d) -> (%d,%d,%d,%d)\n", FStartBounds.Left, FStartBounds.Top,
               FStartBounds.Width, FStartBounds.Height, H->Left(), H->Top(), H->Width(), H->Height());
  for (std::size_t I = 0; I < FBefore.size(); ++I) {
    const TControl* C = FStartMembers[I];
    std::fprintf(stderr, "  %s (%d,%d,%d,%d) -> (%d,%d,%d,%d)\n", C->Name().c_str(), FBefore[I].Left,
                 FBefore[I].Top, FBefore[I].Width, FBefore[I].Height, C->Left(), C->Top(), C->Width(),
                 C->Height());
  }
  Fail("a move drag did not move every attached control by the snapped pointer travel");
}

// ---------------------------------------------------------------- the layout shot

TLayoutShot ShootLayout(TForm1* Form) {
  // Controls and Bounds are parallel lists. Containers holds the form first, then its windowed
  // components in component order, and Orders follows that same order, so == compares shots
  // position by position.
  TLayoutShot Shot;
  std::vector<TWinControl*> Containers{Form};
  for (int I = 0; I < Form->ComponentCount(); ++I) {
    auto* C = As<TControl>(Form->Components(I));
    if (!C || As<TStretchHandle>(C)) continue;
    Shot.Controls.push_back(C);
    Shot.Bounds.push_back(C->BoundsRect());
    if (auto* W = As<TWinControl>(C)) Containers.push_back(W);
  }
  for (TWinControl* W : Containers) {
    std::vector<TControl*> Order;
    for (int I = 0; I < W->ControlCount(); ++I)
      if (!As<TStretchHandle>(W->Controls(I))) Order.push_back(W->Controls(I));
    Shot.Orders.push_back(std::move(Order));
  }
  return Shot;
}

}  // namespace fuzzinput
