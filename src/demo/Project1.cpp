// The program: one window, the demo form, until the form closes.
#include <cstdio>
#include <exception>

#include "toolkit/window/Forms.h"
#include "backends/sdl/SdlBackend.h"
#include "demo/Unit1.h"

int main() {
  try {
    tk::TSdlBackend Backend;
    tk::TApplication App(Backend);
    RegisterDemoClasses();
    tk::Application->CreateForm(Form1);
    tk::Application->Run();
    return 0;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "Project1: %s\n", E.what());
  } catch (...) {
    std::fprintf(stderr, "Project1: start-up failed\n");
  }
  return 1;
}
