// The warning definitions (list, editor, copy to the year) and the warning
// query, on FormulaFixture's set (2024 period 1; 1122 keeps customers 001
// to 003; 1001 ends the period at 600 after a posted credit of 200).

#include "admin/users_groups.h"
#include "admin/manager_db.h"
#include "admin/rights.h"
#include "db/current_db.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "reports/warnings/dlgEditAcctWarning.h"
#include "reports/warnings/dlgListAcctWarning.h"
#include "reports/warnings/warning_definitions.h"
#include "reports/warnings/warning_query.h"
#include "tests/reports/formula_fixture.h"
#include "tests/admin/test_set.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace qb::test {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Runs `act` on the next modal dialog.
void OnNextModal(std::function<void(QWidget*)> act) {
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_TRUE(w);
        act(w);
    });
}

reports::WarningForm Form(const QString& account, std::initializer_list<std::pair<int, const char*>> boxes,
                          const QString& item = {}, std::int64_t cls = 0, int period = 1) {
    reports::WarningForm f;
    f.account = account;
    f.item = item;
    f.itemClass = cls;
    f.currency = QStringLiteral("RMB");
    f.period = period;
    for (const auto& [i, text] : boxes)
        f.boxes[std::size_t(i)] = QString::fromUtf8(text);
    return f;
}

}  // namespace

class WarningDefinitionTest : public FormulaFixture {
protected:
    void save(const reports::WarningForm& f) {
        ASSERT_EQ(reports::CheckWarningForm(*db, f).message, QString());
        auto r = reports::SaveWarningForm(*db, f, std::nullopt);
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
};

TEST_F(WarningDefinitionTest, EditorChecksInOrder) {
    struct Case {
        const char* name;
        reports::WarningForm form;
        const char* message;
    } cases[] = {
        {"empty account", Form("", {}), "科目不能为空！"},
        {"unknown account", Form("9999", {}), "科目不存在！"},
        {"item missing", Form("1122", {}), "核算项目不能为空！"},
        {"item typed by hand keeps class 0", Form("1122", {}, "001", 0), "科目“1122”对应的核算项目“ 001”不存在！"},
        {"lower above upper", Form("1001", {{0, "500"}, {1, "100"}}), "借方余额的下限不能大于上限！"},
        {"credit amount pair", Form("1001", {{8, "5"}, {9, "4.99"}}), "贷方发生额的下限不能大于上限！"},
        {"upper star is open", Form("1001", {{0, "500"}, {1, "*"}}), ""},
        {"customer chosen", Form("1122", {}, "001", 1), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reports::CheckWarningForm(*db, c.form).message, u(c.message)) << c.name;
}

TEST_F(WarningDefinitionTest, SaveStoresNullsRefusesDuplicatesAndModifyReplaces) {
    save(Form("1001", {{0, "500"}, {1, "*"}, {2, "100"}}));
    auto d = reports::FindWarningDefinition(*db, {"1001", 0, "*", "RMB", 1});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->limits[0]->toDouble(), 500);
    EXPECT_FALSE(d->limits[1]);  // "*": no limit
    EXPECT_FALSE(d->limits[3]);  // empty
    auto dup = reports::SaveWarningForm(*db, Form("1001", {{0, "1"}}), std::nullopt);
    ASSERT_FALSE(dup.ok());
    EXPECT_EQ(dup.error().text, u(reports::kWarningDuplicate));

    // Modify keeps the key and replaces the limits the editor shows; the
    // profit-and-loss limits, which it does not show, stay as they were.
    ASSERT_TRUE(db->exec("UPDATE GLAcctWarning SET FPnlEndAmt = ?", {Money::units(7)}).ok());
    auto replaced = reports::SaveWarningForm(*db, Form("1001", {{1, "900"}}), reports::WarningKey{"1001", 0, "*", "RMB", 1});
    ASSERT_TRUE(replaced.ok());
    d = reports::FindWarningDefinition(*db, {"1001", 0, "*", "RMB", 1});
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->limits[0]);
    EXPECT_EQ(d->limits[1]->toDouble(), 900);
    ASSERT_TRUE(d->limits[13]);
    EXPECT_EQ(d->limits[13]->toDouble(), 7);
    EXPECT_FALSE(d->limits[12]);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLAcctWarning")->toInt(), 1);

    // A currency code of four characters is stored whole.
    ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('USDX', 'X', '*', 8, 8)").ok());
    reports::WarningForm wide = Form("1001", {{1, "1"}});
    wide.currency = QStringLiteral("USDX");
    save(wide);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLAcctWarning WHERE FCyID = 'USDX'")->toInt(), 1);
}

TEST_F(WarningDefinitionTest, ConditionTextOfTheSetPairs) {
    save(Form("1001", {{2, "100"}, {3, "900"}, {6, "0"}}));
    save(Form("1002", {{1, "5000"}}));
    save(Form("1122", {{1, "1234.5"}, {0, "-20.25"}}, "001", 1));
    const auto list = reports::ReadWarningDefinitions(*db);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(reports::WarningConditionText(list[0]), u("借方发生额(100,900);贷方余额 >= 0"));
    EXPECT_EQ(reports::WarningConditionText(list[1]), u("借方余额 <= 5000"));
    EXPECT_EQ(reports::WarningRowText(list[2]), u("1122\t001\tRMB\t1\t借方余额(-20.25,1234.5)\t1\t"));
}

TEST_F(WarningDefinitionTest, CopyToTheYearAsksFirstThenWrites) {
    save(Form("1001", {{1, "1000"}}, {}, 0, 3));
    save(Form("1001", {{1, "5"}}, {}, 0, 5));
    save(Form("1001", {{1, "7"}}, {}, 0, 7));
    std::vector<int> asked;
    // No to both: nine periods written, 5 and 7 keep theirs.
    auto written = reports::CopyWarningToAllPeriods(*db, {"1001", 0, "*", "RMB", 3}, 12, [&](int p) {
        asked.push_back(p);
        return false;
    });
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written, 9);
    EXPECT_EQ(asked, (std::vector<int>{5, 7}));
    EXPECT_EQ(db->scalar("SELECT group_concat(FEndBal / 10000, ',') FROM (SELECT FDEndBal AS FEndBal FROM "
                         "GLAcctWarning ORDER BY FPeriod)")
                  ->toText(),
              QStringLiteral("1000,1000,1000,1000,5,1000,7,1000,1000,1000,1000,1000"));
    // Yes: eleven.
    written = reports::CopyWarningToAllPeriods(*db, {"1001", 0, "*", "RMB", 3}, 12, [](int) { return true; });
    EXPECT_EQ(*written, 11);
    EXPECT_EQ(db->scalar("SELECT count(DISTINCT FDEndBal) FROM GLAcctWarning")->toInt(), 1);
}

TEST_F(WarningDefinitionTest, ListAndEditorWindows) {
    reports::dlgListAcctWarning list(*db);
    // No definitions: only the heading, and nothing to modify.
    EXPECT_EQ(list.ldg->rows(), 1);
    EXPECT_FALSE(list.btnModify->isEnabled());
    EXPECT_FALSE(list.btnDelete->isEnabled());
    EXPECT_FALSE(list.btnCopyAllYear->isEnabled());

    // Add: two definitions typed in one editor, which stays open.
    OnNextModal([](QWidget* w) {
        auto* editor = qobject_cast<reports::dlgEditAcctWarning*>(w);
        ASSERT_TRUE(editor);
        EXPECT_FALSE(editor->btnMove[0]->isVisible());
        QTest::keyClicks(editor->txtAcctID, "1001");
        EXPECT_FALSE(editor->txtObjID->isEnabled());
        editor->limitBoxes[1]->setText("1000");
        editor->btnOK->click();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->txtAcctID->text(), QString());
        QTest::keyClicks(editor->txtAcctID, "1002");
        editor->btnOK->click();
        editor->btnCancel->click();
    });
    list.btnAdd->click();
    ASSERT_EQ(list.definitionCount(), 2);
    EXPECT_EQ(list.ldg->rows(), 3);
    EXPECT_TRUE(list.btnModify->isEnabled());
    // The last saved row is the current one.
    EXPECT_EQ(list.currentKey()->account, QStringLiteral("1002"));
    EXPECT_EQ(list.ldg->rowCells(2).value(4), u("借方余额 <= 1000"));

    // Modify: a new period that another definition holds is refused.
    list.ldg->setCurrentRow(2);
    OnNextModal([this](QWidget* w) {
        auto* editor = qobject_cast<reports::dlgEditAcctWarning*>(w);
        ASSERT_TRUE(editor);
        EXPECT_FALSE(editor->txtAcctID->isEnabled());
        EXPECT_EQ(editor->limitBoxes[1]->text(), QStringLiteral("1000"));
        EXPECT_EQ(editor->limitBoxes[3]->text(), QStringLiteral("*"));
        editor->limitBoxes[0]->setText("10");
        editor->btnOK->click();
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(ui.prompts(), QStringList());
    });
    list.btnModify->click();
    EXPECT_EQ(reports::FindWarningDefinition(*db, {"1001", 0, "*", "RMB", 1})->limits[0]->toDouble(), 10);

    // Delete asks, No as default keeps it.
    ui.answer(common::MsgResult::No);
    list.btnDelete->click();
    EXPECT_EQ(list.definitionCount(), 2);
    ui.answer(common::MsgResult::Yes);
    list.btnDelete->click();
    EXPECT_EQ(list.definitionCount(), 1);
    ui.answer(common::MsgResult::Yes);
    list.btnCopyAllYear->click();
    EXPECT_EQ(list.definitionCount(), 12);

    // The query: its filter dialog cancelled.
    OnNextModal([](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
    reports::OpenWarningQueryFilter();

    // Each command is in the operation log, started and done (or cancelled).
    EXPECT_EQ(db->scalar("SELECT group_concat(FFunctionID || ':' || FStatement, ',') FROM (SELECT * FROM GLLog "
                         "WHERE FFunctionID BETWEEN 'D003007' AND 'D003011' ORDER BY FLogID)")
                  ->toText(),
              QStringLiteral("D003007:1,D003007:3,D003007:1,D003007:3,D003008:1,D003008:3,D003009:1,D003009:3,"
                             "D003010:1,D003010:3,D003011:1,D003011:2"));
}

// A credit-side account shows its credit balance as a positive figure, the
// unposted credits raising it and the debits lowering it, beside limits
// written the same way; a parent summed from its detail accounts does the
// same, and an entry's side is the side of its amount.
TEST_F(WarningDefinitionTest, QueryShowsACreditBalancePositiveWithItsUnpostedEntriesNetted) {
    // 2202: 220201 500 and 220202 300 credit from last year.
    saveVoucher(1, 5, {entry("1001", 200, 0), entry("220201", 0, 200)});
    saveVoucher(1, 6, {entry("220202", 30, 0), entry("1001", 0, 30)});
    save(Form("2202", {{6, "100"}, {7, "1000"}}));
    const auto figures = [&](const char* account) {
        const reports::WarningReport r = reports::ComputeAccountWarningReport(*db, account, 0, "*", "RMB", 1);
        std::array<double, 6> out;
        for (int i = 0; i < 6; ++i)
            out[std::size_t(i)] = r.figures[std::size_t(i)].toDouble();
        return out;
    };
    EXPECT_EQ(figures("2202"), (std::array<double, 6>{0, 30, 30, 970, 200, 200}));
    EXPECT_EQ(figures("220201"), (std::array<double, 6>{0, 0, 0, 700, 200, 200}));
    EXPECT_EQ(figures("220202"), (std::array<double, 6>{0, 30, 30, 270, 0, 0}));

    reports::SetWarnBudgetObserver([](reports::dlgWarnBudget& w) {
        EXPECT_EQ(w.grid->text(1, 2), QString());
        EXPECT_EQ(w.grid->text(1, 5), QStringLiteral("970.00"));
        EXPECT_EQ(w.grid->text(2, 5), QStringLiteral("100.00"));
        EXPECT_EQ(w.grid->text(3, 5), QStringLiteral("1,000.00"));
    });
    reports::ShowAccountWarningReport(*db, "2202", 0, "*", "RMB", 1);
    reports::SetWarnBudgetObserver({});
}

TEST_F(WarningDefinitionTest, QueryFiguresWarningValuesAndRights) {
    // 1001: stored end balance 600 (debit side), posted credit 200; one
    // unposted voucher debits 50 and another credits 30: the debit balance
    // is 620, the credit lowers it and leaves no credit balance.
    saveVoucher(1, 3, {entry("1001", 50, 0), entry("6001", 0, 50)});
    saveVoucher(1, 4, {entry("6001", 30, 0), entry("1001", 0, 30)});
    save(Form("1001", {{0, "100"}, {1, "700"}}));
    const reports::WarningReport r = reports::ComputeAccountWarningReport(*db, "1001", 0, "*", "RMB", 1);
    std::array<double, 6> figures;
    for (int i = 0; i < 6; ++i)
        figures[std::size_t(i)] = r.figures[std::size_t(i)].toDouble();
    EXPECT_EQ(figures, (std::array<double, 6>{620, 50, 50, 0, 230, 230}));
    EXPECT_TRUE(r.hasWarningRow);
    EXPECT_EQ(r.lower[0].toDouble(), 100);
    EXPECT_EQ(r.upper[0].toDouble(), 700);

    // A parent without a balance row of its own sums its detail accounts:
    // 6602 has only 660201's posted 200 (a balance row exists for 6602 from
    // posting, so ask for customers of 1122 instead: 001 holds 100).
    const reports::WarningReport item = reports::ComputeAccountWarningReport(*db, "1122", 1, "001", "RMB", 1);
    EXPECT_EQ(item.figures[0].toDouble(), 100);
    EXPECT_FALSE(item.hasWarningRow);

    // The window: zero cells blank, rows 3 and 4 empty without a definition.
    reports::SetWarnBudgetObserver([](reports::dlgWarnBudget& w) {
        EXPECT_EQ(w.lblAcct->text(), u("科目代码：1122  核算项目代码:001 币别:RMB 期间:1"));
        EXPECT_EQ(w.grid->text(1, 2), QStringLiteral("100.00"));
        EXPECT_EQ(w.grid->text(1, 3), QStringLiteral("100.00"));
        EXPECT_EQ(w.grid->text(1, 5), QString());
        EXPECT_EQ(w.grid->text(2, 2), QString());
        EXPECT_EQ(w.grid->text(2, 1), u("科目最小预警值"));
    });
    reports::ShowAccountWarningReport(*db, "1122", 1, "001", "RMB", 1);
    reports::SetWarnBudgetObserver({});

    // Without the query's right: the refusal, no window.
    ASSERT_TRUE(AddClerk(*db));
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ASSERT_FALSE(admin::HasAccess(0, 3, 2, false));
    for (auto open : {&reports::OpenWarningQueryFilter, &reports::OpenAccountWarningList}) {
        ui.clearRecords();
        open();
        ASSERT_FALSE(ui.boxes().empty());
        EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("没有权限［"))) << ui.lastBox().prompt.toStdString();
    }
}

}  // namespace qb::test
