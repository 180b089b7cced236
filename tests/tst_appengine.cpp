/*
 * Tests the main window, AppEngine, mostly on a simulated machine from FakeMachine and in one case
 * on the real one. Each case runs in a scratch directory of its own, where config.dat is written
 * before the window starts and read back afterwards. Cases that use the options dialog queue a
 * callback with whenDialogOpens before the mouse press that opens it; the callback clicks buttons
 * from inside the dialog's modal run, so when the press returns, the dialog is closed and its
 * effect can be checked. The checks cover loading settings, applying and saving them on OK,
 * changing nothing otherwise, window flags and placement, and how node boxes and their lines are
 * laid out.
 */
#include "appengine.h"
#include "clockengine.h"
#include "dialogdriver.h"
#include "fakemachine.h"
#include "nodewidget.h"
#include "processorline.h"
#include "scratchdirectory.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <optional>

// Registers the list as a metatype so that refreshPlacesEveryProcessor_data can use it as a data
// column and QFETCH can read it back.
Q_DECLARE_METATYPE(QList<FakeProcessor>)

namespace {

// With this vendor and signature 0x700, fakeMachine's probe answer is one the tests expect bus
// rounding to be offered for; with "OtherMakerCo" they expect it not to be.
const QByteArray AcceptedVendor = "AuthenticZEL";

// A simulated machine whose processor is (or is not) offered bus rounding.
std::unique_ptr<FakeMachine> fakeMachine(bool busRounding, int count = 2)
{
    // fakeProcessors with its defaults: signature 0, core info 0 and APIC identifiers 0 to count -
    // 1, each its own box, as the single-core row of refreshPlacesEveryProcessor expects.
    auto fake = std::make_unique<FakeMachine>(fakeProcessors(count));
    fake->setProbeAnswer(busRounding ? AcceptedVendor : QByteArray("OtherMakerCo"), 0x700u);
    // fakeCounter returns clock * 1000 * 2000, so every value measured on this machine is 2000
    // MHz.
    fake->setCounterMhz(2000);
    return fake;
}

// QVERIFY and QCOMPARE return only from this helper; the calling case goes on, but it is already
// marked failed.
void writeConfig(const QByteArray &content)
{
    QFile file(QStringLiteral("config.dat"));
    // Truncate, so that a shorter content never keeps the tail of an earlier file.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// "(none)" stands for a file that is missing or cannot be opened, so that a comparison can tell it
// apart from an empty file, which reads as an empty array.
QByteArray readConfig()
{
    QFile file(QStringLiteral("config.dat"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// The text of every frequency line, box after box, and within a box in the order findChildren
// gives.
QStringList lineTexts(const AppEngine &window)
{
    QStringList texts;
    for (NodeWidget *box : window.nodes()) {
        for (QLabel *label : box->findChildren<QLabel *>(QStringLiteral("m_frequency")))
            texts << label->text();
    }
    return texts;
}

} // namespace

class tst_AppEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void realMachineEndToEnd();
    void refreshPlacesEveryProcessor_data();
    void refreshPlacesEveryProcessor();
    void startsWithoutProcessorTable();
    void loadConfig_data();
    void loadConfig();
    void optionsOkAppliesAndSaves_data();
    void optionsOkAppliesAndSaves();
    void optionsClosedWithoutOkChangesNothing_data();
    void optionsClosedWithoutOkChangesNothing();
    void busSpeedGroupFollowsTheProcessor_data();
    void busSpeedGroupFollowsTheProcessor();
    void alwaysOnTopKeepsThePlace();
    void optionsDialogBelongsToTheWindow();
    void saveReplacesALongerFile();
    void settingsOnADevice();

private:
    // Optional, so that init can make a fresh directory for each case and cleanup can destroy it
    // before the next one.
    std::optional<ScratchDirectory> m_dir;
};

void tst_AppEngine::init()
{
    // Every case gets a directory of its own, where config.dat is read and written.
    m_dir.emplace();
    QVERIFY(m_dir->enter());
}

void tst_AppEngine::cleanup()
{
    // The destructor makes the previous directory current again; QTemporaryDir then removes the
    // scratch one.
    m_dir.reset();
}

void tst_AppEngine::realMachineEndToEnd()
{
    AppEngine window;
    QVERIFY(window.init());
    ClockEngine *engine = window.engine();
    QVERIFY(engine);

    // One box per node, four to a row, each with processors / nodes lines.
    QCOMPARE(int(window.nodes().size()), engine->nodeCount());
    // Integer division: 8 processors on 2 nodes give 4 lines to each box.
    const int lines = engine->processorCount() / engine->nodeCount();
    auto *grid = window.findChild<QGridLayout *>(QStringLiteral("m_frameLayout"));
    QVERIFY(grid);
    for (int i = 0; i < window.nodes().size(); ++i) {
        NodeWidget *box = window.nodes().at(i);
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("m_cpu_name"))->text(),
                 QStringLiteral("CPU%1").arg(i));
        QCOMPARE(int(box->findChildren<QLabel *>(QStringLiteral("m_frequency")).size()), lines);
        int row, column, rowSpan, columnSpan;
        // Four boxes to a row: box 5 must stand at row 1, column 1.
        grid->getItemPosition(grid->indexOf(box), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, i / 4);
        QCOMPARE(column, i % 4);
    }

    // After the first refresh every line carries a measured value, but for a processor that this
    // process may not run on (taskset, a container's processor set): that one reads 0 MHz.
    quint32 allowed = 0;
    quint32 existing = 0;
    // Bit p of allowed is set when this process may run on processor p.
    QVERIFY(platform::processAffinityMask(&allowed, &existing));
    int shown = 0;
    for (int p = 0; p < engine->processorCount(); ++p) {
        const QLabel *line = lineOf(window, p);
        if (!line)
            continue;
        // Beyond its number, measuredLine also expects a "core: " prefix on a multi-core machine.
        QVERIFY2(measuredLine(*engine, p, allowed & (1u << p)).match(line->text()).hasMatch(),
                 qPrintable(QStringLiteral("processor %1: %2").arg(p).arg(line->text())));
        ++shown;
    }
    // Where the process may run everywhere, the topology is the machine's own, with every
    // processor on a line; otherwise the processors left out all count as node 0.
    QVERIFY(shown > 0);
    // Only when the process may run on every existing processor is every processor expected to
    // have a line.
    if (allowed == existing)
        QCOMPARE(shown, engine->processorCount());

    // The defaults, with no settings file.
    QVERIFY(window.timer()->isActive());
    QCOMPARE(window.timer()->interval(), 500);
    // With no settings file, init does not show the window; only an applied setting does, as the
    // loadConfig rows show.
    QVERIFY(!window.isVisible());
}

void tst_AppEngine::refreshPlacesEveryProcessor_data()
{
    QTest::addColumn<QList<FakeProcessor>>("machine");
    QTest::addColumn<QStringList>("texts"); // every line after the first refresh, box after box

    // Packages of family 15 whose node number is the APIC identifier shifted past the core bits.
    auto packages = [](quint32 coreInfo, const QList<quint32> &apicIds) {
        // Signature 0xF00 is family 15; coreInfo sets how many APIC bits count as core bits.
        QList<FakeProcessor> machine;
        for (quint32 apic : apicIds)
            machine << FakeProcessor { 0xF00u, coreInfo, apic };
        return machine;
    };
    const QString shown = QStringLiteral("%1: 2000 MHz");
    // The text a line keeps when no processor is refreshed on it: in the first row, box 2 keeps it
    // on both of its lines.
    const QString placeholder = QStringLiteral("2200 MHz");

    // Nodes 0, 4 and 1 make three boxes, 0 to 2: node 4 has none, box 2 gets no processor.
    QTest::newRow("node without a box before others")
        << packages(1, { 0, 1, 8, 9, 2, 3 })
        << QStringList { shown.arg(0), shown.arg(1), shown.arg(0),
                         shown.arg(1), placeholder,  placeholder };
    // Five processors on two nodes: two lines a box, and core 2 of node 0 has no line.
    QTest::newRow("core without a line before others")
        << packages(3, { 0, 1, 2, 4, 5 })
        << QStringList { shown.arg(0), shown.arg(1), shown.arg(0), shown.arg(1) };
    // Signature and core info 0: each of the four processors gets a box of its own, and lines
    // carry no core prefix.
    QTest::newRow("single-core flag: a box per processor")
        << fakeProcessors(4) << QStringList(4, QStringLiteral("2000 MHz"));
}

// Every processor is measured on every refresh; one that has no box or line is not shown, and
// the processors after it still are.
void tst_AppEngine::refreshPlacesEveryProcessor()
{
    QFETCH(QList<FakeProcessor>, machine);
    FakeMachine fake(machine);
    fake.setCounterMhz(2000);
    AppEngine window;
    QVERIFY(window.init());
    QTEST(lineTexts(window), "texts");
    // The readings are counted on threads pinned to processor p, so a processor that has no line
    // must still have been measured.
    for (int p = 0; p < machine.size(); ++p)
        QVERIFY2(fake.counterReadings(p) > 0, qPrintable(QString::number(p)));
}

// Without memory for the engine's processor table the window still starts, with one empty box.
void tst_AppEngine::startsWithoutProcessorTable()
{
    auto fake = fakeMachine(false, 4);
    // False under an allocator that replaces this program's own, such as valgrind's.
    if (!fake->setArrayAllocationsFail(true))
        QSKIP("allocations cannot be made to fail under this allocator");
    AppEngine window;
    const bool started = window.init();
    // Turned off before any check, so that nothing after init runs with failing allocations, even
    // when a check ends the case early.
    fake->setArrayAllocationsFail(false);
    QVERIFY(started);
    QCOMPARE(window.engine()->processorCount(), 0);
    QCOMPARE(int(window.nodes().size()), 1);
    QCOMPARE(lineTexts(window), QStringList());
    QVERIFY(window.timer()->isActive());
}

void tst_AppEngine::loadConfig_data()
{
    QTest::addColumn<std::optional<QByteArray>>("content");
    QTest::addColumn<bool>("busRounding");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("bus");
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<bool>("applied"); // always-on-top applied: the window re-created and shown
    QTest::addColumn<int>("engineBus");
    QTest::addColumn<bool>("opened");

    // No value: the case writes no config.dat at all.
    const std::optional<QByteArray> none;
    for (bool offered : { false, true }) {
        const char *kind = offered ? "bus rounding" : "no bus rounding";
        // Without a file, loadConfig is expected to report false and the defaults hold: 500 ms,
        // bus 0, not on top.
        QTest::addRow("%s: no file", kind)
            << none << offered << 500 << 0 << false << false << 200 << false;
        // An empty file still opens, so loadConfig reports true, while every setting keeps its
        // default.
        QTest::addRow("%s: empty file", kind)
            << std::optional(QByteArray()) << offered << 500 << 0 << false << false << 200 << true;
        QTest::addRow("%s: blanks and empty lines", kind)
            << std::optional(QByteArray(" \n\n\t \r\n")) << offered << 500 << 0 << false << false
            << 200 << true;
        // The third word turns always on top on, which shows the window; with bus rounding the
        // engine takes bus 0, and without it the engine keeps 200.
        QTest::addRow("%s: 500, 0, 1", kind)
            << std::optional(QByteArray("500\n0\n1\n")) << offered << 500 << 0 << true << true
            << (offered ? 0 : 200) << true;
        // Every row whose file has at least one word expects the window shown, even with always on
        // top off; the empty and blank files do not.
        QTest::addRow("%s: one word", kind) << std::optional(QByteArray("1000")) << offered << 1000
                                            << 0 << false << true << (offered ? 0 : 200) << true;
        // The second word counts as the bus speed only where bus rounding is offered; the engine's
        // bus stays 200 either way here.
        QTest::addRow("%s: two words", kind)
            << std::optional(QByteArray("100 200")) << offered << 100 << (offered ? 200 : 0)
            << false << true << (offered ? 200 : 200) << true;
        QTest::addRow("%s: bus 133", kind)
            << std::optional(QByteArray("200\r\n133\r\n0\r\n")) << offered << 200
            << (offered ? 133 : 0) << false << true << (offered ? 133 : 200) << true;
        // 150 is not an accepted bus speed and gives 0, and a third word of 2 still turns always
        // on top on.
        QTest::addRow("%s: bus 150", kind)
            << std::optional(QByteArray("200 150 2")) << offered << 200 << 0 << true << true
            << (offered ? 0 : 200) << true;
    }
}

void tst_AppEngine::loadConfig()
{
    QFETCH(std::optional<QByteArray>, content);
    QFETCH(bool, busRounding);

    // The file is written before the fake machine and the window exist, so init reads it.
    if (content)
        writeConfig(*content);
    auto fake = fakeMachine(busRounding);
    AppEngine window;
    QVERIFY(window.init());

    QTEST(window.samplePeriod(), "period");
    QTEST(window.timer()->interval(), "period");
    QTEST(window.fsbSpeed(), "bus");
    QTEST(window.alwaysOnTop(), "onTop");
    QTEST(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), "onTop");
    QTEST(window.isVisible(), "applied");
    // A window that was never on the screen is left for the window manager to place.
    QVERIFY(!window.testAttribute(Qt::WA_Moved));
    QTEST(window.engine()->busSpeed(), "engineBus");
    // Reading never writes.
    QCOMPARE(readConfig(), content.value_or("(none)"));
    // Called a second time, loadConfig is expected to return whether the file opened, not whether
    // it held any words.
    QTEST(window.loadConfig(), "opened");
}

void tst_AppEngine::optionsOkAppliesAndSaves_data()
{
    QTest::addColumn<bool>("busRounding");
    QTest::addColumn<QByteArrayList>("clicks");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<int>("engineBus");

    // The saved file is always three lines: sample period, bus speed, and always on top as 0 or 1.
    QTest::newRow("OK without a change")
        << false << QByteArrayList {} << QByteArray("500\n0\n0\n") << 200;
    QTest::newRow("1 sec") << false << QByteArrayList { "sp_1000" } << QByteArray("1000\n0\n0\n")
                           << 200;
    QTest::newRow("200 ms and always on top")
        << false << QByteArrayList { "sp_200", "m_always_on_top_checkbox" }
        << QByteArray("200\n0\n1\n") << 200;
    QTest::newRow("bus rounding: 133 MHz")
        << true << QByteArrayList { "fsb_133" } << QByteArray("500\n133\n0\n") << 133;
    // The "unknown" button saves bus speed 0, and the engine takes 0 as well.
    QTest::newRow("bus rounding: unknown gives 0")
        << true << QByteArrayList { "fsb_unknown" } << QByteArray("500\n0\n0\n") << 0;
}

void tst_AppEngine::optionsOkAppliesAndSaves()
{
    QFETCH(bool, busRounding);
    QFETCH(QByteArrayList, clicks);
    QFETCH(QByteArray, saved);

    auto fake = fakeMachine(busRounding);
    AppEngine window;
    QVERIFY(window.init());

    bool groupShown = false;
    // Queued before the press; it runs inside the dialog's modal run and ends the run with OK.
    whenDialogOpens([&](QWidget *dialog) {
        groupShown = !dialog->findChild<QGroupBox *>(QStringLiteral("m_fsb_group"))->isHidden();
        for (const QByteArray &name : clicks)
            click(dialog, name.constData());
        click(dialog, "m_OK");
    });
    // Any mouse button opens the dialog: the other cases use the left and the middle button. The
    // press returns only once the modal dialog has closed.
    QTest::mousePress(&window, Qt::RightButton, {}, QPoint(5, 5));

    QCOMPARE(groupShown, busRounding);
    QCOMPARE(readConfig(), saved);
    // "500\n0\n0\n" splits into "500", "0", "0" and a trailing empty field, so only the first
    // three fields are used.
    const QList<QByteArray> values = saved.split('\n');
    QCOMPARE(window.samplePeriod(), values.at(0).toInt());
    QCOMPARE(window.timer()->interval(), values.at(0).toInt());
    QVERIFY(window.timer()->isActive());
    QCOMPARE(window.fsbSpeed(), values.at(1).toInt());
    QCOMPARE(window.alwaysOnTop(), values.at(2) == "1");
    QCOMPARE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), values.at(2) == "1");
    // Every OK re-creates and shows the window.
    QVERIFY(window.isVisible());
    QTEST(window.engine()->busSpeed(), "engineBus");
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_AppEngine::optionsClosedWithoutOkChangesNothing_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close button") << 2;
}

void tst_AppEngine::optionsClosedWithoutOkChangesNothing()
{
    QFETCH(int, how);

    auto fake = fakeMachine(true);
    AppEngine window;
    QVERIFY(window.init());

    whenDialogOpens([how](QWidget *dialog) {
        // Every setting is changed before the dialog is closed, so that any one of them leaking
        // through would be seen.
        click(dialog, "sp_100");
        click(dialog, "fsb_166");
        click(dialog, "m_always_on_top_checkbox");
        if (how == 0)
            click(dialog, "m_Cancel");
        else if (how == 1)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
    });
    QTest::mousePress(&window, Qt::MiddleButton, {}, QPoint(60, 40));

    QVERIFY(!QApplication::activeModalWidget());
    // Nothing may be saved, and the defaults must hold.
    QCOMPARE(readConfig(), QByteArray("(none)"));
    QCOMPARE(window.samplePeriod(), 500);
    QCOMPARE(window.timer()->interval(), 500);
    QCOMPARE(window.fsbSpeed(), 0);
    QCOMPARE(window.alwaysOnTop(), false);
    QVERIFY(!window.isVisible());
    // Although fsb_166 was clicked, the engine keeps 200.
    QCOMPARE(window.engine()->busSpeed(), 200);
}

void tst_AppEngine::busSpeedGroupFollowsTheProcessor_data()
{
    QTest::addColumn<bool>("busRounding");
    QTest::addColumn<int>("bus"); // the main window's bus speed when the dialog opens
    QTest::addColumn<QByteArray>("checked");

    QTest::newRow("offered, 166") << true << 166 << QByteArray("fsb_166");
    QTest::newRow("offered, none") << true << 0 << QByteArray("fsb_unknown");
    QTest::newRow("not offered") << false << 0 << QByteArray();
}

void tst_AppEngine::busSpeedGroupFollowsTheProcessor()
{
    QFETCH(bool, busRounding);
    QFETCH(int, bus);
    QFETCH(QByteArray, checked);

    // The file's "1000" checks sp_1000; the second word picks the bus speed button.
    writeConfig(QByteArray("1000 ") + QByteArray::number(bus));
    auto fake = fakeMachine(busRounding);
    AppEngine window;
    QVERIFY(window.init());

    QStringList checkedButtons;
    bool groupHidden = false;
    whenDialogOpens([&](QWidget *dialog) {
        groupHidden = dialog->findChild<QGroupBox *>(QStringLiteral("m_fsb_group"))->isHidden();
        // Collects every checked button, the always-on-top check box included, so that a stray
        // checked button would fail the comparison.
        for (auto *button : dialog->findChildren<QAbstractButton *>()) {
            if (button->isChecked())
                checkedButtons << button->objectName();
        }
        click(dialog, "m_OK");
    });
    QTest::mousePress(&window, Qt::LeftButton);

    QCOMPARE(groupHidden, !busRounding);
    QStringList expected { QStringLiteral("sp_1000") };
    if (!checked.isEmpty())
        expected << QString::fromLatin1(checked);
    // Both lists are sorted, because the order of findChildren is not under test.
    checkedButtons.sort();
    expected.sort();
    QCOMPARE(checkedButtons, expected);
    // Without bus rounding OK keeps the main window's bus speed and leaves the engine alone.
    QCOMPARE(window.fsbSpeed(), busRounding ? bus : 0);
    QCOMPARE(window.engine()->busSpeed(), busRounding ? bus : 200);
}

void tst_AppEngine::alwaysOnTopKeepsThePlace()
{
    auto fake = fakeMachine(false);
    AppEngine window;
    QVERIFY(window.init());
    window.show();
    window.move(200, 150);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect before = window.geometry();

    // The repeated false checks that setting a value the window already has still keeps its place,
    // its visibility and its icon.
    for (bool on : { true, false, false }) {
        window.setAlwaysOnTop(on);
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), on);
        QCOMPARE(window.geometry().topLeft(), before.topLeft());
        // The icon must survive the window being created again.
        QVERIFY(!window.windowIcon().isNull());
    }
}

void tst_AppEngine::optionsDialogBelongsToTheWindow()
{
    // Always on top: the window manager keeps the dialog above the window only when it is the
    // window's transient, whatever native window the window has at the time.
    auto fake = fakeMachine(false);
    writeConfig("1000\n0\n1\n");
    AppEngine window;
    QVERIFY(window.init());
    // The file turns always on top on, so init already shows the window.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const Qt::WindowFlags dialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

    // OK with the check box clicked switches always on top, which re-creates the native window.
    for (bool onTop : { true, false, true }) {
        QCOMPARE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        // Taken before the dialog opens: the transient parent must be the native window the main
        // window had when the dialog appeared.
        QWindow *const windowHandle = window.windowHandle();
        QVERIFY(windowHandle);
        QWindow *transientParent = nullptr;
        QWindow *aboutTransientParent = nullptr;
        QWindow *dialogHandle = nullptr;
        Qt::WindowFlags flags;
        bool modal = false;
        whenDialogOpens([&](QWidget *dialog) {
            dialogHandle = dialog->windowHandle();
            transientParent = dialogHandle ? dialogHandle->transientParent() : nullptr;
            flags = dialog->windowFlags();
            modal = dialog->isModal();
            // The About box stays above the dialog in turn.
            whenDialogOpens([&](QWidget *about) {
                if (about->windowHandle())
                    aboutTransientParent = about->windowHandle()->transientParent();
                about->close();
            });
            click(dialog, "m_About");
            click(dialog, "m_always_on_top_checkbox");
            click(dialog, "m_OK");
        });
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(5, 5));

        QCOMPARE(transientParent, windowHandle);
        QVERIFY(dialogHandle);
        QCOMPARE(aboutTransientParent, dialogHandle);
        // Exactly these flags, with no stays-on-top hint carried over from the window.
        QCOMPARE(flags, dialogFlags);
        QVERIFY(modal);
        QVERIFY(!QApplication::activeModalWidget());
    }
    QCOMPARE(readConfig(), QByteArray("1000\n0\n0\n"));
}

void tst_AppEngine::saveReplacesALongerFile()
{
    // 100 bytes, more than any saved text, so that a save which does not truncate would leave
    // bytes behind.
    writeConfig(QByteArray(100, 'x'));
    // Whatever the umask, the file keeps the permissions it had.
    const QFile::Permissions kept = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(QStringLiteral("config.dat"), kept));
    auto fake = fakeMachine(true);
    AppEngine window;
    QVERIFY(window.init());

    whenDialogOpens([](QWidget *dialog) {
        click(dialog, "sp_1000");
        click(dialog, "fsb_166");
        click(dialog, "m_always_on_top_checkbox");
        click(dialog, "m_OK");
    });
    QTest::mousePress(&window, Qt::LeftButton);
    // Nothing of the earlier 100 bytes may remain after the saved text.
    QCOMPARE(readConfig(), QByteArray("\x31\x30\x30\x30\x0a\x31\x36\x36\x0a\x31\x0a"));
    // (The "user" bits only repeat, for whoever runs the test, what the others say.)
    const auto userBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    // The user bits are masked out; owner and group bits must match exactly.
    QCOMPARE(QFile::permissions(QStringLiteral("config.dat")) & ~userBits, kept);

    // What was saved is what the next start reads.
    AppEngine next;
    QVERIFY(next.init());
    QCOMPARE(next.samplePeriod(), 1000);
    QCOMPARE(next.fsbSpeed(), 166);
    QCOMPARE(next.alwaysOnTop(), true);
}

// A device in config.dat's place reads as an empty file and takes what is saved.
void tst_AppEngine::settingsOnADevice()
{
    // config.dat is a symbolic link to /dev/null, so reading it yields no bytes.
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), QStringLiteral("config.dat")));
    // Any warning that starts with "Could not" fails the case, so neither the read nor the save
    // may complain about the device.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^Could not")));
    auto fake = fakeMachine(false);
    AppEngine window;
    QVERIFY(window.init());
    QVERIFY(window.loadConfig());
    QCOMPARE(window.samplePeriod(), 500);
    QVERIFY(!window.isVisible());

    whenDialogOpens([](QWidget *dialog) {
        click(dialog, "sp_1000");
        click(dialog, "m_OK");
    });
    QTest::mousePress(&window, Qt::LeftButton);
    QCOMPARE(window.samplePeriod(), 1000);
    QVERIFY(window.saveConfig());
    // The save must leave the link in place rather than put a regular file there.
    QCOMPARE(QFileInfo(QStringLiteral("config.dat")).symLinkTarget(), QStringLiteral("/dev/null"));
}

// Makes the application object and runs every private slot as a case; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_AppEngine)
#include "tst_appengine.moc"
