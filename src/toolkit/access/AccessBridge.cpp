// Loading the accessibility adapter and keeping it served; see AccessBridge.h.
#include "toolkit/access/AccessBridge.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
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

// Whether a screen reader said on the session bus that it wants the programs'
// accessible trees (org.a11y.Status, as Orca sets it when it starts): asked with the
// system's D-Bus library, which the desktop backend's SDL has loaded already, so that a
// program nobody listens to never loads the accessibility stack. Unknown (no library)
// leaves the question to the adapter.
enum class TWanted { No, Yes, Unknown };

TWanted AccessibilityWanted() {
  void* Lib = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!Lib) Lib = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!Lib) return TWanted::Unknown;
  // The few calls needed, by name; the library's types are opaque here, an iterator a
  // block larger than its 72 bytes.
  using TGetPrivate = void* (*)(int, void*);
  using TSetExit = void (*)(void*, unsigned);
  using TNewCall = void* (*)(const char*, const char*, const char*, const char*);
  using TAppend = unsigned (*)(void*, int, ...);
  using TSetAutoStart = void (*)(void*, unsigned);
  using TSendBlock = void* (*)(void*, void*, int, void*);
  using TIterInit = unsigned (*)(void*, void*);
  using TIterType = int (*)(void*);
  using TIterRecurse = void (*)(void*, void*);
  using TIterBasic = void (*)(void*, void*);
  using TUnref = void (*)(void*);
  const auto Sym = [Lib](const char* Name) { return dlsym(Lib, Name); };
  const auto GetPrivate = reinterpret_cast<TGetPrivate>(Sym("dbus_bus_get_private"));
  const auto SetExit = reinterpret_cast<TSetExit>(Sym("dbus_connection_set_exit_on_disconnect"));
  const auto NewCall = reinterpret_cast<TNewCall>(Sym("dbus_message_new_method_call"));
  const auto Append = reinterpret_cast<TAppend>(Sym("dbus_message_append_args"));
  const auto SetAutoStart = reinterpret_cast<TSetAutoStart>(Sym("dbus_message_set_auto_start"));
  const auto SendBlock = reinterpret_cast<TSendBlock>(Sym("dbus_connection_send_with_reply_and_block"));
  const auto IterInit = reinterpret_cast<TIterInit>(Sym("dbus_message_iter_init"));
  const auto IterType = reinterpret_cast<TIterType>(Sym("dbus_message_iter_get_arg_type"));
  const auto IterRecurse = reinterpret_cast<TIterRecurse>(Sym("dbus_message_iter_recurse"));
  const auto IterBasic = reinterpret_cast<TIterBasic>(Sym("dbus_message_iter_get_basic"));
  const auto MessageUnref = reinterpret_cast<TUnref>(Sym("dbus_message_unref"));
  const auto Close = reinterpret_cast<TUnref>(Sym("dbus_connection_close"));
  const auto ConnectionUnref = reinterpret_cast<TUnref>(Sym("dbus_connection_unref"));
  if (!GetPrivate || !SetExit || !NewCall || !Append || !SetAutoStart || !SendBlock || !IterInit || !IterType ||
      !IterRecurse || !IterBasic || !MessageUnref || !Close || !ConnectionUnref)
    return TWanted::Unknown;
  constexpr int SessionBus = 0, TypeString = 's', TypeVariant = 'v', TypeBoolean = 'b', TypeInvalid = 0;
  void* Bus = GetPrivate(SessionBus, nullptr);
  if (!Bus) return TWanted::No;  // no session bus: no accessibility bus either
  SetExit(Bus, 0);
  bool Wanted = false;
  for (const char* Property : {"IsEnabled", "ScreenReaderEnabled"}) {
    void* Call = NewCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get");
    if (!Call) break;
    const char* Interface = "org.a11y.Status";
    Append(Call, TypeString, &Interface, TypeString, &Property, TypeInvalid);
    // Asking must not start the accessibility bus where nobody started it.
    SetAutoStart(Call, 0);
    void* Reply = SendBlock(Bus, Call, 1000, nullptr);
    MessageUnref(Call);
    if (!Reply) break;
    alignas(16) unsigned char Iter[128] = {}, Inner[128] = {};
    if (IterInit(Reply, Iter) && IterType(Iter) == TypeVariant) {
      IterRecurse(Iter, Inner);
      std::uint32_t Value = 0;
      if (IterType(Inner) == TypeBoolean) IterBasic(Inner, &Value);
      Wanted = Value != 0;
    }
    MessageUnref(Reply);
    if (Wanted) break;
  }
  Close(Bus);
  ConnectionUnref(Bus);
  return Wanted ? TWanted::Yes : TWanted::No;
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
  const char* Asked = std::getenv("TK_ACCESSIBILITY");
  const bool Forced = Asked && std::strcmp(Asked, "1") == 0;
  if (Asked && std::strcmp(Asked, "0") == 0) return;
  // Without a session bus there is no accessibility bus either: nothing is loaded.
  const char* Bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!Forced && (!Bus || !*Bus)) return;
  TWindowSystem* WS = CurrentWindowSystem();
  if (!WS || !WS->Backend()) return;
  const TWanted Wanted = Forced ? TWanted::Yes : AccessibilityWanted();
  if (Wanted == TWanted::No) return;
  void* Module = nullptr;
  for (const std::string& Path : ModuleCandidates())
    if ((Module = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL))) break;
  if (!Module) return;
  // A module that has started GLib's type system cannot be unloaded safely: it stays.
  const auto Open = reinterpret_cast<TAccessModuleOpen>(dlsym(Module, AccessModuleEntry));
  if (!Open) return;
  FModel = std::make_unique<TAccessModel>(*WS);
  FHost = std::make_unique<THost>(*FModel, FProgramName);
  FModule = Open(AccessModuleVersion, FHost.get(), Wanted == TWanted::Yes);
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
