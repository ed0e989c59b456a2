/*
 * Routes keyboard shortcuts to command bar tools and keeps the look and visibility of the bars in
 * step with the frame's switches. A key press goes through the window's event filter, becomes a
 * numeric code, and triggers the tool that carries that code. The refresh functions take the
 * active document's bars, and the frame's bar when the navigator is active, and apply the current
 * switch state to each. All frame access goes through one installed host, and without it the
 * frame-dependent functions change nothing.
 */
#include "common/toolbar_helpers.h"

#include "platform/command_bar/command_bar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QWidget>

namespace qb::common {

// The one-argument ApplyButtonCaptions reads this for the button sizes, so it must be set before
// bars are styled or refreshed.
ToolbarKind ActiveToolbarKind = ToolbarKind::Ordinary;

namespace {

// Not owned: the host must stay alive while installed, and be replaced, with null if need be,
// before it is destroyed.
ToolbarHost* g_host = nullptr;

using Kind = CommandBar::BandKind;

constexpr int kStyleIconOnly = 2;
constexpr int kStyleIconAndCaption = 3;
constexpr int kCaptionBelow = 4;

// A missing host, frame bar or tool reads the same as a switch that is off.
bool frameSwitch(const char* toolName) {
    CommandBar* frame = g_host ? g_host->frameBar() : nullptr;
    QAction* tool = frame ? frame->findTool(QLatin1String(toolName)) : nullptr;
    return tool && tool->isChecked();
}

QSize toolSizeFor(const QString& tool, bool captions, ToolbarKind kind) {
    if (!captions)
        return kind == ToolbarKind::Report ? QSize(18, 18) : QSize(20, 20);
    switch (kind) {
    case ToolbarKind::Report:
        for (const char* wide : {"Percent", "Thousand", "Currency", "AlignmentLeft", "AlignmentRight"})
            if (tool == QLatin1String(wide))
                return {32, 34};
        return {24, 34};
    case ToolbarKind::Entry: return {tool == QLatin1String("Calculator") ? 32 : 24, 34};
    case ToolbarKind::Ordinary: break;
    }
    return {34, 34};
}

// The block base of a function key by its modifiers; 0 for a combination
// that has no code.
int functionKeyBase(Qt::KeyboardModifiers modifiers) {
    // Blocks are twelve codes apart, one for each function key: F1 to F12 give 27 to 38, and
    // Ctrl+F3 gives 39 + 2 = 41. The modifiers must match exactly, so any combination with Alt
    // gets 0.
    if (modifiers == Qt::NoModifier) return 27;
    if (modifiers == Qt::ControlModifier) return 39;
    if (modifiers == Qt::ShiftModifier) return 51;
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) return 63;
    return 0;
}

class BarShortcutFilter : public QObject {
public:
    BarShortcutFilter(QWidget* window, std::function<const CommandBar*()> bar)
        : QObject(window), m_window(window), m_bar(std::move(bar)) {
        // The filter sits on the application because a key press goes to the focused child, not to
        // the window itself. As a child of the window, the filter is deleted together with it.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !m_window)
            return false;
        auto* target = qobject_cast<QWidget*>(watched);
        // Only the window and the widgets inside it count; isAncestorOf is false for a child that
        // is a window of its own, so a dialog's keys pass through.
        if (!target || (target != m_window && !m_window->isAncestorOf(target)))
            return false;
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        // HandleBarShortcut clears these copies, not the event; its true result is what stops the
        // key from reaching the widget.
        int key = keyEvent->key();
        Qt::KeyboardModifiers modifiers = keyEvent->modifiers();
        return HandleBarShortcut(m_bar(), key, modifiers);
    }

private:
    QPointer<QWidget> m_window;
    std::function<const CommandBar*()> m_bar;
};

}  // namespace

ToolbarHost* InstallToolbarHost(ToolbarHost* host) {
    ToolbarHost* previous = g_host;
    g_host = host;
    // The previous host goes back to the caller, who can reinstall it later.
    return previous;
}

ToolbarHost* CurrentToolbarHost() {
    return g_host;
}

void SetFrameToolBar(CommandBar* childBar) {
    if (g_host)
        g_host->setToolBar(childBar);
}

void HideFormBands(CommandBar* bar) {
    if (!bar)
        return;
    for (const QString& band : bar->bandNames()) {
        if (!bar->isBandVisible(band))
            continue;
        // Bands already hidden were skipped above, so only a menu band hidden by this call has its
        // caption replaced.
        bar->setBandVisible(band, false);
        if (bar->bandKind(band) == Kind::Menu)
            bar->setBandCaption(band, QStringLiteral("Menu"));
    }
}

int ShortcutCode(int key, Qt::KeyboardModifiers modifiers) {
    // Other flags, such as the keypad one, are dropped because the tests below compare the whole
    // modifier set for equality.
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return modifiers == Qt::ControlModifier ? 1 + (key - Qt::Key_A) : 0;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        const int base = functionKeyBase(modifiers);
        if (base == 0)
            return 0;
        const int n = key - Qt::Key_F1;  // 0 .. 11
        // F11 and F12 go into the two free numbers after each block of ten.
        return base + n;
    }
    switch (key) {
    case Qt::Key_Insert:
        if (modifiers == Qt::ControlModifier) return 75;
        if (modifiers == Qt::ShiftModifier) return 76;
        return 0;
    case Qt::Key_Delete:
        if (modifiers == Qt::NoModifier) return 77;
        if (modifiers == Qt::ShiftModifier) return 78;
        return 0;
    case Qt::Key_Backspace: return modifiers == Qt::AltModifier ? 79 : 0;
    default: return 0;
    }
}

QAction* FindToolByShortcut(const CommandBar* bar, int code) {
    return bar ? bar->findToolByShortcutCode(code) : nullptr;
}

bool HandleBarShortcut(const CommandBar* bar, int& key, Qt::KeyboardModifiers& modifiers) {
    QAction* tool = FindToolByShortcut(bar, ShortcutCode(key, modifiers));
    if (!tool)
        return false;
    // Cleared before the trigger, so the caller's variables already hold no key while the tool's
    // handler runs.
    key = 0;
    modifiers = Qt::NoModifier;
    tool->trigger();  // the bar reports the click to its owner
    return true;
}

void InstallBarShortcuts(QWidget* window, std::function<const CommandBar*()> bar) {
    if (window && bar)
        new BarShortcutFilter(window, std::move(bar));
}

void SetToolBandsVisible(CommandBar& bar, bool shown) {
    for (const QString& band : bar.bandNames())
        if (bar.bandKind(band) == Kind::ToolBar)
            bar.setBandVisible(band, shown);
}

void SetToolBandsVisible(CommandBar& bar) {
    // Without a host the bands stay as they are; with one, a missing switch counts as off and
    // hides them.
    if (g_host)
        SetToolBandsVisible(bar, frameSwitch("MShowToolBar"));
}

void ApplyButtonCaptions(CommandBar& bar, bool captions, ToolbarKind kind) {
    for (const QString& band : bar.bandNames()) {
        if (bar.bandKind(band) != Kind::ToolBar)
            continue;
        for (const QString& tool : bar.toolNames(band))
            bar.setToolLook(band, tool, captions ? kStyleIconAndCaption : kStyleIconOnly,
                            captions ? kCaptionBelow : 0, toolSizeFor(tool, captions, kind));
    }
}

void ApplyButtonCaptions(CommandBar& bar) {
    if (g_host)
        ApplyButtonCaptions(bar, frameSwitch("MShowBtnCaption"), ActiveToolbarKind);
}

namespace {

void refreshBars(void (*apply)(CommandBar&)) {
    // Nothing is refreshed until the host counts at least two loaded forms.
    if (!g_host || g_host->loadedFormCount() <= 1)
        return;
    for (CommandBar* bar : g_host->activeDocumentBars())
        if (bar)
            apply(*bar);
    if (g_host->navigatorActive())
        if (CommandBar* frame = g_host->frameBar())
            apply(*frame);
}

}  // namespace

void RefreshToolBarVisibility() {
    refreshBars([](CommandBar& bar) { SetToolBandsVisible(bar); });
}

void RefreshButtonCaptions() {
    refreshBars([](CommandBar& bar) { ApplyButtonCaptions(bar); });
}

void SyncBarMenuChecks(CommandBar& childBar) {
    if (!g_host)
        return;
    const bool marks[] = {g_host->toolAreaVisible(), g_host->statusBarVisible()};
    // The digit in the tool name is the index into marks: 0 for the tool area, 1 for the status
    // bar. A bar without one of these items is left alone for it.
    for (int i = 0; i < 2; ++i)
        if (QAction* check = childBar.findTool(QStringLiteral("mnuWShowBar%1").arg(i))) {
            check->setCheckable(true);
            const QSignalBlocker quiet(check);  // setting the mark is not a click
            check->setChecked(marks[i]);
        }
}

}  // namespace qb::common
