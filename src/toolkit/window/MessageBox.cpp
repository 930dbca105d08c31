#include "toolkit/window/MessageBox.h"

#include <algorithm>
#include <string_view>

namespace tk {

namespace {
constexpr int BoxWidth = 340;
constexpr int BoxHeight = 130;
constexpr int CaptionHeight = 24;
}  // namespace

TMessageBox::TMessageBox(std::string Text) : FText(std::move(Text)) {}

TRect TMessageBox::Bounds() const {
  const TSurface& S = WindowSystem().Screen();
  const int L = std::max(0, (S.LogicalWidth() - BoxWidth) / 2);
  const int T = std::max(0, (S.LogicalHeight() - BoxHeight) / 2);
  return TRect::FromBounds(L, T, BoxWidth, BoxHeight);
}

TRect TMessageBox::ButtonRect() const {
  const TRect B = Bounds();
  return TRect::FromBounds(B.Left + (BoxWidth - 80) / 2, B.Bottom - 36, 80, 26);
}

std::vector<std::string> TMessageBox::WrappedLines(TCanvas& Canvas) const {
  // Greedy word wrap; a message too long for the box is cut at three lines.
  // Words are split on the classic locale's white space by hand: a string stream
  // would bring the whole locale machinery into every program that links the
  // toolkit, and its start-up, for this one loop.
  constexpr std::string_view Space = " \t\n\v\f\r";
  std::vector<std::string> Lines;
  std::string Line;
  const std::string_view Text = FText;
  for (std::size_t Start = Text.find_first_not_of(Space); Start != std::string_view::npos;) {
    const std::size_t End = std::min(Text.find_first_of(Space, Start), Text.size());
    const std::string Word(Text.substr(Start, End - Start));
    Start = Text.find_first_not_of(Space, End);
    const std::string Candidate = Line.empty() ? Word : Line + " " + Word;
    if (!Line.empty() && Canvas.TextWidth(Candidate) > BoxWidth - 24) {
      Lines.push_back(Line);
      Line = Word;
    } else {
      Line = Candidate;
    }
  }
  if (!Line.empty()) Lines.push_back(Line);
  if (Lines.size() > 3) {
    Lines.resize(3);
    Lines.back() += "...";
  }
  return Lines;
}

void TMessageBox::Paint(TCanvas& Canvas) {
  const TRect B = Bounds();
  Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  Canvas.Brush().SetColor(clBtnFace);
  Canvas.FillRect(B);
  Canvas.Brush().SetColor(clBtnShadow);
  Canvas.FrameRect(B);
  Canvas.Brush().SetColor(clHighlight);
  Canvas.FillRect({B.Left + 1, B.Top + 1, B.Right - 1, B.Top + CaptionHeight});
  Canvas.Font().SetName("System");
  Canvas.Font().SetHeight(-13);
  Canvas.Font().SetColor(clHighlightText);
  Canvas.Brush().SetStyle(TBrushStyle::bsClear);
  Canvas.TextOut(B.Left + 8, B.Top + 5, "Error");
  Canvas.Font().SetColor(clWindowText);
  int Y = B.Top + CaptionHeight + 10;
  for (const std::string& Line : WrappedLines(Canvas)) {
    Canvas.TextOut(B.Left + 12, Y, Line);
    Y += 17;
  }
  const TRect Btn = ButtonRect();
  Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  Canvas.Brush().SetColor(FPressed ? clBtnShadow : clWindow);
  Canvas.FillRect(Btn);
  Canvas.Brush().SetColor(clHighlight);
  Canvas.FrameRect(Btn);
  Canvas.Brush().SetStyle(TBrushStyle::bsClear);
  const int TW = Canvas.TextWidth("OK");
  Canvas.TextOut(Btn.Left + (Btn.Width() - TW) / 2, Btn.Top + 5, "OK");
}

bool TMessageBox::HandleInput(const TInputEvent& Event) {
  using K = TInputEvent::TKind;
  const bool OverButton = ButtonRect().Contains(TPoint{Event.X, Event.Y});
  const bool Left = Event.Button == TMouseButton::mbLeft;
  bool Dismiss = false;
  if (Event.Kind == K::MouseDown && Left && OverButton) {
    FPressed = true;
    WindowSystem().Invalidate(ButtonRect());
  } else if (Event.Kind == K::MouseUp && Left) {
    Dismiss = FPressed && OverButton;
    FPressed = false;
    WindowSystem().Invalidate(ButtonRect());
  } else if (Event.Kind == K::KeyDown) {
    Dismiss = Event.Key == VK_RETURN || Event.Key == VK_ESCAPE || Event.Key == VK_SPACE;
  }
  if (Dismiss) {
    WindowSystem().CloseOverlay(this);
    // The box is kept alive until the event is done: the call may end the program.
    if (OnDismiss) {
      const std::function<void()> Dismissed = OnDismiss;
      Dismissed();
    }
  }
  return true;  // modal: nothing reaches the windows beneath
}

}  // namespace tk
