// Test helper: owns the CLIPBOARD selection with the text given and answers requests for
// it as UTF8_STRING or STRING until the display ends. Prints "owned" once it owns it, and
// "answered" after each answer, once the server has it.
// Usage: x_clipboard_owner TEXT (DISPLAY from the environment).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom targets = XInternAtom(display, "TARGETS", False);
  XSetSelectionOwner(display, clipboard, window, CurrentTime);
  if (XGetSelectionOwner(display, clipboard) != window) return 1;
  std::printf("owned\n");
  std::fflush(stdout);
  const char* text = argv[1];
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != SelectionRequest) continue;
    XSelectionRequestEvent& request = event.xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = request.property;
    if (request.target == utf8) {
      XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text),
                      static_cast<int>(std::strlen(text)));
    } else if (request.target == targets) {
      Atom offered[] = {utf8, targets};
      XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32,
                      PropModeReplace, reinterpret_cast<unsigned char*>(offered), 2);
    } else {
      reply.property = None;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XSync(display, False);
    std::printf("answered\n");
    std::fflush(stdout);
  }
}
