// The layout description of the demo's main form: its components in creation order,
// their parents, places, settings and event bindings.
#pragma once

#include <string_view>

extern const std::string_view Form1Layout;
