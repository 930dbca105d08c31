// Fonts and the canvas: clipped raster operations on the screen surface and text
// through the glyph cache.
//
// Sections: file-local helpers (pen-mode combining, blending, TPainter, edges),
// TFont, TCanvas.
#include "toolkit/gfx/Graphics.h"

#include <algorithm>
#include <cstdlib>

#include "toolkit/gfx/TextRenderer.h"

namespace tk {

namespace {

__extension__ typedef __int128 TWide;  // line steps times slopes can pass 64 bits

// MulDiv as the platform rounds it: to nearest, halves away from zero, clamped.
int MulDiv(int A, int B, int C) {
  const std::int64_t N = std::int64_t{A} * B;
  const std::int64_t Q = (std::llabs(N) + C / 2) / C;
  return ClampToInt(N < 0 ? -Q : Q);
}

// The sixteen binary raster operations of pen P on destination D, on the RGB bits.
std::uint32_t Combine(TPenMode M, std::uint32_t P, std::uint32_t D) {
  std::uint32_t R = 0;
  switch (M) {
    case TPenMode::pmBlack: R = 0; break;
    case TPenMode::pmWhite: R = ~0u; break;
    case TPenMode::pmNop: R = D; break;
    case TPenMode::pmNot: R = ~D; break;
    case TPenMode::pmCopy: R = P; break;
    case TPenMode::pmNotCopy: R = ~P; break;
    case TPenMode::pmMergePenNot: R = P | ~D; break;
    case TPenMode::pmMaskPenNot: R = P & ~D; break;
    case TPenMode::pmMergeNotPen: R = ~P | D; break;
    case TPenMode::pmMaskNotPen: R = ~P & D; break;
    case TPenMode::pmMerge: R = P | D; break;
    case TPenMode::pmNotMerge: R = ~(P | D); break;
    case TPenMode::pmMask: R = P & D; break;
    case TPenMode::pmNotMask: R = ~(P & D); break;
    case TPenMode::pmXor: R = P ^ D; break;
    case TPenMode::pmNotXor: R = ~(P ^ D); break;
  }
  return R & 0xFFFFFFu;
}

std::uint32_t Blend(std::uint32_t Fg, std::uint32_t Bg, unsigned Alpha) {
  std::uint32_t R = 0;
  for (int Shift = 0; Shift <= 16; Shift += 8) {
    const unsigned F = (Fg >> Shift) & 0xFF, B = (Bg >> Shift) & 0xFF;
    R |= ((F * Alpha + B * (255 - Alpha) + 127) / 255) << Shift;
  }
  return R;
}

// The drawable part of a device context: its clip rectangles cut to the surface. An
// empty clip list draws nothing, so a fully covered window cannot paint over others.
class TPainter {
 public:
  explicit TPainter(const TDeviceContext& DC, const TRect* Limit = nullptr)
      : FSurface(*DC.Surface), FOrigin(DC.Origin) {
    for (const TRect& C : DC.Clip) {
      TRect R = C.Intersect(FSurface.BoundsRect());
      if (Limit != nullptr) R = R.Intersect(ToSurface(*Limit));
      if (!R.IsEmpty()) FClip.push_back(R);
    }
  }

  TRect ToSurface(const TRect& R) const { return R.Offset(FOrigin.X, FOrigin.Y); }
  TPoint Origin() const { return FOrigin; }

  // Runs Op(pixel, x, y) on every visible pixel of R (surface coordinates), once each
  // because the clip rectangles are disjoint.
  template <class F>
  void Each(const TRect& R, F&& Op, bool Mark = true) {
    for (const TRect& C : FClip) {
      const TRect I = R.Intersect(C);
      if (I.IsEmpty()) continue;
      for (int Y = I.Top; Y < I.Bottom; ++Y) {
        std::uint32_t* Row = FSurface.Row(Y);
        for (int X = I.Left; X < I.Right; ++X) Op(Row[X], X, Y);
      }
      if (Mark) FSurface.MarkChanged(I);
    }
  }

  // Sets every visible pixel of R to one value: a row at a time, which the compiler
  // turns into wide stores (backgrounds are most of what a paint writes).
  void Fill(const TRect& R, std::uint32_t Value, bool Mark = true) {
    for (const TRect& C : FClip) {
      const TRect I = R.Intersect(C);
      if (I.IsEmpty()) continue;
      for (int Y = I.Top; Y < I.Bottom; ++Y) std::fill_n(FSurface.Row(Y) + I.Left, I.Right - I.Left, Value);
      if (Mark) FSurface.MarkChanged(I);
    }
  }

  void Mark(const TRect& R) {
    for (const TRect& C : FClip) FSurface.MarkChanged(R.Intersect(C));
  }

  // Visible extent along one axis, for cutting long lines down before walking them.
  TRect ClipBounds() const { return BoundingBox(FClip); }

  // Applies Op to the pixel if it is visible; remembers it for MarkPlotted.
  template <class F>
  void Plot(std::int64_t X, std::int64_t Y, F&& Op) {
    for (std::size_t I = 0; I < FClip.size(); ++I) {
      const TRect& C = FClip[I];
      if (X < C.Left || X >= C.Right || Y < C.Top || Y >= C.Bottom) continue;
      const int IX = static_cast<int>(X), IY = static_cast<int>(Y);
      Op(FSurface.Row(IY)[IX]);
      FPlotted.resize(FClip.size());
      FPlotted[I] = FPlotted[I].Union({IX, IY, IX + 1, IY + 1});
      return;
    }
  }

  void MarkPlotted() {
    for (const TRect& R : FPlotted) FSurface.MarkChanged(R);
    FPlotted.clear();
  }

 private:
  TSurface& FSurface;
  TPoint FOrigin;
  std::vector<TRect> FClip;
  std::vector<TRect> FPlotted;
};

// The four disjoint edges of a non-empty half-open rectangle: top row, bottom row, then
// the left and right columns between them. A one-pixel-wide or -high rectangle yields
// each pixel once.
std::vector<TRect> Edges(const TRect& R) {
  std::vector<TRect> E;
  if (R.IsEmpty()) return E;
  E.push_back({R.Left, R.Top, R.Right, R.Top + 1});
  if (R.Bottom - 1 > R.Top) E.push_back({R.Left, R.Bottom - 1, R.Right, R.Bottom});
  const TRect Left{R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1};
  if (!Left.IsEmpty()) E.push_back(Left);
  const TRect Right{R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1};
  if (R.Right - 1 > R.Left && !Right.IsEmpty()) E.push_back(Right);
  return E;
}

}  // namespace

// ---- TFont ----

int TFont::Size() const { return -MulDiv(FHeight, 72, 96); }

void TFont::SetSize(int Points) { SetHeight(-MulDiv(Points, 96, 72)); }

int TFont::PixelSize() const { return detail::FontPixelSize(*this); }

void TFont::Assign(const TFont& Other) {
  if (&Other == this) return;
  FName = Other.FName;
  FHeight = Other.FHeight;
  FColor = Other.FColor;
  FStyle = Other.FStyle;
  FCharset = Other.FCharset;
  Changed();
}

TTextMetrics GetTextMetrics(const TFont& Font) { return detail::FontMetrics(Font); }

// ---- TCanvas ----

TCanvas::TCanvas() = default;

// Brackets one operation with BeginDraw/EndDraw, also when the drawing throws.
class TCanvas::TDrawScope {
 public:
  explicit TDrawScope(TCanvas& ACanvas) : FCanvas(ACanvas) { FCanvas.BeginDraw(); }
  ~TDrawScope() { FCanvas.EndDraw(); }
  TDrawScope(const TDrawScope&) = delete;
  TDrawScope& operator=(const TDrawScope&) = delete;

 private:
  TCanvas& FCanvas;
};

void TCanvas::FillRect(const TRect& R) {
  TDrawScope Scope(*this);
  if (FDC.Surface == nullptr) return;
  if (FBrush.Style() == TBrushStyle::bsClear) return;
  TPainter P(FDC);
  const std::uint32_t Color = ToPixel(FBrush.Color());
  P.Fill(P.ToSurface(R), Color);
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  TDrawScope Scope(*this);
  if (FDC.Surface == nullptr) return;
  TPainter P(FDC);
  const TRect R = P.ToSurface(TRect{X1, Y1, X2, Y2}.Normalized());
  if (R.IsEmpty()) return;
  const TPenMode Mode = FPen.Mode();
  const bool Outline = FPen.Style() != TPenStyle::psClear;
  if (Outline) {
    const std::uint32_t Pen = ToPixel(FPen.Color());
    for (const TRect& E : Edges(R))
      P.Each(E, [Mode, Pen](std::uint32_t& Px, int, int) { Px = Combine(Mode, Pen, Px); });
  }
  if (FBrush.Style() != TBrushStyle::bsClear) {
    // Without an outline the brush covers the whole figure.
    const TRect Inside = Outline ? R.Inflate(-1, -1) : R;
    const std::uint32_t Brush = ToPixel(FBrush.Color());
    if (Inside.IsEmpty()) return;
    if (Mode == TPenMode::pmCopy)
      P.Fill(Inside, Brush);
    else
      P.Each(Inside, [Mode, Brush](std::uint32_t& Px, int, int) { Px = Combine(Mode, Brush, Px); });
  }
}

void TCanvas::FrameRect(const TRect& R) {
  TDrawScope Scope(*this);
  if (FDC.Surface == nullptr) return;
  if (FBrush.Style() == TBrushStyle::bsClear) return;
  TPainter P(FDC);
  const std::uint32_t Color = ToPixel(FBrush.Color());
  for (const TRect& E : Edges(P.ToSurface(R)))
    P.Fill(E, Color);
}

void TCanvas::MoveTo(int X, int Y) { FPenPos = {X, Y}; }

void TCanvas::LineTo(int X, int Y) {
  const TPoint From = FPenPos;
  FPenPos = {X, Y};
  TDrawScope Scope(*this);
  if (FDC.Surface == nullptr) return;
  if (FPen.Style() == TPenStyle::psClear) return;
  TPainter P(FDC);
  const std::int64_t X0 = std::int64_t{From.X} + P.Origin().X, Y0 = std::int64_t{From.Y} + P.Origin().Y;
  const std::int64_t DX = std::int64_t{X} - From.X, DY = std::int64_t{Y} - From.Y;
  if (DX == 0 && DY == 0) return;
  // Walk the major axis; the minor coordinate of step I is I * slope rounded, which is
  // the pixel Bresenham's error term picks. Only steps inside the visible extent are
  // walked, so a line to a far-away point costs no more than one across the surface.
  const bool XMajor = std::llabs(DX) >= std::llabs(DY);
  const std::int64_t A0 = XMajor ? X0 : Y0, B0 = XMajor ? Y0 : X0;
  const std::int64_t DA = XMajor ? DX : DY, DB = XMajor ? DY : DX;
  const std::int64_t N = std::llabs(DA), AbsDB = std::llabs(DB);
  const std::int64_t SA = DA > 0 ? 1 : -1, SB = DB >= 0 ? 1 : -1;
  const TRect Bounds = P.ClipBounds();
  if (Bounds.IsEmpty()) return;
  const std::int64_t AMin = XMajor ? Bounds.Left : Bounds.Top, AMax = XMajor ? Bounds.Right : Bounds.Bottom;
  std::int64_t First = SA > 0 ? AMin - A0 : A0 - AMax + 1;
  std::int64_t Last = SA > 0 ? AMax - A0 : A0 - AMin + 1;  // exclusive
  First = std::max<std::int64_t>(First, 0);
  Last = std::min(Last, N);
  const TPenMode Mode = FPen.Mode();
  const std::uint32_t Pen = ToPixel(FPen.Color());
  const auto Op = [Mode, Pen](std::uint32_t& Px) { Px = Combine(Mode, Pen, Px); };
  for (std::int64_t I = First; I < Last; ++I) {
    const auto Minor = static_cast<std::int64_t>((TWide{2} * I * AbsDB + N) / (TWide{2} * N));
    const std::int64_t A = A0 + SA * I, B = B0 + SB * Minor;
    if (XMajor)
      P.Plot(A, B, Op);
    else
      P.Plot(B, A, Op);
  }
  P.MarkPlotted();
}

void TCanvas::DrawFocusRect(const TRect& R) {
  TDrawScope Scope(*this);
  if (FDC.Surface == nullptr) return;
  TPainter P(FDC);
  // Dots on a checkerboard of the surface, so each edge shows every other pixel and
  // the pattern does not depend on where along the outline an edge starts.
  for (const TRect& E : Edges(P.ToSurface(R)))
    P.Each(E, [](std::uint32_t& Px, int X, int Y) {
      if (((X ^ Y) & 1) == 0) Px ^= 0xFFFFFFu;
    });
}

void TCanvas::XorImage(int X, int Y, const TSurface& Source) {
  TDrawScope Scope(*this);
  if (FDC.Surface == nullptr) return;
  TPainter P(FDC);
  const TRect Dest = P.ToSurface(TRect::FromBounds(X, Y, Source.Width(), Source.Height()));
  P.Each(Dest, [&Source, &Dest](std::uint32_t& Px, int PX, int PY) {
    Px ^= Source.Row(PY - Dest.Top)[PX - Dest.Left] & 0xFFFFFFu;
  });
}

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  TDrawScope Scope(*this);
  if (FDC.Surface == nullptr) return;
  PaintText(X, Y, Text, nullptr);
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text) {
  TDrawScope Scope(*this);
  if (FDC.Surface == nullptr) return;
  PaintText(X, Y, Text, &R);
}

void TCanvas::PaintText(int X, int Y, const std::string& Text, const TRect* Limit) {
  const detail::TTextLayout L = detail::LayoutText(FFont, Text, true);
  TPainter P(FDC, Limit);
  const TRect Cell = P.ToSurface(TRect::FromBounds(X, Y, L.Width, L.Metrics.Height));
  TRect Touched;
  if (FBrush.Style() != TBrushStyle::bsClear) {
    // An opaque background covers the cell, or all of the rectangle for TextRect.
    const TRect Back = Limit != nullptr ? P.ToSurface(*Limit) : Cell;
    const std::uint32_t Brush = ToPixel(FBrush.Color());
    P.Fill(Back, Brush, false);
    Touched = Touched.Union(Back);
  }
  const std::uint32_t Color = ToPixel(FFont.Color());
  const std::int64_t Baseline = std::int64_t{Cell.Top} + L.Metrics.Ascent;
  for (const detail::TPlacedGlyph& G : L.Glyphs) {
    const detail::TGlyphImage& Img = *G.Image;
    if (Img.Width == 0 || Img.Height == 0) continue;
    const TRect Box = TRect::FromBounds(ClampToInt(std::int64_t{Cell.Left} + G.X + Img.Left),
                                        ClampToInt(Baseline - Img.Top), Img.Width, Img.Height);
    P.Each(
        Box,
        [&Img, &Box, Color](std::uint32_t& Px, int PX, int PY) {
          const auto Idx = static_cast<std::size_t>(PY - Box.Top) * static_cast<std::size_t>(Img.Width) +
                           static_cast<std::size_t>(PX - Box.Left);
          const unsigned A = Img.Coverage[Idx];
          if (A == 255)
            Px = Color;
          else if (A != 0)
            Px = Blend(Color, Px, A);
        },
        false);
    Touched = Touched.Union(Box);
  }
  const auto Line = [&](std::int64_t Top) {
    const TRect Bar = TRect::FromBounds(Cell.Left, ClampToInt(Top), L.Width, L.LineThickness);
    P.Fill(Bar, Color, false);
    Touched = Touched.Union(Bar);
  };
  if ((FFont.Style() & fsUnderline) != 0) Line(Baseline + L.UnderlineOffset);
  if ((FFont.Style() & fsStrikeOut) != 0) Line(Baseline - L.StrikeOffset);
  P.Mark(Touched);
}

int TCanvas::TextWidth(const std::string& Text) { return detail::LayoutText(FFont, Text, false).Width; }

int TCanvas::TextHeight(const std::string& /*Text*/) { return detail::FontMetrics(FFont).Height; }

TRect TCanvas::ClipBounds() {
  BeginDraw();
  TRect Reach;
  if (FDC.Surface) {
    for (const TRect& Clip : FDC.Clip) Reach = Reach.Union(Clip.Intersect(FDC.Surface->BoundsRect()));
    Reach = Reach.Offset(-FDC.Origin.X, -FDC.Origin.Y);
  }
  EndDraw();
  return Reach;
}

}  // namespace tk
