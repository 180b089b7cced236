// libFuzzer target for the settings reader: any bytes as the contents of config.dat must give
// settings within their allowed values, and those settings must survive being written back and
// read again. Built with -DKELVRA_FUZZ=ON; run by scripts/fuzz.sh.
#include "configfile.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

// Reads the way the program reads config.dat: the file's words, then the settings they give.
ConfigFile::Settings readSettings(const QByteArray &content)
{
    QByteArray bytes = content;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        qFatal("cannot open a buffer for reading");
    return ConfigFile::fromWords(ConfigFile::readWords(buffer));
}

template<std::size_t N> bool isOneOf(int value, const int (&allowed)[N])
{
    return std::find(std::begin(allowed), std::end(allowed), value) != std::end(allowed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const ConfigFile::Settings settings = readSettings(content);

    if (!isOneOf(settings.samplePeriod, ConfigFile::SamplePeriods))
        qFatal("sample period %d is not an allowed value", settings.samplePeriod);
    if (!isOneOf(settings.fsbSpeed, ConfigFile::BusSpeeds))
        qFatal("bus speed %d is not an allowed value", settings.fsbSpeed);
    // Always on top takes any number; as a bool it cannot be out of range, and a bool byte that
    // is neither 0 nor 1 would stop UndefinedBehaviorSanitizer at its next load.

    const QByteArray written = ConfigFile::format(settings);
    const ConfigFile::Settings again = readSettings(written);
    if (again.samplePeriod != settings.samplePeriod || again.fsbSpeed != settings.fsbSpeed
        || again.alwaysOnTop != settings.alwaysOnTop)
        qFatal("settings %d %d %d written as \"%s\" read back as %d %d %d", settings.samplePeriod,
               settings.fsbSpeed, int(settings.alwaysOnTop),
               written.toPercentEncoding().constData(), again.samplePeriod, again.fsbSpeed,
               int(again.alwaysOnTop));
    return 0;
}
