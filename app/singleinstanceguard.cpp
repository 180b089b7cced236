/*
 * Creates the named guard, keeping the platform's error code, and closes its handle on
 * destruction.
 */
#include "singleinstanceguard.h"

SingleInstanceGuard::SingleInstanceGuard(const char *name)
    : m_lastError(0)
    , m_mutex(platform::createNamedGuard(name, &m_lastError))
{ }

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (m_mutex) {
        platform::closeHandle(m_mutex);
        m_mutex = nullptr;
    }
}
