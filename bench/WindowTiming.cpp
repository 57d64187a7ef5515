// Times a window program under an X server with no window manager.
//   window-timing start RUNS PROGRAM [ARGS...]
//       starts PROGRAM RUNS times; per run, the milliseconds until its first
//       window is mapped and its peak resident memory (KiB) by then
//   window-timing press RUNS PROGRAM [ARGS...]
//       starts PROGRAM once and presses Return in its window RUNS times; per
//       press, the milliseconds until a second window (the message) is mapped
// Prints one line of figures per run.

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Keycode of Return in the X server's default keymap.
constexpr xcb_keycode_t ReturnKey = 36;

xcb_connection_t* connection = nullptr;
xcb_window_t root = 0;

double Milliseconds(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Waits for the next event of `type` (for a window other than `except`).
xcb_window_t WaitFor(std::uint8_t type, xcb_window_t except = 0)
{
    for (;;) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(connection), &std::free);
        if (!event) {
            std::fprintf(stderr, "window-timing: the X connection broke\n");
            std::exit(1);
        }
        if ((event->response_type & 0x7F) != type)
            continue;
        xcb_window_t window = 0;
        if (type == XCB_MAP_NOTIFY) {
            auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
            if (map->override_redirect)
                continue;
            window = map->window;
        } else {
            window = reinterpret_cast<xcb_unmap_notify_event_t*>(event.get())->window;
        }
        if (window != except)
            return window;
    }
}

pid_t Start(char** argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    return pid;
}

long Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
}

void PressReturn(xcb_window_t window)
{
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(connection);
    // Let the program take in the focus before the key arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

void SendReturn()
{
    xcb_test_fake_input(connection, XCB_KEY_PRESS, ReturnKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_KEY_RELEASE, ReturnKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: window-timing start|press RUNS PROGRAM [ARGS...]\n");
        return 64;
    }
    const std::string mode = argv[1];
    const int runs = std::atoi(argv[2]);
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "window-timing: no X server\n");
        return 1;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    if (mode == "start") {
        for (int run = 0; run < runs; ++run) {
            const auto begin = Clock::now();
            const pid_t pid = Start(argv + 3);
            WaitFor(XCB_MAP_NOTIFY);
            const double shown = Milliseconds(begin);
            std::printf("%.2f %ld\n", shown, Stop(pid));
            std::fflush(stdout);
        }
        return 0;
    }

    const pid_t pid = Start(argv + 3);
    const xcb_window_t window = WaitFor(XCB_MAP_NOTIFY);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int run = 0; run < runs; ++run) {
        PressReturn(window);
        const auto begin = Clock::now();
        SendReturn();
        const xcb_window_t message = WaitFor(XCB_MAP_NOTIFY, window);
        std::printf("%.2f\n", Milliseconds(begin));
        std::fflush(stdout);
        PressReturn(message);
        SendReturn();
        WaitFor(XCB_UNMAP_NOTIFY, window);
    }
    Stop(pid);
    return 0;
}
