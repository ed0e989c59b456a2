#pragma once
// Opening open items (GLTrans rows entered before the set is enabled): the
// list of one account and currency, the next serial number of a business,
// the questions a business number raises when other accounts or currencies
// already use it, and the save (one transaction; a change deletes the old
// record and writes the new one, so a refused save loses nothing).

#include "platform/money.h"
#include "platform/sql/db.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace qb::contacts {

struct InitTransRecord {
    QString acct;
    int cls = 0;
    QString obj = QStringLiteral("*");
    QString cust = QStringLiteral("*"), dept = QStringLiteral("*"), empl = QStringLiteral("*");
    QString cy;
    QString transId = QStringLiteral("*");
    QDate date;
    int serial = 0;
    QString exp;
    Money debit, credit, bal, debitBase, creditBase, balBase, baseCyBal;
    double qty = 0;
    Money price;
};

// The record's item code by its class: 0 "*", 1 the customer, 2 the
// department, 3 the employee, above 3 the user-defined item.
QString InitTransItemCode(int cls, const QString& cust, const QString& dept, const QString& empl, const QString& obj);

// Whether the two records have the same key (codes without regard to case).
bool SameInitTransKey(const InitTransRecord& a, const InitTransRecord& b);

// The account's rows in the currency, by business number, date and serial.
Result<std::vector<InitTransRecord>> ListInitTrans(Db& db, const QString& acct, const QString& cy);
// The row of the record's key; nullopt when there is none.
Result<std::optional<InitTransRecord>> FindInitTrans(Db& db, const InitTransRecord& key);
// The highest serial of the record's business (account, class, item,
// customer, department, employee, currency, business number and date) plus
// one; 1 for a new business.
int NextInitTransSerial(Db& db, const InitTransRecord& key);

// One question the business number raises, in the order they are asked.
struct TransIdQuestion {
    // OthersYesNoCancel: "如果其它…也有…，是否都继续？" (Yes writes at once,
    // No goes on to the next question, Cancel refuses); YesNo: No refuses,
    // after showing `refusal` when that is not empty.
    enum Kind { OthersYesNoCancel, YesNo };
    Kind kind = YesNo;
    QString text;
    QString refusal;
};
// The questions for saving `rec`: the rows of other accounts (or items) and
// of other currencies that carry its business number.  Read-only.
Result<std::vector<TransIdQuestion>> TransIdQuestions(Db& db, const InitTransRecord& rec);

enum class InitTransSaveOutcome { Saved, Duplicate, NotFound, Failed };
// Writes `rec`; with `replaced` that record is deleted first in the same
// transaction (NotFound when it is gone).  A key that exists gives
// Duplicate and changes nothing.
InitTransSaveOutcome SaveInitTrans(Db& db, const InitTransRecord& rec, const InitTransRecord* replaced);
// Deletes the record; false after a failure (the error is the current one).
bool DeleteInitTrans(Db& db, const InitTransRecord& rec);
// The delete after a question: in one transaction the record is read again
// and deleted only while it is still as the user saw it (another
// workstation may have changed or deleted it while the question was open).
enum class InitTransDeleteOutcome { Deleted, Gone, Changed, Failed };
InitTransDeleteOutcome DeleteInitTransAsSeen(Db& db, const InitTransRecord& seen);

}  // namespace qb::contacts
