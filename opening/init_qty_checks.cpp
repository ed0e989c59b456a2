/*
 * Compares the opening quantity balances in GLInitBal with the quantities of the open items in
 * GLTrans and shows the rows that disagree. InitOpenItemQuantityDifferences picks the balance
 * rows, runs a sum query for each row that passes its checks and returns the mismatches.
 * VerifyInitOpenItemQuantities wraps it with the wait state and the messages, and hands the list
 * to dlgInitQtyBalVerify, which formats the rows and queries nothing itself.
 */
#include "opening/init_qty_checks.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/lookups.h"
#include "opening/init_rows.h"
#include "platform/text/vb_format.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace qb::opening {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The open items of the row: the item's own code column by class, or every
// open item of the account on its account row.
QString itemCondition(int cls, const QString& obj) {
    // The condition holds a ? only for a class other than 0 with a real item code. The caller
    // binds the code under the same test, so the two must change together.
    const bool all = obj == QLatin1String("*");
    switch (cls) {
    case 0:
        return QStringLiteral("1 = 1");
    case 1:
        return all ? QStringLiteral("FCustID <> '*'") : QStringLiteral("FCustID = ?");
    case 2:
        return all ? QStringLiteral("FDeptID <> '*'") : QStringLiteral("FDeptID = ?");
    case 3:
        return all ? QStringLiteral("FEmplID <> '*'") : QStringLiteral("FEmplID = ?");
    default:
        return (all ? QStringLiteral("FObjID <> '*'") : QStringLiteral("FObjID = ?")) + QStringLiteral(" AND FClsID > 3");
    }
}

}  // namespace

Result<std::vector<InitQtyDifference>> InitOpenItemQuantityDifferences(Db& db) {
    // A quantity account keeps its quantities in the For columns of its "*" currency row, so
    // FBalFor is the figure to compare here. Stored class totals are left out, since the item rows
    // are compared one by one.
    auto q = db.prepare(
        "SELECT B.FAcctID, B.FClsID, B.FObjID, B.FBalFor, A.FDC FROM GLInitBal B INNER JOIN GLAcct A ON "
        "B.FAcctID = A.FAcctID WHERE A.FTrans AND B.FCyID = '*' AND B.FQty AND ((B.FClsID <> 0 AND B.FObjID <> '*') "
        "OR (COALESCE(A.FClsID, 0) = 0 AND NOT A.FCustomer AND NOT A.FDepartment AND NOT A.FEmployee AND "
        "B.FClsID = 0 AND B.FObjID = '*')) ORDER BY B.FAcctID, B.FClsID, B.FObjID");
    if (!q)
        return q.error();
    struct Row {
        QString acct, obj;
        int cls;
        double balance;
        bool debit;
    };
    std::vector<Row> rows;
    auto r = q->forEach([&] {
        const QString obj = q->isNull(2) || q->getText(2).trimmed().isEmpty() ? QStringLiteral("*") : q->getText(2).trimmed();
        rows.push_back({q->getText(0).trimmed(), obj, q->isNull(1) ? 0 : int(q->getInt(1)), AmountOf(*q, 3).toDouble(),
                        q->getText(4).trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0});
    });
    if (!r)
        return r.error();
    std::vector<InitQtyDifference> out;
    for (Row& row : rows) {
        if (!db::IsDetailAccount(db, row.acct))
            continue;
        if (row.cls != 0 && row.obj != QLatin1String("*") && !db::GetItemStatus(db, row.cls, row.obj, false, false, true))
            continue;
        // Balance and sum both count debit as positive, so a credit account flips both. With
        // FBalFor -12 and one credit line of quantity 12, the sum is -12 and both sides become 12.
        const double sign = row.debit ? 1.0 : -1.0;
        Params p;
        if (row.cls != 0 && row.obj != QLatin1String("*"))
            p.push_back(row.obj);
        // The account code is bound last because the item condition, with its own ?, comes first
        // in the WHERE clause.
        p.push_back(row.acct);
        // The sign comes from FCredit, not from FQty: a debit line of 10 and a credit line of 4
        // give 6.
        auto sum = db.scalar(QStringLiteral("SELECT SUM(CASE WHEN FCredit <> 0 THEN -FQty ELSE FQty END) FROM GLTrans "
                                            "WHERE %1 AND FAcctID = ?")
                                 .arg(itemCondition(row.cls, row.obj)),
                             p);
        if (!sum)
            return sum.error();
        InitQtyDifference d;
        d.acct = row.acct;
        d.balance = row.balance * sign;
        // SUM over no rows is Null, so a balance without open items is compared with 0.
        d.sum = (sum->isEmpty() || sum->isNull() ? 0.0 : sum->toDouble()) * sign;
        // Sums of doubles carry rounding noise: 0.1 + 0.2 misses 0.3 by about 5.6e-17, which must
        // not be listed as a difference.
        if (std::fabs(d.balance - d.sum) <= 0.0000001)
            continue;
        if (row.cls != 0) {
            auto name = db.scalar("SELECT FClsName FROM GLCls WHERE FClsID = ?", {row.cls});
            if (!name)
                return name.error();
            d.clsName = name->isEmpty() ? u("自定义核算类别") : name->toText().trimmed();
            d.obj = row.obj == QLatin1String("*") ? u("(全部)") : row.obj;
        }
        out.push_back(d);
    }
    return out;
}

dlgInitQtyBalVerify::dlgInitQtyBalVerify(const std::vector<InitQtyDifference>& rows, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgInitQtyBalVerify"));
    setWindowTitle(u("往来科目和往来业务初始数量余额不一致性列表"));
    vaSpread = new QTableWidget(int(rows.size()), 6, this);
    vaSpread->setObjectName(QStringLiteral("vaSpread"));
    vaSpread->setHorizontalHeaderLabels(
        {u("科目代码"), u("核算项目类别"), u("核算项目代码"), u("初始数量余额"), u("初始往来数量汇总"), u("差异")});
    vaSpread->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vaSpread->verticalHeader()->hide();
    const QString qty = QStringLiteral("#,##0.00########");
    for (int i = 0; i < int(rows.size()); ++i) {
        const InitQtyDifference& d = rows[std::size_t(i)];
        // The difference shows up to eight decimals, enough for a value just above the 0.0000001
        // tolerance, such as 0.0000002, to remain visible.
        const QStringList cells{d.acct, d.clsName, d.obj, VbFormat(d.balance, qty), VbFormat(d.sum, qty),
                                VbFormat(d.difference(), QStringLiteral("#,##0.00######"))};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c >= 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            vaSpread->setItem(i, c, item);
        }
    }
    vaSpread->resizeColumnsToContents();
    vaSpread->setMinimumSize(620, 260);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(vaSpread);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

bool VerifyInitOpenItemQuantities(Db& db, bool show, QWidget* parent) {
    common::BeginWait();
    auto rows = InitOpenItemQuantityDifferences(db);
    common::EndWait();
    // A failed check shows its message even when show is false, and returns false just as a
    // mismatch does; callers cannot tell the two apart by the result.
    if (!rows) {
        common::ShowInfo(u("检查往来科目初始数量余额与初始往来业务资料\n一致性时出错!"));
        return false;
    }
    if (show) {
        if (rows->empty()) {
            common::ShowMessageBox(u("往来科目初始数量余额与初始往来业务资料汇总完全一致。"),
                                   common::MsgStyle::Information, u("系统提示"));
        } else {
            dlgInitQtyBalVerify list(*rows, parent);
            list.exec();
        }
    }
    return rows->empty();
}

}  // namespace qb::opening
