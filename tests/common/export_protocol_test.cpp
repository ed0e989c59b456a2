// The export pull protocol and its CSV and XLSX files.
#include "common/export/export_protocol.h"
#include "common/export/export_writers.h"
#include "common/file_dialogs.h"
#include "platform/text/gbk_text.h"
#include "tests/support/scripted_ui.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace qb::common {
namespace {

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first sheet of a workbook as rows of cell texts (inline strings or numbers).
std::vector<QStringList> ReadSheet(const QString& xlsx) {
    QProcess unzip;
    unzip.start("unzip", {"-p", xlsx, "xl/worksheets/sheet1.xml"});
    unzip.waitForFinished();
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    std::vector<QStringList> rows;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("row"))
            rows.emplace_back();
        else if (xml.isStartElement() && (xml.name() == QLatin1String("t") || xml.name() == QLatin1String("v")))
            rows.back() << xml.readElementText();
    }
    return rows;
}

ExpData Sample(int rows) {
    ExpData exp;
    exp.SetColumnCount(3);
    exp.SetColumnCaption(1, "日期");
    exp.SetColumnCaption(2, "摘要, 备注");
    exp.SetColumnCaption(3, "金额");
    exp.SetColumnType(3, ExportType::Double);
    exp.SetRowCount(rows);
    exp.LoadData = [](std::int32_t n, ColData& data) {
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
    EXPECT_EQ(QString::fromUtf8(utf8.mid(3)),
              "日期,\"摘要, 备注\",金额\r\n2005-03-01,摘要1,1.25\r\n2005-03-02,\"含\"\"引号\"\"\",2.5\r\n");
    ASSERT_TRUE(exp.RunExportTo(dir.filePath("g.csv"), ExportFormat::CsvGbk, "t"));
    const QByteArray gbk = ReadFile(dir.filePath("g.csv"));
    EXPECT_EQ(gbk, ToGbk(QString::fromUtf8(utf8.mid(3))));
}

TEST(ExportProtocol, NoBodyRowsNeverPullsARow) {
    QTemporaryDir dir;
    ExpData exp = Sample(0);
    int pulled = 0;
    exp.LoadData = [&](std::int32_t, ColData&) { ++pulled; };
    ASSERT_TRUE(exp.RunExportTo(dir.filePath("e.xlsx"), ExportFormat::Xlsx, "t"));
    EXPECT_EQ(pulled, 0);
    EXPECT_EQ(ReadSheet(dir.filePath("e.xlsx")).size(), 1u);
}

TEST(ExportProtocol, UnwritableTargetFails) {
    ExpData exp = Sample(1);
    EXPECT_FALSE(exp.RunExportTo("/nonexistent/dir/x.xlsx", ExportFormat::Xlsx, "t"));
    EXPECT_FALSE(exp.RunExportTo("/nonexistent/dir/x.csv", ExportFormat::CsvUtf8, "t"));
}

TEST(ExportProtocol, ColumnsRememberWhatWasSetAndUnsetTypesAreText) {
    ExpData exp;
    exp.SetColumnCount(2);
    exp.SetColumnCaption(2, "b");
    exp.SetColumnType(1, ExportType::Currency);
    exp.SetColumnCaption(5, "ignored");
    EXPECT_EQ(exp.ColumnCount(), 2);
    EXPECT_EQ(exp.ColumnCaption(2), "b");
    EXPECT_EQ(exp.ColumnType(1), ExportType::Currency);
    EXPECT_EQ(exp.ColumnType(2), ExportType::Text);
    EXPECT_EQ(exp.ColumnCaption(5), "");
}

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
    FileDialogService* previous = InstallFileDialogService(&files);
    test::ScriptedUi ui;
    test::ScopedUi installed(ui);

    ExpData exp = Sample(1);
    std::int16_t result = 9;
    files.answer.status = FileDialogAnswer::Status::Cancelled;
    EXPECT_TRUE(exp.RunExport("上机日志", result));
    EXPECT_EQ(result, 0);
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_TRUE(files.requests[0].save);
    EXPECT_EQ(files.requests[0].title, "上机日志");

    files.answer = {FileDialogAnswer::Status::Chosen, dir.filePath("x.csv"), 0, {}};
    ui.answer(MsgResult::Yes);  // GBK
    EXPECT_TRUE(exp.RunExport("上机日志", result));
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(ReadFile(dir.filePath("x.csv")).startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(FromGbk(ReadFile(dir.filePath("x.csv"))).startsWith("日期"));
    InstallFileDialogService(previous);
}

}  // namespace
}  // namespace qb::common
