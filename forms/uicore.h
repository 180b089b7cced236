#ifndef KELVRA_UICORE_H
#define KELVRA_UICORE_H

#include "ui_uicore.h"

#include <QWidget>

// The core line's panel: the clock text in green on the black window of a bezel picture. Built
// from uicore.ui; CoreWidget fills in the text.
class UI_Core : public QWidget, protected Ui::UI_Core
{
    Q_OBJECT
public:
    explicit UI_Core(QWidget *parent = nullptr, const char *name = nullptr,
                     Qt::WindowFlags fl = {});

protected:
    void changeEvent(QEvent *event) override;

protected slots:
    virtual void languageChange();
};

#endif // KELVRA_UICORE_H
