/*
 * Fills the options dialog from a borrowed OptionsRecord and writes the user's choices back into
 * it on OK. setOptions must come first: it stores the record, clears accepted and checks the
 * buttons. onOK then reads the same button lists back, and reads the bus speed only when bus
 * rounding is offered. Cancel and the close box leave accepted false, so the caller keeps its
 * settings. About and Help show rich-text boxes, and Help mentions the bus setting only when the
 * record offers it.
 */
#include "optionsengine.h"

#include "configfile.h"
#include "constants.h"
#include "optionsrecord.h"

#include <QMessageBox>

OptionsEngine::OptionsEngine(QWidget *parent, const char *name, bool modal, Qt::WindowFlags flags)
    : UI_Options(parent, name, modal, flags)
    , m_options(nullptr)
{ }

OptionsEngine::~OptionsEngine() = default;

namespace {

// Checks the button that stands for the value; a value without one shows as the fallback's
// button, as the settings file would read it.
template<typename Choices> void check(const Choices &choices, int value, int fallback)
{
    // The value is tried before the fallback. A sample period of 300 finds no button, so the 500
    // button is checked, as fromWords would read it. If neither has a button, nothing is checked.
    for (int wanted : { value, fallback }) {
        for (const auto &choice : choices) {
            if (choice.value == wanted) {
                choice.button->setChecked(true);
                return;
            }
        }
    }
}

// The value of the first checked button, or the fallback when none of them is checked.
template<typename Choices> int valueOf(const Choices &choices, int fallback)
{
    // Buttons are tested in the list's order. The fallback covers a form where no button is
    // checked.
    for (const auto &choice : choices) {
        if (choice.button->isChecked())
            return choice.value;
    }
    return fallback;
}

} // namespace

// N is deduced from both arguments, so the values and the buttons must come in the same count and
// are paired by index.
template<std::size_t N>
QList<OptionsEngine::Choice> OptionsEngine::choices(const int (&values)[N],
                                                    QRadioButton *const (&buttons)[N])
{
    QList<Choice> list;
    for (std::size_t i = 0; i < N; ++i)
        list.append({ values[i], buttons[i] });
    return list;
}

// One button for each value the settings file allows, in its order.
QList<OptionsEngine::Choice> OptionsEngine::periodChoices() const
{
    return choices(ConfigFile::SamplePeriods, { sp_100, sp_200, sp_500, sp_1000 });
}

QList<OptionsEngine::Choice> OptionsEngine::busChoices() const
{
    return choices(ConfigFile::BusSpeeds, { fsb_unknown, fsb_100, fsb_133, fsb_166, fsb_200 });
}

bool OptionsEngine::setOptions(OptionsRecord *options)
{
    if (!options)
        return false;
    // The dialog only points at the record, so the caller must keep it alive until exec() returns.
    m_options = options;
    // Cleared first, so that any way out other than OK leaves it false.
    m_options->accepted = false;
    m_always_on_top_checkbox->setChecked(m_options->alwaysOnTop);

    // Without bus rounding the group is hidden and its buttons stay unchecked. onOK then leaves
    // fsbSpeed as it came.
    if (m_options->fsbEnabled)
        check(busChoices(), m_options->fsbSpeed, ConfigFile::DefaultBusSpeed);
    else
        m_fsb_group->hide();

    check(periodChoices(), m_options->samplePeriod, ConfigFile::DefaultSamplePeriod);
    return true;
}

void OptionsEngine::onOK()
{
    // Without a record there is nowhere to write, so OK closes the dialog as Cancel would.
    if (!m_options) {
        close();
        return;
    }
    m_options->accepted = true;
    m_options->alwaysOnTop = m_always_on_top_checkbox->isChecked();
    if (m_options->fsbEnabled)
        m_options->fsbSpeed = valueOf(busChoices(), ConfigFile::DefaultBusSpeed);
    // When no button is checked, the record gets the default period instead of a value outside the
    // allowed list.
    m_options->samplePeriod = valueOf(periodChoices(), ConfigFile::DefaultSamplePeriod);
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
    // The texts carry tags such as paragraphs and bold, which are laid out rather than shown.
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
    // The bus paragraph appears only where the dialog shows the bus group.
    if (m_options && m_options->fsbEnabled) {
        text += QStringLiteral("<b>FSB Speed:</b>  Rounds the calculated processor speed to the "
                               "nearest multiple of the chosen FSB speed.<br><br>");
    }
    text += QStringLiteral("<b>Always on top:</b>  Select this checkbox to run ") + product
        + QStringLiteral(" on top of all other open windows.");
    showInformation(this, product, text);
}
