#ifndef KELVRA_CONTEXTTRANSLATOR_H
#define KELVRA_CONTEXTTRANSLATOR_H

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QTranslator>

// Installed for its lifetime, this translator turns every text into "context|text", so that a
// test sees both that a text went through the translation call and under which context. Its
// installation and its removal are each a language change, delivered before the constructor
// and the destructor return.
class ContextTranslator : public QTranslator
{
public:
    ContextTranslator()
    {
        QCoreApplication::installTranslator(this);
        deliverLanguageChange();
    }
    ~ContextTranslator() override
    {
        QCoreApplication::removeTranslator(this);
        deliverLanguageChange();
    }

    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char * = nullptr,
                      int = -1) const override
    {
        return QString::fromUtf8(context) + QLatin1Char('|') + QString::fromUtf8(sourceText);
    }

    static QString marked(const QString &context, const QString &text)
    {
        return context + QLatin1Char('|') + text;
    }

private:
    // The application posts the change to every top-level widget.
    static void deliverLanguageChange()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }
};

#endif // KELVRA_CONTEXTTRANSLATOR_H
