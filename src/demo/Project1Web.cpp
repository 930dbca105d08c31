// The program in a web page. The browser owns the event loop: Run shows the form,
// paints it and returns; from then on the backend hands the page's events to the
// application, and Quit ends the program while the page stays. The arrangement the
// user left is kept in the page's storage: applied at start, saved at Quit and when
// the page is hidden or left.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/layout/Arrangement.h"
#include "toolkit/window/Forms.h"
#include "demo/KeepArrangement.h"
#include "demo/Unit1.h"
#include "backends/web/WebBackend.h"

namespace {

tk::TWebBackend Backend;
std::unique_ptr<tk::TApplication> App;

const std::string StorageKey = "runtime-layout/Form1";

void Fail(const char* Why) {
  std::fprintf(stderr, "Project1: %s\n", Why);
  tk::TWebBackend::ShowFailure(std::string("The program failed to start: ") + Why);
}

// The saved arrangement, unless the address asks for the built-in one; a value that
// cannot be applied is moved to its own key so that nothing is lost.
void Restore() {
  if (tk::TWebBackend::PageHasOption("reset-layout")) return;
  bool Refused = false;
  const std::optional<std::string> Text = tk::TWebBackend::StorageGet(StorageKey, Refused);
  if (Refused) {
    std::fprintf(stderr, "Project1: the browser refuses storage; the arrangement will not be kept\n");
    return;
  }
  if (!Text) return;
  const std::optional<std::string> Failure = ApplySavedArrangement(*Form1, *Text, "localStorage " + StorageKey);
  if (!Failure) return;
  const bool Aside = tk::TWebBackend::StorageSet(StorageKey + ".bad", *Text) && tk::TWebBackend::StorageRemove(StorageKey);
  std::fprintf(stderr, "Project1: %s (the built-in arrangement is used; %s)\n", Failure->c_str(),
               Aside ? ("the value is kept as " + StorageKey + ".bad").c_str() : "the value could not be set aside");
}

void Save() {
  if (!Form1) return;
  try {
    if (!tk::TWebBackend::StorageSet(StorageKey, tk::SaveArrangement(*Form1)))
      std::fprintf(stderr, "Project1: the browser refuses storage; the arrangement is not kept\n");
  } catch (const std::exception& E) {
    std::fprintf(stderr, "Project1: the arrangement was not saved: %s\n", E.what());
  }
}

}  // namespace

int main() {
  try {
    App = std::make_unique<tk::TApplication>(Backend);
    RegisterDemoClasses();
    tk::TWebBackend::Mark("tk-classes-registered");
    tk::Application->CreateForm(Form1);
    tk::TWebBackend::Mark("tk-form-read");
    Restore();
    tk::TWebBackend::Mark("tk-arrangement-applied");
    Form1->OnEnding = Save;
    Backend.OnPageHide = Save;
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
