#pragma once
// 凭证过账: the posting wizard.  Four pages: the introduction, the gap rule
// with the choice of partial posting, six filter rows (only when partial
// posting is ticked) and the last page, whose 完成 starts the run and then
// shows its summary.  Cancel during a run asks "是否中断过账过程？"; Yes
// stops the run before it commits, so nothing is written.

#include "basedata/condition_builder.h"
#include "period/posting_run.h"
#include "period/wizard_widgets.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <array>

namespace qb::conditions {
class ConditionRows;
}

namespace qb::period {

class dlgPosting : public InterruptibleDialog {
    Q_OBJECT
public:
    explicit dlgPosting(QWidget* parent = nullptr);

    // 1 introduction, 2 rule page, 3 filter page, 4 last page, 5 posted.
    int state() const { return m_state; }
    // The run with the wizard's choices (also what a caller of the loaded,
    // never shown form calls).
    void Posting();

    // The six filter rows as the builder reads them.
    std::vector<conditions::FilterCondition> filterRows() const;

protected:
    void reject() override;

private:
    void forward();
    void back();
    void showPage(int page);

    std::vector<conditions::QueryField> m_fields;
    conditions::ConditionRows* m_conditions = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::array<QRadioButton*, 3> m_opt{};
    QLabel* m_ruleLabel = nullptr;
    QCheckBox* m_partial = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_prompt = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_state = 1;
};

// The launcher of 凭证过账: the right (posting, bit 128) and the modal wizard.
void OpenPostingDialog();
// Registers 凭证过账 (mnuWVchPosting) with the navigator, and the closing
// commands (结账, 反过账, 反结账).
void RegisterPeriodCommands();

}  // namespace qb::period
