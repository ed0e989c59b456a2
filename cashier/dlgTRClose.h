#pragma once
// 出纳轧账: the two-page wizard of the cashier close.  The first page
// explains; the second takes the close date, 期末轧账 / 年末轧账 and the
// user's password, then runs the close (day_close.h).  While a period-end
// close runs, 取消 asks "是否中断结账过程？" and Yes rolls the run back.

#include "cashier/day_close.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class DateBox;
}

namespace qb::cashier {

class dlgTRClose : public QDialog {
    Q_OBJECT
public:
    explicit dlgTRClose(Db& db, QWidget* parent = nullptr);

    // The second page's Finish: the checks and the close; true when closed.
    bool finish();
    bool running() const { return m_running; }

    QStackedWidget* pages = nullptr;
    DateBox* txtDateNow = nullptr;
    QCheckBox* chkMonthEnd = nullptr;
    QCheckBox* chkYearEnd = nullptr;
    QLineEdit* txtPwd = nullptr;
    QLabel* lblStartPerodicEnd = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void forward();
    void cancel();
    void dateChanged();
    void monthEndClicked();
    void yearEndClicked();
    bool runPeriodEnd(const QDate& date);

    Db& m_db;
    CloseState m_state;
    QDate m_appliedDate;  // the date the rules last saw
    bool m_running = false;
    bool m_interrupt = false;
    bool m_inRules = false;
    bool m_activated = false;
};

// The launcher of 出纳轧账: the right (4, 0, 512), an open dialog brought
// forward, the cashier enabled, then the dialog (log F006056 1 and 3).
void OpenCashierClose();

}  // namespace qb::cashier
