// How a layout description fails, and the limits past which it fails: shared by the
// lexer and the reader, so neither needs the other's header for them.
#pragma once

#include <cstddef>
#include <string>

#include "toolkit/core/Object.h"

namespace tk {

class ELayoutError : public Exception {
 public:
  ELayoutError(int ALine, int AColumn, const std::string& AReason);
  int Line() const { return FLine; }
  int Column() const { return FColumn; }
  // The message without its position.
  const std::string& Reason() const { return FReason; }

 private:
  int FLine;
  int FColumn;
  std::string FReason;
};

// Limits that keep a hostile or broken description from exhausting the stack or memory.
constexpr std::size_t MaxLayoutTextBytes = 1 << 20;
constexpr int MaxLayoutDepth = 32;  // nesting of components and property groups
constexpr int MaxLayoutComponents = 10000;
constexpr std::size_t MaxLayoutStringBytes = 1 << 16;
constexpr std::size_t MaxLayoutListItems = 10000;
constexpr std::size_t MaxLayoutIdentifierLength = 255;

}  // namespace tk
