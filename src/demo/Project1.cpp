// The program: one window, the demo form, until the form closes. The arrangement the
// user left is applied at start and saved when the program ends normally.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/access/AccessBridge.h"
#include "toolkit/core/TextFile.h"
#include "toolkit/layout/KeptArrangement.h"
#include "toolkit/window/Forms.h"
#include "backends/sdl/SdlBackend.h"
#include "demo/KeepArrangement.h"
#include "demo/Unit1.h"

namespace {

const char* EnvOrUnset(const char* Name) {
  const char* V = std::getenv(Name);
  return V != nullptr && *V != '\0' ? V : "unset";
}

}  // namespace

int main(int argc, char** argv) {
  std::string Error;
  const std::optional<TStartOptions> Options =
      ParseStartOptions(std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)), Error);
  if (!Options) {
    std::fprintf(stderr, "Project1: %s\n", Error.c_str());
    return 2;
  }
  if (Options->Help) {
    std::fputs(StartOptionsHelp, stdout);
    return 0;
  }
  if (Options->Version) {
    std::printf("Project1 %s\n", ProgramVersion);
    return 0;
  }
  try {
    tk::TSdlBackend Backend;
    // The scale: the option, else TK_SCALE, else what the desktop says.
    double Scale = Options->Scale;
    if (Scale == 0) {
      if (const char* Env = std::getenv("TK_SCALE"); Env != nullptr && *Env != '\0') {
        const std::optional<double> FromEnv = ParseScale(Env);
        if (!FromEnv) std::fprintf(stderr, "Project1: TK_SCALE takes a number from 1 to 4, not '%s'\n", Env);
        Scale = FromEnv.value_or(0);
      }
    }
    if (Scale != 0) {
      Backend.SetScale(Scale);
    } else {
      Backend.FollowDesktopScale();
    }
    // TK_REPORT_DISPLAY=1 (scripts/demo sets it): one line saying how the window is
    // shown, and why not on Wayland when that was tried and failed.
    if (const char* Say = std::getenv("TK_REPORT_DISPLAY"); Say != nullptr && std::string_view(Say) == "1") {
      const std::string Driver = Backend.VideoDriver();
      if (Driver == "wayland") {
        std::fprintf(stderr, "Project1: on Wayland (native, WAYLAND_DISPLAY=%s)\n", EnvOrUnset("WAYLAND_DISPLAY"));
      } else if (Driver == "x11" && !Backend.WaylandFailure().empty()) {
        std::fprintf(stderr, "Project1: on X11 (DISPLAY=%s); Wayland could not be used: %s\n", EnvOrUnset("DISPLAY"),
                     Backend.WaylandFailure().c_str());
      } else if (Driver == "x11") {
        std::fprintf(stderr, "Project1: on X11 (DISPLAY=%s)\n", EnvOrUnset("DISPLAY"));
      } else {
        std::fprintf(stderr, "Project1: on SDL's \"%s\" video driver\n", Driver.c_str());
      }
    }
    tk::TApplication App(Backend);
    RegisterDemoClasses();
    tk::Application->CreateForm(Form1);
    tk::TKeptArrangement Kept(*Form1);
    Kept.Prefix = "Project1";
    if (Options->ResetLayout) {
      Kept.StartAfresh();
    } else if (Kept.Restore()) {
      Form1->ArrangementApplied();
    }
    if (!Kept.Path().empty()) {
      Form1->OnEnding = [&Kept] {
        try {
          Kept.Save();
        } catch (const tk::EFileError& E) {
          const std::string Message = SaveFailureMessage(E);
          std::fprintf(stderr, "Project1: %s\n", Message.c_str());
          throw tk::Exception(Message);
        }
      };
    }
    // A screen reader on the desktop's accessibility bus reads the form from here on;
    // with none there, nothing is loaded.
    const tk::access::TAccessBridge Access("Project1");
    tk::Application->Run();
    return 0;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "Project1: %s\n", E.what());
  } catch (...) {
    std::fprintf(stderr, "Project1: start-up failed\n");
  }
  return 1;
}
