// Colours, plain and system.
#pragma once

#include <cstdint>

namespace tk {

// Colours: 0x00BBGGRR (red in the low byte). Values with the top bit set name a
// system colour, resolved by ColorToRGB.
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clNavy = 0x800000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
// Resolves system colours to plain RGB (red in the low byte).
TColor ColorToRGB(TColor C);
constexpr TColor RGB(int R, int G, int B) { return (R & 255) | ((G & 255) << 8) | ((B & 255) << 16); }
constexpr int GetRValue(TColor C) { return C & 255; }
constexpr int GetGValue(TColor C) { return (C >> 8) & 255; }
constexpr int GetBValue(TColor C) { return (C >> 16) & 255; }

}  // namespace tk
