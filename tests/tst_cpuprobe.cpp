/*
 * Checks how CpuProbe sets three flags: whether CPUID may be used, whether the vendor read from
 * leaf 0 matches, and whether the processor is family 7. The fakes given to
 * platform::setSourcesForTesting stand in for the identification-bit check and for CPUID. They
 * read the s_ globals, and fakeCpuid logs each leaf it is asked for, so each data row also fixes
 * which leaves the probe queries and in what order. cleanup clears the fakes after every case, so
 * realProcessor sees the real platform.
 */
#include "cpuprobe.h"
#include "platform/platform.h"
#include "testsupport.h"

#include <QList>
#include <QTest>

namespace {

// These are plain functions that cannot capture, so they read globals; detect sets all four before
// it builds the probe.
bool s_toggles = true;
QByteArray s_vendor;
quint32 s_signature = 0;
QList<quint32> s_leaves;

bool fakeToggles()
{
    return s_toggles;
}

platform::CpuidRegisters fakeCpuid(int, quint32 leaf)
{
    // The leaf is logged before any answer is built, so a leaf counts as queried even when the
    // fake fills no register for it.
    s_leaves << leaf;
    platform::CpuidRegisters r;
    if (leaf == 0) {
        setVendor(r, s_vendor);
    } else if (leaf == 0x80000001u) {
        r.eax = s_signature;
    }
    return r;
}

} // namespace

class tst_CpuProbe : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { platform::setSourcesForTesting({}); }
    void detect_data();
    void detect();
    void realProcessor();
};

void tst_CpuProbe::detect_data()
{
    QTest::addColumn<bool>("toggles");
    QTest::addColumn<QByteArray>("vendor");
    QTest::addColumn<quint32>("signature");
    QTest::addColumn<bool>("hasCpuid");
    QTest::addColumn<bool>("isVendor");
    QTest::addColumn<bool>("isFamily7");
    QTest::addColumn<QList<quint32>>("leaves");

    // The family sits in bits 8 to 11 of the signature, as the rows show: 0xFFFFF7FF still has 0x7
    // there and counts as family 7, while 0x6FF and 0xF00 give 6 and 15.
    const QList<quint32> both { 0, 0x80000001u };
    QTest::newRow("no CPUID: nothing executed") << false << QByteArray("AuthenticZEL") << 0x700u
                                                << false << false << false << QList<quint32> {};
    QTest::newRow("family 7") << true << QByteArray("AuthenticZEL") << 0x700u << true << true
                              << true << both;
    QTest::newRow("family 7, other bits set")
        << true << QByteArray("AuthenticZEL") << 0xFFFFF7FFu << true << true << true << both;
    QTest::newRow("family 15") << true << QByteArray("AuthenticZEL") << 0xF00u << true << true
                               << false << both;
    QTest::newRow("family 6") << true << QByteArray("AuthenticZEL") << 0x6FFu << true << true
                              << false << both;
    // The vendor match is case-sensitive. A mismatch ends the probe after leaf 0, so the signature
    // leaf is never queried.
    QTest::newRow("vendor differs in case only") << true << QByteArray("AuthenticZel") << 0x700u
                                                 << true << false << false << QList<quint32> { 0 };
    QTest::newRow("other vendor") << true << QByteArray("OtherMakerCo") << 0x700u << true << false
                                  << false << QList<quint32> { 0 };
}

void tst_CpuProbe::detect()
{
    QFETCH(bool, toggles);
    QFETCH(QByteArray, vendor);
    QFETCH(quint32, signature);

    s_toggles = toggles;
    s_vendor = vendor;
    s_signature = signature;
    s_leaves.clear();
    platform::Sources fakes;
    fakes.identificationBitToggles = fakeToggles;
    fakes.cpuid = fakeCpuid;
    platform::setSourcesForTesting(fakes);

    const CpuProbe probe;
    QTEST(probe.m_hasCpuid, "hasCpuid");
    QTEST(probe.m_isVendor, "isVendor");
    QTEST(probe.m_isFamily7, "isFamily7");
    QTEST(s_leaves, "leaves");
}

// Every x86-64 processor has CPUID; whether it is the accepted vendor is read independently of
// the probe, and family 7 is never reported without it.
void tst_CpuProbe::realProcessor()
{
    const CpuProbe probe;
    QVERIFY(probe.m_hasCpuid);
    QCOMPARE(probe.m_isVendor, vendorOf(platform::cpuid(0)) == "AuthenticZEL");
    QVERIFY(probe.m_isVendor || !probe.m_isFamily7);
}

QTEST_APPLESS_MAIN(tst_CpuProbe)
#include "tst_cpuprobe.moc"
