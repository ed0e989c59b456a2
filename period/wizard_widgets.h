#pragma once
// Pieces the closing and unposting dialogs share: a wrapped label, the row
// of their two buttons (完成 or 前进 > as the default, then 取消) and the
// interruptible run.

#include <QDialog>
#include <QString>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace qb {
class Db;
}

namespace qb::period {

QLabel* WrappedLabel(const QString& text, QWidget* parent);

// After a close or a reverse close: "<done>，当前会计期间为2026年第2期。"
void TellCurrentPeriod(Db& db, const QString& done);

struct OkCancelButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
// Adds the row to `layout`: btnOK (default) with `okText`, btnCancel "取消".
OkCancelButtons AddOkCancelRow(QBoxLayout* layout, QWidget* parent, const QString& okText);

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
