#include "corewidget.h"

#include "fittinglabel.h"

#include <QEvent>
#include <QFontMetricsF>

namespace {

QString lineText(bool multiCore, const QString &core, const QString &mhz)
{
    const QString value = mhz + QLatin1String(" MHz");
    return multiCore ? core + QLatin1String(": ") + value : value;
}

} // namespace

CoreWidget::CoreWidget(QWidget *parent, bool multiCore, int core)
    : UI_Core(parent)
    , m_multiCore(multiCore)
    , m_core(core)
    , m_coreDigits(int(QString::number(core).size()))
{
    makeRoom();
}

void CoreWidget::setSpeed(int mhz)
{
    // QString::number, not the locale: plain digits, never the locale's grouping.
    m_frequency->setText(lineText(m_multiCore, QString::number(m_core), QString::number(mhz)));
}

void CoreWidget::setHighestCore(int core)
{
    // The constructor made room already; it changes only for a longer or shorter number that is
    // shown.
    const int digits = int(QString::number(core).size());
    if (digits == m_coreDigits)
        return;
    m_coreDigits = digits;
    if (m_multiCore)
        makeRoom();
}

void CoreWidget::changeEvent(QEvent *event)
{
    // The widest digit is the font's: a new font may have another.
    if (event->type() == QEvent::FontChange)
        makeRoom();
    UI_Core::changeEvent(event);
}

void CoreWidget::makeRoom()
{
    const QFontMetricsF metrics(m_frequency->font(), m_frequency);
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    }
    // The widest digit in every place, the core number's too: in a font whose digits differ in
    // width, a lower core number can make the wider line ("0" against "7").
    const QString core(m_coreDigits, widest);
    m_frequency->setWidestText(lineText(m_multiCore, core, QString(4, widest)));
}
