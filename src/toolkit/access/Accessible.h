// What a screen reader is told of the program: each control, open menu and menu item
// described as one accessible object (role, name, states, place on the screen, text,
// actions), and the changes it hears of. Adapters (the desktop's accessibility bus)
// publish these objects; they see only the interfaces below, through virtual calls,
// so an adapter loaded as a module of its own needs no symbol of the program.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/core/Geometry.h"

namespace tk {
class TControl;
}

namespace tk::access {

enum class TRole : std::uint8_t {
  Unknown,
  Window,
  Label,
  PushButton,
  CheckBox,
  TextField,
  MultiLineText,
  Panel,
  Graphic,
  Menu,
  MenuItem,
  CheckMenuItem,
  Group,
  StretchHandle,
};

// The lowercase name a person would hear ("push button").
const char* RoleName(TRole Role);

namespace state {
constexpr std::uint32_t Focused = 1u << 0;
constexpr std::uint32_t Focusable = 1u << 1;
constexpr std::uint32_t Selected = 1u << 2;
constexpr std::uint32_t Checked = 1u << 3;
constexpr std::uint32_t Enabled = 1u << 4;
constexpr std::uint32_t Editable = 1u << 5;
constexpr std::uint32_t ReadOnly = 1u << 6;
constexpr std::uint32_t Visible = 1u << 7;
constexpr std::uint32_t Showing = 1u << 8;
constexpr std::uint32_t MultiLine = 1u << 9;
constexpr std::uint32_t SingleLine = 1u << 10;
constexpr std::uint32_t Selectable = 1u << 11;
constexpr std::uint32_t Checkable = 1u << 12;
constexpr std::uint32_t Expandable = 1u << 13;
constexpr std::uint32_t Expanded = 1u << 14;
constexpr std::uint32_t Defunct = 1u << 15;  // its component is gone
}  // namespace state

// One object of the tree. Every question is answered from the component as it is now;
// a gone component answers empty (no children, no text, state::Defunct).
class TAccessible {
 public:
  virtual TRole Role() const = 0;
  // A role of this program's own, told as a description ("stretch handle"); empty for
  // the standard roles.
  virtual std::string RoleDescription() const = 0;
  virtual std::string Name() const = 0;
  virtual std::uint32_t States() const = 0;
  // On the screen, in the screen's pixels.
  virtual TRect ScreenBounds() const = 0;
  virtual TAccessible* Parent() = 0;
  virtual int ChildCount() = 0;
  virtual TAccessible* Child(int Index) = 0;
  virtual int IndexInParent() = 0;
  // A field's text and caret, counted in characters; no text, -1.
  virtual bool HasText() const = 0;
  virtual std::string Text() const = 0;
  virtual int CaretOffset() const = 0;
  // A field's selected characters [Start, End); equal when nothing is selected.
  virtual int SelectionStart() const = 0;
  virtual int SelectionEnd() const = 0;
  virtual int ActionCount() const = 0;
  virtual std::string ActionName(int Index) const = 0;
  // Asks for the action, which runs as the user's would at the program's next turn
  // (the backend's wait returns a Wake event); false when it cannot (gone, disabled).
  virtual bool DoAction(int Index) = 0;

  // The adapter's own object for this one, which it keeps here.
  void* AdapterData = nullptr;

 protected:
  ~TAccessible() = default;
};

enum class TAccessEvent : std::uint8_t {
  Focus,            // has the keyboard focus now (a menu's highlighted item too)
  NameChanged,
  TextChanged,
  CaretMoved,
  StateChanged,
  BoundsChanged,
  ChildrenChanged,
  MenuOpened,
  MenuClosed,
};

// The adapter: hears of every change to an object it may have published.
class TAccessListener {
 public:
  virtual void Changed(TAccessible& Object, TAccessEvent Event) = 0;
  // The object is going; it answers nothing from now on and is freed after this.
  virtual void Removed(TAccessible& Object) = 0;
  virtual void Announce(const std::string& Text) = 0;

 protected:
  ~TAccessListener() = default;
};

// What a control is, for those who know: the standard controls are described by this
// layer; a library above (the report, the stretch handle) adds what it knows of its own
// controls by registering a describer, a static object linked into a list (nothing is
// allocated). Asked first to last; the first that takes a control describes it.
struct TDescription {
  TRole Role = TRole::Unknown;
  std::string RoleDescription;
  std::string Name;  // empty: the usual rules (caption, a label naming it, its Name)
};

class TDescriber {
 public:
  // Fills in what it knows of the control; false leaves it to the others.
  virtual bool Describe(const TControl& Control, TDescription& Out) const = 0;
  // States it adds to any control (a stretch handle: the selected ones).
  virtual std::uint32_t States(const TControl& Control) const {
    (void)Control;
    return 0;
  }

 protected:
  ~TDescriber() = default;

 private:
  friend void RegisterDescriber(TDescriber& Describer);
  friend const TDescriber* FirstDescriber();
  friend const TDescriber* NextDescriber(const TDescriber& D);
  TDescriber* FNext = nullptr;
  bool FRegistered = false;
};

// Adds a describer, once (a second call does nothing). It must outlive the program's
// accessibility (a static object).
void RegisterDescriber(TDescriber& Describer);
const TDescriber* FirstDescriber();
const TDescriber* NextDescriber(const TDescriber& D);

}  // namespace tk::access
