#ifndef KELVRA_COREWIDGET_H
#define KELVRA_COREWIDGET_H

#include "uicore.h"

// One core's line in a node box: shows the core's clock in MHz, led by the core number when the
// processor has more than one core per package.
class CoreWidget : public UI_Core
{
    Q_OBJECT
public:
    CoreWidget(QWidget *parent, bool multiCore, int core);

    void setSpeed(int mhz);

private:
    bool m_multiCore;
    int m_core;
};

#endif // KELVRA_COREWIDGET_H
