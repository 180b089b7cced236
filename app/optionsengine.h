#ifndef KELVRA_OPTIONSENGINE_H
#define KELVRA_OPTIONSENGINE_H

#include "uioptions.h"

#include <QList>

#include <cstddef>

struct OptionsRecord;

// The options dialog: shows an OptionsRecord in the form's buttons and, on OK, reads them back
// into it. The record is borrowed.
class OptionsEngine : public UI_Options
{
    Q_OBJECT
public:
    OptionsEngine(QWidget *parent = nullptr, const char *name = nullptr, bool modal = false,
                  Qt::WindowFlags flags = {});
    ~OptionsEngine() override;

    bool setOptions(OptionsRecord *options);

public slots:
    void onCancel() override;
    void onOK() override;
    void onAbout() override;
    void onHelp() override;

private:
    struct Choice
    {
        int value;
        QRadioButton *button;
    };

    template<std::size_t N>
    static QList<Choice> choices(const int (&values)[N], QRadioButton *const (&buttons)[N]);
    // The radio buttons with the values they stand for, in the settings file's order, which is
    // the order OK tests them in.
    QList<Choice> periodChoices() const;
    QList<Choice> busChoices() const;

    OptionsRecord *m_options;
};

#endif // KELVRA_OPTIONSENGINE_H
