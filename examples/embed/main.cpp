// A form of its own with a few controls, made editable by one layout editor: a press
// on a control selects it (Shift adds it), a band dragged on the form selects what lies
// inside it, and the selection moves and sizes with the handle. While the editor is on,
// the controls only get picked: the button does not click, the field does not type.
//   embed           runs in a window
//   embed --smoke   builds the form on the headless backend, drives a press and two
//                   drags through the input routing and checks what they did (0: all
//                   as expected, 1: not)
//   --layout FILE   keeps the form's arrangement in FILE: applied at start when it
//                   exists, saved when the window closes (with --smoke: saved after
//                   the drags, then applied over a moved panel, which must go back)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "backends/headless/HeadlessBackend.h"
#include "handles/design/LayoutEditor.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/window/Forms.h"
#ifdef EMBED_WITH_SDL
#include "backends/sdl/SdlBackend.h"
#endif

using namespace tk;

class TEditorForm : public TForm {
 public:
  explicit TEditorForm(TComponent* AOwner) : TForm(AOwner) {
    // Names: an arrangement finds the form and its controls by them.
    SetName("EditorForm");
    SetCaption("Embedding the handle");
    SetClientSize(480, 300);
    Title = Place(new TLabel(this), "Title", 16, 16, 120, 16);
    Title->SetCaption("Press or band to select");
    Ok = Place(new TButton(this), "Ok", 16, 64, 96, 32);
    Ok->SetCaption("OK");
    Ok->OnClick = [this](TObject*) { ++OkClicks; };
    Panel = Place(new TPanel(this), "Panel", 200, 64, 160, 100);
    Panel->SetCaption("Panel");
    Name = Place(new TEdit(this), "NameEdit", 200, 200, 160, 24);
    // The whole of the editing: one component, switched on.
    Editor = new handles::TLayoutEditor(this);
    Editor->SetActive(true);
  }

  TLabel* Title = nullptr;
  TButton* Ok = nullptr;
  TPanel* Panel = nullptr;
  TEdit* Name = nullptr;
  handles::TLayoutEditor* Editor = nullptr;
  int OkClicks = 0;

 private:
  template <class T>
  T* Place(T* C, const char* AName, int L, int T_, int W, int H) {
    C->SetName(AName);
    C->SetParent(this);
    C->SetBounds(L, T_, W, H);
    return C;
  }
};

namespace {

int Failures = 0;

void Check(bool Ok, const char* What) {
  std::printf("%s: %s\n", Ok ? "ok" : "FAILED", What);
  if (!Ok) ++Failures;
}

void Send(THeadlessBackend& Backend, TApplication& App, TInputEvent::TKind Kind, int X, int Y) {
  Backend.Post({Kind, X, Y});
  App.ProcessMessages();
}

void Drag(THeadlessBackend& Backend, TApplication& App, TPoint From, TPoint To) {
  using K = TInputEvent::TKind;
  Send(Backend, App, K::MouseMove, From.X, From.Y);
  Send(Backend, App, K::MouseDown, From.X, From.Y);
  for (int I = 1; I <= 4; ++I)
    Send(Backend, App, K::MouseMove, From.X + (To.X - From.X) * I / 4, From.Y + (To.Y - From.Y) * I / 4);
  Send(Backend, App, K::MouseUp, To.X, To.Y);
}

// The arrangement kept in Path, applied to Form; a file that cannot be applied leaves
// the form as built and says why.
void Restore(TEditorForm& Form, const std::string& Path) {
  try {
    Form.Editor->LoadFrom(Path);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "embed: %s: %s; the form starts as built\n", Path.c_str(), E.what());
  }
}

int Smoke(const std::string& Layout) {
  using K = TInputEvent::TKind;
  THeadlessBackend Backend;
  TApplication App(Backend);
  TEditorForm* Form = nullptr;
  App.CreateForm(Form);
  Form->ShowForm();
  App.ProcessMessages();

  // A press on the button selects it alone, and does not click it.
  Send(Backend, App, K::MouseMove, 40, 80);
  Send(Backend, App, K::MouseDown, 40, 80);
  Send(Backend, App, K::MouseUp, 40, 80);
  const auto& Selected = Form->Editor->Handle().AttachedControls();
  Check(Selected.size() == 1 && Selected[0] == Form->Ok, "a press selects the control pressed");
  Check(Form->OkClicks == 0, "the button does not click while the form is edited");

  // A band from the empty corner over the panel and the edit selects those two.
  Drag(Backend, App, {190, 50}, {400, 260});
  Check(Selected.size() == 2 && Form->Editor->Handle().IsOverAttached({Form->Panel->Left() + 1, Form->Panel->Top() + 1}),
        "a band selects the controls inside it");

  // Dragging the selection by its handle moves both and keeps their size.
  const TPoint Before{Form->Panel->Left(), Form->Panel->Top()};
  Drag(Backend, App, {260, 120}, {300, 140});
  Check(Form->Panel->Left() > Before.X && Form->Panel->Top() > Before.Y && Form->Panel->Width() == 160 &&
            Form->Panel->Height() == 100,
        "a drag moves the selection and keeps its size");

  if (!Layout.empty()) {
    const TRect Saved = Form->Panel->BoundsRect();
    Form->Editor->SaveTo(Layout);
    Form->Panel->SetBounds(0, 0, 40, 40);
    Restore(*Form, Layout);
    Check(Form->Panel->BoundsRect() == Saved, "the arrangement saved in the file applies again");
  }
  return Failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    bool SmokeRun = false;
    std::string Layout;
    for (int I = 1; I < argc; ++I) {
      if (std::strcmp(argv[I], "--smoke") == 0) {
        SmokeRun = true;
      } else if (std::strcmp(argv[I], "--layout") == 0 && I + 1 < argc) {
        Layout = argv[++I];
      } else {
        std::fprintf(stderr, "embed: unknown argument '%s'; the options are --smoke and --layout FILE\n", argv[I]);
        return 2;
      }
    }
    if (SmokeRun) return Smoke(Layout);
#ifdef EMBED_WITH_SDL
    TSdlBackend Backend;
    TApplication App(Backend);
    TEditorForm* Form = nullptr;
    App.CreateForm(Form);
    if (!Layout.empty()) {
      Restore(*Form, Layout);
      Form->OnClose = [Form, Layout](TObject*) {
        try {
          Form->Editor->SaveTo(Layout);
        } catch (const std::exception& E) {
          std::fprintf(stderr, "embed: the arrangement was not saved: %s\n", E.what());
        }
      };
    }
    App.Run();
    return 0;
#else
    std::fprintf(stderr, "embed: built without a window backend; only --smoke runs\n");
    return 2;
#endif
  } catch (const std::exception& E) {
    std::fprintf(stderr, "embed: %s\n", E.what());
  }
  return 1;
}
