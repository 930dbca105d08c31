// The event signatures: handlers are plain callables, usually bound to a form's methods.
#pragma once

#include <cstdint>
#include <functional>
#include <variant>

#include "toolkit/core/Input.h"
#include "toolkit/core/Object.h"

namespace tk {

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
// Key is the typed character as a Unicode code point; a handler may change it, or set
// it to 0 to swallow it.
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
// Any of the handlers above, as a form offers its methods by name for a layout
// description to bind.
using THandler = std::variant<TNotifyEvent, TMouseEvent, TMouseMoveEvent, TKeyEvent, TKeyPressEvent>;

}  // namespace tk
