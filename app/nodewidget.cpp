#include "nodewidget.h"

#include "corewidget.h"

NodeWidget::NodeWidget(QWidget *parent, int node, int cores, bool multiCore)
    : UI_Node(parent)
{
    // A name, not a phrase: it does not go through tr().
    m_cpu_name->setText(QStringLiteral("CPU") + QString::number(node));
    for (int core = 0; core < cores; ++core) {
        auto *line = new CoreWidget(frame4, multiCore, core);
        frame4Layout->addWidget(line, core, 0);
        m_cores.append(line);
    }
}

void NodeWidget::setCoreSpeed(int core, quint32 mhz)
{
    // value() gives a null line for a number outside the list, negative ones included.
    if (CoreWidget *line = m_cores.value(core))
        line->setSpeed(static_cast<int>(mhz));
}
