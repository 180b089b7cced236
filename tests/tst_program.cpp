// The real program, started as a user would: the single-instance guard across processes, and
// the end the user gives it by closing its window.

#include "testsupport.h"
#include "windowcloser.h"

#include <QDeadlineTimer>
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

// As on a Wayland desktop with XWayland: both displays named, the X one being the server's. The
// Wayland socket is made up; Qt gives up on it and falls back to X by itself, so only which
// platform plugin it tries first tells whether the program asked for X11.
QProcessEnvironment waylandDesktopEnvironment(const RuntimeDirectory &runtime,
                                              const XServer &server)
{
    QProcessEnvironment environment = programEnvironment(runtime);
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Qt reads these when it picks a platform itself.
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    environment.remove(QStringLiteral("XDG_SESSION_DESKTOP"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-kelvra-test"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
    return environment;
}

// Kills the program, should a check end the test while it still runs.
auto killedAtTheEnd(QProcess &program)
{
    return qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    });
}

// The platform plugins Qt tried in a program started with its "qt.qpa.plugin" logging on, in
// order, up to the one it loaded; waits up to timeoutMs for that one.
QStringList pluginsTried(QProcess &program, int timeoutMs)
{
    const QByteArray attempt = "Attempting to load Qt platform plugin \"";
    const QByteArray loaded = "Successfully loaded Qt platform plugin \"";
    const QDeadlineTimer deadline(timeoutMs);
    QStringList tried;
    program.setReadChannel(QProcess::StandardError);
    for (;;) {
        while (program.canReadLine()) {
            const QByteArray line = program.readLine();
            if (line.contains(loaded))
                return tried;
            const qsizetype at = line.indexOf(attempt);
            if (at >= 0) {
                const qsizetype start = at + attempt.size();
                tried << QString::fromLatin1(line.mid(start, line.indexOf('"', start) - start));
            }
        }
        if (deadline.hasExpired() || !program.waitForReadyRead(int(deadline.remainingTime())))
            return tried << QStringLiteral("(none loaded)");
    }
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
    void windowSystemOnAWaylandDesktop_data();
    void windowSystemOnAWaylandDesktop();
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
    // The window is met on the X display.
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startProgram(program, directory.path(), waylandDesktopEnvironment(runtime, server));
    QVERIFY(program.waitForStarted(5000));
    const auto stop = killedAtTheEnd(program);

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

void tst_Program::windowSystemOnAWaylandDesktop_data()
{
    QTest::addColumn<QString>("qtPlatform"); // null: unset
    QTest::addColumn<QString>("tried"); // in order, joined by ';'

    // X11 first, so that Wayland is never tried while an X display is at hand.
    QTest::newRow("nothing chosen") << QString() << QStringLiteral("xcb");
    QTest::newRow("chosen by the user")
        << QStringLiteral("offscreen") << QStringLiteral("offscreen");
}

// Always on top and the window's place work on X11 only, so on a Wayland desktop with XWayland
// the program is an X11 client unless the user chose otherwise.
void tst_Program::windowSystemOnAWaylandDesktop()
{
    QFETCH(QString, qtPlatform);
    QFETCH(QString, tried);

    XServer server;
    QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
    QTemporaryDir directory;
    RuntimeDirectory runtime;
    QProcessEnvironment environment = waylandDesktopEnvironment(runtime, server);
    if (!qtPlatform.isNull())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), qtPlatform);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.plugin=true"));
    environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{message}"));
    QProcess program;
    startProgram(program, directory.path(), environment);
    QVERIFY(program.waitForStarted(5000));
    const auto stop = killedAtTheEnd(program);

    QCOMPARE(pluginsTried(program, 20000).join(u';'), tried);
    QVERIFY(endsWhenAsked(program));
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
