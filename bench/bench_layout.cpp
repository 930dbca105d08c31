// Speed of keeping an arrangement: saving and applying the arrangement of a form of N
// labels (the demo form with N extra labels), writing Form1's whole layout and reading
// it back into a blank form, and creating Form1 from its layout description as the
// program's start (and the input fuzzer's rebuild) does.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "backends/headless/HeadlessBackend.h"
#include "demo/Unit1.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/layout/Arrangement.h"
#include "toolkit/layout/LayoutReader.h"
#include "toolkit/layout/LayoutWriter.h"
#include "toolkit/window/Forms.h"

using namespace tk;

namespace {

class TLabelsForm {
 public:
  explicit TLabelsForm(int N) : App(Backend) {
    RegisterDemoClasses();
    App.CreateForm(Form1);
    Form = Form1;
    for (int I = 0; I < N; ++I) {
      auto* L = new TLabel(Form);
      L->SetName("Label" + std::to_string(I + 2));
      L->SetBounds(10 + (I % 100) * 4, 272 + (I / 100) % 100, 2, 2);
      L->SetParent(Form);
    }
    App.ProcessMessages();
  }
  THeadlessBackend Backend;
  TApplication App;
  TForm1* Form = nullptr;
};

void BM_SaveArrangement(benchmark::State& State) {
  TLabelsForm F(static_cast<int>(State.range(0)));
  std::size_t Bytes = 0;
  for (auto _ : State) Bytes = SaveArrangement(*F.Form).size();
  State.counters["bytes"] = static_cast<double>(Bytes);
}

// Every label moved back into place and the stacking reversed: all the work there is.
void BM_ApplyArrangement(benchmark::State& State) {
  TLabelsForm F(static_cast<int>(State.range(0)));
  const std::string Saved = SaveArrangement(*F.Form);
  for (int I = 0; I < F.Form->ComponentCount(); ++I)
    if (auto* L = dynamic_cast<TLabel*>(F.Form->Components(I))) {
      L->SetLeft(L->Left() + 1);
      L->SendToBack();
    }
  const std::string Moved = SaveArrangement(*F.Form);
  bool Flip = false;
  for (auto _ : State) {
    ApplyArrangement(*F.Form, Flip ? Moved : Saved);
    Flip = !Flip;
  }
}

// A blank form with Form1's handler names, as a reader of the written text needs.
class TBlankForm : public TForm {
 public:
  explicit TBlankForm(TComponent* AOwner) : TForm(AOwner) {
    const TNotifyEvent Notify = [](TObject*) {};
    const TMouseEvent Mouse = [](TObject*, TMouseButton, TShiftState, int, int) {};
    for (const char* N : {"FormClick", "FormCreate", "Button2Click", "Button3Click", "Button4Click", "Button5Click",
                          "SnapToControls1Click", "ShowSize1Click"})
      RegisterHandler(N, Notify);
    for (const char* N : {"FormMouseDown", "FormMouseUp", "Button1MouseDown"}) RegisterHandler(N, Mouse);
    RegisterHandler("FormMouseMove", TMouseMoveEvent([](TObject*, TShiftState, int, int) {}));
  }
};

void BM_WriteAndReadForm1Layout(benchmark::State& State) {
  TLabelsForm F(0);
  std::size_t Bytes = 0;
  for (auto _ : State) {
    const std::string Text = WriteLayout(*F.Form);
    auto Blank = std::make_unique<TBlankForm>(nullptr);
    ReadLayout(*Blank, Text, {"TForm1", {}});
    Bytes = Text.size();
  }
  State.counters["bytes"] = static_cast<double>(Bytes);
}

// Form1 created from its layout description and destroyed with its application, as the
// program's start and the input fuzzer's rebuild of its world do; Arg 1 adds the first
// paint. Under `valgrind --tool=callgrind` with a fixed iteration count this counts the
// instructions of one creation.
void BM_CreateForm1(benchmark::State& State) {
  RegisterDemoClasses();
  THeadlessBackend Backend;
  const bool Paint = State.range(0) != 0;
  for (auto _ : State) {
    TApplication App(Backend);
    App.CreateForm(Form1);
    if (Paint) App.ProcessMessages();
    benchmark::DoNotOptimize(Form1);
  }
}

}  // namespace

BENCHMARK(BM_CreateForm1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveArrangement)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyArrangement)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAndReadForm1Layout)->Unit(benchmark::kMicrosecond);
