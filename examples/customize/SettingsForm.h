// The settings dialog of examples/customize: three fields, two check boxes, OK and
// Cancel, and a "Customize" button that switches design mode on and off (the layout
// editor), keeping the arrangement in LayoutFile when one is named.
#pragma once

#include <cstdio>
#include <string>

#include "handles/design/LayoutEditor.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/window/Forms.h"

class TSettingsForm : public tk::TForm {
 public:
  // The file the arrangement is kept in; none keeps nothing.
  static inline std::string LayoutFile;

  explicit TSettingsForm(tk::TComponent* AOwner) : tk::TForm(AOwner) {
    SetName("SettingsForm");
    SetCaption("Settings");
    SetClientSize(360, 250);
    const char* Captions[] = {"Name", "E-mail", "Server"};
    for (int I = 0; I < 3; ++I) {
      auto* L = Place(new tk::TLabel(this), "Label" + std::to_string(I + 1), 16, 20 + 36 * I, 64, 16);
      L->SetCaption(Captions[I]);
      Fields[I] = Place(new tk::TEdit(this), "Edit" + std::to_string(I + 1), 96, 16 + 36 * I, 240, 24);
      Fields[I]->SetTabOrder(I);
      L->SetFocusControl(Fields[I]);  // a screen reader calls the field by the label
    }
    Remember = Place(new tk::TCheckBox(this), "Remember", 96, 124, 200, 20);
    Remember->SetCaption("Remember me");
    Remember->SetTabOrder(3);
    Offline = Place(new tk::TCheckBox(this), "Offline", 96, 150, 200, 20);
    Offline->SetCaption("Work offline");
    Offline->SetTabOrder(4);
    Ok = Place(new tk::TButton(this), "OkButton", 160, 200, 80, 30);
    Ok->SetCaption("OK");
    Ok->SetTabOrder(5);
    Ok->OnClick = [this](tk::TObject*) { ++OkClicks; };
    Cancel = Place(new tk::TButton(this), "CancelButton", 256, 200, 80, 30);
    Cancel->SetCaption("Cancel");
    Cancel->SetTabOrder(6);
    Cancel->OnClick = [this](tk::TObject*) { Close(); };
    Customize = Place(new tk::TButton(this), "CustomizeButton", 16, 200, 96, 30);
    Customize->SetCaption("Customize");
    Customize->SetTabOrder(7);
    Customize->OnClick = [this](tk::TObject*) { ToggleDesign(); };

    // Design mode: the editor owns the handle and the input while it is on; the
    // button that ends it keeps working.
    Editor = new handles::TLayoutEditor(this);
    Editor->Exempt(Customize);
    if (!LayoutFile.empty()) {
      try {
        Editor->LoadFrom(LayoutFile);
      } catch (const tk::Exception& E) {
        // A damaged or unreadable file costs the user the arrangement, not the dialog.
        std::fprintf(stderr, "customize: %s: %s\n", LayoutFile.c_str(), E.what());
      }
    }
  }

  void ToggleDesign() {
    const bool On = !Editor->Active();
    Editor->SetActive(On);
    Customize->SetCaption(On ? "Done" : "Customize");
    if (!On && !LayoutFile.empty()) Editor->SaveTo(LayoutFile);
  }

  tk::TEdit* Fields[3] = {};
  tk::TCheckBox* Remember = nullptr;
  tk::TCheckBox* Offline = nullptr;
  tk::TButton* Ok = nullptr;
  tk::TButton* Cancel = nullptr;
  tk::TButton* Customize = nullptr;
  handles::TLayoutEditor* Editor = nullptr;
  int OkClicks = 0;

 private:
  template <class T>
  T* Place(T* C, const std::string& Name, int L, int T_, int W, int H) {
    C->SetName(Name);
    C->SetParent(this);
    C->SetBounds(L, T_, W, H);
    return C;
  }
};

