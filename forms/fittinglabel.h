#ifndef KELVRA_FITTINGLABEL_H
#define KELVRA_FITTINGLABEL_H

#include <QFont>
#include <QLabel>
#include <QSize>
#include <QString>

// A label for one line of plain text on a picture that fixes its size: where the text does not fit
// in the label's font, it is drawn in a smaller size of that font, just small enough that the
// whole of it fits, rather than cut at both ends. The label's own font stays as it is.
class FittingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit FittingLabel(QWidget *parent = nullptr);

    // A text as wide as any the label will be given. Every text is drawn in the size in which
    // this one fits, so that the size stays from one text to the next and labels given the same
    // widest text share it; only a text wider still is drawn smaller, on its own. Empty: each
    // text is fitted on its own.
    void setWidestText(const QString &text);

    // The font the text is drawn in: the label's font wherever the widest text fits in it.
    QFont shownFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect room() const;
    // The largest size of `base`, no larger than it, in which `text` fits the label: no wider
    // than it, its ink no taller.
    QFont fitted(const QFont &base, const QString &text) const;

    QString m_widest;
    // The widest text's size, kept while the font, the room and the resolution it was worked out
    // for stay: texts change several times a second, these hardly ever.
    mutable QFont m_widestFont;
    mutable QFont m_widestFrom;
    mutable QSize m_widestRoom;
    mutable int m_widestDpi = 0;
};

#endif // KELVRA_FITTINGLABEL_H
