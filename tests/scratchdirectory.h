#ifndef KELVRA_SCRATCHDIRECTORY_H
#define KELVRA_SCRATCHDIRECTORY_H

// A fresh temporary directory made the current one, where config.dat is read and written; the
// previous current directory comes back when it goes.

#include <QDir>
#include <QTemporaryDir>

class ScratchDirectory
{
public:
    ScratchDirectory()
        : m_previous(QDir::currentPath())
    { }
    ~ScratchDirectory() { QDir::setCurrent(m_previous); }
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;

    // False when the directory could not be made or entered.
    bool enter() { return m_directory.isValid() && QDir::setCurrent(m_directory.path()); }
    QString path() const { return m_directory.path(); }

private:
    QString m_previous;
    QTemporaryDir m_directory;
};

#endif // KELVRA_SCRATCHDIRECTORY_H
