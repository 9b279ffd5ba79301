#pragma once
// What the end-to-end cases do with the station's real windows and dialogs:
// a file's bytes, a screenshot kept with the tests' artefacts, and the real
// file dialog driven in its own loop.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/tests/support/GeneratedTests.h"
#include "e2e/support/Station.h"
#include "framework/ui/OpenFileDialog.h"
#include "platform/Paths.h"

namespace e2e {

// The file's bytes; empty when it cannot be read.
inline std::string Read(const std::string& path) {
    std::string s;
    platform::ReadWholeFile(path, s);
    return s;
}

// The widget as shown, kept as a test artefact.
inline void Shoot(QWidget* w, const std::string& name) {
    QDir().mkpath(RYX_E2E_ARTEFACTS);
    const QImage shot = w->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString(RYX_E2E_ARTEFACTS) + "/" + QString::fromStdString(name)));
}

// Runs act in the real file dialog's own loop once it lists folder (Qt reads
// folders on a thread of its own).
inline void WhenListed(QWidget* w, const std::string& folder, std::function<void()> act) {
    auto* q = static_cast<QFileDialog*>(w);
    auto* model = q->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QString dir = QString::fromStdString(folder);
    auto done = std::make_shared<bool>(false);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, q, [=](const QString& loaded) {
        if (*done || loaded != dir) return;
        *done = true;
        QTimer::singleShot(0, q, act);
    });
    q->setDirectory(dir);
}

// Names typed into the file dialog's name field, as the user types them.
inline void Type(QWidget* w, const QString& names) {
    auto* edit = w->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(names);
}

// A ready station whose cases write their tests into a folder of its data
// directory, and drive its file dialogs.
class FolderStationTest : public StationTest {
protected:
    explicit FolderStationTest(std::string name) : m_name(std::move(name)) {}
    void SetUp() override {
        StationTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartReadyStation());
        folder = platform::JoinPath(DataDir(), m_name);
        ASSERT_EQ(platform::EnsureDirectory(folder), 0u);
    }
    void TearDown() override {
        fw::QtOpenDialogs::SetShownHook(nullptr);
        StationTest::TearDown();
    }
    // A generated test written into the folder; its path.
    std::string Test(const std::string& name, const gentest::Creep& c = {}) {
        const std::string p = platform::JoinPath(folder, name);
        EXPECT_TRUE(gentest::WriteTest(p, c));
        return p;
    }
    std::string folder;

private:
    std::string m_name;
};

}  // namespace e2e
