#pragma once
// JournalFilterDialog: what dlgCashJnlFilter and dlgBankJnlFilter share.  The
// dialog chooses the account, the currency, a range of periods or dates (the
// bank dialog also items outstanding for a number of days at a cut-off
// date), the debit or credit side, an amount range and the carry rows of
// printed pages; the bank dialog adds the reconciliation state, the
// settlement method and a settlement-number range.
//
// It neither queries nor returns a condition: "确定" checks the entries,
// tags the dialog "OK" and hides it; it stays loaded beside its window, which
// reads filter() at every refresh.  Shown again it keeps the last choice.

#include "books/shell/filter_dialog.h"
#include "cashier/journal_view.h"
#include "platform/qt_fwd.h"

#include <array>

namespace qb {
class AmountBox;
class DateBox;
class Db;
class IntegerBox;
}  // namespace qb

namespace qb::cashier {

inline constexpr char kPeriodOrderText[] = "启始年度期间不能大于终止年度期间。";
inline constexpr char kDateOrderText[] = "启始日期不能大于终止日期。";
inline constexpr char kAmountOrderText[] = "金额范围的上限必须大于下限或为零。";

class JournalFilterDialog : public books::FilterDialog {
    Q_OBJECT
public:
    ~JournalFilterDialog() override;

    // Runs the first activation, then shows the dialog modally; true when it
    // was left with "确定".
    bool run();
    // Runs the first activation now (showing the dialog does it too).
    void activate();
    // The choice as the controls stand.
    JournalFilter filter() const;
    // The checks of "确定"; on success tags "OK" and hides.
    void ok();
    // Selects the account and runs the account choice (tests, and the
    // window's opening with a preset).
    void chooseAccount(const QString& code);
    // The bank dialog's mode: 0 bank journal, 1 bank statement.
    int mode() const { return m_mode; }

    QComboBox* lstAcctID = nullptr;
    QComboBox* lstCy = nullptr;
    std::array<QRadioButton*, 3> optStyle{};
    std::array<QWidget*, 3> picStyle{};
    IntegerBox* txtStartYear = nullptr;
    IntegerBox* txtStartPeriod = nullptr;
    IntegerBox* txtEndYear = nullptr;
    IntegerBox* txtEndPeriod = nullptr;
    DateBox* txtStartDate = nullptr;
    DateBox* txtEndDate = nullptr;
    std::array<QRadioButton*, 3> optDirect{};
    AmountBox* txtStartAmt = nullptr;
    AmountBox* txtEndAmt = nullptr;
    QCheckBox* optForwardNext = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    // Bank only.
    DateBox* txtByDate = nullptr;
    IntegerBox* txtDays = nullptr;
    std::array<QRadioButton*, 3> optInclude{};
    QComboBox* lstSettleCode = nullptr;
    QLineEdit* txtStartSettleNo = nullptr;
    QLineEdit* txtEndSettleNo = nullptr;

protected:
    JournalFilterDialog(Db& db, JournalKind kind, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool isBank() const { return m_kind == JournalKind::Bank; }
    QString captionBase() const;
    void accountClicked();
    void styleClicked(int index);

    Db& m_db;
    JournalKind m_kind;
    int m_mode = 0;
    bool m_firstActivation = true;
};

}  // namespace qb::cashier
