// PNG export of the surface, for tests and tools; the browser build leaves it out.
#include <png.h>

#include <cstring>
#include <limits>

#include "toolkit/gfx/Graphics.h"

namespace tk {

// Expands each 0x00RRGGBB device pixel into three bytes, row after row with no padding, then
// writes them through libpng's simplified API; at scale 2 the file has twice the logical sides.
void TSurface::SavePng(const std::string& Path) const {
  if (FWidth <= 0 || FHeight <= 0) throw Exception("Cannot save an empty surface as PNG: " + Path);
  // Stride below is FWidth * 3 as a png_int_32, so wider rows are refused before it could
  // overflow.
  if (FWidth > std::numeric_limits<png_int_32>::max() / 3)
    throw Exception("Surface too wide to save as PNG: " + Path);
  // The pixels drawn, owned or borrowed from a window.
  const std::uint32_t* Source = Pixels();
  std::vector<png_byte> Rgb(PixelCount() * 3);
  for (std::size_t I = 0; I < PixelCount(); ++I) {
    // Example: pixel 0x00336699 becomes the bytes 0x33, 0x66, 0x99.
    Rgb[I * 3] = static_cast<png_byte>((Source[I] >> 16) & 0xFF);
    Rgb[I * 3 + 1] = static_cast<png_byte>((Source[I] >> 8) & 0xFF);
    Rgb[I * 3 + 2] = static_cast<png_byte>(Source[I] & 0xFF);
  }
  // The simplified API reports errors through its return value, so no longjmp crosses
  // our frames.
  png_image Image;
  // The simplified API expects a zeroed png_image with only its version set.
  std::memset(&Image, 0, sizeof Image);
  Image.version = PNG_IMAGE_VERSION;
  Image.width = static_cast<png_uint_32>(FWidth);
  Image.height = static_cast<png_uint_32>(FHeight);
  Image.format = PNG_FORMAT_RGB;
  const auto Stride = static_cast<png_int_32>(FWidth) * 3;
  if (!png_image_write_to_file(&Image, Path.c_str(), 0, Rgb.data(), Stride, nullptr)) {
    // The message is copied out before png_image_free releases the image's state.
    const std::string Why = Image.message;
    png_image_free(&Image);
    throw Exception("Cannot write PNG file " + Path + ": " + Why);
  }
}

void TSurface::LoadPng(const std::string& Path) {
  png_image Image;
  std::memset(&Image, 0, sizeof Image);
  Image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Image, Path.c_str()))
    throw Exception("Cannot read PNG file " + Path + ": " + Image.message);
  // The header alone gives the size, so an oversized file is refused before any pixel buffer is
  // allocated.
  if (Image.width > static_cast<png_uint_32>(MaxSurfaceSide) || Image.height > static_cast<png_uint_32>(MaxSurfaceSide)) {
    png_image_free(&Image);
    throw Exception("PNG file too large for a surface: " + Path);
  }
  // Asking for RGB makes libpng convert any bit depth, palette or alpha into three 8-bit bytes a
  // pixel.
  Image.format = PNG_FORMAT_RGB;
  const int W = static_cast<int>(Image.width), H = static_cast<int>(Image.height);
  std::vector<png_byte> Rgb(static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 3);
  if (!png_image_finish_read(&Image, nullptr, Rgb.data(), W * 3, nullptr)) {
    const std::string Why = Image.message;
    png_image_free(&Image);
    throw Exception("Cannot read PNG file " + Path + ": " + Why);
  }
  // Resize comes only after a successful read, so a failing file leaves the surface as it was; the
  // logical size follows from W and H at the current scale.
  Resize(W, H);
  for (int Y = 0; Y < H; ++Y) {
    std::uint32_t* Out = Row(Y);
    const png_byte* In = Rgb.data() + static_cast<std::size_t>(Y) * static_cast<std::size_t>(W) * 3;
    for (int X = 0; X < W; ++X, In += 3)
      Out[X] = (std::uint32_t{In[0]} << 16) | (std::uint32_t{In[1]} << 8) | In[2];
  }
  MarkChanged(BoundsRect());
}

}  // namespace tk
