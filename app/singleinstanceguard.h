#ifndef KELVRA_SINGLEINSTANCEGUARD_H
#define KELVRA_SINGLEINSTANCEGUARD_H

#include "platform/platform.h"

// Holds, from start-up to clean-up, the name that tells whether an instance of the program runs
// already: one per runtime directory, so one per desktop session of a user.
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
