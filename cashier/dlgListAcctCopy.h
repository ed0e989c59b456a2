#pragma once
// The dialog that hosts the cashier's reverse close (出纳反轧账): the panel
// picTRUnclosing with the date to go back to, a progress bar and 完成 /
// 取消.  The run itself is ReverseCashierClose (day_close.h).

#include "platform/qt_fwd.h"

#include <QDate>
#include <QDialog>

namespace qb {
class Db;
class DateBox;
}  // namespace qb

namespace qb::cashier {

class dlgListAcctCopy : public QDialog {
    Q_OBJECT
public:
    explicit dlgListAcctCopy(Db& db, QWidget* parent = nullptr);

    // 完成: the checks, then the run; true when the reversal was done (the
    // dialog then closes, as it does after a failure).
    bool finish();

    QWidget* picTRUnclosing = nullptr;
    QLabel* lblStatus = nullptr;
    DateBox* txtDateBefore = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* btnTROK = nullptr;
    QPushButton* btnTRCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void dateChanged();
    void cancel();

    Db& m_db;
    QDate m_lastClosed;
    bool m_running = false;
    bool m_interrupt = false;
};

// The navigator's 出纳反轧账: administrators only ("请由管理员来执行反轧账操作。").
void OpenCashierReverseClose();

}  // namespace qb::cashier
