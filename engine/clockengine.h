#ifndef KELVRA_CLOCKENGINE_H
#define KELVRA_CLOCKENGINE_H

#include "cputopology.h"

#include <QList>

class TscSampler;

// The measuring worker's record.
struct MeasureParam
{
    TscSampler *sampler;
    quint32 mhz;
};

// Everything the display asks for: the processors, their boxes and lines, and each processor's
// rounded clock, measured on a thread pinned to it. Used from the GUI thread only.
class ClockEngine : public CpuTopology
{
public:
    ClockEngine();
    ~ClockEngine();

    bool init();

    int processorCount() const { return m_count; }
    int nodeCount() const;
    bool isMultiCore() const { return CpuTopology::isMultiCore(); }
    bool supportsBusRounding() const;
    void setBusSpeed(int mhz);
    int busSpeed() const { return m_busMhz; }

    int nodeOfProcessor(int processor) const;
    int coreOfProcessor(int processor, int node) const;
    quint32 measureProcessor(int processor);

    int roundToBusMultiple(int mhz) const;
    static quint32 roundToFraction(quint32 mhz);

private:
    static constexpr int BusMultiples = 80;

    void fillBusMultiples();

    // In 64 bits: 79 times a large bus clock does not fit an int.
    qint64 m_busMultiples[BusMultiples];
    int m_busMhz;
    QList<TscSampler *> m_samplers;
};

quint32 measureThreadProc(void *parameter);

#endif // KELVRA_CLOCKENGINE_H
