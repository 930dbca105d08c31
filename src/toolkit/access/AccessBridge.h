// Publishes the program's accessible tree on the desktop's accessibility bus while the
// program runs, when a screen reader may listen: loads the adapter module, builds the
// model and has the backend's wait serve the bus. Does nothing, and says nothing, when
// there is no session bus, no module or nobody enabled accessibility on the bus (asked
// without loading anything of the accessibility stack).
//
// TK_ACCESSIBILITY=1 starts it even when the bus says accessibility is off (a test, a
// reader that does not say it is there); TK_ACCESSIBILITY=0 never starts it.
// TK_ACCESS_MODULE names the module's file (otherwise: beside the program, then the
// installed library folder).
#pragma once

#include <memory>
#include <string>

#include "toolkit/window/Fwd.h"

namespace tk::access {

class TAccessModel;
class TAccessModule;

class TAccessBridge {
 public:
  // Starts on the current window system with its backend; ProgramName is what a
  // screen reader calls the program.
  explicit TAccessBridge(std::string ProgramName);
  ~TAccessBridge();
  TAccessBridge(const TAccessBridge&) = delete;
  TAccessBridge& operator=(const TAccessBridge&) = delete;

  bool Running() const { return FModule != nullptr; }

 private:
  class THost;
  std::string FProgramName;
  std::unique_ptr<TAccessModel> FModel;
  std::unique_ptr<THost> FHost;
  TAccessModule* FModule = nullptr;
  TBackend* FBackend = nullptr;
};

}  // namespace tk::access
