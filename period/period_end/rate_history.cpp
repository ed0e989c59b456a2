/*
 * Reads the stored rate adjustments into memory and serves them as numbered grid lines. load makes
 * a single pass that fills the rows, the per-period sums and the grand totals, so it has to run
 * before the line methods return anything useful. Subtotal lines are not stored: rowOfLine works
 * them out from the row count of each period, and lineCells and voucherOf both go through it. This
 * holds only while the rows stay in period order, which the query's sort provides.
 */
#include "period/period_end/rate_history.h"

#include "common/number_helpers.h"
#include "db/account_codes.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QHash>

namespace qb::period {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

QString RateHistoryLayoutId(bool allCurrencies) {
    return allCurrencies ? QStringLiteral("RateHisAllCy") : QStringLiteral("RateHisForCy");
}

Result<void> RateHistoryReport::load(Db& db, const RateHistoryFilter& f, bool keepDecimals) {
    QString where = QStringLiteral("FPeriod BETWEEN ? AND ?");
    // The bounds may come in either order: 12 to 3 reads periods 3 to 12.
    Params params = {std::min(f.fromPeriod, f.toPeriod), std::max(f.fromPeriod, f.toPeriod)};
    // Each optional condition adds its text and its parameter together, because the placeholders
    // are bound by position.
    if (!f.currency.isEmpty()) {
        where += QStringLiteral(" AND FCyID = ?");
        params.push_back(f.currency);
    }
    const QString start = f.startAccount.trimmed(), end = f.endAccount.trimmed();
    if (!start.isEmpty()) {
        if (!end.isEmpty()) {
            where += QStringLiteral(" AND FAcctID >= ?");
            params.push_back(start);
        } else {
            // The start account with its sub-accounts.
            where += QStringLiteral(" AND substr(FAcctID, 1, ?) = ?");
            params.push_back(int(start.size()));
            params.push_back(start);
        }
    }
    if (!end.isEmpty()) {
        where += QStringLiteral(" AND FAcctID <= ?");
        params.push_back(end);
    }
    // The rate the adjustment used is its voucher entry's: the row's own
    // rates are those the currency had before, which deleting the voucher
    // gives back.
    auto q = db.prepare(QStringLiteral("SELECT FPeriod, FGroup, FNum, FAcctID, FClsID, FObjID, FCyID, FBalFor, FBalBase, "
                                       "FBalAdj, FBegRate, FEndRate, (SELECT v.FExchRate FROM GLVch v WHERE "
                                       "v.FPeriod = h.FPeriod AND v.FGroup = h.FGroup AND v.FNum = h.FNum AND "
                                       "v.FAcctID = h.FAcctID AND v.FCyID = h.FCyID LIMIT 1) "
                                       "FROM GLRateAdjHist h WHERE ") +
                        where + QStringLiteral(" ORDER BY FPeriod, FGroup, FNum, FAcctID, FClsID, FObjID, FCyID"));
    if (!q)
        return q.error();
    q->bindAll(params);
    std::vector<RateHistoryRow> rows;
    std::vector<PeriodSum> periods;
    Money totalBefore, totalAfter;
    auto r = q->forEach([&] {
        RateHistoryRow row;
        // This covers columns 0 to 9; the three rates after them are read by hand because they may
        // be null.
        ReadColumns(*q, 0, row.period, row.group, row.number, row.account, row.cls, row.item, row.currency,
                    row.foreign, row.before, row.after);
        row.begRate = q->isNull(10) ? 0.0 : q->getDouble(10);
        // Column 12 is the voucher entry's rate and is null when no such entry is found; the row's
        // own FEndRate then stands in, or 0 if that is null too.
        row.endRate = q->isNull(12) ? (q->isNull(11) ? 0.0 : q->getDouble(11)) : q->getDouble(12);
        // Rounding touches only the sums, while the row keeps its stored amounts. Without
        // decimals, two rows of 10.40 give a subtotal of 20, not 20.80.
        const Money before = keepDecimals ? row.before : common::RoundToWhole(row.before);
        const Money after = keepDecimals ? row.after : common::RoundToWhole(row.after);
        // A change of period opens a new sum, so the query must sort by FPeriod first or one
        // period would get several subtotals.
        if (periods.empty() || periods.back().period != row.period)
            periods.push_back({row.period, 0, {}, {}});
        periods.back().count++;
        periods.back().before += before;
        periods.back().after += after;
        totalBefore += before;
        totalAfter += after;
        rows.push_back(std::move(row));
    });
    if (!r)
        return r.error();  // the rows of the previous load stay
    m_rows = std::move(rows);
    m_periods = std::move(periods);
    m_totalBefore = totalBefore;
    m_totalAfter = totalAfter;
    // The cached names are indexed by row and would belong to the wrong rows after a reload.
    m_names = QStringList();
    return {};
}

int RateHistoryReport::lineCount() const {
    // Five rows in two periods make 5 + 2 + 1 = 8 lines.
    return m_rows.empty() ? 0 : int(m_rows.size() + m_periods.size()) + 1;
}

int RateHistoryReport::rowOfLine(int n, int* periodIndex) const {
    int line = 0, row = 0;
    for (std::size_t p = 0; p < m_periods.size(); ++p) {
        const int c = m_periods[p].count;
        if (n < line + c)
            return row + (n - line);
        if (n == line + c) {
            *periodIndex = int(p);
            return -1;
        }
        line += c + 1;
        row += c;
    }
    *periodIndex = -1;
    return -1;
}

QStringList RateHistoryReport::lineCells(Db& db, int n, bool* total, bool* subtotal) const {
    if (total)
        *total = false;
    if (subtotal)
        *subtotal = false;
    QStringList cells;
    for (int c = 0; c < 13; ++c)
        cells << QString();
    // Tested before rowOfLine, which knows only rows and subtotals and would report the total line
    // as out of range.
    if (n == lineCount() - 1) {
        if (total)
            *total = true;
        cells[5] = u("　　合  计");
        cells[9] = m_totalBefore.toString(4);
        cells[11] = m_totalAfter.toString(4);
        cells[12] = (m_totalAfter - m_totalBefore).toString(4);
        return cells;
    }
    int p = -1;
    const int r = rowOfLine(n, &p);
    if (r < 0) {
        if (p < 0)
            return cells;
        if (subtotal)
            *subtotal = true;
        const PeriodSum& s = m_periods[std::size_t(p)];
        cells[5] = u("    小  计");
        cells[9] = s.before.toString(4);
        cells[11] = s.after.toString(4);
        cells[12] = (s.after - s.before).toString(4);
        return cells;
    }
    const RateHistoryRow& row = m_rows[std::size_t(r)];
    if (m_names.isEmpty()) {
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            m_names << QString();
    }
    // The appended character marks the name as looked up, so an empty name is not queried again on
    // every call; it is cut off before display.
    if (m_names[r].isEmpty())
        m_names[r] = db::AccountFullName(db, row.account, row.cls, row.item, false, false) + QChar(1);
    QString name = m_names[r];
    name.chop(1);
    auto currencyName = db.scalar("SELECT FCyName FROM GLCy WHERE FCyID = ?", {row.currency});
    cells[0] = QString::number(row.period);
    cells[1] = row.group;
    cells[2] = QString::number(row.number);
    cells[3] = row.group.trimmed().isEmpty() ? QString::number(row.number)
                                             : row.group + u("-") + QString::number(row.number);
    // An item of "*" or an empty one counts as no item, leaving the bare account; otherwise 1131
    // with item C01 shows as 1131-C01.
    cells[4] = row.item == u("*") || row.item.isEmpty() ? row.account : row.account + u("-") + row.item;
    cells[5] = name;
    cells[6] = currencyName ? currencyName->toText() : QString();
    cells[7] = row.foreign.toString(4);
    cells[8] = QString::number(row.begRate, 'g', 15);
    cells[9] = row.before.toString(4);
    cells[10] = QString::number(row.endRate, 'g', 15);
    cells[11] = row.after.toString(4);
    cells[12] = (row.after - row.before).toString(4);
    return cells;
}

// The three outputs are written only when the result is true.
bool RateHistoryReport::voucherOf(int n, int* period, QString* group, int* number) const {
    if (n == lineCount() - 1)
        return false;
    int p = -1;
    const int r = rowOfLine(n, &p);
    if (r < 0)
        return false;
    const RateHistoryRow& row = m_rows[std::size_t(r)];
    *period = row.period;
    *group = row.group;
    *number = row.number;
    return true;
}

}  // namespace qb::period
