#ifndef KELVRA_WINDOWCLOSER_H
#define KELVRA_WINDOWCLOSER_H

#include <QByteArray>
#include <QString>

// Closes the top-level window of that name on the X display as a window manager does when the
// user presses its close button: it sends the window WM_DELETE_WINDOW. Waits up to timeoutMs for
// the window to be shown first. Returns what went wrong, empty when the message was sent.
QString closeWindow(const QByteArray &display, const QByteArray &name, int timeoutMs);

#endif // KELVRA_WINDOWCLOSER_H
