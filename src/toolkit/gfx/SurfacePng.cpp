// PNG export of the surface, for tests and tools; the browser build leaves it out.
#include <png.h>

#include <cstring>
#include <limits>

#include "toolkit/gfx/Graphics.h"

namespace tk {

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
