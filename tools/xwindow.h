#ifndef KELVRA_XWINDOW_H
#define KELVRA_XWINDOW_H
// For the programs that look at the program's window on a private X server: the tests' window
// closer and the start benchmark. Plain Xlib: its macros (None, Bool, KeyPress...) clash with Qt.

#include <X11/Xlib.h>

#include <cstring>

// A viewable child of the root window with that name, its attributes in *attributes; 0 when there
// is none (yet). With no window manager on the server, top-level windows are the root's children.
inline Window findViewableWindow(Display *display, const char *name, XWindowAttributes *attributes)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char *windowName = nullptr;
        if (XFetchName(display, children[i], &windowName) && windowName) {
            if (std::strcmp(name, windowName) == 0
                && XGetWindowAttributes(display, children[i], attributes)
                && attributes->map_state == IsViewable) {
                found = children[i];
            }
            XFree(windowName);
        }
    }
    if (children)
        XFree(children);
    return found;
}

#endif // KELVRA_XWINDOW_H
