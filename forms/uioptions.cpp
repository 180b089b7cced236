#include "uioptions.h"

#include <QEvent>

UI_Options::UI_Options(QWidget *parent, const char *name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    setupUi(this);
    // What uic cannot say: the grid inside each group keeps its buttons at the top and has no
    // object name (uic names every layout it makes; the groups' own box layouts keep theirs).
    for (QGridLayout *grid : { buttonGroup1Layout, m_fsb_groupLayout }) {
        grid->setAlignment(Qt::AlignTop);
        grid->setObjectName(QString());
    }
    resize(QSize(296, 200).expandedTo(minimumSizeHint()));
    // Not polished yet: the style polishes the form when it is first shown, with whatever its
    // subclass has added by then.
    setAttribute(Qt::WA_WState_Polished, false);

    // Closing the dialog is left to the slots, so no button is tied to accept() or reject().
    connect(m_OK, &QPushButton::clicked, this, &UI_Options::onOK);
    connect(m_Cancel, &QPushButton::clicked, this, &UI_Options::onCancel);
    connect(m_About, &QPushButton::clicked, this, &UI_Options::onAbout);
    connect(m_Help, &QPushButton::clicked, this, &UI_Options::onHelp);
}

void UI_Options::onOK()
{
    qWarning("UI_Options::onOK(): Not implemented yet");
}

void UI_Options::onCancel()
{
    qWarning("UI_Options::onCancel(): Not implemented yet");
}

void UI_Options::onAbout()
{
    qWarning("UI_Options::onAbout(): Not implemented yet");
}

void UI_Options::onHelp()
{
    qWarning("UI_Options::onHelp(): Not implemented yet");
}

void UI_Options::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(event);
}

void UI_Options::languageChange()
{
    retranslateUi(this);
}
