/*
 * Plays the user for code that asks through the UI service: boxes take their answers from a queue,
 * Escape comes at a chosen poll, and the other calls only update recorded state.
 */
#include "tests/support/scripted_ui.h"

namespace qb::test {

QStringList ScriptedUi::prompts() const {
    QStringList out;
    for (const RecordedBox& box : m_boxes) out << box.prompt;
    return out;
}

void ScriptedUi::escapeAfterPolls(int n) {
    // Stored as an absolute poll number: after 5 polls, n = 2 gives 7, so the second poll from now
    // reports Escape.
    m_escapeAtPoll = n > 0 ? m_polls + n : 0;
}

void ScriptedUi::clearRecords() {
    m_boxes.clear();
    m_beeps = 0;
    m_waitOn = m_waitOff = 0;
    m_statusHistory.clear();
    m_sessionRefreshes = 0;
}

int ScriptedUi::messageBox(const QString& prompt, int style, const QString& title) {
    // Runs before the queue is read, so the action can still queue the answer to this very box.
    if (m_whileOpen)
        m_whileOpen(prompt);
    int result = qb::common::DefaultButtonResult(style);
    if (!m_answers.empty()) {
        result = m_answers.front();
        m_answers.pop_front();
    }
    m_boxes.push_back(RecordedBox{prompt, style, title, result});
    return result;
}

void ScriptedUi::setWaitCursor(bool on) {
    // Every call counts, so a test sees a pointer that flickers in nested runs.
    m_waitCursor = on;
    ++(on ? m_waitOn : m_waitOff);
}

void ScriptedUi::setStatusText(const QString& text) {
    m_status = text;
    m_statusHistory << text;
}

void ScriptedUi::showProgress(int minimum, int maximum, int value) {
    m_progressVisible = true;
    m_progressMin = minimum;
    m_progressMax = maximum;
    m_progressValue = value;
}

bool ScriptedUi::escapePressed() {
    ++m_polls;
    if (m_escapeAtPoll > 0 && m_polls >= m_escapeAtPoll) {
        m_escape = true;
        // Disarmed once reached; otherwise the next poll after resetEscape() would set Escape
        // again.
        m_escapeAtPoll = 0;
    }
    return m_escape;
}

}  // namespace qb::test
