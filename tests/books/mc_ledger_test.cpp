// The multi-column ledger: definitions (checks, automatic arrangement, save
// and delete, a set made with the older table), the generator's rows and
// columns, the list and query dialog and the window offscreen.
#include "tests/books/qty_ledger_fixture.h"
#include "tests/books/book_window_helpers.h"

#include "admin/account_set.h"
#include "admin/period_definition.h"
#include "books/shell/ledger_rows.h"
#include "db/calendar.h"
#include "tests/admin/test_set.h"
#include "admin/admin_globals.h"
#include "books/subledger/frmSubLdg.h"
#include "basedata/condition_rows.h"
#include "basedata/item_maintenance.h"
#include "books/multicol/dlgEditMcldg.h"
#include "books/multicol/dlgListMCLdg.h"
#include "books/multicol/frmMCLdg.h"
#include "books/multicol/mc_definitions.h"
#include "books/multicol/mc_ledger.h"
#include "common/input_box.h"
#include "common/note_print_setup.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/upgrade/schema_repair.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_page_source.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "voucher/store/voucher_record.h"
#include "platform/note_print/note_layout.h"
#include "voucher/print/note_setup.h"

#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}
Money yuan(double v) {
    return *Money::fromDouble(v);
}

QStringList rowTexts(const std::vector<McEditRow>& rows) {
    QStringList out;
    for (const McEditRow& r : rows)
        out << (r.credit ? u("贷") : u("借")) + r.code;
    return out;
}

class MultiColumn : public test::QtyLedgerFixture {
protected:
    void SetUp() override {
        QtyLedgerFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The sub-accounts of 2241 are kept without quantities.
        changeAccount("2241", [](basedata::AccountRecord& a) { a.qtyAux = false; });
        for (const char* c : {"660201", "660202"})
            addAccount(QString::fromLatin1(c), "D");
        for (const char* c : {"224101", "224102"})
            addAccount(QString::fromLatin1(c), "C");
        ui.clearRecords();
    }
    std::int32_t define(const QString& ledger, const std::vector<McEditRow>& rows, std::int32_t cls = 0) {
        auto id = SaveMcDefinition(*db, 0, ledger + u("明细账"), ledger, cls, rows, 0, 0);
        EXPECT_TRUE(id.ok());
        return id.ok() ? *id : 0;
    }
    McLedgerSettings settings(std::int32_t id, int start, int end) {
        McLedgerSettings s;
        s.ldgId = id;
        s.startPeriod = start;
        s.endPeriod = end;
        s.cyMode = 0;
        s.cyCode = QStringLiteral("RMB");
        s.cyName = u("人民币");
        s.includeUnposted = true;
        return s;
    }
    struct Line {
        int period = 0;
        QString exp;
        Money debit, credit;
        QString dc;
        Money bal;
        std::vector<Value> cols;
    };
    std::vector<Line> lines(int n, std::int32_t key = 11) {
        std::vector<Line> out;
        QString cols;
        for (int k = 1; k <= n; ++k)
            cols += QStringLiteral(", FCol%1").arg(k);
        auto q = scratch->prepare(QStringLiteral("SELECT FPeriod, FExp, FDebit, FCredit, FDC, FBal%1 FROM GLMclData WHERE "
                                                 "FUID = ? ORDER BY FRID")
                                      .arg(cols));
        EXPECT_TRUE(q.ok());
        q->bind(1, key);
        while (q->next().valueOr(false)) {
            Line l{int(q->getInt(0)), q->getText(1), q->getMoney(2), q->getMoney(3), q->getText(4), q->getMoney(5), {}};
            for (int k = 0; k < n; ++k)
                l.cols.push_back(q->value(6 + k));
            out.push_back(l);
        }
        return out;
    }
    dlgListMCLdg* dialogFor(std::int32_t id) {
        auto* d = new dlgListMCLdg;
        d->selectDefinition(id);
        d->findChild<IntegerBox*>("txtStartPeriod")->setText("1");
        d->findChild<IntegerBox*>("txtEndPeriod")->setText("1");
        d->findChild<QCheckBox*>("optUnposted")->setChecked(true);
        d->findChild<QCheckBox*>("optForwardNext")->setChecked(true);
        d->ok();
        EXPECT_EQ(d->tag(), QStringLiteral("OK"));
        return d;
    }
    McLedgerRun build(const McLedgerSettings& s, std::int32_t key = 11) {
        McLedgerGenerator g(*db, *scratch, key);
        return g.run(s);
    }
};

TEST_F(MultiColumn, DefinitionChecksAutoFillSaveAndDelete) {
    // The automatic arrangement by the ledger account's side.
    EXPECT_EQ(rowTexts(AutoFillMcColumns(*db, "6602", 0).rows), (QStringList{u("借660201"), u("借660202"), u("贷6602")}));
    EXPECT_EQ(rowTexts(AutoFillMcColumns(*db, "2241", 0).rows), (QStringList{u("借2241"), u("贷224101"), u("贷224102")}));
    EXPECT_EQ(AutoFillMcColumns(*db, "1001", 0).message.remove('\n').remove('\r'),
              u("科目 1001 不含下级科目或核算项目，无法自动编排多栏账栏目。"));

    // One column cannot be saved; 201 are too many.
    std::vector<McEditRow> rows = {{false, "660201", "A", 0}};
    EXPECT_EQ(CheckMcDefinition(*db, "6602", 0, rows).message, u("没有设置多栏账栏目，不能保存。"));
    std::vector<McEditRow> many(201, McEditRow{false, "660201", "A", 0});
    EXPECT_EQ(CheckMcDefinition(*db, "6602", 0, many).message.remove('\n').remove('\r'), u(kMcTooManyText));
    rows.push_back({false, "669999", "X", 0});
    const McCheck missing = CheckMcDefinition(*db, "6602", 0, rows);
    EXPECT_EQ(missing.row, 1);
    EXPECT_TRUE(missing.message.contains(u("不存在"))) << missing.message.toStdString();

    // Saved credit-then-debit, read back debit first.
    const std::int32_t id = define("6602", {{true, "6602", u("合计"), 0}, {false, "660201", "A", 0}});
    ASSERT_GT(id, 0);
    const auto def = LoadMcDefinition(*db, id);
    ASSERT_TRUE(def);
    EXPECT_EQ(rowTexts(def->rows), (QStringList{u("借660201"), u("贷6602")}));
    EXPECT_EQ(*db->scalar("SELECT FObjID FROM GLMclCol WHERE FLdgID = ? AND FAcctID = '6602'", {id}), Value("*"));

    // A changed side drops the layouts; the delete takes columns and layouts.
    ASSERT_TRUE(db->exec("INSERT INTO GLLdgPage (FLdgID) VALUES (?)", {QString("MC%1").arg(id)}).ok());
    ASSERT_TRUE(SaveMcDefinition(*db, id, QString(), "6602", 0, {{false, "660201", "A", 0}, {false, "6602", "B", 0}},
                                 def->debitCount, def->creditCount)
                    .ok());
    EXPECT_EQ(count("SELECT count(*) FROM GLLdgPage WHERE FLdgID = ?", {QString("MC%1").arg(id)}), 0);
    ASSERT_TRUE(DeleteMcDefinition(*db, id).ok());
    EXPECT_EQ(count("SELECT count(*) FROM GLMclCol WHERE FLdgID = ?", {id}), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLMcLdg WHERE FLdgID = ?", {id}), 0);
}

TEST_F(MultiColumn, EditorAsksTheNameBeforeSavingAndRefusesA201stRow) {
    auto previous = common::SetInputBoxAnswerer([](common::dlgInputBox& box) {
        box.txtInput()->setText(u("费用多栏账"));
        box.btnOK()->click();
    });
    dlgEditMcldg editor(0);
    editor.ledgerBox()->setText("6602");
    editor.autoFill();
    EXPECT_EQ(editor.columnList()->topLevelItemCount(), 3);
    editor.save();
    ASSERT_GT(editor.savedId(), 0);
    EXPECT_EQ(*db->scalar("SELECT FLdgName FROM GLMcLdg WHERE FLdgID = ?", {editor.savedId()}), Value(u("费用多栏账")));
    common::SetInputBoxAnswerer(previous);

    dlgEditMcldg full(0);
    full.ledgerBox()->setText("6602");
    full.setRows(std::vector<McEditRow>(200, McEditRow{false, "660201", "A", 0}));
    full.columnList()->clearSelection();
    full.columnList()->setCurrentItem(nullptr);
    full.codeBox()->setText("660202");
    ui.clearRecords();
    full.addRow();
    EXPECT_EQ(full.columnList()->topLevelItemCount(), 200);
    EXPECT_EQ(QString(ui.lastBox().prompt).remove('\n').remove('\r'), u(kMcTooManyText));
}

TEST_F(MultiColumn, ASetWithTheOlderDefinitionTableGetsTheNewOneAtItsOpening) {
    ASSERT_TRUE(db->execScript("DROP TABLE GLMcLdg; CREATE TABLE GLMcLdg (FMcLdgID INTEGER NOT NULL, FMcLdgName "
                               "TEXT(40), FAcctID TEXT(15), FRowDistance SMALLINT DEFAULT 3, CONSTRAINT PrimaryKey "
                               "PRIMARY KEY (FMcLdgID)); INSERT INTO GLMcLdg VALUES (5, 'old', '6602', 4)")
                    .ok());
    admin::DetachAccountSet();
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    // The logon window repairs the set's schema after every logon.
    db::RepairAccountSetSchema();
    ASSERT_TRUE(db->columnExists("GLMcLdg", "FLdgID"));
    EXPECT_EQ(*db->scalar("SELECT FLdgName FROM GLMcLdg WHERE FLdgID = 5"), Value("old"));
    EXPECT_EQ(db->scalar("SELECT FRowDistance FROM GLMcLdg WHERE FLdgID = 5")->toInt(), 4);
    // New definitions take the next number.
    ASSERT_TRUE(db->exec("INSERT INTO GLMcLdg (FLdgName, FAcctID) VALUES ('new', '6602')").ok());
    EXPECT_EQ(db->scalar("SELECT max(FLdgID) FROM GLMcLdg")->toInt(), 6);
}

TEST_F(MultiColumn, RowsOpeningTotalsAndAnEntryInAParentAndItsSubAccountColumn) {
    // Columns 6602 (the parent) and 660201 both take an entry of 660201.
    const std::int32_t id = define("6602", {{false, "6602", u("费用"), 0}, {false, "660201", "A", 0}, {false, "660202", "B", 0}});
    qtyVoucher(1, 1, {{"660201", 100, 0}, {"1001", 0, 100}});
    qtyVoucher(1, 2, {{"660202", 40, 0}, {"1001", 0, 40}});
    const McLedgerRun run = build(settings(id, 1, 1));
    ASSERT_EQ(run.outcome, McOutcome::Built);
    ASSERT_EQ(run.columns.size(), 3u);
    EXPECT_EQ(run.ownColumn, 0);
    const auto l = lines(3);
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[0].exp, u(kMcCarriedInText));
    EXPECT_EQ(l[1].debit, yuan(100));
    EXPECT_EQ(l[1].cols[1].toMoney(), yuan(100));
    EXPECT_TRUE(l[1].cols[0].isMissing());  // the ledger's own column takes nothing
    EXPECT_EQ(l[3].exp, u(kMcPeriodTotalText));
    EXPECT_EQ(l[3].debit, yuan(140));  // each entry counted once
    EXPECT_EQ(l[3].cols[1].toMoney(), yuan(100));
    EXPECT_EQ(l[3].cols[2].toMoney(), yuan(40));
    EXPECT_EQ(l[4].exp, u(kMcYearTotalText));
    EXPECT_EQ(l[5].exp, u(kMcBalanceText));
    EXPECT_EQ(l[5].dc, u("借"));
    EXPECT_EQ(l[5].bal, yuan(140));
    EXPECT_EQ(l[5].debit, yuan(140));

    // A parent column and a sub-account column both show the entry.
    const std::int32_t both = define("6602", {{false, "660201", "A", 0}, {false, "6602", u("全部"), 0}, {true, "2241", "C", 0}});
    ASSERT_EQ(build(settings(both, 1, 1)).outcome, McOutcome::Built);
    const auto b = lines(3);
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(b[1].cols[0].toMoney(), yuan(100));
    EXPECT_EQ(b[1].debit, yuan(100));

    // A start after period 1 opens with 期初余额; the period numbers of a
    // set not kept by months show in the total's text.
    setPref("FPeriodByMonth", false);
    ASSERT_EQ(build(settings(id, 2, 3)).outcome, McOutcome::Built);
    const auto t = lines(3);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].exp, u(kMcOpeningText));
    EXPECT_EQ(t[1].exp, u("    本 期 合 计 (2)"));
}

// A set kept in periods of its own (the calendar rows, thirteen here)
// carries to the next year after its last period, 13, and numbers its
// period totals as every book of such a set does.
TEST_F(MultiColumn, ASetOfItsOwnPeriodsCarriesAfterItsLastPeriod) {
    admin::NewAccountSetPlan plan = test::TestSetPlan(-1);
    plan.periodMode = 1;
    std::vector<admin::PeriodDef> periods;
    for (int i = 1; i <= 13; ++i) {
        const QDate start = QDate(2024, 1, 1).addDays(28 * (i - 1));
        periods.push_back({2024, 13, i, start, i == 13 ? QDate(2024, 12, 31) : start.addDays(27)});
    }
    const QString thirteen = path("own-periods.AIS");
    admin::DetachAccountSet();
    ASSERT_TRUE(test::CreateSetAsManager(thirteen, plan, periods)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(logOnAndOpen(thirteen, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES (?, 9)", {u("记")}).ok());
    for (const char* pref : {"fCheckVch", "FAutoNum", "FSymmetry", "FCheckAcctInVoucher"})
        setPref(pref, false);
    setPref("fModifyVchNum", true);
    addAccount(QStringLiteral("660201"), "D");
    int year = 0;
    ASSERT_EQ(db::PeriodsInYear(*db, year), 13);
    PeriodDates dates(*db, year);
    for (int period : {12, 13}) {
        voucher::VoucherHeader h = header(u("记"), period);
        h.FPeriod = period;
        h.FDate = dates.date(period, false);
        std::vector<voucher::VoucherEntry> es = {entry("660201", Money::units(10), Money()),
                                                 entry("1001", Money(), Money::units(10))};
        ASSERT_EQ(save(voucher::VoucherMode::New, h, es), 0) << ui.prompts().join("|").toStdString();
    }
    const std::int32_t id = define("6602", {{false, "660201", u("费用"), 0}});
    ASSERT_EQ(build(settings(id, 12, 13)).outcome, McOutcome::Built);
    QStringList texts;
    for (const auto& l : lines(1))
        texts << QString::number(l.period) + l.exp;
    EXPECT_EQ(texts, (QStringList{"12" + u(kMcOpeningText), "12" + u("摘要"), "12    本 期 合 计 (12)",
                                  "12" + u(kMcYearTotalText), "12" + u(kMcBalanceText), "13" + u("摘要"),
                                  "13    本 期 合 计 (13)",
                                  "13" + u(kMcYearTotalText), "13" + u(kMcBalanceText), "13" + u(kMcCarryText)}))
        << texts.join("|").toStdString();
}

// Columns may overlap: a sub-account's column beside its parent's, or one
// account on both sides.  Each entry counts once in the ledger's balance,
// and so does each account's opening: the ledger opens at 6602's balance.
TEST_F(MultiColumn, OverlappingColumnsOpenTheLedgerOnce) {
    addAccount(QStringLiteral("66020101"), "D");
    qtyVoucher(1, 1, {{"66020101", 100, 0}, {"1001", 0, 100}});
    qtyVoucher(1, 2, {{"660202", 40, 0}, {"1001", 0, 40}});
    postThrough(2);
    qtyVoucher(2, 1, {{"66020101", 10, 0}, {"1001", 0, 10}});
    qtyVoucher(2, 2, {{"660202", 0, 5}, {"1001", 5, 0}});
    struct Case {
        const char* what;
        std::vector<McEditRow> columns;
    };
    const Case cases[] = {
        {"a parent and its sub-account",
         {{false, "660201", u("小计"), 0}, {false, "66020101", u("明细"), 0}, {false, "660202", "B", 0}}},
        {"a sub-account before its parent",
         {{false, "66020101", u("明细"), 0}, {false, "660201", u("小计"), 0}, {false, "660202", "B", 0}}},
        {"one account on both sides", {{false, "660201", "A", 0}, {false, "660202", "B", 0}, {true, "660202", "B", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t id = define("6602", c.columns);
        ASSERT_EQ(build(settings(id, 2, 2)).outcome, McOutcome::Built);
        const auto l = lines(3);
        ASSERT_GE(l.size(), 6u);
        EXPECT_EQ(l[0].exp, u(kMcOpeningText));
        EXPECT_EQ(l[0].dc, u("借"));
        EXPECT_EQ(l[0].bal, yuan(140));
        EXPECT_EQ(l[1].bal, yuan(150));
        EXPECT_EQ(l[2].bal, yuan(145));
        EXPECT_EQ(l[5].exp, u(kMcBalanceText));
        EXPECT_EQ(l[5].bal, yuan(145));
    }
}

// A quantity column of an account with sub-accounts opens at the
// quantities of the accounts under it, as its amount column opens at their
// amounts (the quantity balances are kept by the detail accounts only).
TEST_F(MultiColumn, AQuantityColumnOfAParentAccountOpensAtItsAccountsQuantities) {
    addAccount(QStringLiteral("140301"), "D");
    addAccount(QStringLiteral("14030101"), "D");
    addAccount(QStringLiteral("14030102"), "D");
    addAccount(QStringLiteral("140302"), "D");
    qtyVoucher(1, 1, {{"14030101", 50, 0, 10, 5}, {"140302", 6, 0, 3, 2}, {"1001", 0, 56}});
    postThrough(2);
    qtyVoucher(2, 1, {{"14030102", 20, 0, 4, 5}, {"1001", 0, 20}});
    const std::int32_t id = define("1403", {{false, "140301", "A", 0}, {false, "140302", "B", 0}});
    McLedgerSettings s = settings(id, 2, 2);
    s.quantities = true;
    const McLedgerRun run = build(s);
    ASSERT_EQ(run.outcome, McOutcome::Built);
    ASSERT_TRUE(run.quantities);
    ASSERT_EQ(run.columns.size(), 6u);  // quantity, price and amount of each
    const auto l = lines(6);
    ASSERT_GE(l.size(), 5u);
    EXPECT_EQ(l[0].exp, u(kMcOpeningText));
    EXPECT_DOUBLE_EQ(l[0].cols[0].toDouble(), 10.0);
    EXPECT_EQ(l[0].cols[2].toMoney(), yuan(50));
    EXPECT_DOUBLE_EQ(l[0].cols[3].toDouble(), 3.0);
    EXPECT_EQ(l[4].exp, u(kMcBalanceText));
    EXPECT_DOUBLE_EQ(l[4].cols[0].toDouble(), 14.0);
    EXPECT_EQ(l[4].cols[2].toMoney(), yuan(70));
}

// Debit and credit columns side by side (input tax against output tax):
// the ledger's year to date adds up the debits and the credits of its
// accounts before the start, whichever side their column stands on.
TEST_F(MultiColumn, TheYearToDateOfDebitAndCreditColumnsAddsUp) {
    qtyVoucher(1, 1, {{"224101", 100, 0}, {"1001", 0, 100}});
    qtyVoucher(1, 2, {{"1001", 170, 0}, {"224102", 0, 170}});
    postThrough(2);
    qtyVoucher(2, 1, {{"224101", 10, 0}, {"1001", 0, 10}});
    const std::int32_t id = define("2241", {{false, "224101", u("进项"), 0}, {true, "224102", u("销项"), 0}});
    ASSERT_EQ(build(settings(id, 2, 2)).outcome, McOutcome::Built);
    const auto l = lines(2);
    ASSERT_GE(l.size(), 5u);
    EXPECT_EQ(l[0].exp, u(kMcOpeningText));
    EXPECT_EQ(l[0].dc, u("贷"));
    EXPECT_EQ(l[0].bal, yuan(70));
    EXPECT_EQ(l[3].exp, u(kMcYearTotalText));
    EXPECT_EQ(l[3].debit, yuan(110));
    EXPECT_EQ(l[3].credit, yuan(170));
    EXPECT_EQ(l[3].cols[0].toMoney(), yuan(110));
    EXPECT_EQ(l[3].cols[1].toMoney(), yuan(170));
    EXPECT_EQ(l[4].exp, u(kMcBalanceText));
    EXPECT_EQ(l[4].bal, yuan(60));
}

TEST_F(MultiColumn, EntriesByPeriodAcrossLevelOneAccountsAndOneCarryForwardRow) {
    const std::int32_t id = define("6602", {{false, "1403", u("材料"), 0}, {false, "660201", u("费用"), 0}, {true, "1001", u("现金"), 0}});
    qtyVoucher(3, 1, {{"1403", 10, 0, 1, 10}, {"1001", 0, 10}});
    qtyVoucher(2, 1, {{"660201", 20, 0}, {"1001", 0, 20}});
    qtyVoucher(9, 1, {{"660201", 5, 0}, {"1001", 0, 5}});
    McLedgerSettings s = settings(id, 2, 3);
    ASSERT_EQ(build(s).outcome, McOutcome::Built);
    QStringList entries;
    for (const auto& l : lines(3))
        if (!l.exp.startsWith("    "))
            entries << QString::number(l.period);

    EXPECT_EQ(entries, (QStringList{"2", "2", "3", "3"}));

    s = settings(id, 1, 12);
    ASSERT_EQ(build(s).outcome, McOutcome::Built);
    int carries = 0;
    for (const auto& l : lines(3))
        carries += l.exp == u(kMcCarryText) ? 1 : 0;
    EXPECT_EQ(carries, 1);
}

// Two windows keep their rows apart: building one again replaces its own
// rows only, and once it is alone in the table its rows are replaced whole.
TEST_F(MultiColumn, BuildingAgainReplacesTheKeysOwnRowsOnly) {
    const std::int32_t id = define("6602", {{false, "660201", "A", 0}, {false, "660202", "B", 0}});
    qtyVoucher(1, 1, {{"660201", 100, 0}, {"1001", 0, 100}});
    qtyVoucher(2, 1, {{"660202", 40, 0}, {"1001", 0, 40}});
    ASSERT_EQ(build(settings(id, 1, 2), 11).outcome, McOutcome::Built);
    ASSERT_EQ(build(settings(id, 1, 1), 12).outcome, McOutcome::Built);
    const auto other = lines(2, 12);
    ASSERT_EQ(other.size(), 5u);
    ASSERT_EQ(build(settings(id, 2, 2), 11).outcome, McOutcome::Built);
    const auto own = lines(2, 11);
    ASSERT_EQ(own.size(), 5u);
    EXPECT_EQ(own[0].exp, u(kMcOpeningText));
    EXPECT_EQ(own[1].cols[1].toMoney(), yuan(40));
    const auto kept = lines(2, 12);
    ASSERT_EQ(kept.size(), other.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].exp, other[i].exp) << i;
        EXPECT_EQ(kept[i].debit, other[i].debit) << i;
    }
    // Key 12's window closes; key 11 alone is built again.
    ASSERT_TRUE(scratch->exec(QStringLiteral("DELETE FROM GLMclData WHERE FUID = 12")).ok());
    ASSERT_EQ(build(settings(id, 1, 1), 11).outcome, McOutcome::Built);
    EXPECT_EQ(lines(2, 11).size(), 5u);
    EXPECT_EQ(scratch->scalar(QStringLiteral("SELECT count(*) FROM GLMclData"))->toInt(), 5);
}

TEST_F(MultiColumn, QueryDialogOptionsChecksAndTheWindowsColumns) {
    const std::int32_t id = define("6602", {{false, "660201", "A", 0}, {false, "660202", "B", 0}, {true, "6602", u("转出"), 0}});
    qtyVoucher(1, 1, {{"660201", 100, 0}, {"1001", 0, 100}});
    ASSERT_TRUE(db::SetOption("MCLdgParam", Value("111101")));
    auto* d = new dlgListMCLdg;
    EXPECT_TRUE(d->findChild<QCheckBox*>("chkShowNeg0")->isChecked());
    EXPECT_TRUE(d->findChild<QCheckBox*>("chkSum0")->isChecked());
    EXPECT_TRUE(d->findChild<QCheckBox*>("chkShowNeg1")->isChecked());
    EXPECT_TRUE(d->findChild<QCheckBox*>("chkSum1")->isChecked());
    EXPECT_FALSE(d->findChild<QCheckBox*>("chkShowNeg2")->isChecked());
    EXPECT_TRUE(d->findChild<QRadioButton*>("OptSetYtd0")->isChecked());
    d->selectDefinition(id);
    EXPECT_EQ(d->selectedId(), id);

    // A start after the current period (1).
    d->findChild<IntegerBox*>("txtStartPeriod")->setText("2");
    d->findChild<IntegerBox*>("txtEndPeriod")->setText("2");
    ui.clearRecords();
    d->ok();
    EXPECT_EQ(ui.lastBox().prompt, u("查询的起始期间超过了当前期间。"));
    EXPECT_NE(d->tag(), QStringLiteral("OK"));
    d->findChild<IntegerBox*>("txtStartPeriod")->setText("1");
    d->findChild<IntegerBox*>("txtEndPeriod")->setText("1");
    d->findChild<QCheckBox*>("optUnposted")->setChecked(true);
    d->ok();
    ASSERT_EQ(d->tag(), QStringLiteral("OK"));

    // The window: base currency hides 7, 8 and 9; two debit columns and a
    // total, the ledger's own credit column shown (c = 1).
    frmMCLdg w(*db, *scratch, d);
    w.BuildMultiColumnLedger();
    LedgerGrid& g = w.screenGrid();
    EXPECT_EQ(g.fixedRows(), 2);
    EXPECT_EQ(w.lastColumn(), 3 + 11 + 1);
    for (int c : {7, 8, 9})
        EXPECT_TRUE(g.colHidden(c)) << c;
    EXPECT_FALSE(g.colHidden(10));
    int entryRow = -1;
    for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
        if (!g.cellText(r, 3).isEmpty())
            entryRow = r;
    ASSERT_GT(entryRow, 0);
    EXPECT_EQ(g.displayText(entryRow, 10), QStringLiteral("100.00"));
    EXPECT_EQ(g.displayText(entryRow, 12), QStringLiteral("100.00"));  // the debit total
    EXPECT_EQ(g.cellText(entryRow, 5), u("记-1"));
    g.setCurrentRow(entryRow);
    EXPECT_EQ(w.navigate(QStringLiteral("Next")), QStringLiteral("EOF"));
    EXPECT_EQ(w.navigate(QStringLiteral("Prev")), QStringLiteral("BOF"));
}


// A side's 合计 counts each entry once: a sub-account's column beside its
// parent's shows the entry in both, the total once.
TEST_F(MultiColumn, TheSideTotalCountsOverlappingColumnsOnce) {
    addAccount(QStringLiteral("66020101"), "D");
    const std::int32_t id =
        define("6602", {{false, "660201", u("小计"), 0}, {false, "66020101", u("明细"), 0}, {false, "660202", "B", 0}});
    qtyVoucher(1, 1, {{"66020101", 100, 0}, {"660202", 30, 0}, {"1001", 0, 130}});
    frmMCLdg w(*db, *scratch, dialogFor(id));
    w.BuildMultiColumnLedger();
    LedgerGrid& g = w.screenGrid();
    QStringList totals;
    for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
        if (!g.cellText(r, 3).isEmpty())
            totals << g.displayText(r, 10).trimmed() + QLatin1Char('/') + g.displayText(r, 11).trimmed() +
                          QLatin1Char('/') + g.displayText(r, 12).trimmed() + QLatin1Char('=') +
                          g.displayText(r, 13).trimmed();
    EXPECT_EQ(totals, (QStringList{QStringLiteral("100.00/100.00/=100.00"), QStringLiteral("//30.00=30.00")}))
        << totals.join("|").toStdString();
}

// An item ledger of an account kept by customers and departments, with a
// column of each class on one side: an entry names one item of each, its
// 合计 counts it once (the class of the side's first column, as the
// ledger's opening does).
TEST_F(MultiColumn, TheSideTotalOfAnItemLedgerOfTwoClassesCountsEachEntryOnce) {
    basedata::ItemRecord dept;
    dept.classId = 2;
    dept.code = QStringLiteral("D1");
    dept.name = u("行政部");
    ASSERT_TRUE(basedata::AddItem(*db, dept).ok());
    changeAccount("660202", [](basedata::AccountRecord& a) {
        a.classId = 0;
        a.multiClass = true;
        a.customer = true;
        a.department = true;
    });
    voucher::VoucherHeader h = header(u("记"), 1);
    h.FPeriod = 1;
    h.FDate = QDate(2024, 1, 15);
    voucher::VoucherEntry e = entry("660202", Money::units(50), Money());
    e.FCustID = QStringLiteral("01");
    e.FDeptID = QStringLiteral("D1");
    std::vector<voucher::VoucherEntry> es = {e, entry("1001", Money(), Money::units(50))};
    ASSERT_EQ(save(voucher::VoucherMode::New, h, es), 0) << ui.prompts().join("|").toStdString();
    const std::int32_t id = define("660202", {{false, "01", u("客户01"), 1}, {false, "D1", u("行政部"), 2}}, 1);
    frmMCLdg w(*db, *scratch, dialogFor(id));
    w.BuildMultiColumnLedger();
    LedgerGrid& g = w.screenGrid();
    QStringList totals;
    for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
        if (!g.cellText(r, 3).isEmpty())
            totals << g.displayText(r, 10).trimmed() + QLatin1Char('/') + g.displayText(r, 11).trimmed() +
                          QLatin1Char('=') + g.displayText(r, 12).trimmed();
    EXPECT_EQ(totals, QStringList{QStringLiteral("50.00/50.00=50.00")}) << totals.join("|").toStdString();
}

// Not a test of its own: writes this fixture's set with a definition of
// overlapping columns and one of input and output tax to $QB_WALK_HOME/
// mc.AIS for a walk of the window on a display.  Run by hand as
//   qb_books_tests --gtest_also_run_disabled_tests --gtest_filter=MultiColumn.DISABLED_WalkSet
TEST_F(MultiColumn, DISABLED_WalkSet) {
    const QString home = qEnvironmentVariable("QB_WALK_HOME");
    if (home.isEmpty())
        GTEST_SKIP() << "QB_WALK_HOME names the folder";
    addAccount(QStringLiteral("66020101"), "D");
    define("6602", {{false, "660201", u("小计"), 0}, {false, "66020101", u("明细"), 0}, {false, "660202", "B", 0}});
    define("2241", {{false, "224101", u("进项"), 0}, {true, "224102", u("销项"), 0}});
    qtyVoucher(1, 1, {{"66020101", 100, 0}, {"660202", 40, 0}, {"1001", 0, 140}});
    qtyVoucher(1, 2, {{"224101", 100, 0}, {"1001", 0, 100}});
    qtyVoucher(1, 3, {{"1001", 170, 0}, {"224102", 0, 170}});
    postThrough(2);
    qtyVoucher(2, 1, {{"66020101", 10, 0}, {"1001", 0, 10}});
    qtyVoucher(2, 2, {{"224101", 10, 0}, {"1001", 0, 10}});
    const QString file = home + QStringLiteral("/mc.AIS");
    QFile::remove(file);
    ASSERT_TRUE(db->exec(QStringLiteral("VACUUM INTO ?"), {file}).ok());
}

// A query dialog edited and cancelled (another period range, unposted
// vouchers off) leaves its controls edited; 刷新 builds the settings the
// window last took.
TEST_F(MultiColumn, RefreshBuildsTheSettingsLastTaken) {
    const std::int32_t id = define("6602", {{false, "660201", "A", 0}, {false, "660202", "B", 0}});
    qtyVoucher(1, 1, {{"660201", 100, 0}, {"1001", 0, 100}});
    auto* d = dialogFor(id);
    ASSERT_EQ(d->tag(), QStringLiteral("OK"));
    frmMCLdg w(*db, *scratch, d);
    w.BuildMultiColumnLedger();
    ASSERT_TRUE(w.settings().includeUnposted);
    const int rows = w.screenGrid().rows();
    test::PressInNextModal("btnCancel", [](QWidget* dialog) {
        dialog->findChild<QCheckBox*>("optUnposted")->setChecked(false);
    });
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Filter")));
    EXPECT_FALSE(d->settings().includeUnposted);  // left edited
    EXPECT_TRUE(w.Bar_Click(QStringLiteral("Refresh")));
    EXPECT_TRUE(w.settings().includeUnposted);
    EXPECT_EQ(w.screenGrid().rows(), rows);
}

// The opening row states its balance as every row after it does: level at
// zero, and with 余额方向按正负 on the side of its sign.  The window shows
// the balance of every row that carries one (the opening of a range from
// period 1, 上年结转, and the carry row 结转下年 too), in both layouts,
// while entry rows show theirs only with 逐笔显示余额.
TEST_F(MultiColumn, TheOpeningAndCarryRowsStateTheirBalance) {
    const std::int32_t id = define("6602", {{false, "660201", "A", 0}, {false, "660202", "B", 0}});
    // An expense credited: the debit ledger stands 100 below zero.
    qtyVoucher(1, 1, {{"1001", 100, 0}, {"660201", 0, 100}});
    qtyVoucher(2, 1, {{"660202", 30, 0}, {"1001", 0, 30}});
    postThrough(2);
    struct Case {
        bool autoBalDC;
        int start;
        QString dc;
        Money bal;
    };
    const Case cases[] = {
        {false, 1, u("平"), Money()},
        {false, 2, u("借"), yuan(-100)},
        {true, 2, u("贷"), yuan(100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoBalDC << " " << c.start);
        setPref("FAutoBalDC", c.autoBalDC);
        ASSERT_EQ(build(settings(id, c.start, 2)).outcome, McOutcome::Built);
        const auto l = lines(2);
        ASSERT_FALSE(l.empty());
        EXPECT_EQ(l[0].dc, c.dc);
        EXPECT_EQ(l[0].bal, c.bal);
    }
    setPref("FAutoBalDC", false);

    for (bool balanceStyle : {false, true}) {
        SCOPED_TRACE(balanceStyle);
        auto* d = new dlgListMCLdg;
        d->selectDefinition(id);
        d->findChild<IntegerBox*>("txtStartPeriod")->setText("1");
        d->findChild<IntegerBox*>("txtEndPeriod")->setText("12");
        d->findChild<QCheckBox*>("chkDisplayMoney")->setChecked(false);
        d->findChild<QRadioButton*>(balanceStyle ? "OptShowType1" : "OptShowType0")->setChecked(true);
        d->ok();
        ASSERT_EQ(d->tag(), QStringLiteral("OK")) << ui.prompts().join("|").toStdString();
        frmMCLdg w(*db, *scratch, d);
        w.BuildMultiColumnLedger();
        LedgerGrid& g = w.screenGrid();
        const int dcCol = balanceStyle ? 11 : w.lastColumn() - 1, balCol = balanceStyle ? 12 : w.lastColumn();
        QStringList shown;
        for (int r = g.fixedRows() + 1; r <= g.rows(); ++r) {
            const QString exp = g.cellText(r, 6).trimmed();
            if (exp == u("上 年 结 转") || exp == u("结 转 下 年") || exp == u("摘要"))
                shown << exp + QLatin1Char(':') + g.cellText(r, dcCol) + g.displayText(r, balCol).trimmed();
        }
        EXPECT_EQ(shown, (QStringList{u("上 年 结 转:平"), u("摘要:"), u("摘要:"), u("结 转 下 年:借-70.00")}));
    }
}

// The voucher window's walk from the ledger refuses a voucher that also
// carries an account the user may not use, as the drill-down does, and
// steps on to an allowed one.
TEST_F(MultiColumn, VoucherWalkRefusesAVoucherWithAForbiddenAccount) {
    const std::int32_t id = define("6602", {{false, "660201", "A", 0}, {false, "660202", "B", 0}});
    qtyVoucher(1, 1, {{"660201", 100, 0}, {"1001", 0, 100}});
    qtyVoucher(1, 2, {{"660202", 40, 0}, {"100201", 0, 40}});
    qtyVoucher(1, 3, {{"660201", 20, 0}, {"1001", 0, 20}});
    frmMCLdg w(*db, *scratch, dialogFor(id));
    w.BuildMultiColumnLedger();
    LedgerGrid& g = w.screenGrid();
    auto rowOf = [&](int number) {
        for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
            if (g.cellText(r, 3) == QString::number(number))
                return r;
        return -1;
    };
    ASSERT_GT(rowOf(2), 0);
    const bool wasOn = admin::AcctRightsOn;
    admin::AcctRightsOn = true;
    ASSERT_TRUE(db->exec("DELETE FROM GLAcctRight WHERE FAcctID LIKE '1002%'").ok());
    int opened = 0;
    SubLedgerVoucherOpener previous = InstallSubLedgerVoucherOpener([&](QPushButton*) { ++opened; });
    // The drill-down on the row is refused ...
    g.setCurrentRow(rowOf(2));
    ui.clearRecords();
    w.Bar_Click(QStringLiteral("Voucher"));
    EXPECT_EQ(opened, 0);
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.lastBox().prompt, u("在第1期 记字第2号凭证中有您无权使用的科目。"));
    // ... and so is the walk onto it, from either side.
    for (const auto& [from, step] : {std::pair{1, "Next"}, std::pair{3, "Prev"}}) {
        g.setCurrentRow(rowOf(from));
        voucher::VoucherToOpen.FNum = from;
        ui.clearRecords();
        EXPECT_EQ(w.navigate(QLatin1String(step)), QStringLiteral("Refused")) << step;
        ASSERT_FALSE(ui.boxes().empty()) << step;
        EXPECT_EQ(ui.lastBox().prompt, u("在第1期 记字第2号凭证中有您无权使用的科目。"));
        EXPECT_EQ(voucher::VoucherToOpen.FNum, from);
        EXPECT_EQ(g.currentRow(), rowOf(from));
    }
    EXPECT_EQ(w.navigate(QStringLiteral("First")), QStringLiteral("OK"));
    EXPECT_EQ(voucher::VoucherToOpen.FNum, 1);
    admin::AcctRightsOn = wasOn;
    InstallSubLedgerVoucherOpener(previous);
}

// The printed separator lines: one every n rows (the definition's interval)
// counted from the last balance or opening row, a line above a period's
// total and none under the total rows.
TEST_F(MultiColumn, SeparatorLinesByTheDefinitionsIntervalAndAroundTheTotals) {
    const std::int32_t id = define("6602", {{false, "660201", "A", 0}, {false, "660202", "B", 0}});
    for (int v = 1; v <= 5; ++v)
        qtyVoucher(1, v, {{"660201", 10.0 * v, 0}, {"1001", 0, 10.0 * v}});
    auto* d = new dlgListMCLdg;
    d->selectDefinition(id);
    d->findChild<IntegerBox*>("txtStartPeriod")->setText("1");
    d->findChild<IntegerBox*>("txtEndPeriod")->setText("1");
    d->findChild<QCheckBox*>("optUnposted")->setChecked(true);
    d->findChild<IntegerBox*>("txtMulRowDistance")->setText("2");
    d->ok();
    ASSERT_EQ(d->tag(), QStringLiteral("OK"));
    frmMCLdg w(*db, *scratch, d);
    w.BuildMultiColumnLedger();
    LedgerGrid& g = w.screenGrid();
    QStringList shown;
    for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
        shown << g.cellText(r, 6).trimmed() + (g.rowHideHorzLine(r) ? QString() : QStringLiteral("_"));
    // Rows 3 (carried in) to 11 (balance) of a grid with two heading rows.
    EXPECT_EQ(shown.join(QLatin1Char('|')).toStdString(),
              u("上 年 结 转_|摘要|摘要_|摘要|摘要_|摘要_|本 期 合 计|本 年 累 计|余       额_").toStdString());
}

// The pre-printed forms: "016" for a ledger with one side (or one column
// on a side), "017" with several columns on both; the fields of a row, the
// ledger's name and column captions, and the carry lines' page sums of the
// month's entry rows.
TEST_F(MultiColumn, PrePrintedFormsByTheDefinitionsSides) {
    test::RecordingPrintHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    const std::int32_t oneSide = define("6602", {{false, "660201", "A", 0}, {false, "660202", "B", 0}});
    const std::int32_t twoSides =
        define("2241", {{false, "224101", "A", 0}, {false, "224102", "B", 0}, {true, "224101", "C", 0},
                        {true, "224102", "D", 0}});
    for (int v = 1; v <= 5; ++v)
        qtyVoucher(1, v, {{"660201", 10.0 * v, 0}, {"1001", 0, 10.0 * v}});
    ASSERT_NO_FATAL_FAILURE(registerForm(QStringLiteral("016"), "16", {"ACCOUNTNAME", "CNAME1", "DEBITNAME2", "CDIR"},
                                         {"MONTH", "DAY", "VCHNO", "EXP", "C1", "DEBIT", "BALANCE", "DC"}, 4));

    // Two debit columns, no credit: "016", which has a form now.
    frmMCLdg w(*db, *scratch, dialogFor(oneSide));
    w.BuildMultiColumnLedger();
    w.BarBandOpen(QStringLiteral("mnuFile"));
    ASSERT_TRUE(w.toolEnabled(QStringLiteral("UseNotePrint")));
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("UseNotePrint")));
    EXPECT_TRUE(common::PrepareNotePrint(*db, QStringLiteral("016"), false));
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("PrintPre")));
    EXPECT_TRUE(host.actions.empty());  // no grid print
    ASSERT_GE(host.sheets.size(), 3u);
    QStringList all;
    for (const QStringList& sheet : host.sheets)
        all << sheet;
    for (const char* field : {"ACCOUNTNAME", "CNAME1", "DEBITNAME2", "CDIR", "MONTH", "VCHNO", "EXP", "C1", "DEBIT"})
        EXPECT_FALSE(all.contains(QString::fromLatin1(field))) << field;
    EXPECT_TRUE(host.sheets[0].contains(u("6602明细账")));
    // One side only: a column's name is its heading's first row, a debit
    // column's its second.
    EXPECT_TRUE(host.sheets[0].contains(u("借    方")));
    EXPECT_TRUE(host.sheets[0].contains(u("B")));
    EXPECT_TRUE(host.sheets[0].contains(u("借")));
    EXPECT_TRUE(all.contains(u("记-1")));
    EXPECT_TRUE(all.contains(QStringLiteral("10.0000"))) << all.join("|").toStdString();
    // Rows: carried in, then the entries of 10 to 50; three lines a sheet
    // between the carry lines, each carried sum counting its sheet's
    // entry rows: 10 + 20, then 30 + 40.
    EXPECT_TRUE(host.sheets[0].contains(u("过次页")));
    EXPECT_TRUE(host.sheets[0].contains(QStringLiteral("30.0000"))) << host.sheets[0].join("|").toStdString();
    EXPECT_TRUE(host.sheets[1].contains(u("承前页")));
    EXPECT_TRUE(host.sheets[1].contains(QStringLiteral("70.0000"))) << host.sheets[1].join("|").toStdString();

    // Debit and credit columns on both sides: "017", without a form.
    frmMCLdg both(*db, *scratch, dialogFor(twoSides));
    both.BuildMultiColumnLedger();
    both.BarBandOpen(QStringLiteral("mnuFile"));
    EXPECT_FALSE(both.toolEnabled(QStringLiteral("UseNotePrint")));
    EXPECT_FALSE(common::PrepareNotePrint(*db, QStringLiteral("017"), true));
    InstallLedgerPrintHost(previous);
}

}  // namespace
}  // namespace qb::books
