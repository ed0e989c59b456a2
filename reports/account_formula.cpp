/*
 * Answers one account formula: a figure for a range of accounts, optionally narrowed by item class
 * and items, over one or more periods of a year. GetAccountFormulaValue obtains the lookups and
 * runs Request::answer, which calls normalise for the periods and then checkSpec for the accounts,
 * class and items. Both leave their results in Request's fields, and the later steps depend on
 * that order. Figures are then read by period, account and item and added up. Results and error
 * codes go back through the request record itself, whose year, periods and currency may also be
 * rewritten.
 */
#include "reports/account_formula.h"

#include "common/text_helpers.h"
#include "db/account_codes.h"
#include "reports/formula_figures.h"
#include "reports/report_lookups.h"
#include "reports/simulated_posting.h"

#include <stdexcept>

namespace qb::reports {

namespace {

using spreadsheet::AcctDataRequest;

// Whether the walk from AcctFrom still stands inside the range: not above
// AcctTo, or beneath it (no end when AcctTo is blank).
bool withinTo(const ChartAccount& a, const QString& toKey) {
    // With toKey 1002, 1001 passes as not above it, 100201 passes as beneath it although it sorts
    // after it, and 1003 ends the walk.
    return toKey.isEmpty() || a.key <= toKey || a.key.startsWith(toKey);
}

// The class an account uses for the balance-by-side types: the asked class
// when it keeps it, else its own, else none.
std::int32_t sideClass(const ChartAccount& a, std::int32_t asked) {
    // The first match decides: an account marked both customer and department uses class 1, unless
    // it keeps the asked class. A result of 0 makes answer read the account without items.
    if (a.keepsClass(asked))
        return asked;
    if (a.customer)
        return 1;
    if (a.department)
        return 2;
    if (a.employee)
        return 3;
    if (a.classId > 3)
        return a.classId;
    return 0;
}

// The option does not switch simulation on or off here; answer passes it to PrepareSimulation. A
// failed query is returned as an error, not as false.
Result<bool> simulationAllowed(Db& db) {
    auto v = db.scalar(QStringLiteral("SELECT YesNoVal FROM GLOptions WHERE OptionName = ? COLLATE NOCASE"),
                       {QStringLiteral("RPT_CanSimulatePost")});
    if (!v)
        return v.error();
    return v->toBool();
}

struct Request {
    Request(AcctDataRequest& request, int base, bool sim, ReportLookups& lookups)
        : r(request), basePeriod(base), simulate(sim), l(lookups) {}
    AcctDataRequest& r;
    int basePeriod;
    bool simulate;
    ReportLookups& l;

    int year = 0, from = 0, to = 0;
    QString acctFrom, acctTo, className, itemFrom, itemTo;
    std::int32_t cls = 0;

    void fail(int code) { r.ErrorCode = code; }
    void failRead(const Error& e) { r.ErrorCode = ReadErrorCode(e); }

    // Step 1: the year and the periods, normalised into the record.
    bool normalise() {
        const int y0 = l.currentYear(), p0 = basePeriod, n = l.periodsInYear();
        year = FormulaYear(r.Year, y0);
        // Values below 1 count back from the base period: with base 5, 0 is 5 and -1 is 4. For
        // PeriodTo, 32767 means the same period as the start.
        from = r.PeriodFrom < 1 ? p0 + r.PeriodFrom : r.PeriodFrom;
        to = r.PeriodTo == 32767 ? from : r.PeriodTo < 1 ? p0 + r.PeriodTo : r.PeriodTo;
        auto writeBack = [&] {
            r.Year = std::int16_t(year);
            r.PeriodFrom = std::int16_t(from);
            r.PeriodTo = std::int16_t(to);
        };
        // This check comes before MoveIntoYear, so a period past the year's last is refused rather
        // than carried into another year.
        if (n <= 0 || from > n || to > n) {
            writeBack();
            fail(AcctDataError::BadPeriod);
            return false;
        }
        int yearFrom = year, yearTo = year;
        MoveIntoYear(yearFrom, from, n);
        MoveIntoYear(yearTo, to, n);
        // A range has to lie in one year, since the figure reader is given a single year.
        if (yearFrom != yearTo) {
            writeBack();
            fail(AcctDataError::BadPeriod);
            return false;
        }
        year = yearFrom;
        if (to < from)
            std::swap(from, to);
        writeBack();
        return true;
    }

    // Steps 3 to 5: the accounts, the class and the items.
    bool checkSpec(bool* noItems) {
        *noItems = false;
        // 1001:1005|Dept|A:C gives the accounts 1001:1005, the class Dept and the items A:C.
        // Without a second bar there are no items, and without a first bar there is no class
        // either.
        const QString accountText = r.AcctSpec;
        const qsizetype bar = accountText.indexOf(u'|');
        const QString accountPart = bar < 0 ? accountText : accountText.left(bar);
        bool haveItems = false;
        QString itemPart;
        if (bar >= 0) {
            const QString rest = accountText.mid(bar + 1);
            const qsizetype bar2 = rest.indexOf(u'|');
            if (bar2 < 0) {
                className = rest;
            } else {
                className = common::TrimBlanks(rest.left(bar2));
                itemPart = rest.mid(bar2 + 1);
                haveItems = true;
            }
        }
        if (haveItems)
            common::SplitAtColon(itemPart, itemFrom, itemTo);
        common::SplitAtColon(accountPart, acctFrom, acctTo);

        if (!l.resolveAccountCode(acctFrom) || !l.resolveAccountCode(acctTo)) {
            fail(AcctDataError::BadAccount);
            return false;
        }
        if (!IsBlankText(acctFrom) && !IsBlankText(acctTo)) {
            // Both ends must hang under the same parent account, compared without regard to case;
            // ends in the wrong order are then swapped.
            if (db::ParentAccountCode(acctFrom).compare(db::ParentAccountCode(acctTo), Qt::CaseInsensitive) != 0) {
                fail(AcctDataError::BadAccount);
                return false;
            }
            if (acctFrom.toUpper() > acctTo.toUpper())
                std::swap(acctFrom, acctTo);
        }
        const auto& accounts = l.accounts();
        const int start = IsBlankText(acctFrom) ? 0 : l.lowerBound(acctFrom);
        const QString toKey = IsBlankText(acctTo) ? QString() : acctTo.toUpper();
        // Runs before the class name is looked up, so a range with no item-keeping detail account
        // reports NoItems even when the name is also unknown.
        if (!IsBlankText(className)) {
            bool keeps = false;
            for (size_t i = size_t(start); i < accounts.size() && withinTo(accounts[i], toKey) && !keeps; ++i)
                keeps = accounts[i].detail && accounts[i].keepsItems();
            if (!keeps) {
                fail(AcctDataError::NoItems);
                return false;
            }
        }
        if (!l.findItemClassByName(className, cls)) {
            fail(AcctDataError::BadClass);
            return false;
        }
        if (cls != 0 && !toKey.isEmpty()) {
            // Only up to AcctTo itself: its sub-accounts that sort after it
            // are not met.
            bool metDetail = false, kept = false;
            for (size_t i = size_t(start); i < accounts.size() && accounts[i].key <= toKey && !kept; ++i) {
                if (!accounts[i].detail)
                    continue;
                metDetail = true;
                kept = accounts[i].keepsClass(cls);
            }
            // A range without detail accounts passes; the error needs at least one seen and none
            // keeping the class.
            if (metDetail && !kept) {
                fail(AcctDataError::ClassNotKept);
                return false;
            }
        }
        for (QString* end : {&itemFrom, &itemTo}) {
            if (IsBlankText(*end))
                continue;
            if (cls == 0) {
                fail(AcctDataError::BadItem);
                return false;
            }
            auto found = l.resolveItemCode(cls, *end);
            if (!found) {
                failRead(found.error());
                return false;
            }
            if (!*found) {
                fail(AcctDataError::BadItem);
                return false;
            }
        }
        if (!IsBlankText(itemFrom) && !IsBlankText(itemTo) && itemFrom.toUpper() > itemTo.toUpper())
            std::swap(itemFrom, itemTo);
        if (IsBlankText(r.CurrencyCode))
            r.CurrencyCode = QStringLiteral("*");
        // A class without items is no error; answer turns it into 0. It is tested last so that
        // faults in the request are reported first.
        if (cls != 0) {
            auto items = l.items(cls);
            if (!items) {
                failRead(items.error());
                return false;
            }
            *noItems = (*items)->codes.empty();
        }
        return true;
    }

    void answer() {
        if (auto ok = l.refresh(); !ok) {
            failRead(ok.error());
            return;
        }
        if (!normalise())
            return;
        const ValueTypeInfo type = InfoOfValueType(r.ValueType);
        if (type.periods == TypePeriods::Single && from != to) {
            fail(AcctDataError::RangeOfSingle);
            return;
        }
        bool noItems = false;
        if (!checkSpec(&noItems))
            return;
        if (noItems)  {
            r.Value = 0;
            return;
        }
        // Comes after checkSpec, so a bad account or class is reported even for a type that has no
        // source.
        if (type.source == FigureSource::None) {
            r.Value = 0;
            return;
        }
        // Step 2's loop.
        int first = from, last = to;
        // For periods 2 to 5, a From type reads only 2, a To type only 5, and other types add up
        // all four.
        if (type.periods == TypePeriods::From)
            last = from;
        else if (type.periods == TypePeriods::To)
            first = to;

        const bool current = year == l.currentYear();
        // Simulated figures come in only when the periods to be read include the current period of
        // the current year.
        const bool simulated = simulate && current && first <= l.currentPeriod() && last >= l.currentPeriod();
        if (simulated) {
            auto whole = simulationAllowed(l.db());
            if (!whole) {
                failRead(whole.error());
                return;
            }
            if (auto s = PrepareSimulation(l, *whole, acctFrom, acctTo); !s) {
                failRead(s.error());
                return;
            }
        }
        const QString cy = r.CurrencyCode;
        const bool foreign = cy != QLatin1String("*") && cy.compare(l.baseCurrency(), Qt::CaseInsensitive) != 0;
        FigureReader reader(l, year, simulated, cy, type.baseTwin && foreign);

        // Step 8: the accounts counted and the class each uses.
        const auto& accounts = l.accounts();
        const int start = IsBlankText(acctFrom) ? 0 : l.lowerBound(acctFrom);
        const QString toKey = IsBlankText(acctTo) ? QString() : acctTo.toUpper();
        // The first account at or after the start decides the sign for the whole range, even if it
        // is not counted below.
        const bool credit = size_t(start) < accounts.size() && accounts[size_t(start)].credit;
        const bool itemWalk = cls != 0 || type.source == FigureSource::Quantities;
        QString parentOfRange;
        if (!IsBlankText(acctFrom))
            parentOfRange = db::ParentAccountCode(acctFrom).toUpper();
        else if (!IsBlankText(acctTo))
            parentOfRange = db::ParentAccountCode(acctTo).toUpper();
        struct Counted {
            const ChartAccount* account;
            std::int32_t cls;
        };
        std::vector<Counted> counted;
        for (size_t i = size_t(start); i < accounts.size() && withinTo(accounts[i], toKey); ++i) {
            const ChartAccount& a = accounts[i];
            // Detail accounts are counted for items, quantities or the current year. Otherwise the
            // accounts directly under the range's parent are counted, so none is added together
            // with its own sub-account.
            const bool counts = itemWalk || current ? a.detail : a.parent == parentOfRange;
            if (!counts)
                continue;
            counted.push_back({&a, type.debitCredit && cls != 0 ? sideClass(a, cls) : cls});
        }
        if (counted.empty()) {
            r.Value = 0;
            return;
        }
        reader.setAccountBounds(counted.front().account->key, counted.back().account->key);

        const QString fromItem = itemFrom.toUpper(), toItem = itemTo.toUpper();
        Money total;
        for (int p = first; p <= last; ++p) {
            Money subtotal;
            for (const Counted& c : counted) {
                if (c.cls == 0) {
                    auto f = reader.figure(type, c.account->code, 0, QStringLiteral("*"), p);
                    if (!f) {
                        failRead(f.error());
                        return;
                    }
                    // No figure for this account and period adds nothing; it is not an error.
                    if (*f)
                        subtotal += **f;
                    continue;
                }
                auto items = l.items(c.cls);
                if (!items) {
                    failRead(items.error());
                    return;
                }
                const ClassItems& list = **items;
                for (size_t k = 0; k < list.keys.size(); ++k) {
                    // Both bounds are inclusive, and an empty one is open. keys and codes run in
                    // parallel: the key is compared, the code is read.
                    if ((!fromItem.isEmpty() && list.keys[k] < fromItem) || (!toItem.isEmpty() && list.keys[k] > toItem))
                        continue;
                    auto f = reader.figure(type, c.account->code, c.cls, list.codes[k], p);
                    if (!f) {
                        failRead(f.error());
                        return;
                    }
                    if (*f)
                        subtotal += **f;
                }
            }
            // Flips the sign of a credit range for types that ask for it: a subtotal of -300
            // becomes 300.
            if (type.signByDirection && credit)
                subtotal = -subtotal;
            total += subtotal;
        }
        r.Value = total.toDouble();
    }
};

}  // namespace

void GetAccountFormulaValue(Db& db, AcctDataRequest& request, int basePeriod, bool simulate) {
    LookupsUse lookups(db);
    Request req(request, basePeriod, simulate, *lookups);
    // An overflow_error thrown below becomes an error code and does not reach the caller. Value is
    // then left unwritten, because the sum is stored only after all adding is done.
    try {
        req.answer();
    } catch (const std::overflow_error&) {
        request.ErrorCode = AcctDataError::Overflow;
    }
}

}  // namespace qb::reports
