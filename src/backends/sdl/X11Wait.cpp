#include "X11Wait.h"

#include <poll.h>

#include <SDL.h>
#include <SDL_syswm.h>

namespace tk {

// SDL's own wait sends our window a wake-up message over a second display connection
// for every event it takes in. When the program quits, the server may get to the last
// of those only after the window is gone; the error then surfaces as SDL closes that
// connection, after SDL has put Xlib's default handler back, and a clean exit becomes
// status 1. Waiting on the connection ourselves and then polling sends no such message.
bool WaitForX11Input(SDL_Window* Window) {
  if (Window == nullptr) return false;
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return false;
  Display* Dpy = Info.info.x11.display;
  // Events that Xlib read along with a reply are in its queue, not in the socket.
  if (XEventsQueued(Dpy, QueuedAlready) > 0) return true;
  pollfd Fd{ConnectionNumber(Dpy), POLLIN, 0};
  // An interrupted wait returns too: SDL turns a termination signal into a quit event,
  // which the caller's next poll picks up.
  poll(&Fd, 1, -1);
  return true;
}

}  // namespace tk
