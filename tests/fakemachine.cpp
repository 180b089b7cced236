#include "fakemachine.h"

#include "testsupport.h"

#include <atomic>
#include <new>

namespace {

struct State
{
    QList<FakeProcessor> processors;
    QByteArray vendor;
    quint32 probeSignature = 0;
    std::atomic<quint64> counterMhz { 1000 };
    std::atomic<quint32> clock { 1 };
    std::atomic<int> cpuidCalls[platform::MaxProcessors] = {};
    std::atomic<int> counterReadings[platform::MaxProcessors] = {};
};

State *s_state = nullptr;
std::atomic<bool> s_arrayAllocationsFail { false };

platform::CpuidRegisters fakeCpuid(int processor, quint32 leaf)
{
    platform::CpuidRegisters r;
    if (processor < 0) {
        if (leaf == 0) {
            setVendor(r, s_state->vendor);
        } else if (leaf == 0x80000001u) {
            r.eax = s_state->probeSignature;
        }
        return r;
    }
    s_state->cpuidCalls[processor].fetch_add(1);
    const FakeProcessor &p = s_state->processors.at(processor);
    if (leaf == 0x80000001u)
        r.eax = p.signature;
    else if (leaf == 0x80000008u)
        r.ecx = p.coreInfo;
    else if (leaf == 1)
        r.ebx = p.apicId << 24 | LowBitsOfLeaf1Ebx;
    return r;
}

// The clock advances on every reading, and the counter stands at exactly counterMhz ticks per
// microsecond of the last clock value: brackets are then exact and every value is counterMhz.
quint32 fakeClock()
{
    return s_state->clock.fetch_add(1) + 1;
}

quint64 fakeCounter()
{
    const int processor = platform::pinnedProcessor();
    if (processor >= 0)
        s_state->counterReadings[processor].fetch_add(1);
    return quint64(s_state->clock.load()) * 1000 * s_state->counterMhz.load();
}

} // namespace

QList<FakeProcessor> fakeProcessors(int count, quint32 signature, quint32 coreInfo,
                                    quint32 firstApic, quint32 apicStep)
{
    QList<FakeProcessor> list;
    for (int p = 0; p < count; ++p)
        list << FakeProcessor { signature, coreInfo, firstApic + quint32(p) * apicStep };
    return list;
}

// Replaces the library's nothrow array allocation for the whole test program; the ordinary
// delete[] still frees what it returns.
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    if (s_arrayAllocationsFail.load())
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

FakeMachine::FakeMachine(const QList<FakeProcessor> &processors,
                         std::optional<quint32> affinityMask)
{
    s_state = new State;
    s_state->processors = processors;
    platform::Sources fakes;
    fakes.cpuid = fakeCpuid;
    fakes.counter = fakeCounter;
    fakes.milliseconds = fakeClock;
    fakes.processorCount = int(processors.size());
    fakes.processAffinityMask = affinityMask;
    platform::setSourcesForTesting(fakes);
}

FakeMachine::~FakeMachine()
{
    platform::setSourcesForTesting({});
    s_arrayAllocationsFail = false;
    delete s_state;
    s_state = nullptr;
}

void FakeMachine::setProbeAnswer(const QByteArray &vendor, quint32 signature)
{
    s_state->vendor = vendor;
    s_state->probeSignature = signature;
}

bool FakeMachine::setArrayAllocationsFail(bool fail)
{
    s_arrayAllocationsFail = fail;
    // The replaceable function itself: a new-expression whose result goes unused may be left
    // out by the optimiser, and would then tell nothing.
    void *probe = ::operator new[](1, std::nothrow);
    ::operator delete[](probe);
    return (probe == nullptr) == fail;
}

void FakeMachine::setCounterMhz(quint64 mhz)
{
    s_state->counterMhz = mhz;
}

int FakeMachine::cpuidCalls(int processor) const
{
    return s_state->cpuidCalls[processor].load();
}

int FakeMachine::counterReadings(int processor) const
{
    return s_state->counterReadings[processor].load();
}
