// The modal message box the application shows when a handler fails: it sits inside
// the window, takes all input until dismissed (OK, Enter, Escape or Space), and the
// program goes on afterwards.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/window/WindowSystem.h"

namespace tk {

class TMessageBox : public TOverlay {
 public:
  explicit TMessageBox(std::string Text);
  TRect Bounds() const override;
  void Paint(TCanvas& Canvas) override;
  bool HandleInput(const TInputEvent& Event) override;
  const std::string& Text() const { return FText; }
  TRect ButtonRect() const;
  // Runs once the box has been dismissed (OK, Enter, Escape or Space).
  std::function<void()> OnDismiss;

 private:
  std::vector<std::string> WrappedLines(TCanvas& Canvas) const;
  std::string FText;
  bool FPressed = false;
};

}  // namespace tk
