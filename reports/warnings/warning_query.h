#pragma once
// The account warning query (预警查询): for one account or item, currency
// and period the current figures, unposted vouchers included, beside the
// lower and upper values of its warning definition.

#include "platform/money.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace qb {
class Db;
class EntryGrid;
}

namespace qb::reports {

// The six figures in the order of the result columns: debit balance, debit
// amount, year-to-date debit, credit balance, credit amount, year-to-date
// credit; the warning row's lower and upper values in the same order.  The
// balance, unposted entries netted in, shows in the column of the account's
// side (of each detail account's side when a parent is summed), a credit
// balance as a positive credit figure, as the limits are written.
struct WarningReport {
    std::array<Money, 6> figures{};
    // The logged-on user may not see the account, or an account under it
    // whose figures the query holds: the figures show "*****".
    bool masked = false;
    bool hasWarningRow = false;
    std::array<Money, 6> lower{}, upper{};
};
// cls 0 for the whole account; an empty item is "*".
WarningReport ComputeAccountWarningReport(Db& db, const QString& account, std::int64_t cls, const QString& item,
                                          const QString& currency, int period);

// dlgWarnBudget (警告): the result grid and the query's key.
class dlgWarnBudget : public QDialog {
    Q_OBJECT
public:
    explicit dlgWarnBudget(QWidget* parent = nullptr);
    void fill(const WarningReport& report, const QString& caption);
    EntryGrid* grid = nullptr;
    QLabel* lblAcct = nullptr;
    QPushButton* CmdOK = nullptr;
};

// dlgWarnBudgetFilter (查询科目预警数和实际数): the key of the query.
class dlgWarnBudgetFilter : public QDialog {
    Q_OBJECT
public:
    explicit dlgWarnBudgetFilter(Db& db, QWidget* parent = nullptr);
    // "确认": checks the key and shows the result; false when refused.
    bool confirm();

    QLineEdit* txtAcctID = nullptr;
    QPushButton* btnGetAcctID = nullptr;
    QLineEdit* txtObjID = nullptr;
    QPushButton* btnGetObjID = nullptr;
    QComboBox* lstCy = nullptr;
    QSpinBox* txtPeriod = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void accountChanged();
    Db& m_db;
};

// ShowAccountWarningReport: the result window, modal (tests observe it).
void ShowAccountWarningReport(Db& db, const QString& account, std::int64_t cls, const QString& item,
                              const QString& currency, int period, QWidget* parent = nullptr);
using WarnBudgetObserver = std::function<void(dlgWarnBudget&)>;
WarnBudgetObserver SetWarnBudgetObserver(WarnBudgetObserver observer);

// The command 预警查询: needs the query's right.
void OpenWarningQueryFilter();

}  // namespace qb::reports
