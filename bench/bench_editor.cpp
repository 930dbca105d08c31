// Speed of design mode (handles::TLayoutEditor) on a form of N small labels, through
// input posted to the headless screen as a user's: Control+A selecting all of them, a
// band over all of them released, and Tab picking the next one. Each walks the form's
// controls once; none may grow faster than the number of controls.
#include <benchmark/benchmark.h>

#include <string>

#include "backends/headless/HeadlessBackend.h"
#include "handles/design/LayoutEditor.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/window/Forms.h"

using namespace tk;

namespace {

class TEditorForm {
 public:
  explicit TEditorForm(int N) : App(Backend) {
    App.CreateForm(Form);
    Form->SetName("Bench");
    Form->SetClientSize(500, 420);
    for (int I = 0; I < N; ++I) {
      auto* L = new TLabel(Form);
      L->SetName("Label" + std::to_string(I + 1));
      L->SetBounds(10 + (I % 100) * 4, 40 + (I / 100) * 3, 2, 2);
      L->SetParent(Form);
    }
    Form->ShowForm();
    Editor = new handles::TLayoutEditor(Form);
    Editor->SetActive(true);
    App.ProcessMessages();
  }

  void Post(TInputEvent::TKind Kind, int X, int Y, std::uint16_t Key = 0, TShiftState Mods = {}) {
    TInputEvent E{Kind, X, Y};
    E.Key = Key;
    E.Modifiers = Mods;
    Backend.Post(E);
    App.ProcessMessages();
  }
  void Key(std::uint16_t Key, TShiftState Mods = {}) {
    Post(TInputEvent::TKind::KeyDown, 0, 0, Key, Mods);
    Post(TInputEvent::TKind::KeyUp, 0, 0, Key, Mods);
  }
  std::size_t Selected() const { return Editor->Handle().AttachedControls().size(); }

  THeadlessBackend Backend;
  TApplication App;
  TForm* Form = nullptr;
  handles::TLayoutEditor* Editor = nullptr;
};

// Control+A: the selection cleared and every control of the form attached, the window
// painted.
void BM_EditorSelectAll(benchmark::State& State) {
  TEditorForm F(static_cast<int>(State.range(0)));
  for (auto _ : State) F.Key('A', TShiftState(ssCtrl));
  State.counters["selected"] = static_cast<double>(F.Selected());
}

// A band over every control, released: the controls inside it found and attached.
void BM_EditorBand(benchmark::State& State) {
  TEditorForm F(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    State.PauseTiming();
    F.Post(TInputEvent::TKind::MouseMove, 4, 30);
    F.Post(TInputEvent::TKind::MouseDown, 4, 30);
    F.Post(TInputEvent::TKind::MouseMove, 200, 200);
    F.Post(TInputEvent::TKind::MouseMove, 495, 415);
    State.ResumeTiming();
    F.Post(TInputEvent::TKind::MouseUp, 495, 415);
  }
  State.counters["selected"] = static_cast<double>(F.Selected());
}

// Tab from one selected label to the next in creation order.
void BM_EditorTab(benchmark::State& State) {
  TEditorForm F(static_cast<int>(State.range(0)));
  F.Post(TInputEvent::TKind::MouseMove, 11, 41);
  F.Post(TInputEvent::TKind::MouseDown, 11, 41);
  F.Post(TInputEvent::TKind::MouseUp, 11, 41);
  for (auto _ : State) F.Key(VK_TAB);
  State.counters["selected"] = static_cast<double>(F.Selected());
}

}  // namespace

BENCHMARK(BM_EditorSelectAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorBand)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorTab)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
