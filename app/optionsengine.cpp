#include "optionsengine.h"

#include "constants.h"
#include "optionsrecord.h"

#include <QMessageBox>

OptionsEngine::OptionsEngine(QWidget *parent, const char *name, bool modal, Qt::WindowFlags flags)
    : UI_Options(parent, name, modal, flags)
    , m_options(nullptr)
{ }

OptionsEngine::~OptionsEngine() = default;

namespace {

// The button checked for a value, or the fallback when no button stands for it.
template<typename Choices>
QRadioButton *buttonFor(const Choices &choices, int value, QRadioButton *fallback)
{
    for (const auto &choice : choices) {
        if (choice.value == value)
            return choice.button;
    }
    return fallback;
}

// The value of the first checked button, or the fallback when none of them is checked.
template<typename Choices> int valueOf(const Choices &choices, int fallback)
{
    for (const auto &choice : choices) {
        if (choice.button->isChecked())
            return choice.value;
    }
    return fallback;
}

} // namespace

QList<OptionsEngine::Choice> OptionsEngine::periodChoices() const
{
    return { { 100, sp_100 }, { 200, sp_200 }, { 500, sp_500 }, { 1000, sp_1000 } };
}

QList<OptionsEngine::Choice> OptionsEngine::busChoices() const
{
    return { { 100, fsb_100 }, { 133, fsb_133 }, { 166, fsb_166 }, { 200, fsb_200 } };
}

bool OptionsEngine::setOptions(OptionsRecord *options)
{
    if (!options)
        return false;
    m_options = options;
    m_options->accepted = false;
    m_always_on_top_checkbox->setChecked(m_options->alwaysOnTop);

    if (m_options->fsbEnabled)
        buttonFor(busChoices(), m_options->fsbSpeed, fsb_unknown)->setChecked(true);
    else
        m_fsb_group->hide();

    buttonFor(periodChoices(), m_options->samplePeriod, sp_500)->setChecked(true);
    return true;
}

void OptionsEngine::onOK()
{
    if (!m_options) {
        close();
        return;
    }
    m_options->accepted = true;
    m_options->alwaysOnTop = m_always_on_top_checkbox->isChecked();
    if (m_options->fsbEnabled)
        m_options->fsbSpeed = valueOf(busChoices(), 0);
    m_options->samplePeriod = valueOf(periodChoices(), 500);
    close();
}

void OptionsEngine::onCancel()
{
    close();
}

namespace {

void showInformation(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setTextFormat(Qt::RichText);
    box.setModal(true);
    // Enter and Escape both close the box.
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

} // namespace

void OptionsEngine::onAbout()
{
    const QString product = QString::fromLatin1(Kelvra::ProductName);
    showInformation(this, QStringLiteral("About ") + product,
                    QStringLiteral("<p align=\"center\">") + product + QStringLiteral(" v.")
                        + QString::fromLatin1(Kelvra::Version) + QStringLiteral("</p>")
                        + QStringLiteral("<p align=\"center\">Copyright &copy; 2026 The Kelvra "
                                         "developers. All rights reserved.</p>")
                        + QStringLiteral("<p align=\"center\">The Kelvra developers</p>"));
}

void OptionsEngine::onHelp()
{
    const QString product = QString::fromLatin1(Kelvra::ProductName);
    QString text = QStringLiteral("<b>") + product
        + QStringLiteral(" Help Information</b><br><hr><br>")
        + QStringLiteral("Clicking anywhere on the application brings up the Options menu.<br><br>")
        + QStringLiteral("<b>Sample Period:</b>  The refresh rate for calculating the processor "
                         "speed.<br><br>");
    if (m_options && m_options->fsbEnabled) {
        text += QStringLiteral("<b>FSB Speed:</b>  Rounds the calculated processor speed to the "
                               "nearest multiple of the chosen FSB speed.<br><br>");
    }
    text += QStringLiteral("<b>Always on top:</b>  Select this checkbox to run ") + product
        + QStringLiteral(" on top of all other open windows.");
    showInformation(this, product, text);
}
