#include "fittinglabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

FittingLabel::FittingLabel(QWidget *parent)
    : QLabel(parent)
{ }

void FittingLabel::setWidestText(const QString &text)
{
    if (text == m_widest)
        return;
    m_widest = text;
    m_widestDpi = 0; // its size is worked out anew at the next paint
    update();
}

QRect FittingLabel::room() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QFont FittingLabel::fitted(const QFont &base, const QString &text) const
{
    const QSize size = room().size();
    const QFontMetricsF metrics(base, this);
    const qreal advance = metrics.horizontalAdvance(text);
    const qreal ink = metrics.tightBoundingRect(text).height();
    if (advance <= size.width() && ink <= size.height())
        return base;

    // Quarter points, or whole pixels for a font given in pixels.
    const bool points = base.pointSizeF() > 0;
    const qreal step = points ? 0.25 : 1.0;
    const qreal full = points ? base.pointSizeF() : base.pixelSize();
    auto sized = [&](qreal pointsOrPixels) {
        QFont font(base);
        if (points)
            font.setPointSizeF(pointsOrPixels);
        else
            font.setPixelSize(qRound(pointsOrPixels));
        return font;
    };
    auto fits = [&](const QFont &font) {
        const QFontMetricsF sizedMetrics(font, this);
        return sizedMetrics.horizontalAdvance(text) <= size.width()
            && sizedMetrics.tightBoundingRect(text).height() <= size.height();
    };

    // Text grows about in proportion to the size: start from that guess, then settle on the
    // largest size that fits, as hinting rounds each size its own way.
    qreal scale = 1.0;
    if (advance > 0)
        scale = std::min(scale, size.width() / advance);
    if (ink > 0)
        scale = std::min(scale, size.height() / ink);
    qreal fitting = std::max(step, std::floor(full * scale / step) * step);
    while (fitting > step && !fits(sized(fitting)))
        fitting -= step;
    while (fitting + step < full && fits(sized(fitting + step)))
        fitting += step;
    return sized(fitting);
}

QFont FittingLabel::shownFont() const
{
    if (m_widest.isEmpty())
        return fitted(font(), text());
    // Worked out from the current font, so that a change of the desktop's font is followed.
    if (m_widestDpi != logicalDpiY() || m_widestRoom != room().size() || m_widestFrom != font()) {
        m_widestFrom = font();
        m_widestRoom = room().size();
        m_widestDpi = logicalDpiY();
        m_widestFont = fitted(m_widestFrom, m_widest);
    }
    return fitted(m_widestFont, text());
}

void FittingLabel::paintEvent(QPaintEvent *event)
{
    const QFont shown = shownFont();
    if (shown == font()) {
        QLabel::paintEvent(event);
        return;
    }
    // As the label draws plain text, in the fitted font.
    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(shown);
    style()->drawItemText(&painter, room(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), text(), foregroundRole());
}
