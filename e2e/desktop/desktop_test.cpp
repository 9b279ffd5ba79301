// The station on a real desktop: the program ryxw itself on a virtual X
// display of its own with a window manager, on Qt's xcb platform, beside
// another program's window, as an operator runs it. What only a real window
// manager shows: the title the station writes for it, focus that leaves the
// station for another program, a box mapped over another program's window.
// Each case has its own display, window manager, configuration folder and
// program key, and ends the station the way the window manager's close
// button does: it must exit with status 0 (under the sanitizers too, with the
// suppressions of tools/lsan.supp).
#include <X11/Xatom.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/support/GeneratedTests.h"
#include "e2e/desktop/XDesktop.h"
#include "platform/Paths.h"
#include "simulator/SettingsWriter.h"
#include "simulator/Simulator.h"

namespace {

constexpr int kBound = 60000;  // ms of real time for anything to show

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/ryx-desktop-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir = folder;
        key = "Desk" + std::to_string(getpid());
        desktop = std::make_unique<desk::XDesktop>(dir);
        ASSERT_TRUE(desktop->Start()) << desktop->Error() << "\n" << desktop->Logs();
    }

    void TearDown() override {
        desk::Stop(station);
        if (HasFailure()) {
            std::fprintf(stderr, "--- station:\n%s%s\n", desk::ReadFile(dir + "/station.log").c_str(),
                         desktop ? desktop->Logs().c_str() : "");
        }
        desktop.reset();
        if (sim) sim->Stop();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Every setting, and the port alias COM1 leading to the simulated
    // instrument, or to nothing.
    void WriteSettings(bool instrument) {
        const std::string config = dir + "/config";
        ASSERT_EQ(platform::EnsureDirectory(config + "/ports"), 0u);
        ryxsim::SettingsPlan plan;
        if (instrument) {
            sim = std::make_unique<ryxsim::Simulator>(ryxsim::Simulator::Options{});
            ASSERT_EQ(sim->Start(), 0u);
            plan.calibration = sim->GetCalibration();
        }
        const std::string device = instrument ? sim->DevicePath() : dir + "/no-device";
        ASSERT_EQ(symlink(device.c_str(), (config + "/ports/com1").c_str()), 0);
        plan.dataDir = dir + "/data";
        plan.programKey = key;
        std::string error;
        ASSERT_EQ(ryxsim::WriteSettings(config + "/registry.reg", plan, &error), 0u) << error;
    }

    void StartStation(const std::vector<std::string>& files) {
        std::vector<std::string> argv{RYXW_PROGRAM, "-reg:" + key};
        argv.insert(argv.end(), files.begin(), files.end());
        station = desk::Spawn(argv,
                              {"DISPLAY=" + desktop->DisplayName(), "QT_QPA_PLATFORM=xcb",
                               "RYX_CONFIG_DIR=" + dir + "/config", "WAYLAND_DISPLAY"},
                              dir + "/station.log");
        ASSERT_GT(station, 0);
    }

    // The station's main window, or a box of it (a dialog window transient
    // for another; not the splash window), once the window manager manages it.
    Window StationWindow(bool box) const {
        for (const Window w : desktop->Clients()) {
            if (desktop->Pid(w) != station) continue;
            const bool transient = desktop->TransientFor(w) != None;
            if (box ? transient && desktop->IsOfType(w, "_NET_WM_WINDOW_TYPE_DIALOG") : !transient) return w;
        }
        return None;
    }

    // The screen as the case left it, kept with the tests' artefacts.
    void Shot(const char* name) const {
        std::filesystem::create_directories(RYX_E2E_ARTEFACTS);
        EXPECT_TRUE(desktop->Screenshot(std::string(RYX_E2E_ARTEFACTS) + "/" + name));
    }

    Window Splash() const {
        for (const Window w : desktop->Clients()) {
            if (desktop->Pid(w) == station && desktop->IsOfType(w, "_NET_WM_WINDOW_TYPE_SPLASH")) return w;
        }
        return None;
    }

    bool Ended() {
        if (stationEnded) return true;
        stationEnded = desk::Ended(station, &exitStatus);
        if (stationEnded) station = -1;
        return stationEnded;
    }

    // The station closed as the window manager's close button closes it: it
    // ends with status 0.
    void CloseAndExpectCleanEnd(Window main) {
        desktop->RequestClose(main);
        ASSERT_TRUE(desktop->Until([&] { return Ended(); }, kBound));
        EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0)
            << "wait status " << exitStatus << "\n"
            << desk::ReadFile(dir + "/station.log");
    }

    std::string dir;
    std::string key;
    std::unique_ptr<desk::XDesktop> desktop;
    std::unique_ptr<ryxsim::Simulator> sim;
    pid_t station = -1;
    bool stationEnded = false;
    int exitStatus = 0;
};

// A test's report maximised in the main window, then another program's
// window takes the focus: the main window's title stays as it was. A title
// worked out from "the active MDI window", which is none while another
// program is active, fights the MDI area's own caption at every idle pass:
// thousands of changes a second, each one work for the window manager.
TEST_F(DesktopTest, AMaximisedReportKeepsTheTitleStillWhileAnotherProgramIsActive) {
    WriteSettings(true);
    const std::string file = dir + "/data/T1.ryx";
    ASSERT_EQ(platform::EnsureDirectory(dir + "/data"), 0u);
    ASSERT_TRUE(gentest::WriteTest(file, gentest::Creep{}));
    StartStation({file});
    const std::string title = "RYXw - [T1.ryx]";
    Window main = None;
    ASSERT_TRUE(desktop->Until(
        [&] {
            main = StationWindow(false);
            return (main != None && desktop->Title(main) == title) || Ended();
        },
        kBound))
        << "title " << (main ? desktop->Title(main) : "(no window)");
    ASSERT_FALSE(Ended());
    Shot("desktop-report-maximised.ppm");
    EXPECT_EQ(StationWindow(true), None) << "a box: " << desktop->Title(StationWindow(true));

    const Window other = desktop->MapOtherWindow("Another program");
    ASSERT_TRUE(desktop->Until(
        [&] {
            const std::vector<Window> clients = desktop->Clients();
            return std::find(clients.begin(), clients.end(), other) != clients.end();
        },
        kBound));
    int changes = 0;
    const Atom wmName = XA_WM_NAME;
    const Atom netName = desktop->AtomOf("_NET_WM_NAME");
    desktop->onProperty = [&](const XPropertyEvent& e) {
        if (e.window == main && (e.atom == wmName || e.atom == netName)) ++changes;
    };
    desktop->WatchProperties(main);
    ASSERT_TRUE(desktop->ActivateAndWait(other, kBound));
    // Two seconds of another program at work, the station idle behind it.
    desktop->Watch(2000);
    Shot("desktop-report-behind-another-program.ppm");
    std::printf("title changes in 2 s with another program active: %d\n", changes);
    // The MDI area puts the program's name back for a moment as its window
    // stops being active, and the station its title again: each written as
    // WM_NAME and _NET_WM_NAME.
    EXPECT_LE(changes, 4);
    EXPECT_EQ(desktop->Title(main), title);

    desktop->onProperty = nullptr;
    CloseAndExpectCleanEnd(main);
}

// No instrument answers: the station's box maps while another program's
// window is active, over the station's maximised report. The operator
// clicks on it and answers it with Enter: the box goes, the station goes on
// to its Instrument Setup, and the main window's title stays still all along.
TEST_F(DesktopTest, ABoxMappedWhileAnotherProgramIsActiveIsAnswered) {
    WriteSettings(false);
    const std::string file = dir + "/data/T1.ryx";
    ASSERT_EQ(platform::EnsureDirectory(dir + "/data"), 0u);
    ASSERT_TRUE(gentest::WriteTest(file, gentest::Creep{}));
    const Window other = desktop->MapOtherWindow("Another program");
    ASSERT_TRUE(desktop->ActivateAndWait(other, kBound));

    StartStation({file});
    Window box = None;
    ASSERT_TRUE(desktop->Until(
        [&] {
            box = StationWindow(true);
            return box != None || Ended();
        },
        kBound));
    ASSERT_FALSE(Ended()) << desk::ReadFile(dir + "/station.log");
    const Window main = desktop->TransientFor(box);
    EXPECT_EQ(desktop->Pid(main), station);
    EXPECT_EQ(desktop->Title(box), "RYXw");

    // The box waits; meanwhile the main window's title does not move.
    int changes = 0;
    desktop->onProperty = [&](const XPropertyEvent& e) {
        if (e.window == main && (e.atom == XA_WM_NAME || e.atom == desktop->AtomOf("_NET_WM_NAME")))
            ++changes;
    };
    desktop->WatchProperties(main);
    ASSERT_TRUE(desktop->ActivateAndWait(other, kBound));
    desktop->Watch(1000);
    Shot("desktop-box-over-another-program.ppm");
    std::printf("title changes in 1 s with a box up and another program active: %d\n", changes);
    EXPECT_LE(changes, 4);

    // A click on the box, then Enter: the box is answered, and the station
    // goes on to its Instrument Setup for the missing entry. While the
    // splash picture still shows, a key only puts the picture away, and the
    // next one answers.
    ASSERT_TRUE(desktop->ActivateAndWait(box, kBound));
    auto listed = [&](Window w) {
        const std::vector<Window> clients = desktop->Clients();
        return std::find(clients.begin(), clients.end(), w) != clients.end();
    };
    for (int presses = 0; presses < 2 && listed(box); ++presses) {
        const bool splash = Splash() != None;
        ASSERT_TRUE(desktop->Key("Return")) << desk::ReadFile(dir + "/xdotool.log");
        desktop->Until([&] { return !listed(box) || (splash && Splash() == None) || Ended(); }, kBound);
    }
    EXPECT_FALSE(listed(box));
    Window setup = None;
    ASSERT_TRUE(desktop->Until(
        [&] {
            setup = StationWindow(true);
            return (setup != None && setup != box && desktop->Title(setup) == "Instrument Setup") || Ended();
        },
        kBound));
    ASSERT_FALSE(Ended());
    Shot("desktop-box-answered.ppm");
    EXPECT_EQ(desktop->Title(main), "RYXw - [T1.ryx]");
    EXPECT_LE(changes, 4);
    desktop->onProperty = nullptr;
    // Setup cancelled by its close button, then the station closed: a clean end.
    desktop->RequestClose(setup);
    ASSERT_TRUE(desktop->Until([&] { return StationWindow(true) == None || Ended(); }, kBound));
    if (!Ended()) {
        CloseAndExpectCleanEnd(main);
    } else {
        EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0) << "wait status " << exitStatus;
    }
}

// A test running in the maximised test window counts its preload down in
// the window's caption, and the main title follows it: once, in brackets
// after the program's name, also while another program is active and under
// the box that a close request brings. The MDI area appends the caption to
// the title it took as the program's; a full title taken for that would show
// each new caption after the old one, and under a box (no idle pass to put
// it right) for as long as the box is up.
TEST_F(DesktopTest, TheCountdownOfARunningTestShowsOnceInTheTitle) {
    WriteSettings(true);
    StartStation({});
    Window main = None;
    ASSERT_TRUE(desktop->Until(
        [&] {
            main = StationWindow(false);
            return (main != None && desktop->Title(main) == "RYXw" && Splash() == None) || Ended();
        },
        kBound));
    ASSERT_FALSE(Ended());
    ASSERT_TRUE(desktop->ActivateAndWait(main, kBound));
    // Test > Run a New Test, the setup as it stands, then the specimen's box.
    ASSERT_TRUE(desktop->Key("ctrl+n"));
    Window box = None;
    auto boxTitled = [&](const std::string& title) {
        return desktop->Until(
            [&] {
                box = StationWindow(true);
                return (box != None && desktop->Title(box) == title) || Ended();
            },
            kBound) &&
               !Ended();
    };
    ASSERT_TRUE(boxTitled("Test Setup"));
    ASSERT_TRUE(desktop->ActivateAndWait(box, kBound));
    ASSERT_TRUE(desktop->Key("Return"));
    ASSERT_TRUE(boxTitled("RYXw"));
    ASSERT_TRUE(desktop->ActivateAndWait(box, kBound));
    std::vector<std::string> titles;
    desktop->onProperty = [&](const XPropertyEvent& e) {
        if (e.window == main && e.atom == XA_WM_NAME) titles.push_back(desktop->Title(main));
    };
    desktop->WatchProperties(main);
    ASSERT_TRUE(desktop->Key("Return"));
    // Waits for `more` steps of the count, or for its end (a slow machine).
    auto counted = [&](size_t more) {
        const size_t from = titles.size();
        return desktop->Until(
            [&] {
                size_t seen = 0;
                for (size_t i = from; i < titles.size(); ++i)
                    seen += titles[i].find("Applying Preload") != std::string::npos;
                const bool over = !titles.empty() && titles.back().find("Testing") != std::string::npos;
                return seen >= more || over || Ended();
            },
            kBound);
    };
    ASSERT_TRUE(counted(2));
    // Another program active for two more seconds of the count.
    const Window other = desktop->MapOtherWindow("Another program");
    ASSERT_TRUE(desktop->ActivateAndWait(other, kBound));
    ASSERT_TRUE(counted(2));
    // A close request: the question whether to abort the running test, and
    // the count goes on under it.
    ASSERT_EQ(kill(station, SIGTERM), 0);
    ASSERT_TRUE(desktop->Until(
        [&] {
            box = StationWindow(true);
            return box != None || Ended();
        },
        kBound));
    ASSERT_TRUE(counted(2));
    Shot("desktop-countdown-under-the-abort-question.ppm");
    desktop->onProperty = nullptr;
    // The MDI area puts the program's name alone back for a moment as its
    // window stops being active; the station writes its title again at once.
    for (const std::string& title : titles) {
        SCOPED_TRACE(title);
        if (title == "RYXw") continue;
        EXPECT_EQ(title.rfind("RYXw - [", 0), 0u);
        EXPECT_EQ(title.find("] - ["), std::string::npos);
        EXPECT_EQ(title.back(), ']');
    }
    // Yes: the test is aborted and the station ends.
    ASSERT_TRUE(desktop->ActivateAndWait(box, kBound));
    ASSERT_TRUE(desktop->Key("y"));
    ASSERT_TRUE(desktop->Until([&] { return Ended(); }, kBound));
    EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0) << "wait status " << exitStatus;
}

}  // namespace
