// Controls: the visual component classes. TControl carries bounds, parent, visibility
// and the mouse events; TGraphicControl paints on its parent and has no window;
// TWinControl has a window of its own, children, focus and keys; TCustomControl adds a
// canvas and an overridable Paint.
//
// Sections, in order: TCreateParams; TControlCanvas; TBoundsListener; TControl;
// TGraphicControl; TWinControl; TWindowSystemAccess; TCustomControl.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/core/Component.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/gfx/Graphics.h"
#include "toolkit/core/Colors.h"
#include "toolkit/core/Events.h"
#include "toolkit/core/Input.h"
#include "toolkit/core/Messages.h"
#include "toolkit/window/Fwd.h"

namespace tk {

enum TControlStyleFlag : std::uint16_t {
  csCaptureMouse = 1,  // a left press captures the pointer until the left release
  csClickEvents = 2,   // a left press then release inside raises Click
  csAcceptsControls = 4,  // a container: other controls may be made its children by a user
  csOpaque = 8,  // a window whose painting covers all of its client area: no erase first
  csDoubleClicks = 16,
};

// A mouse message for the point P (the receiver's client coordinates) with the shift
// state already decoded for the event it stands for: the key word is derived from it,
// and the message carries the state itself and the point at full precision (as well
// as packed into LParam), so no handler decodes either again.
TMessage MouseMessage(UINT Msg, TShiftState Shift, TPoint P);
// The mouse-message key word for a shift state.
WPARAM MouseKeyFlagsOf(TShiftState Shift);
// What a mouse message says: its typed content, or for one sent with bare parameters
// (a raw key word and a 16-bit packed point) what they decode to, Alt from the live
// key state as the key word has no bit for it. Only such a message is decoded here.
TMouseInfo MouseInfoOf(const TMessage& Message);
// How a control names its help topic: by keyword (HelpKeyword) or by number
// (HelpContext).
enum class THelpType : std::uint8_t { htKeyword, htContext };

// Window creation parameters; CreateParams overrides adjust them in place. The window
// keeps the extended style; nothing else of a window's creation is adjustable.
struct TCreateParams {
  std::uint32_t ExStyle = 0;
};

// Canvas of a control: outside painting it takes a device context from the window
// system for each drawing call, so it always draws where the control is now.
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TControl* AControl) : FControl(AControl) {}
  void SetPainting(bool Value) { FPainting = Value; }

 protected:
  void BeginDraw() override;
  void EndDraw() override;

 private:
  TControl* FControl;
  bool FPainting = false;
};

// Told of each change of a control's bounds, after it is made, whoever made it: what
// frames a control (a selection handle) follows it.
class TBoundsListener {
 public:
  virtual void ControlBoundsChanged(TControl& Sender, const TRect& OldBounds) = 0;

 protected:
  ~TBoundsListener() = default;
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // Bounds relative to the parent's client area. The single setters go through the
  // virtual SetBounds with the other three values unchanged, so a subclass that
  // replaces SetBounds sees every change.
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  // Sets the window's rectangle, repaints what changed and tells the bounds
  // listeners; does nothing else.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return TRect::FromBounds(FLeft, FTop, FWidth, FHeight); }
  // A listener is told of every change of the bounds until it is removed; one that
  // goes before the control removes itself first (the control forgets its listeners
  // when it goes). Adding one twice adds it once.
  void AddBoundsListener(TBoundsListener* Listener);
  void RemoveBoundsListener(TBoundsListener* Listener);

  virtual TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }
  // A coarse pointer (a finger) at Local, client coordinates that may lie outside the
  // control, is meant for this control when this gives a distance: targets drawn
  // smaller than a fingertip claim a larger area around them. The nearest claim wins
  // over the window under the point. None by default; the mouse never asks.
  virtual std::optional<std::int64_t> CoarseTargetDistance(TPoint Local) const {
    (void)Local;
    return std::nullopt;
  }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  // The client area's top-left corner in the main form's client coordinates (the
  // screen surface); ClientToScreen adds the surface's screen origin.
  virtual TPoint SurfaceOrigin() const;
  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;

  TWinControl* Parent() const { return FParent; }
  // None takes the control out of its parent (and out of the window tree).
  virtual void SetParent(TWinControl* AParent);
  // A top-level window has no parent and places its children from its own origin.
  virtual bool IsTopLevel() const { return false; }
  // This control as a windowed control, or none. The window tree asks this of
  // controls at every step (walking children, capture, tab order, restacking);
  // dynamic_cast answers it by comparing type names level by level, this by one call.
  virtual TWinControl* AsWinControl() { return nullptr; }
  virtual const TWinControl* AsWinControl() const { return nullptr; }

  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);
  // Visible itself and through every parent up to a shown top-level form.
  bool Showing() const;
  // Enabled itself and through every parent.
  bool EnabledChain() const;

  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  TCursor DragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor Value) { FDragCursor = Value; }
  TPopupSource* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupSource* Value);

  const std::string& Caption() const { return FText; }
  void SetCaption(const std::string& Value) { SetText(Value); }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; FParentShowHint = false; }
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value) { FParentShowHint = Value; }
  // The help topic, kept for a help system; nothing here looks it up.
  THelpType HelpType() const { return FHelpType; }
  void SetHelpType(THelpType Value) { FHelpType = Value; }
  const std::string& HelpKeyword() const { return FHelpKeyword; }
  void SetHelpKeyword(const std::string& Value) { FHelpKeyword = Value; }
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int Value) { FHelpContext = Value; }

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);

  std::uint16_t ControlStyle() const { return FControlStyle; }
  void SetControlStyle(std::uint16_t Value) { FControlStyle = Value; }

  void BringToFront();
  void SendToBack();
  // Marks the control's area for painting later, when the input queue is empty.
  virtual void Invalidate();
  // Paints the control's area at once.
  void Repaint();
  // Paints whatever waits to be painted, now. The window system keeps one list of
  // damage for the whole screen, so this brings all of it up to date (damage that the
  // painting itself raises waits for the next idle pass): call it before
  // drawing straight on the screen with an inverting pen, so that no later paint lands
  // on the outline and turns its inverting erase into debris.
  void Update();

  // Delivers a message synchronously through the control's normal handling.
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
  LRESULT Perform(TMessage& Message);
  virtual void WndProc(TMessage& Message);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

 protected:
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void Click();
  virtual void DblClick();
  // The control's own behaviour on a press, run before the user's OnMouseDown: a
  // standard control takes the focus or shows a pressed look here.
  virtual void DefaultMouseDown(TMouseButton, TShiftState, int, int) {}
  virtual void TextChanged() { Invalidate(); }
  virtual void VisibleChanged();
  virtual void EnabledChanged();
  // Told when the pointer capture it held moved elsewhere (a pressed look pops up).
  virtual void CaptureLost() {}
  // The area the control covers on the screen surface (its parent clips it).
  TRect SurfaceBounds() const;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The parent's font or colour changed; children that follow it update.
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();
  // Default handling of the mouse messages: capture, click, events.
  void HandleMouseMessage(TMessage& Message);
  // A control without a window of its own paints here, on its parent's surface: DC
  // has the control's origin and the clip of what needs painting. Windowed controls
  // paint through WM_PAINT instead; a control with nothing to show keeps this empty.
  virtual void PaintOnParent(const TDeviceContext& /*DC*/) {}

  friend class TWinControl;
  friend class TWindowSystemAccess;
  friend class TControlCanvas;

 private:
  void WatchFont();

  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TWinControl* FParent = nullptr;
  bool FVisible = true;
  bool FEnabled = true;
  bool FClicked = false;
  TCursor FCursor = crDefault;
  TCursor FDragCursor = crDrag;
  TPopupSource* FPopupMenu = nullptr;
  // Few: a control is framed by one handle at most, as a rule.
  std::vector<TBoundsListener*> FBoundsListeners;
  std::string FText;
  std::string FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  THelpType FHelpType = THelpType::htContext;
  std::string FHelpKeyword;
  int FHelpContext = 0;
  TColor FColor = clBtnFace;
  bool FParentColor = false;
  TFont FFont;
  bool FParentFont = true;
  std::uint16_t FControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks;
};

// A control without a window: it paints on its parent and receives the parent's mouse
// input for its area.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas& Canvas() { return *FCanvas; }

 protected:
  virtual void Paint() {}
  void PaintOnParent(const TDeviceContext& DC) override;

  friend class TWinControl;

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  // Destroys the child controls that are still in it.
  ~TWinControl() override;

  TWinControl* AsWinControl() final { return this; }
  const TWinControl* AsWinControl() const final { return this; }

  // Child controls: the non-windowed ones first, then the windowed ones in stacking
  // order from the back-most to the front-most.
  int ControlCount() const;
  TControl* Controls(int Index) const;
  // The front-most visible, enabled non-windowed child under P (client coordinates).
  TControl* ControlAtPos(TPoint P) const;
  // Restacks the children to Order, back to front; the non-windowed ones stay below
  // the windowed ones whatever Order says. Order must hold each child exactly once;
  // any other list changes nothing and gives false.
  bool SetStackingOrder(const std::vector<TControl*>& Order);

  // The window, created on first use.
  HWND Handle();
  bool HandleAllocated() const { return FHandle != NullWindow; }
  std::uint32_t ExStyle() const { return FExStyle; }

  bool CanFocus() const;
  bool Focused() const;
  virtual void SetFocus();
  int TabOrder() const;
  void SetTabOrder(int Value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value) { FTabStop = Value; }

  void WndProc(TMessage& Message) override;

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  virtual void CreateParams(TCreateParams& Params);
  virtual void KeyDown(std::uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(std::uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);
  // The control's own behaviour on a key, run after the user's handler unless that
  // set the key to 0.
  virtual void DefaultKeyDown(std::uint16_t) {}
  virtual void DefaultKeyUp(std::uint16_t) {}
  virtual void DefaultKeyPress(char32_t) {}
  virtual void FocusChanged(bool /*Gained*/) { Invalidate(); }
  // Paints the window's own content on Canvas (already bound and clipped).
  virtual void PaintWindow(TCanvas& Canvas);
  // The paint walk's step for this window: WM_ERASEBKGND, then WM_PAINT, both with
  // the window's canvas bound to DC.
  void PaintOwnArea(const TDeviceContext& DC);
  // Answer to WM_GETDLGCODE: which navigation keys the control keeps for itself.
  virtual LRESULT DialogCode() const { return 0; }
  void ParentFontChanged() override;
  void ParentColorChanged() override;
  TControlCanvas& WindowCanvas() { return *FCanvas; }

  friend class TControl;
  friend class TWindowSystemAccess;

 private:
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  void Restack(TControl* AControl, bool ToFront);
  void CreateHandle();
  void DestroyHandle();

  std::vector<TControl*> FGraphicControls;
  std::vector<TWinControl*> FWinControls;  // back to front
  std::unique_ptr<TControlCanvas> FCanvas;
  HWND FHandle = NullWindow;
  std::uint32_t FExStyle = 0;
  bool FTabStop = false;
  int FTabOrder = -1;
};

// C as a windowed control; none for a non-windowed control or none at all.
inline TWinControl* AsWinControl(TControl* C) { return C ? C->AsWinControl() : nullptr; }
inline const TWinControl* AsWinControl(const TControl* C) { return C ? C->AsWinControl() : nullptr; }

// The few parts of the controls that the window system reaches and nobody else: the
// child lists it walks to hit and paint, each control's area on the surface, the two
// paint steps, and the key steps of a form's key preview. The window system is the
// only friend of this class, and this class the controls' only friend from outside
// the control classes themselves.
class TWindowSystemAccess {
  friend class TWindowSystem;

  static TRect SurfaceBounds(const TControl& C) { return C.SurfaceBounds(); }
  static const std::vector<TWinControl*>& WinControls(const TWinControl& W) { return W.FWinControls; }
  static const std::vector<TControl*>& GraphicControls(const TWinControl& W) { return W.FGraphicControls; }
  static void PaintOnParent(TControl& C, const TDeviceContext& DC) { C.PaintOnParent(DC); }
  static void PaintOwnArea(TWinControl& W, const TDeviceContext& DC) { W.PaintOwnArea(DC); }
  static void KeyDown(TWinControl& W, std::uint16_t& Key, TShiftState Shift) { W.KeyDown(Key, Shift); }
  static void KeyUp(TWinControl& W, std::uint16_t& Key, TShiftState Shift) { W.KeyUp(Key, Shift); }
  static void KeyPress(TWinControl& W, char32_t& Key) { W.KeyPress(Key); }
};

// A windowed control that paints itself through an overridable Paint on its canvas.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  TCanvas& Canvas() { return WindowCanvas(); }

 protected:
  virtual void Paint() {}
  void PaintWindow(TCanvas& Canvas) override;
};

}  // namespace tk
