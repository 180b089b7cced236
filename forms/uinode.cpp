#include "uinode.h"

#include <QEvent>

UI_Node::UI_Node(QWidget *parent, const char *name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setupUi(this);
    resize(QSize(122, 60).expandedTo(minimumSizeHint()));
    // The style polishes the form when it is first shown.
    setAttribute(Qt::WA_WState_Polished, false);
}

void UI_Node::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(event);
}

void UI_Node::languageChange()
{
    retranslateUi(this);
}
