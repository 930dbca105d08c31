/* Prints the pointer shape the X server shows now, as "WIDTHxHEIGHT hot X,Y", so a
 * test can tell an arrow (hot spot at its tip) from a sizing cursor (hot spot inside). */
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>

int main(void) {
  Display* D = XOpenDisplay(NULL);
  if (!D) {
    fprintf(stderr, "cursor_probe: cannot open the display\n");
    return 1;
  }
  XFixesCursorImage* Image = XFixesGetCursorImage(D);
  if (!Image) {
    fprintf(stderr, "cursor_probe: the server shows no cursor image\n");
    XCloseDisplay(D);
    return 1;
  }
  printf("%dx%d hot %d,%d\n", Image->width, Image->height, Image->xhot, Image->yhot);
  XFree(Image);
  XCloseDisplay(D);
  return 0;
}
