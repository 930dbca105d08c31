// How a screen reader sees stretch handles: a handle is an object of its own kind,
// named after what it frames, and each control it frames is selected.
#pragma once

namespace handles {

// Makes the description known to the accessibility layer; every handle calls it when
// it is made (the first call registers, the others do nothing).
void RegisterHandleDescription();

}  // namespace handles
