/* Gives a headless Wayland compositor's seat a pointer, so that the compositor's own
 * cursor commands (swaymsg seat seat0 cursor set/press/release) reach the windows: a
 * headless compositor has no input devices, and a seat without a pointer offers its
 * clients none. Creates one virtual pointer (wlroots' virtual-pointer protocol, whose
 * two requests used here are declared below, as the protocol defines them), prints
 * "ready" and keeps it until standard input closes or the process is killed.
 * Usage: virtual_pointer (WAYLAND_DISPLAY names the compositor) */
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <wayland-client.h>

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

static struct wl_seat* seat;
static struct wl_proxy* manager;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data, (void)version;
  if (strcmp(interface, "wl_seat") == 0 && !seat)
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  else if (strcmp(interface, manager_interface.name) == 0 && !manager)
    manager = wl_registry_bind(registry, name, &manager_interface, 1);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener listener = {global, global_remove};

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "virtual_pointer: cannot connect to the Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, NULL);
  wl_display_roundtrip(display);
  if (!seat || !manager) {
    fprintf(stderr, "virtual_pointer: the compositor offers no %s\n", !seat ? "seat" : "virtual pointers");
    return 1;
  }
  struct wl_proxy* pointer = wl_proxy_marshal_constructor(manager, 0, &pointer_interface, seat, NULL);
  if (!pointer || wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "virtual_pointer: the compositor refused the pointer\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  /* Serve the connection until standard input closes. */
  struct pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    wl_display_flush(display);
    if (poll(fds, 2, -1) < 0) break;
    if (fds[1].revents) {
      char buffer[64];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    }
    if (fds[0].revents && wl_display_dispatch(display) < 0) break;
  }
  wl_display_disconnect(display);
  return 0;
}
