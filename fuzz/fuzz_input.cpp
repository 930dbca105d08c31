// Random streams of user input and of calls a developer embedding the handle might
// make, against the demo form on the headless screen: pointer moves, presses and
// releases of every button, double-clicks (events with timestamps), keys and typed
// characters, focus moves, window sizing, closing, the handle's calls and settings,
// the editor's keys (Escape, undo, redo, select all, the arrow nudges), the form's
// menu items, the handle's menu opened and walked by keys (submenus included), the
// arrange commands, the form's arrangement saved and applied back, and design mode
// (the layout editor) switched on and off with the same input going to it. After
// every operation the invariants are checked; any breach aborts, so the fuzzer
// reports it.
//
// Invariants, after every operation:
//   - the attached set holds no duplicates, only live controls, all of the handle's
//     parent; the handle is shown and enabled exactly while the set is not empty; no
//     ghost frame remains once the drag is over and every button is up (for the
//     demo's handle and the editor's alike);
//   - capture and focus are held by live, showing controls or by nobody;
//   - a field's text is UTF-8; a memo's lines joined are its text, the caret on a line;
//     a one-line field holds no line break;
// after the operations that frame the selection (attaching, the handle's bounds, an
// arrange command) unless values saturated or an arrangement moved members:
//   - the handle's bounds are the members' union grown by 2 left and top, 3 right and bottom;
// and for particular operations:
//   - a plain move drag moves every member by the snapped pointer travel
//     (TDisplacementCheck, which says what "plain" takes);
//   - an undo followed by a redo gives back the same bounds and stacking order (unless
//     an arrangement moved controls behind the history's back);
//   - undoing everything gives back the layout the form started with (bounds; the
//     stacking order while no control was destroyed), unless an arrangement moved
//     controls behind the history's back;
//   - undoing an arrange command gives every control back its exact bounds; a command
//     the selection does not allow changes nothing;
//   - grid values in 1..32 are taken, others refused, and the grid stays in 1..32;
//   - attaching the form raises EBadChild, attaching a control never does;
//   - sizing the window moves no control;
//   - while design mode is on: an input step (not the program's own calls) reaches no
//     control's press, release, click, double-click or key handler, changes no
//     field's text and gives the focus to no control but the editor's handle; the
//     form's own menu is never open;
//   - the live form's arrangement, saved and applied back, changes nothing that can be
//     observed while every control lies inside its parent and no drag is under way; it
//     names no control the form lacks; a text the limits refuse changes no bounds.
// Between inputs (TWorld, and the isolation check below): an input runs the same
// alone as after any others.
//
// The form is built once per process and put back after each input (see TWorld), and
// it paints nothing: the invariants read state, not pixels. One input in 64, chosen
// by its bytes, runs on a screen of the window's size so the paint code still runs
// under the sanitizers.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "toolkit/window/Forms.h"
#include "handles/handle/HandleHistory.h"
#include "handles/handle/Handles.h"
#include "backends/headless/HeadlessBackend.h"
#include "demo/Unit1.h"
#include "toolkit/window/WindowSystem.h"
#include "toolkit/controls/Menus.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/layout/Arrangement.h"
#include "toolkit/layout/LayoutError.h"
#include "toolkit/core/Utf8.h"
#include "handles/geometry/HandleArrange.h"
#include "handles/design/LayoutEditor.h"

using namespace tk;
using namespace handles;

namespace {

class TByteReader {
 public:
  TByteReader(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}
  bool Empty() const { return FPos >= FSize; }
  std::uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  int Pick(int N) { return Byte() % N; }

 private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
};

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "invariant broken: %s\n", What);
  std::abort();
}

// dynamic_cast's answer, remembered per dynamic type. The checks ask it of every
// component after every step, and each failed step of a dynamic_cast compares type
// names with strcmp, which the fuzzer hooks to learn from: it cost a quarter of the
// run. Single inheritance from TComponent makes the static_cast exact.
template <class T, class U>
T* As(U* Object) {
  static_assert(std::is_base_of_v<U, T> || std::is_base_of_v<T, U>);
  if (!Object) return nullptr;
  if constexpr (std::is_base_of_v<T, U>) {
    return Object;
  } else {
    static std::vector<std::pair<const std::type_info*, bool>> Known;
    const std::type_info* Type = &typeid(*Object);
    for (const auto& [K, Is] : Known)
      if (K == Type) return Is ? static_cast<T*>(Object) : nullptr;
    const bool Is = dynamic_cast<T*>(Object) != nullptr;
    Known.emplace_back(Type, Is);
    return Is ? static_cast<T*>(Object) : nullptr;
  }
}

const char* const SampleNames[] = {"Label1", "Shape1", "Memo1",   "Panel1",   "Edit1",
                                   "Button1", "QuickRep1", "QRBand1", "QRLabel1", "QRDBText1"};

// Whether C is Root or a component Root owns, directly or through another (the
// design-mode component owns its own handle).
bool IsLiveControlOf(const TComponent* Root, const TComponent* C) {
  if (C == Root) return true;
  for (int I = 0; I < Root->ComponentCount(); ++I) {
    const TComponent* K = Root->Components(I);
    if (K == C || (K->ComponentCount() > 0 && IsLiveControlOf(K, C))) return true;
  }
  return false;
}

int Coordinate(TByteReader& In, int Extent) {
  static const int Edges[] = {-1, 0, 1, -5000, 5000, -40000, 40000};
  const int Kind = In.Pick(4);
  if (Kind == 0) return Edges[In.Pick(7)];
  if (Kind == 1) return Extent - 1 + In.Pick(3);  // w-1, w, w+1
  return (In.Byte() | (In.Byte() << 8)) % (Extent + 20);
}

int Extreme(TByteReader& In) {
  // Around +/-32768 too: a point relative to a control standing there no longer fits
  // 16 bits.
  static const int Values[] = {INT_MIN, -1000000, -40000, -32769, -1, 0,      1,
                               5,       24,       32768,  40000,  1000000, INT_MAX};
  return In.Pick(3) == 0 ? Values[In.Pick(13)] : In.Pick(800) - 100;
}

bool NearLimits(const TControl* C) {
  auto Big = [](int V) { return V > 1000000000 || V < -1000000000; };
  return Big(C->Left()) || Big(C->Top()) || Big(C->Width()) || Big(C->Height());
}

// Whether every control lies wholly inside its parent's client area, with a size of
// its own: an arrangement applied moves the others in.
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

// Saturated: some bounds reached the ends of the 32-bit range since the set was last
// empty; sizes were clamped then, and the group bounds can no longer be exact.
// Fields: the form's edit controls, as FieldsOf found them (the same while no
// component is destroyed).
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
  const bool ButtonsUp = tk::WindowSystem().GetKeyState(VK_LBUTTON) >= 0 &&
                         tk::WindowSystem().GetKeyState(VK_RBUTTON) >= 0 &&
                         tk::WindowSystem().GetKeyState(VK_MBUTTON) >= 0;
  if (ButtonsUp && !H->Dragging() && !H->GhostRect().IsZero()) Fail("ghost left after the drag");
}

void CheckInvariants(TForm1* Form, handles::TLayoutEditor* Editor, const std::vector<TCustomEdit*>& Fields,
                     bool CheckGroupBounds, bool& Saturated) {
  TStretchHandle* H = Form->StretchHandle1;
  CheckHandle(Form, H);
  if (Editor) CheckHandle(Form, &Editor->Handle());
  const auto& Set = H->AttachedControls();
  if (Set.empty()) Saturated = false;
  Saturated = Saturated || NearLimits(H);
  for (TControl* C : Set) Saturated = Saturated || NearLimits(C);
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

// The displacement a move drag must produce, checked against a model of the pointer
// kept here, independent of the points the handle was given. From the event that
// starts a drag to its left release, the pointer travels D (main form coordinates,
// which differ from the handle's parent's by a constant). The selection's own left edge
// (the handle's L + 2) then lands on Snap(L + 2 + D.X), the top likewise, except that an
// edge never moves against the pointer nor on an axis without travel; with a grid of 1
// that is exactly D. Every attached control must move by exactly that vector, keeping
// its size.
//
// This is claimed only for a plain move: no second left press, zone move, not locked,
// not snapping to other controls (their edges pull the frame off the grid), no menu
// open to take the release,
// the same members and the same handle bounds at the release as when the drag started,
// the release point inside the parent's outer rectangle (the handle clamps the pointer
// there), no size below zero, and every value involved well inside the 32-bit range
// (nothing saturates).
class TDisplacementCheck {
 public:
  void Before(TForm1* Form, const TInputEvent& E) {
    TStretchHandle* H = Form->StretchHandle1;
    FWasDragging = H->Dragging();
    FArmed = false;
    // A second left press while the drag lasts (its release was lost) starts the drag
    // again from that press when it lands on a member, and is passed on elsewhere:
    // then the travel is another story.
    if (E.Kind == TInputEvent::TKind::MouseDown && E.Button == TMouseButton::mbLeft && FWasDragging)
      FPressedAgain = true;
    if (E.Kind != TInputEvent::TKind::MouseUp || E.Button != TMouseButton::mbLeft || !FWasDragging) return;
    FArmed = H->DragZone() == zoneMove && !H->Locked() && !H->SnapToControls() && H->Parent() &&
             !tk::WindowSystem().HasOverlay() && Bounds(H) == FStartBounds &&
             H->AttachedControls() == FStartMembers && !FPressedAgain;
    if (!FArmed) return;
    FGridX = H->GridX();
    FGridY = H->GridY();
    FParent = H->Parent();
    FBefore.clear();
    for (TControl* C : H->AttachedControls()) FBefore.push_back(Bounds(C));
  }

  void After(TForm1* Form, const TInputEvent& E) {
    TStretchHandle* H = Form->StretchHandle1;
    const bool Mouse = E.Kind == TInputEvent::TKind::MouseMove || E.Kind == TInputEvent::TKind::MouseDown ||
                       E.Kind == TInputEvent::TKind::MouseUp;
    if (!FWasDragging && H->Dragging() && Mouse) {
      FOrigin = {E.X, E.Y};
      FStartBounds = Bounds(H);
      FStartMembers = H->AttachedControls();
      FPressedAgain = false;
    }
    if (FArmed && !H->Dragging()) Check(H, E);
    FArmed = false;
  }

 private:
  using I64 = std::int64_t;
  static constexpr I64 Far = 1000000000;

  static TControlBounds Bounds(const TControl* C) { return {C->Left(), C->Top(), C->Width(), C->Height()}; }
  static bool Near(I64 V) { return V > -Far && V < Far; }
  static I64 Snap(I64 V, int Grid) { return V / Grid * Grid; }
  static I64 Travel(I64 Edge, I64 D, int Grid) {
    if (D == 0) return 0;
    const I64 Moved = Snap(Edge + D, Grid) - Edge;
    return (Moved > 0) == (D > 0) ? Moved : 0;
  }

  void Check(TStretchHandle* H, const TInputEvent& E) const {
    // A member that went away during the release, or a handle that left its parent,
    // makes it another story.
    if (H->AttachedControls() != FStartMembers || H->Parent() != FParent) return;
    const TPoint PO = FParent->SurfaceOrigin();
    const I64 RX = I64{E.X} - PO.X, RY = I64{E.Y} - PO.Y;
    if (!Near(PO.X) || !Near(PO.Y) || RX < 0 || RY < 0 || RX > FParent->Width() || RY > FParent->Height())
      return;
    const I64 DX = I64{E.X} - FOrigin.X, DY = I64{E.Y} - FOrigin.Y;
    const I64 L = FStartBounds.Left, T = FStartBounds.Top;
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

    const auto Moved = [&](const TControlBounds& Was, const TControlBounds& Now) {
      return Now.Left == Was.Left + VX && Now.Top == Was.Top + VY && Now.Width == Was.Width &&
             Now.Height == Was.Height;
    };
    bool Holds = Moved(FStartBounds, Bounds(H));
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

  bool FWasDragging = false;
  bool FArmed = false;
  bool FPressedAgain = false;
  TPoint FOrigin;
  TControlBounds FStartBounds;
  std::vector<TControl*> FStartMembers;
  std::vector<TControlBounds> FBefore;
  const TWinControl* FParent = nullptr;
  int FGridX = 1;
  int FGridY = 1;
};
// The layout the editor's history answers for: every control's bounds, and each
// container's children in stacking order (the handle left out: attaching raises it).
struct TLayoutShot {
  std::vector<TControl*> Controls;
  std::vector<TRect> Bounds;
  std::vector<std::vector<TControl*>> Orders;
  friend bool operator==(const TLayoutShot&, const TLayoutShot&) = default;
};

TLayoutShot ShootLayout(TForm1* Form) {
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

// ---------------------------------------------------------------- one world per process
//
// Building the fonts, the registry, the application and Form1 costs far more than the
// few hundred events an input holds, so they are built once and put back after every
// input. What the input left behind is undone through the same doors a user or a host
// program has (closing menus, releasing keys and buttons, the arrangement saved when
// the form was new); then the observable state is compared with the one the new form
// had. Anything that differs, or a form that is gone or closed, means a rebuild, so
// no input can start from another's leftovers.

// The screen lent to the window system: none at all (0 x 0, nothing is painted) for
// most inputs, the window's real size for the inputs that paint.
class TFuzzBackend : public THeadlessBackend {
 public:
  static constexpr int PaintedSide = 1024;
  bool Painting = false;

  bool LendPixels(TSurface& Surface, int Width, int Height) override {
    if (!Painting) {
      if (!(Surface.Borrowed() && Surface.Width() == 0 && Surface.Height() == 0)) Surface.Borrow(&FNoPixel, 0, 0);
      return true;
    }
    // A window sized to the surface's cap would paint a quarter of a billion pixels
    // per step: the screen shows its top-left part, as it does beyond the cap.
    Width = std::min(Width, PaintedSide);
    Height = std::min(Height, PaintedSide);
    const std::size_t Count = static_cast<std::size_t>(std::max(Width, 1)) * static_cast<std::size_t>(std::max(Height, 1));
    if (Surface.Borrowed() && Surface.Pixels() == FPixels.data() && Surface.Width() == Width &&
        Surface.Height() == Height)
      return true;
    if (FPixels.size() < Count) FPixels.resize(Count);
    Surface.Borrow(FPixels.data(), Width, Height);
    return true;
  }
  void ReclaimPixels(TSurface& Surface) override {
    if (Surface.Borrowed()) Surface.Resize(0, 0);
  }

 private:
  std::uint32_t FNoPixel = 0;
  std::vector<std::uint32_t> FPixels;
};

// What an input can see of the world, as text: every component's place, bounds,
// texts and states, the handle's settings and selection, the history's depth, and the
// window system's focus, capture, cursor, pointer, keys and overlays. The screen's
// size is left out: whether an input paints is the input's own choice.
std::string Observe(TApplication& App, TForm1* Form) {
  std::string S;
  S.reserve(4096);
  const auto Num = [&S](long long V) {
    S += std::to_string(V);
    S += ',';
  };
  const auto Name = [&S](const TComponent* C) {
    S += C ? (C->Name().empty() ? std::string("?") : C->Name()) : std::string("-");
    S += ';';
  };
  S += App.Terminated() ? "T" : "t";
  if (!Form) return S + "no form";
  Num(Form->Left()), Num(Form->Top()), Num(Form->Width()), Num(Form->Height());
  Num(Form->ComponentCount());
  Name(Form->ActiveControl());
  for (int I = 0; I < Form->ComponentCount(); ++I) {
    TComponent* C = Form->Components(I);
    S += '\n';
    Name(C);
    if (auto* Ctl = As<TControl>(C)) {
      Name(Ctl->Parent());
      if (TWinControl* P = Ctl->Parent())
        for (int J = 0; J < P->ControlCount(); ++J)
          if (P->Controls(J) == Ctl) Num(J);
      Num(Ctl->Left()), Num(Ctl->Top()), Num(Ctl->Width()), Num(Ctl->Height());
      Num(Ctl->Visible()), Num(Ctl->Enabled()), Num(static_cast<int>(Ctl->Cursor()));
      S += Ctl->Text();
      S += ';';
    }
    if (auto* E = As<TCustomEdit>(C)) Num(E->CaretLine()), Num(E->CaretPos()), Num(E->ReadOnly());
    if (auto* M = As<TMenuItem>(C)) Num(M->Checked()), Num(M->Enabled());
    if (auto* P = As<TPopupMenu>(C)) Num(P->IsOpen()), Num(P->Count());
    if (auto* E = As<handles::TLayoutEditor>(C)) {
      S += E->Active() ? "editing " : "not editing ";
      for (TControl* A : E->Handle().AttachedControls()) Name(A);
    }
  }
  TStretchHandle* H = Form->StretchHandle1;
  S += "\nhandle ";
  for (TControl* C : H->AttachedControls()) Name(C);
  Num(H->Locked()), Num(H->GridX()), Num(H->GridY()), Num(H->SnapToControls()), Num(H->SnapDistance());
  Num(H->ShowBounds()), Num(H->Dragging()), Num(H->DragCancelled()), Num(static_cast<int>(H->DragZone()));
  // Where the last drag began is a record for the caller, read by nothing that
  // decides: it counts only while the drag lasts.
  if (H->Dragging()) Num(H->DragOrigin().X), Num(H->DragOrigin().Y);
  Num(static_cast<long long>(H->Color())),
      Num(static_cast<long long>(H->SecondaryColor()));
  if (handles::THandleHistory* Hi = Form->History())
    Num(static_cast<long long>(Hi->UndoCount())), Num(static_cast<long long>(Hi->RedoCount()));
  TWindowSystem& WS = tk::WindowSystem();
  S += "\nwindows ";
  Name(WS.Focus()), Name(WS.Capture());
  Num(static_cast<int>(WS.CurrentCursor())), Num(WS.PointerPos().X), Num(WS.PointerPos().Y), Num(WS.HasOverlay());
  for (int K = 0; K < 256; ++K)
    if (WS.GetKeyState(K) < 0) Num(K);
  return S;
}

class TWorld {
 public:
  ~TWorld() { Drop(); }

  // The design-mode component: made by the input that first switches it on, gone
  // before the next input.
  handles::TLayoutEditor* Editor = nullptr;
  std::weak_ptr<void> EditorAlive;
  // Presses, releases, clicks, double-clicks and keys that reached a control's
  // handlers, counted on their way there.
  std::size_t Heard = 0;

  TFuzzBackend Backend;
  std::unique_ptr<TApplication> App;
  TForm1* Form = nullptr;
  TLayoutShot Initial;
  std::size_t Builds = 0;
  // The isolation check's record: the observable state after every step.
  std::vector<std::string>* Trace = nullptr;
  std::size_t Inputs = 0;

  // A fresh world, in the painting mode asked for.
  void Build(bool Painting) {
    Drop();
    Backend.Painting = Painting;
    Backend.ShowCursor(crDefault);
    static const bool Registered = (RegisterDemoClasses(), true);
    (void)Registered;
    App = std::make_unique<TApplication>(Backend);
    App->CreateForm(Form1);
    App->ProcessMessages();
    Form = Form1;
    ++Builds;
    CountHandlers();
    Initial = ShootLayout(Form);
    if (Arrangement().empty()) Arrangement() = SaveArrangement(*Form);
    FFormBounds = {Form->Left(), Form->Top(), Form->Width(), Form->Height()};
    FFocus = tk::WindowSystem().Focus();
    FComponents.clear();
    for (int I = 0; I < Form->ComponentCount(); ++I) {
      TComponent* C = Form->Components(I);
      TKept K{C, {}, crDefault, {}, false, false};
      if (auto* Ctl = As<TControl>(C)) K.Text = Ctl->Text(), K.Cursor = Ctl->Cursor();
      if (auto* E = As<TCustomEdit>(C)) K.Caret = {E->CaretLine(), E->CaretPos()};
      if (auto* M = As<TMenuItem>(C)) K.Checked = M->Checked(), K.Enabled = M->Enabled();
      FComponents.push_back(K);
    }
    TStretchHandle* H = Form->StretchHandle1;
    FGridX = H->GridX(), FGridY = H->GridY(), FSnapDistance = H->SnapDistance();
    FColor = H->Color(), FSecondaryColor = H->SecondaryColor();
    FHandleParent = H->Parent();
    FOrders.clear();
    FContainers = {Form};
    for (TControl* C : Initial.Controls)
      if (auto* Wc = As<TWinControl>(C)) FContainers.push_back(Wc);
    for (TWinControl* Wc : FContainers) {
      std::vector<TControl*> Order;
      for (int I = 0; I < Wc->ControlCount(); ++I) Order.push_back(Wc->Controls(I));
      FOrders.push_back(std::move(Order));
    }
    FHandleBounds = {H->Left(), H->Top(), H->Width(), H->Height()};
    FPristine = Observe(*App, Form);
  }

  // Ready for the next input: built, as new, painting or not.
  void Prepare(bool Painting) {
    if (!App || !Form) return Build(Painting);
    if (Backend.Painting == Painting) return;
    Backend.Painting = Painting;
    // The form's frame set again fits the screen to it, lent anew, all damaged.
    Form->SetBounds(Form->Left(), Form->Top(), Form->Width(), Form->Height());
    App->ProcessMessages();
  }

  // Puts back what the input changed, or builds the world anew when that cannot be
  // done through the doors a user has. The new world is built here, within the input
  // that spoilt the old one, so that the input frees about what it allocates and the
  // fuzzer does not take the new world for a leak.
  void Restore() {
    if (App && Form && Alive()) DropEditor();
    if (!App || !Form || Form1 != Form || App->Terminated() || !SameComponents()) {
      if (std::getenv("FUZZ_STATS")) std::fprintf(stderr, "not restored: %s %d\n", App && App->Terminated() ? "closed" : "destroyed", App && !App->Terminated() && Form1 == Form ? Form->ComponentCount() : -1);
      return Build(Backend.Painting);
    }
    try {
      Put();
      if (Observe(*App, Form) == FPristine) return;
      // Failing that, the new form's arrangement.
      ApplyArrangement(*Form, Arrangement());
      App->ProcessMessages();
      if (Observe(*App, Form) == FPristine) return;
    } catch (const std::exception&) {
    }
    if (std::getenv("FUZZ_STATS"))
      std::fprintf(stderr, "not restored:\n%s\n----\n%s\n", FPristine.c_str(), Observe(*App, Form).c_str());
    Build(Backend.Painting);
  }

  const std::string& Pristine() const { return FPristine; }

 private:
  struct TKept {
    TComponent* Component;
    std::string Text;
    TCursor Cursor;
    TPoint Caret;
    bool Checked;
    bool Enabled;
  };

  void Drop() {
    Form = nullptr;
    Editor = nullptr;
    App.reset();
  }

  // Every control's input handlers (the stretch handle's aside) count what reaches
  // them, then run as before.
  void CountHandlers() {
    const auto Count = [this]<class TEvent>(TEvent& Event) {
      Event = [this, Old = Event](auto&&... Args) {
        ++Heard;
        if (Old) Old(Args...);
      };
    };
    for (int I = 0; I < Form->ComponentCount(); ++I) {
      auto* C = As<TControl>(Form->Components(I));
      if (!C || As<TStretchHandle>(C)) continue;
      Count(C->OnClick), Count(C->OnDblClick), Count(C->OnMouseDown), Count(C->OnMouseUp);
      if (auto* W = As<TWinControl>(C)) Count(W->OnKeyDown), Count(W->OnKeyUp), Count(W->OnKeyPress);
    }
  }

  // The editor switched off, as a host would, and then gone: the next input starts
  // without one, and nothing it captured (the layout to reset to) carries over.
  void DropEditor() {
    if (!EditorAlive.expired()) {
      Editor->SetActive(false);
      App->ProcessMessages();
      if (!EditorAlive.expired()) delete Editor;
    }
    Editor = nullptr;
    EditorAlive.reset();
  }

  void Put() {
    TWindowSystem& WS = tk::WindowSystem();
    TStretchHandle* H = Form->StretchHandle1;
    // Menus and message boxes close, choosing nothing; a drag ends where it started.
    for (TKept& K : FComponents)
      if (auto* P = As<TPopupMenu>(K.Component)) P->CloseUp();
    for (std::size_t Guard = 0; WS.TopOverlay() && Guard < 64; ++Guard) WS.CloseOverlay(WS.TopOverlay());
    H->CancelDrag();
    // Keys still down come up where they went down (a button pressed by Space is let
    // go), then the form hears a release of its own, which ends a band or a band's
    // cancelled state; the middle button clicks nothing.
    for (int K = 0; K < 256; ++K) {
      if (K == VK_LBUTTON || K == VK_RBUTTON || K == VK_MBUTTON || WS.GetKeyState(K) >= 0) continue;
      TInputEvent E{TInputEvent::TKind::KeyUp};
      E.Key = static_cast<std::uint16_t>(K);
      Backend.Post(E);
    }
    App->ProcessMessages();
    if (!Alive() || !SameComponents()) throw std::runtime_error("closed");
    WS.SetCapture(Form);
    TInputEvent Up{TInputEvent::TKind::MouseUp, WS.PointerPos().X, WS.PointerPos().Y};
    Up.Button = TMouseButton::mbMiddle;
    Backend.Post(Up);
    Backend.Post({TInputEvent::TKind::FocusLost});
    Backend.Post({TInputEvent::TKind::MouseMove, -1, -1});
    App->ProcessMessages();
    if (!Alive() || !SameComponents()) throw std::runtime_error("closed");
    WS.ShowCursor(crDefault);
    // No press of this input pairs with the next input's first: the clock moves on by
    // far more than a double-click's time (differences are what count).
    Backend.AdvanceClock(1000000);

    H->DetachAll();
    H->SetLocked(false);
    H->SetGridX(FGridX);
    H->SetGridY(FGridY);
    H->SetSnapDistance(FSnapDistance);
    H->SetColor(FColor);
    H->SetSecondaryColor(FSecondaryColor);
    // An empty selection leaves the handle where its last one was; the arrangement
    // below puts it back among its siblings.
    if (H->Parent() != FHandleParent) H->SetParent(FHandleParent);
    H->SetBounds(FHandleBounds.Left, FHandleBounds.Top, FHandleBounds.Width, FHandleBounds.Height);
    Form->SetBounds(FFormBounds.Left, FFormBounds.Top, FFormBounds.Width, FFormBounds.Height);
    for (std::size_t I = 0; I < Initial.Controls.size(); ++I) {
      const TRect& B = Initial.Bounds[I];
      TControl* C = Initial.Controls[I];
      if (C->BoundsRect() != B) C->SetBounds(B.Left, B.Top, B.Width(), B.Height());
    }
    for (TKept& K : FComponents) {
      if (auto* Ctl = As<TControl>(K.Component))
        if (Ctl->Text() != K.Text) Ctl->SetText(K.Text);
      if (auto* Ctl = As<TControl>(K.Component)) Ctl->SetCursor(K.Cursor);
      if (auto* E = As<TCustomEdit>(K.Component)) E->SetCaret(K.Caret.X, K.Caret.Y);
      if (auto* M = As<TMenuItem>(K.Component)) M->SetChecked(K.Checked), M->SetEnabled(K.Enabled);
    }
    // Restacked: a container's children brought to the front in the new form's order
    // stand in that order again.
    for (std::size_t I = 0; I < FContainers.size(); ++I) {
      std::vector<TControl*> Now;
      for (int J = 0; J < FContainers[I]->ControlCount(); ++J) Now.push_back(FContainers[I]->Controls(J));
      if (Now != FOrders[I])
        for (TControl* C : FOrders[I]) C->BringToFront();
    }
    if (Form->History()) Form->History()->Clear();
    if (FFocus) FFocus->SetFocus();
    App->ProcessMessages();
  }

  bool Alive() const { return Form1 == Form && !App->Terminated(); }

  // A destroyed component cannot come back: only a new form has it.
  bool SameComponents() const {
    if (static_cast<std::size_t>(Form->ComponentCount()) != FComponents.size()) return false;
    for (std::size_t I = 0; I < FComponents.size(); ++I)
      if (Form->Components(static_cast<int>(I)) != FComponents[I].Component) return false;
    return true;
  }

  std::string FPristine;
  // The arrangement of a new form: the same for every one.
  static std::string& Arrangement() {
    static std::string Text;
    return Text;
  }
  TControlBounds FFormBounds;
  TControlBounds FHandleBounds;
  TWinControl* FHandleParent = nullptr;
  // Every container and its children, back to front, the handle among them.
  std::vector<TWinControl*> FContainers;
  std::vector<std::vector<TControl*>> FOrders;
  TWinControl* FFocus = nullptr;
  std::vector<TKept> FComponents;
  int FGridX = 1, FGridY = 1, FSnapDistance = 0;
  TColor FColor{}, FSecondaryColor{};
};

TWorld& World() {
  // Never destroyed: the process ends with it, and nothing leaks per input.
  static TWorld* W = [] {
    auto* New = new TWorld;
    if (std::getenv("FUZZ_STATS"))
      std::atexit([] { std::fprintf(stderr, "fuzz_input: %zu inputs, %zu worlds built\n", World().Inputs, World().Builds); });
    return New;
  }();
  return *W;
}

// One input in 64, chosen by its bytes, paints: the paint code still runs under the
// sanitizers, and the choice travels with the input file.
bool PaintsInput(const std::uint8_t* Data, std::size_t Size) {
  std::uint32_t H = 2166136261u;
  for (std::size_t I = 0; I < Size; ++I) H = (H ^ Data[I]) * 16777619u;
  return H % 64 == 0;
}

void RunInput(TWorld& World, const std::uint8_t* Data, std::size_t Size) {
  TFuzzBackend& Backend = World.Backend;
  TApplication& App = *World.App;
  TForm1* Form = World.Form;
  TByteReader In(Data, Size);
  bool Saturated = false;
  static const bool Trace = std::getenv("FUZZ_TRACE") != nullptr;
  TShiftState Mods;
  TPoint Pointer{0, 0};
  const int W = Form->ClientWidth(), Ht = Form->ClientHeight();
  const TLayoutShot& Initial = World.Initial;
  // An arrangement applied moved controls behind the history's back: undoing
  // everything no longer leads to the layout the form started with.
  bool Untracked = false;
  bool Arranged = false;  // the arrangement was saved and applied back
  std::vector<TCustomEdit*> Fields = FieldsOf(Form);
  TDisplacementCheck Displacement;
  auto Post = [&](TInputEvent E) {
    E.Modifiers = Mods;
    Displacement.Before(Form, E);
    Backend.Post(E);
    App.ProcessMessages();
    Displacement.After(Form, E);
  };
  auto Sample = [&]() -> TControl* {
    return As<TControl>(Form->FindComponent(SampleNames[In.Pick(10)]));
  };

  for (int Step = 0; Step < 200 && !In.Empty() && !App.Terminated(); ++Step) {
    bool CheckGroup = false;
    TStretchHandle* H = Form->StretchHandle1;
    const int Op = In.Pick(30);
    // Steps that are input alone (not the program's calls: a menu item clicked, the
    // focus set, the arrangement applied, the switch itself) are checked against
    // design mode.
    static constexpr std::uint32_t InputOps = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) |
                                              (1u << 16) | (1u << 17) | (1u << 18) | (1u << 19) | (1u << 20) |
                                              (1u << 21) | (1u << 22) | (1u << 25) | (1u << 27);
    const bool EditingThrough = (InputOps >> Op & 1u) && !World.EditorAlive.expired() && World.Editor->Active();
    bool ProgramCall = false;  // the step called the program after all
    const std::size_t HeardBefore = World.Heard;
    const std::vector<std::string> TextsBefore = EditingThrough ? TextsOf(Fields) : std::vector<std::string>{};
    const TWinControl* FocusBefore = tk::WindowSystem().Focus();
    if (Trace)
      std::fprintf(stderr, "op %d: handle (%d,%d,%d,%d) locked %d set %zu\n", Op, H->Left(), H->Top(),
                   H->Width(), H->Height(), H->Locked(), H->AttachedControls().size());
    switch (Op) {
      case 0:
      case 1:
      case 2: {
        Pointer = {Coordinate(In, W), Coordinate(In, Ht)};
        Post({TInputEvent::TKind::MouseMove, Pointer.X, Pointer.Y});
        break;
      }
      case 3:
      case 4: {
        TInputEvent E{In.Pick(2) ? TInputEvent::TKind::MouseDown : TInputEvent::TKind::MouseUp, Pointer.X,
                      Pointer.Y};
        E.Button = static_cast<TMouseButton>(In.Pick(3));
        Post(E);
        break;
      }
      case 5: {
        static const std::uint16_t Keys[] = {VK_LEFT,   VK_UP,    VK_RIGHT,  VK_DOWN, VK_TAB,  VK_RETURN,
                                             VK_SPACE,  VK_ESCAPE, VK_BACK,  'A',     VK_HOME, VK_END,
                                             VK_DELETE, VK_PRIOR, VK_NEXT,   VK_APPS, VK_F10, 'Z'};
        std::uint8_t Bits = 0;
        const int M = In.Pick(4);
        if (M & 1) Bits |= ssShift;
        if (M & 2) Bits |= ssCtrl;
        Mods = TShiftState::FromBits(Bits);
        TInputEvent E{TInputEvent::TKind::KeyDown};
        E.Key = Keys[In.Pick(18)];
        Post(E);
        E.Kind = TInputEvent::TKind::KeyUp;
        Post(E);
        break;
      }
      case 6:
        Post({TInputEvent::TKind::FocusLost});
        break;
      case 7:
        // Rare too: a closed form is also built anew. (Rare values are never 0: the
        // fuzzer's inputs are full of zero bytes.)
        if (In.Pick(32) == 17) Post({TInputEvent::TKind::CloseRequest});
        break;
      case 8: {
        const int Which = In.Pick(4);
        try {
          if (Which == 0) H->AttachControl(Sample());
          if (Which == 1) H->AttachControl(nullptr);
          if (Which == 2) H->AttachControl(H);
          if (Which == 3) {
            H->AttachControl(Form);
            Fail("attaching the form did not raise");
          }
        } catch (const EBadChild&) {
          if (Which != 3) Fail("EBadChild for a control");
        }
        CheckGroup = true;
        break;
      }
      case 9:
        H->DetachAll();
        break;
      case 10: {
        const int Which = In.Pick(3);
        TButton* B = Which == 0 ? Form->Button2 : Which == 1 ? Form->Button3 : Form->Button4;
        if (B->OnClick) B->OnClick(B);
        break;
      }
      case 11: {
        const int V = In.Pick(40) - 4;
        try {
          if (In.Pick(2))
            H->SetGridX(V);
          else
            H->SetGridY(V);
        } catch (const Exception&) {
          if (V >= 1 && V <= 32) Fail("a grid value in range was refused");
        }
        if (H->GridX() < 1 || H->GridX() > 32 || H->GridY() < 1 || H->GridY() > 32) Fail("grid out of range");
        break;
      }
      case 12:
        H->SetBounds(Extreme(In), Extreme(In), Extreme(In), Extreme(In));
        CheckGroup = true;
        break;
      case 13:
        // Rare: a destroyed control can only come back with a new world, which costs
        // as much as a hundred inputs' steps.
        if (In.Pick(128) == 101)
          if (TControl* C = Sample()) {
            delete C;
            Fields = FieldsOf(Form);
          }
        break;
      case 14:
        H->SetSnapToGrid(In.Pick(2) == 1);
        break;
      case 16:
      case 17: {
        // The editor's keys and the handle's menu items, and the history's promises.
        const auto Chord = [&](int Bits, std::uint16_t Key) {
          Mods = TShiftState::FromBits(static_cast<std::uint8_t>(Bits));
          TInputEvent E{TInputEvent::TKind::KeyDown};
          E.Key = Key;
          Post(E);
          E.Kind = TInputEvent::TKind::KeyUp;
          Post(E);
          Mods = {};
        };
        handles::THandleHistory* History = Form->History();
        const int Which = In.Pick(8);
        ProgramCall = Which >= 5;
        switch (Which) {
          case 0: Chord(ssCtrl, 'Z'); break;
          case 1: Chord(ssCtrl, 'Y'); break;
          case 2: Chord(std::uint8_t{ssCtrl} | std::uint8_t{ssShift}, 'Z'); break;
          case 3: Chord(ssCtrl, 'A'); break;
          case 4: Chord(0, VK_ESCAPE); break;
          case 5: {
            TMenuItem* Item = In.Pick(2) ? Form->SnapToControls1 : Form->ShowSize1;
            Item->Click();
            break;
          }
          case 6: {
            // An undo followed by a redo gives back the same bounds and order.
            if (Untracked) break;  // the redo would put back what the history saw last
            const TLayoutShot Before = ShootLayout(Form);
            const std::size_t Redos = History->RedoCount();
            Chord(ssCtrl, 'Z');
            if (History->RedoCount() != Redos + 1) break;  // locked, dragging, banding, or nothing to undo
            Chord(ssCtrl, 'Y');
            if (!(ShootLayout(Form) == Before)) Fail("undo then redo changed the layout");
            break;
          }
          default: {
            // Undoing everything gives back the layout the form started with. A control
            // destroyed on the way takes its place among its siblings along; the
            // stacking order is compared only while none was.
            // The first step by the keys, the rest by the history's own calls (the
            // same steps, without a round of messages each).
            H->SetLocked(false);
            const std::size_t Undos = History->UndoCount();
            if (Undos > 0) Chord(ssCtrl, 'Z');
            if (History->UndoCount() == Undos && Undos > 0) break;  // a drag or a band took the keys
            for (std::size_t Guard = History->UndoCount() + 2; Guard > 0 && History->CanUndo(); --Guard)
              History->Undo();
            App.ProcessMessages();
            if (History->CanUndo()) break;
            if (Untracked) break;             // moved where no history saw it
            const TLayoutShot Now = ShootLayout(Form);
            for (std::size_t I = 0; I < Now.Controls.size(); ++I)
              for (std::size_t J = 0; J < Initial.Controls.size(); ++J)
                if (Initial.Controls[J] == Now.Controls[I] && Initial.Bounds[J] != Now.Bounds[I])
                  Fail("undoing everything did not restore a control's bounds");
            if (Now.Controls == Initial.Controls && Now.Orders != Initial.Orders)
              Fail("undoing everything did not restore the stacking order");
            break;
          }
        }
        break;
      }
      case 18: {
        // Two left clicks in one place, some milliseconds apart: a double-click when
        // close enough in time and space.
        const auto Near = [&](int V) {
          return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{V} + In.Pick(11) - 5, INT_MIN, INT_MAX));
        };
        const TPoint At{Near(Pointer.X), Near(Pointer.Y)};
        for (int Click = 0; Click < 2; ++Click) {
          const TPoint P = Click == 0 ? Pointer : At;
          Post({TInputEvent::TKind::MouseDown, P.X, P.Y});
          Post({TInputEvent::TKind::MouseUp, P.X, P.Y});
          if (Click == 0) Backend.AdvanceClock(static_cast<std::uint32_t>(In.Pick(4) * 200 + In.Pick(3)));
        }
        Pointer = At;
        break;
      }
      case 19:
        Backend.AdvanceClock(In.Pick(4) == 0 ? 100000u : static_cast<std::uint32_t>(In.Pick(700)));
        break;
      case 20: {
        // The window sized by the user: nothing is anchored, so no control moves.
        static const int Sides[] = {0, 1, 24, 200, 437, 788, 1600, 40000, -5, 100000000};
        const TLayoutShot Before = ShootLayout(Form);
        Post({TInputEvent::TKind::Resize, Sides[In.Pick(10)], Sides[In.Pick(10)]});
        if (!(ShootLayout(Form) == Before)) Fail("sizing the window moved a control");
        break;
      }
      case 21: {
        // Typing, into whichever control has the focus (a field after a click or Tab).
        static const char32_t Typed[] = {U'a', U'Z', U' ', U'0', U'\u00e9', U'\u20ac', U'\U0001F600', U'\t',
                                         U'\r', U'\n', 8,     127,   0,       0xD800,   0x110000,     U'\u0301'};
        TInputEvent E{TInputEvent::TKind::Char};
        E.Char = Typed[In.Pick(16)];
        Post(E);
        break;
      }
      case 22: {
        // Focus moved by the keyboard, or by the program.
        if (In.Pick(2)) {
          Mods = In.Pick(2) ? TShiftState::FromBits(ssShift) : TShiftState{};
          TInputEvent E{TInputEvent::TKind::KeyDown};
          E.Key = VK_TAB;
          Post(E);
          E.Kind = TInputEvent::TKind::KeyUp;
          Post(E);
          Mods = {};
        } else if (auto* C = As<TWinControl>(Sample())) {
          ProgramCall = true;
          if (C->CanFocus()) C->SetFocus();
        }
        break;
      }
      case 23: {
        // Any item of the form's menus, chosen by the program (disabled ones do nothing).
        std::vector<TMenuItem*> Items;
        for (int I = 0; I < Form->ComponentCount(); ++I)
          if (auto* M = As<TMenuItem>(Form->Components(I))) Items.push_back(M);
        if (!Items.empty()) Items[static_cast<std::size_t>(In.Pick(static_cast<int>(Items.size())))]->Click();
        break;
      }
      case 24: {
        // An arrange command; undoing it gives every control back its exact bounds.
        const auto Command = static_cast<handles::TArrangeCommand>(In.Pick(handles::ArrangeCommandCount));
        handles::THandleHistory* History = Form->History();
        const TLayoutShot Before = ShootLayout(Form);
        const std::size_t Undos = History->UndoCount();
        const bool Can = H->CanArrange(Command);
        H->Arrange(Command);
        if (!Can && !(ShootLayout(Form) == Before)) Fail("an arrange command the selection does not allow changed it");
        if (History->UndoCount() == Undos + 1 && History->Undo()) {
          const TLayoutShot After = ShootLayout(Form);
          if (After.Controls != Before.Controls || After.Bounds != Before.Bounds)
            Fail("undoing an arrange command did not restore the bounds");
        }
        CheckGroup = true;
        break;
      }
      case 25: {
        // The handle's menu opened from the keyboard or by a right click, then walked
        // with the keys: submenus open and close, items are chosen.
        if (In.Pick(2)) {
          Mods = In.Pick(2) ? TShiftState::FromBits(ssShift) : TShiftState{};
          TInputEvent E{TInputEvent::TKind::KeyDown};
          E.Key = Mods.Contains(ssShift) ? VK_F10 : VK_APPS;
          Post(E);
          E.Kind = TInputEvent::TKind::KeyUp;
          Post(E);
          Mods = {};
        } else if (!H->AttachedControls().empty()) {
          const TControl* First = H->AttachedControls().front();
          const TPoint O = First->SurfaceOrigin();
          const auto Inside = [&](int V) {
            return static_cast<int>(std::min<std::int64_t>(std::int64_t{V} + In.Pick(8), INT_MAX));
          };
          Pointer = {Inside(O.X), Inside(O.Y)};
          TInputEvent E{TInputEvent::TKind::MouseDown, Pointer.X, Pointer.Y};
          E.Button = TMouseButton::mbRight;
          Post(E);
          E.Kind = TInputEvent::TKind::MouseUp;
          Post(E);
        }
        static const std::uint16_t MenuKeys[] = {VK_DOWN, VK_DOWN, VK_UP, VK_RIGHT, VK_LEFT, VK_RETURN, VK_SPACE, VK_ESCAPE};
        for (int N = In.Pick(8); N > 0; --N) {
          TInputEvent E{TInputEvent::TKind::KeyDown};
          E.Key = MenuKeys[In.Pick(8)];
          Post(E);
          E.Kind = TInputEvent::TKind::KeyUp;
          Post(E);
        }
        break;
      }
      case 26: {
        // The live form's arrangement, saved and applied back, changes nothing while
        // every control lies inside its parent (the others are moved in) and no drag
        // is under way; a text the limits refuse changes nothing either. Once per
        // input: it costs as much as fifty other steps, and the fuzzer, fed new
        // coverage by every new number in the text, would spend its time here.
        if (H->Dragging() || Arranged) break;
        Arranged = true;
        const TLayoutShot Before = ShootLayout(Form);
        const std::string Seen = Observe(App, Form);
        const bool Inside = AllInsideParents(Form);
        std::string Text;
        try {
          Text = SaveArrangement(*Form);
        } catch (const Exception&) {
          break;
        }
        try {
          const TArrangementResult R = ApplyArrangement(*Form, Text);
          if (!R.Skipped.empty()) Fail("the live form's arrangement named a control it does not have");
        } catch (const ELayoutError&) {
          if (!(ShootLayout(Form) == Before)) Fail("a refused arrangement changed the layout");
          break;
        }
        App.ProcessMessages();
        if (!(ShootLayout(Form) == Before)) {
          Untracked = true;
          // Members moved behind the handle's back: its frame stays where it was
          // until the selection is next emptied, like a saturated one.
          Saturated = true;
        }
        if (Inside && Observe(App, Form) != Seen) {
          std::fprintf(stderr, "%s\n----\n%s\n----\n%s\n", Text.c_str(), Seen.c_str(), Observe(App, Form).c_str());
          Fail("applying the live form's own arrangement changed it");
        }
        // Controls it moved in are moved behind the handle's back: its frame is
        // claimed only when nothing moved.
        CheckGroup = Inside;
        break;
      }
      case 27: {
        // Nudges: the arrow keys with Shift and Control, the handle focused.
        if (H->CanFocus() && In.Pick(2)) {
          ProgramCall = true;
          H->SetFocus();
        }
        static const std::uint16_t Arrows[] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
        Mods = TShiftState::FromBits(static_cast<std::uint8_t>((In.Pick(2) ? ssShift : 0) | (In.Pick(2) ? ssCtrl : 0)));
        TInputEvent E{TInputEvent::TKind::KeyDown};
        E.Key = Arrows[In.Pick(4)];
        for (int N = 1 + In.Pick(3); N > 0; --N) Post(E);
        E.Kind = TInputEvent::TKind::KeyUp;
        Post(E);
        Mods = {};
        break;
      }
      case 28: {
        // Design mode: the component made on first use, then switched on or off, or
        // its layout reset (undone like any other step).
        if (World.EditorAlive.expired()) {
          World.Editor = new handles::TLayoutEditor(Form);
          World.EditorAlive = World.Editor->AliveToken();
        }
        // What the editor moves, the demo's history does not see, and the demo's
        // handle is not told of: its frame is claimed again once its set empties.
        Untracked = true;
        Saturated = true;
        if (In.Pick(4) == 0) {
          World.Editor->ResetLayout();
        } else {
          World.Editor->SetActive(!World.Editor->Active());
        }
        App.ProcessMessages();
        break;
      }
      default:
        H->SetLocked(In.Pick(2) == 1);
        break;
    }
    handles::TLayoutEditor* Editor = World.EditorAlive.expired() ? nullptr : World.Editor;
    // The editor's handle moves controls the demo's handle may frame, behind its back.
    if (Editor) Saturated = true;
    CheckInvariants(Form, Editor, Fields, CheckGroup, Saturated);
    if (EditingThrough && !ProgramCall && Editor && Editor->Active()) {
      // Design mode held through an input step: no control heard it, no field typed
      // or took the focus.
      if (World.Heard != HeardBefore) Fail("a control heard input while the form was being edited");
      if (TextsBefore != TextsOf(Fields)) Fail("a field changed while the form was being edited");
      // (The editor's own handle may take it, the keys being its, or nobody.)
      const TWinControl* Focus = tk::WindowSystem().Focus();
      if (Focus != FocusBefore && Focus && Focus != &Editor->Handle())
        Fail("a control took the focus while the form was being edited");
    }
    // Switching design mode on closes the form's own menus, and none opens after.
    if (Editor && Editor->Active() && Form->PopupMenu1->IsOpen()) Fail("the form's menu is open while it is being edited");
    if (World.Trace) World.Trace->push_back(Observe(App, Form1 == Form ? Form : nullptr));
  }
}

}  // namespace

namespace {

// One input, as the fuzzer runs it: the world made ready, the input, the world put back.
void RunOne(const std::uint8_t* Data, std::size_t Size) {
  TWorld& W = World();
  ++W.Inputs;
  W.Prepare(PaintsInput(Data, Size));
  RunInput(W, Data, Size);
  W.Restore();
}

// ---------------------------------------------------------------- the isolation check
//
// FUZZ_ISOLATION_CHECK=<samples> fuzz_input <corpus directory or files...>
//
// Runs each of a sample of the inputs alone, in a world built for it as a new process
// would, then runs a thousand others and each sample again, with ten more between
// them; after every step of a sample the observable state must be the same both
// times. Exits 0 when it is, 1 with the first difference when it is not.

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void RunOne(const std::vector<std::uint8_t>& Data) { RunOne(Data.data(), Data.size()); }

std::vector<std::string> TraceOf(const std::vector<std::uint8_t>& Data) {
  std::vector<std::string> Trace;
  World().Trace = &Trace;
  RunOne(Data);
  World().Trace = nullptr;
  return Trace;
}

int CheckIsolation(std::size_t Samples, const std::vector<std::filesystem::path>& Files) {
  std::vector<std::vector<std::uint8_t>> Inputs;
  for (const auto& F : Files) Inputs.push_back(ReadFile(F));
  if (Inputs.empty() || Samples == 0) {
    std::fprintf(stderr, "isolation: no inputs\n");
    return 1;
  }
  Samples = std::min(Samples, Inputs.size());
  std::vector<std::size_t> Picked;
  for (std::size_t I = 0; I < Samples; ++I) Picked.push_back(I * Inputs.size() / Samples);
  std::vector<std::vector<std::string>> Alone;
  for (std::size_t P : Picked) {
    World().Build(PaintsInput(Inputs[P].data(), Inputs[P].size()));
    Alone.push_back(TraceOf(Inputs[P]));
  }
  std::size_t Next = 0;
  const auto Others = [&](std::size_t Count) {
    for (std::size_t I = 0; I < Count; ++I) RunOne(Inputs[Next++ % Inputs.size()]);
  };
  Others(1000);
  for (std::size_t S = 0; S < Picked.size(); ++S) {
    const std::vector<std::string> After = TraceOf(Inputs[Picked[S]]);
    const std::vector<std::string>& Before = Alone[S];
    for (std::size_t Step = 0; Step < std::max(After.size(), Before.size()); ++Step) {
      const std::string None = "(no such step)";
      const std::string& A = Step < Before.size() ? Before[Step] : None;
      const std::string& B = Step < After.size() ? After[Step] : None;
      if (A == B) continue;
      std::fprintf(stderr, "isolation broken by %s at step %zu\nalone:\n%s\nafter %zu others:\n%s\n",
                   Files[Picked[S]].string().c_str(), Step, A.c_str(), Next, B.c_str());
      return 1;
    }
    Others(10);
  }
  std::fprintf(stderr, "isolation: %zu inputs each gave the same states alone and after %zu others (%zu worlds built)\n",
               Picked.size(), std::size_t{1000}, World().Builds);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  const char* Check = std::getenv("FUZZ_ISOLATION_CHECK");
  if (!Check) return 0;
  std::vector<std::filesystem::path> Files;
  for (int I = 1; I < *Argc; ++I) {
    const std::string Arg = (*Argv)[I];
    if (Arg.empty() || Arg[0] == '-') continue;
    if (std::filesystem::is_directory(Arg)) {
      for (const auto& E : std::filesystem::directory_iterator(Arg))
        if (E.is_regular_file()) Files.push_back(E.path());
    } else {
      Files.push_back(Arg);
    }
  }
  std::sort(Files.begin(), Files.end());
  std::exit(CheckIsolation(static_cast<std::size_t>(std::strtoul(Check, nullptr, 10)), Files));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  RunOne(Data, Size);
  return 0;
}
