#include "platform/platform.h"
#include "tscsampler.h"

#include <QElapsedTimer>
#include <QList>
#include <QTest>
#include <QThread>

// A sample as the sampler sees it: the chosen millisecond reading, the counter reading just
// before it, and the width of its bracket.
struct Sample
{
    quint32 ms;
    quint64 tsc;
    quint64 width;
};
Q_DECLARE_METATYPE(Sample)
Q_DECLARE_METATYPE(QList<Sample>)

namespace {

// Scripted readings, consumed in the order the sampler takes them.
QList<quint64> s_counters;
QList<quint32> s_clock;

quint64 scriptedCounter()
{
    return s_counters.isEmpty() ? 0 : s_counters.takeFirst();
}

quint32 scriptedClock()
{
    return s_clock.isEmpty() ? 0 : s_clock.takeFirst();
}

// Five readings whose narrower (second) bracket yields exactly this sample.
void script(const Sample &s)
{
    s_counters << s.tsc - s.width - 1 << s.tsc << s.tsc + s.width;
    s_clock << s.ms - 1 << s.ms;
}

void scriptRaw(quint64 c1, quint32 m1, quint64 c2, quint32 m2, quint64 c3)
{
    s_counters << c1 << c2 << c3;
    s_clock << m1 << m2;
}

// A sample 'ms' milliseconds after 'from' whose counter advance gives exactly 'mhz'.
Sample after(const Sample &from, quint32 ms, quint64 mhz)
{
    return { from.ms + ms, from.tsc + mhz * ms * 1000, 0 };
}

struct PinnedRun
{
    quint32 mhz = 0;
    double baselineMhz = 0;
    platform::Handle done = nullptr;
};

quint32 pinnedSamplerRoutine(void *parameter)
{
    auto *run = static_cast<PinnedRun *>(parameter);
    QElapsedTimer clock;
    clock.start();
    const quint64 startCounter = platform::readCounter();
    TscSampler sampler;
    // A long interval keeps the millisecond clock's resolution far below the tolerance.
    QThread::msleep(1000);
    while ((run->mhz = sampler.measure(false, 10000)) == 0) { }
    const quint64 ticks = platform::readCounter() - startCounter;
    run->baselineMhz = double(ticks) / (double(clock.nsecsElapsed()) / 1000.0);
    platform::setEvent(run->done);
    return 0;
}

} // namespace

class tst_TscSampler : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        s_counters.clear();
        s_clock.clear();
        platform::Sources fakes;
        fakes.counter = scriptedCounter;
        fakes.milliseconds = scriptedClock;
        platform::setSourcesForTesting(fakes);
    }
    void cleanup() { platform::setSourcesForTesting({}); }

    void attempts_data();
    void attempts();
    void sampleChoice_data();
    void sampleChoice();
    void resetEmptiesTheState();
    void realCounterOnPinnedThread();
};

void tst_TscSampler::attempts_data()
{
    QTest::addColumn<QList<Sample>>("samples"); // the first is the constructor's reference
    QTest::addColumn<QList<quint32>>("results");

    const Sample zero = { 1000, 1000000000, 0 };

    QTest::newRow("800 MHz: 400,000,000 ticks in 500 ms")
        << QList<Sample> { zero, { 1500, 1400000000, 0 } } << QList<quint32> { 800 };
    QTest::newRow("799 MHz: 399,999,999 ticks in 500 ms")
        << QList<Sample> { zero, { 1500, 1399999999, 0 } } << QList<quint32> { 799 };
    QTest::newRow("99 ms is too soon, 100 ms is enough")
        << QList<Sample> { zero, after(zero, 99, 1000), after(zero, 100, 1000) }
        << QList<quint32> { 0, 1000 };
    // Widths 150 and 200 with k = 100 need an advance of 35,000 ticks. A passing attempt moves
    // the reference, which the following value shows: 1000 MHz over the last 100 ms only, where
    // a failing one leaves 200 ms since the old reference.
    QTest::newRow("bracket: 34,999 ticks are too few")
        << QList<Sample> { { 1000, 0, 150 }, { 1100, 34999, 200 }, { 1200, 100000000, 0 } }
        << QList<quint32> { 0, 500 };
    QTest::newRow("bracket: exactly 35,000 ticks pass")
        << QList<Sample> { { 1000, 0, 150 }, { 1100, 35000, 200 }, { 1200, 100035000, 0 } }
        << QList<quint32> { 0, 1000 };

    // Outliers after 800: a rise of at most 1/32 is taken at once, a drop or a larger rise is
    // held back once and the previous value shown instead.
    auto run = [&](std::initializer_list<quint64> mhz) {
        QList<Sample> samples { zero };
        for (quint64 m : mhz)
            samples << after(samples.last(), 100, m);
        return samples;
    };
    QTest::newRow("800 then 800") << run({ 800, 800 }) << QList<quint32> { 800, 800 };
    QTest::newRow("800 then 825 is accepted") << run({ 800, 825 }) << QList<quint32> { 800, 825 };
    QTest::newRow("800, 826 held, 600 accepted")
        << run({ 800, 826, 600 }) << QList<quint32> { 800, 800, 600 };
    QTest::newRow("800, 799 held, 799 accepted")
        << run({ 800, 799, 799 }) << QList<quint32> { 800, 800, 799 };
    QTest::newRow("never held twice in a row")
        << run({ 800, 400, 200, 100 }) << QList<quint32> { 800, 800, 200, 200 };

    // After a held value the reference is that attempt's sample: 950 over its own 100 ms, where
    // the older reference would give 925.
    QTest::newRow("held value moves the reference")
        << run({ 800, 900, 950 }) << QList<quint32> { 800, 800, 950 };

    QTest::newRow("clock not advanced changes nothing else")
        << QList<Sample> { zero, { 1000, 1050000000, 0 }, after(zero, 100, 1000) }
        << QList<quint32> { 0, 1000 };

    // Wrap: only the reference time is replaced, so the next value divides the advance since the
    // old counter by the shorter time since the wrap.
    QTest::newRow("millisecond clock wraps")
        << QList<Sample> { { 0xFFFFFF00u, 0, 0 }, { 50, 100000000, 0 }, { 150, 200000000, 0 } }
        << QList<quint32> { 0, 2000 };

    // Counter behind the reference: only the counter is replaced; the interval of the next value
    // still starts at the old reference time (200 ms, not 100).
    QTest::newRow("counter goes back") << QList<Sample> {
        { 1000, 1000000000, 100 }, { 1100, 900000000, 100 }, { 1200, 1100000000, 0 }
    } << QList<quint32> { 0, 1000 };
}

void tst_TscSampler::attempts()
{
    QFETCH(QList<Sample>, samples);
    QFETCH(QList<quint32>, results);

    script(samples.first());
    TscSampler sampler;
    for (int i = 0; i < results.size(); ++i) {
        script(samples.at(i + 1));
        QCOMPARE(sampler.measure(false, 10000), results.at(i));
    }
    QVERIFY(s_counters.isEmpty() && s_clock.isEmpty());
}

void tst_TscSampler::sampleChoice_data()
{
    QTest::addColumn<QList<quint64>>("reference"); // c1, m1, c2, m2, c3
    QTest::addColumn<quint32>("result");

    // Equal widths take the second millisecond reading and the counter just before it: then
    // 100,000,000 ticks in 100 ms. The first reading would give 100,000,010 in 101 ms.
    QTest::newRow("equal widths: second reading")
        << QList<quint64> { 0, 1000, 10, 1001, 20 } << quint32(1000);
    // A wider second bracket takes the first reading: 100,000,010 ticks in 100 ms; the second
    // would leave only 99 ms.
    QTest::newRow("narrower first bracket")
        << QList<quint64> { 0, 1001, 10, 1002, 21 } << quint32(1000);
}

void tst_TscSampler::sampleChoice()
{
    QFETCH(QList<quint64>, reference);
    QFETCH(quint32, result);

    scriptRaw(reference[0], quint32(reference[1]), reference[2], quint32(reference[3]),
              reference[4]);
    TscSampler sampler;
    script({ 1101, 100000010, 0 });
    QCOMPARE(sampler.measure(false, 10000), result);
}

void tst_TscSampler::resetEmptiesTheState()
{
    const Sample zero = { 1000, 0, 0 };
    script(zero);
    TscSampler sampler;
    script(after(zero, 100, 800));
    QCOMPARE(sampler.measure(false, 10000), 800u);

    const Sample fresh = { 5000, 9000000000, 0 };
    script(fresh);
    QCOMPARE(sampler.measure(true, 10000), 0u);
    // An empty sampler takes any value, even a drop that would otherwise be held back.
    script(after(fresh, 100, 600));
    QCOMPARE(sampler.measure(false, 10000), 600u);
}

void tst_TscSampler::realCounterOnPinnedThread()
{
    platform::setSourcesForTesting({});
    quint32 processMask = 0;
    quint32 systemMask = 0;
    QVERIFY(platform::processAffinityMask(&processMask, &systemMask));
    QVERIFY(processMask != 0);

    PinnedRun run;
    run.done = platform::createEvent();
    platform::Handle thread = platform::createSuspendedThread(pinnedSamplerRoutine, &run);
    QVERIFY(run.done && thread);
    QVERIFY(platform::setThreadAffinityMask(thread, processMask & -processMask));
    QVERIFY(platform::resumeThread(thread));
    platform::closeHandle(thread);
    platform::waitForEvent(run.done);
    platform::closeHandle(run.done);

    qInfo("sampler %u MHz, counter rate %.1f MHz", run.mhz, run.baselineMhz);
    QVERIFY(run.baselineMhz > 1);
    QVERIFY2(qAbs(run.mhz - run.baselineMhz) <= run.baselineMhz / 100,
             qPrintable(QString::number(run.mhz)));
}

QTEST_APPLESS_MAIN(tst_TscSampler)
#include "tst_tscsampler.moc"
