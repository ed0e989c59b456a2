#pragma once
// 初始往来业务资料: one opening open item of an account and currency, added
// ("Add": records one after another) or changed ("M": the record chosen in
// the list).  OK checks the record and writes it in one transaction; the
// questions about a business number already used elsewhere are asked before
// that transaction begins, so no write waits on the user.

#include "contacts/openitems/init_trans_store.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::contacts {

// What the list hands the editor: its account, currency and item class, and
// in mode "M" the chosen record's key.
struct InitTransContext {
    QString acct, cy;
    int cls = 0;
    InitTransRecord selected;
};

class dlgInitTrans : public QDialog {
    Q_OBJECT
public:
    dlgInitTrans(Db& db, const InitTransContext& context, const QString& mode, QWidget* parent = nullptr);

    // "OK" once a record was saved in mode "M".
    QString tag() const { return m_tag; }
    // How many records were saved (the list then reads itself again).
    int savedCount() const { return m_saved; }
    // Recomputes the serial number of the business.
    void set_txtOrder();
    // 确定 / 增加: true when the record was written.
    bool ok();

    QLineEdit *txtTransID, *txtExp, *txtDebit, *txtCredit, *txtBal, *txtDebitBase, *txtCreditBase, *txtBalBase,
        *txtBaseBal, *txtQty, *txtCustID, *txtDeptID, *txtEmplID, *txtObjID;
    QDateEdit* txtDate;
    QSpinBox* txtOrder;
    QPushButton *btnLookupCust, *btnLookupDept, *btnLookupEmpl, *btnLookupObj, *btnOK, *btnCancel;
    QLabel *LblCust, *LblDept, *LblEmpl, *LblObj, *lblqty, *lblDebitBase, *lblCreditBase, *lblBalBase, *Label11;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void firstActivation();
    void lookup(QLineEdit* box, int cls);
    void debitEdited();
    void creditEdited();
    void baseEdited();
    void setAmount(QLineEdit* box, Money value);
    Money amount(QLineEdit* box) const;
    bool refuse(const QString& text, QWidget* focus);
    QString code(QLineEdit* box) const;

    Db& m_db;
    InitTransContext m_ctx;
    QString m_mode, m_tag;
    double m_rate = 1;
    bool m_foreign = false;
    bool m_first = true;
    int m_saved = 0;
    // The business the serial number counts in.
    QString m_serialTransId;
    QDate m_serialDate;
    QString m_cust = QStringLiteral("*"), m_dept = QStringLiteral("*"), m_empl = QStringLiteral("*"),
            m_obj = QStringLiteral("*");
};

}  // namespace qb::contacts
