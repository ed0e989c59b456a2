/*
 * Drives the running program from a list of text steps. A ScriptRunner, owned by the frame, tries
 * the current step on each timer tick until it succeeds and then moves on to the next. Keys and
 * tool clicks are posted to the event queue instead of being carried out in place, so the ticks go
 * on inside the loop of a dialog that a step opens. The script ends when the steps run out, a step
 * is unknown or one waits too long; the program itself keeps running.
 */
#include "app/test_script.h"

#include "app/MainFrame.h"
#include "platform/command_bar/command_bar.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace qb::app {

namespace {

constexpr int kTickMs = 50;
constexpr qint64 kStepTimeoutMs = 60000;

// inherits() also accepts base classes, so wait:QDialog is met by a visible window of any class
// derived from QDialog.
bool matches(const QWidget* w, const QString& name) {
    return w->isVisible() && (w->objectName() == name || w->inherits(name.toLatin1().constData()));
}

bool visibleWidgetNamed(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (matches(top, name))
            return true;
        for (const QWidget* child : top->findChildren<QWidget*>())
            if (matches(child, name))
                return true;
    }
    return false;
}

// Where a key goes: the open popup menu, else the focus of the modal dialog
// or of the active window.
QWidget* keyTarget(MainFrame& frame) {
    // An open menu takes the keyboard without becoming the active window, so it has to be asked
    // for first.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    if (!window)
        window = &frame;
    QWidget* focus = window->focusWidget();
    return focus ? focus : window;
}

// Edit fields insert the text of a key event, not its key code, so the text must be supplied.
// Letters come out in lower case even with Shift; a key such as F5 has no text.
QString keyText(Qt::Key key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Space: return QStringLiteral(" ");
    default:
        return key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde ? QString(QChar(int(key))).toLower() : QString();
    }
}

// What a test needs to see when the script is stuck: the dialog in the way.
QString modalText() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return QString();
    QString text = QStringLiteral(" (open: %1 %2").arg(QLatin1String(modal->metaObject()->className()), modal->objectName());
    if (const auto* box = qobject_cast<QMessageBox*>(modal))
        text += QStringLiteral(" \"") + box->text() + QLatin1Char('"');
    return text + QLatin1Char(')');
}

class ScriptRunner : public QObject {
public:
    ScriptRunner(MainFrame& frame, QStringList steps) : QObject(&frame), m_frame(frame), m_steps(std::move(steps)) {
        connect(&m_timer, &QTimer::timeout, this, &ScriptRunner::tick);
        m_timer.start(kTickMs);
        m_waiting.start();
    }

private:
    void tick() {
        if (m_next >= m_steps.size()) {
            m_timer.stop();
            return;
        }
        const QString step = m_steps.at(m_next);
        if (!runStep(step)) {
            // The limit counts from the last step that ran, as the clock is restarted after each
            // one.
            if (m_waiting.elapsed() > kStepTimeoutMs) {
                std::fprintf(stderr, "test-script: timed out at %s%s\n", qPrintable(step), qPrintable(modalText()));
                m_timer.stop();
            }
            return;
        }
        std::fprintf(stderr, "test-script: %s\n", qPrintable(step));
        std::fflush(stderr);
        ++m_next;
        m_waiting.restart();
    }

    // True when the step ran; false while it has to wait.  Actions are posted,
    // so a dialog they open runs its loop outside this call and the script
    // goes on inside it.
    bool runStep(const QString& step) {
        // "tool:mnuFile/ExitSystem" gives the kind "tool" and the argument "mnuFile/ExitSystem",
        // split below at the slash. Without a colon the whole step becomes the kind and ends up as
        // unknown.
        const int colon = step.indexOf(QLatin1Char(':'));
        const QString kind = step.left(colon);
        const QString arg = step.mid(colon + 1);
        if (kind == QLatin1String("wait"))
            return visibleWidgetNamed(arg);
        if (kind == QLatin1String("key"))
            return postKey(arg);
        if (kind == QLatin1String("tool")) {
            const int slash = arg.indexOf(QLatin1Char('/'));
            QAction* action = m_frame.bar().tool(arg.left(slash), arg.mid(slash + 1));
            // A tool that is missing or disabled keeps the step waiting, so a script need not know
            // when the bar is ready.
            if (!action || !action->isEnabled())
                return false;
            QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
            return true;
        }
        std::fprintf(stderr, "test-script: unknown step %s\n", qPrintable(step));
        // Moving the index past the end makes the next tick stop the timer; returning false keeps
        // tick from reporting the step as run.
        m_next = m_steps.size();
        return false;
    }

    bool postKey(const QString& text) {
        const QKeySequence sequence(text, QKeySequence::PortableText);
        if (sequence.isEmpty())
            return false;
        QWidget* target = keyTarget(m_frame);
        // Of a sequence with several chords the first alone is sent.
        const QKeyCombination combination = sequence[0];
        const Qt::Key key = combination.key();
        const QString chars = keyText(key);
        // The event queue takes ownership of both events. If the press closes and destroys the
        // target, the release is dropped with it.
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, combination.keyboardModifiers(), chars));
        QCoreApplication::postEvent(target,
                                    new QKeyEvent(QEvent::KeyRelease, key, combination.keyboardModifiers(), chars));
        return true;
    }

    MainFrame& m_frame;
    QStringList m_steps;
    qsizetype m_next = 0;
    QTimer m_timer;
    QElapsedTimer m_waiting;
};

}  // namespace

void StartTestScript(MainFrame& frame) {
    const QString script = qEnvironmentVariable("QUILLBOOK_TEST_SCRIPT");
    if (!script.trimmed().isEmpty())
        StartTestScript(frame, script);
}

void StartTestScript(MainFrame& frame, const QString& script) {
    // No pointer is kept: the runner is a child of the frame and is destroyed with it.
    new ScriptRunner(frame, script.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts));
}

}  // namespace qb::app
