// The screen pixel buffer, its change list and PNG export.
#include <png.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "Graphics.h"

namespace tk {

namespace {

// Beyond this many separate rectangles the backend is better off uploading one box.
constexpr std::size_t MaxChangedRects = 32;

constexpr TColor ButtonFace = RGB(240, 240, 240);

std::uint32_t ToPixel(TColor C) {
  return static_cast<std::uint32_t>((GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C));
}

TColor FromPixel(std::uint32_t P) {
  return RGB(static_cast<int>((P >> 16) & 0xFF), static_cast<int>((P >> 8) & 0xFF),
             static_cast<int>(P & 0xFF));
}

// Overlapping, or sharing a stretch of edge: such rectangles merge without the union
// covering much that did not change. Rectangles meeting only at a corner stay apart.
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
  Row(Y)[X] = ToPixel(ColorToRGB(C));
  MarkChanged({X, Y, X + 1, Y + 1});
}

void TSurface::MarkChanged(const TRect& R) { AddCoalesced(FChanged, R.Intersect(BoundsRect()), MaxChangedRects); }

std::vector<TRect> TSurface::TakeChanged() {
  std::vector<TRect> Result;
  Result.swap(FChanged);
  return Result;
}

void TSurface::SavePng(const std::string& Path) const {
  if (FWidth <= 0 || FHeight <= 0) throw Exception("Cannot save an empty surface as PNG: " + Path);
  if (FWidth > std::numeric_limits<png_int_32>::max() / 3)
    throw Exception("Surface too wide to save as PNG: " + Path);
  std::vector<png_byte> Rgb(FPixels.size() * 3);
  for (std::size_t I = 0; I < FPixels.size(); ++I) {
    Rgb[I * 3] = static_cast<png_byte>((FPixels[I] >> 16) & 0xFF);
    Rgb[I * 3 + 1] = static_cast<png_byte>((FPixels[I] >> 8) & 0xFF);
    Rgb[I * 3 + 2] = static_cast<png_byte>(FPixels[I] & 0xFF);
  }
  // The simplified API reports errors through its return value, so no longjmp crosses
  // our frames.
  png_image Image;
  std::memset(&Image, 0, sizeof Image);
  Image.version = PNG_IMAGE_VERSION;
  Image.width = static_cast<png_uint_32>(FWidth);
  Image.height = static_cast<png_uint_32>(FHeight);
  Image.format = PNG_FORMAT_RGB;
  const auto Stride = static_cast<png_int_32>(FWidth) * 3;
  if (!png_image_write_to_file(&Image, Path.c_str(), 0, Rgb.data(), Stride, nullptr)) {
    const std::string Why = Image.message;
    png_image_free(&Image);
    throw Exception("Cannot write PNG file " + Path + ": " + Why);
  }
}

}  // namespace tk
