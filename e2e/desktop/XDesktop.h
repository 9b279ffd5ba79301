#pragma once
// A desktop of its own for one test: a virtual X server (Xvfb, on the
// display number it picks itself, told through -displayfd) and a window
// manager (openbox) on it, both ended with the object, and after the test
// process however it ends. The test's own connection to the display watches
// windows and properties and acts as a user would through the window
// manager (activating a window, closing it) and the keyboard.
#include <X11/Xlib.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace desk {

// A program started with the environment given (NAME=VALUE entries added to
// or replacing this process's), its standard output and error going to
// logFile, its standard input from /dev/null. It gets SIGKILL should this
// process die first.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& logFile, int keepFd = -1);
// Ends the process (SIGTERM, then SIGKILL after graceMs) and reaps it.
void Stop(pid_t& pid, int graceMs = 3000);
// The process has ended: its wait status in *status.
bool Ended(pid_t pid, int* status);
std::string ReadFile(const std::string& path);

class XDesktop {
public:
    explicit XDesktop(std::string folder);
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // Starts the server and the window manager; false with a reason in Error().
    bool Start();
    const std::string& Error() const { return m_error; }
    const std::string& DisplayName() const { return m_name; }  // ":N"
    ::Display* Dpy() const { return m_dpy; }
    std::string Logs() const;

    // Handles the display's events until done() holds or maxMs have passed
    // (real time); done() is asked after each batch of events and every
    // 100 ms at the least. Returns done().
    bool Until(const std::function<bool()>& done, int maxMs);
    // Handles the display's events for ms of real time.
    void Watch(int ms);
    // Called for each PropertyNotify of a window selected with WatchProperties.
    std::function<void(const XPropertyEvent&)> onProperty;
    void WatchProperties(Window w);

    Atom AtomOf(const char* name) const;
    // The managed client windows, as the window manager lists them.
    std::vector<Window> Clients() const;
    Window ActiveWindow() const;
    std::string Title(Window w) const;  // _NET_WM_NAME, else WM_NAME
    long Pid(Window w) const;           // _NET_WM_PID, -1 when not set
    Window TransientFor(Window w) const;
    // The window's _NET_WM_WINDOW_TYPE holds the type ("_NET_WM_WINDOW_TYPE_DIALOG").
    bool IsOfType(Window w, const char* type) const;

    // A window of another program: this test's own connection maps it.
    Window MapOtherWindow(const std::string& title);
    // As a click on the window: asks the window manager to activate it.
    void Activate(Window w);
    // Activates the window and waits until the window manager says it is
    // active. The request goes again now and then: a window the manager is
    // still mapping takes the focus it gives new windows after the request.
    bool ActivateAndWait(Window w, int maxMs);
    // As the close button of the window's frame.
    void RequestClose(Window w);
    // A key pressed and released (xdotool's name of it, "Return") through the
    // server's test extension, as the keyboard gives it, to the window that
    // has the focus; false when xdotool failed.
    bool Key(const std::string& key);

    // The whole screen as a binary PPM picture (24-bit TrueColor screen).
    bool Screenshot(const std::string& path) const;

private:
    bool Fail(const std::string& why);
    std::string m_folder;
    std::string m_name;
    std::string m_error;
    pid_t m_server = -1;
    pid_t m_wm = -1;
    ::Display* m_dpy = nullptr;
};

}  // namespace desk
