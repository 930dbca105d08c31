#include "handles/handle/HandleGhost.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "toolkit/window/Controls.h"
#include "toolkit/window/Platform.h"

namespace handles {

using geometry::LeadMargin;
using geometry::TrailMargin;
using tk::ClampToInt;
using tk::TPoint;
using tk::TRect;

namespace {

TRect RectFrom64(std::int64_t L, std::int64_t T, std::int64_t R, std::int64_t B) {
  return {ClampToInt(L), ClampToInt(T), ClampToInt(R), ClampToInt(B)};
}

}  // namespace

THandleGhost::~THandleGhost() { Erase(); }

TRect THandleGhost::FrameFor(const tk::TWinControl& Parent, const TControlBounds& B) {
  const std::int64_t L = B.Left, T = B.Top;
  const TPoint A = Parent.ClientToScreen({ClampToInt(L + LeadMargin), ClampToInt(T + LeadMargin)});
  const TPoint Z =
      Parent.ClientToScreen({ClampToInt(L + B.Width - TrailMargin), ClampToInt(T + B.Height - TrailMargin)});
  return TRect{A.X, A.Y, Z.X, Z.Y};
}

TRect THandleGhost::ReadoutRect() const {
  if (!FReadoutShown) return {};
  return TRect::FromBounds(FReadoutAt.X, FReadoutAt.Y, FReadout.LogicalWidth(), FReadout.LogicalHeight());
}

void THandleGhost::Show(const tk::TWinControl& Parent, const TControlBounds& B,
                        const std::vector<geometry::TGuide>& Guides, bool Readout) {
  tk::TWindowSystem* WS = tk::CurrentWindowSystem();
  if (!WS) return;
  Erase();
  FBounds = B;
  FFrame = FrameFor(Parent, B);
  for (const geometry::TGuide& G : Guides) {
    // The part inside the frame's span is the frame's own edge: drawn twice it would
    // vanish.
    const TPoint O = Parent.ClientToScreen({0, 0});
    const std::int64_t At = G.At + (G.Vertical ? O.X : O.Y);
    const std::int64_t Lo = G.Lo + (G.Vertical ? O.Y : O.X), Hi = G.Hi + (G.Vertical ? O.Y : O.X);
    const std::int64_t InLo = G.Vertical ? FFrame.Top : FFrame.Left;
    const std::int64_t InHi = G.Vertical ? FFrame.Bottom : FFrame.Right;
    for (const auto& [A, Z] : {std::pair{Lo, std::min(Hi, InLo)}, std::pair{std::max(Lo, InHi), Hi}}) {
      if (A >= Z) continue;
      FGuides.push_back(G.Vertical ? RectFrom64(At, A, At + 1, Z) : RectFrom64(A, At, Z, At + 1));
    }
  }
  if (Readout) RenderReadout(B);
  // During a paint the figures are off the screen; this one comes on with them.
  Put();
}

void THandleGhost::Erase() {
  TScreenFigure::Erase();
  FBounds = {};
  FFrame = {};
  FGuides.clear();
  FReadoutShown = false;
}

void THandleGhost::Invert() const {
  TScreenDC DC;
  tk::DrawFocusRect(DC.Get(), FFrame);
  for (const TRect& G : FGuides) tk::DrawFocusRect(DC.Get(), G);
  if (FReadoutShown) DC.Get()->XorImage(FReadoutAt.X, FReadoutAt.Y, FReadout);
}

// The readout is text on an inverted box: its image is white where the screen is to be
// inverted and dark where the letters leave it as it is, so drawing it twice restores
// every pixel.
void THandleGhost::RenderReadout(const TControlBounds& B) {
  constexpr int Pad = 3;
  constexpr int Gap = 4;
  const std::int64_t SL = std::int64_t{B.Left} + LeadMargin, ST = std::int64_t{B.Top} + LeadMargin;
  const std::int64_t SW = std::int64_t{B.Width} - LeadMargin - TrailMargin;
  const std::int64_t SH = std::int64_t{B.Height} - LeadMargin - TrailMargin;
  const std::string Text = std::to_string(SL) + ", " + std::to_string(ST) + "   " + std::to_string(SW) +
                           " \xC3\x97 " + std::to_string(SH);
  tk::TCanvas Canvas;
  tk::TFont Font;
  Canvas.Font().Assign(Font);
  const int TW = Canvas.TextWidth(Text);
  const int TH = std::max(1, tk::GetTextMetrics(Font).Height);
  // Drawn at the screen's scale, so that it goes onto the screen pixel for pixel.
  FReadout.SetScale(tk::WindowSystem().Scale());
  FReadout.ResizeLogical(TW + 2 * Pad, TH + 2 * Pad);
  for (int Y = 0; Y < FReadout.Height(); ++Y)
    std::fill(FReadout.Row(Y), FReadout.Row(Y) + FReadout.Width(), 0xFFFFFFu);
  Canvas.SetDeviceContext({&FReadout, {0, 0}, {FReadout.LogicalBounds()}});
  Canvas.Brush().SetStyle(tk::TBrushStyle::bsClear);
  Canvas.Font().SetColor(tk::clBlack);
  Canvas.TextOut(Pad, Pad, Text);
  Canvas.ClearDeviceContext();
  // Below the frame's left end, or above it where the screen ends; always on it.
  const tk::TSurface& Screen = tk::WindowSystem().Screen();
  const TPoint Origin = tk::WindowSystem().ScreenOrigin();
  std::int64_t X = FFrame.Left, Y = std::int64_t{FFrame.Bottom} + Gap;
  if (Y + FReadout.LogicalHeight() > std::int64_t{Origin.Y} + Screen.LogicalHeight())
    Y = std::int64_t{FFrame.Top} - Gap - FReadout.LogicalHeight();
  X = std::clamp<std::int64_t>(
      X, Origin.X, std::max<std::int64_t>(Origin.X, std::int64_t{Origin.X} + Screen.LogicalWidth() - FReadout.LogicalWidth()));
  Y = std::clamp<std::int64_t>(
      Y, Origin.Y, std::max<std::int64_t>(Origin.Y, std::int64_t{Origin.Y} + Screen.LogicalHeight() - FReadout.LogicalHeight()));
  FReadoutAt = {ClampToInt(X), ClampToInt(Y)};
  FReadoutShown = true;
}

}  // namespace handles
