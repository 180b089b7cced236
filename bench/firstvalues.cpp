// Waits until the program's first values are on screen: its top-level window of that name is
// viewable and the window's image holds the core lines' text, drawn in green on black. The
// program's start is timed by it (bench/figures.sh). Looks every 2 ms at the display in DISPLAY;
// exits 0 as soon as the values are seen, 1 when the time is up first, 2 when it cannot look.
// With --mapped it waits only for the window to be viewable: the same look, at the same pace, for
// a window that has no such text, such as the bare window it is compared with.
// Usage: kelvra_firstvalues [--mapped] NAME [TIMEOUT-MS]   (20000 ms by default)

#include "xwindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// A window can go away, or be unmapped, between finding it and reading it; that is only a look
// that failed, and the next one is taken, instead of Xlib's ending the process.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

// A colour channel of the window's visual: where its bits lie in a pixel, and their largest value.
struct Channel
{
    explicit Channel(unsigned long bits)
        : mask(bits)
    {
        while (bits && !(bits & 1)) {
            bits >>= 1;
            ++shift;
        }
        largest = bits ? bits : 1;
    }
    // The channel's level in the pixel, scaled to 0..255.
    unsigned long level(unsigned long pixel) const
    {
        return ((pixel & mask) >> shift) * 255 / largest;
    }

    unsigned long mask;
    int shift = 0;
    unsigned long largest;
};

// Whether any pixel of the window has the top bit of green set, as all ink has. Before the first
// paint none has; this look carries that one bit a pixel instead of the whole image, so that
// looking takes little from the program being timed until there is something to see.
bool hasBrightGreen(Display *display, Window window, const XWindowAttributes &attributes)
{
    const unsigned long green = attributes.visual->green_mask;
    XImage *plane = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), green & ~(green >> 1), XYPixmap);
    if (!plane)
        return false;
    bool found = false;
    for (int y = 0; y < plane->height && !found; ++y) {
        for (int x = 0; x < plane->width && !found; ++x)
            found = XGetPixel(plane, x, y) != 0;
    }
    XDestroyImage(plane);
    return found;
}

// Whether the window's image holds the core lines' text. The text is green on black and
// antialiased: its ink has little red and blue and much green, a colour none of the window's
// pictures holds, nor the window before its first paint. The node names share that green and
// sit above their lines, so ink in two bands of rows at least means a core line is drawn too.
// The program paints only after its first refresh, so that line shows a value, not the form's
// placeholder.
bool showsValues(Display *display, Window window, const XWindowAttributes &attributes)
{
    if (!hasBrightGreen(display, window, attributes))
        return false;
    XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    const Channel red(attributes.visual->red_mask);
    const Channel green(attributes.visual->green_mask);
    const Channel blue(attributes.visual->blue_mask);
    int bands = 0;
    bool previousRowInked = false;
    for (int y = 0; y < image->height && bands < 2; ++y) {
        bool inked = false;
        for (int x = 0; x < image->width && !inked; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            inked = green.level(pixel) >= 0x80 && red.level(pixel) <= 0x40
                && blue.level(pixel) <= 0x40;
        }
        if (inked && !previousRowInked)
            ++bands;
        previousRowInked = inked;
    }
    XDestroyImage(image);
    return bands >= 2;
}

} // namespace

int main(int argc, char **argv)
{
    const bool mappedIsEnough = argc > 1 && std::strcmp(argv[1], "--mapped") == 0;
    const int first = mappedIsEnough ? 2 : 1;
    if (argc < first + 1 || argc > first + 2) {
        std::fprintf(stderr, "usage: kelvra_firstvalues [--mapped] NAME [TIMEOUT-MS]\n");
        return 2;
    }
    const char *name = argv[first];
    char *end = nullptr;
    const long timeoutMs = argc > first + 1 ? std::strtol(argv[first + 1], &end, 10) : 20000;
    if ((end && *end) || timeoutMs <= 0 || timeoutMs > 3600000) {
        std::fprintf(stderr, "kelvra_firstvalues: TIMEOUT-MS is a number of milliseconds\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        const char *displayName = std::getenv("DISPLAY");
        std::fprintf(stderr, "kelvra_firstvalues: cannot open display \"%s\"\n",
                     displayName ? displayName : "");
        return 2;
    }
    XSetErrorHandler(ignoreError);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool mapped = false;
    for (;;) {
        XWindowAttributes attributes;
        const Window window = findViewableWindow(display, name, &attributes);
        if (window) {
            mapped = true;
            if (mappedIsEnough) {
                XCloseDisplay(display);
                return 0;
            }
            if (attributes.visual->c_class != TrueColor
                && attributes.visual->c_class != DirectColor) {
                std::fprintf(stderr,
                             "kelvra_firstvalues: the window's visual has no colour masks\n");
                XCloseDisplay(display);
                return 2;
            }
            if (showsValues(display, window, attributes)) {
                XCloseDisplay(display);
                return 0;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        // Short against what is timed, and leaves the server to the program between looks.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XCloseDisplay(display);
    if (!mapped)
        std::fprintf(stderr, "kelvra_firstvalues: no window \"%s\" was mapped in %ld ms\n", name,
                     timeoutMs);
    else
        std::fprintf(stderr, "kelvra_firstvalues: window \"%s\" showed no values in %ld ms\n", name,
                     timeoutMs);
    return 1;
}
