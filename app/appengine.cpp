#include "appengine.h"

#include "clockengine.h"
#include "configfile.h"
#include "constants.h"
#include "nodewidget.h"
#include "optionsengine.h"
#include "optionsrecord.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QSaveFile>
#include <QTimer>

#include <cerrno>
#include <new>

namespace {

void outOfMemory(QWidget *parent)
{
    QMessageBox::critical(parent, QString::fromLatin1(Kelvra::ProductName),
                          QStringLiteral("Out of memory"));
}

// The PNG icon's bytes, as built into the program.
QByteArray windowIconPng()
{
    QFile file(QStringLiteral(":/images/window_icon.png"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString nativePath(const QString &name)
{
    return QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
}

// Opens the file at name in mode without waiting for anyone: a named pipe, whose other end may
// never come, is refused. False, with the reason and the system's code where it gave one, when
// the file cannot be had.
bool openWithoutWaiting(QFile &file, const QString &name, QIODevice::OpenMode mode, QString *reason,
                        int *error = nullptr)
{
    platform::FileAccess access = platform::FileAccess::ReadWrite;
    if (!(mode & QIODevice::WriteOnly))
        access = platform::FileAccess::Read;
    else if (!(mode & QIODevice::ReadOnly))
        access = platform::FileAccess::Write;
    int code = 0;
    const int descriptor
        = platform::openWithoutWaiting(QFile::encodeName(name).constData(), access, &code);
    if (error)
        *error = code;
    if (descriptor < 0) {
        *reason = code == platform::ErrorWaitsForPeer
            ? QStringLiteral("Is a named pipe or a socket, which would wait for its other end")
            : qt_error_string(code);
        return false;
    }
    if (file.open(descriptor, mode, QFileDevice::AutoCloseHandle))
        return true;
    *reason = file.errorString();
    return false;
}

// Where the directory takes no new file but the file itself may be written: the text goes over
// the old bytes, and the file is cut to the text's length only once the whole text is in. Should
// anything fail on the way, the bytes the text was to cover go back, where they fit as before:
// a full disk, a quota or a file size limit must not leave the earlier settings empty.
bool writeInPlace(const QString &name, const QByteArray &text, QString *reason)
{
    // Unbuffered: nothing of a failed write may be left to reach the file later.
    QFile file;
    if (!openWithoutWaiting(file, name, QIODevice::ReadWrite | QIODevice::Unbuffered, reason))
        return false;
    const qint64 oldSize = file.size();
    const QByteArray covered = file.read(text.size());
    if (covered.size() != qMin(oldSize, qint64(text.size()))) {
        *reason = file.errorString();
        return false;
    }
    if (file.seek(0) && file.write(text) == text.size() && file.resize(text.size()))
        return true;
    *reason = file.errorString();
    if (file.seek(0))
        file.write(covered);
    file.resize(oldSize);
    return false;
}

// Replaces the file's content with the text; false, with the reason, when it could not.
bool writeWhole(const QString &name, const QByteArray &text, QString *reason)
{
    // Flushed here: the flush inside QSaveFile::commit() does not stop it when it fails, and an
    // empty file would then take the old one's place.
    auto written = [&text, reason](QFileDevice &file) {
        if (file.write(text) == text.size() && file.flush())
            return true;
        *reason = file.errorString();
        return false;
    };
    const QFileInfo existing(name);
    if (existing.exists() && !existing.isFile() && !existing.isDir()) {
        // A device cannot be replaced by a file: it takes the text as it is.
        QFile file;
        return openWithoutWaiting(file, name, QIODevice::WriteOnly, reason) && written(file);
    }
    // The text goes to a new file beside the old one, which it replaces only once it is whole.
    QSaveFile file(name);
    if (file.open(QIODevice::WriteOnly)) {
        if (!written(file))
            return false;
        if (file.commit())
            return true;
        *reason = file.errorString();
        return false;
    }
    *reason = file.errorString();
    return existing.isFile() && writeInPlace(name, text, reason);
}

} // namespace

AppEngine::AppEngine()
    : UI_Main(nullptr, nullptr, {})
    , m_engine(nullptr)
    , m_timer(nullptr)
    , m_samplePeriod(ConfigFile::DefaultSamplePeriod)
    , m_fsbSpeed(ConfigFile::DefaultBusSpeed)
    , m_alwaysOnTop(false)
{ }

AppEngine::~AppEngine()
{
    // The timer goes first, so that no tick can reach a half-destroyed window.
    delete m_timer;
    m_timer = nullptr;
    delete m_engine;
    m_engine = nullptr;
    m_nodes.clear();
}

bool AppEngine::init()
{
    m_engine = new (std::nothrow) ClockEngine;
    m_timer = new (std::nothrow) QTimer(this);
    if (!m_engine || !m_timer) {
        outOfMemory(this);
        return false;
    }
    if (!m_engine->init())
        return false;

    // The engine promises at least one node; the division below must not rest on that alone.
    const int nodeCount = qMax(m_engine->nodeCount(), 1);
    const int cores = m_engine->processorCount() / nodeCount;
    const bool multiCore = m_engine->isMultiCore();
    for (int i = 0; i < nodeCount; ++i) {
        auto *box = new (std::nothrow) NodeWidget(m_frame, i, cores, multiCore);
        if (!box) {
            outOfMemory(this);
            return false;
        }
        m_frameLayout->addWidget(box, i / 4, i % 4);
        m_nodes.append(box);
    }

    loadConfig();

    connect(m_timer, &QTimer::timeout, this, &AppEngine::onUpdateInfo);
    m_timer->start(m_samplePeriod);
    onUpdateInfo();
    return true;
}

void AppEngine::onUpdateInfo()
{
    for (int p = 0; p < m_engine->processorCount(); ++p) {
        const int node = m_engine->nodeOfProcessor(p);
        const int core = m_engine->coreOfProcessor(p, node);
        NodeWidget *box = node >= 0 && node < m_nodes.size() ? m_nodes.at(node) : nullptr;
        // Every processor is measured, also one that has no box to show it in.
        const quint32 mhz = m_engine->measureProcessor(p);
        if (box)
            box->setCoreSpeed(core, mhz);
    }
}

void AppEngine::setAlwaysOnTop(bool on)
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // Changing the flags re-creates the native window, hidden; put it back where it was. A window
    // that has never been on the screen has no place yet: the window manager picks one, as it
    // would for any new window, instead of being pinned to (0, 0).
    const bool placed = windowHandle() != nullptr;
    const QPoint place = pos();
    setWindowFlags(flags);
    if (placed)
        move(place);
    show();

    QImage image;
    image.loadFromData(windowIconPng(), "PNG");
    setWindowIcon(QPixmap::fromImage(image));
}

bool AppEngine::loadConfig()
{
    const QString name = QString::fromLatin1(Kelvra::ConfigFileName);
    QFile file;
    QString reason;
    int error = 0;
    if (!openWithoutWaiting(file, name, QIODevice::ReadOnly, &reason, &error)) {
        // No file is a first run. A file there that cannot be read is said: its settings are not
        // in force, and the start values stand in for them.
        if (error != ENOENT)
            qWarning("Could not read the settings from %s: %s", qPrintable(nativePath(name)),
                     qPrintable(reason));
        return false;
    }
    const QStringList words = ConfigFile::readWords(file);
    file.close();

    if (!words.isEmpty()) {
        const ConfigFile::Settings settings = ConfigFile::fromWords(words);
        m_alwaysOnTop = settings.alwaysOnTop;
        setAlwaysOnTop(m_alwaysOnTop);
        m_samplePeriod = settings.samplePeriod;
        m_fsbSpeed = settings.fsbSpeed;
    }

    if (!m_engine->supportsBusRounding())
        m_fsbSpeed = 0;
    else if (!words.isEmpty())
        m_engine->setBusSpeed(m_fsbSpeed);
    return true;
}

bool AppEngine::saveConfig()
{
    const QString name = QString::fromLatin1(Kelvra::ConfigFileName);
    const QByteArray text = ConfigFile::format({ m_samplePeriod, m_fsbSpeed, m_alwaysOnTop });
    QString reason;
    if (writeWhole(name, text, &reason))
        return true;
    // The settings stay in force for this run; the user is told where they were not kept.
    qWarning("Could not save the settings to %s: %s", qPrintable(nativePath(name)),
             qPrintable(reason));
    return false;
}

void AppEngine::mousePressEvent(QMouseEvent *)
{
    // A top-level dialog with a title bar and a close button, without minimise or maximise. It
    // belongs to this window, so the window manager keeps it above it, also above an
    // always-on-top window, which would otherwise hide the modal dialog behind itself.
    const Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    auto *dialog = new (std::nothrow) OptionsEngine(this, nullptr, false, flags);
    auto *options = new (std::nothrow) OptionsRecord;
    if (!dialog || !options) {
        delete dialog;
        delete options;
        outOfMemory(this);
        return;
    }

    options->samplePeriod = m_samplePeriod;
    options->fsbSpeed = m_fsbSpeed;
    options->alwaysOnTop = m_alwaysOnTop;
    options->fsbEnabled = m_engine && m_engine->supportsBusRounding();

    if (dialog->setOptions(options))
        dialog->exec();

    if (options->accepted) {
        m_alwaysOnTop = options->alwaysOnTop;
        m_fsbSpeed = options->fsbSpeed;
        m_samplePeriod = options->samplePeriod;
        setAlwaysOnTop(m_alwaysOnTop);
        saveConfig();
        if (m_timer) {
            m_timer->stop();
            m_timer->start(m_samplePeriod);
        }
        if (m_engine && m_engine->supportsBusRounding())
            m_engine->setBusSpeed(options->fsbSpeed);
    }

    delete dialog;
    delete options;
}
