// The real program, started as a user would: the single-instance guard across processes.

#include "testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Running for a while after start means it got past the guard and into its event loop.
bool keepsRunning(QProcess &process)
{
    return process.waitForStarted(5000) && !process.waitForFinished(1500)
        && process.state() == QProcess::Running;
}

} // namespace

class tst_Program : public QObject
{
    Q_OBJECT

private slots:
    void secondInstanceEndsAtOnce();
    void startsAgainAfterTheFirstWasKilled();
};

void tst_Program::secondInstanceEndsAtOnce()
{
    QTemporaryDir directory;
    RuntimeDirectory runtime;
    QProcess first;
    startProgram(first, directory.path(), runtime);
    QVERIFY(keepsRunning(first));

    QProcess second;
    startProgram(second, directory.path(), runtime);
    QVERIFY(second.waitForFinished(5000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    // The first goes on undisturbed.
    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    QVERIFY(first.waitForFinished(5000));
}

void tst_Program::startsAgainAfterTheFirstWasKilled()
{
    QTemporaryDir directory;
    RuntimeDirectory runtime;
    QProcess first;
    startProgram(first, directory.path(), runtime);
    QVERIFY(keepsRunning(first));
    first.kill();
    QVERIFY(first.waitForFinished(5000));
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);

    QProcess again;
    startProgram(again, directory.path(), runtime);
    QVERIFY(keepsRunning(again));
    again.terminate();
    QVERIFY(again.waitForFinished(5000));
}

QTEST_GUILESS_MAIN(tst_Program)
#include "tst_program.moc"
