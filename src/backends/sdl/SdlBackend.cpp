#include "SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "DragCursor.h"
#include "X11Wait.h"

namespace tk {

namespace {

[[noreturn]] void ThrowSdlError(const std::string& What) {
  throw Exception(What + ": " + SDL_GetError());
}

bool HasEnv(const char* Name) {
  const char* V = std::getenv(Name);
  return V && *V;
}

std::string NoDisplayMessage(const std::string& Why) {
  return "No display is available (" + Why +
         "): run the program in a desktop session, or under a virtual display: "
         "xvfb-run -a ./scripts/demo";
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
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    default: return 0;
  }
}

// Decodes one UTF-8 sequence at P (NUL-terminated); advances P. A malformed byte
// yields U+FFFD and moves on by one, so hostile input method text cannot stall us.
std::uint32_t NextCodePoint(const unsigned char*& P) {
  const unsigned char Lead = *P++;
  if (Lead < 0x80) return Lead;
  int More = 0;
  std::uint32_t Cp = 0;
  std::uint32_t Min = 0;
  if ((Lead & 0xE0) == 0xC0) {
    More = 1, Cp = Lead & 0x1F, Min = 0x80;
  } else if ((Lead & 0xF0) == 0xE0) {
    More = 2, Cp = Lead & 0x0F, Min = 0x800;
  } else if ((Lead & 0xF8) == 0xF0) {
    More = 3, Cp = Lead & 0x07, Min = 0x10000;
  } else {
    return 0xFFFD;
  }
  for (int I = 0; I < More; ++I) {
    if ((P[I] & 0xC0) != 0x80) return 0xFFFD;
  }
  for (int I = 0; I < More; ++I) Cp = (Cp << 6) | (P[I] & 0x3F);
  P += More;
  if (Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) return 0xFFFD;
  return Cp;
}

SDL_Cursor* CreateDragCursor() {
  constexpr int Size = 32;
  SDL_Surface* Image = SDL_CreateRGBSurfaceWithFormat(0, Size, Size, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!Image) return nullptr;
  SDL_FillRect(Image, nullptr, 0x00000000);
  for (int Y = 0; Y < static_cast<int>(DragCursorPicture.size()); ++Y) {
    auto* Row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(Image->pixels) + Y * Image->pitch);
    const char* Line = DragCursorPicture[static_cast<std::size_t>(Y)];
    for (int X = 0; Line[X] != '\0' && X < Size; ++X) {
      if (Line[X] == 'X') Row[X] = 0xFF000000;
      if (Line[X] == '.') Row[X] = 0xFFFFFFFF;
    }
  }
  SDL_Cursor* Cursor = SDL_CreateColorCursor(Image, 0, 0);
  SDL_FreeSurface(Image);
  return Cursor;
}

}  // namespace

TSdlBackend::TSdlBackend() {
  // A form on the desktop should not keep the screen saver away, and closing our one
  // window is a request the form answers, not an order to quit.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // SDL falls back to drivers that show nothing (offscreen, dummy) or take over the
  // console; a user who did not ask for one of those by SDL_VIDEODRIVER wants a window
  // on a desktop, and otherwise should hear that there is none.
  const char* Requested = std::getenv("SDL_VIDEODRIVER");
  const bool Chosen = Requested && *Requested;
  const bool Desktop = HasEnv("DISPLAY") || HasEnv("WAYLAND_DISPLAY");
  if (!Chosen && !Desktop) throw Exception(NoDisplayMessage("DISPLAY is not set"));
  // In a plain X session, trying Wayland first only prints complaints.
  if (!Chosen && !HasEnv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) throw Exception(NoDisplayMessage(SDL_GetError()));
  const std::string Driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!Chosen && Driver != "x11" && Driver != "wayland") {
    SDL_Quit();
    throw Exception(NoDisplayMessage("cannot reach the desktop session; SDL found only \"" + Driver + "\""));
  }
  CreateCursors();
  const char* Report = std::getenv("TK_REPORT_FIRST_FRAME");
  FReportFirstFrame = Report && std::strcmp(Report, "1") == 0;
}

TSdlBackend::~TSdlBackend() {
  for (auto& [Id, Cursor] : FCursors) SDL_FreeCursor(Cursor);
  if (FTexture) SDL_DestroyTexture(FTexture);
  if (FRenderer) SDL_DestroyRenderer(FRenderer);
  if (FWindow) SDL_DestroyWindow(FWindow);
  SDL_Quit();
}

void TSdlBackend::CreateCursors() {
  const std::array<std::pair<TCursor, SDL_SystemCursor>, 8> System = {{
      {crArrow, SDL_SYSTEM_CURSOR_ARROW},
      {crIBeam, SDL_SYSTEM_CURSOR_IBEAM},
      {crSizeNESW, SDL_SYSTEM_CURSOR_SIZENESW},
      {crSizeNS, SDL_SYSTEM_CURSOR_SIZENS},
      {crSizeNWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
      {crSizeWE, SDL_SYSTEM_CURSOR_SIZEWE},
      {crNoDrop, SDL_SYSTEM_CURSOR_NO},
      {crDefault, SDL_SYSTEM_CURSOR_ARROW},
  }};
  for (const auto& [Id, Shape] : System) {
    if (SDL_Cursor* C = SDL_CreateSystemCursor(Shape)) FCursors.emplace_back(Id, C);
  }
  if (SDL_Cursor* C = CreateDragCursor()) FCursors.emplace_back(crDrag, C);
  FArrow = CursorFor(crArrow);
}

SDL_Cursor* TSdlBackend::CursorFor(TCursor Cursor) const {
  for (const auto& [Id, C] : FCursors) {
    if (Id == Cursor) return C;
  }
  return FArrow;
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
  ClientWidth = std::max(ClientWidth, 1);
  ClientHeight = std::max(ClientHeight, 1);
  if (FWindow) {
    SDL_SetWindowTitle(FWindow, Caption.c_str());
    SDL_SetWindowSize(FWindow, ClientWidth, ClientHeight);
    SDL_SetWindowPosition(FWindow, ScreenOrigin.X, ScreenOrigin.Y);
    SDL_ShowWindow(FWindow);
    PresentTexture();
    return;
  }
  FWindow = SDL_CreateWindow(Caption.c_str(), ScreenOrigin.X, ScreenOrigin.Y, ClientWidth,
                             ClientHeight, SDL_WINDOW_SHOWN);
  if (!FWindow) ThrowSdlError("Cannot open the window");
  // The picture is small and only changed rectangles travel, so the software renderer
  // costs little and works where there is no GL at all (virtual or remote displays).
  // Left to itself, SDL would put even the software renderer's window surface on a GL
  // texture, which on a display without a GPU loads a shader compiler and its threads:
  // some 200 ms and 90 MB more before the first frame, and six threads, for nothing.
  // SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the environment still win.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  FRenderer = SDL_CreateRenderer(FWindow, -1, 0);
  if (!FRenderer) FRenderer = SDL_CreateRenderer(FWindow, -1, SDL_RENDERER_SOFTWARE);
  if (!FRenderer) ThrowSdlError("Cannot draw into the window");
  FModifiers = ModifiersOf(static_cast<Uint16>(SDL_GetModState()));
  SDL_StartTextInput();
  SDL_RaiseWindow(FWindow);
}

void TSdlBackend::SetCaption(const std::string& Caption) {
  if (FWindow) SDL_SetWindowTitle(FWindow, Caption.c_str());
}

void TSdlBackend::HideMainWindow() {
  if (FWindow) SDL_HideWindow(FWindow);
}

void TSdlBackend::EnsureTexture(int Width, int Height) {
  if (FTexture && FTextureWidth == Width && FTextureHeight == Height) return;
  if (FTexture) SDL_DestroyTexture(FTexture);
  FTexture = SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               Width, Height);
  if (!FTexture) ThrowSdlError("Cannot create the window's picture");
  FTextureWidth = Width;
  FTextureHeight = Height;
}

void TSdlBackend::Present(const TSurface& Surface, const std::vector<TRect>& Changed) {
  if (!FRenderer || Surface.Width() <= 0 || Surface.Height() <= 0) return;
  const bool Fresh = !FTexture || FTextureWidth != Surface.Width() || FTextureHeight != Surface.Height();
  EnsureTexture(Surface.Width(), Surface.Height());
  // A new texture holds nothing yet: it takes the whole surface once.
  std::vector<TRect> Upload = Fresh ? std::vector<TRect>{Surface.BoundsRect()} : Changed;
  bool Any = false;
  for (const TRect& R : Upload) {
    const TRect Part = R.Intersect(Surface.BoundsRect());
    if (Part.IsEmpty()) continue;
    const SDL_Rect Dest{Part.Left, Part.Top, Part.Width(), Part.Height()};
    SDL_UpdateTexture(FTexture, &Dest, Surface.Row(Part.Top) + Part.Left,
                      Surface.Width() * static_cast<int>(sizeof(std::uint32_t)));
    Any = true;
  }
  if (Any) PresentTexture();
}

void TSdlBackend::PresentTexture() {
  if (!FRenderer || !FTexture) return;
  // Renderers need not keep the back buffer between frames, so every frame copies the
  // whole texture; only the uploads above are partial.
  SDL_SetRenderDrawColor(FRenderer, 240, 240, 240, 255);
  SDL_RenderClear(FRenderer);
  const SDL_Rect Dest{0, 0, FTextureWidth, FTextureHeight};
  SDL_RenderCopy(FRenderer, FTexture, nullptr, &Dest);
  SDL_RenderPresent(FRenderer);
  if (FReportFirstFrame) {
    // The monotonic clock, not a duration: whoever started us read the same clock just
    // before, so the difference is the whole start-up, exec and dynamic loading included.
    // The software renderer has synced with the display server by now.
    FReportFirstFrame = false;
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    std::fprintf(stderr, "first frame: monotonic clock %lld.%09ld s\n",
                 static_cast<long long>(Now.tv_sec), Now.tv_nsec);
  }
}

bool TSdlBackend::WaitEvent(TInputEvent& Event) {
  while (FPending.empty()) {
    SDL_Event E;
    if (SDL_PollEvent(&E) != 0) {
      Translate(E);
    } else if (!WaitForX11Input(FWindow)) {
      if (SDL_WaitEvent(&E) == 0) return false;
      Translate(E);
    }
  }
  Event = FPending.front();
  FPending.pop_front();
  return true;
}

bool TSdlBackend::PollEvent(TInputEvent& Event) {
  SDL_Event E;
  while (FPending.empty() && SDL_PollEvent(&E) != 0) Translate(E);
  if (FPending.empty()) return false;
  Event = FPending.front();
  FPending.pop_front();
  return true;
}

void TSdlBackend::PushKey(TInputEvent::TKind Kind, const SDL_Event& E) {
  FModifiers = ModifiersOf(E.key.keysym.mod);
  const std::uint16_t Key = VirtualKeyOf(E.key.keysym.sym);
  if (Key == 0) return;
  TInputEvent Out;
  Out.Kind = Kind;
  Out.Key = Key;
  Out.Modifiers = FModifiers;
  FPending.push_back(Out);
}

void TSdlBackend::PushText(const char* Utf8) {
  const auto* P = reinterpret_cast<const unsigned char*>(Utf8);
  while (*P != 0) {
    TInputEvent Out;
    Out.Kind = TInputEvent::TKind::Char;
    Out.Char = NextCodePoint(P);
    Out.Modifiers = FModifiers;
    FPending.push_back(Out);
  }
}

void TSdlBackend::Translate(const SDL_Event& E) {
  TInputEvent Out;
  Out.Modifiers = FModifiers;
  switch (E.type) {
    case SDL_MOUSEMOTION:
      Out.Kind = TInputEvent::TKind::MouseMove;
      Out.X = E.motion.x;
      Out.Y = E.motion.y;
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
      Out.X = E.button.x;
      Out.Y = E.button.y;
      FPending.push_back(Out);
      return;
    case SDL_KEYDOWN:
      PushKey(TInputEvent::TKind::KeyDown, E);
      return;
    case SDL_KEYUP:
      PushKey(TInputEvent::TKind::KeyUp, E);
      return;
    case SDL_TEXTINPUT:
      PushText(E.text.text);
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
        case SDL_WINDOWEVENT_EXPOSED:
          PresentTexture();
          return;
        default:
          return;
      }
    default:
      return;
  }
}

}  // namespace tk
