// The accessible tree on the desktop's accessibility bus: each object of the model as
// an AtkObject, published by ATK's bridge to AT-SPI, which every Linux screen reader
// reads. Built as a module of its own, loaded by the program only when a screen reader
// may listen (see toolkit/access/AccessModule.h); it talks to the program only through
// the model's virtual interfaces.
//
// Sections, in order: the objects (GObject types: one for every control, one more
// with text for fields, the application and the status line that carries
// announcements); ATK's root; the adapter (events, the main context served by the
// program's wait); the entry point.
//
// Lifetime: an object's AtkObject is made when a reader first asks for it, is held by
// the adapter (one reference) until the model says the object is gone, and then only
// answers as defunct to whoever still holds a reference of their own.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "toolkit/access/AccessModule.h"

namespace {

using tk::access::TAccessible;
using tk::access::TAccessEvent;
using tk::access::TRole;
namespace st = tk::access::state;

// The one open adapter, set by the entry point and cleared by Close; while it is null, ObjectFor
// gives no objects, and the entry point refuses to open a second adapter while it is set.
class TAdapter;
TAdapter* GAdapter = nullptr;

// ---------------------------------------------------------------- the objects

struct TkAccessible {
  // Must stay the first member: every callback turns the instance pointer into a TkAccessible with
  // reinterpret_cast, which needs the AtkObject at offset zero.
  AtkObject Parent;
  // Set when the adapter makes the object and nulled by Release. Every callback checks it, so an
  // object whose node is gone answers empty, zero or defunct.
  TAccessible* Node;
  gchar* Name;         // the last name given out (ATK hands out borrowed strings)
  gchar* Action;       // the same for the action's name
  // Compared with the node's current bits by XOR in TellStates, then overwritten, so each change
  // is notified once.
  std::uint32_t States;  // as last told, to tell only what changed
  // Compared with the node's current count on ChildrenChanged to decide between add and remove
  // signals.
  int Children;          // as last told
  // Length in characters, not bytes; it sizes the delete signal on the next TextChanged.
  int TextLength;        // as last told
};
// Adds nothing to AtkObjectClass; its size is what the GTypeInfo records below register.
struct TkAccessibleClass {
  AtkObjectClass Parent;
};

// Declared ahead because the class callbacks below need the adapter and the application object,
// which are defined further down.
TAccessible* NodeOf(gpointer Object);
AtkObject* ObjectFor(TAccessible* Node);
AtkObject* AppObject();

// Maps the model's roles one to one onto ATK roles. Unknown, and any value not listed, falls
// through to ATK_ROLE_UNKNOWN.
AtkRole AtkRoleOf(TRole Role) {
  switch (Role) {
    case TRole::Window: return ATK_ROLE_FRAME;
    case TRole::Label: return ATK_ROLE_LABEL;
    case TRole::PushButton: return ATK_ROLE_PUSH_BUTTON;
    case TRole::CheckBox: return ATK_ROLE_CHECK_BOX;
    case TRole::TextField: return ATK_ROLE_ENTRY;
    case TRole::MultiLineText: return ATK_ROLE_TEXT;
    case TRole::Panel: return ATK_ROLE_PANEL;
    case TRole::Graphic: return ATK_ROLE_IMAGE;
    case TRole::Menu: return ATK_ROLE_MENU;
    case TRole::MenuItem: return ATK_ROLE_MENU_ITEM;
    case TRole::CheckMenuItem: return ATK_ROLE_CHECK_MENU_ITEM;
    case TRole::Group: return ATK_ROLE_GROUPING;
    // No standard role fits: a panel, told apart by its role description.
    case TRole::StretchHandle: return ATK_ROLE_PANEL;
    case TRole::Unknown: break;
  }
  return ATK_ROLE_UNKNOWN;
}

// ATK does not free the returned name, so the copy is kept in T->Name and the previous copy freed.
// The pointer stays valid until the next call or finalize. A defunct object returns a static empty
// string.
const gchar* GetName(AtkObject* O) {
  auto* T = reinterpret_cast<TkAccessible*>(O);
  if (!T->Node) return "";
  g_free(T->Name);
  T->Name = g_strdup(T->Node->Name().c_str());
  return T->Name;
}
// A defunct object reports ATK_ROLE_INVALID rather than its old role.
AtkRole GetRole(AtkObject* O) {
  TAccessible* N = NodeOf(O);
  return N ? AtkRoleOf(N->Role()) : ATK_ROLE_INVALID;
}
// A node without a parent is the form itself, and it hangs under the application object, so every
// chain of parents ends at GApp.
AtkObject* GetParent(AtkObject* O) {
  TAccessible* N = NodeOf(O);
  if (!N) return nullptr;
  TAccessible* P = N->Parent();
  return P ? ObjectFor(P) : AppObject();
}
gint GetChildCount(AtkObject* O) {
  TAccessible* N = NodeOf(O);
  return N ? N->ChildCount() : 0;
}
// ref_child must return a new reference, hence g_object_ref on the object the adapter keeps.
// ObjectFor makes the child's object on first request; an index the model has no child for yields
// null.
AtkObject* RefChild(AtkObject* O, gint I) {
  TAccessible* N = NodeOf(O);
  TAccessible* C = N ? N->Child(I) : nullptr;
  AtkObject* Out = C ? ObjectFor(C) : nullptr;
  return Out ? static_cast<AtkObject*>(g_object_ref(Out)) : nullptr;
}
// The form reports index 0, matching AppRefChild, which puts the form first under the application.
gint GetIndexInParent(AtkObject* O) {
  TAccessible* N = NodeOf(O);
  if (!N) return -1;
  return N->Parent() ? N->IndexInParent() : 0;
}

// One model bit may set several ATK states: Enabled sets both ENABLED and SENSITIVE. For example S
// = Enabled|Visible adds ENABLED, SENSITIVE and VISIBLE.
void AddStates(AtkStateSet* Set, std::uint32_t S) {
  const std::pair<std::uint32_t, AtkStateType> Map[] = {
      {st::Focused, ATK_STATE_FOCUSED},      {st::Focusable, ATK_STATE_FOCUSABLE},
      {st::Selected, ATK_STATE_SELECTED},    {st::Checked, ATK_STATE_CHECKED},
      {st::Enabled, ATK_STATE_ENABLED},      {st::Enabled, ATK_STATE_SENSITIVE},
      {st::Editable, ATK_STATE_EDITABLE},    {st::ReadOnly, ATK_STATE_READ_ONLY},
      {st::Visible, ATK_STATE_VISIBLE},      {st::Showing, ATK_STATE_SHOWING},
      {st::MultiLine, ATK_STATE_MULTI_LINE}, {st::SingleLine, ATK_STATE_SINGLE_LINE},
      {st::Selectable, ATK_STATE_SELECTABLE}, {st::Checkable, ATK_STATE_CHECKABLE},
      {st::Expandable, ATK_STATE_EXPANDABLE}, {st::Expanded, ATK_STATE_EXPANDED},
      {st::Defunct, ATK_STATE_DEFUNCT}};
  for (const auto& [Bit, Type] : Map)
    if (S & Bit) atk_state_set_add_state(Set, Type);
}
// A fresh set is returned for the caller to unref. A defunct object reports DEFUNCT alone.
AtkStateSet* RefStateSet(AtkObject* O) {
  AtkStateSet* Set = atk_state_set_new();
  TAccessible* N = NodeOf(O);
  AddStates(Set, N ? N->States() : st::Defunct);
  return Set;
}
// Returns a newly allocated one-element list owned by the caller, or no list when the description
// is empty. This is how a StretchHandle panel is told apart from a plain panel.
AtkAttributeSet* GetAttributes(AtkObject* O) {
  TAccessible* N = NodeOf(O);
  if (!N) return nullptr;
  const std::string Description = N->RoleDescription();
  if (Description.empty()) return nullptr;
  auto* A = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  A->name = g_strdup("roledescription");
  A->value = g_strdup(Description.c_str());
  return g_slist_append(nullptr, A);
}

// Component: where it is.
void GetExtents(AtkComponent* C, gint* X, gint* Y, gint* W, gint* H, AtkCoordType Coords) {
  // A defunct object reports an empty rectangle at the origin.
  TAccessible* N = NodeOf(C);
  tk::TRect R = N ? N->ScreenBounds() : tk::TRect{};
  // Example: node at screen (300,200) in a top window at (100,50) gives (200,150) in window
  // coordinates.
  if (N && Coords != ATK_XY_SCREEN) {
    // Window coordinates: from the top window's origin.
    TAccessible* Top = N;
    while (Top->Parent()) Top = Top->Parent();
    const tk::TRect W0 = Top->ScreenBounds();
    R = R.Offset(-W0.Left, -W0.Top);
  }
  // Each out-parameter may be null and is then skipped.
  if (X) *X = R.Left;
  if (Y) *Y = R.Top;
  if (W) *W = R.Width();
  if (H) *H = R.Height();
}
// Only get_extents is set; the other AtkComponent slots keep their defaults.
void ComponentInit(gpointer Iface, gpointer) {
  auto* I = static_cast<AtkComponentIface*>(Iface); I->get_extents = GetExtents; }

// Action: press, toggle, click, open menu.
gint ActionCount(AtkAction* A) {
  TAccessible* N = NodeOf(A);
  return N ? N->ActionCount() : 0;
}
gboolean DoAction(AtkAction* A, gint I) {
  TAccessible* N = NodeOf(A);
  return N && N->DoAction(I);
}
// Same borrowed-string scheme as GetName, kept in T->Action. ActionInit also installs it as the
// localized name, so both names are the same text.
const gchar* ActionName(AtkAction* A, gint I) {
  auto* T = reinterpret_cast<TkAccessible*>(A);
  if (!T->Node) return nullptr;
  g_free(T->Action);
  T->Action = g_strdup(T->Node->ActionName(I).c_str());
  return T->Action;
}
void ActionInit(gpointer Iface, gpointer) {
  auto* I = static_cast<AtkActionIface*>(Iface);
  I->get_n_actions = ActionCount;
  I->do_action = DoAction;
  I->get_name = ActionName;
  I->get_localized_name = ActionName;
}

// Text, for the fields: offsets count characters.
gchar* Substring(const std::string& Text, gint Start, gint End) {
  const glong Length = g_utf8_strlen(Text.c_str(), static_cast<gssize>(Text.size()));
  if (End < 0 || End > Length) End = static_cast<gint>(Length);
  Start = std::clamp<gint>(Start, 0, End);
  return g_utf8_substring(Text.c_str(), Start, End);
}
// Always returns a newly allocated string for the caller to g_free; a defunct field gives "".
gchar* GetText(AtkText* T, gint Start, gint End) {
  TAccessible* N = NodeOf(T);
  return Substring(N ? N->Text() : std::string(), Start, End);
}
gint CharacterCount(AtkText* T) {
  TAccessible* N = NodeOf(T);
  if (!N) return 0;
  const std::string S = N->Text();
  return static_cast<gint>(g_utf8_strlen(S.c_str(), static_cast<gssize>(S.size())));
}
// -1 stands for no caret, here meaning the object is defunct.
gint CaretOffset(AtkText* T) {
  TAccessible* N = NodeOf(T);
  return N ? N->CaretOffset() : -1;
}
// Reads the one-character substring at Offset; at or past the end it is empty and 0 is returned.
// The temporary string is freed here.
gunichar CharacterAt(AtkText* T, gint Offset) {
  gchar* One = GetText(T, Offset, Offset + 1);
  const gunichar C = *One ? g_utf8_get_char(One) : 0;
  g_free(One);
  return C;
}
// The model has a single selection range, so the count is 1 when it is non-empty and 0 otherwise.
gint SelectionCount(AtkText* T) {
  TAccessible* N = NodeOf(T);
  return N && N->SelectionStart() != N->SelectionEnd() ? 1 : 0;
}
// Only selection 0 exists. Its bounds are written out first and the text between them returned.
gchar* GetSelection(AtkText* T, gint I, gint* Start, gint* End) {
  TAccessible* N = NodeOf(T);
  if (!N || I != 0) return nullptr;
  *Start = N->SelectionStart();
  *End = N->SelectionEnd();
  return GetText(T, *Start, *End);
}
// A character or the line around Offset; words and sentences as the line.
gchar* StringAt(AtkText* T, gint Offset, AtkTextGranularity Granularity, gint* Start, gint* End) {
  TAccessible* N = NodeOf(T);
  const std::string S = N ? N->Text() : std::string();
  const gint Length = static_cast<gint>(g_utf8_strlen(S.c_str(), static_cast<gssize>(S.size())));
  // An offset past the end is clamped, so a request beyond the text gets the last line.
  Offset = std::clamp<gint>(Offset, 0, Length);
  if (Granularity == ATK_TEXT_GRANULARITY_CHAR) {
    *Start = Offset;
    *End = std::min(Offset + 1, Length);
    return Substring(S, *Start, *End);
  }
  // Walks characters up to Offset, noting where the last line began. Example: "ab\ncd" at Offset 4
  // sees the '\n' at 2, so LineStart is 3. LineEnd then counts to the next '\n' or the end, giving
  // 5. End = min(6,5) = 5, which returns "cd".
  gint LineStart = 0;
  gint At = 0;
  for (const char* P = S.c_str(); *P && At < Offset; P = g_utf8_next_char(P), ++At)
    if (*P == '\n') LineStart = At + 1;
  gint LineEnd = At;
  for (const char* P = g_utf8_offset_to_pointer(S.c_str(), At); *P && *P != '\n'; P = g_utf8_next_char(P)) ++LineEnd;
  *Start = LineStart;
  *End = std::min(LineEnd + 1, Length);
  return Substring(S, *Start, *End);
}
// Fields only: TextType adds this interface. Plain controls have no text interface.
void TextInit(gpointer Iface, gpointer) {
  auto* I = static_cast<AtkTextIface*>(Iface);
  I->get_text = GetText;
  I->get_character_count = CharacterCount;
  I->get_caret_offset = CaretOffset;
  I->get_character_at_offset = CharacterAt;
  I->get_n_selections = SelectionCount;
  I->get_selection = GetSelection;
  I->get_string_at_offset = StringAt;
}

// AtkObject's class: finalizing goes on there, whichever of our types the object is
// (the field type's own parent is ours, and would free the strings twice).
GObjectClass* GAtkObjectClass = nullptr;

// Frees both cached strings, then chains straight to AtkObject's finalize through the saved class
// pointer.
void Finalize(GObject* O) {
  auto* T = reinterpret_cast<TkAccessible*>(O);
  g_free(T->Name);
  g_free(T->Action);
  T->Name = T->Action = nullptr;
  GAtkObjectClass->finalize(O);
}

void ClassInit(gpointer Class, gpointer) {
  auto* A = static_cast<AtkObjectClass*>(Class);
  A->get_name = GetName;
  A->get_role = GetRole;
  A->get_parent = GetParent;
  A->get_n_children = GetChildCount;
  A->ref_child = RefChild;
  A->get_index_in_parent = GetIndexInParent;
  A->ref_state_set = RefStateSet;
  A->get_attributes = GetAttributes;
  // ClassInit runs for TkAccessible before any instance exists, so the pointer is set before any
  // Finalize can run. TextType installs no class_init and inherits these slots, Finalize included.
  GAtkObjectClass = G_OBJECT_CLASS(g_type_class_peek_parent(Class));
  G_OBJECT_CLASS(Class)->finalize = Finalize;
}

// Registered on first call and cached in the static. Every object of this type also implements
// AtkComponent and AtkAction.
GType AccessibleType() {
  static GType Type = 0;
  if (Type) return Type;
  const GTypeInfo Info = {sizeof(TkAccessibleClass), nullptr, nullptr, ClassInit, nullptr, nullptr,
                          sizeof(TkAccessible), 0, nullptr, nullptr};
  Type = g_type_register_static(ATK_TYPE_OBJECT, "TkAccessible", &Info, GTypeFlags(0));
  const GInterfaceInfo Component = {ComponentInit, nullptr, nullptr};
  const GInterfaceInfo Action = {ActionInit, nullptr, nullptr};
  g_type_add_interface_static(Type, ATK_TYPE_COMPONENT, &Component);
  g_type_add_interface_static(Type, ATK_TYPE_ACTION, &Action);
  return Type;
}
// A field: the same, with its text.
GType TextType() {
  static GType Type = 0;
  if (Type) return Type;
  const GTypeInfo Info = {sizeof(TkAccessibleClass), nullptr, nullptr, nullptr, nullptr, nullptr,
                          sizeof(TkAccessible), 0, nullptr, nullptr};
  Type = g_type_register_static(AccessibleType(), "TkAccessibleText", &Info, GTypeFlags(0));
  const GInterfaceInfo Text = {TextInit, nullptr, nullptr};
  g_type_add_interface_static(Type, ATK_TYPE_TEXT, &Text);
  return Type;
}

// The type check accepts both control types, since the text type derives from the other. Any other
// object, the application and status line included, yields null and is answered as defunct.
TAccessible* NodeOf(gpointer Object) {
  if (!Object || !G_TYPE_CHECK_INSTANCE_TYPE(Object, AccessibleType())) return nullptr;
  return static_cast<TkAccessible*>(Object)->Node;
}

// ---------------------------------------------------------------- the application

// The root of the program's tree: the application, holding the shown form and the
// status line that announcements go through.
struct TkApp {
  // A bare AtkObject. Its behaviour comes wholly from the class callbacks installed in
  // AppClassInit.
  AtkObject Parent;
};
struct TkAppClass {
  AtkObjectClass Parent;
};
struct TkStatus {
  AtkObject Parent;
};
struct TkStatusClass {
  AtkObjectClass Parent;
};

GType StatusType();
AtkObject* StatusObject();
// Set by the entry point and cleared by Close. The application callbacks treat null as no form and
// no program name.
tk::access::TAccessModuleHost* GHost = nullptr;
// Storage behind the status line's name; the pointer StatusName hands out stays valid until the
// next announcement.
std::string GLastAnnouncement;

// The form, if any, is child 0 and the status line follows it. Without a form the status line is
// the only child.
gint AppChildCount(AtkObject*) { return GHost && GHost->Root() ? 2 : 1; }
// Example: with a form, I=0 gives the form and I=1 the status line. Without one, I=0 gives the
// status line and anything else null.
AtkObject* AppRefChild(AtkObject*, gint I) {
  TAccessible* Root = GHost ? GHost->Root() : nullptr;
  AtkObject* Out = nullptr;
  if (Root && I == 0) Out = ObjectFor(Root);
  else if (I == (Root ? 1 : 0)) Out = StatusObject();
  return Out ? static_cast<AtkObject*>(g_object_ref(Out)) : nullptr;
}
const gchar* AppName(AtkObject*) { return GHost ? GHost->ProgramName() : ""; }
AtkRole AppRole(AtkObject*) { return ATK_ROLE_APPLICATION; }
void AppClassInit(gpointer Class, gpointer) {
  auto* A = static_cast<AtkObjectClass*>(Class);
  A->get_n_children = AppChildCount;
  A->ref_child = AppRefChild;
  A->get_name = AppName;
  A->get_role = AppRole;
}
GType AppType() {
  static GType Type = 0;
  if (Type) return Type;
  const GTypeInfo Info = {sizeof(TkAppClass), nullptr, nullptr, AppClassInit, nullptr, nullptr, sizeof(TkApp), 0,
                          nullptr, nullptr};
  Type = g_type_register_static(ATK_TYPE_OBJECT, "TkApplication", &Info, GTypeFlags(0));
  return Type;
}
// Made once by the first successful open and kept when an adapter closes, so a reopened adapter
// reuses it.
AtkObject* GApp = nullptr;
AtkObject* AppObject() { return GApp; }

// The status line: its name is the last announcement, read out as it changes (a polite
// live region), besides the announcement event itself.
const gchar* StatusName(AtkObject*) { return GLastAnnouncement.c_str(); }
AtkRole StatusRole(AtkObject*) { return ATK_ROLE_STATUSBAR; }
AtkObject* StatusParent(AtkObject*) { return GApp; }
// Matches the status line's position in AppRefChild: after the form when there is one.
gint StatusIndex(AtkObject*) { return GHost && GHost->Root() ? 1 : 0; }
// The status line always reports visible and enabled, whatever the program's state.
AtkStateSet* StatusStates(AtkObject*) {
  AtkStateSet* Set = atk_state_set_new();
  atk_state_set_add_state(Set, ATK_STATE_VISIBLE);
  atk_state_set_add_state(Set, ATK_STATE_ENABLED);
  return Set;
}
// Returns a new list of two attributes, live and container-live, both polite, for the caller to
// free.
AtkAttributeSet* StatusAttributes(AtkObject*) {
  AtkAttributeSet* Set = nullptr;
  for (const char* Name : {"live", "container-live"}) {
    auto* A = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    A->name = g_strdup(Name);
    A->value = g_strdup("polite");
    Set = g_slist_append(Set, A);
  }
  return Set;
}
void StatusClassInit(gpointer Class, gpointer) {
  auto* A = static_cast<AtkObjectClass*>(Class);
  A->get_name = StatusName;
  A->get_role = StatusRole;
  A->get_parent = StatusParent;
  A->get_index_in_parent = StatusIndex;
  A->ref_state_set = StatusStates;
  A->get_attributes = StatusAttributes;
}
GType StatusType() {
  static GType Type = 0;
  if (Type) return Type;
  const GTypeInfo Info = {sizeof(TkStatusClass), nullptr, nullptr, StatusClassInit, nullptr, nullptr,
                          sizeof(TkStatus), 0, nullptr, nullptr};
  Type = g_type_register_static(ATK_TYPE_OBJECT, "TkStatusLine", &Info, GTypeFlags(0));
  return Type;
}
AtkObject* GStatus = nullptr;
AtkObject* StatusObject() { return GStatus; }

// ---------------------------------------------------------------- ATK's root

AtkObject* RootOfAll() { return GApp; }
// Handed to ATK's util class by the entry point, together with the version and the root.
const gchar* ToolkitName() { return "runtime-layout"; }
const gchar* ToolkitVersion() { return "1"; }

// ---------------------------------------------------------------- the adapter

class TAdapter final : public tk::access::TAccessModule {
 public:
  // Makes a node's object on first request and caches it in AdapterData, so each node has at most
  // one. The type is chosen once, by HasText at creation. The states, child count and text length
  // are recorded as the baseline for later diffs. The reference from g_object_new is the adapter's
  // own, dropped in Release.
  AtkObject* Object(TAccessible* Node) {
    if (Node->AdapterData) return static_cast<AtkObject*>(Node->AdapterData);
    const bool Text = Node->HasText();
    auto* O = static_cast<AtkObject*>(g_object_new(Text ? TextType() : AccessibleType(), nullptr));
    auto* T = reinterpret_cast<TkAccessible*>(O);
    T->Node = Node;
    T->States = Node->States();
    T->Children = Node->ChildCount();
    T->TextLength = Text ? static_cast<int>(g_utf8_strlen(Node->Text().c_str(), -1)) : 0;
    atk_object_initialize(O, nullptr);
    Node->AdapterData = O;
    FObjects.insert(O);
    return O;
  }

  // Object() also makes the object for a node no reader has asked about yet, so every event has a
  // source.
  void Changed(TAccessible& Node, TAccessEvent Event) override {
    AtkObject* O = Object(&Node);
    auto* T = reinterpret_cast<TkAccessible*>(O);
    switch (Event) {
      // The old focus is told it lost focus only if the adapter still holds it. Focused is set in
      // the snapshot afterwards so a later TellStates does not announce it again.
      case TAccessEvent::Focus:
        if (FFocus && FFocus != O && FObjects.contains(FFocus))
          atk_object_notify_state_change(FFocus, ATK_STATE_FOCUSED, FALSE);
        FFocus = O;
        TellStates(O);
        atk_object_notify_state_change(O, ATK_STATE_FOCUSED, TRUE);
        T->States |= st::Focused;
        return;
      case TAccessEvent::NameChanged: g_object_notify(G_OBJECT(O), "accessible-name"); return;
      // Reported as deleting the whole old text and inserting the whole new text, both at offset
      // 0. Example: "abc" to "abcd" emits delete 0,3 then insert 0,4. An empty side emits nothing.
      case TAccessEvent::TextChanged: {
        const int Old = T->TextLength;
        const std::string Now = Node.Text();
        const int New = static_cast<int>(g_utf8_strlen(Now.c_str(), -1));
        T->TextLength = New;
        if (Old > 0) g_signal_emit_by_name(O, "text-changed::delete", 0, Old);
        if (New > 0) g_signal_emit_by_name(O, "text-changed::insert", 0, New);
        return;
      }
      case TAccessEvent::CaretMoved: g_signal_emit_by_name(O, "text-caret-moved", Node.CaretOffset()); return;
      // Menus opening and closing surface only as state differences, for example Expanded.
      case TAccessEvent::StateChanged:
      case TAccessEvent::MenuOpened:
      case TAccessEvent::MenuClosed: TellStates(O); return;
      // The rectangle sent is in screen coordinates.
      case TAccessEvent::BoundsChanged: {
        const tk::TRect R = Node.ScreenBounds();
        AtkRectangle Rect{R.Left, R.Top, R.Width(), R.Height()};
        g_signal_emit_by_name(O, "bounds-changed", &Rect);
        return;
      }
      // Only counts are compared. Growth signals each new index, making its object. Shrinking
      // removes from the highest index down with no object. Example: 5 to 3 removes index 4, then
      // index 3. An equal count emits visible-data-changed.
      case TAccessEvent::ChildrenChanged: {
        const int Now = Node.ChildCount();
        const int Was = T->Children;
        T->Children = Now;
        if (Now > Was) {
          for (int I = Was; I < Now; ++I)
            if (TAccessible* C = Node.Child(I)) g_signal_emit_by_name(O, "children-changed::add", I, Object(C));
        } else if (Now < Was) {
          for (int I = Was - 1; I >= Now; --I) g_signal_emit_by_name(O, "children-changed::remove", I, nullptr);
        } else {
          g_signal_emit_by_name(O, "visible-data-changed");
        }
        return;
      }
    }
  }

  // AdapterData is cleared first, so a later request for this node gets a new object. The old one
  // is told it is defunct and loses the adapter's reference.
  void Removed(TAccessible& Node) override {
    auto* O = static_cast<AtkObject*>(Node.AdapterData);
    Node.AdapterData = nullptr;
    if (!O) return;
    Release(O, true);
  }

  // Ignored until the entry point has made the status line.
  void Announce(const std::string& Text) override {
    if (!GStatus) return;
    GLastAnnouncement = Text;
    // The bridge forwards it as an announcement event; a reader that does not know
    // those hears the status line's name change.
    g_signal_emit_by_name(GStatus, "announcement", Text.c_str());
    g_object_notify(G_OBJECT(GStatus), "accessible-name");
  }

  // Lets the program's own wait serve GLib's default context: prepare, then query the descriptors,
  // querying again with a larger buffer if more than eight are needed. GLib's timeout replaces the
  // program's only when sooner. Example: Timeout 500 with Wait 20 gives 20; Timeout -1 also gives
  // 20; Wait -1 leaves Timeout as it was. At most Capacity descriptors are copied out.
  int Prepare(tk::TWaitFd* Fds, int Capacity, int& Timeout) override {
    GMainContext* Context = g_main_context_default();
    g_main_context_prepare(Context, &FPriority);
    gint Wait = -1;
    FPoll.resize(8);
    gint N = g_main_context_query(Context, FPriority, &Wait, FPoll.data(), static_cast<gint>(FPoll.size()));
    if (N > static_cast<gint>(FPoll.size())) {
      FPoll.resize(static_cast<std::size_t>(N));
      N = g_main_context_query(Context, FPriority, &Wait, FPoll.data(), N);
    }
    FPoll.resize(static_cast<std::size_t>(N));
    if (Wait >= 0 && (Timeout < 0 || Wait < Timeout)) Timeout = Wait;
    const int Count = std::min(N, Capacity);
    for (int I = 0; I < Count; ++I)
      Fds[I] = tk::TWaitFd{FPoll[static_cast<std::size_t>(I)].fd, static_cast<short>(FPoll[static_cast<std::size_t>(I)].events), 0};
    return Count;
  }

  // A request served may have asked for an action: the program then takes a turn.
  bool Dispatch(const tk::TWaitFd* Fds, int Count) override {
    // Results come back in the order Prepare handed the descriptors out, and are copied into the
    // same GPollFD array. Prepare and Dispatch must therefore alternate. Nothing is dispatched
    // unless the check finds a ready source.
    for (int I = 0; I < Count && I < static_cast<int>(FPoll.size()); ++I)
      FPoll[static_cast<std::size_t>(I)].revents = static_cast<gushort>(Fds[I].Revents);
    GMainContext* Context = g_main_context_default();
    if (!g_main_context_check(Context, FPriority, FPoll.data(), static_cast<gint>(FPoll.size()))) return false;
    g_main_context_dispatch(Context);
    return true;
  }

  // Iterates over a copy because Release erases from FObjects. Objects are not told they are
  // defunct here. After the bridge is cleaned up and the globals are cleared, the adapter deletes
  // itself and must not be used again. GApp and GStatus stay.
  void Close() override {
    for (AtkObject* O : std::vector<AtkObject*>(FObjects.begin(), FObjects.end())) {
      TAccessible* Node = reinterpret_cast<TkAccessible*>(O)->Node;
      if (Node) Node->AdapterData = nullptr;
      Release(O, false);
    }
    atk_bridge_adaptor_cleanup();
    GHost = nullptr;
    GAdapter = nullptr;
    delete this;
  }

 private:
  // Private so that only Close deletes an adapter.
  ~TAdapter() = default;

  // Only the bits listed are notified, each with its new value. Example: a checkbox toggled gives
  // Changed = Checked, so CHECKED is sent with the current bit.
  void TellStates(AtkObject* O) {
    auto* T = reinterpret_cast<TkAccessible*>(O);
    if (!T->Node) return;
    const std::uint32_t Now = T->Node->States();
    const std::uint32_t Changed = Now ^ T->States;
    T->States = Now;
    const std::pair<std::uint32_t, AtkStateType> Told[] = {
        {st::Checked, ATK_STATE_CHECKED},   {st::Enabled, ATK_STATE_ENABLED},  {st::Enabled, ATK_STATE_SENSITIVE},
        {st::Visible, ATK_STATE_VISIBLE},   {st::Showing, ATK_STATE_SHOWING},  {st::Selected, ATK_STATE_SELECTED},
        {st::Expanded, ATK_STATE_EXPANDED}, {st::Focused, ATK_STATE_FOCUSED},  {st::ReadOnly, ATK_STATE_READ_ONLY},
        {st::Editable, ATK_STATE_EDITABLE}};
    for (const auto& [Bit, Type] : Told)
      if (Changed & Bit) atk_object_notify_state_change(O, Type, (Now & Bit) != 0);
  }

  // Node is nulled first, so callbacks during the notification already answer as defunct. After
  // the adapter's unref, others' references keep the object alive but empty.
  void Release(AtkObject* O, bool Tell) {
    auto* T = reinterpret_cast<TkAccessible*>(O);
    T->Node = nullptr;
    FObjects.erase(O);
    if (FFocus == O) FFocus = nullptr;
    if (Tell) atk_object_notify_state_change(O, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(O);
  }

  // Every object the adapter holds a reference to. It guards the old-focus notification and drives
  // the release on Close.
  std::unordered_set<AtkObject*> FObjects;
  AtkObject* FFocus = nullptr;
  // Set by g_main_context_prepare and reused by the query and the check that follow.
  gint FPriority = 0;
  std::vector<GPollFD> FPoll;
};

// No adapter means no objects: callbacks reaching here after Close get null.
AtkObject* ObjectFor(TAccessible* Node) { return GAdapter ? GAdapter->Object(Node) : nullptr; }

// Whether a screen reader said on the session bus that it wants the programs'
// accessible trees (what Orca sets when it starts).
bool AccessibilityEnabled() {
  // Asks the accessibility bus's status on the session bus, one property after another, with a
  // one-second timeout each. NO_AUTO_START keeps the service from being started by the query. The
  // first true ends the loop; the first failed call ends it with false.
  GError* Error = nullptr;
  GDBusConnection* Bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &Error);
  if (!Bus) {
    g_clear_error(&Error);
    return false;
  }
  bool Enabled = false;
  for (const char* Property : {"IsEnabled", "ScreenReaderEnabled"}) {
    GVariant* Reply = g_dbus_connection_call_sync(
        Bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.a11y.Status", Property), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        1000, nullptr, &Error);
    if (!Reply) {
      g_clear_error(&Error);
      break;
    }
    GVariant* Value = nullptr;
    g_variant_get(Reply, "(v)", &Value);
    if (Value && g_variant_is_of_type(Value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(Value)) Enabled = true;
    if (Value) g_variant_unref(Value);
    g_variant_unref(Reply);
    if (Enabled) break;
  }
  g_object_unref(Bus);
  return Enabled;
}

// The bridge's complaints (no registry, no bus) are not the program's user's concern.
void Quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

// ---------------------------------------------------------------- the entry point

extern "C" __attribute__((visibility("default"))) tk::access::TAccessModule* tk_access_module_open(
    int Version, tk::access::TAccessModuleHost* Host, bool Forced) {
  // Refuses on a version mismatch, a missing host, or an adapter already open.
  if (Version != tk::access::AccessModuleVersion || !Host || GAdapter) return nullptr;
  // Silenced before the bus is queried, so the query's own failures are quiet too.
  for (const char* Domain : {"atk-bridge", "dbind", "GLib-GIO"})
    g_log_set_handler(Domain, GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION), Quiet,
                      nullptr);
  // Forced skips the bus query and always opens.
  if (!Forced && !AccessibilityEnabled()) return nullptr;
  GHost = Host;
  GAdapter = new TAdapter();
  // The application, the status line and ATK's util hooks are set up once per process; later opens
  // reuse them.
  if (!GApp) {
    GApp = static_cast<AtkObject*>(g_object_new(AppType(), nullptr));
    atk_object_initialize(GApp, nullptr);
    GStatus = static_cast<AtkObject*>(g_object_new(StatusType(), nullptr));
    atk_object_initialize(GStatus, nullptr);
    // The class reference is kept, so the overridden root and toolkit callbacks stay installed.
    auto* Util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    Util->get_root = RootOfAll;
    Util->get_toolkit_name = ToolkitName;
    Util->get_toolkit_version = ToolkitVersion;
  }
  // Taken so that Prepare and Dispatch may drive the default context from this thread.
  g_main_context_acquire(g_main_context_default());
  // If the bridge fails, Close deletes the adapter and clears GHost and GAdapter, leaving the
  // process ready for another open.
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    GAdapter->Close();
    return nullptr;
  }
  return GAdapter;
}
