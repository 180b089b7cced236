#ifndef KELVRA_TSCSAMPLER_H
#define KELVRA_TSCSAMPLER_H

#include <QtGlobal>

// Turns the growth of one processor's time-stamp counter against the millisecond clock into that
// processor's clock in whole MHz. The caller runs it on a thread pinned to the processor; the
// sampler itself neither pins nor rounds.
class TscSampler
{
public:
    TscSampler();

    // One attempt. 0 means no value this time (call again); anything else is the clock in MHz.
    // allowedError is in parts per million and must be positive.
    quint32 measure(bool reset, int allowedError);
    // The millisecond-clock value from which on measure() with that allowed error can give a
    // value: until then too little time has passed since the reference.
    quint32 readyAt(int allowedError) const;

private:
    static void sample(quint32 &timeMs, qint64 &tsc, qint64 &width);

    bool m_suspect;
    quint32 m_lastMHz;
    quint32 m_refTimeMs;
    qint64 m_refTsc;
    qint64 m_refWidth;
};

#endif // KELVRA_TSCSAMPLER_H
