/*
 * Reads, checks and saves the notes and coins of each currency, and works out how many of them a
 * period's pay needs. ReadPlotCurrencies delivers the setup, QualifyingPlotCurrencies narrows it
 * to what a table can show, and CheckPlotSetup and SavePlotSetup serve its editing. BuildPlotTable
 * converts each employee's value with ConvertForPlot, splits it with SplitIntoNotes and adds the
 * counts to the department and the total. The split relies on the notes being in descending order
 * of value, which the reading query and SortDenominations provide.
 */
#include "payroll/plot/pay_plot.h"

#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

void SortDenominations(std::vector<NoteDenomination>& notes) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const NoteDenomination& a, const NoteDenomination& b) { return a.value > b.value; });
}

Result<std::vector<PlotCurrency>> ReadPlotCurrencies(Db& db) {
    auto base = db.scalar(QStringLiteral("SELECT coalesce(FBaseCy, '') FROM GLPref LIMIT 1"));
    if (!base)
        return base.error();
    // A table without the FPayItem column can still be read: its currencies get pay item 0. The
    // arg call fills both %1 places, the selected column and the join.
    const bool hasPayItem = db.columnExists(QStringLiteral("GLCy"), QStringLiteral("FPayItem"));
    auto q = db.prepare(QStringLiteral("SELECT c.FCyID, coalesce(c.FCyName, ''), %1, i.FItemID IS NOT NULL, "
                                       "coalesce(i.FItemName, '') FROM GLCy c LEFT JOIN PAItem i ON i.FItemID = %1 "
                                       "WHERE c.FCyID <> '*' ORDER BY c.rowid")
                            .arg(hasPayItem ? QStringLiteral("coalesce(c.FPayItem, 0)") : QStringLiteral("0")));
    if (!q)
        return q.error();
    std::vector<PlotCurrency> list;
    if (auto r = q->forEach([&] {
            PlotCurrency c;
            ReadColumns(*q, 0, c.code, c.name, c.payItem, c.payItemExists, c.payItemName);
            list.push_back(c);
        });
        !r)
        return r.error();
    // Moves the base currency to the front and leaves the rest in table order: USD, RMB, HKD with
    // base rmb become RMB, USD, HKD.
    std::stable_partition(list.begin(), list.end(), [&](const PlotCurrency& c) {
        return c.code.compare(base->toText(), Qt::CaseInsensitive) == 0;
    });
    auto notes = db.prepare(QStringLiteral("SELECT coalesce(FNoteName, ''), FNoteValue FROM GLCyPlot WHERE FCyID = ? "
                                           "ORDER BY FNoteValue DESC, rowid"));
    if (!notes)
        return notes.error();
    for (PlotCurrency& c : list) {
        // One statement serves the whole list, so it is reset before the next code is bound.
        notes->reset();
        notes->bindAll({c.code});
        if (auto r = notes->forEach([&] { c.notes.push_back({notes->getText(0), notes->getMoney(1)}); }); !r)
            return r.error();
    }
    return list;
}

std::vector<PlotCurrency> QualifyingPlotCurrencies(const std::vector<PlotCurrency>& all) {
    std::vector<PlotCurrency> out;
    for (const PlotCurrency& c : all)
        if (c.payItemExists && !c.notes.empty())
            out.push_back(c);
    return out;
}

// Reports the first fault found, going through the currencies in order. Within a currency zero
// values are looked for before duplicates, so 100, 0, 0 is reported as a zero in row 1 and not as
// a repeated value. For a duplicate the row is the earlier of the pair, and a repeated name is
// tested before a repeated value. Rows count from 0.
std::optional<PlotFault> CheckPlotSetup(const std::vector<PlotCurrency>& currencies) {
    for (int ci = 0; ci < int(currencies.size()); ++ci) {
        const auto& notes = currencies[std::size_t(ci)].notes;
        for (int r = 0; r < int(notes.size()); ++r)
            if (notes[std::size_t(r)].value.isZero())
                return PlotFault{ci, r, true, u("面值不能为零")};
        for (int a = 0; a < int(notes.size()); ++a)
            for (int b = a + 1; b < int(notes.size()); ++b) {
                if (notes[std::size_t(a)].name == notes[std::size_t(b)].name)
                    return PlotFault{ci, a, false, u("名称重复")};
                if (notes[std::size_t(a)].value == notes[std::size_t(b)].value)
                    return PlotFault{ci, a, true, u("面值重复")};
            }
    }
    return std::nullopt;
}

// Expects a setup that has passed CheckPlotSetup, as nothing is checked here. An error returns
// before the commit.
Result<void> SavePlotSetup(Db& db, const std::vector<PlotCurrency>& currencies) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Clears the notes of all currencies, also of any not in the list, so the caller must pass the
    // complete setup.
    if (auto r = db.exec(QStringLiteral("DELETE FROM GLCyPlot")); !r)
        return r.error();
    auto item = db.prepare(QStringLiteral("UPDATE GLCy SET FPayItem = ? WHERE FCyID = ?"));
    if (!item)
        return item.error();
    auto note = db.prepare(QStringLiteral("INSERT INTO GLCyPlot (FCyID, FNoteName, FNoteValue) VALUES (?, ?, ?)"));
    if (!note)
        return note.error();
    for (const PlotCurrency& c : currencies) {
        item->bindAll({c.payItem, c.code});
        auto done = item->exec();
        // Reset before the result is tested, so the statement is ready for the next currency's
        // values.
        item->reset();
        if (!done)
            return done.error();
        for (const NoteDenomination& n : c.notes) {
            note->bindAll({c.code, n.name, n.value});
            auto added = note->exec();
            note->reset();
            if (!added)
                return added.error();
        }
    }
    return tx.commit();
}

// With rate 8, a value of 100 becomes 12.5 for the operator "*" and 800 for any other, an empty
// one included. Blanks around the operator are ignored.
Money ConvertForPlot(Money value, const QString& oper, double rate) {
    if (rate == 0)
        rate = 1;
    const double factor = oper.trimmed() == QLatin1String("*") ? 1.0 / rate : rate;
    return value.scaled(factor, Rounding::HalfAwayFromZero, 4);
}

// Takes as many of each note as fit and passes the rest on to the next: 286.50 with notes of 100,
// 50, 10 and 1 gives 2, 1, 3, 6 and a remainder of 0.50. The notes must come largest first, or
// small ones would use up the amount.
std::vector<std::int64_t> SplitIntoNotes(Money amount, const std::vector<NoteDenomination>& notes, Money* remainder) {
    std::vector<std::int64_t> counts;
    Money rest = amount;
    for (const NoteDenomination& n : notes) {
        std::int64_t count = 0;
        // A note of value zero would divide by zero. It gets count 0 but keeps its place, so
        // counts and notes stay in step.
        if (!n.value.isZero()) {
            count = std::int64_t(std::floor(double(rest.raw()) / double(n.value.raw())));
            // A negative amount takes no notes and stays whole in the remainder: -30 against a
            // note of 100 gives floor -1, which becomes 0.
            if (count < 0)
                count = 0;
            rest = Money::fromRaw(rest.raw() - count * n.value.raw());
        }
        counts.push_back(count);
    }
    if (remainder)
        *remainder = rest;
    return counts;
}

Result<PlotTable> BuildPlotTable(Db& db, int period, const PlotCurrency& currency,
                                 const std::function<bool()>& askRemainder) {
    PlotTable table;
    const std::size_t n = currency.notes.size();
    QHash<QString, std::size_t> at;
    {
        auto q = db.prepare(QStringLiteral("SELECT FObjID, coalesce(FObjName, '') FROM GLObj WHERE "
                                           "coalesce(FDeleted, 0) = 0 AND FClsID = 2 AND FObjID <> '*' ORDER BY FObjID"));
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] {
                // Maps the upper-cased department code to its row, so that codes differing only in
                // case meet. Departments without pay data keep their zero row.
                at.insert(q->getText(0).toUpper(), table.rows.size());
                table.rows.push_back({q->getText(1), Money(), 0, std::vector<std::int64_t>(n, 0)});
            });
            !r)
            return r.error();
    }
    table.total = {QStringLiteral("合计"), Money(), 0, std::vector<std::int64_t>(n, 0)};
    // The currency's row by its code.
    QString oper;
    // With no row for the currency, the empty operator and rate 1 leave values unchanged.
    double rate = 1;
    {
        auto q = db.prepare(QStringLiteral("SELECT coalesce(FOper, ''), coalesce(FBegRate, 0) FROM GLCy WHERE FCyID = ?"));
        if (!q)
            return q.error();
        q->bind(1, currency.code);
        if (q->next().valueOr(false)) {
            oper = q->getText(0);
            rate = q->getDouble(1);
        }
    }
    auto q = db.prepare(QStringLiteral("SELECT e.FDeptObjID, p.FData FROM GLEmp e JOIN PAData p ON p.FEmpID = e.FObjID "
                                       "AND p.FClsID = e.FClsID WHERE p.FPeriod = ? AND p.FItemID = ? "
                                       "ORDER BY e.FDeptObjID, e.FObjID"));
    if (!q)
        return q.error();
    q->bindAll({period, currency.payItem});
    bool asked = false;
    while (true) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        const auto found = at.constFind(q->getText(0).toUpper());
        // An employee whose department is not listed is left out of the total as well, so the
        // total stays the sum of the rows.
        if (found == at.cend())
            continue;
        PlotRow& row = table.rows[*found];
        const Money value = ConvertForPlot(q->getMoney(1), oper, rate);
        row.amount += value;
        table.total.amount += value;
        Money rest;
        // Split per employee, not per department, because each one is paid separately: two
        // employees with 150 need two 100s and two 50s, while 300 in one sum would take three
        // 100s.
        const auto counts = SplitIntoNotes(value, currency.notes, &rest);
        for (std::size_t i = 0; i < n; ++i) {
            row.counts[i] += counts[i];
            table.total.counts[i] += counts[i];
        }
        // After a Yes the remainder stays in the amount but in no count, so the notes can add up
        // to less than the amount shown.
        if (!rest.isZero() && !asked) {
            asked = true;
            if (askRemainder && !askRemainder()) {
                // A No is not an error: the result is a valid table marked as cut, whose total
                // still holds partial sums. Callers must test cut before using it.
                table.rows.clear();
                table.cut = true;
                return table;
            }
        }
        // Each value read counts as one employee, also when it is zero.
        ++row.employees;
        ++table.total.employees;
    }
    return table;
}

}  // namespace qb::payroll
