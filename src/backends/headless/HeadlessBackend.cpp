/*
 * Implements the headless backend's window, event and present calls: showing records caption and
 * client size, events come only from the posted queue, and presents are counted.
 */
#include "backends/headless/HeadlessBackend.h"

namespace tk {

void THeadlessBackend::ShowMainWindow(const std::string& Caption, int ClientWidth, int ClientHeight,
                                      TPoint) {
  FCaption = Caption;
  FClientWidth = ClientWidth;
  FClientHeight = ClientHeight;
  FShown = true;
}

bool THeadlessBackend::WaitEvent(TInputEvent& Event) {
  // Never blocks: an empty queue returns false at once.
  if (FQueue.empty()) return false;
  Event = FQueue.front();
  FQueue.pop_front();
  return true;
}

void THeadlessBackend::Present(const TSurface&, const std::vector<TRect>&) { ++FPresentCount; }

}  // namespace tk
