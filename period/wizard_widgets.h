#pragma once
// Pieces the closing, unposting and generating wizards share: a wrapped
// label, the row of their buttons (完成 or 前进 > as the default, then 取消;
// a wizard's < 后退 first), the voucher group row, a look-up button, Enter
// on a grid's last row, and the interruptible run.

#include "period/closing_support.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <QString>

#include <functional>

namespace qb {
class Db;
class EntryGrid;
}

namespace qb::period {

QLabel* WrappedLabel(const QString& text, QWidget* parent);

// After a close or a reverse close: the run's bar, when it shows, stands
// full; then "<done>，当前会计期间为2026年第2期。"
void TellCurrentPeriod(Db& db, const QString& done, QProgressBar* progress = nullptr);

struct OkCancelButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
// Adds the row to `layout`: btnOK (default) with `okText`, btnCancel "取消".
OkCancelButtons AddOkCancelRow(QBoxLayout* layout, QWidget* parent, const QString& okText);

struct WizardButtons {
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QPushButton* cancel = nullptr;
};
// Adds a wizard's row to `layout`: "< 后退" (off: the first page shows),
// the default `nextText` and "取消", named as given; only the default
// button takes Enter.
WizardButtons AddWizardButtonRow(QBoxLayout* layout, QWidget* parent, const char* backName, const char* nextName,
                                 const QString& nextText);

struct RunStatus {
    QLabel* status = nullptr;
    QProgressBar* progress = nullptr;
};
// Adds the status line of a run (lblStatus, saying `text`) and below it its
// progress bar (Progress, hidden until the run shows it) to `layout`.
RunStatus AddRunStatus(QBoxLayout* layout, QWidget* parent, const QString& text, bool wrapped = false);

// Feedback of a run on its status line and progress bar (shown at the first
// step); the window repaints at each status and every `repaintEvery`
// progress steps.  The caller adds the cancel question.
RunFeedback RunFeedbackOn(QProgressBar* progress, QLabel* status, int repaintEvery = 1);

// A "..." button that opens a look-up beside its box.
QPushButton* LookUpButton(const char* name, QWidget* parent);

struct VoucherGroupRow {
    QLabel* label = nullptr;
    QComboBox* list = nullptr;
};
// Adds "凭证字：" and the group list (lblVchGroup, lstVchGroup) at `row` of
// `form`: with voucher groups the set's groups, the last one chosen; without
// them both stay hidden.
VoucherGroupRow AddVoucherGroupRow(Db& db, QGridLayout* form, int row, QWidget* parent);

// Enter on the grid's last row, out of editing, goes on as 前进 does: `next`
// runs once the key is done with.
void NextOnEnterAtLastRow(EntryGrid* grid, QObject* context, std::function<void()> next);

// A dialog whose run can be interrupted: while idle, Cancel, Esc and the
// close box close it; while the run goes on they ask `question` (with
// `defaultButton` as AskYesNo takes it), and Yes raises the flag the run
// polls between its steps.  The dialog stays open until the run returns.
class InterruptibleDialog : public QDialog {
public:
    InterruptibleDialog(QString question, int defaultButton, QWidget* parent);

protected:
    void cancel();
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

    bool m_running = false;
    bool m_cancelFlag = false;

private:
    QString m_question;
    int m_defaultButton = 0;
};

}  // namespace qb::period
