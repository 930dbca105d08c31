// Sleeps until the X display connection of a window has input, so that the event loop
// can wait without SDL's own wait and the wake-up messages that SDL sends with it.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace tk {

// Gives an X11 window a background colour, so that area it gains when it grows shows
// that colour, not stale screen contents, until it is painted. Nothing elsewhere.
void SetX11Background(SDL_Window* Window, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue);

class TWaitSource;

// Returns once the display connection of Window has something to read (or a signal
// arrived); false at once when Window is not an X11 window, and nothing was waited for.
// With Source, its descriptors are waited on in the same poll and it is served after;
// Woken says whether it left work for the program.
bool WaitForX11Input(SDL_Window* Window, TWaitSource* Source = nullptr, bool* Woken = nullptr);

// Serves Source for what has arrived within TimeoutMs (0: only what is there now),
// where the display's own connection cannot join the wait; true when it left work.
bool ServeWaitSource(TWaitSource& Source, int TimeoutMs);

// Xft.dpi from the X server's resources (what desktops set for their scale); 0 when
// there is no X display or the resource is not set or not a number.
double X11ResourceDpi();

}  // namespace tk
