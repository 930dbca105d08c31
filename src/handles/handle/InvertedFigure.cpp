#include "handles/handle/InvertedFigure.h"

namespace handles {

TScreenFigure::~TScreenFigure() {
  // Only reached with the figure still on when a derived destructor forgot to erase:
  // at least the window system no longer calls into a figure that is gone.
  if (FRegistered)
    if (tk::TWindowSystem* WS = tk::CurrentWindowSystem()) WS->RemoveInvertedFigure(this);
}

void TScreenFigure::Put() {
  tk::TWindowSystem* WS = tk::CurrentWindowSystem();
  if (!WS) return;
  FShown = true;
  if (FRegistering) {
    WS->AddInvertedFigure(this);
    FRegistered = true;
    if (WS->FiguresWithdrawn()) return;
  }
  Flip();
  FOnScreen = true;
}

void TScreenFigure::Erase() {
  if (FOnScreen) Flip();
  FOnScreen = false;
  FShown = false;
  if (FRegistered) {
    if (tk::TWindowSystem* WS = tk::CurrentWindowSystem()) WS->RemoveInvertedFigure(this);
    FRegistered = false;
  }
}

void TScreenFigure::Withdraw() {
  if (!FOnScreen) return;
  Flip();
  FOnScreen = false;
}

void TScreenFigure::Restore() {
  if (!FShown || FOnScreen) return;
  Flip();
  FOnScreen = true;
}

void TScreenFigure::Flip() const {
  if (tk::CurrentWindowSystem()) Invert();
}

}  // namespace handles
