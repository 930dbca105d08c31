// Speed of the handle with many controls selected: pointer moves during a drag (also
// snapping to many siblings), the release of a drag, undoing a drag, rubber-band
// selection, repainting and keyboard nudges; and the memory the edit history holds
// after many nudges. Forms of N
// labels (N = 1, 100, 1,000, 10,000) on the demo form, selected by a rubber band; the
// arrange commands on 10,000 of them.
//
// Sections, in order: the form of N labels (TBenchForm); drags (pointer moves,
// release); the band; nudges; repainting (labels, client area, the ghost's area);
// snapping drags; undo; the history's memory; the arrange commands.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#include <memory>
#include <string>

#include "toolkit/window/Forms.h"
#include "handles/handle/HandleHistory.h"
#include "handles/handle/Handles.h"
#include "backends/headless/HeadlessBackend.h"
#include "toolkit/controls/StdCtrls.h"
#include "demo/Unit1.h"
#include "toolkit/window/WindowSystem.h"

using namespace tk;

namespace {

// The demo form with N extra tiny labels in its empty lower-left area, driven by input
// posted to the headless screen exactly as a user's.
class TBenchForm {
 public:
  // Scale: device pixels per logical pixel of the headless screen.
  explicit TBenchForm(int N, double Scale = 1) : Backend(Scale), App(Backend) {
    RegisterDemoClasses();
    App.CreateForm(Form1);
    Form = Form1;
    // The first label spans the whole area, so the group bounds, and with them the
    // ghost's outline, are the same at every N: what grows with N is per-control work.
    for (int I = 0; I < N; ++I) {
      auto* L = new TLabel(Form);
      if (I == 0)
        L->SetBounds(10, 272, 400, 100);
      else
        L->SetBounds(10 + (I % 100) * 4, 272 + (I / 100) % 100, 2, 2);
      L->SetParent(Form);
    }
    App.ProcessMessages();
  }

  // X and Y in logical pixels, posted as the device pixel a pointer at that scale reports.
  void Post(TInputEvent::TKind Kind, int X, int Y, std::uint16_t Key = 0, TShiftState Mods = {}) {
    TInputEvent E{Kind, ClampToInt(ScaleEdge(X, Backend.Scale())), ClampToInt(ScaleEdge(Y, Backend.Scale()))};
    E.Key = Key;
    E.Modifiers = Mods;
    Backend.Post(E);
    App.ProcessMessages();
  }
  void SelectAllByBand() {
    Post(TInputEvent::TKind::MouseDown, 5, 268);
    Post(TInputEvent::TKind::MouseMove, 300, 300);
    Post(TInputEvent::TKind::MouseMove, 415, 378);
  }
  void FinishBand() {
    Post(TInputEvent::TKind::MouseUp, 415, 378);
    Post(TInputEvent::TKind::MouseMove, 416, 378);  // button up: the handle lets go
  }
  std::size_t Selected() const { return Form->StretchHandle1->AttachedControls().size(); }

  THeadlessBackend Backend;
  TApplication App;
  TForm1* Form = nullptr;
};

void BM_DragPointerMove(benchmark::State& State) {
  TBenchForm B(static_cast<int>(State.range(0)), State.range(1) / 100.0);
  B.SelectAllByBand();
  B.FinishBand();
  B.Post(TInputEvent::TKind::MouseMove, 11, 273);
  B.Post(TInputEvent::TKind::MouseDown, 11, 273);  // on the first label: a move drag
  int I = 0;
  for (auto _ : State) {
    ++I;
    B.Post(TInputEvent::TKind::MouseMove, 40 + (I & 7), 300 + (I & 3));
  }
  B.Post(TInputEvent::TKind::MouseUp, 11, 273);
  State.counters["selected"] = static_cast<double>(B.Selected());
}

void BM_DragRelease(benchmark::State& State) {
  TBenchForm B(static_cast<int>(State.range(0)));
  B.SelectAllByBand();
  B.FinishBand();
  int Dir = 1;
  for (auto _ : State) {
    State.PauseTiming();
    const TControl* First = B.Form->StretchHandle1->AttachedControls().front();
    const int X = First->Left() + 1, Y = First->Top() + 1;
    B.Post(TInputEvent::TKind::MouseMove, X, Y);
    B.Post(TInputEvent::TKind::MouseDown, X, Y);
    B.Post(TInputEvent::TKind::MouseMove, X, Y + 8 * Dir);
    State.ResumeTiming();
    B.Post(TInputEvent::TKind::MouseUp, X, Y + 8 * Dir);  // every control moves, one paint
    Dir = -Dir;
  }
  State.counters["selected"] = static_cast<double>(B.Selected());
}

void BM_RubberBandSelect(benchmark::State& State) {
  TBenchForm B(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    State.PauseTiming();
    B.SelectAllByBand();
    State.ResumeTiming();
    B.Post(TInputEvent::TKind::MouseUp, 415, 378);  // click clears, release selects N
    State.PauseTiming();
    B.Post(TInputEvent::TKind::MouseMove, 416, 378);
    State.ResumeTiming();
  }
  State.counters["selected"] = static_cast<double>(B.Selected());
}

void BM_KeyboardNudge(benchmark::State& State) {
  TBenchForm B(static_cast<int>(State.range(0)));
  B.SelectAllByBand();
  B.FinishBand();
  int I = 0;
  for (auto _ : State) {
    const std::uint16_t Key = (++I & 1) ? VK_RIGHT : VK_LEFT;
    B.Post(TInputEvent::TKind::KeyDown, 0, 0, Key, TShiftState(ssCtrl));
  }
  State.counters["selected"] = static_cast<double>(B.Selected());
}

// At scale 1 and 2 (the second argument, in hundredths): four times the pixels.
void BM_FullRepaintForm1(benchmark::State& State) {
  TBenchForm B(0, State.range(0) / 100.0);
  for (auto _ : State) {
    WindowSystem().Invalidate(WindowSystem().Screen().LogicalBounds());
    WindowSystem().PaintDamage();
  }
}

// A full repaint of the demo form with N labels, and beside it the fill that erasing
// the form's whole client area costs: the most that skipping the erase beneath opaque
// children could ever spare in such a repaint.
void BM_FullRepaintLabels(benchmark::State& State) {
  TBenchForm B(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    WindowSystem().Invalidate(WindowSystem().Screen().LogicalBounds());
    WindowSystem().PaintDamage();
  }
}

// The program's start on the headless screen up to its first full paint, at scale 1
// and 2 (in hundredths).
void BM_StartAndFirstPaint(benchmark::State& State) {
  for (auto _ : State) TBenchForm B(0, State.range(0) / 100.0);
}

// One fill of the whole surface, at scale 1 and 2 (in hundredths): the least a first
// paint can cost in pixels, each written once. At 2 the surface (5.5 MB for Form1) no
// longer fits the second-level cache of most processors, and the fill runs at the
// memory's pace.
void BM_EraseClientArea(benchmark::State& State) {
  TBenchForm B(0, State.range(0) / 100.0);
  TSurface& Screen = WindowSystem().Screen();
  TCanvas Canvas;
  Canvas.SetDeviceContext({&Screen, {0, 0}, {Screen.LogicalBounds()}});
  int I = 0;
  for (auto _ : State) {
    // Two colours in turn: a surface still all of one colour would skip the fill.
    Canvas.Brush().SetColor((++I & 1) != 0 ? clBtnFace : clWindow);
    Canvas.FillRect(Screen.LogicalBounds());
    benchmark::ClobberMemory();
  }
}

// The area a ghost covered, repainted: what a drag's end costs besides moving controls.
void BM_RepaintGhostArea(benchmark::State& State) {
  TBenchForm B(0);
  B.Post(TInputEvent::TKind::MouseMove, 20, 136);
  B.Post(TInputEvent::TKind::MouseDown, 20, 136);  // Label1: attached, captured
  B.Post(TInputEvent::TKind::MouseMove, 30, 140);
  B.Post(TInputEvent::TKind::MouseMove, 60, 170);  // a ghost is on the screen now
  const auto G = B.Form->StretchHandle1->GhostRect();
  const TRect Area = TRect::FromBounds(G.Left, G.Top, G.Width, G.Height);
  for (auto _ : State) {
    WindowSystem().Invalidate(Area);
    WindowSystem().PaintDamage();
  }
  B.Post(TInputEvent::TKind::MouseUp, 60, 170);
}

// A move drag of Label1 alone with SnapToControls on, among N siblings whose lines it
// keeps coming near: each move looks the nearest line up in the sorted index.
void BM_SnapDragPointerMove(benchmark::State& State) {
  TBenchForm B(static_cast<int>(State.range(0)));
  B.Form->StretchHandle1->SetSnapToControls(true);
  B.Post(TInputEvent::TKind::MouseMove, 20, 136);
  B.Post(TInputEvent::TKind::MouseDown, 20, 136);  // Label1: attached, captured
  B.Post(TInputEvent::TKind::MouseMove, 30, 140);
  B.Post(TInputEvent::TKind::MouseMove, 31, 141);  // the index is built by now
  int I = 0;
  for (auto _ : State) {
    ++I;
    B.Post(TInputEvent::TKind::MouseMove, 60 + (I & 15), 280 + (I & 7));
  }
  B.Post(TInputEvent::TKind::MouseUp, 60, 280);
  State.counters["siblings"] = static_cast<double>(B.Form->ControlCount());
}

// Control+Z after a drag of N selected controls: every control put back, the N of them
// selected again, the window repainted.
void BM_UndoDrag(benchmark::State& State) {
  TBenchForm B(static_cast<int>(State.range(0)));
  B.SelectAllByBand();
  B.FinishBand();
  const TControl* First = B.Form->StretchHandle1->AttachedControls().front();
  const int X = First->Left() + 1, Y = First->Top() + 1;
  B.Post(TInputEvent::TKind::MouseMove, X, Y);
  B.Post(TInputEvent::TKind::MouseDown, X, Y);
  B.Post(TInputEvent::TKind::MouseMove, X, Y + 16);
  B.Post(TInputEvent::TKind::MouseUp, X, Y + 16);
  B.Post(TInputEvent::TKind::MouseMove, X + 1, Y + 16);
  for (auto _ : State) {
    B.Post(TInputEvent::TKind::KeyDown, 0, 0, 'Z', TShiftState(ssCtrl));
    State.PauseTiming();
    B.Post(TInputEvent::TKind::KeyDown, 0, 0, 'Y', TShiftState(ssCtrl));
    State.ResumeTiming();
  }
  State.counters["selected"] = static_cast<double>(B.Selected());
  State.counters["steps"] = static_cast<double>(B.Form->History()->UndoCount());
}

// The heap in use, small blocks and mapped ones alike: what the process holds on to.
std::size_t HeapInUse() {
  const struct mallinfo2 M = mallinfo2();
  return M.uordblks + M.hblkhd;
}

// 1,000 keyboard nudges of the same N selected controls, and the heap the edit history
// holds for them afterwards: the whole history is the difference, since the nudges
// leave nothing else behind (the first pair, not counted, warms every other cache).
void BM_NudgeHistoryMemory(benchmark::State& State) {
  TBenchForm B(static_cast<int>(State.range(0)));
  B.SelectAllByBand();
  B.FinishBand();
  handles::THandleHistory& History = *B.Form->History();
  constexpr int Steps = 1000;
  const auto Nudge = [&B](int I) {
    B.Post(TInputEvent::TKind::KeyDown, 0, 0, (I & 1) ? VK_LEFT : VK_RIGHT, TShiftState(ssCtrl));
  };
  Nudge(0);
  Nudge(1);
  std::size_t Held = 0;
  for (auto _ : State) {
    State.PauseTiming();
    History.Clear();
    const std::size_t Before = HeapInUse();
    State.ResumeTiming();
    for (int I = 0; I < Steps; ++I) Nudge(I);
    State.PauseTiming();
    const std::size_t After = HeapInUse();
    Held = After > Before ? After - Before : 0;
    State.ResumeTiming();
  }
  State.counters["selected"] = static_cast<double>(B.Selected());
  State.counters["steps"] = static_cast<double>(History.UndoCount());
  State.counters["history_bytes_per_step"] = static_cast<double>(Held) / Steps;
  State.counters["history_MiB"] = static_cast<double>(Held) / (1024.0 * 1024.0);
}

// One arrange command on 10,000 selected labels, as the menu runs it: the controls
// set, the handle framed again, one step recorded; with paint:1 the window repainted
// too (for the size commands that is 10,000 labels of the first one's size, 400 x 100,
// on top of each other). Undone and
// selected again between the timed runs, so each run moves the controls again.
void BM_Arrange(benchmark::State& State) {
  TBenchForm B(10000);
  B.SelectAllByBand();
  B.FinishBand();
  const auto Command = static_cast<handles::TArrangeCommand>(State.range(0));
  handles::TStretchHandle* H = B.Form->StretchHandle1;
  const bool Paint = State.range(1) != 0;
  for (auto _ : State) {
    H->Arrange(Command);
    if (Paint) WindowSystem().PaintDamage();
    State.PauseTiming();
    WindowSystem().PaintDamage();
    B.Form->History()->Undo();
    // Undo leaves only the controls that moved selected: all of them again.
    B.SelectAllByBand();
    B.FinishBand();
    State.ResumeTiming();
  }
  State.counters["selected"] = static_cast<double>(B.Selected());
}

}  // namespace

BENCHMARK(BM_Arrange)
    ->ArgsProduct({benchmark::CreateDenseRange(0, handles::ArrangeCommandCount - 1, 1), {0, 1}})
    ->ArgNames({"command", "paint"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapDragPointerMove)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoDrag)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragPointerMove)
    ->ArgsProduct({{1, 100, 1000, 10000}, {100}})
    ->Args({1000, 200})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragRelease)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RubberBandSelect)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyboardNudge)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NudgeHistoryMemory)->Arg(2000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintForm1)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartAndFirstPaint)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintGhostArea)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRepaintLabels)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EraseClientArea)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
