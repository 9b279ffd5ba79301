/*
 * Builds the bytes of three exports from a test document and writes them. The CSV holds the test
 * conditions and every point; the LIMS CSV holds the conditions, the calibration, the fit and one
 * row per report point; the ASCII record is one line of fixed-format fields. Both CSVs get CR LF
 * line ends and code page 1252 through ToFileBytes; the record converts only its strings.
 * OnExportData shows the save dialog, which adds the extension through ExportPath, then checks
 * that the test is complete (and, for the record, that results are valid) before writing. A failed
 * write is reported as 411 followed by WriteFailureText.
 */
#include "data/ExportFormats.h"

#include <sys/stat.h>

#include <ctime>
#include <iterator>

#include "data/CQXRYXTestDoc.h"
#include "data/ExportText.h"
#include "framework/core/Exceptions.h"
#include "framework/core/FileDialog.h"
#include "framework/core/Strings.h"
#include "platform/CodePage.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"

namespace exportformat {

namespace {

constexpr UINT kIdsCouldNotSave = 411;
constexpr UINT kIdsCsvFilter = 654;
constexpr UINT kIdsDatFilter = 655;
// Why an export was not written; each names the file (%1).
constexpr UINT kIdsWriteDiskFull = 951;
constexpr UINT kIdsWriteAccessDenied = 952;
constexpr UINT kIdsWriteNoFolder = 953;
constexpr UINT kIdsWriteFolderTakesNoFiles = 954;
constexpr UINT kIdsWriteFolderInTheWay = 955;
constexpr UINT kIdsWriteNotRegular = 956;
constexpr UINT kIdsWriteError = 957;  // %2: the error's number

using exporttext::CsvText;
using exporttext::StreamNumber;

// The formats below are written with "\n"; the file has CR LF, as a Windows
// text stream writes it.
std::string ToFileBytes(std::string_view utf8) {
    std::string out;
    // The reserve allows one CR for every 16 bytes, so 1600 bytes reserve 1700; more line ends
    // only make the string grow.
    out.reserve(utf8.size() + utf8.size() / 16);
    for (char ch : utf8) {
        // The CR goes in before the LF, so "a\nb" becomes "a\r\nb"; the code page conversion runs
        // once on the whole result.
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return platform::Utf8ToCp1252(out);
}

// Each label carries its own trailing comma, so the value lands in the second CSV column.
std::string Label(std::string_view label, std::string_view value) {
    std::string s(label);
    s += value;
    s += '\n';
    return s;
}

std::string Num(const CQXFloatData& cell) {
    return StreamNumber(cell.m_data);
}

// A getter returns null for an index outside the points, and that reads as 0.0f here instead of
// being dereferenced.
float Cell(const CQXFloatData* cell) {
    return cell ? cell->m_data : 0.0f;
}

// "%m/%d/%y" and "%H:%M:%S" of a stored time, whatever its year; a time never
// set keeps the field's 8 characters as " Unknown".
std::string RecordDate(Time64 t) {
    std::tm tm{};
    if (!exporttext::ToLocalTimeOfFile(t, tm)) return exporttext::UnknownTime();
    // tm_year counts from 1900, so 1999 gives 99 and 2005 gives 105, which prints as "05".
    return platform::FormatC("%02d/%02d/%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
}

std::string RecordTimeOfDay(Time64 t) {
    std::tm tm{};
    if (!exporttext::ToLocalTimeOfFile(t, tm)) return exporttext::UnknownTime();
    return platform::FormatC("%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace

// One header block of conditions, then a blank line and one row per point; each row ends with a
// comma before the newline.
std::string CsvFile(const CQXRYXTestDoc& doc) {
    std::string s;
    s += Label("Project,", CsvText(doc.m_project.m_data));
    s += Label("Operator,", CsvText(doc.m_operator.m_data));
    s += Label("Specimen,", CsvText(doc.m_specimen.m_data));
    s += Label("Timestamp,", exporttext::FileDateTime(doc.m_testTime));
    s += Label("Target Temperature (C),", Num(doc.m_targetTemperature));
    s += Label("Soak Time (minutes),", Num(doc.m_soakTime));
    s += "Beam Span (mm),101.6\n";
    s += Label("Beam Width (mm),", Num(doc.m_beamWidth));
    s += Label("Beam Thickness (mm),", Num(doc.m_beamThickness));
    s += "\nTime (s),Force (mN),Deflection (mm),Temperature (C)\n";
    // The getters are non-const but only read here; i stays below GetPointCount, so Point never
    // returns null and the dereferences below hold.
    auto& d = const_cast<CQXRYXTestDoc&>(doc);
    for (int i = 0; i < doc.GetPointCount(); ++i) {
        // Up to index 500, PointTime is half the index, so index 3 prints as 1.5.
        s += StreamNumber(static_cast<float>(doc.PointTime(i)));
        s += ',';
        s += Num(*d.GetForce(i));
        s += ',';
        s += Num(*d.GetDeflection(i));
        s += ',';
        s += Num(*d.GetTemperature(i));
        s += ",\n";
    }
    return ToFileBytes(s);
}

// Needs the computed results (fit, stiffness, deviations); its callers check m_bResultsValid
// before calling it.
std::string LimsFile(const CQXRYXTestDoc& doc) {
    auto& d = const_cast<CQXRYXTestDoc&>(doc);
    std::string s;
    s += Label("Project,", CsvText(doc.m_project.m_data));
    s += Label("Operator,", CsvText(doc.m_operator.m_data));
    s += Label("Specimen,", CsvText(doc.m_specimen.m_data));
    s += Label("Timestamp,", exporttext::FileDateTime(doc.m_testTime));
    s += Label("File Name,", CsvText(doc.m_testName.m_data));
    s += Label("RYX ID,", CsvText(doc.m_apparatusId.m_data));
    s += Label("Target Temperature (C),", Num(doc.m_targetTemperature));
    s += Label("Minimum Temperature (C),", Num(doc.m_minTemperature));
    s += Label("Maximum Temperature (C),", Num(doc.m_maxTemperature));
    s += Label("Temp Cal Date,", exporttext::FileDate(doc.m_tempCalibrationDate));
    s += Label("Soak Time (minutes),", Num(doc.m_soakTime));
    s += Label("Beam Width (mm),", Num(doc.m_beamWidth));
    s += Label("Beam Thickness (mm),", Num(doc.m_beamThickness));
    // These three values are scaled by 100, 1000 and 1e6 to the units their labels name.
    s += Label("Conf Test (GPa),", StreamNumber(doc.m_confidenceResult.m_data * 100.0f));
    s += Label("Conf Date,", exporttext::FileDate(doc.m_confidenceDate));
    s += Label("Force Const (mN/bit),", Num(doc.m_forceConstant));
    s += Label("Defl Const (µm/bit),", StreamNumber(doc.m_deflectionConstant.m_data * 1000.0f));
    s += Label("Compliance (µm/N),", StreamNumber(doc.m_compliance.m_data * 1000000.0f));
    s += Label("Cal Date,", exporttext::FileDate(doc.m_calibrationDate));
    // The extra newline leaves a blank line between the setup block and the fit block.
    s += Label("Software Version,", CsvText(doc.m_softwareVersion.m_data) + "\n");
    s += Label("A = ,", Num(doc.m_fitA));
    s += Label("B = ,", Num(doc.m_fitB));
    s += Label("C = ,", Num(doc.m_fitC));
    s += Label("R² = ,", Num(doc.m_rSquared));
    // Points 0 and 1 are the 0.0 s and 0.5 s readings, since PointTime is 0.5 * index up to index
    // 500.
    s += Label("Force(mN)(t=0.0s) = ,", StreamNumber(Cell(d.GetForce(0))));
    s += Label("Deflection(mm)(t-0.0s) = ,", StreamNumber(Cell(d.GetDeflection(0))));
    s += Label("Force(mN)(t=0.5s) = ,", StreamNumber(Cell(d.GetForce(1))));
    s += Label("Deflection(mm)(t-0.5s) = ,", StreamNumber(Cell(d.GetDeflection(1))));
    s += Label("Max Neg Force Deviation(mN)(t=0.5-5.0s) = ,", Num(doc.m_negDeviationEarly));
    s += Label("Max Pos Force Deviation(mN)(t=0.5-5.0s) = ,", Num(doc.m_posDeviationEarly));
    s += Label("Max Neg Force Deviation(mN)(t=5.0-240.0s) = ,", Num(doc.m_negDeviationLate));
    s += Label("Max Pos Force Deviation(mN)(t=5.0-240.0s) = ,", Num(doc.m_posDeviationLate));
    s += Label("Average Force(mN)(t=0.5-240.0s) = ,", Num(doc.m_averageForce));
    s += Label("Maximum Force(mN)(t=0.5-240.0s) = ,", Num(doc.m_maxForce));
    s += Label("Minimun Force(mN)(t=0.5-240.0s) = ,", Num(doc.m_minForce));
    s += "\nTime (s),Force (mN),Deflection (mm),Measured Stiffness (MPa),Estimated Stiffness (MPa),"
         "Difference (%),m-value\n";
    // kReportPoints and kReportTimes pair up: point 480 is 240 s, point 16 is 8 s.
    for (int k = 0; k < 6; ++k) {
        const int p = CQXRYXTestDoc::kReportPoints[k];
        const size_t i = static_cast<size_t>(k);
        const float values[] = {doc.m_reportTimes[i].m_data,
                                Cell(d.GetForce(p)),
                                Cell(d.GetDeflection(p)),
                                doc.m_measuredStiffness[i].m_data,
                                doc.m_estimatedStiffness[i].m_data,
                                doc.m_difference[i].m_data,
                                doc.m_mValue[i].m_data};
        for (size_t v = 0; v < std::size(values); ++v) {
            s += StreamNumber(values[v]);
            // Every value is followed by a comma, and the last one also by the newline.
            s += v + 1 < std::size(values) ? "," : ",\n";
        }
    }
    return ToFileBytes(s);
}

// Gives one line with no newline and no CR LF; ToFileBytes is not applied, so the strings are
// converted one by one.
std::string AsciiRecord(const CQXRYXTestDoc& doc) {
    using platform::FormatC;
    auto& d = const_cast<CQXRYXTestDoc&>(doc);
    auto dbl = [](float f) { return static_cast<double>(f); };
    // Every field is formatted on its own, to the length it needs.
    std::string r = "V 4.2";
    // Converting first makes the padding count code page bytes: a UTF-8 "é" is two bytes but one
    // after conversion. A name longer than 22 bytes widens the field.
    r += FormatC("%-22s", platform::Utf8ToCp1252(doc.m_specimen.m_data).c_str());
    r += FormatC("%-22s", platform::Utf8ToCp1252(doc.m_project.m_data).c_str());
    r += FormatC("%-22s", platform::Utf8ToCp1252(doc.m_operator.m_data).c_str());
    r += RecordDate(doc.m_testTime);
    r += RecordTimeOfDay(doc.m_testTime);
    r += RecordDate(doc.m_calibrationDate);
    r += RecordDate(doc.m_confidenceDate);
    r += FormatC("%8.6f", dbl(doc.m_rSquared.m_data));
    for (const CQXFloatData& m : doc.m_mValue) r += FormatC(" %5.3f", dbl(m.m_data));
    // Point 120 is the reading at 60 s.
    r += FormatC(" %6.1f", dbl(Cell(d.GetTemperature(120))));
    r += FormatC(" %6.1f", dbl(doc.m_targetTemperature.m_data));
    r += FormatC(" %6.3f", dbl(doc.m_beamThickness.m_data));
    r += FormatC(" %6.3f", dbl(doc.m_beamWidth.m_data));
    // A precision of zero rounds stiffness to a whole number.
    for (const CQXFloatData& s : doc.m_estimatedStiffness) r += FormatC(" %7.f", dbl(s.m_data));
    for (const CQXFloatData& s : doc.m_measuredStiffness) r += FormatC(" %7.f", dbl(s.m_data));
    for (int p : CQXRYXTestDoc::kReportPoints) r += FormatC(" %7.1f", dbl(Cell(d.GetForce(p))));
    r += FormatC(" %9.f", dbl(doc.m_confidenceResult.m_data * 100000.0f));
    // The division is done in double, after the float is widened.
    r += FormatC(" %9.6f", static_cast<double>(doc.m_forceConstant.m_data) / 9.80665);
    r += FormatC(" %9.6f", dbl(doc.m_deflectionConstant.m_data));
    r += FormatC(" %4.f", dbl(doc.m_soakTime.m_data));
    for (int p : CQXRYXTestDoc::kReportPoints) r += FormatC(" %8.5f", dbl(Cell(d.GetDeflection(p))));
    r += FormatC(" %10.6f", dbl(doc.m_fitA.m_data));
    r += FormatC(" %10.6f", dbl(doc.m_fitB.m_data));
    r += FormatC(" %10.6f", dbl(doc.m_fitC.m_data));
    // The record ends with a space and no line end.
    r += ' ';
    return r;
}

// The match ignores case: "a.CSV" is kept, "a" becomes "a.csv" and "a.txt" becomes "a.txt.csv".
std::string WithExtension(const std::string& path, std::string_view ext) {
    if (path.size() >= ext.size() &&
        platform::EqualsNoCase(std::string_view(path).substr(path.size() - ext.size()), ext))
        return path;
    return path + std::string(ext);
}

// "dir/T1.ryx" gives "dir/T1LIMS.csv"; a path with no folder gives the bare name.
std::string LimsPath(const std::string& testPath) {
    const std::string base = platform::BaseName(testPath);
    const std::string name = base.substr(0, base.size() - platform::Extension(base).size()) + "LIMS.csv";
    const std::string dir = platform::DirName(testPath);
    return dir.empty() ? name : platform::JoinPath(dir, name);
}

// Filter 1 is CSV and 2 is DAT, the order of the two filter strings in OnExportData; any other
// index leaves the chosen name unchanged.
std::string ExportPath(const std::string& chosen, int filterIndex) {
    if (filterIndex == 1) return WithExtension(chosen, ".csv");
    if (filterIndex == 2) return WithExtension(chosen, ".dat");
    return chosen;
}

namespace {

// What is at path, following links: 0 when nothing is.
mode_t TypeAt(const std::string& path) {
    struct stat st {};
    // Masking with S_IFMT keeps only the file type bits; a failed stat, such as for a missing
    // file, gives 0.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

}  // namespace

// Returns 0 on success; the callers test for nonzero.
platform::ErrorCode WriteExportFile(const std::string& path, std::string_view bytes) {
    return platform::WriteFileAtomic(path, bytes);
}

std::string WriteFailureText(const std::string& path, platform::ErrorCode error) {
    // What is at path is checked before the error code, so a folder or device there is named
    // whatever code the write returned.
    const mode_t type = TypeAt(path);
    if (type == S_IFDIR) return fw::FormatString1(kIdsWriteFolderInTheWay, path);
    if (type != 0 && type != S_IFREG) return fw::FormatString1(kIdsWriteNotRegular, path);
    switch (error) {
        case platform::kErrorDiskFull:
            return fw::FormatString1(kIdsWriteDiskFull, path);
        case platform::kErrorAccessDenied:
            return fw::FormatString1(kIdsWriteAccessDenied, path);
        case platform::kErrorFileNotFound:
        case platform::kErrorPathNotFound: {
            // No file can be made there: the folder is missing, or it is
            // one that takes none (/proc).
            const std::string dir = platform::DirName(path);
            // An empty folder part means the current folder. If that folder exists, it refuses new
            // files; if it does not, the folder is missing.
            return fw::FormatString1(platform::IsDirectory(dir.empty() ? "." : dir)
                                         ? kIdsWriteFolderTakesNoFiles
                                         : kIdsWriteNoFolder,
                                     path);
        }
        default:
            // Unlisted codes show their number as %2.
            return fw::FormatString(fw::LoadString(kIdsWriteError), {path, std::to_string(error)});
    }
}

}  // namespace exportformat

// The CSV holds only the conditions and the points, so it needs a complete test but not valid
// results.
BOOL CQXRYXTestDoc::ExportCsv(const std::string& path) {
    if (!IsTestComplete()) return FALSE;
    return exportformat::WriteExportFile(path, exportformat::CsvFile(*this)) == 0;
}

BOOL CQXRYXTestDoc::ExportAsciiDat(const std::string& path) {
    // A failed computation must not leave a file as if it were the results.
    if (!IsTestComplete() || !m_bResultsValid) return FALSE;
    return exportformat::WriteExportFile(path, exportformat::AsciiRecord(*this)) == 0;
}

BOOL CQXRYXTestDoc::ExportLimsCsv() {
    // The path is built first so that a refusal names the LIMS file.
    const std::string path = exportformat::LimsPath(GetPathName());
    if (!IsTestComplete() || !m_bResultsValid) {
        ReportSaveLoadException(path, nullptr, true, exportformat::kIdsCouldNotSave);
        return FALSE;
    }
    if (const platform::ErrorCode err = exportformat::WriteExportFile(path, exportformat::LimsFile(*this))) {
        const fw::FileException e(err);  // names the cause after 411
        ReportSaveLoadException(path, &e, true, exportformat::kIdsCouldNotSave);
        return FALSE;
    }
    return TRUE;
}

namespace {

// A failure whose whole message is already written.
class Told : public fw::Exception {
public:
    // Message() gives the stored text unchanged, so a report shows the whole message as written.
    explicit Told(std::string text) : m_text(std::move(text)) {}
    std::string Message() const override { return m_text; }

private:
    std::string m_text;
};

}  // namespace

void CQXRYXTestDoc::OnExportData() {
    fw::SaveDialogRequest request;
    request.filter =
        fw::LoadString(exportformat::kIdsCsvFilter) + fw::LoadString(exportformat::kIdsDatFilter);
    request.flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    // The dialog asks about the file written, its extension added, and
    // hands that one back.
    request.writtenPath = exportformat::ExportPath;
    fw::SaveDialogResult chosen;
    if (!fw::SaveDialogs().ShowSave(request, chosen)) return;

    // The dialog gives the file written, its extension added.
    const std::string& path = chosen.path;
    // A format the test can give (complete, with results for the ASCII
    // record): its bytes; else nothing is written and 411 says so.
    std::string bytes;
    // Completeness is checked again here, after the dialog closes.
    if (chosen.filterIndex == 1 && IsTestComplete())
        bytes = exportformat::CsvFile(*this);
    else if (chosen.filterIndex == 2 && IsTestComplete() && m_bResultsValid)
        bytes = exportformat::AsciiRecord(*this);
    else {
        // With no exception, the report uses the default text of 411.
        ReportSaveLoadException(path, nullptr, true, exportformat::kIdsCouldNotSave);
        return;
    }
    if (const platform::ErrorCode err = exportformat::WriteExportFile(path, bytes)) {
        // Which file, and why, after 411.
        const std::string text = fw::LoadString(exportformat::kIdsCouldNotSave) + "\n\n" +
                                 exportformat::WriteFailureText(path, err);
        const Told told(text);
        ReportSaveLoadException(path, &told, true, exportformat::kIdsCouldNotSave);
    }
}
