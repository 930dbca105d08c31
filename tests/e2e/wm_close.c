/* Asks a top-level X window to close the way a window manager's close box does: a
 * WM_DELETE_WINDOW client message. Destroying the window instead (xdotool windowkill)
 * would test nothing, because a program cannot answer that.
 * Usage: wm_close WINDOW-ID  (decimal or 0x hex) */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s WINDOW-ID\n", argv[0]);
    return 2;
  }
  char* End = NULL;
  unsigned long Id = strtoul(argv[1], &End, 0);
  if (End == argv[1] || *End != '\0' || Id == 0) {
    fprintf(stderr, "%s: not a window id: %s\n", argv[0], argv[1]);
    return 2;
  }
  Display* D = XOpenDisplay(NULL);
  if (!D) {
    fprintf(stderr, "%s: cannot open the display\n", argv[0]);
    return 1;
  }
  XEvent E = {0};
  E.xclient.type = ClientMessage;
  E.xclient.window = (Window)Id;
  E.xclient.message_type = XInternAtom(D, "WM_PROTOCOLS", False);
  E.xclient.format = 32;
  E.xclient.data.l[0] = (long)XInternAtom(D, "WM_DELETE_WINDOW", False);
  E.xclient.data.l[1] = CurrentTime;
  Status Sent = XSendEvent(D, (Window)Id, False, NoEventMask, &E);
  XSync(D, False);
  XCloseDisplay(D);
  return Sent ? 0 : 1;
}
