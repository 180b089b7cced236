#include "appengine.h"
#include "constants.h"
#include "singleinstanceguard.h"

#include <QApplication>
#include <QMessageBox>

#include <new>

int main(int argc, char *argv[])
{
    // A settings file that cannot be saved is reported, whatever the reason.
    platform::failWritesPastFileSizeLimit();
    // Always on top and the window's place need X11, also on a Wayland desktop.
    platform::chooseWindowSystem();

    auto *guard = new (std::nothrow) SingleInstanceGuard(Kelvra::ProductName);
    // Another instance runs: end quietly. Without a guard at all the program still runs.
    if (guard && guard->anotherInstanceRuns()) {
        delete guard;
        return 0;
    }

    auto *app = new QApplication(argc, argv);
    int result = 0;
    QObject::connect(app, &QGuiApplication::lastWindowClosed, app, &QCoreApplication::quit);

    auto *window = new (std::nothrow) AppEngine;
    if (!window) {
        QMessageBox::critical(nullptr, QString(), QStringLiteral("Out of memory."));
        delete guard;
        delete app;
        return 0;
    }

    // Where the style does not exist the current one stays; that is fine.
    QApplication::setStyle(QStringLiteral("windowsxp"));
    window->resize(window->minimumSize());

    if (window->init()) {
        window->show();
        result = QApplication::exec();
    }

    delete guard;
    delete window;
    delete app;
    return result;
}
