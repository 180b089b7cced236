#ifndef KELVRA_TESTSUPPORT_H
#define KELVRA_TESTSUPPORT_H

// Helpers that more than one test program needs.

#include "platform/platform.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The vendor text as CPUID leaf 0 gives it, in EBX, EDX and ECX, first character in the low byte.
inline QByteArray vendorOf(const platform::CpuidRegisters &r)
{
    QByteArray vendor;
    for (quint32 word : { r.ebx, r.edx, r.ecx }) {
        for (int shift = 0; shift < 32; shift += 8)
            vendor.append(char((word >> shift) & 0xFF));
    }
    return vendor;
}

// Leaf 0's registers for a vendor text (at most 12 characters, the rest zero); EAX is left alone.
inline void setVendor(platform::CpuidRegisters &r, const QByteArray &vendor)
{
    const QByteArray text = vendor.leftJustified(12, '\0', true);
    quint32 *words[] = { &r.ebx, &r.edx, &r.ecx };
    for (int i = 0; i < 12; ++i) {
        quint32 &word = *words[i / 4];
        const int shift = i % 4 * 8;
        word = (word & ~(0xFFu << shift)) | quint32(quint8(text.at(i))) << shift;
    }
}

// The fields of a "Name: value ..." line of a status file in /proc (a process's or a thread's);
// empty when there is no such line.
inline QList<QByteArray> statusFields(const QString &path, const QByteArray &name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).simplified().split(' ');
    }
    return {};
}

// The effective user id, from the kernel's own account of this process; -1 when unknown.
inline int effectiveUser()
{
    // "Uid:" is followed by the real, effective, saved and file-system ids.
    bool ok = false;
    const int user = statusFields(QStringLiteral("/proc/self/status"), "Uid").value(1).toInt(&ok);
    return ok ? user : -1;
}

// The unprivileged user "nobody", for what permission bits must bind (they do not bind root).
constexpr int Nobody = 65534;

// Gives a file or directory to another user; only root may.
inline bool giveTo(const QString &path, int user)
{
    return QProcess::execute(QStringLiteral("chown"), { QString::number(user), path }) == 0;
}

// Where a real program started by a test keeps its single-instance guard: a runtime directory of
// its own, removed when this goes. So an instance the user runs never meets the test's, nor the
// test's the user's.
class RuntimeDirectory
{
public:
    bool isValid() const { return m_directory.isValid(); }
    QString path() const { return m_directory.path(); }
    // Hands the directory to another user: the program only keeps its guard in a directory that
    // belongs to the user it runs as.
    bool giveTo(int user) const { return ::giveTo(path(), user); }

private:
    QTemporaryDir m_directory;
};

// The environment the real program runs in under a test: headless, with its own runtime
// directory.
inline QProcessEnvironment programEnvironment(const RuntimeDirectory &runtime)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    return environment;
}

#ifdef KELVRA_PROGRAM
// Starts the real program in its own working directory, through the launcher command if one is
// given.
inline void startProgram(QProcess &process, const QString &directory,
                         const QProcessEnvironment &environment, const QStringList &launcher = {})
{
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(directory);
    if (launcher.isEmpty()) {
        process.setProgram(QStringLiteral(KELVRA_PROGRAM));
    } else {
        process.setProgram(launcher.first());
        process.setArguments(launcher.mid(1) << QStringLiteral(KELVRA_PROGRAM));
    }
    process.start();
}
#endif

#endif // KELVRA_TESTSUPPORT_H
