#ifndef KELVRA_FIXEDSCALE_H
#define KELVRA_FIXEDSCALE_H

// For tests that check exact pixels: they draw at 96 dots per inch with one device pixel per
// pixel, whatever scale a HiDPI desktop hands down through the environment.

#include <QGuiApplication>
#include <QScreen>
#include <QString>

// Overrides the scale the environment asks Qt for. Has to run before the application object is
// made, which reads it: a test program calls it through Q_CONSTRUCTOR_FUNCTION.
inline void useFixedScale()
{
    qputenv("QT_SCALE_FACTOR", "1");
    qputenv("QT_FONT_DPI", "96");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_USE_PHYSICAL_DPI");
}

// Empty where the screen draws at that scale; otherwise what it has.
inline QString unfixedScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QStringLiteral("no screen");
    if (screen->logicalDotsPerInchY() != 96 || screen->devicePixelRatio() != 1)
        return QStringLiteral("%1 dpi, device pixel ratio %2")
            .arg(screen->logicalDotsPerInchY())
            .arg(screen->devicePixelRatio());
    return QString();
}

#endif // KELVRA_FIXEDSCALE_H
