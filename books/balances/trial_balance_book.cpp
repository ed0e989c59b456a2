/*
 * Reads one period's balance rows from GLBal into memory, adds up the first-level accounts, and
 * then serves the grid, the print heading and the export from that copy. query() works on local
 * variables and stores them only after all its reads have succeeded, so a failed run leaves the
 * former rows, totals and captions in step with one another. bodyCells() turns a stored row into
 * eight texts and exportFields() takes those same texts, so an amount masked on screen is masked
 * in the export too. The account rights looked up while totalling are kept for the rows.
 */
#include "books/balances/trial_balance_book.h"

#include "common/app_session.h"
#include "common/date_helpers.h"
#include "common/period_calendar.h"
#include "db/account_codes.h"
#include "platform/sql/db.h"

namespace qb::books {

QString TrialBalanceColumnCaption(int col) {
    static const char* const captions[] = {"科目代码",     "科目",         "期初借方余额", "期初贷方余额",
                                           "本期借方发生额", "本期贷方发生额", "期末借方余额", "期末贷方余额"};
    // Columns count from 1, so the range check comes before the array is read: column 0 or 9 gives
    // an empty string.
    return col >= 1 && col <= 8 ? QString::fromUtf8(captions[col - 1]) : QString();
}

bool TrialBalanceBook::query(Db& db, const common::PeriodCalendar& calendar, const TrialBalanceSettings& s) {
    const BookPrefs prefs = ReadBookPrefs(db);
    const int period = s.period < 1 ? prefs.currPeriod : s.period;
    const int level = qMax(1, s.acctLevel);
    QString sql = QStringLiteral("SELECT %1 FROM GLBal JOIN GLAcct ON GLBal.FAcctID = GLAcct.FAcctID "
                                 "WHERE COALESCE(GLAcct.FGroup, 0) <> 600 AND GLBal.FPeriod = ? ")
                      .arg(BalanceColumns(QStringLiteral("GLBal")));
    // The values must be pushed in the order their question marks join the SQL: period, then code
    // length, then currency.
    Params params;
    // The rows may be stored under another period than the one asked for. The query binds
    // rowsPeriod, and StandAtClosing then restates each row for the asked period.
    const int rowsPeriod = BalanceRowsPeriod(prefs, period);
    params.push_back(rowsPeriod);
    // The asked level is capped at the number of code levels in use, itself taken as at least 1:
    // level 5 in a set of 3 levels gives the length of level 3. A length of 0 adds no bound.
    if (const int length = LevelCodeLength(qMin(level, qMax(1, common::CurrentSession.codeLevels))); length > 0) {
        sql += QStringLiteral("AND length(GLBal.FAcctID) <= ? ");
        params.push_back(length);
    }
    if (s.composite) {
        sql += QStringLiteral("AND GLBal.FCyID = '*' ");
    } else {
        // A null FBase counts as not set, so such rows stay in.
        sql += QStringLiteral("AND GLBal.FCyID = ? AND NOT COALESCE(GLBal.FBase, 0) ");
        params.push_back(s.cyCode);
    }
    if (s.includeItems)
        sql += QStringLiteral("ORDER BY GLBal.FAcctID, GLBal.FClsID, GLBal.FObjID");
    else
        sql += QStringLiteral("AND COALESCE(GLBal.FClsID, 0) = 0 ORDER BY GLBal.FAcctID");
    auto q = db.prepare(sql);
    if (!q)
        return false;
    q->bindAll(params);
    std::vector<BalanceRow> rows;
    if (auto r = q->forEach([&] {
            rows.push_back(ReadBalanceRow(*q));
            if (rowsPeriod != period)
                StandAtClosing(rows.back(), period);
        });
        !r)
        return false;
    BookLookups lookups;
    if (auto r = lookups.load(db); !r)
        return false;

    // First-level account rows only, so items and deeper levels never count twice.
    std::array<Money, 6> totals{};
    const int firstLength = LevelCodeLength(1);
    AccountRightCache rights;
    bool masked = false;
    for (const BalanceRow& r : rows) {
        if (r.cls != 0 || r.acct.size() != firstLength)
            continue;
        // A total that holds an account the user may not see would tell it.
        masked = masked || !rights.allowed(r.acct);
        if (const BookAccount* a = lookups.account(r.acct)) {
            const BalanceSides open = SplitBalance(r.beg, prefs.autoBalDC, a->debitSide);
            const BalanceSides close = SplitBalance(r.end, prefs.autoBalDC, a->debitSide);
            // Debit and credit sides are summed apart, not netted, and a side that SplitBalance
            // leaves out adds zero.
            totals[0] += open.debit.value_or(Money());
            totals[1] += open.credit.value_or(Money());
            totals[4] += close.debit.value_or(Money());
            totals[5] += close.credit.value_or(Money());
        }
        totals[2] += r.debit;
        totals[3] += r.credit;
    }

    m_settings = s;
    // The settings keep the resolved values: a request for period 0 is stored as the current
    // period, which exportFields() later writes out.
    m_settings.period = period;
    m_settings.acctLevel = level;
    m_prefs = prefs;
    m_lookups = std::move(lookups);
    m_rows = std::move(rows);
    m_totals = totals;
    m_rights = rights;
    m_totalsMasked = masked;
    m_periodCaption = common::PeriodRangeCaption(calendar, prefs.currYear, period, period, true);
    m_periodLabel = QStringLiteral("会计期间：") + m_periodCaption;
    m_cyLabel = s.composite ? QStringLiteral("币别：综合本位币") : QStringLiteral("币别：") + s.cyName;
    m_titleSuffix = common::UnclosedSuffix(calendar, period);
    return true;
}

QString TrialBalanceBook::printLine3() const {
    QString line = QStringLiteral("单位名称：") + m_prefs.company + QStringLiteral("|会计期间：") + m_periodCaption;
    if (!m_settings.composite)
        line += QStringLiteral("|币别：") + m_settings.cyName;
    return line;
}

QString TrialBalanceBook::headerText(int row) {
    if (row == 1)
        return QStringLiteral("科目代码$|科目名称$|期初余额+||本期发生额+||期末余额+||");
    return QStringLiteral("||借方|贷方|借方|贷方|借方|贷方|");
}

QStringList TrialBalanceBook::bodyCells(int bodyRow) const {
    QStringList cells;
    if (bodyRow < 1 || bodyRow > bodyRows())
        return cells;
    // The total row is the one after the last stored row: with 3 records, body row 4 is the total.
    if (bodyRow == bodyRows()) {
        cells << QString() << QStringLiteral("    合  计");
        for (const Money& m : m_totals)
            cells << (m_totalsMasked ? kNoRightAmount : AmountText(m));
        return cells;
    }
    const BalanceRow& r = m_rows[std::size_t(bodyRow - 1)];
    const BookAccount* a = m_lookups.account(r.acct);
    const int level = db::AccountLevelOfCode(r.acct);
    if (r.cls == 0) {
        // The name is indented four spaces per level below the first, so a third-level account
        // gets 8; an item row stands one step deeper than its account.
        cells << r.acct << QString(qMax(0, 4 * (level - 1)), QLatin1Char(' ')) + (a ? a->name : QString());
    } else {
        const QString name = m_lookups.hasItem(r.cls, r.obj) ? m_lookups.itemName(r.cls, r.obj)
                                                              : (a ? a->name : QString());
        cells << r.acct + QLatin1Char('-') + r.obj << QString(qMax(0, 4 * level), QLatin1Char(' ')) + name;
    }
    if (!m_rights.allowed(r.acct)) {
        // Neither the amounts nor the sides of an account the user may not see.
        for (int c = 3; c <= kCols; ++c)
            cells << kNoRightAmount;
        return cells;
    }
    const bool debitSide = a ? a->debitSide : true;
    // Adds two cells in every case, one of them possibly empty, so the columns that follow keep
    // their places.
    auto sides = [&](Money m) {
        const BalanceSides s = SplitBalance(m, m_prefs.autoBalDC, debitSide);
        cells << (s.debit ? AmountText(*s.debit) : QString()) << (s.credit ? AmountText(*s.credit) : QString());
    };
    sides(r.beg);
    cells << AmountText(r.debit) << AmountText(r.credit);
    sides(r.end);
    return cells;
}

QStringList TrialBalanceBook::exportFields(int bodyRow) const {
    // mid(3) cuts the three characters "币别：" off the label and leaves the currency's name.
    QStringList fields{QString::number(m_settings.period), m_cyLabel.mid(3)};
    const QStringList cells = bodyCells(bodyRow);
    for (int c = 1; c <= kCols; ++c) {
        const QString t = cells.value(c - 1);
        // Columns 1 and 2 are texts and may stay empty, as the code cell of the total row does.
        fields << (c >= 3 && t.isEmpty() ? QStringLiteral("0") : t);
    }
    return fields;
}

}  // namespace qb::books
