// The names of the handle library, for headers that only pass them by pointer or
// reference: including this instead of the defining header keeps a header light.
#pragma once

#include <cstdint>

namespace handles {

// geometry/
enum class TDragZone : std::uint8_t;
enum class TArrangeCommand : std::uint8_t;
struct TControlBounds;
class TSnapIndex;

// handle/
class TStretchHandle;
class THandleObserver;
struct TBoundsChange;
class TScreenFigure;
class THandleGhost;
class THandleHistory;

// design/
class TEditController;
class TLayoutEditor;
class TEditorArrangement;
class TDropTracker;

}  // namespace handles
