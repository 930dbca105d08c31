// Internal to the toolkit's drawing: the row fill every opaque rectangle ends in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace tk::detail {

// Sets N pixels from P on to Value. The C library's wide-character fill is the 32-bit
// fill tuned for the machine (as wide as its vector stores); a plain loop here stores
// one pixel at a time, and fills are most of what a paint writes (four times as many at
// scale 2).
static_assert(sizeof(wchar_t) == sizeof(std::uint32_t), "wmemset fills 32-bit pixels");
inline void FillPixels(std::uint32_t* P, std::size_t N, std::uint32_t Value) {
  std::wmemset(reinterpret_cast<wchar_t*>(P), static_cast<wchar_t>(Value), N);
}

}  // namespace tk::detail
