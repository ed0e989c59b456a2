#pragma once
// The answers of the balance books to the pre-printed form engine's field
// requests, from the cells of a grid row.  Each returns nullopt for a name
// it does not answer (the caller then leaves the value as it is).

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qb::books {

// Account balance sheet: "FPeriod", "AcctID", ... "FEndCreditBal" give the
// cell of columns 1 to 12 (names in any letter case).
std::optional<QString> BalanceNoteFieldValue(const QString& name, const QStringList& cells);

// Trial balance: "ACCTNAME" (code and name trimmed, joined by " "),
// "BEGDEBIT" ... "ENDCREDIT" the amount cells, "YEAR" and "PERIOD" from the
// period label ("会计期间：2024年3月"), "CYNAME" the chosen currency's name.
std::optional<QString> TrialBalanceNoteFieldValue(const QString& name, const QStringList& cells,
                                                  const QString& periodLabel, const QString& currencyName);

// General ledger: the fields of a body row's cells (columns 1 to 19).
// `periodDate(period, end)` gives a period's first or last day; any name it
// does not know returns the name itself.
struct GeneralLedgerFieldContext {
    int year = 0;
    QString currencyLabel;  // "币别：人民币"
    std::function<QDate(int period, bool end)> periodDate;
};
QString GeneralLedgerNoteFieldValue(const QString& name, const QStringList& cells,
                                    const GeneralLedgerFieldContext& context);
// True for the general-ledger names of the account code and name, which
// take the page's first row when the engine asks without a row.
bool IsGeneralLedgerAccountField(const QString& name);

}  // namespace qb::books
