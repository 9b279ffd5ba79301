// The file dialogs as the operator meets them: Export Data through the real
// save dialog (a name typed without its extension and Enter; the question
// about the file that will be written; a path that cannot be written), and
// a named pipe typed into the open dialogs of Open, Delta Tc and batch
// export. Each command is posted as the menu posts it and the dialogs run
// their own loops.
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/CQXRYXMainFrame.h"
#include "app/TestStation.h"
#include "app/tests/support/GeneratedTests.h"
#include "data/CQXRYXTestDoc.h"
#include "e2e/support/Station.h"
#include "framework/core/Strings.h"
#include "framework/ui/OpenFileDialog.h"
#include "framework/ui/QtMessageBox.h"
#include "e2e/support/DialogDriving.h"
#include "platform/Paths.h"

namespace e2e {
namespace {

std::string Read(const std::string& path) {
    std::string s;
    return platform::ReadWholeFile(path, s) == 0 ? s : "(unread)";
}

// Runs act in the dialog's loop, the dialog in folder (a name typed is
// taken in the dialog's folder; the listing is not waited for: a dialog
// that opens in the folder of the one before lists it from its cache).
void InFolder(QFileDialog* q, const std::string& folder, std::function<void()> act) {
    q->setDirectory(QString::fromStdString(folder));
    QTimer::singleShot(0, q, act);
}

// The name typed into the dialog's file name field, and Enter: the line
// edit leaves Enter to the dialog, which presses its default button (Save,
// Open). Under the offscreen platform a synthetic key does not reach the
// dialog, so the default button is pressed as Enter presses it, once the
// dialog has enabled it (an open dialog does once it has read the folder).
void TypeAndEnter(QFileDialog* q, const QString& name) {
    auto* edit = q->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = q->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(buttons, nullptr);
    edit->setFocus();
    edit->setText(name);
    QAbstractButton* enter = nullptr;
    for (QAbstractButton* b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) enter = b;
    ASSERT_NE(enter, nullptr);
    QElapsedTimer waited;
    waited.start();
    while (!enter->isEnabled() && waited.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        edit->setText(name);  // the dialog looks again
    }
    if (!enter->isEnabled()) {
        ADD_FAILURE() << "the dialog did not take " << name.toStdString();
        q->reject();
        return;
    }
    enter->click();
}

class SaveRoadsTest : public FolderStationTest {
protected:
    SaveRoadsTest() : FolderStationTest("exports") {}
    void TearDown() override {
        platform::SetWriteFailureHook(nullptr);
        FolderStationTest::TearDown();
    }
    // A finished test in its report window, the window Export Data acts on.
    void OpenReport() {
        ASSERT_NE(App().OpenShellFile(Test("T1.ryx")), nullptr);
        boxes.Clear();
    }
    // Export Data as the menu posts it; drive runs in the save dialog's
    // loop once it lists the export folder.
    void ExportData(std::function<void(QFileDialog*)> drive) {
        bool driven = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* q = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!q || driven) return;
            driven = true;
            InFolder(q, folder, [q, drive] { drive(q); });
        });
        poll.start(5);
        Command(ID_EXPORT_DATA);
        EXPECT_TRUE(driven) << "the save dialog was shown";
    }
};

// The question comes through the station's real box, answered by a click.
struct Answerer {
    fw::QtMessageBox real;
    std::vector<std::string> asked;
    QTimer poll;
    std::vector<QMessageBox::StandardButton> answers;  // in order
    std::function<void(QMessageBox*)> onBox;
    Answerer() {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            asked.push_back(box->text().toStdString());
            if (onBox) onBox(box);
            const QMessageBox::StandardButton b =
                asked.size() <= answers.size() ? answers[asked.size() - 1] : QMessageBox::No;
            if (QAbstractButton* button = box->button(b))
                button->click();
            else
                box->reject();
        });
        poll.start(5);
    }
};

// A name typed without its extension names the file with it: the dialog
// asks about that file; No keeps it byte for byte and the dialog open, Yes
// replaces it. The same typed with its extension, and a file of the name
// as typed (no extension) that the export does not write and so does not ask about.
TEST_F(SaveRoadsTest, ExportDataAsksAboutTheFileItWritesAndNoKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(OpenReport());
    struct Case {
        const char* name;
        int entry;  // 1 CSV, 2 ASCII
        const char* typed;
        const char* existing;  // the file already there
        const char* written;   // the file the export writes
        bool asked;
    };
    const Case cases[] = {
        {"csv typed without extension", 1, "notes", "notes.csv", "notes.csv", true},
        {"ascii typed without extension", 2, "notes", "notes.dat", "notes.dat", true},
        {"csv typed with extension", 1, "notes.csv", "notes.csv", "notes.csv", true},
        {"ascii typed in upper case", 2, "NOTES.DAT", "NOTES.DAT", "NOTES.DAT", true},
        {"csv over a name without extension", 1, "plain", "plain", "plain.csv", false},
    };
    const std::string old = "old content, kept\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().filename() != "T1.ryx") std::filesystem::remove(e.path());
        const std::string existing = platform::JoinPath(folder, c.existing);
        const std::string written = platform::JoinPath(folder, c.written);
        std::ofstream(existing, std::ios::binary) << old;

        Answerer answerer;
        answerer.answers = {QMessageBox::No, QMessageBox::Yes};
        bool stayedAfterNo = false;
        std::string afterNo;
        answerer.onBox = [&](QMessageBox* box) {
            if (answerer.asked.size() == 1 && std::string(c.name) == "csv typed without extension")
                Shoot(box, "export-replace-question.png");
        };
        ExportData([&](QFileDialog* q) {
            q->selectNameFilter(q->nameFilters().at(c.entry - 1));
            TypeAndEnter(q, QString::fromUtf8(c.typed));
            if (!c.asked) {
                if (q->isVisible()) q->reject();  // held by a question about the name as typed
                return;
            }
            // No: the dialog stays, the file as it was.
            stayedAfterNo = q->isVisible();
            afterNo = Read(existing);
            if (std::string(c.name) == "csv typed without extension") Shoot(q, "export-after-no.png");
            // Enter again, and Yes.
            TypeAndEnter(q, QString::fromUtf8(c.typed));
        });
        const std::string question = std::string(c.written) + " already exists.\nDo you want to replace it?";
        if (c.asked) {
            EXPECT_EQ(answerer.asked, (std::vector<std::string>{question, question}));
            EXPECT_TRUE(stayedAfterNo);
            EXPECT_EQ(afterNo, old) << "No keeps the file byte for byte";
        } else {
            EXPECT_TRUE(answerer.asked.empty());
            EXPECT_EQ(Read(existing), old) << "the file of the typed name is not touched";
        }
        const std::string now = Read(written);
        if (c.entry == 1)
            EXPECT_EQ(now.rfind("Project,PG 64-22\r\n", 0), 0u) << "replaced by the export after Yes";
        else
            EXPECT_EQ(now.rfind("V 4.2B1", 0), 0u) << "replaced by the export after Yes";
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

// No on the only question ends nothing: Cancel then leaves every file as it was.
TEST_F(SaveRoadsTest, ExportDataNoThenCancelWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenReport());
    const std::string existing = platform::JoinPath(folder, "notes.csv");
    std::ofstream(existing, std::ios::binary) << "old";
    Answerer answerer;
    answerer.answers = {QMessageBox::No};
    ExportData([&](QFileDialog* q) {
        TypeAndEnter(q, QStringLiteral("notes"));
        EXPECT_TRUE(q->isVisible());
        q->reject();
    });
    EXPECT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(Read(existing), "old");
    EXPECT_EQ(boxes.Count(), 0u);
}

// A path that cannot be written: the box names the file and the cause, and
// nothing is put in the way of what was there.
TEST_F(SaveRoadsTest, ExportDataToAPathThatCannotBeWrittenNamesTheFileAndTheCause) {
    ASSERT_NO_FATAL_FAILURE(OpenReport());
    const std::string dir = folder;
    std::filesystem::create_directory(platform::JoinPath(dir, "out.csv"));
    std::filesystem::create_symlink("/dev/full", platform::JoinPath(dir, "full.csv"));
    const std::string fifo = platform::JoinPath(dir, "pipe.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    struct Case {
        const char* name;
        int entry;
        std::string typed;
        std::string text;
        int injected = 0;  // errno of a failing write
    };
    const std::string failed = "Could not save file\n\n";
    const Case cases[] = {
        {"proc", 1, "/proc/x",
         failed + "/proc/x.csv could not be written: its folder does not take new files."},
        {"folder in the way", 1, "out",
         failed + dir + "/out.csv is a folder, not a file, and is not written over."},
        {"link to a full device", 1, "full",
         failed + dir +
             "/full.csv is not a regular file (a named pipe, a device or a socket) and is not written over."},
        {"named pipe", 2, "pipe",
         failed + dir +
             "/pipe.dat is not a regular file (a named pipe, a device or a socket) and is not written over."},
        {"no folder", 2, dir + "/gone/T1",
         failed + dir + "/gone/T1.dat could not be written: its folder does not exist."},
        {"disk full", 1, "T9",
         failed + dir + "/T9.csv could not be written: there is no space left on the disk.", ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        const int injected = c.injected;
        if (injected) platform::SetWriteFailureHook([injected](const std::string&) { return injected; });
        ExportData([&](QFileDialog* q) {
            q->selectNameFilter(q->nameFilters().at(c.entry - 1));
            TypeAndEnter(q, QString::fromStdString(c.typed));
        });
        platform::SetWriteFailureHook(nullptr);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.text});
    }
    struct stat st {};
    ASSERT_EQ(::lstat(platform::JoinPath(dir, "full.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is left as it was";
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is left as it was";
    EXPECT_FALSE(platform::FileExists(platform::JoinPath(dir, "T9.csv")));

    // The box as the station shows it.
    std::unique_ptr<QMessageBox> box(fw::QtMessageBox::Build(cases[0].text, MB_OK | MB_ICONEXCLAMATION, ""));
    box->show();
    Shoot(box.get(), "export-refused-proc.png");
}

// A test that could not be saved asks for another name: a DOS-version name
// typed there (T1.DAT) is saved as the test file of its name (T1.RYX), and
// the question is about that file. No keeps the dialog; Yes gives its path.
TEST_F(SaveRoadsTest, ASaveUnderADosNameAsksAboutTheTestFileItWrites) {
    const std::string ryx = platform::JoinPath(folder, "T1.RYX");
    std::ofstream(ryx, std::ios::binary) << "an earlier test";
    CQXRYXTestStation station(App());
    Answerer answerer;
    answerer.answers = {QMessageBox::No, QMessageBox::Yes};
    bool stayedAfterNo = false;
    QTimer poll;
    bool driven = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* q = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!q || driven) return;
        driven = true;
        InFolder(q, folder, [&, q] {
            TypeAndEnter(q, QStringLiteral("T1.DAT"));
            stayedAfterNo = q->isVisible();
            TypeAndEnter(q, QStringLiteral("T1.DAT"));
        });
    });
    poll.start(5);
    std::string path = platform::JoinPath(folder, "T0.ryx");
    ASSERT_TRUE(station.AskSavePath(path));
    EXPECT_TRUE(driven);
    EXPECT_TRUE(stayedAfterNo);
    const std::string question = "T1.RYX already exists.\nDo you want to replace it?";
    EXPECT_EQ(answerer.asked, (std::vector<std::string>{question, question}));
    EXPECT_EQ(path, ryx);
    EXPECT_EQ(Read(ryx), "an earlier test");
}

// Print to a file with a name typed without its folder: Qt's print dialog
// asks about the file of that name in the current folder (the data
// directory) and used to print into one in the home folder, replacing it
// unasked. The file asked about is the file written; the other stays.
TEST_F(SaveRoadsTest, PrintToAFileWritesTheFileItAskedAbout) {
    ASSERT_NO_FATAL_FAILURE(OpenReport());
    const std::string home = platform::JoinPath(ConfigDir(), "home");
    ASSERT_EQ(platform::EnsureDirectory(home), 0u);
    const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    const std::string inFolder = platform::JoinPath(folder, "report.pdf");
    const std::string inHome = platform::JoinPath(home, "report.pdf");
    std::ofstream(inFolder, std::ios::binary) << "old in the folder";
    std::ofstream(inHome, std::ios::binary) << "old at home";

    Answerer answerer;  // Qt's own question, answered Yes
    answerer.answers = {QMessageBox::Yes};
    bool driven = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!d || driven) return;
        driven = true;
        auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("filename"));
        auto* buttons = d->findChild<QDialogButtonBox*>();
        if (!printers || !name || !buttons) {
            ADD_FAILURE() << "not the print dialog expected";
            d->reject();
            return;
        }
        printers->setCurrentIndex(printers->count() - 1);  // Print to File (PDF)
        name->setText(QStringLiteral("report.pdf"));
        Shoot(d, "print-to-file.png");
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    poll.start(5);
    Command(ID_FILE_PRINT);
    EXPECT_TRUE(driven);
    EXPECT_EQ(answerer.asked,
              std::vector<std::string>{"report.pdf already exists.\nDo you want to overwrite it?"});
    EXPECT_EQ(Read(inFolder).rfind("%PDF-", 0), 0u) << "the file asked about is printed to";
    EXPECT_TRUE(Read(inHome) == "old at home") << "the file of that name at home is left as it was";
    ASSERT_EQ(chdir(here), 0);
    setenv("HOME", savedHome.c_str(), 1);
}

// A named pipe typed into the open dialog by its path (its list hides
// pipes; the dialog takes a typed path that it has not listed) goes to the
// command, whose open refuses it and says which file and why, as the
// command line does. It used to end the dialog as if cancelled, and nothing
// happened. (The dialogs of several files, Delta Tc and batch export, keep
// their button off for such a name.)
TEST_F(SaveRoadsTest, ANamedPipeTypedIntoTheOpenDialogIsRefusedWithItsNameAndCause) {
    const std::string pipes = platform::JoinPath(folder, "pipes");
    ASSERT_EQ(platform::EnsureDirectory(pipes), 0u);
    const std::string fifo = platform::JoinPath(pipes, "x.ryx");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    Test("b12.ryx", {-12.0f, 200.0, 0.35});  // the dialog lists a test file
    bool shown = false;
    fw::QtOpenDialogs::SetShownHook([&](QWidget* w) {
        auto* q = static_cast<QFileDialog*>(w);
        InFolder(q, folder, [&, q] {
            shown = true;
            TypeAndEnter(q, QString::fromStdString(fifo));
            EXPECT_FALSE(q->isVisible());
            if (q->isVisible()) q->reject();
        });
    });
    Command(ID_FILE_OPEN);
    EXPECT_TRUE(shown);
    ASSERT_TRUE(Until([&] { return boxes.Count() > 0; }));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Failed to open document.\n\n" + fifo +
                                                      " is not a regular file (a named pipe, a device or a "
                                                      "socket) and is not read."});
    EXPECT_TRUE(App().m_pReportTemplate->GetDocuments().empty());
}

}  // namespace
}  // namespace e2e
