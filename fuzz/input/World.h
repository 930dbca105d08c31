// One world per process: the fonts, the registry, the application and Form1 cost far
// more to build than the few hundred events an input holds, so they are built once and
// put back after every input. What the input left behind is undone through the same
// doors a user or a host program has (closing menus, releasing keys and buttons, the
// arrangement saved when the form was new); then the observable state is compared with
// the one the new form had. Anything that differs, or a form that is gone or closed,
// means a rebuild, so no input can start from another's leftovers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Checks.h"
#include "backends/headless/HeadlessBackend.h"
#include "demo/Unit1.h"

namespace handles {
class TLayoutEditor;
}

namespace fuzzinput {

// The screen lent to the window system: none at all (0 x 0, nothing is painted) for
// most inputs, the window's real size for the inputs that paint.
class TFuzzBackend : public tk::THeadlessBackend {
 public:
  static constexpr int PaintedSide = 1024;
  bool Painting = false;

  bool LendPixels(tk::TSurface& Surface, int Width, int Height) override;
  void ReclaimPixels(tk::TSurface& Surface) override;

 private:
  std::uint32_t FNoPixel = 0;
  std::vector<std::uint32_t> FPixels;
};

// What an input can see of the world, as text: every component's place, bounds,
// texts and states, the handle's settings and selection, the history's depth, and the
// window system's focus, capture, cursor, pointer, keys and overlays. The screen's
// size is left out: whether an input paints is the input's own choice.
std::string Observe(tk::TApplication& App, TForm1* Form);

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
  std::unique_ptr<tk::TApplication> App;
  TForm1* Form = nullptr;
  TLayoutShot Initial;
  std::size_t Builds = 0;
  // The isolation check's record: the observable state after every step.
  std::vector<std::string>* Trace = nullptr;
  std::size_t Inputs = 0;

  // A fresh world, in the painting mode asked for.
  void Build(bool Painting);
  // Ready for the next input: built, as new, painting or not.
  void Prepare(bool Painting);
  // Puts back what the input changed, or builds the world anew when that cannot be
  // done through the doors a user has. The new world is built here, within the input
  // that spoilt the old one, so that the input frees about what it allocates and the
  // fuzzer does not take the new world for a leak.
  void Restore();

 private:
  struct TKept {
    tk::TComponent* Component;
    std::string Text;
    tk::TCursor Cursor;
    tk::TPoint Caret;
    bool Checked;
    bool Enabled;
  };

  void Drop();
  void CountHandlers();
  void DropEditor();
  void Put();
  bool Alive() const;
  bool SameComponents() const;
  // The arrangement of a new form: the same for every one.
  static std::string& Arrangement();

  std::string FPristine;
  handles::TControlBounds FFormBounds;
  handles::TControlBounds FHandleBounds;
  tk::TWinControl* FHandleParent = nullptr;
  // Every container and its children, back to front, the handle among them.
  std::vector<tk::TWinControl*> FContainers;
  std::vector<std::vector<tk::TControl*>> FOrders;
  tk::TWinControl* FFocus = nullptr;
  std::vector<TKept> FComponents;
  int FGridX = 1, FGridY = 1, FSnapDistance = 0;
  tk::TColor FColor{}, FSecondaryColor{};
};

// The one world of this process; never destroyed (the process ends with it, and
// nothing leaks per input).
TWorld& World();

// One input in 128, chosen by its bytes, paints: the paint code still runs under the
// sanitizers, and the choice travels with the input file. A painting input repaints at
// every step and costs about twelve others; at one in 64 painting took a sixth of the
// run and two thirds of the kept corpus's replay.
bool PaintsInput(const std::uint8_t* Data, std::size_t Size);

}  // namespace fuzzinput
