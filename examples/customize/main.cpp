// A small settings dialog whose user may rearrange it: "Customize" switches design
// mode on (its caption becomes "Done"), a press then picks a control instead of using
// it, and "Done" gives the dialog back, keeping the new arrangement.
//   customize [--layout FILE]           runs in a window; the arrangement is read from
//                                       FILE at the start and written to it on "Done"
//   customize --smoke [--layout FILE]   drives the dialog on the headless backend
//                                       through the input routing and checks it (0: all
//                                       as expected, 1: not)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

#include "backends/headless/HeadlessBackend.h"
#include "SettingsForm.h"
#include "toolkit/window/Forms.h"
#ifdef CUSTOMIZE_WITH_SDL
#include "backends/sdl/SdlBackend.h"
#endif

using namespace tk;

namespace {

int Failures = 0;

void Check(bool Ok, const char* What) {
  std::printf("%s: %s\n", Ok ? "ok" : "FAILED", What);
  if (!Ok) ++Failures;
}

struct TSession {
  THeadlessBackend Backend;
  TApplication App{Backend};
  TSettingsForm* Form = nullptr;

  TSession() {
    App.CreateForm(Form);
    Form->ShowForm();
    App.ProcessMessages();
  }
  void Send(TInputEvent::TKind Kind, int X, int Y) {
    Backend.Post({Kind, X, Y});
    App.ProcessMessages();
  }
  void Click(const TControl* C) {
    const int X = C->Left() + C->Width() / 2, Y = C->Top() + C->Height() / 2;
    Send(TInputEvent::TKind::MouseMove, X, Y);
    Send(TInputEvent::TKind::MouseDown, X, Y);
    Send(TInputEvent::TKind::MouseUp, X, Y);
  }
  void Drag(TPoint From, TPoint To) {
    using K = TInputEvent::TKind;
    Send(K::MouseMove, From.X, From.Y);
    Send(K::MouseDown, From.X, From.Y);
    for (int I = 1; I <= 4; ++I)
      Send(K::MouseMove, From.X + (To.X - From.X) * I / 4, From.Y + (To.Y - From.Y) * I / 4);
    Send(K::MouseUp, To.X, To.Y);
  }
};

int Smoke() {
  // Without --layout the smoke run keeps its arrangement in a folder of its own.
  std::string Folder;
  if (TSettingsForm::LayoutFile.empty()) {
    char Template[] = "/tmp/customize-smoke-XXXXXX";
    if (!mkdtemp(Template)) return 1;
    Folder = Template;
    TSettingsForm::LayoutFile = Folder + "/settings.layout";
  }
  std::remove(TSettingsForm::LayoutFile.c_str());
  TPoint Moved;
  {
    TSession S;
    TSettingsForm& F = *S.Form;
    S.Click(F.Ok);
    Check(F.OkClicks == 1, "OK clicks before customizing");

    S.Click(F.Customize);
    Check(F.Editor->Active() && F.Customize->Caption() == "Done", "Customize switches design mode on");
    S.Click(F.Ok);
    Check(F.OkClicks == 1, "OK does not click while editing");
    Check(F.Editor->Handle().AttachedControls().size() == 1 && F.Editor->Handle().AttachedControls()[0] == F.Ok,
          "a press on OK selects it instead");

    TEdit* Field = F.Fields[1];
    const TPoint Before{Field->Left(), Field->Top()};
    const TPoint Grab{Field->Left() + 30, Field->Top() + 12};
    S.Drag(Grab, {Grab.X - 40, Grab.Y + 60});
    Moved = {Field->Left(), Field->Top()};
    Check(Moved.X < Before.X - 30 && Moved.Y > Before.Y + 50, "a press and drag moves a field");
    Check(Field->Text().empty(), "the field took no text");

    S.Click(F.Customize);
    Check(!F.Editor->Active() && F.Customize->Caption() == "Customize", "Done switches design mode off");
    S.Click(F.Ok);
    Check(F.OkClicks == 2, "OK clicks again afterwards");
  }
  {
    // A fresh start reads the arrangement back.
    TSession S;
    const TEdit* Field = S.Form->Fields[1];
    Check(Field->Left() == Moved.X && Field->Top() == Moved.Y, "the arrangement survives a save and a fresh start");
  }
  if (!Folder.empty()) {
    std::remove(TSettingsForm::LayoutFile.c_str());
    rmdir(Folder.c_str());
  }
  return Failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    bool SmokeMode = false;
    for (int I = 1; I < argc; ++I) {
      if (std::strcmp(argv[I], "--smoke") == 0) {
        SmokeMode = true;
      } else if (std::strcmp(argv[I], "--layout") == 0 && I + 1 < argc) {
        TSettingsForm::LayoutFile = argv[++I];
      } else {
        std::fprintf(stderr, "usage: customize [--smoke] [--layout FILE]\n");
        return 2;
      }
    }
    if (SmokeMode) return Smoke();
#ifdef CUSTOMIZE_WITH_SDL
    TSdlBackend Backend;
    TApplication App(Backend);
    TSettingsForm* Form = nullptr;
    App.CreateForm(Form);
    App.Run();
    return 0;
#else
    std::fprintf(stderr, "customize: built without a window backend; only --smoke runs\n");
    return 2;
#endif
  } catch (const std::exception& E) {
    std::fprintf(stderr, "customize: %s\n", E.what());
  }
  return 1;
}
