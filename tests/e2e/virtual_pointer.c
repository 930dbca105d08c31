/* Gives a headless Wayland compositor's seat a pointer, so that the compositor's own
 * cursor commands (swaymsg seat seat0 cursor press/release) reach the windows: a
 * headless compositor has no input devices, and a seat without a pointer offers its
 * clients none. Creates one virtual pointer (wlroots' virtual-pointer protocol, whose
 * requests are declared below, as the protocol defines them), prints "ready", and then
 * moves it as standard input says, one line each, answering "ok" once the compositor
 * has had it:
 *   move X Y W H   to X, Y of a layout W x H (all in 1/256 of the layout's pixels)
 * (sway's own "cursor set" moves the cursor without telling a window that holds a
 * press, so a drag could not be made with it.) Ends when standard input closes.
 * Usage: virtual_pointer (WAYLAND_DISPLAY names the compositor) */
#define _POSIX_C_SOURCE 199309L
#include <stdlib.h>
#include <time.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <wayland-client.h>

#include "virtual_seat.h"

static const struct wl_interface pointer_interface;

static const struct wl_interface* create_types[] = {&wl_seat_interface, &pointer_interface};
static const struct wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", create_types},
    {"destroy", "", NULL},
};
static const struct wl_interface manager_interface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests, 0, NULL};

static const struct wl_interface* none[] = {NULL, NULL, NULL, NULL, NULL};
static const struct wl_message pointer_requests[] = {
    {"motion", "uff", none},     {"motion_absolute", "uuuuu", none}, {"button", "uuu", none},
    {"axis", "uuf", none},       {"frame", "", none},                {"axis_source", "u", none},
    {"axis_stop", "uu", none},   {"axis_discrete", "uufi", none},    {"destroy", "", none},
};
static const struct wl_interface pointer_interface = {
    "zwlr_virtual_pointer_v1", 1, 9, pointer_requests, 0, NULL};

static struct virtual_seat input = {&manager_interface, NULL, NULL};

int main(void) {
  struct wl_display* display = virtual_seat_connect("virtual_pointer", "virtual pointers", &input);
  if (!display) return 1;
  struct wl_proxy* pointer = wl_proxy_marshal_constructor(input.manager, 0, &pointer_interface, input.seat, NULL);
  if (!pointer || wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "virtual_pointer: the compositor refused the pointer\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    unsigned x, y, w, h;
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    const unsigned now = (unsigned)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
    if (sscanf(line, "move %u %u %u %u", &x, &y, &w, &h) == 4 && w > 0 && h > 0) {
      wl_proxy_marshal(pointer, 1, now, x, y, w, h); /* motion_absolute */
      wl_proxy_marshal(pointer, 4);                  /* frame */
      printf(wl_display_roundtrip(display) < 0 ? "error: the compositor went away\n" : "ok\n");
    } else {
      printf("error: move X Y W H\n");
    }
    fflush(stdout);
  }
  wl_display_disconnect(display);
  return 0;
}
