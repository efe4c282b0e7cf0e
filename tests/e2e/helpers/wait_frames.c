/* Waits until a window has been drawn into COUNT more times (X Damage: every frame the game presents
   draws its whole window, whether or not a pixel changed), so that a script knows frames that read the
   input it sent before have certainly run, even where nothing on screen changes.
   Usage: wait_frames <window id> <count> [seconds]
   Exits 0 once counted, 1 if the window is destroyed or the time runs out first. */
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <time.h>

static int gone = 0;

static int on_error(Display* display, XErrorEvent* error)
{
    (void)display;
    if (error->error_code == BadWindow || error->error_code == BadDrawable) gone = 1;
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: wait_frames <window id> <count> [seconds]\n");
        return 2;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const long count = strtol(argv[2], NULL, 10);
    const double seconds = argc > 3 ? strtod(argv[3], NULL) : 60.0;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "wait_frames: cannot open display\n");
        return 1;
    }
    int event_base = 0, error_base = 0;
    if (!XDamageQueryExtension(display, &event_base, &error_base)) {
        fprintf(stderr, "wait_frames: the X server has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(on_error);
    XSelectInput(display, window, StructureNotifyMask);
    /* NonEmpty: one event when the damage goes from none to some; subtracting it all after each event
       makes the next event stand for drawing done after that point. */
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    long seen = 0;
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const int fd = ConnectionNumber(display);
    while (!gone && seen < count) {
        while (!gone && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
                gone = 1;
            } else if (event.type == event_base + XDamageNotify) {
                XDamageSubtract(display, damage, None, None);
                ++seen;
            }
        }
        if (gone || seen >= count) break;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double left = seconds - (double)(now.tv_sec - start.tv_sec) - (now.tv_nsec - start.tv_nsec) / 1e9;
        if (left <= 0) break;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        struct timeval wait = {(time_t)left, (suseconds_t)((left - (double)(time_t)left) * 1e6)};
        XFlush(display);
        select(fd + 1, &fds, NULL, NULL, &wait);
    }
    if (!gone) XDamageDestroy(display, damage);
    XSync(display, False);
    XCloseDisplay(display);
    if (seen >= count) return 0;
    fprintf(stderr, "wait_frames: %ld of %ld frames %s\n", seen, count,
            gone ? "before the window was destroyed" : "before the time ran out");
    return 1;
}
