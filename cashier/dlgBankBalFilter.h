#pragma once
// dlgBankBalFilter: an account, its currency and a closing date (and, for the
// long-outstanding items, a number of days).  The mode comes from the tag at
// the first showing: "BANKNOTREACH" (长期未达账, days shown), "CASHCHECK"
// (现金盘点与对账, cash accounts, the date not before the cashier start), any
// other text 银行存款余额调节表.  "确定" tags "OK" and hides, "取消" tags
// "Cancel"; the dialog stays beside its window with the last choice.  Each
// window has a dialog of its own.

#include "books/shell/filter_dialog.h"
#include "platform/qt_fwd.h"

#include <QDate>

namespace qb {
class DateBox;
class Db;
}  // namespace qb

namespace qb::cashier {

inline constexpr char kCashCheckDateText[] = "现金对账日期不能早于启用日期！";

class dlgBankBalFilter : public books::FilterDialog {
    Q_OBJECT
public:
    explicit dlgBankBalFilter(Db& db, QWidget* parent = nullptr);
    // Runs the first activation, then shows the dialog modally; true on "OK".
    bool run();
    void activate();
    void ok();

    QString account() const;
    QString currency() const;
    QDate closingDate() const;
    int days() const;

    QLabel* lblAcctID = nullptr;
    QComboBox* lstAcctID = nullptr;
    QComboBox* lstCy = nullptr;
    DateBox* txtDate = nullptr;
    QLabel* lblDays = nullptr;
    QSpinBox* txtDays = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void accountClicked();

    Db& m_db;
    QString m_mode;
    bool m_firstActivation = true;
};

}  // namespace qb::cashier
