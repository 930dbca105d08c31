// The screen pixel buffer and its change list.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "toolkit/gfx/Graphics.h"
#include "toolkit/gfx/PixelFill.h"

namespace tk {

namespace {

// Beyond this many separate rectangles the backend is better off uploading one box.
constexpr std::size_t MaxChangedRects = 32;

constexpr TColor ButtonFace = RGB(240, 240, 240);

// A side within [0, MaxSurfaceSide].
int FitSide(int Side) { return std::clamp(Side, 0, MaxSurfaceSide); }
}  // namespace

std::int64_t ScaleEdge(std::int64_t E, double S) {
  if (S == 1) return E;
  // floor(E * S + 0.5), without the library call std::floor is on a plain x86-64 target
  // (every rectangle a canvas draws at a scale maps four edges): truncation, one less
  // where it went up.
  const double V = static_cast<double>(E) * S + 0.5;
  const auto T = static_cast<std::int64_t>(V);
  return static_cast<double>(T) > V ? T - 1 : T;
}

std::int64_t UnscalePixel(std::int64_t D, double S) {
  if (S == 1) return D;
  // The estimate is within one of the answer; the edges settle it exactly.
  auto L = static_cast<std::int64_t>(std::floor(static_cast<double>(D) / S));
  while (ScaleEdge(L + 1, S) <= D) ++L;
  while (ScaleEdge(L, S) > D) --L;
  return L;
}

int ScaleLine(double S) { return std::max(1, static_cast<int>(std::floor(S))); }

void TSurface::SetScale(double S) {
  if (!(S >= MinScale)) S = MinScale;  // NaN too
  S = std::min(S, MaxScale);
  if (S == FScale) return;
  const int W = FLogicalWidth, H = FLogicalHeight;
  FScale = S;
  if (FBorrowed) Unborrow();
  ResizeLogical(W, H);
}

int TSurface::DeviceSide(int Logical) const {
  return FitSide(ClampToInt(ScaleEdge(std::max(0, Logical), FScale)));
}

void TSurface::ResizeLogical(int AWidth, int AHeight) {
  Resize(DeviceSide(AWidth), DeviceSide(AHeight));
  FLogicalWidth = std::max(0, AWidth);
  FLogicalHeight = std::max(0, AHeight);
  FitLogical();
}

void TSurface::FitLogical() {
  // No more logical pixels than the device pixels hold whole.
  FLogicalWidth = ClampToInt(std::min<std::int64_t>(FLogicalWidth, UnscalePixel(FWidth, FScale)));
  FLogicalHeight = ClampToInt(std::min<std::int64_t>(FLogicalHeight, UnscalePixel(FHeight, FScale)));
}

TSurface::TSurface(int AWidth, int AHeight) { Resize(AWidth, AHeight); }

TSurface::TSurface(const TSurface& Other)
    : FWidth(Other.FWidth),
      FHeight(Other.FHeight),
      FLogicalWidth(Other.FLogicalWidth),
      FLogicalHeight(Other.FLogicalHeight),
      FScale(Other.FScale),
      FUniform(Other.FUniform),
      FUniformPixel(Other.FUniformPixel),
      FChanged(Other.FChanged) {
  if (Other.Pixels() != nullptr) {
    FPixels.reset(new std::uint32_t[Other.PixelCount()]);
    std::copy_n(Other.Pixels(), Other.PixelCount(), FPixels.get());
  }
}

TSurface& TSurface::operator=(const TSurface& Other) {
  if (this != &Other) *this = TSurface(Other);
  return *this;
}

void TSurface::Resize(int AWidth, int AHeight) {
  const int W = FitSide(AWidth);
  const int H = FitSide(AHeight);
  // The new pixels first: should they not be had, the surface stays as it was, its
  // size still that of the pixels it has, and the next paint writes inside them.
  const std::size_t Count = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
  // Left uninitialised by the allocation (zeroing would write them twice).
  std::unique_ptr<std::uint32_t[]> Pixels(new std::uint32_t[Count]);
  detail::FillPixels(Pixels.get(), Count, ToPixel(ButtonFace));
  FPixels.swap(Pixels);
  FBorrowed = nullptr;
  FWidth = W;
  FHeight = H;
  FUniform = true;
  FUniformPixel = ToPixel(ButtonFace);
  FLogicalWidth = ClampToInt(UnscalePixel(W, FScale));
  FLogicalHeight = ClampToInt(UnscalePixel(H, FScale));
  // Old rectangles may lie outside the new size; everything is new anyway.
  FChanged.clear();
  MarkChanged(BoundsRect());
}

void TSurface::Borrow(std::uint32_t* Pixels, int AWidth, int AHeight) {
  if (!Pixels) {
    Resize(AWidth, AHeight);
    return;
  }
  // Our own pixels go at once: keeping them would hold a second picture for nothing.
  FPixels.reset();
  FBorrowed = Pixels;
  // Within the cap the rows are the owner's; beyond it only the first rows and columns
  // are drawn, which still lie inside the owner's pixels.
  FWidth = FitSide(AWidth);
  FHeight = FitSide(AHeight);
  FLogicalWidth = ClampToInt(UnscalePixel(FWidth, FScale));
  FLogicalHeight = ClampToInt(UnscalePixel(FHeight, FScale));
  detail::FillPixels(FBorrowed, PixelCount(), ToPixel(ButtonFace));
  FUniform = true;
  FUniformPixel = ToPixel(ButtonFace);
  FChanged.clear();
  MarkChanged(BoundsRect());
}

void TSurface::Unborrow() {
  if (!FBorrowed) return;
  std::unique_ptr<std::uint32_t[]> Own(new std::uint32_t[PixelCount()]);
  std::copy_n(FBorrowed, PixelCount(), Own.get());
  FPixels.swap(Own);
  FBorrowed = nullptr;
}

TColor TSurface::PixelColor(int X, int Y) const {
  if (!BoundsRect().Contains(Point(X, Y))) return clBlack;
  return FromPixel(Row(Y)[X]);
}

void TSurface::SetPixelColor(int X, int Y, TColor C) {
  if (!BoundsRect().Contains(Point(X, Y))) return;
  Row(Y)[X] = ToPixel(C);  // Row: no longer one colour
  MarkChanged({X, Y, X + 1, Y + 1});
}

void TSurface::MarkChanged(const TRect& R) { AddCoalesced(FChanged, R.Intersect(BoundsRect()), MaxChangedRects); }

std::vector<TRect> TSurface::TakeChanged() {
  std::vector<TRect> Result;
  Result.swap(FChanged);
  return Result;
}

}  // namespace tk
