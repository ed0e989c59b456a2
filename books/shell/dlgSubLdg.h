#pragma once
// dlgSubLdg (凭证筛选): conditions on the voucher lines of the ledger page on
// screen (dates, voucher word and number, explanation, currency, amounts,
// balance, preparer, checker, settlement, business numbers).  The ledger
// windows keep one loaded while any of them is open and write the page on
// screen into its hidden boxes each time a page is shown.  No window command
// shows it yet and nothing reads its conditions: it is kept ready, current,
// for a row filter of the ledger pages.
//
// 确定 sets the tag "OK" and hides the dialog; 取消 hides it and leaves the
// tag alone.

#include "books/shell/filter_dialog.h"
#include "books/subledger/subledger_filter.h"
#include "platform/qt_fwd.h"

namespace qb {
class DateBox;
class IntegerBox;
}  // namespace qb

namespace qb::books {

class dlgSubLdg : public FilterDialog {
    Q_OBJECT
public:
    // `ledger`: the detail ledger's filter (periods and currency entry).
    explicit dlgSubLdg(const SubLedgerFilter& ledger, QWidget* parent = nullptr);

    // The ledger filter the currency rule follows (taken again whenever the
    // ledger's filter is confirmed).
    void setLedgerFilter(const SubLedgerFilter& ledger);
    // The page on screen: account, item class and item of the hidden boxes.
    void setPage(const QString& acct, std::int32_t clsId, const QString& objId);

    // Enables and shows the inputs that fit the page and the choices made
    // (run on activation and after a click in the word or settlement list).
    void UpdateRowFilterControls();

    // Look-ups (F7 or the buttons).
    void lookUpExplanation();
    void lookUpBusinessNumber(QLineEdit* box);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startNumberChanged();
    void endNumberChanged();
    void startDateEdited();
    void endDateEdited();
    void ok();

    DateBox* m_startDate = nullptr;
    DateBox* m_endDate = nullptr;
    QComboBox* m_group = nullptr;
    QLabel* m_startNumLabel = nullptr;
    QLabel* m_endNumLabel = nullptr;
    IntegerBox* m_startNum = nullptr;
    IntegerBox* m_endNum = nullptr;
    QLineEdit* m_exp = nullptr;
    QPushButton* m_lookExp = nullptr;
    QLabel* m_cyLabel = nullptr;
    QComboBox* m_cy = nullptr;
    QLineEdit* m_startDebit = nullptr;
    QLineEdit* m_endDebit = nullptr;
    QLineEdit* m_startCredit = nullptr;
    QLineEdit* m_endCredit = nullptr;
    QLineEdit* m_startBal = nullptr;
    QLineEdit* m_endBal = nullptr;
    QComboBox* m_preparer = nullptr;
    QComboBox* m_checker = nullptr;
    QLabel* m_settleCodeLabel = nullptr;
    QComboBox* m_settleCode = nullptr;
    QLabel* m_settleNumLabel = nullptr;
    QLineEdit* m_settleNum = nullptr;
    QLabel* m_startTransLabel = nullptr;
    QLabel* m_endTransLabel = nullptr;
    QLineEdit* m_startTrans = nullptr;
    QLineEdit* m_endTrans = nullptr;
    QPushButton* m_lookStartTrans = nullptr;
    QPushButton* m_lookEndTrans = nullptr;
    QCheckBox* m_cancelFilter = nullptr;
    QLineEdit* m_acct = nullptr;
    QLineEdit* m_clsId = nullptr;
    QLineEdit* m_objId = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;

    SubLedgerFilter m_ledger;
    bool m_following = false;  // a range rule is writing the other bound
};

// The one row filter the ledger windows share, kept while a ledger window is
// open: made with the ledger's filter on first use, later taking it.
dlgSubLdg& LoadRowFilter(const SubLedgerFilter& ledger);
// The loaded one, or null.
dlgSubLdg* RowFilter();
// Deletes it later (a window closing may be inside one of its calls).
void UnloadRowFilter();

}  // namespace qb::books
