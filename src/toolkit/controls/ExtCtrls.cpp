#include "toolkit/controls/ExtCtrls.h"

#include <algorithm>
#include <cmath>

#include "toolkit/gfx/Bevels.h"

namespace tk {

// ---------------------------------------------------------------------------- TShape

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {
  FBrush.OnChange = [this] { Invalidate(); };
  FPen.OnChange = [this] { Invalidate(); };
  SetBounds(0, 0, 65, 65);
}

void TShape::SetShapeType(TShapeType Value) {
  if (FShape == Value) return;
  FShape = Value;
  Invalidate();
}

void TShape::Paint() {
  TCanvas& C = Canvas();
  TPen& P = C.Pen();
  P.SetColor(FPen.Color());
  P.SetMode(FPen.Mode());
  P.SetStyle(FPen.Style());
  P.SetWidth(FPen.Width());
  C.Brush().SetColor(FBrush.Color());
  C.Brush().SetStyle(FBrush.Style());

  TRect R = ClientRect();
  if (FShape == TShapeType::stSquare || FShape == TShapeType::stCircle) {
    const int Side = std::min(R.Width(), R.Height());
    R = TRect::FromBounds((R.Width() - Side) / 2, (R.Height() - Side) / 2, Side, Side);
  }
  if (FShape == TShapeType::stEllipse || FShape == TShapeType::stCircle)
    PaintEllipse(C, R);
  else
    C.Rectangle(R);
}

// The canvas has no ellipse primitive, so the figure is laid down row by row: for
// each row the span of the outer ellipse in the pen colour, then the span of the
// ellipse one pen width smaller in the brush colour.
void TShape::PaintEllipse(TCanvas& C, const TRect& R) {
  if (R.IsEmpty()) return;
  const bool HasPen = FPen.Style() != TPenStyle::psClear;
  const int PenWidth = HasPen ? FPen.Width() : 0;
  const double CX = R.Left + R.Width() / 2.0;
  const double CY = R.Top + R.Height() / 2.0;
  auto Span = [&](double A, double B, int Y, int& X0, int& X1) {
    if (A <= 0 || B <= 0) return false;
    const double DY = (Y + 0.5 - CY) / B;
    if (DY <= -1.0 || DY >= 1.0) return false;
    const double Half = A * std::sqrt(1.0 - DY * DY);
    X0 = static_cast<int>(std::lround(CX - Half));
    X1 = static_cast<int>(std::lround(CX + Half));
    return X1 > X0;
  };
  const double A = R.Width() / 2.0;
  const double B = R.Height() / 2.0;
  // Only rows that can reach the screen are worth computing: a shape may be far
  // larger than the window.
  const TRect Rows = R.Intersect(C.ClipBounds());
  C.Brush().SetStyle(TBrushStyle::bsSolid);
  for (int Y = Rows.Top; Y < Rows.Bottom; ++Y) {
    int X0 = 0, X1 = 0;
    if (!Span(A, B, Y, X0, X1)) continue;
    int I0 = 0, I1 = 0;
    const bool Inner = Span(A - PenWidth, B - PenWidth, Y, I0, I1);
    if (HasPen) {
      C.Brush().SetColor(FPen.Color());
      if (Inner) {
        C.FillRect({X0, Y, I0, Y + 1});
        C.FillRect({I1, Y, X1, Y + 1});
      } else {
        C.FillRect({X0, Y, X1, Y + 1});
      }
    }
    if (Inner && FBrush.Style() != TBrushStyle::bsClear) {
      C.Brush().SetColor(FBrush.Color());
      C.FillRect({I0, Y, I1, Y + 1});
    }
  }
}

// ---------------------------------------------------------------------------- TPanel

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
  // Paint fills the client area inside the bevels.
  SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque);
}

void TPanel::SetBevelOuter(TPanelBevel Value) {
  if (FBevelOuter == Value) return;
  FBevelOuter = Value;
  Invalidate();
}

void TPanel::Paint() {
  TCanvas& C = Canvas();
  TRect R = ClientRect();
  if (FBevelOuter == TPanelBevel::bvRaised) R = Frame3D(C, R, clBtnHighlight, clBtnShadow);
  else if (FBevelOuter == TPanelBevel::bvLowered) R = Frame3D(C, R, clBtnShadow, clBtnHighlight);
  C.Brush().SetStyle(TBrushStyle::bsSolid);
  C.Brush().SetColor(Color());
  C.FillRect(R);

  C.Font().Assign(Font());
  if (!EnabledChain()) C.Font().SetColor(clGrayText);
  C.Brush().SetStyle(TBrushStyle::bsClear);
  const TRect Client = ClientRect();
  const int X = (Client.Width() - C.TextWidth(Caption())) / 2;
  const int Y = (Client.Height() - GetTextMetrics(Font()).Height) / 2;
  C.TextRect(R, X, Y, Caption());
}

}  // namespace tk
