// Stands in for the station in the tests of scripts/start.sh. In the folder
// $RYX_STAND_IN_DIR it writes "terminal" (whether its input is a terminal,
// whether it is in the terminal's foreground process group, and which of
// SIGINT, SIGQUIT, SIGHUP and SIGTERM it was started with ignored) and
// "pids" (its own pid and its parent's, the script's), then "started" (its
// configuration folder and its arguments, a line each). For each of those
// signals it gets it writes a line "<name> <sender's pid>" in "signals" (0
// when the kernel sent it, as for the terminal's keys). A signal ignored at
// start stays ignored, as in the station. It ends when the file "quit"
// appears there, with the number that file holds as its exit status, or
// when the folder is gone.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int g_signals = -1;

struct Watched {
    int number;
    const char* name;
};
constexpr Watched kWatched[] = {{SIGINT, "INT"}, {SIGQUIT, "QUIT"}, {SIGHUP, "HUP"}, {SIGTERM, "TERM"}};

void OnSignal(int sig, siginfo_t* info, void*) {
    // Only what is safe in a handler: a line built by hand, one write.
    char line[48];
    size_t n = 0;
    for (const Watched& w : kWatched) {
        if (w.number != sig) continue;
        for (const char* c = w.name; *c; ++c) line[n++] = *c;
    }
    line[n++] = ' ';
    char digits[16];
    size_t d = 0;
    for (unsigned long pid = info ? static_cast<unsigned long>(info->si_pid) : 0;;) {
        digits[d++] = static_cast<char>('0' + pid % 10);
        pid /= 10;
        if (pid == 0) break;
    }
    while (d > 0) line[n++] = digits[--d];
    line[n++] = '\n';
    [[maybe_unused]] const ssize_t written = write(g_signals, line, n);
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path + ".part", std::ios::binary) << text;
    std::rename((path + ".part").c_str(), path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const char* dirEnv = std::getenv("RYX_STAND_IN_DIR");
    if (!dirEnv) return 2;
    const std::string dir = dirEnv;
    g_signals = open((dir + "/signals").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

    std::string ignored;
    for (const Watched& w : kWatched) {
        struct sigaction old {};
        sigaction(w.number, nullptr, &old);
        if (old.sa_handler == SIG_IGN) {
            ignored += std::string(" ") + w.name;
            continue;
        }
        struct sigaction sa {};
        sa.sa_sigaction = OnSignal;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(w.number, &sa, nullptr);
    }
    std::ostringstream terminal;
    terminal << "input " << (isatty(STDIN_FILENO) ? "terminal" : "other") << ", "
             << (isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp() ? "foreground" : "background")
             << ", ignored at start:" << (ignored.empty() ? " none" : ignored) << "\n";
    Write(dir + "/terminal", terminal.str());
    Write(dir + "/pids", std::to_string(getpid()) + " " + std::to_string(getppid()) + "\n");
    const char* cfg = std::getenv("RYX_CONFIG_DIR");
    std::string started = std::string(cfg ? cfg : "") + "\n";
    for (int i = 1; i < argc; ++i) started += std::string(argv[i]) + "\n";
    Write(dir + "/started", started);

    for (;;) {
        struct stat st {};
        if (stat(dir.c_str(), &st) != 0) return 1;
        std::ifstream quit(dir + "/quit");
        int status = 0;
        if (quit >> status) return status;
        timespec nap{0, 50 * 1000 * 1000};
        nanosleep(&nap, nullptr);
    }
}
