/* A keyboard for a headless Wayland compositor that the end-to-end test types on:
 * one virtual keyboard (the virtual-keyboard protocol, whose requests used here are
 * declared below as the protocol defines them) with an ordinary keymap, the US layout
 * with AltGr characters (altgr-intl), built by xkbcommon. A keyboard that lives for the
 * whole test holds a modifier across pointer clicks, and its keymap never changes
 * under the program. (Debian 12's SDL crashes on the keymap wtype uploads for each
 * string it types.)
 * Reads commands from standard input, one a line, and answers each with "ok" or
 * "error: why" once the compositor has had it:
 *   down KEYSYM / up KEYSYM   press or release the key that carries KEYSYM (Shift_L,
 *                             Control_L, z, Right, F10, ...)
 *   key KEYSYM                press and release it
 *   type TEXT                 each character of the UTF-8 text, with the modifiers
 *                             its level needs
 * Usage: virtual_keyboard (WAYLAND_DISPLAY names the compositor) */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include "virtual_seat.h"
#include <xkbcommon/xkbcommon.h>

static const struct wl_interface keyboard_interface;

static const struct wl_interface* create_types[] = {&wl_seat_interface, &keyboard_interface};
static const struct wl_message manager_requests[] = {
    {"create_virtual_keyboard", "on", create_types},
};
static const struct wl_interface manager_interface = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, manager_requests, 0, NULL};

static const struct wl_interface* none[] = {NULL, NULL, NULL, NULL};
static const struct wl_message keyboard_requests[] = {
    {"keymap", "uhu", none}, {"key", "uuu", none}, {"modifiers", "uuuu", none}, {"destroy", "", none},
};
static const struct wl_interface keyboard_interface = {
    "zwp_virtual_keyboard_v1", 1, 4, keyboard_requests, 0, NULL};

enum { KEYMAP = 0, KEY = 1, MODIFIERS = 2 };

static struct virtual_seat input = {&manager_interface, NULL, NULL};
static struct wl_display* display;
static struct wl_proxy* keyboard;
static struct xkb_keymap* keymap;
static struct xkb_state* state;

static uint32_t now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

/* Presses or releases an xkb key code, then tells the modifiers that follow from it. */
static void send_key(xkb_keycode_t code, int down) {
  wl_proxy_marshal(keyboard, KEY, now_ms(), code - 8, down ? 1u : 0u);
  xkb_state_update_key(state, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
  wl_proxy_marshal(keyboard, MODIFIERS, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                   xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                   xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                   xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
}

/* The key and shift level (0 plain, 1 Shift, 2 AltGr, 3 both) that carry a keysym. */
static int find_key(xkb_keysym_t sym, xkb_keycode_t* code, int* level) {
  for (int l = 0; l < 4; ++l) {
    for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); k <= xkb_keymap_max_keycode(keymap); ++k) {
      const xkb_keysym_t* syms = NULL;
      if (xkb_keymap_key_get_syms_by_level(keymap, k, 0, (xkb_level_index_t)l, &syms) == 1 && syms[0] == sym) {
        *code = k;
        *level = l;
        return 1;
      }
    }
  }
  return 0;
}

static xkb_keycode_t key_of(const char* name) {
  xkb_keycode_t code = 0;
  int level = 0;
  const xkb_keysym_t sym = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
  return sym != XKB_KEY_NoSymbol && find_key(sym, &code, &level) ? code : 0;
}

static int type_char(uint32_t c) {
  xkb_keycode_t code = 0, shift = key_of("Shift_L"), altgr = key_of("ISO_Level3_Shift");
  int level = 0;
  if (!find_key(xkb_utf32_to_keysym(c), &code, &level)) return 0;
  if (level & 1) send_key(shift, 1);
  if (level & 2) send_key(altgr, 1);
  send_key(code, 1);
  send_key(code, 0);
  if (level & 2) send_key(altgr, 0);
  if (level & 1) send_key(shift, 0);
  return 1;
}

/* One UTF-8 character; advances *s. */
static uint32_t next_char(const unsigned char** s) {
  const unsigned char* p = *s;
  uint32_t c = *p++;
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
  while (more-- > 0 && (*p & 0xC0) == 0x80) c = (c << 6) | (*p++ & 0x3F);
  *s = p;
  return c;
}

static const char* run(char* line) {
  line[strcspn(line, "\n")] = '\0';
  char* arg = strchr(line, ' ');
  if (!arg) return "a command and its argument";
  *arg++ = '\0';
  if (strcmp(line, "type") == 0) {
    for (const unsigned char* p = (const unsigned char*)arg; *p;) {
      if (!type_char(next_char(&p))) return "a character the keymap lacks";
    }
    return NULL;
  }
  const xkb_keycode_t code = key_of(arg);
  if (!code) return "a key the keymap lacks";
  if (strcmp(line, "down") == 0) {
    send_key(code, 1);
  } else if (strcmp(line, "up") == 0) {
    send_key(code, 0);
  } else if (strcmp(line, "key") == 0) {
    send_key(code, 1);
    send_key(code, 0);
  } else {
    return "down, up, key or type";
  }
  return NULL;
}

int main(void) {
  display = virtual_seat_connect("virtual_keyboard", "virtual keyboards", &input);
  if (!display) return 1;
  struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const struct xkb_rule_names names = {"evdev", "pc105", "us", "altgr-intl", ""};
  keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
  char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : NULL;
  if (!text) {
    fprintf(stderr, "virtual_keyboard: no keymap (xkb-data missing?)\n");
    return 1;
  }
  state = xkb_state_new(keymap);
  const size_t size = strlen(text) + 1;
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != (ssize_t)size) {
    fprintf(stderr, "virtual_keyboard: cannot pass the keymap\n");
    return 1;
  }
  keyboard = wl_proxy_marshal_constructor(input.manager, 0, &keyboard_interface, input.seat, NULL);
  wl_proxy_marshal(keyboard, KEYMAP, (uint32_t)XKB_KEYMAP_FORMAT_TEXT_V1, fd, (uint32_t)size);
  if (wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "virtual_keyboard: the compositor refused the keyboard\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  char line[4096];
  while (fgets(line, sizeof line, stdin)) {
    const char* error = run(line);
    if (wl_display_roundtrip(display) < 0) error = "the compositor went away";
    if (error) {
      printf("error: %s\n", error);
    } else {
      printf("ok\n");
    }
    fflush(stdout);
  }
  wl_display_disconnect(display);
  return 0;
}
