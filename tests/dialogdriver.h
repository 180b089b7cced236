#ifndef KELVRA_DIALOGDRIVER_H
#define KELVRA_DIALOGDRIVER_H

// Drives the options dialog as a user would, from inside its modal run.

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

// Runs 'act' on the options dialog as soon as the mouse press has opened it.
inline void whenDialogOpens(const std::function<void(QWidget *)> &act)
{
    QTimer::singleShot(0, [act] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog) {
            whenDialogOpens(act);
            return;
        }
        act(dialog);
    });
}

inline void click(QWidget *dialog, const char *name)
{
    auto *button = dialog->findChild<QAbstractButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    // Near the left edge: a check box spanning two columns reacts only to its box and text.
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(qMin(10, button->width() / 2), button->height() / 2));
}

#endif // KELVRA_DIALOGDRIVER_H
