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

    // The highest core number of the line's box. The line makes room for any core number with as
    // many digits and any value up to four digits, so that all lines of a box keep one size
    // whatever their values; until set, the line makes room for numbers as long as its own.
    void setHighestCore(int core);

protected:
    void changeEvent(QEvent *event) override;

private:
    void makeRoom();

    bool m_multiCore;
    int m_core;
    // The length of the box's highest core number, which the line makes room for.
    int m_coreDigits;
};

#endif // KELVRA_COREWIDGET_H
