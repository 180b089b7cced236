#ifndef KELVRA_SINGLEINSTANCEGUARD_H
#define KELVRA_SINGLEINSTANCEGUARD_H

#include "platform/platform.h"

// Holds the user's name that tells whether an instance of the program runs for that user, from
// start-up to clean-up.
class SingleInstanceGuard
{
public:
    explicit SingleInstanceGuard(const char *name);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard &) = delete;
    SingleInstanceGuard &operator=(const SingleInstanceGuard &) = delete;

    // Another instance holds the name.
    bool anotherInstanceRuns() const { return m_lastError == platform::ErrorAlreadyExists; }

private:
    quint32 m_lastError;
    platform::Handle m_mutex;
};

#endif // KELVRA_SINGLEINSTANCEGUARD_H
