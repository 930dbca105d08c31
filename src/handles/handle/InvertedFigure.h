// What every figure drawn by inverting screen pixels shares: the handle's ghost, the
// band's outline and design mode's drop outline. Drawn twice, such a figure leaves the
// screen as it was; registered with the window system, it is taken off before each
// paint and put back after, so a paint never draws under it and leaves debris.
#pragma once

#include "toolkit/gfx/Graphics.h"
#include "toolkit/window/Platform.h"
#include "toolkit/window/WindowSystem.h"

namespace handles {

// The screen device context, given back however the drawing goes.
class TScreenDC {
 public:
  TScreenDC() : FDC(tk::GetDC(tk::NullWindow)) {}
  ~TScreenDC() { tk::ReleaseDC(tk::NullWindow, FDC); }
  TScreenDC(const TScreenDC&) = delete;
  TScreenDC& operator=(const TScreenDC&) = delete;
  tk::HDC Get() const { return FDC; }

 private:
  tk::HDC FDC;
};

class TScreenFigure : public tk::TInvertedFigure {
 public:
  TScreenFigure(const TScreenFigure&) = delete;
  TScreenFigure& operator=(const TScreenFigure&) = delete;
  // A derived figure erases itself in its own destructor: its Invert is gone by the
  // time this one runs, which only leaves the window system's list.
  virtual ~TScreenFigure();

  // Put on and not yet erased (on the screen now, or off it while a paint runs).
  bool Shown() const { return FShown; }
  // Takes the figure off the screen, exactly once; harmless when nothing is shown.
  void Erase();

 protected:
  // Registered: the window system withdraws it around each paint. Unregistered: it is
  // drawing on whatever lies beneath, and a paint there paints over it.
  explicit TScreenFigure(bool Registered = true) : FRegistering(Registered) {}
  // Puts the figure on, once its picture is set: during a paint a registered figure
  // comes on with the others, after it.
  void Put();
  bool OnScreen() const { return FOnScreen; }
  // Inverts the whole picture: drawn when off the screen, taken off when on it. Called
  // only while a window system exists.
  virtual void Invert() const = 0;

 private:
  void Withdraw() final;
  void Restore() final;
  void Flip() const;

  bool FRegistering;
  bool FShown = false;
  bool FOnScreen = false;
  bool FRegistered = false;
};

}  // namespace handles
