#include "uimain.h"

#include <QEvent>

UI_Main::UI_Main(QWidget *parent, const char *name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setupUi(this);
    resize(QSize(122, 78).expandedTo(minimumSizeHint()));
    // Not polished yet: the style polishes the form when it is first shown, with whatever its
    // subclass has added by then.
    setAttribute(Qt::WA_WState_Polished, false);
}

void UI_Main::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(event);
}

void UI_Main::languageChange()
{
    retranslateUi(this);
}
