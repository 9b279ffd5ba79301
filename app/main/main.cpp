// ryxw: the bending beam rheometer station.
#include "app/CQXRYXwApp.h"
#include "app/Termination.h"
#include "framework/core/TestDoubles.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/QtMessageBox.h"

int main(int argc, char** argv) {
    CQXRYXwApp app(argc, argv);
    fw::QtMessageBox boxes;
    fw::QtFileDialogs files;
    fw::ServiceScope<fw::FileDialogService> fileScope(files);
    // SIGTERM, SIGINT, SIGHUP and SIGQUIT close the station as its window's
    // close would, unless the station was started with them ignored.
    TerminationHandler term;
    const int code = app.Main();
    // A later start ends with what became of its hand-over: 0 when the
    // station already running took it.
    const int handOver = app.HandOverStatus();
    return handOver >= 0 ? handOver : code;
}
