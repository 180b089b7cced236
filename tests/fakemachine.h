#ifndef KELVRA_FAKEMACHINE_H
#define KELVRA_FAKEMACHINE_H

#include "platform/platform.h"

#include <QByteArray>
#include <QList>

#include <optional>

// What a fake leaf 1 EBX carries below the APIC identifier: fields that must play no part,
// unless the shift wraps to 0.
constexpr quint32 LowBitsOfLeaf1Ebx = 0x00010803u;

// One simulated logical processor, as CPUID describes it.
struct FakeProcessor
{
    quint32 signature = 0; // leaf 0x80000001 EAX
    quint32 coreInfo = 0; // leaf 0x80000008 ECX
    quint32 apicId = 0; // leaf 1 EBX bits 24 to 31
};

// Processors of one kind, with APIC identifiers from firstApic on, apicStep apart.
QList<FakeProcessor> fakeProcessors(int count, quint32 signature = 0, quint32 coreInfo = 0,
                                    quint32 firstApic = 0, quint32 apicStep = 1);

// Points the platform layer at a simulated machine: its processors' CPUID answers, a vendor and
// extended signature for unpinned threads (where the probe runs), and a millisecond clock that
// advances one millisecond per reading with a counter that runs at exactly counterMhz.
// Installed by the constructor, removed by the destructor.
class FakeMachine
{
public:
    explicit FakeMachine(const QList<FakeProcessor> &processors,
                         std::optional<quint32> affinityMask = std::nullopt);
    ~FakeMachine();

    void setProbeAnswer(const QByteArray &vendor, quint32 signature);
    void setCounterMhz(quint64 mhz);

    // While set, every array allocated with new (std::nothrow) comes back null, as when memory
    // is exhausted: the engine allocates its processor table so. False when that cannot be had
    // here: under valgrind, whose allocator stands in for this program's replacement.
    bool setArrayAllocationsFail(bool fail);

    // CPUID calls and counter readings made on a thread pinned to the processor.
    int cpuidCalls(int processor) const;
    int counterReadings(int processor) const;
};

#endif // KELVRA_FAKEMACHINE_H
