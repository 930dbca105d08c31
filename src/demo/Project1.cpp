// The program: one window, the demo form, until the form closes. The arrangement the
// user left is applied at start and saved when the program ends normally.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/TextFile.h"
#include "toolkit/layout/Arrangement.h"
#include "toolkit/window/Forms.h"
#include "backends/sdl/SdlBackend.h"
#include "demo/KeepArrangement.h"
#include "demo/Unit1.h"

int main(int argc, char** argv) {
  std::string Error;
  const std::optional<TStartOptions> Options =
      ParseStartOptions(std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)), Error);
  if (!Options) {
    std::fprintf(stderr, "Project1: %s\n", Error.c_str());
    return 2;
  }
  try {
    tk::TSdlBackend Backend;
    tk::TApplication App(Backend);
    RegisterDemoClasses();
    tk::Application->CreateForm(Form1);
    const std::string Path = tk::ArrangementPath("Form1");
    if (Path.empty()) {
      std::fprintf(stderr, "Project1: neither XDG_CONFIG_HOME nor HOME is set; the arrangement is not kept\n");
    } else {
      if (!Options->ResetLayout)
        if (const std::optional<std::string> Failure = RestoreArrangementFile(*Form1, Path))
          std::fprintf(stderr, "Project1: %s\n", Failure->c_str());
      Form1->OnEnding = [Path] {
        try {
          SaveArrangementFile(*Form1, Path);
        } catch (const tk::EFileError& E) {
          std::fprintf(stderr, "Project1: the arrangement was not saved: %s\n", E.what());
          throw tk::Exception("The arrangement was not saved to " + E.Path() + ": " + E.Reason() +
                              ". The previous file is kept.");
        }
      };
    }
    tk::Application->Run();
    return 0;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "Project1: %s\n", E.what());
  } catch (...) {
    std::fprintf(stderr, "Project1: start-up failed\n");
  }
  return 1;
}
