// Files the station writes over that are symbolic links to files elsewhere:
// the settings file saved by Instrument Setup, an export written over an
// existing file. The save writes the file the link leads to, and the link
// stays, so that whatever else reads that file sees what was saved.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QLineEdit>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/BatchExportJob.h"
#include "app/CQXRYXMainFrame.h"
#include "app/tests/support/GeneratedTests.h"
#include "e2e/support/SheetScript.h"
#include "e2e/support/Station.h"
#include "framework/core/Strings.h"
#include "framework/ui/OpenFileDialog.h"
#include "platform/Hive.h"
#include "platform/Paths.h"
#include "settings/CQXRegistry.h"
#include "e2e/support/DialogDriving.h"
#include "setup/CSetupSheet.h"
#include "setup/SetupPages.h"

namespace e2e {
namespace {

std::string LinkText(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return "(no link)";
    return std::filesystem::read_symlink(path).string();
}

// The names in folder (not below it), sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

using SavedThroughLinkTest = StationTest;

// registry.reg a link to a settings file that other programs read; Setup,
// a new bath temperature, OK.
TEST_F(SavedThroughLinkTest, InstrumentSetupSavesTheSettingsFileTheLinkLeadsTo) {
    StartInstrument();
    WriteSettings(-12.0);
    const std::string hive = platform::JoinPath(ConfigDir(), "registry.reg");
    const std::string shared = platform::JoinPath(ConfigDir(), "shared");
    const std::string target = platform::JoinPath(shared, "settings.reg");
    ASSERT_EQ(platform::EnsureDirectory(shared), 0u);
    ASSERT_EQ(::rename(hive.c_str(), target.c_str()), 0);
    ASSERT_EQ(::symlink("shared/settings.reg", hive.c_str()), 0);
    const std::vector<std::string> configBefore = Names(ConfigDir());
    ASSERT_TRUE(StartStation());
    ASSERT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];

    SheetScript ok([](setup::CSetupSheet& sheet) {
        auto* bath = qobject_cast<QLineEdit*>(
            sheet.Page(setup::SetupSheetModel::kTabBath)->GetDlgItem(setup::CPageFiveModel::kTemperature));
        ASSERT_NE(bath, nullptr);
        bath->setText("-13");
        sheet.accept();
    });
    App().m_pMainFrame->UpdateCommandUI();
    QAction* setupCommand = App().m_pMainFrame->FindAction(ID_SETUP_INSTRUMENT);
    ASSERT_NE(setupCommand, nullptr);
    setupCommand->trigger();
    EXPECT_EQ(ok.Shown(), 1);
    // The new set-point has no temperature calibration: the advice, no failure.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{fw::LoadString(431)});

    // The link is still the link, and the file it leads to holds the new
    // bath temperature for any other reader of it.
    EXPECT_EQ(LinkText(hive), "shared/settings.reg");
    platform::Hive other(target);
    platform::RegValue v;
    ASSERT_EQ(other.QueryValue(theRegistry.KeyPath(""), "Test Bath", v), 0u);
    ASSERT_EQ(v.data.size(), 8u);
    double bath = 0;
    std::memcpy(&bath, v.data.data(), 8);
    EXPECT_EQ(bath, -13.0);
    // What that reader saves there in turn, the station sees through the link.
    const std::string op = "Changed elsewhere";
    ASSERT_EQ(other.SetValue(theRegistry.KeyPath("Test"), "Operator", {platform::kRegSz, op}), 0u);
    std::string seen;
    ASSERT_EQ(theRegistry.GetTestOperator(seen), 0u);
    EXPECT_EQ(seen, op);
    ASSERT_EQ(theRegistry.GetTestBath(bath), 0u);
    EXPECT_EQ(bath, -13.0);

    // No copy and no temporary file beside the link; beside the target only
    // the lock the save took there.
    std::vector<std::string> configNow = Names(ConfigDir());
    EXPECT_EQ(configNow, configBefore);
    EXPECT_EQ(Names(shared), (std::vector<std::string>{"settings.reg", "settings.reg.lock"}));
}

// A batch export writes over the export files beside the tests; one of them
// is a link to the laboratory's collection of exports.
TEST_F(SavedThroughLinkTest, AnExportOverALinkedFileWritesTheFileItLeadsTo) {
    ASSERT_NO_FATAL_FAILURE(StartReadyStation());
    const std::string folder = platform::JoinPath(DataDir(), "tests");
    const std::string collection = platform::JoinPath(ConfigDir(), "collection");
    ASSERT_EQ(platform::EnsureDirectory(folder), 0u);
    ASSERT_EQ(platform::EnsureDirectory(collection), 0u);
    const std::string test = platform::JoinPath(folder, "T1.ryx");
    ASSERT_TRUE(gentest::WriteTest(test, {}));
    const std::string target = platform::JoinPath(collection, "T1.csv");
    ASSERT_EQ(platform::WriteFileAtomic(target, "an older export"), 0u);
    const std::string csv = platform::JoinPath(folder, "T1.csv");
    ASSERT_EQ(::symlink(target.c_str(), csv.c_str()), 0);

    fw::ScriptedOpenDialogs dialogs;
    fw::ServiceScope scope(dialogs);
    dialogs.Script({fw::ScriptedOpenDialogs::Ok({test}, 1, 0)});
    Command(ID_BATCH_EXPORT_DATA);
    ASSERT_TRUE(Until([] { return App().m_exportQueue.empty(); }));
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
    EXPECT_EQ(App().ExportJob().Written(), std::vector<std::string>{csv});
    EXPECT_EQ(LinkText(csv), target);
    EXPECT_EQ(Read(target).rfind("Project,PG 64-22\r\n", 0), 0u) << Read(target).substr(0, 40);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"T1.csv", "T1.ryx"}));
    EXPECT_EQ(Names(collection), std::vector<std::string>{"T1.csv"});
}

}  // namespace
}  // namespace e2e
