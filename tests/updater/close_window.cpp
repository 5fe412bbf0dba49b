// Test helper: asks the top-level window with the given title to close, as a window manager's
// close button does (WM_DELETE_WINDOW), so the program sees an ordinary user close.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// XFetchName can succeed and still leave name null, so name is checked before comparing and freed
// whenever it was set.
bool has_title(Display* display, Window window, const std::string& title) {
  char* name = nullptr;
  bool match = XFetchName(display, window, &name) && name && title == name;
  if (name) XFree(name);
  return match;
}

// Depth-first search that returns the first window with the title, checking parent itself before
// its children; it returns 0 when the depth runs out, the tree query fails or nothing matches.
Window find(Display* display, Window parent, const std::string& title, int depth) {
  if (has_title(display, parent, title)) return parent;
  if (depth == 0) return 0;
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = find(display, children[i], title, depth - 1);
  if (children) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close-window TITLE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "close-window: no display\n");
    return 2;
  }
  // The search covers the root and three levels beneath it.
  Window window = find(display, DefaultRootWindow(display), argv[1], 3);
  if (!window) {
    std::fprintf(stderr, "close-window: no window titled %s\n", argv[1]);
    XCloseDisplay(display);
    return 1;
  }
  XEvent event;
  // Zeroing the event leaves every field not set below at zero.
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  // A WM_PROTOCOLS client message whose first datum is the WM_DELETE_WINDOW atom is the standard
  // close request; format 32 because the data are atoms held in longs.
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  // XSync makes sure the event has gone out before the display is closed and the program exits.
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
