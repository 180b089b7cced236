#ifndef KELVRA_PLATFORM_H
#define KELVRA_PLATFORM_H

// What the measuring engine and the start-up guard need from the machine, and nothing else.
// This header and its one source file per operating system are the only code that knows the
// operating system; everything above it speaks in these terms.
//
// Caveats of the sources, which the callers have to live with:
// - The time-stamp counter belongs to the processor the calling thread runs on. Counters of
//   different processors need not agree, and a reading is not serialising.
// - The millisecond clock is a 32-bit count that wraps after about 49.7 days.

#include <QtGlobal>

#include <optional>

namespace platform {

// An open system object: a thread, an event or a named guard. Closed with closeHandle().
struct HandleObject;
using Handle = HandleObject *;

// Processors: processor p is bit p of a 32-bit mask, so at most this many are used.
constexpr int MaxProcessors = 32;

// The number of processors: the highest number in the kernel's list of online processors plus
// one, read once per process, so that processor p is the kernel's processor p. At most
// MaxProcessors (a larger machine shows its first 32, since the mask cannot name more). Without a
// readable list, the C library's count of online processors, at least 1. An offline processor below
// the highest stays outside the process affinity mask.
int processorCount();

// The highest number in a kernel processor list such as "0-3,5,7-8\n" (the trailing newline is
// optional), or -1 when the text is not such a list.
int highestInProcessorList(const char *text);

// The processors the process may run on. False when the system cannot tell.
bool processAffinityMask(quint32 *processMask, quint32 *systemMask);

// Threads. A worker routine receives the parameter given at creation; its result is the exit code.
using ThreadRoutine = quint32 (*)(void *parameter);

// A thread created suspended: it runs none of its instructions until resumeThread(). Null when
// the system refuses.
Handle createSuspendedThread(ThreadRoutine routine, void *parameter);
// Limits a suspended thread to the processors of the mask. False when the mask names none of
// them or the thread was already resumed.
bool setThreadAffinityMask(Handle thread, quint32 mask);
// Lets a suspended thread run. False when the system could not start it; the routine then
// never runs.
bool resumeThread(Handle thread);

// A manual-reset event, created not signalled. Null when the system refuses.
Handle createEvent();
void resetEvent(Handle event);
void setEvent(Handle event);
// Waits without a time limit until the event is set.
void waitForEvent(Handle event);

// Closes any handle. Closing a thread's handle neither stops nor waits for the thread; a thread
// may close its own handle while it runs. Closing a thread that was never resumed discards it.
bool closeHandle(Handle handle);

// What createNamedGuard() reports when another holder has the name: the code its callers expect
// for "a named object of that name exists already" (not one this system gives).
constexpr quint32 ErrorAlreadyExists = 183;

// A named single-instance guard, kept per runtime directory: no other user can take or block it,
// and the system drops it when the holding process ends in any way. Two processes of one user
// with different runtime directories hold two guards of the same name. It is the file
// ".<name>.lock" in the first of these directories that belongs to the user, is writable by no one
// else, is not a link and takes the file: $XDG_RUNTIME_DIR where that is an absolute path, then
// /run/user/<uid>, then /tmp/kelvra-<uid> (made where missing), then the home directory.
// *lastError is ErrorAlreadyExists when another holder has the name (the result is then null), 0
// when the guard was taken, and another non-zero code when it could not be created (null result).
Handle createNamedGuard(const char *name, quint32 *lastError);

// How a file is opened by openWithoutWaiting().
enum class FileAccess { Read, Write, ReadWrite };

// What openWithoutWaiting() reports for a named pipe or a socket, which would have it wait for a
// peer; not a code the system gives.
constexpr int ErrorWaitsForPeer = -1;

// Opens an existing file or device at the path (links followed) for QFile::open(int), neither
// creating nor truncating it, and without waiting for anyone: a named pipe or a socket is refused
// with ErrorWaitsForPeer, a directory with the system's "is a directory". Returns the descriptor,
// or -1 with *error set: ErrorWaitsForPeer, or the system's code (ENOENT for a missing file).
int openWithoutWaiting(const char *path, FileAccess access, int *error);

// Makes a write that would take a file past the process's file size limit fail, as on a full
// disk, instead of ending the process; its caller then learns of it and can say so.
void failWritesPastFileSizeLimit();

// The window system to ask Qt for, given the environment's QT_QPA_PLATFORM and DISPLAY (null
// where unset). Only X11 lets a client keep its window on top and in its place; a Wayland
// compositor decides both itself. So where the user has chosen no platform and an X display is at
// hand, as on most Wayland desktops through XWayland, this is "xcb;wayland": X11, and Wayland
// should the display not answer. Otherwise null: the user's choice stands, or Qt picks.
const char *windowSystemFor(const char *qtPlatform, const char *display);
// Asks Qt, through QT_QPA_PLATFORM, for what windowSystemFor() gives in the process's environment.
// Call it before the application object is made.
void chooseWindowSystem();

// Milliseconds from a monotonic clock, wrapping at 2^32.
quint32 millisecondClock();
// Sleeps, without using the processor, until millisecondClock() reads the given value, and wakes
// just after that millisecond has begun. Returns at once for a value that the clock has reached
// already (up to 2^31 ms behind it, as the clock wraps). With a fake millisecond clock installed
// it never sleeps: the fakes' waitUntilMillisecond, where given, stands in for it.
void waitUntilMillisecond(quint32 milliseconds);
// The time-stamp counter of the processor the calling thread runs on.
quint64 readCounter();

struct CpuidRegisters
{
    quint32 eax = 0;
    quint32 ebx = 0;
    quint32 ecx = 0;
    quint32 edx = 0;
};

// Whether the identification bit of the flags register can be inverted, i.e. CPUID exists.
bool identificationBitToggles();
// Executes CPUID with the given leaf (sub-leaf 0) on the calling thread's processor.
CpuidRegisters cpuid(quint32 leaf);

// The processor the calling thread was pinned to through this layer, or -1 for a thread that
// was not pinned to a single processor.
int pinnedProcessor();

// The processor the calling thread runs on at this moment (the real one), or -1 when unknown.
int currentProcessor();

// Test seams. Every member left empty keeps the real source.
struct Sources
{
    quint64 (*counter)() = nullptr;
    quint32 (*milliseconds)() = nullptr;
    void (*waitUntilMillisecond)(quint32 milliseconds) = nullptr;
    bool (*identificationBitToggles)() = nullptr;
    // processor is pinnedProcessor() of the calling thread.
    CpuidRegisters (*cpuid)(int processor, quint32 leaf) = nullptr;
    // A simulated machine of this many processors (at most MaxProcessors). A worker pinned to
    // simulated processor p runs on the (p modulo n)th of the n real processors the process may
    // use, so a topology larger than the machine, or than the process's share of it, can still
    // be run; pinnedProcessor() reports p.
    int processorCount = 0;
    // The process affinity mask to report in place of the real one. Left empty on a simulated
    // machine, every simulated processor is in it.
    std::optional<quint32> processAffinityMask;
    // A file read in place of the kernel's list of online processors (processorCount() above
    // takes precedence).
    const char *onlineProcessorList = nullptr;
};

// Installs the fakes; an empty Sources restores the real machine. Call it while no worker runs.
void setSourcesForTesting(const Sources &fakes);

} // namespace platform

#endif // KELVRA_PLATFORM_H
