// Rendered glyphs remembered between runs beside the font answers, so that a start
// whose form shows the same text in the same faces draws it without starting FreeType,
// opening the font files or reading their tables: FreeType's code and the faces'
// tables stay untouched until a glyph is missing.
//
// A face's entry holds while its font file is as it was when the glyphs were rendered
// (its modification time and size) and while the renderer is the same: the same
// program file (so the same FreeType and the same way of copying its bitmaps, whether
// FreeType is linked in or loaded beside it) and the same FREETYPE_PROPERTIES. Anything
// else, a file cut short, damaged or of another format, and the entry is not used: the
// glyphs are rendered as without it. The file is checked as a whole by a checksum.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/gfx/FontMatchCache.h"
#include "toolkit/gfx/TextRenderer.h"

namespace tk::detail {

// One face's remembered answers.
struct TCachedFace {
  std::string File;
  int Index = 0;
  TFontInput Identity;  // the font file when its glyphs were rendered
  TFaceDesign Design;
  std::unordered_map<char32_t, std::uint32_t> Chars;         // code point to glyph index
  // By GlyphKey; shared with the text engine, which draws from the same images.
  std::unordered_map<std::uint64_t, std::shared_ptr<const TGlyphImage>> Glyphs;

  static std::uint64_t GlyphKey(std::uint32_t Index, int PixelSize, unsigned Synthesis) {
    return (static_cast<std::uint64_t>(Index) << 32) | (static_cast<std::uint64_t>(PixelSize & 0xFFFFFF) << 8) |
           (Synthesis & 0xFF);
  }
};

struct TGlyphCache {
  std::string Renderer;  // what the glyphs were rendered by (GlyphRenderer())
  std::vector<TCachedFace> Faces;
};

// Limits a remembered file is held to: more faces or glyphs than a program's text ever
// needs is not a file this program wrote.
inline constexpr std::size_t MaxCachedFaces = 64;
inline constexpr std::size_t MaxCachedGlyphs = 8192;  // all faces together
inline constexpr int MaxCachedGlyphSide = 1024;

// The renderer's identity: Version, the files holding the code at each address in Code
// (the renderer and FreeType) as they are now, and FREETYPE_PROPERTIES.
std::string GlyphRenderer(std::initializer_list<const void*> Code, const std::string& Version);

// Where the glyphs are kept: beside the font answers; empty when there is no cache folder.
std::string GlyphCachePath();

// The entries in File rendered by Renderer whose font files are unchanged; nothing
// when the file is missing, of another renderer, cut short or damaged.
std::optional<TGlyphCache> LoadGlyphCache(const std::string& File, const std::string& Renderer);

// Writes the cache to File through a temporary file renamed over it. False when it
// could not be written (the program goes on without it).
bool SaveGlyphCache(const std::string& File, const TGlyphCache& Cache);

// A desktop font source of its own, as InstalledFonts() is made: it reads the remembered
// answers and glyphs when made and writes what it added when destroyed.
std::unique_ptr<TFontSource> NewDesktopFontSource();

}  // namespace tk::detail
