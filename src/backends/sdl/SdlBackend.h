// The desktop backend: one real window (SDL2) that shows the screen surface and feeds
// the user's mouse, keyboard, focus, size and close-box input to the window system.
// The surface draws straight into the window's own pixels where their format allows,
// so a frame is shown without a copy; otherwise the changed parts are copied there.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "backends/sdl/WindowScale.h"
#include "toolkit/window/Backend.h"
#include "toolkit/window/TouchGestures.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Cursor;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace tk {

class TSdlBackend : public TBackend {
 public:
  // Connects to the display. Throws Exception with a one-line explanation when there
  // is none (no desktop session and no virtual display). Unless SDL_VIDEODRIVER names
  // drivers, a Wayland session (WAYLAND_DISPLAY) is reached natively, and through X11
  // when that fails and DISPLAY is set too; otherwise X11.
  TSdlBackend();
  ~TSdlBackend() override;
  TSdlBackend(const TSdlBackend&) = delete;
  TSdlBackend& operator=(const TSdlBackend&) = delete;

  void ShowMainWindow(const std::string& Caption, int ClientWidth, int ClientHeight,
                      TPoint ScreenOrigin) override;
  // Device pixels per logical pixel, 1 to 4: the window system draws at that scale.
  double Scale() const override { return FScale.Scale(); }
  // The user's scale, kept whatever the desktop says. Set before the application
  // takes the backend. On Wayland a scale other than the output's is shown stretched
  // to the window's pixels.
  void SetScale(double S) { FScale.Fix(S); }
  // The desktop's scale: on X11 DesktopScale(); on Wayland the window's pixels over its
  // size, followed whenever the window comes to an output of another scale.
  void FollowDesktopScale() { FScale.Follow(DesktopScale()); }
  // What the desktop says before a window exists: the X resources' Xft.dpi over 96
  // when set (held to 1..4), else 1. (Wayland says it only through a window.)
  double DesktopScale() const;
  // "wayland" or "x11" (or the driver SDL_VIDEODRIVER asked for).
  std::string VideoDriver() const;
  // Why Wayland could not be used when the backend fell back to X11; empty otherwise.
  const std::string& WaylandFailure() const { return FWaylandFailure; }
  void SetCaption(const std::string& Caption) override;
  void HideMainWindow() override;
  // Sleeps until input the window system cares about arrives: on the X display
  // connection where there is one, else in SDL_WaitEvent.
  bool WaitEvent(TInputEvent& Event) override;
  bool PollEvent(TInputEvent& Event) override;
  void Present(const TSurface& Surface, const std::vector<TRect>& Changed) override;
  bool LendPixels(TSurface& Surface, int Width, int Height) override;
  void ReclaimPixels(TSurface& Surface) override;
  void ShowCursor(TCursor Cursor) override;
  std::uint32_t DoubleClickTime() const override;
  // Descriptors served in every wait (the accessibility bus), in the X connection's
  // poll; without an X connection, in turns with SDL's wait.
  bool SetWaitSource(TWaitSource* Source) override {
    FWaitSource = Source;
    return true;
  }

  // The window's SDL identifier (0 before it is shown): what input for it carries.
  std::uint32_t WindowId() const;

  // Milliseconds, as SDL stamps its events; the gestures read it to tell a long press.
  // Tests put a clock of their own here.
  std::function<std::uint32_t()> Clock;

 private:
  // Turns one SDL event into zero or more input events at the back of FPending.
  void Translate(const SDL_Event& E);
  void PushKey(TInputEvent::TKind Kind, const SDL_Event& E);
  void PushText(const char* Utf8, std::uint32_t Time);
  // A finger on the window, made into the mouse's gestures.
  void PushFinger(const SDL_Event& E);
  // Posts what the gestures made of the fingers.
  void TakeGestures();
  // Lets the gestures see the time: a long press comes due with no event.
  void TickGestures();
  // Copies the changed parts of a surface that has pixels of its own into the window's.
  void CopyToWindow(const TSurface& Surface, const std::vector<TRect>& Changed,
                    std::vector<TRect>& Shown);
  void Show(const std::vector<TRect>& Rects);
  // Wayland: SDL 2 keeps a window's own pixels at the desktop's units, so the picture
  // goes into a texture of the surface's size, drawn over all of the window's pixels.
  void PresentThroughTexture(const TSurface& Surface, const std::vector<TRect>& Changed);
  void ShowTexture();
  void ReportFirstFrame();
  // A Wayland window's pixels over its size, taken as the scale when following it; the
  // window system redraws at a new one.
  void FollowPixelRatio();
  SDL_Cursor* CursorFor(TCursor Cursor);

  SDL_Window* FWindow = nullptr;
  SDL_Renderer* FRenderer = nullptr;
  SDL_Texture* FTexture = nullptr;
  // The texture's size, and the size of the surface it shows (larger when the
  // renderer's limit cut it).
  TPoint FTextureSize;
  TPoint FTextureOf;
  // The surface drawing into the window's pixels, and those pixels. SDL frees them the
  // next time the window's surface is asked for after a size change, so they are
  // handed over again (or taken back) at once when that happens.
  TSurface* FLentTo = nullptr;
  const std::uint32_t* FLentPixels = nullptr;
  // The window's size changed: its pixels are to be fetched again.
  bool FWindowStale = true;
  // Where the copy path last put a whole picture, and that picture's size.
  const SDL_Surface* FCopyTarget = nullptr;
  TPoint FCopiedSize;
  // Shift/Ctrl/Alt as of the last key event taken from SDL's queue; mouse events carry
  // no modifiers of their own, and SDL's live state may already be ahead of them.
  TShiftState FModifiers;
  std::deque<TInputEvent> FPending;
  TTouchGestures FGestures;
  std::vector<TInputEvent> FGestureOut;
  // The shapes made so far; null where the display refused one or the identifier has
  // no shape of its own (the arrow stands in).
  std::vector<std::pair<TCursor, SDL_Cursor*>> FCursors;
  SDL_Cursor* FShownCursor = nullptr;
  // Set by TK_REPORT_FIRST_FRAME=1: the first frame shown writes to stderr how many
  // milliseconds after the program started it came, and the monotonic clock then.
  bool FReportFirstFrame = false;
  TWindowScale FScale;
  std::string FWaylandFailure;
  TWaitSource* FWaitSource = nullptr;
  static constexpr int WaitSourceSlice = 20;  // ms
};

}  // namespace tk
