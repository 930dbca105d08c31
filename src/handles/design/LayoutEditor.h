// Design mode for a whole form: one component that, switched on, turns the form's
// input into layout editing (select, band, move, size, arrange, undo) and, switched
// off, leaves the form working as before. It sits in front of the form's controls as
// the form's input filter, so no control needs to know about it, and draws the design
// surface (the grid) as the form's background layer.
//
//   auto* Editor = new handles::TLayoutEditor(Form);
//   Editor->Exempt(DoneButton);
//   Editor->SetActive(true);
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "handles/Fwd.h"
#include "handles/handle/Handles.h"  // THandleObserver, a base
#include "toolkit/window/Forms.h"

namespace tk {
struct TArrangementResult;  // toolkit/layout/Arrangement.h
class TPopupMenu;           // toolkit/controls/Menus.h
class TMenuItem;
}  // namespace tk

namespace handles {

class TLayoutEditor : public tk::TComponent,
                      private tk::TInputFilter,
                      private tk::TBackgroundLayer,
                      private THandleObserver {
 public:
  // The owner must be a form (tk::Exception otherwise): the form whose controls are
  // edited. A form takes one editor: a second one throws tk::Exception naming it.
  explicit TLayoutEditor(tk::TComponent* AOwner);
  ~TLayoutEditor() override;

  tk::TForm& Form() const { return *FForm; }

  // While false the form behaves as if the editor were not there. Switched on, the
  // form's mouse and key input comes here instead of to its controls:
  //   left press on a control     selects the deepest control under the pointer, as a
  //                               new selection (Shift adds it; a control of another
  //                               parent starts anew); moving on drags it at once
  //   left press on the selection starts a drag of it (the handle's squares size it;
  //                               a finger takes a square within 24 pixels around it),
  //                               held inside its parent; a move released over the
  //                               bare area of another container drops into it (see
  //                               DropIntoContainers)
  //   left press on the form's    starts a band there, its outline drawn; the release
  //     bare area, or Control+      selects the controls of that container lying wholly
  //     press in a container        inside it, replacing the selection (Shift adds)
  //   right press on a bare area  starts a band as above that adds to the selection
  //   right click on a control    selects it unless it is selected, then opens the
  //                               editor's menu
  //   Escape                      cancels a drag or band; with neither, selects the
  //                               container of the selection (a way up from a
  //                               panel's controls), or clears a selection of the
  //                               form's own controls
  //   Control+Z/Y/A, Control+arrow, Shift+arrow, the context-menu key and
  //   Shift+F10                   as the handle's editor keys
  //   Tab, Shift+Tab              the next or previous control of the selected
  //                               control's parent: tab order, then creation order
  // Switched off, a drag or band in progress is cancelled, the selection cleared, the
  // menu closed and the keyboard focus given back to the control that had it when
  // editing began, if that one can still take it (nobody has it otherwise, if the
  // handle had it). A button still held then is swallowed until its release.
  //
  // While on, the form shows that it is being edited: the grid as dots, one every
  // GridX by GridY pixels of the handle's grid from each container's client origin, on
  // the bare area of the form and of every container (panels, and any windowed
  // control holding controls) where the container's own colour shows, never over a
  // control; with ShowGrid off, or a grid of 1 across or down, a thin tinted border
  // inside the form's client edge instead. Switched off, the form is painted again as if the
  // editor had never been there.
  // Switching on an editor whose handle was destroyed, or on a form that carries
  // another input filter, throws tk::Exception.
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  // The grid's dots (true by default); off, the border alone shows design mode.
  bool ShowGrid() const { return FShowGrid; }
  void SetShowGrid(bool Value);

  // Controls that keep working while editing (a "Done" button, a toolbar): input over
  // them, and keys while they have the focus, reach them as usual; they are never
  // selected. Exempting a container exempts what it holds. Exempting nothing (null)
  // or a control of another form throws tk::Exception.
  void Exempt(tk::TControl* Control);
  void Unexempt(tk::TControl* Control);
  bool IsExempt(const tk::TControl* Control) const;

  // The handle that frames the selection, the edit history and the editor's menu
  // ("Align", "Size", "Bring to front", "Send to back", "Snap to controls", "Show
  // size", "Reset layout"); a host may add items of its own to the menu. The two
  // restacking items are the handle's, undone like any other step, and greyed while
  // nothing is selected or the handle is Locked. They are the editor's: one destroyed
  // from outside is left alone from then on, and without its handle the editor
  // switches itself off.
  TStretchHandle& Handle() const { return *FHandle; }
  THandleHistory& History() const { return *FHistory; }
  tk::TPopupMenu& Menu() const { return *FMenu; }
  tk::TMenuItem& AlignItem() const { return *FAlignItem; }
  tk::TMenuItem& SizeItem() const { return *FSizeItem; }
  tk::TMenuItem& BringToFrontItem() const { return *FFrontItem; }
  tk::TMenuItem& SendToBackItem() const { return *FBackItem; }
  tk::TMenuItem& SnapItem() const { return *FSnapItem; }
  tk::TMenuItem& ShowSizeItem() const { return *FShowSizeItem; }
  tk::TMenuItem& ResetItem() const { return *FResetItem; }
  // The item of an arrange command.
  tk::TMenuItem& ArrangeItem(TArrangeCommand Command) const;

  // Dropping into a container: a move drag of the selection released with the pointer
  // over the bare area of another container of the form (a panel, a report band, the
  // form itself) makes the selected controls that container's children at the place on
  // the screen the ghost shows, one step of the history. While the pointer is over such
  // a container its client area is outlined (inverted, like the ghost). Exempt
  // controls, the selection and whatever lies inside it are never targets. On by
  // default.
  bool DropIntoContainers() const { return FDropIntoContainers; }
  void SetDropIntoContainers(bool Value);
  // The container the drag in progress would drop into now; none otherwise.
  tk::TWinControl* DropTarget() const;
  // Where its outline stands on the screen; empty when none is shown.
  tk::TRect DropHighlight() const;

  // The control the next press would pick at a point of the form's client area: the
  // deepest visible control there, or the container whose bare area it is (the form
  // itself included). None over an exempt control or outside the form.
  tk::TControl* ControlAt(tk::TPoint FormPoint) const;
  // The control Tab (Backward: Shift+Tab) selects from From among its siblings.
  tk::TControl* NextControl(const tk::TControl* From, bool Backward) const;

  // Puts the form back as it was when the editor was first switched on (or first
  // loaded an arrangement): one step of the history, undone like any other. False
  // when there is nothing to go back to.
  bool ResetLayout();
  // The form's arrangement saved atomically to Path (tk::SaveTextFile); throws
  // tk::EFileError, or tk::Exception for a form without a name.
  void SaveTo(const std::string& Path) const;
  // Applies the arrangement kept at Path. False when there is no such file; a damaged
  // one raises ELayoutError ("path:line:column: reason") and changes nothing; an
  // unreadable one EFileError. Report, when given, receives what was skipped and what
  // was moved inside its parent, for the caller to tell.
  bool LoadFrom(const std::string& Path, tk::TArrangementResult* Report = nullptr);

  // After every change of the layout made here (a drag, a key, a menu command, undo,
  // redo, reset, load).
  tk::TNotifyEvent OnLayoutChanged;
  // After the set of selected controls changed.
  tk::TNotifyEvent OnSelectionChanged;

 protected:
  void Notification(tk::TComponent* AComponent, tk::TOperation Operation) override;

 private:
  // The input filter.
  bool FilterInput(const tk::TInputEvent& Event) override;
  std::optional<tk::TCursor> FilterCursor(tk::TPoint SurfacePoint) const override;
  // The design surface.
  void PaintLayer(tk::TWinControl& Window, tk::TCanvas& Canvas) override;
  void ShowSurface(bool On);
  // The handle's grid, shown by the design surface.
  void BoundsChanged(TStretchHandle& Sender, const std::vector<TBoundsChange>& Changes) override;
  void OrderChanged(TStretchHandle& Sender, tk::TWinControl& Parent, const std::vector<tk::TControl*>& Moved,
                    const std::vector<tk::TControl*>& Before, const std::vector<tk::TControl*>& After) override;
  void GridChanged(TStretchHandle& Sender) override;

  // Dropping: the target under the pointer handed to the handle and outlined.
  void TrackDrop(tk::TPoint SurfacePoint);
  void EndDrop();

  bool FilterMouse(const tk::TInputEvent& Event);
  bool FilterKey(const tk::TInputEvent& Event);
  // Picked: the control the event's one hit test found (ControlAt).
  void Press(const tk::TInputEvent& Event, tk::TControl* Picked);
  void Release(const tk::TInputEvent& Event);
  void Move(const tk::TInputEvent& Event, const tk::TControl* Picked);
  // A point of the form's client area in the client coordinates of the handle's parent.
  tk::TPoint InHandleParent(tk::TPoint SurfacePoint) const;
  bool OnSelection(tk::TPoint SurfacePoint, const tk::TControl* Picked) const;
  // A finger at SurfacePoint within the enlarged area of one of the handle's squares.
  bool OnCoarseSquare(tk::TPoint SurfacePoint) const;
  bool IsContainerArea(const tk::TControl* Picked) const;
  void ClearSelection();
  void Select(tk::TControl* Control, bool Add);
  void SelectNext(bool Backward);
  void SelectAllIn(tk::TWinControl* Container);
  // Escape at rest: up to the selection's container, or nothing from the form's own.
  void SelectContainer();
  std::vector<tk::TControl*> Selectable(const tk::TWinControl* Container) const;
  // The band.
  void StartBand(tk::TWinControl* Container, tk::TPoint SurfacePoint, tk::TMouseButton Button, bool Add);
  void TrackBand(tk::TPoint SurfacePoint);
  void FinishBand(tk::TPoint SurfacePoint);
  void CancelBand();
  void OpenMenuAt(tk::TPoint SurfacePoint);
  void MenuPopup();
  void Arrange(TArrangeCommand Command);
  void Restack(bool ToFront);
  // Raises the events owed since the last call; false when a handler destroyed us.
  bool Settle();
  // What a screen reader calls the form being edited.
  std::string SpokenName() const;
  void Install(bool On);
  bool WithinExempt(const tk::TControl* Control) const;

  tk::TForm* FForm = nullptr;
  bool FActive = false;
  bool FInstalled = false;
  // Switched off with a button held: its release is still ours.
  bool FSwallowRelease = false;
  // A right press that opens the menu on its release.
  bool FMenuOnRelease = false;
  // The editing rules; its handle and history are ours (components of this editor).
  std::unique_ptr<TEditController> FEdit;
  TStretchHandle* FHandle = nullptr;
  THandleHistory* FHistory = nullptr;
  tk::TPopupMenu* FMenu = nullptr;
  tk::TMenuItem* FAlignItem = nullptr;
  tk::TMenuItem* FSizeItem = nullptr;
  tk::TMenuItem* FFrontItem = nullptr;
  tk::TMenuItem* FBackItem = nullptr;
  tk::TMenuItem* FSnapItem = nullptr;
  tk::TMenuItem* FShowSizeItem = nullptr;
  tk::TMenuItem* FResetItem = nullptr;
  std::vector<tk::TMenuItem*> FArrangeItems;
  std::vector<tk::TControl*> FExempt;
  bool FDropIntoContainers = true;
  std::unique_ptr<TDropTracker> FDrop;
  std::unique_ptr<TEditorArrangement> FArrangement;
  tk::TWinControl* FFocusBefore = nullptr;
  std::weak_ptr<void> FFocusBeforeAlive;
  bool FShowGrid = true;
  // The form carries our layer (it carries at most one, and may carry a host's).
  bool FSurfaceShown = false;
};

}  // namespace handles
