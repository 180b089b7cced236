#include "configfile.h"

#include <QIODevice>
#include <QTextStream>

#include <algorithm>
#include <iterator>

QStringList ConfigFile::readWords(QIODevice &file)
{
    QTextStream stream(&file);
    QStringList words;
    // Only the first three words count: reading stops after the line that completes them, so the
    // lines after it are never read (that line itself is read whole, however long).
    while (!stream.atEnd() && words.size() < 3)
        words += stream.readLine().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words;
}

quint32 ConfigFile::parseWord(const QString &word)
{
    qsizetype i = word.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (i == word.size())
        return 0;
    quint64 value = 0;
    for (; i < word.size(); ++i) {
        const char16_t c = word.at(i).unicode();
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c - u'0');
        if (value > 0xFFFFFFFFu)
            return 0;
    }
    return quint32(value);
}

ConfigFile::Settings ConfigFile::fromWords(const QStringList &words)
{
    auto word = [&words](int i) { return i < words.size() ? parseWord(words.at(i)) : 0u; };
    Settings settings;
    // The file's values are unsigned; as settings they are ints, and any that wraps is invalid.
    settings.samplePeriod = validSamplePeriod(int(word(0)));
    settings.fsbSpeed = validBusSpeed(int(word(1)));
    settings.alwaysOnTop = word(2) != 0;
    return settings;
}

int ConfigFile::validSamplePeriod(int period)
{
    return std::find(std::begin(SamplePeriods), std::end(SamplePeriods), period)
            != std::end(SamplePeriods)
        ? period
        : DefaultSamplePeriod;
}

int ConfigFile::validBusSpeed(int mhz)
{
    return std::find(std::begin(BusSpeeds), std::end(BusSpeeds), mhz) != std::end(BusSpeeds)
        ? mhz
        : DefaultBusSpeed;
}

QByteArray ConfigFile::format(const Settings &settings)
{
    return QByteArray::number(settings.samplePeriod) + '\n' + QByteArray::number(settings.fsbSpeed)
        + '\n' + (settings.alwaysOnTop ? "1" : "0") + '\n';
}
