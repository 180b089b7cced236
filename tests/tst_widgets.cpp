#include "contexttranslator.h"
#include "corewidget.h"
#include "fittinglabel.h"
#include "fixedscale.h"
#include "nodewidget.h"
#include "uimain.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScopeGuard>
#include <QTest>

#include <climits>

Q_CONSTRUCTOR_FUNCTION(useFixedScale)

namespace {

// The family in which the sizes that texts shrink from are stated: the test command installs it
// (fonts-dejavu-core). Its digits are all as wide.
constexpr char OracleFamily[] = "DejaVu Sans";
// A family whose digits differ in width ('1' is narrower than '0' by a third), also installed by
// the test command (fonts-cantarell).
constexpr char UnevenDigitsFamily[] = "Cantarell";

// The application's font in that family and size.
QFont familyFont(const QString &family, int points)
{
    QFont font = QApplication::font();
    font.setFamily(family);
    font.setPointSize(points);
    return font;
}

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

// The smallest rectangle within `area` that holds every pixel in which the images differ.
QRect differing(const QImage &a, const QImage &b, const QRect &area)
{
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

// The label's text drawn whole, unclipped, in that font, where and as the label places it, on the
// label's background with `room` pixels around it.
QImage drawnWhole(const QLabel *label, const QFont &font, int room)
{
    QImage image(label->size() + QSize(2 * room, 2 * room), QImage::Format_RGB32);
    image.fill(label->palette().color(label->backgroundRole()));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(label->palette().color(label->foregroundRole()));
    painter.drawText(label->rect().translated(room, room),
                     int(label->alignment()) | Qt::TextDontClip, label->text());
    return image;
}

// What a plain label draws with the same geometry, font, palette, alignment and text.
QImage plainLabel(const QLabel *label)
{
    QLabel plain;
    plain.setGeometry(label->geometry());
    plain.setFont(label->font());
    plain.setPalette(label->palette());
    plain.setAutoFillBackground(label->autoFillBackground());
    plain.setAlignment(label->alignment());
    plain.setText(label->text());
    return plain.grab().toImage();
}

// Reads the text each label draws in the widget's image: its ink, the pixels that differ from
// the widget with the labels empty. The ink has to lie in the label and be the whole text drawn
// unclipped in the font the label says it shows, pixel for pixel and in the same place, and that
// whole text has to lie in the label too; where the font is the label's own, the label draws what
// a plain label draws. Gives each label's size in points; empty where all of that holds.
QString readSizes(const QImage &shot, QWidget &widget, const QList<FittingLabel *> &labels,
                  QList<qreal> *sizes)
{
    QStringList texts;
    for (FittingLabel *label : labels) {
        texts << label->text();
        label->setText(QString());
    }
    const QImage empty = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < labels.size(); ++i)
        labels[i]->setText(texts[i]);

    QRegion places;
    for (FittingLabel *label : labels)
        places += QRect(label->mapTo(&widget, QPoint()), label->size());
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) != empty.pixel(x, y) && !places.contains(QPoint(x, y)))
                return QStringLiteral("ink outside the labels at %1,%2").arg(x).arg(y);
        }
    }

    for (FittingLabel *label : labels) {
        const QRect place(label->mapTo(&widget, QPoint()), label->size());
        const QRect ink = differing(shot, empty, place);
        const QFont shown = label->shownFont();
        const QString what
            = QStringLiteral("\"%1\" in %2 pt").arg(label->text()).arg(shown.pointSizeF());
        if (ink.isEmpty())
            return what + QStringLiteral(": nothing drawn");
        const int room = label->width();
        const QImage whole = drawnWhole(label, shown, room);
        QImage background(whole.size(), whole.format());
        background.fill(label->palette().color(label->backgroundRole()));
        const QRect wholeInk = differing(whole, background, whole.rect());
        const QRect wholePlace = wholeInk.translated(place.topLeft() - QPoint(room, room));
        // A text may fill its label to the edges, but not reach past them.
        if (!place.contains(wholePlace))
            return what + QStringLiteral(": the whole text reaches past the label");
        if (wholePlace != ink || whole.copy(wholeInk) != shot.copy(ink))
            return what
                + QStringLiteral(": drawn %1 pixels wide, the whole text %2")
                      .arg(ink.width())
                      .arg(wholeInk.width());
        if (shown == label->font() && label->grab().toImage() != plainLabel(label))
            return what + QStringLiteral(": drawn otherwise than by a plain label");
        if (shown != label->font()) {
            QFont same = shown;
            same.setPointSizeF(label->font().pointSizeF());
            if (same != label->font() || shown.pointSizeF() >= label->font().pointSizeF())
                return what
                    + QStringLiteral(": not the label's font made smaller, %1")
                          .arg(shown.toString());
        }
        *sizes << shown.pointSizeF();
    }
    return QString();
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
    void fittingFollowsTheFont();
};

void tst_Widgets::initTestCase()
{
    const QString scale = unfixedScale();
    QVERIFY2(scale.isEmpty(), qPrintable(scale));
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
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("node");
    QTest::addColumn<int>("cores");
    QTest::addColumn<bool>("multiCore");
    QTest::addColumn<QList<QList<int>>>("rounds"); // the values the lines show, round by round
    QTest::addColumn<bool>("stated"); // whether the two below are known for the family
    QTest::addColumn<bool>("nameShrinks");
    QTest::addColumn<bool>("linesShrink"); // the lines of up to four digits
    struct Box
    {
        const char *what;
        int node;
        int cores;
        bool multiCore;
        int nameShrinksFrom; // the smallest size in points that has to shrink the text
        int linesShrinkFrom;
    };
    // A core number of one digit and of two; "CPU1000" and the lines without core numbers. The
    // sizes are DejaVu Sans's.
    const Box boxes[] = {
        { "CPU1000, one core", 1000, 1, false, 12, 13 },
        { "8 cores", 0, 8, true, 13, 10 },
        { "16 cores", 0, 16, true, 13, 9 },
    };
    // Values of three and four digits, which trade places; on the last line of a multi-core box
    // then a five-digit value, wider than any the box makes room for. Last, every value of four
    // equal digits on all lines: where digits differ in width, one of them is the widest.
    auto rounds = [](const Box &b) {
        QList<QList<int>> list { {}, {} };
        for (int k = 0; k < b.cores; ++k) {
            list[0] << (k % 2 == 0 ? 933 : 2100);
            list[1] << (k % 2 == 0 ? 2100 : 933);
        }
        if (b.multiCore)
            list[1].last() = 12345;
        for (int digit = 1; digit <= 9; ++digit)
            list << QList<int>(b.cores, 1111 * digit);
        return list;
    };
    // The application font at the sizes desktops use, from Qt's own default up: in the family
    // whose sizes are stated, and in one whose digits differ in width.
    for (const char *family : { OracleFamily, UnevenDigitsFamily }) {
        const bool stated = qstrcmp(family, OracleFamily) == 0;
        for (int points : { 9, 10, 11, 12 }) {
            for (const Box &b : boxes) {
                QTest::addRow("%s, %d pt, %s", family, points, b.what)
                    << family << points << b.node << b.cores << b.multiCore << rounds(b) << stated
                    << (points >= b.nameShrinksFrom) << (points >= b.linesShrinkFrom);
            }
        }
    }
}

// The labels have the size of the panels' windows: a text too wide for the application's font is
// drawn smaller, whole, and no smaller than it has to be. The lines of a box are drawn in one
// size, the one its widest line needs, whatever their values.
void tst_Widgets::textsFitTheirLabels()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(int, node);
    QFETCH(int, cores);
    QFETCH(bool, multiCore);
    QFETCH(QList<QList<int>>, rounds);
    QFETCH(bool, stated);
    QFETCH(bool, nameShrinks);
    QFETCH(bool, linesShrink);

    const QFont appFont = QApplication::font();
    const QFont font = familyFont(family, points);
    QVERIFY2(QFontInfo(font).family() == family, qPrintable(family + " is not installed"));
    QApplication::setFont(font);
    const auto restore = qScopeGuard([&] { QApplication::setFont(appFont); });

    NodeWidget box(nullptr, node, cores, multiCore);
    auto *name = box.findChild<FittingLabel *>(QStringLiteral("m_cpu_name"));
    QList<FittingLabel *> labels { name };
    for (CoreWidget *line : linesOf(box))
        labels << line->findChild<FittingLabel *>(QStringLiteral("m_frequency"));
    QCOMPARE(labels.size(), 1 + cores);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    auto sized = [&](qreal size) {
        QFont result = font;
        result.setPointSizeF(size);
        return result;
    };
    // Whether every line of a four-digit value fits in that size: the widest is one of those
    // whose digits are all one, in the value and in a core number as long as the highest.
    const int coreDigits = QString::number(cores - 1).size();
    auto fourDigitLinesFit = [&](qreal size) {
        for (char digit = '0'; digit <= '9'; ++digit) {
            const QString value = QString(4, QLatin1Char(digit)) + QStringLiteral(" MHz");
            const QString core(coreDigits, QLatin1Char(digit));
            if (!fitsIn(sized(size), multiCore ? core + ": " + value : value, labels[1]))
                return false;
        }
        return true;
    };
    auto fitsAStepLarger = [&](qreal size, const FittingLabel *label) {
        return fitsIn(sized(size + 0.25), label->text(), label);
    };

    qreal linesSize = 0;
    for (const QList<int> &round : rounds) {
        for (int k = 0; k < cores; ++k)
            box.setCoreSpeed(k, quint32(round[k]));
        const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Drawn in the pictures' colours, green on black, in the labels' places.
        const QString diff = compareBox(shot, &box, box, cores);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QList<qreal> sizes;
        const QString cut = readSizes(shot, box, labels, &sizes);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));

        if (stated)
            QCOMPARE(sizes[0] < points, nameShrinks);
        if (sizes[0] < points)
            QVERIFY(!fitsAStepLarger(sizes[0], name));
        // The lines of up to four digits in one size, the one the round before drew them in.
        int first = -1;
        for (int k = 0; k < cores; ++k) {
            if (round[k] >= 10000)
                continue;
            if (first < 0)
                first = k;
            QVERIFY2(sizes[1 + k] == sizes[1 + first],
                     qPrintable(QStringLiteral("\"%1\" in %2 pt, \"%3\" in %4 pt")
                                    .arg(labels[1 + k]->text())
                                    .arg(sizes[1 + k])
                                    .arg(labels[1 + first]->text())
                                    .arg(sizes[1 + first])));
        }
        const qreal size = sizes[1 + first];
        if (linesSize == 0) {
            linesSize = size;
            if (stated)
                QCOMPARE(linesSize < points, linesShrink);
            QVERIFY(fourDigitLinesFit(linesSize));
            if (linesSize < points)
                QVERIFY(!fourDigitLinesFit(linesSize + 0.25));
        }
        QCOMPARE(size, linesSize);
        // A value wider than the box makes room for is drawn in the lines' size where it fits in
        // it, otherwise smaller, on its own.
        for (int k = 0; k < cores; ++k) {
            if (round[k] < 10000)
                continue;
            const FittingLabel *label = labels[1 + k];
            if (fitsIn(sized(linesSize), label->text(), label)) {
                QCOMPARE(sizes[1 + k], linesSize);
            } else {
                QVERIFY2(sizes[1 + k] < linesSize, qPrintable(label->text()));
                QVERIFY2(!fitsAStepLarger(sizes[1 + k], label), qPrintable(label->text()));
            }
        }
    }
}

// A box shown in one size of the font and then given another draws its lines as that size needs:
// in DejaVu Sans at 12 pt an eight-core box draws them smaller, at 9 pt in the font itself. The
// new font reaches the lines as a desktop's does, handed down from the window.
void tst_Widgets::fittingFollowsTheFont()
{
    QFont font = familyFont(OracleFamily, 12);
    QVERIFY2(QFontInfo(font).family() == OracleFamily, OracleFamily);
    NodeWidget box(nullptr, 0, 8, true);
    QList<FittingLabel *> labels;
    for (CoreWidget *line : linesOf(box)) {
        labels << line->findChild<FittingLabel *>(QStringLiteral("m_frequency"));
        line->setSpeed(2100);
    }
    for (int points : { 12, 9 }) {
        font.setPointSize(points);
        box.setFont(font);
        if (!box.isVisible()) {
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
        }
        const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QList<qreal> sizes;
        const QString cut = readSizes(shot, box, labels, &sizes);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        QCOMPARE(labels[0]->font().pointSize(), points);
        QCOMPARE(sizes.size(), 8);
        for (qreal size : sizes)
            QCOMPARE(size < points, points == 12);
    }
}

QTEST_MAIN(tst_Widgets)
#include "tst_widgets.moc"
