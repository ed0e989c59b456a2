/*
 * Builds the rows of a quantity and amount ledger from the balance tables GLQtyBal and GLBal and
 * turns each row into cell texts. query() has to run first: it keeps the settings and a pointer to
 * the database, empties the caches, reads the end period's balances, then corrects account totals,
 * adds prefix sums and sorts. cells() makes a row's texts on first request, with account()
 * supplying direction and rights, and goes back to the database when the range spans several
 * periods. The database given to query() must therefore outlive later calls to cells().
 */
#include "books/quantity/qty_general_ledger.h"

#include "admin/rights.h"
#include "books/shell/ledger_helpers.h"
#include "common/app_session.h"
#include "db/account_codes.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <algorithm>
#include <map>
#include <optional>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Indexed from 0 while columnCaption() counts from 1. The order is the order in which cells()
// appends its values, so a column moved here has to move there and in both header lines too.
const char* const kCaptions[QtyGeneralLedger::kColumns] = {
    "",         "",         "",         "科目代码",       "科目名称",       "借贷方向",       "期初结存数量",
    "期初结存单价", "期初结存金额", "本期收入数量",   "本期收入金额",   "本期发出数量",   "本期发出金额",   "本年累计收入数量",
    "本年累计收入金额", "本年累计发出数量", "本年累计发出金额", "余额借贷方向", "期末结存数量", "期末结存单价", "期末结存金额"};

QString num(double d) {
    // Fifteen significant digits hide binary rounding noise from summed doubles: 0.1 + 0.2 gives
    // "0.3", where 17 digits would show 0.30000000000000004.
    return QString::number(d, 'g', 15);
}
QString num(Money m) {
    return m.toString(4);
}

// Compares only as many leading characters as the bound has, so the upper bound takes in
// subaccounts: to = "1405" keeps 140502, whose first four characters equal the bound, though the
// whole code sorts after it. An empty bound adds no condition. Values are pushed in the order of
// their question marks.
void appendRange(QString& sql, Params& params, const QString& column, const QString& from, const QString& to) {
    if (!from.isEmpty()) {
        sql += QStringLiteral(" AND substr(%1, 1, %2) >= ?").arg(column).arg(from.size());
        params.push_back(from);
    }
    if (!to.isEmpty()) {
        sql += QStringLiteral(" AND substr(%1, 1, %2) <= ?").arg(column).arg(to.size());
        params.push_back(to);
    }
}

bool lessKey(const QtyGeneralRow& a, const QtyGeneralRow& b) {
    if (int c = a.acct.compare(b.acct, Qt::CaseInsensitive))
        return c < 0;
    // With equal codes the sum row goes first, ahead of the account's own total and its items.
    if (a.sum != b.sum)
        return a.sum;
    if (a.cls != b.cls)
        return a.cls < b.cls;
    return a.obj.compare(b.obj, Qt::CaseInsensitive) < 0;
}

}  // namespace

QString QtyGeneralLedger::columnCaption(int col) {
    return col >= 1 && col <= kColumns ? u(kCaptions[col - 1]) : QString();
}

QString QtyGeneralLedger::headerText(int row, bool yearStart) {
    if (row == 1)
        return u("|||科目代码$|科目名称$|借$|") + (yearStart ? u("年初余额") : u("期初余额")) +
               u("+|+||本期借方发生+||本期贷方发生+||本年累计借方+||本年累计贷方+||借$|期末余额+|+||");
    return u("|||||贷|数量|单价|金额|数量|金额|数量|金额|数量|金额|数量|金额|贷|数量|单价|金额|");
}

bool QtyGeneralLedger::query(Db& db, const QtyGeneralLedgerSettings& s) {
    m_db = &db;
    m_settings = s;
    // A preference that can't be read counts as off, and the error it left is cleared so that it
    // isn't taken for a failure of the ledger itself.
    m_autoBalDC = db.scalar(QStringLiteral("SELECT FAutoBalDC FROM GLPref")).valueOr(Value(false)).toBool();
    ClearCurrentError();
    // The cell cache is keyed by row index, so it can't outlive the rows. Clearing the accounts
    // makes rights and directions be read afresh for each run.
    m_rows.clear();
    m_cells.clear();
    m_accounts.clear();
    // The left join keeps quantity rows that have no matching amount row. The last column records
    // which case applies, and cells() then leaves amounts blank instead of printing zeros.
    QString sql = QStringLiteral(
        "SELECT Q.FAcctID, Q.FClsID, Q.FObjID, Q.FBegQty, A.FBegBal, Q.FDebit, A.FDebit, Q.FCredit, A.FCredit, "
        "Q.FYTDDebit, A.FYtdDebit, Q.FYTDCredit, A.FYtdCredit, Q.FEndQty, A.FEndBal, A.FAcctID IS NOT NULL "
        "FROM GLQtyBal Q LEFT JOIN GLBal A ON A.FPeriod = Q.FPeriod AND A.FAcctID = Q.FAcctID AND "
        "A.FClsID = Q.FClsID AND A.FObjID = Q.FObjID AND A.FCyID = '*' AND NOT COALESCE(A.FBase, 0) "
        "WHERE Q.FPeriod = ?");
    Params params = {s.endPeriod};
    appendRange(sql, params, QStringLiteral("Q.FAcctID"), s.acctFrom, s.acctTo);
    sql += QStringLiteral(" ORDER BY Q.FAcctID COLLATE NOCASE, Q.FClsID, Q.FObjID COLLATE NOCASE");
    auto q = db.prepare(sql);
    if (!q)
        return false;
    q->bindAll(params);
    // Rows are gathered locally, so a read that fails halfway returns false with m_rows still
    // empty.
    std::vector<QtyGeneralRow> all;
    while (true) {
        auto more = q->next();
        if (!more)
            return false;
        if (!*more)
            break;
        QtyGeneralRow r;
        r.acct = q->getText(0);
        r.cls = std::int32_t(q->getInt(1));
        ReadColumns(*q, 2, r.obj, r.begQty, r.begBal, r.debitQty, r.debit, r.creditQty, r.credit,
                    r.ytdDebitQty, r.ytdDebit, r.ytdCreditQty, r.ytdCredit, r.endQty, r.endBal);
        r.hasAmounts = q->getInt(15) != 0;
        all.push_back(r);
    }

    // An account total of an account kept by item shows the sums of its
    // items (the first class met).
    for (QtyGeneralRow& total : all) {
        if (total.cls != 0 || total.obj != QLatin1String("*"))
            continue;
        // Rows come ordered by class within an account, so the first class met is the lowest one.
        // Adding up a single class matters because the same stock may be stated under several.
        // Only quantities are replaced; the amounts stay those of the total's own row, and a total
        // without items keeps its quantities too.
        std::optional<std::int32_t> cls;
        double sums[6] = {0, 0, 0, 0, 0, 0};
        for (const QtyGeneralRow& r : all) {
            if (r.cls == 0 || r.obj == QLatin1String("*") || r.acct.compare(total.acct, Qt::CaseInsensitive) != 0)
                continue;
            if (!cls)
                cls = r.cls;
            if (r.cls != *cls)
                continue;
            const double v[6] = {r.begQty, r.debitQty, r.creditQty, r.ytdDebitQty, r.ytdCreditQty, r.endQty};
            for (int i = 0; i < 6; ++i)
                sums[i] += v[i];
        }
        if (!cls)
            continue;
        total.begQty = sums[0], total.debitQty = sums[1], total.creditQty = sums[2];
        total.ytdDebitQty = sums[3], total.ytdCreditQty = sums[4], total.endQty = sums[5];
    }

    // Without items only the "*" rows are shown, but the full list stays in use below.
    for (const QtyGeneralRow& r : all)
        if (s.showItems || r.obj == QLatin1String("*"))
            m_rows.push_back(r);

    if (s.showSums) {
        int levels = int(db.scalar(QStringLiteral("SELECT FAcLevels FROM GLPref")).valueOr(Value(1)).toInt());
        levels = std::clamp(levels, 1, 6);
        int d = 0;
        for (int l = 1; l <= levels; ++l) {
            const Value len = db.scalar(QStringLiteral("SELECT FAcLen%1 FROM GLPref").arg(l)).valueOr(Value());
            ClearCurrentError();
            // The value is used as the whole prefix length up to this level, not as the characters
            // the level adds.
            if (!len.isMissing() && len.toInt() > 0)
                d = int(len.toInt());
            // A prefix shorter than the starting code would give a partial sum: from 140302 on, a
            // 1403 row would lack 140301, which the query left out.
            if (d <= 0 || d < s.acctFrom.size())
                continue;
            // Keyed in upper case so that codes differing only in case add up together; the row
            // shows the spelling met first.
            std::map<QString, QtyGeneralRow> sums;
            for (const QtyGeneralRow& r : all) {
                // Only account totals are added, since item rows would count the same stock twice.
                // They already carry the item sums set above, so that step must come first. With d
                // = 4, 140301 and 140302 go into 1403, while an account 1403 itself is passed
                // over.
                if (r.cls != 0 || r.obj != QLatin1String("*") || r.acct.size() <= d)
                    continue;
                const QString prefix = r.acct.left(d);
                QtyGeneralRow& x = sums[prefix.toUpper()];
                if (x.acct.isEmpty()) {
                    x.acct = prefix;
                    x.sum = true;
                }
                x.begQty += r.begQty, x.debitQty += r.debitQty, x.creditQty += r.creditQty;
                x.ytdDebitQty += r.ytdDebitQty, x.ytdCreditQty += r.ytdCreditQty, x.endQty += r.endQty;
                x.begBal += r.begBal, x.debit += r.debit, x.credit += r.credit;
                x.ytdDebit += r.ytdDebit, x.ytdCredit += r.ytdCredit, x.endBal += r.endBal;
                x.hasAmounts = x.hasAmounts || r.hasAmounts;
            }
            for (auto& [key, row] : sums)
                m_rows.push_back(row);
        }
    }
    std::stable_sort(m_rows.begin(), m_rows.end(), lessKey);
    return true;
}

// Looks an account up once per run, right included, so a right changed meanwhile shows only after
// the next query(). An unknown code is cached as well, with found false and no direction, and
// side() then states its balances as "平". The reference points into m_accounts, which query()
// clears.
const QtyGeneralLedger::Account& QtyGeneralLedger::account(const QString& code) {
    const QString key = code.toUpper();
    auto it = m_accounts.find(key);
    if (it != m_accounts.end())
        return *it;
    Account a;
    if (auto q = m_db->prepare(QStringLiteral("SELECT FDC, FClsID, FMutiCls FROM GLAcct WHERE FAcctID = ?"))) {
        q->bind(1, code);
        if (q->next().valueOr(false)) {
            a.found = true;
            a.dc = q->getText(0).trimmed().toUpper();
            a.cls = q->isNull(1) ? 0 : std::int32_t(q->getInt(1));
            a.multi = q->getBool(2);
        }
    }
    ClearCurrentError();
    a.detail = db::IsDetailAccount(*m_db, code);
    a.allowed = admin::UserHasAccountRight(common::CurrentSession.userName, code);
    return *m_accounts.insert(key, a);
}

// With sums and prices both switched on every row gets a price, "0" where the quantity is zero.
// Otherwise a price needs a nonzero quantity and either an item row of a multi-class account or a
// detail account's row in its own class. Callers pass the figures before any sign change: -250
// over -100 still gives 2.5.
QString QtyGeneralLedger::priceText(const Account& a, const QtyGeneralRow& r, double q, Money amount) const {
    const bool filled = (m_settings.showSums && m_settings.showPrice) ||
                        (q != 0.0 && ((a.multi && r.cls != 0) || (r.cls == a.cls && a.detail && !r.sum)));
    if (!filled)
        return QString();
    if (q == 0.0)
        return QStringLiteral("0");
    return num(amount.toDouble() / q);
}

QString QtyGeneralLedger::name(const QtyGeneralRow& r) {
    if (db::IsMultiClassAccount(*m_db, r.acct) == -1) {
        const QString item = r.obj == QLatin1String("*") ? QString() : r.obj;
        // Classes 1 to 3 put their item in the matching argument pair position; a higher class is
        // passed by number with its item, under order "4". Class 2 with item A01 fills the second
        // item argument and gives order "2". Class 0 also gets "4", with no item.
        const QString order = r.cls >= 1 && r.cls <= 3 ? QString::number(r.cls) : QStringLiteral("4");
        return QtyLedgerPageTitle(*m_db, r.acct, r.cls == 1 ? item : QString(), r.cls == 2 ? item : QString(),
                                  r.cls == 3 ? item : QString(), r.cls > 3 ? r.cls : 0,
                                  r.cls > 3 ? item : QString(), QString(), order);
    }
    return db::AccountFullName(*m_db, r.acct, r.cls, r.obj, false, false);
}

QStringList QtyGeneralLedger::cells(int index) {
    if (index < 0 || index >= rowCount())
        return {};
    if (auto it = m_cells.constFind(index); it != m_cells.constEnd())
        return *it;
    const QtyGeneralRow& r = m_rows[std::size_t(index)];
    const Account& a = account(r.acct);
    QStringList c;
    c << r.acct << QString::number(r.cls) << r.obj
      << r.acct + (r.obj == QLatin1String("*") ? QString() : r.obj) << name(r);
    if (!a.allowed) {
        // Code and name stay readable without the right; columns 6 to 19 are masked and the last
        // two left blank, which keeps the row at 21 values. Returning here also spares the period
        // queries.
        for (int i = 6; i <= 19; ++i)
            c << QStringLiteral("*****");
        c << QString() << QString();
        m_cells.insert(index, c);
        return c;
    }
    const bool debitAcct = a.dc == QLatin1String("D");
    // The side a balance is stated on and the sign its figures take there:
    // the account's direction, or with 余额方向按正负 the balance's own sign
    // (the quantity's where the amount is nothing); "平" when level, its
    // figures then as the account's direction shows them.
    struct Side {
        QString dc;
        double sign = 1.0;
        Money shown(Money m) const { return sign > 0 ? m : -m; }
    };
    auto side = [&](bool level, Money bal, double qty) {
        if (level || (a.dc != QLatin1String("D") && a.dc != QLatin1String("C")))
            return Side{u("平"), debitAcct ? 1.0 : -1.0};
        bool debit = debitAcct;
        // Balances are held debit positive. With the option on, -50 is stated as "贷" 50 even for a
        // debit account; with it off, that account shows "借" -50.
        if (m_autoBalDC)
            debit = bal.isZero() ? qty >= 0.0 : !bal.isNegative();
        return Side{debit ? u("借") : u("贷"), debit ? 1.0 : -1.0};
    };
    const bool samePeriod = m_settings.startPeriod == m_settings.endPeriod;
    // The row read by query() already holds the opening and movements of a single period. Over a
    // longer range they must come from the start period and from sums across the range, while
    // year-to-date and closing figures still come from the end period's row.
    if (samePeriod) {
        const Side open = side(r.begQty == 0.0 && r.begBal.isZero(), r.begBal, r.begQty);
        c << open.dc << num(r.begQty * open.sign) << priceText(a, r, r.begQty, r.begBal)
          << (r.hasAmounts ? num(open.shown(r.begBal)) : QString());
        c << num(r.debitQty) << (r.hasAmounts ? num(r.debit) : QString()) << num(r.creditQty)
          << (r.hasAmounts ? num(r.credit) : QString());
    } else {
        Db& db = *m_db;
        const int start = m_settings.startPeriod;
        // Left empty when no row exists, which the blank cells below need to tell from an opening
        // of zero.
        std::optional<double> startQty;
        std::optional<Money> startBal;
        if (auto v = db.scalar(QStringLiteral("SELECT FBegQty FROM GLQtyBal WHERE FPeriod = ? AND FAcctID = ? AND "
                                              "FClsID = ? AND FObjID = ?"),
                               {start, r.acct, r.cls, r.obj});
            v && !v->isEmpty())
            startQty = v->toDouble();
        const QString prefixLike = QStringLiteral("substr(FAcctID, 1, %1) = ?").arg(r.acct.size());
        const bool summed = !a.detail || r.sum;
        // A sum row states the quantity accounts under its prefix, amounts
        // as quantities (the balance rows of the prefix itself also hold its
        // accounts kept without quantities), as its closing does.
        const QString amountAccounts =
            summed ? QStringLiteral("%1 AND FAcctID IN (SELECT FAcctID FROM GLQtyBal WHERE FPeriod BETWEEN ? AND ? "
                                    "AND FClsID = 0 AND FObjID = '*' AND %1)")
                         .arg(prefixLike)
                   : QStringLiteral("FAcctID = ?");
        // One value for each question mark in amountAccounts, in its order: the prefix, the two
        // periods, the prefix again. Both lists built from it depend on this.
        const Params amountAccountParams =
            summed ? Params{r.acct, start, m_settings.endPeriod, r.acct} : Params{r.acct};
        {
            Params p = {start};
            p.insert(p.end(), amountAccountParams.begin(), amountAccountParams.end());
            p.insert(p.end(), {r.cls, r.obj});
            if (auto q = db.prepare(QStringLiteral("SELECT SUM(FBegBal), COUNT(*) FROM GLBal WHERE FPeriod = ? AND %1 "
                                                   "AND FClsID = ? AND FObjID = ? AND FCyID = '*' AND "
                                                   "NOT COALESCE(FBase, 0)")
                                        .arg(amountAccounts))) {
                q->bindAll(p);
                // SUM over no rows still returns one row, so the count decides whether an opening
                // amount exists.
                if (q->next().valueOr(false) && q->getInt(1) > 0)
                    startBal = q->getMoney(0);
            }
        }
        ClearCurrentError();
        const Money bal = startBal.value_or(Money());
        const double openQty =
            summed ? db.scalar(QStringLiteral("SELECT SUM(FBegQty) FROM GLQtyBal WHERE FPeriod = ? AND ") + prefixLike +
                                   QStringLiteral(" AND FClsID = ? AND FObjID = ?"),
                               {start, r.acct, r.cls, r.obj})
                         .valueOr(Value(0))
                         .toDouble()
                   : startQty.value_or(0);
        ClearCurrentError();
        const Side open = side(!startBal || (startQty.value_or(0) == 0.0 && bal.isZero()), bal, openQty);
        c << open.dc;
        // An account with neither opening shows blanks. If only the amount is missing, or the row
        // is a summed one, figures are shown and a missing amount reads "0".
        if (!startQty && !startBal && !summed)
            c << QString() << QString() << QString();
        else
            c << num(openQty * open.sign) << priceText(a, r, openQty, bal)
              << (startBal ? num(open.shown(bal)) : QStringLiteral("0"));
        auto sumOf = [&](const QString& sql, const Params& p) {
            const Value v = db.scalar(sql, p).valueOr(Value());
            ClearCurrentError();
            return v;
        };
        const Params qp = {start, m_settings.endPeriod, r.acct, r.cls, r.obj};
        Params bp = {start, m_settings.endPeriod};
        bp.insert(bp.end(), amountAccountParams.begin(), amountAccountParams.end());
        bp.insert(bp.end(), {r.cls, r.obj});
        const QString qtyWhere = QStringLiteral(" FROM GLQtyBal WHERE FPeriod BETWEEN ? AND ? AND ") + prefixLike +
                                 QStringLiteral(" AND FClsID = ? AND FObjID = ?");
        const QString balWhere = QStringLiteral(" FROM GLBal WHERE FPeriod BETWEEN ? AND ? AND %1 AND FClsID = ? "
                                                "AND FObjID = ? AND FCyID = '*' AND NOT COALESCE(FBase, 0)")
                                     .arg(amountAccounts);
        const Value dq = sumOf(QStringLiteral("SELECT SUM(FDebit)") + qtyWhere, qp);
        const Value da = sumOf(QStringLiteral("SELECT SUM(FDebit)") + balWhere, bp);
        const Value cq = sumOf(QStringLiteral("SELECT SUM(FCredit)") + qtyWhere, qp);
        const Value ca = sumOf(QStringLiteral("SELECT SUM(FCredit)") + balWhere, bp);
        auto qtyText = [](const Value& v) { return v.isMissing() ? QString() : num(v.toDouble()); };
        // The sum arrives as an integer in Money's raw form, so fromRaw rebuilds the amount
        // without passing through a double. A missing sum gives a blank cell.
        auto amountText = [](const Value& v) {
            return v.isMissing() ? QString() : num(Money::fromRaw(v.toInt()));
        };
        c << qtyText(dq) << amountText(da) << qtyText(cq) << amountText(ca);
    }
    c << num(r.ytdDebitQty) << (r.hasAmounts ? num(r.ytdDebit) : QString()) << num(r.ytdCreditQty)
      << (r.hasAmounts ? num(r.ytdCredit) : QString());
    const Side close = side(r.endBal.isZero(), r.endBal, r.endQty);
    c << close.dc << num(r.endQty * close.sign) << priceText(a, r, r.endQty, r.endBal)
      << (r.hasAmounts ? num(close.shown(r.endBal)) : QString());
    m_cells.insert(index, c);
    return c;
}

}  // namespace qb::books
