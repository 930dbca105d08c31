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
}  // namespace

TSurface::TSurface(int AWidth, int AHeight) { Resize(AWidth, AHeight); }

void TSurface::Resize(int AWidth, int AHeight) {
  FBorrowed = nullptr;
  FWidth = std::max(AWidth, 0);
  FHeight = std::max(AHeight, 0);
  FPixels.assign(PixelCount(), ToPixel(ButtonFace));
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
  FWidth = std::max(AWidth, 0);
  FHeight = std::max(AHeight, 0);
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
