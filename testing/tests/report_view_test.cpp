// The report and Delta Tc windows offscreen: a saved test opened through its
// template, drawn on screen, into an image and onto a PDF page at 600 dpi
// (turned into a PNG with pdftoppm and read back with pdftotext), the keys,
// View Graph, help, and the updates that rebuild what the windows show.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/CQXRYXDeltaTcDoc.h"
#include "data/CQXRYXTestDoc.h"
#include "data/DeltaTcData.h"
#include "framework/core/CommandIds.h"
#include "framework/core/RecordingDrawContext.h"
#include "framework/core/Strings.h"
#include "framework/ui/Frames.h"
#include "framework/ui/Help.h"
#include "framework/ui/PainterContext.h"
#include "framework/ui/tests/support/TestApp.h"
#include "res/Resource.h"
#include "settings/CQXRegistry.h"
#include "testing/CQXRYXDataFrm.h"
#include "testing/CQXRYXDataView.h"
#include "testing/CQXRYXDeltaTcView.h"
#include "testing/tests/support/Artefacts.h"
#include "testing/tests/support/KnownTest.h"

namespace {

using fw::test::App;
using testingtest::ArtefactDir;

// A stand-in for the test window of template 130.
class GraphStub : public fw::ViewWidget {};

// Both report templates share this menu, so View Graph and Print reach the active view through the
// main frame's command routing.
const fw::Menu kReportMenu = {
    {0, "&View", {{ID_VIEW_GRAPH, "&Graph\tCtrl+G", {}}}},
    {0, "&File", {{ID_FILE_PRINT, "&Print...\tCtrl+P", {}}}},
};

// Four rounds of PumpOnce let the events queued by opening, resizing or activating a window be
// handled before a test looks at the result.
void Pump() {
    for (int i = 0; i < 4; ++i) App().PumpOnce(false);
}

// Counts page objects by their /Type /Page entries in the raw file; the lookahead skips /Pages,
// the page-tree node. Latin-1 maps each byte to one character, so binary streams cannot disturb
// the count. The result is -1 when the file is missing or is not a PDF.
int PdfPages(const std::string& path) {
    QFile pdf(QString::fromStdString(path));
    if (!pdf.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = pdf.readAll();
    if (!data.startsWith("%PDF-")) return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return static_cast<int>(QString::fromLatin1(data).count(page));
}

// Runs a program; its standard output, or "" when it failed.
std::string Run(const QString& program, const QStringList& args) {
    // Waits up to 60 s. A timeout, a crash and a nonzero exit code all give "", which callers read
    // as the tool being absent or failing.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return p.readAllStandardOutput().toStdString();
}

// The PDF's text as pdftotext lays it out.
std::string PdfText(const std::string& pdf) {
    // -layout keeps table columns on one line, and "-" sends the text to standard output.
    return Run("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
}

// pdftoppm's PNG of the only page at 100 dpi, kept as an artefact.
bool PdfToPng(const std::string& pdf, const std::string& pngBase) {
    // -singlefile names the output pngBase.png with no page number, which is the file checked for.
    QProcess p;
    p.start("pdftoppm", {"-png", "-r", "100", "-singlefile", QString::fromStdString(pdf),
                         QString::fromStdString(pngBase)});
    return p.waitForFinished(60000) && p.exitCode() == 0 && QFile::exists(QString::fromStdString(pngBase + ".png"));
}

// Prints a view as the print commands do, to a PDF file at 600 dpi.
bool PrintToPdf(fw::ViewWidget& view, const std::string& path) {
    // HighResolution and then 600 dpi on A4 give the printer the resolution the report's fonts are
    // built for.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(QString::fromStdString(path));
    return view.PrintTo(printer);
}

// Sends a key press with no release and no modifier. sendEvent delivers it at once, so the view
// has reacted when this returns.
void Key(QWidget& w, int qtKey) {
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
}

// A context of the given resolution, on screen (an image) or on paper (a
// PDF page of its own), for laying a report out and measuring its texts.
class Surface {
public:
    // On paper, the painter context draws on a QPdfWriter of the given dpi on A4. On screen, it
    // draws on a 1200 by 1000 image whose dots per metre carry the dpi: 96 / 0.0254 rounds to
    // 3780, so fonts measured on it scale as they would on such a screen.
    Surface(int dpi, bool paper, const std::string& pdfPath) {
        if (paper) {
            m_pdf = std::make_unique<QPdfWriter>(QString::fromStdString(pdfPath));
            m_pdf->setResolution(dpi);
            m_pdf->setPageSize(QPageSize(QPageSize::A4));
            m_dc = std::make_unique<fw::PainterContext>(*m_pdf);
        } else {
            m_image = QImage(1200, 1000, QImage::Format_RGB32);
            m_image.setDotsPerMeterX(qRound(dpi / 0.0254));
            m_image.setDotsPerMeterY(qRound(dpi / 0.0254));
            m_dc = std::make_unique<fw::PainterContext>(m_image);
        }
    }
    fw::PainterContext& Dc() { return *m_dc; }
    // On paper the size comes from the device's HORZRES and VERTRES; on screen it is the image's
    // size.
    int Width() { return m_dc->IsPrinting() ? m_dc->GetDeviceCaps(fw::HORZRES) : m_image.width(); }
    int Height() { return m_dc->IsPrinting() ? m_dc->GetDeviceCaps(fw::VERTRES) : m_image.height(); }

private:
    std::unique_ptr<QPdfWriter> m_pdf;
    QImage m_image;
    // m_dc is declared last so it is destroyed first, before the writer or the image it paints on.
    std::unique_ptr<fw::PainterContext> m_dc;
};

// A shown main frame and the three document templates the report code uses. Test reports and Delta
// Tc each open in a CQXRYXDataFrm with kReportMenu. The graph template, IDR_TEST_DATA, has no
// window until RegisterGraphWindow is called.
class ReportViewTest : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        App();
        main = std::make_unique<fw::MainFrame>();
        main->resize(1100, 760);
        main->show();
        factory = std::make_unique<fw::MdiFrameFactory>(*main);
        factory->Register(IDR_TEST_REPORT, {[] { return new CQXRYXDataView; },
                                            [] { return new CQXRYXDataFrm; }, &kReportMenu});
        factory->Register(IDR_DELTA_TC, {[] { return new CQXRYXDeltaTcView; },
                                         [] { return new CQXRYXDataFrm; }, &kReportMenu});
        reports = std::make_unique<fw::DocTemplate>(
            IDR_TEST_REPORT, [] { return std::unique_ptr<fw::Document>(new CQXRYXTestDoc); }, factory.get());
        graphs = std::make_unique<fw::DocTemplate>(
            IDR_TEST_DATA, [] { return std::unique_ptr<fw::Document>(new CQXRYXTestDoc); }, factory.get());
        deltas = std::make_unique<fw::DocTemplate>(
            IDR_DELTA_TC, [] { return std::unique_ptr<fw::Document>(new CQXRYXDeltaTcDoc); }, factory.get());
        // The view opens graphs through this static template; TearDown sets it back to null so it
        // never points at a destroyed template.
        CQXRYXDataView::SetGraphTemplate(graphs.get());
    }
    void TearDown() override {
        CQXRYXDataView::SetGraphTemplate(nullptr);
        // Every document is closed before the main frame goes, and the events from closing are
        // pumped before the frame is destroyed.
        for (auto* t : {reports.get(), graphs.get(), deltas.get()}) {
            while (!t->GetDocuments().empty()) t->CloseDocument(t->GetDocuments().front().get());
        }
        Pump();
        main.reset();
        // Every message box shown must be expected: a test that raises one sets expectedBoxes, and
        // the first box's text is printed when the counts differ.
        EXPECT_EQ(box.Count(), expectedBoxes) << (box.Count() ? box.Texts()[0] : "");
        DocFixture::TearDown();
    }
    // GraphStub views with no frame maker and no menu, which is enough for View Graph to open a
    // window.
    void RegisterGraphWindow() {
        factory->Register(IDR_TEST_DATA, {[] { return new GraphStub; }, {}, nullptr});
    }
    // The known test saved as T1.ryx and opened through the report template.
    CQXRYXDataView* OpenKnownReport() {
        // The test is saved and then opened again, so the view is built from the file as read
        // back, not from the filled object.
        CQXRYXTestDoc saved;
        testingtest::FillKnownTest(saved);
        path = dir + "/T1.ryx";
        EXPECT_TRUE(saved.OnSaveDocument(path));
        doc = dynamic_cast<CQXRYXTestDoc*>(reports->OpenDocumentFile(path.c_str()));
        EXPECT_NE(doc, nullptr);
        Pump();
        return doc ? ViewOf(*doc) : nullptr;
    }
    // The first view of the report type; a graph view on the same document is skipped.
    static CQXRYXDataView* ViewOf(fw::Document& d) {
        for (fw::View* v : d.GetViews())
            if (auto* r = dynamic_cast<CQXRYXDataView*>(v)) return r;
        return nullptr;
    }

    std::unique_ptr<fw::MainFrame> main;
    std::unique_ptr<fw::MdiFrameFactory> factory;
    std::unique_ptr<fw::DocTemplate> reports, graphs, deltas;
    CQXRYXTestDoc* doc = nullptr;
    std::string path;
    size_t expectedBoxes = 0;
};

TEST_F(ReportViewTest, ASavedTestOpensMaximisedInItsReportWindow) {
    CQXRYXDataView* view = OpenKnownReport();
    ASSERT_NE(view, nullptr);
    auto* frame = dynamic_cast<CQXRYXDataFrm*>(view->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(main->GetActiveFrame(), frame);
    // Scroll sizes from the fonts measured on the window.
    const report::ScrollSizes sizes = report::ReportScrollSizes(view->Metrics());
    // Metrics come from fonts measured on the window, so a is positive once the view has laid
    // itself out.
    EXPECT_GT(view->Metrics().a, 0);
    EXPECT_EQ(view->GetTotalSize(), sizes.total);
    EXPECT_EQ(view->GetPageSize(), sizes.page);
    EXPECT_EQ(view->GetLineSize(), sizes.line);
    EXPECT_FALSE(view->Model().Warning541());
    EXPECT_FALSE(view->Model().Warning542());

    const QImage shot = main->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString(ArtefactDir() + "/report-window.png")));
    // The value cells are white on the grey page, edged.
    const QImage page = view->grab().toImage();
    // Pixel (2, 2) lies on the page background, outside every cell.
    const QRgb grey = page.pixel(2, 2);
    EXPECT_EQ(fw::RGB(qRed(grey), qGreen(grey), qBlue(grey)), fw::GetSysColor(fw::COLOR_INACTIVEBORDER));
}

TEST_F(ReportViewTest, TheKeysScrollAndHomeAndEndGoSideways) {
    CQXRYXDataView* view = OpenKnownReport();
    ASSERT_NE(view, nullptr);
    // A window smaller than the page, so that both ways scroll.
    main->showNormal();
    view->GetParentFrame()->showNormal();
    view->GetParentFrame()->resize(300, 250);
    Pump();
    ASSERT_GT(view->GetScrollLimit().x, 0);
    ASSERT_GT(view->GetScrollLimit().y, 0);
    // End and Home move sideways only: End goes to the right limit and stays at the top, and Home
    // goes back to the origin.
    Key(*view, Qt::Key_End);
    EXPECT_EQ(view->GetDeviceScrollPosition(), (fw::Point{view->GetScrollLimit().x, 0}));
    Key(*view, Qt::Key_Home);
    EXPECT_EQ(view->GetDeviceScrollPosition(), (fw::Point{0, 0}));
    Key(*view, Qt::Key_Down);
    EXPECT_EQ(view->GetDeviceScrollPosition(), (fw::Point{0, view->Metrics().lh}));
    Key(*view, Qt::Key_Right);
    EXPECT_EQ(view->GetDeviceScrollPosition(), (fw::Point{view->Metrics().e, view->Metrics().lh}));
    // PageDown adds one page height to the current y, clamped at the scroll limit.
    Key(*view, Qt::Key_PageDown);
    EXPECT_EQ(view->GetDeviceScrollPosition().y,
              std::min(view->GetScrollLimit().y, view->Metrics().lh + view->GetPageSize().cy));
    const fw::Point before = view->GetDeviceScrollPosition();
    // Keys with no scrolling role leave the position unchanged.
    Key(*view, Qt::Key_A);
    Key(*view, Qt::Key_Space);
    EXPECT_EQ(view->GetDeviceScrollPosition(), before);
    Key(*view, Qt::Key_PageUp);
    Key(*view, Qt::Key_Up);
    Key(*view, Qt::Key_Left);
    EXPECT_EQ(view->GetDeviceScrollPosition(), (fw::Point{0, 0}));
}

TEST_F(ReportViewTest, TheKnownTestPrintsOnOnePageAt600DpiAndDrawsIntoAnImage) {
    CQXRYXDataView* view = OpenKnownReport();
    ASSERT_NE(view, nullptr);
    const std::string pdf = ArtefactDir() + "/report-print.pdf";
    std::filesystem::remove(pdf);
    ASSERT_TRUE(PrintToPdf(*view, pdf));
    // The whole known test fits on one A4 page.
    EXPECT_EQ(PdfPages(pdf), 1);
    // Paper metrics: the fonts were made for 600 dpi.
    EXPECT_GT(view->Metrics().lh, 80);
    const std::string text = PdfText(pdf);
    ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) is needed";
    // The strings mix fixed values of the known test with the document's own figures, formatted as
    // the report formats them, so the check follows the document's values.
    for (const std::string& known :
         {fw::LoadString(147), std::string("Proj"), std::string("RYX-7"), std::string("-18.0"),
          std::string("-18.1"), std::string("-17.9"), std::string("12.70"), std::string("6.35"),
          std::string("200"), std::string("Measured"), std::string("60.0"), std::string("240.0"),
          doc->m_measuredStiffness[3].Format("%.3g"), doc->m_mValue[3].Format("%#3.3f"),
          doc->m_rSquared.Format("%.6f"), std::string("Max Force Deviation")}) {
        EXPECT_NE(text.find(known), std::string::npos) << known << "\n" << text;
    }
    // The known test raises neither warning, so the text must not contain WARNING.
    EXPECT_EQ(text.find("WARNING"), std::string::npos);
    EXPECT_TRUE(PdfToPng(pdf, ArtefactDir() + "/report-print"));

    // The same page drawn into an A4 image of 600 dpi.
    QImage image(4961, 7016, QImage::Format_RGB32);
    // 4961 by 7016 pixels is A4 at 600 dpi: 210 / 25.4 × 600 ≈ 4961 and 297 / 25.4 × 600 ≈ 7016.
    // The dots per metre give the painter that same resolution.
    image.setDotsPerMeterX(qRound(600 / 0.0254));
    image.setDotsPerMeterY(qRound(600 / 0.0254));
    {
        // The context is scoped so that its painter ends before the image is saved.
        fw::PainterContext dc(image);
        view->DrawReport(dc, image.width(), image.height());
    }
    EXPECT_GT(view->Metrics().lh, 80);
    EXPECT_TRUE(image.save(QString::fromStdString(ArtefactDir() + "/report-600dpi.png")));
}

TEST_F(ReportViewTest, PrintDirectFromTheReportWindowWritesOnePage) {
    ASSERT_NE(OpenKnownReport(), nullptr);
    const std::string pdf = dir + "/direct.pdf";
    // The hook sends the print-direct command's output to a PDF file. The previous hook is
    // restored right after the command, so later tests print as before.
    const fw::PrinterSetup previous = fw::SetPrinterSetup([&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(pdf));
    });
    EXPECT_TRUE(main->OnCmdMsg(ID_FILE_PRINT_DIRECT));
    fw::SetPrinterSetup(previous);
    EXPECT_EQ(PdfPages(pdf), 1);
}

TEST_F(ReportViewTest, ViewGraphOpensTheTestWindowOnceAndThenBringsItForward) {
    RegisterGraphWindow();
    CQXRYXDataView* view = OpenKnownReport();
    ASSERT_NE(view, nullptr);
    // The first View Graph adds a second view to the same document in a new frame, and that frame
    // becomes active.
    EXPECT_TRUE(main->OnCmdMsg(ID_VIEW_GRAPH));
    Pump();
    ASSERT_EQ(doc->GetViews().size(), 2u);
    auto* graph = dynamic_cast<GraphStub*>(doc->GetViews().back());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(main->GetActiveFrame(), graph->GetParentFrame());
    EXPECT_EQ(main->ChildFrames().size(), 2u);
    // Back to the report, then View Graph again: the same window comes forward.
    view->GetParentFrame()->ActivateFrame(-1);
    Pump();
    EXPECT_EQ(main->GetActiveFrame(), view->GetParentFrame());
    // The second call finds the graph view already there: no new view or frame is made, and the
    // existing frame is activated.
    view->OnViewGraph();
    Pump();
    EXPECT_EQ(doc->GetViews().size(), 2u);
    EXPECT_EQ(main->ChildFrames().size(), 2u);
    EXPECT_EQ(main->GetActiveFrame(), graph->GetParentFrame());
}

TEST_F(ReportViewTest, ViewGraphWithoutAGraphWindowSays401) {
    CQXRYXDataView* view = OpenKnownReport();
    ASSERT_NE(view, nullptr);
    // The template is there but makes no window.
    view->OnViewGraph();
    // With the template registered but no window made for IDR_TEST_DATA, the view shows message
    // 401 and adds no view.
    ASSERT_EQ(box.Count(), 1u);
    EXPECT_EQ(box.Texts()[0], fw::LoadString(401));
    EXPECT_EQ(doc->GetViews().size(), 1u);
    // No graph template given to the view at all.
    CQXRYXDataView::SetGraphTemplate(nullptr);
    view->OnViewGraph();
    ASSERT_EQ(box.Count(), 2u);
    EXPECT_EQ(box.Texts()[1], fw::LoadString(401));
    // Both boxes are expected, so the count check in TearDown passes.
    expectedBoxes = 2;
}

TEST_F(ReportViewTest, HelpFromTheReportFrameOpensTheTestingTopic) {
    // A help folder holding the topic file the testing frame asks for, found through RYX_HELP_DIR.
    const std::string help = dir + "/help";
    std::filesystem::create_directories(help + "/RYXW");
    std::ofstream(help + "/RYXW/Testing_a_sample.htm") << "<html></html>";
    setenv("RYX_HELP_DIR", help.c_str(), 1);
    std::string opened;
    // The hook records the path instead of opening it, and reports success.
    const fw::HelpOpener previous = fw::SetHelpOpener([&](const std::string& p) {
        opened = p;
        return true;
    });
    ASSERT_NE(OpenKnownReport(), nullptr);
    EXPECT_TRUE(main->OnCmdMsg(ID_HELP));
    fw::SetHelpOpener(previous);
    // The variable is removed so that later tests do not find this help folder.
    unsetenv("RYX_HELP_DIR");
    EXPECT_EQ(opened, help + "/RYXW/Testing_a_sample.htm");
}

TEST_F(ReportViewTest, AnUpdateOfTheDocumentRebuildsTheWarningsBothWays) {
    CQXRYXDataView* view = OpenKnownReport();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->Model().Warning541());
    // -18.4 with no calibration date raises both warnings on the next update.
    doc->m_minTemperature.m_data = -18.4f;
    doc->m_tempCalibrationDate = 0;
    doc->UpdateAllViews(nullptr);
    EXPECT_TRUE(view->Model().Warning541());
    EXPECT_TRUE(view->Model().Warning542());
    // The report is laid out for a 96 dpi screen so the warning cells can be looked up by their
    // text.
    Surface screen(96, false, "");
    report::Page page = view->LayoutFor(screen.Dc(), screen.Width(), screen.Height());
    EXPECT_NE(page.FindCell(view->Model().WarningText541()), nullptr);
    EXPECT_NE(page.FindCell(fw::LoadString(542)), nullptr);

    // Back in tolerance and calibrated, with a new project: the next update
    // takes the warnings away again and shows the new text.
    doc->m_minTemperature.m_data = -18.05f;
    doc->m_tempCalibrationDate = testingtest::kJan2024;
    doc->m_project.m_data = "R&D Lab";
    doc->UpdateAllViews(nullptr);
    EXPECT_FALSE(view->Model().Warning541());
    EXPECT_FALSE(view->Model().Warning542());
    EXPECT_TRUE(view->Model().WarningText541().empty());
    EXPECT_TRUE(view->Model().WarningText542().empty());
    page = view->LayoutFor(screen.Dc(), screen.Width(), screen.Height());
    EXPECT_EQ(page.FindCell(fw::LoadString(542)), nullptr);
    for (const report::Item* cell : page.All(report::Op::Cell))
        EXPECT_EQ(cell->text.find("WARNING"), std::string::npos) << cell->text;
    // Report cells carry a leading space before the value, so the project is looked up as " R&D
    // Lab".
    EXPECT_NE(page.FindCell(" R&D Lab"), nullptr);
    EXPECT_EQ(page.FindCell(" Proj"), nullptr);
}

// A test file without a point (an empty file is no test and does not open):
// its report shows, with empty cells, and prints.
TEST_F(ReportViewTest, ATestFileWithoutPointsShowsAReportWithEmptyCells) {
    path = dir + "/Empty.ryx";
    // A default document, which has no points, saved the same way as a filled one.
    ASSERT_TRUE(CQXRYXTestDoc().OnSaveDocument(path));
    doc = dynamic_cast<CQXRYXTestDoc*>(reports->OpenDocumentFile(path.c_str()));
    ASSERT_NE(doc, nullptr);
    expectedBoxes = 1;  // 402: no results without points
    Pump();
    CQXRYXDataView* view = ViewOf(*doc);
    ASSERT_NE(view, nullptr);
    // No points, yet the grab gives an image, so the report drew with empty cells.
    EXPECT_EQ(doc->GetPointCount(), 0);
    EXPECT_FALSE(view->grab().toImage().isNull());
    const std::string pdf = dir + "/empty.pdf";
    ASSERT_TRUE(PrintToPdf(*view, pdf));
    EXPECT_EQ(PdfPages(pdf), 1);
}

// ---- Every text fits its cell

// The columns a text inks, drawn in font at the pen's x = 0: the first and
// one past the last, from the pixels themselves (a glyph's box may claim a
// pixel more than it covers).
std::pair<int, int> InkColumns(const QFont& font, QPaintDevice* device, const QString& text) {
    // The text is drawn pad pixels in from the left, on an image pad pixels wider on each side,
    // where pad is the line height; ink to the left or right of the advance still lands in the
    // image. Results are columns relative to the pen: with pad 20 and ink in columns 21 to 60, the
    // result is {1, 41}.
    const QFontMetrics m(font, device);
    const int pad = m.height();
    QImage image(m.horizontalAdvance(text) + 2 * pad, m.height(), QImage::Format_RGB32);
    // The image takes the device's logical dpi so the font renders at the size it has on that
    // device.
    image.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPoint(pad, m.ascent()), text);
    }
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Only the RGB bits are compared, so the unused top byte of Format_RGB32 does not
            // count as ink.
            if ((row[x] & 0xFFFFFF) == 0xFFFFFF) continue;
            first = std::min(first, x);
            last = std::max(last, x);
        }
    }
    // A line with no ink, such as spaces only, gives an empty range, which callers skip.
    if (last < 0) return {0, 0};
    return {first - pad, last + 1 - pad};
}

// The cells whose text puts ink outside what the cell leaves it, which the
// cell's clip would cut: each line in the font it is drawn in on dc, placed
// by its advance as the cell's alignment places it inside the edge.
std::vector<std::string> CellsThatClip(fw::PainterContext& dc, const report::Page& page) {
    std::vector<std::string> clipped;
    QPaintDevice* device = dc.Painter().device();
    for (const report::Item* item : page.All(report::Op::Cell)) {
        const QFont font = dc.MakeQFont(report::DeviceFont(item->font, dc));
        const QFontMetrics m(font, device);
        fw::Rect box = item->rect;
        // An edged cell adjusted for its border loses 2 pixels on each side, so its text has less
        // room.
        if (item->style.bDrawEdge && (item->style.nBorderFlags & fw::BF_ADJUST)) box.Deflate(2, 2);
        std::vector<std::string> lines;
        // A single-line cell is checked as its whole text; other cells are checked line by line,
        // each line at its own width.
        if (item->style.nFormat & fw::DT_SINGLELINE) {
            lines.push_back(item->text);
        } else {
            std::stringstream in(item->text);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
        for (const std::string& line : lines) {
            const QString text = QString::fromStdString(line);
            const int full = m.horizontalAdvance(text);
            int x = box.left;
            if (item->style.nFormat & fw::DT_CENTER) {
                x = box.left + (box.Width() - full) / 2;
            } else if (item->style.nFormat & fw::DT_RIGHT) {
                x = box.right - full;
            }
            const auto [inkFrom, inkTo] = InkColumns(font, device, text);
            // A line with no ink cannot be clipped.
            if (inkFrom == inkTo) continue;
            if (x + inkFrom < box.left || x + inkTo > box.right) {
                clipped.push_back("\"" + line + "\" inks " + std::to_string(x + inkFrom - box.left) + ".." +
                                  std::to_string(x + inkTo - box.left) + " of a cell " +
                                  std::to_string(box.Width()) + " wide");
            }
        }
    }
    return clipped;
}

// The report of view laid out and drawn on screens of 96, 120 and 144 dpi
// and on paper of 300 and 600 dpi: each of the texts is a cell, no text of
// any cell is clipped, and on a recording context over the same surface the
// texts are drawn with their "&", every text as it stands.
template <class View>
void ExpectEveryTextFitsAndStands(View& view, const std::string& pdfPath,
                                  std::initializer_list<const char*> texts) {
    // Three screen and two paper resolutions, each on a fresh Surface; both paper cases write the
    // same PDF file.
    struct Case {
        int dpi;
        bool paper;
    };
    for (const Case& c :
         {Case{96, false}, Case{120, false}, Case{144, false}, Case{600, true}, Case{300, true}}) {
        SCOPED_TRACE(std::to_string(c.dpi) + (c.paper ? " dpi paper" : " dpi screen"));
        Surface surface(c.dpi, c.paper, pdfPath);
        const report::Page page = view.LayoutFor(surface.Dc(), surface.Width(), surface.Height());
        for (const char* text : texts) EXPECT_NE(page.FindCell(text), nullptr) << text;
        for (const std::string& what : CellsThatClip(surface.Dc(), page)) ADD_FAILURE() << what;

        // The recording context wraps the surface's context and keeps each DrawText call, so the
        // drawn strings and their flags can be checked after DrawReport.
        fw::RecordingDrawContext recording(surface.Dc());
        view.DrawReport(recording, surface.Width(), surface.Height());
        const auto drawn = recording.All(fw::RecordingDrawContext::Op::DrawText);
        // More than 40 drawn texts shows that the whole table was drawn, not only a few cells.
        EXPECT_GT(drawn.size(), 40u);
        for (const char* text : texts) EXPECT_NE(recording.FindText(text), nullptr) << text;
        // DT_NOPREFIX keeps "&" as a plain character instead of a mnemonic marker, so "R&D Lab"
        // prints as typed.
        for (const auto* call : drawn) EXPECT_TRUE(call->flags & fw::DT_NOPREFIX) << call->text;
    }
}

// A test as the laboratory writes it: "&" in the project and the operator,
// a long specimen and test name, forces with a decimal, both warnings.
void FillRealisticTest(CQXRYXTestDoc& doc) {
    // -18.35 with no calibration date gives both warnings, which the test that uses this asserts.
    testingtest::FillKnownTest(doc);
    doc.m_project.m_data = "R&D Lab";
    doc.m_operator.m_data = "Smith & Jones";
    doc.m_specimen.m_data = "PG 64-22 RTFO/PAV B2";
    doc.m_testName.m_data = "24010103";
    doc.m_apparatusId.m_data = "RYX-0042";
    doc.m_minTemperature.m_data = -18.35f;
    doc.m_tempCalibrationDate = 0;
    doc.m_averageForce.m_data = 980.7f;
    doc.m_maxForce.m_data = 985.2f;
    doc.m_minForce.m_data = 976.1f;
    doc.m_negDeviationEarly.m_data = -12.4f;
    doc.m_posDeviationEarly.m_data = 8.8f;
    doc.m_negDeviationLate.m_data = -4.6f;
    doc.m_posDeviationLate.m_data = 4.5f;
}

TEST_F(ReportViewTest, EveryTextOfARealisticReportFitsItsCellAndKeepsItsAmpersands) {
    // The force resolution is set before the file is opened; 0 means the setting was stored.
    ASSERT_EQ(theRegistry.SetForceResolution(1), 0u);
    CQXRYXTestDoc saved;
    FillRealisticTest(saved);
    path = dir + "/24010103.ryx";
    ASSERT_TRUE(saved.OnSaveDocument(path));
    doc = dynamic_cast<CQXRYXTestDoc*>(reports->OpenDocumentFile(path.c_str()));
    ASSERT_NE(doc, nullptr);
    Pump();
    CQXRYXDataView* view = ViewOf(*doc);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->Model().Warning541());
    ASSERT_TRUE(view->Model().Warning542());
    EXPECT_TRUE(
        main->grab().toImage().save(QString::fromStdString(ArtefactDir() + "/report-window-realistic.png")));

    // Cells of the test report carry a leading space; the Delta Tc texts are matched without one.
    ExpectEveryTextFitsAndStands(*view, dir + "/fit.pdf", {" R&D Lab", " Smith & Jones"});
    // On paper, as the print command prints it.
    const std::string pdf = ArtefactDir() + "/report-print-realistic.pdf";
    ASSERT_TRUE(PrintToPdf(*view, pdf));
    const std::string text = PdfText(pdf);
    ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) is needed";
    for (const char* known : {"R&D Lab", "Smith & Jones", "PG 64-22 RTFO/PAV B2"})
        EXPECT_NE(text.find(known), std::string::npos) << known << "\n" << text;
    EXPECT_TRUE(PdfToPng(pdf, ArtefactDir() + "/report-print-realistic"));
}

// The Delta Tc window.
class DeltaTcViewTest : public ReportViewTest {
protected:
    // One test of a Delta Tc pair with fixed text fields; its minimum and maximum temperatures sit
    // 0.05 degrees either side of the target.
    static DeltaTcData Record(const char* name, float target, float s, float m) {
        DeltaTcData d;
        d.m_strFileName.m_data = name;
        d.m_strOperator.m_data = "Op";
        d.m_strSpecimen.m_data = "B1";
        d.m_strTestTime.m_data = " 10:00:00";
        d.m_strTestDate.m_data = " 01/01/24";
        d.m_strProject.m_data = "Proj";
        d.m_strInstrumentId.m_data = "RYX-7";
        d.m_fTargetTemp.m_data = target;
        d.m_fMinTemp.m_data = target - 0.05f;
        d.m_fMaxTemp.m_data = target + 0.05f;
        d.m_fStiffness60.m_data = s;
        d.m_fMValue60.m_data = m;
        return d;
    }
    CQXRYXDeltaTcView* Open() {
        // Opens the Delta Tc document through its template under the name "Delta Tc". The result
        // is null when the document does not open or has no view.
        auto* d = dynamic_cast<CQXRYXDeltaTcDoc*>(deltas->OpenDocumentFile("Delta Tc"));
        EXPECT_NE(d, nullptr);
        if (!d) return nullptr;
        deltaDoc = d;
        Pump();
        return d->GetViews().empty() ? nullptr : dynamic_cast<CQXRYXDeltaTcView*>(d->GetViews().front());
    }
    CQXRYXDeltaTcDoc* deltaDoc = nullptr;
};

TEST_F(DeltaTcViewTest, BeforeItsTestsTheWindowShowsEmptyResultsThenTheComputedOnes) {
    CQXRYXDeltaTcView* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(dynamic_cast<CQXRYXDataFrm*>(view->GetParentFrame()), nullptr);
    EXPECT_TRUE(view->GetParentFrame()->isMaximized());
    const report::ScrollSizes sizes = report::DeltaTcScrollSizes(view->Metrics());
    EXPECT_EQ(view->GetTotalSize(), sizes.total);
    EXPECT_EQ(view->GetPageSize(), sizes.page);
    // Before any data, the computed temperature is not finite, which is the empty state the window
    // draws.
    EXPECT_FALSE(std::isfinite(view->Results().tcStiffness.m_data));
    EXPECT_FALSE(view->grab().toImage().isNull());

    // T1 is at -12 degrees and T2 at -18. The update hands both records to the view, which keeps
    // the second as m_data2.
    deltaDoc->SetData(Record("T1", -12.0f, 200.0f, 0.350f), Record("T2", -18.0f, 400.0f, 0.280f));
    deltaDoc->UpdateAllViews(nullptr);
    EXPECT_EQ(view->m_data2.m_strFileName.m_data, "T2");
    // Each result is formatted with one decimal after a leading space.
    EXPECT_EQ(view->Results().tcStiffness.Format(" %-.1f"), " -25.5");
    EXPECT_EQ(view->Results().tcMValue.Format(" %-.1f"), " -26.3");
    EXPECT_EQ(view->Results().deltaTc.Format(" %-.1f"), " 0.8");
    Pump();
    EXPECT_TRUE(main->grab().toImage().save(QString::fromStdString(ArtefactDir() + "/deltatc-window.png")));

    const std::string pdf = ArtefactDir() + "/deltatc-print.pdf";
    std::filesystem::remove(pdf);
    ASSERT_TRUE(PrintToPdf(*view, pdf));
    EXPECT_EQ(PdfPages(pdf), 1);
    const std::string text = PdfText(pdf);
    ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) is needed";
    for (const char* known : {"T1", "T2", "-12.0", "-18.0", "0.350", "0.280", "200", "400", "-25.5", "-26.3", "0.8",
                              "Delta Critical Temp"}) {
        EXPECT_NE(text.find(known), std::string::npos) << known << "\n" << text;
    }
    EXPECT_TRUE(PdfToPng(pdf, ArtefactDir() + "/deltatc-print"));

    // The same 600 dpi A4 image as for the test report.
    QImage image(4961, 7016, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(600 / 0.0254));
    image.setDotsPerMeterY(qRound(600 / 0.0254));
    {
        fw::PainterContext dc(image);
        view->DrawReport(dc, image.width(), image.height());
    }
    EXPECT_TRUE(image.save(QString::fromStdString(ArtefactDir() + "/deltatc-600dpi.png")));
}

TEST_F(DeltaTcViewTest, EveryTextOfARealisticPairFitsItsCellAndKeepsItsAmpersands) {
    CQXRYXDeltaTcView* view = Open();
    ASSERT_NE(view, nullptr);
    // The Record fields with longer values that contain ampersands, for the fit check.
    auto realistic = [](const char* name, float target, float s, float m) {
        DeltaTcData d = Record(name, target, s, m);
        d.m_strOperator.m_data = "Smith & Jones";
        d.m_strProject.m_data = "R&D Lab";
        d.m_strSpecimen.m_data = "PG 64-22 RTFO/PAV B2";
        d.m_strInstrumentId.m_data = "RYX-0042";
        // A four-digit year makes the date text longer than in Record.
        d.m_strTestDate.m_data = " 12/31/2024";
        return d;
    };
    deltaDoc->SetData(realistic("24010103", -12.0f, 215.0f, 0.338f),
                      realistic("24010104", -18.0f, 433.0f, 0.286f));
    deltaDoc->UpdateAllViews(nullptr);
    Pump();
    EXPECT_TRUE(
        main->grab().toImage().save(QString::fromStdString(ArtefactDir() + "/deltatc-window-realistic.png")));

    // Delta Tc cells carry no leading space, unlike the test report's cells.
    ExpectEveryTextFitsAndStands(*view, dir + "/fit.pdf", {"R&D Lab", "Smith & Jones"});
    const std::string pdf = ArtefactDir() + "/deltatc-print-realistic.pdf";
    ASSERT_TRUE(PrintToPdf(*view, pdf));
    const std::string text = PdfText(pdf);
    ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) is needed";
    for (const char* known : {"R&D Lab", "Smith & Jones", "24010103", "24010104"})
        EXPECT_NE(text.find(known), std::string::npos) << known << "\n" << text;
    EXPECT_TRUE(PdfToPng(pdf, ArtefactDir() + "/deltatc-print-realistic"));
}

TEST_F(DeltaTcViewTest, TheScrollingKeysMoveTheWindowAndOthersDoNothing) {
    CQXRYXDeltaTcView* view = Open();
    ASSERT_NE(view, nullptr);
    main->showNormal();
    view->GetParentFrame()->showNormal();
    // A 300 by 200 frame, smaller than the page, so the view scrolls vertically.
    view->GetParentFrame()->resize(300, 200);
    Pump();
    ASSERT_GT(view->GetScrollLimit().y, 0);
    Key(*view, Qt::Key_PageDown);
    // From the origin, PageDown moves one page down, clamped at the limit.
    EXPECT_EQ(view->GetDeviceScrollPosition().y, std::min(view->GetScrollLimit().y, view->GetPageSize().cy));
    Key(*view, Qt::Key_End);
    // End jumps to the right edge.
    EXPECT_EQ(view->GetDeviceScrollPosition().x, view->GetScrollLimit().x);
    const fw::Point before = view->GetDeviceScrollPosition();
    Key(*view, Qt::Key_X);
    EXPECT_EQ(view->GetDeviceScrollPosition(), before);
}

}  // namespace
