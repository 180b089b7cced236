// Faults the program has to live through: a processor affinity that leaves processors out, many
// instances started at once, settings that cannot be saved, or only in place, and a settings file
// that cannot be read. Some cases start the real program; permission bits do not bind root, so as
// root those run the program, or this test itself, as the unprivileged user "nobody".

#include "appengine.h"
#include "clockengine.h"
#include "dialogdriver.h"
#include "nodewidget.h"
#include "platform/platform.h"
#include "processorline.h"
#include "scratchdirectory.h"
#include "testsupport.h"
#include "unprivileged.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray Stored = "1000\n0\n1\n"; // a settings file that differs from the start values

QString processorList(quint32 mask)
{
    QStringList numbers;
    for (int p = 0; p < platform::MaxProcessors; ++p) {
        if (mask & (1u << p))
            numbers << QString::number(p);
    }
    return numbers.join(QLatin1Char(','));
}

quint32 currentAffinity()
{
    quint32 process = 0;
    quint32 system = 0;
    return platform::processAffinityMask(&process, &system) ? process : 0;
}

// Limits every thread of this process to the processors of the mask.
bool setOwnAffinity(quint32 mask)
{
    QProcess taskset;
    taskset.start(QStringLiteral("taskset"),
                  { QStringLiteral("-a"), QStringLiteral("-p"), QStringLiteral("-c"),
                    processorList(mask), QString::number(QCoreApplication::applicationPid()) });
    return taskset.waitForFinished(10000) && taskset.exitStatus() == QProcess::NormalExit
        && taskset.exitCode() == 0;
}

// Masks that leave part of the processors this process may use out, named by what they keep.
void addAffinityRows()
{
    QTest::addColumn<quint32>("mask");
    const quint32 allowed = currentAffinity();
    QList<quint32> bits;
    for (int p = 0; p < platform::processorCount(); ++p) {
        if (allowed & (1u << p))
            bits << (1u << p);
    }
    if (bits.size() < 2) {
        QTest::newRow("one processor") << quint32(0);
        return;
    }
    quint32 everyOther = 0;
    for (qsizetype i = 0; i < bits.size(); i += 2)
        everyOther |= bits.at(i);
    const QList<std::pair<const char *, quint32>> rows = {
        { "first only", bits.first() },
        { "last only", bits.last() },
        { "every other", everyOther },
        { "all but the first", allowed & ~bits.first() },
    };
    QList<quint32> seen;
    for (const auto &[name, mask] : rows) {
        if (seen.contains(mask))
            continue;
        seen << mask;
        QTest::addRow("%s (%s)", name, qPrintable(processorList(mask))) << mask;
    }
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(content), content.size());
}

// What is at the path: a regular file's content, or what kind of thing it is. A device is never
// read, since /dev/full has no end.
QByteArray pathState(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return "(link to " + info.symLinkTarget().toUtf8() + ')';
    if (!info.exists())
        return "(none)";
    if (info.isDir())
        return "(directory)";
    // Opening a pipe would wait for its other end.
    if (!info.isFile())
        return "(not a regular file)";
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// How a settings file or its directory is spoilt.
enum class Fault {
    ReadOnlyFile,
    ReadOnlyDirectory,
    ReadOnlyDirectoryWritableFile, // no new file can be made beside config.dat
    FullDevice, // config.dat is a link to /dev/full: every write fails, for root too
    NoFilesDirectory, // the current directory is /proc, where no one can create a file
    NoFileMayGrow, // a file size limit of 0: every write fails, for root too
    InPlaceNoFileMayGrow, // ReadOnlyDirectoryWritableFile and NoFileMayGrow: a save in place fails
    NamedPipe, // config.dat is a named pipe that no one else opens
    UnreadableFile,
    DirectoryFile, // config.dat is a directory
};

// Permission bits decide these faults, so root cannot see them.
bool needsPermissions(Fault fault)
{
    return fault == Fault::ReadOnlyFile || fault == Fault::ReadOnlyDirectory
        || fault == Fault::ReadOnlyDirectoryWritableFile || fault == Fault::InPlaceNoFileMayGrow
        || fault == Fault::UnreadableFile;
}

// The file size limit from before a NoFileMayGrow fault.
std::optional<rlimit> s_fileSize;

// Every write that would make a file larger fails, as it does in the program: with EFBIG instead
// of a signal that ends the process.
void forbidFileGrowth()
{
    platform::failWritesPastFileSizeLimit();
    rlimit limit;
    QVERIFY(getrlimit(RLIMIT_FSIZE, &limit) == 0);
    s_fileSize = limit;
    limit.rlim_cur = 0;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
}

void allowFileGrowth()
{
    if (!s_fileSize)
        return;
    setrlimit(RLIMIT_FSIZE, &*s_fileSize);
    s_fileSize.reset();
}

// Spoils the directory as the fault says, config.dat holding 'content' where it is a file.
void applyFault(Fault fault, const QString &directory, const QByteArray &content)
{
    const QString config = directory + QStringLiteral("/config.dat");
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions enterable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    switch (fault) {
    case Fault::ReadOnlyFile:
        writeFile(config, content);
        QVERIFY(QFile::setPermissions(config, readable));
        break;
    case Fault::ReadOnlyDirectory:
        writeFile(config, content);
        QVERIFY(QFile::setPermissions(config, readable));
        QVERIFY(QFile::setPermissions(directory, readable | enterable));
        break;
    case Fault::ReadOnlyDirectoryWritableFile:
    case Fault::InPlaceNoFileMayGrow:
        writeFile(config, content);
        QVERIFY(QFile::setPermissions(config, readable | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(directory, readable | enterable));
        if (fault == Fault::InPlaceNoFileMayGrow)
            forbidFileGrowth();
        break;
    case Fault::FullDevice:
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), config));
        break;
    case Fault::NoFilesDirectory:
        break;
    case Fault::NoFileMayGrow:
        writeFile(config, content);
        forbidFileGrowth();
        break;
    case Fault::UnreadableFile:
        writeFile(config, content);
        QVERIFY(QFile::setPermissions(config, {}));
        break;
    case Fault::DirectoryFile:
        QVERIFY(QDir(directory).mkdir(QStringLiteral("config.dat")));
        break;
    case Fault::NamedPipe:
        QVERIFY(mkfifo(QFile::encodeName(config).constData(), 0600) == 0);
        break;
    }
    // Others (the unprivileged user) may enter the directory; only the fault keeps them out.
    if (fault != Fault::ReadOnlyDirectory && fault != Fault::ReadOnlyDirectoryWritableFile
        && fault != Fault::InPlaceNoFileMayGrow)
        QVERIFY(QFile::setPermissions(directory,
                                      QFile::ReadOwner | QFile::WriteOwner | readable | enterable));
}

// Gives the owner its rights back, so that the temporary directory can be removed.
void undoFault(const QString &directory)
{
    allowFileGrowth();
    const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile::setPermissions(directory, all);
    const QString config = directory + QStringLiteral("/config.dat");
    if (!QFileInfo(config).isSymLink())
        QFile::setPermissions(config, all);
}

void addFaultRow(const char *name, Fault fault)
{
    QTest::newRow(name) << int(fault);
}

// What a start with settings that cannot be read says, in one line that names the file.
QRegularExpression readFailed()
{
    return QRegularExpression(
        QStringLiteral("^Could not read the settings from /\\S*config\\.dat: \\S.*$"));
}

// The other end of a named pipe, tried every few milliseconds without waiting: it sees whether
// anyone else held the pipe open, as a reader or a writer, and lets that one go on, so that a
// test of something that waits at the pipe fails instead of hanging.
class PipeWatcher
{
public:
    explicit PipeWatcher(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        // A writer let go on finds no reader left.
        std::signal(SIGPIPE, SIG_IGN);
        m_thread = std::thread([this] {
            while (!m_stop) {
                watchOnce();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~PipeWatcher()
    {
        m_stop = true;
        m_thread.join();
    }
    bool sawPeer() const { return m_sawPeer; }

private:
    void watchOnce()
    {
        // Opening the writing end succeeds only where a reader has the pipe open.
        int end = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (end >= 0) {
            m_sawPeer = true;
            ::close(end);
        }
        // The reading end finds data or, with none yet, "try again" where a writer has it open;
        // the end of the file where none has.
        end = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (end >= 0) {
            char buffer[64];
            const ssize_t got = ::read(end, buffer, sizeof buffer);
            if (got > 0 || (got < 0 && errno == EAGAIN))
                m_sawPeer = true;
            ::close(end);
        }
    }

    QByteArray m_path;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_sawPeer { false };
    std::thread m_thread;
};

// The watcher of config.dat where the fault made it a named pipe; none otherwise.
std::unique_ptr<PipeWatcher> watchedPipe(Fault fault)
{
    if (fault != Fault::NamedPipe)
        return nullptr;
    return std::make_unique<PipeWatcher>(QStringLiteral("config.dat"));
}

// The first number of a "Name: value" line of a status file in /proc; -1 when there is none.
qint64 statusValue(const QString &path, const QByteArray &name)
{
    bool ok = false;
    const qint64 value = statusFields(path, name).value(0).toLongLong(&ok);
    return ok ? value : -1;
}

// How often the main thread went to sleep of its own accord. Between ticks it sleeps in its event
// loop, so the count keeps growing while the loop turns, and stands still when it hangs or spins.
qint64 mainThreadSleeps(qint64 pid)
{
    return statusValue(QStringLiteral("/proc/%1/task/%1/status").arg(pid),
                       "voluntary_ctxt_switches");
}

// Empty when the program got past its start-up and its event loop keeps turning: it still runs
// after a while, and in the next second its main thread slept at least twice (a tick is due every
// 500 ms at the longest period, and each wakes the loop); otherwise what went wrong.
QString notTurning(QProcess &process)
{
    if (!process.waitForStarted(5000))
        return QStringLiteral("did not start: ") + process.errorString();
    auto ended = [&process] {
        return QStringLiteral("ended with code %1: %2")
            .arg(process.exitCode())
            .arg(QString::fromLocal8Bit(process.readAllStandardError()));
    };
    if (process.waitForFinished(1000))
        return ended();
    const qint64 before = mainThreadSleeps(process.processId());
    if (process.waitForFinished(1000))
        return ended();
    const qint64 after = mainThreadSleeps(process.processId());
    if (before < 0 || after - before < 2)
        return QStringLiteral("its main thread slept %1 times in a second: it hangs")
            .arg(after - before);
    return {};
}

void stop(QProcess &process)
{
    process.kill();
    process.waitForFinished(5000);
}

} // namespace

class tst_Faults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void limitedAffinityShowsZeroOutsideIt_data();
    void limitedAffinityShowsZeroOutsideIt();
    void limitedAffinityProgramKeepsRunning_data();
    void limitedAffinityProgramKeepsRunning();
    void simultaneousStartsLeaveOne();
    void choiceKeptWhenItCannotBeSaved_data();
    void choiceKeptWhenItCannotBeSaved();
    void savedInPlaceWhereNoFileCanBeMade();
    void startValuesWhenSettingsCannotBeRead_data();
    void startValuesWhenSettingsCannotBeRead();
    void programRunsWithUnusableSettings_data();
    void programRunsWithUnusableSettings();

private:
    // Spoils the settings as the case says. False when the case is done already: it failed, or
    // it needed permissions to matter and so ran again as "nobody".
    bool faultInPlace(Fault fault);

    std::optional<ScratchDirectory> m_dir;
};

void tst_Faults::init()
{
    // Every case gets a directory of its own, where config.dat is read and written.
    m_dir.emplace();
    QVERIFY(m_dir->enter());
}

void tst_Faults::cleanup()
{
    undoFault(m_dir->path());
    m_dir.reset();
}

bool tst_Faults::faultInPlace(Fault fault)
{
    if (needsPermissions(fault) && runsAsRoot()) {
        rerunUnprivileged(this);
        return false;
    }
    applyFault(fault, m_dir->path(), Stored);
    return !QTest::currentTestFailed();
}

void tst_Faults::limitedAffinityShowsZeroOutsideIt_data()
{
    addAffinityRows();
}

void tst_Faults::limitedAffinityShowsZeroOutsideIt()
{
    QFETCH(quint32, mask);
    if (mask == 0)
        QSKIP("This process may run on one processor only: there is no part to leave out.");

    const quint32 original = currentAffinity();
    QVERIFY(setOwnAffinity(mask));
    const auto restore = qScopeGuard([original] { setOwnAffinity(original); });
    QCOMPARE(currentAffinity(), mask);

    AppEngine window;
    QVERIFY(window.init());
    const ClockEngine *engine = window.engine();
    QCOMPARE(engine->processorCount(), platform::processorCount());

    int inside = 0;
    int outside = 0;
    for (int p = 0; p < engine->processorCount(); ++p) {
        QLabel *line = lineOf(window, p);
        // Where the box has no line for it, the processor is not shown at all.
        if (!line)
            continue;
        const bool allowed = mask & (1u << p);
        QVERIFY2(measuredLine(*engine, p, allowed).match(line->text()).hasMatch(),
                 qPrintable(QStringLiteral("processor %1: %2").arg(p).arg(line->text())));
        ++(allowed ? inside : outside);
    }
    QVERIFY(inside > 0);
    QVERIFY(outside > 0);
    QVERIFY(window.timer()->isActive());
}

void tst_Faults::limitedAffinityProgramKeepsRunning_data()
{
    addAffinityRows();
}

void tst_Faults::limitedAffinityProgramKeepsRunning()
{
    QFETCH(quint32, mask);
    if (mask == 0)
        QSKIP("This process may run on one processor only: there is no part to leave out.");

    RuntimeDirectory runtime;
    QProcess program;
    startProgram(program, m_dir->path(), programEnvironment(runtime),
                 { QStringLiteral("taskset"), QStringLiteral("-c"), processorList(mask) });
    const QString problem = notTurning(program);
    stop(program);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void tst_Faults::simultaneousStartsLeaveOne()
{
    constexpr int Instances = 20;
    // Long enough for a loaded machine to start twenty processes; the time taken is printed.
    constexpr int Bound = 10000;

    RuntimeDirectory runtime;
    std::vector<std::unique_ptr<QProcess>> instances;
    QList<qint64> endedAt(Instances, -1);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Instances; ++i) {
        instances.push_back(std::make_unique<QProcess>());
        QProcess *instance = instances.back().get();
        connect(instance, &QProcess::finished, instance,
                [&endedAt, &clock, i] { endedAt[i] = clock.elapsed(); });
        startProgram(*instance, m_dir->path(), programEnvironment(runtime));
    }
    const qint64 allStarted = clock.elapsed();
    const auto stopAll = qScopeGuard([&instances] {
        for (auto &instance : instances)
            stop(*instance);
    });

    auto endedCount = [&endedAt] {
        return int(std::count_if(endedAt.begin(), endedAt.end(), [](qint64 t) { return t >= 0; }));
    };
    QTRY_VERIFY_WITH_TIMEOUT(endedCount() >= Instances - 1, Bound);
    const qint64 lastEnd = *std::max_element(endedAt.begin(), endedAt.end());
    qInfo("%d instances started within %lld ms; %d of them ended, the last %lld ms after the "
          "first start",
          Instances, allStarted, endedCount(), lastEnd);

    // The one left goes on running.
    QTest::qWait(1500);
    QCOMPARE(endedCount(), Instances - 1);
    for (int i = 0; i < Instances; ++i) {
        const QProcess &instance = *instances.at(std::size_t(i));
        if (endedAt.at(i) < 0) {
            QCOMPARE(instance.state(), QProcess::Running);
            continue;
        }
        QCOMPARE(instance.exitStatus(), QProcess::NormalExit);
        QCOMPARE(instance.exitCode(), 0);
    }
}

void tst_Faults::choiceKeptWhenItCannotBeSaved_data()
{
    QTest::addColumn<int>("fault");
    addFaultRow("config.dat read-only", Fault::ReadOnlyFile);
    addFaultRow("directory read-only", Fault::ReadOnlyDirectory);
    addFaultRow("config.dat on a full device", Fault::FullDevice);
    addFaultRow("directory that takes no files", Fault::NoFilesDirectory);
    addFaultRow("no file may grow", Fault::NoFileMayGrow);
    addFaultRow("saved in place, no file may grow", Fault::InPlaceNoFileMayGrow);
    addFaultRow("config.dat a named pipe", Fault::NamedPipe);
}

void tst_Faults::choiceKeptWhenItCannotBeSaved()
{
    QFETCH(int, fault);
    if (!faultInPlace(Fault(fault)))
        return;
    if (Fault(fault) == Fault::NoFilesDirectory)
        QVERIFY(QDir::setCurrent(QStringLiteral("/proc")));
    const QByteArray before = pathState(QStringLiteral("config.dat"));
    const std::unique_ptr<PipeWatcher> pipe = watchedPipe(Fault(fault));
    if (pipe)
        QTest::ignoreMessage(QtWarningMsg, readFailed());
    // Each failed save says so in one line, naming the file: once for OK, once for the call below.
    const QRegularExpression saveFailed(
        QStringLiteral("^Could not save the settings to /\\S*config\\.dat: \\S.*$"));
    QTest::ignoreMessage(QtWarningMsg, saveFailed);
    QTest::ignoreMessage(QtWarningMsg, saveFailed);

    AppEngine window;
    QVERIFY(window.init());
    whenDialogOpens([](QWidget *dialog) {
        click(dialog, "sp_100");
        if (!dialog->findChild<QAbstractButton *>(QStringLiteral("m_always_on_top_checkbox"))
                 ->isChecked())
            click(dialog, "m_always_on_top_checkbox");
        click(dialog, "m_OK");
    });
    QTest::mousePress(&window, Qt::LeftButton);
    QVERIFY(!QApplication::activeModalWidget());

    // The save really failed, and left the file as it was; it waited for no one.
    QVERIFY(!window.saveConfig());
    QCOMPARE(pathState(QStringLiteral("config.dat")), before);
    if (pipe)
        QVERIFY(!pipe->sawPeer());

    // The choice is in force all the same.
    QCOMPARE(window.samplePeriod(), 100);
    QVERIFY(window.timer()->isActive());
    QCOMPARE(window.timer()->interval(), 100);
    QCOMPARE(window.alwaysOnTop(), true);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());

    // And the refresh goes on: the next tick writes the lines again.
    for (NodeWidget *box : window.nodes()) {
        for (QLabel *label : box->findChildren<QLabel *>(QStringLiteral("m_frequency")))
            label->clear();
    }
    QLabel *first = lineOf(window, 0);
    QVERIFY(first);
    QTRY_VERIFY_WITH_TIMEOUT(!first->text().isEmpty(), 5000);
}

// A directory that takes no new file, with a config.dat that may be written: the save goes into
// that file.
void tst_Faults::savedInPlaceWhereNoFileCanBeMade()
{
    if (!faultInPlace(Fault::ReadOnlyDirectoryWritableFile))
        return;
    AppEngine window;
    QVERIFY(window.init());
    QCOMPARE(window.samplePeriod(), 1000);
    whenDialogOpens([](QWidget *dialog) {
        click(dialog, "sp_100");
        click(dialog, "m_OK");
    });
    QTest::mousePress(&window, Qt::LeftButton);
    QCOMPARE(pathState(QStringLiteral("config.dat")), QByteArray("100\n0\n1\n"));
    QVERIFY(window.saveConfig());
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList { QStringLiteral("config.dat") });
}

void tst_Faults::startValuesWhenSettingsCannotBeRead_data()
{
    QTest::addColumn<int>("fault");
    addFaultRow("config.dat unreadable", Fault::UnreadableFile);
    addFaultRow("config.dat a directory", Fault::DirectoryFile);
    addFaultRow("config.dat a named pipe", Fault::NamedPipe);
}

void tst_Faults::startValuesWhenSettingsCannotBeRead()
{
    QFETCH(int, fault);
    if (!faultInPlace(Fault(fault)))
        return;
    const std::unique_ptr<PipeWatcher> pipe = watchedPipe(Fault(fault));
    // Once at the start, once for the call below.
    QTest::ignoreMessage(QtWarningMsg, readFailed());
    QTest::ignoreMessage(QtWarningMsg, readFailed());

    AppEngine window;
    QVERIFY(window.init());
    // The file really could not be read, and nothing waited for a pipe's other end.
    QVERIFY(!window.loadConfig());
    if (pipe)
        QVERIFY(!pipe->sawPeer());
    QCOMPARE(window.samplePeriod(), 500);
    QVERIFY(window.timer()->isActive());
    QCOMPARE(window.timer()->interval(), 500);
    QCOMPARE(window.fsbSpeed(), 0);
    QCOMPARE(window.alwaysOnTop(), false);
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Always-on-top applied re-creates and shows the window; the start values never do.
    QVERIFY(!window.isVisible());
}

void tst_Faults::programRunsWithUnusableSettings_data()
{
    QTest::addColumn<int>("fault");
    addFaultRow("config.dat read-only", Fault::ReadOnlyFile);
    addFaultRow("directory read-only", Fault::ReadOnlyDirectory);
    addFaultRow("config.dat on a full device", Fault::FullDevice);
    addFaultRow("config.dat unreadable", Fault::UnreadableFile);
    addFaultRow("config.dat a directory", Fault::DirectoryFile);
    addFaultRow("config.dat a named pipe", Fault::NamedPipe);
}

void tst_Faults::programRunsWithUnusableSettings()
{
    QFETCH(int, fault);
    applyFault(Fault(fault), m_dir->path(), Stored);
    if (QTest::currentTestFailed())
        return;
    const QByteArray before = pathState(QStringLiteral("config.dat"));

    const QStringList launcher = needsPermissions(Fault(fault)) ? unprivileged() : QStringList();
    RuntimeDirectory runtime;
    if (!launcher.isEmpty())
        QVERIFY(runtime.giveTo(Nobody));
    QProcess program;
    startProgram(program, m_dir->path(), programEnvironment(runtime), launcher);
    const QString problem = notTurning(program);
    // The fault is real only for a user that permission bits bind.
    const qint64 user
        = statusValue(QStringLiteral("/proc/%1/status").arg(program.processId()), "Uid");
    stop(program);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    if (!launcher.isEmpty())
        QCOMPARE(user, qint64(Nobody));
    QCOMPARE(pathState(QStringLiteral("config.dat")), before);
}

QTEST_MAIN(tst_Faults)
#include "tst_faults.moc"
