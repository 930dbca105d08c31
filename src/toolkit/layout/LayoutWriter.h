// Writes a form as a layout description (the format of LayoutReader.h) that the reader
// builds back into an equal form: the same components, published properties, event
// bindings and references.
//
// The text is canonical, so that equal forms give equal bytes:
//   - the form first, then its components in creation order, each control nested in
//     its parent, each menu item in its menu, other components directly in the form;
//   - each component's properties before its children, in its class's write order
//     (TClassInfo::WriteOrder): the ancestors' properties first (TComponent's Tag,
//     then TControl's Left, Top, Width, Height, Caption, ...), each class's in the
//     order its registration declares them, a redefined property in its ancestor's
//     place; two or more properties in a row that share a group (Font.Name,
//     Font.Height) are written as one group, "Font { Name = ... }";
//   - a property is left out when reading what comes before it already gives its
//     value: a fresh instance of the class (for the form, a plain TForm), placed in a
//     parent like the real one, with the properties written so far applied, is asked
//     for it. So a property equal to the constructor's value is left out, and so is
//     one that another property already set (Text after Caption, Font.Size after
//     Font.Height, a font or colour taken from the parent);
//   - two spaces of indentation per level, one property per line, a newline at the end;
//   - strings escaped so that every byte reads back (LayoutText.h); reals with the
//     shortest digits that read back bit for bit; constants by name; colours without
//     a name in hexadecimal; events by handler name; references by component name.
//
// What a description cannot hold makes WriteLayout throw Exception naming it rather
// than write something that reads back differently: a component or handler name that
// is not an identifier, a component whose class is not registered as one a
// description can create, a value the property's range or names do not cover, a
// reference to a component outside the form; and what passes the reader's limits
// (LayoutError.h: a string or list too long, components nested too deep or too many,
// a description too long), naming the component at fault. Left out, by design: controls of the
// form that sit in no parent of it, components the form does not own (a control's
// own parts) and events the program bound in code rather than by a handler name.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/window/Forms.h"

namespace tk {

// The description of Root. Its top line names ClassName when one is given (the class
// name a form passes the reader in its TLayoutBinding), else the registered class
// nearest to Root's.
std::string WriteLayout(const TForm& Root, std::string_view ClassName = {});

}  // namespace tk
