/*
 * Builds the printed form of an initial-data page and feeds it to a grid. LoadInitPrintRows
 * collects titles, captions, hidden columns and body records in an InitPrintRows.
 * SetUpInitPrintGrid then shapes the grid and installs a callback that asks rowText for each body
 * row. The trial balance prints the rows already held by the InitPage, while the other pages query
 * the database again with the print options. The InitPrintRows points to the page and the callback
 * refers to the InitPrintRows, so both must stay alive and in place while the grid can request
 * rows.
 */
#include "opening/init_print.h"

#include "common/app_session.h"
#include "common/ledger_headers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "db/gloptions.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QHash>

namespace qb::opening {

namespace {

using K = InitPageKind;
// Ends each cell in the text rowText builds. Caption rows use a bar instead.
const QChar kNul(QChar::Null);

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Ignores case and surrounding blanks. Anything but D counts as credit, including the empty side
// of an account missing from the lookup.
bool isDebit(const QString& dc) {
    return dc.trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0;
}

// Zero prints as an empty cell. Fifteen significant digits drop binary tails, so 0.1 + 0.2 gives
// 0.3.
QString qtyText(double q) {
    return q == 0 ? QString() : QString::number(q, 'g', 15);
}

// The code length of a level (0 outside 1 to the set's levels).
int levelLength(int level) {
    // Levels count from 1 and the array from 0. The check also keeps level 0 from turning into a
    // huge unsigned index.
    if (level < 1 || level > 6)
        return 0;
    return common::CurrentSession.codeLengths[size_t(level - 1)];
}

void setTitles(Db& db, InitPrintRows& rows, const InitPage& page, const QString& cyName) {
    const QString pageNo = u("|第&[页]页");
    switch (page.kind) {
    case K::Base:
    case K::Foreign:
        rows.title1 = u("初始数据表(科目)");
        rows.title2 = u("|币别：") + cyName + pageNo;
        break;
    case K::Combined:
        rows.title1 = u("初始数据表(科目)");
        rows.title2 = u("|币别：综合本位币") + pageNo;
        break;
    case K::ItemSummary:
        rows.title1 = u("初始数据表(多级核算项目汇总)");
        rows.title2 = u("|币别：综合本位币") + pageNo;
        break;
    case K::TrialBalance:
        rows.title1 = u("试算平衡表(初始数据)");
        rows.title2 = pageNo;
        break;
    case K::Quantity:
        rows.title1 = u("初始数据表(数量)");
        rows.title2 = pageNo;
        break;
    default:
        rows.title1 = u("初始数据表(存货)");
        rows.title2 = pageNo;
        break;
    }
    const int year = int(db::GetPrefOfDatabase(db, 5).toInt());
    const int period = int(db::GetPrefOfDatabase(db, 6).toInt());
    const QDate start = db::PeriodDate(db, year, period, 1);
    // An invalid start date leaves only the date blank; the label and the bars around it stay in
    // title3.
    const QString date = start.isValid() ? QStringLiteral("%1年%2月%3日").arg(start.year()).arg(start.month()).arg(start.day())
                                         : QString();
    rows.title3 = u("单位名称：") + db::GetPrefOfDatabase(db, 2).toText().trimmed() + u("|日期：") + date + u("|");
}

// Captions are split at the bars, one part per column, so they must line up with the cells of
// rowText. In the foreign page's second row the two leading bars skip code and name, 原币 falls on
// column 3 (kDebitFor) and 本位币 on column 4 (kDebit), and column 7, the direction, has an empty
// part.
void setHeaders(InitPrintRows& rows, bool ytd) {
    switch (rows.kind) {
    case K::Base:
    case K::Combined:
        // The combined page carries the long captions either way; without year-to-date figures
        // setHidden hides columns 10 and 11, so the extra captions do not show.
        rows.header1 = ytd || rows.kind == K::Combined
                           ? u("科目代码|科目名称|借方累计+||贷方累计+||余额+|+||本年累计损益实际发生额|本年累计损益实际发生额|")
                           : u("科目代码|科目名称|借方累计+||贷方累计+||余额+|+||");
        break;
    case K::ItemSummary:
        rows.header1 = u("科目代码|科目名称|借方累计+||贷方累计+||余额+|+||");
        break;
    case K::Foreign:
        rows.header1 = ytd ? u("科目代码$|科目名称$|借方累计+||贷方累计+||余额+|+||本年累计损益实际发生额+||")
                           : u("科目代码$|科目名称$|借方累计+||贷方累计+||余额+|+||");
        rows.header2 = ytd ? u("||原币|本位币|原币|本位币||原币|本位币|原币|本位币|")
                           : u("||原币|本位币|原币|本位币||原币|本位币|");
        break;
    case K::TrialBalance:
        rows.header1 = u("科目代码$|科目名称$|年初余额+||累计发生额+|||期初余额+||");
        rows.header2 = u("||借方|贷方|借方|贷方||借方|贷方|");
        break;
    case K::Quantity:
        rows.header1 = u("科目代码$|科目名称$|借方累计+||贷方累计+||余额+|+||");
        rows.header2 = u("||数量|金额|数量|金额||数量|金额|");
        break;
    default:
        rows.header1 = u("存货代码$|存货名称及规格$|累计收入+||累计发出+||期初结存+|+||");
        rows.header2 = u("||数量|金额|数量|金额||数量|金额|");
        break;
    }
}

// Which of the year-to-date columns (10, 11) print.
void setHidden(InitPrintRows& rows, bool ytd) {
    // Index 9 is column 10 (kFcyYTD) and index 10 is column 11 (kYTD). With year-to-date on, a
    // foreign page shows both, the base and combined pages show only column 11, and the other
    // pages neither.
    rows.hidden.fill(false);
    bool show10 = false, show11 = false;
    if (ytd) {
        show10 = rows.kind == K::Foreign;
        show11 = rows.kind == K::Base || rows.kind == K::Foreign || rows.kind == K::Combined;
    }
    rows.hidden[9] = !show10;
    rows.hidden[10] = !show11;
    if (rows.kind == K::TrialBalance || rows.kind == K::Inventory)
        rows.hidden[6] = true;
}

// Appends one record per balance row of the page's currency, in print order. rows.accounts must be
// filled beforehand, because account names are looked up there and not in the query.
Result<void> loadAccountRows(Db& db, InitPrintRows& rows, const InitPage& page, const InitPageRequest& request,
                             const InitPrintOptions& o) {
    const QString table = page.kind == K::ItemSummary ? QStringLiteral("GLInitObjBal") : QStringLiteral("GLInitBal");
    // Columns are read by position below: the eight amounts at 5 to 12 go into v from index 0, so
    // their order must follow InitColumn, and 13 to 15 are item name, item level and class name.
    // The left joins keep rows that have no matching item or class.
    QString sql = QStringLiteral(
                      "SELECT B.FAcctID, B.FClsID, B.FObjID, B.FCyID, B.FQty, B.FDebit, B.FDebitFor, B.FCredit, "
                      "B.FCreditFor, B.FBal, B.FBalFor, B.FFcyYTD, B.FYTD, O.FObjName, O.FLevel, C.FClsName "
                      "FROM %1 B LEFT JOIN GLObj O ON O.FClsID = B.FClsID AND O.FObjID = B.FObjID "
                      "LEFT JOIN GLCls C ON C.FClsID = B.FClsID WHERE B.FCyID = ?")
                      .arg(table);
    // Values are pushed in the order their question marks appear in the SQL: currency, lower
    // bound, upper bound. A new condition with a parameter must keep the two in step.
    Params params{page.cy};
    // A level is recognised by the length of the whole code: with lengths 4 and 6 for levels 1 and
    // 2, that range takes codes of 4 to 6 characters. An end level out of range gives length 0 and
    // so selects no account.
    if (o.selection == InitPrintOptions::Levels) {
        // Lengths of our own session, not typed text.
        sql += QStringLiteral(" AND length(B.FAcctID) BETWEEN %1 AND %2")
                   .arg(levelLength(o.startLevel))
                   .arg(levelLength(o.endLevel));
    } else if (o.selection == InitPrintOptions::DetailOnly) {
        // No account extends the code by further characters.
        sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM GLAcct Y WHERE length(Y.FAcctID) > length(B.FAcctID) "
                              "AND substr(Y.FAcctID, 1, length(B.FAcctID)) = B.FAcctID)");
    }
    if (page.kind == K::Quantity)
        sql += QStringLiteral(" AND B.FQty <> 0");
    // Only debit, credit and balance, in both currencies, can keep a row here; a year-to-date
    // amount alone does not.
    if (o.skipZero)
        sql += QStringLiteral(" AND (B.FDebit <> 0 OR B.FDebitFor <> 0 OR B.FCredit <> 0 OR B.FCreditFor <> 0 OR "
                              "B.FBal <> 0 OR B.FBalFor <> 0)");
    if (!request.fromAcct.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND B.FAcctID >= ?");
        params.push_back(request.fromAcct.trimmed());
    }
    // Both bounds are inclusive but compare as text, and a longer code sorts after its own prefix:
    // an upper bound of 1002 takes 1002 and leaves out 100201.
    if (!request.toAcct.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND B.FAcctID <= ?");
        params.push_back(request.toAcct.trimmed());
    }
    // Class 0, the account's own row, comes before the positive class ids, so an account is
    // printed ahead of its items. FObjID settles ties in FFullPath.
    sql += QStringLiteral(" ORDER BY B.FAcctID, B.FClsID, O.FFullPath, B.FObjID");
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    // Class totals carry the name of their class's "*" item.
    QHash<int, QString> starNames;
    // Read once, so each class total finds its name by class id. If this query fails the totals
    // still print, with only the indent in the name column.
    if (auto s = db.prepare("SELECT FClsID, FObjName FROM GLObj WHERE FObjID = '*'")) {
        (void)s->forEach([&] { starNames.insert(int(s->getInt(0)), s->getText(1).trimmed()); });
    }
    return q->forEach([&] {
        InitPrintRecord r;
        r.key = {q->getText(0), int(q->getInt(1)), q->getText(2), q->getText(3)};
        // FQty is read as a yes/no mark, not an amount. The quantity page takes its quantities
        // from the FDebitFor, FCreditFor and FBalFor columns, which stand under the 数量 captions.
        r.row.qty = q->getBool(4);
        for (int i = 0; i < kInitColumns; ++i)
            r.row.v[size_t(i)] = AmountOf(*q, 5 + i);
        // Class 0 is the account itself, item "*" the total of a class, and anything else a single
        // item.
        if (r.key.cls == 0) {
            r.name = rows.accounts.value(r.key.acct.toUpper()).name.trimmed();
        } else if (r.key.obj == QLatin1String("*")) {
            r.name = q->getText(15).trimmed();
            r.objName = starNames.value(r.key.cls);
        } else {
            r.name = q->getText(13).trimmed();
            // An item missing from GLObj has no level and counts as level 1. The minimum of 1
            // keeps the indent computed in rowText from going negative.
            r.objLevel = q->isNull(14) ? 1 : std::max(1, int(q->getInt(14)));
        }
        rows.records.push_back(std::move(r));
    });
}

Result<void> loadInventoryRows(Db& db, InitPrintRows& rows, const InitPage& page, int stock) {
    // The first three parameters are the stock account and the last is the item. The joined row,
    // with FIdent a single blank, supplies the received and sent figures, while the two sums add
    // up the opening stock over all rows of that account and item.
    auto q = db.prepare(
        "SELECT I.FItemID, I.FItemName, I.FModel, L.FReceive, L.FDebit, L.FSend, L.FCredit, L.FItemID IS NOT NULL, "
        "(SELECT SUM(FBegQty) FROM ICInitData T WHERE T.FStockID = ? AND T.FItemID = I.FItemID), "
        "(SELECT SUM(FBegBal) FROM ICInitData T WHERE T.FStockID = ? AND T.FItemID = I.FItemID) "
        "FROM ICItem I LEFT JOIN ICInitData L ON L.FStockID = ? AND L.FItemID = I.FItemID AND L.FIdent = ' ' "
        "WHERE I.FItemID = ?");
    if (!q)
        return q.error();
    // A sum has no declared type: read it in the column's own storage.
    const auto begBal = db.columnInfo("ICInitData", "FBegBal");
    const bool moneySum = begBal && begBal->baseType == QLatin1String("MONEY");
    for (const QString& item : page.items) {
        // One prepared statement serves all items, so it is reset before each new binding. Records
        // follow the order of page.items.
        q->reset();
        q->bindAll({stock, stock, stock, item});
        auto has = q->next();
        if (!has)
            return has.error();
        // An item code not found in ICItem is left out of the print.
        if (!*has)
            continue;
        InitInventoryPrintRecord r;
        r.item = q->getText(0);
        r.name = q->getText(1).trimmed();
        if (const QString model = q->getText(2).trimmed(); !model.isEmpty())
            r.name += QLatin1Char(' ') + model;
        // Tells a missing row from one holding zeros; rowText fills columns 3 to 6 only when the
        // row exists.
        r.hasLocationRow = q->getBool(7);
        r.receive = q->getDouble(3);
        r.debit = AmountOf(*q, 4);
        r.send = q->getDouble(5);
        r.credit = AmountOf(*q, 6);
        r.begQty = q->getDouble(8);
        r.begBal = moneySum ? q->getMoney(9) : AmountOf(*q, 9);
        rows.inventory.push_back(std::move(r));
    }
    return {};
}

}  // namespace

// The GL_QtyNum option gives the number of decimals: 2 yields "#,###,##0.00". A missing option or
// a value below 1 yields the whole-number format.
QString InitQtyDisplayFormat() {
    const Value digits = db::GetOption(QStringLiteral("GL_QtyNum"));
    const int n = digits.isMissing() ? 0 : int(digits.toInt());
    if (n < 1)
        return QStringLiteral("#,###,###");
    return QStringLiteral("#,###,##0.") + QString(n, QLatin1Char('0'));
}

QString InitPrintLogId(InitPageKind kind) {
    switch (kind) {
    case K::TrialBalance: return QStringLiteral("E001006");
    case K::Quantity: return QStringLiteral("E001004");
    case K::Inventory: return QStringLiteral("E003002");
    default: return QStringLiteral("E001002");
    }
}

// The trial balance has one row more than the page, for the totals. Without a page the count is 0,
// which makes rowText return before it uses the pointer.
int InitPrintRows::bodyRows() const {
    switch (kind) {
    case K::TrialBalance: return page ? int(page->rows.size()) + 1 : 0;
    case K::Inventory: return int(inventory.size());
    default: return int(records.size());
    }
}

// Takes a body row counted from 1, without the header rows, and gives an empty string outside the
// range.
QString InitPrintRows::rowText(int r) const {
    std::array<QString, kInitPrintCols> cells;
    if (r < 1 || r > bodyRows())
        return {};
    if (kind == K::TrialBalance) {
        if (r == int(page->rows.size()) + 1) {
            const InitTrialTotals& t = page->totals;
            cells = {u("    合    计"),
                     QString(),
                     InitAmountText(t.yearDebit),
                     InitAmountText(t.yearCredit),
                     InitAmountText(t.debit),
                     InitAmountText(t.credit),
                     QString(),
                     InitAmountText(t.openDebit),
                     InitAmountText(t.openCredit)};
        } else {
            const InitPageRow& pr = page->rows[size_t(r - 1)];
            const Money debit = pr.row.v[kDebit], credit = pr.row.v[kCredit], bal = pr.row.v[kBal];
            // The sides the window and the totals row give the balances.
            const bool debitAccount = isDebit(accounts.value(pr.key.acct.toUpper()).dc);
            // The balance at the start of the year is worked back from the opening balance by
            // taking off the movement since: balance 500, debit 300 and credit 100 give 500 - 200
            // = 300.
            const auto [yd, yc] = InitTrialSides(bal - (debit - credit), page->autoBalDC, debitAccount);
            const auto [od, oc] = InitTrialSides(bal, page->autoBalDC, debitAccount);
            cells[0] = pr.key.acct;
            cells[1] = accounts.value(pr.key.acct.toUpper()).name.trimmed();
            cells[2] = InitAmountText(yd);
            cells[3] = InitAmountText(yc);
            cells[4] = InitAmountText(debit);
            cells[5] = InitAmountText(credit);
            cells[7] = InitAmountText(od);
            cells[8] = InitAmountText(oc);
        }
    } else if (kind == K::Inventory) {
        const InitInventoryPrintRecord& v = inventory[size_t(r - 1)];
        cells[0] = v.item;
        cells[1] = v.name;
        if (v.hasLocationRow) {
            cells[2] = qtyText(v.receive);
            cells[3] = InitAmountText(v.debit);
            cells[4] = qtyText(v.send);
            cells[5] = InitAmountText(v.credit);
        }
        cells[7] = qtyText(v.begQty);
        cells[8] = InitAmountText(v.begBal);
    } else {
        const InitPrintRecord& v = records[size_t(r - 1)];
        const InitAccountInfo a = accounts.value(v.key.acct.toUpper());
        const int level = std::max(1, db::AccountLevelOfCode(v.key.acct));
        // Items sit one step deeper than their account. For an account at level 2 the name gets 2
        // blanks, a first-level item 4 and a second-level item 6.
        const QString indent(2 * level, QLatin1Char(' '));
        if (v.key.cls == 0) {
            cells[0] = v.key.acct;
            cells[1] = QString(2 * (level - 1), QLatin1Char(' ')) + v.name;
        } else if (v.key.obj == QLatin1String("*")) {
            cells[0] = v.key.acct + u("-") + v.name;
            cells[1] = indent + v.objName;
        } else {
            cells[0] = v.key.acct + u("-") + v.key.obj;
            cells[1] = indent + QString(2 * (v.objLevel - 1), QLatin1Char(' ')) + v.name;
        }
        const bool debit = isDebit(a.dc);
        const auto& m = v.row.v;
        // Balances are stored debit-positive. A credit account's are negated, so -800 prints as
        // 800 beside 贷, and a balance against the account's direction prints negative. Column 7
        // shows the account's side, not the sign of the balance.
        auto balance = [&](InitColumn c) { return InitAmountText(debit ? m[c] : -m[c]); };
        cells[2] = InitAmountText(m[kDebitFor]);
        cells[3] = InitAmountText(m[kDebit]);
        cells[4] = InitAmountText(m[kCreditFor]);
        cells[5] = InitAmountText(m[kCredit]);
        cells[6] = debit ? u("借") : u("贷");
        cells[7] = balance(kBalFor);
        cells[8] = balance(kBal);
        cells[9] = balance(kFcyYTD);
        cells[10] = balance(kYTD);
    }
    // Empty cells get their terminator too, so each row has the same number of cells and later
    // ones keep their column.
    QString text;
    for (const QString& c : cells)
        text += c + kNul;
    return text;
}

Result<InitPrintRows> LoadInitPrintRows(Db& db, const InitPage& page, const InitPageRequest& request,
                                        const InitPrintOptions& options, int stock) {
    InitPrintRows rows;
    rows.kind = page.kind;
    // Only the address is kept; bodyRows and rowText read the trial balance through it, so the
    // page must outlive the result.
    rows.page = &page;
    rows.accounts = page.accounts;
    rows.qtyFormat = InitQtyDisplayFormat();
    QString cyName;
    if (page.kind == K::Base || page.kind == K::Foreign) {
        // If the currency has no name or the query fails, the title shows the currency code.
        auto name = db.scalar("SELECT FCyName FROM GLCy WHERE FCyID = ?", {page.cy});
        cyName = name && !name->isEmpty() ? name->toText().trimmed() : page.cy;
    }
    setTitles(db, rows, page, cyName);
    const bool ytd = options.yearToDate;
    setHeaders(rows, ytd);
    setHidden(rows, ytd);
    if (page.kind == K::TrialBalance)
        return rows;
    if (page.kind == K::Inventory) {
        if (auto r = loadInventoryRows(db, rows, page, stock); !r)
            return r.error();
        return rows;
    }
    // The page may come without account data. Names and sides are then read here, before
    // loadAccountRows looks them up, under upper-cased codes like those the lookups use.
    if (rows.accounts.isEmpty()) {
        auto q = db.prepare("SELECT FAcctID, FAcctName, FDC FROM GLAcct");
        if (!q)
            return q.error();
        (void)q->forEach([&] {
            InitAccountInfo a;
            a.name = q->getText(1);
            a.dc = q->getText(2).trimmed();
            rows.accounts.insert(q->getText(0).toUpper(), a);
        });
    }
    if (auto r = loadAccountRows(db, rows, page, request, options); !r)
        return r.error();
    return rows;
}

void SetUpInitPrintGrid(LedgerGrid& grid, const InitPrintRows& rows, const std::array<int, kInitPrintCols>& widths) {
    grid.unmergeAll();
    grid.setFixedRows(0);
    grid.setRows(1);
    grid.setCols(kInitPrintCols);
    grid.setTextLineText(1, rows.title1);
    grid.setTextLineText(2, rows.title2);
    grid.setTextLineText(3, rows.title3);
    for (int c = 3; c <= kInitPrintCols; ++c) {
        grid.setColAlignment(c, 1);
        grid.setColFormat(c, QString::fromUtf8(kInitPrintAmountFormat));
        grid.setColMaskOverflow(c, true);
    }
    // Quantities only where the columns hold them: on the other pages these
    // are foreign or trial-balance amounts, which keep their cents.
    if (rows.kind == K::Quantity || rows.kind == K::Inventory) {
        // These are the cells qtyText fills on the inventory page, and the foreign-amount cells
        // that hold quantities on the quantity page.
        for (int c : {3, 5, 8})
            grid.setColFormat(c, rows.qtyFormat);
    }
    // Column 7 holds 借 or 贷, so the amount format the loop above gave it is removed again.
    grid.setColAlignment(7, 2);
    grid.setColFormat(7, QString());
    for (int c = 1; c <= kInitPrintCols; ++c) {
        const int w = widths[size_t(c - 1)];
        grid.setColWidth(c, w);
        grid.setColHidden(c, rows.hidden[size_t(c - 1)] || w <= 0);
    }
    // Overrides the loop above: account pages show the direction column even if its width was
    // given as 0. The other two pages leave that cell empty and also drop its width.
    if (rows.kind != K::TrialBalance && rows.kind != K::Inventory)
        grid.setColHidden(7, false);
    else
        grid.setColWidth(7, 0);

    const int headerRows = rows.headerRows();
    // Two header rows and a trial balance of 10 accounts make 2 + 11 = 13 rows, the last being the
    // totals.
    grid.setRows(headerRows + rows.bodyRows());
    const QString header1 = common::FillTwoRowHeader(grid, 1, rows.header1);
    // Set again so that the column count is the print's own, whatever the header call left.
    grid.setCols(kInitPrintCols);
    grid.setFixedRows(headerRows);
    const QStringList top = header1.split(QLatin1Char('|'));
    const QStringList bottom = rows.header2.split(QLatin1Char('|'));
    // The captions are copied into the callback, but rows is held by reference and must not be
    // moved or destroyed while the grid can still call it.
    grid.setRowRequest([&rows, headerRows, top, bottom](int row, QString& text, QColor&) {
        if (row == 1 || (row == 2 && headerRows == 2)) {
            const QStringList& caps = row == 1 ? top : bottom;
            text.clear();
            // A caption list shorter than the grid yields empty texts for the remaining columns.
            for (int c = 0; c < kInitPrintCols; ++c)
                text += caps.value(c) + QLatin1Char('|');
            return;
        }
        // With two header rows, grid row 3 becomes body row 1.
        text = rows.rowText(row - headerRows);
    });
    // Comes last, once the row count, fixed rows and callback are in place.
    grid.reloadRows();
}

}  // namespace qb::opening
