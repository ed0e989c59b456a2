#pragma once
// dlgSideAcSumFlt (过滤条件): the choices of the counter-account summary:
// the cash and bank account range, the periods of the current year, the
// currency, the level the opposite accounts are summed at and three options.
// It hides on OK (Tag "OK") and on Cancel (Tag left alone) and stays loaded
// while the summary window lives; the window keeps its own copy of the range
// choices (SideAcctSumSnapshot) and writes it back before every refresh and
// before showing the dialog again.
//
// The summary has no condition rows of its own: the condition is that of
// the detail-ledger filter's rows (SqlWhere).

#include "books/counter/side_account_summary.h"
#include "books/shell/filter_dialog.h"
#include "platform/qt_fwd.h"

namespace qb {
class IntegerBox;
}

namespace qb::books {

// What a summary window keeps of the filter between two builds.
struct SideAcctSumSnapshot {
    int startPeriod = 1;
    int endPeriod = 1;
    int currencyIndex = 0;  // entry of the currency list
    QString acctFrom, acctTo;
    bool includeUnposted = false;
    bool operator==(const SideAcctSumSnapshot&) const = default;
};

class dlgSideAcSumFlt : public FilterDialog {
    Q_OBJECT
public:
    explicit dlgSideAcSumFlt(QWidget* parent = nullptr);

    // The condition of the detail-ledger filter's rows ("" when none).
    QString SqlWhere() const;

    // The dialog's values as the generator takes them.
    SideAcctSumFilter filter() const;
    CurrencyMode currencyMode() const;
    // Entries of the currency list: names and codes.
    int currencyEntries() const;
    QString currencyEntryName(int index) const;
    QString currencyEntryCode(int index) const;
    // The caption of the chosen currency, as the window's lblCy shows it.
    QString currencyCaption() const;

    SideAcctSumSnapshot snapshot() const;
    void applySnapshot(const SideAcctSumSnapshot& snapshot);

    // The period boxes as typed (0 when blank).
    int startPeriod() const;
    int endPeriod() const;
    void setPeriods(int start, int end);
    int accountLevel() const;

private:
    void refreshDateRangeLabel();
    void ok();

    IntegerBox* m_startPeriod = nullptr;
    IntegerBox* m_endPeriod = nullptr;
    QLabel* m_dateRange = nullptr;
    QComboBox* m_cy = nullptr;
    QLineEdit* m_startAcct = nullptr;
    QLineEdit* m_endAcct = nullptr;
    QPushButton* m_lookStartAcct = nullptr;
    QPushButton* m_lookEndAcct = nullptr;
    IntegerBox* m_level = nullptr;
    QCheckBox* m_moreSideAc = nullptr;
    QCheckBox* m_forwardNext = nullptr;
    QCheckBox* m_unposted = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;

    int m_currPeriod = 1;
};

}  // namespace qb::books
