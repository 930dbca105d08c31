// Drawing: the 32-bit screen surface, pens, brushes, fonts and the canvas that
// controls paint with. Every canvas operation is clipped to the canvas's clip rects
// and marks what it touched as changed, so the backend uploads only that.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/Geometry.h"
#include "toolkit/core/Colors.h"
#include "toolkit/core/Object.h"
#include "toolkit/gfx/Font.h"

namespace tk {

// A colour as a surface pixel (0x00RRGGBB), system colours resolved, and back.
inline std::uint32_t ToPixel(TColor C) {
  C = ColorToRGB(C);
  return static_cast<std::uint32_t>((GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C));
}
constexpr TColor FromPixel(std::uint32_t P) {
  return RGB(static_cast<int>((P >> 16) & 0xFF), static_cast<int>((P >> 8) & 0xFF),
             static_cast<int>(P & 0xFF));
}

// The screen: one 32-bit pixel buffer (0x00RRGGBB per pixel, the order SDL's
// XRGB8888 textures take). Coordinates are the main form's client coordinates.
//
// A surface has a scale: device pixels per logical pixel, from 1 to 4. Everything
// above the canvas works in logical pixels; the pixels themselves, Width/Height and
// Row are device pixels. Logical edge E lies at device edge DeviceEdge(E), rounded to
// nearest, so neighbouring rectangles meet without gaps or overlaps at every scale.
constexpr double MinScale = 1;
constexpr double MaxScale = 4;
// The device edge of logical edge E at scale S (halves round up, the same way on both
// sides of zero, so the mapping is monotonic).
std::int64_t ScaleEdge(std::int64_t E, double S);
// The logical pixel whose device pixels hold device pixel D: exactly the inverse of
// ScaleEdge, so a device pixel drawn for a logical one maps back to it.
std::int64_t UnscalePixel(std::int64_t D, double S);
// The width in device pixels of a one-pixel line: max(1, floor(S)).
int ScaleLine(double S);
// The largest side of a surface, in pixels: a window larger than this shows its first
// MaxSurfaceSide columns and rows and leaves the rest unpainted. A surface at the cap
// both ways holds 1 GiB of pixels, where the 32,767 a side that X allows would take 4.
constexpr int MaxSurfaceSide = 16384;

class TSurface {
 public:
  TSurface() = default;
  TSurface(int AWidth, int AHeight);
  // A copy owns a copy of the pixels, also of a surface drawing into borrowed ones.
  TSurface(const TSurface& Other);
  TSurface& operator=(const TSurface& Other);
  TSurface(TSurface&&) noexcept = default;
  TSurface& operator=(TSurface&&) noexcept = default;
  // Device pixels per logical pixel (clamped to [MinScale, MaxScale]; 1 unless set).
  // Changing it keeps the logical size and resizes the pixels to match.
  double Scale() const { return FScale; }
  void SetScale(double S);
  // Sides in logical pixels: the pixels become the scaled size (each side clamped to
  // [0, MaxSurfaceSide]), contents button-face grey.
  void ResizeLogical(int AWidth, int AHeight);
  // The logical size of pixels lent at the scaled size (Borrow), clamped to what they hold.
  void SetLogicalSize(int AWidth, int AHeight) {
    FLogicalWidth = AWidth < 0 ? 0 : AWidth;
    FLogicalHeight = AHeight < 0 ? 0 : AHeight;
    FitLogical();
  }
  int LogicalWidth() const { return FLogicalWidth; }
  int LogicalHeight() const { return FLogicalHeight; }
  TRect LogicalBounds() const { return {0, 0, FLogicalWidth, FLogicalHeight}; }
  // Device pixels a logical side covers, clamped to the surface's cap.
  int DeviceSide(int Logical) const;
  // Sides in device pixels; the logical size becomes what they hold whole.
  // Contents become button-face grey. Each side is clamped to [0, MaxSurfaceSide].
  // When the pixels cannot be allocated (std::bad_alloc) the surface is left as it
  // was, size and pixels.
  void Resize(int AWidth, int AHeight);
  // Draws into pixels someone else owns from now on, AWidth * AHeight of them row after
  // row (a window's own picture, which is then shown without a copy). The owner keeps
  // them alive until Resize or Unborrow. Contents become button-face grey, as on Resize.
  // Sides beyond MaxSurfaceSide are clamped as on Resize, so the lender offers no more.
  void Borrow(std::uint32_t* Pixels, int AWidth, int AHeight);
  // Takes the picture back into pixels of its own, before the owner frees the borrowed.
  void Unborrow();
  bool Borrowed() const { return FBorrowed != nullptr; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TRect BoundsRect() const { return {0, 0, FWidth, FHeight}; }
  const std::uint32_t* Pixels() const { return FBorrowed ? FBorrowed : FPixels.get(); }
  // A row to write into: from then on the surface no longer counts as one colour.
  std::uint32_t* Row(int Y) {
    FUniform = false;
    return Data() + static_cast<std::size_t>(Y) * FWidth;
  }
  const std::uint32_t* Row(int Y) const { return Pixels() + static_cast<std::size_t>(Y) * FWidth; }
  // Pixel as a TColor (red in the low byte); clBlack outside the surface.
  TColor PixelColor(int X, int Y) const;
  void SetPixelColor(int X, int Y, TColor C);

  // Whether every pixel is Pixel because nothing has written a row since the surface
  // was sized (filled button-face grey then): a fill of that colour may then skip the
  // writing, as the first erase of a window after a resize does.
  bool IsUniform(std::uint32_t Pixel) const { return FUniform && FUniformPixel == Pixel; }

  // Rectangles changed since the last TakeChanged, for the backend's upload.
  void MarkChanged(const TRect& R);
  std::vector<TRect> TakeChanged();
  bool HasChanges() const { return !FChanged.empty(); }

  // Writes a PNG file (libpng); throws Exception when the file cannot be written. Not
  // in the browser build, which has no libpng.
  void SavePng(const std::string& Path) const;
  // Becomes the picture in a PNG file, its size and pixels (for reference images);
  // throws Exception when the file cannot be read or is larger than MaxSurfaceSide a
  // side. Not in the browser build either.
  void LoadPng(const std::string& Path);
  // Byte-exact copy of the pixels, for before/after comparisons.
  std::vector<std::uint32_t> Snapshot() const { return {Pixels(), Pixels() + PixelCount()}; }

 private:
  std::uint32_t* Data() { return FBorrowed ? FBorrowed : FPixels.get(); }
  std::size_t PixelCount() const { return static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight); }

  void FitLogical();

  int FWidth = 0;
  int FHeight = 0;
  int FLogicalWidth = 0;
  int FLogicalHeight = 0;
  double FScale = 1;
  std::unique_ptr<std::uint32_t[]> FPixels;  // null while borrowing
  std::uint32_t* FBorrowed = nullptr;
  bool FUniform = false;
  std::uint32_t FUniformPixel = 0;
  std::vector<TRect> FChanged;
};

// Pen modes; the numbers are the platform's.
enum class TPenMode : std::uint8_t {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum class TPenStyle : std::uint8_t { psSolid, psDash, psDot, psClear };
enum class TBrushStyle : std::uint8_t { bsSolid, bsClear };

class TPen : public TGraphicsObject {
 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor C) { FColor = C; Changed(); }
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode M) { FMode = M; Changed(); }
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle S) { FStyle = S; Changed(); }
  int Width() const { return FWidth; }
  void SetWidth(int W) { FWidth = W < 1 ? 1 : W; Changed(); }

 private:
  TColor FColor = clBlack;
  TPenMode FMode = TPenMode::pmCopy;
  TPenStyle FStyle = TPenStyle::psSolid;
  int FWidth = 1;
};

class TBrush : public TGraphicsObject {
 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor C) { FColor = C; Changed(); }
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle S) { FStyle = S; Changed(); }

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = TBrushStyle::bsSolid;
};

// Where a canvas draws: a surface, the origin of the drawing coordinates on it, and
// the clip as disjoint rectangles in surface coordinates, all in logical pixels; the
// canvas maps them to the surface's device pixels. An empty clip list draws
// nothing (a window with nothing visible must not paint anywhere).
struct TDeviceContext {
  TSurface* Surface = nullptr;
  TPoint Origin;
  std::vector<TRect> Clip;
};

class TCanvas {
 public:
  TCanvas();
  virtual ~TCanvas() = default;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen& Pen() { return FPen; }
  TBrush& Brush() { return FBrush; }
  TFont& Font() { return FFont; }

  // Fills R (right and bottom excluded) with the brush; a clear brush fills nothing.
  void FillRect(const TRect& R);
  // Outline with the pen, inside with the brush, both combined with the pixels under
  // the pen mode. Corners may come in any order. Every pixel is written once, so
  // drawing the same figure twice in pmNotXor or pmXor restores the surface exactly.
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  // One-pixel frame in the brush colour, right and bottom excluded.
  void FrameRect(const TRect& R);
  // Lines with the pen, end point excluded, in the pen mode.
  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  // The dotted inverting focus rectangle: every other pixel of the outline inverted,
  // right and bottom excluded; drawing it twice restores the surface.
  void DrawFocusRect(const TRect& R);
  // Combines Source into the canvas at (X, Y) by exclusive or: white inverts, black
  // leaves as it is, and drawing the same image twice restores every pixel.
  void XorImage(int X, int Y, const TSurface& Source);
  // Text with the font, top-left of the text cell at (X, Y); with a solid brush the
  // cell is filled first.
  void TextOut(int X, int Y, const std::string& Text);
  // Text clipped to R as well as to the canvas clip; with a solid brush all of R is
  // filled first, as the platform's opaque clipped text output does.
  void TextRect(const TRect& R, int X, int Y, const std::string& Text);
  int TextWidth(const std::string& Text);
  int TextHeight(const std::string& Text);
  TPoint PenPos() const { return FPenPos; }
  // The part of the drawing coordinates that can reach the surface now (empty when
  // nothing can): figures far larger than the screen draw only this much.
  TRect ClipBounds();

  // Binding to a device context; controls' canvases rebind on every paint.
  void SetDeviceContext(TDeviceContext DC) { FDC = std::move(DC); }
  const TDeviceContext& DeviceContext() const { return FDC; }
  void ClearDeviceContext() { FDC = {}; }

 protected:
  // Called before and after each drawing operation: a control canvas used outside
  // painting takes its device context here and gives it back afterwards.
  virtual void BeginDraw() {}
  virtual void EndDraw() {}

 private:
  class TDrawScope;
  void PaintText(int X, int Y, const std::string& Text, const TRect* Limit);

  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  TDeviceContext FDC;
  TPoint FPenPos;
};

}  // namespace tk
