// A form of its own with a few controls and one stretch handle: a press on a control
// selects it (Shift adds it), a band dragged on the form selects what lies inside it,
// and the handle moves and sizes the selection.
//   embed           runs in a window
//   embed --smoke   builds the form on the headless backend, drives a press and two
//                   drags through the input routing and checks what they did (0: all
//                   as expected, 1: not)
//   --layout FILE   keeps the form's arrangement in FILE: applied at start when it
//                   exists, saved when the window closes (with --smoke: saved after
//                   the drags, then applied over a moved panel, which must go back)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "backends/headless/HeadlessBackend.h"
#include "toolkit/core/TextFile.h"
#include "toolkit/layout/Arrangement.h"
#include "handles/Handles.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/window/Forms.h"
#include "toolkit/window/Platform.h"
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
    Title = Place(new TLabel(this), 16, 16, 120, 16);
    Title->SetCaption("Press or band to select");
    Ok = Place(new TButton(this), 16, 64, 96, 32);
    Ok->SetCaption("OK");
    Panel = Place(new TPanel(this), 200, 64, 160, 100);
    Panel->SetCaption("Panel");
    Name = Place(new TEdit(this), 200, 200, 160, 24);
    Title->SetName("Title");
    Ok->SetName("Ok");
    Panel->SetName("Panel");
    Name->SetName("NameEdit");
    Handle = new handles::TStretchHandle(this);
    Handle->SetName("Handle");
    Handle->SetParent(this);
    for (TControl* C : {static_cast<TControl*>(Title), static_cast<TControl*>(Ok),
                        static_cast<TControl*>(Panel), static_cast<TControl*>(Name)})
      C->OnMouseDown = [this](TObject* Sender, TMouseButton, TShiftState, int, int) {
        if (GetKeyState(VK_SHIFT) >= 0) Handle->DetachAll();
        Handle->AttachControl(static_cast<TControl*>(Sender));
      };
    OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int X, int Y) {
      Banding = true;
      BandOrigin = {X, Y};
    };
    OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int X, int Y) {
      if (!Banding) return;
      Banding = false;
      Handle->DetachAll();
      const TRect Band = TRect::FromBounds(std::min(BandOrigin.X, X), std::min(BandOrigin.Y, Y),
                                           std::abs(X - BandOrigin.X), std::abs(Y - BandOrigin.Y));
      for (int I = 0; I < ControlCount(); ++I) {
        TControl* C = Controls(I);
        if (C == Handle) continue;
        if (Band.Left <= C->Left() && Band.Top <= C->Top() && C->Left() + C->Width() <= Band.Right &&
            C->Top() + C->Height() <= Band.Bottom)
          Handle->AttachControl(C);
      }
    };
  }

  TLabel* Title = nullptr;
  TButton* Ok = nullptr;
  TPanel* Panel = nullptr;
  TEdit* Name = nullptr;
  handles::TStretchHandle* Handle = nullptr;

 private:
  template <class T>
  T* Place(T* C, int L, int T_, int W, int H) {
    C->SetParent(this);
    C->SetBounds(L, T_, W, H);
    return C;
  }

  bool Banding = false;
  TPoint BandOrigin;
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
    if (const std::optional<std::string> Text = LoadTextFile(Path)) ApplyArrangement(Form, *Text);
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

  // A press on the button selects it alone.
  Send(Backend, App, K::MouseMove, 40, 80);
  Send(Backend, App, K::MouseDown, 40, 80);
  Send(Backend, App, K::MouseUp, 40, 80);
  const auto& Selected = Form->Handle->AttachedControls();
  Check(Selected.size() == 1 && Selected[0] == Form->Ok, "a press selects the control pressed");

  // A band from the empty corner over the panel and the edit selects those two.
  Drag(Backend, App, {190, 50}, {400, 260});
  Check(Selected.size() == 2 && Form->Handle->IsOverAttached({Form->Panel->Left() + 1, Form->Panel->Top() + 1}),
        "a band selects the controls inside it");

  // Dragging the selection by its handle moves both and keeps their size.
  const TPoint Before{Form->Panel->Left(), Form->Panel->Top()};
  Drag(Backend, App, {260, 120}, {300, 140});
  Check(Form->Panel->Left() > Before.X && Form->Panel->Top() > Before.Y && Form->Panel->Width() == 160 &&
            Form->Panel->Height() == 100,
        "a drag moves the selection and keeps its size");

  if (!Layout.empty()) {
    const TRect Saved = Form->Panel->BoundsRect();
    SaveTextFile(Layout, SaveArrangement(*Form));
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
    handles::RegisterHandlesClasses();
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
          SaveTextFile(Layout, SaveArrangement(*Form));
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
