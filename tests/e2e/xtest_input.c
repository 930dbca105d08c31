/* Synthetic input for one X window through the XTest extension, driven by commands on
 * standard input, one a line; a long-lived process, so a stream of thousands of events
 * costs no process start per event.
 *
 *   window ID        target window (decimal or 0x hex); later points are relative to its client area
 *   move X Y         pointer to client point X,Y
 *   button N 1|0     press (1) or release (0) mouse button N
 *   key NAME 1|0     press or release the key of keysym NAME (Left, Tab, a, Shift_L ...)
 *   sync             round trip to the server; answers "ok", or "gone" once the window is
 *   sum              answers "HASH MARKED W H": a hash of the window's pixels on the
 *                    screen, how many of them are the marker colour, and its size
 *   cover            lays a window of the marker colour over the target until the server
 *                    shows it, then removes it, which exposes the target; answers "ok"
 *
 * Every answer is one line on standard output. Errors about a window that went away
 * are not fatal: the target's program may end at any moment.
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static const unsigned long Marker = 0xFF00FF; /* a colour the program never paints */
static int window_errors;

static int on_error(Display *display, XErrorEvent *error) {
  (void)display;
  (void)error;
  window_errors++;
  return 0;
}

struct target {
  Window id;
  int x, y, width, height; /* client area in root coordinates */
};

/* Refreshes the target's place on the screen; 0 when it is gone. */
static int locate(Display *display, struct target *t) {
  XWindowAttributes attributes;
  Window child;
  if (!t->id) return 0;
  window_errors = 0;
  if (!XGetWindowAttributes(display, t->id, &attributes) || window_errors) return 0;
  if (!XTranslateCoordinates(display, t->id, DefaultRootWindow(display), 0, 0, &t->x, &t->y, &child) ||
      window_errors)
    return 0;
  t->width = attributes.width;
  t->height = attributes.height;
  return 1;
}

/* The part of the target that lies on the screen, as an image of the root window. */
static XImage *grab(Display *display, const struct target *t, int *width, int *height) {
  int left = t->x < 0 ? 0 : t->x, top = t->y < 0 ? 0 : t->y;
  int right = t->x + t->width, bottom = t->y + t->height;
  int screen_w = DisplayWidth(display, DefaultScreen(display));
  int screen_h = DisplayHeight(display, DefaultScreen(display));
  if (right > screen_w) right = screen_w;
  if (bottom > screen_h) bottom = screen_h;
  *width = right - left;
  *height = bottom - top;
  if (*width <= 0 || *height <= 0) return NULL;
  return XGetImage(display, DefaultRootWindow(display), left, top, (unsigned)*width, (unsigned)*height,
                   AllPlanes, ZPixmap);
}

static long marked(XImage *image, int width, int height, uint64_t *hash) {
  long count = 0;
  uint64_t h = 1469598103934665603ull; /* FNV-1a */
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
      if (pixel == Marker) count++;
      for (int i = 0; i < 3; i++) {
        h ^= (pixel >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
      }
    }
  if (hash) *hash = h;
  return count;
}

static void sleep_ms(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

static void cover(Display *display, const struct target *t) {
  XSetWindowAttributes attributes;
  attributes.override_redirect = True;
  attributes.background_pixel = Marker;
  Window w = XCreateWindow(display, DefaultRootWindow(display), t->x, t->y, (unsigned)t->width,
                           (unsigned)t->height, 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, w);
  XSync(display, False);
  for (int tries = 0; tries < 200; tries++) { /* until the server shows it, at most 2 s */
    int width, height;
    XImage *image = grab(display, t, &width, &height);
    long count = image ? marked(image, width, height, NULL) : 0;
    if (image) XDestroyImage(image);
    if (count == (long)width * height) break;
    sleep_ms(10);
  }
  XDestroyWindow(display, w);
  XSync(display, False);
}

int main(void) {
  Display *display = XOpenDisplay(NULL);
  int event_base, error_base, major, minor;
  if (!display) {
    fprintf(stderr, "xtest_input: cannot open the display\n");
    return 1;
  }
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    fprintf(stderr, "xtest_input: the server has no XTest extension\n");
    return 1;
  }
  XSetErrorHandler(on_error);
  setvbuf(stdout, NULL, _IOLBF, 0);

  struct target t = {0, 0, 0, 0, 0};
  char line[256], name[64];
  while (fgets(line, sizeof line, stdin)) {
    long id;
    int a, b;
    if (sscanf(line, "window %li", &id) == 1) {
      t.id = (Window)id;
      locate(display, &t);
    } else if (sscanf(line, "move %d %d", &a, &b) == 2) {
      XTestFakeMotionEvent(display, DefaultScreen(display), t.x + a, t.y + b, CurrentTime);
    } else if (sscanf(line, "button %d %d", &a, &b) == 2) {
      XTestFakeButtonEvent(display, (unsigned)a, b != 0, CurrentTime);
    } else if (sscanf(line, "key %63s %d", name, &b) == 2) {
      KeySym sym = XStringToKeysym(name);
      KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
      if (!code) {
        fprintf(stderr, "xtest_input: no key for %s\n", name);
        return 1;
      }
      XTestFakeKeyEvent(display, code, b != 0, CurrentTime);
    } else if (strncmp(line, "sync", 4) == 0) {
      XSync(display, False);
      puts(locate(display, &t) ? "ok" : "gone");
    } else if (strncmp(line, "sum", 3) == 0) {
      int width = 0, height = 0;
      uint64_t hash = 0;
      long count = 0;
      XImage *image = locate(display, &t) ? grab(display, &t, &width, &height) : NULL;
      if (image) {
        count = marked(image, width, height, &hash);
        XDestroyImage(image);
      }
      printf("%016llx %ld %d %d\n", (unsigned long long)hash, count, width, height);
    } else if (strncmp(line, "cover", 5) == 0) {
      if (locate(display, &t)) cover(display, &t);
      puts("ok");
    } else {
      fprintf(stderr, "xtest_input: unknown command: %s", line);
      return 1;
    }
    XFlush(display);
  }
  XCloseDisplay(display);
  return 0;
}
