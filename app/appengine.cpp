#include "appengine.h"

#include "clockengine.h"
#include "configfile.h"
#include "constants.h"
#include "nodewidget.h"
#include "optionsengine.h"
#include "optionsrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QSaveFile>
#include <QTimer>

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

// Replaces the file's content with the text; false, with the reason, when it could not.
bool writeWhole(const QString &name, const QByteArray &text, QString *reason)
{
    // Flushed here: the flush inside QSaveFile::commit() does not stop it when it fails, and an
    // empty file would then take the old one's place.
    auto written = [&text](QFileDevice &file) {
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
    };
    const QFileInfo existing(name);
    if (existing.exists() && !existing.isFile() && !existing.isDir()) {
        // A device or a pipe cannot be replaced by a file: it takes the text as it is.
        QFile file(name);
        if (written(file))
            return true;
        *reason = file.errorString();
        return false;
    }
    // The text goes to a new file beside the old one, which it replaces only once it is whole:
    // a full disk or a quota must not leave the earlier settings empty.
    QSaveFile file(name);
    // Where the directory takes no new file but the file itself may be written, it is written in
    // place, as before.
    file.setDirectWriteFallback(true);
    if (written(file) && file.commit())
        return true;
    *reason = file.errorString();
    return false;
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
    QFile file(QString::fromLatin1(Kelvra::ConfigFileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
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
    qWarning("Could not save the settings to %s: %s",
             qPrintable(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath())),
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
