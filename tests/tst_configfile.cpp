/*
 * Tests config parsing and writing by running byte buffers through ConfigFile::readWords, which
 * splits a device into words, and then ConfigFile::fromWords, which turns those words into period,
 * bus and on-top settings. The read rows check how white space, line endings, signs, leading
 * zeros, overflow and junk are handled, with each missing or rejected word falling back to 500, 0
 * or false. The format rows check the exact bytes written. They also check that those bytes parse
 * back to the same settings.
 */
#include "configfile.h"

#include <QBuffer>
#include <QTest>

class tst_ConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void format_data();
    void format();
};

// Each row pairs raw file bytes with the settings expected after parsing, and words may be split
// by any white space, including CR alone, vertical tab and form feed.
void tst_ConfigFile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("bus");
    QTest::addColumn<bool>("onTop");

    QTest::newRow("three lines") << QByteArray("1000\n133\n1\n") << 1000 << 133 << true;
    QTest::newRow("one line, blanks and tabs")
        << QByteArray(" 200 \t 166\t0") << 200 << 166 << false;
    QTest::newRow("CR LF, leading blanks, blank lines")
        << QByteArray("\r\n  100\r\n\r\n   200\r\n1\r\n") << 100 << 200 << true;
    QTest::newRow("CR alone ends lines") << QByteArray("1000\r100\r1\r") << 1000 << 100 << true;
    QTest::newRow("other white space") << QByteArray("200\v100\f1") << 200 << 100 << true;
    QTest::newRow("one word") << QByteArray("1000") << 1000 << 0 << false;
    QTest::newRow("two words") << QByteArray("100 200") << 100 << 200 << false;
    QTest::newRow("fourth word ignored") << QByteArray("200 100 1 500") << 200 << 100 << true;
    // The periods these rows keep are 100, 200, 500 and 1000. 250 falls back to 500, as do zero,
    // negatives, fractions, suffixes and doubled signs.
    QTest::newRow("period 250") << QByteArray("250 0 0") << 500 << 0 << false;
    QTest::newRow("period 0") << QByteArray("0 0 0") << 500 << 0 << false;
    QTest::newRow("period abc") << QByteArray("abc 0 0") << 500 << 0 << false;
    QTest::newRow("period -100") << QByteArray("-100 0 0") << 500 << 0 << false;
    QTest::newRow("period 500ms") << QByteArray("500ms 0 0") << 500 << 0 << false;
    QTest::newRow("period +200") << QByteArray("+200 0 0") << 200 << 0 << false;
    QTest::newRow("period 0200") << QByteArray("0200 0 0") << 200 << 0 << false;
    QTest::newRow("period 200.0") << QByteArray("200.0 0 0") << 500 << 0 << false;
    QTest::newRow("period ++200") << QByteArray("++200 0 0") << 500 << 0 << false;
    // 4294967496 is 2^32 + 200, and the expected 500 rather than 200 shows that an overflowing
    // number is rejected, not wrapped.
    QTest::newRow("period 4294967296 + 200 wraps to nothing")
        << QByteArray("4294967496 0 0") << 500 << 0 << false;
    // A bus of 150 reads as 0 while 133 is kept.
    QTest::newRow("bus 150") << QByteArray("500 150 0") << 500 << 0 << false;
    QTest::newRow("bus 133") << QByteArray("500 133 0") << 500 << 133 << false;
    QTest::newRow("on top 2") << QByteArray("500 0 2") << 500 << 0 << true;
    QTest::newRow("on top yes") << QByteArray("500 0 yes") << 500 << 0 << false;
    // Any nonzero number that fits in 32 bits turns on-top on, while 2^32, a bare sign or a word
    // give false.
    QTest::newRow("on top 4294967295") << QByteArray("500 0 4294967295") << 500 << 0 << true;
    QTest::newRow("on top 4294967296") << QByteArray("500 0 4294967296") << 500 << 0 << false;
    QTest::newRow("on top +") << QByteArray("500 0 +") << 500 << 0 << false;
    // The NUL joins "100" and "0" into one word, so the period is rejected, and the next two words
    // give bus 0 and on-top 1.
    QTest::newRow("NUL inside a word")
        << QByteArray("100") + '\0' + QByteArray("0 0 1") << 500 << 0 << true;
    QTest::newRow("not UTF-8") << QByteArray("\xc3\x28 133 1") << 500 << 133 << true;
}

void tst_ConfigFile::read()
{
    QFETCH(QByteArray, content);

    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const ConfigFile::Settings settings = ConfigFile::fromWords(ConfigFile::readWords(buffer));
    QTEST(settings.samplePeriod, "period");
    QTEST(settings.fsbSpeed, "bus");
    QTEST(settings.alwaysOnTop, "onTop");
}

void tst_ConfigFile::format_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("bus");
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("1000, 166, on") << 1000 << 166 << true << QByteArray("1000\n166\n1\n");
    QTest::newRow("start values") << 500 << 0 << false << QByteArray("500\n0\n0\n");
}

void tst_ConfigFile::format()
{
    QFETCH(int, period);
    QFETCH(int, bus);
    QFETCH(bool, onTop);
    QFETCH(QByteArray, bytes);

    const QByteArray written = ConfigFile::format({ period, bus, onTop });
    QCOMPARE(written, bytes);

    // What is written reads back to the same settings.
    QByteArray copy = written;
    QBuffer buffer(&copy);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const ConfigFile::Settings back = ConfigFile::fromWords(ConfigFile::readWords(buffer));
    QCOMPARE(back.samplePeriod, period);
    QCOMPARE(back.fsbSpeed, bus);
    QCOMPARE(back.alwaysOnTop, onTop);
}

QTEST_APPLESS_MAIN(tst_ConfigFile)
#include "tst_configfile.moc"
