// Start-up as a player sees it, watched from outside: on a private Xvfb
// server, the time from starting a program to the first painted frame of its
// 776 x 591 window, and the program's peak resident memory once it stands.
// The game and the minimal window take turns, so both meet the same machine.
//
//   startup_harness [--runs N] GAME MINIMAL
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int WindowWidth = 776, WindowHeight = 591;

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; } // a window may vanish mid-look

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "startup_harness: %s\n", what);
    std::exit(1);
}

pid_t StartXvfb(std::string& display)
{
    int fds[2];
    if (pipe(fds) != 0)
        Fail("no pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // A black root: an unpainted window then shows one colour only.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-br",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    size_t got = 0;
    while (got < sizeof buf - 1) {
        const ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
        if (std::memchr(buf, '\n', got))
            break;
    }
    close(fds[0]);
    if (got == 0)
        Fail("Xvfb did not start (is the xvfb package installed?)");
    display.assign(1, ':');
    display.append(buf, std::strcspn(buf, "\n"));
    return pid;
}

long VmHWMKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// More than one colour: the program has drawn its frame.
bool Painted(Display* dpy, Window w)
{
    XImage* image = XGetImage(dpy, w, 0, 0, WindowWidth, WindowHeight, AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool varied = false;
    const unsigned long first = XGetPixel(image, 0, 0) & 0xFFFFFF;
    if (image->bits_per_pixel == 32) {
        for (int y = 0; y < image->height && !varied; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
            for (int x = 0; x < image->width; ++x)
                if ((row[x] & 0xFFFFFF) != first) {
                    varied = true;
                    break;
                }
        }
    } else {
        for (int y = 0; y < image->height && !varied; y += 2)
            for (int x = 0; x < image->width && !varied; x += 2)
                varied = (XGetPixel(image, x, y) & 0xFFFFFF) != first;
    }
    XDestroyImage(image);
    return varied;
}

struct Sample {
    double ms = 0;
    long peakKb = 0;
};

// Waits for the next X event up to the deadline; false when it passed.
bool NextEvent(Display* dpy, XEvent& e, Clock::time_point deadline)
{
    while (!XPending(dpy)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
    XNextEvent(dpy, &e);
    return true;
}

Sample RunOnce(Display* dpy, const std::string& display, const char* program)
{
    while (XPending(dpy)) {
        XEvent stale;
        XNextEvent(dpy, &stale);
    }
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    const Clock::time_point deadline = start + std::chrono::seconds(20);
    Window shown = 0;
    XEvent e;
    while (!shown) {
        if (!NextEvent(dpy, e, deadline))
            Fail("no window appeared within 20 s");
        if (e.type != MapNotify)
            continue;
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, e.xmap.window, &a) && a.width == WindowWidth
            && a.height == WindowHeight)
            shown = e.xmap.window;
    }
    while (!Painted(dpy, shown)) {
        if (Clock::now() > deadline)
            Fail("the window was never painted");
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    Sample s;
    s.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Let whatever start-up still queued run before reading the peak.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    s.peakKb = VmHWMKb(pid);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    XSync(dpy, False);
    return s;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 9;
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[arg + 1]));
        arg += 2;
    }
    if (argc - arg != 2)
        Fail("usage: startup_harness [--runs N] GAME MINIMAL");
    const char* programs[2] = {argv[arg], argv[arg + 1]};

    std::string display;
    const pid_t xvfb = StartXvfb(display);
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        Fail("cannot open the Xvfb display");
    XSetErrorHandler(IgnoreXErrors);
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    std::vector<double> ms[2], peakMb[2];
    for (int round = -1; round < runs; ++round) { // round -1 warms the caches
        for (int k = 0; k < 2; ++k) {
            const int which = (round & 1) ? 1 - k : k; // alternate who goes first
            const Sample s = RunOnce(dpy, display, programs[which]);
            if (round >= 0) {
                ms[which].push_back(s.ms);
                peakMb[which].push_back(s.peakKb / 1024.0);
            }
        }
    }
    XCloseDisplay(dpy);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);

    const double t = Median(ms[0]), tf = Median(ms[1]);
    const double m = Median(peakMb[0]), mf = Median(peakMb[1]);
    std::printf("%-34s %12s %12s %10s %10s\n", "start-up (median of runs)", "figure", "floor",
                "ratio", "target");
    std::printf("%-34s %9.1f ms %9.1f ms %9.2fx %9.2fx%s\n", "first frame of the window", t, tf,
                t / tf, 1.25, t / tf <= 1.25 ? "" : "  MISSED");
    std::printf("%-34s %9.1f MB %9.1f MB %+8.1f MB %+7.1f MB%s\n", "peak resident memory", m, mf,
                m - mf, 12.0, m - mf <= 12.0 ? "" : "  MISSED");
    std::printf("(%d runs each; figure = %s, floor = %s)\n", runs, programs[0], programs[1]);
    return 0;
}
