#ifndef KELVRA_FITTINGLABEL_H
#define KELVRA_FITTINGLABEL_H

#include <QFont>
#include <QLabel>

// A label for one line of plain text on a picture that fixes its size: where the text does not fit
// in the label's font, it is drawn in a smaller size of that font, just small enough that the
// whole of it fits, rather than cut at both ends. The label's own font stays as it is.
class FittingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit FittingLabel(QWidget *parent = nullptr);

    // The font the text is drawn in: the label's font wherever the text fits in it.
    QFont shownFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect room() const;
    // Whether the text, drawn in that font, fits the label: no wider than it, its ink no taller.
    bool fits(const QFont &font) const;
};

#endif // KELVRA_FITTINGLABEL_H
