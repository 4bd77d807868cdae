// Test helper: prints the shape of the pointer's cursor as the server shows it now
// (XFixes' cursor image: its size and hot spot), so that a test can tell two cursors
// apart. Usage: x_cursor_probe (DISPLAY from the environment).
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  int eventBase = 0, errorBase = 0;
  if (!XFixesQueryExtension(display, &eventBase, &errorBase)) return 1;
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) return 1;
  unsigned long sum = 0;  // the pixels too: two cursors of one size still differ
  for (int i = 0; i < image->width * image->height; ++i) sum = sum * 31 + image->pixels[i];
  std::printf("%dx%d+%d+%d:%lx\n", image->width, image->height, image->xhot, image->yhot, sum);
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
