/*
 * Runs a private X desktop for end-to-end tests. Start launches an Xvfb server, reads its display
 * number from a pipe, connects, then launches openbox and waits until it announces itself on the
 * root window. Child processes come from Spawn, which sets up the environment and file descriptors
 * before exec, and are ended with Stop. The destructor closes the connection and stops the window
 * manager before the server. Queries read EWMH properties of the root and of client windows,
 * requests reach the window manager as client messages to the root, and Until pumps events to
 * onProperty while polling a condition against a deadline.
 */
#include "e2e/desktop/XDesktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace desk {
namespace {

long long NowMs() {
    timespec ts{};
    // A monotonic clock, so deadlines do not move if the wall clock is changed.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The program's path from PATH, as execvp would find it (found before the
// fork: the child only calls what is safe after a fork).
std::string Lookup(const std::string& program) {
    // A name containing a slash is used as given, as execvp does.
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // start may equal the size, so a trailing colon yields one more, empty, entry, and an empty
    // entry means the current folder. With PATH "/a:" the candidates are /a/prog, then ./prog.
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // If nothing is found, the bare name is returned; execve then fails in the child, which exits
    // with 127.
    return program;
}

}  // namespace

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& logFile, int keepFd) {
    // Each env entry NAME=value replaces any inherited variable of that name, and a bare NAME only
    // drops it.
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& mine : env) replaced |= mine.substr(0, mine.find('=')) == name;
        if (!replaced) envStrings.push_back(entry);
    }
    for (const std::string& mine : env) {
        if (mine.find('=') != std::string::npos) envStrings.push_back(mine);  // "NAME" alone: removed
    }
    std::vector<char*> envp;
    // envp and argp point into envStrings and args, which the child still sees after the fork.
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    const std::string path = Lookup(args.at(0));
    std::vector<char*> argp;
    for (std::string& s : args) argp.push_back(s.data());
    argp.push_back(nullptr);
    // Recorded before the fork so the child can tell whether this parent is already gone.
    const pid_t parent = getpid();

    const pid_t pid = fork();
    // Parent side: returns the child's pid, or -1 if fork failed.
    if (pid != 0) return pid;
    // The child is killed when its parent dies. The getppid check catches a parent that died
    // before this request took effect.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Exit code 127 marks a child that could not be set up or exec'd.
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // Closes every inherited descriptor from 3 to 1023 except keepFd, which Start uses to hand
    // Xvfb its pipe.
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keepFd) close(fd);
    }
    execve(path.c_str(), argp.data(), envp.data());
    _exit(127);
}

bool Ended(pid_t pid, int* status) {
    // A pid of zero or below counts as ended. ECHILD means the pid is no longer a child of this
    // process, which also counts as ended.
    if (pid <= 0) return true;
    int st = 0;
    const pid_t r = waitpid(pid, &st, WNOHANG);
    // status is written only when this call reaped the child.
    if (r == pid && status) *status = st;
    return r == pid || (r < 0 && errno == ECHILD);
}

void Stop(pid_t& pid, int graceMs) {
    if (pid <= 0) return;
    // SIGTERM first, checked every 20 ms. After graceMs comes SIGKILL and a blocking wait that
    // reaps the process.
    kill(pid, SIGTERM);
    const long long until = NowMs() + graceMs;
    while (!Ended(pid, nullptr)) {
        if (NowMs() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        poll(nullptr, 0, 20);
    }
    // Setting pid to -1 makes a second Stop do nothing.
    pid = -1;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The whole file as bytes, or an empty string when it cannot be opened.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

XDesktop::XDesktop(std::string folder) : m_folder(std::move(folder)) {}

XDesktop::~XDesktop() {
    // The connection is closed first, then the window manager is stopped before the server it is a
    // client of.
    if (m_dpy) XCloseDisplay(m_dpy);
    Stop(m_wm);
    Stop(m_server);
}

bool XDesktop::Fail(const std::string& why) {
    m_error = why;
    return false;
}

std::string XDesktop::Logs() const {
    return "--- Xvfb:\n" + ReadFile(m_folder + "/xvfb.log") + "--- openbox:\n" +
           ReadFile(m_folder + "/openbox.log");
}

bool XDesktop::Start() {
    // The server writes its display number to the pipe once it takes
    // connections.
    int fds[2];
    // Both ends are close-on-exec, so neither one leaks into a child.
    if (pipe2(fds, O_CLOEXEC) != 0) return Fail("pipe");
    // F_DUPFD makes a copy numbered 10 or above without close-on-exec. It is passed as keepFd so
    // Spawn leaves it open for Xvfb.
    const int writeEnd = fcntl(fds[1], F_DUPFD, 10);  // without close-on-exec, for the server
    close(fds[1]);
    m_server = Spawn({"Xvfb", "-displayfd", std::to_string(writeEnd), "-screen", "0", "1280x1024x24",
                      "-nolisten", "tcp", "-noreset"},
                     {}, m_folder + "/xvfb.log", writeEnd);
    // The parent's copy is closed so a read sees end of file if Xvfb exits without writing.
    close(writeEnd);
    std::string number;
    const long long until = NowMs() + 20000;
    // Reads one byte at a time until a newline, end of file, an error or the 20 s deadline. The
    // bytes gathered before then form the display number.
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const long long left = until - NowMs();
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) return Fail("Xvfb gave no display number");
    m_name = ":" + number;
    m_dpy = XOpenDisplay(m_name.c_str());
    if (!m_dpy) return Fail("cannot connect to " + m_name);

    const Window root = DefaultRootWindow(m_dpy);
    // Selected before openbox starts, and made effective by XSync, so none of its changes to the
    // root are missed.
    XSelectInput(m_dpy, root, PropertyChangeMask | SubstructureNotifyMask);
    XSync(m_dpy, False);
    m_wm = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + m_name}, m_folder + "/openbox.log");
    // The window manager is there once it has announced itself on the root.
    const Atom check = AtomOf("_NET_SUPPORTING_WM_CHECK");
    // openbox counts as started once the root holds exactly one window value in
    // _NET_SUPPORTING_WM_CHECK.
    const bool up = Until(
        [&] {
            Atom type = None;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            const bool there = XGetWindowProperty(m_dpy, root, check, 0, 1, False, XA_WINDOW, &type, &format,
                                                  &n, &after, &data) == Success &&
                               n == 1;
            if (data) XFree(data);
            return there;
        },
        20000);
    if (!up) return Fail("openbox did not start");
    return true;
}

bool XDesktop::Until(const std::function<bool()>& done, int maxMs) {
    const long long until = NowMs() + maxMs;
    for (;;) {
        // Pending events are drained first, and PropertyNotify ones go to onProperty when it is
        // set. done is checked at least once, even when maxMs is 0.
        while (XPending(m_dpy)) {
            XEvent e;
            XNextEvent(m_dpy, &e);
            if (e.type == PropertyNotify && onProperty) onProperty(e.xproperty);
        }
        if (done()) return true;
        const long long left = until - NowMs();
        if (left <= 0) return false;
        pollfd p{ConnectionNumber(m_dpy), POLLIN, 0};
        // Waits on the connection for at most 100 ms at a time, so done is rechecked that often
        // even when no events arrive.
        poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
}

void XDesktop::Watch(int ms) {
    // Pumps events for ms milliseconds, since the condition is never met.
    Until([] { return false; }, ms);
}

void XDesktop::WatchProperties(Window w) {
    // Replaces this connection's event mask on w with property changes only.
    XSelectInput(m_dpy, w, PropertyChangeMask);
    XFlush(m_dpy);
}

Atom XDesktop::AtomOf(const char* name) const {
    return XInternAtom(m_dpy, name, False);
}

namespace {

std::vector<unsigned long> Property32(::Display* dpy, Window w, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    // Reads up to 4096 32-bit items. Xlib hands format-32 data back as an array of long, so each
    // item is one unsigned long. The result is empty when the read fails or the property is absent
    // or of another type.
    if (XGetWindowProperty(dpy, w, property, 0, 4096, False, type, &actual, &format, &n, &after, &data) ==
            Success &&
        data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        out.assign(values, values + n);
    }
    if (data) XFree(data);
    return out;
}

// Tolerates windows that are gone by the time they are asked.
int IgnoreErrors(::Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

std::vector<Window> XDesktop::Clients() const {
    const std::vector<unsigned long> list =
        Property32(m_dpy, DefaultRootWindow(m_dpy), AtomOf("_NET_CLIENT_LIST"), XA_WINDOW);
    return std::vector<Window>(list.begin(), list.end());
}

Window XDesktop::ActiveWindow() const {
    const std::vector<unsigned long> v =
        Property32(m_dpy, DefaultRootWindow(m_dpy), AtomOf("_NET_ACTIVE_WINDOW"), XA_WINDOW);
    return v.empty() ? None : v.front();
}

std::string XDesktop::Title(Window w) const {
    // Errors from a window that has already vanished are swallowed while IgnoreErrors is
    // installed. XSync collects them before the old handler returns; Pid, TransientFor and
    // IsOfType do the same.
    auto old = XSetErrorHandler(IgnoreErrors);
    std::string title;
    // _NET_WM_NAME is tried first, with any type accepted, and WM_NAME only when the first gives
    // nothing.
    for (const Atom property : {AtomOf("_NET_WM_NAME"), XA_WM_NAME}) {
        Atom actual = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_dpy, w, property, 0, 4096, False, AnyPropertyType, &actual, &format, &n,
                               &after, &data) == Success &&
            data && format == 8) {
            title.assign(reinterpret_cast<const char*>(data), n);
        }
        if (data) XFree(data);
        if (!title.empty()) break;
    }
    XSync(m_dpy, False);
    XSetErrorHandler(old);
    return title;
}

long XDesktop::Pid(Window w) const {
    auto old = XSetErrorHandler(IgnoreErrors);
    const std::vector<unsigned long> v = Property32(m_dpy, w, AtomOf("_NET_WM_PID"), XA_CARDINAL);
    XSync(m_dpy, False);
    XSetErrorHandler(old);
    // Returns -1 when the window has no _NET_WM_PID.
    return v.empty() ? -1 : static_cast<long>(v.front());
}

Window XDesktop::TransientFor(Window w) const {
    auto old = XSetErrorHandler(IgnoreErrors);
    Window owner = None;
    // Gives None when the window has no transient-for hint.
    if (!XGetTransientForHint(m_dpy, w, &owner)) owner = None;
    XSync(m_dpy, False);
    XSetErrorHandler(old);
    return owner;
}

bool XDesktop::IsOfType(Window w, const char* type) const {
    auto old = XSetErrorHandler(IgnoreErrors);
    const std::vector<unsigned long> types = Property32(m_dpy, w, AtomOf("_NET_WM_WINDOW_TYPE"), XA_ATOM);
    XSync(m_dpy, False);
    XSetErrorHandler(old);
    // True when the atom named by type is among the window's listed window types.
    return std::find(types.begin(), types.end(), AtomOf(type)) != types.end();
}

Window XDesktop::MapOtherWindow(const std::string& title) {
    const int screen = DefaultScreen(m_dpy);
    // A 320 by 200 window at (800, 600) on the root.
    const Window w = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 800, 600, 320, 200, 0,
                                         BlackPixel(m_dpy, screen), WhitePixel(m_dpy, screen));
    XStoreName(m_dpy, w, title.c_str());
    XWMHints hints{};
    // The input hint lets the window take the focus when it is activated.
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(m_dpy, w, &hints);
    Atom deleteWindow = AtomOf("WM_DELETE_WINDOW");
    // Listing WM_DELETE_WINDOW means a close request arrives as a message rather than ending the
    // client's connection.
    XSetWMProtocols(m_dpy, w, &deleteWindow, 1);
    XMapWindow(m_dpy, w);
    XFlush(m_dpy);
    return w;
}

namespace {

void SendToRoot(::Display* dpy, Window w, Atom type, long a, long b) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = a;
    e.xclient.data.l[1] = b;
    // Sent to the root with these masks so the window manager, which redirects the root's
    // substructure, receives the request.
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy);
}

}  // namespace

void XDesktop::Activate(Window w) {
    // Source 2: a user's action (a pager or a click), which the window
    // manager obeys at once.
    SendToRoot(m_dpy, w, AtomOf("_NET_ACTIVE_WINDOW"), 2, CurrentTime);
}

bool XDesktop::ActivateAndWait(Window w, int maxMs) {
    const long long until = NowMs() + maxMs;
    do {
        Activate(w);
        // Each attempt waits up to one second for the root to name w as active before asking
        // again. At least one attempt is made, even when maxMs has already passed.
        if (Until([&] { return ActiveWindow() == w; }, 1000)) return true;
    } while (NowMs() < until);
    return false;
}

void XDesktop::RequestClose(Window w) {
    // For _NET_CLOSE_WINDOW the timestamp comes first and the source, 2, second.
    SendToRoot(m_dpy, w, AtomOf("_NET_CLOSE_WINDOW"), CurrentTime, 2);
}

bool XDesktop::Key(const std::string& key) {
    // Through the server's test extension, as the keyboard gives it: to the
    // window that has the focus.
    pid_t pid = Spawn({"xdotool", "key", key}, {"DISPLAY=" + m_name}, m_folder + "/xdotool.log");
    int status = 0;
    // Events keep being pumped while xdotool runs. After 20 s it is stopped and the key counts as
    // failed.
    if (!Until([&] { return Ended(pid, &status); }, 20000)) {
        Stop(pid);
        return false;
    }
    // Succeeds only on a normal exit with status 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool XDesktop::Screenshot(const std::string& path) const {
    const int screen = DefaultScreen(m_dpy);
    const int width = DisplayWidth(m_dpy, screen);
    const int height = DisplayHeight(m_dpy, screen);
    // Captures the whole root window. The loop below takes red, green and blue from bits 16 to 23,
    // 8 to 15 and 0 to 7 of each pixel.
    XImage* image = XGetImage(m_dpy, DefaultRootWindow(m_dpy), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return false;
    std::string pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            pixels += static_cast<char>((p >> 16) & 0xff);
            pixels += static_cast<char>((p >> 8) & 0xff);
            pixels += static_cast<char>(p & 0xff);
        }
    }
    XDestroyImage(image);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Binary PPM: the P6 header with the size and a maximum of 255, then three bytes per pixel,
    // row by row.
    out << "P6\n" << width << " " << height << "\n255\n" << pixels;
    // False when the file could not be opened or written.
    return static_cast<bool>(out);
}

}  // namespace desk
