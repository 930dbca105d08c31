// The README's pictures, drawn by the headless screen: the demo's Form1 with a
// selection being dragged (squares, ghost, guide line, size readout) and the settings
// dialog of examples/customize in design mode. Each is reached through the same input
// routing as real input; each also at scale 2 (NAME@2x.png), as a HiDPI screen shows it,
// reached by the same input in the same logical pixels.
//   screenshots DIR           writes DIR/form1-drag.png, DIR/customize-design.png and
//                             their @2x twins
//   screenshots --check DIR   draws them again and compares them, pixel for pixel, with
//                             those in DIR; a picture that differs is written beside
//                             the build as NAME.new.png (0: all equal, 1: not)
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include "SettingsForm.h"
#include "backends/headless/HeadlessBackend.h"
#include "demo/Unit1.h"
#include "toolkit/window/Forms.h"
#include "toolkit/window/WindowSystem.h"

using namespace tk;

namespace {

class TDriver {
 public:
  explicit TDriver(double Scale) : Backend(Scale) {}

  THeadlessBackend Backend;
  TApplication App{Backend};

  // P in logical pixels: the pointer reports the first device pixel of that one.
  void Send(TInputEvent::TKind Kind, TPoint P, TShiftState Modifiers = {}) {
    TInputEvent E{Kind, ClampToInt(ScaleEdge(P.X, Backend.Scale())), ClampToInt(ScaleEdge(P.Y, Backend.Scale()))};
    E.Modifiers = Modifiers;
    Backend.Post(E);
    App.ProcessMessages();
  }
  void Press(TPoint P) {
    Send(TInputEvent::TKind::MouseMove, P);
    Send(TInputEvent::TKind::MouseDown, P);
  }
  void Release(TPoint P) { Send(TInputEvent::TKind::MouseUp, P); }
  void MoveInSteps(TPoint From, TPoint To, int Steps) {
    for (int I = 1; I <= Steps; ++I)
      Send(TInputEvent::TKind::MouseMove,
           {From.X + (To.X - From.X) * I / Steps, From.Y + (To.Y - From.Y) * I / Steps});
  }
  TSurface& Screen() { return App.WindowSystem().Screen(); }
};

TPoint Centre(const TControl& C) {
  const TPoint O = C.Parent()->SurfaceOrigin();
  return {O.X + C.Left() + C.Width() / 2, O.Y + C.Top() + C.Height() / 2};
}

// Form1 halfway through a drag of Button1 down to the left, its left edge held on
// Label1's by the snap to other controls, with the size readout on.
void Form1Drag(double Scale, const std::function<void(TSurface&)>& Take) {
  RegisterDemoClasses();
  TDriver D(Scale);
  TForm1* Form = nullptr;
  D.App.CreateForm(Form);
  Form->ShowForm();
  D.App.ProcessMessages();
  Form->StretchHandle1->SetSnapToControls(true);
  Form->StretchHandle1->SetShowBounds(true);
  const TPoint P = Centre(*Form->Button1);
  D.Press(P);
  D.Release(P);
  D.Press(P);
  D.MoveInSteps(P, {P.X - 205, P.Y + 128}, 6);
  Take(D.Screen());
  D.Release({P.X - 205, P.Y + 128});
}

// The settings dialog after "Customize", with the second field selected.
void CustomizeDesign(double Scale, const std::function<void(TSurface&)>& Take) {
  TDriver D(Scale);
  TSettingsForm* Form = nullptr;
  D.App.CreateForm(Form);
  Form->ShowForm();
  D.App.ProcessMessages();
  Form->Remember->SetChecked(true);
  const TPoint Button = Centre(*Form->Customize);
  D.Press(Button);
  D.Release(Button);
  const TPoint Field = Centre(*Form->Fields[1]);
  D.Press(Field);
  D.Release(Field);
  D.Send(TInputEvent::TKind::MouseMove, {Field.X + 200, Field.Y + 90});
  Take(D.Screen());
}

struct TPicture {
  const char* Name;
  void (*Draw)(double Scale, const std::function<void(TSurface&)>&);
  double Scale;
};
constexpr TPicture Pictures[] = {
    {"form1-drag", Form1Drag, 1},
    {"customize-design", CustomizeDesign, 1},
    {"form1-drag@2x", Form1Drag, 2},
    {"customize-design@2x", CustomizeDesign, 2},
};

int Differences(const TSurface& A, const TSurface& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return -1;
  int N = 0;
  for (int Y = 0; Y < A.Height(); ++Y)
    for (int X = 0; X < A.Width(); ++X)
      if ((A.Row(Y)[X] & 0xFFFFFFu) != (B.Row(Y)[X] & 0xFFFFFFu)) ++N;
  return N;
}

}  // namespace

int main(int argc, char** argv) {
  const bool Check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (!Check && argc != 2) {
    std::fprintf(stderr, "usage: screenshots [--check] DIR\n");
    return 2;
  }
  const std::string Dir = argv[argc - 1];
  int Failed = 0;
  try {
    for (const TPicture& Picture : Pictures) {
      const std::string Path = Dir + "/" + Picture.Name + ".png";
      Picture.Draw(Picture.Scale, [&](TSurface& Screen) {
        if (!Check) {
          Screen.SavePng(Path);
          std::printf("wrote %s\n", Path.c_str());
          return;
        }
        TSurface Kept;
        Kept.LoadPng(Path);
        const int N = Differences(Screen, Kept);
        if (N == 0) {
          std::printf("ok: %s\n", Path.c_str());
          return;
        }
        const std::string Fresh = std::string(Picture.Name) + ".new.png";
        Screen.SavePng(Fresh);
        if (N < 0)
          std::printf("FAILED: %s is %dx%d, the screen draws %dx%d (now in %s)\n", Path.c_str(), Kept.Width(),
                      Kept.Height(), Screen.Width(), Screen.Height(), Fresh.c_str());
        else
          std::printf("FAILED: %d pixels of %s differ from what the code draws now (now in %s)\n", N, Path.c_str(),
                      Fresh.c_str());
        ++Failed;
      });
    }
  } catch (const std::exception& E) {
    std::fprintf(stderr, "screenshots: %s\n", E.what());
    return 1;
  }
  return Failed == 0 ? 0 : 1;
}
