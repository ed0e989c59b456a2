#pragma once
// 启用账套: the last step of the opening data.  "继续 >" asks for a backup,
// then enables the set (EnableAccountSet) with the dialog as its reporter:
// the label shows the status or the outcome, the bar the progress, and
// "取消" during the run asks whether to interrupt it.  The caller reads
// tag(): "OK" once the set is enabled.

#include "opening/init_enable.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <functional>

namespace qb::opening {

class dlgCloseInit : public QDialog, public EnableReporter {
    Q_OBJECT
public:
    explicit dlgCloseInit(Db& db, QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    // 1 ready, 2 finished (whatever the result).
    int state() const { return m_state; }
    // The backup asked for before enabling; true when one was written.
    std::function<bool()> backup;

    // EnableReporter.
    void setMessage(const QString& text, const QColor& colour) override;
    void setStatus(const QString& text) override;
    void setRange(int maximum) override;
    void setValue(int value) override;
    bool cancelRequested() override { return m_cancel; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void proceed();
    void cancel();
    void fitTexts();

    Db& m_db;
    QLabel* m_continue = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QString m_tag;
    int m_state = 1;
    bool m_cancel = false;
    bool m_messageSet = false;  // the run left its outcome in the label
};

// 启用账套 from the navigator: the opening data rolled up under the key
// lock, then the dialog.
void OpenEnableAccountSet();

}  // namespace qb::opening
