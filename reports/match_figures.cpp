// MATCHCHR: account figures over the accounts or items whose codes fit a
// pattern ("66##": the four-character codes 6600 to 6699 that exist), read
// as the account formula reads its rows, for one period of one year.
#include "common/text_helpers.h"
#include "db/account_codes.h"
#include "reports/formula_figures.h"
#include "reports/report_functions.h"
#include "reports/report_lookups.h"

namespace qb::reports {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Only ASCII letters and digits, "#" and "_" pass; full-width digits, for example, do not.
bool patternChar(QChar c) {
    const char16_t x = c.unicode();
    return (x >= u'0' && x <= u'9') || (x >= u'A' && x <= u'Z') || (x >= u'a' && x <= u'z') || x == u'#' ||
           x == u'_';
}

// "#" one digit, any other character itself (letters without case); codes
// of the pattern's own length only.
bool matches(const QString& pattern, const QString& code) {
    if (pattern.size() != code.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar p = pattern[i], c = code[i];
        // "6#A" fits "61a" but not "6BA", because "#" takes digits only.
        if (p == u'#') {
            if (c < u'0' || c > u'9')
                return false;
        } else if (p.toUpper() != c.toUpper()) {
            return false;
        }
    }
    return true;
}

// One request from its parameter text to its figure. The steps share the fields below and must run
// in order: parse, checkAccounts, checkItems, then the reading in run. A false from a step means
// the request is settled, either with a refusal in text or silently; an error in a Result means a
// read failed.
struct MatchRequest {
    MatchRequest(ReportLookups& lookups, int period, double& n, QString& t)
        : l(lookups), reportPeriod(period), number(n), text(t) {}
    // The lookups and both results are references to the caller's objects, so a request must not
    // outlive them.
    ReportLookups& l;
    int reportPeriod;
    double& number;
    QString& text;

    // First the parts as typed; checkAccounts replaces exact account codes by their resolved form,
    // and the checks may exchange the ends of a range.
    QString acctFrom, acctTo, className, itemFrom, itemTo, cy;
    std::int32_t cls = 0;
    int type = 9, year = 0, period = 0;
    // When a flag is set, the "from" field holds a pattern and not the lower end of a range.
    bool acctPattern = false, itemPattern = false;
    bool silent = false;  // ends without any answer

    // Returns false so that a check can refuse and stop in one statement.
    bool refuse(const char* t) {
        text = u(t);
        return false;
    }
    bool endSilently() {
        silent = true;
        return false;
    }

    // Reads currency, value code and period: "$XX.C@3" gives currency "XX", code "C" and period
    // part "3". Without a dot everything before the "@" is the currency and the code is empty.
    bool parseData(QString data) {
        if (data.startsWith(u'$'))
            data = data.mid(1);
        QString periodPart;
        bool hasPeriod = false;
        if (const qsizetype at = data.indexOf(u'@'); at >= 0) {
            periodPart = data.mid(at + 1).trimmed();
            data = data.left(at);
            hasPeriod = true;
        }
        QString code;
        if (const qsizetype dot = data.indexOf(u'.'); dot >= 0) {
            cy = data.left(dot).trimmed();
            code = data.mid(dot + 1).trimmed();
        } else {
            cy = data.trimmed();
        }
        type = FunctionValueType(code);
        year = 0;
        period = 0;
        if (hasPeriod) {
            ReadPeriodPart(periodPart, year, period);
        }
        year = FormulaYear(year, l.currentYear());
        // A period below 1 counts from the report's own: in period 5, 0 means 5 and -1 means 4.
        // With -6 the sum is -1, which is left for MoveIntoYear to settle together with the year.
        if (period < 1)
            period += reportPeriod;
        const int n = l.periodsInYear();
        // Only the upper limit is refused here, since a value below 1 is still allowed at this
        // point.
        if (n <= 0 || period > n)
            return refuse(FunctionText::BadPeriod);
        MoveIntoYear(year, period, n);
        return true;
    }

    // The ends of a code part that are no codes: patterns, tested
    // character by character.
    bool checkPattern(const QString& from, const QString& to, const char* badText, const char* rangeText) {
        // Two different ends never pass. "66##:67##" is refused as a range of patterns, while
        // differing ends without any "#" end the request silently. A forbidden character is
        // reported first only if it stands before any allowed one. Equal ends need nothing but
        // allowed characters, and empty ones pass.
        const bool differ = from.compare(to, Qt::CaseInsensitive) != 0;
        for (const QString* end : {&from, &to}) {
            for (qsizetype i = 0; i < end->size(); ++i) {
                if (!patternChar((*end)[i]))
                    return refuse(badText);
                if (differ) {
                    if (from.contains(u'#') || to.contains(u'#'))
                        return refuse(rangeText);
                    return endSilently();
                }
            }
        }
        return true;
    }

    bool parse(const QString& params) {
        const QStringList parts = params.split(u',');
        const QString accountPart = parts.value(0);
        // As in a property request, the class is trimmed only when an item part follows it.
        if (parts.size() >= 2)
            className = parts.size() >= 3 ? common::TrimBlanks(parts[1]) : parts[1];
        QString itemPart, data;
        if (parts.size() >= 3) {
            itemPart = common::TrimBlanks(parts[2]);
            // The item part counts as given when a comma follows it or it
            // holds something; only then must a "#" stand somewhere.
            const bool given = parts.size() >= 4 || !itemPart.isEmpty();
            if (given && !accountPart.contains(u'#') && !itemPart.contains(u'#'))
                return refuse(FunctionText::NoWildcard);
        }
        // Further commas belong to the data part, so the pieces are joined again.
        if (parts.size() >= 4)
            data = parts.mid(3).join(u',');
        common::SplitAtColon(itemPart, itemFrom, itemTo);
        common::SplitAtColon(accountPart, acctFrom, acctTo);
        return parseData(data);
    }

    bool checkAccounts() {
        // Resolving works on copies, because it may rewrite the code; the typed text is still
        // needed if it turns out to be a pattern.
        QString from = acctFrom, to = acctTo;
        if (!l.resolveAccountCode(from) || !l.resolveAccountCode(to)) {
            // One end that is no account is enough to treat the whole part as a pattern.
            acctPattern = true;
            if (!checkPattern(acctFrom, acctTo, FunctionText::BadAccountPattern, FunctionText::AccountPatternRange))
                return false;
            // Without a "#" the text would have to be an account itself, so an unknown plain code
            // is refused here.
            QString probe = acctFrom;
            if (!acctFrom.contains(u'#') && !l.resolveAccountCode(probe))
                return refuse(FunctionText::BadAccountPattern);
        } else {
            acctFrom = from;
            acctTo = to;
        }
        if (!IsBlankText(acctFrom) && !IsBlankText(acctTo)) {
            // A range must stay under one parent account; ends with different parents are refused.
            if (db::ParentAccountCode(acctFrom).compare(db::ParentAccountCode(acctTo), Qt::CaseInsensitive) != 0)
                return refuse(FunctionText::BadAccountPattern);
            if (acctFrom.toUpper() > acctTo.toUpper())
                std::swap(acctFrom, acctTo);
        }
        // Turns the account part into a start index and an upper key for the checks below. Those
        // checks apply to exact codes only; a pattern skips them.
        const int start = IsBlankText(acctFrom) ? 0 : l.lowerBound(acctFrom);
        const QString toKey = IsBlankText(acctTo) ? QString() : acctTo.toUpper();
        if (!IsBlankText(className) && !acctPattern) {
            if (!l.detailKeepsItemsUpTo(start, toKey))
                return refuse(FunctionText::MatchNoItemsKept);
        }
        if (!l.findItemClassByName(className, cls))
            return refuse(FunctionText::MatchBadClass);
        // A single parent code counts its detail accounts: they keep the
        // class for it.
        if (cls != 0 && !acctPattern && !l.detailKeepsClassUpTo(start, toKey, cls))
            return refuse(FunctionText::MatchBadClass);
        return true;
    }

    // An error means the items could not be read, false that the request is settled, and true that
    // it may go on.
    Result<bool> checkItems() {
        bool known = true;
        for (const QString* end : {&itemFrom, &itemTo}) {
            if (IsBlankText(*end))
                continue;
            if (cls == 0) {
                // Without a class an item cannot be looked up, so it goes the way of a pattern. It
                // can still serve later, when accounts are read by their own classes.
                known = false;
                continue;
            }
            auto exists = l.itemExists(cls, *end);
            if (!exists)
                return exists.error();
            known = known && *exists;
        }
        if (!known) {
            itemPattern = true;
            if (!checkPattern(itemFrom, itemTo, FunctionText::BadItemPattern, FunctionText::ItemPatternRange))
                return false;
            if (!itemFrom.contains(u'#')) {
                // Text without a "#" has to be an existing item; with no class, only a blank one
                // passes.
                auto exists = cls == 0 ? Result<bool>(IsBlankText(itemFrom)) : l.itemExists(cls, itemFrom);
                if (!exists)
                    return exists.error();
                if (!*exists)
                    return refuse(FunctionText::BadItemPattern);
            }
        }
        if (!IsBlankText(itemFrom) && !IsBlankText(itemTo) && itemFrom.toUpper() > itemTo.toUpper())
            std::swap(itemFrom, itemTo);
        return true;
    }

    // The items of a class the request covers, in code order.
    Result<std::vector<QString>> itemsOf(std::int32_t c) {
        std::vector<QString> out;
        auto list = l.items(c);
        if (!list)
            return list.error();
        // The keys are compared in upper case. In a range an empty end is open: from "02" with no
        // upper end takes "02" and all keys after it.
        const QString from = itemFrom.toUpper(), to = itemTo.toUpper();
        for (size_t k = 0; k < (*list)->keys.size(); ++k) {
            const QString& key = (*list)->keys[k];
            if (itemPattern ? matches(itemFrom, key)
                            : ((from.isEmpty() || key >= from) && (to.isEmpty() || key <= to)))
                out.push_back((*list)->codes[k]);
        }
        return out;
    }

    Result<bool> run(const QString& params) {
        if (!parse(params) || !checkAccounts())
            return false;
        auto items = checkItems();
        // Passes on both a read error and a refusal unchanged.
        if (!items || !*items)
            return items;
        // A blank currency becomes "*", which is not treated as foreign below.
        if (IsBlankText(cy))
            cy = QStringLiteral("*");
        std::vector<QString> named;
        if (cls != 0) {
            auto all = l.items(cls);
            if (!all)
                return all.error();
            // A class without items gives 0 as its figure, while a class whose items all miss the
            // request is refused below.
            if ((*all)->codes.empty()) {
                number = 0;
                return true;
            }
            auto listed = itemsOf(cls);
            if (!listed)
                return listed.error();
            if (listed->empty())
                return refuse(FunctionText::NoItemMatches);
            named = std::move(*listed);
        }

        // The listed accounts.
        const auto& accounts = l.accounts();
        // The pointers refer into the lookups' account list, which must stay unchanged until the
        // reading is done.
        std::vector<const ChartAccount*> listed;
        if (acctPattern) {
            for (const ChartAccount& a : accounts) {
                if (matches(acctFrom, a.key))
                    listed.push_back(&a);
            }
        } else {
            // Keys compare as text, so a range from "1001" to "1002" also takes in "100101".
            const QString from = acctFrom.toUpper(), to = acctTo.toUpper();
            for (const ChartAccount& a : accounts) {
                if ((from.isEmpty() || a.key >= from) && (to.isEmpty() || a.key <= to))
                    listed.push_back(&a);
            }
        }
        if (listed.empty())
            return refuse(FunctionText::NoAccountMatches);

        const ValueTypeInfo info = InfoOfValueType(type);
        const bool sides = info.debitCredit;
        // Decides whether parent accounts are replaced by their detail accounts: so for a pattern
        // or equal ends, but not for a true range.
        const bool singleEnd = acctPattern || acctFrom.compare(acctTo, Qt::CaseInsensitive) == 0;
        // An account to read, with the class whose items are read for it; 0 means no class.
        struct Counted {
            const ChartAccount* account;
            std::int32_t cls;
        };
        std::vector<Counted> counted;
        if (cls != 0 || sides || info.source == FigureSource::Quantities) {
            for (const ChartAccount* a : listed) {
                // Debit and credit figures use each account's own class; the others use the class
                // of the request.
                auto classOf = [&](const ChartAccount& x) { return sides ? x.classId : cls; };
                if (a->detail) {
                    counted.push_back({a, classOf(*a)});
                } else if (singleEnd) {
                    // A parent is replaced by the detail accounts beneath it. This relies on the
                    // list being sorted by key, so that they follow it directly and the first
                    // other prefix ends the walk. Codes that fit one pattern have equal length, so
                    // none lies beneath another and no detail account is reached twice. In a true
                    // range a parent is passed over, and detail accounts within the range count
                    // for themselves.
                    for (size_t i = size_t(l.accountIndex(a->code)) + 1;
                         i < accounts.size() && accounts[i].key.startsWith(a->key); ++i) {
                        if (accounts[i].detail)
                            counted.push_back({&accounts[i], classOf(accounts[i])});
                    }
                }
            }
        } else {
            // Class 0 makes the reading loop ask for the single row "*".
            for (const ChartAccount* a : listed)
                counted.push_back({a, 0});
        }
        // Accounts were found but none can be read, which gives 0 and not a refusal. The bounds
        // below rely on at least one entry.
        if (counted.empty()) {
            number = 0;
            return true;
        }

        const bool foreign = cy != QLatin1String("*") && cy.compare(l.baseCurrency(), Qt::CaseInsensitive) != 0;
        FigureReader reader(l, year, false, cy, info.baseTwin && foreign);
        // The lowest and highest key are searched for, so the bounds do not depend on the order of
        // the entries. They are set before the first figure is read.
        QString lo = counted.front().account->key, hi = lo;
        for (const Counted& c : counted) {
            lo = std::min(lo, c.account->key);
            hi = std::max(hi, c.account->key);
        }
        reader.setAccountBounds(lo, hi);
        Money subtotal;
        for (const Counted& c : counted) {
            std::vector<QString> rows;
            if (c.cls == 0) {
                rows.push_back(QStringLiteral("*"));
            } else if (c.cls == cls) {
                // The request's own class uses the items already listed. Any other class comes
                // from the account itself, and its items are picked with the same range or
                // pattern.
                rows = named;
            } else {
                auto other = itemsOf(c.cls);
                if (!other)
                    return other.error();
                rows = std::move(*other);
            }
            for (const QString& item : rows) {
                auto f = reader.figure(info, c.account->code, c.cls, item, period);
                if (!f)
                    return f.error();
                // No figure for a row adds nothing and is not an error.
                if (*f)
                    subtotal += **f;
            }
        }
        // The first listed account sets the sign for the whole sum: if it is a credit account,
        // -500 becomes 500. With a parent this is the parent itself, not one of its detail
        // accounts.
        if (info.signByDirection && listed.front()->credit)
            subtotal = -subtotal;
        number = subtotal.toDouble();
        return true;
    }
};

}  // namespace

// Runs one request on the lookups that RunFigureRequest supplies. A read error gives nullopt; a
// refusal still counts as an answer, because its message is already in the text.
void RequestAcctDataByMatchChr(Db& db, int reportPeriod, const QString& params, double& number, QString& text) {
    RunFigureRequest(db, number, text, [&](ReportLookups& l, double& result, QString& answer) -> std::optional<bool> {
        MatchRequest req(l, reportPeriod, result, answer);
        if (!req.run(params))
            return std::nullopt;
        return !req.silent;  // a silent request leaves the cell as it was
    });
}

}  // namespace qb::reports
