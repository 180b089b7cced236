#ifndef KELVRA_CPUTOPOLOGY_H
#define KELVRA_CPUTOPOLOGY_H

#include "platform/platform.h"

#include <QtGlobal>

class CpuTopology;

struct ProcessorRecord
{
    quint32 node;
    qint32 processor;
};

// What the topology worker reports for its processor.
struct TopologyInfo
{
    quint32 coreInfo;
    quint32 node;
};

// Handed to every worker as its thread parameter.
struct ThreadParam
{
    CpuTopology *runner;
    void *data;
};

enum RunStatus {
    RunDone = 0,
    RunNotInAffinityMask = 1,
    RunNoResources = 4,
};

// The logical processors with their node numbers, and the runner that executes a routine on a
// new thread pinned to one processor while the caller waits. Used from one thread only.
class CpuTopology
{
public:
    CpuTopology();
    ~CpuTopology();
    CpuTopology(const CpuTopology &) = delete;
    CpuTopology &operator=(const CpuTopology &) = delete;

    bool isMultiCore() const { return m_multiCore; }
    const ProcessorRecord *records() const { return m_records; }

    // Runs routine on a new thread pinned to processor (counted from 1) and returns when the
    // routine has called signalDone(), or at once with a status when no worker could be started.
    int runOnProcessor(platform::ThreadRoutine routine, void *data, int processor);
    // The worker's last action.
    void signalDone();

protected:
    ProcessorRecord *m_records;
    int m_count;
    int m_nodeCount;
    bool m_multiCore;

private:
    ThreadParam *m_param;
    platform::Handle m_thread;
    platform::Handle m_event;
};

quint32 topologyThreadProc(void *parameter);

#endif // KELVRA_CPUTOPOLOGY_H
