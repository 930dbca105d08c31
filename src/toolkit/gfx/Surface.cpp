// The screen pixel buffer and its change list.
#include <algorithm>
#include <cstring>
#include <limits>

#include "toolkit/gfx/Graphics.h"

namespace tk {

namespace {

// Beyond this many separate rectangles the backend is better off uploading one box.
constexpr std::size_t MaxChangedRects = 32;

constexpr TColor ButtonFace = RGB(240, 240, 240);

// A side within [0, MaxSurfaceSide].
int FitSide(int Side) { return std::clamp(Side, 0, MaxSurfaceSide); }
}  // namespace

TSurface::TSurface(int AWidth, int AHeight) { Resize(AWidth, AHeight); }

void TSurface::Resize(int AWidth, int AHeight) {
  const int W = FitSide(AWidth);
  const int H = FitSide(AHeight);
  // The new pixels first: should they not be had, the surface stays as it was, its
  // size still that of the pixels it has, and the next paint writes inside them.
  std::vector<std::uint32_t> Pixels(static_cast<std::size_t>(W) * static_cast<std::size_t>(H),
                                    ToPixel(ButtonFace));
  FPixels.swap(Pixels);
  FBorrowed = nullptr;
  FWidth = W;
  FHeight = H;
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
  std::vector<std::uint32_t>().swap(FPixels);
  FBorrowed = Pixels;
  // Within the cap the rows are the owner's; beyond it only the first rows and columns
  // are drawn, which still lie inside the owner's pixels.
  FWidth = FitSide(AWidth);
  FHeight = FitSide(AHeight);
  std::fill_n(FBorrowed, PixelCount(), ToPixel(ButtonFace));
  FChanged.clear();
  MarkChanged(BoundsRect());
}

void TSurface::Unborrow() {
  if (!FBorrowed) return;
  FPixels.assign(FBorrowed, FBorrowed + PixelCount());
  FBorrowed = nullptr;
}

TColor TSurface::PixelColor(int X, int Y) const {
  if (!BoundsRect().Contains(Point(X, Y))) return clBlack;
  return FromPixel(Row(Y)[X]);
}

void TSurface::SetPixelColor(int X, int Y, TColor C) {
  if (!BoundsRect().Contains(Point(X, Y))) return;
  Row(Y)[X] = ToPixel(C);
  MarkChanged({X, Y, X + 1, Y + 1});
}

void TSurface::MarkChanged(const TRect& R) { AddCoalesced(FChanged, R.Intersect(BoundsRect()), MaxChangedRects); }

std::vector<TRect> TSurface::TakeChanged() {
  std::vector<TRect> Result;
  Result.swap(FChanged);
  return Result;
}

}  // namespace tk
