#include "clockengine.h"
#include "fakemachine.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <ctime>
#include <optional>
#include <utility>

Q_DECLARE_METATYPE(QList<FakeProcessor>)

namespace {

constexpr quint32 Family15 = 0x00000F00u;
const QByteArray AcceptedVendor = "AuthenticZEL";

// A processor whose millisecond clock stands still unless it is waited on (or, so that a worker
// that never waits still gets there, every thousandth reading), and whose counter runs at 2100 MHz
// of that clock plus a tick a reading: brackets of one tick, and values exact wherever they are
// taken.
std::atomic<quint32> s_clock { 1 };
std::atomic<int> s_clockReadings { 0 };
std::atomic<int> s_counterReadings { 0 };
// Written by the worker, read by the test after the run's event: no lock needed.
QList<quint32> s_waits;

quint32 stillMilliseconds()
{
    if (++s_clockReadings % 1000 == 0)
        ++s_clock;
    return s_clock;
}

quint64 stillCounter()
{
    return quint64(s_clock) * 2100 * 1000 + quint64(++s_counterReadings);
}

void stillWait(quint32 milliseconds)
{
    s_waits << milliseconds;
    if (qint32(milliseconds - s_clock) > 0)
        s_clock = milliseconds;
}

} // namespace

class tst_ClockEngine : public QObject
{
    Q_OBJECT

private slots:
    void roundToFraction_data();
    void roundToFraction();
    void roundToBusMultiple_data();
    void roundToBusMultiple();
    void busTableFollowsTheBusSpeed();
    void measurement_data();
    void measurement();
    void lookups_data();
    void lookups();
    void workerSleepsUntilTheInterval();
    void unmeasurableProcessors();
    void noProcessorTable();
    void realMachine();
    void realMeasurementSleeps();
};

void tst_ClockEngine::roundToFraction_data()
{
    QTest::addColumn<quint32>("mhz");
    QTest::addColumn<quint32>("rounded");

    const struct
    {
        quint32 mhz, rounded;
    } rows[] = {
        { 0, 0 },       { 1, 0 },       { 12, 0 },      { 13, 25 },     { 1828, 1825 },
        { 1829, 1833 }, { 1841, 1833 }, { 1842, 1850 }, { 1857, 1850 }, { 1858, 1866 },
        { 1870, 1866 }, { 1871, 1875 }, { 1887, 1875 }, { 1888, 1900 }, { 99, 100 },
        { 2000, 2000 }, { 1833, 1833 }, { 1866, 1866 }, { 1837, 1833 }, { 1812, 1800 },
        { 1813, 1825 }, { 1995, 2000 },
    };
    for (const auto &row : rows)
        QTest::addRow("%u", row.mhz) << row.mhz << row.rounded;
}

void tst_ClockEngine::roundToFraction()
{
    QFETCH(quint32, mhz);
    QTEST(ClockEngine::roundToFraction(mhz), "rounded");
}

void tst_ClockEngine::roundToBusMultiple_data()
{
    QTest::addColumn<int>("bus");
    QTest::addColumn<int>("mhz");
    QTest::addColumn<int>("rounded");

    const struct
    {
        int bus, mhz, rounded;
    } rows[] = {
        { 200, 0, 0 },
        { 200, -5, 0 },
        { 200, 1995, 2000 },
        { 200, 2046, 2000 },
        { 200, 49, 0 },
        { 200, 50, 100 },
        { 166, 1838, 1826 },
        { 166, 1666, 1660 },
        { 133, 1666, 1662 },
        { 133, 1700, 1729 },
        { 100, 1675, 1700 },
        { 100, 3949, 3950 },
        // From 79 bus clocks on a value comes back unchanged.
        { 100, 3950, 3950 },
        { 100, 3951, 3951 },
        { 133, 5254, 5254 },
        { 166, 6557, 6557 },
        { 200, 7900, 7900 },
        { 200, 7899, 7900 },
        { 0, 1837, 1837 },
        { 200, 2147483647, 2147483647 },
        // 72 bus clocks of 30,000,000 MHz lie beyond the int range, yet they are the next entry.
        { 30000000, 1070000000, 1065000000 },
    };
    for (const auto &row : rows)
        QTest::addRow("bus %d, %d MHz", row.bus, row.mhz) << row.bus << row.mhz << row.rounded;
}

void tst_ClockEngine::roundToBusMultiple()
{
    QFETCH(int, bus);
    QFETCH(int, mhz);

    FakeMachine fake(fakeProcessors(1));
    ClockEngine engine;
    engine.setBusSpeed(bus);
    QTEST(engine.roundToBusMultiple(mhz), "rounded");
}

void tst_ClockEngine::busTableFollowsTheBusSpeed()
{
    FakeMachine fake(fakeProcessors(1));
    // 1650 is a multiple of 50 but an odd multiple of 100: it stays with bus clock 100 and goes
    // up to 1700 with the starting bus clock of 200.
    ClockEngine fromStart;
    QVERIFY(fromStart.init());
    QCOMPARE(fromStart.roundToBusMultiple(1650), 1700);

    ClockEngine setFirst;
    setFirst.setBusSpeed(100);
    QVERIFY(setFirst.init());
    QCOMPARE(setFirst.roundToBusMultiple(1650), 1650);
}

void tst_ClockEngine::measurement_data()
{
    QTest::addColumn<QByteArray>("vendor");
    QTest::addColumn<quint32>("signature");
    QTest::addColumn<int>("bus");
    QTest::addColumn<quint32>("measured");
    QTest::addColumn<quint32>("returned");

    const struct
    {
        int bus;
        quint32 measured, returned;
    } family7[] = {
        { 200, 1995, 2000 }, { 200, 2046, 2000 }, { 200, 49, 0 },      { 200, 50, 100 },
        { 166, 1838, 1825 }, { 166, 1666, 1666 }, { 133, 1666, 1666 }, { 133, 1700, 1733 },
        { 100, 1675, 1700 }, { 100, 3949, 3950 }, { 100, 3951, 3950 }, { 0, 1837, 1833 },
    };
    for (const auto &row : family7) {
        QTest::addRow("family 7, bus %d, %u MHz", row.bus, row.measured)
            << AcceptedVendor << 0x700u << row.bus << row.measured << row.returned;
    }
    // Never bus-rounded without the family-7 flag, whatever the bus clock.
    const struct
    {
        quint32 measured, returned;
    } fractionOnly[] = {
        { 1837, 1833 }, { 1870, 1866 }, { 1858, 1866 }, { 1812, 1800 },
        { 1813, 1825 }, { 1995, 2000 }, { 2046, 2050 },
    };
    for (const auto &row : fractionOnly) {
        QTest::addRow("other vendor, %u MHz", row.measured)
            << QByteArray("OtherMakerCo") << 0x700u << 200 << row.measured << row.returned;
        QTest::addRow("family 15, %u MHz", row.measured)
            << AcceptedVendor << Family15 << 200 << row.measured << row.returned;
    }
}

void tst_ClockEngine::measurement()
{
    QFETCH(QByteArray, vendor);
    QFETCH(quint32, signature);
    QFETCH(int, bus);
    QFETCH(quint32, measured);

    FakeMachine fake(fakeProcessors(2));
    fake.setProbeAnswer(vendor, signature);
    fake.setCounterMhz(measured);
    ClockEngine engine;
    engine.setBusSpeed(bus);
    QVERIFY(engine.init());
    QCOMPARE(engine.supportsBusRounding(), vendor == AcceptedVendor && signature == 0x700u);
    for (int p = 0; p < engine.processorCount(); ++p)
        QTEST(engine.measureProcessor(p), "returned");
}

void tst_ClockEngine::lookups_data()
{
    QTest::addColumn<QList<FakeProcessor>>("machine");
    QTest::addColumn<int>("nodeCount");
    QTest::addColumn<bool>("multiCore");
    QTest::addColumn<QList<int>>("nodes");
    QTest::addColumn<QList<int>>("lines");

    // All processors that are not family 15 report node 0; each still gets a box of its own.
    QTest::newRow("eight processors, all node 0")
        << fakeProcessors(8) << 8 << false << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7 }
        << QList<int>(8, 0);
    QTest::newRow("two single-core packages") << fakeProcessors(2, Family15, 0) << 2 << false
                                              << QList<int> { 0, 1 } << QList<int> { 0, 0 };
    QTest::newRow("one dual-core package") << fakeProcessors(2, Family15, 1) << 1 << true
                                           << QList<int> { 0, 0 } << QList<int> { 0, 1 };
    QTest::newRow("two dual-core packages")
        << fakeProcessors(4, Family15, 1) << 2 << true << QList<int> { 0, 0, 1, 1 }
        << QList<int> { 0, 1, 0, 1 };
}

void tst_ClockEngine::lookups()
{
    QFETCH(QList<FakeProcessor>, machine);
    QFETCH(QList<int>, nodes);
    QFETCH(QList<int>, lines);

    FakeMachine fake(machine);
    ClockEngine engine;
    QCOMPARE(engine.processorCount(), int(machine.size()));
    QTEST(engine.nodeCount(), "nodeCount");
    QTEST(engine.isMultiCore(), "multiCore");
    for (int p = 0; p < engine.processorCount(); ++p) {
        const int node = engine.nodeOfProcessor(p);
        QCOMPARE(node, nodes.at(p));
        QCOMPARE(engine.coreOfProcessor(p, node), lines.at(p));
        // Every processor has a box and a line in it.
        QVERIFY(node < engine.nodeCount());
        QVERIFY(lines.at(p) < engine.processorCount() / engine.nodeCount());
    }
    for (int outside : { -1, engine.processorCount(), 40 }) {
        QCOMPARE(engine.nodeOfProcessor(outside), outside);
        QCOMPARE(engine.coreOfProcessor(outside, outside), 0);
    }
}

// A measurement that comes before the sampler's interval has passed sleeps until the very
// millisecond that ends it and measures then: one early try, one wait, one try that gives the
// value. One that comes after the interval measures at once.
void tst_ClockEngine::workerSleepsUntilTheInterval()
{
    platform::Sources fakes;
    fakes.milliseconds = stillMilliseconds;
    fakes.counter = stillCounter;
    fakes.waitUntilMillisecond = stillWait;
    fakes.processorCount = 1;
    platform::setSourcesForTesting(fakes);
    const auto restore = qScopeGuard([] { platform::setSourcesForTesting({}); });
    ClockEngine engine;
    QVERIFY(engine.init());
    constexpr int ReadingsPerTry = 3;

    for (int round = 0; round < 3; ++round) {
        // The sampler's reference is the clock as it stands: at its creation, then at each value.
        const quint32 reference = s_clock;
        const int readings = s_counterReadings;
        QCOMPARE(engine.measureProcessor(0), 2100u);
        QCOMPARE(std::exchange(s_waits, {}), QList<quint32> { reference + 100 });
        QCOMPARE(s_counterReadings - readings, 2 * ReadingsPerTry);
    }

    // A period of 500 ms after the last value: ready at the first try.
    s_clock += 500;
    const int readings = s_counterReadings;
    QCOMPARE(engine.measureProcessor(0), 2100u);
    QCOMPARE(s_waits, QList<quint32>());
    QCOMPARE(s_counterReadings - readings, ReadingsPerTry);
}

void tst_ClockEngine::unmeasurableProcessors()
{
    FakeMachine fake(fakeProcessors(3), 0x5u);
    fake.setCounterMhz(2100);
    ClockEngine engine;
    QCOMPARE(engine.measureProcessor(0), 0u); // before init: no sampler yet
    QCOMPARE(fake.counterReadings(0), 0);

    QVERIFY(engine.init());
    QCOMPARE(engine.measureProcessor(1), 0u); // outside the affinity mask
    QCOMPARE(fake.counterReadings(1), 0);
    QCOMPARE(engine.measureProcessor(3), 0u); // no such processor
    QCOMPARE(engine.measureProcessor(-1), 0u);
    QCOMPARE(engine.measureProcessor(2), 2100u);
    QVERIFY(fake.counterReadings(2) > 0);
}

// Without memory for the processor table the engine has no processors, yet still one node.
void tst_ClockEngine::noProcessorTable()
{
    FakeMachine fake(fakeProcessors(4));
    if (!fake.setArrayAllocationsFail(true))
        QSKIP("allocations cannot be made to fail under this allocator");
    ClockEngine engine;
    fake.setArrayAllocationsFail(false);
    QCOMPARE(engine.processorCount(), 0);
    QCOMPARE(engine.nodeCount(), 1);
    QVERIFY(!engine.isMultiCore());
    QCOMPARE(fake.cpuidCalls(0), 0);
    QVERIFY(engine.init());
    QCOMPARE(engine.measureProcessor(0), 0u);
    QCOMPARE(fake.counterReadings(0), 0);
}

void tst_ClockEngine::realMachine()
{
    ClockEngine engine;
    QVERIFY(engine.init());
    QCOMPARE(engine.processorCount(), platform::processorCount());

    QElapsedTimer clock;
    clock.start();
    const quint64 startCounter = platform::readCounter();
    QList<quint32> values;
    for (int p = 0; p < engine.processorCount(); ++p)
        values << engine.measureProcessor(p);
    const double counterMhz
        = double(platform::readCounter() - startCounter) / (double(clock.nsecsElapsed()) / 1000.0);

    quint32 processMask = 0;
    quint32 systemMask = 0;
    QVERIFY(platform::processAffinityMask(&processMask, &systemMask));
    for (int p = 0; p < values.size(); ++p) {
        if (!(processMask & (1u << p))) {
            QCOMPARE(values.at(p), 0u);
            continue;
        }
        // Rounded to the fraction grid, and near the counter's rate (the first values after
        // init cover only about 100 ms, and rounding moves them by up to 12 MHz).
        QVERIFY(QList<quint32>({ 0, 25, 33, 50, 66, 75 }).contains(values.at(p) % 100));
        QVERIFY2(qAbs(values.at(p) - counterMhz) <= counterMhz * 0.03 + 13,
                 qPrintable(QStringLiteral("processor %1: %2 MHz, counter %3 MHz")
                                .arg(p)
                                .arg(values.at(p))
                                .arg(counterMhz)));
    }
}

// The first measurement after init has to wait for the sampler's 100 ms interval: that takes its
// wall time, yet only a small part of it in processor time, as the worker sleeps meanwhile.
void tst_ClockEngine::realMeasurementSleeps()
{
    quint32 processMask = 0;
    quint32 systemMask = 0;
    QVERIFY(platform::processAffinityMask(&processMask, &systemMask));
    QVERIFY(processMask != 0);
    const int processor = __builtin_ctz(processMask);

    QElapsedTimer wall;
    wall.start();
    ClockEngine engine;
    QVERIFY(engine.init());
    const std::clock_t processorTime = std::clock();
    const qint64 measuringStarted = wall.elapsed();
    QVERIFY(engine.measureProcessor(processor) > 0);
    const qint64 wallMs = wall.elapsed();
    // The whole process: the worker's time is added to it when the worker ends.
    const double processorMs = double(std::clock() - processorTime) * 1000.0 / CLOCKS_PER_SEC;

    // The reference was read during init, in whole milliseconds: at least 99 ms before the value.
    QVERIFY2(wallMs >= 99, qPrintable(QStringLiteral("value after %1 ms").arg(wallMs)));
    // A quarter of the time measured, and a few milliseconds for starting the worker, should a
    // loaded machine have left the worker little to wait for.
    QVERIFY2(processorMs < 0.25 * double(wallMs - measuringStarted) + 5,
             qPrintable(QStringLiteral("%1 ms of processor time in %2 ms")
                            .arg(processorMs)
                            .arg(wallMs - measuringStarted)));
}

QTEST_APPLESS_MAIN(tst_ClockEngine)
#include "tst_clockengine.moc"
