// Start-up as a player sees it, watched from outside: on a private Xvfb
// server, the time from starting a program to the first painted frame of its
// 776 x 591 window, the minor page faults it took to get there, and its peak
// resident memory once it stands. The game and two references take turns, so
// all meet the same machine: a bare Qt window with ASCII captions (the floor
// of any Qt window) and the same window with the game's Chinese captions.
// The game and the Chinese window also start at twice the scale
// (QT_SCALE_FACTOR=2), on the server's second screen, 2560 x 1600, which
// holds their 1552 x 1182 device pixels; they take their turns with the rest.
//
// The watch must not load the server both sides need: it waits for the map,
// then reads the window once per damage report (XDamage), through shared
// memory, and never polls.
//
// With --exact, the game and the Chinese window instead run under callgrind
// (at both scales, in turns) and the instructions to the first frame are
// counted: callgrind dumps its counts when the first QBackingStore::flush, the
// one that puts the first frame on the screen, returns; the program is
// stopped once that dump is written.
//
//   startup_harness [--runs N] GAME BARE MINIMAL
//   startup_harness --exact [--runs N] GAME MINIMAL
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XShm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int WindowWidth = 776, WindowHeight = 591; // logical pixels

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
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-screen",
               "1", "2560x1600x24", "-br", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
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

// The window's pixels, read through shared memory: over the socket, one
// look at the whole window took the server and the watch about 13 ms, on a
// machine the program under watch shares, and a frame was seen only once
// the look under way when it came had ended.
class WindowPixels {
public:
    WindowPixels(Display* dpy, int screen, int width, int height) : dpy_(dpy)
    {
        image_ = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen),
                                 ZPixmap, nullptr, &shm_, width, height);
        if (!image_ || image_->bits_per_pixel != 32)
            Fail("the X server's pixels are not 32-bit");
        shm_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(image_->height),
                            IPC_CREAT | 0600);
        if (shm_.shmid < 0)
            Fail("no shared memory");
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        const bool attached = XShmAttach(dpy, &shm_);
        XSync(dpy, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr); // gone once both sides let go
        if (!attached)
            Fail("the X server would not share memory");
    }
    ~WindowPixels()
    {
        XShmDetach(dpy_, &shm_);
        XSync(dpy_, False);
        shmdt(shm_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
    }

    // More than one colour: the program has drawn its frame.
    bool Painted(Window w)
    {
        if (!XShmGetImage(dpy_, w, image_, 0, 0, AllPlanes))
            return false;
        const auto pixel = [this](int x, int y) {
            return reinterpret_cast<const uint32_t*>(image_->data + y * image_->bytes_per_line)[x]
                & 0xFFFFFF;
        };
        const uint32_t first = pixel(0, 0);
        for (int y = 0; y < image_->height; ++y)
            for (int x = 0; x < image_->width; ++x)
                if (pixel(x, y) != first)
                    return true;
        return false;
    }

private:
    Display* dpy_;
    XShmSegmentInfo shm_ {};
    XImage* image_ = nullptr;
};

// Minor page faults so far (the tenth field of /proc/PID/stat): what start-up
// touched, a count that does not move with the machine's load.
long MinorFaults(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t name = text.rfind(')');
    if (name == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(name + 2));
    std::string field;
    for (int i = 3; i <= 10 && fields >> field; ++i)
        if (i == 10)
            return std::stol(field);
    return -1;
}

struct Sample {
    double ms = 0;
    long peakKb = 0;
    long faults = 0;
};

int damageEvent = 0; // the damage extension's first event code

// Waits for the next X event up to the deadline; false when it passed.
bool NextEvent(Display* dpy, XEvent& e, Clock::time_point deadline)
{
    while (!XPending(dpy)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p {ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
    XNextEvent(dpy, &e);
    return true;
}

// One program as started: at which scale, on which screen.
struct Program {
    const char* path;
    int scale; // 1 or 2; also the screen's number minus one
};

// In the child before its exec: the program's screen and scale, its output
// to /dev/null.
void PrepareChild(const std::string& display, const Program& program)
{
    const std::string screen = display + "." + std::to_string(program.scale - 1);
    setenv("DISPLAY", screen.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (program.scale == 1)
        unsetenv("QT_SCALE_FACTOR");
    else
        setenv("QT_SCALE_FACTOR", std::to_string(program.scale).c_str(), 1);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
}

Sample RunOnce(Display* dpy, WindowPixels& pixels, const std::string& display,
               const Program& program)
{
    while (XPending(dpy)) {
        XEvent stale;
        XNextEvent(dpy, &stale);
    }
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        PrepareChild(display, program);
        execl(program.path, program.path, static_cast<char*>(nullptr));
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
        if (XGetWindowAttributes(dpy, e.xmap.window, &a) && a.width == WindowWidth * program.scale
            && a.height == WindowHeight * program.scale)
            shown = e.xmap.window;
    }
    // What was drawn before the damage object existed shows in the first look.
    const Damage damage = XDamageCreate(dpy, shown, XDamageReportNonEmpty);
    XSync(dpy, False);
    while (!pixels.Painted(shown)) {
        do
            if (!NextEvent(dpy, e, deadline))
                Fail("the window was never painted");
        while (e.type != damageEvent + XDamageNotify);
        XDamageSubtract(dpy, damage, None, None);
    }
    Sample s;
    s.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    s.faults = MinorFaults(pid);
    XDamageDestroy(dpy, damage);
    // Let whatever start-up still queued run before reading the peak.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    s.peakKb = VmHWMKb(pid);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    XSync(dpy, False);
    return s;
}

// The instruction count in the first dump, once it is written whole.
double FirstDump(const std::string& out, pid_t pid, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        std::ifstream in(out + ".1");
        std::string line;
        double total = -1;
        bool complete = false;
        while (std::getline(in, line)) {
            if (line.rfind("summary: ", 0) == 0)
                total = std::stod(line.substr(9));
            complete = complete || line.rfind("totals: ", 0) == 0;
        }
        if (complete && total >= 0)
            return total;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            Fail("the program ended before its first frame");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Fail("no first frame under callgrind within 180 s");
}

// Instructions from the start to the first frame, under callgrind.
double CountOnce(const std::string& display, const Program& program, const std::string& dir)
{
    const std::string out = dir + "/callgrind.out";
    std::remove((out + ".1").c_str());
    const pid_t pid = fork();
    if (pid == 0) {
        PrepareChild(display, program);
        const std::string file = "--callgrind-out-file=" + out;
        execlp("valgrind", "valgrind", "--tool=callgrind", "--dump-after=QBackingStore::flush*",
               file.c_str(), program.path, static_cast<char*>(nullptr));
        _exit(127);
    }
    const double count = FirstDump(out, pid, Clock::now() + std::chrono::seconds(180));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return count;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// --exact: the game and the Chinese window, each at both scales, taking turns.
int Exact(int runs, const char* game, const char* minimal)
{
    std::string display;
    const pid_t xvfb = StartXvfb(display);
    char dir[] = "/tmp/startup-exact-XXXXXX";
    if (!mkdtemp(dir))
        Fail("no temporary folder");
    const Program programs[4] = {{game, 1}, {minimal, 1}, {game, 2}, {minimal, 2}};
    std::vector<double> counts[4];
    for (int round = 0; round < runs; ++round)
        for (int k = 0; k < 4; ++k)
            counts[k].push_back(CountOnce(display, programs[k], dir));
    std::remove((std::string(dir) + "/callgrind.out.1").c_str());
    rmdir(dir);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);

    std::printf("%-36s %14s %14s %12s\n", "instructions to the first frame", "game", "minimal",
                "game/minimal");
    for (int scale = 1; scale <= 2; ++scale) {
        const int g = 2 * (scale - 1), m = g + 1;
        const double ratio = Median(counts[g]) / Median(counts[m]);
        std::printf("%-36s %14.0f %14.0f %11.3fx  (target 1.15x)%s\n",
                    scale == 1 ? "at scale 1 (medians)" : "at scale 2 (medians)", Median(counts[g]),
                    Median(counts[m]), ratio, ratio <= 1.15 ? "" : "  MISSED");
        for (int k : {g, m}) {
            std::printf("  %-8s runs:", k == g ? "game" : "minimal");
            for (double c : counts[k])
                std::printf(" %.0f", c);
            std::printf("\n");
        }
    }
    std::printf("(%d runs each under callgrind, counted to the end of the first "
                "QBackingStore::flush; scale 2 = QT_SCALE_FACTOR=2)\n",
                runs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 15; // one start-up varies by several per cent on a shared machine
    int arg = 1;
    bool exact = false;
    if (arg < argc && std::strcmp(argv[arg], "--exact") == 0) {
        exact = true;
        runs = 3; // the counts move by a fraction of a per cent
        ++arg;
    }
    if (arg + 1 < argc && std::strcmp(argv[arg], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[arg + 1]));
        arg += 2;
    }
    if (exact && argc - arg == 2)
        return Exact(runs, argv[arg], argv[arg + 1]);
    if (argc - arg != 3)
        Fail("usage: startup_harness [--runs N] GAME BARE MINIMAL, or --exact [--runs N] GAME "
             "MINIMAL");
    enum { Game, Bare, Minimal, Game2, Minimal2, Programs };
    const Program programs[Programs] = {
        {argv[arg], 1}, {argv[arg + 1], 1}, {argv[arg + 2], 1}, {argv[arg], 2}, {argv[arg + 2], 2}};

    std::string display;
    const pid_t xvfb = StartXvfb(display);
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        Fail("cannot open the Xvfb display");
    if (ScreenCount(dpy) < 2)
        Fail("Xvfb made only one screen");
    int damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError))
        Fail("the X server has no damage extension");
    if (!XShmQueryExtension(dpy))
        Fail("the X server has no shared memory extension");
    XSetErrorHandler(IgnoreXErrors);
    for (int screen = 0; screen < 2; ++screen)
        XSelectInput(dpy, RootWindow(dpy, screen), SubstructureNotifyMask);
    XSync(dpy, False);

    std::vector<double> ms[Programs], peakMb[Programs], faults[Programs];
    std::unique_ptr<WindowPixels> pixels[2];
    for (int scale = 1; scale <= 2; ++scale)
        pixels[scale - 1] = std::make_unique<WindowPixels>(dpy, scale - 1, WindowWidth * scale,
                                                           WindowHeight * scale);
    for (int round = -1; round < runs; ++round) { // round -1 warms the caches
        for (int k = 0; k < Programs; ++k) {
            const int which = (k + round + 1) % Programs; // each goes first in turn
            const Program& p = programs[which];
            const Sample s = RunOnce(dpy, *pixels[p.scale - 1], display, p);
            if (round >= 0) {
                ms[which].push_back(s.ms);
                peakMb[which].push_back(s.peakKb / 1024.0);
                faults[which].push_back(static_cast<double>(s.faults));
            }
        }
    }
    for (auto& p : pixels)
        p.reset(); // before the display they live on
    XCloseDisplay(dpy);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);

    double t[Programs], m[Programs], f[Programs];
    for (int k = 0; k < Programs; ++k) {
        t[k] = Median(ms[k]);
        m[k] = Median(peakMb[k]);
        f[k] = Median(faults[k]);
    }
    std::printf("%-26s %10s %10s %10s %12s %12s\n", "start-up (medians)", "game", "bare", "minimal",
                "game/bare", "game/minimal");
    std::printf("%-26s %7.1f ms %7.1f ms %7.1f ms %11.2fx %11.2fx  (target 1.10x of minimal)%s\n",
                "first frame of the window", t[Game], t[Bare], t[Minimal], t[Game] / t[Bare],
                t[Game] / t[Minimal], t[Game] / t[Minimal] <= 1.10 ? "" : "  MISSED");
    std::printf("%-26s %10.0f %10.0f %10.0f %+12.0f %+12.0f\n", "minor faults to it", f[Game],
                f[Bare], f[Minimal], f[Game] - f[Bare], f[Game] - f[Minimal]);
    std::printf(
        "%-26s %7.1f MB %7.1f MB %7.1f MB %+9.1f MB %+9.1f MB  (target +12 MB of minimal)%s\n",
        "peak resident memory", m[Game], m[Bare], m[Minimal], m[Game] - m[Bare],
        m[Game] - m[Minimal], m[Game] - m[Minimal] <= 12.0 ? "" : "  MISSED");

    std::printf("\n%-26s %10s %10s %10s %12s %12s\n", "at scale 2 (medians)", "game", "", "minimal",
                "", "game/minimal");
    std::printf("%-26s %7.1f ms %10s %7.1f ms %12s %11.2fx  (target 1.10x of minimal)%s\n",
                "first frame of the window", t[Game2], "", t[Minimal2], "", t[Game2] / t[Minimal2],
                t[Game2] / t[Minimal2] <= 1.10 ? "" : "  MISSED");
    std::printf("%-26s %10.0f %10s %10.0f %12s %+12.0f\n", "minor faults to it", f[Game2], "",
                f[Minimal2], "", f[Game2] - f[Minimal2]);
    std::printf("%-26s %7.1f MB %10s %7.1f MB %12s %+9.1f MB  (target +16 MB of minimal)%s\n",
                "peak resident memory", m[Game2], "", m[Minimal2], "", m[Game2] - m[Minimal2],
                m[Game2] - m[Minimal2] <= 16.0 ? "" : "  MISSED");
    std::printf(
        "(%d runs each; game = %s, bare = %s, minimal = %s; scale 2 = QT_SCALE_FACTOR=2 on a "
        "2560 x 1600 screen)\n",
        runs, programs[Game].path, programs[Bare].path, programs[Minimal].path);
    return 0;
}
