#include "uicore.h"

#include <QEvent>

UI_Core::UI_Core(QWidget *parent, const char *name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setupUi(this);
    resize(QSize(108, 36).expandedTo(minimumSizeHint()));
    // Not polished yet: the style polishes the form when it is first shown, with whatever its
    // subclass has added by then.
    setAttribute(Qt::WA_WState_Polished, false);
}

void UI_Core::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(event);
}

void UI_Core::languageChange()
{
    retranslateUi(this);
}
