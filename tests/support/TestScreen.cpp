/*
 * Turns test gestures into raw input events for the headless backend and reads the painted screen
 * back. Every gesture ends in Post, which stamps the currently held modifiers onto the event,
 * queues it on the backend and, unless auto-processing is off, runs the application's message loop
 * at once. MoveTo converts logical coordinates to device pixels and stores them in FPointer, so
 * Press and Release land wherever the last move left the pointer. Hold changes the stored
 * modifiers and also posts the matching key event, so every later event carries the new state.
 */
#include "TestScreen.h"

#include "Placing.h"

#include <filesystem>
#include <iterator>

#include "toolkit/core/Utf8.h"

namespace tk::test {

TTestScreen::TTestScreen(double Scale) : FBackend(Scale), FApp(std::make_unique<TApplication>(FBackend)) {}

// Releases the application while the backend it was built on is still alive.
TTestScreen::~TTestScreen() { FApp.reset(); }

void TTestScreen::Post(TInputEvent Event) {
  // Whatever modifiers the caller set are overwritten, so an event carries only what Hold last
  // left down.
  Event.Modifiers = FModifiers;
  FBackend.Post(Event);
  if (FAutoProcess) Process();
}

void TTestScreen::Process() { FApp->ProcessMessages(); }

void TTestScreen::MoveTo(int X, int Y) {
  const double S = FBackend.Scale();
  // Both axes go to the first device pixel of the logical one, then through ClampToInt.
  MoveToDevice(ClampToInt(ScaleEdge(X, S)), ClampToInt(ScaleEdge(Y, S)));
}

void TTestScreen::MoveToDevice(int X, int Y) {
  FPointer = {X, Y};
  Post({TInputEvent::TKind::MouseMove, X, Y});
}

void TTestScreen::Press(TMouseButton Button) {
  TInputEvent E{TInputEvent::TKind::MouseDown, FPointer.X, FPointer.Y};
  E.Button = Button;
  Post(E);
}

void TTestScreen::Release(TMouseButton Button) {
  TInputEvent E{TInputEvent::TKind::MouseUp, FPointer.X, FPointer.Y};
  E.Button = Button;
  Post(E);
}

void TTestScreen::PressAt(int X, int Y, TMouseButton Button) {
  MoveTo(X, Y);
  Press(Button);
}

void TTestScreen::ReleaseAt(int X, int Y, TMouseButton Button) {
  MoveTo(X, Y);
  Release(Button);
}

void TTestScreen::Click(int X, int Y, TMouseButton Button) {
  PressAt(X, Y, Button);
  Release(Button);
}

void TTestScreen::Drag(TPoint From, TPoint To, int Steps, TMouseButton Button) {
  PressAt(From.X, From.Y, Button);
  for (int I = 1; I <= Steps; ++I)
    MoveTo(From.X + (To.X - From.X) * I / Steps, From.Y + (To.Y - From.Y) * I / Steps);
  Release(Button);
}

void TTestScreen::KeyDown(std::uint16_t Key) {
  TInputEvent E{TInputEvent::TKind::KeyDown};
  E.Key = Key;
  Post(E);
}

void TTestScreen::KeyUp(std::uint16_t Key) {
  TInputEvent E{TInputEvent::TKind::KeyUp};
  E.Key = Key;
  Post(E);
}

void TTestScreen::Key(std::uint16_t Key) {
  KeyDown(Key);
  KeyUp(Key);
}

void TTestScreen::Tab(bool Backward) {
  if (Backward) Hold(ssShift, true);
  Key(VK_TAB);
  if (Backward) Hold(ssShift, false);
}

void TTestScreen::ClickCentre(const TControl* C, TMouseButton Button) {
  const TPoint P = Centre(C);
  MoveTo(P.X, P.Y);
  Click(P.X, P.Y, Button);
}

TColor TTestScreen::Pixel(const TControl* C, int X, int Y) {
  const TPoint O = C->SurfaceOrigin();
  return Pixel(O.X + X, O.Y + Y);
}

void TTestScreen::Type(const std::string& Text) {
  // One event per character, as an input method delivers them.
  for (std::size_t Pos = 0; Pos < Text.size();) {
    const TUtf8Char C = Utf8Decode(Text, Pos);
    Pos += C.Length;
    TInputEvent E{TInputEvent::TKind::Char};
    E.Char = C.CodePoint;
    Post(E);
  }
}

void TTestScreen::FocusLost() { Post({TInputEvent::TKind::FocusLost}); }

void TTestScreen::CloseRequest() { Post({TInputEvent::TKind::CloseRequest}); }

void TTestScreen::ResizeWindow(int Width, int Height) {
  TInputEvent Event{TInputEvent::TKind::Resize};
  Event.X = Width;
  Event.Y = Height;
  Post(Event);
}

void TTestScreen::Chord(TShiftState Modifiers, std::uint16_t Key) {
  // The keys go down Ctrl, Alt, Shift and come up in reverse, nested as a person's fingers press
  // them.
  constexpr TShiftFlag Order[] = {ssCtrl, ssAlt, ssShift};
  for (TShiftFlag M : Order)
    if (Modifiers.Contains(M)) Hold(M, true);
  this->Key(Key);
  for (auto It = std::rbegin(Order); It != std::rend(Order); ++It)
    if (Modifiers.Contains(*It)) Hold(*It, false);
}

void TTestScreen::Hold(TShiftFlag Modifier, bool Down) {
  std::uint8_t Bits = FModifiers.ToBits();
  Bits = Down ? (Bits | Modifier) : (Bits & ~Modifier);
  FModifiers = TShiftState::FromBits(Bits);
  // Any flag other than Shift or Ctrl is sent as the Alt key.
  const std::uint16_t Vk = Modifier == ssShift ? VK_SHIFT : Modifier == ssCtrl ? VK_CONTROL : VK_MENU;
  if (Down)
    KeyDown(Vk);
  else
    KeyUp(Vk);
}

std::string TTestScreen::SavePng(const std::string& Name) {
  std::filesystem::create_directories(TK_ARTIFACT_DIR);
  const std::string Path = std::string(TK_ARTIFACT_DIR) + "/" + Name + ".png";
  Surface().SavePng(Path);
  return Path;
}

int CountPixels(const TSurface& Surface, const TRect& Area, TColor Color) {
  int N = 0;
  // Only the part of Area that lies inside the surface is read.
  const TRect R = Area.Intersect(Surface.BoundsRect());
  for (int Y = R.Top; Y < R.Bottom; ++Y)
    for (int X = R.Left; X < R.Right; ++X)
      if (Surface.PixelColor(X, Y) == Color) ++N;
  return N;
}

int DiffCount(const std::vector<std::uint32_t>& A, const std::vector<std::uint32_t>& B) {
  // Snapshots of different sizes give -1, so they never count as equal.
  if (A.size() != B.size()) return -1;
  int N = 0;
  for (std::size_t I = 0; I < A.size(); ++I)
    if (A[I] != B[I]) ++N;
  return N;
}

}  // namespace tk::test
