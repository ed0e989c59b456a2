#pragma once
// ScriptedUi: the UI service of tests.  It shows nothing; it records every box
// (prompt, style, title) in order, counts beeps, keeps the cursor, status and
// progress state with the history of status texts, and answers boxes from a
// queue of scripted results.  An empty queue answers with the box's default
// button, which is what pressing Enter gives.
//
//   ScriptedUi ui;
//   ScopedUi installed(ui);             // Ui() is `ui` until the scope ends
//   ui.answer(MsgResult::Yes);
//   RunSomething();
//   EXPECT_EQ(ui.boxes().at(0).title, "系统提示");

#include "common/ui_service.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace qb::test {

struct RecordedBox {
    QString prompt;
    int style = 0;
    QString title;
    int result = 0;  // what the double answered
};

class ScriptedUi : public qb::common::UiService {
public:
    // Queues answers for the next boxes, in order.
    void answer(int result) { m_answers.push_back(result); }
    void answer(std::initializer_list<int> results) {
        m_answers.insert(m_answers.end(), results.begin(), results.end());
    }
    int pendingAnswers() const { return int(m_answers.size()); }
    // Called with each box's prompt while the box is "open", before it is
    // answered: what another workstation does while the user reads it.
    void whileBoxOpen(std::function<void(const QString& prompt)> action) { m_whileOpen = std::move(action); }

    const std::vector<RecordedBox>& boxes() const { return m_boxes; }
    const RecordedBox& lastBox() const { return m_boxes.back(); }
    QStringList prompts() const;
    int beeps() const { return m_beeps; }

    bool waitCursor() const { return m_waitCursor; }
    // How many times the hourglass was asked for and the default pointer
    // restored.
    int waitCursorOnCount() const { return m_waitOn; }
    int waitCursorOffCount() const { return m_waitOff; }
    // Every text the status panel was given, in order.
    const QStringList& statusHistory() const { return m_statusHistory; }
    // How often a run asked the frame to read its session panels again.
    int sessionStatusRefreshes() const { return m_sessionRefreshes; }

    bool progressVisible() const { return m_progressVisible; }
    int progressMin() const { return m_progressMin; }
    int progressMax() const { return m_progressMax; }
    int progressValue() const { return m_progressValue; }

    // escapePressed() turns true on the n-th poll from now (1 = the next one)
    // and stays true until resetEscape().  0 or less switches it off.
    void escapeAfterPolls(int n);
    int escapePolls() const { return m_polls; }

    // Forgets everything recorded (not the queued answers).
    void clearRecords();

    int messageBox(const QString& prompt, int style, const QString& title) override;
    void beep() override { ++m_beeps; }
    void setWaitCursor(bool on) override;
    void setStatusText(const QString& text) override;
    QString statusText() const override { return m_status; }
    void showProgress(int minimum, int maximum, int value) override;
    void setProgressValue(int value) override { m_progressValue = value; }
    void hideProgress() override { m_progressVisible = false; }
    void refreshSessionStatus() override { ++m_sessionRefreshes; }
    bool escapePressed() override;
    void resetEscape() override { m_escape = false; }

private:
    std::deque<int> m_answers;
    std::function<void(const QString&)> m_whileOpen;
    std::vector<RecordedBox> m_boxes;
    int m_beeps = 0;
    bool m_waitCursor = false;
    int m_waitOn = 0;
    int m_waitOff = 0;
    QString m_status;
    QStringList m_statusHistory;
    int m_sessionRefreshes = 0;
    bool m_progressVisible = false;
    int m_progressMin = 0;
    int m_progressMax = 0;
    int m_progressValue = 0;
    int m_polls = 0;
    int m_escapeAtPoll = 0;  // 0: never
    bool m_escape = false;
};

// Installs a service for the life of the scope and puts the previous one back.
class ScopedUi {
public:
    explicit ScopedUi(qb::common::UiService& service)
        : m_previous(qb::common::InstallUiService(&service)) {}
    ~ScopedUi() { qb::common::InstallUiService(m_previous); }
    ScopedUi(const ScopedUi&) = delete;
    ScopedUi& operator=(const ScopedUi&) = delete;

private:
    qb::common::UiService* m_previous;
};

}  // namespace qb::test
