#include "framework/ui/Help.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QResource>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "framework/core/Exceptions.h"
#include "framework/core/MessageBox.h"
#include "framework/core/Strings.h"
#include "framework/ui/Application.h"
#include "framework/ui/Frames.h"
#include "platform/Paths.h"

#if !defined(RYX_HELP_INSTALL_DIR) || !defined(RYX_HELP_FROM_PROGRAM) || !defined(RYX_HELP_SOURCE_DIR) || \
    !defined(RYX_BUILD_TREE)
#error "the build gives the installed help folder, the source tree's and the build tree"
#endif

namespace fw {

namespace {

// What the box says of a page that was not read: a missing page as the help
// has always said it, any other with the cause, each with the page's path.
std::string RefusalText(const std::string& path, platform::ReadRefusal why) {
    if (why == platform::ReadRefusal::kNoSuchFile) return FormatString1(kIdsHelpMissing, path);
    if (UINT cause = ReadFailureCause(why)) return FormatString1(cause, path);
    return FormatString1(kIdsHelpUnreadable, path);
}

void SayRefused(const std::string& path, platform::ReadRefusal why) {
    ShowMessage(RefusalText(path, why), MB_OK | MB_ICONEXCLAMATION);
}

// A page or a picture of the help, whole, through the bounded reader of
// regular files: a pipe, a device, a folder or a file past the bound is
// refused at once, with why.
bool ReadHelpFile(const std::string& path, QByteArray& contents, platform::ReadRefusal& why) {
    std::string bytes;
    why = platform::ReadRefusal::kNone;
    if (platform::ReadWholeFile(path, bytes, kMaxHelpPageBytes, &why) != 0) {
        if (why == platform::ReadRefusal::kNone) why = platform::ReadRefusal::kOther;
        return false;
    }
    contents = QByteArray::fromStdString(bytes);
    return true;
}

// What a picture is made of, as decoded here: formats that hold their
// pixels and name no other file (a drawing format that may refer to pictures
// by name would have them read unbounded).
bool IsPictureFormat(const QByteArray& format) {
    static const char* const kFormats[] = {"png", "jpeg", "jpg", "gif", "bmp", "ico",
                                           "ppm", "pgm",  "pbm", "xbm", "xpm"};
    for (const char* f : kFormats)
        if (format == f) return true;
    return false;
}

// What stands in a page for a picture that was not read or is no picture:
// the mark the text browser itself shows for a picture it cannot find.
QPixmap MissingPicture() {
    static const QPixmap missing = [] {
        QPixmap mark(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        if (!mark.isNull()) return mark;
        QImage box(16, 16, QImage::Format_ARGB32);
        box.fill(Qt::transparent);
        QPainter painter(&box);
        painter.setPen(Qt::gray);
        painter.drawRect(1, 1, 13, 13);
        painter.end();
        return QPixmap::fromImage(box);
    }();
    return missing;
}

// The picture that bytes hold, decoded from memory; never a null one, which
// the document would take as leave to read the picture by its name itself.
QPixmap Picture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return MissingPicture();
    QImageReader reader(&buffer);
    QImage image;
    if (!IsPictureFormat(reader.format()) || !reader.read(&image) || image.isNull()) return MissingPicture();
    return QPixmap::fromImage(image);
}

// The bytes a data: address holds in itself ("data:[type][;base64],bytes").
bool DataUrlBytes(const QUrl& url, QByteArray& bytes) {
    QByteArray text =
        QByteArray::fromPercentEncoding(url.url(QUrl::FullyEncoded | QUrl::RemoveScheme).toLatin1());
    const qsizetype comma = text.indexOf(',');
    if (comma < 0) return false;
    bytes = text.mid(comma + 1);
    text.truncate(comma);
    if (text.trimmed().toLower().endsWith(";base64")) bytes = QByteArray::fromBase64(bytes);
    return true;
}

}  // namespace

// The help window's browser. QTextBrowser reads a page, and each picture or
// style sheet on it, with an unbounded read of its own that waits for good on
// a named pipe and takes a huge file whole, and the document reads a picture
// by its name (an absolute one, or a relative one in the current directory)
// when it gets none that it can show. Here every resource of a page, of any
// type and at any address, comes from loadResource and nothing else: a file
// through the bounded reader, the program's own resources and data: addresses
// from memory, anything else not at all; and a picture is always handed over
// decoded, the missing mark in place of one that was not read or is no
// picture. A page refused is said in a box and the browser stays on the page
// it shows; a picture or style sheet refused is left out without a box.
class HelpPageBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // Whether the last page asked for was shown (false after its box).
    bool Shown() const { return m_shown; }

    void backward() override {
        if (Fetch(historyUrl(-1))) QTextBrowser::backward();
        m_fetched.reset();
    }
    void forward() override {
        if (Fetch(historyUrl(1))) QTextBrowser::forward();
        m_fetched.reset();
    }

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override {
        // A link's address is the page's neighbour, not the current directory's.
        const QUrl url = name.isRelative() && !source().isEmpty() ? source().resolved(name) : name;
        m_shown = Fetch(url);
        if (m_shown) QTextBrowser::doSetSource(url, type);
        m_fetched.reset();
    }

    QVariant loadResource(int type, const QUrl& name) override {
        QByteArray contents;
        platform::ReadRefusal why = platform::ReadRefusal::kNone;
        std::string path;
        const bool read = Resource(name, contents, why, path);
        if (type == QTextDocument::ImageResource) return read ? Picture(contents) : MissingPicture();
        if (read) return contents;
        if (type == QTextDocument::StyleSheetResource) return QByteArray();
        // A page (one reloaded) says why in its place.
        return QString::fromStdString(RefusalText(path, why)).toHtmlEscaped();
    }

private:
    // The bytes of the resource at name: a file's (a name relative to the
    // page shown is its neighbour) through the bounded reader, or the one
    // read for the move under way; false, with why and the file's path (the
    // address of one that is no file), when there are none.
    bool Resource(const QUrl& name, QByteArray& contents, platform::ReadRefusal& why,
                  std::string& path) const {
        why = platform::ReadRefusal::kOther;
        path = name.toString().toStdString();
        const QUrl url = name.isRelative() ? source().resolved(name) : name;
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("data")) return DataUrlBytes(url, contents);
        if (scheme == QLatin1String("qrc")) {
            // The program's own resources, in its memory.
            const QResource resource(QLatin1Char(':') + url.path());
            if (!resource.isValid()) return false;
            contents = resource.uncompressedData();
            return true;
        }
        if (!url.isLocalFile()) return false;  // nothing else is read
        const QString file = url.toLocalFile();
        path = file.toStdString();
        if (m_fetched && m_fetched->first == file) {
            contents = m_fetched->second;
            return true;
        }
        return !file.isEmpty() && ReadHelpFile(path, contents, why);
    }

    // Reads the page url leads to, for the move under way to show, unless it
    // is the page shown (a move within it reads nothing); false, after the
    // box, when the page is refused.
    bool Fetch(const QUrl& url) {
        m_fetched.reset();
        if (!url.isLocalFile()) return true;
        const QString path = url.toLocalFile();
        if (source().isLocalFile() && source().toLocalFile() == path) return true;
        QByteArray contents;
        platform::ReadRefusal why = platform::ReadRefusal::kNone;
        if (!ReadHelpFile(path.toStdString(), contents, why)) {
            SayRefused(path.toStdString(), why);
            return false;
        }
        m_fetched.emplace(path, std::move(contents));
        return true;
    }

    std::optional<std::pair<QString, QByteArray>> m_fetched;  // the page read for the move under way
    bool m_shown = false;
};

class HelpWindow : public QWidget {
public:
    explicit HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("helpWindow"));
        resize(640, 480);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QToolBar(this);
        m_browser = new HelpPageBrowser(this);
        m_browser->setObjectName(QStringLiteral("helpBrowser"));
        m_browser->setOpenLinks(true);
        QAction* back = bar->addAction(QStringLiteral("Back"), m_browser, &QTextBrowser::backward);
        QAction* forward = bar->addAction(QStringLiteral("Forward"), m_browser, &QTextBrowser::forward);
        back->setEnabled(false);
        forward->setEnabled(false);
        connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
        connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
        // The page's own title names the window.
        connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
            const QString title = m_browser->documentTitle();
            setWindowTitle(title.isEmpty() ? QApplication::applicationName() : title);
        });
        layout->addWidget(bar);
        layout->addWidget(m_browser);
    }
    HelpPageBrowser* Browser() const { return m_browser; }

private:
    HelpPageBrowser* m_browser;
};

namespace {

QPointer<HelpWindow>& Current() {
    static QPointer<HelpWindow> window;
    return window;
}

// The window that asks for help: a modal dialog blocks every window but its
// own, so the help window belongs to it while one is open.
QWidget* HelpOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* active = QApplication::activeWindow();
    // Help asked for from the help window (its links) stays with its owner.
    if (active && active == Current()) return active->parentWidget();
    if (active) return active;
    if (const Application* app = Application::Instance()) return app->GetMainFrame();
    return nullptr;
}

bool OpenInHelpWindow(const std::string& path) {
    QWidget* owner = HelpOwner();
    HelpWindow* window = Current();
    if (window && window->parentWidget() != owner) {
        window->close();  // deleted on close
        window = nullptr;
    }
    const bool made = !window;
    if (made) {
        window = new HelpWindow(owner);
        Current() = window;
    }
    window->Browser()->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    if (!window->Browser()->Shown()) {
        // Refused (and said) after the check, as when it was replaced meanwhile.
        if (made) delete window;
        return false;
    }
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

HelpOpener& Opener() {
    static HelpOpener opener = OpenInHelpWindow;
    return opener;
}

bool Within(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    const std::filesystem::path f = std::filesystem::weakly_canonical(folder, ec);
    if (ec || f.empty()) return false;
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) continue;  // a trailing separator
        if (pi == p.end() || *pi != *fi) return false;
    }
    return true;
}

std::string ProgramPath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

}  // namespace

std::string HelpFolderFor(const std::string& programPath) {
    // A program built here and run from the build tree has no installed
    // help of its own: its pages are those of the tree it was built from.
    if (programPath.empty()) return RYX_HELP_INSTALL_DIR;
    if (Within(programPath, RYX_BUILD_TREE)) return RYX_HELP_SOURCE_DIR;
    // An installed program finds its pages where the same installation put
    // them, beside its own folder, whichever prefix the install was given.
    const std::filesystem::path folder =
        std::filesystem::path(programPath).parent_path() / RYX_HELP_FROM_PROGRAM;
    return folder.lexically_normal().string();
}

std::string HelpFolder() {
    // A relative folder would be looked for in the current directory.
    if (const char* d = std::getenv("RYX_HELP_DIR"); d && d[0] == '/') return d;
    return HelpFolderFor(ProgramPath());
}

std::string HelpTopicPath(const std::string& topic) {
    std::string page = topic;
    if (const auto sep = topic.find("::/"); sep != std::string::npos) page = topic.substr(sep + 3);
    while (!page.empty() && page.front() == '/') page.erase(page.begin());
    return platform::JoinPath(HelpFolder(), page);
}

bool ShowHelpTopic(const std::string& topic) {
    const std::string path = HelpTopicPath(topic);
    // Only a page that the help window will read is handed on; opening it
    // waits on nothing and reads nothing yet.
    int fd = -1;
    uint64_t size = 0;
    platform::ReadRefusal why = platform::ReadRefusal::kNone;
    if (platform::OpenRegularFile(path, kMaxHelpPageBytes, fd, size, &why) != 0) {
        SayRefused(path, why);
        return false;
    }
    ::close(fd);
    return Opener()(path);
}

HelpOpener SetHelpOpener(HelpOpener opener) {
    HelpOpener previous = std::move(Opener());
    Opener() = opener ? std::move(opener) : HelpOpener(OpenInHelpWindow);
    return previous;
}

HelpWindow* CurrentHelpWindow() {
    return Current();
}

QTextBrowser* HelpBrowser(HelpWindow* window) {
    return window ? window->Browser() : nullptr;
}

void CloseHelpWindow() {
    // Deleted at once: the application may be ending.
    delete Current().data();
}

}  // namespace fw
