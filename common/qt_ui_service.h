#pragma once
// QtUiService: the UI service the frame installs.  Boxes are QMessageBox
// dialogs, the wait cursor is the application's override cursor, and the
// status text and progress go to the two widgets of the frame's status bar.
//
// Escape: escapePressed() lets pending events run first, so a long run that
// polls it before each record sees a key typed meanwhile.  Only an Escape
// that arrives during such a poll counts: while a run works the event loop
// waits, so its keys arrive at its next poll, and an Escape pressed before
// the run (a dialog's cancel, a closed menu) has reached its own widget
// already and cancels nothing later.  During the poll the filter swallows
// user input (keys, clicks, shortcuts), so nothing else starts inside a long
// run.  Outside a poll every key reaches the focused widget untouched.

#include "common/ui_service.h"
#include "platform/qt_fwd.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace qb::common {

class QtUiService final : public QObject, public UiService {
    Q_OBJECT
public:
    explicit QtUiService(QObject* parent = nullptr);
    ~QtUiService() override;

    // The frame owns both widgets and calls this once they exist; before that
    // the status and progress calls only remember the status text.  The
    // progress bar is hidden until showProgress.
    void attachStatusBar(QLabel* messagePanel, QProgressBar* progress);
    // The second panel (hidden until a window shows it).
    void attachStatusPanel2(QLabel* panel);
    // What refreshSessionStatus runs: the frame's panels read again.
    void setSessionStatusRefresh(std::function<void()> refresh) { m_refreshSession = std::move(refresh); }
    void refreshSessionStatus() override {
        if (m_refreshSession)
            m_refreshSession();
    }

    int messageBox(const QString& prompt, int style, const QString& title) override;
    void beep() override;
    void setWaitCursor(bool on) override;
    void setStatusText(const QString& text) override;
    QString statusText() const override;
    void showProgress(int minimum, int maximum, int value) override;
    void setProgressValue(int value) override;
    void hideProgress() override;
    void showStatusPanel2(bool shown) override;
    void setStatusPanel2Text(const QString& text) override;
    bool escapePressed() override;
    void resetEscape() override { m_escape = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLabel> m_panel;
    QPointer<QProgressBar> m_progress;
    QPointer<QLabel> m_panel2;
    QString m_status;
    std::function<void()> m_refreshSession;
    bool m_overrideCursor = false;
    bool m_escape = false;
    bool m_polling = false;  // inside escapePressed()
    int m_pollLevel = 0;     // the event-loop level of the poll
};

}  // namespace qb::common
