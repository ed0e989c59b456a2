#pragma once
// The opening quantities of open-item accounts against their opening open
// items: every item row (and the account row of an account without item
// classes) of an open-item account that keeps quantities, compared with the
// sum of its open items' quantities (a credit line counts negative), both in
// the account's direction.

#include "platform/qt_fwd.h"
#include "platform/sql/db.h"

#include <QDialog>
#include <QString>
#include <vector>

namespace qb::opening {

struct InitQtyDifference {
    QString acct;
    QString clsName;  // blank for the account row
    QString obj;      // "(全部)" for a class total, blank for the account row
    double balance = 0, sum = 0;
    double difference() const { return balance - sum; }
};

// The rows whose balance and open-item sum differ by more than 0.0000001.
Result<std::vector<InitQtyDifference>> InitOpenItemQuantityDifferences(Db& db);

// 往来科目和往来业务初始数量余额不一致性列表: the differences, read only.
class dlgInitQtyBalVerify : public QDialog {
    Q_OBJECT
public:
    explicit dlgInitQtyBalVerify(const std::vector<InitQtyDifference>& rows, QWidget* parent = nullptr);
    QTableWidget* vaSpread = nullptr;
};

// True when every quantity agrees.  With show, the differences are listed
// in the dialog, or a message says that all agree; a database error is
// reported and gives false.
bool VerifyInitOpenItemQuantities(Db& db, bool show, QWidget* parent = nullptr);

}  // namespace qb::opening
