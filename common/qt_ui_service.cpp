/*
 * Carries out the UI service with Qt widgets: message boxes, the wait cursor, status panels, the
 * progress bar and the Escape check. Status calls work before any widget is attached, and a panel
 * attached later takes over the text set so far. During a long run escapePressed pumps the event
 * queue while eventFilter, installed on the application, notes Escape and swallows other input;
 * the two work together through m_polling, m_pollLevel and m_escape.
 */
#include "common/qt_ui_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>
#include <utility>

namespace qb::common {
namespace {

QMessageBox::Icon iconOf(int style) {
    // The icon bits form one number rather than separate flags, so they are masked out and
    // compared as a whole; an unknown value shows no icon.
    switch (style & 0x70) {
    case MsgStyle::Critical: return QMessageBox::Critical;
    case MsgStyle::Question: return QMessageBox::Question;
    case MsgStyle::Exclamation: return QMessageBox::Warning;
    case MsgStyle::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

struct ButtonDef {
    QMessageBox::StandardButton button;
    int result;
};

// The order of the entries matters: messageBox picks the default button by its index in this list.
// An unknown button set falls back to a single OK.
std::vector<ButtonDef> buttonsOf(int style) {
    using B = QMessageBox;
    switch (style & 0x0F) {
    case MsgStyle::OkCancel: return {{B::Ok, MsgResult::Ok}, {B::Cancel, MsgResult::Cancel}};
    case MsgStyle::AbortRetryIgnore:
        return {{B::Abort, MsgResult::Abort}, {B::Retry, MsgResult::Retry},
                {B::Ignore, MsgResult::Ignore}};
    case MsgStyle::YesNoCancel:
        return {{B::Yes, MsgResult::Yes}, {B::No, MsgResult::No}, {B::Cancel, MsgResult::Cancel}};
    case MsgStyle::YesNo: return {{B::Yes, MsgResult::Yes}, {B::No, MsgResult::No}};
    case MsgStyle::RetryCancel:
        return {{B::Retry, MsgResult::Retry}, {B::Cancel, MsgResult::Cancel}};
    default: return {{B::Ok, MsgResult::Ok}};
    }
}

}  // namespace

QtUiService::QtUiService(QObject* parent) : QObject(parent) {
    // The application object has to exist before this service; otherwise no filter is installed
    // and polling cannot see an Escape.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

QtUiService::~QtUiService() {
    // Qt's override cursor belongs to the application, so one still set here would outlive the
    // service.
    if (m_overrideCursor) QGuiApplication::restoreOverrideCursor();
}

void QtUiService::attachStatusBar(QLabel* messagePanel, QProgressBar* progress) {
    m_panel = messagePanel;
    m_progress = progress;
    if (m_panel) m_panel->setText(m_status);
    // A bar attached in the middle of a run stays hidden until the next showProgress, since range
    // and value are not kept here.
    if (m_progress) m_progress->hide();
}

void QtUiService::attachStatusPanel2(QLabel* panel) {
    m_panel2 = panel;
    if (m_panel2) {
        m_panel2->setText(statusPanel2Text());
        m_panel2->setVisible(statusPanel2Shown());
    }
}

void QtUiService::showStatusPanel2(bool shown) {
    UiService::showStatusPanel2(shown);
    if (m_panel2) {
        m_panel2->setText(statusPanel2Text());
        m_panel2->setVisible(shown);
    }
}

void QtUiService::setStatusPanel2Text(const QString& text) {
    UiService::setStatusPanel2Text(text);
    if (m_panel2) m_panel2->setText(text);
}

int QtUiService::messageBox(const QString& prompt, int style, const QString& title) {
    // Boxes need a widget application; without one answer as Enter would.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return DefaultButtonResult(style);

    QMessageBox box(iconOf(style), title, prompt, QMessageBox::NoButton,
                    QApplication::activeWindow());
    const std::vector<ButtonDef> defs = buttonsOf(style);
    for (const ButtonDef& def : defs) box.addButton(def.button);
    const int defaultIndex = (style & MsgStyle::DefaultButton3) ? 2
                             : (style & MsgStyle::DefaultButton2) ? 1
                                                                   : 0;
    // A default beyond the last button falls back to the last one: the third asked of an OK and
    // Cancel box gives min(2, 1) = 1, which is Cancel.
    box.setDefaultButton(defs[std::min<size_t>(defaultIndex, defs.size() - 1)].button);
    box.exec();

    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const ButtonDef& def : defs)
        if (def.button == clicked) return def.result;
    return DefaultButtonResult(style);  // closed without a button
}

void QtUiService::beep() { QApplication::beep(); }

void QtUiService::setWaitCursor(bool on) {
    // Qt stacks override cursors. Without this test two calls with true would push two, and a
    // single call with false would leave the hourglass showing.
    if (on == m_overrideCursor) return;
    m_overrideCursor = on;
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void QtUiService::setStatusText(const QString& text) {
    m_status = text;
    if (m_panel) m_panel->setText(text);
}

QString QtUiService::statusText() const { return m_status; }

void QtUiService::showProgress(int minimum, int maximum, int value) {
    if (!m_progress) return;
    m_progress->setRange(minimum, maximum);
    m_progress->setValue(value);
    m_progress->show();
}

void QtUiService::setProgressValue(int value) {
    if (m_progress) m_progress->setValue(value);
}

void QtUiService::hideProgress() {
    if (m_progress) m_progress->hide();
}

bool QtUiService::escapePressed() {
    // Pending events run (repaints, timers, the keys typed meanwhile), but
    // while they do the filter swallows user input: a click on a menu
    // or a shortcut must not start another command half-way through this
    // run.  Escape is noted on its way.  Qt's ExcludeUserInputEvents would
    // hold the Escape back as well.
    const bool wasPolling = std::exchange(m_polling, true);
    // An event handled below may itself poll, so the outer values are saved and put back;
    // otherwise the inner poll would end the outer one's filtering early.
    const int outerLevel = std::exchange(m_pollLevel, QThread::currentThread()->loopLevel());
    QCoreApplication::processEvents();
    m_polling = wasPolling;
    m_pollLevel = outerLevel;
    // Reading does not clear the note: once Escape is seen, later polls keep answering true until
    // it is reset.
    return m_escape;
}

namespace {

// Shortcuts arrive as events of their own, so holding back key presses alone would still let a
// menu shortcut start a command. Types not listed, such as paints, timers and mouse moves, pass
// through.
bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Returning true drops the event before its target sees it. If the poll began at loop level 1, a
// dialog's own loop runs at level 2, and 2 > 1 lets its events through untouched.
bool QtUiService::eventFilter(QObject* watched, QEvent* event) {
    // Inside a poll only; a dialog opened meanwhile runs its own loop (one
    // level deeper) and gets its input, its Escape included.
    if (!m_polling || QThread::currentThread()->loopLevel() > m_pollLevel)
        return QObject::eventFilter(watched, event);
    // A key press is delivered to several objects on its way (window, then
    // focus widget); noting it more than once does no harm.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        m_escape = true;
    // This has to follow the Escape test, because Escape is itself a key press and is dropped here
    // as well.
    if (isUserInput(event->type()))
        return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace qb::common
