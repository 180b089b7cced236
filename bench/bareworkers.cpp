// The floor of the program's processor time: at the program's refresh period, one worker per
// processor, started one after another on the engine's runner (so created and pinned exactly as
// the program's are), each waited for and doing nothing but ending. No window, no event loop, no
// measuring: what is left is what starting a pinned thread per processor per refresh costs.
// bench/figures.sh runs it beside the program and reads both processor times from /proc alike.
// Usage: kelvra_bareworkers [period-ms]   (500 by default; runs until it is ended)
//        kelvra_bareworkers --lines       prints "NODES LINES MULTICORE": the node boxes of the
//                                         program's window, the lines in each, and 1 or 0 for
//                                         whether the lines lead with the core number

#include "clockengine.h"

#include <QByteArray>
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

quint32 idleRoutine(void *parameter)
{
    static_cast<ThreadParam *>(parameter)->runner->signalDone();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray argument = argc > 1 ? QByteArray(argv[1]) : QByteArray();

    ClockEngine engine;
    if (!engine.init())
        return 1;
    const int n = engine.processorCount();

    if (argument == "--lines") {
        // As the program's window divides them: one box per node, the processors spread evenly.
        const int nodes = qMax(engine.nodeCount(), 1);
        std::printf("%d %d %d\n", nodes, n / nodes, engine.isMultiCore() ? 1 : 0);
        return 0;
    }
    const int periodMs = argument.isEmpty() ? 500 : argument.toInt();
    if (periodMs <= 0) {
        std::fprintf(stderr, "usage: kelvra_bareworkers [period-ms] | --lines\n");
        return 2;
    }

    // Fixed deadlines, as the program's timer keeps them: a late wake-up does not shift the
    // rest, and one that missed a whole period does not make up for it with a burst.
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(periodMs);
    auto next = Clock::now();
    for (;;) {
        for (int p = 0; p < n; ++p)
            engine.runOnProcessor(idleRoutine, nullptr, p + 1);
        next += period;
        const auto now = Clock::now();
        while (next <= now)
            next += period;
        std::this_thread::sleep_until(next);
    }
}
