#include "clockengine.h"

#include "constants.h"
#include "cpuprobe.h"
#include "platform/platform.h"
#include "tscsampler.h"

#include <QMessageBox>

#include <iterator>
#include <limits>
#include <new>

namespace {

// Parts per million of error allowed between the two counter brackets and the counter advance.
constexpr int AllowedError = 10000;

} // namespace

ClockEngine::ClockEngine()
    : m_busMultiples()
    , m_busMhz(200)
{ }

ClockEngine::~ClockEngine()
{
    qDeleteAll(m_samplers);
    m_samplers.clear();
}

bool ClockEngine::init()
{
    fillBusMultiples();
    for (int p = 0; p < m_count; ++p) {
        // The constructor takes the first reference sample here, on the calling thread.
        auto *sampler = new (std::nothrow) TscSampler;
        if (!sampler) {
            QMessageBox::warning(nullptr, QString::fromLatin1(Kelvra::ProductName),
                                 QStringLiteral("Out of memory"));
            return false;
        }
        m_samplers.append(sampler);
    }
    return true;
}

int ClockEngine::nodeCount() const
{
    // Without the multi-core flag every processor is shown in a box of its own (processor p in
    // box p), so there must be one box per processor even where processors share node numbers.
    // An engine without processors (no memory for their table) still has its one box.
    return isMultiCore() ? m_nodeCount : qMax(m_count, 1);
}

bool ClockEngine::supportsBusRounding() const
{
    const CpuProbe probe;
    return probe.m_isFamily7;
}

void ClockEngine::setBusSpeed(int mhz)
{
    m_busMhz = mhz;
    fillBusMultiples();
}

void ClockEngine::fillBusMultiples()
{
    for (int i = 0; i < BusMultiples; ++i)
        m_busMultiples[i] = qint64(i) * m_busMhz;
}

int ClockEngine::nodeOfProcessor(int processor) const
{
    if (!isMultiCore() || processor < 0 || processor >= m_count)
        return processor;
    return int(m_records[processor].node);
}

int ClockEngine::coreOfProcessor(int processor, int node) const
{
    if (!isMultiCore() || processor < 0 || processor >= m_count)
        return 0;
    int core = 0;
    for (int q = 0; q < processor; ++q) {
        if (m_records[q].node == quint32(node))
            ++core;
    }
    return core;
}

quint32 ClockEngine::measureProcessor(int processor)
{
    if (processor < 0 || processor >= m_samplers.size())
        return 0;
    MeasureParam param = { m_samplers.at(processor), 0 };

    // When no worker ran, mhz is still 0.
    runOnProcessor(measureThreadProc, &param, processor + 1);

    // The probe answers for whatever processor this thread is on; all processors of a machine
    // are of one kind.
    bool family7;
    {
        const CpuProbe probe;
        family7 = probe.m_isFamily7;
    }

    quint32 value = param.mhz;
    if (family7 && m_busMhz != 0)
        value = quint32(roundToBusMultiple(int(value)));
    return roundToFraction(value);
}

int ClockEngine::roundToBusMultiple(int mhz) const
{
    if (mhz <= 0)
        return 0;
    // Twice the value, in 64 bits so that no value can overflow it.
    const qint64 doubled = 2 * qint64(mhz);
    for (int i = 0; i < BusMultiples; ++i) {
        if (m_busMultiples[i] > doubled) {
            const qint64 upper = m_busMultiples[i];
            const qint64 lower = m_busMultiples[i - 1];
            const qint64 taken = upper - doubled > doubled - lower ? lower : upper;
            // Only a value near the top of the int range with a huge bus clock could round
            // beyond it; such a value stays as it is, like one beyond the table.
            return taken / 2 <= std::numeric_limits<int>::max() ? int(taken / 2) : mhz;
        }
    }
    return mhz;
}

quint32 ClockEngine::roundToFraction(quint32 mhz)
{
    static constexpr quint32 Targets[] = { 100, 75, 66, 50, 33, 25, 0 };
    const quint32 r = mhz % 100;
    quint32 taken = 0;
    for (size_t i = 0; i + 1 < std::size(Targets); ++i) {
        const quint32 upper = Targets[i];
        const quint32 lower = Targets[i + 1];
        if (upper >= r && r >= lower) {
            taken = upper - r <= r - lower ? upper : lower;
            break;
        }
    }
    return mhz - r + taken;
}

quint32 measureThreadProc(void *parameter)
{
    auto *param = static_cast<ThreadParam *>(parameter);
    CpuTopology *runner = param->runner;
    auto *measure = static_cast<MeasureParam *>(param->data);

    measure->mhz = 0;
    for (;;) {
        measure->mhz = measure->sampler->measure(false, AllowedError);
        if (measure->mhz != 0)
            break;
        // Most tries come too early: sleep until the interval has passed, so that the thread
        // neither keeps its processor busy meanwhile nor takes its sample later than the tick.
        // A try that failed for another reason (too wide a bracket) is made again at once.
        platform::waitUntilMillisecond(measure->sampler->readyAt(AllowedError));
    }

    runner->signalDone();
    return 0;
}
