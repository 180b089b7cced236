#ifndef KELVRA_UIMAIN_H
#define KELVRA_UIMAIN_H

#include "ui_uimain.h"

#include <QWidget>

// The main window's look: the panel inside its picture border, with the empty centre m_frame
// and its grid m_frameLayout, which the main window fills with node boxes. Built from uimain.ui.
class UI_Main : public QWidget, protected Ui::UI_Main
{
    Q_OBJECT
public:
    explicit UI_Main(QWidget *parent = nullptr, const char *name = nullptr,
                     Qt::WindowFlags fl = {});

protected:
    void changeEvent(QEvent *event) override;

protected slots:
    virtual void languageChange();
};

#endif // KELVRA_UIMAIN_H
