#ifndef KELVRA_UNPRIVILEGED_H
#define KELVRA_UNPRIVILEGED_H

// Permission bits do not bind root: a test case that needs them to matter runs again as the
// unprivileged user "nobody" when the tests run as root.

#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

inline bool runsAsRoot()
{
    return effectiveUser() == 0;
}

// The launcher that runs a command as "nobody" when this process is root; none otherwise, since
// permission bits bind this user already.
inline QStringList unprivileged()
{
    if (!runsAsRoot())
        return {};
    return { QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(Nobody),
             QStringLiteral("--regid=%1").arg(Nobody), QStringLiteral("--clear-groups") };
}

// Runs the current case of the test object's program again as "nobody" and checks that it passed
// there.
inline void rerunUnprivileged(const QObject *test)
{
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString testCase = tag.isEmpty() ? function : function + QLatin1Char(':') + tag;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Root's own directories are closed to the other user.
    environment.insert(QStringLiteral("HOME"), QDir::tempPath());
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(QDir::rootPath());
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList command = unprivileged();
    child.start(command.first(),
                command.mid(1) << QCoreApplication::applicationFilePath() << testCase);
    const bool finished = child.waitForFinished(30000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (!finished)
        child.kill();
    QVERIFY2(finished, qPrintable(QStringLiteral("hangs as nobody:\n") + output));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QStringLiteral("fails as nobody:\n") + output));
    // The case must have run its checks there, not skipped them.
    const QString passed
        = QStringLiteral("PASS   : %1::%2(%3)")
              .arg(QString::fromLatin1(test->metaObject()->className()), function, tag);
    QVERIFY2(output.contains(passed), qPrintable(output));
}

#endif // KELVRA_UNPRIVILEGED_H
