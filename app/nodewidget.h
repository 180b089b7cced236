#ifndef KELVRA_NODEWIDGET_H
#define KELVRA_NODEWIDGET_H

#include "uinode.h"

#include <QList>
#include <QString>

class CoreWidget;

// One processor node's box: "CPU" and the node number on the plate, and one CoreWidget per core
// below it, core 0 at the top.
class NodeWidget : public UI_Node
{
    Q_OBJECT
public:
    NodeWidget(QWidget *parent, int node, int cores, bool multiCore);

    // Shows a clock value on the line of that core; a core the box has no line for is ignored.
    void setCoreSpeed(int core, quint32 mhz);

protected slots:
    void languageChange() override;

private:
    QString m_name;
    // Entry k is the line of core k. The lines are children of frame4, which deletes them: the
    // list only points at them.
    QList<CoreWidget *> m_cores;
};

#endif // KELVRA_NODEWIDGET_H
