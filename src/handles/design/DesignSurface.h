// The design surface: what design mode paints on the bare area of a form and of its
// containers while it is on, as the form's background layer.
#pragma once

#include <functional>

#include "toolkit/window/Fwd.h"

namespace tk {
class TCanvas;
}  // namespace tk

namespace handles {

// Paints Window's share on Canvas: with ShowGrid and a grid of more than 1 both ways,
// the grid as dots, one every GX by GY pixels from Window's client origin, where its
// own colour shows all around and never over a child; otherwise, for the form
// (IsForm), a thin tinted border inside its client edge.
// Whether Window shows the surface: the form, a panel, any window holding controls
// other than stretch handles; never a stretch handle nor a window Exempt holds.
bool IsDesignContainer(const tk::TWinControl& Window, const tk::TWinControl& Form,
                       const std::function<bool(const tk::TControl*)>& Exempt);

void PaintDesignSurface(tk::TWinControl& Window, tk::TCanvas& Canvas, bool IsForm, bool ShowGrid, int GX, int GY);

}  // namespace handles
