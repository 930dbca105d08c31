// The headless screen's rendering of the demo form after a list of input steps, for
// the browser test to compare the page's canvas with, at SCALE device pixels per logical
// pixel (1 unless given). Reads steps, one a line, positions in logical pixels:
//   move X Y | down X Y left|right | up X Y left|right | keydown VK | keyup VK | dump NAME
// Each dump writes NAME.rgba (width x height RGBA bytes) into the output directory and
// prints "NAME Label1=left,top,width,height text=l,t,r,b;..." where text lists the
// rectangles of the controls and overlays that draw text. First of all it prints
// "font NAME HEIGHT ascent,descent width" for the demo's fonts, measuring "Label1".
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/window/Forms.h"
#include "backends/headless/HeadlessBackend.h"
#include "report/QuickRep.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/gfx/Graphics.h"
#include "demo/Unit1.h"
#include "toolkit/window/WindowSystem.h"

namespace {

using namespace tk;

// Panels (the report page and its band among them) draw captions; their whole area
// counts, which keeps the rule simple at the cost of not comparing their insides there.
bool DrawsText(const TControl* C) {
  return dynamic_cast<const TLabel*>(C) || dynamic_cast<const TCustomEdit*>(C) ||
         dynamic_cast<const TButton*>(C) || dynamic_cast<const TPanel*>(C) ||
         dynamic_cast<const report::TQRCustomLabel*>(C);
}

void CollectText(const TControl* C, std::vector<TRect>& Out) {
  if (!C->Visible()) return;
  if (DrawsText(C)) {
    const TPoint O = C->SurfaceOrigin();
    Out.push_back(TRect::FromBounds(O.X, O.Y, C->Width(), C->Height()));
  }
  if (const auto* W = dynamic_cast<const TWinControl*>(C))
    for (int I = 0; I < W->ControlCount(); ++I) CollectText(W->Controls(I), Out);
}

void Dump(const std::string& Dir, const std::string& Name) {
  const TSurface& S = WindowSystem().Screen();
  std::vector<std::uint8_t> Rgba(static_cast<std::size_t>(S.Width()) * S.Height() * 4);
  for (int Y = 0; Y < S.Height(); ++Y)
    for (int X = 0; X < S.Width(); ++X) {
      const std::uint32_t P = S.Row(Y)[X];
      std::uint8_t* O = &Rgba[(static_cast<std::size_t>(Y) * S.Width() + X) * 4];
      O[0] = static_cast<std::uint8_t>(P >> 16);
      O[1] = static_cast<std::uint8_t>(P >> 8);
      O[2] = static_cast<std::uint8_t>(P);
      O[3] = 255;
    }
  std::ofstream(Dir + "/" + Name + ".rgba", std::ios::binary)
      .write(reinterpret_cast<const char*>(Rgba.data()), static_cast<std::streamsize>(Rgba.size()));
  std::vector<TRect> Text;
  CollectText(Form1, Text);
  if (TOverlay* O = WindowSystem().TopOverlay()) Text.push_back(O->Bounds());
  std::cout << Name << " " << S.Width() << "x" << S.Height() << " Label1=" << Form1->Label1->Left() << ","
            << Form1->Label1->Top() << "," << Form1->Label1->Width() << "," << Form1->Label1->Height()
            << " text=";
  for (const TRect& R : Text) std::cout << R.Left << "," << R.Top << "," << R.Right << "," << R.Bottom << ";";
  std::cout << "\n";
}

void PrintFonts() {
  for (const char* Name : {"System", "Arial"})
    for (int Height : {-13, -16}) {
      TFont Font;
      Font.SetName(Name);
      Font.SetHeight(Height);
      const TTextMetrics M = GetTextMetrics(Font);
      TCanvas Canvas;
      Canvas.Font().Assign(Font);
      std::cout << "font " << Name << " " << Height << " " << M.Ascent << "," << M.Descent << " "
                << Canvas.TextWidth("Label1") << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: web_reference STEPS OUTDIR [SCALE]\n";
    return 2;
  }
  const double Scale = argc == 4 ? std::atof(argv[3]) : 1;
  if (!(Scale >= MinScale && Scale <= MaxScale)) {
    std::cerr << "web_reference: the scale must be from " << MinScale << " to " << MaxScale << "\n";
    return 2;
  }
  std::ifstream Steps(argv[1]);
  if (!Steps) {
    std::cerr << "web_reference: cannot read " << argv[1] << "\n";
    return 1;
  }
  try {
    THeadlessBackend Backend(Scale);
    TApplication App(Backend);
    RegisterDemoClasses();
    PrintFonts();
    App.CreateForm(Form1);
    App.ProcessMessages();
    std::uint8_t Held = 0;
    std::string Line;
    while (std::getline(Steps, Line)) {
      std::istringstream In(Line);
      std::string Verb, Arg;
      In >> Verb;
      if (Verb.empty()) continue;
      TInputEvent E;
      if (Verb == "dump") {
        In >> Arg;
        App.ProcessMessages();
        Dump(argv[2], Arg);
        continue;
      }
      if (Verb == "move" || Verb == "down" || Verb == "up") {
        In >> E.X >> E.Y >> Arg;
        // The page reports the device pixel under the pointer: the first of the logical one's.
        E.X = ClampToInt(ScaleEdge(E.X, Scale));
        E.Y = ClampToInt(ScaleEdge(E.Y, Scale));
        E.Kind = Verb == "move" ? TInputEvent::TKind::MouseMove
                 : Verb == "down" ? TInputEvent::TKind::MouseDown
                                  : TInputEvent::TKind::MouseUp;
        E.Button = Arg == "right" ? TMouseButton::mbRight : TMouseButton::mbLeft;
      } else if (Verb == "keydown" || Verb == "keyup") {
        int Key = 0;
        In >> Key;
        E.Kind = Verb == "keydown" ? TInputEvent::TKind::KeyDown : TInputEvent::TKind::KeyUp;
        E.Key = static_cast<std::uint16_t>(Key);
        // As the page reports them: a modifier key's own press already holds it.
        const std::uint8_t Bit = Key == VK_SHIFT ? ssShift : Key == VK_CONTROL ? ssCtrl : Key == VK_MENU ? ssAlt : 0;
        Held = Verb == "keydown" ? (Held | Bit) : (Held & ~Bit);
      } else {
        std::cerr << "web_reference: unknown step: " << Line << "\n";
        return 1;
      }
      E.Modifiers = TShiftState::FromBits(Held);
      Backend.Post(E);
      App.ProcessMessages();
    }
  } catch (const std::exception& E) {
    std::cerr << "web_reference: " << E.what() << "\n";
    return 1;
  }
  return 0;
}
