#include "platform/platform.h"
#include "testsupport.h"
#include "unprivileged.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>

using platform::Handle;

namespace {

// Long enough for a loaded machine; a wait that takes longer is stuck.
constexpr int WaitLimitMs = 10000;

struct HandleCloser
{
    void operator()(platform::HandleObject *handle) const { platform::closeHandle(handle); }
};
// Closes the handle also when a failed check leaves the test early.
using OwnedHandle = std::unique_ptr<platform::HandleObject, HandleCloser>;

quint32 lowestBit(quint32 mask)
{
    return mask & (~mask + 1);
}

quint32 processorsMask(int count)
{
    return count >= platform::MaxProcessors ? 0xFFFFFFFFu : (1u << count) - 1;
}

// What a worker routine saw: how often it ran and its pinnedProcessor().
struct Probe
{
    std::atomic<int> pinned { -2 };
    std::atomic<int> runs { 0 };
};

quint32 probeRoutine(void *parameter)
{
    auto *probe = static_cast<Probe *>(parameter);
    probe->pinned.store(platform::pinnedProcessor());
    probe->runs.fetch_add(1);
    return 0;
}

struct Job
{
    std::function<void()> body;
    std::atomic<bool> done { false };
};

quint32 jobRoutine(void *parameter)
{
    auto *job = static_cast<Job *>(parameter);
    job->body();
    job->done.store(true);
    return 0;
}

// Runs the body on a worker of this layer, pinned to the mask unless it is 0, and waits for it.
// Returns what went wrong, empty when the body ran to its end.
QByteArray runOnWorker(quint32 mask, std::function<void()> body)
{
    auto job = std::make_unique<Job>();
    job->body = std::move(body);
    Handle thread = platform::createSuspendedThread(jobRoutine, job.get());
    if (!thread)
        return "no thread was created";
    if (mask != 0 && !platform::setThreadAffinityMask(thread, mask)) {
        platform::closeHandle(thread);
        return "the affinity mask " + QByteArray::number(mask, 16) + " was refused";
    }
    if (!platform::resumeThread(thread)) {
        platform::closeHandle(thread);
        return "the thread was not resumed";
    }
    platform::closeHandle(thread);
    const QDeadlineTimer deadline(WaitLimitMs);
    while (!job->done.load()) {
        if (deadline.hasExpired()) {
            // The worker may still get to the job: leave it to it.
            static_cast<void>(job.release());
            return "the worker did not finish";
        }
        QThread::msleep(1);
    }
    return {};
}

// The processors the calling thread was seen on during a few milliseconds of work, with pauses
// that give the scheduler chances to move it.
struct ProcessorsSeen
{
    quint64 processors = 0;
    bool unknown = false;
};

ProcessorsSeen sampleProcessors()
{
    using Clock = std::chrono::steady_clock;
    ProcessorsSeen seen;
    for (int round = 0; round < 20; ++round) {
        const auto end = Clock::now() + std::chrono::microseconds(250);
        while (Clock::now() < end) {
            const int processor = platform::currentProcessor();
            if (processor >= 0 && processor < 64)
                seen.processors |= quint64(1) << processor;
            else
                seen.unknown = true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return seen;
}

// Waits for an event on a thread of its own, so that a wait that never ends fails the test
// instead of hanging it: at the end of its scope the event is set to let that thread go.
class Waiter
{
public:
    explicit Waiter(Handle event)
        : m_event(event)
        , m_thread([this] {
            platform::waitForEvent(m_event);
            m_returned.store(true);
        })
    { }
    ~Waiter()
    {
        if (!m_returned.load())
            platform::setEvent(m_event);
        m_thread.join();
    }
    bool returned() const { return m_returned.load(); }

private:
    Handle m_event;
    std::atomic<bool> m_returned { false };
    std::thread m_thread;
};

// A worker that closes its own thread handle, then sets the event its creator waits for.
struct Round
{
    Handle self = nullptr;
    Handle done = nullptr;
    std::atomic<int> *failures = nullptr;
};

quint32 closeOwnHandleThenSet(void *parameter)
{
    auto *round = static_cast<Round *>(parameter);
    // The round is gone once the waiter returns, so take everything out of it first.
    const Handle self = round->self;
    const Handle done = round->done;
    std::atomic<int> *failures = round->failures;
    if (!platform::closeHandle(self))
        failures->fetch_add(1);
    platform::setEvent(done);
    return 0;
}

// Fakes for the test seams: plain functions, as the seams take.
constexpr quint64 FakeCounter = 0x0123456789ABCDEFull;
constexpr quint32 FakeMilliseconds = 0xFFFFFFF0u;
std::atomic<int> s_cpuidProcessor { -2 };

quint64 fakeCounter()
{
    return FakeCounter;
}

quint32 fakeMilliseconds()
{
    return FakeMilliseconds;
}

bool fakeIdentificationBit()
{
    return false;
}

platform::CpuidRegisters fakeCpuid(int processor, quint32 leaf)
{
    s_cpuidProcessor.store(processor);
    platform::CpuidRegisters r;
    r.eax = leaf;
    r.ebx = 0xB0B0B0B0u;
    r.ecx = 0xC0C0C0C0u;
    r.edx = 0xD0D0D0D0u;
    return r;
}

// Unique to this run, so the tests never meet the program's own guard or another run's.
QByteArray guardName(const char *tag)
{
    return "KelvraTest-" + QByteArray::number(QCoreApplication::applicationPid()) + "-" + tag;
}

// The guard holder program, running as another process.
class Holder
{
public:
    explicit Holder(const QByteArray &name)
    {
        m_process.start(QStringLiteral(KELVRA_GUARDHOLDER), { QString::fromLatin1(name) });
    }
    ~Holder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(WaitLimitMs);
        }
    }
    // The error code the holder got for the guard, empty when it did not tell in time.
    QByteArray report()
    {
        const QDeadlineTimer deadline(WaitLimitMs);
        while (!m_process.canReadLine()) {
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                break;
        }
        return m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray();
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace

class tst_Platform : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void processorList_data();
    void processorList();

    void suspendedThread_data();
    void suspendedThread();
    void pinnedWorker_data();
    void pinnedWorker();
    void refusedAffinityMask_data();
    void refusedAffinityMask();

    void manualResetEvent();
    void handlesClosedWhileInUse();

    void millisecondClockFollowsRealTime();
    void waitUntilMillisecond();
    void counterAdvancesOnPinnedThread();
    void cpuidOnThisMachine();

    void sourcesForTesting();
    void simulatedMachineLargerThanReal();

    void guardInOneProcess();
    void guardSeenByAnotherProcess();
    void guardFreedWhenHolderIsKilled();
    void guardRefusesPaths_data();
    void guardRefusesPaths();
    void guardDirectory_data();
    void guardDirectory();

    void windowSystem_data();
    void windowSystem();

private:
    // The guards these tests take live here, and go with it.
    QTemporaryDir m_runtime;
};

namespace {

// Sets an environment variable for as long as this lives; a null value unsets it.
class EnvironmentVariable
{
public:
    EnvironmentVariable(const char *name, const QByteArray &value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        set(value);
    }
    ~EnvironmentVariable() { set(m_wasSet ? m_old : QByteArray()); }

private:
    void set(const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, value);
    }
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

} // namespace

void tst_Platform::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // The guard holder started by the tests inherits it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void tst_Platform::cleanup()
{
    // A failed check must not leave fakes behind for the next test.
    platform::setSourcesForTesting({});
}

void tst_Platform::processorList_data()
{
    QTest::addColumn<QByteArray>("list"); // the kernel's online list; null: there is none
    QTest::addColumn<int>("highest"); // -1: not a list
    QTest::addColumn<int>("count"); // 0: the C library's count of online processors

    QTest::newRow("one processor") << QByteArray("0\n") << 0 << 1;
    QTest::newRow("eight online of 64 possible") << QByteArray("0-7\n") << 7 << 8;
    QTest::newRow("ranges and singles") << QByteArray("0-3,5,7-8\n") << 8 << 9;
    QTest::newRow("out of order") << QByteArray("7-8,0-3,5\n") << 8 << 9;
    QTest::newRow("without the newline") << QByteArray("0-3") << 3 << 4;
    QTest::newRow("processor 0 offline") << QByteArray("1-5\n") << 5 << 6;
    QTest::newRow("exactly 32") << QByteArray("0-31\n") << 31 << 32;
    QTest::newRow("more than 32") << QByteArray("0-63\n") << 63 << 32;
    QTest::newRow("large machine") << QByteArray("0-8191\n") << 8191 << 32;
    QTest::newRow("empty") << QByteArray("") << -1 << 0;
    QTest::newRow("newline only") << QByteArray("\n") << -1 << 0;
    QTest::newRow("trailing comma") << QByteArray("0-3,\n") << -1 << 0;
    QTest::newRow("open range") << QByteArray("0-\n") << -1 << 0;
    QTest::newRow("range backwards") << QByteArray("3-1\n") << -1 << 0;
    QTest::newRow("blank inside") << QByteArray("0-3, 5\n") << -1 << 0;
    QTest::newRow("two newlines") << QByteArray("0-3\n\n") << -1 << 0;
    QTest::newRow("sign") << QByteArray("-1\n") << -1 << 0;
    QTest::newRow("words") << QByteArray("online\n") << -1 << 0;
    QTest::newRow("NUL inside") << QByteArray("0-3\0,9\n", 7) << -1 << 0;
    QTest::newRow("number too long") << QByteArray("0-123456789\n") << -1 << 0;
    QTest::newRow("no list") << QByteArray() << -1 << 0;
}

// The processors are counted from the kernel's online list; without a usable one, the C
// library's online count stands in.
void tst_Platform::processorList()
{
    QFETCH(QByteArray, list);
    QFETCH(int, highest);
    QFETCH(int, count);
    if (!list.isNull() && !list.contains('\0'))
        QCOMPARE(platform::highestInProcessorList(list.constData()), highest);
    if (count == 0)
        count = qBound(1, int(std::thread::hardware_concurrency()), platform::MaxProcessors);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QByteArray path = QFile::encodeName(directory.filePath(QStringLiteral("online")));
    if (!list.isNull()) {
        QFile file(QFile::decodeName(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(list), list.size());
    }
    platform::Sources fakes;
    fakes.onlineProcessorList = path.constData();
    platform::setSourcesForTesting(fakes);
    QCOMPARE(platform::processorCount(), count);
    quint32 process = 0;
    quint32 system = 0;
    QVERIFY(platform::processAffinityMask(&process, &system));
    QCOMPARE(system, processorsMask(count));
}

void tst_Platform::suspendedThread_data()
{
    QTest::addColumn<bool>("resume");
    QTest::newRow("resumed") << true;
    QTest::newRow("closed without resuming") << false;
}

void tst_Platform::suspendedThread()
{
    QFETCH(bool, resume);
    Probe probe;
    Handle thread = platform::createSuspendedThread(probeRoutine, &probe);
    QVERIFY(thread);
    QThread::msleep(100);
    QCOMPARE(probe.runs.load(), 0);

    if (resume) {
        QVERIFY(platform::resumeThread(thread));
        QTRY_COMPARE_WITH_TIMEOUT(probe.runs.load(), 1, WaitLimitMs);
        QVERIFY(!platform::resumeThread(thread));
        QVERIFY(platform::closeHandle(thread));
    } else {
        QVERIFY(platform::closeHandle(thread));
    }
    QThread::msleep(100);
    QCOMPARE(probe.runs.load(), resume ? 1 : 0);
}

void tst_Platform::pinnedWorker_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<int>("expectedPinned");

    const int count = platform::processorCount();
    QVERIFY(count >= 1 && count <= platform::MaxProcessors);
    quint32 process = 0;
    quint32 system = 0;
    QVERIFY(platform::processAffinityMask(&process, &system));
    QCOMPARE(system, processorsMask(count));
    QVERIFY(process != 0);
    QCOMPARE(process & ~system, 0u);

    for (int p = 0; p < count; ++p) {
        if (process & (1u << p))
            QTest::addRow("processor %d", p) << (1u << p) << p;
    }
    const quint32 first = lowestBit(process);
    const quint32 second = lowestBit(process & ~first);
    if (second != 0)
        QTest::newRow("two processors") << (first | second) << -1;
    QTest::newRow("not pinned") << 0u << -1;
}

void tst_Platform::pinnedWorker()
{
    QFETCH(quint32, mask);
    QFETCH(int, expectedPinned);
    quint32 allowed = mask;
    if (mask == 0) {
        quint32 system = 0;
        QVERIFY(platform::processAffinityMask(&allowed, &system));
    }

    ProcessorsSeen seen;
    int pinned = -2;
    const QByteArray failure = runOnWorker(mask, [&] {
        pinned = platform::pinnedProcessor();
        seen = sampleProcessors();
    });
    QVERIFY2(failure.isEmpty(), failure.constData());
    QCOMPARE(pinned, expectedPinned);
    QVERIFY(!seen.unknown);
    QVERIFY(seen.processors != 0);
    QVERIFY2((seen.processors & ~quint64(allowed)) == 0,
             qPrintable(QStringLiteral("ran on processors %1, allowed %2")
                            .arg(seen.processors, 0, 2)
                            .arg(allowed, 0, 2)));
    QCOMPARE(platform::pinnedProcessor(), -1);
}

void tst_Platform::refusedAffinityMask_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<bool>("resumeFirst");

    quint32 process = 0;
    quint32 system = 0;
    QVERIFY(platform::processAffinityMask(&process, &system));
    QTest::newRow("no processor") << 0u << false;
    if (system != 0xFFFFFFFFu)
        QTest::newRow("only processors the machine lacks") << ~system << false;
    QTest::newRow("thread already resumed") << lowestBit(process) << true;
}

void tst_Platform::refusedAffinityMask()
{
    QFETCH(quint32, mask);
    QFETCH(bool, resumeFirst);
    Probe probe;
    OwnedHandle thread(platform::createSuspendedThread(probeRoutine, &probe));
    QVERIFY(thread);
    if (resumeFirst) {
        QVERIFY(platform::resumeThread(thread.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe.runs.load(), 1, WaitLimitMs);
    }

    QVERIFY(!platform::setThreadAffinityMask(thread.get(), mask));

    if (!resumeFirst) {
        // The refused mask must not have been half applied: the thread still runs, unpinned.
        QVERIFY(platform::resumeThread(thread.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe.runs.load(), 1, WaitLimitMs);
        QCOMPARE(probe.pinned.load(), -1);
    }
}

void tst_Platform::manualResetEvent()
{
    OwnedHandle event(platform::createEvent());
    QVERIFY(event);

    {
        Waiter first(event.get());
        QThread::msleep(100);
        QVERIFY2(!first.returned(), "a new event is signalled");
        platform::setEvent(event.get());
        QTRY_VERIFY_WITH_TIMEOUT(first.returned(), WaitLimitMs);
    }
    {
        // Still set: later waits return without another set.
        Waiter second(event.get());
        QTRY_VERIFY_WITH_TIMEOUT(second.returned(), 1000);
        Waiter third(event.get());
        QTRY_VERIFY_WITH_TIMEOUT(third.returned(), 1000);
    }
    platform::resetEvent(event.get());
    {
        Waiter afterReset(event.get());
        QThread::msleep(100);
        QVERIFY2(!afterReset.returned(), "reset left the event signalled");
        platform::setEvent(event.get());
        QTRY_VERIFY_WITH_TIMEOUT(afterReset.returned(), WaitLimitMs);
    }
    QVERIFY(platform::closeHandle(event.release()));
}

void tst_Platform::handlesClosedWhileInUse()
{
    // The worker closes its own handle and sets the event as its last act; the waiter closes the
    // event as soon as its wait returns, possibly while setEvent is still inside the event.
    constexpr int Rounds = 300;
    struct State
    {
        std::atomic<int> failures { 0 };
        std::atomic<int> rounds { 0 };
        std::atomic<bool> finished { false };
    };
    auto state = std::make_shared<State>();
    std::thread loop([state] {
        for (int i = 0; i < Rounds; ++i) {
            Round round;
            round.failures = &state->failures;
            round.done = platform::createEvent();
            round.self = platform::createSuspendedThread(closeOwnHandleThenSet, &round);
            if (!round.done || !round.self || !platform::resumeThread(round.self)) {
                state->failures.fetch_add(1);
                platform::closeHandle(round.self);
                platform::closeHandle(round.done);
                break;
            }
            // Arrive at the wait at varying moments, some while the worker is inside setEvent.
            const auto arrival
                = std::chrono::steady_clock::now() + std::chrono::microseconds(i % 16 * 8);
            while (std::chrono::steady_clock::now() < arrival) { }
            platform::waitForEvent(round.done);
            platform::closeHandle(round.done);
            state->rounds.fetch_add(1);
        }
        state->finished.store(true);
    });

    const QDeadlineTimer deadline(WaitLimitMs);
    while (!state->finished.load() && !deadline.hasExpired())
        QThread::msleep(5);
    if (!state->finished.load()) {
        // The loop is stuck in a wait nobody will end; it only touches its shared state.
        loop.detach();
        QFAIL(qPrintable(QStringLiteral("stuck after %1 rounds").arg(state->rounds.load())));
    }
    loop.join();
    QCOMPARE(state->failures.load(), 0);
    QCOMPARE(state->rounds.load(), Rounds);
}

void tst_Platform::millisecondClockFollowsRealTime()
{
    // Each clock reading is bracketed by real-time readings, so a pause of this test (a loaded
    // machine) widens the band instead of failing the check.
    QElapsedTimer real;
    real.start();
    const qint64 beforeEarliest = real.nsecsElapsed();
    const quint32 before = platform::millisecondClock();
    const qint64 beforeLatest = real.nsecsElapsed();
    QThread::msleep(200);
    const qint64 afterEarliest = real.nsecsElapsed();
    const quint32 after = platform::millisecondClock();
    const qint64 afterLatest = real.nsecsElapsed();

    // Unsigned difference: right across the wrap at 2^32 as well.
    const qint64 advanced = qint64(quint32(after - before));
    const qint64 shortest = (afterEarliest - beforeLatest) / 1000000 - 20;
    const qint64 longest = (afterLatest - beforeEarliest) / 1000000 + 20;
    QVERIFY2(advanced >= shortest && advanced <= longest,
             qPrintable(QStringLiteral("clock advanced %1 ms, real time %2 to %3 ms")
                            .arg(advanced)
                            .arg(shortest + 20)
                            .arg(longest - 20)));
}

// The wait sleeps until the clock reads the millisecond asked for, using next to no processor
// time; a millisecond the clock has reached, however far back, ends it at once, and so does any
// while a fake clock stands in for the real one.
void tst_Platform::waitUntilMillisecond()
{
    // A real wait ends in the millisecond asked for or, on a loaded machine, somewhat after it;
    // late by half the wait, it is taken for one that sleeps too long. The deadline is absolute,
    // so a pause before the call does not move it.
    constexpr quint32 WaitMs = 200;
    const std::clock_t processorTime = std::clock();
    const quint32 target = platform::millisecondClock() + WaitMs;
    platform::waitUntilMillisecond(target);
    const quint32 woke = platform::millisecondClock();
    const double processorMs = double(std::clock() - processorTime) * 1000.0 / CLOCKS_PER_SEC;
    const auto late = qint32(woke - target);
    QVERIFY2(late >= 0, qPrintable(QStringLiteral("woke at %1, %2 ms early").arg(woke).arg(-late)));
    QVERIFY2(late < qint32(WaitMs / 2),
             qPrintable(QStringLiteral("woke at %1, %2 ms late").arg(woke).arg(late)));
    QVERIFY2(processorMs < 25,
             qPrintable(QStringLiteral("%1 ms of processor time").arg(processorMs)));

    // Values the clock has reached return at once, up to 2^31 ms behind it. The last leaves a
    // minute below that edge: a pause between reading the clock and the call puts the value
    // further behind, and past the edge it would lie 24 days ahead.
    QElapsedTimer timer;
    timer.start();
    const quint32 now = platform::millisecondClock();
    for (quint32 behind : { 0u, 1u, 1000u, 0x7FFFFFFFu - 60 * 1000 })
        platform::waitUntilMillisecond(now - behind);
    QVERIFY2(timer.elapsed() < WaitLimitMs, qPrintable(QString::number(timer.elapsed())));

    // Under a fake clock it never sleeps, not even for a value seconds ahead of the real clock:
    // a sleep would end no earlier than then, a pause of seconds before the call aside.
    constexpr quint32 AheadMs = 5000;
    timer.restart();
    const quint32 ahead = platform::millisecondClock() + AheadMs;
    platform::Sources fakes;
    fakes.milliseconds = fakeMilliseconds;
    platform::setSourcesForTesting(fakes);
    platform::waitUntilMillisecond(ahead);
    QVERIFY2(timer.elapsed() < AheadMs / 2, qPrintable(QString::number(timer.elapsed())));
}

void tst_Platform::counterAdvancesOnPinnedThread()
{
    quint32 process = 0;
    quint32 system = 0;
    QVERIFY(platform::processAffinityMask(&process, &system));

    bool monotonic = true;
    quint64 first = 0;
    quint64 last = 0;
    qint64 nanoseconds = 0;
    const QByteArray failure = runOnWorker(lowestBit(process), [&] {
        QElapsedTimer timer;
        timer.start();
        first = platform::readCounter();
        quint64 previous = first;
        while (timer.elapsed() < 50) {
            const quint64 now = platform::readCounter();
            if (now < previous)
                monotonic = false;
            previous = now;
        }
        last = previous;
        nanoseconds = timer.nsecsElapsed();
    });
    QVERIFY2(failure.isEmpty(), failure.constData());
    QVERIFY(monotonic);
    QVERIFY(last > first);
    // A count of the whole uptime has long outgrown 32 bits: the high half is read as well.
    QVERIFY(first > 0xFFFFFFFFull);
    // Far wider than any real counter rate: this only tells a counter from something else.
    const double mhz = double(last - first) * 1000.0 / double(nanoseconds);
    QVERIFY2(mhz > 10.0 && mhz < 100000.0, qPrintable(QStringLiteral("%1 MHz").arg(mhz)));
}

void tst_Platform::cpuidOnThisMachine()
{
    QVERIFY(platform::identificationBitToggles());

    const platform::CpuidRegisters leaf0 = platform::cpuid(0);
    QVERIFY2(leaf0.eax >= 1, "no signature leaf");
    const QByteArray vendor = vendorOf(leaf0);
    QCOMPARE(vendor.size(), 12);
    for (char c : vendor)
        QVERIFY2(c >= 0x20 && c < 0x7F, vendor.toHex().constData());
    QVERIFY(vendor.trimmed().size() > 0);
    // Every x86-64 processor has these: FPU, TSC, CX8, CMOV, MMX, FXSR, SSE and SSE2. They tell
    // that leaf 1 was asked and that its registers come back in their places.
    const quint32 baseline
        = 1u << 0 | 1u << 4 | 1u << 8 | 1u << 15 | 1u << 23 | 1u << 24 | 1u << 25 | 1u << 26;
    QCOMPARE(platform::cpuid(1).edx & baseline, baseline);
}

void tst_Platform::sourcesForTesting()
{
    const int realCount = platform::processorCount();
    quint32 realProcess = 0;
    quint32 realSystem = 0;
    QVERIFY(platform::processAffinityMask(&realProcess, &realSystem));
    const platform::CpuidRegisters realLeaf0 = platform::cpuid(0);
    const quint32 realMilliseconds = platform::millisecondClock();

    // A simulated machine that differs from the real one, where the worker below runs on a
    // processor the real machine allows.
    const int worker = __builtin_ctz(realProcess);
    const int fakeCount = realCount < platform::MaxProcessors ? realCount + 1 : realCount - 1;
    const quint32 fakeMask = (1u << worker) | (1u << (fakeCount - 1));
    platform::Sources fakes;
    fakes.counter = fakeCounter;
    fakes.milliseconds = fakeMilliseconds;
    fakes.identificationBitToggles = fakeIdentificationBit;
    fakes.cpuid = fakeCpuid;
    fakes.processorCount = fakeCount;
    fakes.processAffinityMask = fakeMask;
    platform::setSourcesForTesting(fakes);

    QCOMPARE(platform::readCounter(), FakeCounter);
    QCOMPARE(platform::millisecondClock(), FakeMilliseconds);
    QVERIFY(!platform::identificationBitToggles());
    QCOMPARE(platform::processorCount(), fakeCount);
    quint32 process = 0;
    quint32 system = 0;
    QVERIFY(platform::processAffinityMask(&process, &system));
    QCOMPARE(process, fakeMask);
    QCOMPARE(system, processorsMask(fakeCount));

    s_cpuidProcessor.store(-2);
    QCOMPARE(platform::cpuid(0x80000008u).eax, 0x80000008u);
    QCOMPARE(s_cpuidProcessor.load(), -1);

    int seenByFake = -2;
    const QByteArray failure = runOnWorker(1u << worker, [&] {
        platform::cpuid(1);
        seenByFake = s_cpuidProcessor.load();
    });
    QVERIFY2(failure.isEmpty(), failure.constData());
    QCOMPARE(seenByFake, worker);

    platform::setSourcesForTesting({});
    QCOMPARE(platform::processorCount(), realCount);
    QVERIFY(platform::processAffinityMask(&process, &system));
    QCOMPARE(process, realProcess);
    QCOMPARE(system, realSystem);
    QVERIFY(platform::identificationBitToggles());
    s_cpuidProcessor.store(-2);
    const platform::CpuidRegisters leaf0 = platform::cpuid(0);
    QCOMPARE(s_cpuidProcessor.load(), -2);
    QCOMPARE(vendorOf(leaf0), vendorOf(realLeaf0));
    const quint64 counter = platform::readCounter();
    QVERIFY(counter != FakeCounter);
    // Unpinned, the next reading may come from another processor's counter: it only differs.
    QVERIFY(platform::readCounter() != counter);
    QVERIFY(quint32(platform::millisecondClock() - realMilliseconds) < quint32(WaitLimitMs));
}

// Whatever processors this process may really use (taskset, a container's cpuset), a simulated
// machine has all of its own, and runs each on one of the real ones.
void tst_Platform::simulatedMachineLargerThanReal()
{
    quint32 realProcess = 0;
    quint32 realSystem = 0;
    QVERIFY(platform::processAffinityMask(&realProcess, &realSystem));
    QList<int> allowed;
    for (int p = 0; p < platform::MaxProcessors; ++p) {
        if (realProcess & (1u << p))
            allowed << p;
    }
    QVERIFY(!allowed.isEmpty());

    platform::Sources fakes;
    fakes.processorCount = 40;
    fakes.cpuid = fakeCpuid;
    platform::setSourcesForTesting(fakes);
    QCOMPARE(platform::processorCount(), platform::MaxProcessors);
    quint32 process = 0;
    quint32 system = 0;
    QVERIFY(platform::processAffinityMask(&process, &system));
    QCOMPARE(system, 0xFFFFFFFFu);
    QCOMPARE(process, 0xFFFFFFFFu);

    // The real processors the process may use take the simulated ones in turn.
    const int simulated = platform::MaxProcessors - 1;
    const int real = allowed.at(simulated % allowed.size());

    int pinned = -2;
    int seenByFake = -2;
    ProcessorsSeen seen;
    const QByteArray failure = runOnWorker(1u << simulated, [&] {
        pinned = platform::pinnedProcessor();
        platform::cpuid(1);
        seenByFake = s_cpuidProcessor.load();
        seen = sampleProcessors();
    });
    QVERIFY2(failure.isEmpty(), failure.constData());
    QCOMPARE(pinned, simulated);
    QCOMPARE(seenByFake, simulated);
    QVERIFY(!seen.unknown);
    QCOMPARE(seen.processors, quint64(1) << real);
}

void tst_Platform::guardInOneProcess()
{
    const QByteArray name = guardName("one");
    quint32 error = 1;
    OwnedHandle first(platform::createNamedGuard(name.constData(), &error));
    QVERIFY(first);
    QCOMPARE(error, 0u);

    error = 0;
    OwnedHandle second(platform::createNamedGuard(name.constData(), &error));
    QVERIFY(!second);
    QCOMPARE(error, platform::ErrorAlreadyExists);

    // Another name is another guard.
    const QByteArray otherName = guardName("other");
    error = 1;
    OwnedHandle other(platform::createNamedGuard(otherName.constData(), &error));
    QVERIFY(other);
    QCOMPARE(error, 0u);

    QVERIFY(platform::closeHandle(first.release()));
    error = 1;
    OwnedHandle again(platform::createNamedGuard(name.constData(), &error));
    QVERIFY(again);
    QCOMPARE(error, 0u);
}

void tst_Platform::guardSeenByAnotherProcess()
{
    const QByteArray name = guardName("seen");
    quint32 error = 1;
    OwnedHandle ours(platform::createNamedGuard(name.constData(), &error));
    QVERIFY(ours);
    QCOMPARE(error, 0u);

    Holder refused(name);
    QCOMPARE(refused.report(), QByteArray::number(platform::ErrorAlreadyExists));

    // The refused holder, started while we held the guard, keeps running; it must not have
    // inherited our hold on the name.
    QVERIFY(platform::closeHandle(ours.release()));
    Holder taker(name);
    QCOMPARE(taker.report(), QByteArray("0"));

    taker.process().closeWriteChannel();
    QVERIFY(taker.process().waitForFinished(WaitLimitMs));
    QCOMPARE(taker.process().exitCode(), 0);
    error = 1;
    OwnedHandle again(platform::createNamedGuard(name.constData(), &error));
    QVERIFY(again);
    QCOMPARE(error, 0u);
}

void tst_Platform::guardFreedWhenHolderIsKilled()
{
    const QByteArray name = guardName("killed");
    Holder holder(name);
    QCOMPARE(holder.report(), QByteArray("0"));

    quint32 error = 0;
    OwnedHandle refused(platform::createNamedGuard(name.constData(), &error));
    QVERIFY(!refused);
    QCOMPARE(error, platform::ErrorAlreadyExists);

    holder.process().kill();
    QVERIFY(holder.process().waitForFinished(WaitLimitMs));
    QCOMPARE(holder.process().exitStatus(), QProcess::CrashExit);

    error = 1;
    OwnedHandle ours(platform::createNamedGuard(name.constData(), &error));
    QVERIFY(ours);
    QCOMPARE(error, 0u);
}

void tst_Platform::guardRefusesPaths_data()
{
    QTest::addColumn<QByteArray>("name");
    const QByteArray base = guardName("path");
    // The first two would name files that can be created, were the slash let through.
    QTest::newRow("same directory") << "./" + base;
    QTest::newRow("parent directory") << "../" + base;
    QTest::newRow("directory below") << base + "/sub";
    QTest::newRow("absolute path") << "/tmp/" + base;
}

void tst_Platform::guardRefusesPaths()
{
    QFETCH(QByteArray, name);
    quint32 error = 0;
    OwnedHandle guard(platform::createNamedGuard(name.constData(), &error));
    QVERIFY(!guard);
    QVERIFY(error != 0);
    QVERIFY(error != platform::ErrorAlreadyExists);
}

// How the runtime directory named by XDG_RUNTIME_DIR is made, and whether it is private enough to
// hold the guard.
enum class Runtime {
    Private,
    NotWritable, // the user's own, but even the user may not make a file there
    GroupWritable,
    WorldWritable,
    OtherUsers, // owned by another user (root only can make it)
    Link, // a link to a private directory
    Relative, // a relative path to a private directory
    File,
    Missing,
    Unset,
};

void tst_Platform::guardDirectory_data()
{
    QTest::addColumn<int>("runtime");
    QTest::addColumn<bool>("used");
    QTest::newRow("private") << int(Runtime::Private) << true;
    QTest::newRow("not writable by its owner") << int(Runtime::NotWritable) << false;
    QTest::newRow("writable by the group") << int(Runtime::GroupWritable) << false;
    QTest::newRow("writable by everyone") << int(Runtime::WorldWritable) << false;
    QTest::newRow("another user's") << int(Runtime::OtherUsers) << false;
    QTest::newRow("a link") << int(Runtime::Link) << false;
    QTest::newRow("a relative path") << int(Runtime::Relative) << false;
    QTest::newRow("a file") << int(Runtime::File) << false;
    QTest::newRow("missing") << int(Runtime::Missing) << false;
    QTest::newRow("unset") << int(Runtime::Unset) << false;
}

// The guard lives in $XDG_RUNTIME_DIR only where that is the user's own and takes the lock file;
// otherwise in the first such one of /run/user/<uid>, /tmp/kelvra-<uid> and the home directory.
// Wherever it lives, a second holder is refused.
void tst_Platform::guardDirectory()
{
    QFETCH(int, runtime);
    QFETCH(bool, used);
    const int user = effectiveUser();
    QVERIFY(user >= 0);
    if (Runtime(runtime) == Runtime::OtherUsers && user != 0)
        QSKIP("only root can give a directory to another user");
    if (Runtime(runtime) == Runtime::NotWritable && runsAsRoot()) {
        rerunUnprivileged(this);
        return;
    }

    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString named = base.filePath(QStringLiteral("runtime"));
    QString variable = named;
    // Every directory gets its permissions set here, whatever the umask: each refused one is
    // refused for its own reason alone.
    const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto makeDirectory = [&named](QFile::Permissions permissions) {
        return QDir().mkdir(named) && QFile::setPermissions(named, permissions);
    };
    switch (Runtime(runtime)) {
    case Runtime::Private:
    case Runtime::Unset:
        QVERIFY(makeDirectory(owner));
        break;
    case Runtime::NotWritable:
        QVERIFY(makeDirectory(QFile::ReadOwner | QFile::ExeOwner));
        break;
    case Runtime::GroupWritable:
        QVERIFY(makeDirectory(owner | QFile::WriteGroup | QFile::ExeGroup));
        break;
    case Runtime::WorldWritable:
        QVERIFY(makeDirectory(owner | QFile::WriteOther | QFile::ExeOther));
        break;
    case Runtime::OtherUsers:
        QVERIFY(makeDirectory(owner));
        QVERIFY(giveTo(named, Nobody));
        break;
    case Runtime::Link:
        QVERIFY(QFile::link(m_runtime.path(), named));
        break;
    case Runtime::Relative:
        QVERIFY(makeDirectory(owner));
        variable = QDir::current().relativeFilePath(named);
        QVERIFY(QFileInfo(variable).isDir());
        break;
    case Runtime::File: {
        QFile file(named);
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    case Runtime::Missing:
        break;
    }
    const EnvironmentVariable runtimeVariable(
        "XDG_RUNTIME_DIR",
        Runtime(runtime) == Runtime::Unset ? QByteArray() : QFile::encodeName(variable));

    const QByteArray name = guardName("directory");
    const QString lockFile = QStringLiteral("/.%1.lock").arg(QString::fromLatin1(name));
    const QStringList fallbacks = {
        QStringLiteral("/run/user/%1").arg(user),
        QStringLiteral("/tmp/kelvra-%1").arg(user),
        QDir::homePath(),
    };
    const bool madeTemporary = !QFileInfo::exists(fallbacks.at(1));
    quint32 error = 1;
    OwnedHandle guard(platform::createNamedGuard(name.constData(), &error));
    // A second holder looks in the same places and finds the guard taken.
    quint32 secondError = 0;
    OwnedHandle second(platform::createNamedGuard(name.constData(), &secondError));
    const bool secondTaken = second != nullptr;
    second.reset();
    QList<QString> found;
    for (const QString &directory : QStringList { named } + fallbacks) {
        if (QFileInfo::exists(directory + lockFile))
            found << directory;
    }
    // Only the lock files this case made go, and the fallback directory if it made that too;
    // what it made under the base directory goes with that.
    const bool taken = guard != nullptr;
    guard.reset();
    for (const QString &directory : found)
        QFile::remove(directory + lockFile);
    if (madeTemporary)
        QDir().rmdir(fallbacks.at(1));

    QVERIFY(taken);
    QCOMPARE(error, 0u);
    QVERIFY(!secondTaken);
    QCOMPARE(secondError, platform::ErrorAlreadyExists);
    QCOMPARE(found.size(), 1);
    if (used)
        QCOMPARE(found.first(), named);
    else
        QVERIFY2(fallbacks.contains(found.first()), qPrintable(found.first()));
}

void tst_Platform::windowSystem_data()
{
    // Null stands for an unset variable.
    QTest::addColumn<QByteArray>("qtPlatform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("used"); // null: left as it was, to the user or to Qt

    const QByteArray unset;
    const QByteArray x11 = "xcb;wayland";
    QTest::newRow("nothing chosen, an X display") << unset << QByteArray(":0") << x11;
    QTest::newRow("nothing chosen, a remote X display")
        << unset << QByteArray("localhost:10.0") << x11;
    QTest::newRow("chosen empty, an X display") << QByteArray("") << QByteArray(":0") << x11;
    QTest::newRow("nothing chosen, no X display") << unset << unset << unset;
    QTest::newRow("nothing chosen, an empty display") << unset << QByteArray("") << unset;
    QTest::newRow("wayland chosen") << QByteArray("wayland") << QByteArray(":0") << unset;
    QTest::newRow("xcb chosen") << QByteArray("xcb") << QByteArray(":0") << unset;
    QTest::newRow("offscreen chosen, no X display") << QByteArray("offscreen") << unset << unset;
}

void tst_Platform::windowSystem()
{
    QFETCH(QByteArray, qtPlatform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, used);

    const char *choice
        = platform::windowSystemFor(qtPlatform.isNull() ? nullptr : qtPlatform.constData(),
                                    display.isNull() ? nullptr : display.constData());
    QCOMPARE(QByteArray(choice), used);

    // From the process's environment to the variable Qt reads.
    {
        EnvironmentVariable platformVariable("QT_QPA_PLATFORM", qtPlatform);
        EnvironmentVariable displayVariable("DISPLAY", display);
        platform::chooseWindowSystem();
        QCOMPARE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"),
                 !(used.isNull() && qtPlatform.isNull()));
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), used.isNull() ? qtPlatform : used);
        QCOMPARE(qgetenv("DISPLAY"), display);
    }
}

QTEST_GUILESS_MAIN(tst_Platform)
#include "tst_platform.moc"
