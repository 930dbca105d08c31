// Sections: TLabel, TCustomEdit, TButton.

#include "toolkit/controls/StdCtrls.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/gfx/Bevels.h"
#include "toolkit/window/AccessHook.h"
#include "toolkit/controls/TextEditing.h"

namespace tk {

namespace {

// A text field's sunken edge is two pixels; text keeps a little air inside it.
constexpr int FieldBorder = 2;
constexpr int TextMarginX = 2;
constexpr int TextMarginY = 1;

std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::size_t Start = 0;
  for (;;) {
    const std::size_t End = Text.find('\n', Start);
    std::string Line = Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Lines.push_back(std::move(Line));
    if (End == std::string::npos) break;
    Start = End + 1;
  }
  return Lines;
}

std::string JoinLines(const std::vector<std::string>& Lines) {
  std::string Text;
  for (std::size_t I = 0; I < Lines.size(); ++I) {
    if (I > 0) Text += '\n';
    Text += Lines[I];
  }
  return Text;
}

// Floor division that cannot overflow for any pair of ints (Divisor > 0).
std::int64_t FloorDiv(std::int64_t Value, std::int64_t Divisor) {
  std::int64_t Q = Value / Divisor;
  if (Value % Divisor != 0 && Value < 0) --Q;
  return Q;
}

}  // namespace

// ---------------------------------------------------------------------------- TLabel

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetParentColor(true);
  SetBounds(0, 0, 65, 17);
}

void TLabel::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  Invalidate();
}

void TLabel::SetFocusControl(TWinControl* Value) {
  if (Value == FFocusControl) return;
  if (FFocusControl) RemoveFreeNotification(FFocusControl);
  FFocusControl = Value;
  if (FFocusControl) FreeNotification(FFocusControl);
  // Whom the label names changed: told as a change of its text, which names the control.
  NotifyAccess(*this, TAccessChange::Text);
}

void TLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TLabel::Paint() {
  TCanvas& C = Canvas();
  const TRect R = ClientRect();
  if (!FTransparent) {
    C.Brush().SetStyle(TBrushStyle::bsSolid);
    C.Brush().SetColor(ParentColor() && Parent() ? Parent()->Color() : Color());
    C.FillRect(R);
  }
  C.Font().Assign(Font());
  if (!EnabledChain()) C.Font().SetColor(clGrayText);
  C.Brush().SetStyle(TBrushStyle::bsClear);
  C.TextRect(R, 0, 0, Caption());
}

// ----------------------------------------------------------------------- TCustomEdit

TCustomEdit::TCustomEdit(TComponent* AOwner, bool AMultiLine)
    : TWinControl(AOwner), FMultiLine(AMultiLine) {
  SetColor(clWindow);
  SetCursor(crIBeam);
  SetTabStop(true);
  SetControlStyle(ControlStyle() | csOpaque);  // the bevels and the field fill all of it
}

void TCustomEdit::SetEditLines(std::vector<std::string> ALines) { SetText(JoinLines(ALines)); }

void TCustomEdit::SetCaret(int ALine, int APos) {
  MoveCaret(static_cast<std::size_t>(std::max(ALine, 0)), static_cast<std::size_t>(std::max(APos, 0)));
}

void TCustomEdit::TextChanged() {
  // Text is the one source of truth: the lines are always its split.
  FLines = FMultiLine ? SplitLines(Text()) : std::vector<std::string>{Text()};
  FCaretLine = std::min(FCaretLine, FLines.size() - 1);
  FCaretCol = Utf8Snap(FLines[FCaretLine], FCaretCol);
  ScrollToCaret();
  Invalidate();
  if (OnChange) OnChange(this);
}

void TCustomEdit::Commit(std::vector<std::string> ALines, std::size_t ALine, std::size_t ACol) {
  // The caret goes first, so an OnChange handler already sees where it ends up.
  FCaretLine = ALine;
  FCaretCol = ACol;
  if (!CurrentAccessHook()) {
    SetText(FMultiLine ? JoinLines(ALines) : ALines.front());
    return;
  }
  // The change handler may destroy the field.
  const std::weak_ptr<void> Alive = AliveToken();
  SetText(FMultiLine ? JoinLines(ALines) : ALines.front());
  if (!Alive.expired()) NotifyAccess(*this, TAccessChange::Caret);
}

TRect TCustomEdit::TextArea() const {
  return ClientRect().Inflate(-(FieldBorder + TextMarginX), -(FieldBorder + TextMarginY));
}

int TCustomEdit::LineHeight() const { return std::max(1, GetTextMetrics(Font()).Height); }

int TCustomEdit::TextTop() const {
  if (FMultiLine) return TextArea().Top;
  // One line sits in the vertical middle of the field, as in a dialog.
  return std::max(FieldBorder, (ClientHeight() - LineHeight()) / 2);
}

int TCustomEdit::VisibleLines() const {
  return FMultiLine ? std::max(1, TextArea().Height() / LineHeight()) : 1;
}

void TCustomEdit::MoveCaret(std::size_t ALine, std::size_t ACol) {
  FCaretLine = std::min(ALine, FLines.size() - 1);
  FCaretCol = Utf8Snap(FLines[FCaretLine], ACol);
  ScrollToCaret();
  Invalidate();
  NotifyAccess(*this, TAccessChange::Caret);
}

void TCustomEdit::ScrollToCaret() {
  const std::string& Line = FLines[FCaretLine];
  const int Visible = std::max(1, TextArea().Width());
  const int CaretX = MeasureText(Font(), std::string_view(Line).substr(0, FCaretCol));
  if (MeasureText(Font(), Line) < Visible) FScrollX = 0;
  if (CaretX < FScrollX) FScrollX = CaretX;
  if (CaretX - FScrollX >= Visible) FScrollX = CaretX - Visible + 1;
  const std::size_t Rows = static_cast<std::size_t>(VisibleLines());
  if (FTopLine > FLines.size() - 1) FTopLine = FLines.size() - 1;
  if (FCaretLine < FTopLine) FTopLine = FCaretLine;
  if (FCaretLine >= FTopLine + Rows) FTopLine = FCaretLine - Rows + 1;
}

void TCustomEdit::Insert(const std::string& S) {
  std::vector<std::string> Lines = FLines;
  Lines[FCaretLine].insert(FCaretCol, S);
  Commit(std::move(Lines), FCaretLine, FCaretCol + S.size());
}

void TCustomEdit::BreakLine() {
  std::vector<std::string> Lines = FLines;
  std::string Tail = Lines[FCaretLine].substr(FCaretCol);
  Lines[FCaretLine].erase(FCaretCol);
  Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(FCaretLine) + 1, std::move(Tail));
  Commit(std::move(Lines), FCaretLine + 1, 0);
}

void TCustomEdit::DeleteBack() {
  std::vector<std::string> Lines = FLines;
  if (FCaretCol > 0) {
    const std::size_t From = Utf8Prev(Lines[FCaretLine], FCaretCol);
    Lines[FCaretLine].erase(From, FCaretCol - From);
    Commit(std::move(Lines), FCaretLine, From);
  } else if (FCaretLine > 0) {
    // At the start of a line Backspace joins it to the one above.
    const std::size_t Join = Lines[FCaretLine - 1].size();
    Lines[FCaretLine - 1] += Lines[FCaretLine];
    Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(FCaretLine));
    Commit(std::move(Lines), FCaretLine - 1, Join);
  }
}

void TCustomEdit::DeleteForward() {
  std::vector<std::string> Lines = FLines;
  std::string& Line = Lines[FCaretLine];
  if (FCaretCol < Line.size()) {
    Line.erase(FCaretCol, Utf8Next(Line, FCaretCol) - FCaretCol);
    Commit(std::move(Lines), FCaretLine, FCaretCol);
  } else if (FCaretLine + 1 < Lines.size()) {
    Line += Lines[FCaretLine + 1];
    Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(FCaretLine) + 1);
    Commit(std::move(Lines), FCaretLine, FCaretCol);
  }
}

void TCustomEdit::MoveVertically(int Delta) {
  // Keep the caret's pixel column, not its byte offset: lines differ in their glyphs.
  const int X = MeasureText(Font(), std::string_view(FLines[FCaretLine]).substr(0, FCaretCol));
  const std::int64_t Target = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(FCaretLine) + Delta, 0, static_cast<std::int64_t>(FLines.size()) - 1);
  const auto Line = static_cast<std::size_t>(Target);
  MoveCaret(Line, OffsetAtX(Font(), FLines[Line], X));
}

void TCustomEdit::DefaultMouseDown(TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != TMouseButton::mbLeft) return;
  if (CanFocus()) SetFocus();
  std::size_t Line = FCaretLine;
  if (FMultiLine) {
    const std::int64_t Row = FloorDiv(std::int64_t{Y} - TextTop(), LineHeight());
    Line = static_cast<std::size_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(FTopLine) + Row, 0,
                                 static_cast<std::int64_t>(FLines.size()) - 1));
  }
  const int Column = ClampToInt(std::int64_t{X} - TextArea().Left + FScrollX);
  MoveCaret(Line, OffsetAtX(Font(), FLines[Line], Column));
}

void TCustomEdit::DefaultKeyDown(std::uint16_t Key) {
  const std::string& Line = FLines[FCaretLine];
  switch (Key) {
    case VK_LEFT:
      if (FCaretCol > 0) MoveCaret(FCaretLine, Utf8Prev(Line, FCaretCol));
      else if (FCaretLine > 0) MoveCaret(FCaretLine - 1, FLines[FCaretLine - 1].size());
      break;
    case VK_RIGHT:
      if (FCaretCol < Line.size()) MoveCaret(FCaretLine, Utf8Next(Line, FCaretCol));
      else if (FCaretLine + 1 < FLines.size()) MoveCaret(FCaretLine + 1, 0);
      break;
    case VK_HOME: MoveCaret(FCaretLine, 0); break;
    case VK_END: MoveCaret(FCaretLine, Line.size()); break;
    case VK_UP: if (FMultiLine) MoveVertically(-1); break;
    case VK_DOWN: if (FMultiLine) MoveVertically(1); break;
    case VK_PRIOR: if (FMultiLine) MoveVertically(-VisibleLines()); break;
    case VK_NEXT: if (FMultiLine) MoveVertically(VisibleLines()); break;
    case VK_BACK: if (!FReadOnly) DeleteBack(); break;
    case VK_DELETE: if (!FReadOnly) DeleteForward(); break;
    case VK_RETURN: if (FMultiLine && !FReadOnly) BreakLine(); break;
    default: break;
  }
}

void TCustomEdit::DefaultKeyPress(char32_t Key) {
  // Control characters (Backspace, Enter, Tab) are handled as keys; a handler may
  // have turned the character into something that is not one.
  if (FReadOnly || !IsTypedCharacter(Key)) return;
  Insert(Utf8Encode(Key));
}

void TCustomEdit::FocusChanged(bool Gained) {
  // Tabbing into a one-line field leaves the caret after its text, ready to add to
  // it; a click then moves it where the user pointed.
  if (Gained && !FMultiLine) MoveCaret(0, FLines[0].size());
  TWinControl::FocusChanged(Gained);
}

LRESULT TCustomEdit::DialogCode() const {
  return DLGC_WANTARROWS | DLGC_WANTCHARS | (FMultiLine ? DLGC_WANTALLKEYS : 0);
}

void TCustomEdit::PaintWindow(TCanvas& C) {
  TRect R = Frame3D(C, ClientRect(), clBtnShadow, clBtnHighlight);
  R = Frame3D(C, R, cl3DDkShadow, clBtnFace);
  const bool Enabled = EnabledChain();
  C.Brush().SetStyle(TBrushStyle::bsSolid);
  C.Brush().SetColor(Enabled ? Color() : clBtnFace);
  C.FillRect(R);

  C.Font().Assign(Font());
  if (!Enabled) C.Font().SetColor(clGrayText);
  C.Brush().SetStyle(TBrushStyle::bsClear);
  const int Left = ClampToInt(std::int64_t{TextArea().Left} - FScrollX);
  const int Height = LineHeight();
  int Y = TextTop();
  for (std::size_t I = FTopLine; I < FLines.size() && Y < R.Bottom; ++I, Y += Height)
    C.TextRect(R, Left, Y, FLines[I]);

  if (Focused() && FCaretLine >= FTopLine) {
    const int Row = static_cast<int>(std::min<std::size_t>(FCaretLine - FTopLine, 1u << 16));
    const int CaretY = ClampToInt(std::int64_t{TextTop()} + std::int64_t{Row} * Height);
    const int CaretX = ClampToInt(
        std::int64_t{Left} + MeasureText(Font(), std::string_view(FLines[FCaretLine]).substr(0, FCaretCol)));
    C.Brush().SetStyle(TBrushStyle::bsSolid);
    C.Brush().SetColor(Font().Color());
    C.FillRect(TRect{CaretX, CaretY, CaretX + 1, ClampToInt(std::int64_t{CaretY} + Height)}.Intersect(R));
  }
}

TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner, false) { SetBounds(0, 0, 121, 24); }

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner, true) { SetBounds(0, 0, 185, 89); }

// --------------------------------------------------------------------------- TButton

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  // Two quick clicks are two clicks, not a double click. The face is filled whole (the
  // check box's too).
  SetControlStyle((ControlStyle() & ~csDoubleClicks) | csOpaque);
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
}

void TButton::SetPressed(bool Value) {
  if (FPressed == Value) return;
  FPressed = Value;
  Invalidate();
}

void TButton::EndTracking() {
  FTracking = false;
  FSpaceHeld = false;
  SetPressed(false);
}

void TButton::Click() {
  // The button is up again before the handler runs: it may open a dialog or destroy
  // the button, and must not see it stuck down.
  EndTracking();
  TWinControl::Click();
}

void TButton::DefaultMouseDown(TMouseButton Button, TShiftState, int, int) {
  if (Button != TMouseButton::mbLeft) return;
  if (CanFocus()) SetFocus();
  FTracking = true;
  SetPressed(true);
}

void TButton::MouseMove(TShiftState Shift, int X, int Y) {
  if (FTracking) SetPressed(ClientRect().Contains(TPoint{X, Y}));
  TWinControl::MouseMove(Shift, X, Y);
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == TMouseButton::mbLeft) EndTracking();
  TWinControl::MouseUp(Button, Shift, X, Y);
}

void TButton::CaptureLost() { EndTracking(); }

void TButton::DefaultKeyDown(std::uint16_t Key) {
  if (Key == VK_RETURN) {
    Click();
  } else if (Key == VK_SPACE) {
    // As with the mouse: pushed in while held (auto-repeat changes nothing), the
    // click comes on the release.
    FSpaceHeld = true;
    SetPressed(true);
  }
}

void TButton::DefaultKeyUp(std::uint16_t Key) {
  // A release whose press went to another control is not a click here.
  if (Key == VK_SPACE && FSpaceHeld) Click();
}

void TButton::FocusChanged(bool Gained) {
  // Space held as the focus leaves: the press is abandoned, no click.
  if (!Gained && FSpaceHeld) {
    FSpaceHeld = false;
    if (!FTracking) SetPressed(false);
  }
  TWinControl::FocusChanged(Gained);
}

void TButton::PaintWindow(TCanvas& C) {
  const TRect Client = ClientRect();
  C.Brush().SetStyle(TBrushStyle::bsSolid);
  C.Brush().SetColor(Color());
  C.FillRect(Client);
  TRect Inner = FPressed ? Frame3D(C, Client, cl3DDkShadow, clBtnHighlight)
                         : Frame3D(C, Client, clBtnHighlight, cl3DDkShadow);
  Inner = FPressed ? Frame3D(C, Inner, clBtnShadow, clBtnFace) : Frame3D(C, Inner, clBtnFace, clBtnShadow);

  C.Font().Assign(Font());
  C.Brush().SetStyle(TBrushStyle::bsClear);
  const int Shift = FPressed ? 1 : 0;
  const int X = (Client.Width() - C.TextWidth(Caption())) / 2 + Shift;
  const int Y = (Client.Height() - GetTextMetrics(Font()).Height) / 2 + Shift;
  if (EnabledChain()) {
    C.TextRect(Inner, X, Y, Caption());
  } else {
    // Disabled captions are etched: a light copy one pixel down-right under a grey one.
    C.Font().SetColor(clBtnHighlight);
    C.TextRect(Inner, X + 1, Y + 1, Caption());
    C.Font().SetColor(clBtnShadow);
    C.TextRect(Inner, X, Y, Caption());
  }
  if (Focused()) C.DrawFocusRect(Client.Inflate(-4, -4));
}

void TCheckBox::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  Invalidate();
  NotifyAccess(*this, TAccessChange::State);
}

void TCheckBox::Click() {
  SetChecked(!FChecked);
  TButton::Click();
}

void TCheckBox::DefaultKeyDown(std::uint16_t Key) {
  if (Key == VK_RETURN) return;
  TButton::DefaultKeyDown(Key);
}

void TCheckBox::PaintWindow(TCanvas& C) {
  const TRect Client = ClientRect();
  C.Brush().SetStyle(TBrushStyle::bsSolid);
  C.Brush().SetColor(Color());
  C.FillRect(Client);
  constexpr int Box = 13;
  const int Top = (Client.Height() - Box) / 2;
  const TRect Outer = TRect::FromBounds(1, Top, Box, Box);
  TRect Inner = Frame3D(C, Outer, clBtnShadow, clBtnHighlight);
  Inner = Frame3D(C, Inner, cl3DDkShadow, clBtnFace);
  C.Brush().SetColor(Pressed() ? clBtnFace : clWindow);
  C.FillRect(Inner);
  if (FChecked) {
    // A tick of three short strokes, two pixels thick.
    C.Brush().SetColor(clWindowText);
    const int X = Inner.Left + 1, Y = Inner.Top + 2;
    for (int I = 0; I < 7; ++I) {
      const int Row = I <= 2 ? Y + 2 + I : Y + 4 - (I - 2);
      C.FillRect(TRect::FromBounds(X + I, Row, 1, 2));
    }
  }
  C.Font().Assign(Font());
  C.Brush().SetStyle(TBrushStyle::bsClear);
  const int TextX = Box + 6;
  const int TextY = (Client.Height() - GetTextMetrics(Font()).Height) / 2;
  if (!EnabledChain()) C.Font().SetColor(clBtnShadow);
  C.TextRect(Client, TextX, TextY, Caption());
  if (Focused()) {
    const TRect Text = TRect::FromBounds(TextX - 2, TextY - 1, C.TextWidth(Caption()) + 4,
                                         GetTextMetrics(Font()).Height + 2);
    C.DrawFocusRect(Text);
  }
}

}  // namespace tk
