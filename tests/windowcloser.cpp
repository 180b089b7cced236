// Kept apart from the tests' own sources: Xlib's macros (None, Bool, KeyPress...) clash with Qt.

#include "windowcloser.h"

#include <QDeadlineTimer>
#include <QThread>

#include <X11/Xlib.h>

namespace {

// A viewable child of the root window with that name; 0 when there is none (yet).
Window findWindow(Display *display, const QByteArray &name)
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
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &windowName) && windowName) {
            if (name == windowName && XGetWindowAttributes(display, children[i], &attributes)
                && attributes.map_state == IsViewable) {
                found = children[i];
            }
            XFree(windowName);
        }
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace

QString closeWindow(const QByteArray &displayName, const QByteArray &name, int timeoutMs)
{
    Display *display = XOpenDisplay(displayName.constData());
    if (!display)
        return QStringLiteral("cannot open display ") + QString::fromLocal8Bit(displayName);
    const QDeadlineTimer deadline(timeoutMs);
    Window window = 0;
    while (!(window = findWindow(display, name)) && !deadline.hasExpired())
        QThread::msleep(20);
    if (!window) {
        XCloseDisplay(display);
        return QStringLiteral("no window \"%1\" was shown").arg(QString::fromLocal8Bit(name));
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return sent ? QString() : QStringLiteral("the message was not sent");
}
