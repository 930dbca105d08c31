#include "backends/web/WebBackend.h"

#include "backends/web/WebAccess.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "toolkit/gfx/DragCursor.h"
#include "toolkit/gfx/Graphics.h"
#include "toolkit/window/Forms.h"
#include "toolkit/window/WindowSystem.h"

// The page's side, in WebCanvas.js.
extern "C" {
void tk_canvas_open(const char* Caption, int Width, int Height);
void tk_canvas_caption(const char* Caption);
void tk_canvas_put(const std::uint32_t* Rgba, int Left, int Top, int Width, int Height);
void tk_canvas_cursor(const char* Css);
void tk_canvas_drag_cursor(const std::uint32_t* Rgba, int Width, int Height);
void tk_canvas_ended();
void tk_page_status(const char* Message);
char* tk_storage_get(const char* Key, int* Status);
int tk_storage_set(const char* Key, const char* Value);
int tk_storage_remove(const char* Key);
int tk_page_has_option(const char* Name);
void tk_page_mark(const char* Name);
void tk_page_pump_after_frame();
void tk_page_on_hide();
void tk_page_focus_leave(int Backward);
}

namespace tk {

namespace {

TWebBackend* Instance = nullptr;

// Input kinds as the page numbers them (WebCanvas.js).
enum TWebInput : int { wiMove, wiDown, wiUp, wiKeyDown, wiKeyUp, wiChar, wiFocusLost, wiPointerCancel };

// The page's key codes are the platform's virtual keys; these are the ones the
// controls know, and 0 drops the rest.
std::uint16_t VirtualKeyOf(int Code) {
  if ((Code >= 'A' && Code <= 'Z') || (Code >= '0' && Code <= '9')) return static_cast<std::uint16_t>(Code);
  switch (Code) {
    case VK_BACK: case VK_TAB: case VK_RETURN: case VK_SHIFT: case VK_CONTROL: case VK_MENU:
    case VK_ESCAPE: case VK_SPACE: case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_DELETE: case VK_F4:
    case VK_APPS: case VK_F10:
      return static_cast<std::uint16_t>(Code);
    default:
      return 0;
  }
}

const char* CssCursor(TCursor Cursor) {
  switch (Cursor) {
    case crIBeam: return "text";
    case crSizeNESW: return "nesw-resize";
    case crSizeNS: return "ns-resize";
    case crSizeNWSE: return "nwse-resize";
    case crSizeWE: return "ew-resize";
    case crNoDrop: return "not-allowed";
    case crDrag: return "drag";  // the page's drawn cursor
    default: return "default";
  }
}

}  // namespace

TWebBackend::TWebBackend() {
  Instance = this;
  SetPixelRatio(emscripten_get_device_pixel_ratio());
  tk_page_on_hide();
}

TWebBackend::~TWebBackend() {
  if (Instance == this) Instance = nullptr;
  // The mirror's model lets go of its window system as it goes; with that gone already
  // there is nothing left to let go of, and the page is ending too.
  if (FAccess && !CurrentWindowSystem()) static_cast<void>(FAccess.release());
}

void TWebBackend::ShowMainWindow(const std::string& Caption, int ClientWidth, int ClientHeight, TPoint) {
  FCaption = Caption;
  // The backing store is in device pixels; the form's size is in logical ones.
  FCanvasWidth = std::max(ClampToInt(ScaleEdge(ClientWidth, FScale)), 1);
  FCanvasHeight = std::max(ClampToInt(ScaleEdge(ClientHeight, FScale)), 1);
  tk_canvas_open(Caption.c_str(), FCanvasWidth, FCanvasHeight);
  // The page cannot tell whether a screen reader is there, so the mirror is always
  // kept; the model makes objects only as far as the mirror asks.
  if (!FAccess)
    if (TWindowSystem* WS = CurrentWindowSystem()) FAccess = std::make_unique<TWebAccess>(*WS);
}

void TWebBackend::SetCaption(const std::string& Caption) {
  FCaption = Caption;
  tk_canvas_caption(Caption.c_str());
}

void TWebBackend::SetPixelRatio(double Ratio) {
  FScale = Ratio >= MinScale && Ratio <= MaxScale ? Ratio : (Ratio > MaxScale ? MaxScale : MinScale);
  if (TWindowSystem* WS = CurrentWindowSystem()) {
    WS->SetScale(FScale);
    WS->SetTargetScale(FInputScale / WS->Scale());
  }
}

void TWebBackend::HideMainWindow() {
  if (FEnded) return;
  FEnded = true;
  FQueue.clear();
  FAccess.reset();
  tk_canvas_ended();
}

bool TWebBackend::PollEvent(TInputEvent& Event) {
  if (FQueue.empty()) return false;
  Event = FQueue.front();
  FQueue.pop_front();
  if (FQueue.empty()) FMovesAtBack = 0;
  return true;
}

void TWebBackend::Post(const TInputEvent& Event) {
  using K = TInputEvent::TKind;
  if (Event.Kind == K::MouseDown) FHeld = true;
  if (Event.Kind == K::MouseUp || Event.Kind == K::PointerCancel || Event.Kind == K::FocusLost) FHeld = false;
  if (Event.Kind != TInputEvent::TKind::MouseMove) {
    FMovesAtBack = 0;
  } else if (FMovesAtBack >= 2 && !FQueue.empty()) {
    FQueue.back() = Event;
    return;
  } else {
    ++FMovesAtBack;
  }
  FQueue.push_back(Event);
}

void TWebBackend::PostFinger(TFinger Kind, std::int64_t Id, int X, int Y, std::uint32_t Time) {
  std::vector<TInputEvent> Out;
  switch (Kind) {
    case TFinger::Down: FGestures.Down(Id, X, Y, Time, Out); break;
    case TFinger::Move: FGestures.Move(Id, X, Y, Time, Out); break;
    case TFinger::Up: FGestures.Up(Id, X, Y, Time, Out); break;
    case TFinger::Cancel: FGestures.Cancel(Id, Time, Out); break;
  }
  for (const TInputEvent& E : Out) Post(E);
}

void TWebBackend::TickFingers(std::uint32_t Time) {
  std::vector<TInputEvent> Out;
  FGestures.Tick(Time, Out);
  for (const TInputEvent& E : Out) Post(E);
}

int TWebBackend::FingerWait(std::uint32_t Time) const {
  const std::optional<std::uint32_t> Due = FGestures.Deadline();
  if (!Due) return -1;
  const std::uint32_t Left = *Due - Time;
  return Left > TTouchGestures::LongPressTime ? 0 : static_cast<int>(Left);
}

void TWebBackend::SetInputScale(double Scale) {
  FInputScale = Scale;
  // The gestures measure in device pixels; finger targets are sized in logical ones.
  FGestures.SetScale(Scale);
  if (TWindowSystem* WS = CurrentWindowSystem()) WS->SetTargetScale(Scale / WS->Scale());
}

bool TWebBackend::FocusLeavesWindow(bool Backward) {
  tk_page_focus_leave(Backward ? 1 : 0);
  return true;
}

void TWebBackend::Present(const TSurface& Surface, const std::vector<TRect>& Changed) {
  // A new scale came with a surface of another size: the canvas follows it (everything
  // was damaged with the change, so the whole picture comes below).
  if (!FEnded && FCanvasWidth != 0 && (Surface.Width() != FCanvasWidth || Surface.Height() != FCanvasHeight)) {
    FCanvasWidth = std::max(Surface.Width(), 1);
    FCanvasHeight = std::max(Surface.Height(), 1);
    tk_canvas_open(FCaption.c_str(), FCanvasWidth, FCanvasHeight);
  }
  bool Put = false;
  for (const TRect& R : Changed) {
    const TRect Part = R.Intersect(Surface.BoundsRect());
    if (Part.IsEmpty()) continue;
    // The canvas takes RGBA bytes; converting here, in compiled code, spares the page a
    // loop over every pixel (the first frame is the whole surface).
    const std::size_t Count = static_cast<std::size_t>(Part.Width()) * static_cast<std::size_t>(Part.Height());
    if (Count > FUploadCapacity) {
      FUpload.reset(new std::uint32_t[Count]);
      FUploadCapacity = Count;
    }
    std::uint32_t* Out = FUpload.get();
    const int Width = Part.Width();
    for (int Y = Part.Top; Y < Part.Bottom; ++Y) {
      const std::uint32_t* In = Surface.Row(Y) + Part.Left;
      for (int X = 0; X < Width; ++X) {
        const std::uint32_t P = In[X];  // 0x00RRGGBB
        *Out++ = 0xFF000000u | ((P & 0xFFu) << 16) | (P & 0xFF00u) | ((P >> 16) & 0xFFu);
      }
    }
    tk_canvas_put(FUpload.get(), Part.Left, Part.Top, Part.Width(), Part.Height());
    Put = true;
  }
  if (Put && !FFramePut) {
    // Nothing of the mirror shows: the first frame reaches the screen without waiting
    // for it, and the page's next pump builds it.
    FFramePut = true;
    tk_page_pump_after_frame();
    return;
  }
  FlushAccess();
}

void TWebBackend::FlushAccess() {
  if (FAccess && !FEnded) FAccess->Flush(FHeld);
}

void TWebBackend::AccessAct(int Id) {
  if (!FAccess || FEnded || !FAccess->Act(Id)) return;
  TInputEvent E;
  E.Kind = TInputEvent::TKind::Wake;
  Post(E);
}

void TWebBackend::AccessFocus(int Id) {
  if (!FAccess || FEnded || !FAccess->Focus(Id)) return;
  TInputEvent E;
  E.Kind = TInputEvent::TKind::Wake;
  Post(E);
}

void TWebBackend::ShowCursor(TCursor Cursor) {
  if (Cursor == crDrag && !FDragCursorMade) {
    // 'X' black, '.' white, else transparent, as RGBA bytes in memory order.
    constexpr int Size = 32;
    std::vector<std::uint32_t> Rgba(Size * Size, 0);
    for (std::size_t Y = 0; Y < DragCursorPicture.size(); ++Y) {
      const char* Line = DragCursorPicture[Y];
      for (std::size_t X = 0; Line[X] != '\0' && X < Size; ++X) {
        if (Line[X] == 'X') Rgba[Y * Size + X] = 0xFF000000u;
        if (Line[X] == '.') Rgba[Y * Size + X] = 0xFFFFFFFFu;
      }
    }
    tk_canvas_drag_cursor(Rgba.data(), Size, Size);
    FDragCursorMade = true;
  }
  tk_canvas_cursor(CssCursor(Cursor));
}

void TWebBackend::ShowFailure(const std::string& Message) { tk_page_status(Message.c_str()); }

std::optional<std::string> TWebBackend::StorageGet(const std::string& Key, bool& Refused) {
  int Status = 2;
  char* Value = tk_storage_get(Key.c_str(), &Status);
  Refused = Status == 2;
  if (!Value) return std::nullopt;
  std::string Out(Value);
  std::free(Value);
  return Out;
}

bool TWebBackend::StorageSet(const std::string& Key, const std::string& Value) {
  return tk_storage_set(Key.c_str(), Value.c_str()) != 0;
}

bool TWebBackend::StorageRemove(const std::string& Key) { return tk_storage_remove(Key.c_str()) != 0; }

bool TWebBackend::PageHasOption(const std::string& Name) { return tk_page_has_option(Name.c_str()) != 0; }

void TWebBackend::Mark(const char* Name) { tk_page_mark(Name); }

void TWebBackend::Pump() {
  if (FEnded || Application == nullptr) return;
  Application->ProcessMessages();
  if (!Application->Terminated()) {
    FlushAccess();
    return;
  }
  HideMainWindow();
  if (OnEnded) OnEnded();
}

}  // namespace tk

// Entry points for the page's event handlers.
extern "C" {

EMSCRIPTEN_KEEPALIVE void tk_web_input(int Kind, int X, int Y, int Button, int Code, int Char, int Modifiers,
                                       int Pointer) {
  using TKind = tk::TInputEvent::TKind;
  if (tk::Instance == nullptr) return;
  tk::TInputEvent E;
  E.X = X;
  E.Y = Y;
  const int Held = Modifiers & (int{tk::ssShift} | int{tk::ssCtrl} | int{tk::ssAlt});
  E.Modifiers = tk::TShiftState::FromBits(static_cast<std::uint8_t>(Held));
  // The page reports a finger's own events to tk_web_touch; here a pen is a mouse.
  E.Pointer = Pointer == 2 ? tk::TPointerKind::pkPen : tk::TPointerKind::pkMouse;
  switch (Kind) {
    case tk::wiMove: E.Kind = TKind::MouseMove; break;
    case tk::wiDown:
    case tk::wiUp:
      E.Kind = Kind == tk::wiDown ? TKind::MouseDown : TKind::MouseUp;
      if (Button < 0 || Button > 2) return;
      E.Button = static_cast<tk::TMouseButton>(Button);
      break;
    case tk::wiKeyDown:
    case tk::wiKeyUp:
      E.Kind = Kind == tk::wiKeyDown ? TKind::KeyDown : TKind::KeyUp;
      E.Key = tk::VirtualKeyOf(Code);
      if (E.Key == 0) return;
      break;
    case tk::wiChar:
      // Surrogates and out-of-range values are no characters.
      if (Char < 0x20 || Char > 0x10FFFF || (Char >= 0xD800 && Char <= 0xDFFF)) return;
      E.Kind = TKind::Char;
      E.Char = static_cast<std::uint32_t>(Char);
      break;
    case tk::wiFocusLost: E.Kind = TKind::FocusLost; break;
    case tk::wiPointerCancel: E.Kind = TKind::PointerCancel; break;
    default: return;
  }
  tk::Instance->Post(E);
}

// A finger: Kind 0 down, 1 move, 2 up, 3 cancelled by the page.
EMSCRIPTEN_KEEPALIVE void tk_web_touch(int Kind, int Id, int X, int Y) {
  using TFinger = tk::TWebBackend::TFinger;
  if (tk::Instance == nullptr || Kind < 0 || Kind > 3) return;
  const auto Time = static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now()));
  tk::Instance->PostFinger(static_cast<TFinger>(Kind), Id, X, Y, Time);
}

// Milliseconds until tk_web_touch_tick is wanted, or -1.
EMSCRIPTEN_KEEPALIVE int tk_web_touch_wait() {
  if (tk::Instance == nullptr) return -1;
  return tk::Instance->FingerWait(static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now())));
}

EMSCRIPTEN_KEEPALIVE void tk_web_touch_tick() {
  if (tk::Instance == nullptr) return;
  tk::Instance->TickFingers(static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now())));
}

// Surface pixels per CSS pixel, in thousandths.
EMSCRIPTEN_KEEPALIVE void tk_web_scale(int Thousandths) {
  if (tk::Instance != nullptr) tk::Instance->SetInputScale(Thousandths / 1000.0);
}

// The page's devicePixelRatio, in thousandths.
EMSCRIPTEN_KEEPALIVE void tk_web_pixel_ratio(int Thousandths) {
  if (tk::Instance != nullptr) tk::Instance->SetPixelRatio(Thousandths / 1000.0);
}

EMSCRIPTEN_KEEPALIVE void tk_web_pagehide() {
  if (tk::Instance != nullptr && tk::Instance->OnPageHide) tk::Instance->OnPageHide();
}

// A whole face the text asked for has arrived (BundledFonts.cpp): what was drawn with
// missing-glyph boxes meanwhile is drawn again.
EMSCRIPTEN_KEEPALIVE void tk_web_face_arrived() {
  if (tk::Instance == nullptr) return;
  if (tk::TWindowSystem* WS = tk::CurrentWindowSystem())
    WS->Invalidate(tk::TRect{0, 0, tk::MaxSurfaceSide, tk::MaxSurfaceSide});
  tk::Instance->Pump();
}

// A screen reader's click on, or focus of, the page's element for object Id.
EMSCRIPTEN_KEEPALIVE void tk_web_access_act(int Id) {
  if (tk::Instance != nullptr) tk::Instance->AccessAct(Id);
}

EMSCRIPTEN_KEEPALIVE void tk_web_access_focus(int Id) {
  if (tk::Instance != nullptr) tk::Instance->AccessFocus(Id);
}

EMSCRIPTEN_KEEPALIVE void tk_web_pump() {
  if (tk::Instance != nullptr) tk::Instance->Pump();
}

}
