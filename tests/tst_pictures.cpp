/*
 * Loads each picture from the resource and checks that it fits the window's pieces. The checks
 * cover the size and full opacity of each picture, the exact grey runs of the one-pixel border
 * strips, matching pixels on either side of each seam, black label windows, and a PNG icon
 * identical to the XPM one. The helpers turn images into lists, so that a single QCOMPARE compares
 * a whole strip or rectangle and reports the first difference. Every slot is data-driven or
 * independent of the others and shares no state.
 */
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTest>

// The forms' pictures as the resource holds them. They are drawn by tools/make_pictures.py; these
// checks hold whatever the drawing, as long as the pieces fit the forms.
namespace {

// A missing name gives a null image, which sizes reports together with the file name.
QImage picture(const QString &name)
{
    return QImage(QStringLiteral(":/images/%1").arg(name));
}

// Walks row by row and left to right within each row. A strip one pixel wide therefore lists its
// colours top to bottom, and a strip one pixel high lists them left to right, matching the table's
// order. Each name is "#rrggbb", so alpha plays no part.
QStringList coloursAlong(const QImage &image)
{
    QStringList colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours << QColor(image.pixel(x, y)).name();
    return colours;
}

// The rectangle is inclusive: QRect's right() is left + width - 1 and bottom() is top + height -
// 1. So QRect(30, 0, 1, 25) yields the 25 pixels of column 30, in order from top to bottom.
QList<QRgb> pixels(const QImage &image, const QRect &rect)
{
    QList<QRgb> out;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            out << image.pixel(x, y);
    return out;
}

} // namespace

class tst_Pictures : public QObject
{
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
    void strips_data();
    void strips();
    void piecesJoin_data();
    void piecesJoin();
    void labelWindowsBlack_data();
    void labelWindowsBlack();
    void iconInBothFormats();
};

void tst_Pictures::sizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // Opaque pieces must have alpha 255 in every pixel. The two icons may hold transparency, so
    // only their size is checked.
    QTest::addColumn<bool>("opaque");
    QTest::newRow("core panel") << "core_panel.xpm" << QSize(106, 34) << true;
    QTest::newRow("node plate") << "node_plate.xpm" << QSize(106, 36) << true;
    QTest::newRow("node strip") << "node_strip.xpm" << QSize(106, 14) << true;
    QTest::newRow("border top") << "border_top.xpm" << QSize(1, 25) << true;
    QTest::newRow("border bottom") << "border_bottom.xpm" << QSize(1, 25) << true;
    QTest::newRow("border left") << "border_left.xpm" << QSize(25, 1) << true;
    QTest::newRow("border right") << "border_right.xpm" << QSize(25, 1) << true;
    QTest::newRow("border left top") << "border_left_top.xpm" << QSize(25, 10) << true;
    QTest::newRow("border right top") << "border_right_top.xpm" << QSize(25, 10) << true;
    QTest::newRow("corner top left") << "corner_top_left.xpm" << QSize(31, 25) << true;
    QTest::newRow("corner top right") << "corner_top_right.xpm" << QSize(31, 25) << true;
    QTest::newRow("corner bottom left") << "corner_bottom_left.xpm" << QSize(17, 25) << true;
    QTest::newRow("corner bottom right") << "corner_bottom_right.xpm" << QSize(17, 25) << true;
    QTest::newRow("icon xpm") << "window_icon.xpm" << QSize(16, 16) << false;
    QTest::newRow("icon png") << "window_icon.png" << QSize(16, 16) << false;
}

void tst_Pictures::sizes()
{
    QFETCH(QString, name);
    QFETCH(bool, opaque);
    const QImage image = picture(name);
    QVERIFY2(!image.isNull(), qPrintable(name));
    QTEST(image.size(), "size");
    if (opaque) {
        // Converting to ARGB32 gives every pixel an explicit alpha, whatever format the file was
        // loaded into.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (QRgb pixel : pixels(argb, argb.rect()))
            QCOMPARE(qAlpha(pixel), 255);
    }
}

void tst_Pictures::strips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("colours"); // top to bottom or left to right

    // A run of one grey, the five colours of the line, a run of another grey.
    auto row = [](const char *name, const char *before, int beforeCount, const QStringList &line,
                  const char *after, int afterCount) {
        // For example, border_bottom gives 8 of #858585, then the 5 line colours, then 12 of
        // #d9d9d9: 25 entries, one for each pixel of its 1x25 strip.
        const QStringList colours
            = QStringList(beforeCount, before) + line + QStringList(afterCount, after);
        QTest::newRow(name) << name << colours;
    };
    // The bottom and right strips start with the 8-pixel run, while left and top start with the
    // 12-pixel run; in every strip the five line colours sit between the two runs.
    row("border_bottom.xpm", "#858585", 8,
        { "#c3c3c3", "#d4d4d4", "#a6a6a6", "#d9d9d9", "#f2f2f2" }, "#d9d9d9", 12);
    row("border_right.xpm", "#858585", 8, { "#a3a3a3", "#a1a1a1", "#979797", "#d9d9d9", "#e2e2e2" },
        "#d9d9d9", 12);
    row("border_left.xpm", "#d9d9d9", 12, { "#3b3b3b", "#d8d8d8", "#6c6c6c", "#1d1d1d", "#484848" },
        "#858585", 8);
    row("border_top.xpm", "#d9d9d9", 12, { "#3b3b3b", "#d7d7d7", "#5c5c5c", "#1d1d1d", "#262626" },
        "#858585", 8);
}

void tst_Pictures::strips()
{
    QFETCH(QString, name);
    QTEST(coloursAlong(picture(name)), "colours");
}

// Where two pieces meet in the window, the pixels on either side of the seam must continue each
// other: a corner's edge is the strip it runs into. "" stands for the panel grey.
void tst_Pictures::piecesJoin_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QRect>("firstEdge");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QRect>("secondEdge");

    // The top left corner is 31 wide, so x = 30 is its last column, and it must equal the top
    // bar's single column.
    QTest::newRow("top left corner into top bar")
        << "corner_top_left.xpm" << QRect(30, 0, 1, 25) << "border_top.xpm" << QRect(0, 0, 1, 25);
    QTest::newRow("top bar into top right corner")
        << "border_top.xpm" << QRect(0, 0, 1, 25) << "corner_top_right.xpm" << QRect(0, 0, 1, 25);
    // The left top piece is 10 high, so row 9 is its bottom row, which must equal the left
    // column's only row.
    QTest::newRow("left top piece into left column")
        << "border_left_top.xpm" << QRect(0, 9, 25, 1) << "border_left.xpm" << QRect(0, 0, 25, 1);
    QTest::newRow("right top piece into right column")
        << "border_right_top.xpm" << QRect(0, 9, 25, 1) << "border_right.xpm" << QRect(0, 0, 25, 1);
    // The bottom corners are only 17 wide. The left corner lines up with the column's first 17
    // pixels (x 0 to 16). The right corner lines up with the column's last 17 pixels (x 8 to 24).
    QTest::newRow("left column into bottom left corner")
        << "border_left.xpm" << QRect(0, 0, 17, 1) << "corner_bottom_left.xpm"
        << QRect(0, 0, 17, 1);
    QTest::newRow("right column into bottom right corner")
        << "border_right.xpm" << QRect(8, 0, 17, 1) << "corner_bottom_right.xpm"
        << QRect(0, 0, 17, 1);
    // The column tops stand beside the centre, which shows the panel.
    QTest::newRow("left top piece beside the centre")
        << "border_left_top.xpm" << QRect(24, 0, 1, 10) << "" << QRect(0, 0, 1, 10);
    QTest::newRow("right top piece beside the centre")
        << "border_right_top.xpm" << QRect(0, 0, 1, 10) << "" << QRect(0, 0, 1, 10);
}

void tst_Pictures::piecesJoin()
{
    QFETCH(QString, first);
    QFETCH(QRect, firstEdge);
    QFETCH(QString, second);
    QFETCH(QRect, secondEdge);
    // Both sides are converted to RGB32, so that pixels from differently stored files compare as
    // values of the same format.
    const QImage a = picture(first).convertToFormat(QImage::Format_RGB32);
    QImage b;
    // An empty second name stands for the panel. It becomes a plain grey image exactly the size of
    // the edge, so the second edge must start at 0,0 inside it.
    if (second.isEmpty()) {
        b = QImage(secondEdge.size(), QImage::Format_RGB32);
        b.fill(QColor(133, 133, 133));
    } else {
        b = picture(second).convertToFormat(QImage::Format_RGB32);
    }
    QCOMPARE(pixels(a, firstEdge), pixels(b, secondEdge));
}

// The labels' black background must merge with the picture's window behind it.
void tst_Pictures::labelWindowsBlack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("label");
    // The core window covers 80 x 16 = 1280 pixels and the node window 70 x 20 = 1400, and each of
    // those pixels must be black.
    QTest::newRow("core value") << "core_panel.xpm" << QRect(10, 10, 80, 16);
    QTest::newRow("node name") << "node_plate.xpm" << QRect(17, 10, 70, 20);
}

void tst_Pictures::labelWindowsBlack()
{
    QFETCH(QString, name);
    QFETCH(QRect, label);
    const QImage image = picture(name).convertToFormat(QImage::Format_RGB32);
    for (QRgb pixel : pixels(image, label))
        QCOMPARE(QColor(pixel), QColor(Qt::black));
}

// The main window decodes the PNG's bytes each time it sets its icon; the forms show the XPM.
// Both must be the same picture.
void tst_Pictures::iconInBothFormats()
{
    QFile png(QStringLiteral(":/images/window_icon.png"));
    QVERIFY(png.open(QIODevice::ReadOnly));
    const QByteArray bytes = png.readAll();
    // Forcing the PNG decoder on the raw bytes decodes the icon the same way the main window does,
    // not by file name. Both images are converted to ARGB32 before they are compared, so a
    // difference in storage format cannot fail the test, while any pixel difference still does.
    const QImage decoded = QImage::fromData(bytes, "PNG");
    QVERIFY(!decoded.isNull());
    QCOMPARE(decoded.size(), QSize(16, 16));
    QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32),
             picture("window_icon.xpm").convertToFormat(QImage::Format_ARGB32));
}

QTEST_MAIN(tst_Pictures)
#include "tst_pictures.moc"
