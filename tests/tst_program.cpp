// The real program, started as a user would: the single-instance guard across processes, and
// the end the user gives it by closing its window.

#include "testsupport.h"
#include "windowcloser.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// A private X server (Xvfb) on a display number it picks itself, stopped when this goes.
class XServer
{
public:
    XServer()
    {
        // The server writes its display number to the descriptor given, here its standard output.
        m_process.start(QStringLiteral("Xvfb"),
                        { QStringLiteral("-displayfd"), QStringLiteral("1"),
                          QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp") });
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(10000)) {
            const QByteArray number = m_process.readLine().trimmed();
            if (!number.isEmpty())
                m_display = ':' + number;
        }
    }
    ~XServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    // Empty when the server did not start.
    QByteArray display() const { return m_display; }

private:
    QProcess m_process;
    QByteArray m_display;
};

// Starts the program, headless, in the directory with the runtime directory. Running for a while
// after start means it got past the guard and into its event loop.
bool startsAndKeepsRunning(QProcess &process, const QTemporaryDir &directory,
                           const RuntimeDirectory &runtime)
{
    startProgram(process, directory.path(), programEnvironment(runtime));
    return process.waitForStarted(5000) && !process.waitForFinished(1500)
        && process.state() == QProcess::Running;
}

// Ends a running program as the end of a session does.
bool endsWhenAsked(QProcess &process)
{
    process.terminate();
    return process.waitForFinished(5000);
}

} // namespace

class tst_Program : public QObject
{
    Q_OBJECT

private slots:
    void secondInstanceEndsAtOnce();
    void startsAgainAfterTheFirstWasKilled();
    void closingTheWindowEndsIt();
    void fileSizeLimitDoesNotEndIt();
};

void tst_Program::secondInstanceEndsAtOnce()
{
    QTemporaryDir directory;
    RuntimeDirectory runtime;
    QProcess first;
    QVERIFY(startsAndKeepsRunning(first, directory, runtime));

    QProcess second;
    startProgram(second, directory.path(), programEnvironment(runtime));
    QVERIFY(second.waitForFinished(5000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    // The first goes on undisturbed.
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(endsWhenAsked(first));
}

void tst_Program::startsAgainAfterTheFirstWasKilled()
{
    QTemporaryDir directory;
    RuntimeDirectory runtime;
    QProcess first;
    QVERIFY(startsAndKeepsRunning(first, directory, runtime));
    first.kill();
    QVERIFY(first.waitForFinished(5000));
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);

    QProcess again;
    QVERIFY(startsAndKeepsRunning(again, directory, runtime));
    QVERIFY(endsWhenAsked(again));
}

// Closing the main window ends the event loop; the program then cleans up and exits with 0. A
// crash or an abort on the way out would end it by a signal instead.
void tst_Program::closingTheWindowEndsIt()
{
    XServer server;
    QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
    QTemporaryDir directory;
    RuntimeDirectory runtime;
    // As on a Wayland desktop with XWayland: no platform chosen, and both displays named. The
    // program runs on the X display, where the window is met.
    QProcessEnvironment environment = programEnvironment(runtime);
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-kelvra-test"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startProgram(program, directory.path(), environment);
    QVERIFY(program.waitForStarted(5000));
    const auto stop = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    });

    // The window is shown once the first values are in.
    const QString problem = closeWindow(server.display(), "Kelvra", 20000);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    // Its guard went with it: the program starts again.
    QProcess again;
    QVERIFY(startsAndKeepsRunning(again, directory, runtime));
    QVERIFY(endsWhenAsked(again));
}

// A save past the file size limit fails and is reported, as on a full disk: the signal that would
// end the program instead is ignored from its start.
void tst_Program::fileSizeLimitDoesNotEndIt()
{
    QTemporaryDir directory;
    RuntimeDirectory runtime;
    QProcess program;
    QVERIFY(startsAndKeepsRunning(program, directory, runtime));
    bool read = false;
    const quint64 ignored
        = statusFields(QStringLiteral("/proc/%1/status").arg(program.processId()), "SigIgn")
              .value(0)
              .toULongLong(&read, 16);
    QVERIFY(endsWhenAsked(program));
    QVERIFY(read);
    QVERIFY(ignored & (quint64(1) << (SIGXFSZ - 1)));
}

QTEST_GUILESS_MAIN(tst_Program)
#include "tst_program.moc"
