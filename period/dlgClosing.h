#pragma once
// 期末结账: the closing wizard.  An introduction, the password page and, at
// the last period of the year, the year-end page.  At any other period the
// password page's 完成 offers the backup and runs the period close; at the
// last period the year-end page's 完成 makes the year archive, offers the
// backup and runs the year-end close.  No page leads back.

#include "admin/password.h"
#include "period/closing_support.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <functional>

namespace qb::period {

class dlgClosing : public QDialog {
    Q_OBJECT
public:
    explicit dlgClosing(QWidget* parent = nullptr);

    // 0 introduction, 1 password, 2 year-end.
    int page() const;
    bool cancelRequested() const { return m_cancelRequested; }
    const QString& archivePath() const { return m_archivePath; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    // Closing, the frame's status bar shows the (possibly new) period.
    void done(int result) override;

private:
    void forward();
    void cancel();
    void introDone();
    void passwordDone();
    void yearEndDone();
    RunFeedback feedback(QLabel* label);

    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_periodPrompt = nullptr;
    QLabel* m_yearPrompt = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_lastPeriod = false;
    bool m_running = false;
    bool m_cancelRequested = false;
    QString m_archivePath;
};

// The backup the wizard offers before a close (compulsory: the option
// 期末结账时强制备份); true when a backup was written.  The default runs the
// backup dialog; tests install their own.  Returns the previous runner.
using ClosingBackupRunner = std::function<bool(bool compulsory)>;
ClosingBackupRunner SetClosingBackupRunner(ClosingBackupRunner runner);

// 结账: the right (closing), at the last period the register and the archive
// refusal, the other windows closed, then the wizard.
void OpenPeriodClosing();

// True when the password is the current user's (SysUsers of the set).
using admin::CheckUserPassword;

}  // namespace qb::period
