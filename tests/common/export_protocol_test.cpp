// The export pull protocol and its CSV and XLSX files.
#include "common/export/export_protocol.h"
#include "common/export/export_writers.h"
#include "common/file_dialogs.h"
#include "platform/text/gbk_text.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/xlsx_sheet.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QXmlStreamReader>
#include <map>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb::common {
namespace {

// A file that cannot be opened reads as empty, so a missing export shows up as a failed content
// check in the calling test.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using test::ReadSheet;

// Builds an export of three columns whose content is easy to predict. The comma in the second
// caption and the quotes in row 2 are there to make the CSV writer quote its fields.
ExpData Sample(int rows) {
    ExpData exp;
    exp.SetColumnCount(3);
    exp.SetColumnCaption(1, "日期");
    exp.SetColumnCaption(2, "摘要, 备注");
    exp.SetColumnCaption(3, "金额");
    exp.SetColumnType(3, ExportType::Double);
    exp.SetRowCount(rows);
    // The export pulls its rows through this callback, with row and column numbers starting at 1.
    // The lambda captures nothing, so the returned copy does not depend on locals of this
    // function.
    exp.LoadData = [](std::int32_t n, ColData& data) {
        // The day is padded to two digits: row 3 gives 2005-03-03.
        data.setValue(1, QStringLiteral("2005-03-%1").arg(n, 2, 10, QLatin1Char('0')));
        data.setValue(2, n == 2 ? QStringLiteral("含\"引号\"") : QStringLiteral("摘要%1").arg(n));
        data.setValue(3, n * 1.25);
    };
    return exp;
}

TEST(ExportProtocol, XlsxOpensWithTheSameRows) {
    QTemporaryDir dir;
    ExpData exp = Sample(3);
    const QString path = dir.filePath("a.xlsx");
    ASSERT_TRUE(exp.RunExportTo(path, ExportFormat::Xlsx, "上机日志"));
    const auto rows = ReadSheet(path);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (QStringList{"日期", "摘要, 备注", "金额"}));
    // The amount is read back as the plain number: 1 * 1.25 is 1.25, and row 2 gives 2.5 without a
    // trailing zero.
    EXPECT_EQ(rows[1], (QStringList{"2005-03-01", "摘要1", "1.25"}));
    EXPECT_EQ(rows[2], (QStringList{"2005-03-02", "含\"引号\"", "2.5"}));
    EXPECT_EQ(rows[3], (QStringList{"2005-03-03", "摘要3", "3.75"}));
}

TEST(ExportProtocol, CsvInUtf8WithBomOrInGbk) {
    QTemporaryDir dir;
    ExpData exp = Sample(2);
    ASSERT_TRUE(exp.RunExportTo(dir.filePath("u.csv"), ExportFormat::CsvUtf8, "t"));
    const QByteArray utf8 = ReadFile(dir.filePath("u.csv"));
    EXPECT_TRUE(utf8.startsWith("\xEF\xBB\xBF"));
    // The three bytes of the byte order mark are skipped before comparing. A field with a comma is
    // put in quotes, and a quote inside a field is doubled, so 含"引号" ends in three quotes: two for
    // the inner one and one that closes the field.
    EXPECT_EQ(QString::fromUtf8(utf8.mid(3)),
              "日期,\"摘要, 备注\",金额\r\n2005-03-01,摘要1,1.25\r\n2005-03-02,\"含\"\"引号\"\"\",2.5\r\n");
    // The same export object is run a second time, so a run must leave its columns and callback
    // usable.
    ASSERT_TRUE(exp.RunExportTo(dir.filePath("g.csv"), ExportFormat::CsvGbk, "t"));
    const QByteArray gbk = ReadFile(dir.filePath("g.csv"));
    // The GBK file has no byte order mark and otherwise holds the same text as the UTF-8 one.
    EXPECT_EQ(gbk, ToGbk(QString::fromUtf8(utf8.mid(3))));
}

// Amounts handed over as Money: CSV carries the decimal text, XLSX a number
// that reads back to the same cents (a sheet cell is a double, so the test
// reads it as one and rounds to the column's decimals, as a spreadsheet does).
TEST(ExportProtocol, AmountsKeepEveryCent) {
    // The fixed amounts cover large values, a double with a binary remainder, a single negative
    // cent and zero. The checks below refer to them by position, so new ones belong at the end of
    // this list.
    std::vector<Money> amounts = {*Money::parse("12345678901234.56"), *Money::fromDouble(0.1 + 0.2, 2),
                                  *Money::parse("0.07"), *Money::parse("99999999999.99"),
                                  *Money::parse("9999999999999.99"), *Money::parse("-0.01"), Money()};
    // The fixed seed gives the same amounts in each run, so a failure can be repeated. The
    // multiplication wraps modulo 2^64, which is well defined for an unsigned type.
    std::uint64_t seed = 20240601;  // amounts up to 10^13 with random cents
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // Raw Money counts ten-thousandths. The shift keeps the number from being negative, the
        // remainder keeps it below 10^17, which is 10^13 in money, and dividing and multiplying by
        // 100 clears the last two places: raw 12345678 becomes 12345600, or 1234.56.
        amounts.push_back(Money::fromRaw(std::int64_t(seed >> 1) % 100000000000000000LL / 100 * 100));
    }
    ExpData exp;
    exp.SetColumnCount(2);
    exp.SetColumnCaption(1, "行");
    exp.SetColumnCaption(2, "金额");
    exp.SetColumnType(2, ExportType::Currency);
    // Two decimals apply to a column for which none were set.
    EXPECT_EQ(exp.ColumnDecimals(2), 2);
    exp.SetRowCount(std::int32_t(amounts.size()));
    exp.LoadData = [&](std::int32_t n, ColData& data) {
        data.setValue(1, QString::number(n));
        // Row numbers start at 1 and the vector at 0. The callback refers to the vector, which
        // must therefore outlive both exports.
        data.setValue(2, amounts[std::size_t(n - 1)]);
    };
    QTemporaryDir dir;
    ASSERT_TRUE(exp.RunExportTo(dir.filePath("m.csv"), ExportFormat::CsvUtf8, "t"));
    // Splitting this simply works because no field here contains a line break.
    const QStringList lines = QString::fromUtf8(ReadFile(dir.filePath("m.csv")).mid(3)).split("\r\n");
    ASSERT_EQ(lines.size(), qsizetype(amounts.size() + 2));  // captions, rows, the empty rest
    EXPECT_EQ(lines[1], "1,12345678901234.56");
    // 0.1 + 0.2 is a little more than 0.3 in a double; fromDouble rounded it to 0.30 before the
    // export.
    EXPECT_EQ(lines[2], "2,0.30");
    EXPECT_EQ(lines[6], "6,-0.01");
    EXPECT_EQ(lines[7], "7,0.00");
    for (std::size_t i = 0; i < amounts.size(); ++i)
        ASSERT_EQ(lines[qsizetype(i + 1)].section(',', 1), amounts[i].toString(2)) << i;

    ASSERT_TRUE(exp.RunExportTo(dir.filePath("m.xlsx"), ExportFormat::Xlsx, "t"));
    const auto rows = ReadSheet(dir.filePath("m.xlsx"));
    ASSERT_EQ(rows.size(), amounts.size() + 1);
    EXPECT_EQ(rows[1][1], "12345678901234.56");
    // As a number the cell drops the trailing zero that the CSV text keeps; the number format
    // checked below brings it back on screen.
    EXPECT_EQ(rows[2][1], "0.3");
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        ASSERT_EQ(rows[i + 1].size(), 2) << i;
        bool ok = false;
        const double cell = rows[i + 1][1].toDouble(&ok);
        ASSERT_TRUE(ok) << rows[i + 1][1].toStdString();
        // The largest amounts are about 10^15 cents, below the 2^53 up to which a double holds
        // every integer, so rounding to two decimals finds the exact cent again.
        ASSERT_EQ(Money::fromDouble(cell, 2), amounts[i]) << rows[i + 1][1].toStdString();
    }
    // The amounts are shown with the column's two decimals.
    QProcess unzip;
    // With -p unzip writes the named part to its standard output, so nothing is unpacked to disk.
    // The unzip program has to be on the path.
    unzip.start("unzip", {"-p", dir.filePath("m.xlsx"), "xl/styles.xml"});
    unzip.waitForFinished();
    EXPECT_TRUE(unzip.readAllStandardOutput().contains("formatCode=\"#,##0.00\""));
}

TEST(ExportProtocol, AmountColumnsTakeTheirOwnDecimals) {
    ExpData exp;
    exp.SetColumnCount(3);
    exp.SetColumnDecimals(1, 0);
    exp.SetColumnDecimals(2, 4);
    // The limit is already applied when the value is set, as reading it back shows.
    exp.SetColumnDecimals(3, 9);  // at most four
    EXPECT_EQ(exp.ColumnDecimals(3), 4);
    exp.SetRowCount(1);
    exp.LoadData = [](std::int32_t, ColData& data) {
        for (int c = 1; c <= 3; ++c)
            data.setValue(c, *Money::parse("1234.5678"));
    };
    QTemporaryDir dir;
    ASSERT_TRUE(exp.RunExportTo(dir.filePath("d.csv"), ExportFormat::CsvGbk, "t"));
    // With no decimals 1234.5678 is rounded up to 1235, not cut to 1234. Column 3 asked for nine
    // decimals and shows four.
    EXPECT_TRUE(ReadFile(dir.filePath("d.csv")).endsWith("\r\n1235,1234.5678,1234.5678\r\n"));
    ASSERT_TRUE(exp.RunExportTo(dir.filePath("d.xlsx"), ExportFormat::Xlsx, "t"));
    const auto rows = ReadSheet(dir.filePath("d.xlsx"));
    ASSERT_EQ(rows.size(), 2u);
    // The workbook must hold the rounded value itself, not the full amount behind a shorter
    // display format.
    EXPECT_EQ(rows[1], (QStringList{"1235", "1234.5678", "1234.5678"}));
}

TEST(ExportProtocol, NoBodyRowsNeverPullsARow) {
    QTemporaryDir dir;
    ExpData exp = Sample(0);
    int pulled = 0;
    // Replaces the callback from Sample with one that only counts its calls.
    exp.LoadData = [&](std::int32_t, ColData&) { ++pulled; };
    ASSERT_TRUE(exp.RunExportTo(dir.filePath("e.xlsx"), ExportFormat::Xlsx, "t"));
    EXPECT_EQ(pulled, 0);
    // The caption row is still written when there are no body rows.
    EXPECT_EQ(ReadSheet(dir.filePath("e.xlsx")).size(), 1u);
}

TEST(ExportProtocol, UnwritableTargetFails) {
    ExpData exp = Sample(1);
    // The folder does not exist, so the file cannot be created. Both writers have to report this
    // through the return value.
    EXPECT_FALSE(exp.RunExportTo("/nonexistent/dir/x.xlsx", ExportFormat::Xlsx, "t"));
    EXPECT_FALSE(exp.RunExportTo("/nonexistent/dir/x.csv", ExportFormat::CsvUtf8, "t"));
}

TEST(ExportProtocol, ColumnsRememberWhatWasSetAndUnsetTypesAreText) {
    ExpData exp;
    exp.SetColumnCount(2);
    exp.SetColumnCaption(2, "b");
    exp.SetColumnType(1, ExportType::Currency);
    // Column 5 lies beyond the two columns. Setting it neither adds a column nor fails, and
    // reading it gives an empty caption.
    exp.SetColumnCaption(5, "ignored");
    EXPECT_EQ(exp.ColumnCount(), 2);
    EXPECT_EQ(exp.ColumnCaption(2), "b");
    EXPECT_EQ(exp.ColumnType(1), ExportType::Currency);
    EXPECT_EQ(exp.ColumnType(2), ExportType::Text);
    EXPECT_EQ(exp.ColumnCaption(5), "");
}

// Takes the place of the file dialog: it records each request and returns whatever answer the test
// has set, the same one until the test changes it.
class ScriptedFiles : public FileDialogService {
public:
    FileDialogAnswer ask(const FileDialogRequest& request) override {
        requests.push_back(request);
        return answer;
    }
    FileDialogAnswer answer;
    std::vector<FileDialogRequest> requests;
};

TEST(ExportProtocol, RunExportAsksForTheFileAndTheCsvEncoding) {
    QTemporaryDir dir;
    ScriptedFiles files;
    // The installed service is an object on this test's stack, so the previous one has to be put
    // back before the test ends.
    FileDialogService* previous = InstallFileDialogService(&files);
    test::ScriptedUi ui;
    test::ScopedUi installed(ui);

    ExpData exp = Sample(1);
    // 9 is neither of the values checked below, so the test sees that RunExport really sets the
    // result.
    std::int16_t result = 9;
    files.answer.status = FileDialogAnswer::Status::Cancelled;
    // Cancelling is not an error: the call returns true, and only the result tells 0, nothing
    // written, from 1, file written.
    EXPECT_TRUE(exp.RunExport("上机日志", result));
    EXPECT_EQ(result, 0);
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_TRUE(files.requests[0].save);
    EXPECT_EQ(files.requests[0].title, "上机日志");

    files.answer = {FileDialogAnswer::Status::Chosen, dir.filePath("x.csv"), 0, {}};
    // The reply is set before the call because RunExport asks for the encoding while it runs.
    ui.answer(MsgResult::Yes);  // GBK
    EXPECT_TRUE(exp.RunExport("上机日志", result));
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(ReadFile(dir.filePath("x.csv")).startsWith("\xEF\xBB\xBF"));
    // Decoding as GBK gives the first caption, which shows the encoding itself and not just the
    // absence of the mark.
    EXPECT_TRUE(FromGbk(ReadFile(dir.filePath("x.csv"))).startsWith("日期"));
    InstallFileDialogService(previous);
}

// The type chosen in the dialog decides the format and the extension of a
// name typed without one; a name typed with one of the two extensions is
// taken as written.
TEST(ExportProtocol, TheChosenTypeDecidesTheFormatAndTheExtension) {
    QTemporaryDir dir;
    ScriptedFiles files;
    FileDialogService* previous = InstallFileDialogService(&files);
    test::ScriptedUi ui;
    test::ScopedUi installed(ui);
    struct Case {
        const char* typed;
        int filter;  // 1 Excel, 2 CSV, 0 not said
        const char* written;
        bool csv;
    };
    // An extension in the typed name wins over the chosen type, in either case of letters:
    // "tb5.CSV" stays CSV although Excel was chosen. ".2024" is neither of the two extensions, so
    // ".csv" is added after it and does not replace it. With no type given, Excel is used.
    const Case cases[] = {
        {"tb2", 2, "tb2.csv", true},       {"tb3", 1, "tb3.xlsx", false}, {"tb4", 0, "tb4.xlsx", false},
        {"tb5.CSV", 1, "tb5.CSV", true},   {"tb6.xlsx", 2, "tb6.xlsx", false},
        {"tb7.2024", 2, "tb7.2024.csv", true},
    };
    for (const Case& c : cases) {
        ExpData exp = Sample(2);
        files.answer = {FileDialogAnswer::Status::Chosen, dir.filePath(c.typed), 0, {}, c.filter};
        ui.answer(MsgResult::No);  // UTF-8, when asked
        std::int16_t result = 0;
        ASSERT_TRUE(exp.RunExport("科目余额表", result)) << c.typed;
        // Reading the file under its expected name checks the extension along with the content; a
        // wrong name would give no bytes.
        const QByteArray bytes = ReadFile(dir.filePath(c.written));
        ASSERT_FALSE(bytes.isEmpty()) << c.written;
        EXPECT_EQ(bytes.startsWith("PK"), !c.csv) << c.written;  // a workbook is a zip
        if (c.csv) {
            // The text is looked for anywhere in the file because the byte order mark and the
            // captions come before it.
            EXPECT_TRUE(QString::fromUtf8(bytes).contains(QStringLiteral("摘要1"))) << c.written;
        }
        ui.clearRecords();
    }
    InstallFileDialogService(previous);
}

// The program's own file dialog: choosing the CSV type and typing a name
// without an extension gives the name the CSV extension.
TEST(ExportProtocol, TheFileDialogGivesATypedNameTheChosenTypesExtension) {
    QTemporaryDir dir;
    FileDialogRequest request;
    request.title = QStringLiteral("试算平衡表");
    request.filter = QStringLiteral("Excel 工作簿(*.xlsx)|*.xlsx|CSV 文件(*.csv)|*.csv");
    request.defaultExt = QStringLiteral("xlsx");
    request.fileName = dir.filePath(QStringLiteral("试算平衡表"));
    request.save = true;
    // ask() blocks while the modal dialog is open, so the input is queued beforehand and runs
    // inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(types && name);
        // setCurrentIndex does not emit the signals that a user's choice does, so they are emitted
        // by hand.
        types->setCurrentIndex(1);  // as the user picks it
        Q_EMIT types->activated(1);
        Q_EMIT types->textActivated(types->itemText(1));
        name->setText(QStringLiteral("tb2"));
        // accept is protected in QFileDialog, so it is called by name through the meta-object
        // system.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const FileDialogAnswer answer = FileDialogs().ask(request);
    EXPECT_EQ(answer.status, FileDialogAnswer::Status::Chosen);
    // The typed name gets the extension of the chosen type, although the request's default
    // extension is xlsx.
    EXPECT_EQ(QFileInfo(answer.fileName).fileName(), QStringLiteral("tb2.csv"));
    // Filters are counted from 1, so entry 1 of the combo box is filter 2.
    EXPECT_EQ(answer.filterIndex, 2);
    EXPECT_EQ(FilterExtension(request.filter, 1), QStringLiteral("xlsx"));
    // A pattern that matches all files names no extension to add.
    EXPECT_EQ(FilterExtension(QStringLiteral("全部(*.*)|*.*"), 1), QString());
}

// Without a caption row, row n of the window is row n of the file (a
// spreadsheet report's cell B2 lands in B2).
TEST(ExportProtocol, WithoutTheCaptionRowTheFirstRowPulledIsTheFilesFirstRow) {
    QTemporaryDir dir;
    ExpData exp = Sample(2);
    exp.SetCaptionRow(false);
    ASSERT_TRUE(exp.RunExportTo(dir.filePath("r.xlsx"), ExportFormat::Xlsx, "报表"));
    const auto rows = ReadSheet(dir.filePath("r.xlsx"));
    ASSERT_EQ(rows.size(), 2u);
    // The first data row now stands where the captions would be.
    EXPECT_EQ(rows[0].value(0), QStringLiteral("2005-03-01"));
    ASSERT_TRUE(exp.RunExportTo(dir.filePath("r.csv"), ExportFormat::CsvUtf8, "报表"));
    const QString csv = QString::fromUtf8(ReadFile(dir.filePath("r.csv")).mid(3));
    EXPECT_TRUE(csv.startsWith(QStringLiteral("2005-03-01,摘要1,1.25\r\n"))) << csv.toStdString();
    // Two line ends for two rows: no caption line and no empty line in its place.
    EXPECT_EQ(csv.count(QStringLiteral("\r\n")), 2);
}

// Each column of a workbook is as wide as its widest text, a Chinese
// character counting two, whatever width the window gave it.
TEST(ExportProtocol, WorkbookColumnsAreAsWideAsTheirTexts) {
    QTemporaryDir dir;
    ExpData exp;
    exp.SetColumnCount(3);
    exp.SetColumnCaption(1, "科目代码");
    exp.SetColumnCaption(2, "科目名称");
    exp.SetColumnCaption(3, "期末余额");
    // Gives each column the same window width, so widths that follow the texts can be told from
    // widths copied from here.
    for (int c = 1; c <= 3; ++c)
        exp.SetColumnWidth(c, 40);
    exp.SetRowCount(2);
    exp.LoadData = [](std::int32_t n, ColData& data) {
        data.setValue(1, QStringLiteral("1002%1").arg(n));
        data.setValue(2, n == 1 ? QStringLiteral("银行存款 - 工商银行人民币户") : QStringLiteral("现金"));
        data.setValue(3, Money::fromRaw(123456789012345));  // 12,345,678,901.2345
    };
    const QString path = dir.filePath(QStringLiteral("w.xlsx"));
    ASSERT_TRUE(exp.RunExportTo(path, ExportFormat::Xlsx, "科目余额表"));
    QProcess unzip;
    // The widths are read from the sheet's own XML, since ReadSheet returns only the cell texts.
    unzip.start("unzip", {"-p", path, "xl/worksheets/sheet1.xml"});
    unzip.waitForFinished();
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    std::map<int, double> widths;
    while (!xml.atEnd()) {
        xml.readNext();
        // The entries are keyed by the first column an element applies to. One element spanning
        // several columns would leave fewer than the three entries expected below.
        if (xml.isStartElement() && xml.name() == QLatin1String("col"))
            widths[xml.attributes().value("min").toInt()] = xml.attributes().value("width").toDouble();
    }
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_GE(widths[1], 9.0);   // the heading: four characters of two
    // Twelve Chinese characters count 24, and the blank, dash and blank add 3, which makes 27.
    EXPECT_GE(widths[2], 27.0);  // the long name
    // The amount is measured as displayed: 13 digits, three commas and the point make 17
    // characters.
    EXPECT_GE(widths[3], 17.0);  // 12,345,678,901.23
    EXPECT_LE(widths[2], 40.0);
}

}  // namespace
}  // namespace qb::common
