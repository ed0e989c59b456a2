#pragma once
// 反过账: full unposting of the current period, or, with "部分凭证反过账"
// ticked, of the posted entries the six condition rows select.  完成 runs
// once and closes the dialog; Cancel during a run asks "是否中断反过账？".

#include "period/closing_support.h"
#include "period/wizard_widgets.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::conditions {
class ConditionRows;
}

namespace qb::period {

class dlgUnposting : public InterruptibleDialog {
    Q_OBJECT
public:
    explicit dlgUnposting(QWidget* parent = nullptr);

    qb::conditions::ConditionRows* conditions() const { return m_conditions; }
    RunOutcome outcome() const { return m_outcome; }

private:
    void start();
    void showConditions();

    QCheckBox* m_partial = nullptr;
    QWidget* m_page = nullptr;
    qb::conditions::ConditionRows* m_conditions = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    RunOutcome m_outcome = RunOutcome::Refused;
};

// 反结账: the password, then the reverse close.
class dlgUnclosing : public InterruptibleDialog {
    Q_OBJECT
public:
    explicit dlgUnclosing(QWidget* parent = nullptr);

protected:
    // Closing, the frame's status bar shows the (possibly earlier) period.
    void done(int result) override;

private:
    void start();

    QLineEdit* m_password = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The menu's 反过账 and 反结账 with their refusals (a custom calendar, the
// group template, a user who is not an administrator).
void OpenUnposting();
void OpenUnclosing();
// Registers 结账, 反过账 and 反结账 with the navigator.
void RegisterClosingCommands();

}  // namespace qb::period
