/*
 * Turns a form field's name into text from a grid row's cells, with one lookup for each balance
 * book. Names match in any letter case, and some values are cut out of the period or currency
 * label instead of a cell. A known name whose cell is missing gives an empty string, which still
 * counts as an answer and so differs from nullopt.
 */
#include "books/balances/book_note_fields.h"


namespace qb::books {

std::optional<QString> BalanceNoteFieldValue(const QString& name, const QStringList& cells) {
    // The order of the names is the order of the cells, so a change to the sheet's columns must be
    // made here too.
    static const char* const names[] = {"FPeriod",  "AcctID",     "AcctName",  "FCyID",      "FBegDebitBal",  "FBegCreditBal",
                                        "Fdebit",   "Fcredit",    "FYtdDebit", "FYtdCredit", "FEndDebitBal",  "FEndCreditBal"};
    for (int i = 0; i < 12; ++i) {
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return cells.value(i);
    }
    return std::nullopt;
}

std::optional<QString> TrialBalanceNoteFieldValue(const QString& name, const QStringList& cells,
                                                  const QString& periodLabel, const QString& currencyName) {
    const QString n = name.toUpper();
    if (n == QLatin1String("ACCTNAME"))
        return cells.value(0).trimmed() + QLatin1Char(' ') + cells.value(1).trimmed();
    static const char* const amounts[] = {"BEGDEBIT", "BEGCREDIT", "DEBIT", "CREDIT", "ENDDEBIT", "ENDCREDIT"};
    for (int i = 0; i < 6; ++i) {
        // The amounts follow code and name: "ENDCREDIT" is at index 5 and reads cell index 7.
        if (n == QLatin1String(amounts[i]))
            return cells.value(2 + i);
    }
    if (n == QLatin1String("YEAR")) {
        // The label "会计期间：" is ten bytes.
        const QString before = periodLabel.section(QStringLiteral("年"), 0, 0);
        // "会计期间：2024年3月" is cut at "年" to "会计期间：2024"; dropping the five characters of the label
        // leaves "2024".
        return before.startsWith(QStringLiteral("会计期间：")) ? before.mid(5) : before;
    }
    if (n == QLatin1String("PERIOD")) {
        const int y = periodLabel.indexOf(QStringLiteral("年"));
        const QString after = y < 0 ? QString() : periodLabel.mid(y + 1);
        // The same label leaves "3月" after "年", and so "3"; a label without "年" gives an empty
        // period.
        return after.section(QStringLiteral("月"), 0, 0);
    }
    if (n == QLatin1String("CYNAME"))
        return currencyName;
    return std::nullopt;
}

bool IsGeneralLedgerAccountField(const QString& name) {
    // These names must stay in step with the account code and name branches of
    // GeneralLedgerNoteFieldValue.
    const QString n = name.toUpper();
    return n == QLatin1String("VCHACCT") || n == QStringLiteral("科目代码") || n == QLatin1String("ACCTNUMBER") ||
           n == QLatin1String("ACCTNAME") || n == QStringLiteral("科目名称") || n == QLatin1String("ACCTNAME2");
}

QString GeneralLedgerNoteFieldValue(const QString& name, const QStringList& cells,
                                    const GeneralLedgerFieldContext& context) {
    const QString n = name.toUpper();
    // Takes column numbers from 1, as the grid counts them.
    auto cell = [&](int col) { return cells.value(col - 1); };
    if (n == QLatin1String("YEAR"))
        return QString::number(context.year);
    if (n == QLatin1String("MONTH"))
        return cell(8);
    if (n == QLatin1String("DAY")) {
        // The period is the part before any "-"; text that is not a number becomes 0 and prints no
        // day.
        const int period = cell(8).section(QLatin1Char('-'), 0, 0).trimmed().toInt();
        QString summary = cell(11);
        summary.remove(QLatin1Char(' '));
        // Spaces are removed first, so a spaced-out summary still matches. Opening rows take the
        // period's first day and all others its last, so a period ending on 31 March prints "31".
        const bool opening = summary == QStringLiteral("上年结转") || summary == QStringLiteral("期初余额");
        if (period < 1 || !context.periodDate)
            return QString();
        const QDate d = context.periodDate(period, !opening);
        return d.isValid() ? QString::number(d.day()) : QString();
    }
    if (n == QLatin1String("VCHACCT") || n == QStringLiteral("科目代码") || n == QLatin1String("ACCTNUMBER"))
        return cell(5);
    if (n == QLatin1String("ACCTNAME") || n == QStringLiteral("科目名称") || n == QLatin1String("ACCTNAME2"))
        return cell(6);
    if (n == QLatin1String("EXP"))
        return cell(11);
    if (n == QLatin1String("DEBIT"))
        return cell(13);
    if (n == QLatin1String("CREDIT"))
        return cell(15);
    if (n == QLatin1String("DC"))
        return cell(16);
    if (n == QLatin1String("BALANCE"))
        return cell(18);
    if (n == QLatin1String("VCHGROUPNUM") || n == QStringLiteral("凭证字号"))
        return cell(10);
    if (n == QLatin1String("CYNAME")) {
        const QString& l = context.currencyLabel;
        // The full-width colon is tried before the ASCII one: "币别：人民币" has it at index 2, and the
        // text from index 3 is "人民币".
        int i = l.indexOf(QStringLiteral("："));
        if (i < 0)
            i = l.indexOf(QLatin1Char(':'));
        return i < 0 ? QString() : l.mid(i + 1);
    }
    return name;
}

}  // namespace qb::books
