// A value is taken only when the two counter brackets around the millisecond readings are narrow
// against the counter advance and enough milliseconds have passed; the same number k derived from
// the allowed error sets both limits and the outlier bound. A drop, or a rise by more than 1/32,
// is held back once: a single preempted or migrated sample then never reaches the display, while
// a real change shows one period later.

#include "tscsampler.h"

#include "platform/platform.h"

namespace {

// k: the bracket bound in parts of the counter advance, the least interval in milliseconds and
// the outlier bound's base, all from the allowed error in parts per million.
qint64 leastInterval(int allowedError)
{
    return 1000000 / allowedError;
}

} // namespace

TscSampler::TscSampler()
    : m_suspect(false)
    , m_lastMHz(0)
    , m_refTimeMs(0)
    , m_refTsc(0)
    , m_refWidth(0)
{
    measure(true, 10000);
}

quint32 TscSampler::readyAt(int allowedError) const
{
    return m_refTimeMs + quint32(leastInterval(allowedError));
}

void TscSampler::sample(quint32 &timeMs, qint64 &tsc, qint64 &width)
{
    // Five readings back to back: each millisecond reading is bracketed by two counter readings,
    // and the narrower bracket tells most exactly where that millisecond reading fell.
    const qint64 c1 = qint64(platform::readCounter());
    const quint32 m1 = platform::millisecondClock();
    const qint64 c2 = qint64(platform::readCounter());
    const quint32 m2 = platform::millisecondClock();
    const qint64 c3 = qint64(platform::readCounter());

    const qint64 w1 = c2 - c1;
    const qint64 w2 = c3 - c2;
    if (w2 <= w1) {
        timeMs = m2;
        tsc = c2;
        width = w2;
    } else {
        timeMs = m1;
        tsc = c1;
        width = w1;
    }
}

quint32 TscSampler::measure(bool reset, int allowedError)
{
    if (reset) {
        sample(m_refTimeMs, m_refTsc, m_refWidth);
        m_suspect = false;
        m_lastMHz = 0;
        return 0;
    }

    quint32 now;
    qint64 counter;
    qint64 width;
    sample(now, counter, width);

    // The clock did not advance, or wrapped: start the interval again from here.
    if (now <= m_refTimeMs) {
        m_refTimeMs = now;
        return 0;
    }

    // A counter behind the reference (taken on a processor whose counter runs ahead) cannot give
    // a value; take it as the new reference counter.
    const qint64 advance = counter - m_refTsc;
    if (advance <= 0)
        m_refTsc = counter;

    const qint64 k = leastInterval(allowedError);
    if ((m_refWidth + width) * k > advance)
        return 0;

    const quint32 elapsed = now - m_refTimeMs;
    if (elapsed < quint64(k))
        return 0;

    const quint32 value = quint32(advance / qint64(elapsed) / 1000);

    m_refTsc = counter;
    m_refTimeMs = now;
    m_refWidth = width;

    const quint32 last = m_lastMHz;
    if (last == 0 || value == last || m_suspect || value / (value - last) >= quint32(k / 3)) {
        m_suspect = false;
        m_lastMHz = value;
        return value;
    }
    m_suspect = true;
    return last;
}
