// Builds a form from its layout description: a small brace-based text format, read
// into components, typed property values and event bindings through the class registry.
//
// The format
// ----------
//   layout    = component END                    the form itself, nothing after it
//   component = CLASS NAME "{" { member } "}"
//   member    = component                         a child: created, owned by the form
//             | path "=" value                    a property, applied at once
//             | path "{" { setting } "}"          a group: Font { Name = "Arial" }
//   setting   = path "=" value | path "{" { setting } "}"
//   path      = IDENT { "." IDENT }               Font.Name, Brush.Color, Page.Columns
//   value     = INTEGER | REAL | STRING | IDENT | "[" [ item { "," item } [ "," ] ] "]"
//   item      = INTEGER | REAL | STRING | IDENT
//
//   IDENT     = (letter | "_") { letter | digit | "_" }
//   INTEGER   = [ "-" ] digits | [ "-" ] "0x" hexdigits
//   REAL      = [ "-" ] digits "." digits [ ("e" | "E") [ "+" | "-" ] digits ]
//   STRING    = '"' { char | escape } '"'         on one line; escapes \" \\ \n \r \t
//                                                 \xHH and \u{HHHH} (written as UTF-8)
//   comments  = "//" to the end of the line, or "/*" ... "*/"
//
// What an identifier means depends on the property it is given to: true / false for a
// boolean, a constant (clBtnFace, crDefault, DEFAULT_CHARSET, stEllipse) for an integer
// or an enumeration, a handler of the root form for an event (OnClick = FormClick), a
// component of the form for a reference (PopupMenu = PopupMenu1). Sets and lists
// share the bracket form: [fsBold, fsItalic], ["line 1", "line 2"], [100, 2970.5].
//
//   TForm1 Form1 {
//     Caption = "Form1"
//     Font { Name = "System"  Height = -13  Style = [] }
//     OnMouseDown = FormMouseDown
//     TPanel Panel1 {
//       Left = 216  Top = 88
//       TEdit Edit1 { Text = "Edit1" }
//     }
//     TPopupMenu PopupMenu1 {
//       TMenuItem test1 { Caption = "test" }
//     }
//   }
//
// Meaning: every component is created with the root form as its owner, in the order
// written, depth first, and gets its name. A control nested in another control gets it
// as its parent; a non-visual component nested in the form has no parent; a menu item
// nested in a popup menu becomes one of its items. Properties are applied in the order
// written through the registered setters (a later one overrides an earlier one); a
// property left out keeps its constructor's value. References are the exception: they
// are applied, in the order written, once every component exists, so a control may
// name a menu written after it. Names and keywords are case-sensitive.
//
// Failure: any fault (syntax, unknown class, property or handler, wrong value type, a
// value a setter refuses, a limit exceeded) raises ELayoutError, whose message reads
// "line L, column C: expected/what". A font that fails while a value is applied (its
// file missing or damaged) is no fault of the description: its EFontError comes out as
// it is. Either way every component created so far is then destroyed (in reverse
// creation order), the form's member references are reset to null and its name
// restored; property values already applied to the form itself stay.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "toolkit/layout/LayoutError.h"
#include "toolkit/core/Component.h"
#include "toolkit/window/Fwd.h"

namespace tk {

// One of the form's member references: the reader stores the component of that name in
// it as soon as the component exists, and resets it to null if the build fails.
struct TLayoutMember {
  std::string Name;
  const std::type_info* Type = nullptr;
  // Stores C (null resets); false when C is not of the member's class.
  std::function<bool(TComponent* C)> Assign;
};

template <class T>
TLayoutMember LayoutMember(std::string Name, T*& Ref) {
  return {std::move(Name), &typeid(T), [&Ref](TComponent* C) {
            if (!C) {
              Ref = nullptr;
              return true;
            }
            T* Typed = dynamic_cast<T*>(C);
            if (!Typed) return false;
            Ref = Typed;
            return true;
          }};
}

// What the form class tells the reader about itself. A form subclass passes its class
// name (which the description's top line may then use without being registered) and
// its member references; every member must be created by the description, with the
// member's class.
//
//   TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
//     RegisterHandler("FormClick", TNotifyEvent([this](TObject* S) { FormClick(S); }));
//     ReadLayout(*this, Form1Layout, {"TForm1", {LayoutMember("Label1", Label1), ...}});
//   }
struct TLayoutBinding {
  std::string ClassName;
  std::vector<TLayoutMember> Members;
};

// Builds Root's components and applies the description's properties to Root and to
// them. The description's top level describes Root: its class must be Binding's class
// name, or a registered class that Root is an instance of (TForm).
void ReadLayout(TForm& Root, std::string_view Text, const TLayoutBinding& Binding = {});

}  // namespace tk
