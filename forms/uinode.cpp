#include "uinode.h"

#include <QEvent>

UI_Node::UI_Node(QWidget *parent, const char *name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // frame3 is Preferred, not Minimum, vertically: a Minimum widget cannot shrink below its
    // size hint, which counts the spacer under the strip, so every box would stand 40 pixels too
    // tall. It may shrink to what its layout needs, and the spacer takes only height to spare.
    setupUi(this);
    resize(QSize(122, 60).expandedTo(minimumSizeHint()));
    // Not polished yet: the style polishes the form when it is first shown, with whatever its
    // subclass has added by then.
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
