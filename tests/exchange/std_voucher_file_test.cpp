// Standard voucher files: export from one set made by CreateAccountSet and
// import into another, the file and layout checks, the voucher checks of the
// import with their questions, and the import against a second process that
// saves vouchers while a question is open.
#include "tests/exchange/exchange_fixture.h"

#include "admin/account_set.h"
#include "basedata/currency_maintenance.h"
#include "common/file_dialogs.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "exchange/dlgExportVch.h"
#include "exchange/dlgImportProblems.h"
#include "exchange/std_voucher_file.h"
#include "exchange/std_voucher_layout.h"
#include "exchange/voucher_values.h"
#include "platform/dbf/dbf_table.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_store.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "common/app_session.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace qb::exchange {
namespace {

namespace MsgResult = common::MsgResult;
using test::ExchangeFixture;

using test::kChildSet;
using test::kChildGroup;
using test::kChildNumber;
using test::RunChildSave;

class ScriptedFiles : public common::FileDialogService {
public:
    QString next;
    common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
        common::FileDialogAnswer a;
        a.status = next.isEmpty() ? common::FileDialogAnswer::Status::Cancelled
                                  : common::FileDialogAnswer::Status::Chosen;
        a.fileName = next;
        return a;
    }
};

using Record = std::map<QString, QString>;

// A voucher file written field by field as another program would write it.
void WriteFile(const QString& path, const std::vector<Record>& records,
               std::vector<dbf::FieldDef> fields = StdVoucherFieldDefs()) {
    auto t = dbf::DbfTable::create(path, fields);
    ASSERT_TRUE(t.ok()) << t.error().text.toStdString();
    for (const Record& r : records) {
        auto rec = (*t)->appendRecord();
        ASSERT_TRUE(rec.ok());
        for (const auto& [field, value] : r)
            ASSERT_TRUE((*t)->setText(*rec, field, value).ok()) << field.toStdString();
    }
    ASSERT_TRUE((*t)->close().ok());
}

// One entry of a file voucher with the key fields filled.
Record Row(const QString& group, int num, int entry, const QString& account, const QString& debit,
           const QString& credit, const QString& date = QStringLiteral("20240115")) {
    return {{"fDate", date},           {"FPeriod", date.mid(4, 2)}, {"FGroup", group},
            {"FNum", QString::number(num)}, {"FEntryID", QString::number(entry)}, {"FExp", QStringLiteral("文件凭证")},
            {"FAcctID", account},      {"FCyID", "RMB"},            {"FExchrate", "1"},
            {"FFcyAmt", debit == "0" ? credit : debit}, {"FDebit", debit}, {"FCredit", credit},
            {"FPrepare", "Other"},     {"FPosted", "F"},            {"FDeleted", "F"}};
}

QByteArray Digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class StdVoucherFile : public ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        previousFiles = common::InstallFileDialogService(&files);
        SetVoucherRangeAsker([this](const QString&, VoucherFileChoice& c) {
            const QString folder = c.folder, name = c.fileName;
            const bool append = c.append, overwrite = c.overwrite;
            c = range;
            c.folder = folder;
            c.fileName = name;
            c.append = append;
            c.overwrite = overwrite;
            return true;
        });
        SetImportProblemsAsker([this](const QString& summary, const QStringList& listed, bool anyGood) {
            problemSummary = summary;
            problems = listed;
            offered = anyGood;
            return importGood;
        });
        range.startDate = QDate(2024, 1, 1);
        range.endDate = QDate(2024, 12, 31);
        range.all = true;
        range.unpostedOnly = false;
        file = path(QStringLiteral("VCH.DBF"));
    }
    void TearDown() override {
        SetVoucherRangeAsker({});
        SetImportProblemsAsker({});
        common::InstallFileDialogService(previousFiles);
        ExchangeFixture::TearDown();
    }
    VoucherFileChoice choice(const QString& p) const {
        VoucherFileChoice c = range;
        c.folder = QFileInfo(p).absolutePath();
        c.fileName = QFileInfo(p).fileName();
        return c;
    }
    // Three vouchers of the source: 转1 and 转2 in January (the second on
    // a customer), 转3 in February.
    void sourceVouchers() {
        addAccount("100201", QStringLiteral("工行"));
        addItem(1, "C01", QStringLiteral("甲公司"));
        addAccount("112201", QStringLiteral("甲类客户"), 1);
        saveVoucher(QStringLiteral("转"), 1, QDate(2024, 1, 10),
                    {entry("6602", Money::parse("100.50").value(), {}, QStringLiteral("办公费")),
                     entry("100201", {}, Money::parse("100.50").value(), QStringLiteral("办公费"))});
        auto customer = entry("112201", Money::units(200), {}, QStringLiteral("销售"));
        customer.FClsID = 1;
        customer.FObjID = "C01";
        saveVoucher(QStringLiteral("转"), 2, QDate(2024, 1, 20), {customer, entry("1001", {}, Money::units(200))});
        saveVoucher(QStringLiteral("转"), 3, QDate(2024, 2, 5),
                    {entry("1001", Money::units(30), {}), entry("100201", {}, Money::units(30))});
    }
    // The target gets the accounts and items of the source.
    void targetChart() {
        openSet(target);
        addAccount("100201", QStringLiteral("工行"));
        addItem(1, "C01", QStringLiteral("甲公司"));
        addAccount("112201", QStringLiteral("甲类客户"), 1);
    }
    QStringList vouchers(Db& on) {
        QStringList out;
        auto q = on.prepare("SELECT FPeriod, FGroup, FNum, FEntryID, FAcctID, FDebit, FCredit, FExp, "
                            "coalesce(FClsID, ''), coalesce(FObjID, ''), coalesce(FPosted, 0), "
                            "coalesce(FChecker, ''), FAttachment, FDate FROM GLVch ORDER BY FPeriod, FGroup, FNum, FEntryID");
        EXPECT_TRUE(q.ok());
        (void)q->forEach([&] {
            QStringList row;
            for (int i = 0; i < 14; ++i)
                row << q->value(i).toText();
            out << row.join('|');
        });
        return out;
    }

    ScriptedFiles files;
    common::FileDialogService* previousFiles = nullptr;
    VoucherFileChoice range;
    QString file;
    // The problem list of the last import, and the answer to it.
    QString problemSummary;
    QStringList problems;
    bool offered = false;
    bool importGood = true;
};

TEST_F(StdVoucherFile, ExportThenImportIntoAnEmptySetGivesTheSameVouchersUnposted) {
    sourceVouchers();
    const QStringList original = vouchers(*db);
    ASSERT_EQ(original.size(), 6);
    ASSERT_EQ(WriteStdVoucherFile(*db, choice(file), false), 6) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("引出操作已正常结束。"));
    ASSERT_TRUE(CheckVoucherFileFormat(file));
    {
        auto t = dbf::DbfTable::open(file);
        ASSERT_TRUE(t.ok());
        EXPECT_EQ((*t)->text(2, "fobjid1"), QStringLiteral("C01"));
        EXPECT_EQ((*t)->text(2, "fclsname1"), QStringLiteral("客户"));
        EXPECT_EQ((*t)->text(2, "FObjName1"), QStringLiteral("甲公司"));
        EXPECT_EQ((*t)->text(0, "FPrepare"), QStringLiteral("Manager"));
    }
    const std::int64_t lastSerial = count("SELECT MAX(FSerialNum) FROM GLVch");

    targetChart();
    ui.clearRecords();
    ASSERT_TRUE(ReadStdVoucherFile(*db, choice(file))) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.lastBox().prompt.contains(QStringLiteral("引入总数为：3"))) << ui.lastBox().prompt.toStdString();
    EXPECT_EQ(ui.statusHistory().count(QStringLiteral("成功引入了当前凭证...")), 3);
    EXPECT_EQ(vouchers(*db), original);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPreparer = 'Manager'"), 6);
    EXPECT_EQ(count("SELECT MAX(FSerialNum) FROM GLVch"), lastSerial);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'K007'"), 1);

    // The counters follow: the next voucher of 转 in January is 3.
    auto next = voucher::ProposeVoucherNumber(*db, 1, QStringLiteral("转"));
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(*next, 3);
}

// Every problem of the file in one list, no box for each; then the good
// vouchers, or none.
TEST_F(StdVoucherFile, EveryProblemIsListedOnceThenTheGoodVouchersOrNone) {
    openSet(target);
    const std::vector<Record> rows = {
        // 转6: balanced as the file has it, 0.01 apart as kept: refused.
        Row("转", 6, 0, "1001", "5.004", "0"), Row("转", 6, 1, "1001", "5.004", "0"),
        Row("转", 6, 2, "6602", "0", "10.008"),
        // 转7: sides 0.005 apart: refused.
        Row("转", 7, 0, "1001", "100.005", "0"), Row("转", 7, 1, "6602", "0", "100.000"),
        // 转8: 0.004 apart: taken.
        Row("转", 8, 0, "1001", "100.004", "0"), Row("转", 8, 1, "6602", "0", "100.000"),
        // 转9: an account the set does not know.
        Row("转", 9, 0, "1001", "10", "0"), Row("转", 9, 1, "9999", "0", "10"),
    };
    std::vector<dbf::FieldDef> fields = StdVoucherFieldDefs();
    for (auto& f : fields)
        if (f.name == "FDebit" || f.name == "FCredit")
            f.decimals = 3;
    WriteFile(file, rows, fields);
    const QStringList expected{QStringLiteral("凭证借贷不平衡，不能引入！该凭证为：转6"),
                               QStringLiteral("凭证借贷不平衡，不能引入！该凭证为：转7"),
                               QStringLiteral("凭证“转字8”第1条分录的借方金额100.004超过两位小数，已四舍五入为100.00。"),
                               QStringLiteral("源凭证中发现未经本系统登记的科目代码！该科目代码为：9999 凭证号为：转 9")};
    // None: nothing written.
    importGood = false;
    EXPECT_FALSE(ReadStdVoucherFile(*db, choice(file)));
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(problems, expected);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(problemSummary.contains(QStringLiteral("引入总数为：1\r\n因有问题而没有引入数为：3")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
    // The good one.
    importGood = true;
    ASSERT_TRUE(ReadStdVoucherFile(*db, choice(file)));
    EXPECT_EQ(problems, expected);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT FNum) FROM GLVch"), 1);
    EXPECT_EQ(db->scalar("SELECT FDebit FROM GLVch WHERE FNum = 8 AND FEntryID = 0")->toMoney(), Money::units(100));
}

// Every entry passes the checks the entry window makes before a save: an
// item of the account's class, a currency the account keeps, quantities
// only on an account kept in quantities.  A voucher that fails is listed
// with the entry and the window's reason and not stored; an item on an
// account kept without items is left out, and said.
TEST_F(StdVoucherFile, EveryEntryPassesTheEntryWindowsChecks) {
    openSet(target);
    addAccount("112201", QStringLiteral("甲类客户"), 1);
    addItem(1, "C01", QStringLiteral("甲公司"));
    addItem(2, "D01", QStringLiteral("行政部"));
    basedata::CurrencyRecord usd{QStringLiteral("USD"), QStringLiteral("美元"), 7, QStringLiteral("*")};
    ASSERT_TRUE(basedata::AddCurrency(*db, usd));
    auto item = [](Record r, const char* cls, const char* code) {
        r["fclsname1"] = QString::fromUtf8(cls);
        r["fobjid1"] = QString::fromLatin1(code);
        return r;
    };
    Record usd1 = Row("转", 3, 0, "1001", "70", "0");
    usd1["FCyID"] = "USD";
    usd1["FExchrate"] = "7";
    usd1["FFcyAmt"] = "10";
    Record qty = Row("转", 4, 0, "1001", "100", "0");
    qty["FQty"] = "5";
    qty["FPrice"] = "20";
    WriteFile(file, {
                        // 转1: a department on an account kept by customers.
                        item(Row("转", 1, 0, "112201", "10", "0"), "部门", "D01"), Row("转", 1, 1, "6602", "0", "10"),
                        // 转2: no customer on it.
                        Row("转", 2, 0, "6602", "10", "0"), Row("转", 2, 1, "112201", "0", "10"),
                        // 转3: dollars on an account kept in the base currency.
                        usd1, Row("转", 3, 1, "6602", "0", "70"),
                        // 转4: a quantity on an account without quantities.
                        qty, Row("转", 4, 1, "6602", "0", "100"),
                        // 转5: as the window takes it.
                        item(Row("转", 5, 0, "112201", "20", "0"), "客户", "C01"), Row("转", 5, 1, "6602", "0", "20"),
                        // 转6: a customer on an account without items.
                        item(Row("转", 6, 0, "1001", "30", "0"), "客户", "C01"), Row("转", 6, 1, "6602", "0", "30"),
                    });
    ASSERT_TRUE(ReadStdVoucherFile(*db, choice(file))) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(problems.join("\n").toStdString(),
              QStringList({QStringLiteral("第1条分录：核算项目代码不能为空。 凭证号为：转 1"),
                           QStringLiteral("第2条分录：核算项目代码不能为空。 凭证号为：转 2"),
                           QStringLiteral("第1条分录：科目 1001 不能对该币别进行核算。 凭证号为：转 3"),
                           QStringLiteral("第1条分录：科目 1001 不核算数量，不能有数量。 凭证号为：转 4"),
                           QStringLiteral("凭证“转字6”第1条分录的科目 1001 不核算项目，核算项目 C01 没有引入。")})
                  .join("\n")
                  .toStdString());
    EXPECT_TRUE(problemSummary.contains(QStringLiteral("引入总数为：2\r\n因有问题而没有引入数为：4"))) << problemSummary.toStdString();
    EXPECT_EQ(vouchers(*db).size(), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 5 AND FAcctID = '112201' AND FClsID = 1 AND FObjID = 'C01'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 6 AND FAcctID = '1001' AND FClsID IS NULL AND "
                    "coalesce(FObjID, '') = ''"),
              1);
}

// A summary wider than a voucher keeps (FExp declared C(255), the width
// question answered 是) is cut to 60 bytes, an amount with more than two
// decimals rounded to the cent: each said in the list, as the import from
// another set says it.  Through the menu command's road.
TEST_F(StdVoucherFile, LongSummariesAreCutAndAmountsRoundedAndSaid) {
    openSet(target);
    std::vector<dbf::FieldDef> fields = StdVoucherFieldDefs();
    for (auto& f : fields) {
        if (f.name == "FExp")
            f.width = 255;
        if (f.name == "FDebit" || f.name == "FCredit" || f.name == "FFcyAmt")
            f.decimals = 3;
    }
    const QString longText = QString(127, QChar(0x6458)) + QLatin1Char('x');  // 255 bytes
    Record first = Row("转", 5, 0, "1001", "12.345", "0");
    first["FExp"] = longText;
    WriteFile(file, {first, Row("转", 5, 1, "6602", "0", "12.345")}, fields);
    files.next = file;
    ui.answer(MsgResult::Yes);  // the wider FExp
    ImportStdVouchers();
    EXPECT_EQ(problems, (QStringList{SummaryCutNote(QStringLiteral("转"), 5, 1),
                                     QStringLiteral("凭证“转字5”第1条分录的借方金额12.345超过两位小数，已四舍五入为12.35。"),
                                     QStringLiteral("凭证“转字5”第2条分录的贷方金额12.345超过两位小数，已四舍五入为12.35。")}))
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(db->scalar("SELECT FExp FROM GLVch WHERE FNum = 5 AND FEntryID = 0")->toText(), QString(30, QChar(0x6458)));
    EXPECT_EQ(db->scalar("SELECT FDebit FROM GLVch WHERE FNum = 5 AND FEntryID = 0")->toMoney(), *Money::parse("12.35"));
    EXPECT_EQ(db->scalar("SELECT FCredit FROM GLVch WHERE FNum = 5 AND FEntryID = 1")->toMoney(), *Money::parse("12.35"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'K007' AND FStatement = 3"), 1);
}

// Fixed-asset and system-made vouchers are not imported: each is listed
// with its reason and counted.
TEST_F(StdVoucherFile, ModuleVouchersAreListedAndCounted) {
    openSet(target);
    struct Case {
        const char* module;
        bool systemMade;
        int imported, fixedAssets;
        const char* listed;
    } cases[] = {{"FD", false, 0, 1, "与固定资产有关的凭证不能引入。凭证号为：转 1"},
                 {"FD", true, 0, 1, "与固定资产有关的凭证不能引入。凭证号为：转 1"},
                 {"GL", false, 0, 0, "由系统自动产生的凭证没有选择引入。凭证号为：转 1"},
                 {"GL", true, 1, 0, nullptr},
                 {"", false, 1, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        execOn(target, "DELETE FROM GLVch");
        Record a = Row("转", 1, 0, "1001", "10", "0"), b = Row("转", 1, 1, "6602", "0", "10");
        a["FModule"] = b["FModule"] = c.module;
        WriteFile(file, {a, b});
        VoucherFileChoice ch = choice(file);
        ch.includeSystemMade = c.systemMade;
        ui.clearRecords();
        problems.clear();
        problemSummary.clear();
        ReadStdVoucherFile(*db, ch);
        const QString summary = c.listed ? problemSummary : ui.lastBox().prompt;
        EXPECT_EQ(problems, c.listed ? QStringList{QString::fromUtf8(c.listed)} : QStringList());
        EXPECT_EQ(ui.boxes().size(), c.listed ? 0u : 1u) << ui.prompts().join("|").toStdString();
        EXPECT_TRUE(summary.contains(QStringLiteral("引入总数为：%1").arg(c.imported)));
        EXPECT_TRUE(summary.contains(QStringLiteral("与固定资产有关而没有引入数为：%1").arg(c.fixedAssets)));
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), c.imported * 2);
    }
}

// A set without voucher words writes its vouchers without a group: they
// go through the same fixed-asset and module checks as those with one.
TEST_F(StdVoucherFile, VouchersWithoutAGroupAreCheckedForTheirModuleToo) {
    openSet(target);
    ASSERT_TRUE(db::SetPref(40, false));
    struct Case {
        const char* module;
        bool systemMade;
        int imported, fixedAssets;
        const char* listed;
    } cases[] = {{"FD", true, 0, 1, "与固定资产有关的凭证不能引入。凭证号为： 1"},
                 {"IC", true, 0, 0, "与购销存有关的凭证不能引入。凭证号为： 1"},
                 {"GL", false, 0, 0, "由系统自动产生的凭证没有选择引入。凭证号为： 1"},
                 {"", false, 1, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        execOn(target, "DELETE FROM GLVch");
        Record a = Row("", 1, 0, "1001", "10", "0"), b = Row("", 1, 1, "6602", "0", "10");
        a["FModule"] = b["FModule"] = c.module;
        WriteFile(file, {a, b});
        VoucherFileChoice ch = choice(file);
        ch.includeSystemMade = c.systemMade;
        ui.clearRecords();
        problems.clear();
        problemSummary.clear();
        ReadStdVoucherFile(*db, ch);
        const QString summary = c.listed ? problemSummary : ui.lastBox().prompt;
        EXPECT_EQ(problems, c.listed ? QStringList{QString::fromUtf8(c.listed)} : QStringList())
            << problems.join('|').toStdString();
        EXPECT_TRUE(summary.contains(QStringLiteral("引入总数为：%1").arg(c.imported))) << summary.toStdString();
        EXPECT_TRUE(summary.contains(QStringLiteral("与固定资产有关而没有引入数为：%1").arg(c.fixedAssets)));
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), c.imported * 2);
    }
    // Stored without a word, as the entry window stores it in such a set.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FGroup = ?", {voucher::kNoGroup}), 2);
}

// Replaces the bytes of a placeholder text in a written file: bytes no
// writer of ours would put there.
void Patch(const QString& path, const QByteArray& placeholder, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray all = f.readAll();
    const qsizetype at = all.indexOf(placeholder);
    ASSERT_GE(at, 0);
    all.replace(at, bytes.size(), bytes);
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(all), all.size());
}

// Files no program of ours writes, each refused with what is wrong and the
// set left as it was, byte for byte.
TEST_F(StdVoucherFile, HostileFilesAreRefusedAndTheSetStaysAsItWas) {
    openSet(target);
    struct Case {
        const char* name;
        QByteArray bytes;      // in place of the summary "QQQQ" of record 1
        qint32 count;          // the header's record count; 0: as written
        const char* says;
    } cases[] = {
        {"a header claiming 2^31-1 records", {}, 2147483647, "文件头记录数为 2147483647，文件中只有 2 条记录，文件已损坏。"},
        {"bytes that are no GBK text", "\x81\x20\x81\x20", 0, "第 1 条记录的字段 FExp 不是有效的文本"},
        {"text after a NUL", QByteArray("a\0bc", 4), 0, "第 1 条记录的字段 FExp 不是有效的文本"},
        {"a lone carriage return", "a\rbc", 0, "第 1 条记录的字段 FExp 不是有效的文本"},
    };
    const QByteArray before = Digest(target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record first = Row("转", 1, 0, "1001", "10", "0");
        first["FExp"] = "QQQQ";
        WriteFile(file, {first, Row("转", 1, 1, "6602", "0", "10")});
        if (!c.bytes.isEmpty())
            Patch(file, "QQQQ", c.bytes);
        if (c.count != 0) {
            QByteArray n(4, '\0');
            qToLittleEndian(c.count, n.data());
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(4));
            ASSERT_EQ(f.write(n), 4);
        }
        ui.clearRecords();
        EXPECT_FALSE(ReadStdVoucherFile(*db, choice(file)));
        EXPECT_TRUE(ui.prompts().join("").remove("\r\n").contains(QString::fromUtf8(c.says)))
            << ui.prompts().join("|").toStdString();
        EXPECT_EQ(Digest(target), before);
    }
    // A number no voucher can keep is listed, and nothing counted for it.
    WriteFile(file, {Row("转", -5, 0, "1001", "10", "0"), Row("转", -5, 1, "6602", "0", "10")});
    ui.clearRecords();
    EXPECT_FALSE(ReadStdVoucherFile(*db, choice(file)));
    EXPECT_EQ(problems, QStringList{QStringLiteral("源凭证的凭证号不是正整数！不能引入该凭证。凭证号为：转 -5")});
    EXPECT_TRUE(problemSummary.contains(QStringLiteral("引入总数为：0"))) << problemSummary.toStdString();
    EXPECT_FALSE(offered);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
}

// The problem window: the figures, the list, Enter imports the good
// vouchers, Esc none; with no good voucher Enter imports nothing either.
TEST_F(StdVoucherFile, TheProblemWindowAnswersByItsKeys) {
    const QStringList listed{QStringLiteral("甲"), QStringLiteral("乙")};
    for (const bool anyGood : {true, false}) {
        for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
            dlgImportProblems w(QStringLiteral("凭证引入完毕！"), listed, anyGood);
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            EXPECT_EQ(w.lstProblems()->count(), 2);
            EXPECT_EQ(w.btnImport()->isVisible(), anyGood);
            QTest::keyClick(&w, Qt::Key(key));
            EXPECT_EQ(w.result(), anyGood && key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected)
                << anyGood << " " << key;
        }
    }
}

TEST_F(StdVoucherFile, MalformedValuesRefuseTheFileNamingRecordAndField) {
    openSet(target);
    struct Case {
        const char* field;
        const char* value;
        const char* kind;
    } cases[] = {{"fDate", "20241301", "日期"}, {"FDebit", "abc", "数值"}, {"FDebit", "1,000.00", "数值"},
                 {"FPosted", "X", "逻辑值"}, {"FNum", "1e3", "数值"}, {"FDebit", "900000000000000", "金额"},
                 {"FCredit", "-10000000000000", "金额"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Record bad = Row("转", 2, 1, "6602", "0", "10");
        bad[c.field] = c.value;
        WriteFile(file, {Row("转", 1, 0, "1001", "10", "0"), Row("转", 1, 1, "6602", "0", "10"),
                         Row("转", 2, 0, "1001", "10", "0"), bad});
        ui.clearRecords();
        EXPECT_FALSE(ReadStdVoucherFile(*db, choice(file)));
        EXPECT_TRUE(ui.prompts().join("").remove("\r\n").contains(
            QStringLiteral("第 4 条记录的字段 %1 不是有效的%2").arg(c.field, c.kind)))
            << ui.prompts().join("|").toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
    }
}

TEST_F(StdVoucherFile, LayoutCheckRefusesOtherLayoutsAndAsksForWiderFields) {
    std::vector<dbf::FieldDef> fields = StdVoucherFieldDefs();
    // 39 fields.
    std::vector<dbf::FieldDef> short39(fields.begin(), fields.begin() + 39);
    WriteFile(file, {}, short39);
    EXPECT_FALSE(CheckVoucherFileFormat(file));
    files.next = file;
    // The message sends the user to the layout's description in the
    // program's folder, written there for him.
    const QString folder = path(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString kept = common::CurrentSession.programFolder;
    common::CurrentSession.programFolder = folder + QLatin1Char('/');
    const QString description = QDir(folder).filePath(QStringLiteral("EXPVCH.TXT"));
    EXPECT_FALSE(AskVoucherFile(*db, QStringLiteral("引入凭证"), true));
    common::CurrentSession.programFolder = kept;
    EXPECT_EQ(ui.lastBox().prompt,
              common::WrapText(QStringLiteral("您选择的凭证文件格式不对！详细信息请参考本系统目录下的文件“EXPVCH.TXT”。"), 34) +
                  QStringLiteral("\r\n") + QDir::toNativeSeparators(description));
    {
        QFile txt(description);
        ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
        const QString words = FromGbk(txt.readAll());
        for (const StdVoucherField& f : StdVoucherLayout())
            EXPECT_TRUE(words.contains(QString::fromLatin1(f.name))) << f.name;
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("EXPVCH.STD"))));
    }
    // Another name at position 5.
    std::vector<dbf::FieldDef> renamed = fields;
    renamed[4].name = "FEntry";
    WriteFile(file, {}, renamed);
    EXPECT_FALSE(CheckVoucherFileFormat(file));
    // A wider summary asks; a wider account code does not.
    std::vector<dbf::FieldDef> wider = fields;
    wider[5].width = 80;
    wider[6].width = 60;
    WriteFile(file, {}, wider);
    ui.clearRecords();
    ui.answer(MsgResult::No);
    EXPECT_FALSE(CheckVoucherFileFormat(file));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(QStringLiteral("要引入的字段 FExp 比标准字段尺寸大")));
    ui.answer(MsgResult::Yes);
    EXPECT_TRUE(CheckVoucherFileFormat(file));
    // The open set itself is no voucher file.
    ui.clearRecords();
    files.next = db->path();
    EXPECT_FALSE(AskVoucherFile(*db, QStringLiteral("引出凭证"), false));
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("凭证文件不能是从当前账套文件！"));
}

TEST_F(StdVoucherFile, DuplicateNumbersAskAndRenumberingDrawsTheNextNumbers) {
    sourceVouchers();
    ASSERT_EQ(WriteStdVoucherFile(*db, choice(file), false), 6);
    // Into the source itself: every number is taken.
    ui.clearRecords();
    ui.answer({MsgResult::Yes, MsgResult::No, MsgResult::Yes, MsgResult::Ok});
    ASSERT_TRUE(ReadStdVoucherFile(*db, choice(file)));
    EXPECT_EQ(ui.boxes().at(0).prompt, QStringLiteral("源凭证号码重复！凭证号码为：转 1\r\n要引入这个凭证吗？"));
    EXPECT_TRUE(ui.lastBox().prompt.contains(QStringLiteral("引入总数为：2\r\n因有问题而没有引入数为：1")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = 1 AND FNum = 3 AND FAcctID = '6602'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = 2 AND FNum = 4"), 2);
    // Cancel at the question: nothing written.
    const std::int64_t before = count("SELECT COUNT(*) FROM GLVch");
    ui.clearRecords();
    ui.answer(MsgResult::Cancel);
    EXPECT_FALSE(ReadStdVoucherFile(*db, choice(file)));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), before);
    // Renumbered: no question, numbers after the highest.
    VoucherFileChoice c = choice(file);
    c.renumber = true;
    ui.clearRecords();
    ASSERT_TRUE(ReadStdVoucherFile(*db, c));
    EXPECT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(count("SELECT MAX(FNum) FROM GLVch WHERE FPeriod = 1"), 5);
    EXPECT_EQ(count("SELECT MAX(FNum) FROM GLVch WHERE FPeriod = 2"), 5);
    // Cancel at the summary: nothing written.
    ui.answer(MsgResult::Cancel);
    const std::int64_t after = count("SELECT COUNT(*) FROM GLVch");
    EXPECT_FALSE(ReadStdVoucherFile(*db, c));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), after);
}

TEST_F(StdVoucherFile, ExportFailureLeavesTheFormerFileAndNoRowsTouchNoFile) {
    sourceVouchers();
    // Nothing matches: told, no file, and the run ends as one that
    // succeeded (logged 3, the closing message).
    VoucherFileChoice none = choice(file);
    none.startDate = none.endDate = QDate(2024, 6, 1);
    ui.clearRecords();
    EXPECT_EQ(WriteStdVoucherFile(*db, none, false), 0);
    EXPECT_EQ(ui.prompts(), (QStringList{QStringLiteral("源文件中没有满足条件的凭证。"), QStringLiteral("引出操作已正常结束。")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'K008' AND FStatement = 3"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'K008' AND FStatement = 2"), 0);
    EXPECT_FALSE(QFile::exists(file));
    // Appending to a file whose amount field is too narrow fails midway.
    std::vector<dbf::FieldDef> narrow = StdVoucherFieldDefs();
    for (auto& f : narrow)
        if (f.name == "FDebit")
            f.width = 5;
    WriteFile(file, {Row("转", 1, 0, "1001", "1", "0")}, narrow);
    const QByteArray before = Digest(file);
    VoucherFileChoice append = choice(file);
    append.append = true;
    ui.clearRecords();
    EXPECT_EQ(WriteStdVoucherFile(*db, append, false), -1);
    EXPECT_TRUE(ui.prompts().join("").contains(QStringLiteral("凭证引出过程中出错！")));
    EXPECT_EQ(Digest(file), before);
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList({"~qb*"}).size(), 0);
}

TEST_F(StdVoucherFile, TqLayoutSplitsAccountCodesAndKeepsTheWholeSummary) {
    addAccount("100201", QStringLiteral("工行"));
    addAccount("10020103", QStringLiteral("工行三分理处"));
    const QString summary = QStringLiteral("0123456789012345678901234567890123456789");
    saveVoucher(QStringLiteral("转"), 1, QDate(2024, 1, 10),
                {entry("6602", Money::units(1), {}, summary), entry("10020103", {}, Money::units(1), summary)});
    for (bool tq : {false, true}) {
        ASSERT_EQ(WriteStdVoucherFile(*db, choice(file), tq), 2);
        auto t = dbf::DbfTable::open(file);
        ASSERT_TRUE(t.ok());
        EXPECT_EQ((*t)->text(1, "FAcctID"), tq ? QStringLiteral("1002.01.03") : QStringLiteral("10020103"));
        EXPECT_EQ((*t)->text(0, "FAcctID"), QStringLiteral("6602"));
        EXPECT_EQ((*t)->text(0, "FExp"), tq ? summary : summary.left(30));
    }
}

// The other workstation: saves one voucher of the group and number given
// (0: the next) into the set, after a real logon.
class StdVoucherChild : public ExchangeFixture {};

TEST_F(StdVoucherChild, SavesOneVoucher) {
    const QString set = qEnvironmentVariable(kChildSet);
    if (set.isEmpty())
        GTEST_SKIP() << "started by the import's concurrency test only";
    openSet(set);
    const int n = qEnvironmentVariableIntValue(kChildNumber);
    auto a = entry("1001", Money::units(7), {}, QStringLiteral("另一工作站"));
    auto b = entry("6602", {}, Money::units(7), QStringLiteral("另一工作站"));
    voucher::VoucherHeader h;
    const QDate date = QDate::fromString(qEnvironmentVariable(test::kChildDate), Qt::ISODate);
    h.FPeriod = date.month();
    h.FGroup = qEnvironmentVariable(kChildGroup);
    h.FNum = n;
    h.FDate = date;
    voucher::VoucherKey key;
    key.mode = voucher::VoucherMode::New;
    std::vector<voucher::VoucherEntry> e{a, b};
    ASSERT_EQ(voucher::SaveVoucher(*db, key, h, e), 0) << ui.prompts().join("|").toStdString();
}

TEST_F(StdVoucherFile, AnotherWorkstationSavingWhileTheSummaryIsOpen) {
    openSet(target);
    WriteFile(file, {Row("转", 5, 0, "1001", "10", "0"), Row("转", 5, 1, "6602", "0", "10")});
    // Renumbered: the number is drawn after the other's voucher.
    VoucherFileChoice c = choice(file);
    c.renumber = true;
    ui.whileBoxOpen([&](const QString& prompt) {
        if (prompt.startsWith(QStringLiteral("凭证引入完毕")))
            RunChildSave(target, QStringLiteral("转"), 1);
    });
    ASSERT_TRUE(ReadStdVoucherFile(*db, c)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 1 AND FExp = '另一工作站'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 2 AND FExp = '文件凭证'"), 2);

    // A kept number the other took meanwhile: the run is refused, nothing
    // of it written.
    ui.whileBoxOpen([&](const QString& prompt) {
        if (prompt.startsWith(QStringLiteral("凭证引入完毕")))
            RunChildSave(target, QStringLiteral("转"), 5);
    });
    ui.clearRecords();
    EXPECT_FALSE(ReadStdVoucherFile(*db, choice(file)));
    EXPECT_TRUE(ui.prompts().join("").remove("\r\n").contains(QStringLiteral("已被其他用户使用")))
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 5 AND FExp = '文件凭证'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 5 AND FExp = '另一工作站'"), 2);
}

TEST_F(StdVoucherFile, RangeDialogChecksItsBoxesAndFillsTheChoice) {
    dlgExportVch dlg(*db, QStringLiteral("引入凭证"));
    dlg.show();
    EXPECT_EQ(dlg.startDate()->date(), QDate(2024, 1, 1));
    EXPECT_EQ(dlg.endDate()->date(), QDate(2024, 1, 31));
    EXPECT_EQ(dlg.groups()->currentText(), QStringLiteral("全部"));
    EXPECT_FALSE(dlg.firstNumber()->isEnabled());
    EXPECT_TRUE(dlg.renumberBox()->isVisible());
    dlg.groups()->setCurrentText(QStringLiteral("转"));
    EXPECT_TRUE(dlg.firstNumber()->isEnabled());
    auto* ok = dlg.findChild<QPushButton*>("btnOK");
    ASSERT_TRUE(ok);
    dlg.firstNumber()->setText("0");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("起始凭证号必须是一个正整数。"));
    EXPECT_EQ(dlg.result(), 0);
    // Enter answers 确定.
    dlg.firstNumber()->setText("2");
    dlg.lastNumber()->setText("9");
    dlg.renumberBox()->setChecked(true);
    QTest::keyClick(dlg.lastNumber(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    VoucherFileChoice c;
    dlg.fill(c);
    EXPECT_EQ(c.group, QStringLiteral("转"));
    EXPECT_EQ(c.firstNumber, QStringLiteral("2"));
    EXPECT_TRUE(c.renumber);
    EXPECT_TRUE(c.unpostedOnly);
    // The export dialog has no renumbering.
    dlgExportVch out(*db, QStringLiteral("引出凭证"));
    out.show();
    EXPECT_FALSE(out.renumberBox()->isVisible());
    EXPECT_FALSE(out.systemMadeBox()->isVisible());
}

// A date before the set was started is not "closed": the range dialog
// says why it refuses a date and what the user may choose instead.
TEST_F(StdVoucherFile, TheRangeDialogSaysWhyADateTakesNoVouchers) {
    const QString late = createStartingIn(QStringLiteral("late.AIS"), 12);
    openSet(late);
    dlgExportVch dlg(*db, QStringLiteral("引入凭证"));
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    EXPECT_EQ(dlg.startDate()->date(), QDate(2024, 12, 1));
    dlg.startDate()->setDate(QDate(2024, 1, 1));
    QTest::keyClick(dlg.endDate(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(QString(ui.lastBox().prompt).remove("\r\n"),
              dlg.startDate()->text() +
                  QStringLiteral("早于账套的启用期间（2024年第12期），不能引入凭证。请选择当前会计期间（2024年第12期）及以后的日期。"));
    EXPECT_TRUE(dlg.startDate()->hasFocus());
}

}  // namespace
}  // namespace qb::exchange
