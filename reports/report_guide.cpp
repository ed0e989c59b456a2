/*
 * Turns choices from lists into pieces of report formula text, working on strings alone. The parts
 * of an AccountChoice pass through CodeRange, the shared currency and type text and PeriodPart,
 * and the account, date and pattern pieces combine the results in different ways. The year and
 * period lists offer captions that YearToken and PeriodToken later match by text, so a caption has
 * to be the same on both sides. The value type travels as an index into ValueTypeEntries, which
 * makes the order of that table part of the contract.
 */
#include "reports/report_guide.h"

namespace qb::reports::guide {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

bool blank(const QString& s) {
    return s.trimmed().isEmpty();
}

// The "$" currency, "." type and period text shared by the pages.
QString currencyAndType(const AccountChoice& c) {
    QString out;
    if (!c.currency.isEmpty())
        out += QLatin1Char('$') + c.currency;
    // at() throws when typeIndex lies outside the table, so the index has to come from the same
    // list.
    const QString code = ValueTypeEntries().at(size_t(c.typeIndex)).code;
    // "Y" is the type assumed when none is written, so it is left out. Currency USD with index 3
    // gives "$USD.JF", with index 7 only "$USD".
    if (code != QLatin1String("Y"))
        out += QLatin1Char('.') + code;
    return out;
}

}  // namespace

const std::vector<ValueTypeEntry>& ValueTypeEntries() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. kClosingBalanceIndex and kFirstPropertyIndex point into this order: a pair
    // inserted before "Y", or anywhere among the pairs, shifts them.
    static const std::vector<ValueTypeEntry> entries = [] {
        const char* pairs[][2] = {
            {"期初余额", "C"},
            {"期初借方余额", "JC"},
            {"期初贷方余额", "DC"},
            {"借方发生额", "JF"},
            {"贷方发生额", "DF"},
            {"借方累计发生额", "JL"},
            {"贷方累计发生额", "DL"},
            {"期末余额", "Y"},
            {"期末借方余额", "JY"},
            {"期末贷方余额", "DY"},
            {"损益类科目实际发生额", "SY"},
            {"损益类科目本年累计发生额", "SL"},
            {"预算数", "B"},
            {"累计预算数", "BL"},
            {"折本币期初余额", "TC"},
            {"折本币期初借方余额", "TJC"},
            {"折本币期初贷方余额", "TDC"},
            {"折本币借方发生额", "TJF"},
            {"折本币贷方发生额", "TDF"},
            {"折本币借方累计发生额", "TJL"},
            {"折本币贷方累计发生额", "TDL"},
            {"折本币期末余额", "TY"},
            {"折本币期末借方余额", "TJY"},
            {"折本币期末贷方余额", "TDY"},
            {"折本币损益类科目实际发生额", "TSY"},
            {"折本币损益类科目本年累计发生额", "TSL"},
            {"数量期初余额", "QC"},
            {"数量借方发生额", "QJF"},
            {"数量贷方发生额", "QDF"},
            {"数量借方累计发生额", "QJL"},
            {"数量贷方累计发生额", "QDL"},
            {"数量期末余额", "QY"},
        };
        std::vector<ValueTypeEntry> list;
        for (const auto& p : pairs)
            list.push_back({u(p[0]), QString::fromLatin1(p[1])});
        // The captions count from 1 and the letters from A: i = 0 gives 1 and "PA", i = 19 gives
        // 20 and "PT".
        for (int i = 0; i < 20; ++i)
            list.push_back({u("核算项目自定义属性") + QString::number(i + 1), QStringLiteral("P") + QChar(u'A' + i)});
        return list;
    }();
    return entries;
}

QStringList YearEntries(int currentYear) {
    QStringList out;
    // Both ends are included: 2004 lists 1995 to 2004, ten years.
    for (int y = currentYear - 9; y <= currentYear; ++y)
        out << QString::number(y);
    out << u(kThisYear) << u("去年") << u("前年") << u("倒数第三年");
    return out;
}

QStringList PeriodEntries(int periods) {
    QStringList out;
    for (int p = 1; p <= periods; ++p)
        out << QString::number(p);
    out << u(kThisPeriod) << u("上一期") << u("倒数第二期") << u("倒数第三期");
    return out;
}

// Relative captions become offsets from the current year; any other entry, such as "2003", passes
// through unchanged as an absolute year.
QString YearToken(const QString& entry) {
    if (entry == u("去年"))
        return QStringLiteral("-1");
    if (entry == u("前年"))
        return QStringLiteral("-2");
    if (entry == u("倒数第三年"))
        return QStringLiteral("-3");
    if (entry == u(kThisYear))
        return QStringLiteral("0");
    return entry;
}

QString PeriodToken(const QString& entry) {
    if (entry == u(kThisPeriod))
        return QStringLiteral("0");
    if (entry == u("上一期"))
        return QStringLiteral("-1");
    if (entry == u("倒数第二期"))
        return QStringLiteral("-2");
    if (entry == u("倒数第三期"))
        return QStringLiteral("-3");
    return entry;
}

// Only the caption for this year allows the short forms. This year with the previous period gives
// "@-1", last year with this period "@(-1,0)", and the current year picked as a number still takes
// the long form, as in "@(2004,0)".
QString PeriodPart(const QString& yearEntry, const QString& periodEntry) {
    const bool thisYear = yearEntry == u(kThisYear);
    if (thisYear && periodEntry == u(kThisPeriod))
        return {};
    if (thisYear)
        return QLatin1Char('@') + PeriodToken(periodEntry);
    return QStringLiteral("@(") + YearToken(yearEntry) + QLatin1Char(',') + PeriodToken(periodEntry) +
           QLatin1Char(')');
}

// Equality ignores letter case but the start is returned as typed. An empty end is not treated as
// equal to a filled start: "1001" and "" give "1001:".
QString CodeRange(const QString& start, const QString& end) {
    if (start.compare(end, Qt::CaseInsensitive) == 0)
        return start;
    return start + QLatin1Char(':') + end;
}

QString AccountPiece(const AccountChoice& c) {
    const QString accounts = CodeRange(c.startAccount, c.endAccount);
    const bool withClass = !c.className.isEmpty();
    const QString items = CodeRange(c.startItem, c.endItem);
    // Item properties are written as a function call and take neither currency, type nor period,
    // so those choices are ignored here.
    if (c.typeIndex >= kFirstPropertyIndex) {
        QString out = ValueTypeEntries().at(size_t(c.typeIndex)).code + QLatin1Char('(') + quoted(accounts);
        if (withClass)
            out += QLatin1Char(',') + quoted(c.className) + QLatin1Char(',') + quoted(items);
        return out + QLatin1Char(')');
    }
    QString out = QLatin1Char('<') + accounts;
    if (withClass)
        out += QLatin1Char('|') + c.className + QLatin1Char('|') + items;
    out += QLatin1Char('>');
    return out + currencyAndType(c) + PeriodPart(c.yearEntry, c.periodEntry);
}

QString ReportCellPiece(const QString& report, const QString& cell, bool autoTrans) {
    if (!autoTrans)
        return QLatin1Char('[') + report + QStringLiteral("]!") + cell;
    // The cell name is cut at its first digit: "C12" becomes "C" and "12". A name without digits
    // leaves the second part empty.
    qsizetype digit = 0;
    while (digit < cell.size() && !cell[digit].isDigit())
        ++digit;
    return QStringLiteral("RPT(") + quoted(report) + QLatin1Char(',') + quoted(cell.left(digit)) + QLatin1Char(',') +
           quoted(cell.mid(digit)) + QLatin1Char(')');
}

QString FunctionPiece(const QString& functionEntry, const QStringList& params) {
    QStringList given;
    for (const QString& p : params) {
        if (!blank(p))
            given << p;
    }
    // Cutting at five characters before trimming lets a short name padded with blanks come out
    // clean: "SUM  total" gives "SUM". The parameters keep their own blanks, since only wholly
    // blank ones were dropped above.
    return functionEntry.left(5).trimmed() + QLatin1Char('(') + given.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString DateText(const QDate& date) {
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QString DatePiece(const AccountChoice& c, const QDate& start, const QDate& end) {
    const bool withClass = !c.className.isEmpty();
    // Class and items are written as empty quoted texts when no class is chosen, which keeps the
    // dates in fourth place. The year and period entries are not used, as the dates replace them.
    QStringList args{quoted(CodeRange(c.startAccount, c.endAccount)), quoted(c.className),
                     quoted(withClass ? CodeRange(c.startItem, c.endItem) : QString()),
                     quoted(DateText(start) + QLatin1Char(':') + DateText(end))};
    const QString data = currencyAndType(c);
    if (!data.isEmpty())
        args << quoted(data);
    return QStringLiteral("RptDate(") + args.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Writes four arguments in every case; the last is an empty quoted text when currency, type, year
// and period are all at their defaults.
QString MatchPiece(const AccountChoice& c) {
    const bool withClass = !c.className.isEmpty();
    const QStringList args{quoted(CodeRange(c.startAccount, c.endAccount)), quoted(c.className),
                           quoted(withClass ? CodeRange(c.startItem, c.endItem) : QString()),
                           quoted(currencyAndType(c) + PeriodPart(c.yearEntry, c.periodEntry))};
    return QStringLiteral("MATCHCHR(") + args.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString FormulaForOk(const QString& text) {
    if (blank(text))
        return text;
    // Only the space character is skipped here, and the text is handed back with its leading
    // blanks: "  =A1" stays as it is, while " A1" becomes "= A1".
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (text.mid(i).startsWith(u'='))
        return text;
    return QLatin1Char('=') + text;
}

}  // namespace qb::reports::guide
