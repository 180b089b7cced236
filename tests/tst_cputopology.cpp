/*
 * Checks CpuTopology against FakeMachine, which is built from a list of FakeProcessor and an
 * optional affinity mask. discovery builds a topology and compares, per processor, its record and
 * node number, then the distinct node count and the multi-core flag. It also uses the fake's CPUID
 * call counts to check that only processors inside the mask were asked. runnerStatus drives
 * runOnProcessor with a routine that records where it was pinned. realMachine checks the real
 * topology only for consistency.
 */
#include "cputopology.h"
#include "fakemachine.h"

#include <QTest>

#include <optional>

// These types are registered so that QTest data columns can hold them.
Q_DECLARE_METATYPE(QList<FakeProcessor>)
Q_DECLARE_METATYPE(std::optional<quint32>)

namespace {

constexpr quint32 Family15 = 0x00000F00u;

struct Routine
{
    int calls = 0;
    // The value -2 marks a routine that never ran; runnerStatus expects it for every rejected
    // processor.
    int processor = -2;
};

quint32 recordingRoutine(void *parameter)
{
    auto *param = static_cast<ThreadParam *>(parameter);
    auto *routine = static_cast<Routine *>(param->data);
    ++routine->calls;
    routine->processor = platform::pinnedProcessor();
    // The runner is told the work is done before the routine returns; runnerStatus then checks
    // calls and processor as soon as runOnProcessor returns.
    param->runner->signalDone();
    return 0;
}

// Reads what the engine reads of the topology directly.
struct TopologyReader : CpuTopology
{
    // Deriving from CpuTopology gives the test direct access to m_count and m_nodeCount.
    int count() const { return m_count; }
    int nodes() const { return m_nodeCount; }
};

} // namespace

class tst_CpuTopology : public QObject
{
    Q_OBJECT

private slots:
    void discovery_data();
    void discovery();
    void runnerStatus_data();
    void runnerStatus();
    void realMachine();
};

void tst_CpuTopology::discovery_data()
{
    QTest::addColumn<QList<FakeProcessor>>("machine");
    QTest::addColumn<std::optional<quint32>>("affinity");
    QTest::addColumn<QList<quint32>>("nodes");
    QTest::addColumn<int>("nodeCount");
    QTest::addColumn<bool>("multiCore");

    // An empty optional means no affinity mask, so every processor is allowed.
    const std::optional<quint32> all;
    QTest::newRow("one processor, family 15")
        << fakeProcessors(1, Family15, 0, 5) << all << QList<quint32> { 5 } << 1 << false;
    QTest::newRow("one processor, other family")
        << fakeProcessors(1, 0x600, 0, 5) << all << QList<quint32> { 0 } << 1 << false;
    // Node numbers come from the processors only for family 15. Any other family puts every
    // processor on node 0, reports one node and no multi-core, whatever the core information says.
    QTest::newRow("family not 15: all node 0, core info ignored")
        << fakeProcessors(4, 0, 1, 0) << all << QList<quint32> { 0, 0, 0, 0 } << 1 << false;
    QTest::newRow("two single-core packages")
        << fakeProcessors(2, Family15, 0) << all << QList<quint32> { 0, 1 } << 2 << false;
    QTest::newRow("one dual-core package")
        << fakeProcessors(2, Family15, 1) << all << QList<quint32> { 0, 0 } << 1 << true;
    QTest::newRow("two dual-core packages")
        << fakeProcessors(4, Family15, 1) << all << QList<quint32> { 0, 0, 1, 1 } << 2 << true;
    // With core information 3 each package holds four processors, so processor p lands on node p
    // >> 2: processors 0 to 3 on node 0, and 4 to 7 on node 1.
    QTest::newRow("four cores a package: shift by 2")
        << fakeProcessors(8, Family15, 3) << all << QList<quint32> { 0, 0, 0, 0, 1, 1, 1, 1 } << 2
        << true;
    QTest::newRow("node numbers with a gap")
        << fakeProcessors(2, Family15, 0, 0, 4) << all << QList<quint32> { 0, 4 } << 2 << false;
    QTest::newRow("node numbers have three bits")
        << fakeProcessors(2, Family15, 0, 3, 8) << all << QList<quint32> { 3, 3 } << 1 << false;
    // Eight significant bits make the shift 24 + 8 = 32, which wraps to 0: EBX's own low bits.
    QTest::newRow("eight significant bits wrap the shift to 0")
        << fakeProcessors(1, Family15, 0x80, 5) << all << QList<quint32> { LowBitsOfLeaf1Ebx & 7 }
        << 1 << true;
    // The whole word counts: its low byte alone (4 bits) would shift by 28 and give node 0.
    QTest::newRow("bit 31 of the core information: shift 24")
        << fakeProcessors(1, Family15, 0x8000000Fu, 0x0A) << all << QList<quint32> { 2 } << 1
        << true;
    // Only processor 0 is in mask 0x1. Processor 1 keeps node 0, yet the node count is 2, because
    // its 0 differs from processor 0's node 6.
    QTest::newRow("processor outside the affinity mask keeps node 0")
        << fakeProcessors(2, Family15, 0, 6) << std::optional<quint32>(0x1)
        << QList<quint32> { 6, 0 } << 2 << false;
}

void tst_CpuTopology::discovery()
{
    QFETCH(QList<FakeProcessor>, machine);
    QFETCH(std::optional<quint32>, affinity);
    QFETCH(QList<quint32>, nodes);
    QFETCH(int, nodeCount);
    QFETCH(bool, multiCore);

    FakeMachine fake(machine, affinity);
    const TopologyReader topology;

    QCOMPARE(topology.count(), int(machine.size()));
    QCOMPARE(topology.nodes(), nodeCount);
    QCOMPARE(topology.isMultiCore(), multiCore);
    for (int p = 0; p < topology.count(); ++p) {
        QCOMPARE(topology.records()[p].processor, p);
        QCOMPARE(topology.records()[p].node, nodes.at(p));
        // A processor outside the mask is never run: no worker asked its CPUID.
        const bool allowed = !affinity || (*affinity & (1u << p));
        QCOMPARE(fake.cpuidCalls(p) > 0, allowed);
    }
}

void tst_CpuTopology::runnerStatus_data()
{
    QTest::addColumn<int>("processor"); // counted from 1
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("ranOn");

    // Mask 0xB sets bits 0, 1 and 3, so of the processors numbered from 1 only 1, 2 and 4 may run.
    // Processor 4 runs pinned to 3, while 3 (bit 2), 5, 33 and 0 are all refused.
    QTest::newRow("first processor") << 1 << int(RunDone) << 0;
    QTest::newRow("last processor") << 4 << int(RunDone) << 3;
    QTest::newRow("outside the affinity mask") << 3 << int(RunNotInAffinityMask) << -2;
    QTest::newRow("beyond the machine") << 5 << int(RunNotInAffinityMask) << -2;
    QTest::newRow("beyond the 32-bit mask") << 33 << int(RunNotInAffinityMask) << -2;
    QTest::newRow("zero") << 0 << int(RunNotInAffinityMask) << -2;
}

void tst_CpuTopology::runnerStatus()
{
    QFETCH(int, processor);
    QFETCH(int, status);
    QFETCH(int, ranOn);

    FakeMachine fake(fakeProcessors(4, 0, 0), 0xBu);
    CpuTopology topology;
    Routine routine;
    QCOMPARE(topology.runOnProcessor(recordingRoutine, &routine, processor), status);
    // The routine ran exactly once, pinned, or not at all; either way it is done on return.
    QCOMPARE(routine.calls, status == RunDone ? 1 : 0);
    QCOMPARE(routine.processor, ranOn);
}

void tst_CpuTopology::realMachine()
{
    // Whatever the node numbers are here (they change from run to run), they are consistent.
    const TopologyReader topology;
    QCOMPARE(topology.count(), platform::processorCount());
    // Every node number must lie in 0 to 7 and there can be at most eight nodes. The distinct
    // values gathered below must equal the topology's own node count.
    QVERIFY(topology.nodes() >= 1 && topology.nodes() <= 8);
    QList<quint32> distinct;
    for (int p = 0; p < topology.count(); ++p) {
        QVERIFY(topology.records()[p].node < 8);
        if (!distinct.contains(topology.records()[p].node))
            distinct << topology.records()[p].node;
    }
    QCOMPARE(int(distinct.size()), topology.nodes());
}

QTEST_APPLESS_MAIN(tst_CpuTopology)
#include "tst_cputopology.moc"
