// RPTDATE: account figures between two dates, from the period balances and
// the posted entries of the current year.
#include "common/text_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "reports/formula_figures.h"
#include "reports/report_functions.h"
#include "reports/report_lookups.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>

namespace qb::reports {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// "yyyy-m-d" (the form the formula wizard writes, whatever the locale), the
// same with "/", or "yyyy年m月d日", as a user types a date into a formula;
// an invalid date for anything else or a day the calendar lacks.
QDate parseDate(const QString& text) {
    // The \2 demands the same separator twice: "2024-3-5" and "2024/3/5" match, "2024-3/5" does
    // not.
    static const QRegularExpression numeric(
        QStringLiteral("^\\s*(\\d{1,5})([-/])(\\d{1,2})\\2(\\d{1,2})\\s*$"));
    static const QRegularExpression written(
        QStringLiteral("^\\s*(\\d{1,5})\\x{5E74}(\\d{1,2})\\x{6708}(\\d{1,2})\\x{65E5}\\s*$"));
    int y = 0, mo = 0, d = 0;
    if (const auto m = numeric.match(text); m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(3).toInt();
        d = m.captured(4).toInt();
    } else if (const auto w = written.match(text); w.hasMatch()) {
        y = w.captured(1).toInt();
        mo = w.captured(2).toInt();
        d = w.captured(3).toInt();
    } else {
        return {};
    }
    // The patterns let five digits and a zero year through, so 0 and 12345 are turned away here.
    if (y < 1 || y >= 10000)
        return {};
    return QDate(y, mo, d);  // invalid for a month above 12 or a day past the month's last
}

// The movements of posted entries by side: the currency's own amounts,
// base amounts and quantities.
struct Movement {
    // Raw Money values, summed as integers so that no rounding enters before the figure is built.
    std::int64_t fcyDebit = 0, fcyCredit = 0, debit = 0, credit = 0;
    double qtyDebit = 0, qtyCredit = 0;
    Movement& operator+=(const Movement& o) {
        fcyDebit += o.fcyDebit;
        fcyCredit += o.fcyCredit;
        debit += o.debit;
        credit += o.credit;
        qtyDebit += o.qtyDebit;
        qtyCredit += o.qtyCredit;
        return *this;
    }
};

// The sums of a row source with the columns FDebit, FCredit, FFcyAmt and
// FQty: an entry with a debit counts on the debit side, one with only a
// credit on the credit side.
constexpr char kMovementColumns[] =
    "SUM(CASE WHEN IFNULL(FDebit, 0) <> 0 THEN IFNULL(FFcyAmt, 0) ELSE 0 END), "
    "SUM(CASE WHEN IFNULL(FDebit, 0) = 0 AND IFNULL(FCredit, 0) <> 0 THEN IFNULL(FFcyAmt, 0) ELSE 0 END), "
    "SUM(IFNULL(FDebit, 0)), SUM(IFNULL(FCredit, 0)), "
    "SUM(CASE WHEN IFNULL(FDebit, 0) <> 0 THEN IFNULL(FQty, 0) ELSE 0 END), "
    "SUM(CASE WHEN IFNULL(FDebit, 0) = 0 AND IFNULL(FCredit, 0) <> 0 THEN IFNULL(FQty, 0) ELSE 0 END)";

// Gives the entry columns the names that kMovementColumns sums, so that every source of
// movements() can stand in the same outer query.
const QString kEntryColumns = QStringLiteral("v.FDebit AS FDebit, v.FCredit AS FCredit, v.FFcyAmt AS FFcyAmt, "
                                             "v.FQty AS FQty");

// Conditions on the posted entries (alias v) beside account and item: the
// periods and dates of a figure, and the currency.
struct EntrySpan {
    // Starts with " AND", as it is appended to a finished condition; params must follow the order
    // of its question marks.
    QString sql;
    Params params;
};

// An account to be read and the class whose items are its rows; class 0 means the one row "*". The
// pointer leads into the list held by the lookups, which must outlive it.
struct Counted {
    const ChartAccount* account;
    std::int32_t cls;
};

// One evaluation of the formula. run() parses the text, checks accounts and items, and then adds
// up the figure. The members filled by parse() and checkAccounts() are read by all later steps, so
// that order must stay. The result goes straight into the caller's number or text.
struct DateRequest {
    DateRequest(Db& d, ReportLookups& lookups, int period, double& n, QString& t)
        : db(d), l(lookups), reportPeriod(period), number(n), text(t) {}
    Db& db;
    ReportLookups& l;
    int reportPeriod;
    double& number;
    QString& text;

    QString acctFrom, acctTo, className, itemFrom, itemTo, dateFrom, dateTo, cy;
    std::int32_t cls = 0;
    int type = 9;

    // Returns false so that a check can end with "return refuse(...)". A refusal is an answer
    // shown as text, not an error.
    bool refuse(const char* t) {
        text = u(t);
        return false;
    }

    // Whether the entries of other modules give their items on the entry
    // itself, as typed entries do (the posting run's rule).
    std::optional<bool> inputItems;
    // Read at the first multi-class account that needs it and kept for the rest of the request.
    bool entriesOwnItems() {
        if (!inputItems)
            inputItems = db::GetOption(QStringLiteral("GL_UseInputMobjForJZVch"))
                             .toText()
                             .trimmed()
                             .compare(QStringLiteral("YES"), Qt::CaseInsensitive) == 0;
        return *inputItems;
    }

    // The movements of one account's posted entries within the span, per
    // item of class `c` (class 0: one total under "*").  The items are those
    // the posting run books the entries to: on an account of one class the
    // entry's class and item; on a multi-class account a typed entry's
    // customer, department or employee (and its class and item), and an
    // entry of another module its item breakdown.
    Result<QHash<QString, Movement>> movements(const ChartAccount& a, std::int32_t c, const EntrySpan& span) {
        // Every source repeats this condition, including its account and span placeholders, so
        // each one needs ownParams() called again before its own extra values are bound.
        const QString own = QStringLiteral("v.FAcctID = ? AND IFNULL(v.FPosted, 0) <> 0 AND IFNULL(v.FDeleted, 0) = 0") +
                            span.sql;
        Params params;
        const auto ownParams = [&] {
            params.push_back(a.code);
            params.insert(params.end(), span.params.begin(), span.params.end());
        };
        QString source;
        if (c == 0) {
            source = QStringLiteral("SELECT '*' AS item, %1 FROM GLVch v WHERE ").arg(kEntryColumns) + own;
            ownParams();
        } else if (!a.multiClass) {
            source = QStringLiteral("SELECT v.FObjID AS item, %1 FROM GLVch v WHERE ").arg(kEntryColumns) + own +
                     QStringLiteral(" AND v.FClsID = ?");
            ownParams();
            params.emplace_back(std::int64_t(c));
        } else {
            // The placeholder takes the option: when it is true every entry counts as typed, and
            // the breakdown source below, which uses NOT of this condition, yields nothing. An
            // entry is thus read either from itself or from its breakdown.
            const QString typed = QStringLiteral("(TRIM(IFNULL(v.FModule, '')) = '' OR ?)");
            const bool ownItems = entriesOwnItems();
            QStringList parts;
            // Classes 1, 2 and 3 have columns of their own on the entry; other classes are found
            // only through FClsID and FObjID.
            if (c >= 1 && c <= 3) {
                const QString column = QString::fromLatin1(c == 1 ? "FCustID" : c == 2 ? "FDeptID" : "FEmplID");
                parts << QStringLiteral("SELECT v.%1 AS item, %2 FROM GLVch v WHERE ")
                                 .arg(column, kEntryColumns) +
                             own + QStringLiteral(" AND ") + typed +
                             QStringLiteral(" AND TRIM(IFNULL(v.%1, '')) <> ''").arg(column);
                ownParams();
                params.emplace_back(ownItems);
            }
            parts << QStringLiteral("SELECT v.FObjID AS item, %1 FROM GLVch v WHERE ").arg(kEntryColumns) + own +
                         QStringLiteral(" AND ") + typed + QStringLiteral(" AND v.FClsID = ?");
            ownParams();
            params.emplace_back(ownItems);
            params.emplace_back(std::int64_t(c));
            // A database whose breakdown table lacks the quantity column still works, with
            // quantities of 0 for these rows.
            const QString qty = db.columnExists(QStringLiteral("GLVchDetail"), QStringLiteral("FQty"))
                                    ? QStringLiteral("d.FQty")
                                    : QStringLiteral("0");
            // A breakdown row has one amount and no side, so the side comes from its entry: a
            // debit entry of 100 split into 60 and 40 gives two debits, 60 and 40.
            parts << QStringLiteral("SELECT d.FObjID AS item, CASE WHEN IFNULL(v.FDebit, 0) <> 0 THEN d.FAmt ELSE 0 "
                                    "END AS FDebit, CASE WHEN IFNULL(v.FDebit, 0) <> 0 THEN 0 ELSE d.FAmt END AS "
                                    "FCredit, d.FFcyAmt AS FFcyAmt, %1 AS FQty FROM GLVchDetail d JOIN GLVch v ON "
                                    "v.FID = d.FID WHERE ")
                             .arg(qty) +
                         own + QStringLiteral(" AND NOT ") + typed + QStringLiteral(" AND d.FClsID = ?");
            ownParams();
            params.emplace_back(ownItems);
            params.emplace_back(std::int64_t(c));
            source = parts.join(QStringLiteral(" UNION ALL "));
        }
        // Grouping by the upper-case item merges spellings that differ in case. The callers look
        // items up with toUpper(), so the keys must stay in upper case.
        const QString sql = QStringLiteral("SELECT UPPER(item), %1 FROM (%2) GROUP BY UPPER(item)")
                                .arg(QString::fromLatin1(kMovementColumns), source);
        auto q = l.statement(sql);
        if (!q)
            return q.error();
        Query& st = **q;
        st.bindAll(params);
        QHash<QString, Movement> out;
        auto r = st.forEach([&] {
            if (st.isNull(0))
                return;
            out[st.getText(0)] += Movement{st.getMoney(1).raw(), st.getMoney(2).raw(), st.getMoney(3).raw(),
                                           st.getMoney(4).raw(), st.getDouble(5), st.getDouble(6)};
        });
        // Reset comes before the error test, so the statement is left reset whether or not the
        // reading failed.
        st.reset();
        if (!r)
            return r.error();
        return out;
    }

    // The currency condition of every figure.
    void addCurrency(EntrySpan& span) const {
        // "*" stands for all currencies and adds no condition.
        if (cy != QLatin1String("*")) {
            span.sql += QStringLiteral(" AND v.FCyID = ?");
            span.params.push_back(cy);
        }
    }

    // The parts are accounts, class, items, dates and data, separated by commas. Items and dates
    // are read only when there are at least four parts; a shorter text leaves the dates blank and
    // is refused for that.
    bool parse(const QString& params) {
        const QStringList parts = params.split(u',');
        QString accountPart = parts.value(0);
        if (parts.size() >= 2)
            className = parts.size() >= 3 ? common::TrimBlanks(parts[1]) : parts[1];
        QString dates, data;
        if (parts.size() >= 4) {
            common::SplitAtColon(parts[2], itemFrom, itemTo);
            dates = parts[3];
        }
        if (parts.size() >= 5)
            data = parts[4].trimmed();
        common::SplitAtColon(accountPart, acctFrom, acctTo);
        common::SplitAtColon(dates, dateFrom, dateTo);
        if (IsBlankText(dateFrom))
            return refuse(FunctionText::NoDate);
        // A single date means a range of one day.
        if (IsBlankText(dateTo))
            dateTo = dateFrom;

        // The data part: [$]currency[.type][@(year,period)].
        if (data.startsWith(u'$'))
            data = data.mid(1);
        QString periodPart;
        if (const qsizetype at = data.indexOf(u'@'); at >= 0) {
            periodPart = data.mid(at + 1).trimmed();
            data = data.left(at);
        }
        QString code;
        if (const qsizetype dot = data.indexOf(u'.'); dot >= 0) {
            cy = data.left(dot).trimmed();
            code = data.mid(dot + 1).trimmed();
        } else {
            // Without a dot the whole text serves both as the currency and as the code handed to
            // FunctionValueType.
            cy = data.trimmed();
            code = cy;
        }
        type = FunctionValueType(code);
        if (IsBlankText(cy))
            cy = QStringLiteral("*");
        int year = 0, period = reportPeriod;
        if (!periodPart.isEmpty()) {
            ReadPeriodPart(periodPart, year, period);
        }
        // The data part's period is only checked: the dates choose the rows.
        year = FormulaYear(year, l.currentYear());
        // A period below 1 counts back from the report's own: with report period 5, 0 becomes 5
        // and -1 becomes 4.
        if (period < 1)
            period += reportPeriod;
        if (period > l.periodsInYear())
            return refuse(FunctionText::BadPeriod);
        return true;
    }

    // The order of the tests decides which message the user sees: a missing first account, then
    // accounts that keep no items, then an unknown class, then a class these accounts do not keep.
    // A blank first account starts at the beginning of the chart, and a blank last one sets no
    // upper limit.
    bool checkAccounts() {
        const int start = IsBlankText(acctFrom) ? 0 : l.lowerBound(acctFrom);
        const QString toKey = IsBlankText(acctTo) ? QString() : acctTo.toUpper();
        if (!IsBlankText(className)) {
            if (!IsBlankText(acctFrom) && l.accountIndex(acctFrom) < 0)
                return refuse(FunctionText::NoAccount);
            if (!l.detailKeepsItemsUpTo(start, toKey))
                return refuse(FunctionText::NoItemsKept);
        }
        if (!l.findItemClassByName(className, cls))
            return refuse(FunctionText::BadClass);
        if (cls != 0) {
            if (!IsBlankText(acctFrom) && l.accountIndex(acctFrom) < 0)
                return refuse(FunctionText::NoAccount);
            if (!l.detailKeepsClassUpTo(start, toKey, cls))
                return refuse(FunctionText::ClassNotKept);
        }
        return true;
    }

    // An item limit makes sense only within a class, so any limit given with class 0 is refused.
    // The result is false for a refusal, whose text is then set, and an error only when a lookup
    // fails.
    Result<bool> checkItems() {
        for (const QString* end : {&itemFrom, &itemTo}) {
            if (IsBlankText(*end))
                continue;
            if (cls == 0)
                return refuse(FunctionText::BadItem);
            auto exists = l.itemExists(cls, *end);
            if (!exists)
                return exists.error();
            if (!*exists)
                return refuse(FunctionText::BadItem);
        }
        // A range typed backwards is put in order. The comparison ignores case, as do the later
        // tests of item keys against these limits.
        if (!IsBlankText(itemFrom) && !IsBlankText(itemTo) && itemFrom.toUpper() > itemTo.toUpper())
            std::swap(itemFrom, itemTo);
        if (cls != 0) {
            auto items = l.items(cls);
            if (!items)
                return items.error();
            if ((*items)->codes.empty())
                return refuse(FunctionText::ClassWithoutItems);
        }
        return true;
    }

    // The type refusals, at the first row met.
    bool refusedType(const QDate& d1, const QDate& d2) {
        // refuse() returns false, so "!refuse(...)" sets the text and reports true, meaning
        // refused.
        switch (type) {
        case 15:
        case 48: return !refuse(FunctionText::DateBudget);
        case 13: return !refuse(FunctionText::DatePnl);
        case 28: return !refuse(FunctionText::DateBasePnl);
        case 14: return !refuse(FunctionText::DatePnlYtd);
        case 29: return !refuse(FunctionText::DateBasePnlYtd);
        case 34:
        case 35: return !refuse(FunctionText::DateQtyYtd);
        case 7: case 8: case 22: case 23:
            // Year-to-date figures belong to one day, so types 7, 8, 22 and 23 are refused for a
            // range such as 1 to 31 January and pass when both dates are equal.
            if (d1 != d2)
                return !refuse(FunctionText::YtdOverDates);
            return false;
        default: return false;
        }
    }

    // True means that number holds the figure, false that a refusal text was set, and an error
    // that a lookup or query failed.
    Result<bool> run(const QString& params) {
        if (!parse(params) || !checkAccounts())
            return false;
        auto items = checkItems();
        if (!items || !*items)
            return items;
        // The dates are interpreted only after accounts and items have passed, so messages about
        // those come first.
        QDate d1 = parseDate(dateFrom), d2 = parseDate(dateTo);
        if (!d1.isValid() || !d2.isValid())
            return refuse(FunctionText::BadDate);
        if (d2 < d1)
            std::swap(d1, d2);
        const int n = l.periodsInYear();
        // Periods are counted from the current year, so a number outside 1 to n belongs to another
        // year. Opening and closing figures give 0 for such a date, while year-to-date figures
        // move to that year.
        const int p1 = db::PeriodOfDate(db, d1), p2 = db::PeriodOfDate(db, d2);
        const bool d1Current = p1 >= 1 && p1 <= n, d2Current = p2 >= 1 && p2 <= n;

        const auto& accounts = l.accounts();
        const int start = IsBlankText(acctFrom) ? 0 : l.lowerBound(acctFrom);
        // The first account at or after the lower limit decides the sign for the whole range. The
        // size test covers a limit beyond the last account.
        const bool credit = size_t(start) < accounts.size() && accounts[size_t(start)].credit;
        const QString toKey = IsBlankText(acctTo) ? QString() : acctTo.toUpper();
        const bool sides = type == 2 || type == 3 || type == 10 || type == 11 || type == 17 || type == 18 ||
                           type == 25 || type == 26;
        const bool qty = type >= 31 && type <= 36;
        const bool ytd = type == 7 || type == 8 || type == 22 || type == 23;
        // Foreign means one named currency other than the base currency. With "*" the figures use
        // base amounts, as amounts of different currencies cannot be added.
        const bool foreign = cy != QLatin1String("*") && cy.compare(l.baseCurrency(), Qt::CaseInsensitive) != 0;

        // The accounts counted and their class.
        std::vector<Counted> counted;
        // Year-to-date totals without a class are taken from accounts under one common parent,
        // that of the first limit or else of the last. An account and its own subaccounts are
        // therefore not both added. The other branch avoids the same doubling by taking detail
        // accounts only.
        if (ytd && cls == 0 && !sides && !qty) {
            QString parent;
            if (!IsBlankText(acctFrom))
                parent = db::ParentAccountCode(acctFrom).toUpper();
            else if (!IsBlankText(acctTo))
                parent = db::ParentAccountCode(acctTo).toUpper();
            for (size_t i = size_t(start); i < accounts.size(); ++i) {
                const ChartAccount& a = accounts[i];
                if (!toKey.isEmpty() && a.key > toKey)
                    break;
                if (a.parent == parent)
                    counted.push_back({&a, 0});
            }
        } else {
            // The detail accounts up to AcctTo and beneath it, each on its
            // own class (the sides), the formula's class, or its account
            // total (class 0; so too a blank first account or any other
            // range).
            for (size_t i = size_t(start); i < accounts.size(); ++i) {
                const ChartAccount& a = accounts[i];
                // With AcctTo 101, the key 10101 sorts after it but starts with it and is still
                // counted; 102 ends the loop.
                if (!toKey.isEmpty() && a.key > toKey && !a.key.startsWith(toKey))
                    break;
                if (a.detail)
                    counted.push_back({&a, sides ? a.classId : cls});
            }
        }

        Money total;
        bool first = true;
        const QString fromItem = itemFrom.toUpper(), toItem = itemTo.toUpper();
        FigureReader reader(l, l.currentYear(), false, cy, type >= 16 && type <= 27 && foreign);
        // The accounts were collected in chart order, so the first and the last of them bound all
        // that the reader will be asked for.
        if (!counted.empty())
            reader.setAccountBounds(counted.front().account->key, counted.back().account->key);
        for (const Counted& c : counted) {
            std::vector<QString> rows;
            if (c.cls == 0) {
                rows.push_back(QStringLiteral("*"));
            } else {
                auto list = l.items(c.cls);
                if (!list)
                    return list.error();
                // The limits are compared with the upper-case keys, but the codes as stored are
                // passed on as rows.
                for (size_t k = 0; k < (*list)->keys.size(); ++k) {
                    const QString& key = (*list)->keys[k];
                    if ((fromItem.isEmpty() || key >= fromItem) && (toItem.isEmpty() || key <= toItem))
                        rows.push_back((*list)->codes[k]);
                }
                // An account without an item in the range is skipped before the type is looked at.
                // If no account has a row, the figure is 0 and no type is refused.
                if (rows.empty())
                    continue;
            }
            if (first) {
                first = false;
                if (refusedType(d1, d2))
                    return false;
                // Debit and credit amounts are summed over the whole range at once, so the loop
                // ends here; going on would add the same range again for each account.
                if (type == 5 || type == 6 || type == 20 || type == 21 || type == 32 || type == 33) {
                    auto amount = amountGroup(counted, d1, d2, foreign);
                    if (!amount)
                        return amount.error();
                    number = amount->toDouble();
                    return true;
                }
            }
            auto add = rowsFigure(reader, c.account, c.cls, rows, d1, d2, p1, p2, d1Current, d2Current, foreign);
            if (!add)
                return add.error();
            total += *add;
        }
        // Balances are kept as debit minus credit, so on a credit account a net balance of -500 is
        // shown as 500. Types of one side are left alone, because clip() has already made them
        // positive.
        if ((type == 1 || type == 9 || type == 16 || type == 24) && credit)
            total = -total;
        number = total.toDouble();
        return true;
    }

    // The opening, closing and year-to-date figures of an account's rows.
    Result<Money> rowsFigure(FigureReader& reader, const ChartAccount* a, std::int32_t c, const std::vector<QString>& rows,
                             const QDate& d1, const QDate& d2, int p1, int p2, bool d1Current, bool d2Current,
                             bool foreign) {
        // The type falls into at most one of these groups: opening at the first date, closing at
        // the last date, or year to date. Any other type that gets here adds 0.
        const bool opening = (type >= 1 && type <= 4) || (type >= 16 && type <= 19) || type == 31;
        const bool closing = (type >= 9 && type <= 12) || (type >= 24 && type <= 27) || type == 36;
        const bool ytd = type == 7 || type == 8 || type == 22 || type == 23;
        const bool qty = type == 31 || type == 36;
        const bool baseMovement = type >= 16;  // the twins move in base currency
        Money sum;
        auto movementOf = [&](const Movement& m) -> Money {
            // Quantities are doubles, rounded to the decimals of Money so that they can share its
            // sums; a value that Money cannot hold counts as 0.
            if (qty)
                return Money::fromDouble(m.qtyDebit - m.qtyCredit, Money::Decimals, Rounding::HalfAwayFromZero)
                    .value_or(Money());
            return Money::fromRaw(foreign && !baseMovement ? m.fcyDebit - m.fcyCredit : m.debit - m.credit);
        };
        // Keeps one side of a balance as a positive amount: 250 stays 250 for a debit type and
        // becomes 0 for a credit type, while -80 becomes 0 and 80. Other types pass unchanged.
        auto clip = [&](Money v) {
            if (type == 2 || type == 17 || type == 10 || type == 25)
                return v.raw() > 0 ? v : Money();
            if (type == 3 || type == 18 || type == 11 || type == 26)
                return v.raw() < 0 ? -v : Money();
            return v;
        };
        if (opening) {
            if (!d1Current)
                return sum;
            // The opening figure at a date is the period's opening balance plus that period's
            // entries before the date: 1000 at the start and a net 200 posted earlier in the
            // period give 1200. Entries of the day itself are left out.
            EntrySpan span{QStringLiteral(" AND v.FPeriod = ? AND v.FDate < ?"), {p1, d1}};
            addCurrency(span);
            auto moves = movements(*a, c, span);
            if (!moves)
                return moves.error();
            for (const QString& item : rows) {
                auto row = reader.findCarried(qty ? FigureSource::Quantities : FigureSource::Balances, a->code, c,
                                              item, p1);
                if (!row)
                    return row.error();
                // An item without a balance row adds nothing, and its entries are not looked at.
                if (!*row)
                    continue;
                Money v = qty ? Money::fromDouble((*row)->qty[0], Money::Decimals, Rounding::HalfAwayFromZero)
                                    .value_or(Money())
                              : Money::fromRaw((*row)->money[0]);
                // value() gives an empty Movement for an item without entries, so its balance
                // stays as it is.
                v += movementOf(moves->value(item.toUpper()));
                // Clipping comes before adding, item by item; clipping the sum would let debit and
                // credit items cancel out.
                sum += clip(v);
            }
            return sum;
        }
        if (closing) {
            if (!d2Current || !a->detail)
                return sum;
            // The closing figure works backwards: the closing balance of the period less all
            // entries dated after the day. 1500 at the end with a net 300 posted later gives 1200.
            // Earlier periods are included because an entry can belong to one of them and still
            // bear a later date.
            EntrySpan span{QStringLiteral(" AND v.FPeriod <= ? AND v.FDate > ?"), {p2, d2}};
            addCurrency(span);
            auto moves = movements(*a, c, span);
            if (!moves)
                return moves.error();
            for (const QString& item : rows) {
                auto row = reader.findCarried(qty ? FigureSource::Quantities : FigureSource::Balances, a->code, c,
                                              item, p2);
                if (!row)
                    return row.error();
                if (!*row)
                    continue;
                Money v = qty ? Money::fromDouble((*row)->qty[5], Money::Decimals, Rounding::HalfAwayFromZero)
                                    .value_or(Money())
                              : Money::fromRaw((*row)->money[5]);
                v -= movementOf(moves->value(item.toUpper()));
                sum += clip(v);
            }
            return sum;
        }
        if (ytd) {
            // The date's own year: the current year's rows, or its year's
            // history.
            int year = l.currentYear(), period = p1;
            MoveIntoYear(year, period, l.periodsInYear());
            // A period past the year's end is carried into later years: with 12 periods, 14
            // becomes period 2 of the next year.
            if (period > l.periodsInYear()) {
                year += (period - 1) / l.periodsInYear();
                period = (period - 1) % l.periodsInYear() + 1;
            }
            // The year may differ from the one the shared reader was made for, so each account
            // gets a reader of its own, bounded to that account.
            FigureReader yearReader(l, year, false, cy, (type == 22 || type == 23) && foreign);
            yearReader.setAccountBounds(a->code, a->code);
            const int column = (type == 7 || type == 22) ? 3 : 4;
            for (const QString& item : rows) {
                // A period without a row is bridged by the latest earlier one: with rows in
                // periods 1 and 3 and a date in period 5, the figure of period 3 is taken. Without
                // any row in the year the item adds 0.
                for (int p = period; p >= 1; --p) {
                    auto row = yearReader.find(FigureSource::Balances, a->code, c, item, p);
                    if (!row)
                        return row.error();
                    if (*row) {
                        sum += Money::fromRaw((*row)->money[size_t(column)]);
                        break;
                    }
                }
            }
            return sum;
        }
        return sum;
    }

    // The debit or credit amounts of the whole range in one query; with a
    // class, the multi-class accounts of the range each by the items the
    // posting run books their entries to.
    Result<Money> amountGroup(const std::vector<Counted>& counted, const QDate& d1, const QDate& d2, bool foreign) {
        std::vector<const ChartAccount*> multi;
        // With a class, these accounts are excluded from the main query by NOT IN and added
        // afterwards through movements(). Both halves must go together, or their entries would be
        // counted twice or not at all.
        for (const Counted& c : counted)
            if (cls != 0 && c.account->multiClass)
                multi.push_back(c.account);
        QString sql = QStringLiteral(
            "SELECT SUM(IFNULL(FFcyAmt, 0)), SUM(IFNULL(FDebit, 0)), SUM(IFNULL(FCredit, 0)), SUM(IFNULL(FQty, 0)) "
            "FROM GLVch WHERE FDate >= ? AND FDate <= ?");
        // The placeholders are bound by position, so each value must be pushed at the moment its
        // condition is appended.
        Params params{d1, d2};
        if (!IsBlankText(acctFrom)) {
            sql += QStringLiteral(" AND FAcctID >= ?");
            params.push_back(acctFrom);
        }
        if (!IsBlankText(acctTo)) {
            const int to = l.accountIndex(acctTo);
            const auto& accounts = l.accounts();
            // A detail account is itself the upper limit. Any other limit must take in the
            // accounts beneath it, so the first account whose key no longer starts with it becomes
            // an exclusive bound: for 101 with 10101 and 10102 that is 102. If none follows, no
            // upper limit is needed.
            if (to >= 0 && accounts[size_t(to)].detail) {
                sql += QStringLiteral(" AND FAcctID <= ?");
                params.push_back(acctTo);
            } else {
                const QString toKey = acctTo.toUpper();
                size_t i = size_t(l.lowerBound(acctTo));
                while (i < accounts.size() && accounts[i].key.startsWith(toKey))
                    ++i;
                if (i < accounts.size()) {
                    sql += QStringLiteral(" AND FAcctID < ?");
                    params.push_back(accounts[i].code);
                }
            }
        }
        if (cls != 0) {
            sql += QStringLiteral(" AND FClsID = ?");
            params.emplace_back(std::int64_t(cls));
        }
        if (!IsBlankText(itemFrom)) {
            sql += QStringLiteral(" AND FObjID >= ?");
            params.push_back(itemFrom);
        }
        if (!IsBlankText(itemTo)) {
            sql += QStringLiteral(" AND FObjID <= ?");
            params.push_back(itemTo);
        }
        if (!multi.empty()) {
            QStringList marks;
            for (const ChartAccount* a : multi) {
                marks << QStringLiteral("?");
                params.push_back(a->code);
            }
            sql += QStringLiteral(" AND FAcctID NOT IN (%1)").arg(marks.join(u','));
        }
        if (cy != QLatin1String("*")) {
            sql += QStringLiteral(" AND FCyID = ?");
            params.push_back(cy);
        }
        // FFcyAmt and FQty do not tell the side, so types 5, 6, 32 and 33 pick their entries by a
        // non-zero debit or credit. Types 20 and 21 sum the column of their side and need no such
        // filter.
        if (type == 5 || type == 32)
            sql += QStringLiteral(" AND IFNULL(FDebit, 0) <> 0");
        if (type == 6 || type == 33)
            sql += QStringLiteral(" AND IFNULL(FCredit, 0) <> 0");
        sql += QStringLiteral(" AND IFNULL(FPosted, 0) <> 0 AND IFNULL(FDeleted, 0) = 0");
        auto q = l.statement(sql);
        if (!q)
            return q.error();
        Query& st = **q;
        st.bindAll(params);
        auto row = st.next();
        if (!row)
            return row.error();
        Money v;
        if (*row) {
            switch (type) {
            case 5: v = foreign ? st.getMoney(0) : st.getMoney(1); break;
            case 6: v = foreign ? st.getMoney(0) : st.getMoney(2); break;
            case 20: v = st.getMoney(1); break;
            case 21: v = st.getMoney(2); break;
            default:
                // A SUM over no entries is NULL, which is read here as a quantity of 0.
                v = Money::fromDouble(st.isNull(3) ? 0.0 : st.getDouble(3), Money::Decimals,
                                      Rounding::HalfAwayFromZero)
                        .value_or(Money());
                break;
            }
        }
        st.reset();
        const QString fromItem = itemFrom.toUpper(), toItem = itemTo.toUpper();
        for (const ChartAccount* a : multi) {
            // Both dates are included and no period is named, so the range may cross periods and
            // years, as in the main query.
            EntrySpan span{QStringLiteral(" AND v.FDate >= ? AND v.FDate <= ?"), {d1, d2}};
            addCurrency(span);
            auto moves = movements(*a, cls, span);
            if (!moves)
                return moves.error();
            // The items come from the entries found, not from the class list, so the item limits
            // are applied here to the upper-case keys.
            for (auto it = moves->cbegin(); it != moves->cend(); ++it) {
                const QString& key = it.key();
                if ((!fromItem.isEmpty() && key < fromItem) || (!toItem.isEmpty() && key > toItem))
                    continue;
                const Movement& m = it.value();
                switch (type) {
                case 5: v += Money::fromRaw(foreign ? m.fcyDebit : m.debit); break;
                case 6: v += Money::fromRaw(foreign ? m.fcyCredit : m.credit); break;
                case 20: v += Money::fromRaw(m.debit); break;
                case 21: v += Money::fromRaw(m.credit); break;
                default:
                    v += Money::fromDouble(type == 32 ? m.qtyDebit : m.qtyCredit, Money::Decimals,
                                           Rounding::HalfAwayFromZero)
                             .value_or(Money());
                    break;
                }
            }
        }
        return v;
    }
};

}  // namespace

void RequestAcctDataByDate(Db& db, int reportPeriod, const QString& params, double& number, QString& text) {
    RunFigureRequest(db, number, text, [&](ReportLookups& l, double& result, QString& answer) -> std::optional<bool> {
        DateRequest req(db, l, reportPeriod, result, answer);
        // The "!" tests for a failure only. A refusal is a result holding false, with its text
        // already in answer, and so counts as answered; nullopt is kept for a lookup or query that
        // failed.
        if (!req.run(params))
            return std::nullopt;
        return true;
    });
}

}  // namespace qb::reports
