#ifndef KELVRA_UINODE_H
#define KELVRA_UINODE_H

#include "ui_uinode.h"

#include <QWidget>

// A node's box: the name plate, the column for the core lines (frame4 with frame4Layout) and
// the strip that closes the box. Built from uinode.ui; NodeWidget names it and fills the column.
class UI_Node : public QWidget, protected Ui::UI_Node
{
    Q_OBJECT
public:
    explicit UI_Node(QWidget *parent = nullptr, const char *name = nullptr,
                     Qt::WindowFlags fl = {});

protected:
    void changeEvent(QEvent *event) override;

protected slots:
    virtual void languageChange();
};

#endif // KELVRA_UINODE_H
