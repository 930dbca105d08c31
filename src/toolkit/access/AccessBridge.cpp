// Loading the accessibility adapter and keeping it served; see AccessBridge.h.
#include "toolkit/access/AccessBridge.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/access/AccessModel.h"
#include "toolkit/access/AccessModule.h"
#include "toolkit/window/WindowSystem.h"

#ifndef TK_ACCESS_MODULE_DIR
#define TK_ACCESS_MODULE_DIR ""
#endif

namespace tk::access {

namespace {

// Where the module may be: named by the environment, beside the program, installed.
std::vector<std::string> ModuleCandidates() {
  std::vector<std::string> Out;
  if (const char* Named = std::getenv("TK_ACCESS_MODULE"); Named && *Named) {
    Out.emplace_back(Named);
    return Out;
  }
  char Exe[PATH_MAX];
  const ssize_t N = readlink("/proc/self/exe", Exe, sizeof Exe - 1);
  if (N > 0) {
    std::string Dir(Exe, static_cast<std::size_t>(N));
    Dir.erase(Dir.rfind('/') + 1);
    Out.push_back(Dir + AccessModuleFile);
  }
  if (*TK_ACCESS_MODULE_DIR) Out.push_back(std::string(TK_ACCESS_MODULE_DIR) + "/" + AccessModuleFile);
  return Out;
}

}  // namespace

class TAccessBridge::THost final : public TAccessModuleHost {
 public:
  THost(TAccessModel& Model, const std::string& Name) : FModel(Model), FName(Name) {}
  TAccessible* Root() override { return FModel.Root(); }
  TAccessible* Focused() override { return FModel.Focused(); }
  const char* ProgramName() override { return FName.c_str(); }

 private:
  TAccessModel& FModel;
  const std::string& FName;
};

TAccessBridge::TAccessBridge(std::string ProgramName) : FProgramName(std::move(ProgramName)) {
  const char* Wanted = std::getenv("TK_ACCESSIBILITY");
  const bool Forced = Wanted && std::strcmp(Wanted, "1") == 0;
  if (Wanted && std::strcmp(Wanted, "0") == 0) return;
  // Without a session bus there is no accessibility bus either: nothing is loaded.
  const char* Bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!Forced && (!Bus || !*Bus)) return;
  TWindowSystem* WS = CurrentWindowSystem();
  if (!WS || !WS->Backend()) return;
  void* Module = nullptr;
  for (const std::string& Path : ModuleCandidates())
    if ((Module = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL))) break;
  if (!Module) return;
  // A module that has started GLib's type system cannot be unloaded safely: it stays.
  const auto Open = reinterpret_cast<TAccessModuleOpen>(dlsym(Module, AccessModuleEntry));
  if (!Open) return;
  FModel = std::make_unique<TAccessModel>(*WS);
  FHost = std::make_unique<THost>(*FModel, FProgramName);
  FModule = Open(AccessModuleVersion, FHost.get(), Forced);
  if (!FModule || !WS->Backend()->SetWaitSource(FModule)) {
    if (FModule) FModule->Close();
    FModule = nullptr;
    FHost.reset();
    FModel.reset();
    return;
  }
  FBackend = WS->Backend();
  FModel->SetListener(FModule);
}

TAccessBridge::~TAccessBridge() {
  if (!FModule) return;
  // The model's objects go after the adapter has let go of them.
  FModel->SetListener(nullptr);
  if (CurrentWindowSystem() && CurrentWindowSystem()->Backend() == FBackend) FBackend->SetWaitSource(nullptr);
  FModule->Close();
  FModule = nullptr;
  FModel.reset();
}

}  // namespace tk::access
