#pragma once
// The pay-cost distribution: which expense account (debit) and which
// wages-payable account (credit) each pay item of each employee category is
// charged to (PADistribute), and the transfer voucher that charges the
// current period's pay values to them.
//
// The wizard edits a DistributionMap: one cell per (category, item) of the
// lists it shows, bound to the category and item ids (so a category list
// edited while the wizard is open keeps every cell on its category).  Rows
// of categories or items the lists do not show are never read or written.

#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qb {
class Db;
}

namespace qb::payroll {

// One (category, item) pair: class 0 means the account carries no item.
struct DistributionCell {
    QString debitAcct, creditAcct;
    int debitCls = 0, creditCls = 0;
    QString debitObj, creditObj;

    bool operator==(const DistributionCell&) const = default;
};

struct DistributionEntry {
    int id = 0;
    QString name;
};

class DistributionMap {
public:
    // The categories (every GLEmpGroup row but 0, by id), the items (numeric
    // pay items not taken out of the list, in list order) and the cells of
    // the stored rows of both.
    Result<void> load(Db& db);
    // Reads the category list again (after it was edited); cells stay on
    // their category ids.
    Result<void> reloadCategories(Db& db);

    const std::vector<DistributionEntry>& categories() const { return m_categories; }
    const std::vector<DistributionEntry>& items() const { return m_items; }
    bool hasLists() const { return !m_categories.empty() && !m_items.empty(); }

    DistributionCell cell(int category, int item) const;
    void setCell(int category, int item, const DistributionCell& cell);

    // Writes every listed cell, in one transaction: a cell with both
    // accounts set is added or updated, a stored row whose cell lacks an
    // account is deleted.
    Result<void> save(Db& db) const;
    // True when some listed cell differs from the stored rows.
    Result<bool> hasUnsavedChanges(Db& db) const;
    // True when a row is stored for some listed (category, item).
    Result<bool> anyRowExists(Db& db) const;

private:
    static qint64 key(int category, int item) { return (qint64(category) << 32) | quint32(item); }
    Result<QHash<qint64, DistributionCell>> stored(Db& db) const;

    std::vector<DistributionEntry> m_categories, m_items;
    QHash<qint64, DistributionCell> m_cells;
};

// The item class an account asks for in the wizard: the class of a detail
// account (0 when it has none or is no detail account); a credit account
// kept by department asks for none.  -1 when the account carries several
// classes.
int DistributionAccountClass(Db& db, const QString& account, bool credit);

// The boxes of a row, which the check names.
enum class DistributionBox { DebitAcct, DebitObj, CreditAcct, CreditObj };
struct DistributionRowFault {
    QString message;
    DistributionBox box;
};
// Checks a cell as the wizard's boxes hold it (class from the account):
// detail accounts, the items of the shown item boxes (present, not
// deleted; the code is taken as stored), both accounts or neither.  The
// class captions are "<class name>代码：".  nullopt when it passes.
std::optional<DistributionRowFault> CheckDistributionRow(Db& db, DistributionCell& cell);
// The check the wizard makes on leaving page 2 forwards: a debit account
// with several item classes, unless the option PA_DistrbAcctCanMutiCls
// allows it.
bool DebitAccountMultiClassRefused(Db& db, const QString& account);
inline constexpr char kMultiClassDebitText[] = "“工资费用科目”科目不能是多核算科目。";

// ---- The voucher -------------------------------------------------------

struct DistributionVoucherRequest {
    QDate date;
    QString group;    // the chosen voucher group (ignored without groups)
    QString summary;  // FExp of every entry
};

// One summed line of the voucher.
struct DistributionLine {
    QString account;
    int cls = 0;
    QString item;  // "*" without class
    bool debit = true;
    Money amount;
};

// The summed lines of the period: for each mapping row and each employee of
// its category who counts in the period (hired by its end, not gone before
// its start, employee item neither deleted nor disabled for the period,
// pay item not deleted), the value added to the debit and the credit line.
// An account kept by department takes the employee's department.  Debit
// lines first, then credit lines, each by account, class and item.
Result<std::vector<DistributionLine>> SumDistributionLines(Db& db, int period);
// The refusal of the period's voucher when an employee who counts has a
// value, not 0, on an account kept by department but belongs to no
// department; it names the first such employee and the account.  nullopt
// when there is none.
Result<std::optional<QString>> RefuseEmployeesWithoutDepartment(Db& db, int period);

enum class DistributionEnd {
    Made,        // voucher made; the wizard closes
    Stays,       // stopped with a message; the wizard stays open
    DateRefused, // the date lies outside the current period (focus on the date)
    Closes,      // refused by the voucher's checks or too few entries; the wizard closes
};
struct DistributionOutcome {
    DistributionEnd end = DistributionEnd::Stays;
    QString group;
    int number = 0;
};
struct DistributionFeedback {
    std::function<void(const QString&)> status;
    std::function<void(int value, int maximum)> progress;
};

inline constexpr char kDistributionStatusText[] = "按“完成”按钮开始工资费用分配";

// The run of the wizard's "完成": saves the map (that write stands), then,
// after the rerun question, sums the lines and writes the voucher under the
// key lock in one transaction, shows the outcome, refreshes the voucher
// journal and posts when the options say so.  In a set that keeps no
// decimals each side's lines are whole units adding up to the side's total
// rounded to a whole unit.  Log "G003001".
DistributionOutcome MakeDistributionVoucher(Db& db, const DistributionMap& map, const DistributionVoucherRequest& request,
                                            const DistributionFeedback& feedback = {});

// True when a voucher of module "PA" that is not deleted exists in the period.
Result<bool> PeriodHasPayVoucher(Db& db, int period);

}  // namespace qb::payroll
