// The operations an input is made of, one function each, and the table that numbers
// them: the input's bytes pick an operation, then its arguments. The table's order is
// the kept corpus's meaning, so a new operation goes at the end (an input's first
// byte picks modulo the table's size, so that shifts every kept input's meaning once).
//
// Sections: the input's bytes; the run (its state between operations); the operations
// (pointer and keys, the handle's calls, the editor's keys and history, the window,
// menus, arrange commands, the arrangement, design mode); the table and the loop.
#include "Operations.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Checks.h"
#include "World.h"
#include "handles/geometry/HandleArrange.h"
#include "handles/handle/HandleHistory.h"
#include "handles/design/LayoutEditor.h"
#include "toolkit/controls/Menus.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/layout/Arrangement.h"
#include "toolkit/layout/LayoutError.h"
#include "toolkit/window/Forms.h"
#include "toolkit/window/WindowSystem.h"

using namespace tk;
using namespace handles;

namespace fuzzinput {

namespace {

// ---------------------------------------------------------------- the input's bytes

// Reads past the end as zeros, so every operation has all its arguments.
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

const char* const SampleNames[] = {"Label1", "Shape1", "Memo1",   "Panel1",   "Edit1",
                                   "Button1", "QuickRep1", "QRBand1", "QRLabel1", "QRDBText1"};

// ---------------------------------------------------------------- the run

// One input's run: the pointer and the modifiers as its operations left them, and what
// the checks must know of the steps before.
struct TRun {
  TRun(TWorld& AWorld, const std::uint8_t* Data, std::size_t Size)
      : World(AWorld), Backend(AWorld.Backend), App(*AWorld.App), Form(AWorld.Form), In(Data, Size),
        W(Form->ClientWidth()), Ht(Form->ClientHeight()), Fields(FieldsOf(Form)) {}

  TWorld& World;
  TFuzzBackend& Backend;
  TApplication& App;
  TForm1* Form;
  TByteReader In;
  const int W, Ht;
  TShiftState Mods;
  TPoint Pointer{0, 0};
  bool Saturated = false;
  // An arrangement applied moved controls behind the history's back: undoing
  // everything no longer leads to the layout the form started with.
  bool Untracked = false;
  bool Arranged = false;  // the arrangement was saved and applied back
  std::vector<TCustomEdit*> Fields;
  TDisplacementCheck Displacement;

  // The step under way: the demo's handle, and what the operation tells the checks.
  TStretchHandle* H = nullptr;
  bool CheckGroup = false;   // the operation framed the selection: its bounds are claimed
  bool ProgramCall = false;  // an input operation called the program after all

  void Post(TInputEvent E) {
    E.Modifiers = Mods;
    Displacement.Before(Form, E);
    Backend.Post(E);
    App.ProcessMessages();
    Displacement.After(Form, E);
  }
  // A key down and up with the modifiers as they are.
  void Tap(std::uint16_t Key) {
    TInputEvent E{TInputEvent::TKind::KeyDown};
    E.Key = Key;
    Post(E);
    E.Kind = TInputEvent::TKind::KeyUp;
    Post(E);
  }
  // A key with these modifiers held for it alone.
  void Chord(int Bits, std::uint16_t Key) {
    Mods = TShiftState::FromBits(static_cast<std::uint8_t>(Bits));
    Tap(Key);
    Mods = {};
  }
  TControl* Sample() { return As<TControl>(Form->FindComponent(SampleNames[In.Pick(10)])); }

  void Step();

  // ---------------------------------------------------------------- the operations

  void MovePointer() {
    Pointer = {Coordinate(In, W), Coordinate(In, Ht)};
    Post({TInputEvent::TKind::MouseMove, Pointer.X, Pointer.Y});
  }

  void PressOrRelease() {
    TInputEvent E{In.Pick(2) ? TInputEvent::TKind::MouseDown : TInputEvent::TKind::MouseUp, Pointer.X, Pointer.Y};
    E.Button = static_cast<TMouseButton>(In.Pick(3));
    Post(E);
  }

  // The modifiers chosen here stay down for the operations after.
  void Key() {
    static const std::uint16_t Keys[] = {VK_LEFT,   VK_UP,     VK_RIGHT, VK_DOWN, VK_TAB,  VK_RETURN,
                                         VK_SPACE,  VK_ESCAPE, VK_BACK,  'A',     VK_HOME, VK_END,
                                         VK_DELETE, VK_PRIOR,  VK_NEXT,  VK_APPS, VK_F10,  'Z'};
    std::uint8_t Bits = 0;
    const int M = In.Pick(4);
    if (M & 1) Bits |= ssShift;
    if (M & 2) Bits |= ssCtrl;
    Mods = TShiftState::FromBits(Bits);
    Tap(Keys[In.Pick(18)]);
  }

  void FocusLost() { Post({TInputEvent::TKind::FocusLost}); }

  void Close() {
    // Rare: a closed form is built anew. (Rare values are never 0: the fuzzer's inputs
    // are full of zero bytes.)
    if (In.Pick(32) == 17) Post({TInputEvent::TKind::CloseRequest});
  }

  void Attach() {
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
  }

  void DetachAll() { H->DetachAll(); }

  void ClickButton() {
    const int Which = In.Pick(3);
    TButton* B = Which == 0 ? Form->Button2 : Which == 1 ? Form->Button3 : Form->Button4;
    if (B->OnClick) B->OnClick(B);
  }

  void Grid() {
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
  }

  void HandleBounds() {
    H->SetBounds(Extreme(In), Extreme(In), Extreme(In), Extreme(In));
    CheckGroup = true;
  }

  void DestroyControl() {
    // Rare: a destroyed control can only come back with a new world, which costs as
    // much as a hundred inputs' steps.
    if (In.Pick(128) == 101)
      if (TControl* C = Sample()) {
        delete C;
        Fields = FieldsOf(Form);
      }
  }

  void SnapToGrid() { H->SetSnapToGrid(In.Pick(2) == 1); }

  void Lock() { H->SetLocked(In.Pick(2) == 1); }

  // The editor's keys and the handle's menu items, and the history's promises.
  void EditorKeys() {
    THandleHistory* History = Form->History();
    const int Which = In.Pick(8);
    ProgramCall = Which >= 5;
    switch (Which) {
      case 0: Chord(ssCtrl, 'Z'); break;
      case 1: Chord(ssCtrl, 'Y'); break;
      case 2: Chord(std::uint8_t{ssCtrl} | std::uint8_t{ssShift}, 'Z'); break;
      case 3: Chord(ssCtrl, 'A'); break;
      case 4: Chord(0, VK_ESCAPE); break;
      case 5: (In.Pick(2) ? Form->SnapToControls1 : Form->ShowSize1)->Click(); break;
      case 6: UndoThenRedo(*History); break;
      default: UndoEverything(*History); break;
    }
  }

  // An undo followed by a redo gives back the same bounds and order.
  void UndoThenRedo(THandleHistory& History) {
    if (Untracked) return;  // the redo would put back what the history saw last
    const TLayoutShot Before = ShootLayout(Form);
    const std::size_t Redos = History.RedoCount();
    Chord(ssCtrl, 'Z');
    if (History.RedoCount() != Redos + 1) return;  // locked, dragging, banding, or nothing to undo
    Chord(ssCtrl, 'Y');
    if (!(ShootLayout(Form) == Before)) Fail("undo then redo changed the layout");
  }

  // Undoing everything gives back the layout the form started with. A control
  // destroyed on the way takes its place among its siblings along; the stacking order
  // is compared only while none was. The first step by the keys, the rest by the
  // history's own calls (the same steps, without a round of messages each).
  void UndoEverything(THandleHistory& History) {
    H->SetLocked(false);
    const std::size_t Undos = History.UndoCount();
    if (Undos > 0) Chord(ssCtrl, 'Z');
    if (History.UndoCount() == Undos && Undos > 0) return;  // a drag or a band took the keys
    for (std::size_t Guard = History.UndoCount() + 2; Guard > 0 && History.CanUndo(); --Guard) History.Undo();
    App.ProcessMessages();
    if (History.CanUndo()) return;
    if (Untracked) return;  // moved where no history saw it
    const TLayoutShot& Initial = World.Initial;
    const TLayoutShot Now = ShootLayout(Form);
    for (std::size_t I = 0; I < Now.Controls.size(); ++I)
      for (std::size_t J = 0; J < Initial.Controls.size(); ++J)
        if (Initial.Controls[J] == Now.Controls[I] && Initial.Bounds[J] != Now.Bounds[I])
          Fail("undoing everything did not restore a control's bounds");
    if (Now.Controls == Initial.Controls && Now.Orders != Initial.Orders)
      Fail("undoing everything did not restore the stacking order");
  }

  // Two left clicks in one place, some milliseconds apart: a double-click when close
  // enough in time and space.
  void DoubleClick() {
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
  }

  void Clock() { Backend.AdvanceClock(In.Pick(4) == 0 ? 100000u : static_cast<std::uint32_t>(In.Pick(700))); }

  // The window sized by the user: nothing is anchored, so no control moves.
  void SizeWindow() {
    static const int Sides[] = {0, 1, 24, 200, 437, 788, 1600, 40000, -5, 100000000};
    const TLayoutShot Before = ShootLayout(Form);
    Post({TInputEvent::TKind::Resize, Sides[In.Pick(10)], Sides[In.Pick(10)]});
    if (!(ShootLayout(Form) == Before)) Fail("sizing the window moved a control");
  }

  // Typing, into whichever control has the focus (a field after a click or Tab).
  void Type() {
    static const char32_t Typed[] = {U'a', U'Z', U' ', U'0', U'\u00e9', U'\u20ac', U'\U0001F600', U'\t',
                                     U'\r', U'\n', 8,     127,   0,       0xD800,   0x110000,     U'\u0301'};
    TInputEvent E{TInputEvent::TKind::Char};
    E.Char = Typed[In.Pick(16)];
    Post(E);
  }

  // Focus moved by the keyboard, or by the program.
  void MoveFocus() {
    if (In.Pick(2)) {
      Chord(In.Pick(2) ? ssShift : 0, VK_TAB);
    } else if (auto* C = As<TWinControl>(Sample())) {
      ProgramCall = true;
      if (C->CanFocus()) C->SetFocus();
    }
  }

  // Any item of the form's menus, chosen by the program (disabled ones do nothing).
  void MenuItem() {
    std::vector<TMenuItem*> Items;
    for (int I = 0; I < Form->ComponentCount(); ++I)
      if (auto* M = As<TMenuItem>(Form->Components(I))) Items.push_back(M);
    if (!Items.empty()) Items[static_cast<std::size_t>(In.Pick(static_cast<int>(Items.size())))]->Click();
  }

  // An arrange command; undoing it gives every control back its exact bounds.
  void Arrange() {
    const auto Command = static_cast<TArrangeCommand>(In.Pick(ArrangeCommandCount));
    THandleHistory* History = Form->History();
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
  }

  // The handle's menu opened from the keyboard or by a right click, then walked with
  // the keys: submenus open and close, items are chosen.
  void HandleMenu() {
    if (In.Pick(2)) {
      const bool Shift = In.Pick(2);
      Chord(Shift ? ssShift : 0, Shift ? VK_F10 : VK_APPS);
    } else if (!H->AttachedControls().empty()) {
      const TPoint O = H->AttachedControls().front()->SurfaceOrigin();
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
    for (int N = In.Pick(8); N > 0; --N) Tap(MenuKeys[In.Pick(8)]);
  }

  // The live form's arrangement, saved and applied back, changes nothing while every
  // control lies inside its parent (the others are moved in) and no drag is under way;
  // a text the limits refuse changes nothing either. Once per input: it costs as much
  // as fifty other steps, and the fuzzer, fed new coverage by every new number in the
  // text, would spend its time here.
  void Arrangement() {
    if (H->Dragging() || Arranged) return;
    Arranged = true;
    const TLayoutShot Before = ShootLayout(Form);
    const std::string Seen = Observe(App, Form);
    const bool Inside = AllInsideParents(Form);
    std::string Text;
    try {
      Text = SaveArrangement(*Form);
    } catch (const Exception&) {
      return;
    }
    try {
      const TArrangementResult R = ApplyArrangement(*Form, Text);
      if (!R.Skipped.empty()) Fail("the live form's arrangement named a control it does not have");
    } catch (const ELayoutError&) {
      if (!(ShootLayout(Form) == Before)) Fail("a refused arrangement changed the layout");
      return;
    }
    App.ProcessMessages();
    if (!(ShootLayout(Form) == Before)) {
      Untracked = true;
      // Members moved behind the handle's back: its frame stays where it was until
      // the selection is next emptied, like a saturated one.
      Saturated = true;
    }
    if (Inside && Observe(App, Form) != Seen) {
      std::fprintf(stderr, "%s\n----\n%s\n----\n%s\n", Text.c_str(), Seen.c_str(), Observe(App, Form).c_str());
      Fail("applying the live form's own arrangement changed it");
    }
    // Controls it moved in are moved behind the handle's back: its frame is claimed
    // only when nothing moved.
    CheckGroup = Inside;
  }

  // Nudges: the arrow keys with Shift and Control, the handle focused.
  void Nudge() {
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
  }

  // Design mode: the component made on first use, then switched on or off, or its
  // layout reset (undone like any other step).
  void DesignMode() {
    if (World.EditorAlive.expired()) {
      World.Editor = new TLayoutEditor(Form);
      World.EditorAlive = World.Editor->AliveToken();
    }
    // What the editor moves, the demo's history does not see, and the demo's handle is
    // not told of: its frame is claimed again once its set empties.
    Untracked = true;
    Saturated = true;
    if (In.Pick(4) == 0)
      World.Editor->ResetLayout();
    else
      World.Editor->SetActive(!World.Editor->Active());
    App.ProcessMessages();
  }
};

// ---------------------------------------------------------------- the table and the loop

struct TOperation {
  void (TRun::*Run)();
  // Input alone, not the program's calls (a menu item clicked, the focus set, the
  // arrangement applied, the switch itself): checked against design mode.
  bool Input;
};

constexpr TOperation Operations[] = {
    {&TRun::MovePointer, true},  {&TRun::MovePointer, true},    {&TRun::MovePointer, true},
    {&TRun::PressOrRelease, true}, {&TRun::PressOrRelease, true}, {&TRun::Key, true},
    {&TRun::FocusLost, false},   {&TRun::Close, false},         {&TRun::Attach, false},
    {&TRun::DetachAll, false},   {&TRun::ClickButton, false},   {&TRun::Grid, false},
    {&TRun::HandleBounds, false}, {&TRun::DestroyControl, false}, {&TRun::SnapToGrid, false},
    {&TRun::Lock, false},        {&TRun::EditorKeys, true},     {&TRun::EditorKeys, true},
    {&TRun::DoubleClick, true},  {&TRun::Clock, true},          {&TRun::SizeWindow, true},
    {&TRun::Type, true},         {&TRun::MoveFocus, true},      {&TRun::MenuItem, false},
    {&TRun::Arrange, false},     {&TRun::HandleMenu, true},     {&TRun::Arrangement, false},
    {&TRun::Nudge, true},        {&TRun::DesignMode, false},    {&TRun::Lock, false},
};
constexpr int OperationCount = static_cast<int>(std::size(Operations));

void TRun::Step() {
  static const bool Trace = std::getenv("FUZZ_TRACE") != nullptr;
  H = Form->StretchHandle1;
  CheckGroup = false;
  ProgramCall = false;
  const int Op = In.Pick(OperationCount);
  const bool EditingThrough = Operations[Op].Input && !World.EditorAlive.expired() && World.Editor->Active();
  const std::size_t HeardBefore = World.Heard;
  const std::vector<std::string> TextsBefore = EditingThrough ? TextsOf(Fields) : std::vector<std::string>{};
  const TWinControl* FocusBefore = tk::WindowSystem().Focus();
  if (Trace)
    std::fprintf(stderr, "op %d: handle (%d,%d,%d,%d) locked %d set %zu\n", Op, H->Left(), H->Top(), H->Width(),
                 H->Height(), H->Locked(), H->AttachedControls().size());
  (this->*Operations[Op].Run)();

  TLayoutEditor* Editor = World.EditorAlive.expired() ? nullptr : World.Editor;
  // The editor's handle moves controls the demo's handle may frame, behind its back.
  if (Editor) Saturated = true;
  CheckInvariants(Form, Editor, Fields, CheckGroup, Saturated);
  if (EditingThrough && !ProgramCall && Editor && Editor->Active()) {
    // Design mode held through an input step: no control heard it, no field typed or
    // took the focus.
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

}  // namespace

void RunInput(TWorld& World, const std::uint8_t* Data, std::size_t Size) {
  TRun Run(World, Data, Size);
  for (int Step = 0; Step < 200 && !Run.In.Empty() && !Run.App.Terminated(); ++Step) Run.Step();
}

void RunOne(const std::uint8_t* Data, std::size_t Size) {
  TWorld& W = World();
  ++W.Inputs;
  W.Prepare(PaintsInput(Data, Size));
  RunInput(W, Data, Size);
  W.Restore();
}

}  // namespace fuzzinput
