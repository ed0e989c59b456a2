#pragma once
// The one road by which the program talks to the user: message boxes, beeps,
// the wait cursor, the status text, the progress bar and the Escape check of
// long runs.  Rules and helpers call the free functions of messages.h and
// progress.h, which forward here; no window calls QMessageBox directly.
//
// The default service (QtUiService) shows real Qt dialogs and drives the
// frame's status bar; tests install a recording double
// (tests/support/scripted_ui.h) that answers from a script.

#include <QString>

namespace qb::common {

// Message-box styles and button results, by value (the Windows values the
// program has always used, so callers can combine them as before).
namespace MsgStyle {
constexpr int OkOnly = 0;
constexpr int OkCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int DefaultButton2 = 256;
constexpr int DefaultButton3 = 512;
}  // namespace MsgStyle

namespace MsgResult {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
}  // namespace MsgResult

// The result a box of this style gives when the user just presses Enter: its
// default button (style bits 256 / 512 choose the second / third button).
// Also what a box that cannot be shown answers.
int DefaultButtonResult(int style);

class UiService {
public:
    virtual ~UiService() = default;

    // Modal box; returns a MsgResult.  A box that cannot be shown returns the
    // result of its default button.
    virtual int messageBox(const QString& prompt, int style, const QString& title) = 0;
    virtual void beep() = 0;

    virtual void setWaitCursor(bool on) = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual QString statusText() const = 0;
    // The second status panel: a document window's own text beside the
    // message panel (the cell under the pointer of a report).  Hidden until a
    // window shows it; hiding it empties it.
    virtual void showStatusPanel2(bool shown) { m_panel2Shown = shown; if (!shown) m_panel2.clear(); }
    virtual void setStatusPanel2Text(const QString& text) { m_panel2 = text; }
    virtual QString statusPanel2Text() const { return m_panel2; }
    virtual bool statusPanel2Shown() const { return m_panel2Shown; }
    // The frame's session panels (user, year and period) read the open set
    // again: a run that changed the current period (a close, a reverse
    // close) calls it when it ends.  Nothing without a frame.
    virtual void refreshSessionStatus() {}
    virtual void showProgress(int minimum, int maximum, int value) = 0;
    virtual void setProgressValue(int value) = 0;
    virtual void hideProgress() = 0;

    // Polled by long runs before each record: true when the user has pressed
    // Escape during the run, i.e. an Escape that arrived during one of its
    // polls; an Escape a dialog or a menu took before does not count.
    virtual bool escapePressed() = 0;
    // Forget an Escape seen earlier; called when a run begins and ends.
    virtual void resetEscape() = 0;

private:
    QString m_panel2;
    bool m_panel2Shown = false;
};

// The installed service.  Until one is installed a silent service answers
// every box with its default button, so helpers never crash at start-up.
UiService& Ui();
// Installs a service (not owned) and returns the previous one; nullptr
// restores the silent default.
UiService* InstallUiService(UiService* service);

}  // namespace qb::common
