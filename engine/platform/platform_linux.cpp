// The platform layer on Linux: processors are the kernel's CPUs, threads are POSIX threads, the
// millisecond clock is CLOCK_MONOTONIC and the single-instance guard is an flock() on a file in a
// directory that belongs to the user alone.

#include "platform.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

// Every handle is reference counted: a running thread holds a reference to its own object, and a
// call that works on an event holds one while it runs, so closing a handle never frees an object
// that another thread is still inside.
struct HandleObject
{
    virtual ~HandleObject() = default;
    std::atomic<int> references { 1 };
};

namespace {

void addReference(HandleObject *object)
{
    object->references.fetch_add(1, std::memory_order_relaxed);
}

void release(HandleObject *object)
{
    if (object->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete object;
}

Sources s_fakes;

int capped(long count)
{
    if (count < 1)
        return 1;
    return count > MaxProcessors ? MaxProcessors : int(count);
}

// The kernel's list of online processors. Not the list of possible ones, which the C library's
// "configured" count reads: on many virtual machines that one names processors that do not exist
// (0-63 possible, 8 online), and each would show as a box reading 0 MHz.
constexpr const char *OnlineList = "/sys/devices/system/cpu/online";

int processorsFromList(const char *path)
{
    // A list of 32 processors fits many times over; one that fills the buffer is not taken.
    char text[4096];
    std::size_t length = 0;
    bool whole = false;
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        while (length < sizeof text - 1) {
            const ssize_t got = ::read(descriptor, text + length, sizeof text - 1 - length);
            if (got <= 0) {
                whole = got == 0;
                break;
            }
            length += std::size_t(got);
        }
        ::close(descriptor);
    }
    text[length] = '\0';
    // A NUL inside the text ends it early, and what is left is then no list either.
    const int highest = whole && std::strlen(text) == length ? highestInProcessorList(text) : -1;
    return capped(highest >= 0 ? long(highest) + 1 : sysconf(_SC_NPROCESSORS_ONLN));
}

// Read once: every run checks the affinity mask against the count, and the engine's processor
// table is fixed at its start anyway. A processor taken offline later drops out of the mask.
int realProcessorCount()
{
    static const int count = processorsFromList(OnlineList);
    return count;
}

// Reads a decimal number at *text and moves past it. False when there is none, or it has more
// digits than any processor number can.
bool readNumber(const char *&text, long *number)
{
    constexpr int MostDigits = 7;
    int digits = 0;
    *number = 0;
    while (*text >= '0' && *text <= '9') {
        if (++digits > MostDigits)
            return false;
        *number = *number * 10 + (*text - '0');
        ++text;
    }
    return digits > 0;
}

// The mask of the processors there are; shifting by 32 would be undefined.
quint32 existingProcessors(int count)
{
    return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
}

// The processors below count that the process may run on.
bool realProcessMask(int count, quint32 *mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return false;
    *mask = 0;
    for (int p = 0; p < count; ++p) {
        if (CPU_ISSET(p, &set))
            *mask |= 1u << p;
    }
    return true;
}

// The real processor behind simulated processor p: the (p modulo n)th of the n real processors
// in allowed (not empty), those the process may run on, so that a simulated machine of any size
// runs wherever the process runs.
int realProcessorBehind(int p, quint32 allowed)
{
    for (int skip = p % __builtin_popcount(allowed); skip > 0; --skip)
        allowed &= allowed - 1;
    return __builtin_ctz(allowed);
}

// The monotonic clock in whole milliseconds, not wrapped.
quint64 monotonicMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint64(now.tv_sec) * 1000u + quint64(now.tv_nsec) / 1000000u;
}

thread_local int t_pinnedProcessor = -1;

struct ThreadObject : HandleObject
{
    ThreadRoutine routine = nullptr;
    void *parameter = nullptr;
    quint32 mask = 0;
    bool resumed = false;
};

// A "suspended" thread does not exist in the kernel yet: it is started, already pinned, when it
// is resumed. That way none of its instructions can run on a processor outside its mask.
void *threadTrampoline(void *argument)
{
    auto *thread = static_cast<ThreadObject *>(argument);
    if (thread->mask != 0 && (thread->mask & (thread->mask - 1)) == 0)
        t_pinnedProcessor = __builtin_ctz(thread->mask);
    thread->routine(thread->parameter);
    release(thread);
    return nullptr;
}

struct EventObject : HandleObject
{
    std::mutex mutex;
    std::condition_variable condition;
    bool signalled = false;
};

struct GuardObject : HandleObject
{
    ~GuardObject() override
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    int descriptor = -1;
};

EventObject *asEvent(Handle handle)
{
    return dynamic_cast<EventObject *>(handle);
}

// Opens the directory at the path, not through a link, and keeps it only when it belongs to the
// user alone: another user can then neither place the lock file there nor hold it. Everything
// after this check works on the descriptor, so the directory checked is the one used, whatever
// happens to the path meanwhile. -1 when it is not such a directory.
int openPrivateDirectory(const std::string &path, uid_t user)
{
    const int directory = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0)
        return -1;
    struct stat info;
    if (fstat(directory, &info) != 0 || info.st_uid != user
        || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(directory);
        return -1;
    }
    return directory;
}

// Takes the lock file in the directory: 0 with its descriptor, ErrorAlreadyExists when another
// holder has it, otherwise the system's reason why it cannot be had there.
quint32 takeLock(int directory, const std::string &file, int *descriptor)
{
    *descriptor
        = ::openat(directory, file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (*descriptor < 0)
        return quint32(errno);
    // The lock belongs to this open file: the kernel drops it when the process ends, however.
    if (flock(*descriptor, LOCK_EX | LOCK_NB) == 0)
        return 0;
    const int error = errno;
    ::close(*descriptor);
    *descriptor = -1;
    return error == EWOULDBLOCK ? ErrorAlreadyExists : quint32(error);
}

// /tmp/kelvra-<uid>, made where missing, for whoever owns it then.
std::string temporaryDirectory(uid_t user)
{
    const std::string path = "/tmp/kelvra-" + std::to_string(user);
    mkdir(path.c_str(), 0700);
    return path;
}

std::string homeDirectory(uid_t user)
{
    struct passwd entry;
    struct passwd *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

} // namespace

int highestInProcessorList(const char *text)
{
    if (!text)
        return -1;
    long highest = -1;
    for (;;) {
        long first = 0;
        if (!readNumber(text, &first))
            return -1;
        long last = first;
        if (*text == '-') {
            ++text;
            if (!readNumber(text, &last) || last < first)
                return -1;
        }
        highest = last > highest ? last : highest;
        if (*text != ',')
            break;
        ++text;
    }
    if (*text == '\n')
        ++text;
    return *text == '\0' ? int(highest) : -1;
}

void setSourcesForTesting(const Sources &fakes)
{
    s_fakes = fakes;
    if (s_fakes.processorCount > MaxProcessors)
        s_fakes.processorCount = MaxProcessors;
}

int processorCount()
{
    if (s_fakes.processorCount > 0)
        return s_fakes.processorCount;
    if (s_fakes.onlineProcessorList)
        return processorsFromList(s_fakes.onlineProcessorList);
    return realProcessorCount();
}

bool processAffinityMask(quint32 *processMask, quint32 *systemMask)
{
    const int count = processorCount();
    *systemMask = existingProcessors(count);
    if (s_fakes.processAffinityMask) {
        *processMask = *s_fakes.processAffinityMask & *systemMask;
        return true;
    }
    // The real mask says nothing of simulated processors: a simulated machine is the same
    // whatever processors the process may really use.
    if (s_fakes.processorCount > 0) {
        *processMask = *systemMask;
        return true;
    }
    return realProcessMask(count, processMask);
}

Handle createSuspendedThread(ThreadRoutine routine, void *parameter)
{
    if (!routine)
        return nullptr;
    auto *thread = new (std::nothrow) ThreadObject;
    if (!thread)
        return nullptr;
    thread->routine = routine;
    thread->parameter = parameter;
    return thread;
}

bool setThreadAffinityMask(Handle handle, quint32 mask)
{
    auto *thread = dynamic_cast<ThreadObject *>(handle);
    const quint32 existing = existingProcessors(processorCount());
    if (!thread || thread->resumed || (mask & existing) == 0)
        return false;
    thread->mask = mask & existing;
    return true;
}

bool resumeThread(Handle handle)
{
    auto *thread = dynamic_cast<ThreadObject *>(handle);
    if (!thread || thread->resumed)
        return false;

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (thread->mask != 0) {
        // Processor p is the kernel's processor p, but on a simulated machine (a fake processor
        // count) a real processor the process may use stands in for it; where it may use none
        // of them, the thread is left unpinned.
        const bool simulated = s_fakes.processorCount > 0;
        quint32 allowed = 0; // stays so where the system cannot tell
        if (simulated)
            realProcessMask(realProcessorCount(), &allowed);
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int p = 0; p < MaxProcessors; ++p) {
            if ((thread->mask & (1u << p)) == 0)
                continue;
            if (!simulated)
                CPU_SET(p, &set);
            else if (allowed != 0)
                CPU_SET(realProcessorBehind(p, allowed), &set);
        }
        if (CPU_COUNT(&set) > 0)
            pthread_attr_setaffinity_np(&attributes, sizeof set, &set);
    }
    // The running thread holds its own reference, so its handle may be closed at any time.
    addReference(thread);
    thread->resumed = true;
    pthread_t id;
    const int started = pthread_create(&id, &attributes, threadTrampoline, thread);
    pthread_attr_destroy(&attributes);
    if (started != 0) {
        thread->resumed = false;
        release(thread);
        return false;
    }
    return true;
}

Handle createEvent()
{
    return new (std::nothrow) EventObject;
}

void resetEvent(Handle handle)
{
    if (EventObject *event = asEvent(handle)) {
        std::lock_guard<std::mutex> lock(event->mutex);
        event->signalled = false;
    }
}

void setEvent(Handle handle)
{
    EventObject *event = asEvent(handle);
    if (!event)
        return;
    // The waiter may close the event as soon as it sees it set; our reference keeps the object
    // alive until this call is done with it.
    addReference(event);
    {
        std::lock_guard<std::mutex> lock(event->mutex);
        event->signalled = true;
        event->condition.notify_all();
    }
    release(event);
}

void waitForEvent(Handle handle)
{
    if (EventObject *event = asEvent(handle)) {
        std::unique_lock<std::mutex> lock(event->mutex);
        event->condition.wait(lock, [event] { return event->signalled; });
    }
}

bool closeHandle(Handle handle)
{
    if (!handle)
        return false;
    release(handle);
    return true;
}

Handle createNamedGuard(const char *name, quint32 *lastError)
{
    *lastError = EACCES;
    if (!name || !*name || std::strchr(name, '/'))
        return nullptr;
    const std::string file = std::string(".") + name + ".lock";
    const uid_t user = geteuid();
    GuardObject *guard = nullptr;
    // Tries the directory; true when that settles it: the guard taken, or held by another. A
    // directory of the user's own that takes no file (read-only) holds no guard: the next one may.
    auto settledIn = [&](const std::string &path) {
        const int directory = path.empty() ? -1 : openPrivateDirectory(path, user);
        if (directory < 0)
            return false;
        int descriptor = -1;
        *lastError = takeLock(directory, file, &descriptor);
        ::close(directory);
        if (*lastError == ErrorAlreadyExists)
            return true;
        if (*lastError != 0)
            return false;
        guard = new (std::nothrow) GuardObject;
        if (!guard) {
            ::close(descriptor);
            *lastError = ENOMEM;
            return true;
        }
        guard->descriptor = descriptor;
        return true;
    };
    // The desktop's own choice comes first, so that a session (or a test) with a runtime
    // directory of its own has a guard of its own; a relative path would follow the current
    // directory, which is no place for it. Where someone else took the name in /tmp, the home
    // directory is still the user's own. Each later place is made or looked up only when reached.
    const char *session = getenv("XDG_RUNTIME_DIR");
    settledIn(session && session[0] == '/' ? session : "")
        || settledIn("/run/user/" + std::to_string(user)) || settledIn(temporaryDirectory(user))
        || settledIn(homeDirectory(user));
    return guard;
}

int openWithoutWaiting(const char *path, FileAccess access, int *error)
{
    // A pipe is refused before it is opened: opening one for writing with no reader, even without
    // waiting, fails with a code that names no pipe.
    struct stat info;
    if (::stat(path, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
        *error = ErrorWaitsForPeer;
        return -1;
    }
    int mode = O_RDWR;
    if (access == FileAccess::Read)
        mode = O_RDONLY;
    else if (access == FileAccess::Write)
        mode = O_WRONLY;
    // Not waiting also covers a pipe that took the path's place since the check above; a
    // terminal does not become the process's own.
    const int descriptor = ::open(path, mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        *error = errno;
        return -1;
    }
    *error = 0;
    if (fstat(descriptor, &info) != 0)
        *error = errno;
    else if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))
        *error = ErrorWaitsForPeer;
    else if (S_ISDIR(info.st_mode))
        *error = EISDIR;
    else if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
        *error = errno; // a device then reads and writes as it would have without the flag
    if (*error != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

void failWritesPastFileSizeLimit()
{
    // Ignored, the signal gives way to EFBIG from the write itself.
    std::signal(SIGXFSZ, SIG_IGN);
}

const char *windowSystemFor(const char *qtPlatform, const char *display)
{
    // An empty variable counts as unset, as Qt itself reads QT_QPA_PLATFORM.
    if (qtPlatform && *qtPlatform)
        return nullptr;
    if (!display || !*display)
        return nullptr;
    return "xcb;wayland";
}

void chooseWindowSystem()
{
    if (const char *choice
        = windowSystemFor(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY")))
        setenv("QT_QPA_PLATFORM", choice, 1);
}

quint32 millisecondClock()
{
    if (s_fakes.milliseconds)
        return s_fakes.milliseconds();
    // Unsigned arithmetic wraps at 2^32 as the clock is meant to.
    return quint32(monotonicMilliseconds());
}

void waitUntilMillisecond(quint32 milliseconds)
{
    if (s_fakes.waitUntilMillisecond) {
        s_fakes.waitUntilMillisecond(milliseconds);
        return;
    }
    // The fake clock's time is not the system's: sleeping towards it would only slow a test.
    if (s_fakes.milliseconds)
        return;
    const quint64 now = monotonicMilliseconds();
    const auto ahead = qint32(milliseconds - quint32(now));
    if (ahead <= 0)
        return;
    // An absolute deadline on the clock the milliseconds come from: the thread wakes right at the
    // start of that millisecond, however long the way into the sleep took.
    const quint64 wake = now + quint64(ahead);
    timespec deadline;
    deadline.tv_sec = time_t(wake / 1000u);
    deadline.tv_nsec = long(wake % 1000u) * 1000000L;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) { }
}

quint64 readCounter()
{
    if (s_fakes.counter)
        return s_fakes.counter();
    quint32 low;
    quint32 high;
    asm volatile("rdtsc" : "=a"(low), "=d"(high));
    return (quint64(high) << 32) | low;
}

bool identificationBitToggles()
{
    if (s_fakes.identificationBitToggles)
        return s_fakes.identificationBitToggles();
    quint64 before;
    quint64 after;
    // Step over the red zone first: the pushes would otherwise overwrite what the compiler keeps
    // below the stack pointer. The original flags are restored at the end.
    asm volatile("add $-128, %%rsp\n\t"
                 "pushfq\n\t"
                 "popq %0\n\t"
                 "movq %0, %1\n\t"
                 "xorq $0x200000, %1\n\t"
                 "pushq %1\n\t"
                 "popfq\n\t"
                 "pushfq\n\t"
                 "popq %1\n\t"
                 "pushq %0\n\t"
                 "popfq\n\t"
                 "sub $-128, %%rsp"
                 : "=&r"(before), "=&r"(after)
                 :
                 : "cc", "memory");
    return ((before ^ after) & 0x200000u) != 0;
}

CpuidRegisters cpuid(quint32 leaf)
{
    if (s_fakes.cpuid)
        return s_fakes.cpuid(t_pinnedProcessor, leaf);
    CpuidRegisters r;
    asm volatile("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(0));
    return r;
}

int currentProcessor()
{
    return sched_getcpu();
}

int pinnedProcessor()
{
    return t_pinnedProcessor;
}

} // namespace platform
