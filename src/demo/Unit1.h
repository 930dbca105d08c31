// The demo's main form: sample controls, one stretch handle and the handlers that turn
// presses, rubber bands and the four command buttons into selection commands.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>
#include <memory>

#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/window/Forms.h"
#include "handles/design/EditController.h"
#include "handles/handle/HandleHistory.h"
#include "handles/handle/Handles.h"
#include "toolkit/controls/Menus.h"
#include "report/QuickRep.h"
#include "toolkit/controls/StdCtrls.h"

class TForm1 : public tk::TForm {
 public:
  explicit TForm1(tk::TComponent* AOwner);
  ~TForm1() override;

  // Set by the layout as it creates the component of each name.
  tk::TPopupMenu* PopupMenu1 = nullptr;
  tk::TMenuItem* test1 = nullptr;
  tk::TMenuItem* SnapToControls1 = nullptr;
  tk::TMenuItem* ShowSize1 = nullptr;
  // The arrange commands, in two submenus.
  tk::TMenuItem* Align1 = nullptr;
  tk::TMenuItem* AlignLefts1 = nullptr;
  tk::TMenuItem* AlignHorzCentres1 = nullptr;
  tk::TMenuItem* AlignRights1 = nullptr;
  tk::TMenuItem* AlignTops1 = nullptr;
  tk::TMenuItem* AlignVertCentres1 = nullptr;
  tk::TMenuItem* AlignBottoms1 = nullptr;
  tk::TMenuItem* CentreAcross1 = nullptr;
  tk::TMenuItem* CentreDown1 = nullptr;
  tk::TMenuItem* SpaceAcross1 = nullptr;
  tk::TMenuItem* SpaceDown1 = nullptr;
  tk::TMenuItem* Size1 = nullptr;
  tk::TMenuItem* SameWidth1 = nullptr;
  tk::TMenuItem* SameHeight1 = nullptr;
  tk::TMenuItem* SameSize1 = nullptr;
  // Always the menu's last item.
  tk::TMenuItem* ResetLayout1 = nullptr;
  handles::TStretchHandle* StretchHandle1 = nullptr;
  tk::TLabel* Label1 = nullptr;
  tk::TMemo* Memo1 = nullptr;
  tk::TShape* Shape1 = nullptr;
  tk::TButton* Button2 = nullptr;
  tk::TButton* Button3 = nullptr;
  tk::TButton* Button4 = nullptr;
  tk::TButton* Button5 = nullptr;
  tk::TPanel* Panel1 = nullptr;
  tk::TEdit* Edit1 = nullptr;
  tk::TButton* Button1 = nullptr;
  report::TQuickRep* QuickRep1 = nullptr;
  report::TQRBand* QRBand1 = nullptr;
  report::TQRLabel* QRLabel1 = nullptr;
  report::TQRDBText* QRDBText1 = nullptr;

  void Button5Click(tk::TObject* Sender);
  void Button4Click(tk::TObject* Sender);
  void Button2Click(tk::TObject* Sender);
  void Button3Click(tk::TObject* Sender);
  void FormClick(tk::TObject* Sender);
  void Button1MouseDown(tk::TObject* Sender, tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y);
  void FormMouseMove(tk::TObject* Sender, tk::TShiftState Shift, int X, int Y);
  void FormMouseDown(tk::TObject* Sender, tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y);
  void FormMouseUp(tk::TObject* Sender, tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y);
  void FormCreate(tk::TObject* Sender);
  void SnapToControls1Click(tk::TObject* Sender);
  void ShowSize1Click(tk::TObject* Sender);
  // Every arrange item: runs the item's command on the selection.
  void ArrangeClick(tk::TObject* Sender);
  // Enables the arrange items that the selection allows now.
  void PopupMenu1Popup(tk::TObject* Sender);
  // The arrange item of a command.
  tk::TMenuItem* ArrangeItem(handles::TArrangeCommand Command) const;
  // Puts every control back where the built-in layout has it, bounds and stacking
  // order, as one step of the history; nothing while the selection is locked. True
  // when anything moved.
  bool ResetLayout();
  void ResetLayout1Click(tk::TObject* Sender);
  // After an arrangement was applied to the form from outside: the menu shows the
  // handle's options again, and the handle frames its selection above the controls.
  void ArrangementApplied();

  // Ends the program as the Quit button and the window's close request do: runs
  // OnEnding (the program saves the arrangement there), then closes the form. When
  // OnEnding fails, its message is shown in a box and the form closes once the box is
  // dismissed, or at the next close request.
  void EndProgram();
  std::function<void()> OnEnding;
  void CloseRequested() override { EndProgram(); }

  // The layout editor's keys, previewed from whichever control has the focus.
  void FormKeyDown(tk::TObject* Sender, std::uint16_t& Key, tk::TShiftState Shift);

  // Undo and redo of what the handle changed.
  handles::THandleHistory* History() const { return FEdit ? FEdit->History() : nullptr; }
  // The editing rules this form is configured on (from its creation on).
  handles::TEditController* Editing() const { return FEdit.get(); }

 private:
  // A band was cancelled and its button is still down: the click and the release that
  // end it do nothing.
  bool BandCancelled = false;
  // The built-in layout as the constructor read it: each control's parent and bounds,
  // each parent's children back to front.
  struct TBuiltIn {
    struct TPlaced {
      tk::TControl* Control;
      std::weak_ptr<void> Alive;
      tk::TWinControl* Parent;
      tk::TRect Bounds;
    };
    struct TStack {
      tk::TWinControl* Parent;
      std::weak_ptr<void> Alive;
      std::vector<tk::TControl*> Order;
    };
    std::vector<TPlaced> Controls;
    std::vector<TStack> Stacks;
  };
  TBuiltIn FBuiltIn;
  bool FEnding = false;
  // Not owned by the form: the layout's components stay exactly the layout's.
  std::unique_ptr<handles::TEditController> FEdit;
};

// The program's one main form, set as soon as the instance exists.
extern TForm1* Form1;

// Makes every class the main form's layout names known to the layout reader.
void RegisterDemoClasses();
