// Fonts and the canvas: clipped raster operations on the screen surface and text
// through the glyph cache.
//
// Sections: file-local helpers (pen-mode combining, blending, TPainter, edges),
// TFont, TCanvas.
#include "toolkit/gfx/Graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "toolkit/gfx/PixelFill.h"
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
// The one place where logical pixels become device pixels: every rectangle is mapped
// by its edges, so what neighbours in logical pixels neighbours on the device too.
class TPainter {
 public:
  explicit TPainter(const TDeviceContext& DC, const TRect* Limit = nullptr)
      : FSurface(*DC.Surface), FOrigin(DC.Origin), FScale(DC.Surface->Scale()), FLine(ScaleLine(FScale)) {
    for (const TRect& C : DC.Clip) {
      TRect R = Device(C).Intersect(FSurface.BoundsRect());
      if (Limit != nullptr) R = R.Intersect(ToSurface(*Limit));
      if (!R.IsEmpty()) FClip.push_back(R);
    }
  }

  // Drawing coordinates to device pixels of the surface.
  TRect ToSurface(const TRect& R) const { return Device(R.Offset(FOrigin.X, FOrigin.Y)); }
  std::int64_t DeviceX(std::int64_t X) const { return ScaleEdge(X + FOrigin.X, FScale); }
  std::int64_t DeviceY(std::int64_t Y) const { return ScaleEdge(Y + FOrigin.Y, FScale); }
  // Device pixels across a one-pixel line.
  int Line() const { return FLine; }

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

  // Sets every visible pixel of R to one value, a row at a time (backgrounds are most of
  // what a paint writes). On a surface still all of that value (the first erase after
  // a resize) nothing needs writing; what is marked changed is the same.
  void Fill(const TRect& R, std::uint32_t Value, bool Mark = true) {
    const bool Already = FSurface.IsUniform(Value);
    for (const TRect& C : FClip) {
      const TRect I = R.Intersect(C);
      if (I.IsEmpty()) continue;
      if (!Already)
        for (int Y = I.Top; Y < I.Bottom; ++Y)
          detail::FillPixels(FSurface.Row(Y) + I.Left, static_cast<std::size_t>(I.Right - I.Left), Value);
      if (Mark) FSurface.MarkChanged(I);
    }
  }

  // Inverts the dots of R (surface coordinates) on a checkerboard of Dot-pixel squares
  // anchored at the surface's origin: pixel (X, Y) when X / Dot and Y / Dot are both even
  // or both odd. Rows are walked from dot to dot, never testing the pixels between, and
  // the rows of one band of squares share where their dots lie; an outline then costs
  // about the pixels it inverts (a drag redraws one at every move).
  void InvertDots(const TRect& R, int Dot) {
    switch (Dot) {
      case 1: InvertDotsOf<1>(R); break;
      case 2: InvertDotsOf<2>(R); break;
      case 3: InvertDotsOf<3>(R); break;
      default: InvertDotsOf<4>(R); break;  // a line is at most 4 pixels wide
    }
  }

  template <int Dot>
  void InvertDotsOf(const TRect& R) {
    constexpr std::uint32_t Invert = 0xFFFFFFu;
    for (const TRect& C : FClip) {
      const TRect I = R.Intersect(C);
      if (I.IsEmpty()) continue;
      // Surface coordinates are never negative: unsigned, the divisions are shifts.
      const unsigned LeftSquare = static_cast<unsigned>(I.Left) / Dot;
      for (int Y = I.Top; Y < I.Bottom;) {
        const unsigned Band = static_cast<unsigned>(Y) / Dot;
        const int BandEnd = std::min(I.Bottom, static_cast<int>((Band + 1) * Dot));
        // The first square of the band whose column parity matches the band's.
        const int First = static_cast<int>((LeftSquare + ((LeftSquare ^ Band) & 1)) * Dot);
        if (First >= I.Right) {
          Y = BandEnd;  // no dot of this band lies in R (an outline's upright edges, half the time)
          continue;
        }
        for (; Y < BandEnd; ++Y) {
          std::uint32_t* Row = FSurface.Row(Y);
          int X = First;
          if (X < I.Left) {  // a square cut by the left end
            for (int P = I.Left; P < std::min(X + Dot, I.Right); ++P) Row[P] ^= Invert;
            X += 2 * Dot;
          }
          if constexpr (Dot == 2) {
            // Two squares an iteration along the long rows of the outline's top and bottom.
            for (; X + 3 * Dot <= I.Right; X += 4 * Dot) {
              std::uint64_t A, B;
              std::memcpy(&A, Row + X, sizeof A);
              std::memcpy(&B, Row + X + 2 * Dot, sizeof B);
              A ^= 0x00FFFFFF00FFFFFFull;
              B ^= 0x00FFFFFF00FFFFFFull;
              std::memcpy(Row + X, &A, sizeof A);
              std::memcpy(Row + X + 2 * Dot, &B, sizeof B);
            }
          }
          for (; X + Dot <= I.Right; X += 2 * Dot) {
            if constexpr (Dot % 2 == 0) {
              // Two pixels at a time: the mask is the same in either half.
              for (int P = X; P < X + Dot; P += 2) {
                std::uint64_t Pair;
                std::memcpy(&Pair, Row + P, sizeof Pair);
                Pair ^= 0x00FFFFFF00FFFFFFull;
                std::memcpy(Row + P, &Pair, sizeof Pair);
              }
            } else {
              for (int P = X; P < X + Dot; ++P) Row[P] ^= Invert;
            }
          }
          for (int P = X; P < I.Right; ++P) Row[P] ^= Invert;  // a square cut by the right end
        }
      }
      FSurface.MarkChanged(I);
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
  TRect Device(const TRect& R) const {
    if (FScale == 1) return R;
    return {ClampToInt(ScaleEdge(R.Left, FScale)), ClampToInt(ScaleEdge(R.Top, FScale)),
            ClampToInt(ScaleEdge(R.Right, FScale)), ClampToInt(ScaleEdge(R.Bottom, FScale))};
  }

  TSurface& FSurface;
  TPoint FOrigin;
  double FScale;
  int FLine;
  std::vector<TRect> FClip;
  std::vector<TRect> FPlotted;
};

// The four disjoint edges, Thick pixels deep, of a non-empty half-open rectangle: top
// rows, bottom rows, then the left and right columns between them. However thin the
// rectangle, each pixel comes once.
std::vector<TRect> Edges(const TRect& R, int Thick = 1) {
  std::vector<TRect> E;
  if (R.IsEmpty()) return E;
  const auto At = [](std::int64_t V) { return ClampToInt(V); };
  const int Inner = At(std::min<std::int64_t>(std::int64_t{R.Top} + Thick, R.Bottom));
  E.push_back({R.Left, R.Top, R.Right, Inner});
  const TRect Bottom{R.Left, std::max(Inner, At(std::int64_t{R.Bottom} - Thick)), R.Right, R.Bottom};
  if (!Bottom.IsEmpty()) E.push_back(Bottom);
  const int Lower = Bottom.IsEmpty() ? R.Bottom : Bottom.Top;
  const int LeftEnd = At(std::min<std::int64_t>(std::int64_t{R.Left} + Thick, R.Right));
  const TRect Left{R.Left, Inner, LeftEnd, Lower};
  if (!Left.IsEmpty()) E.push_back(Left);
  const TRect Right{std::max(LeftEnd, At(std::int64_t{R.Right} - Thick)), Inner, R.Right, Lower};
  if (!Right.IsEmpty()) E.push_back(Right);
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
    for (const TRect& E : Edges(R, P.Line()))
      P.Each(E, [Mode, Pen](std::uint32_t& Px, int, int) { Px = Combine(Mode, Pen, Px); });
  }
  if (FBrush.Style() != TBrushStyle::bsClear) {
    // Without an outline the brush covers the whole figure.
    const TRect Inside = Outline ? R.Inflate(-P.Line(), -P.Line()) : R;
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
  for (const TRect& E : Edges(P.ToSurface(R), P.Line()))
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
  const std::int64_t X0 = P.DeviceX(From.X), Y0 = P.DeviceY(From.Y);
  const std::int64_t DX = P.DeviceX(X) - X0, DY = P.DeviceY(Y) - Y0;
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
  // A scaled line is as many pixels deep across its major axis as a line is wide;
  // each step owns its own column (or row), so no pixel is combined twice.
  const int Deep = P.Line();
  for (std::int64_t I = First; I < Last; ++I) {
    const auto Minor = static_cast<std::int64_t>((TWide{2} * I * AbsDB + N) / (TWide{2} * N));
    const std::int64_t A = A0 + SA * I, B = B0 + SB * Minor;
    for (int K = 0; K < Deep; ++K) {
      if (XMajor)
        P.Plot(A, B + K, Op);
      else
        P.Plot(B + K, A, Op);
    }
  }
  P.MarkPlotted();
}

void TCanvas::DrawFocusRect(const TRect& R) {
  TDrawScope Scope(*this);
  if (FDC.Surface == nullptr) return;
  TPainter P(FDC);
  // Dots on a checkerboard of the surface, so each edge shows every other pixel and
  // the pattern does not depend on where along the outline an edge starts; at a scale
  // each dot is as many device pixels square as a line is wide.
  const int Dot = P.Line();
  for (const TRect& E : Edges(P.ToSurface(R), Dot)) P.InvertDots(E, Dot);
}

void TCanvas::XorImage(int X, int Y, const TSurface& Source) {
  TDrawScope Scope(*this);
  if (FDC.Surface == nullptr) return;
  TPainter P(FDC);
  // The image is in device pixels already (drawn on a surface of the same scale).
  const TRect Dest = TRect::FromBounds(ClampToInt(P.DeviceX(X)), ClampToInt(P.DeviceY(Y)), Source.Width(),
                                       Source.Height());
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
  TPainter P(FDC, Limit);
  const double Scale = FDC.Surface->Scale();
  // Glyphs come from the font at the scaled size; where they go, the cell and the
  // baseline, comes from the logical layout, so text takes the same room at every scale.
  const detail::TTextLayout Logical = detail::LayoutText(FFont, Text, Scale == 1);
  detail::TTextLayout Scaled;
  if (Scale != 1) {
    TFont Device;
    Device.Assign(FFont);
    Device.SetHeight(ClampToInt(ScaleEdge(FFont.Height(), Scale)));
    Scaled = detail::LayoutText(Device, Text, true);
  }
  const detail::TTextLayout& L = Scale == 1 ? Logical : Scaled;
  const TRect Cell = P.ToSurface(TRect::FromBounds(X, Y, Logical.Width, Logical.Metrics.Height));
  TRect Touched;
  if (FBrush.Style() != TBrushStyle::bsClear) {
    // An opaque background covers the cell, or all of the rectangle for TextRect.
    const TRect Back = Limit != nullptr ? P.ToSurface(*Limit) : Cell;
    const std::uint32_t Brush = ToPixel(FBrush.Color());
    P.Fill(Back, Brush, false);
    Touched = Touched.Union(Back);
  }
  const std::uint32_t Color = ToPixel(FFont.Color());
  const std::int64_t Baseline = P.DeviceY(std::int64_t{Y} + Logical.Metrics.Ascent);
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
    const TRect Bar = TRect::FromBounds(Cell.Left, ClampToInt(Top), Cell.Width(), L.LineThickness);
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
    for (const TRect& Clip : FDC.Clip) Reach = Reach.Union(Clip.Intersect(FDC.Surface->LogicalBounds()));
    Reach = Reach.Offset(-FDC.Origin.X, -FDC.Origin.Y);
  }
  EndDraw();
  return Reach;
}

}  // namespace tk
