// The test screen: a real backend fed by an input queue. Tests post raw input, let
// the application process it, and read the surface, the cursor and the presented
// frames; the input takes exactly the path real input takes.
#pragma once

#include <deque>
#include <string>

#include "toolkit/window/Backend.h"

namespace tk {

class THeadlessBackend : public TBackend {
 public:
  // A screen of Scale device pixels per logical pixel (1 to 4), as a HiDPI display.
  explicit THeadlessBackend(double Scale = 1) : FScale(Scale) {}
  double Scale() const override { return FScale; }
  // Queues Event stamped with the backend's clock.
  void Post(TInputEvent Event) {
    Event.Time = FClock;
    FQueue.push_back(Event);
  }
  // The clock stands still until the test moves it on, so timing (double-clicks)
  // depends on nothing but the test.
  std::uint32_t Clock() const { return FClock; }
  void AdvanceClock(std::uint32_t Milliseconds) { FClock += Milliseconds; }
  bool HasPending() const { return !FQueue.empty(); }

  void ShowMainWindow(const std::string& Caption, int ClientWidth, int ClientHeight,
                      TPoint ScreenOrigin) override;
  void SetCaption(const std::string& Caption) override { FCaption = Caption; }
  void HideMainWindow() override { FShown = false; }
  bool WaitEvent(TInputEvent& Event) override;
  bool PollEvent(TInputEvent& Event) override { return WaitEvent(Event); }
  void Present(const TSurface& Surface, const std::vector<TRect>& Changed) override;
  void ShowCursor(TCursor Cursor) override { FCursor = Cursor; }
  // As a page does when FocusLeaves is set (its next element takes the focus), else as
  // the desktop does (the tab order wraps). Records each time Tab went past an end:
  // 'f' forward, 'b' backward.
  bool FocusLeavesWindow(bool Backward) override {
    FFocusExits += Backward ? 'b' : 'f';
    return FocusLeaves;
  }
  bool FocusLeaves = false;
  const std::string& FocusExits() const { return FFocusExits; }

  const std::string& Caption() const { return FCaption; }
  bool Shown() const { return FShown; }
  TCursor Cursor() const { return FCursor; }
  int PresentCount() const { return FPresentCount; }
  int ClientWidth() const { return FClientWidth; }
  int ClientHeight() const { return FClientHeight; }

 private:
  double FScale = 1;
  std::deque<TInputEvent> FQueue;
  std::string FCaption;
  bool FShown = false;
  TCursor FCursor = crDefault;
  int FPresentCount = 0;
  int FClientWidth = 0;
  int FClientHeight = 0;
  std::uint32_t FClock = 0;
  std::string FFocusExits;
};

}  // namespace tk
