// What an accessibility layer hears of changes a person could perceive. The window
// system holds at most one hook, set only while an assistive technology listens; with
// none, each change costs one pointer test and nothing is built or allocated.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/window/Fwd.h"

namespace tk {

class TComponent;

enum class TAccessChange : std::uint8_t {
  Focus,          // the component now has the keyboard focus
  Text,           // caption or text
  Caret,          // a field's caret moved
  State,          // visible, enabled, checked, selected
  Bounds,         // its place on the screen
  Children,       // a child came or went
  Destroyed,      // it is going: forget it (only its address is still good)
  MenuOpened,     // a popup menu, or a submenu's item, showed its items
  MenuClosed,     // ... and took them away
  MenuHighlight,  // another row of the open menu is highlighted
};

class TAccessHook {
 public:
  // Sender may be any component: a control, a popup menu, a menu item. Code that may
  // destroy components must not run from here: a hook only records and reports.
  virtual void ComponentChanged(TComponent& Sender, TAccessChange Change) = 0;
  // Something to be read out as it happens (an editing step), not tied to one control.
  virtual void Announce(const std::string& Text) = 0;
  // Runs what a screen reader asked for (a button's press) since the last call: the
  // window system calls it on a Wake event, as it handles input, so that what the
  // request runs runs as a click would (its exceptions guarded, a paint after).
  virtual void RunDeferred() = 0;

 protected:
  ~TAccessHook() = default;
};

// The hook of the current window system, or null: the one test every change makes.
TAccessHook* CurrentAccessHook() noexcept;
// Tells the current hook, if there is one.
inline void NotifyAccess(TComponent& Sender, TAccessChange Change) {
  if (TAccessHook* Hook = CurrentAccessHook()) Hook->ComponentChanged(Sender, Change);
}

}  // namespace tk
