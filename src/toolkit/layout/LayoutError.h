// How a layout description fails, and the limits past which it fails: shared by the
// lexer and the reader, so neither needs the other's header for them.
#pragma once

#include <cstddef>
#include <string>

#include "toolkit/core/Object.h"

namespace tk {

// The message is "line L, column C: reason" for a text, and for a file the form a
// compiler uses, "path:L:C: reason", so that editors and terminals can jump there.
class ELayoutError : public Exception {
 public:
  ELayoutError(int ALine, int AColumn, const std::string& AReason);
  // The same fault met in the file at APath.
  ELayoutError(const std::string& APath, const ELayoutError& AtLine);
  int Line() const { return FLine; }
  int Column() const { return FColumn; }
  // The message without its position.
  const std::string& Reason() const { return FReason; }
  // The file the text came from; empty for a text of no file.
  const std::string& Path() const { return FPath; }

 private:
  int FLine;
  int FColumn;
  std::string FReason;
  std::string FPath;
};

// Limits that keep a hostile or broken description from exhausting the stack or memory.
constexpr std::size_t MaxLayoutTextBytes = 1 << 20;
constexpr int MaxLayoutDepth = 32;  // nesting of components and property groups
constexpr int MaxLayoutComponents = 10000;
constexpr std::size_t MaxLayoutStringBytes = 1 << 16;
constexpr std::size_t MaxLayoutListItems = 10000;
constexpr std::size_t MaxLayoutIdentifierLength = 255;

}  // namespace tk
