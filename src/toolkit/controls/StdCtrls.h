// The standard controls: a text label, single- and multi-line text fields and the
// push button, drawn in the classic flat desktop look.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "toolkit/window/Controls.h"

namespace tk {

// A caption painted on the parent, over the parent's colour unless Transparent.
class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* AOwner);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  // The control this label names (a field's caption beside it): a screen reader reads
  // the label's caption as that control's name. Forgotten when that control goes.
  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value);

 protected:
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool FTransparent = false;
  TWinControl* FFocusControl = nullptr;
};

// Shared editing machinery of TEdit and TMemo: the text as lines, a caret that the
// keyboard and the mouse move, a sunken white field and scrolling that keeps the
// caret in view. A single-line field keeps exactly one line.
class TCustomEdit : public TWinControl {
 public:
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // Caret as (line, byte offset in that line); the offset is always on a character
  // boundary.
  int CaretLine() const { return static_cast<int>(FCaretLine); }
  int CaretPos() const { return static_cast<int>(FCaretCol); }
  void SetCaret(int ALine, int APos);

  // Raised whenever the text changes, by the user or by the program.
  TNotifyEvent OnChange;

 protected:
  TCustomEdit(TComponent* AOwner, bool AMultiLine);
  const std::vector<std::string>& EditLines() const { return FLines; }
  void SetEditLines(std::vector<std::string> ALines);

  void TextChanged() override;
  void DefaultMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DefaultKeyDown(std::uint16_t Key) override;
  void DefaultKeyPress(char32_t Key) override;
  void FocusChanged(bool Gained) override;
  void PaintWindow(TCanvas& Canvas) override;
  LRESULT DialogCode() const override;

 private:
  TRect TextArea() const;
  int LineHeight() const;
  int TextTop() const;
  int VisibleLines() const;
  void MoveCaret(std::size_t ALine, std::size_t ACol);
  void ScrollToCaret();
  // Stores edited lines (and the caret that goes with them) as the new Text.
  void Commit(std::vector<std::string> ALines, std::size_t ALine, std::size_t ACol);
  void Insert(const std::string& S);
  void BreakLine();
  void DeleteBack();
  void DeleteForward();
  void MoveVertically(int Delta);

  bool FMultiLine;
  bool FReadOnly = false;
  std::vector<std::string> FLines{std::string()};
  std::size_t FCaretLine = 0;
  std::size_t FCaretCol = 0;
  int FScrollX = 0;
  std::size_t FTopLine = 0;
};

// A one-line text field; its contents are Text().
class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent* AOwner);
};

// A multi-line text field. Text() holds the lines joined by '\n'.
class TMemo : public TCustomEdit {
 public:
  explicit TMemo(TComponent* AOwner);
  const std::vector<std::string>& Lines() const { return EditLines(); }
  void SetLines(std::vector<std::string> ALines) { SetEditLines(std::move(ALines)); }
};

// A push button: raised, shows a pressed look while the left button is held on it
// and clicks on release inside; focused, it does the same with Space, and clicks at
// once on Enter.
class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* AOwner);
  // Clicks the button as the user would (raises OnClick).
  void Click() override;
  bool Pressed() const { return FPressed; }

 protected:
  void DefaultMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DefaultKeyDown(std::uint16_t Key) override;
  void DefaultKeyUp(std::uint16_t Key) override;
  void FocusChanged(bool Gained) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void CaptureLost() override;
  void PaintWindow(TCanvas& Canvas) override;

 private:
  void EndTracking();
  void SetPressed(bool Value);

  bool FTracking = false;  // the left button went down on us and is still held
  bool FSpaceHeld = false;  // Space went down while we had the focus and is still held
  bool FPressed = false;   // drawn pushed in: tracking and the pointer is over us
};

// A check box: a small box beside its caption, checked and cleared in turn by each
// click (pointer or Space, as a button clicks). Enter does not toggle it.
class TCheckBox : public TButton {
 public:
  explicit TCheckBox(TComponent* AOwner) : TButton(AOwner) {}
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  // Toggles the box, then raises OnClick.
  void Click() override;

 protected:
  void DefaultKeyDown(std::uint16_t Key) override;
  void PaintWindow(TCanvas& Canvas) override;

 private:
  bool FChecked = false;
};

}  // namespace tk
