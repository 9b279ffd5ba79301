// The station's own help pages, as its help window shows them: every topic
// the station's windows open is a page of the help; every link on every page
// leads to a page that exists and, for a link to a section, to a section of
// that page; each topic's page begins with the list of its sections, and a
// click on each entry of that list brings its section into view; the page of
// keyboard commands names every key and letter of every menu. Screenshots of
// the pages go with the test artefacts.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/CSplashWnd.h"
#include "app/Help.h"
#include "app/Menus.h"
#include "calibration/CTempOffset.h"
#include "calibration/WizardEngine.h"
#include "e2e/support/Station.h"
#include "framework/core/CommandIds.h"
#include "framework/ui/Help.h"
#include "platform/Paths.h"
#include "res/MenuIds.h"
#include "res/Resource.h"
#include "setup/SetupPages.h"
#include "testing/CQXRYXDataFrm.h"
#include "testing/RYXTestSetup.h"

namespace e2e {
namespace {

void Save(const QImage& image, const std::string& name) {
    QDir().mkpath(RYX_E2E_ARTEFACTS);
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QString(RYX_E2E_ARTEFACTS) + "/" + QString::fromStdString(name)));
}

// A link of a page: its address and where its text lies in the document.
struct Link {
    QString href;
    int position = 0;
    int length = 0;
};

// A heading of a page (level 2 or 3) and the anchor it carries.
struct Heading {
    QString text;
    QString anchor;
    int position = 0;
};

// What a page holds, read from the document the help window made of it.
struct Page {
    std::vector<Link> links;
    std::set<QString> anchors;
    std::vector<Heading> headings;
    std::vector<QString> pictures;
    // The links of the first list, which must come before the first heading.
    std::vector<Link> topList;
    bool topListBeforeHeadings = false;
};

Page Read(const QTextDocument& doc) {
    Page page;
    int firstHeading = -1;
    bool listFirst = false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        const bool beforeHeadings = firstHeading < 0;
        if (b.textList() && beforeHeadings) listFirst = true;
        Heading heading;
        heading.text = b.text();
        heading.position = b.position();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            const QTextCharFormat cf = f.charFormat();
            for (const QString& name : cf.anchorNames()) {
                page.anchors.insert(name);
                if (heading.anchor.isEmpty()) heading.anchor = name;
            }
            if (cf.isImageFormat()) page.pictures.push_back(cf.toImageFormat().name());
            if (!cf.isAnchor() || cf.anchorHref().isEmpty()) continue;
            // One link may run over several fragments: they make one.
            const auto add = [&](std::vector<Link>& to) {
                if (!to.empty() && to.back().href == cf.anchorHref() &&
                    to.back().position + to.back().length == f.position())
                    to.back().length += f.length();
                else
                    to.push_back({cf.anchorHref(), f.position(), f.length()});
            };
            add(page.links);
            // The list at the top: its entries and the lists nested in them.
            if (b.textList() && beforeHeadings) add(page.topList);
        }
        if (level == 2 || level == 3) {
            if (firstHeading < 0) firstHeading = b.position();
            page.headings.push_back(heading);
        }
    }
    page.topListBeforeHeadings = listFirst;
    return page;
}

// The texts of the rows of every table of a document, cell by cell.
std::vector<std::vector<std::string>> TableRows(const QTextDocument& doc) {
    std::vector<std::vector<std::string>> rows;
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table) continue;
        for (int r = 0; r < table->rows(); ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                row.push_back(cursor.selectedText().simplified().toStdString());
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// A menu text without its "&" marks and its accelerator, and the parts.
void SplitItem(const std::string& text, std::string& label, std::string& key, std::string& letter) {
    const size_t tab = text.find('\t');
    const std::string shown = text.substr(0, tab);
    key = tab == std::string::npos ? std::string() : text.substr(tab + 1);
    label.clear();
    letter.clear();
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '&' && i + 1 < shown.size()) {
            letter =
                std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(shown[i + 1]))));
            continue;
        }
        label += shown[i];
    }
}

// The four topics the station's windows open, by the names the windows use.
const char* const kTopics[] = {kHelpTesting, kHelpTestMenu, kHelpSetup, kHelpKeyboard};

class HelpContentTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        // The pages of the tree, as a station run from the build tree shows them.
        unsetenv("RYX_HELP_DIR");
        ASSERT_NO_FATAL_FAILURE(StartReadyStation());
        CSplashWnd::HideSplashScreen();
    }
    void TearDown() override {
        fw::CloseHelpWindow();
        StationTest::TearDown();
    }
    // Opens the topic as the station's windows do; the browser showing it.
    QTextBrowser* Show(const std::string& topic) {
        if (!fw::ShowHelpTopic(topic)) return nullptr;
        fw::HelpWindow* window = fw::CurrentHelpWindow();
        if (!window) return nullptr;
        QTextBrowser* browser = fw::HelpBrowser(window);
        App().processEvents();
        return browser;
    }
    static std::string PathOf(const QUrl& url) { return url.toLocalFile().toStdString(); }
    static QWidget* WindowOf(QTextBrowser* b) { return b->window(); }

    // Clicks the link's text with the mouse, as the operator does.
    void Click(QTextBrowser* browser, const Link& link) {
        QTextCursor c(browser->document());
        c.setPosition(link.position + link.length / 2);
        browser->setTextCursor(c);
        browser->ensureCursorVisible();
        App().processEvents();
        const QRect r = browser->cursorRect(c);
        const QPoint at(r.left() + 2, r.center().y());
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        App().processEvents();
    }
    // Whether the text at position lies in the browser's view.
    static bool InView(QTextBrowser* browser, int position) {
        QTextCursor c(browser->document());
        c.setPosition(position);
        const QRect r = browser->cursorRect(c);
        return r.top() >= 0 && r.bottom() <= browser->viewport()->height();
    }
};

TEST_F(HelpContentTest, EveryTopicTheWindowsOpenIsAPageOfTheHelp) {
    // Each window names its topic itself: the main frame and the About box,
    // the file dialogs, the test and report windows, the test setup, the
    // setup pages, the calibration wizards and the temperature calibration.
    const std::vector<std::string> topics = {
        kHelpTesting,
        kHelpTestMenu,
        kHelpSetup,
        kHelpKeyboard,
        setup::kHelpSetup,
        RYXTestSetup::kHelpTopic,
        CQXRYXDataFrm::kHelpTopic,
        WizardEngine::HelpTopic(),
        TempOffsetCalibration::HelpTopic(),
    };
    const std::string folder = fw::HelpFolder();
    for (const std::string& topic : topics) {
        SCOPED_TRACE(topic);
        const std::string path = fw::HelpTopicPath(topic);
        EXPECT_EQ(path.rfind(folder, 0), 0u) << path << " lies outside " << folder;
        EXPECT_TRUE(platform::FileExists(path)) << path;
        boxes.Clear();
        QTextBrowser* browser = Show(topic);
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Texts()[0] : "");
        EXPECT_EQ(PathOf(browser->source()), path);
        // Named by its own title, which begins with the program's name.
        EXPECT_EQ(WindowOf(browser)->windowTitle().left(6), QStringLiteral("RYXw: "));
    }
}

TEST_F(HelpContentTest, EveryLinkLeadsToAPageAndSectionThatExist) {
    QTextBrowser* browser = Show(kHelpTesting);
    ASSERT_NE(browser, nullptr);
    const std::string folder = fw::HelpFolder();
    // Every page of the help folder, read as the help window reads it.
    std::vector<std::string> pages;
    for (const auto& entry : std::filesystem::directory_iterator(platform::JoinPath(folder, "RYXW")))
        if (entry.is_regular_file() && platform::EqualsNoCase(entry.path().extension().string(), ".htm"))
            pages.push_back(entry.path().string());
    std::sort(pages.begin(), pages.end());
    ASSERT_GE(pages.size(), 4u);
    std::map<std::string, Page> read;
    for (const std::string& path : pages) {
        browser->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
        App().processEvents();
        ASSERT_EQ(PathOf(browser->source()), path);
        read[path] = Read(*browser->document());
    }
    size_t links = 0;
    for (const auto& [path, page] : read) {
        SCOPED_TRACE(path);
        const QUrl base = QUrl::fromLocalFile(QString::fromStdString(path));
        for (const Link& link : page.links) {
            SCOPED_TRACE(link.href.toStdString());
            ++links;
            const QUrl to = base.resolved(QUrl(link.href));
            // Pages of the help only: the help window opens nothing else.
            ASSERT_TRUE(to.isLocalFile()) << "a link out of the help";
            const std::string target = PathOf(to);
            ASSERT_TRUE(read.count(target)) << target << " is no page of the help";
            if (to.hasFragment()) {
                EXPECT_TRUE(read.at(target).anchors.count(to.fragment()))
                    << "no section \"" << to.fragment().toStdString() << "\" on " << target;
            }
        }
        for (const QString& picture : page.pictures) {
            const std::string file = PathOf(base.resolved(QUrl(picture)));
            EXPECT_TRUE(platform::FileExists(file)) << "picture " << file;
            EXPECT_EQ(file.rfind(folder, 0), 0u) << "picture " << file << " lies outside the help";
        }
        // No two sections of a page share a name.
        std::set<QString> seen;
        for (const Heading& h : page.headings) {
            if (!h.anchor.isEmpty()) {
                EXPECT_TRUE(seen.insert(h.anchor).second) << h.anchor.toStdString();
            }
        }
    }
    EXPECT_GT(links, 0u);
}

TEST_F(HelpContentTest, EachTopicPageBeginsWithItsSectionsAndEachEntryLeadsToIt) {
    // Besides its own sections, a topic's list leads to the sections of
    // other pages that the windows opening it concern: the temperature
    // calibration's F1 opens the keyboard page.
    const std::map<std::string, std::vector<std::string>> elsewhere = {
        {kHelpKeyboard, {"Testing_a_sample.htm#temperature-calibration"}},
    };
    for (const char* topic : kTopics) {
        SCOPED_TRACE(topic);
        QTextBrowser* browser = Show(topic);
        ASSERT_NE(browser, nullptr);
        QWidget* window = WindowOf(browser);
        window->resize(640, 480);
        App().processEvents();
        const std::string path = fw::HelpTopicPath(topic);
        const Page page = Read(*browser->document());
        Save(window->grab().toImage(), "help-" + platform::BaseName(path) + ".png");

        ASSERT_TRUE(page.topListBeforeHeadings) << "no list of sections before the first section";
        ASSERT_GE(page.headings.size(), 3u) << "a page of sections";
        std::set<QString> listed;
        for (const Link& l : page.topList) listed.insert(l.href);
        for (const Heading& h : page.headings) {
            SCOPED_TRACE(h.text.toStdString());
            ASSERT_FALSE(h.anchor.isEmpty()) << "a section without a name to link to";
            EXPECT_TRUE(listed.count("#" + h.anchor)) << "not in the list at the top";
        }
        if (elsewhere.count(topic)) {
            for (const std::string& href : elsewhere.at(topic)) {
                EXPECT_TRUE(listed.count(QString::fromStdString(href)))
                    << href << " not in the list at the top";
            }
        }

        // Each entry, clicked, shows its section: the page it names, with the
        // section's heading in view.
        const QUrl base = QUrl::fromLocalFile(QString::fromStdString(path));
        for (const Link& entry : page.topList) {
            SCOPED_TRACE(entry.href.toStdString());
            Click(browser, entry);
            const QUrl to = base.resolved(QUrl(entry.href));
            EXPECT_EQ(PathOf(browser->source()), PathOf(to));
            if (to.hasFragment()) {
                const Page shown = Read(*browser->document());
                const auto h = std::find_if(shown.headings.begin(), shown.headings.end(),
                                            [&](const Heading& x) { return x.anchor == to.fragment(); });
                ASSERT_NE(h, shown.headings.end());
                EXPECT_TRUE(InView(browser, h->position)) << "the section is not in view";
                if (entry.href == page.topList.back().href || h == shown.headings.begin() + 1)
                    Save(window->grab().toImage(),
                         "help-" + platform::BaseName(path) + "-" + to.fragment().toStdString() + ".png");
            }
            // Back to the topic's page for the next entry.
            if (PathOf(browser->source()) != path) {
                browser->backward();
                App().processEvents();
                ASSERT_EQ(PathOf(browser->source()), path);
            }
        }
    }
}

TEST_F(HelpContentTest, TheKeyboardPageNamesEveryKeyAndLetterOfTheMenus) {
    QTextBrowser* browser = Show(kHelpKeyboard);
    ASSERT_NE(browser, nullptr);
    const auto rows = TableRows(*browser->document());
    const std::string text = browser->document()->toPlainText().toStdString();
    // The menu bars of the main window and of the test, report and Delta Tc
    // windows (those of the DOS versions' files are the same).
    size_t items = 0;
    for (UINT id : {IDR_MAINFRAME, IDR_TEST_DATA, IDR_TEST_REPORT, IDR_DELTA_TC}) {
        for (const fw::MenuItem& popup : StationMenu(id)) {
            std::string menu, none, letter;
            SplitItem(popup.text, menu, none, letter);
            SCOPED_TRACE(menu);
            EXPECT_NE(text.find("Alt+" + letter), std::string::npos) << "the menu's Alt key";
            for (const fw::MenuItem& item : popup.items) {
                if (item.id == 0 || item.id == ID_FILE_MRU_FILE1) continue;  // separators, the recent files
                std::string label, key, mnemonic;
                SplitItem(item.text, label, key, mnemonic);
                SCOPED_TRACE(label);
                ++items;
                // The row: the menu, the command (a note may follow), its
                // key and its letter in the open menu.
                const auto row =
                    std::find_if(rows.begin(), rows.end(), [&](const std::vector<std::string>& r) {
                        return r.size() == 4 && r[0] == menu && r[1].rfind(label, 0) == 0;
                    });
                ASSERT_NE(row, rows.end()) << "no row for the command";
                EXPECT_EQ((*row)[2], key);
                EXPECT_EQ((*row)[3], mnemonic);
            }
        }
    }
    EXPECT_GT(items, 20u);
}

}  // namespace
}  // namespace e2e
