// The root of the class tree and the base exception.
#pragma once

#include <stdexcept>
#include <string>

namespace tk {

// Root of everything that takes part in run-time class tests.
class TObject {
 public:
  virtual ~TObject() = default;
};

// A run-time class test: true for an instance of T or of a class derived from it,
// false for none.
template <class T, class U>
bool InheritsFrom(const U* Obj) {
  return dynamic_cast<const T*>(Obj) != nullptr;
}

// The base exception class: an exception that carries a message text.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& Msg) : std::runtime_error(Msg) {}
  std::string Message() const { return what(); }
};

}  // namespace tk
