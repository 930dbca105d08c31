#include "backends/sdl/X11Wait.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL.h>
#include <SDL_syswm.h>

#include "toolkit/window/Backend.h"

namespace tk {

// SDL's own wait sends our window a wake-up message over a second display connection
// for every event it takes in. When the program quits, the server may get to the last
// of those only after the window is gone; the error then surfaces as SDL closes that
// connection, after SDL has put Xlib's default handler back, and a clean exit becomes
// status 1. Waiting on the connection ourselves and then polling sends no such message.
namespace {

// At most this many of a source's descriptors join a wait (a bus connection or two).
constexpr int MaxSourceFds = 16;

// Polls Own (none: -1) with Source's descriptors; serves Source after, true when that
// left work for the program.
bool PollWith(int Own, TWaitSource* Source, int TimeoutMs) {
  pollfd Fds[MaxSourceFds + 1];
  TWaitFd Theirs[MaxSourceFds];
  int Count = 0;
  int Timeout = TimeoutMs;
  const int N = Source ? std::clamp(Source->Prepare(Theirs, MaxSourceFds, Timeout), 0, MaxSourceFds) : 0;
  if (Own >= 0) Fds[Count++] = pollfd{Own, POLLIN, 0};
  for (int I = 0; I < N; ++I) Fds[Count++] = pollfd{Theirs[I].Fd, Theirs[I].Events, 0};
  poll(Fds, static_cast<nfds_t>(Count), Timeout);
  if (!Source) return false;
  for (int I = 0; I < N; ++I) Theirs[I].Revents = Fds[I + (Own >= 0 ? 1 : 0)].revents;
  return Source->Dispatch(Theirs, N);
}

}  // namespace

bool ServeWaitSource(TWaitSource& Source, int TimeoutMs) { return PollWith(-1, &Source, TimeoutMs); }

bool WaitForX11Input(SDL_Window* Window, TWaitSource* Source, bool* Woken) {
  if (Window == nullptr) return false;
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return false;
  Display* Dpy = Info.info.x11.display;
  // Events that Xlib read along with a reply are in its queue, not in the socket.
  if (XEventsQueued(Dpy, QueuedAlready) > 0) return true;
  // An interrupted wait returns too: SDL turns a termination signal into a quit event,
  // which the caller's next poll picks up.
  const bool Work = PollWith(ConnectionNumber(Dpy), Source, -1);
  if (Woken) *Woken = Work;
  return true;
}

void SetX11Background(SDL_Window* Window, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
  if (Window == nullptr) return;
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return;
  Display* Dpy = Info.info.x11.display;
  XWindowAttributes Attributes;
  if (!XGetWindowAttributes(Dpy, Info.info.x11.window, &Attributes) || !Attributes.visual ||
      Attributes.visual->c_class != TrueColor)
    return;
  // A true-colour pixel: each component scaled into its mask.
  const auto Scale = [](unsigned long Mask, std::uint8_t Value) {
    if (Mask == 0) return 0UL;
    int Shift = 0;
    while (((Mask >> Shift) & 1UL) == 0) ++Shift;
    const unsigned long Max = Mask >> Shift;
    return ((Value * Max + 127) / 255) << Shift;
  };
  const unsigned long Pixel = Scale(Attributes.visual->red_mask, Red) |
                              Scale(Attributes.visual->green_mask, Green) |
                              Scale(Attributes.visual->blue_mask, Blue);
  XSetWindowBackground(Dpy, Info.info.x11.window, Pixel);
}

double X11ResourceDpi() {
  const char* Name = std::getenv("DISPLAY");
  if (Name == nullptr || *Name == '\0') return 0;
  Display* Dpy = XOpenDisplay(nullptr);
  if (Dpy == nullptr) return 0;
  double Dpi = 0;
  if (const char* Resources = XResourceManagerString(Dpy)) {
    // One "name:\tvalue" a line.
    const std::string All(Resources);
    for (std::size_t At = 0; At < All.size();) {
      const std::size_t End = std::min(All.find('\n', At), All.size());
      const std::string Line = All.substr(At, End - At);
      At = End + 1;
      if (Line.rfind("Xft.dpi:", 0) != 0) continue;
      char* Stop = nullptr;
      const double V = std::strtod(Line.c_str() + 8, &Stop);
      if (Stop != Line.c_str() + 8 && V > 0 && V < 10000) Dpi = V;
    }
  }
  XCloseDisplay(Dpy);
  return Dpi;
}

}  // namespace tk
