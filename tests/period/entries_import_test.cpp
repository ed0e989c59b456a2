// Vouchers from a CSV of entries: the file is read as CSV says, every
// voucher goes through the voucher writer, and a crafted file is refused
// with the number of its faulty line before anything is written.
#include "tests/voucher/store_fixture.h"

#include "admin/key_lock.h"
#include "period/entries_import.h"
#include "period/posting_run.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_groups.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qb::period {
namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

const QByteArray kHeader = "period,group,num,entry,date,account,debit,credit,summary\n";

class EntriesImportFile : public test::VoucherStoreFixture {
public:
    // The period close moves the current period on.
    void closeFirstPeriod() { setPref("FCurrPeriod", 2); }
    // Group 记 needs a debit on 1001, set as the voucher-group list sets it.
    void requireDebit1001(const QString& range = u("1001")) {
        auto groups = voucher::ReadVoucherGroups(*db);
        ASSERT_TRUE(groups.ok());
        for (voucher::VoucherGroup& g : *groups)
            if (g.group == u("记"))
                g.ranges[voucher::kDebitMust] = range;
        ASSERT_TRUE(voucher::RewriteVoucherGroups(*db, *groups, u("D010001")).ok());
    }

protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        setPref("fCheckVch", false);
    }
    QString write(const QByteArray& bytes) {
        const QString name = path("entries.csv");
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return name;
    }
    // A posted voucher 记1 of 10 on 1001 and 5501.
    void postOne() {
        auto h = header(u("记"), 0);
        std::vector<voucher::VoucherEntry> e = {entry("1001", Money::units(10), {}),
                                                entry("5501", {}, Money::units(10))};
        ASSERT_EQ(voucher::SaveVoucher(*db, {voucher::VoucherMode::New, 1, h.FGroup, 0}, h, e), 0);
        PostingRequest r;
        r.gapRule = GapRule::Allow;
        ASSERT_EQ(RunPosting(*db, r).outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    }
    // What an import may have changed, as one text.
    QString state() {
        QStringList parts;
        for (const char* sql : {"SELECT count(*) || '/' || total(FDebit) FROM GLVch", "SELECT count(*) FROM GLAcct",
                                "SELECT group_concat(FAcctID || ':' || coalesce(FDetail, '')) FROM GLAcct",
                                "SELECT count(*) FROM GLVchGroup", "SELECT group_concat(FNum) FROM GLVchMaxNum",
                                "SELECT group_concat(FVchSerialNum) FROM GLVchSerialNum"})
            parts << db->scalar(QString::fromUtf8(sql))->toText();
        return parts.join(QLatin1Char('|'));
    }
};

// A balanced two-entry voucher line pair of period 1.
QByteArray pair(int number, const char* date = "2024-01-15", const char* debitAccount = "1001",
                const char* creditAccount = "5501", const char* amount = "5.00") {
    return QStringLiteral("1,记,%1,0,%2,%3,%5,0,收款\n1,记,%1,1,%2,%4,0,%5,收款\n")
        .arg(number)
        .arg(u(date), u(debitAccount), u(creditAccount), u(amount))
        .toUtf8();
}

struct CraftedFile {
    const char* name;
    QByteArray body;  // after the header, unless it starts with "period" or is raw
    int line;
    const char* says;  // what the message says after "第<line>行："
    std::function<void(EntriesImportFile&)> before = {};
};

// 100 vouchers of the largest amount a voucher may carry.
QByteArray yearTooLarge() {
    QByteArray out;
    for (int n = 2; n <= 101; ++n)
        out += pair(n, "2024-01-15", "1001", "5501", "9999999999999.99");
    return out;
}

TEST_F(EntriesImportFile, CraftedFilesAreRefusedWithTheirLineAndWriteNothing) {
    const std::vector<CraftedFile> files = {
        {"unbalanced_voucher", "1,记,1,0,2024-01-15,1001,100,0,a\n1,记,1,1,2024-01-15,5501,0,99,a\n", 2,
         "记账凭证借贷不平衡。"},
        {"line_for_an_existing_posted_voucher", "1,记,1,2,2024-01-15,1001,1,0,a\n", 2,
         "凭证的分录号应从0起连续编号，缺少分录0"},
        {"voucher_whose_number_is_stored", pair(1), 2, "第1期记字第1号凭证已经存在"},
        {"amounts_that_would_overflow",
         "1,记,1,0,2024-01-15,1001,900000000000000,900000000000000,a\n1,记,1,1,2024-01-15,5501,0,0,a\n", 2,
         "借方金额太大"},
        {"code_of_five_characters", pair(2, "2024-01-15", "10011"), 2, "科目代码“10011”不符合科目代码的级次"},
        {"code_of_nine_characters", pair(2, "2024-01-15", "100101011"), 2,
         "科目代码“100101011”不符合科目代码的级次"},
        {"code_of_twelve_characters", pair(2, "2024-01-15", "100101010101"), 2,
         "科目代码“100101010101”不符合科目代码的级次"},
        {"full_width_digits", pair(2, "2024-01-15", "１００１"), 2, "科目代码“１００１”不符合科目代码的级次"},
        {"new_child_of_an_account_with_a_posted_balance", pair(2, "2024-01-15", "550101", "1001"), 2,
         "科目5501已有凭证或余额，不能增加下级科目"},
        {"line_on_an_account_with_sub_accounts", pair(2, "2024-01-15", "1002"), 2, "科目1002有下级科目，不是明细科目"},
        {"line_on_an_account_that_gets_one", pair(2, "2024-01-15", "1001") + pair(3, "2024-01-15", "100101"), 2,
         "科目1001有下级科目，不是明细科目"},
        {"lone_carriage_return", "1,记,2,0,2024-01-15,1001,5,0,a\r1,记,2,1,2024-01-15,5501,0,5,a\n", 2,
         "行内有回车符（行尾应是换行符或回车换行）"},
        {"summary_longer_than_the_column",
         ("1,记,2,0,2024-01-15,1001,5,0," + QString(31, QChar(0x6458)).toUtf8() + "\n"), 2, "摘要超过60个字节"},
        {"invalid_utf8", "1,记,2,0,2024-01-15,1001,5,0,\xff\xfe\n", 2, "不是有效的UTF-8文字"},
        {"nul_in_a_summary", QByteArray("1,记,2,0,2024-01-15,1001,5,0,a") + QByteArray(1, '\0') + "b\n", 2,
         "含有控制字符"},
        {"quote_inside_a_field", "1,记,2,0,2024-01-15,1001,5,0,a\"b\n", 2, "引号只能括住整个字段"},
        {"quote_never_closed", "1,记,2,0,2024-01-15,1001,5,0,\"ab\n", 2, "引号没有结束"},
        {"text_after_a_closing_quote", "1,记,2,0,2024-01-15,1001,5,0,\"a\"b\n", 2, "引号后面应是逗号"},
        {"unquoted_comma_in_a_summary", "1,记,2,0,2024-01-15,1001,5,0,a,b\n", 2, "应有9个字段，这一行有10个"},
        {"voucher_without_entry_0", "1,记,2,1,2024-01-15,1001,5,0,a\n1,记,2,2,2024-01-15,5501,0,5,a\n", 2,
         "凭证的分录号应从0起连续编号，缺少分录0"},
        {"entries_with_a_gap", "1,记,2,0,2024-01-15,1001,5,0,a\n1,记,2,2,2024-01-15,5501,0,5,a\n", 3,
         "凭证的分录号应从0起连续编号，缺少分录1"},
        {"dates_that_differ_within_a_voucher", "1,记,2,0,2024-01-15,1001,5,0,a\n1,记,2,1,2024-01-16,5501,0,5,a\n", 3,
         "同一凭证的日期不一致"},
        {"period_13", "13,记,2,0,2024-01-15,1001,5,0,a\n13,记,2,1,2024-01-15,5501,0,5,a\n", 2,
         "第13期不是本年度的会计期间"},
        {"date_outside_its_period", pair(2, "2024-02-15"), 2, "日期2024-02-15不在第1期内"},
        {"closed_period", pair(2), 2, "第1期已结账，不能再输入记账凭证",
         [](EntriesImportFile& t) { t.closeFirstPeriod(); }},
        {"number_above_32767", "1,记,32768,0,2024-01-15,1001,5,0,a\n", 2, "凭证号应在1到32767之间"},
        {"wrong_header", "period,group,num,entry,date,account,debit,credit\n", 1,
         "表头应为 period,group,num,entry,date,account,debit,credit,summary"},
        {"both_amounts_on_one_entry", "1,记,2,0,2024-01-15,1001,5,5,a\n", 2, "借贷双方不能同时有金额。"},
        {"voucher_of_zeros", "1,记,2,0,2024-01-15,1001,0,0,a\n1,记,2,1,2024-01-15,5501,0,0,a\n", 2,
         "会计分录金额不能为零。"},
        // 93 of them carry the year past what posting can add up: the 93rd
        // voucher (lines 186 and 187) is refused.
        {"vouchers_posting_could_not_add_up", yearTooLarge(), 186, "本年度凭证的金额合计将超出过账能够处理的范围"},
        {"a_group_rule_a_save_meets", pair(2, "2024-01-15", "5501", "1001"), 2,
         "凭证(记-2) 不符合\r\n借方必有(1001)的限制",
         [](EntriesImportFile& t) { t.requireDebit1001(); }},
    };
    postOne();
    for (const CraftedFile& f : files) {
        SCOPED_TRACE(f.name);
        if (f.before)
            f.before(*this);
        const QString before = state();
        const QByteArray bytes = f.body.startsWith("period") ? f.body : kHeader + f.body;
        auto r = ImportEntriesCsv(*db, write(bytes), u("Manager"));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text, QStringLiteral("第%1行：").arg(f.line) + u(f.says));
        EXPECT_EQ(state(), before);
        EXPECT_FALSE(admin::KeyLockIsSet());
        if (f.before) {
            setPref("FCurrPeriod", 1);
            requireDebit1001(QString());
        }
    }
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
}

TEST_F(EntriesImportFile, AFileWrittenAsCsvSaysIsStoredAsItSays) {
    // A byte-order mark, CR LF line ends, quoted fields with commas and
    // quotes, a summary of exactly 60 bytes, four decimals (kept to the
    // cent), new accounts
    // with their parents, an empty line.
    const QString sixty = QString(30, QChar(0x6458));
    const QByteArray body = "\xEF\xBB\xBF" + kHeader.chopped(1) + "\r\n" +
                            "1,记,7,0,2024-01-15,10010101,\"1,234.5678\",0,\"租金, \"\"一月\"\"\"\r\n"
                            "1,记,7,1,2024-01-15,5501,0,1234.5678," +
                            sixty.toUtf8() + "\r\n\r\n" +
                            "1,转,1,1,2024-01-20,5501,0,3,b\n"
                            "1,转,1,0,2024-01-20,1002010,3,0,b\n";
    // 1002 already has a sub-account with a posted balance: another one
    // beside it (100202) is no harm.
    {
        auto h = header(u("记"), 0);
        std::vector<voucher::VoucherEntry> e = {entry("100201", Money::units(7), {}), entry("5501", {}, Money::units(7))};
        ASSERT_EQ(voucher::SaveVoucher(*db, {voucher::VoucherMode::New, 1, h.FGroup, 0}, h, e), 0);
        PostingRequest r;
        r.gapRule = GapRule::Allow;
        ASSERT_EQ(RunPosting(*db, r).outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    }
    // 1,234.5678 is no plain amount: refused; the file with the plain one is taken.
    auto refused = ImportEntriesCsv(*db, write(body), u("Manager"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text, u("第2行：借方金额无效"));
    QByteArray fixed = body;
    fixed.replace("\"1,234.5678\"", "1234.5678");
    auto refusedCode = ImportEntriesCsv(*db, write(fixed), u("Manager"));
    ASSERT_FALSE(refusedCode.ok());
    EXPECT_EQ(refusedCode.error().text, u("第6行：科目代码“1002010”不符合科目代码的级次"));
    fixed.replace("1002010", "10020201");
    auto r = ImportEntriesCsv(*db, write(fixed), u("Manager"));
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    EXPECT_EQ(r->vouchers, 2);
    EXPECT_EQ(r->entries, 4);
    EXPECT_EQ(r->accountsAdded, 4);  // 100101, 10010101, 100202, 10020201
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FPreparer = 'Manager'"), 6);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FExp = ?", {u("租金, \"一月\"")}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FExp = ?", {sixty}), 1);
    // Kept to the cent, as every voucher import keeps an amount, and said.
    EXPECT_EQ(db->scalar("SELECT FDebit FROM GLVch WHERE FNum = 7 AND FEntryID = 0")->toMoney(),
              Money::fromRaw(12345700));
    EXPECT_EQ(r->roundings, QStringList({u("第2行：凭证“记字7”第1条分录的借方金额1234.5678超过两位小数，已四舍五入为1234.57。"),
                                         u("第3行：凭证“记字7”第2条分录的贷方金额1234.5678超过两位小数，已四舍五入为1234.57。")}));
    // New accounts take their parent's side and kind; parents are no longer details.
    EXPECT_EQ(db->scalar("SELECT FDC || FGroup FROM GLAcct WHERE FAcctID = '10010101'")->toText(),
              db->scalar("SELECT FDC || FGroup FROM GLAcct WHERE FAcctID = '1001'")->toText());
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct WHERE FAcctID IN ('1001', '100101') AND FDetail = 0"), 2);
    // Each voucher has its serial; the counters stand at the file's numbers.
    EXPECT_EQ(count("SELECT count(DISTINCT FSerialNum) FROM GLVch"), 3);
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FGroup = ?", {u("记")}), 7);
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FGroup = ?", {u("转")}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLVchGroup WHERE FGroup = ?", {u("转")}), 1);
    PostingRequest request;
    request.gapRule = GapRule::Allow;
    ASSERT_EQ(RunPosting(*db, request).outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(db->scalar("SELECT sum(FDebit) - sum(FCredit) FROM GLBal WHERE FPeriod = 1 AND FClsID = 0 AND "
                         "FObjID = '*' AND FCyID = '*' AND FBase = 0 AND length(FAcctID) = 4")
                  ->toInt(),
              0);
}

// One rule for an amount with more than two decimals, as in every voucher
// import: kept rounded half away from zero to the cent and said with its
// line; a voucher must balance as it is kept.
TEST_F(EntriesImportFile, AmountsWithMoreThanTwoDecimalsAreKeptToTheCentAndSaid) {
    struct Case {
        const char* typed;
        qint64 keptRaw;  // ten-thousandths
        bool said;
    };
    const Case cases[] = {{"12.345", 123500, true},   {"12.3449", 123400, true}, {"12.34499999", 123400, true},
                          {"5.00001", 50000, true},   {"0.005", 100, true},      {"12.34", 123400, false},
                          {"12.3", 123000, false}};
    int number = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ++number;
        auto r = ImportEntriesCsv(*db, write(kHeader + pair(number, "2024-01-15", "1001", "5501", c.typed)), u("Manager"));
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
        EXPECT_EQ(count("SELECT FDebit FROM GLVch WHERE FNum = ? AND FEntryID = 0", {number}), c.keptRaw / 10000);
        EXPECT_EQ(db->scalar("SELECT FCredit FROM GLVch WHERE FNum = ? AND FEntryID = 1", {number})->toMoney(),
                  Money::fromRaw(c.keptRaw));
        EXPECT_EQ(r->roundings.size(), c.said ? 2 : 0);
        if (c.said) {
            EXPECT_EQ(r->roundings.first(), u("第2行：凭证“记字%1”第1条分录的借方金额%2超过两位小数，已四舍五入为%3。")
                                                .arg(number)
                                                .arg(u(c.typed), Money::fromRaw(c.keptRaw).toString(2)));
        }
    }
    // Halves go away from zero: 10.005 twice is kept as 20.02 against a
    // credit of 20.01, and the voucher no longer balances.
    const QString before = state();
    auto unbalanced = ImportEntriesCsv(
        *db, write(kHeader + "1,记,40,0,2024-01-15,1001,10.005,0,a\n1,记,40,1,2024-01-15,1001,10.005,0,a\n"
                             "1,记,40,2,2024-01-15,5501,0,20.01,a\n"),
        u("Manager"));
    ASSERT_FALSE(unbalanced.ok());
    EXPECT_EQ(unbalanced.error().text, u("第2行：记账凭证借贷不平衡。"));
    EXPECT_EQ(state(), before);
}

}  // namespace
}  // namespace qb::period
