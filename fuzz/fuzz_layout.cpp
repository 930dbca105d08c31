// Any text given to the layout reader either builds a form or raises the layout error
// with a line and a column, leaving nothing behind; it never crashes, hangs or leaks.
// A form it builds is written, read and written again: the second text must be the
// first, byte for byte, and must read at all.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/window/Forms.h"
#include "backends/headless/HeadlessBackend.h"
#include "toolkit/layout/LayoutReader.h"
#include "toolkit/layout/LayoutWriter.h"
#include "demo/Unit1.h"

namespace {

// A form offering the demo's handler names, so descriptions get past their bindings
// and the fuzzer reaches everything behind them.
class TFuzzForm : public tk::TForm {
 public:
  explicit TFuzzForm(tk::TComponent* AOwner) : tk::TForm(AOwner) {
    const tk::TNotifyEvent Notify = [](tk::TObject*) {};
    const tk::TMouseEvent Mouse = [](tk::TObject*, tk::TMouseButton, tk::TShiftState, int, int) {};
    for (const char* N : {"FormClick", "FormCreate", "Button2Click", "Button3Click", "Button4Click",
                          "Button5Click"})
      RegisterHandler(N, Notify);
    for (const char* N : {"FormMouseDown", "FormMouseUp", "Button1MouseDown"}) RegisterHandler(N, Mouse);
    RegisterHandler("FormMouseMove", tk::TMouseMoveEvent([](tk::TObject*, tk::TShiftState, int, int) {}));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // A fresh application, and with it a fresh window system, for each input: nothing
  // one input leaves behind can change how the next one is read.
  tk::THeadlessBackend Backend;
  tk::TApplication App(Backend);
  static const bool Registered = (RegisterDemoClasses(), true);
  (void)Registered;
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  auto Form = std::make_unique<TFuzzForm>(nullptr);
  try {
    tk::ReadLayout(*Form, Text);
  } catch (const tk::ELayoutError& E) {
    // A failure names where it happened and leaves no component behind.
    if (E.Line() < 1 || E.Column() < 1 || Form->ComponentCount() != 0) std::abort();
    return 0;
  }
  // What the writer cannot hold it refuses by name (a value set in no description);
  // a form the reader built holds none of that.
  const std::string First = tk::WriteLayout(*Form);
  auto Again = std::make_unique<TFuzzForm>(nullptr);
  try {
    tk::ReadLayout(*Again, First);
  } catch (const tk::ELayoutError& E) {
    std::fprintf(stderr, "the written text does not read: %s\n%s", E.what(), First.c_str());
    std::abort();
  }
  const std::string Second = tk::WriteLayout(*Again);
  if (Second != First) {
    std::fprintf(stderr, "written twice, two texts:\n%s----\n%s", First.c_str(), Second.c_str());
    std::abort();
  }
  return 0;
}
