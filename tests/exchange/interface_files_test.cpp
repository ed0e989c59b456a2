// Interface files of the national data-interface standard: the helpers of
// the format and the export of a set made by CreateAccountSet, posted.
#include "tests/exchange/exchange_fixture.h"

#include "exchange/interface_files.h"
#include "period/posting_run.h"
#include "platform/profile/ini_file.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace qb::exchange {
namespace {

// Checks the helpers of the interface-file format on literal input, then the export of a posted
// set by reading back what lands on disk. The export test saves one voucher, posts it and runs
// SaveFormatSetting. The definition file is then read through the profile functions, and the data
// files through Lines, which decodes GBK, splits at CRLF and gives the single line "<missing>" for
// a file that does not open. GetFStr picks fields out of these lines, so it serves both as a
// subject and as a tool here.
QStringList Lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("\n") && !bytes.contains("\r\n")) << path.toStdString();
    return FromGbk(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

TEST(InterfaceFormat, FieldsFoldersAndMonthEdges) {
    EXPECT_EQ(GetFStr("a\tb\tc\t", 1), "a");
    EXPECT_EQ(GetFStr("a\tb\tc\t", 3), "c");
    // The third TAB closes "c", so field 4 is empty just as a field past the end is; fields count
    // from 1 and 0 also gives an empty string.
    EXPECT_EQ(GetFStr("a\tb\tc\t", 4), "");
    EXPECT_EQ(GetFStr("a\tb", 2), "b");
    EXPECT_EQ(GetFStr("a\tb", 0), "");
    EXPECT_EQ(GetFileDir("C:\\a\\b.ini", true), "C:\\a\\");
    EXPECT_EQ(GetFileDir("C:\\a\\b.ini", false), "b.ini");
    EXPECT_EQ(GetFileDir("/x/b.ini", true), "/x/");
    EXPECT_EQ(GetFileDir("b.ini", true), "");
    EXPECT_EQ(GetFileDir("b.ini", false), "b.ini");
    // The result has as many parts as asked for: three parts are padded to four.
    EXPECT_EQ(GetTxtF("科目代码,1,2", 4), (QStringList{"科目代码", "1", "2", ""}));
    EXPECT_EQ(GetTxtF("", 2), (QStringList{"", ""}));
    EXPECT_EQ(MonthEdgeDate(2003, 2, true), QDate(2003, 2, 28));
    EXPECT_EQ(MonthEdgeDate(2003, 4, false), QDate(2003, 4, 1));
    EXPECT_FALSE(MonthEdgeDate(2003, 13, true).isValid());
    EXPECT_EQ(PlainNumber(-500), "-500");
    EXPECT_EQ(PlainNumber(0.125), "0.125");
    EXPECT_EQ(PlainNumber(-0.0), "0");
}

class InterfaceExport : public test::ExchangeFixture {};

// A line counts only if the section header fills it exactly: a space before or after spoils it.
// Two equal headers still pass, so the names need not differ.
TEST_F(InterfaceExport, DefinitionFilesNeedTwoSectionLines) {
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {{"[账套]\r\n账套名称=x\r\n", false},
                 {"[账套]\r\n[会计月历]\r\n", true},
                 {"[账套]\r\n[账套]\r\n", true},
                 {" [账套]\r\n[会计月历] \r\n", false}};
    for (const Case& c : cases) {
        const QString file = path("def.ini");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToGbk(QString::fromUtf8(c.text)));
        f.close();
        // Prompts of the former case would break the comparison of the whole list below.
        ui.clearRecords();
        EXPECT_EQ(FileIni(file), c.accepted) << c.text;
        if (!c.accepted) {
            EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("当前文件") + file + QStringLiteral("\n\r不是标准格式定义文件")});
        }
    }
    ui.clearRecords();
    EXPECT_FALSE(FileIni(path("none.ini")));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("必需选择存在的格式定义文件")});
}

TEST_F(InterfaceExport, WritesTheSetIntoFiveGbkFiles) {
    // A credit-side account ends at -500; the voucher summary carries a TAB.
    saveVoucher(QStringLiteral("转"), 1, QDate(2024, 1, 10),
                {entry("6602", Money::units(500), {}, QStringLiteral("办公\t费")), entry("2202", {}, Money::units(500))});
    period::PostingRequest posting;
    posting.ignoreCheckRule = true;
    ASSERT_EQ(period::RunPosting(*db, posting).outcome, period::PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    const QString dir = path("out");
    QDir().mkpath(dir);
    // The voucher file goes to another folder so that both ways of naming a file are seen:
    // account.dat beside the definition is stored as a bare name, voucher.dat with its full path.
    const QString other = path("data");
    QDir().mkpath(other);
    const InterfaceFiles files{QDir(dir).filePath("def.ini"), QDir(dir).filePath("account.dat"),
                               QDir(dir).filePath("cy.dat"), QDir(other).filePath("voucher.dat"),
                               QDir(dir).filePath("bal.dat")};
    QStringList progress;
    ASSERT_TRUE(SaveFormatSetting(*db, files, [&](int, const QString& line) {
        if (!line.isEmpty())
            progress << line;
    })) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(progress.contains(QStringLiteral("凭证数据成功导出.....")));
    EXPECT_TRUE(FileIni(files[0]));
    EXPECT_EQ(ReadProfileString(files[0], "账套", "账套名称"), QStringLiteral("测试公司"));
    EXPECT_EQ(ReadProfileString(files[0], "账套", "当前会计期间"), "1");
    EXPECT_TRUE(ReadProfileString(files[0], "会计月历", "期间1").startsWith("1,20240101,20240131,1"));
    EXPECT_TRUE(ReadProfileString(files[0], "会计月历", "期间2").endsWith(",0"));
    EXPECT_EQ(ReadProfileString(files[0], "科目", "文件名"), "account.dat");
    EXPECT_EQ(ReadProfileString(files[0], "凭证", "文件名"), files[3]);
    EXPECT_EQ(ReadProfileString(files[0], "科目", "科目结构"), "4,2,2");
    EXPECT_EQ(ReadProfileString(files[0], "余额", "字段14"), "原币期末贷方余额,14,1");
    {
        // The raw bytes are searched because ReadProfileString shows neither the encoding nor the
        // line ends.
        QFile f(files[0]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains(ToGbk(QStringLiteral("[账套]\r\n"))));
    }

    const QStringList vouchers = Lines(files[3]);
    ASSERT_EQ(vouchers.size(), 2);
    // The TAB in the summary must become a space; left in, it would make 22 TABs and shift each
    // later field by one.
    EXPECT_EQ(vouchers[0].count('\t'), 21);
    EXPECT_EQ(GetFStr(vouchers[0], 2), "2024-01-10");
    EXPECT_EQ(GetFStr(vouchers[0], 5), QStringLiteral("办公 费"));
    EXPECT_EQ(GetFStr(vouchers[0], 10), "500");
    EXPECT_EQ(GetFStr(vouchers[0], 18), "True");

    const QStringList accounts = Lines(files[1]);
    EXPECT_TRUE(accounts.contains(QStringLiteral("2202\t1\t应付账款\t201\tC\t\t\t"))) << accounts.join("|").toStdString();
    QStringList currencies;
    for (const QString& line : Lines(files[4])) {
        if (GetFStr(line, 3) != "2202" || GetFStr(line, 2) != "1")
            continue;
        currencies << GetFStr(line, 4);  // the "*" total and the currency
        EXPECT_EQ(line.count('\t'), 22);
        EXPECT_EQ(GetFStr(line, 1), "2024");
        // The credit of 500 is in field 8. The closing balance keeps its sign in the credit fields
        // 14 and 15 (-500), while the debit fields 11 and 12 hold 0.
        EXPECT_EQ(GetFStr(line, 8), "500");
        EXPECT_EQ(GetFStr(line, 11), "0");
        EXPECT_EQ(GetFStr(line, 12), "0");
        EXPECT_EQ(GetFStr(line, 14), "-500");
        EXPECT_EQ(GetFStr(line, 15), "-500");
    }
    // This also fails when no line matched, in which case the loop would have checked nothing.
    EXPECT_EQ(currencies, (QStringList{"*", "RMB"}));
}

}  // namespace
}  // namespace qb::exchange
