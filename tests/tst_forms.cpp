/*
 * Qt Test suite that builds each of four form classes through makeForm and checks them against
 * tables: widget tree and grid cells, size policies, frames, layouts, spacers, palettes, pictures,
 * texts and starting size. It then drives UI_Main's tiled border and its box grid, and UI_Options'
 * buttons, radio groups, slots, fixed size and focus chain. Each name_data slot fills rows that
 * the matching slot fetches with QFETCH or QTEST. Most rows build a fresh form, so no widget state
 * passes from one row to the next. The helpers share one convention: an empty object name stands
 * for the form itself.
 */
#include "contexttranslator.h"
#include "fixedscale.h"
#include "uicore.h"
#include "uimain.h"
#include "uinode.h"
#include "uioptions.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QTest>

#include <memory>

// The border's pictures are checked pixel for pixel.
Q_CONSTRUCTOR_FUNCTION(useFixedScale)

namespace {

// Marker in the layout column for a widget placed by geometry and held by no grid in its parent's
// layouts. It differs from "", which matches the unnamed grid nested inside a group box.
const QString NoLayout = QStringLiteral("(none)");

// Builds a parentless top-level form of the named class and passes the name through as its object
// name, with nullptr meaning unnamed. An unknown class name stops the run through qFatal, so a
// misspelt table row cannot pass while testing nothing.
std::unique_ptr<QWidget> makeForm(const QString &form, const char *name = nullptr)
{
    if (form == QLatin1String("UI_Core"))
        return std::make_unique<UI_Core>(nullptr, name);
    if (form == QLatin1String("UI_Node"))
        return std::make_unique<UI_Node>(nullptr, name);
    if (form == QLatin1String("UI_Main"))
        return std::make_unique<UI_Main>(nullptr, name);
    if (form == QLatin1String("UI_Options"))
        return std::make_unique<UI_Options>(nullptr, name);
    qFatal("no form %s", qPrintable(form));
}

// The form itself for an empty name, else the child widget of that name.
QWidget *widgetIn(QWidget *form, const QString &name)
{
    // findChild searches all descendants, not just direct children, and never returns the form
    // itself, hence the empty-name case.
    return name.isEmpty() ? form : form->findChild<QWidget *>(name);
}

// The grid, at any depth under the parent widget's layout, that holds the widget.
QGridLayout *gridHolding(QLayout *layout, QWidget *widget)
{
    // Null arrives here for items that hold a widget or a spacer, whose layout() is null, so the
    // recursion stops there.
    if (!layout)
        return nullptr;
    auto *grid = qobject_cast<QGridLayout *>(layout);
    // indexOf sees only the grid's own items, so a widget inside a nested layout is found only by
    // the loop below.
    if (grid && grid->indexOf(widget) >= 0)
        return grid;
    // Depth-first search. For sp_100 the parent's top layout is a QVBoxLayout, so the search goes
    // into its item 0 and finds the grid that holds the button.
    for (int i = 0; i < layout->count(); ++i) {
        if (QGridLayout *inner = gridHolding(layout->itemAt(i)->layout(), widget))
            return inner;
    }
    // Null when no grid at any depth holds the widget, which is what NoLayout rows expect.
    return nullptr;
}

// "name" is a layout's object name; "in:group" is the anonymous grid inside that group box.
QLayout *layoutIn(QWidget *form, const QString &name)
{
    // mid(3) drops the three-character prefix, so "in:m_fsb_group" looks up the group box
    // "m_fsb_group".
    if (name.startsWith(QLatin1String("in:"))) {
        auto *group = form->findChild<QGroupBox *>(name.mid(3));
        // The nested grid must be item 0 of the box's layout. A widget in that slot gives a null
        // layout(), and the caller's QVERIFY fails.
        return group && group->layout() ? group->layout()->itemAt(0)->layout() : nullptr;
    }
    // Returns the first layout of that object name anywhere under the form.
    return form->findChild<QLayout *>(name);
}

// Reads whatever string each widget type shows. The form check comes first so the form's caption
// is used even if the form were itself a label. Any other type gives a fixed string that matches
// no expected text, so such a row fails.
QString textOf(QWidget *form, QWidget *widget)
{
    if (widget == form)
        return widget->windowTitle();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *group = qobject_cast<QGroupBox *>(widget))
        return group->title();
    return QStringLiteral("(no text)");
}

// Loads a picture from the Qt resource system as RGB32. The alpha channel is dropped, so it
// compares equal to screen grabs and textures converted the same way. A missing resource gives a
// null image.
QImage picture(const QString &name)
{
    return QImage(QStringLiteral(":/images/%1.xpm").arg(name))
        .convertToFormat(QImage::Format_RGB32);
}

// Same RGB32 format as picture(); QImage equality also compares formats, so both sides must be
// converted alike.
QImage asRgb(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// Repeats the tile from the output's own top-left corner. With a tile 10 pixels wide, output x =
// 23 reads tile x = 3.
QImage tiled(const QImage &tile, const QSize &size)
{
    QImage out(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            out.setPixel(x, y, tile.pixel(x % tile.width(), y % tile.height()));
    return out;
}

// Lists checked buttons in the order findChildren returns them. The exclusivity table writes its
// expected lists in that order.
QStringList checkedButtons(QWidget *form)
{
    QStringList names;
    const auto buttons = form->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        if (button->isChecked())
            names << button->objectName();
    }
    return names;
}

// Records which of the four slots ran, in place of the form's own warnings.
class RecordingOptions : public UI_Options
{
public:
    // Each click on one of the four buttons should add exactly one name here.
    QStringList calls;
    void onOK() override { calls << QStringLiteral("onOK"); }
    void onCancel() override { calls << QStringLiteral("onCancel"); }
    void onAbout() override { calls << QStringLiteral("onAbout"); }
    void onHelp() override { calls << QStringLiteral("onHelp"); }
};

} // namespace

// QTest runs the private slots in the order declared. For each slot that has a name_data partner,
// it runs the slot once per data row.
class tst_Forms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void objectName_data();
    void objectName();
    void widgetTree_data();
    void widgetTree();
    void fixedGeometry_data();
    void fixedGeometry();
    void sizing_data();
    void sizing();
    void frames_data();
    void frames();
    void layouts_data();
    void layouts();
    void spacers_data();
    void spacers();
    void colours_data();
    void colours();
    void pictures_data();
    void pictures();
    void texts_data();
    void texts();
    void designedSize_data();
    void designedSize();

    void mainBorder_data();
    void mainBorder();
    void mainHoldsBoxes();

    void optionsStartsBlank();
    void optionsExclusivity_data();
    void optionsExclusivity();
    void optionsWarnings_data();
    void optionsWarnings();
    void optionsOverridesRunAlone_data();
    void optionsOverridesRunAlone();
    void optionsFixedSize();
    void optionsFocusOrder();
};

// Runs before every other test and stops the suite if unfixedScale reports anything. Its text
// becomes the failure message, because the pixel checks depend on the fixed scale set up at
// start-up.
void tst_Forms::initTestCase()
{
    const QString scale = unfixedScale();
    QVERIFY2(scale.isEmpty(), qPrintable(scale));
}

// Two rows per form. A null QByteArray means no name was given, and the object name should then
// equal the class name.
void tst_Forms::objectName_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("expected");
    for (const char *form : { "UI_Core", "UI_Node", "UI_Main", "UI_Options" }) {
        QTest::addRow("%s unnamed", form) << form << QByteArray() << form;
        QTest::addRow("%s named", form) << form << QByteArray("given") << "given";
    }
}

void tst_Forms::objectName()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, name);
    QFETCH(QString, expected);
    // isNull, not isEmpty, tells the unnamed row apart, so nullptr rather than an empty string
    // reaches the constructor.
    auto widget = makeForm(form, name.isNull() ? nullptr : name.constData());
    QCOMPARE(widget->objectName(), expected);
    // The exact class name must match, so makeForm must build that class itself and not some other
    // class.
    QCOMPARE(widget->metaObject()->className(), form.toLatin1());
}

// Each row gives a widget's class, its parent widget and the grid cell it should occupy. Spans
// default to 1 x 1. m_always_on_top_checkbox spans two columns of row 1, and frame10 spans two
// rows of column 2.
void tst_Forms::widgetTree_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("layout"); // "" for the anonymous grid of a group box
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rowSpan");
    QTest::addColumn<int>("columnSpan");

    // layout is a QString so NoLayout and "" can be passed alongside plain char pointers.
    auto row = [](const char *form, const char *object, const char *cls, const char *parent,
                  const QString &layout, int r, int c, int rs = 1, int cs = 1) {
        QTest::addRow("%s/%s", form, object)
            << form << object << QByteArray(cls) << parent << layout << r << c << rs << cs;
    };
    row("UI_Core", "frame7", "QFrame", "UI_Core", "UI_CoreLayout", 0, 0);
    row("UI_Core", "m_frequency", "FittingLabel", "frame7", NoLayout, 0, 0);

    row("UI_Node", "frame3", "QFrame", "UI_Node", "UI_NodeLayout", 0, 0);
    row("UI_Node", "frame5", "QFrame", "frame3", "frame3Layout", 0, 0);
    row("UI_Node", "frame4", "QFrame", "frame3", "frame3Layout", 1, 0);
    row("UI_Node", "pixmapLabel3", "QLabel", "frame3", "frame3Layout", 2, 0);
    row("UI_Node", "m_cpu_name", "FittingLabel", "frame5", NoLayout, 0, 0);

    row("UI_Main", "mainframe", "QFrame", "UI_Main", "UI_MainLayout", 0, 0);
    row("UI_Main", "frame4", "QFrame", "mainframe", "mainframeLayout", 0, 0, 1, 3);
    row("UI_Main", "frame6", "QFrame", "mainframe", "mainframeLayout", 1, 0);
    row("UI_Main", "m_frame", "QFrame", "mainframe", "mainframeLayout", 1, 1);
    row("UI_Main", "frame7", "QFrame", "mainframe", "mainframeLayout", 1, 2);
    row("UI_Main", "frame5", "QFrame", "mainframe", "mainframeLayout", 2, 0, 1, 3);
    row("UI_Main", "pixmapLabel2", "QLabel", "frame4", "frame4Layout", 0, 0);
    row("UI_Main", "pixmapLabel3", "QLabel", "frame4", "frame4Layout", 0, 2);
    row("UI_Main", "pixmapLabel4", "QLabel", "frame6", "frame6Layout", 0, 0);
    row("UI_Main", "pixmapLabel5", "QLabel", "frame7", "frame7Layout", 0, 0);
    row("UI_Main", "pixmapLabel6", "QLabel", "frame5", "frame5Layout", 0, 0);
    row("UI_Main", "pixmapLabel7", "QLabel", "frame5", "frame5Layout", 0, 2);

    row("UI_Options", "buttonGroup1", "QGroupBox", "UI_Options", "UI_OptionsLayout", 0, 0);
    row("UI_Options", "sp_100", "QRadioButton", "buttonGroup1", "", 0, 0);
    row("UI_Options", "sp_200", "QRadioButton", "buttonGroup1", "", 1, 0);
    row("UI_Options", "sp_500", "QRadioButton", "buttonGroup1", "", 2, 0);
    row("UI_Options", "sp_1000", "QRadioButton", "buttonGroup1", "", 3, 0);
    row("UI_Options", "m_fsb_group", "QGroupBox", "UI_Options", "UI_OptionsLayout", 0, 1);
    row("UI_Options", "fsb_100", "QRadioButton", "m_fsb_group", "", 0, 0);
    row("UI_Options", "fsb_133", "QRadioButton", "m_fsb_group", "", 1, 0);
    row("UI_Options", "fsb_166", "QRadioButton", "m_fsb_group", "", 2, 0);
    row("UI_Options", "fsb_200", "QRadioButton", "m_fsb_group", "", 3, 0);
    row("UI_Options", "fsb_unknown", "QRadioButton", "m_fsb_group", "", 4, 0);
    row("UI_Options", "m_always_on_top_checkbox", "QCheckBox", "UI_Options", "UI_OptionsLayout", 1,
        0, 1, 2);
    row("UI_Options", "frame10", "QFrame", "UI_Options", "UI_OptionsLayout", 0, 2, 2, 1);
    row("UI_Options", "m_OK", "QPushButton", "frame10", "frame10Layout", 0, 0);
    row("UI_Options", "m_Cancel", "QPushButton", "frame10", "frame10Layout", 1, 0);
    row("UI_Options", "m_Help", "QPushButton", "frame10", "frame10Layout", 2, 0);
    row("UI_Options", "m_About", "QPushButton", "frame10", "frame10Layout", 3, 0);
}

void tst_Forms::widgetTree()
{
    QFETCH(QString, form);
    QFETCH(QString, object);
    QFETCH(QByteArray, className);
    QFETCH(QString, parent);
    QFETCH(QString, layout);
    auto top = makeForm(form);
    QWidget *widget = widgetIn(top.get(), object);
    QVERIFY(widget);
    QCOMPARE(widget->metaObject()->className(), className);
    // A parent equal to the form's class name is mapped to "" so widgetIn returns the form itself.
    QCOMPARE(widget->parentWidget(), widgetIn(top.get(), parent == form ? QString() : parent));

    // The search starts from the parent's top layout, so buttons in the grid nested inside a group
    // box are found too.
    QGridLayout *grid = gridHolding(widget->parentWidget()->layout(), widget);
    // FittingLabel rows end here: those labels are placed by geometry, and fixedGeometry checks
    // where.
    if (layout == NoLayout) {
        QVERIFY(!grid);
        return;
    }
    QVERIFY(grid);
    QCOMPARE(grid->objectName(), layout);
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
    QTEST(row, "row");
    QTEST(column, "column");
    QTEST(rowSpan, "rowSpan");
    QTEST(columnSpan, "columnSpan");
    // No alignment on the item, so the widget fills its cell instead of sitting at one edge of it.
    QCOMPARE(grid->itemAt(grid->indexOf(widget))->alignment(), Qt::Alignment());
}

// Absolute rectangles, in parent coordinates, for the two labels that no layout manages.
void tst_Forms::fixedGeometry_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QRect>("geometry");
    auto row = [](const char *form, const char *object, const QRect &geometry) {
        QTest::addRow("%s/%s", form, object) << form << object << geometry;
    };
    row("UI_Core", "m_frequency", QRect(10, 10, 80, 16));
    row("UI_Node", "m_cpu_name", QRect(17, 10, 70, 20));
}

void tst_Forms::fixedGeometry()
{
    QFETCH(QString, form);
    QFETCH(QString, object);
    QFETCH(QRect, geometry);
    auto top = makeForm(form);
    auto *label = top->findChild<QLabel *>(object);
    QVERIFY(label);
    QCOMPARE(label->geometry(), geometry);
    QCOMPARE(label->alignment(), Qt::AlignCenter);
}

// An empty object name checks the form itself, and the row is named "form". The minimum size
// defaults to 0 x 0, meaning none is set.
void tst_Forms::sizing_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QSizePolicy::Policy>("horizontal");
    QTest::addColumn<QSizePolicy::Policy>("vertical");
    QTest::addColumn<QSize>("minimumSize");

    using P = QSizePolicy;
    auto row = [](const char *form, const char *object, P::Policy h, P::Policy v,
                  QSize min = QSize(0, 0)) {
        // *object tests for an empty C string, so the row name never comes out blank.
        QTest::addRow("%s/%s", form, *object ? object : "form") << form << object << h << v << min;
    };
    row("UI_Core", "", P::Fixed, P::Fixed, QSize(106, 34));
    row("UI_Core", "frame7", P::Fixed, P::Fixed, QSize(106, 34));
    row("UI_Core", "m_frequency", P::Fixed, P::Fixed);

    row("UI_Node", "", P::Preferred, P::Preferred);
    row("UI_Node", "frame3", P::Fixed, P::Preferred, QSize(106, 0));
    row("UI_Node", "pixmapLabel3", P::Fixed, P::Fixed);
    row("UI_Node", "frame4", P::Fixed, P::Fixed);
    row("UI_Node", "frame5", P::Fixed, P::Fixed, QSize(106, 36));
    row("UI_Node", "m_cpu_name", P::Fixed, P::Fixed);

    row("UI_Main", "", P::Fixed, P::Fixed);
    row("UI_Main", "mainframe", P::Preferred, P::Preferred);
    row("UI_Main", "frame4", P::Preferred, P::Fixed, QSize(0, 25));
    row("UI_Main", "frame5", P::Preferred, P::Fixed, QSize(0, 25));
    row("UI_Main", "frame6", P::Fixed, P::Preferred, QSize(25, 0));
    row("UI_Main", "frame7", P::Fixed, P::Preferred, QSize(25, 0));
    row("UI_Main", "m_frame", P::Preferred, P::Preferred);
    for (const char *label : { "pixmapLabel2", "pixmapLabel3", "pixmapLabel4", "pixmapLabel5",
                               "pixmapLabel6", "pixmapLabel7" })
        row("UI_Main", label, P::Fixed, P::Fixed);
}

void tst_Forms::sizing()
{
    QFETCH(QString, form);
    QFETCH(QString, object);
    auto top = makeForm(form);
    QWidget *widget = widgetIn(top.get(), object);
    QVERIFY(widget);
    // Both stretch factors must stay 0 for every row, so space is shared out only by policy and
    // minimum size.
    const QSizePolicy policy = widget->sizePolicy();
    QTEST(policy.horizontalPolicy(), "horizontal");
    QTEST(policy.verticalPolicy(), "vertical");
    QCOMPARE(policy.horizontalStretch(), 0);
    QCOMPARE(policy.verticalStretch(), 0);
    QTEST(widget->minimumSize(), "minimumSize");
    // The maximum must stay at QWIDGETSIZE_MAX, so a Fixed policy, not a maximum size, is what
    // keeps a widget at its hint.
    QCOMPARE(widget->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// Only shadow and line width vary between rows; the frame shape is checked as NoFrame for every
// frame.
void tst_Forms::frames_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QFrame::Shadow>("shadow");
    QTest::addColumn<int>("lineWidth");

    auto row = [](const char *form, const char *object, QFrame::Shadow shadow, int lineWidth) {
        QTest::addRow("%s/%s", form, object) << form << object << shadow << lineWidth;
    };
    row("UI_Core", "frame7", QFrame::Raised, 0);
    row("UI_Node", "frame3", QFrame::Raised, 0);
    row("UI_Node", "frame4", QFrame::Raised, 0);
    row("UI_Node", "frame5", QFrame::Raised, 1);
    for (const char *frame : { "mainframe", "frame4", "frame5", "frame6", "frame7", "m_frame" })
        row("UI_Main", frame, QFrame::Plain, 1);
    row("UI_Options", "frame10", QFrame::Raised, 1);
}

void tst_Forms::frames()
{
    QFETCH(QString, form);
    QFETCH(QString, object);
    auto top = makeForm(form);
    auto *frame = top->findChild<QFrame *>(object);
    QVERIFY(frame);
    QCOMPARE(frame->frameShape(), QFrame::NoFrame);
    QTEST(frame->frameShadow(), "shadow");
    QTEST(frame->lineWidth(), "lineWidth");
}

// One row per layout with margin, spacing, size constraint, alignment and grid size given as
// columns x rows. For named layouts the lookup key and the expected object name are the same
// string.
void tst_Forms::layouts_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QLayout::SizeConstraint>("constraint");
    QTest::addColumn<Qt::Alignment>("alignment");
    QTest::addColumn<QSize>("cells"); // columns x rows of a grid

    auto grid = [](const char *form, const char *layout, int margin, int spacing, QSize cells,
                   QLayout::SizeConstraint constraint = QLayout::SetDefaultConstraint) {
        // Every grid row expects no alignment of its own.
        QTest::addRow("%s/%s", form, layout)
            << form << layout << layout << QByteArray("QGridLayout") << margin << spacing
            << constraint << Qt::Alignment() << cells;
    };
    grid("UI_Core", "UI_CoreLayout", 0, 0, QSize(1, 1));
    grid("UI_Node", "UI_NodeLayout", 0, 0, QSize(1, 1));
    grid("UI_Node", "frame3Layout", 0, 0, QSize(1, 4));
    grid("UI_Node", "frame4Layout", 0, 0, QSize(1, 1));
    grid("UI_Main", "UI_MainLayout", 0, 0, QSize(1, 1), QLayout::SetMinimumSize);
    grid("UI_Main", "mainframeLayout", 0, 0, QSize(3, 3));
    grid("UI_Main", "frame4Layout", 0, 0, QSize(3, 1));
    grid("UI_Main", "frame5Layout", 0, 0, QSize(3, 1));
    grid("UI_Main", "frame6Layout", 0, 0, QSize(1, 2));
    grid("UI_Main", "frame7Layout", 0, 0, QSize(1, 2));
    grid("UI_Main", "m_frameLayout", 0, 6, QSize(1, 1));
    // The dialog's top grid is the only one with SetFixedSize, which optionsFixedSize relies on.
    // Its margin of 11 is the only non-zero margin among the grids.
    grid("UI_Options", "UI_OptionsLayout", 11, 6, QSize(3, 2), QLayout::SetFixedSize);
    grid("UI_Options", "frame10Layout", 0, 6, QSize(1, 5));
    for (const char *group : { "buttonGroup1", "m_fsb_group" }) {
        // Each group box's own layout is looked up as the group's name followed by "BoxLayout".
        const QByteArray box = QByteArray(group) + "BoxLayout";
        // QSize() is unused here: cells are checked only for grids.
        QTest::addRow("UI_Options/%s box", group)
            << "UI_Options" << QString::fromLatin1(box) << QString::fromLatin1(box)
            << QByteArray("QVBoxLayout") << 11 << 6 << QLayout::SetDefaultConstraint
            << Qt::Alignment() << QSize();
        // Nested, so no margin of its own; the spacing is the box layout's.
        QTest::addRow("UI_Options/%s grid", group)
            << "UI_Options" << QStringLiteral("in:") + group << QString()
            << QByteArray("QGridLayout") << 0 << 6 << QLayout::SetDefaultConstraint
            << Qt::Alignment(Qt::AlignTop) << QSize(1, qstrcmp(group, "buttonGroup1") == 0 ? 4 : 5);
    }
}

void tst_Forms::layouts()
{
    QFETCH(QString, form);
    QFETCH(QString, layout);
    QFETCH(QSize, cells);
    auto top = makeForm(form);
    QLayout *found = layoutIn(top.get(), layout);
    QVERIFY(found);
    QTEST(found->objectName(), "objectName");
    QTEST(QByteArray(found->metaObject()->className()), "className");
    // Fetched by hand because one number stands for all four sides.
    QFETCH(int, margin);
    QCOMPARE(found->contentsMargins(), QMargins(margin, margin, margin, margin));
    QTEST(found->spacing(), "spacing");
    QTEST(found->sizeConstraint(), "constraint");
    QTEST(found->alignment(), "alignment");
    // Row and column counts apply only to grids; the group boxes' QVBoxLayouts skip this check.
    if (auto *grid = qobject_cast<QGridLayout *>(found)) {
        QCOMPARE(grid->columnCount(), cells.width());
        QCOMPARE(grid->rowCount(), cells.height());
    }
}

// Each row names the grid cell where a spacer should sit, with its size hint and policies. In
// frame3Layout the spacer fills row 3, the last of 4, below pixmapLabel3 in row 2.
void tst_Forms::spacers_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<QSizePolicy::Policy>("horizontal");
    QTest::addColumn<QSizePolicy::Policy>("vertical");

    using P = QSizePolicy;
    auto row = [](const char *form, const char *layout, int r, int c, QSize hint, P::Policy h,
                  P::Policy v) {
        QTest::addRow("%s/%s", form, layout) << form << layout << r << c << hint << h << v;
    };
    row("UI_Node", "frame3Layout", 3, 0, QSize(20, 40), P::Minimum, P::Expanding);
    row("UI_Main", "frame4Layout", 0, 1, QSize(40, 20), P::Expanding, P::Minimum);
    row("UI_Main", "frame5Layout", 0, 1, QSize(290, 20), P::Expanding, P::Minimum);
    row("UI_Main", "frame6Layout", 1, 0, QSize(20, 51), P::Minimum, P::Expanding);
    row("UI_Main", "frame7Layout", 1, 0, QSize(20, 61), P::Minimum, P::Expanding);
    row("UI_Options", "frame10Layout", 4, 0, QSize(20, 40), P::Minimum, P::Expanding);
}

void tst_Forms::spacers()
{
    QFETCH(QString, form);
    QFETCH(QString, layout);
    QFETCH(int, row);
    QFETCH(int, column);
    auto top = makeForm(form);
    auto *grid = top->findChild<QGridLayout *>(layout);
    QVERIFY(grid);
    // Null when the cell is empty.
    QLayoutItem *item = grid->itemAtPosition(row, column);
    QVERIFY(item);
    // spacerItem() is null when the cell holds a widget or a layout.
    QSpacerItem *spacer = item->spacerItem();
    QVERIFY(spacer);
    QTEST(spacer->sizeHint(), "hint");
    QTEST(spacer->sizePolicy().horizontalPolicy(), "horizontal");
    QTEST(spacer->sizePolicy().verticalPolicy(), "vertical");
}

// Each row checks one palette role of one widget. A non-empty tile means the brush should be that
// picture as a texture, and the colour is then an unused QColor(); an empty tile means a solid
// brush of the given colour.
void tst_Forms::colours_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QPalette::ColorRole>("role");
    QTest::addColumn<QColor>("colour"); // for a plain colour
    QTest::addColumn<QString>("tile"); // for a tiled picture
    QTest::addColumn<bool>("autoFill");

    const QColor green(0, 255, 0), black(0, 0, 0), panel(133, 133, 133);
    auto row = [](const char *form, const char *object, QPalette::ColorRole role,
                  const QColor &colour, const char *tile, bool autoFill = true) {
        // The role goes into the row name because m_frequency and m_cpu_name each have two rows.
        QTest::addRow("%s/%s/%s", form, object, role == QPalette::Window ? "window" : "text")
            << form << object << role << colour << tile << autoFill;
    };
    row("UI_Core", "frame7", QPalette::Window, QColor(), "core_panel");
    row("UI_Core", "m_frequency", QPalette::WindowText, green, "");
    row("UI_Core", "m_frequency", QPalette::Window, black, "");
    row("UI_Node", "frame3", QPalette::Window, panel, "");
    row("UI_Node", "frame5", QPalette::Window, QColor(), "node_plate");
    row("UI_Node", "m_cpu_name", QPalette::WindowText, green, "");
    row("UI_Node", "m_cpu_name", QPalette::Window, black, "");
    row("UI_Main", "mainframe", QPalette::Window, panel, "");
    row("UI_Main", "frame4", QPalette::Window, QColor(), "border_top");
    row("UI_Main", "frame5", QPalette::Window, QColor(), "border_bottom");
    row("UI_Main", "frame6", QPalette::Window, QColor(), "border_left");
    row("UI_Main", "frame7", QPalette::Window, QColor(), "border_right");
    // The centre has no colour of its own: it shows the panel's.
    row("UI_Main", "m_frame", QPalette::Window, panel, "", false);
}

void tst_Forms::colours()
{
    QFETCH(QString, form);
    QFETCH(QString, object);
    QFETCH(QPalette::ColorRole, role);
    QFETCH(QColor, colour);
    QFETCH(QString, tile);
    auto top = makeForm(form);
    QWidget *widget = widgetIn(top.get(), object);
    QVERIFY(widget);
    QTEST(widget->autoFillBackground(), "autoFill");
    // All three colour groups must carry the same brush, so the look does not change when the
    // window loses focus or is disabled.
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const QBrush brush = widget->palette().brush(group, role);
        if (tile.isEmpty()) {
            QCOMPARE(brush.style(), Qt::SolidPattern);
            QCOMPARE(brush.color(), colour);
        } else {
            QCOMPARE(brush.style(), Qt::TexturePattern);
            // The texture is converted to RGB32 to match picture(), so only colour pixels are
            // compared.
            QCOMPARE(asRgb(brush.texture()), picture(tile));
        }
    }
}

// Rows for pixmap labels and, with an empty object, for the form's window icon.
void tst_Forms::pictures_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("object"); // "" for the window icon
    QTest::addColumn<QString>("picture");
    auto row = [](const char *form, const char *object, const char *picture) {
        QTest::addRow("%s/%s", form, *object ? object : "icon") << form << object << picture;
    };
    row("UI_Node", "pixmapLabel3", "node_strip");
    row("UI_Main", "pixmapLabel2", "corner_top_left");
    row("UI_Main", "pixmapLabel3", "corner_top_right");
    row("UI_Main", "pixmapLabel4", "border_left_top");
    row("UI_Main", "pixmapLabel5", "border_right_top");
    row("UI_Main", "pixmapLabel6", "corner_bottom_left");
    row("UI_Main", "pixmapLabel7", "corner_bottom_right");
    row("UI_Main", "", "window_icon");
    row("UI_Options", "", "window_icon");
}

void tst_Forms::pictures()
{
    QFETCH(QString, form);
    QFETCH(QString, object);
    QFETCH(QString, picture);
    auto top = makeForm(form);
    // Unlike picture(), this keeps ARGB32, so transparent pixels must match as well.
    const QImage expected = QImage(QStringLiteral(":/images/%1.xpm").arg(picture))
                                .convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!expected.isNull());
    if (object.isEmpty()) {
        const QIcon icon = top->windowIcon();
        // Asking for the picture's own size keeps the icon from being scaled, so the comparison
        // can be pixel for pixel.
        QCOMPARE(icon.pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32),
                 expected);
        return;
    }
    auto *label = top->findChild<QLabel *>(object);
    QVERIFY(label);
    // Unscaled contents means the label shows the pixmap at its own size.
    QVERIFY(!label->hasScaledContents());
    QCOMPARE(label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), expected);
    QVERIFY(label->text().isEmpty());
}

// Expected untranslated texts. An empty object means the form's caption.
void tst_Forms::texts_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("object"); // "" for the caption
    QTest::addColumn<QString>("text");

    auto row = [](const char *form, const char *object, const char *text) {
        QTest::addRow("%s/%s", form, *object ? object : "caption") << form << object << text;
    };
    row("UI_Core", "", "Form2");
    row("UI_Core", "m_frequency", "2200 MHz");
    row("UI_Node", "", "Form1");
    row("UI_Node", "m_cpu_name", "CPU0");
    row("UI_Main", "", "Kelvra");
    row("UI_Options", "", "Kelvra Options");
    row("UI_Options", "buttonGroup1", "Sample Period");
    row("UI_Options", "sp_100", "100 ms");
    row("UI_Options", "sp_1000", "1 sec");
    row("UI_Options", "sp_500", "500 ms");
    row("UI_Options", "sp_200", "200 ms");
    row("UI_Options", "m_fsb_group", "FSB Speed");
    row("UI_Options", "fsb_unknown", "Unknown");
    row("UI_Options", "fsb_200", "200 MHz");
    row("UI_Options", "fsb_166", "166 MHz");
    row("UI_Options", "fsb_133", "133 MHz");
    row("UI_Options", "fsb_100", "100 MHz");
    row("UI_Options", "m_always_on_top_checkbox", "Always on top");
    row("UI_Options", "m_OK", "OK");
    row("UI_Options", "m_Cancel", "Cancel");
    row("UI_Options", "m_About", "About");
    row("UI_Options", "m_Help", "Help");
}

void tst_Forms::texts()
{
    QFETCH(QString, form);
    QFETCH(QString, object);
    QFETCH(QString, text);
    auto top = makeForm(form);
    QWidget *widget = widgetIn(top.get(), object);
    QVERIFY(widget);
    QCOMPARE(textOf(top.get(), widget), text);
    {
        // A language change sets the text again, through tr() under the form's class name.
        ContextTranslator translator;
        QCOMPARE(textOf(top.get(), widget), ContextTranslator::marked(form, text));
    }
    // The restored text shows that the form sets its texts again once the translator is gone.
    QCOMPARE(textOf(top.get(), widget), text);
}

// Expected top-level size straight after construction, before the form is shown.
void tst_Forms::designedSize_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QSize>("size");
    QTest::newRow("core line") << "UI_Core" << QSize(108, 36);
    // Name plate and strip need less than the designed height; the spacer adds nothing to it.
    QTest::newRow("node box") << "UI_Node" << QSize(122, 60);
    QTest::newRow("main window") << "UI_Main" << QSize(122, 78);
}

void tst_Forms::designedSize()
{
    QFETCH(QString, form);
    QFETCH(QSize, size);
    auto top = makeForm(form);
    QCOMPARE(top->size(), size);
    // Not yet polished, so the size checked is the one set when the form was built, before style
    // polishing runs.
    QVERIFY(!top->testAttribute(Qt::WA_WState_Polished));
}

// The designed size, then a wider and a taller size, so the repeated strips are checked over
// lengths well beyond one tile.
void tst_Forms::mainBorder_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("designed") << QSize(122, 78);
    QTest::newRow("wide") << QSize(400, 90);
    QTest::newRow("tall") << QSize(130, 333);
}

// The ten pictures must close around the panel at every window size: corner pieces at their own
// size in the corners, the strips repeated between them, the panel grey inside.
void tst_Forms::mainBorder()
{
    QFETCH(QSize, size);
    UI_Main form;
    form.resize(size);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The grab is converted to RGB32 to match picture() and tiled().
    const QImage shot = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), size);
    // The border is 25 pixels thick. At 122 x 78 the top bar is 60 wide from x = 31, the left
    // column is 18 high from y = 35, and the panel is 72 x 28 at (25, 25).
    const int w = size.width(), h = size.height();

    // Plain grey fill standing for the inner panel.
    QImage panel(w - 50, h - 50, QImage::Format_RGB32);
    panel.fill(QColor(133, 133, 133));
    const struct
    {
        const char *what;
        QRect where;
        QImage expected;
    } pieces[] = {
        { "top left corner", QRect(0, 0, 31, 25), picture("corner_top_left") },
        { "top right corner", QRect(w - 31, 0, 31, 25), picture("corner_top_right") },
        { "top bar", QRect(31, 0, w - 62, 25), tiled(picture("border_top"), QSize(w - 62, 25)) },
        { "left column top", QRect(0, 25, 25, 10), picture("border_left_top") },
        { "left column", QRect(0, 35, 25, h - 60),
          tiled(picture("border_left"), QSize(25, h - 60)) },
        { "right column top", QRect(w - 25, 25, 25, 10), picture("border_right_top") },
        { "right column", QRect(w - 25, 35, 25, h - 60),
          tiled(picture("border_right"), QSize(25, h - 60)) },
        { "bottom left corner", QRect(0, h - 25, 17, 25), picture("corner_bottom_left") },
        { "bottom right corner", QRect(w - 17, h - 25, 17, 25), picture("corner_bottom_right") },
        { "bottom bar", QRect(17, h - 25, w - 34, 25),
          tiled(picture("border_bottom"), QSize(w - 34, 25)) },
        { "panel", QRect(25, 25, w - 50, h - 50), panel },
    };
    // Each piece is cut from the grab and compared, with its name as the failure message.
    for (const auto &piece : pieces)
        QVERIFY2(shot.copy(piece.where) == piece.expected, piece.what);
}

// Boxes stand 6 pixels apart from the border's inner edge on, and the window cannot be made
// smaller than they need.
void tst_Forms::mainHoldsBoxes()
{
    // Local subclass whose using-declarations make the two base members reachable from this test.
    struct Form : UI_Main
    {
        using UI_Main::m_frame;
        using UI_Main::m_frameLayout;
    } form;
    // The box area starts empty, so the five frames added below are the only items.
    QCOMPARE(form.m_frameLayout->count(), 0);
    const QSize box(106, 84);
    QList<QFrame *> boxes;
    for (int i = 0; i < 5; ++i) {
        auto *frame = new QFrame(form.m_frame);
        frame->setFixedSize(box);
        // Four columns per row: i / 4 gives the row and i % 4 the column, so the fifth box goes to
        // row 1, column 0.
        form.m_frameLayout->addWidget(frame, i / 4, i % 4);
        boxes << frame;
    }
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Four 106-pixel boxes with three 6-pixel gaps make 442, and two 84-pixel rows with one gap
    // make 174.
    const QSize grid(4 * box.width() + 3 * 6, 2 * box.height() + 6);
    // Adding 25 pixels of border on each side gives a minimum of 492 x 224.
    QCOMPARE(form.minimumSize(), grid + QSize(50, 50));
    // A request below the minimum is clamped up to it.
    form.resize(100, 100);
    QCOMPARE(form.size(), form.minimumSize());
    for (int i = 0; i < boxes.size(); ++i) {
        const QPoint at = boxes[i]->mapTo(&form, QPoint(0, 0));
        // Box 1 should be at (137, 25) and box 4 at (25, 115).
        QCOMPARE(at, QPoint(25 + (i % 4) * (box.width() + 6), 25 + (i / 4) * (box.height() + 6)));
    }
}

void tst_Forms::optionsStartsBlank()
{
    UI_Options form;
    // No radio button or check box is checked at the start.
    QCOMPARE(checkedButtons(&form), QStringList());
    const auto widgets = form.findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // Each child widget, found at any depth, must be shown and enabled.
        QVERIFY2(!widget->isHidden() && widget->isEnabled(), qPrintable(widget->objectName()));
        // It has the look of the current style: no colours of its own.
        QVERIFY2(!widget->testAttribute(Qt::WA_SetPalette), qPrintable(widget->objectName()));
    }
    QVERIFY(!form.isModal());
    // Constructed with true as the third argument, the dialog is modal; the default form above is
    // not.
    QVERIFY(UI_Options(nullptr, nullptr, true).isModal());
}

// Each row sets some buttons checked, clicks one, and lists the checked buttons afterwards. Each
// before list holds at most one button per group, so setting them unchecks none of the others.
void tst_Forms::optionsExclusivity_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QStringList>("after"); // in creation order

    QTest::newRow("period within its group")
        << QStringList { "sp_100", "fsb_133", "m_always_on_top_checkbox" } << "sp_500"
        << QStringList { "sp_500", "fsb_133", "m_always_on_top_checkbox" };
    QTest::newRow("bus speed within its group")
        << QStringList { "sp_200", "fsb_100" } << "fsb_unknown"
        << QStringList { "sp_200", "fsb_unknown" };
    QTest::newRow("check box in neither group")
        << QStringList { "sp_1000", "fsb_166" } << "m_always_on_top_checkbox"
        << QStringList { "sp_1000", "fsb_166", "m_always_on_top_checkbox" };
    QTest::newRow("first choice") << QStringList() << "fsb_200" << QStringList { "fsb_200" };
    // Clicking a radio button that is already checked leaves it checked.
    QTest::newRow("same button again")
        << QStringList { "sp_200" } << "sp_200" << QStringList { "sp_200" };
}

void tst_Forms::optionsExclusivity()
{
    QFETCH(QStringList, before);
    QFETCH(QString, click);
    UI_Options form;
    for (const QString &name : before)
        form.findChild<QAbstractButton *>(name)->setChecked(true);
    // Confirms every button in the list stayed checked before the click.
    QCOMPARE(checkedButtons(&form).size(), before.size());
    auto *button = form.findChild<QAbstractButton *>(click);
    QVERIFY(button);
    // click() goes through the button's normal toggle path, so group exclusivity takes effect as
    // it would for the user.
    button->click();
    QTEST(checkedButtons(&form), "after");
}

// Each button should produce exactly the warning naming its own slot.
void tst_Forms::optionsWarnings_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("warning");
    auto row = [](const char *button, const char *warning) {
        QTest::newRow(button) << button << warning;
    };
    row("m_OK", "UI_Options::onOK(): Not implemented yet");
    row("m_Cancel", "UI_Options::onCancel(): Not implemented yet");
    row("m_About", "UI_Options::onAbout(): Not implemented yet");
    row("m_Help", "UI_Options::onHelp(): Not implemented yet");
}

void tst_Forms::optionsWarnings()
{
    QFETCH(QString, button);
    QFETCH(QString, warning);
    UI_Options form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The expected warning is swallowed, and the test fails if it never comes.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    // Exactly one warning: any other slot running as well would add its own.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Not implemented")));
    QTest::mouseClick(form.findChild<QPushButton *>(button), Qt::LeftButton);
    // The dialog must stay open, with its result still 0 as it was at the start, so the click did
    // not accept it.
    QVERIFY(form.isVisible());
    QCOMPARE(form.result(), 0);
}

// Builds each pair from one word: "OK" gives button "m_OK" and slot "onOK".
void tst_Forms::optionsOverridesRunAlone_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("slot");
    for (const char *name : { "OK", "Cancel", "About", "Help" })
        QTest::newRow(name) << QStringLiteral("m_%1").arg(QLatin1String(name))
                            << QStringLiteral("on%1").arg(QLatin1String(name));
}

void tst_Forms::optionsOverridesRunAlone()
{
    QFETCH(QString, button);
    QFETCH(QString, slot);
    // Set before the form exists, so a base slot's warning at any point fails the row.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Not implemented")));
    RecordingOptions form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.findChild<QPushButton *>(button), Qt::LeftButton);
    // Exactly one entry: the override ran once, and only the one for the clicked button.
    QCOMPARE(form.calls, QStringList { slot });
    QVERIFY(form.isVisible());
}

// The layout fixes the dialog's size to what its visible widgets need, whatever the style.
void tst_Forms::optionsFixedSize()
{
    UI_Options full;
    // The size is already at least 296 x 200 before the first show.
    QVERIFY(full.width() >= 296 && full.height() >= 200);
    full.show();
    QVERIFY(QTest::qWaitForWindowExposed(&full));
    // SetFixedSize on the top grid pins minimum and maximum to the same size.
    QCOMPARE(full.minimumSize(), full.maximumSize());
    QCOMPARE(full.size(), full.minimumSize());
    // A larger request is refused and the size stays put.
    full.resize(full.size() + QSize(50, 50));
    QCOMPARE(full.size(), full.minimumSize());

    UI_Options narrow;
    // Hiding one group box before the show makes the layout compute a smaller fixed size.
    narrow.findChild<QGroupBox *>("m_fsb_group")->hide();
    narrow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&narrow));
    QCOMPARE(narrow.minimumSize(), narrow.maximumSize());
    QVERIFY(narrow.width() < full.width());
}

// Keyboard focus follows the order of creation, not the order on screen.
void tst_Forms::optionsFocusOrder()
{
    UI_Options form;
    QStringList order;
    // The focus chain is circular, so the walk ends when it gets back to the form. Group boxes,
    // frames and other non-button widgets are skipped.
    for (QWidget *w = form.nextInFocusChain(); w != &form; w = w->nextInFocusChain()) {
        if (qobject_cast<QAbstractButton *>(w))
            order << w->objectName();
    }
    const QStringList expected {
        "sp_100",  "sp_1000",  "sp_500",  "sp_200",  "fsb_unknown",
        "fsb_200", "fsb_166",  "fsb_133", "fsb_100", "m_always_on_top_checkbox",
        "m_OK",    "m_Cancel", "m_About", "m_Help"
    };
    QCOMPARE(order, expected);
}

// Creates the application object, runs tst_Forms and returns its result. The moc include below is
// needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(tst_Forms)
#include "tst_forms.moc"
