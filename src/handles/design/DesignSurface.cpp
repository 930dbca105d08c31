#include "handles/design/DesignSurface.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "handles/handle/Handles.h"
#include "toolkit/gfx/Graphics.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/window/Controls.h"

namespace handles {

bool IsDesignContainer(const tk::TWinControl& Window, const tk::TWinControl& Form,
                       const std::function<bool(const tk::TControl*)>& Exempt) {
  if (&Window == &Form) return true;
  if (IsStretchHandle(&Window) || (Exempt && Exempt(&Window))) return false;
  if (tk::InheritsFrom<tk::TPanel>(&Window)) return true;
  for (int I = 0; I < Window.ControlCount(); ++I)
    if (!IsStretchHandle(Window.Controls(I))) return true;
  return false;
}

using tk::TControl;
using tk::TRect;
using tk::TWinControl;

namespace {

// The design surface's look. The dots are a grey well darker than a light container
// (144 on the button face, 153 on white) or well lighter than a dark one: seen, yet
// quieter than any control's outline. The border is the highlight colour half mixed
// into the form's own, two pixels wide.
constexpr int EdgeWidth = 2;
// A dot goes only where the container's own colour shows this far around it, so none
// lands in a gap of a caption's letters or against a bevel.
constexpr int BareRadius = 2;

int Luminance(std::uint32_t P) {
  const int R = static_cast<int>((P >> 16) & 0xFF), G = static_cast<int>((P >> 8) & 0xFF),
            B = static_cast<int>(P & 0xFF);
  return (299 * R + 587 * G + 114 * B) / 1000;
}

tk::TColor DotColor(std::uint32_t Background) {
  const int L = Luminance(Background);
  const int Grey = L >= 128 ? L * 3 / 5 : L + (255 - L) * 2 / 5;
  return tk::RGB(Grey, Grey, Grey);
}

tk::TColor EdgeColor(std::uint32_t Background) {
  const std::uint32_t H = tk::ToPixel(tk::clHighlight);
  const auto Mix = [&](int Shift) {
    return static_cast<int>((((H >> Shift) & 0xFF) + ((Background >> Shift) & 0xFF)) / 2);
  };
  return tk::RGB(Mix(16), Mix(8), Mix(0));
}

// The first multiple of Step at or after V.
std::int64_t FirstMultiple(std::int64_t V, int Step) {
  const std::int64_t M = ((V % Step) + Step) % Step;
  return M == 0 ? V : V + (Step - M);
}

// The grid's dots on Window's painted area (Clip, surface coordinates; Origin is the
// window's client origin there): at every multiple of GX, GY of its client
// coordinates that lies outside its children (Skip, client coordinates) and where
// Background shows all around.
void PaintDots(tk::TSurface& Surface, tk::TPoint Origin, const std::vector<TRect>& Clip,
               const std::vector<TRect>& Skip, int GX, int GY, std::uint32_t Background) {
  const std::uint32_t Dot = tk::ToPixel(DotColor(Background));
  // Dots are logical pixels: at a scale each covers its block of device pixels, and a
  // logical pixel is read at its block's first device pixel.
  const TRect Screen = Surface.LogicalBounds();
  const double Scale = Surface.Scale();
  const auto Device = [Scale](int V) { return tk::ClampToInt(tk::ScaleEdge(V, Scale)); };
  const auto At = [&](int X, int Y) -> std::uint32_t& { return Surface.Row(Device(Y))[Device(X)]; };
  const auto InClip = [&](int X, int Y) {
    for (const TRect& R : Clip)
      if (tk::PtInRect(R, {X, Y})) return true;
    return false;
  };
  const auto Bare = [&](const TRect& Area, int X, int Y) {
    for (int DY = -BareRadius; DY <= BareRadius; ++DY)
      for (int DX = -BareRadius; DX <= BareRadius; ++DX) {
        const int PX = X + DX, PY = Y + DY;
        // Only what was painted now speaks: the rest of the screen may be stale.
        if (!tk::PtInRect(Area, {PX, PY}) && (!tk::PtInRect(Screen, {PX, PY}) || !InClip(PX, PY))) continue;
        if ((At(PX, PY) & 0xFFFFFFu) != Background) return false;
      }
    return true;
  };
  std::vector<std::pair<std::int64_t, std::int64_t>> Spans;
  for (const TRect& Area : Clip) {
    const TRect R = Area.Intersect(Screen);
    if (R.IsEmpty()) continue;
    // In 64 bits: a window far off the screen has an origin near the ends of an int.
    const std::int64_t X0 = FirstMultiple(std::int64_t{R.Left} - Origin.X, GX);
    const std::int64_t Y0 = FirstMultiple(std::int64_t{R.Top} - Origin.Y, GY);
    for (std::int64_t CY = Y0; CY + Origin.Y < R.Bottom; CY += GY) {
      // The children crossing this row, as spans of client columns.
      Spans.clear();
      for (const TRect& C : Skip)
        if (C.Top <= CY && CY < C.Bottom) Spans.emplace_back(C.Left, C.Right);
      const int Y = static_cast<int>(CY + Origin.Y);
      for (std::int64_t CX = X0; CX + Origin.X < R.Right; CX += GX) {
        bool Covered = false;
        for (const auto& [L, Rt] : Spans)
          if (L <= CX && CX < Rt) {
            Covered = true;
            break;
          }
        const int X = static_cast<int>(CX + Origin.X);
        if (!Covered && Bare(R, X, Y))
          for (int DY = Device(Y); DY < Device(Y + 1); ++DY)
            for (int DX = Device(X); DX < Device(X + 1); ++DX)
              Surface.Row(DY)[DX] = (Surface.Row(DY)[DX] & 0xFF000000u) | Dot;
      }
    }
    Surface.MarkChanged({Device(R.Left), Device(R.Top), Device(R.Right), Device(R.Bottom)});
  }
}

}  // namespace

void PaintDesignSurface(TWinControl& Window, tk::TCanvas& Canvas, bool IsForm, bool ShowGrid, int GX, int GY) {
  const tk::TDeviceContext& DC = Canvas.DeviceContext();
  if (!DC.Surface) return;
  const std::uint32_t Background = tk::ToPixel(Window.Color());
  if (ShowGrid && GX > 1 && GY > 1) {
    std::vector<TRect> Skip;
    for (int I = 0; I < Window.ControlCount(); ++I) {
      const TControl* C = Window.Controls(I);
      if (C->Visible() && !IsStretchHandle(C)) Skip.push_back(C->BoundsRect());
    }
    PaintDots(*DC.Surface, DC.Origin, DC.Clip, Skip, GX, GY, Background);
  } else if (IsForm) {
    const TRect C = Window.ClientRect();
    const int W = std::min({EdgeWidth, C.Width(), C.Height()});
    Canvas.Brush().SetStyle(tk::TBrushStyle::bsSolid);
    Canvas.Brush().SetColor(EdgeColor(Background));
    Canvas.FillRect({C.Left, C.Top, C.Right, C.Top + W});
    Canvas.FillRect({C.Left, C.Bottom - W, C.Right, C.Bottom});
    Canvas.FillRect({C.Left, C.Top + W, C.Left + W, C.Bottom - W});
    Canvas.FillRect({C.Right - W, C.Top + W, C.Right, C.Bottom - W});
  }
}

}  // namespace handles
