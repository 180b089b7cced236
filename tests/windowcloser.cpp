// Kept apart from the tests' own sources: Xlib's macros (None, Bool, KeyPress...) clash with Qt.

#include "windowcloser.h"

#include <QDeadlineTimer>
#include <QThread>

// Xlib after Qt: its macros would break Qt's headers.
#include "xwindow.h"

QString closeWindow(const QByteArray &displayName, const QByteArray &name, int timeoutMs)
{
    Display *display = XOpenDisplay(displayName.constData());
    if (!display)
        return QStringLiteral("cannot open display ") + QString::fromLocal8Bit(displayName);
    const QDeadlineTimer deadline(timeoutMs);
    Window window = 0;
    XWindowAttributes attributes;
    // Polls every 20 ms until the named window is viewable or the deadline expires; a timeoutMs of
    // 100 allows about five tries.
    while (!(window = findViewableWindow(display, name.constData(), &attributes))
           && !deadline.hasExpired())
        QThread::msleep(20);
    if (!window) {
        XCloseDisplay(display);
        return QStringLiteral("no window \"%1\" was shown").arg(QString::fromLocal8Bit(name));
    }
    // Zero-initialised so that the client message's unused fields go out as zero.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes data.l hold the atom and time as longs, the layout WM_PROTOCOLS messages
    // use.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    // Flushes the request and waits for the server before the display is closed.
    XSync(display, False);
    XCloseDisplay(display);
    // An empty string only when XSendEvent reports success.
    return sent ? QString() : QStringLiteral("the message was not sent");
}
