// Takes the single-instance guard of the name given on the command line, prints the error code
// of the attempt (0 when it holds the guard) and stays alive until its standard input closes or
// it is killed, so that a test can hold the guard from another process.

#include "platform/platform.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s guard-name\n", argv[0]);
        return 2;
    }
    quint32 error = 0;
    platform::Handle guard = platform::createNamedGuard(argv[1], &error);
    std::printf("%u\n", unsigned(error));
    std::fflush(stdout);
    // End of input also ends the holder when the test dies, so no holder outlives it.
    while (std::getchar() != EOF) { }
    if (guard)
        platform::closeHandle(guard);
    return 0;
}
