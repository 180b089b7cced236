#ifndef KELVRA_PROCESSORLINE_H
#define KELVRA_PROCESSORLINE_H

// Where the main window shows a processor, and what it must show there after a refresh.

#include "appengine.h"
#include "clockengine.h"
#include "nodewidget.h"

#include <QLabel>
#include <QRegularExpression>

// The line that shows the processor, found through the engine's own placement of it; null for a
// processor that has no line.
inline QLabel *lineOf(const AppEngine &window, int processor)
{
    const ClockEngine *engine = window.engine();
    const int node = engine->nodeOfProcessor(processor);
    const int core = engine->coreOfProcessor(processor, node);
    if (node < 0 || node >= window.nodes().size())
        return nullptr;
    return window.nodes()
        .at(node)
        ->findChildren<QLabel *>(QStringLiteral("m_frequency"))
        .value(core);
}

// A measured value on a processor the process may run on, "0 MHz" on any other; the core number
// first where the processor has more than one core.
inline QRegularExpression measuredLine(const ClockEngine &engine, int processor, bool allowed)
{
    const QString prefix = engine.isMultiCore()
        ? QString::number(engine.coreOfProcessor(processor, engine.nodeOfProcessor(processor)))
            + QStringLiteral(": ")
        : QString();
    return QRegularExpression(QLatin1Char('^') + prefix
                              + (allowed ? QStringLiteral("[1-9]\\d*") : QStringLiteral("0"))
                              + QStringLiteral(" MHz$"));
}

#endif // KELVRA_PROCESSORLINE_H
