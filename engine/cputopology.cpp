#include "cputopology.h"

#include <new>

namespace {

constexpr int NodeNumbers = 8;

int significantBits(quint32 value)
{
    return value == 0 ? 0 : 32 - __builtin_clz(value);
}

} // namespace

CpuTopology::CpuTopology()
    : m_records(nullptr)
    , m_count(0)
    , m_nodeCount(0)
    , m_multiCore(false)
    , m_param(nullptr)
    , m_thread(nullptr)
    , m_event(nullptr)
{
    bool seen[NodeNumbers] = {};

    m_count = platform::processorCount();
    m_records = new (std::nothrow) ProcessorRecord[m_count];
    if (!m_records) {
        // Nothing can be measured without the table; the engine then has no processors.
        m_count = 0;
    }

    for (int p = 0; p < m_count; ++p) {
        TopologyInfo info = {};
        // A processor that could not be run keeps the zeroed record: node 0.
        runOnProcessor(topologyThreadProc, &info, p + 1);
        if (info.coreInfo != 0)
            m_multiCore = true;
        seen[info.node & (NodeNumbers - 1)] = true;
        m_records[p].node = info.node;
        m_records[p].processor = p;
    }

    for (bool s : seen) {
        if (s)
            ++m_nodeCount;
    }
    if (m_nodeCount == 0)
        m_nodeCount = 1;
}

CpuTopology::~CpuTopology()
{
    delete[] m_records;
    delete m_param;
}

int CpuTopology::runOnProcessor(platform::ThreadRoutine routine, void *data, int processor)
{
    if (!m_param) {
        m_param = new (std::nothrow) ThreadParam;
        if (!m_param)
            return RunNoResources;
    }
    m_param->runner = this;
    m_param->data = data;

    // A number the 32-bit mask cannot name is outside every mask.
    if (processor < 1 || processor > platform::MaxProcessors)
        return RunNotInAffinityMask;
    const quint32 mask = 1u << (processor - 1);

    quint32 processMask = 0;
    quint32 systemMask = 0;
    if (!platform::processAffinityMask(&processMask, &systemMask) || (processMask & mask) != mask)
        return RunNotInAffinityMask;

    m_event = platform::createEvent();
    if (!m_event)
        return RunNoResources;
    platform::resetEvent(m_event);

    // The worker finds its own handle here, so it must be stored before the thread runs.
    m_thread = platform::createSuspendedThread(routine, m_param);
    if (!m_thread) {
        platform::closeHandle(m_event);
        m_event = nullptr;
        return RunNoResources;
    }

    // When the thread cannot be pinned or started it never runs: discard it and wait for nothing.
    int failure = RunDone;
    if (!platform::setThreadAffinityMask(m_thread, mask))
        failure = RunNotInAffinityMask;
    else if (!platform::resumeThread(m_thread))
        failure = RunNoResources;
    if (failure != RunDone) {
        platform::closeHandle(m_thread);
        m_thread = nullptr;
        platform::closeHandle(m_event);
        m_event = nullptr;
        return failure;
    }

    platform::waitForEvent(m_event);
    platform::closeHandle(m_event);
    m_event = nullptr;
    return RunDone;
}

void CpuTopology::signalDone()
{
    if (m_thread) {
        platform::closeHandle(m_thread);
        m_thread = nullptr;
    }
    platform::setEvent(m_event);
}

quint32 topologyThreadProc(void *parameter)
{
    auto *param = static_cast<ThreadParam *>(parameter);
    CpuTopology *runner = param->runner;
    auto *info = static_cast<TopologyInfo *>(param->data);

    quint32 coreInfo = 0;
    quint32 node = 0;
    const quint32 signature = platform::cpuid(0x80000001u).eax;
    if ((signature & 0xF00u) == 0xF00u) {
        coreInfo = platform::cpuid(0x80000008u).ecx;
        // Bits 24 to 31 of EBX hold the initial APIC identifier; the bits that number the cores
        // within a package sit at its bottom, so the package (node) number lies above them.
        const quint32 ebx = platform::cpuid(1).ebx;
        const int shift = (24 + significantBits(coreInfo)) % 32;
        node = (ebx >> shift) & 7u;
    }
    info->coreInfo = coreInfo;
    info->node = node;

    runner->signalDone();
    return 0;
}
