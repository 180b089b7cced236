// How steady the engine's values are, and what they cost, when a repeating timer drives it as the
// program's window does: for each sample period the user can pick, every processor measured on
// every tick, then the share of values that differ from that processor's most common value,
// refreshes a second and the process's processor time.
// Usage: kelvra_steadiness [seconds] [period-ms...]   (60 s per period; 100, 200, 500 and 1000 ms)

#include "clockengine.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

struct Run
{
    int refreshes = 0;
    qint64 values = 0;
    qint64 off = 0;
    double seconds = 0;
    double processorSeconds = 0;
    quint32 lowest = 0;
    quint32 highest = 0;
};

// Ticks the engine at the period for as many refreshes as fit the seconds, with the first refresh
// at once, as the window does after its start.
Run runAt(ClockEngine &engine, int periodMs, int seconds)
{
    const int n = engine.processorCount();
    Run run;
    const int wanted = qMax(1, seconds * 1000 / periodMs);
    QList<QHash<quint32, int>> seen(n);

    QEventLoop loop;
    QTimer timer;
    auto refresh = [&] {
        for (int p = 0; p < n; ++p)
            ++seen[p][engine.measureProcessor(p)];
        if (++run.refreshes == wanted)
            loop.quit();
    };
    QObject::connect(&timer, &QTimer::timeout, refresh);

    const std::clock_t processor0 = std::clock();
    QElapsedTimer wall;
    wall.start();
    timer.start(periodMs);
    refresh();
    if (run.refreshes < wanted)
        loop.exec();
    timer.stop();
    run.seconds = double(wall.nsecsElapsed()) / 1e9;
    run.processorSeconds = double(std::clock() - processor0) / CLOCKS_PER_SEC;

    run.lowest = ~0u;
    for (const QHash<quint32, int> &counts : seen) {
        int common = 0;
        int total = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            common = qMax(common, it.value());
            total += it.value();
            run.lowest = qMin(run.lowest, it.key());
            run.highest = qMax(run.highest, it.key());
        }
        run.values += total;
        run.off += total - common;
    }
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 60;
    QList<int> periods;
    for (int i = 2; i < argc; ++i)
        periods << QByteArray(argv[i]).toInt();
    if (periods.isEmpty())
        periods = { 100, 200, 500, 1000 };
    if (seconds <= 0
        || std::any_of(periods.cbegin(), periods.cend(), [](int p) { return p <= 0; })) {
        std::fprintf(stderr, "usage: kelvra_steadiness [seconds] [period-ms...]\n");
        return 2;
    }

    ClockEngine engine;
    if (!engine.init())
        return 1;
    std::printf("processors %d, %d s at each period\n\n", engine.processorCount(), seconds);
    std::printf("%-7s %9s %9s %13s %11s %13s %15s\n", "period", "refreshes", "a second", "values",
                "off common", "range MHz", "processor time");
    for (int period : periods) {
        const Run run = runAt(engine, period, seconds);
        std::printf("%4d ms %9d %9.2f %13lld %10.2f%% %6u-%-6u %13.1f%%\n", period, run.refreshes,
                    run.refreshes / run.seconds, run.values,
                    run.values ? 100.0 * double(run.off) / double(run.values) : 0.0, run.lowest,
                    run.highest, 100.0 * run.processorSeconds / run.seconds);
        std::fflush(stdout);
    }
    std::printf("\n(off common: values other than their processor's most common one; processor "
                "time: the whole process, in %% of one processor)\n");
    return 0;
}
