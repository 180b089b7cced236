#include "contexttranslator.h"
#include "corewidget.h"
#include "fittinglabel.h"
#include "nodewidget.h"
#include "uimain.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include <climits>
#include <memory>

namespace {

QLabel *valueLabel(QWidget *line)
{
    return line->findChild<QLabel *>(QStringLiteral("m_frequency"));
}

// The box's lines in core order, as its column lays them out.
QList<CoreWidget *> linesOf(NodeWidget &box)
{
    auto *column = box.findChild<QGridLayout *>(QStringLiteral("frame4Layout"));
    QList<CoreWidget *> lines;
    for (int row = 0; row < column->rowCount(); ++row) {
        if (QLayoutItem *item = column->itemAtPosition(row, 0))
            lines << qobject_cast<CoreWidget *>(item->widget());
    }
    return lines;
}

QStringList textsOf(NodeWidget &box)
{
    QStringList texts;
    for (CoreWidget *line : linesOf(box))
        texts << valueLabel(line)->text();
    return texts;
}

QImage picture(const char *name)
{
    return QImage(QStringLiteral(":/images/%1.xpm").arg(QLatin1String(name)))
        .convertToFormat(QImage::Format_RGB32);
}

// Empty when the shot shows the picture at `at`, except within `label`, where only green on black
// may show, and some bright green must: the label's text on its background, which must merge
// with the picture's window.
QString compareRendering(const QImage &shot, QPoint at, const QImage &pic, const QRect &label)
{
    int textPixels = 0;
    for (int y = 0; y < pic.height(); ++y) {
        for (int x = 0; x < pic.width(); ++x) {
            const QRgb got = shot.pixel(at.x() + x, at.y() + y);
            const bool inLabel = label.contains(x, y);
            const bool fits = inLabel ? qRed(got) == 0 && qBlue(got) == 0 : got == pic.pixel(x, y);
            if (!fits)
                return QStringLiteral("pixel %1,%2 of the picture at %3,%4 is %5")
                    .arg(x)
                    .arg(y)
                    .arg(at.x())
                    .arg(at.y())
                    .arg(QColor(got).name());
            if (inLabel && qGreen(got) >= 128)
                ++textPixels;
        }
    }
    if (!label.isEmpty() && textPixels == 0)
        return QStringLiteral("no text in the label of the picture at %1,%2")
            .arg(at.x())
            .arg(at.y());
    return QString();
}

// Checks a whole box in a shot: plate, lines and strip, one under the other with no gap.
QString compareBox(const QImage &shot, QWidget *in, NodeWidget &box, int lines)
{
    const QPoint top = box.findChild<QFrame *>(QStringLiteral("frame3"))->mapTo(in, QPoint(0, 0));
    QString diff = compareRendering(shot, top, picture("node_plate"), QRect(17, 10, 70, 20));
    for (int k = 0; k < lines && diff.isEmpty(); ++k)
        diff = compareRendering(shot, top + QPoint(0, 36 + 34 * k), picture("core_panel"),
                                QRect(10, 10, 80, 16));
    if (diff.isEmpty())
        diff = compareRendering(shot, top + QPoint(0, 36 + 34 * lines), picture("node_strip"),
                                QRect());
    return diff;
}

// Whether a text in that font fits the label: its advance no wider, its ink no taller.
bool fitsIn(const QFont &font, const QString &text, const QLabel *label)
{
    const QFontMetricsF metrics(font, label);
    return metrics.horizontalAdvance(text) <= label->width()
        && metrics.tightBoundingRect(text).height() <= label->height();
}

} // namespace

class tst_Widgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void coreFormat_data();
    void coreFormat();
    void corePlaceholder();

    void nodeName_data();
    void nodeName();
    void nodeLines_data();
    void nodeLines();
    void ignoredCores_data();
    void ignoredCores();
    void nodeDeletesEachLineOnce();
    void nodeRendering_data();
    void nodeRendering();
    void boxesInMainWindow();
    void textsFitTheirLabels_data();
    void textsFitTheirLabels();
};

void tst_Widgets::initTestCase()
{
    // A locale that groups digits ("1.000"): the display must not follow it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void tst_Widgets::coreFormat_data()
{
    QTest::addColumn<bool>("multiCore");
    QTest::addColumn<int>("core");
    QTest::addColumn<int>("mhz");
    QTest::addColumn<QString>("text");
    QTest::newRow("single core hides its number") << false << 3 << 933 << "933 MHz";
    QTest::newRow("multi-core numbers from 0") << true << 0 << 933 << "0: 933 MHz";
    QTest::newRow("zero") << false << 0 << 0 << "0 MHz";
    QTest::newRow("zero, multi-core") << true << 2 << 0 << "2: 0 MHz";
    QTest::newRow("no padding") << false << 0 << 800 << "800 MHz";
    QTest::newRow("no grouping") << false << 0 << 1000 << "1000 MHz";
    QTest::newRow("no grouping, multi-core") << true << 15 << 12345 << "15: 12345 MHz";
}

void tst_Widgets::coreFormat()
{
    QFETCH(bool, multiCore);
    QFETCH(int, core);
    QFETCH(int, mhz);
    CoreWidget line(nullptr, multiCore, core);
    QCOMPARE(line.size(), QSize(108, 36));
    line.setSpeed(mhz);
    QTEST(valueLabel(&line)->text(), "text");
    // However long the text, the label keeps its place on the panel's window.
    QCOMPARE(valueLabel(&line)->geometry(), QRect(10, 10, 80, 16));
    QCOMPARE(line.objectName(), QStringLiteral("UI_Core"));
    QCOMPARE(line.metaObject()->className(), "CoreWidget");
}

// The placeholder stands until the first value and returns with every language change, under
// the form's translation context; the next value replaces it.
void tst_Widgets::corePlaceholder()
{
    CoreWidget line(nullptr, true, 1);
    QLabel *label = valueLabel(&line);
    QCOMPARE(label->text(), QStringLiteral("2200 MHz"));
    line.setSpeed(933);
    {
        ContextTranslator translator;
        QCOMPARE(label->text(), ContextTranslator::marked("UI_Core", "2200 MHz"));
        line.setSpeed(1000);
        QCOMPARE(label->text(), QStringLiteral("1: 1000 MHz"));
    }
    QCOMPARE(label->text(), QStringLiteral("2200 MHz"));
}

void tst_Widgets::nodeName_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "CPU0";
    QTest::newRow("3") << 3 << "CPU3";
    QTest::newRow("10") << 10 << "CPU10";
    QTest::newRow("1000, not grouped") << 1000 << "CPU1000";
}

void tst_Widgets::nodeName()
{
    QFETCH(int, node);
    QFETCH(QString, name);
    NodeWidget box(nullptr, node, 1, false);
    auto *plate = box.findChild<QLabel *>(QStringLiteral("m_cpu_name"));
    QCOMPARE(plate->text(), name);
    QCOMPARE(box.objectName(), QStringLiteral("UI_Node"));
    QCOMPARE(box.metaObject()->className(), "NodeWidget");
    {
        // The name is not translated and outlives a language change; the caption is translated.
        ContextTranslator translator;
        QCOMPARE(plate->text(), name);
        QCOMPARE(box.windowTitle(), ContextTranslator::marked("UI_Node", "Form1"));
    }
    QCOMPARE(plate->text(), name);
    QCOMPARE(box.windowTitle(), QStringLiteral("Form1"));
}

void tst_Widgets::nodeLines_data()
{
    QTest::addColumn<int>("cores");
    QTest::addColumn<bool>("multiCore");
    QTest::addColumn<QStringList>("texts"); // after core k got 1000 + k MHz

    QTest::newRow("none") << 0 << true << QStringList();
    QTest::newRow("negative count") << -2 << true << QStringList();
    QTest::newRow("one") << 1 << false << QStringList { "1000 MHz" };
    QTest::newRow("two, single-core flag") << 2 << false << QStringList { "1000 MHz", "1001 MHz" };
    QTest::newRow("four, multi-core")
        << 4 << true << QStringList { "0: 1000 MHz", "1: 1001 MHz", "2: 1002 MHz", "3: 1003 MHz" };
}

void tst_Widgets::nodeLines()
{
    QFETCH(int, cores);
    QFETCH(bool, multiCore);
    QFETCH(QStringList, texts);
    NodeWidget box(nullptr, 0, cores, multiCore);
    auto *column = box.findChild<QFrame *>(QStringLiteral("frame4"));
    const QList<CoreWidget *> lines = linesOf(box);
    QCOMPARE(lines.size(), texts.size());
    QCOMPARE(column->layout()->count(), texts.size());
    for (CoreWidget *line : lines) {
        QVERIFY(line);
        QCOMPARE(line->parentWidget(), column);
        QCOMPARE(line->objectName(), QStringLiteral("UI_Core"));
        QCOMPARE(valueLabel(line)->text(), QStringLiteral("2200 MHz"));
    }
    for (int k = 0; k < cores; ++k)
        box.setCoreSpeed(k, quint32(1000 + k));
    QCOMPARE(textsOf(box), texts);

    // Shown, the lines stand one under the other at the panel's size, with no gap.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    for (int k = 0; k < lines.size(); ++k)
        QCOMPARE(lines[k]->geometry(), QRect(0, 34 * k, 106, 34));
}

void tst_Widgets::ignoredCores_data()
{
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("core");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("second line") << 2 << 1 << QStringList { "1000 MHz", "999 MHz" };
    QTest::newRow("one past the last") << 2 << 2 << QStringList { "1000 MHz", "1001 MHz" };
    QTest::newRow("negative") << 2 << -1 << QStringList { "1000 MHz", "1001 MHz" };
    QTest::newRow("lowest int") << 2 << INT_MIN << QStringList { "1000 MHz", "1001 MHz" };
    QTest::newRow("highest int") << 2 << INT_MAX << QStringList { "1000 MHz", "1001 MHz" };
    QTest::newRow("box without lines") << 0 << 0 << QStringList();
}

void tst_Widgets::ignoredCores()
{
    QFETCH(int, cores);
    QFETCH(int, core);
    NodeWidget box(nullptr, 1, cores, false);
    for (int k = 0; k < cores; ++k)
        box.setCoreSpeed(k, quint32(1000 + k));
    box.setCoreSpeed(core, 999);
    QTEST(textsOf(box), "texts");
}

void tst_Widgets::nodeDeletesEachLineOnce()
{
    auto *box = new NodeWidget(nullptr, 0, 3, true);
    QList<QPointer<CoreWidget>> lines;
    int destroyed = 0;
    for (CoreWidget *line : linesOf(*box)) {
        lines << line;
        connect(line, &QObject::destroyed, this, [&destroyed] { ++destroyed; });
    }
    QCOMPARE(lines.size(), 3);
    delete box;
    QCOMPARE(destroyed, 3);
    for (const auto &line : lines)
        QVERIFY(line.isNull());
}

void tst_Widgets::nodeRendering_data()
{
    QTest::addColumn<int>("cores");
    QTest::newRow("no lines") << 0;
    QTest::newRow("one line") << 1;
    QTest::newRow("three lines") << 3;
}

// Plate, lines and strip join into one column, each picture at its own size and unshifted, the
// labels within the pictures' black windows.
void tst_Widgets::nodeRendering()
{
    QFETCH(int, cores);
    NodeWidget box(nullptr, 7, cores, true);
    for (int k = 0; k < cores; ++k)
        box.setCoreSpeed(k, 2933);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString diff = compareBox(shot, &box, box, cores);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// A main window holding six boxes of two lines, two rows: every box is as high as its plate,
// lines and strip, the window is the grid of boxes with its border, and every box shows whole.
void tst_Widgets::boxesInMainWindow()
{
    struct Window : UI_Main
    {
        using UI_Main::m_frame;
        using UI_Main::m_frameLayout;
    } window;
    QList<NodeWidget *> boxes;
    for (int i = 0; i < 6; ++i) {
        auto *box = new NodeWidget(window.m_frame, i, 2, true);
        window.m_frameLayout->addWidget(box, i / 4, i % 4);
        box->setCoreSpeed(0, 1000 + quint32(i));
        box->setCoreSpeed(1, 2000 + quint32(i));
        boxes << box;
    }
    window.resize(window.minimumSize());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize boxSize(106, 36 + 2 * 34 + 14);
    const QSize border(2 * 25, 2 * 25);
    QCOMPARE(window.size(), QSize(4 * boxSize.width() + 3 * 6, 2 * boxSize.height() + 6) + border);
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (NodeWidget *box : boxes) {
        QCOMPARE(box->size(), boxSize);
        QVERIFY(window.rect().contains(QRect(box->mapTo(&window, QPoint()), box->size())));
        const QString diff = compareBox(shot, &window, *box, 2);
        QVERIFY2(diff.isEmpty(),
                 qPrintable(box->findChild<QLabel *>("m_cpu_name")->text() + ": " + diff));
    }
}

void tst_Widgets::textsFitTheirLabels_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("node"); // -1: a core line
    QTest::addColumn<bool>("multiCore");
    QTest::addColumn<int>("core");
    QTest::addColumn<int>("mhz");
    QTest::addColumn<QString>("text");
    struct Text
    {
        const char *what;
        int node;
        bool multiCore;
        int core;
        int mhz;
        const char *text;
    };
    const Text texts[] = {
        { "core 7", -1, true, 7, 2100, "7: 2100 MHz" },
        { "core 15", -1, true, 15, 4650, "15: 4650 MHz" },
        { "core 31", -1, true, 31, 4650, "31: 4650 MHz" },
        { "single core", -1, false, 0, 2100, "2100 MHz" },
        { "node 3", 3, false, 0, 0, "CPU3" },
        { "node 1000", 1000, false, 0, 0, "CPU1000" },
    };
    // The application font at the sizes desktops use, from Qt's own default up.
    for (int points : { 9, 10, 11, 12 }) {
        for (const Text &t : texts) {
            QTest::addRow("%d pt, %s", points, t.what) << points << t.node << t.multiCore << t.core
                                                       << t.mhz << QString::fromLatin1(t.text);
        }
    }
}

// The labels have the size of the panels' windows: a text too wide for the application's font is
// drawn smaller, whole, and no smaller than it has to be.
void tst_Widgets::textsFitTheirLabels()
{
    QFETCH(int, points);
    QFETCH(int, node);
    QFETCH(QString, text);

    const QFont appFont = QApplication::font();
    QFont font = appFont;
    font.setPointSize(points);
    QApplication::setFont(font);
    const auto restore = qScopeGuard([&] { QApplication::setFont(appFont); });

    std::unique_ptr<QWidget> widget;
    FittingLabel *label = nullptr;
    QRect geometry;
    if (node < 0) {
        QFETCH(bool, multiCore);
        QFETCH(int, core);
        QFETCH(int, mhz);
        auto line = std::make_unique<CoreWidget>(nullptr, multiCore, core);
        line->setSpeed(mhz);
        label = line->findChild<FittingLabel *>(QStringLiteral("m_frequency"));
        geometry = QRect(10, 10, 80, 16);
        widget = std::move(line);
    } else {
        widget = std::make_unique<NodeWidget>(nullptr, node, 1, false);
        label = widget->findChild<FittingLabel *>(QStringLiteral("m_cpu_name"));
        geometry = QRect(17, 10, 70, 20);
    }
    QVERIFY(label);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));

    QCOMPARE(label->text(), text);
    QCOMPARE(label->geometry(), geometry);
    QCOMPARE(label->font(), font);
    const QFont shown = label->shownFont();
    QVERIFY2(fitsIn(shown, text, label), qPrintable(shown.toString()));
    if (fitsIn(font, text, label)) {
        QCOMPARE(shown, font);
    } else {
        // The same font, a size smaller, and not a quarter point smaller than it has to be.
        QCOMPARE(shown.family(), font.family());
        QCOMPARE(shown.weight(), font.weight());
        QVERIFY(shown.pointSizeF() < points);
        QFont larger = shown;
        larger.setPointSizeF(shown.pointSizeF() + 0.25);
        QVERIFY2(!fitsIn(larger, text, label), qPrintable(shown.toString()));
    }
    // Drawn in the pictures' colours, green on black, in the label's place.
    const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString diff = node < 0
        ? compareRendering(shot, label->parentWidget()->mapTo(widget.get(), QPoint()),
                           picture("core_panel"), geometry)
        : compareBox(shot, widget.get(), *static_cast<NodeWidget *>(widget.get()), 1);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

QTEST_MAIN(tst_Widgets)
#include "tst_widgets.moc"
