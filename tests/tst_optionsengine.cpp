/*
 * Drives the options dialog through an OptionsRecord. setOptions refuses a null record and
 * otherwise fills the dialog from the record, which the tests check against table rows: the
 * checked button names and whether the bus group is hidden. Clicking OK must write the shown
 * values back, set accepted and hide the dialog. The about and help boxes are caught by
 * messageBox, which returns the modal box's caption and text after closing it. Each test builds
 * its own dialog and record, so no state carries from one test to the next.
 */
#include "optionsengine.h"
#include "optionsrecord.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

// Sorted so that the comparison does not depend on the order of the dialog's children. Every
// checked button counts, including the always-on-top checkbox, so the expected lists name it too.
QStringList checkedButtons(const QWidget &dialog)
{
    QStringList names;
    for (auto *button : dialog.findChildren<QAbstractButton *>()) {
        if (button->isChecked())
            names << button->objectName();
    }
    names.sort();
    return names;
}

// The caption and text of the message box that 'open' shows, closed again with Escape.
QPair<QString, QString> messageBox(const std::function<void()> &open)
{
    QPair<QString, QString> seen;
    // A zero-delay timer fires only once open() is running the box's own modal event loop, so the
    // active modal widget is the box by then; if nothing is modal, seen stays a pair of empty
    // strings.
    QTimer::singleShot(0, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = { box->windowTitle(), box->text() };
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // open() blocks until Escape closes the box, so seen is already filled when this returns.
    open();
    return seen;
}

} // namespace

class tst_OptionsEngine : public QObject
{
    Q_OBJECT

private slots:
    void noRecordNoDialog();
    void showAndReadBack_data();
    void showAndReadBack();
    void aboutBox();
    void helpBox_data();
    void helpBox();
};

void tst_OptionsEngine::noRecordNoDialog()
{
    OptionsEngine dialog;
    QVERIFY(!dialog.setOptions(nullptr));
}

void tst_OptionsEngine::showAndReadBack_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("bus");
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<bool>("fsbEnabled");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<int>("periodBack");
    QTest::addColumn<int>("busBack");

    // Each row holds the record's period and bus, the sorted names expected to be checked, and
    // what OK must write back. For example, 250 ms and 150 MHz match no offered button, so sp_500
    // and fsb_unknown are checked and OK writes 500 and 0.
    QTest::newRow("100 ms, 133 MHz, on top")
        << 100 << 133 << true << true
        << QStringList { "fsb_133", "m_always_on_top_checkbox", "sp_100" } << 100 << 133;
    QTest::newRow("1 s, 200 MHz") << 1000 << 200 << false << true
                                  << QStringList { "fsb_200", "sp_1000" } << 1000 << 200;
    QTest::newRow("no bus speed") << 200 << 0 << false << true
                                  << QStringList { "fsb_unknown", "sp_200" } << 200 << 0;
    QTest::newRow("period and bus outside the offered values")
        << 250 << 150 << false << true << QStringList { "fsb_unknown", "sp_500" } << 500 << 0;
    // Without bus rounding no bus button is checked and OK keeps the window's value.
    QTest::newRow("bus rounding not offered")
        << 500 << 133 << false << false << QStringList { "sp_500" } << 500 << 133;
}

void tst_OptionsEngine::showAndReadBack()
{
    QFETCH(int, period);
    QFETCH(int, bus);
    QFETCH(bool, onTop);
    QFETCH(bool, fsbEnabled);

    OptionsRecord record { period, bus, onTop, true, fsbEnabled };
    OptionsEngine dialog;
    QVERIFY(dialog.setOptions(&record));
    // Filling the dialog must not mark the record accepted; only OK does that.
    QVERIFY(!record.accepted);
    QTEST(checkedButtons(dialog), "checked");
    // The bus group is hidden exactly when the record does not offer bus rounding.
    QCOMPARE(dialog.findChild<QGroupBox *>(QStringLiteral("m_fsb_group"))->isHidden(), !fsbEnabled);

    // OK without a change reads back what is shown, through the override alone.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Not implemented")));
    // The dialog is shown first, so that the later isVisible check proves the OK click closed it.
    dialog.show();
    QTest::mouseClick(dialog.findChild<QAbstractButton *>(QStringLiteral("m_OK")), Qt::LeftButton);
    QVERIFY(record.accepted);
    QVERIFY(!dialog.isVisible());
    QTEST(record.samplePeriod, "periodBack");
    QTEST(record.fsbSpeed, "busBack");
    QCOMPARE(record.alwaysOnTop, onTop);
    QCOMPARE(record.fsbEnabled, fsbEnabled);
}

void tst_OptionsEngine::aboutBox()
{
    OptionsRecord record { 500, 0, false, false, false };
    OptionsEngine dialog;
    QVERIFY(dialog.setOptions(&record));
    const auto [caption, text] = messageBox([&dialog] { dialog.onAbout(); });
    QCOMPARE(caption, QStringLiteral("About Kelvra"));
    QCOMPARE(text,
             QStringLiteral("<p align=\"center\">Kelvra v.2.0.1</p>"
                            "<p align=\"center\">Copyright &copy; 2026 The Kelvra developers. "
                            "All rights reserved.</p>"
                            "<p align=\"center\">The Kelvra developers</p>"));
}

void tst_OptionsEngine::helpBox_data()
{
    QTest::addColumn<bool>("fsbEnabled");
    QTest::newRow("with bus rounding") << true;
    QTest::newRow("without bus rounding") << false;
}

void tst_OptionsEngine::helpBox()
{
    QFETCH(bool, fsbEnabled);

    // helpBox_data runs this test both with and without bus rounding, because the help text gains
    // its FSB paragraph only when rounding is offered.
    OptionsRecord record { 500, 0, false, false, fsbEnabled };
    OptionsEngine dialog;
    QVERIFY(dialog.setOptions(&record));
    const auto [caption, text] = messageBox([&dialog] { dialog.onHelp(); });
    QCOMPARE(caption, QStringLiteral("Kelvra"));
    QString expected = QStringLiteral(
        "<b>Kelvra Help Information</b><br><hr><br>"
        "Clicking anywhere on the application brings up the Options menu.<br><br>"
        "<b>Sample Period:</b>  The refresh rate for calculating the processor speed.<br><br>");
    if (fsbEnabled) {
        expected += QStringLiteral("<b>FSB Speed:</b>  Rounds the calculated processor speed to "
                                   "the nearest multiple of the chosen FSB speed.<br><br>");
    }
    expected += QStringLiteral(
        "<b>Always on top:</b>  Select this checkbox to run Kelvra on top of all other open "
        "windows.");
    QCOMPARE(text, expected);
    // Closing the box leaves the record alone.
    QVERIFY(!record.accepted);
}

// QTEST_MAIN creates the application object that the dialog and its message boxes need.
QTEST_MAIN(tst_OptionsEngine)
#include "tst_optionsengine.moc"
