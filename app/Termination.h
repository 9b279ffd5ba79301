#pragma once
// SIGTERM, SIGINT, SIGHUP and SIGQUIT are a close request of the main window,
// through the same rules as its close button (CQXRYXwApp::RequestTermination):
// a running test is asked about first, and when the station ends, the
// instrument's worker stops and the line closes before the process goes.
// The signal handler itself only writes a byte; the loop does the rest.
//
// A signal that was ignored when the handler was made stays ignored, as the
// shell's conventions want: nohup starts a program with SIGHUP ignored, a
// script's background job with SIGINT and SIGQUIT ignored.
#include <signal.h>

#include <QObject>
#include <memory>
#include <vector>

class QSocketNotifier;

class TerminationHandler : public QObject {
    Q_OBJECT
public:
    TerminationHandler();
    ~TerminationHandler() override;
    int Received() const { return m_received; }
    // The signals that close the station, in the order they are handled.
    static std::vector<int> CloseSignals();
    // Whether this handler took sig (it was not ignored at its start).
    bool Handles(int sig) const;

private:
    void OnSignal();
    struct Taken {
        int sig;
        struct sigaction previous;
    };
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<Taken> m_taken;
    int m_received = 0;
};
