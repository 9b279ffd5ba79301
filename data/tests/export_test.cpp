/*
 * Checks the three export files byte for byte against texts written out here, then the rules
 * around them: file names, refusals, failed writes, the Export Data command and the text helpers.
 * FillRealistic fills a document with known points and results, and the golden constants hold what
 * the station must write for it. ExportTest sets TZ to UTC in SetUp so the stored times in
 * FillRealistic format as the comments beside them say. It uses the fixture's folder dir, its
 * message box record box and a scripted save dialog. Every file is read back whole, so stray
 * bytes, bare LFs and leftover temporary files all show up.
 */
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/CQXRYXTestDoc.h"
#include "data/ExportFormats.h"
#include "data/ExportText.h"
#include "framework/core/FileDialog.h"
#include "framework/core/TestDoubles.h"
#include "platform/Paths.h"
#include "res/Resource.h"
#include "support/DocFixture.h"
#include "platform/tests/GermanLocale.h"

namespace {

namespace fs = std::filesystem;

// Lines joined with CR LF, each line ended by one.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// A read that fails records a failure naming the path but still returns what was read, so the test
// goes on to its other checks.
std::string Read(const std::string& path) {
    std::string s;
    EXPECT_EQ(platform::ReadWholeFile(path, s), 0u) << path;
    return s;
}

// A finished test with results set as the report would show them, so that
// every byte of the files can be written down here.
void FillRealistic(CQXRYXTestDoc& doc, int points = 501) {
    doc.m_project.m_data = "PG 64-22";
    doc.m_operator.m_data = "J. Smith";
    doc.m_specimen.m_data = "B1";
    doc.m_testTime = 1709649005;  // 2024-03-05 14:30:05
    doc.m_testName.m_data = "T1";
    doc.m_apparatusId.m_data = "RYX-7";
    doc.m_targetTemperature.m_data = -18.0f;
    doc.m_minTemperature.m_data = -18.1f;
    doc.m_maxTemperature.m_data = -17.9f;
    doc.m_tempCalibrationDate = 0;  // never set: " Unknown"
    doc.m_soakTime.m_data = 60.0f;
    doc.m_beamWidth.m_data = 12.7f;
    doc.m_beamThickness.m_data = 6.35f;
    doc.m_confidenceResult.m_data = 0.0212f;
    doc.m_confidenceDate = 1707000000;  // 2024-02-03 22:40:00
    doc.m_forceConstant.m_data = 0.5f;
    doc.m_deflectionConstant.m_data = 0.000125f;
    doc.m_compliance.m_data = 0.00002f;
    doc.m_calibrationDate = 1705320000;  // 2024-01-15 12:00:00
    doc.m_softwareVersion.m_data = "RYXw 3.24";
    // Deflection is i/1000 mm; force cycles 980.5, 980.7, 980.9 with i % 3; temperature is -18.0
    // at even i and -17.9 at odd i. Point 500 thus gives 0.5 mm, 980.9 mN and -18.
    for (int i = 0; i < points; ++i)
        doc.AddPoint(CQXFloatData(static_cast<float>(i) / 1000.0f),
                     CQXFloatData(980.5f + static_cast<float>(i % 3) * 0.2f),
                     CQXFloatData(i % 2 ? -17.9f : -18.0f));
    // One entry per report time. Point k lies at k/2 seconds, so the LIMS row for 8 s takes point
    // 16: 16 % 3 = 1 gives 980.7 mN, and 16/1000 gives 0.016 mm.
    const float times[] = {8, 15, 30, 60, 120, 240};
    const float measured[] = {1000, 800, 600, 400, 300, 200};
    const float estimated[] = {1001, 799, 601, 401, 299, 201};
    const float difference[] = {0.1f, -0.125f, 0.167f, 0.25f, -0.333f, 0.5f};
    const float m[] = {0.312f, 0.305f, 0.3f, 0.295f, 0.29f, 0.285f};
    for (size_t k = 0; k < 6; ++k) {
        doc.m_reportTimes[k].m_data = times[k];
        doc.m_measuredStiffness[k].m_data = measured[k];
        doc.m_estimatedStiffness[k].m_data = estimated[k];
        doc.m_difference[k].m_data = difference[k];
        doc.m_mValue[k].m_data = m[k];
    }
    doc.m_fitA.m_data = 2.9876f;
    doc.m_fitB.m_data = -0.28f;
    doc.m_fitC.m_data = -0.0123f;
    doc.m_rSquared.m_data = 0.999876f;
    doc.m_negDeviationEarly.m_data = -0.00001f;
    doc.m_posDeviationEarly.m_data = 0.25f;
    doc.m_negDeviationLate.m_data = -0.25f;
    doc.m_posDeviationLate.m_data = 0.25f;
    doc.m_averageForce.m_data = 980.75f;
    doc.m_maxForce.m_data = 981.0f;
    doc.m_minForce.m_data = 980.5f;
    // FailedComputationRefusesTheResultFiles clears this flag to show which exports need valid
    // results.
    doc.m_bResultsValid = TRUE;
}

// Each point row is time, force, deflection and temperature, ended by a comma. Time is the point's
// index times 0.5 s. Beam Span is not set by FillRealistic.
const std::string kCsvHead = Lines({
    "Project,PG 64-22",
    "Operator,J. Smith",
    "Specimen,B1",
    "Timestamp,3/5/2024 2:30:05 PM",
    "Target Temperature (C),-18",
    "Soak Time (minutes),60",
    "Beam Span (mm),101.6",
    "Beam Width (mm),12.7",
    "Beam Thickness (mm),6.35",
    "",
    "Time (s),Force (mN),Deflection (mm),Temperature (C)",
    "0,980.5,0,-18,",
    "0.5,980.7,0.001,-17.9,",
    "1,980.9,0.002,-18,",
});

const std::string kLims = Lines({
    "Project,PG 64-22",
    "Operator,J. Smith",
    "Specimen,B1",
    "Timestamp,3/5/2024 2:30:05 PM",
    "File Name,T1",
    "RYX ID,RYX-7",
    "Target Temperature (C),-18",
    "Minimum Temperature (C),-18.1",
    "Maximum Temperature (C),-17.9",
    "Temp Cal Date, Unknown",
    "Soak Time (minutes),60",
    "Beam Width (mm),12.7",
    "Beam Thickness (mm),6.35",
    "Conf Test (GPa),2.12",
    "Conf Date,2/3/2024",
    "Force Const (mN/bit),0.5",
    "Defl Const (\xB5m/bit),0.125",
    "Compliance (\xB5m/N),20",
    "Cal Date,1/15/2024",
    "Software Version,RYXw 3.24",
    "",
    "A = ,2.9876",
    "B = ,-0.28",
    "C = ,-0.0123",
    "R\xB2 = ,0.999876",
    "Force(mN)(t=0.0s) = ,980.5",
    "Deflection(mm)(t-0.0s) = ,0",
    "Force(mN)(t=0.5s) = ,980.7",
    "Deflection(mm)(t-0.5s) = ,0.001",
    "Max Neg Force Deviation(mN)(t=0.5-5.0s) = ,-1e-05",
    "Max Pos Force Deviation(mN)(t=0.5-5.0s) = ,0.25",
    "Max Neg Force Deviation(mN)(t=5.0-240.0s) = ,-0.25",
    "Max Pos Force Deviation(mN)(t=5.0-240.0s) = ,0.25",
    "Average Force(mN)(t=0.5-240.0s) = ,980.75",
    "Maximum Force(mN)(t=0.5-240.0s) = ,981",
    "Minimun Force(mN)(t=0.5-240.0s) = ,980.5",
    "",
    "Time (s),Force (mN),Deflection (mm),Measured Stiffness (MPa),Estimated Stiffness (MPa),Difference "
    "(%),m-value",
    "8,980.7,0.016,1000,1001,0.1,0.312,",
    "15,980.5,0.03,800,799,-0.125,0.305,",
    "30,980.5,0.06,600,601,0.167,0.3,",
    "60,980.5,0.12,400,401,0.25,0.295,",
    "120,980.5,0.24,300,299,-0.333,0.29,",
    "240,980.5,0.48,200,201,0.5,0.285,",
});

// The record's fields, in order, as the station writes them for FillRealistic.
const std::vector<std::string> kAsciiFields = {
    "V 4.2",
    "B1                    ",
    "PG 64-22              ",
    "J. Smith              ",
    "03/05/24",
    "14:30:05",
    "01/15/24",
    "02/03/24",
    "0.999876",
    " 0.312",
    " 0.305",
    " 0.300",
    " 0.295",
    " 0.290",
    " 0.285",
    "  -18.0",
    "  -18.0",
    "  6.350",
    " 12.700",
    "    1001",
    "     799",
    "     601",
    "     401",
    "     299",
    "     201",
    "    1000",
    "     800",
    "     600",
    "     400",
    "     300",
    "     200",
    "   980.7",
    "   980.5",
    "   980.5",
    "   980.5",
    "   980.5",
    "   980.5",
    "      2120",
    "  0.050986",
    "  0.000125",
    "   60",
    "  0.01600",
    "  0.03000",
    "  0.06000",
    "  0.12000",
    "  0.24000",
    "  0.48000",
    "   2.987600",
    "  -0.280000",
    "  -0.012300",
    " ",
};

// TZ is set after DocFixture::SetUp, so any times the fixture makes are not affected by it.
class ExportTest : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        // The write failure hook is cleared here too, so a test that stops early cannot leave
        // failing writes for the tests after it.
        platform::SetWriteFailureHook(nullptr);
        DocFixture::TearDown();
    }
    // Names in the folder other than the configuration folder.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != "config") names.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    fw::ScriptedSaveDialog dialog;
    // Declared after dialog, so it is built after the dialog it is given and destroyed before it.
    fw::ServiceScope<fw::SaveDialogService> dialogScope{dialog};
};

TEST_F(ExportTest, CsvGoldenFile) {
    CQXRYXTestDoc doc;
    FillRealistic(doc);
    ASSERT_TRUE(doc.ExportCsv(dir + "/T1.csv"));
    const std::string csv = Read(dir + "/T1.csv");
    ASSERT_EQ(csv.substr(0, kCsvHead.size()), kCsvHead);
    // Nine labels, the empty line, the heads, then 501 rows, the last at 250 s.
    size_t lines = 0;
    for (size_t i = 0; i < csv.size(); ++i) {
        if (csv[i] == '\n') {
            ++lines;
            // i - 1 is never out of range here, because the file starts with "Project", so its
            // first byte is not a line end.
            EXPECT_EQ(csv[i - 1], '\r') << "bare LF at " << i;
        }
    }
    EXPECT_EQ(lines, 11u + 501u);
    // 22 bytes are CR LF, the 18 bytes of the row and CR LF. Point 500 at 0.5 s each reads 250 s,
    // with force 980.9 since 500 % 3 = 2.
    EXPECT_EQ(csv.substr(csv.size() - 22), "\r\n250,980.9,0.5,-18,\r\n");
}

// With 1681 samples every 30, points 501 and 502 read 270 s and 300 s. Their forces follow i % 3:
// 501 gives 980.5 and 502 gives 980.7.
TEST_F(ExportTest, CsvTimesAfterTheFirst250Seconds) {
    CQXRYXTestDoc doc;
    FillRealistic(doc, 503);
    doc.m_totalSamples = 1681;
    doc.m_sampleInterval = 30;
    ASSERT_TRUE(doc.ExportCsv(dir + "/T1.csv"));
    const std::string csv = Read(dir + "/T1.csv");
    EXPECT_NE(csv.find("\r\n250,980.9,0.5,-18,\r\n270,980.5,0.501,-17.9,\r\n300,980.7,0.502,-18,\r\n"),
              std::string::npos);
}

TEST_F(ExportTest, LimsGoldenFileBesideTheTestFile) {
    CQXRYXTestDoc doc;
    FillRealistic(doc);
    doc.SetPathName(dir + "/T1.ryx", false);
    ASSERT_TRUE(doc.ExportLimsCsv());
    // A LIMS export that succeeds shows no message.
    EXPECT_EQ(box.Count(), 0u);
    EXPECT_EQ(Read(dir + "/T1LIMS.csv"), kLims);
    // Only the LIMS file is in the folder: no temporary file is left after the rename.
    EXPECT_EQ(Files(), std::vector<std::string>{"T1LIMS.csv"});

    // The stem keeps its folder and loses any extension, whatever its case, and then gets
    // LIMS.csv.
    EXPECT_EQ(exportformat::LimsPath("/data/T1.ryx"), "/data/T1LIMS.csv");
    EXPECT_EQ(exportformat::LimsPath("/data/T1"), "/data/T1LIMS.csv");
    EXPECT_EQ(exportformat::LimsPath("T1.RYX"), "T1LIMS.csv");
}

// The offsets are the ones the DOS 4.2 import reads (kLayout42 and ParseHeader): dates at 71 to
// 95, temperatures at 147 and 154, beam at 161 and 168, and constants at 319 to 349. The import's
// scaling also holds: 2120 is 0.0212 times 1e5, and 0.050986 is 0.5 divided by 9.80665.
TEST_F(ExportTest, AsciiRecordGoldenFileAndOffsets) {
    CQXRYXTestDoc doc;
    FillRealistic(doc);
    ASSERT_TRUE(doc.ExportAsciiDat(dir + "/T1.dat"));
    const std::string rec = Read(dir + "/T1.dat");
    std::string expected;
    for (const std::string& f : kAsciiFields) expected += f;
    EXPECT_EQ(rec, expected);
    ASSERT_EQ(rec.size(), 442u);
    // Where the fields begin in the 442-byte record.
    struct Field {
        size_t offset;
        const char* text;
    };
    const Field fields[] = {
        {0, "V 4.2B1 "},     {27, "PG 64-22"},    {49, "J. Smith"},     {71, "03/05/24"},
        {79, "14:30:05"},    {87, "01/15/24"},    {95, "02/03/24"},     {103, "0.999876"},
        {111, " 0.312"},     {141, " 0.285"},     {147, "  -18.0"},     {161, "  6.350"},
        {168, " 12.700"},    {175, "    1001"},   {223, "    1000"},    {271, "   980.7"},
        {319, "      2120"}, {329, "  0.050986"}, {339, "  0.000125"},  {349, "   60"},
        {354, "  0.01600"},  {399, "  0.48000"},  {408, "   2.987600"}, {430, "  -0.012300 "}};
    // Each field is compared over the length of its text only. The last entry includes the
    // record's final blank at byte 441.
    for (const Field& f : fields) EXPECT_EQ(rec.substr(f.offset, strlen(f.text)), f.text) << f.offset;
}

// CsvText alone gives a bare LF inside the quoted text (see StreamNumbersAndCsvTexts), while the
// file expected here has CR LF there, as at every other line end.
TEST_F(ExportTest, TextsAreQuotedAndWrittenInWindows1252) {
    CQXRYXTestDoc doc;
    FillRealistic(doc);
    doc.m_project.m_data = "Lab \"A\", north";
    doc.m_operator.m_data = "Line1\r\nLine2";
    // The UTF-8 micro sign takes two bytes here and must come out as the single byte \xB5.
    doc.m_specimen.m_data = "\xC2\xB5-B1";  // UTF-8 micro sign
    doc.m_testName.m_data = "T,1";
    doc.SetPathName(dir + "/T1.ryx", false);
    ASSERT_TRUE(doc.ExportCsv(dir + "/T1.csv"));
    const std::string head =
        Lines({"Project,\"Lab \"\"A\"\", north\"", "Operator,\"Line1", "Line2\"", "Specimen,\xB5-B1"});
    EXPECT_EQ(Read(dir + "/T1.csv").substr(0, head.size()), head);

    ASSERT_TRUE(doc.ExportLimsCsv());
    const std::string lims = Read(dir + "/T1LIMS.csv");
    EXPECT_NE(lims.find("\r\nFile Name,\"T,1\"\r\n"), std::string::npos);
    EXPECT_NE(lims.find("\r\nSpecimen,\xB5-B1\r\n"), std::string::npos);

    // The record pads bytes, so the one-byte micro sign leaves 18 blanks.
    ASSERT_TRUE(doc.ExportAsciiDat(dir + "/T1.dat"));
    const std::string rec = Read(dir + "/T1.dat");
    // The 22-byte specimen field starts at 5 after the mark. Three bytes of text leave 19 for
    // padding, minus one for the micro sign's second UTF-8 byte, which is dropped, so 18 blanks
    // remain.
    EXPECT_EQ(rec.substr(5, 22), "\xB5-B1" + std::string(18, ' '));
    EXPECT_EQ(rec.size(), 442u);
}

TEST_F(ExportTest, LongTextWidensItsFieldInsteadOfOverrunning) {
    CQXRYXTestDoc doc;
    FillRealistic(doc);
    const std::string longText(60, 'S');
    doc.m_specimen.m_data = longText;
    doc.m_fitA.m_data = 1e30f;  // far wider than the field
    ASSERT_TRUE(doc.ExportAsciiDat(dir + "/T1.dat"));
    const std::string rec = Read(dir + "/T1.dat");
    // The 60-byte specimen moves the project from offset 27 to 5 + 60 = 65; nothing is cut.
    EXPECT_EQ(rec.substr(5, 60), longText);
    EXPECT_EQ(rec.substr(65, 8), "PG 64-22");
    EXPECT_EQ(rec.substr(rec.size() - 1), " ");
    // 38 of the extra bytes come from the specimen (60 - 22), and at least 20 more from the
    // widened fit value A.
    EXPECT_GT(rec.size(), 442u + 38u + 20u);
}

TEST_F(ExportTest, UnknownTimesKeepTheRecordLength) {
    CQXRYXTestDoc doc;
    FillRealistic(doc);
    doc.m_testTime = 0;         // never set
    doc.m_confidenceDate = -1;  // before 1970: cannot be formatted
    ASSERT_TRUE(doc.ExportAsciiDat(dir + "/T1.dat"));
    const std::string rec = Read(dir + "/T1.dat");
    ASSERT_EQ(rec.size(), 442u);
    // " Unknown" is 8 bytes, as wide as "03/05/24" or "14:30:05". The record stays 442 bytes, and
    // the test time's date and time fields at 71 read it twice.
    EXPECT_EQ(rec.substr(71, 16), " Unknown Unknown");
    EXPECT_EQ(rec.substr(95, 8), " Unknown");
    ASSERT_TRUE(doc.ExportCsv(dir + "/T1.csv"));
    // The CSV writes the same text for an unknown timestamp.
    EXPECT_NE(Read(dir + "/T1.csv").find("\r\nTimestamp, Unknown\r\n"), std::string::npos);
}

TEST_F(ExportTest, IncompleteTestWritesNothingAnd411) {
    CQXRYXTestDoc doc;
    // Points 0 to 479 are stored; point 480 lies at 240 s, the last report time.
    FillRealistic(doc, 480);  // point 480 missing
    doc.SetPathName(dir + "/T1.ryx", false);
    EXPECT_FALSE(doc.ExportCsv(dir + "/T1.csv"));
    EXPECT_FALSE(doc.ExportAsciiDat(dir + "/T1.dat"));
    // ExportCsv and ExportAsciiDat show no message on failure; ExportLimsCsv and OnExportData show
    // one each.
    EXPECT_EQ(box.Count(), 0u);  // their caller reports
    EXPECT_FALSE(doc.ExportLimsCsv());
    ASSERT_EQ(box.Count(), 1u);
    EXPECT_EQ(box.Texts()[0], "Could not save file");

    dialog.Answer(dir + "/T1", 1);
    doc.OnExportData();
    ASSERT_EQ(box.Count(), 2u);
    EXPECT_EQ(box.Texts()[1], "Could not save file");
    EXPECT_TRUE(Files().empty());

    fw::CmdUI ui(ID_EXPORT_DATA);
    ASSERT_TRUE(doc.OnUpdateCommand(ui));
    EXPECT_FALSE(ui.IsEnabled());
    // Adding point 480 enables the command, though fewer than 501 points are stored.
    doc.AddPoint(CQXFloatData(0.48f), CQXFloatData(980.5f), CQXFloatData(-18.0f));
    ASSERT_TRUE(doc.OnUpdateCommand(ui));
    EXPECT_TRUE(ui.IsEnabled());
}

TEST_F(ExportTest, FailedComputationRefusesTheResultFiles) {
    CQXRYXTestDoc doc;
    FillRealistic(doc);
    doc.m_bResultsValid = FALSE;
    doc.SetPathName(dir + "/T1.ryx", false);
    // Only ExportLimsCsv shows its refusal, so one message in all.
    EXPECT_FALSE(doc.ExportAsciiDat(dir + "/T1.dat"));
    EXPECT_FALSE(doc.ExportLimsCsv());
    EXPECT_EQ(box.Count(), 1u);
    // The points alone are still worth having.
    EXPECT_TRUE(doc.ExportCsv(dir + "/T1.csv"));
    EXPECT_EQ(Files(), std::vector<std::string>{"T1.csv"});
}

TEST_F(ExportTest, FailedWriteKeepsTheEarlierFileAndLeavesNoHalfFile) {
    CQXRYXTestDoc doc;
    FillRealistic(doc);
    doc.SetPathName(dir + "/T1.ryx", false);
    WriteFile("T1.csv", "earlier");
    WriteFile("T1.dat", "earlier");
    WriteFile("T1LIMS.csv", "earlier");
    // Every write fails as if the disk were full. Only the LIMS export shows a message, as in the
    // incomplete test.
    platform::SetWriteFailureHook([](const std::string&) { return ENOSPC; });
    EXPECT_FALSE(doc.ExportCsv(dir + "/T1.csv"));
    EXPECT_FALSE(doc.ExportAsciiDat(dir + "/T1.dat"));
    EXPECT_FALSE(doc.ExportLimsCsv());
    EXPECT_EQ(box.Count(), 1u);
    platform::SetWriteFailureHook(nullptr);
    // The hook is cleared before reading back. Each earlier file keeps its content, and no
    // temporary file remains beside them.
    for (const char* name : {"T1.csv", "T1.dat", "T1LIMS.csv"}) EXPECT_EQ(Read(dir + "/" + name), "earlier");
    EXPECT_EQ(Files(), (std::vector<std::string>{"T1.csv", "T1.dat", "T1LIMS.csv"}));

    // A folder where the file should go.
    fs::create_directory(dir + "/out.csv");
    EXPECT_FALSE(doc.ExportCsv(dir + "/out.csv"));
    // Entry 1 turns "out" into out.csv, which is the folder made above. The message names that
    // full path and says why.
    dialog.Answer(dir + "/out", 1);
    doc.OnExportData();
    ASSERT_EQ(box.Count(), 2u);
    // Which file, and why.
    EXPECT_EQ(box.Texts()[1],
              "Could not save file\n\n" + dir + "/out.csv is a folder, not a file, and is not written over.");
}

TEST_F(ExportTest, ExportDataCommandFollowsTheChosenEntry) {
    CQXRYXTestDoc doc;
    FillRealistic(doc);
    struct Case {
        const char* typed;
        int entry;
        const char* written;
    };
    // Entries are counted from 1: 1 is CSV and 2 is ASCII. An extension that matches in any case
    // is kept; any other extension gets the format's one added.
    const Case cases[] = {{"T1.CSV", 1, "T1.CSV"}, {"T1", 1, "T1.csv"},     {"T1.txt", 1, "T1.txt.csv"},
                          {"T2", 2, "T2.dat"},     {"T3.DAT", 2, "T3.DAT"}, {"T4.csv", 2, "T4.csv.dat"}};
    for (const Case& c : cases) {
        fs::remove_all(dir + "/out");
        fs::create_directory(dir + "/out");
        dialog.Answer(dir + "/out/" + c.typed, c.entry);
        ASSERT_TRUE(doc.OnCommand(ID_EXPORT_DATA));
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir + "/out"))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{c.written}) << c.typed;
    }
    EXPECT_EQ(box.Count(), 0u);
    // The ASCII file written under a .csv name is still the 442-byte record.
    EXPECT_EQ(Read(dir + "/out/T4.csv.dat").size(), 442u);

    const fw::SaveDialogRequest& r = dialog.Requests().at(0);
    EXPECT_EQ(r.filter, "Comma Separated Values (*.csv)|*.csv|ASCII file format      (*.dat)|*.dat||");
    // The dialog is opened with no proposed name and no default extension, so ExportPath alone
    // adds the extension.
    EXPECT_TRUE(r.fileName.empty());
    EXPECT_TRUE(r.defaultExtension.empty());
    EXPECT_EQ(r.flags, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER);

    // Cancel ends the command; an entry that names no format fails.
    fs::remove_all(dir + "/out");
    dialog.Cancel();
    doc.OnExportData();
    EXPECT_EQ(box.Count(), 0u);
    // Entry 3 names no format: the command fails with one message and writes nothing under the
    // chosen name.
    dialog.Answer(dir + "/T5.xls", 3);
    doc.OnExportData();
    ASSERT_EQ(box.Count(), 1u);
    EXPECT_EQ(box.Texts()[0], "Could not save file");
    EXPECT_FALSE(platform::FileExists(dir + "/T5.xls"));
}

// The exports write every stored time as it is; only one never set (0) or
// before 1970 reads " Unknown". The report's rule for years before 1972 is
// not theirs.
TEST(ExportText, FileTimesOfAnyYear) {
    // 31536000 s is 365 days, which is 1971-01-01, and 63071999 is the last second of 1971.
    // Months, days and hours have no leading zeros, and hour 0 reads 12 AM.
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        Time64 t;
        const char* dateTime;
        const char* date;
    };
    const Case cases[] = {
        {0, " Unknown", " Unknown"},
        {-100, " Unknown", " Unknown"},
        {1, "1/1/1970 12:00:01 AM", "1/1/1970"},
        {31536000, "1/1/1971 12:00:00 AM", "1/1/1971"},
        {63071999, "12/31/1971 11:59:59 PM", "12/31/1971"},
        {1709649005, "3/5/2024 2:30:05 PM", "3/5/2024"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exporttext::FileDateTime(c.t), c.dateTime) << c.t;
        EXPECT_EQ(exporttext::FileDate(c.t), c.date) << c.t;
    }
}

// The report's times take their pattern in the locale in force (C here);
// a time before 1972 was never set and reads " Unknown", where the texts by
// the files' rule still show it.
TEST(ExportText, ReportTimesInTheLocaleAndUnknownBefore1972) {
    // 63072000 s is 1972-01-01 00:00:00, the first time the report shows. The blanks before the
    // pattern are kept in front of the text.
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        Time64 t;
        const char* dateTime;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {0, " Unknown", " Unknown", " Unknown"},
        {63071999, " Unknown", " Unknown", " Unknown"},  // 1971-12-31 23:59:59
        {63072000, "     Sat Jan  1 00:00:00 1972", " 01/01/72", " 00:00:00"},
        {1709640000, "     Tue Mar  5 12:00:00 2024", " 03/05/24", " 12:00:00"},
        {1735689599, "     Tue Dec 31 23:59:59 2024", " 12/31/24", " 23:59:59"},
        {-100, " Unknown", " Unknown", " Unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exporttext::ReportTimeText(c.t, "     %c"), c.dateTime) << c.t;
        EXPECT_EQ(exporttext::ReportTimeText(c.t, " %x"), c.date) << c.t;
        EXPECT_EQ(exporttext::ReportTimeText(c.t, " %X"), c.time) << c.t;
    }
    // LocaleTimeText has no 1972 rule and still shows 1971, but a time of 0 reads " Unknown" there
    // too.
    EXPECT_EQ(exporttext::LocaleTimeText(63071999, " %x"), " 12/31/71");
    EXPECT_EQ(exporttext::LocaleTimeText(0, " %x"), " Unknown");
}

TEST(ExportText, StreamNumbersAndCsvTexts) {
    // At most six significant digits, with no trailing zeros: 12.345678 becomes 12.3457, and
    // 1234567 switches to exponent form as 1.23457e+06.
    const std::pair<float, const char*> numbers[] = {
        {0.5f, "0.5"},       {250.0f, "250"}, {12.345678f, "12.3457"},
        {0.00001f, "1e-05"}, {-18.0f, "-18"}, {1234567.0f, "1.23457e+06"},
        {0.0f, "0"}};
    for (const auto& [value, text] : numbers) EXPECT_EQ(exporttext::StreamNumber(value), text);
    // Only a text with a comma, a quote or a line break is quoted. Quotes are doubled, and CR LF
    // or a lone CR becomes LF. An empty text stays empty and is not quoted.
    const std::pair<const char*, const char*> texts[] = {
        {"plain text", "plain text"},         {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"l1\nl2", "\"l1\nl2\""},
        {"l1\r\nl2\rl3", "\"l1\nl2\nl3\""},   {"", ""}};
    for (const auto& [in, out] : texts) EXPECT_EQ(exporttext::CsvText(in), out) << in;
}

TEST(ExportPaths, WithExtension) {
    EXPECT_EQ(exportformat::WithExtension("T1.CSV", ".csv"), "T1.CSV");
    EXPECT_EQ(exportformat::WithExtension("T1", ".csv"), "T1.csv");
    EXPECT_EQ(exportformat::WithExtension("T1.txt", ".csv"), "T1.txt.csv");
    // An empty name gets the bare extension, and a folder part is kept as it is.
    EXPECT_EQ(exportformat::WithExtension("", ".csv"), ".csv");
    EXPECT_EQ(exportformat::WithExtension("a/b.Dat", ".dat"), "a/b.Dat");
}

TEST_F(ExportTest, GermanProcessLocaleGivesTheSameBytes) {
    CQXRYXTestDoc doc;
    FillRealistic(doc);
    // These bytes are built while the process locale is still C; the files written after the
    // switch must match them.
    const std::string csv = exportformat::CsvFile(doc);
    const std::string lims = exportformat::LimsFile(doc);
    const std::string rec = exportformat::AsciiRecord(doc);

    ASSERT_TRUE(ryxtest::UseGermanLocale()) << "localedef could not build de_DE.UTF-8";

    doc.SetPathName(dir + "/T1.ryx", false);
    ASSERT_TRUE(doc.ExportCsv(dir + "/T1.csv"));
    ASSERT_TRUE(doc.ExportLimsCsv());
    ASSERT_TRUE(doc.ExportAsciiDat(dir + "/T1.dat"));
    EXPECT_EQ(Read(dir + "/T1.csv"), csv);
    EXPECT_EQ(Read(dir + "/T1LIMS.csv"), lims);
    EXPECT_EQ(Read(dir + "/T1.dat"), rec);
    // The LIMS text built in the C locale must also equal the golden text.
    EXPECT_EQ(lims, kLims);
    // The locale is put back to C so the tests after this one run with it.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
