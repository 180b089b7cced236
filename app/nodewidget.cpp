#include "nodewidget.h"

#include "corewidget.h"

NodeWidget::NodeWidget(QWidget *parent, int node, int cores, bool multiCore)
    : UI_Node(parent)
    , m_name(QStringLiteral("CPU") + QString::number(node)) // a name, not a phrase: no tr()
{
    m_cpu_name->setText(m_name);
    for (int core = 0; core < cores; ++core) {
        auto *line = new CoreWidget(frame4, multiCore, core);
        line->setHighestCore(cores - 1);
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

void NodeWidget::languageChange()
{
    UI_Node::languageChange();
    // The form has put its placeholder back; the box is set once and would keep it for good.
    m_cpu_name->setText(m_name);
}
