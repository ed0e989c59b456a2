// Automatic transfer templates: period lists, storing and reading, the
// entry and template checks, transfer formulas, and the generation run.

#include "admin/key_lock.h"
#include "period/autotrans/transfer_checks.h"
#include "period/autotrans/transfer_formula.h"
#include "period/autotrans/transfer_generate.h"
#include "period/autotrans/transfer_template.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/report_storage.h"
#include "tests/period/auto_transfer_fixture.h"
#include "tests/period/other_workstation.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::test {
namespace {

using namespace period;


// The vector has n + 1 places so that a period is its own index; place 0 is never looked at.
std::vector<int> Marked(const QString& text, int n = 12) {
    std::vector<bool> flags(size_t(n) + 1, true);  // earlier marks must not survive
    ParsePeriodList(flags, text);
    std::vector<int> out;
    for (int i = 1; i <= n; ++i)
        if (flags[size_t(i)])
            out.push_back(i);
    return out;
}

TEST(AutoTransferPeriods, ParsesItemsRangesAndWhatUsersType) {
    // Ranges are cut to the periods that exist: "0-3" gives 1 to 3 and "3-15" gives 3 to 12. A
    // range that runs backwards gives nothing, a missing start counts as 0, so "-5" gives 1 to 5,
    // and letters after a number are passed over.
    const struct {
        const char* text;
        std::vector<int> periods;
    } cases[] = {
        {"4-6, 9", {4, 5, 6, 9}}, {"1,3-5", {1, 3, 4, 5}}, {"12-10", {}}, {"5-3", {}}, {"0-3", {1, 2, 3}},
        {"", {}},                 {"   ", {}},            {"0", {}},     {"13", {}},  {"abc", {}},
        {"3-15", {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},      {" 2", {2}},   {"2a", {2}}, {"-5", {1, 2, 3, 4, 5}},
        {"1-12", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Marked(QString::fromLatin1(c.text)), c.periods) << c.text;
}

TEST(AutoTransferPeriods, FormatsRunsAndReadsBackEverySubset) {
    auto format = [](std::initializer_list<int> periods) {
        std::vector<bool> flags(13, false);
        for (int p : periods)
            flags[size_t(p)] = true;
        return FormatPeriodList(flags);
    };
    // Three or more neighbours become a range, while two stay a plain list: 2, 3, 4, 6, 7 and 12
    // give "2-4,6,7,12".
    EXPECT_EQ(format({2, 3, 4, 6, 7, 12}), "2-4,6,7,12");
    EXPECT_EQ(format({1, 2, 3, 5, 7, 8}), "1-3,5,7,8");
    EXPECT_EQ(format({12}), "12");
    EXPECT_EQ(format({1, 12}), "1,12");
    EXPECT_EQ(format({11, 12}), "11,12");
    EXPECT_EQ(format({10, 11, 12}), "10-12");
    EXPECT_EQ(format({}), "");
    // Each of the 4096 masks stands for one set of periods, bit p - 1 for period p, so mask 5
    // marks periods 1 and 3.
    for (int mask = 0; mask < (1 << 12); ++mask) {
        std::vector<bool> flags(13, false);
        for (int p = 1; p <= 12; ++p)
            flags[size_t(p)] = (mask >> (p - 1)) & 1;
        // Starting from all true shows that the parser clears the periods that are not in the
        // text, and not just sets those that are.
        std::vector<bool> back(13, true);
        ParsePeriodList(back, FormatPeriodList(flags));
        // Place 0 is no period, so it is made equal to the one in flags before the two vectors are
        // compared.
        back[0] = false;
        ASSERT_EQ(back, flags) << FormatPeriodList(flags).toStdString();
    }
    // An empty list means due in no period, not in all of them.
    EXPECT_FALSE(IsTemplateDueInPeriod("", 1, 12));
    EXPECT_TRUE(IsTemplateDueInPeriod("1-3", 3, 12));
}

using AutoTransfer = AutoTransferFixture;

TEST_F(AutoTransfer, TemplatesAreStoredReadBackAndOrdered) {
    // A single transfer-in entry is stored without its ratio, and a blank
    // currency as the base currency.
    const auto a = storeTemplate(u("甲"), {Entry(TransferType::In, "4103", "D", 100),
                                            Entry(TransferType::OutBalance, "6602", "C", 40)});
    TransferTemplate t;
    // valueOr(false) folds a failed read into "not found", so one assertion covers both.
    ASSERT_TRUE(LoadTransferTemplate(*db, a, t).valueOr(false));
    ASSERT_EQ(t.entries.size(), 2u);
    EXPECT_EQ(t.entries[0].ratio, 0);
    EXPECT_EQ(t.entries[1].ratio, 40);
    EXPECT_EQ(t.entries[1].currency, "RMB");
    EXPECT_EQ(t.entries[1].dc, "C");
    EXPECT_EQ(t.name, u("甲"));
    // Two transfer-in entries keep their ratios.
    const auto b = storeTemplate(u("乙"), {Entry(TransferType::In, "660201", "D", 30),
                                            Entry(TransferType::In, "660202", "D", 70),
                                            Entry(TransferType::OutBalance, "5101", "C", 100)});
    ASSERT_TRUE(LoadTransferTemplate(*db, b, t).valueOr(false));
    EXPECT_EQ(t.entries[0].ratio, 30);
    EXPECT_EQ(t.entries[1].ratio, 70);
    // Entries are read up to the first missing number.
    ASSERT_TRUE(db->exec("UPDATE GLRecurEntry SET FEntryID = 3 WHERE FRecurID = ? AND FEntryID = 2", {b}).ok());
    // The entry numbers are now 0, 1 and 3. Reading stops at the missing 2, so the third row is
    // left out although it is still in the table.
    ASSERT_TRUE(LoadTransferTemplate(*db, b, t).valueOr(false));
    EXPECT_EQ(t.entries.size(), 2u);
    // New templates go last; a saved one keeps its place.
    const auto c = storeTemplate(u("丙"), {Entry(TransferType::In, "4103", "D"), Entry(1, "6602", "C")});
    // Joining the names checks order and membership in one comparison. A failed read gives an
    // empty string, which matches none of the expected lists.
    auto names = [&] {
        QStringList out;
        for (const auto& row : ReadTemplateList(*db).valueOr({}))
            out << row.name;
        return out.join(u8",");
    };
    EXPECT_EQ(names(), u("甲,乙,丙"));
    ASSERT_TRUE(LoadTransferTemplate(*db, a, t).valueOr(false));
    t.name = u("甲二");
    // t was loaded from a and carries its id, so the write changes that template instead of adding
    // one.
    ASSERT_TRUE(WriteTransferTemplate(*db, t, "RMB").ok());
    EXPECT_EQ(t.recurId, a);
    EXPECT_EQ(names(), u("甲二,乙,丙"));
    ASSERT_TRUE(StoreTemplateOrder(*db, {c, a, b}).ok());
    EXPECT_EQ(names(), u("丙,甲二,乙"));
    // The query returns the stored position itself. Positions count from 0 in the order given, so
    // b, third in {c, a, b}, has 2.
    EXPECT_EQ(count("SELECT FNo FROM GLRecur WHERE FRecurID = ?", {b}), 2);
    ASSERT_TRUE(DeleteTransferTemplate(*db, a).ok());
    EXPECT_EQ(names(), u("丙,乙"));
    EXPECT_EQ(count("SELECT count(*) FROM GLRecurEntry WHERE FRecurID = ?", {a}), 0);
    // The default is true here, so a failed read fails the test too; it passes when the load works
    // and finds nothing.
    EXPECT_FALSE(LoadTransferTemplate(*db, a, t).valueOr(true));
}

TEST_F(AutoTransfer, EntryChecksGiveTheFirstFailingRule) {
    // Makes 660203 a quantity account, which the case that expects code 24 for a missing quantity
    // formula depends on.
    changeAccount("660203", [](basedata::AccountRecord& r) { r.qtyAux = true; r.qtyUnit = u("件"); });
    struct Case {
        const char* what;
        TransferTemplateEntry entry;
        int code;
    };
    // Works on its own copy, so a case can alter one field of an entry inside the table.
    auto with = [](TransferTemplateEntry e, auto change) {
        change(e);
        return e;
    };
    // Code 0 means the entry passed. The ratio must be above 0 and at most 100: 0 and 100.01 give
    // 20, while 100 passes. A parent account such as 6602 is refused for a transfer-in entry (type
    // 0, code 3) but accepted for types 1 and 3, and an account with items gives 10 without an
    // item and 11 with an unknown one.
    const Case cases[] = {
        {"blank account", Entry(0, "", "D"), 1},
        {"missing account", Entry(0, "9999", "D"), 2},
        {"parent transfer-in", Entry(0, "6602", "D"), 3},
        {"no type", Entry(-1, "4103", "D"), 5},
        {"no direction", Entry(0, "4103", ""), 28},
        {"item needed", Entry(1, "1122", "C"), 10},
        {"unknown item", with(Entry(1, "1122", "C"), [](auto& e) { e.item = "09"; }), 11},
        {"item on an account without class", with(Entry(1, "6602", "C"), [](auto& e) { e.item = "01"; }), 11},
        {"ratio 0", Entry(1, "6602", "C", 0), 20},
        {"ratio 100.01", Entry(1, "6602", "C", 100.01), 20},
        {"ratio 100", Entry(1, "6602", "C", 100), 0},
        {"include flag", with(Entry(2, "6602", "C"), [](auto& e) { e.isNew = 1; }), 19},
        {"foreign currency on a base account",
         with(Formula(3, "660201", "C", "1"), [](auto& e) { e.currency = "USD"; }), 21},
        {"blank base formula", Formula(3, "660201", "C", " "), 22},
        {"bad base formula", Formula(3, "660201", "C", "abc"), 25},
        {"formula with =", Formula(3, "660201", "C", "=1+2"), 0},
        {"quantity formula needed", Formula(3, "660203", "C", "1"), 24},
        {"parent formula entry passes the entry check", Formula(3, "6602", "C", "1"), 0},
    };
    for (const Case& c : cases) {
        // The check writes its result into the entry, so it gets a copy of the constant case.
        TransferTemplateEntry e = c.entry;
        CheckTemplateEntry(*db, e);
        EXPECT_EQ(e.checkCode, c.code) << c.what;
    }
    TransferTemplateEntry bad = Formula(3, "660201", "C", "abc");
    CheckTemplateEntry(*db, bad);
    EXPECT_EQ(TemplateErrorText(bad.checkCode, bad), u("本位币金额公式非法：") + bad.checkDetail);
    // For a formula that cannot be read the detail is the evaluator's own message, which begins
    // with #; the error text puts it after the rule's wording.
    EXPECT_TRUE(bad.checkDetail.startsWith(u'#')) << bad.checkDetail.toStdString();
}

TEST_F(AutoTransfer, TemplateChecksNameTheEntryAndTheRule) {
    auto item = [](TransferTemplateEntry e, const char* code) {
        e.item = QString::fromLatin1(code);
        return e;
    };
    const TransferTemplateEntry in = Entry(0, "4103", "D");
    struct Case {
        const char* what;
        std::vector<TransferTemplateEntry> entries;
        int code, entry;
    };
    // The entry is an index from 0, and for a clash it points at the later of the two: with 5101
    // at 1 and its child 510101 at 2, the answer is code 4, entry 2. Two lines on 1122 clash when
    // the item is the same too. Code 14 is for a template in which no line has a summary, and a
    // single space counts as none.
    const Case cases[] = {
        {"one entry", {in}, 9, 0},
        {"no transfer-in", {Entry(1, "6602", "C"), Entry(2, "5101", "C")}, 6, 0},
        {"transfer-ins disagree", {in, Entry(0, "660201", "C"), Entry(1, "5101", "C")}, 15, 1},
        {"out on the in side", {Entry(0, "4103", "C"), Entry(1, "6602", "C")}, 15, 1},
        {"parent and child", {in, Entry(1, "5101", "C"), Entry(1, "510101", "C")}, 4, 2},
        {"same account and item", {in, item(Entry(1, "1122", "C"), "01"), item(Entry(1, "1122", "C"), "01")}, 12, 2},
        {"two items pass", {in, item(Entry(1, "1122", "C"), "01"), item(Entry(1, "1122", "C"), "02")}, 0, 0},
        {"no explanation", {Entry(0, "4103", "D", 100, " "), Entry(1, "6602", "C", 100, "")}, 14, 0},
    };
    for (const Case& c : cases) {
        TransferTemplate t;
        t.name = u("模板");
        t.group = u("转");
        t.entries = c.entries;
        const TemplateProblem p = ValidateTransferTemplate(*db, t, true);
        EXPECT_EQ(p.code, c.code) << c.what;
        EXPECT_EQ(p.entry, c.entry) << c.what;
    }
    // This template has no name and no group, yet the calls below first report entry rules. The
    // entry checks therefore come before those for the name (17) and the group (8), and both show
    // once the entries are in order.
    TransferTemplate t;
    t.entries = {in};
    EXPECT_EQ(TemplateErrorText(ValidateTransferTemplate(*db, t, true).code, t.entries[0]), u("转账凭证缺少转账分录。"));
    t.entries = {in, Entry(1, "5101", "C"), Entry(1, "510101", "C")};
    const auto p = ValidateTransferTemplate(*db, t, true);
    // The index from the check picks the entry whose account goes into the message, so the text
    // names the child 510101 and not its parent.
    EXPECT_EQ(TemplateErrorText(p.code, t.entries[size_t(p.entry)]), u("存在重复的会计科目：510101。"));
    t.entries = {in, item(Entry(1, "1122", "C"), "01"), item(Entry(1, "1122", "C"), "01")};
    const auto q = ValidateTransferTemplate(*db, t, true);
    EXPECT_EQ(TemplateErrorText(q.code, t.entries[size_t(q.entry)]), u("存在重复的会计科目'1122' 或核算项目'01'。"));
    t.entries = {in, Entry(1, "6602", "C", 0)};
    const auto r = ValidateTransferTemplate(*db, t, true);
    EXPECT_EQ(TemplateErrorText(r.code, t.entries[size_t(r.entry)]), u("转账比例必须在0至100之间(不包含0)。"));
    t.entries = {in, Entry(1, "6602", "C")};
    EXPECT_EQ(ValidateTransferTemplate(*db, t, true).code, 17);
    t.name = u("甲");
    t.group = "";
    EXPECT_EQ(ValidateTransferTemplate(*db, t, true).code, 8);
    // The same template with its blank group passes when the last argument is false, so the group
    // is not required then.
    EXPECT_EQ(ValidateTransferTemplate(*db, t, false).code, 0);
}

TEST_F(AutoTransfer, SaveRefusesATakenNameAndFormulaEntriesOnParents) {
    const auto id = storeTemplate(u("结转费用"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    TransferTemplate t;
    ASSERT_TRUE(LoadTransferTemplate(*db, id, t).valueOr(false));
    // An empty result means the template may be saved. The id tells the check which template is
    // being changed: with its own id the name is free, and with 0, as for a new template, the same
    // name is taken.
    EXPECT_FALSE(TemplateSaveRefusal(*db, t, id, true));  // changing it under its own name
    EXPECT_EQ(TemplateSaveRefusal(*db, t, 0, true).value_or(""), u(kDuplicateTemplateName));
    // A new name gets the taken-name refusal out of the way, so that the one for the formula entry
    // can show. 5101 is a parent of 510101; CheckTemplateEntry lets such an entry through, and the
    // save is what refuses it.
    t.name = u("另一个");
    t.entries.push_back(Formula(3, "5101", "C", "1"));
    EXPECT_EQ(TemplateSaveRefusal(*db, t, 0, true).value_or(""), u("按公式转出科目 5101 不是明细科目，自动转账凭证未保存。"));
}

// One template run with the answers given; the vouchers' lines.
class AutoTransferRun : public AutoTransferFixture {
protected:
    // Runs the given templates as if the user had marked each one, with the periods as stored. The
    // result is the number of vouchers saved; with follow false, templates not due in the period
    // run as well.
    int run(std::vector<std::int32_t> ids, bool follow = true) {
        std::vector<AutoTransferListRow> rows;
        for (auto id : ids) {
            auto v = db->scalar("SELECT FPeriods FROM GLRecur WHERE FRecurID = ?", {id});
            rows.push_back({id, v ? v->toText() : QString(), true});
        }
        return RunAutoTransferGeneration(*db, rows, follow);
    }
    QStringList lines(int number) { return voucherLines(u("转"), number); }
    // Lines are joined into one standard string so that a failed comparison prints readable text.
    std::string text(int number) { return lines(number).join("\n").toStdString(); }
    static std::string text(const QStringList& l) { return l.join("\n").toStdString(); }
};

TEST_F(AutoTransferRun, TransfersExpenseBalancesToProfit) {
    expense("660201", Money::units(1500));
    expense("660202", Money::units(900));
    // The second line has no summary of its own: it repeats the first's.
    const auto id = storeTemplate(u("结转费用"), {Entry(0, "4103", "D"), Entry(1, "6602", "C", 100, QString())});
    // One answer is enough for the two prompts: the first asks whether to save and the second only
    // reports the count.
    ui.answer(common::MsgResult::Yes);
    EXPECT_EQ(run({id}), 1);
    const QStringList prompts = ui.prompts();
    ASSERT_EQ(prompts.size(), 2) << prompts.join("|").toStdString();
    EXPECT_EQ(prompts[0], u("是否保存 结转费用 所生成的转1号转账凭证?"));
    EXPECT_EQ(prompts[1], u("总共生成并保存了1张转账凭证。"));
    // The entry on the parent 6602 becomes one line for each sub-account with a balance, so 660203
    // gets none. The transfer-in line takes the sum, 1500 + 900 = 2400.
    EXPECT_EQ(text(1), text(QStringList({u("4103|D2400.00|C0.00|RMB|1|2400.00|AZ|结转"),
                                     u("660201|D0.00|C1500.00|RMB|1|1500.00|AZ|结转"),
                                     u("660202|D0.00|C900.00|RMB|1|900.00|AZ|结转")})));
    // DISTINCT brings the lines down to their common date, the last day of period 1.
    EXPECT_EQ(db->scalar("SELECT DISTINCT FDate FROM GLVch WHERE FGroup = ?", {u("转")})->toText(), "2024-01-31");
    EXPECT_EQ(logStates(kAutoTransferLogId), QStringList({"1", "3"}));
}

// While the save question is open another workstation posts a voucher on
// the transferred account: the voucher built again under the key lock
// differs from the one asked about, so nothing is saved and the user is
// told.  A run whose figures stay as they were saves what it asked about.
TEST_F(AutoTransferRun, FiguresChangedWhileTheSaveQuestionIsOpenSaveNothing) {
    expense("660201", Money::units(1500));
    expense("660201", Money::units(300), false);  // unposted: the balance transfer does not count it
    const auto id = storeTemplate(u("结转费用"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    const struct {
        const char* action;
        int saved;
        const char* credit;
    } cases[] = {
        {"post", 0, nullptr},  // 660201 ends at 1800 now
        {"save", 1, "660201|D0.00|C1800.00|RMB|1|1800.00|AZ|结转"},  // a voucher elsewhere changes nothing
    };
    // The order of the cases matters. The first leaves 660201 posted at 1800 with nothing
    // transferred, and the second starts from that balance.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        ui.clearRecords();
        QString otherSaid;
        ui.whileBoxOpen([&](const QString& prompt) {
            // The callback may see several prompts. Once the other workstation has answered, the
            // filled string keeps it from acting a second time.
            if (prompt.startsWith(u("是否保存")) && otherSaid.isEmpty())
                otherSaid = RunOtherWorkstation(file, QString::fromLatin1(c.action));
        });
        ui.answer(common::MsgResult::Yes);
        EXPECT_EQ(run({id}), c.saved) << ui.prompts().join("|").toStdString();
        // Takes the callback away, as it refers to variables of this pass of the loop.
        ui.whileBoxOpen({});
        EXPECT_FALSE(otherSaid.startsWith("refused")) << otherSaid.toStdString();
        if (c.saved == 0) {
            // Prompt 0 is the save question. value() returns an empty string for an index that is
            // not there, so a missing prompt shows up as a failed comparison and not as a crash.
            EXPECT_EQ(ui.prompts().value(1), u(admin::kChangedMeanwhileText));
            EXPECT_EQ(ui.prompts().value(2), u("系统没有生成转账凭证。"));
            EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FGroup = ?", {u("转")}), 0);
        } else {
            EXPECT_EQ(lines(1).value(1), u(c.credit));
        }
    }
}

TEST_F(AutoTransferRun, SplitsTheTotalByRatioAndBalancesOnTheSingleDebit) {
    // The formula gives 10, and the shares are rounded to the cent: 33.33% is 3.333 and 33.34% is
    // 3.334, so each becomes 3.33. They add up to 9.99, and the single debit line takes that sum
    // instead of 10, which keeps the voucher balanced.
    const auto id = storeTemplate(u("分摊"), {Formula(3, "660201", "D", "10"), Entry(0, "510101", "C", 33.33),
                                               Entry(0, "660202", "C", 33.33), Entry(0, "660203", "C", 33.34)});
    ui.answer(common::MsgResult::Yes);
    EXPECT_EQ(run({id}), 1);
    EXPECT_EQ(text(1), text(QStringList({u("660201|D9.99|C0.00|RMB|1|9.99|AZ|结转"),
                                     u("510101|D0.00|C3.33|RMB|1|3.33|AZ|结转"),
                                     u("660202|D0.00|C3.33|RMB|1|3.33|AZ|结转"),
                                     u("660203|D0.00|C3.33|RMB|1|3.33|AZ|结转")})));
}

// A set that keeps no decimals stores every line in whole units: the
// transfer-in shares are whole units too, the remainder on the last share,
// so the voucher balances as stored and the whole balance moves.  A set
// with decimals splits to the cent.
TEST_F(AutoTransferRun, RatioSharesOfAWholeUnitSetAreWholeUnits) {
    struct Case {
        const char* name;
        bool keepDecimals;
        std::int64_t expense;
        std::vector<double> ratios;
        QStringList lines;
    };
    // The shares before the last are rounded and the last takes what is left. In whole units,
    // 33.33% of 1000 is 333 twice and leaves 334; half of 1001 is 500.5, which rounds to 501 and
    // leaves 500. With decimals the thirds are 333.30, 333.30 and 333.40.
    const Case cases[] = {
        {"thirds, whole units", false, 1000, {33.33, 33.33, 33.34},
         {u("510101|D333.00|C0.00|RMB|1|333.00|AZ|结转"), u("660202|D333.00|C0.00|RMB|1|333.00|AZ|结转"),
          u("660203|D334.00|C0.00|RMB|1|334.00|AZ|结转"), u("660201|D0.00|C1000.00|RMB|1|1000.00|AZ|结转")}},
        {"halves of an odd sum, whole units", false, 1001, {50, 50},
         {u("510101|D501.00|C0.00|RMB|1|501.00|AZ|结转"), u("660202|D500.00|C0.00|RMB|1|500.00|AZ|结转"),
          u("660201|D0.00|C1001.00|RMB|1|1001.00|AZ|结转")}},
        {"thirds, decimals", true, 1000, {33.33, 33.33, 33.34},
         {u("510101|D333.30|C0.00|RMB|1|333.30|AZ|结转"), u("660202|D333.30|C0.00|RMB|1|333.30|AZ|结转"),
          u("660203|D333.40|C0.00|RMB|1|333.40|AZ|结转"), u("660201|D0.00|C1000.00|RMB|1|1000.00|AZ|结转")}},
    };
    // The cases share one account set, so the numbers of the transfer vouchers run on from case to
    // case.
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPref("FVchNeedDecimal", c.keepDecimals);
        expense("660201", Money::units(c.expense));
        const char* const in[] = {"510101", "660202", "660203"};
        std::vector<TransferTemplateEntry> entries;
        // Each ratio goes with the account at the same index, so a case with two ratios uses the
        // first two accounts. The transfer-out entry must come last to match the expected lines.
        for (std::size_t i = 0; i < c.ratios.size(); ++i)
            entries.push_back(Entry(0, u(in[i]), "D", c.ratios[i]));
        entries.push_back(Entry(1, "660201", "C"));
        const auto id = storeTemplate(u(c.name), entries);
        ui.clearRecords();
        ui.answer(common::MsgResult::Yes);
        ASSERT_EQ(run({id}), 1) << ui.prompts().join("|").toStdString();
        ++number;
        EXPECT_EQ(text(number), text(c.lines));
        // Posting makes the check on the stored balance meaningful, and it also empties 660201, so
        // that the next case transfers no more than its own expense.
        post();
        EXPECT_EQ(count("SELECT count(*) FROM GLBal WHERE FPeriod = 1 AND FAcctID = '660201' AND FEndBal <> 0"), 0);
    }
}

TEST_F(AutoTransferRun, UnpostedVouchersCountOnlyWithTheFlag) {
    expense("660201", Money::units(1000));
    expense("660201", Money::units(200), false);  // unposted
    // The flag -1 makes the entry count unposted vouchers: 1000 posted and 200 unposted give 1200
    // with it and 1000 without.
    auto flagged = [&](bool isNew) {
        TransferTemplateEntry out = Entry(1, "6602", "C");
        out.isNew = isNew ? -1 : 0;
        return out;
    };
    const auto plain = storeTemplate(u("不含"), {Entry(0, "4103", "D"), flagged(false)});
    const auto with = storeTemplate(u("包含"), {Entry(0, "4103", "D"), flagged(true)});
    const auto formula = storeTemplate(u("公式"), {Entry(0, "4103", "D"), Formula(3, "660201", "C", "<660201>.JF", true)});
    const auto formulaPlain =
        storeTemplate(u("公式不含"), {Entry(0, "4103", "D"), Formula(3, "660201", "C", "<660201>.JF", false)});
    // Two templates are run, and each asks its own save question.
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes});
    // The flagged one first: the voucher of the other is unposted too and
    // would count for it.
    ASSERT_EQ(run({with, plain}), 2) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(lines(1).value(1).toStdString(), u("660201|D0.00|C1200.00|RMB|1|1200.00|AZ|结转").toStdString());
    EXPECT_EQ(lines(2).value(1).toStdString(), u("660201|D0.00|C1000.00|RMB|1|1000.00|AZ|结转").toStdString());
    ui.clearRecords();
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes});
    // The two vouchers saved before are unposted and credit 660201, yet the formulas still give
    // 1200 and 1000: the figure they read takes in the debits and is not reduced by credits. The
    // order of these two templates therefore matters less than in the first run.
    ASSERT_EQ(run({formula, formulaPlain}), 2) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(lines(3).value(1).toStdString(), u("660201|D0.00|C1200.00|RMB|1|1200.00|AZ|结转").toStdString());
    EXPECT_EQ(lines(4).value(1).toStdString(), u("660201|D0.00|C1000.00|RMB|1|1000.00|AZ|结转").toStdString());
}

// Vouchers a set that keeps no decimals saved before their base lines'
// foreign amounts were stored rounded still hold the typed cents there
// (10.40 beside an amount of 10).  The unposted figures of a base-currency
// line are its amounts, as posting books them: two such vouchers make 20,
// not 20.80 rounded to 21, and the posted transfer leaves the account at 0.
TEST_F(AutoTransferRun, UnpostedBaseLinesCountTheirAmountsAsPostingDoes) {
    // Must be set before the vouchers are saved, because it is the save that rounds the 10.40 to
    // 10.
    setPref("FVchNeedDecimal", false);
    const Money typed = *Money::parse(QStringLiteral("10.40"));
    expense("660201", typed, false);
    expense("660201", typed, false);
    // Confirms the starting point: both debits are 10 before the foreign amounts are put back to
    // 10.40. Without that difference the test could not tell which of the two columns is summed.
    ASSERT_EQ(count("SELECT count(*) FROM GLVch WHERE FAcctID = '660201' AND FDebit = ?", {Money::units(10)}), 2);
    // As the older saves left the lines.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FFcyAmt = ? WHERE FAcctID IN ('660201', '1001')", {typed}).ok());
    TransferTemplateEntry out = Entry(1, "6602", "C");
    out.isNew = -1;
    const auto id = storeTemplate(u("含未过账"), {Entry(0, "4103", "D"), out});
    ui.answer(common::MsgResult::Yes);
    ASSERT_EQ(run({id}), 1) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(text(1), text(QStringList({u("4103|D20.00|C0.00|RMB|1|20.00|AZ|结转"),
                                     u("660201|D0.00|C20.00|RMB|1|20.00|AZ|结转")})));
    // Posts the two expenses together with the transfer: 10 + 10 - 20 leaves 0, where a transfer
    // of 21 would leave a credit of 1.
    post();
    EXPECT_EQ(count("SELECT count(*) FROM GLBal WHERE FPeriod = 1 AND FAcctID = '660201' AND FEndBal <> 0"), 0);
}

TEST_F(AutoTransfer, ReportCellsAreReadFromTheStoredReport) {
    spreadsheet::Sheet sheet;
    sheet.setRowCount(10);
    sheet.setColCount(30);
    sheet.setSpreadName(u("利润表"));
    sheet.setCellFormula(5, 3, "1234.5");
    sheet.setCellFormat(5, 3, "#,##0.00");
    // Row 10, column 28. Column letters count as in a spreadsheet, so the formula below reaches
    // this cell as "ab": 1 * 26 + 2 = 28.
    sheet.setCellFormula(12 - 2, 28, "77");
    sheet.setCellFormula(6, 3, u("营业收入"));
    ASSERT_TRUE(reports::SaveReport(*db, sheet, 1).ok());
    // The report keeps the cell as formatted text. The evaluator has to get 1234.5 back out of
    // "1,234.50", so the separator must really be there for the cases below to show it.
    ASSERT_EQ(db->scalar("SELECT FCellText FROM GLRptCellData WHERE FRow = 5 AND FCol = 3")->toText(), "1,234.50");
    TransferFormulaEvaluator eval(*db, 1);
    // Letter case and a leading = make no difference, and a cell can be part of a larger
    // expression. A column of three letters, an empty column, a cell holding words and a report
    // that is not stored all end in the same error text.
    const struct {
        const char* formula;
        bool ok;
        double value;
        const char* text;
    } cases[] = {
        {"RPT(\"利润表\",\"c\",\"5\")", true, 1234.5, "1234.5"},
        {"=rpt(\"利润表\",\"C\",\"5\")*2", true, 2469, "2469"},
        {"RPT(\"利润表\",\"ab\",\"10\")", true, 77, "77"},
        {"RPT(\"利润表\",\"abc\",\"5\")", false, 0, "#公式非法"},
        {"RPT(\"利润表\",\"C\",\"6\")", false, 0, "#公式非法"},
        {"RPT(\"资产负债表\",\"C\",\"5\")", false, 0, "#公式非法"},
        {"RPT(\"利润表\",\"\",\"5\")", false, 0, "#公式非法"},
    };
    for (const auto& c : cases) {
        double value = 0;
        QString text;
        EXPECT_EQ(eval.evaluate(u(c.formula), false, value, &text), c.ok) << c.formula;
        EXPECT_EQ(text, u(c.text)) << c.formula;
        // The value is compared for formulas that succeed; for the others just the result and the
        // text are checked.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.formula;
        }
    }
    double v = 0;
    int code = 0;
    // Name, column and row are passed as one string with commas between them, and the column "abc"
    // gives the general cell error.
    EXPECT_FALSE(GetOtherReportCell(*db, u("利润表,abc,5"), v, code));
    EXPECT_EQ(code, kReportCellError);
    double n = 0;
    // Blanks around the number, a sign and thousands separators are accepted. A letter after the
    // digits or an empty text is refused, not read as 12 or 0.
    EXPECT_TRUE(ReadNumericText(" -1,234.50 ", n));
    EXPECT_EQ(n, -1234.5);
    EXPECT_FALSE(ReadNumericText("12a", n));
    EXPECT_FALSE(ReadNumericText("", n));
}

TEST_F(AutoTransferRun, RunTellsWhatWasMarkedDueAndFailed) {
    // The debit is a formula with the constant 10, so this template yields a voucher without any
    // balance having been posted.
    const auto good = storeTemplate(u("好模板"), {Formula(3, "660201", "D", "10"), Entry(0, "4103", "C")});
    const auto notDue = storeTemplate(u("三月"), {Formula(3, "660201", "D", "10"), Entry(0, "4103", "C")}, "3");
    const auto bad = storeTemplate(u("坏模板"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    // The account is changed directly in the table after the template was stored, so the run is
    // the first to meet 9999. Entry 0 appears as number 1 in the message.
    ASSERT_TRUE(db->exec("UPDATE GLRecurEntry SET FAcctID = '9999' WHERE FRecurID = ? AND FEntryID = 0", {bad}).ok());

    // The last field of the row is the user's mark. An unmarked template stops the run with a
    // request to choose, before its periods matter.
    EXPECT_EQ(RunAutoTransferGeneration(*db, {{good, "1-12", false}}, true), 0);
    EXPECT_EQ(text(ui.prompts()), text(QStringList({u("请选择要生成的凭证。")})));
    ui.clearRecords();
    EXPECT_EQ(run({notDue}), 0);
    EXPECT_EQ(text(ui.prompts()), text(QStringList({u("您所选择的凭证在本期不需要生成。")})));
    // The runs that stopped early, with nothing marked or nothing due, leave no log entry.
    EXPECT_TRUE(logStates(kAutoTransferLogId).isEmpty());
    ui.clearRecords();

    const int serial = serialCounter();
    ui.answer(common::MsgResult::Yes);
    // The broken template comes first and does not keep the good one from being saved. Its error
    // is held back until the questions are over and is shown before the total.
    EXPECT_EQ(run({bad, good}), 1);
    EXPECT_EQ(text(ui.prompts()), text(QStringList({u("是否保存 好模板 所生成的转1号转账凭证?"),
                                         u("自动转账凭证“坏模板”第1条分录的科目“9999”错误。"),
                                         u("总共生成并保存了1张转账凭证。")})));
    EXPECT_EQ(logStates(kAutoTransferLogId), QStringList({"1", "3"}));
    // One serial number is used, for the voucher saved; the failed template takes none.
    EXPECT_EQ(serialCounter(), serial + 1);
    // Without following the periods the template of period 3 runs too.
    ui.clearRecords();
    ui.answer(common::MsgResult::No);
    EXPECT_EQ(run({notDue}, false), 0);
    // The question comes first, which shows that the template ran in spite of its period. After
    // No, the run says that no voucher was made.
    EXPECT_EQ(ui.prompts().value(1), u("系统没有生成转账凭证。"));
}

// A read that fails while a template is built (another workstation holding
// the set, a network folder gone) is said: the run never ends with "all
// balanced" while a balance is there to transfer.  Each step of the run in
// turn fails once; every run either saves the voucher or says the failure.
TEST_F(AutoTransferRun, AFailedReadIsSaidNeverTakenForBalancedAccounts) {
    expense("660201", Money::units(1500));
    const auto id = storeTemplate(u("结转费用"), {Entry(0, "4103", "D"), Entry(1, "6602", "C", 100, QString())});
    int saidFailed = 0;
    // One account set serves all the passes. A voucher saved in one pass stays unposted and is not
    // counted by the transfer, so the 1500 is still there to move in the next.
    for (int step = 1; step <= 60; ++step) {
        SCOPED_TRACE(step);
        ui.clearRecords();
        ui.answer({common::MsgResult::Yes, common::MsgResult::Yes});
        db->injectFailure(SQLITE_IOERR, step);
        const int saved = run({id});
        // Switches the failure off again, so that the rest of the pass and the next template run
        // are not hit by it.
        db->injectFailure(0);
        const QStringList prompts = ui.prompts();
        EXPECT_FALSE(prompts.contains(u("所有需要结转的科目均已经结平，没有生成转账凭证。"))) << prompts.join("|").toStdString();
        if (saved == 0) {
            EXPECT_FALSE(prompts.isEmpty());
            ++saidFailed;
        }
    }
    // Guards the test itself: if no injected failure had stopped a voucher, the checks in the loop
    // would have passed without showing anything.
    EXPECT_GT(saidFailed, 0);
}

TEST_F(AutoTransferRun, ThreeQueuedAskOnceAndCancelStops) {
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(storeTemplate(u("模板%1").arg(i), {Formula(3, "660201", "D", "10"), Entry(0, "4103", "C")}));
    // The first Yes saves the first voucher, and the second agrees to save the others without
    // asking. With the closing total that makes three prompts for four vouchers.
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes});
    EXPECT_EQ(run(ids), 4);
    EXPECT_EQ(ui.prompts().count(u("您是否想忽略提示并自动保存系统生成的转账凭证?")), 1);
    EXPECT_EQ(ui.prompts().size(), 3) << ui.prompts().join("|").toStdString();
    // A voucher has several rows in GLVch, so distinct numbers are counted, not rows.
    EXPECT_EQ(count("SELECT count(DISTINCT FNum) FROM GLVch WHERE FGroup = ?", {u("转")}), 4);
    // Cancel in the second save question stops the run after one voucher.
    ui.clearRecords();
    // Yes saves the first voucher, No declines to save the rest without asking, and Cancel answers
    // the second save question. The first voucher stays saved, which brings the count to five.
    ui.answer({common::MsgResult::Yes, common::MsgResult::No, common::MsgResult::Cancel});
    EXPECT_EQ(run(ids), 1);
    EXPECT_EQ(ui.prompts().last(), u("总共生成并保存了1张转账凭证。"));
    EXPECT_EQ(count("SELECT count(DISTINCT FNum) FROM GLVch WHERE FGroup = ?", {u("转")}), 5);
    // Nothing to transfer.
    ui.clearRecords();
    // The vouchers above did debit 660201, but none was posted, so the balance of 6602 is still
    // zero and the run reports that there is nothing to transfer.
    const auto zero = storeTemplate(u("零"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    EXPECT_EQ(run({zero}), 0);
    EXPECT_EQ(text(ui.prompts()), text(QStringList({u("所有需要结转的科目均已经结平，没有生成转账凭证。")})));
}

// Quantities on the generated vouchers: an item with balances in two
// currencies moves its quantity once, on its first entry; the transfer-in
// entry takes what every transfer-out entry moved (not the figure of the
// last account looked at, here one with costs but no quantity), and
// transfer-in entries split by ratio take their shares.  Posted, the
// quantity balances come out even.
TEST_F(AutoTransferRun, QuantitiesMoveOnceAndComeInAsTheirSum) {
    addCurrency("USD", 7);
    changeAccount("1405", [](basedata::AccountRecord& r) {
        r.qtyAux = true;
        r.qtyUnit = u("件");
        r.forCy = "*";
    });
    addSubAccount("1405", "140501", u("甲商品"));
    addSubAccount("1405", "140502", u("乙商品"));
    for (const char* in : {"1406", "1408"})
        changeAccount(in, [](basedata::AccountRecord& r) {
            r.qtyAux = true;
            r.qtyUnit = u("件");
        });
    // 140501: 10 in base currency and 5 in dollars; 140502: a cost alone.
    auto stock = [&] {
        // The first voucher balances in base currency: 100 plus 10 dollars at 7, which is 70,
        // against 170 on 1001. Both vouchers are posted, since the balance transfer does not count
        // unposted ones.
        voucher::VoucherEntry base = entry("140501", Money::units(100), {});
        base.FQty = Value(10.0);
        voucher::VoucherEntry dollars = foreign("140501", "USD", 7, Money::units(10), true, Money::units(70));
        dollars.FQty = Value(5.0);
        voucher({base, dollars, entry("1001", {}, Money::units(170))});
        voucher({entry("140502", Money::units(50), {}), entry("1001", {}, Money::units(50))});
        post();
    };
    auto quantities = [&](int number) {
        QStringList l;
        // Rows are read in entry order, because the expected strings rely on it, and a line
        // without a quantity shows as 0.
        auto q = db->prepare("SELECT FAcctID, FCyID, coalesce(FQty, 0) FROM GLVch WHERE FGroup = ? AND FNum = ? "
                             "ORDER BY FEntryID");
        q->bind(1, u("转")).bind(2, number);
        while (q->next().valueOr(false))
            l << QStringLiteral("%1|%2|%3").arg(q->getText(0), q->getText(1)).arg(q->getDouble(2));
        return l.join(' ').toStdString();
    };
    auto endQty = [&](const char* account) {
        // An account may have a balance row for each currency, so the quantities are summed.
        return db->scalar("SELECT coalesce(sum(FEndQty), 0) FROM GLQtyBal WHERE FPeriod = 1 AND FAcctID = ?",
                          {QString::fromLatin1(account)})
            ->toDouble();
    };
    const auto single = storeTemplate(u("发出"), {Entry(0, "1406", "D"), Entry(1, "1405", "C")});
    const auto split =
        storeTemplate(u("分摊"), {Entry(0, "1406", "D", 50), Entry(0, "1408", "D", 50), Entry(1, "1405", "C")});

    stock();
    ui.answer(common::MsgResult::Yes);
    ASSERT_EQ(run({single}), 1) << ui.prompts().join("|").toStdString();
    // 140501 holds 10 + 5 = 15. The whole quantity leaves on its base currency line and the dollar
    // line shows 0, so it is not moved twice. 140502 adds a cost but no quantity, and 1406
    // receives 15.
    EXPECT_EQ(quantities(1), "1406|RMB|15 140501|RMB|15 140501|USD|0 140502|RMB|0");
    post();
    EXPECT_EQ(endQty("140501"), 0);
    EXPECT_EQ(endQty("1406"), 15);

    // The same stock comes in again. 140501 was brought to 0 by posting the first transfer, so the
    // second run also starts from 15.
    stock();
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ASSERT_EQ(run({split}), 1) << ui.prompts().join("|").toStdString();
    // Each transfer-in line takes half of the 15 moved, which is 7.5.
    EXPECT_EQ(quantities(2), "1406|RMB|7.5 1408|RMB|7.5 140501|RMB|15 140501|USD|0 140502|RMB|0");
    post();
    EXPECT_EQ(endQty("140501"), 0);
    // Here 1406 holds the 15 from the first transfer and 7.5 from the second.
    EXPECT_EQ(endQty("1406"), 22.5);
    EXPECT_EQ(endQty("1408"), 7.5);
}

}  // namespace
}  // namespace qb::test
