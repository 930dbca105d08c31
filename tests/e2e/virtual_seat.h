/* What the end-to-end test's virtual input devices share: connecting to the compositor
 * and finding its seat and the manager that makes the virtual device. */
#ifndef VIRTUAL_SEAT_H
#define VIRTUAL_SEAT_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

struct virtual_seat {
  const struct wl_interface* manager_interface; /* the device manager to bind */
  struct wl_seat* seat;
  struct wl_proxy* manager;
};

static void virtual_seat_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                                uint32_t version) {
  struct virtual_seat* s = data;
  (void)version;
  if (strcmp(interface, "wl_seat") == 0 && !s->seat)
    s->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  else if (strcmp(interface, s->manager_interface->name) == 0 && !s->manager)
    s->manager = wl_registry_bind(registry, name, s->manager_interface, 1);
}

static void virtual_seat_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}

/* Connects to the compositor WAYLAND_DISPLAY names and binds its seat and the manager
 * of s->manager_interface; NULL when either is missing, said on standard error in the
 * name of program (devices: what the manager makes, for that message). */
static struct wl_display* virtual_seat_connect(const char* program, const char* devices, struct virtual_seat* s) {
  static const struct wl_registry_listener listener = {virtual_seat_global, virtual_seat_global_remove};
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "%s: cannot connect to the Wayland display\n", program);
    return NULL;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, s);
  wl_display_roundtrip(display);
  if (!s->seat || !s->manager) {
    fprintf(stderr, "%s: the compositor offers no %s\n", program, !s->seat ? "seat" : devices);
    wl_display_disconnect(display);
    return NULL;
  }
  return display;
}

#endif
