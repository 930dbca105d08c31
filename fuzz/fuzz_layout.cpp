// Any text given to the layout reader either builds a form or raises the layout error
// with a line and a column, leaving nothing behind; it never crashes, hangs or leaks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Forms.h"
#include "HeadlessBackend.h"
#include "LayoutReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static tk::THeadlessBackend Backend;
  static tk::TApplication App(Backend);
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  auto* Form = new tk::TForm(nullptr);
  try {
    tk::ReadLayout(*Form, Text);
  } catch (const tk::ELayoutError& E) {
    // A failure names where it happened and leaves no component behind.
    if (E.Line() < 1 || E.Column() < 1 || Form->ComponentCount() != 0) std::abort();
  }
  delete Form;
  return 0;
}
