// The cashier's report windows keep the filter their user confirmed: a
// filter shown again and cancelled changes nothing, neither at once nor at
// the next 刷新; a filter confirmed takes effect.  The statement window,
// the balance-adjustment statement, the long-outstanding items and the two
// fund reports, on rows saved by the entry dialogs and the line editor.

#include "cashier/dlgBankBalFilter.h"
#include "cashier/dlgBankJnlFilter.h"
#include "cashier/frmBankBalance.h"
#include "cashier/frmBankChkNote.h"
#include "cashier/frmTRDayRpt.h"
#include "cashier/opening_balances.h"
#include "cashier/statement_lines.h"
#include "common/date_helpers.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "tests/cashier/cashier_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

// Opens five report windows in turn and puts each through the same cycle: the filter is edited and
// cancelled, the window refreshed, then the same edit is confirmed and the window refreshed again.
// The content is compared as a list of texts taken from the period label and the grid, so a report
// fails if a cancelled value leaks into it. SetUp stores rows in January and February 2024, and
// the edits move a date, a period or a number of days so that the confirmed report differs from
// the first.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

class ReportFilters : public test::CashierFixture {
protected:
    void SetUp() override {
        CashierFixture::SetUp();
        ASSERT_TRUE(InitOpeningBalanceRows(*db, false, 1).ok());
        ASSERT_TRUE(InitOpeningBalanceRows(*db, true, 1).ok());
        // The flag false goes with account 100101 and true with 100201. The opening rows of both
        // kinds are made before their balances are saved.
        ASSERT_TRUE(SaveOpeningBalance(*db, false, {QStringLiteral("100101"), QStringLiteral("RMB")}, 1, m(300),
                                       Money())
                        .ok());
        ASSERT_TRUE(SaveOpeningBalance(*db, true, {QStringLiteral("100201"), QStringLiteral("RMB")}, 1, m(1000),
                                       m(1000))
                        .ok());
        cash({2024, 1, 20}, 50, 0);
        cash({2024, 2, 20}, 0, 20);
        bank({2024, 1, 10}, 200, 0);
        bank({2024, 2, 12}, 0, 70);
        // One line falls in period 1 and one in period 2, so narrowing the periods from 1-2 to 2-2
        // takes the count from two to one.
        line({2024, 1, 11}, 200);
        line({2024, 2, 25}, 40);
        ui.clearRecords();
    }
    // Saves a credit line under the next order number of its day, since account, currency, date
    // and order together make the key.
    void line(const QDate& date, double credit) {
        StatementLineEntry e;
        e.key = {QStringLiteral("100201"), QStringLiteral("RMB"), date,
                 NextJournalOrderId(*db, JournalKind::Statement, date).valueOr(1)};
        e.credit = m(credit);
        e.handler = u("李四");
        e.description = u("对账单");
        ASSERT_EQ(SaveStatementLine(*db, e).kind, LineOutcome::Kind::Saved);
    }
    // What the window shows: its period label and every cell of its grid.
    static QStringList shown(books::BookWindow& w) {
        QStringList out{w.periodLabel()->text()};
        // The column count is part of the list, so a report that changes its layout differs even
        // where the cell texts agree. Grid rows and columns count from 1, and the rows start below
        // the fixed ones.
        LedgerGrid& g = w.screenGrid();
        out << QString::number(g.cols());
        for (int r = g.fixedRows() + 1; r <= g.rows(); ++r)
            for (int c = 1; c <= g.cols(); ++c)
                out << g.cellText(r, c);
        return out;
    }
    // 过滤 with the dialog edited and then left with `button`.
    static void filterAgain(books::BookWindow& w, const std::function<void()>& edit, QPushButton* button) {
        bool ran = false;
        // The lambda may capture locals by reference because Bar_Click stays in the modal filter
        // until `button` closes it. `ran` shows that the filter really came up.
        QTimer::singleShot(0, [&] {
            ran = true;
            edit();
            button->click();
        });
        w.Bar_Click(QStringLiteral("Filter"));
        EXPECT_TRUE(ran);
    }
    // The window shows `before` after a cancelled filter and after 刷新; a
    // confirmed filter shows something else.
    template <class Dialog>
    void keepsItsFilter(books::BookWindow& w, Dialog& dialog, const std::function<void()>& edit) {
        const QStringList before = shown(w);
        // The label and the column count are there even for an empty grid; more than two entries
        // means that cells are compared too.
        ASSERT_GT(before.size(), 2);
        filterAgain(w, edit, dialog.btnCancel);
        EXPECT_EQ(shown(w), before);
        // A refresh builds the report again, which would bring out a cancelled value still held by
        // the dialog.
        w.Bar_Click(QStringLiteral("Refresh"));
        EXPECT_EQ(shown(w), before);
        // The same edit runs a second time, so it has to set fixed values rather than step from
        // the current ones.
        filterAgain(w, edit, dialog.btnOK);
        const QStringList after = shown(w);
        EXPECT_NE(after, before);
        w.Bar_Click(QStringLiteral("Refresh"));
        EXPECT_EQ(shown(w), after);
    }
};

TEST_F(ReportFilters, ACancelledFilterLeavesEveryReportAsConfirmed) {
    {
        SCOPED_TRACE("银行对账单");
        frmBankChkNote w(*db);
        auto& f = w.filterDialog();
        f.activate();
        f.chooseAccount(QStringLiteral("100201"));
        f.txtStartPeriod->setValue(1);
        f.txtEndPeriod->setValue(2);
        w.firstActivation();
        w.resize(900, 500);
        w.show();
        ASSERT_EQ(w.lineCount(), 2);
        keepsItsFilter(w, f, [&] { f.txtStartPeriod->setValue(2); });
        EXPECT_EQ(w.lineCount(), 1);
    }
    {
        SCOPED_TRACE("银行存款余额调节表");
        frmBankBalance w(*db, *scratch);
        auto& f = w.filterDialog();
        f.activate();
        f.txtDate->setDate(QDate(2024, 2, 29));
        w.firstActivation();
        w.resize(900, 500);
        w.show();
        keepsItsFilter(w, f, [&] { f.txtDate->setDate(QDate(2024, 1, 31)); });
        EXPECT_EQ(w.periodLabel()->text(), u("截止日期：") + common::FormatDate(QDate(2024, 1, 31)));
    }
    {
        SCOPED_TRACE("长期未达账");
        frmBankNotReach w(*db);
        auto& f = w.filterDialog();
        f.activate();
        f.txtDate->setDate(QDate(2024, 2, 29));
        f.txtDays->setValue(0);
        w.firstActivation();
        w.resize(900, 500);
        w.show();
        // With 0 days both rows up to 02-29 count. With 30 days the limit is 01-30, which leaves
        // the January row alone.
        ASSERT_EQ(w.items().size(), 2u);
        keepsItsFilter(w, f, [&] { f.txtDays->setValue(30); });
        EXPECT_EQ(w.items().size(), 1u);
    }
    {
        SCOPED_TRACE("资金日报表");
        auto* f = new dlgTRDayRptFilter(*db, false);
        f->txtDate->setDate(QDate(2024, 2, 20));
        // This filter is confirmed before the window is built around it, where the three windows
        // above supply their own dialog and start with firstActivation.
        f->ok();
        frmTRDayRpt w(*db, f);
        w.resize(900, 500);
        w.show();
        w.firstBuild();
        keepsItsFilter(w, *f, [&] {
            f->txtDate->setDate(QDate(2024, 1, 20));
            f->lstCy->setCurrentIndex(f->lstCy->count() - 1);  // (所有币别多栏式)
        });
        // The last currency entry switches to the multi-column layout, here 4 * 3 + 10 = 22
        // columns.
        EXPECT_EQ(w.screenGrid().cols(), 4 * 3 + 10);
    }
    {
        SCOPED_TRACE("资金月报表");
        auto* f = new dlgTRPeriodRptFilter(*db);
        f->txtStartPeriod->setValue(1);
        f->txtEndPeriod->setValue(2);
        f->ok();
        frmTRPeriodRpt w(*db, f);
        w.resize(900, 500);
        w.show();
        w.firstBuild();
        keepsItsFilter(w, *f, [&] {
            f->txtStartPeriod->setValue(2);
            f->txtEndPeriod->setValue(2);
        });
        EXPECT_EQ(w.periodLabel()->text(), u("会计期间：2024年2月"));
    }
}

}  // namespace
}  // namespace qb::cashier
