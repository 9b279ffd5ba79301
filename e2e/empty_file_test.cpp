// An empty file is no test: every road of the station that opens or reads a
// test file refuses it with a box that names the file and says it is empty,
// and no window opens. Each road is driven as the station drives it: the
// application's own open (the command line), a second start handing the file
// over, File > Open through the menu and the real dialog (and its preview),
// the recent-file command, Delta Tc and the batch export through their
// commands, and the DOS-version pair.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <memory>

#include "app/BatchExportJob.h"
#include "app/CQXRYXMainFrame.h"
#include "app/FileDialogsWithPreview.h"
#include "app/tests/support/GeneratedTests.h"
#include "e2e/support/Station.h"
#include "framework/core/Strings.h"
#include "framework/ui/ListCtrl.h"
#include "framework/ui/OpenFileDialog.h"
#include "e2e/support/DialogDriving.h"
#include "framework/ui/QtMessageBox.h"
#include "framework/ui/RecentFileList.h"
#include "platform/Paths.h"

namespace e2e {
namespace {

class EmptyFileTest : public FolderStationTest {
protected:
    EmptyFileTest() : FolderStationTest("empty") {}
    void SetUp() override {
        FolderStationTest::SetUp();
        if (HasFatalFailure()) return;
        empty = platform::JoinPath(folder, "e.ryx");
        ASSERT_EQ(platform::WriteFileAtomic(empty, ""), 0u);
    }
    // No document of any template is open, so no window either.
    void ExpectNothingOpen() {
        for (const fw::DocTemplate* t : App().Templates())
            EXPECT_TRUE(t->GetDocuments().empty()) << "template " << t->GetResourceId();
        EXPECT_EQ(App().m_pMainFrame->GetActiveFrame(), nullptr);
    }
    std::string Refusal(const std::string& path) {
        return "Failed to open document.\n\n" + path + " is empty: it holds no test.";
    }
    std::string empty;
};

TEST_F(EmptyFileTest, RefusedInEveryRoadThatOpensATestWithABoxNamingIt) {
    const std::string refusal = Refusal(empty);

    // The command line (and a file dropped on the window): the
    // application's own open.
    {
        SCOPED_TRACE("command line");
        EXPECT_EQ(App().OpenShellFile(empty), nullptr);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{refusal});
        ExpectNothingOpen();
        // The box as the station shows it.
        std::unique_ptr<QMessageBox> box(fw::QtMessageBox::Build(refusal, MB_OK | MB_ICONEXCLAMATION, ""));
        box->show();
        Shoot(box.get(), "open-refused-empty.png");
        boxes.Clear();
    }

    // A second start with the file hands it over to this station and ends.
    {
        SCOPED_TRACE("hand-over");
        QProcess second;
        second.setProgram(RYXW_PROGRAM);
        second.setArguments({QString::fromStdString("-reg:" + ProgramKey()), QString::fromStdString(empty)});
        second.start();
        ASSERT_TRUE(Until(
            [&] {
                return second.state() == QProcess::NotRunning &&
                       (boxes.Count() > 0 || !App().m_pReportTemplate->GetDocuments().empty());
            },
            30000));
        // The hand-over was taken; the refusal is the running station's.
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{refusal});
        ExpectNothingOpen();
        boxes.Clear();
    }

    // File > Open from the menu, the name typed into the real dialog.
    {
        SCOPED_TRACE("File > Open");
        bool acted = false;
        fw::QtOpenDialogs::SetShownHook([&](QWidget* w) {
            WhenListed(w, folder, [&, w] {
                acted = true;
                Type(w, QStringLiteral("e.ryx"));
                static_cast<QDialog*>(w)->accept();
            });
        });
        App().m_pMainFrame->UpdateCommandUI();
        QAction* open = App().m_pMainFrame->FindAction(ID_FILE_OPEN);
        ASSERT_NE(open, nullptr);
        open->trigger();
        fw::QtOpenDialogs::SetShownHook(nullptr);
        EXPECT_TRUE(acted);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{refusal});
        ExpectNothingOpen();
        boxes.Clear();
    }

    // The recent-file command: the file keeps its place, as after any
    // other failed open.
    {
        SCOPED_TRACE("recent file");
        App().AddToRecentFileList(empty);
        App().m_pMainFrame->UpdateCommandUI();
        ASSERT_TRUE(Until([] { return App().m_pMainFrame->FindAction(ID_FILE_MRU_FILE1) != nullptr; }));
        QAction* recent = App().m_pMainFrame->FindAction(ID_FILE_MRU_FILE1);
        ASSERT_TRUE(recent->isEnabled());
        recent->trigger();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{refusal});
        ExpectNothingOpen();
        EXPECT_EQ(App().GetRecentFileList()->Entries(), std::vector<std::string>{empty});
        boxes.Clear();
    }

    // Delta Tc, the empty file first or second: which file, and why.
    fw::ScriptedOpenDialogs dialogs;
    fw::ServiceScope scope(dialogs);
    const std::string warm = Test("b12.ryx", {-12.0f, 200.0, 0.35});
    for (const auto& pair : {std::vector<std::string>{empty, warm}, std::vector<std::string>{warm, empty}}) {
        SCOPED_TRACE("Delta Tc");
        dialogs.Script({fw::ScriptedOpenDialogs::Ok(pair)});
        Command(ID_CALCULATE_DELTA_TC);
        ASSERT_TRUE(Until([&] { return App().m_deltaTcFiles.empty() && boxes.Count() > 0; }));
        EXPECT_EQ(boxes.Texts(),
                  std::vector<std::string>{fw::LoadString(659) + "\n\t" + empty + "\n\n" + refusal});
        ExpectNothingOpen();
        boxes.Clear();
    }
    // Two empty files: the first read is named.
    const std::string empty2 = platform::JoinPath(folder, "e2.ryx");
    ASSERT_EQ(platform::WriteFileAtomic(empty2, ""), 0u);
    dialogs.Script({fw::ScriptedOpenDialogs::Ok({empty, empty2})});
    Command(ID_CALCULATE_DELTA_TC);
    ASSERT_TRUE(Until([&] { return App().m_deltaTcFiles.empty() && boxes.Count() > 0; }));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0].rfind(fw::LoadString(659) + "\n\t" + platform::JoinPath(folder, "e"), 0), 0u)
        << boxes.Texts()[0];
    EXPECT_NE(boxes.Texts()[0].find(" is empty: it holds no test."), std::string::npos);
    ExpectNothingOpen();
    boxes.Clear();

    // Batch export, each format: the empty file counts as failed and is
    // named in the box at the end; the good one is exported.
    const std::string good = Test("good.ryx");
    struct Batch {
        UINT command;
        int type;
        const char* output;
    };
    for (const Batch& b :
         {Batch{ID_BATCH_EXPORT_DATA, 0, "good.csv"}, Batch{ID_BATCH_EXPORT_DATA, 1, "good.dat"},
          Batch{ID_BATCH_EXPORT_RESULTS, 0, "goodLIMS.csv"}}) {
        SCOPED_TRACE(b.output);
        dialogs.Script({fw::ScriptedOpenDialogs::Ok({good, empty}, 1, b.type)});
        Command(b.command);
        ASSERT_TRUE(Until([&] { return App().m_exportQueue.empty() && boxes.Count() > 0; }));
        EXPECT_EQ(boxes.Texts(),
                  std::vector<std::string>{"The following files were not exported :\n\t" + empty});
        EXPECT_EQ(App().ExportJob().Failures(), std::vector<std::string>{empty});
        EXPECT_FALSE(Read(platform::JoinPath(folder, b.output)).empty());
        ExpectNothingOpen();
        boxes.Clear();
    }
}

// The preview lists no empty file (it read as a test of 1 Jan 1970): it is
// told as a file that cannot be previewed, as any other that is no test,
// and the list shows the tests beside it.
TEST_F(EmptyFileTest, ThePreviewLeavesItOutAndSaysSo) {
    Test("a.ryx", {-12.0f, 200.0, 0.35, "Project A", "Op A", "Beam A"});
    std::vector<std::string> rows;
    bool listed = false;
    fw::QtOpenDialogs::SetShownHook([&](QWidget* w) {
        WhenListed(w, folder, [&, w] {
            QTimer::singleShot(0, [&] {
                auto* preview = qobject_cast<FilePreview*>(QApplication::activeModalWidget());
                ASSERT_NE(preview, nullptr);
                listed = true;
                for (int r = 0; r < preview->List()->GetItemCount(); ++r)
                    rows.push_back(preview->List()->GetItemText(r, 0) + "|" +
                                   preview->List()->GetItemText(r, 1));
                Shoot(preview, "file-preview-beside-an-empty-file.png");
                preview->reject();
                QTimer::singleShot(0, w, [w] { static_cast<QDialog*>(w)->reject(); });
            });
            Type(w, QStringLiteral("\"e.ryx\" \"a.ryx\""));
            w->findChild<QPushButton*>("preview")->click();
        });
    });
    Command(ID_FILE_OPEN);
    EXPECT_TRUE(listed);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rfind("a.ryx|", 0), 0u) << rows[0];
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{fw::LoadString(415)});
    ExpectNothingOpen();
    boxes.Clear();

    // The empty file alone: the same message, and no list at all.
    listed = false;
    fw::QtOpenDialogs::SetShownHook([&](QWidget* w) {
        WhenListed(w, folder, [&, w] {
            // Runs in the list's loop if one comes up, else after the dialog.
            QTimer::singleShot(0, [&] {
                if (auto* preview = qobject_cast<FilePreview*>(QApplication::activeModalWidget())) {
                    listed = true;
                    preview->reject();
                }
            });
            Type(w, QStringLiteral("e.ryx"));
            w->findChild<QPushButton*>("preview")->click();
            static_cast<QDialog*>(w)->reject();
        });
    });
    Command(ID_FILE_OPEN);
    EXPECT_FALSE(listed);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{fw::LoadString(415)});
    ExpectNothingOpen();
}

// A DOS-version pair whose header or data file is empty: 409 naming that
// file, and that it is empty.
TEST_F(EmptyFileTest, AnEmptyFileOfADosVersionPairIsToldAsEmpty) {
    const std::string dat = platform::JoinPath(folder, "D1.DAT");
    const std::string bdt = platform::JoinPath(folder, "D1.BDT");
    struct Case {
        const char* name;
        std::string datBytes, bdtBytes;
        std::string box;
    };
    const std::string header = "V 4.2" + std::string(425, ' ');
    const Case cases[] = {
        {"empty header", "", std::string(6000, '\0'),
         "D1.DAT is not of the correct format.\n\n" + dat + " is empty: it holds no test."},
        {"empty data", header, "",
         "D1.BDT is not of the correct format.\n\n" + bdt + " is empty: it holds no test."},
        {"both empty", "", "",
         "D1.DAT is not of the correct format.\n\n" + dat + " is empty: it holds no test."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(platform::WriteFileAtomic(dat, c.datBytes), 0u);
        ASSERT_EQ(platform::WriteFileAtomic(bdt, c.bdtBytes), 0u);
        EXPECT_EQ(App().OpenShellFile(bdt), nullptr);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box});
        ExpectNothingOpen();
        boxes.Clear();
    }
}

}  // namespace
}  // namespace e2e
