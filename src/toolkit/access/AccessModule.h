// The seam between the program and the desktop's accessibility adapter, which lives in
// a module of its own (libruntimelayout-atk.so) loaded only when a screen reader may
// be there: a program that nobody listens to never maps the accessibility libraries.
// Both sides speak only through these virtual interfaces, so the module needs no
// symbol of the program, and the program none of the module but its one entry point.
#pragma once

#include "toolkit/access/Accessible.h"
#include "toolkit/window/Backend.h"

namespace tk::access {

// What the program offers the adapter.
class TAccessModuleHost {
 public:
  virtual TAccessible* Root() = 0;
  virtual TAccessible* Focused() = 0;
  virtual const char* ProgramName() = 0;

 protected:
  ~TAccessModuleHost() = default;
};

// The adapter: hears of changes, and is served by the program's wait.
class TAccessModule : public TAccessListener, public TWaitSource {
 public:
  // Lets go of every object it published and of the bus; the module is done after.
  virtual void Close() = 0;

 protected:
  ~TAccessModule() = default;
};

// The module's entry point, by this name; Version must be AccessModuleVersion. Null
// when there is nobody to talk to (no session bus, or accessibility not enabled on it
// and not asked for).
constexpr int AccessModuleVersion = 1;
using TAccessModuleOpen = TAccessModule* (*)(int Version, TAccessModuleHost* Host, bool Forced);
constexpr const char* AccessModuleEntry = "tk_access_module_open";
constexpr const char* AccessModuleFile = "libruntimelayout-atk.so";

}  // namespace tk::access
