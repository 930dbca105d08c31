// How the writers spell values in the layout format (see LayoutReader.h): shared by the
// layout writer and the arrangement, so that both write exactly what the reader reads.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/layout/ClassRegistry.h"

namespace tk::layout {

// Whether Text reads as one identifier (a class, component, handler or constant name).
bool IsIdentifier(std::string_view Text);

// Text as a string literal: quotes, backslashes and control characters escaped, valid
// UTF-8 kept as it is, any other byte as \xHH; every byte reads back the same.
void AppendQuoted(std::string& Out, std::string_view Text);

// A real that reads back bit for bit, always with a decimal point ("100.0", "1.0e+20").
// Throws Exception for infinities and NaN, which the format cannot hold.
void AppendReal(std::string& Out, double Value);

// V, the getter's value of P, as the reader takes it for P: a constant's name where one
// names the value, numbers, strings, lists, and the name of the handler or component
// for events and references. Throws Exception for a value the reader would refuse
// (out of P's range, an enumerator or flag without a name, a name that is not an
// identifier, an empty event or reference).
void AppendValue(std::string& Out, const TPropertyInfo& P, const TPropValue& V);

}  // namespace tk::layout
