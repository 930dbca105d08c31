// The desktop backend over SDL2, on X11 or natively on Wayland. Sections, in order:
// file-local helpers (the display check, SDL modifiers and keys to ours, the cursors we
// draw); construction (which video driver); cursors; the window (its units and scale,
// following the output's scale, caption, hiding); pixels (lending the surface, Present,
// the texture on Wayland, Show); events (waiting, polling, double-click time, keys,
// text, Translate).
#include "backends/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "toolkit/gfx/DragCursor.h"
#include "toolkit/core/Utf8.h"
#include "toolkit/window/WindowSystem.h"
#include "backends/sdl/X11Wait.h"

namespace tk {

namespace {

[[noreturn]] void ThrowSdlError(const std::string& What) {
  throw Exception(What + ": " + SDL_GetError());
}

bool HasEnv(const char* Name) {
  const char* V = std::getenv(Name);
  return V && *V;
}

// When the program started, as near as its own code gets: before main and the other
// constructors of the program (after the dynamic loader).
timespec ProgramStart{};
__attribute__((constructor(101))) void NoteProgramStart() { clock_gettime(CLOCK_MONOTONIC, &ProgramStart); }

std::string NoDisplayMessage(const std::string& Why) {
  // Said to whoever runs a program built on the library, so it names what to set and
  // the common tool, nothing of this source tree.
  return "No display is available (" + Why +
         "): set DISPLAY to an X server or WAYLAND_DISPLAY to a Wayland compositor (as a desktop session "
         "does), or run the program under a virtual X display: xvfb-run -a PROGRAM [ARGUMENTS]";
}

TShiftState ModifiersOf(Uint16 Mod) {
  std::uint8_t Bits = 0;
  if (Mod & KMOD_SHIFT) Bits |= ssShift;
  if (Mod & KMOD_CTRL) Bits |= ssCtrl;
  if (Mod & KMOD_ALT) Bits |= ssAlt;
  return TShiftState::FromBits(Bits);
}

// SDL key codes to the virtual keys the controls know; 0 for keys nobody handles.
std::uint16_t VirtualKeyOf(SDL_Keycode Key) {
  if (Key >= SDLK_a && Key <= SDLK_z) return static_cast<std::uint16_t>('A' + (Key - SDLK_a));
  if (Key >= SDLK_0 && Key <= SDLK_9) return static_cast<std::uint16_t>('0' + (Key - SDLK_0));
  switch (Key) {
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_F4: return VK_F4;
    case SDLK_F10: return VK_F10;
    case SDLK_APPLICATION:
    case SDLK_MENU: return VK_APPS;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    default: return 0;
  }
}


// The picture Factor times larger, each of its pixels a block (a desktop that scales
// cursors itself gets 1).
SDL_Cursor* CreateDragCursor(int Factor) {
  constexpr int Side = 32;
  const int Size = Side * Factor;
  SDL_Surface* Image = SDL_CreateRGBSurfaceWithFormat(0, Size, Size, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!Image) return nullptr;
  SDL_FillRect(Image, nullptr, 0x00000000);
  for (int Y = 0; Y < Size && Y / Factor < static_cast<int>(DragCursorPicture.size()); ++Y) {
    auto* Row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(Image->pixels) + Y * Image->pitch);
    const char* Line = DragCursorPicture[static_cast<std::size_t>(Y / Factor)];
    for (int X = 0; X < Size && Line[X / Factor] != '\0'; ++X) {
      if (Line[X / Factor] == 'X') Row[X] = 0xFF000000;
      if (Line[X / Factor] == '.') Row[X] = 0xFFFFFFFF;
    }
  }
  SDL_Cursor* Cursor = SDL_CreateColorCursor(Image, 0, 0);
  SDL_FreeSurface(Image);
  return Cursor;
}

// The shape for a cursor identifier; null for one without a shape of its own, or when
// the display refuses it.
SDL_Cursor* MakeCursor(TCursor Cursor, int Factor) {
  constexpr std::array<std::pair<TCursor, SDL_SystemCursor>, 8> System = {{
      {crArrow, SDL_SYSTEM_CURSOR_ARROW},
      {crIBeam, SDL_SYSTEM_CURSOR_IBEAM},
      {crSizeNESW, SDL_SYSTEM_CURSOR_SIZENESW},
      {crSizeNS, SDL_SYSTEM_CURSOR_SIZENS},
      {crSizeNWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
      {crSizeWE, SDL_SYSTEM_CURSOR_SIZEWE},
      {crNoDrop, SDL_SYSTEM_CURSOR_NO},
      {crDefault, SDL_SYSTEM_CURSOR_ARROW},
  }};
  if (Cursor == crDrag) return CreateDragCursor(Factor);
  for (const auto& [Id, Shape] : System) {
    if (Id == Cursor) return SDL_CreateSystemCursor(Shape);
  }
  return nullptr;
}

}  // namespace

TSdlBackend::TSdlBackend() {
  // A form on the desktop should not keep the screen saver away, and closing our one
  // window is a request the form answers, not an order to quit.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Fingers are ours to read (a long press, a second finger), not a mouse SDL makes of
  // them; nor is a mouse made into touch.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  Clock = [] { return static_cast<std::uint32_t>(SDL_GetTicks()); };
  // SDL falls back to drivers that show nothing (offscreen, dummy) or take over the
  // console; a user who did not ask for one of those by SDL_VIDEODRIVER wants a window
  // on a desktop, and otherwise should hear that there is none.
  const char* Requested = std::getenv("SDL_VIDEODRIVER");
  const bool Chosen = Requested && *Requested;
  const bool Desktop = HasEnv("DISPLAY") || HasEnv("WAYLAND_DISPLAY");
  if (!Chosen && !Desktop) throw Exception(NoDisplayMessage("DISPLAY is not set"));
  // A Wayland session is reached natively (SDL 2 itself would take X11 first, through
  // the compositor's X server, at one scale for every output); should that fail, X11
  // when there is a display. In a plain X session, trying Wayland only prints
  // complaints.
  bool Started = false;
  if (!Chosen && HasEnv("WAYLAND_DISPLAY")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    Started = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (!Started) {
      FWaylandFailure = SDL_GetError();
      if (FWaylandFailure.empty()) FWaylandFailure = "SDL gave no reason";
      SDL_Quit();
      if (!HasEnv("DISPLAY")) throw Exception(NoDisplayMessage("Wayland: " + FWaylandFailure));
    }
  }
  if (!Started) {
    if (!Chosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw Exception(NoDisplayMessage(SDL_GetError()));
  }
  const std::string Driver = VideoDriver();
  if (!Chosen && Driver != "x11" && Driver != "wayland") {
    SDL_Quit();
    throw Exception(NoDisplayMessage("cannot reach the desktop session; SDL found only \"" + Driver + "\""));
  }
  FScale.SetUnitsLogical(Driver == "wayland");
  // On X11 the window's pixels live in memory shared with the X server (no GL texture:
  // on a display without a GPU that would load a shader compiler and its threads, some
  // 200 ms and 90 MB before the first frame). SDL 2's Wayland driver has no such
  // memory of its own: its window pixels are a texture of a renderer, so there the
  // setting stays SDL's. SDL_FRAMEBUFFER_ACCELERATION in the environment still wins.
  if (Driver != "wayland") SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  const char* Report = std::getenv("TK_REPORT_FIRST_FRAME");
  FReportFirstFrame = Report && std::strcmp(Report, "1") == 0;
}

TSdlBackend::~TSdlBackend() {
  for (auto& [Id, Cursor] : FCursors) SDL_FreeCursor(Cursor);
  if (FTexture) SDL_DestroyTexture(FTexture);
  if (FRenderer) SDL_DestroyRenderer(FRenderer);
  // The window's pixels go with it; the surface keeps its picture in its own.
  if (FLentTo && FLentTo->Pixels() == FLentPixels) FLentTo->Unborrow();
  if (FWindow) SDL_DestroyWindow(FWindow);
  SDL_Quit();
}

// Each shape is made the first time it is shown: a system shape costs a search of the
// cursor theme and a round trip to the display, and most are never asked for.
SDL_Cursor* TSdlBackend::CursorFor(TCursor Cursor) {
  SDL_Cursor* C = nullptr;
  const auto Made = std::find_if(FCursors.begin(), FCursors.end(),
                                 [Cursor](const auto& Entry) { return Entry.first == Cursor; });
  if (Made != FCursors.end()) {
    C = Made->second;
  } else {
    // X11's cursors are in device pixels; SDL's Wayland ones are scaled by the output.
    const int Factor = FScale.UnitsAreLogical() ? 1 : std::max(1, static_cast<int>(std::lround(Scale())));
    C = MakeCursor(Cursor, Factor);
    FCursors.emplace_back(Cursor, C);
  }
  return C != nullptr || Cursor == crArrow ? C : CursorFor(crArrow);
}

void TSdlBackend::ShowCursor(TCursor Cursor) {
  SDL_Cursor* C = CursorFor(Cursor);
  // An identifier without a cursor of its own (or one the display refused) keeps
  // the display's default rather than leaving the previous shape up.
  if (!C) C = SDL_GetDefaultCursor();
  if (C && C != FShownCursor) {
    SDL_SetCursor(C);
    FShownCursor = C;
  }
}

void TSdlBackend::ShowMainWindow(const std::string& Caption, int ClientWidth, int ClientHeight,
                                 TPoint ScreenOrigin) {
  // The window is in its own units (device pixels on X11, the desktop's logical units
  // on Wayland); the form's size is in logical pixels.
  ClientWidth = std::max(ClampToInt(FScale.UnitsOf(ClientWidth)), 1);
  ClientHeight = std::max(ClampToInt(FScale.UnitsOf(ClientHeight)), 1);
  if (FWindow) {
    SDL_SetWindowTitle(FWindow, Caption.c_str());
    SDL_SetWindowSize(FWindow, ClientWidth, ClientHeight);
    SDL_SetWindowPosition(FWindow, ScreenOrigin.X, ScreenOrigin.Y);
    SDL_ShowWindow(FWindow);
    return;
  }
  // Xcursor sizes X11's cursors by XCURSOR_SIZE, which knows nothing of our scale: the
  // theme's usual 24 pixels times the scale, unless the user chose a size. (SDL's
  // Wayland cursors multiply that size by the output's scale themselves.) Set before
  // the first cursor is made, which is what Xcursor reads it for.
  if (!FScale.UnitsAreLogical() && Scale() != 1 && !HasEnv("XCURSOR_SIZE")) {
    const std::string Size = std::to_string(static_cast<int>(std::lround(24 * Scale())));
    setenv("XCURSOR_SIZE", Size.c_str(), 1);
  }
  // The form's frame is sizeable, with minimise and maximise boxes. On Wayland the
  // window's buffer has as many pixels as its output's scale asks for.
  Uint32 Flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (FScale.UnitsAreLogical()) Flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  FWindow = SDL_CreateWindow(Caption.c_str(), ScreenOrigin.X, ScreenOrigin.Y, ClientWidth, ClientHeight, Flags);
  if (!FWindow) ThrowSdlError("Cannot open the window");
  // Area the window gains when it grows shows the form's colour until it is painted.
  SetX11Background(FWindow, 240, 240, 240);
  FWindowStale = true;
  FModifiers = ModifiersOf(static_cast<Uint16>(SDL_GetModState()));
  SDL_StartTextInput();
  SDL_RaiseWindow(FWindow);
  // The window system has not fitted its surface to the window yet: a scale taken now
  // is drawn from the first frame.
  FollowPixelRatio();
}

void TSdlBackend::FollowPixelRatio() {
  if (!FWindow) return;
  int Units = 0, Height = 0, Pixels = 0;
  SDL_GetWindowSize(FWindow, &Units, &Height);
  SDL_GetWindowSizeInPixels(FWindow, &Pixels, &Height);
  if (!FScale.TakePixelRatio(Units, Pixels)) return;
  FWindowStale = true;
  if (TWindowSystem* WS = CurrentWindowSystem()) WS->SetScale(Scale());
}

std::string TSdlBackend::VideoDriver() const {
  const char* Name = SDL_GetCurrentVideoDriver();
  return Name ? Name : "";
}

double TSdlBackend::DesktopScale() const {
  if (FScale.UnitsAreLogical()) return 1;
  const double Dpi = X11ResourceDpi();
  if (!(Dpi > 0)) return 1;
  return std::clamp(Dpi / 96, 1.0, 4.0);
}

void TSdlBackend::SetCaption(const std::string& Caption) {
  if (FWindow) SDL_SetWindowTitle(FWindow, Caption.c_str());
}

void TSdlBackend::HideMainWindow() {
  if (FWindow) SDL_HideWindow(FWindow);
}

bool TSdlBackend::LendPixels(TSurface& Surface, int Width, int Height) {
  // A Wayland window's own pixels are at the desktop's units, not its scale: the
  // picture goes through a texture instead.
  if (!FWindow || FScale.UnitsAreLogical()) return false;
  const bool Stale = FWindowStale;
  FWindowStale = false;
  // After a size change this frees the pixels lent before; the surface gets the new
  // ones (or its own) before anything draws again.
  SDL_Surface* Window = SDL_GetWindowSurface(FWindow);
  // The surface's pixels are 0x00RRGGBB in packed rows: what a 24-bit X visual's
  // shared image holds.
  const bool Fits = Window && Width > 0 && Height > 0 && Window->w == Width &&
                    Window->h == Height && Window->format->format == SDL_PIXELFORMAT_RGB888 &&
                    Window->pitch == Width * static_cast<int>(sizeof(std::uint32_t));
  if (!Fits) {
    FLentTo = nullptr;
    FLentPixels = nullptr;
    FCopyTarget = nullptr;
    return false;
  }
  auto* Pixels = static_cast<std::uint32_t*>(Window->pixels);
  if (!Stale && FLentTo == &Surface && FLentPixels == Pixels && Surface.Pixels() == Pixels) return true;
  Surface.Borrow(Pixels, Width, Height);
  FLentTo = &Surface;
  FLentPixels = Pixels;
  return true;
}

void TSdlBackend::ReclaimPixels(TSurface& Surface) {
  if (FLentTo != &Surface) return;
  if (Surface.Pixels() == FLentPixels) Surface.Unborrow();
  FLentTo = nullptr;
  FLentPixels = nullptr;
}

void TSdlBackend::Present(const TSurface& Surface, const std::vector<TRect>& Changed) {
  if (!FWindow || Surface.Width() <= 0 || Surface.Height() <= 0) return;
  if (FScale.UnitsAreLogical()) {
    PresentThroughTexture(Surface, Changed);
    return;
  }
  std::vector<TRect> Shown;
  if (Surface.Pixels() == FLentPixels) {
    for (const TRect& R : Changed) {
      const TRect Part = R.Intersect(Surface.BoundsRect());
      if (!Part.IsEmpty()) Shown.push_back(Part);
    }
  } else {
    CopyToWindow(Surface, Changed, Shown);
  }
  Show(Shown);
}

void TSdlBackend::PresentThroughTexture(const TSurface& Surface, const std::vector<TRect>& Changed) {
  if (!FRenderer) {
    // Without vsync: a window the compositor does not show gets no frame callbacks,
    // and a present must never wait for one.
    FRenderer = SDL_CreateRenderer(FWindow, -1, 0);
    if (!FRenderer) ThrowSdlError("Cannot draw into the window");
  }
  std::vector<TRect> Upload = Changed;
  TPoint Size{Surface.Width(), Surface.Height()};
  // A texture holds at most what the renderer allows (8192 a side on some GPUs); a
  // larger surface shows its top-left part that size, as a window beyond the surface's
  // own cap shows the capped part.
  SDL_RendererInfo Info{};
  if (SDL_GetRendererInfo(FRenderer, &Info) == 0) {
    if (Info.max_texture_width > 0) Size.X = std::min(Size.X, Info.max_texture_width);
    if (Info.max_texture_height > 0) Size.Y = std::min(Size.Y, Info.max_texture_height);
  }
  if (!FTexture || FTextureSize != Size || FTextureOf != TPoint{Surface.Width(), Surface.Height()}) {
    if (FTexture) SDL_DestroyTexture(FTexture);
    FTexture = SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, Size.X, Size.Y);
    if (!FTexture) ThrowSdlError("Cannot draw into the window");
    FTextureSize = Size;
    FTextureOf = {Surface.Width(), Surface.Height()};
    Upload = {Surface.BoundsRect()};
  }
  for (const TRect& R : Upload) {
    const TRect Part = R.Intersect(Surface.BoundsRect()).Intersect({0, 0, Size.X, Size.Y});
    if (Part.IsEmpty()) continue;
    const SDL_Rect Area{Part.Left, Part.Top, Part.Width(), Part.Height()};
    SDL_UpdateTexture(FTexture, &Area, Surface.Row(Part.Top) + Part.Left,
                      Surface.Width() * static_cast<int>(sizeof(std::uint32_t)));
  }
  ShowTexture();
}

void TSdlBackend::ShowTexture() {
  if (!FRenderer || !FTexture) return;
  // The whole picture over all of the window's pixels: one to one at the output's
  // scale, stretched at a scale the user fixed otherwise (a texture cut to the
  // renderer's limit covers its share of them).
  int Width = 0, Height = 0;
  if (SDL_GetRendererOutputSize(FRenderer, &Width, &Height) != 0 || FTextureOf.X <= 0 || FTextureOf.Y <= 0) return;
  const SDL_Rect Target{0, 0,
                        static_cast<int>(static_cast<std::int64_t>(Width) * FTextureSize.X / FTextureOf.X),
                        static_cast<int>(static_cast<std::int64_t>(Height) * FTextureSize.Y / FTextureOf.Y)};
  SDL_SetRenderDrawColor(FRenderer, 240, 240, 240, 255);
  SDL_RenderClear(FRenderer);
  SDL_RenderCopy(FRenderer, FTexture, nullptr, &Target);
  SDL_RenderPresent(FRenderer);
  ReportFirstFrame();
}

void TSdlBackend::CopyToWindow(const TSurface& Surface, const std::vector<TRect>& Changed,
                               std::vector<TRect>& Shown) {
  FWindowStale = false;
  SDL_Surface* Window = SDL_GetWindowSurface(FWindow);
  if (!Window) return;
  const TRect Target{0, 0, Window->w, Window->h};
  // A new window picture, or a picture of another size, takes everything once; what
  // the surface does not cover shows the form's colour.
  std::vector<TRect> Upload = Changed;
  const TPoint Size{Surface.Width(), Surface.Height()};
  if (Window != FCopyTarget || FCopiedSize != Size) {
    SDL_FillRect(Window, nullptr, SDL_MapRGB(Window->format, 240, 240, 240));
    Upload = {Surface.BoundsRect()};
    Shown.push_back(Target);
    FCopyTarget = Window;
    FCopiedSize = Size;
  }
  auto* Pixels = static_cast<std::uint8_t*>(Window->pixels);
  const int Bytes = Window->format->BytesPerPixel;
  for (const TRect& R : Upload) {
    const TRect Part = R.Intersect(Surface.BoundsRect()).Intersect(Target);
    if (Part.IsEmpty()) continue;
    SDL_ConvertPixels(Part.Width(), Part.Height(), SDL_PIXELFORMAT_RGB888, Surface.Row(Part.Top) + Part.Left,
                      Surface.Width() * static_cast<int>(sizeof(std::uint32_t)), Window->format->format,
                      Pixels + static_cast<std::ptrdiff_t>(Part.Top) * Window->pitch + Part.Left * Bytes,
                      Window->pitch);
    Shown.push_back(Part);
  }
}

void TSdlBackend::Show(const std::vector<TRect>& Rects) {
  if (Rects.empty()) return;
  std::vector<SDL_Rect> Out;
  Out.reserve(Rects.size());
  for (const TRect& R : Rects) Out.push_back({R.Left, R.Top, R.Width(), R.Height()});
  // Fails harmlessly while the window's pixels wait to be fetched again after a size
  // change; the repaint that follows shows everything.
  if (SDL_UpdateWindowSurfaceRects(FWindow, Out.data(), static_cast<int>(Out.size())) != 0) return;
  ReportFirstFrame();
}

void TSdlBackend::ReportFirstFrame() {
  if (FReportFirstFrame) {
    // The time since the program started, for a person; and the monotonic clock's
    // reading, for a tool that read the same clock just before starting us, whose
    // difference includes exec and dynamic loading too. SDL has synced with the
    // display server by now.
    FReportFirstFrame = false;
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    const std::int64_t Ns = (static_cast<std::int64_t>(Now.tv_sec) - ProgramStart.tv_sec) * 1000000000 +
                            (Now.tv_nsec - ProgramStart.tv_nsec);
    std::fprintf(stderr, "first frame: %.1f ms after the program started (monotonic clock %lld.%09ld s)\n",
                 static_cast<double>(Ns) / 1e6, static_cast<long long>(Now.tv_sec), Now.tv_nsec);
  }
}

bool TSdlBackend::WaitEvent(TInputEvent& Event) {
  while (FPending.empty()) {
    SDL_Event E;
    TickGestures();
    if (!FPending.empty()) break;
    if (SDL_PollEvent(&E) != 0) {
      Translate(E);
    } else if (const std::optional<std::uint32_t> Due = FGestures.Deadline()) {
      // A finger held still: wake when it becomes a long press, or at the next event.
      const std::uint32_t Left = *Due - Clock();
      const int Wait = Left > TTouchGestures::LongPressTime ? 0 : static_cast<int>(Left);
      if (SDL_WaitEventTimeout(&E, Wait) != 0) Translate(E);
    } else {
      bool Woken = false;
      if (!WaitForX11Input(FWindow, FWaitSource, &Woken)) {
        if (FWaitSource) {
          // No display connection to wait on beside the source's: both are looked at
          // in turn, a short wait each (only while a screen reader is there).
          if (SDL_WaitEventTimeout(&E, WaitSourceSlice) != 0) Translate(E);
          Woken = ServeWaitSource(*FWaitSource, 0);
        } else {
          if (SDL_WaitEvent(&E) == 0) return false;
          Translate(E);
        }
      }
      if (Woken) {
        TInputEvent Wake;
        Wake.Kind = TInputEvent::TKind::Wake;
        FPending.push_back(Wake);
      }
    }
  }
  Event = FPending.front();
  FPending.pop_front();
  return true;
}

bool TSdlBackend::PollEvent(TInputEvent& Event) {
  SDL_Event E;
  TickGestures();
  while (FPending.empty() && SDL_PollEvent(&E) != 0) Translate(E);
  if (FPending.empty()) return false;
  Event = FPending.front();
  FPending.pop_front();
  return true;
}

std::uint32_t TSdlBackend::DoubleClickTime() const {
  // SDL's setting where the user gave one (X itself keeps none that SDL reads).
  if (const char* Hint = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME)) {
    char* End = nullptr;
    const unsigned long Ms = std::strtoul(Hint, &End, 10);
    if (End != Hint && Ms > 0 && Ms <= 10000) return static_cast<std::uint32_t>(Ms);
  }
  return DefaultDoubleClickTime;
}

void TSdlBackend::PushKey(TInputEvent::TKind Kind, const SDL_Event& E) {
  FModifiers = ModifiersOf(E.key.keysym.mod);
  const std::uint16_t Key = VirtualKeyOf(E.key.keysym.sym);
  if (Key == 0) return;
  TInputEvent Out;
  Out.Kind = Kind;
  Out.Key = Key;
  Out.Modifiers = FModifiers;
  Out.Time = E.key.timestamp;
  FPending.push_back(Out);
}

void TSdlBackend::PushText(const char* Utf8, std::uint32_t Time) {
  // The input method's text may hold several characters, and need not be well formed:
  // a malformed byte arrives as U+FFFD rather than stalling or being dropped unseen.
  const std::string_view Text(Utf8);
  for (std::size_t Pos = 0; Pos < Text.size();) {
    const TUtf8Char C = Utf8Decode(Text, Pos);
    Pos += C.Length;
    TInputEvent Out;
    Out.Kind = TInputEvent::TKind::Char;
    Out.Char = C.CodePoint;
    Out.Modifiers = FModifiers;
    Out.Time = Time;
    FPending.push_back(Out);
  }
}

std::uint32_t TSdlBackend::WindowId() const { return FWindow ? SDL_GetWindowID(FWindow) : 0; }

void TSdlBackend::TakeGestures() {
  for (TInputEvent& Out : FGestureOut) {
    Out.Modifiers = FModifiers;
    FPending.push_back(Out);
  }
  FGestureOut.clear();
}

void TSdlBackend::TickGestures() {
  if (!FGestures.Deadline()) return;
  FGestures.Tick(Clock(), FGestureOut);
  TakeGestures();
}

void TSdlBackend::PushFinger(const SDL_Event& E) {
  // Only fingers on our window; the touch device's own coordinates are fractions of
  // the window's size.
  if (!FWindow || E.tfinger.windowID != SDL_GetWindowID(FWindow)) return;
  int W = 0, H = 0;
  SDL_GetWindowSize(FWindow, &W, &H);
  const auto Pixel = [this](float Fraction, int Size) {
    const double V = std::floor(static_cast<double>(Fraction) * Size);
    return ClampToInt(FScale.DeviceOf(static_cast<std::int64_t>(std::clamp(V, -1e6, 1e6))));
  };
  const int X = Pixel(E.tfinger.x, W), Y = Pixel(E.tfinger.y, H);
  // Fingers of two devices are two fingers.
  const std::int64_t Id = static_cast<std::int64_t>(E.tfinger.fingerId) * 31 + E.tfinger.touchId;
  // On the clock the long press is timed on, which the event's own stamp need not be.
  const std::uint32_t Time = Clock();
  switch (E.type) {
    case SDL_FINGERDOWN: FGestures.Down(Id, X, Y, Time, FGestureOut); break;
    case SDL_FINGERMOTION: FGestures.Move(Id, X, Y, Time, FGestureOut); break;
    case SDL_FINGERUP: FGestures.Up(Id, X, Y, Time, FGestureOut); break;
    default: break;
  }
  TakeGestures();
}

void TSdlBackend::Translate(const SDL_Event& E) {
  TInputEvent Out;
  Out.Modifiers = FModifiers;
  Out.Time = E.common.timestamp;
  // What SDL made of a finger, should it make one regardless: the finger itself comes
  // as its own events.
  if ((E.type == SDL_MOUSEMOTION && E.motion.which == SDL_TOUCH_MOUSEID) ||
      ((E.type == SDL_MOUSEBUTTONDOWN || E.type == SDL_MOUSEBUTTONUP) && E.button.which == SDL_TOUCH_MOUSEID))
    return;
  switch (E.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      PushFinger(E);
      return;
    case SDL_MOUSEMOTION:
      Out.Kind = TInputEvent::TKind::MouseMove;
      Out.X = ClampToInt(FScale.DeviceOf(E.motion.x));
      Out.Y = ClampToInt(FScale.DeviceOf(E.motion.y));
      FPending.push_back(Out);
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      switch (E.button.button) {
        case SDL_BUTTON_LEFT: Out.Button = TMouseButton::mbLeft; break;
        case SDL_BUTTON_RIGHT: Out.Button = TMouseButton::mbRight; break;
        case SDL_BUTTON_MIDDLE: Out.Button = TMouseButton::mbMiddle; break;
        default: return;
      }
      Out.Kind = E.type == SDL_MOUSEBUTTONDOWN ? TInputEvent::TKind::MouseDown : TInputEvent::TKind::MouseUp;
      Out.X = ClampToInt(FScale.DeviceOf(E.button.x));
      Out.Y = ClampToInt(FScale.DeviceOf(E.button.y));
      FPending.push_back(Out);
      return;
    case SDL_KEYDOWN:
      PushKey(TInputEvent::TKind::KeyDown, E);
      return;
    case SDL_KEYUP:
      PushKey(TInputEvent::TKind::KeyUp, E);
      return;
    case SDL_TEXTINPUT:
      PushText(E.text.text, E.text.timestamp);
      return;
    case SDL_QUIT:  // the terminal's interrupt or a polite kill
      Out.Kind = TInputEvent::TKind::CloseRequest;
      FPending.push_back(Out);
      return;
    case SDL_WINDOWEVENT:
      switch (E.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          Out.Kind = TInputEvent::TKind::CloseRequest;
          FPending.push_back(Out);
          return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          Out.Kind = TInputEvent::TKind::FocusLost;
          FPending.push_back(Out);
          return;
        case SDL_WINDOWEVENT_MOVED:
          Out.Kind = TInputEvent::TKind::WindowMoved;
          Out.X = E.window.data1;
          Out.Y = E.window.data2;
          FPending.push_back(Out);
          return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          FWindowStale = true;
          // On Wayland also what a new output's scale says: the same size in units
          // with another number of pixels.
          FollowPixelRatio();
          Out.Kind = TInputEvent::TKind::Resize;
          // The logical pixels the window holds whole.
          Out.X = ClampToInt(FScale.LogicalOf(E.window.data1));
          Out.Y = ClampToInt(FScale.LogicalOf(E.window.data2));
          FPending.push_back(Out);
          return;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          FollowPixelRatio();
          return;
        case SDL_WINDOWEVENT_EXPOSED:
          // The window's pixels hold the whole picture: show them again as they are.
          if (FScale.UnitsAreLogical()) {
            ShowTexture();
          } else {
            SDL_UpdateWindowSurface(FWindow);
          }
          return;
        default:
          return;
      }
    default:
      return;
  }
}

}  // namespace tk
