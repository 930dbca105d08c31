// Extra standard controls: a pen-and-brush shape and the panel, a raised container
// with a centred caption.
#pragma once

#include <cstdint>

#include "toolkit/window/Controls.h"
#include "toolkit/gfx/Graphics.h"

namespace tk {

enum class TShapeType : std::uint8_t { stRectangle, stSquare, stEllipse, stCircle };

// A figure drawn with its own pen and brush on the parent, filling its bounds (square
// and circle take the largest centred square).
class TShape : public TGraphicControl {
 public:
  explicit TShape(TComponent* AOwner);
  TBrush& Brush() { return FBrush; }
  const TBrush& Brush() const { return FBrush; }
  TPen& Pen() { return FPen; }
  const TPen& Pen() const { return FPen; }
  TShapeType ShapeType() const { return FShape; }
  void SetShapeType(TShapeType Value);

 protected:
  void Paint() override;

 private:
  void PaintEllipse(TCanvas& C, const TRect& R);

  TBrush FBrush;
  TPen FPen;
  TShapeType FShape = TShapeType::stRectangle;
};

enum class TPanelBevel : std::uint8_t { bvNone, bvLowered, bvRaised };

// A windowed container: button face, a one-pixel bevel and its caption centred.
class TPanel : public TCustomControl {
 public:
  explicit TPanel(TComponent* AOwner);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel Value);

 protected:
  void Paint() override;

 private:
  TPanelBevel FBevelOuter = TPanelBevel::bvRaised;
};

}  // namespace tk
