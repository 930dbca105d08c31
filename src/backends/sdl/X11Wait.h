// Sleeps until the X display connection of a window has input, so that the event loop
// can wait without SDL's own wait and the wake-up messages that SDL sends with it.
#pragma once

struct SDL_Window;

namespace tk {

// Returns once the display connection of Window has something to read (or a signal
// arrived); false at once when Window is not an X11 window, and nothing was waited for.
bool WaitForX11Input(SDL_Window* Window);

}  // namespace tk
