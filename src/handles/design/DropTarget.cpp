#include "handles/design/DropTarget.h"

#include <cstdint>

#include "handles/handle/Handles.h"
#include "handles/handle/InvertedFigure.h"
#include "toolkit/window/Controls.h"
#include "toolkit/window/WindowSystem.h"

namespace handles {

using tk::TRect;

// Two dotted outlines, one inside the other, around the container's client area.
class TDropTracker::TOutline final : public TScreenFigure {
 public:
  ~TOutline() override { Erase(); }
  void Show(const TRect& ScreenRect) {
    if (!tk::CurrentWindowSystem()) return;
    Erase();
    FRect = ScreenRect;
    Put();
  }
  const TRect& Rect() const { return FRect; }

 private:
  void Invert() const override {
    if (FRect.Width() <= 0 || FRect.Height() <= 0) return;
    TScreenDC DC;
    for (int I = 0; I < 2 && FRect.Width() > 2 * I && FRect.Height() > 2 * I; ++I)
      tk::DrawFocusRect(DC.Get(), FRect.Inflate(-I, -I));
  }

  TRect FRect;
};

TDropTracker::TDropTracker() = default;
TDropTracker::~TDropTracker() = default;

void TDropTracker::Track(TStretchHandle& Handle, tk::TWinControl* Target) {
  // The handle refuses what would not do: its own parent, the selection and what lies
  // inside it, a control that takes no children.
  if (!Handle.SetDropTarget(Target)) Target = nullptr;
  if (!Target) {
    if (FOutline) FOutline->Erase();
    return;
  }
  const tk::TPoint O = Target->ClientToScreen({0, 0});
  const TRect R{O.X, O.Y, tk::ClampToInt(std::int64_t{O.X} + Target->ClientWidth()),
                tk::ClampToInt(std::int64_t{O.Y} + Target->ClientHeight())};
  if (!FOutline) FOutline = std::make_unique<TOutline>();
  if (FOutline->Shown() && FOutline->Rect() == R) return;
  if (!FOutline->Shown()) {
    // The controls' painting may end whoever holds this tracker, and the tracker too.
    const std::weak_ptr<void> Alive = FAlive;
    tk::WindowSystem().PaintDamage();
    if (Alive.expired()) return;
  }
  FOutline->Show(R);
}

void TDropTracker::End(TStretchHandle* Handle) {
  if (FOutline) FOutline->Erase();
  if (Handle && Handle->Dragging()) Handle->SetDropTarget(nullptr);
}

TRect TDropTracker::Highlight() const { return FOutline && FOutline->Shown() ? FOutline->Rect() : TRect{}; }

}  // namespace handles
