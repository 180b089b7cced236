#ifndef KELVRA_UIOPTIONS_H
#define KELVRA_UIOPTIONS_H

#include "ui_uioptions.h"

#include <QDialog>

// The options dialog's form: sample period, bus speed and always-on-top, with the OK, Cancel,
// Help and About buttons. Built from uioptions.ui. It holds no settings; a subclass sets the
// buttons, reads them back and overrides the four button slots.
class UI_Options : public QDialog, protected Ui::UI_Options
{
    Q_OBJECT
public:
    explicit UI_Options(QWidget *parent = nullptr, const char *name = nullptr, bool modal = false,
                        Qt::WindowFlags fl = {});

public slots:
    virtual void onOK();
    virtual void onCancel();
    virtual void onAbout();
    virtual void onHelp();

protected:
    void changeEvent(QEvent *event) override;

protected slots:
    virtual void languageChange();
};

#endif // KELVRA_UIOPTIONS_H
