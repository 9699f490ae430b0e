// Start-up time, peak memory and idle CPU of the program against a bare Qt
// window, measured from outside the processes on the X server in $DISPLAY.
//
//   bench_startup PROGRAM BARE [RUNS]
//
// Start-up: from fork to the first frame of the top-level window being on the
// screen (mapped, and a pixel inside it no longer the root's black). Runs of
// the two alternate, A B A B ..., so drifts of the machine hit both alike.
// Peak memory: VmHWM of each run, read half a second after its window painted.
// Idle: CPU time of the program in 10 s with its window open and no timer armed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long statusKb(pid_t pid, const char *field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    }
    return -1;
}

// CPU time of all the process's threads so far, in nanoseconds: the first
// field of each thread's schedstat.
long long cpuNs(pid_t pid)
{
    long long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto &task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream in(task.path() / "schedstat");
        long long ns = 0;
        if (in >> ns)
            total += ns;
    }
    return total;
}

struct Launch {
    pid_t pid = -1;
    double startupMs = 0;
};

// Starts `program` and returns once its top-level window shows a painted pixel.
Launch launch(Display *dpy, const char *program)
{
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, True);
    const auto t0 = Clock::now();
    Launch l;
    l.pid = fork();
    if (l.pid == 0) {
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    Window mapped = 0;
    while (!mapped) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify && ev.xmap.event == root)
            mapped = ev.xmap.window;
    }
    for (;;) {
        XImage *img = XGetImage(dpy, mapped, 2, 2, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = img ? XGetPixel(img, 0, 0) : 0;
        if (img)
            XDestroyImage(img);
        if (pixel != BlackPixel(dpy, DefaultScreen(dpy)))
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    l.startupMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    XSelectInput(dpy, root, NoEventMask);
    return l;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup PROGRAM BARE [RUNS]\n");
        return 2;
    }
    const char *program = argv[1], *bare = argv[2];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 21;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "bench_startup: no X display\n");
        return 1;
    }

    std::vector<double> startA, startB, ratios, rssA, rssB;
    for (int i = 0; i < runs + 1; ++i) {
        double ms[2];
        long rss[2];
        for (int which = 0; which < 2; ++which) {
            const Launch l = launch(dpy, which == 0 ? program : bare);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ms[which] = l.startupMs;
            rss[which] = statusKb(l.pid, "VmHWM:");
            stop(l.pid);
        }
        if (i == 0)
            continue;   // the first pair warms the page cache
        startA.push_back(ms[0]);
        startB.push_back(ms[1]);
        ratios.push_back(ms[0] / ms[1]);
        rssA.push_back(rss[0]);
        rssB.push_back(rss[1]);
    }
    std::printf("start-up to a painted window, %d alternating runs each:\n", runs);
    std::printf("  program %.1f ms, bare window %.1f ms (medians); median ratio %.3fx (goal <= 1.15x)\n",
                median(startA), median(startB), median(ratios));
    std::printf("peak memory (VmHWM):\n");
    std::printf("  program %.0f KiB, bare window %.0f KiB (medians); ratio %.3fx (goal <= 1.10x)\n",
                median(rssA), median(rssB), median(rssA) / median(rssB));

    const Launch l = launch(dpy, program);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long long before = cpuNs(l.pid);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const long long after = cpuNs(l.pid);
    stop(l.pid);
    std::printf("idle: %.3f ms of CPU in 10 s with the window open and no timer armed (goal 0 ms)\n",
                (after - before) / 1e6);
    XCloseDisplay(dpy);
    return 0;
}
