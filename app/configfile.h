#ifndef KELVRA_CONFIGFILE_H
#define KELVRA_CONFIGFILE_H

#include <QByteArray>
#include <QStringList>

class QIODevice;

// The format of the settings file and the allowed values of its three settings.
class ConfigFile
{
public:
    static constexpr int SamplePeriods[] = { 100, 200, 500, 1000 };
    static constexpr int DefaultSamplePeriod = 500;
    static constexpr int BusSpeeds[] = { 0, 100, 133, 166, 200 };
    static constexpr int DefaultBusSpeed = 0;

    struct Settings
    {
        int samplePeriod = DefaultSamplePeriod;
        int fsbSpeed = DefaultBusSpeed;
        bool alwaysOnTop = false;
    };

    // The white-space-separated words of a text file, wherever its lines break; at least the
    // first three, where the file has them.
    static QStringList readWords(QIODevice &file);
    // The settings that the first three words give, a missing word counting as 0, validated.
    static Settings fromWords(const QStringList &words);
    // Three decimal lines, each ended by a line feed alone.
    static QByteArray format(const Settings &settings);

private:
    // An optional plus sign and decimal digits, at most 4294967295; anything else is 0.
    static quint32 parseWord(const QString &word);
    // The value where it is allowed, else the default.
    static int validSamplePeriod(int period);
    static int validBusSpeed(int mhz);
};

#endif // KELVRA_CONFIGFILE_H
