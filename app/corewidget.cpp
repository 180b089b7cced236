#include "corewidget.h"

CoreWidget::CoreWidget(QWidget *parent, bool multiCore, int core)
    : UI_Core(parent)
    , m_multiCore(multiCore)
    , m_core(core)
{ }

void CoreWidget::setSpeed(int mhz)
{
    // printf-style on purpose: plain digits, never the locale's grouping.
    m_frequency->setText(m_multiCore ? QString::asprintf("%i: %i MHz", m_core, mhz)
                                     : QString::asprintf("%i MHz", mhz));
}
