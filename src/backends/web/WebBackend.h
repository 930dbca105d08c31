// The browser backend: the form's client area is a <canvas> on the page. The browser
// owns the event loop, so nothing here blocks: the page's event handlers queue input
// and schedule one pump, which lets the application dispatch everything queued and
// paint once; the changed rectangles go to the canvas.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/window/Backend.h"
#include "toolkit/window/TouchGestures.h"

namespace tk {

class TWebAccess;

class TWebBackend : public TBackend {
 public:
  TWebBackend();
  ~TWebBackend() override;
  TWebBackend(const TWebBackend&) = delete;
  TWebBackend& operator=(const TWebBackend&) = delete;

  void ShowMainWindow(const std::string& Caption, int ClientWidth, int ClientHeight,
                      TPoint ScreenOrigin) override;
  void SetCaption(const std::string& Caption) override;
  // The program has ended: the page says so and stops listening.
  void HideMainWindow() override;
  // Never waits: there is nothing more until the page's next event, so this is the
  // same as PollEvent, and a Run of the application returns once the queue is empty.
  bool WaitEvent(TInputEvent& Event) override { return PollEvent(Event); }
  bool PollEvent(TInputEvent& Event) override;
  void Present(const TSurface& Surface, const std::vector<TRect>& Changed) override;
  void ShowCursor(TCursor Cursor) override;

  // Puts a message where the page shows the program's state.
  static void ShowFailure(const std::string& Message);

  // Input from the page, and its pump: the application takes the queue and paints.
  // A move that follows a move still waiting takes its place: only where the pointer
  // is now matters to a drag, and a fast pen or finger sends many a frame. The first
  // move after a press is kept, as a drag that begins without one starts there; a
  // press or release is never dropped.
  void Post(const TInputEvent& Event);
  void Pump();

  // Fingers on the canvas (a finger's id, surface coordinates, the page's clock in
  // milliseconds), made into the mouse's gestures and queued.
  enum class TFinger : std::uint8_t { Down, Move, Up, Cancel };
  void PostFinger(TFinger Kind, std::int64_t Id, int X, int Y, std::uint32_t Time);
  // The page's clock moved on: a finger held still may now be a long press.
  void TickFingers(std::uint32_t Time);
  // Milliseconds until TickFingers has something to do, or -1.
  int FingerWait(std::uint32_t Time) const;
  // Surface (device) pixels per CSS pixel, as the page shows the canvas now.
  void SetInputScale(double Scale);
  // The page's devicePixelRatio: the scale the program draws at (held to 1..4), the
  // canvas's backing store that much larger than its CSS size. Followed live: the
  // surface is redrawn at the new scale and the canvas takes the new size at the next
  // frame, the program's state untouched.
  double Scale() const override { return FScale; }
  void SetPixelRatio(double Ratio);
  // Tab past the form's last stop goes on to the page's next element.
  bool FocusLeavesWindow(bool Backward) override;

  // The page's localStorage. Get gives nothing for a missing key; Refused is set when
  // the browser refuses storage (private mode, a full quota), as Set and Remove
  // report with false.
  static std::optional<std::string> StorageGet(const std::string& Key, bool& Refused);
  static bool StorageSet(const std::string& Key, const std::string& Value);
  static bool StorageRemove(const std::string& Key);
  // Whether the page's address holds ?Name (or &Name).
  static bool PageHasOption(const std::string& Name);
  // A named moment on the page's performance timeline (the figures split the start
  // with them); costs one call into the page.
  static void Mark(const char* Name);

  // A screen reader's requests through the page's mirror of the form (WebAccess.h): the
  // default action of the object the page knows by Id, or the focus on it. Queued as
  // the program's next turn; the page schedules the pump.
  void AccessAct(int Id);
  void AccessFocus(int Id);

  // Runs when the page is hidden or left (pagehide), while the program still runs.
  std::function<void()> OnPageHide;

  // Runs once the application has terminated (Quit, the close box), after the page was
  // told; the program frees its application here.
  std::function<void()> OnEnded;

 private:
  void FlushAccess();

  std::deque<TInputEvent> FQueue;
  // The page's mirror of the accessible tree, from the form's showing to the end.
  std::unique_ptr<TWebAccess> FAccess;
  // Whether a button or finger is down as the queue has it: bounds wait for its release.
  bool FHeld = false;
  // Moves queued in a row at the back of the queue since the last press, release or
  // key: the one at the back may be replaced when there are two.
  int FMovesAtBack = 0;
  TTouchGestures FGestures;
  // One changed rectangle as RGBA, for the canvas. Every pixel is written before it is
  // read, so growing it clears nothing (a vector would clear the first frame's 1.4 MB).
  std::unique_ptr<std::uint32_t[]> FUpload;
  std::size_t FUploadCapacity = 0;
  bool FEnded = false;
  // Whether a frame has gone to the canvas: the first one goes before the mirror is
  // built, which waits for the pump after the browser has shown it.
  bool FFramePut = false;
  bool FDragCursorMade = false;
  double FScale = 1;
  double FInputScale = 1;
  std::string FCaption;
  // The canvas's backing store as last opened, in device pixels.
  int FCanvasWidth = 0;
  int FCanvasHeight = 0;
};

}  // namespace tk
