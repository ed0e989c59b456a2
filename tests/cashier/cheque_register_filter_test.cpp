// The cheque register keeps the query builder's choice its user confirmed:
// a builder shown again and cancelled leaves the register's columns, their
// captions and its title (the setting's name) as they were, at once and at
// the next 刷新; a confirmed choice takes effect.  On a cheque saved by the
// editor's save, with items added as the item list adds them.

#include "basedata/item_maintenance.h"
#include "cashier/cheque_filter.h"
#include "cashier/cheques.h"
#include "cashier/dlgChequeFilter.h"
#include "cashier/frmTRCheque.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "tests/cashier/cashier_fixture.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace qb::cashier {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class ChequeRegisterFilter : public test::CashierFixture {
protected:
    void SetUp() override {
        CashierFixture::SetUp();
        for (auto [cls, code, name] : {std::tuple{2, "D01", "财务部"}, std::tuple{3, "E01", "张三"}}) {
            basedata::ItemRecord r;
            r.classId = cls;
            r.code = u(code);
            r.name = u(name);
            ASSERT_TRUE(basedata::AddItem(*db, r).ok());
        }
        ChequeBook b;
        b.bankName = "A";
        b.bankAccount = "111";
        b.currency = "RMB";
        b.ranges = "3001-3100";
        b.purchaseDate = QDate(2024, 1, 1);
        b.validDays = 30;
        ASSERT_TRUE(SaveChequeBook(*db, b).ok());
        auto s = SaveCheque(*db, chequeDraft("3008"), 0, true, false, "Manager");
        ASSERT_TRUE(s && s->check.passed());
    }
    // What the register shows: its title, and each column's caption and
    // whether it is hidden.
    static QStringList shown(frmTRCheque& w) {
        LedgerGrid& g = w.screenGrid();
        QStringList out{g.ledgerName()};
        for (int c = 2; c <= g.cols(); ++c)
            out << g.cellText(1, c) + (g.colHidden(c) ? u(" hidden") : QString());
        return out;
    }
    // 过滤: the builder's display list edited (the first entry unticked,
    // the first two swapped) and a setting name typed, then left with
    // `button`.
    static void filterAgain(frmTRCheque& w, bool confirm) {
        dlgChequeFilter& f = w.filterDialog();
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            f.lstDisplay->item(0)->setCheckState(Qt::Unchecked);
            f.lstDisplay->setCurrentRow(0);
            f.btnDown->click();
            f.lstSetting->setEditText(u("只看银行"));
            (confirm ? f.btnOK : f.btnCancel)->click();
        });
        w.Bar_Click(QStringLiteral("Filter"));
        EXPECT_TRUE(ran);
    }
};

TEST_F(ChequeRegisterFilter, ACancelledBuilderLeavesTheColumnsAndTheTitle) {
    frmTRCheque w(*db, "Cheque");
    w.filterDialog().apply(DefaultChequeFilter(true, true, true));
    ASSERT_TRUE(w.filterDialog().GetFilterStr());
    w.firstActivation();
    w.resize(900, 500);
    w.show();
    ASSERT_EQ(w.listedCount(), 1);
    const QStringList before = shown(w);
    ASSERT_EQ(before.value(0), u("支票登记簿"));
    ASSERT_EQ(before.value(1), u("核销标志"));

    filterAgain(w, false);
    EXPECT_EQ(shown(w), before);
    w.Bar_Click(QStringLiteral("Refresh"));
    EXPECT_EQ(shown(w), before);
    EXPECT_EQ(w.screenGrid().cellText(2, 6), QStringLiteral("3008"));

    filterAgain(w, true);
    const QStringList after = shown(w);
    EXPECT_NE(after, before);
    EXPECT_EQ(after.value(0), u("支票登记簿(只看银行)"));
    w.Bar_Click(QStringLiteral("Refresh"));
    EXPECT_EQ(shown(w), after);
}

}  // namespace
}  // namespace qb::cashier
