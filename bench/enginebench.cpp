// Prints, for every processor, the engine's value next to an independent reference of that
// processor's counter rate, then what one full refresh costs against starting, pinning and
// joining the same number of workers that do nothing.

#include "clockengine.h"
#include "cpuprobe.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

struct Reference
{
    double mhz = 0;
};

// The counter against the monotonic clock over one second, on the pinned thread itself.
quint32 referenceRoutine(void *parameter)
{
    auto *param = static_cast<ThreadParam *>(parameter);
    auto *reference = static_cast<Reference *>(param->data);
    QElapsedTimer clock;
    clock.start();
    const quint64 start = platform::readCounter();
    while (clock.nsecsElapsed() < 1000000000) { }
    const quint64 ticks = platform::readCounter() - start;
    reference->mhz = double(ticks) / (double(clock.nsecsElapsed()) / 1000.0);
    param->runner->signalDone();
    return 0;
}

quint32 idleRoutine(void *parameter)
{
    static_cast<ThreadParam *>(parameter)->runner->signalDone();
    return 0;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int refreshes = argc > 1 ? qMax(3, QByteArray(argv[1]).toInt()) : 20;

    ClockEngine engine;
    if (!engine.init())
        return 1;
    const int n = engine.processorCount();
    const bool busRounding = engine.supportsBusRounding();
    std::printf("processors %d, nodes %d, multi-core %s, bus rounding %s\n", n, engine.nodeCount(),
                engine.isMultiCore() ? "yes" : "no", busRounding ? "offered" : "not offered");

    // Refreshes at the program's default cadence, each followed half a period later by as many
    // bare workers, so that both find the processors equally idle. The first refresh, right
    // after init, is not counted.
    QList<double> refreshMs;
    QList<double> bareMs;
    QList<quint32> last(n);
    auto atCadence = [](auto &&work) {
        QElapsedTimer cadence;
        cadence.start();
        work();
        const qint64 rest = 250 - cadence.elapsed();
        if (rest > 0)
            QThread::msleep(quint64(rest));
    };
    for (int r = 0; r <= refreshes; ++r) {
        atCadence([&] {
            QElapsedTimer timer;
            timer.start();
            for (int p = 0; p < n; ++p)
                last[p] = engine.measureProcessor(p);
            if (r > 0)
                refreshMs << double(timer.nsecsElapsed()) / 1e6;
        });
        atCadence([&] {
            QElapsedTimer timer;
            timer.start();
            for (int p = 0; p < n; ++p)
                engine.runOnProcessor(idleRoutine, nullptr, p + 1);
            if (r > 0)
                bareMs << double(timer.nsecsElapsed()) / 1e6;
        });
    }

    std::printf("\n%-9s %10s %14s %14s %7s\n", "processor", "engine MHz", "reference MHz",
                "ref. rounded", "agree");
    int disagreements = 0;
    for (int p = 0; p < n; ++p) {
        Reference reference;
        if (engine.runOnProcessor(referenceRoutine, &reference, p + 1) != RunDone) {
            std::printf("%-9d %10u %14s\n", p, last[p], "not allowed");
            continue;
        }
        quint32 rounded = quint32(reference.mhz);
        if (busRounding)
            rounded = quint32(engine.roundToBusMultiple(int(rounded)));
        rounded = ClockEngine::roundToFraction(rounded);
        const bool agree = rounded == last[p];
        disagreements += agree ? 0 : 1;
        std::printf("%-9d %10u %14.1f %14u %7s\n", p, last[p], reference.mhz, rounded,
                    agree ? "yes" : "NO");
    }

    const double refresh = median(refreshMs);
    const double bare = median(bareMs);
    std::printf("\nmedian full refresh (%d processors, 500 ms cadence): %.3f ms\n", n, refresh);
    std::printf("median %d bare pinned workers:                   %.3f ms\n", n, bare);
    std::printf("refresh / bare-worker ratio:                     %.2f (target at most 1.5)\n",
                bare > 0 ? refresh / bare : 0.0);
    std::printf("rounded values agree on %d of %d processors\n", n - disagreements, n);
    return 0;
}
