// The desktop's font source: faces found by fontconfig and rasterised by FreeType,
// hinted as the desktop hints. A static owner frees the library and faces at exit.
//
// Faces start from the remembered glyphs (GlyphCache.h) where their files are
// unchanged: FreeType is started, and a face opened, only when a glyph or a character
// is missing from them.
//
// Sections, in order: TFontFile (a face's file read through our own stream);
// HintsItself; TFreeTypeFace (rendering one glyph, or answering it from the remembered
// ones); TFreeTypeFonts (fontconfig matching, FreeType and the face cache);
// InstalledFonts.
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_MODULE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "toolkit/core/Object.h"
#include "toolkit/gfx/FontMatchCache.h"
#include "toolkit/gfx/GlyphCache.h"
#include "toolkit/gfx/TextRenderer.h"

#ifdef TK_FREETYPE_LINKED_IN
// FreeType built into the program (TK_STATIC_TEXT_LIBS) can be given its modules one
// by one; a shared FreeType only offers all of them at once.
extern "C" {
extern const FT_Module_Class tt_driver_class;
extern const FT_Module_Class sfnt_module_class;
extern const FT_Module_Class psnames_module_class;
extern const FT_Module_Class ft_smooth_renderer_class;
}
#endif

namespace tk::detail {

namespace {

// Remembered characters and glyphs a run did not use that its file keeps for the next.
constexpr std::size_t MaxUnusedRemembered = 1024;

// Last resort when fontconfig itself finds nothing (e.g. no configuration at all).
constexpr const char* FallbackFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int RoundFixed(FT_Pos V) { return static_cast<int>((V + 32) >> 6); }

// A font file read piece by piece as FreeType asks. FreeType's own file stream maps
// the whole file, and every page it touches then counts against the program, with the
// kernel's fault-around 64 KiB at a time: some 400 KiB for the two faces of the demo
// form. Read instead, the program holds only the tables FreeType keeps (about 90 KiB)
// and a glyph's outline while it is being loaded.
class TFontFile {
 public:
  static std::unique_ptr<TFontFile> Open(const std::string& Path) {
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return nullptr;
    struct stat Info {};
    if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
      ::close(Fd);
      return nullptr;
    }
    return std::unique_ptr<TFontFile>(new TFontFile(Fd, static_cast<unsigned long>(Info.st_size)));
  }
  ~TFontFile() { ::close(FFd); }
  TFontFile(const TFontFile&) = delete;
  TFontFile& operator=(const TFontFile&) = delete;

  FT_Stream Stream() { return &FStream; }

 private:
  TFontFile(int Fd, unsigned long Size) : FFd(Fd) {
    FStream.size = Size;
    FStream.descriptor.value = Fd;
    FStream.read = &Read;
  }

  // FreeType's contract: a count of 0 is a seek, answered 0 when the offset is within
  // the file; otherwise the number of bytes read.
  static unsigned long Read(FT_Stream Stream, unsigned long Offset, unsigned char* Buffer,
                            unsigned long Count) {
    if (Count == 0) return Offset > Stream->size ? 1 : 0;
    const int Fd = static_cast<int>(Stream->descriptor.value);
    unsigned long Done = 0;
    while (Done < Count) {
      const ssize_t Got = ::pread(Fd, Buffer + Done, Count - Done, static_cast<off_t>(Offset + Done));
      if (Got < 0 && errno == EINTR) continue;
      if (Got <= 0) break;
      Done += static_cast<unsigned long>(Got);
    }
    return Done;
  }

  int FFd;
  FT_StreamRec FStream{};
};

// Whether the few modules the program starts FreeType with render this face as the
// full set would: a TrueType face that carries its own hinting program. FreeType gives
// a TrueType face with no font program, no control-value program and no instructions
// to the autohinter instead, and every other format to drivers of the full set.
bool HintsItself(FT_Face Face) {
  const char* Format = FT_Get_Font_Format(Face);
  if (Format == nullptr || std::strcmp(Format, "TrueType") != 0) return false;
  FT_ULong FontProgram = 0, ControlProgram = 0;
  if (FT_Load_Sfnt_Table(Face, TTAG_fpgm, 0, nullptr, &FontProgram) != 0) FontProgram = 0;
  if (FT_Load_Sfnt_Table(Face, TTAG_prep, 0, nullptr, &ControlProgram) != 0) ControlProgram = 0;
  const auto* Profile = static_cast<const TT_MaxProfile*>(FT_Get_Sfnt_Table(Face, FT_SFNT_MAXP));
  return FontProgram > 0 || ControlProgram > 0 || (Profile != nullptr && Profile->maxSizeOfInstructions > 0);
}

class TFreeTypeFonts;

// The design values of an opened face.
TFaceDesign DesignOf(FT_Face Face) {
  TFaceDesign D;
  D.UnitsPerEm = Face->units_per_EM;
  D.Ascender = Face->ascender;
  D.Descender = Face->descender;
  D.UnderlinePosition = Face->underline_position;
  D.UnderlineThickness = Face->underline_thickness;
  const auto* Os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2));
  D.StrikeoutPosition = Os2 != nullptr ? Os2->yStrikeoutPosition : 0;
  D.Bold = (Face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  D.Italic = (Face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  return D;
}

// One face: its remembered characters and glyphs first, FreeType for the rest. The
// FreeType face is opened on the first character or glyph not remembered.
class TFreeTypeFace : public TFontFace {
 public:
  TFreeTypeFace(TFreeTypeFonts& AOwner, TCachedFace ARecord, std::unique_ptr<TFontFile> AData, FT_Face AFace)
      : FOwner(AOwner), FRecord(std::move(ARecord)), FData(std::move(AData)), FFace(AFace) {}
  ~TFreeTypeFace() override {
    if (FFace != nullptr) FT_Done_Face(FFace);
  }
  TFreeTypeFace(const TFreeTypeFace&) = delete;
  TFreeTypeFace& operator=(const TFreeTypeFace&) = delete;

  bool Is(const std::string& File, int Index) const { return FRecord.File == File && FRecord.Index == Index; }
  // What to remember of this face: what this run used, then, while Budget lasts, what
  // was remembered and not used this time. A run that used many glyphs (a long text
  // typed) so leaves them for one start, not for every start after it.
  TCachedFace Remembered(std::size_t& Budget) const {
    TCachedFace Out;
    Out.File = FRecord.File;
    Out.Index = FRecord.Index;
    Out.Identity = FRecord.Identity;
    Out.Design = FRecord.Design;
    for (const bool Used : {true, false}) {
      for (const auto& [CodePoint, Index] : FRecord.Chars)
        if (FUsedChars.contains(CodePoint) == Used && (Used || Budget > 0)) {
          Out.Chars.emplace(CodePoint, Index);
          if (!Used) --Budget;
        }
      for (const auto& [Key, G] : FRecord.Glyphs)
        if (FUsedGlyphs.contains(Key) == Used && (Used || Budget > 0)) {
          Out.Glyphs.emplace(Key, G);
          if (!Used) --Budget;
        }
    }
    return Out;
  }
  std::size_t Unused() const {
    return FRecord.Chars.size() + FRecord.Glyphs.size() - FUsedChars.size() - FUsedGlyphs.size();
  }
  const TFaceDesign& Design() const override { return FRecord.Design; }

  std::uint32_t GlyphIndex(char32_t CodePoint) override {
    if (const auto Known = FRecord.Chars.find(CodePoint); Known != FRecord.Chars.end()) {
      FUsedChars.insert(CodePoint);
      return Known->second;
    }
    if (!Opened()) return 0;
    const std::uint32_t Index = FT_Get_Char_Index(FFace, CodePoint);
    if (FRecord.Chars.size() < MaxCachedGlyphs) {
      FRecord.Chars.emplace(CodePoint, Index);
      FUsedChars.insert(CodePoint);
      Changed();
    }
    return Index;
  }

  TGlyphImage RenderGlyph(std::uint32_t Index, int PixelSize, unsigned Synthesis) override {
    return *SharedGlyph(Index, PixelSize, Synthesis);
  }

  // The remembered image itself, not a copy: the text engine keeps what this returns,
  // and the record keeps it for the file written at the end.
  std::shared_ptr<const TGlyphImage> SharedGlyph(std::uint32_t Index, int PixelSize, unsigned Synthesis) override {
    // Only what the file's format can hold back exactly is looked up and remembered.
    const bool Keyed = PixelSize > 0 && PixelSize <= 0xFFFFFF && Synthesis <= 0xFF;
    const std::uint64_t Key = TCachedFace::GlyphKey(Index, PixelSize, Synthesis);
    if (Keyed)
      if (const auto Known = FRecord.Glyphs.find(Key); Known != FRecord.Glyphs.end() && Known->second) {
        FUsedGlyphs.insert(Key);
        return Known->second;
      }
    if (!Opened()) return std::make_shared<const TGlyphImage>();
    auto G = std::make_shared<const TGlyphImage>(Render(Index, PixelSize, Synthesis));
    if (Keyed && G->Width <= MaxCachedGlyphSide &&
        G->Height <= MaxCachedGlyphSide && G->Left > -MaxCachedGlyphSide && G->Left < MaxCachedGlyphSide &&
        G->Top > -MaxCachedGlyphSide && G->Top < MaxCachedGlyphSide && G->Advance > -MaxCachedGlyphSide &&
        G->Advance < MaxCachedGlyphSide && MayRemember()) {
      FRecord.Glyphs.insert_or_assign(Key, G);
      FUsedGlyphs.insert(Key);
      Changed();
    }
    return G;
  }

 private:
  bool Opened();
  bool MayRemember() const;
  void Changed();

  TGlyphImage Render(std::uint32_t Index, int PixelSize, unsigned Synthesis) {
    TGlyphImage G;
    if (FCurrentSize != PixelSize) {
      if (FT_Set_Pixel_Sizes(FFace, 0, static_cast<FT_UInt>(PixelSize)) != 0)
        throw Exception("Cannot scale font " + FRecord.File + " to " + std::to_string(PixelSize) + " pixels");
      FCurrentSize = PixelSize;
    }
    FT_GlyphSlot Slot = FFace->glyph;
    if (FT_Load_Glyph(FFace, Index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
      if ((Synthesis & gsBold) != 0) FT_GlyphSlot_Embolden(Slot);
      if ((Synthesis & gsOblique) != 0) FT_GlyphSlot_Oblique(Slot);
      G.Advance = RoundFixed(Slot->advance.x);
      if (FT_Render_Glyph(Slot, FT_RENDER_MODE_NORMAL) == 0) CopyBitmap(Slot, G);
    }
    return G;
  }

 private:
  static void CopyBitmap(FT_GlyphSlot Slot, TGlyphImage& G) {
    const FT_Bitmap& B = Slot->bitmap;
    G.Left = Slot->bitmap_left;
    G.Top = Slot->bitmap_top;
    G.Width = static_cast<int>(B.width);
    G.Height = static_cast<int>(B.rows);
    G.Coverage.assign(static_cast<std::size_t>(G.Width) * static_cast<std::size_t>(G.Height), 0);
    if (B.buffer == nullptr) return;
    const std::ptrdiff_t Pitch = B.pitch;
    // A negative pitch stores rows bottom-up.
    const unsigned char* First = Pitch >= 0 ? B.buffer : B.buffer - Pitch * (G.Height - 1);
    for (int Y = 0; Y < G.Height; ++Y) {
      const unsigned char* Src = First + Pitch * Y;
      std::uint8_t* Dst = G.Coverage.data() + static_cast<std::size_t>(Y) * static_cast<std::size_t>(G.Width);
      for (int X = 0; X < G.Width; ++X) {
        if (B.pixel_mode == FT_PIXEL_MODE_MONO) {
          Dst[X] = (Src[X >> 3] & (0x80 >> (X & 7))) != 0 ? 255 : 0;
        } else if (B.pixel_mode == FT_PIXEL_MODE_GRAY) {
          Dst[X] = B.num_grays == 256 ? Src[X]
                                      : static_cast<std::uint8_t>(Src[X] * 255 / std::max(1, B.num_grays - 1));
        }
      }
    }
  }

  TFreeTypeFonts& FOwner;
  TCachedFace FRecord;
  std::unordered_set<char32_t> FUsedChars;        // of FRecord's, asked for this run
  std::unordered_set<std::uint64_t> FUsedGlyphs;  // of FRecord's, drawn this run
  std::unique_ptr<TFontFile> FData;  // read by FFace until it is done
  FT_Face FFace = nullptr;           // opened when first needed
  bool FOpenFailed = false;
  int FCurrentSize = 0;
};

class TFreeTypeFonts : public TFontSource {
 public:
  explicit TFreeTypeFonts(bool ProcessWide) : FProcessWide(ProcessWide) {
    // fontconfig's configuration is loaded only when a request has no remembered
    // answer (FontMatchCache.h says when one is trusted).
    FCachePath = FontMatchCachePath();
    FEnvironment = FontEnvironment(FcGetVersion());
    if (!FCachePath.empty())
      if (std::optional<TFontMatches> Remembered = LoadFontMatches(FCachePath, FEnvironment))
        FRemembered = std::move(*Remembered);
    FGlyphPath = GlyphCachePath();
    if (!FGlyphPath.empty()) {
      FRenderer = GlyphRenderer({reinterpret_cast<const void*>(&FT_Get_Char_Index),
                                 reinterpret_cast<const void*>(&InstalledFonts)},
                                "freetype " + std::to_string(FREETYPE_MAJOR) + "." + std::to_string(FREETYPE_MINOR) +
                                    "." + std::to_string(FREETYPE_PATCH));
      if (std::optional<TGlyphCache> Glyphs = LoadGlyphCache(FGlyphPath, FRenderer)) {
        FCachedFaces = std::move(Glyphs->Faces);
        for (const TCachedFace& F : FCachedFaces) FCachedGlyphs += F.Glyphs.size();
      }
    }
  }

  ~TFreeTypeFonts() override {
    SaveGlyphs();
    FFaces.clear();
    if (FLibrary != nullptr) FT_Done_Library(FLibrary);
    if (FConfig != nullptr) {
      FcConfigDestroy(FConfig);
      // fontconfig's own state is the process's: only the last source may end it.
      if (FProcessWide) FcFini();
    }
  }

  TFreeTypeFonts(const TFreeTypeFonts&) = delete;
  TFreeTypeFonts& operator=(const TFreeTypeFonts&) = delete;

  TFontFace* Match(const std::string& Family, std::uint8_t Style) override {
    std::lock_guard Guard(FLock);
    if (const TFontMatch* R = FRemembered.Find(Family, Style))
      if (TFontFace* F = Open(R->File, R->Index)) return F;
    const std::optional<TFontMatch> Answer = AskFontconfig(Family, Style);
    if (!Answer) return nullptr;
    TFontFace* F = Open(Answer->File, Answer->Index);
    if (F != nullptr) Remember(*Answer);
    return F;
  }

  TFontFace* Fallback() override {
    std::lock_guard Guard(FLock);
    return Open(FallbackFile, 0);
  }

 private:
  std::optional<TFontMatch> AskFontconfig(const std::string& Family, std::uint8_t Style) {
    if (FConfig == nullptr) FConfig = FcInitLoadConfigAndFonts();
    if (FConfig == nullptr) return std::nullopt;
    FcPattern* P = FcPatternCreate();
    if (P == nullptr) return std::nullopt;
    FcPatternAddString(P, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
    FcPatternAddInteger(P, FC_WEIGHT, (Style & fsBold) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(P, FC_SLANT, (Style & fsItalic) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(P, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(FConfig, P, FcMatchPattern);
    FcDefaultSubstitute(P);
    FcResult Result = FcResultNoMatch;
    FcPattern* M = FcFontMatch(FConfig, P, &Result);
    FcPatternDestroy(P);
    if (M == nullptr) return std::nullopt;
    std::optional<TFontMatch> Answer;
    FcChar8* File = nullptr;
    int Index = 0;
    if (FcPatternGetString(M, FC_FILE, 0, &File) == FcResultMatch && File != nullptr) {
      if (FcPatternGetInteger(M, FC_INDEX, 0, &Index) != FcResultMatch) Index = 0;
      Answer = TFontMatch{Family, Style, reinterpret_cast<const char*>(File), Index};
    }
    FcPatternDestroy(M);
    return Answer;
  }

  // Adds an answer fontconfig gave to the remembered ones and writes them out with
  // what they depend on, as fontconfig sees it now.
  void Remember(const TFontMatch& Answer) {
    if (FCachePath.empty() || FConfig == nullptr) return;
    FRemembered.Environment = FEnvironment;
    std::erase_if(FRemembered.Matches,
                  [&](const TFontMatch& M) { return M.Family == Answer.Family && M.Style == Answer.Style; });
    FRemembered.Matches.push_back(Answer);
    std::vector<std::string> Paths;
    const auto Add = [&Paths](std::string Path) {
      if (!Path.empty() && std::find(Paths.begin(), Paths.end(), Path) == Paths.end()) Paths.push_back(std::move(Path));
    };
    const auto AddList = [&Add](FcStrList* List) {
      if (List == nullptr) return;
      while (const FcChar8* S = FcStrListNext(List)) Add(reinterpret_cast<const char*>(S));
      FcStrListDone(List);
    };
    // Configuration files and folders read, and the folders holding them: a file put
    // beside the others changes its folder.
    AddList(FcConfigGetConfigFiles(FConfig));
    for (std::size_t I = 0, N = Paths.size(); I < N; ++I)
      if (const std::size_t Slash = Paths[I].rfind('/'); Slash != std::string::npos && Slash > 0)
        Add(Paths[I].substr(0, Slash));
    AddList(FcConfigGetConfigDirs(FConfig));
    AddList(FcConfigGetFontDirs(FConfig));
    AddList(FcConfigGetCacheDirs(FConfig));
    for (std::string& P : UserFontPlaces()) Add(std::move(P));
    for (const TFontMatch& M : FRemembered.Matches) Add(M.File);
    FRemembered.Inputs.clear();
    for (const std::string& P : Paths) FRemembered.Inputs.push_back(StatFontInput(P));
    SaveFontMatches(FCachePath, FRemembered);
  }

  // FreeType, started when the first face is opened.
  void RequireLibrary() {
    if (!FStarted) {
      FStarted = true;
      StartFreeType();
    }
    if (FLibrary == nullptr) throw EFontError("Text rendering is unavailable: FreeType failed to start");
  }

  // FreeType with what the desktop's TrueType faces need: their driver, the tables
  // under it, glyph names for faces without a Unicode map, the anti-aliasing renderer.
  // Starting it with every module (FT_Init_FreeType) initialises a dozen drivers and
  // hinters that nothing uses and keeps most of the library resident. A face these few
  // cannot render as the full set would brings the full set in (AddAllModules).
  void StartFreeType() {
    if (FT_New_Library(&FMemory, &FLibrary) != 0) {
      FLibrary = nullptr;
      return;
    }
#ifdef TK_FREETYPE_LINKED_IN
    bool Added = true;
    for (const FT_Module_Class* Module :
         {&tt_driver_class, &sfnt_module_class, &psnames_module_class, &ft_smooth_renderer_class})
      Added = Added && FT_Add_Module(FLibrary, Module) == 0;
    if (Added) {
      FT_Set_Default_Properties(FLibrary);  // FREETYPE_PROPERTIES, as FT_Init_FreeType reads it
      return;
    }
#endif
    AddAllModules();
  }

  void AddAllModules() {
    if (FAllModules) return;
    // Modules already present stay; the environment's properties reach the new ones.
    FT_Add_Default_Modules(FLibrary);
    FT_Set_Default_Properties(FLibrary);
    FAllModules = true;
  }

  FT_Face OpenFace(const std::string& File, int Index, std::unique_ptr<TFontFile>& Data) {
    Data = TFontFile::Open(File);
    if (!Data) return nullptr;
    FT_Open_Args Args{};
    Args.flags = FT_OPEN_STREAM;
    Args.stream = Data->Stream();
    FT_Face Face = nullptr;
    if (FT_Open_Face(FLibrary, &Args, Index, &Face) != 0) return nullptr;
    return Face;
  }

  TFontFace* Open(const std::string& File, int Index) {
    for (auto& F : FFaces)
      if (F->Is(File, Index)) return F.get();
    for (auto It = FCachedFaces.begin(); It != FCachedFaces.end(); ++It)
      if (It->File == File && It->Index == Index) {
        // Only faces that opened and scaled before are remembered.
        FFaces.push_back(std::make_unique<TFreeTypeFace>(*this, std::move(*It), nullptr, nullptr));
        FCachedFaces.erase(It);
        return FFaces.back().get();
      }
    TCachedFace Record;
    Record.File = File;
    Record.Index = Index;
    Record.Identity = StatFontInput(File);
    std::unique_ptr<TFontFile> Data;
    FT_Face Face = OpenFreeTypeFace(File, Index, Data);
    if (Face == nullptr) return nullptr;
    Record.Design = DesignOf(Face);
    FGlyphsChanged = true;
    FFaces.push_back(std::make_unique<TFreeTypeFace>(*this, std::move(Record), std::move(Data), Face));
    return FFaces.back().get();
  }

  // The FreeType face of File, set up as the program always has: nullptr when it
  // cannot be opened or scaled.
  FT_Face OpenFreeTypeFace(const std::string& File, int Index, std::unique_ptr<TFontFile>& Data) {
    RequireLibrary();
    FT_Face Face = OpenFace(File, Index, Data);
    if (!FAllModules && (Face == nullptr || !HintsItself(Face))) {
      // Opened again once the full set is in, so that the face is set up by the
      // driver and with the hinter it would have had from the start.
      if (Face != nullptr) FT_Done_Face(Face);
      AddAllModules();
      Face = OpenFace(File, Index, Data);
    }
    if (Face == nullptr) return nullptr;
    // Bitmap-only faces cannot be scaled to the requested heights.
    if (!FT_IS_SCALABLE(Face)) {
      FT_Done_Face(Face);
      return nullptr;
    }
    return Face;
  }

  // Writes the remembered glyphs when this run added any: the faces in use and those
  // remembered but not used this time.
  void SaveGlyphs() noexcept {
    if (FGlyphPath.empty()) return;
    try {
      std::size_t Unused = 0;
      for (const auto& F : FFaces) Unused += F->Unused();
      for (const TCachedFace& F : FCachedFaces) Unused += F.Chars.size() + F.Glyphs.size();
      // Written when this run rendered something new, or to forget what it did not use
      // once that is more than a start should read.
      if (!FGlyphsChanged && Unused <= MaxUnusedRemembered) return;
      std::size_t Budget = MaxUnusedRemembered;
      TGlyphCache Cache;
      Cache.Renderer = FRenderer;
      for (const auto& F : FFaces)
        if (Cache.Faces.size() < MaxCachedFaces) Cache.Faces.push_back(F->Remembered(Budget));
      for (TCachedFace& F : FCachedFaces)
        if (Cache.Faces.size() < MaxCachedFaces && F.Chars.size() + F.Glyphs.size() <= Budget) {
          Budget -= F.Chars.size() + F.Glyphs.size();
          Cache.Faces.push_back(std::move(F));
        }
      SaveGlyphCache(FGlyphPath, Cache);
    } catch (...) {
      // Without the file the next start renders its glyphs again; nothing is lost.
    }
  }

  friend class TFreeTypeFace;

  // FreeType's allocations go to the C heap, as with FT_Init_FreeType.
  static void* Allocate(FT_Memory, long Size) { return std::malloc(static_cast<std::size_t>(Size)); }
  static void Free(FT_Memory, void* Block) { std::free(Block); }
  static void* Reallocate(FT_Memory, long, long NewSize, void* Block) {
    return std::realloc(Block, static_cast<std::size_t>(NewSize));
  }

  std::mutex FLock;
  FT_MemoryRec_ FMemory{nullptr, &Allocate, &Free, &Reallocate};
  FT_Library FLibrary = nullptr;
  bool FAllModules = false;
  FcConfig* FConfig = nullptr;  // loaded on the first request without an answer
  std::string FCachePath;
  std::string FEnvironment;
  TFontMatches FRemembered;
  std::vector<std::unique_ptr<TFreeTypeFace>> FFaces;
  bool FProcessWide;
  bool FStarted = false;
  std::string FGlyphPath;
  std::string FRenderer;
  std::vector<TCachedFace> FCachedFaces;  // remembered, not opened yet
  std::size_t FCachedGlyphs = 0;          // remembered glyphs of every face
  bool FGlyphsChanged = false;
};

// The FreeType face for what is not remembered. Should the file have changed since its
// glyphs were rendered, the remembered ones are dropped: from here on the face draws
// what its file now holds.
bool TFreeTypeFace::Opened() {
  if (FFace != nullptr) return true;
  if (FOpenFailed) return false;
  std::lock_guard Guard(FOwner.FLock);
  FFace = FOwner.OpenFreeTypeFace(FRecord.File, FRecord.Index, FData);
  if (FFace == nullptr) {
    FOpenFailed = true;
    return false;
  }
  if (const TFontInput Now = StatFontInput(FRecord.File); Now != FRecord.Identity) {
    FOwner.FCachedGlyphs -= std::min(FOwner.FCachedGlyphs, FRecord.Glyphs.size());
    FRecord.Identity = Now;
    FRecord.Chars.clear();
    FRecord.Glyphs.clear();
    FUsedChars.clear();
    FUsedGlyphs.clear();
    FOwner.FGlyphsChanged = true;
  }
  return true;
}

bool TFreeTypeFace::MayRemember() const { return FOwner.FCachedGlyphs < MaxCachedGlyphs; }

void TFreeTypeFace::Changed() {
  FOwner.FGlyphsChanged = true;
  ++FOwner.FCachedGlyphs;
}

}  // namespace

std::unique_ptr<TFontSource> NewDesktopFontSource() { return std::make_unique<TFreeTypeFonts>(false); }

TFontSource& InstalledFonts() {
  static TFreeTypeFonts Fonts(true);
  return Fonts;
}

}  // namespace tk::detail
