// The program in a web page. The browser owns the event loop: Run shows the form,
// paints it and returns; from then on the backend hands the page's events to the
// application, and Quit ends the program while the page stays.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "toolkit/window/Forms.h"
#include "demo/Unit1.h"
#include "backends/web/WebBackend.h"

namespace {

tk::TWebBackend Backend;
std::unique_ptr<tk::TApplication> App;

void Fail(const char* Why) {
  std::fprintf(stderr, "Project1: %s\n", Why);
  tk::TWebBackend::ShowFailure(std::string("The program failed to start: ") + Why);
}

}  // namespace

int main() {
  try {
    App = std::make_unique<tk::TApplication>(Backend);
    RegisterDemoClasses();
    tk::Application->CreateForm(Form1);
    Backend.OnEnded = [] { App.reset(); };
    tk::Application->Run();
    return 0;
  } catch (const std::exception& E) {
    Fail(E.what());
  } catch (...) {
    Fail("start-up failed");
  }
  App.reset();
  return 1;
}
