/*
 * Builds the item-balance grid by reading only; nothing is stored here. The account's row decides
 * the flags, and these together with the currency and two preferences decide which of the fourteen
 * columns are shown and which take input. The balance rows are then read and each is laid out by
 * column position, so the column table, the select list and the header merges have to stay in the
 * same order. The first database error met by the account query or the line query ends the load
 * and is returned in place of the grid.
 */
#include "opening/init_item_grid.h"

#include "db/glpref.h"
#include "opening/init_rows.h"
#include "platform/sql/read_columns.h"

namespace qb::opening {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A failed query gives an empty name just as an unknown class does, so the list of class names can
// hold an empty entry while the load goes on.
QString className(Db& db, int cls) {
    auto v = db.scalar("SELECT FClsName FROM GLCls WHERE FClsID = ?", {cls});
    return v && !v->isEmpty() ? v->toText() : QString();
}

}  // namespace

Result<ItemBalanceGrid> LoadItemBalanceGrid(Db& db, const QString& acct, const QString& cy, bool hideZero) {
    ItemBalanceGrid g;
    // A blank account or currency gives the default grid without a query; accountFound stays
    // false, as it does for an unknown account.
    if (acct.trimmed().isEmpty() || cy.trimmed().isEmpty())
        return g;
    auto a = db.prepare("SELECT FQtyAux, FDC, FTrans, FGroup, FMutiCls, FCustomer, FDepartment, FEmployee, FClsID "
                        "FROM GLAcct WHERE FAcctID = ?");
    if (!a)
        return a.error();
    a->bindAll({acct});
    auto has = a->next();
    if (!has)
        return has.error();
    if (!*has)
        return g;
    g.accountFound = true;
    g.qtyAccount = a->getBool(0);
    // Only "D", in either case, makes a debit account; every other text gives -1.
    g.sign = a->getText(1).trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0 ? 1 : -1;
    g.openItems = a->getBool(2);
    g.group = int(a->getInt(3));
    // The three flags stand for classes 1, 2 and 3 in this order, so an account with only
    // FDepartment set contributes the name of class 2.
    if (a->getBool(4)) {
        const bool dims[3] = {a->getBool(5), a->getBool(6), a->getBool(7)};
        for (int c = 0; c < 3; ++c)
            if (dims[c])
                g.classNames << className(db, c + 1);
        g.checkEnabled = true;
    }
    const int ownCls = a->isNull(8) ? 0 : int(a->getInt(8));
    a->reset();
    if (ownCls > 0)
        g.classNames << className(db, ownCls);

    const QString base = db::GetPrefOfDatabase(db, 19).toText().trimmed();
    // These three switches drive the column table: base-currency columns appear only for a foreign
    // currency, accumulated columns only when preference 4 is above 1, and the profit and loss
    // columns only for groups from 500.
    const bool foreign = cy.trimmed().compare(base, Qt::CaseInsensitive) != 0;
    const bool later = db::GetPrefOfDatabase(db, 4).toInt() > 1;
    const bool pnl = g.group >= 500;
    using K = ItemGridColumn::Kind;
    struct Def {
        const char *field, *caption, *sub;
        K kind;
        int width;
        bool shown, editable;
    };
    // The place in this table is the column number less one. The value indexes, the sign rule for
    // columns 10 to 14 and the merges all count on it. Shown and editable are independent: in the
    // base currency FDebit is hidden yet still editable.
    const Def defs[kItemGridCols] = {
        {"FClsName", "核算项目类别", "", K::Class, 1200, true, true},
        {"FObjID", "核算项目代码", "", K::ItemCode, 1200, true, true},
        {"FObjName", "核算项目名称", "", K::ItemName, 1800, true, true},
        {"FDebitFor", "累计借方", "原币", K::CurrencyAmount, 1500, later, true},
        {"FDebit", "累计借方", "本位币", K::BaseAmount, 1500, later && foreign, true},
        {"FDebitQty", "累计借方", "数量", K::Quantity, 1500, later && g.qtyAccount, true},
        {"FCreditFor", "累计贷方", "原币", K::CurrencyAmount, 1500, later, true},
        {"FCredit", "累计贷方", "本位币", K::BaseAmount, 1500, later && foreign, true},
        {"FCreditQty", "累计贷方", "数量", K::Quantity, 1500, later && g.qtyAccount, true},
        {"FBalFor", "期初余额", "原币", K::CurrencyAmount, 1500, true, !g.openItems},
        {"FBal", "期初余额", "本位币", K::BaseAmount, 1500, foreign, true},
        {"FBalQty", "期初数量", "数量", K::Quantity, 1500, g.qtyAccount, true},
        {"FFcyYTD", "实际损益发生额", "原币", K::CurrencyAmount, 1500, later && pnl, pnl},
        {"FYTD", "实际损益发生额", "本位币", K::BaseAmount, 1500, later && foreign && pnl, pnl},
    };
    for (int c = 0; c < kItemGridCols; ++c) {
        const Def& d = defs[c];
        ItemGridColumn& col = g.columns[size_t(c)];
        col = {u(d.field), u(d.caption), u(d.sub), d.kind, d.shown ? d.width : 0, d.shown, d.editable};
    }
    // The second header row carries the sub-captions. The first merge covers both rows of columns
    // 1 to 3, the others one row over a group such as 4 to 6.
    if (foreign || g.qtyAccount) {
        g.headerRows = 2;
        g.merges = {{1, 1, 2, 3}, {1, 4, 1, 6}, {1, 7, 1, 9}, {1, 10, 1, 12}, {1, 13, 1, 14}};
    }

    // The item lines: the rows of the currency, and with quantities the
    // quantities kept in the For columns of the "*" rows.  Hiding the items
    // without figures hides only those with none at all: a base amount
    // without a foreign one is a figure too, and the save clears the rows of
    // the currency before it stores the lines shown.
    const QString quantities = QStringLiteral(" AND (FDebitFor <> 0 OR FCreditFor <> 0 OR FBalFor <> 0)");
    const QString filter = hideZero ? QStringLiteral(" AND (FDebitFor <> 0 OR FCreditFor <> 0 OR FBalFor <> 0 OR "
                                                     "FDebit <> 0 OR FCredit <> 0 OR FBal <> 0 OR FFcyYTD <> 0 OR "
                                                     "FYTD <> 0)")
                                    : QString();
    // The first half names the columns of the union and the second fills them by position, so its
    // For columns land under the quantity names. The parameters follow the same order: account,
    // currency, then the account again.
    QString rows = QStringLiteral("SELECT FClsID, FObjID, FDebit, FDebitFor, FCredit, FCreditFor, FBal, FBalFor, FFcyYTD, "
                                  "FYTD, 0 AS FDebitQty, 0 AS FCreditQty, 0 AS FBalQty FROM GLInitBal WHERE FAcctID = ? "
                                  "AND FCyID = ? AND FClsID > 0") +
                   filter;
    Params params{acct, cy};
    if (g.qtyAccount) {
        rows += QStringLiteral(" UNION ALL SELECT FClsID, FObjID, 0, 0, 0, 0, 0, 0, 0, 0, FDebitFor, FCreditFor, FBalFor "
                               "FROM GLInitBal WHERE FAcctID = ? AND FCyID = '*' AND FClsID > 0") +
                (hideZero ? quantities : QString());
        params.push_back(acct);
    }
    // Grouping folds an item's two rows into one line: a currency row with FBalFor 100 and a "*"
    // row with FBalFor 5 become balance 100 and quantity 5. The left joins keep rows whose class
    // or item no longer exists.
    auto q = db.prepare(QStringLiteral("SELECT R.FClsID, C.FClsName, R.FObjID, O.FObjName, O.FDetail, SUM(R.FDebitFor), "
                                       "SUM(R.FDebit), SUM(R.FDebitQty), SUM(R.FCreditFor), SUM(R.FCredit), "
                                       "SUM(R.FCreditQty), SUM(R.FBalFor), SUM(R.FBal), SUM(R.FBalQty), SUM(R.FFcyYTD), "
                                       "SUM(R.FYTD) FROM (%1) R LEFT JOIN GLCls C ON C.FClsID = R.FClsID LEFT JOIN GLObj O "
                                       "ON O.FClsID = R.FClsID AND O.FObjID = R.FObjID GROUP BY R.FClsID, R.FObjID "
                                       "ORDER BY R.FClsID, R.FObjID")
                            .arg(rows));
    if (!q)
        return q.error();
    q->bindAll(params);
    auto r = q->forEach([&] {
        ItemGridLine line;
        ReadColumns(*q, 0, line.cls, line.clsName, line.obj, line.objName);
        // A class total ("*") takes no figures either: the save skips it.
        line.detail = line.obj.trimmed() != QLatin1String("*") && (q->isNull(4) || q->getBool(4));
        // Column c is read from result column c + 1 and kept at index c - 1, so column 10 comes
        // from result 11 and goes to index 9. On a credit account a stored balance of -500 is
        // shown as 500.
        for (int c = 4; c <= kItemGridCols; ++c) {
            const double v = AmountOf(*q, 1 + c).toDouble();
            line.value[size_t(c - 1)] = c >= 10 ? v * g.sign : v;
        }
        for (int c = 1; c <= kItemGridCols; ++c)
            line.locked[size_t(c - 1)] = !line.detail || !g.columns[size_t(c - 1)].editable;
        g.lines.push_back(line);
    });
    if (!r)
        return r.error();
    return g;
}

}  // namespace qb::opening
