/*
 * Gives windows their shared behaviour and offers small helpers for edit controls, focus and frame
 * windows. PrepareForm hangs one event filter on a form; the filter routes F1 to the help
 * functions and F11 and F12 to HandleCalculatorKeys, and it centres the form on its first show.
 * Per-window settings, such as the help topic and the hidden menus, travel as dynamic properties
 * on the widget, so no registry has to be cleaned up. The calculator hook is the one piece of
 * state shared by the whole process.
 */
#include "common/form_helpers.h"

#include "common/help.h"
#include "common/number_helpers.h"
#include "common/widget_helpers.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_grid/entry_grid.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>

namespace qb::common {
namespace {

constexpr char kHelpTopicProperty[] = "qbHelpTopic";
constexpr char kHelpSuffixProperty[] = "qbHelpSuffix";
constexpr char kFilterName[] = "qbStandardKeys";
constexpr char kHiddenFrameMenusProperty[] = "qbHiddenFrameMenus";

CalculatorHook& calculator() {
    static CalculatorHook hook;
    return hook;
}

// A topic that was set counts even when it is empty: the property is then valid, so F1 opens the
// start page. The objectName is used only while no topic has been set.
QString helpTopicOf(const QWidget* form) {
    const QVariant topic = form->property(kHelpTopicProperty);
    return topic.isValid() ? topic.toString() : form->objectName();
}

// The spin box that owns a line edit, when the line edit is a spin box's
// editor.
QAbstractSpinBox* owningSpinBox(QWidget* w) {
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return spin;
    // Focus may be reported on the inner line edit of a spin box, and that editor is a direct
    // child of the box, so looking one parent up is enough.
    if (qobject_cast<QLineEdit*>(w)) return qobject_cast<QAbstractSpinBox*>(w->parentWidget());
    return nullptr;
}

// Sees the standard keys when the focused control leaves them to the
// window, and centres the window when it is first shown.
class StandardKeys : public QObject {
public:
    StandardKeys(QWidget* form, bool centre) : QObject(form), m_form(form), m_centre(centre) {
        setObjectName(QLatin1String(kFilterName));
    }
    void setCentre(bool centre) { m_centre = centre; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter is installed on the form alone, so a key arrives here when the form has the
        // focus itself or when a focused child ignored the key and it travelled up.
        if (watched != m_form) return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // F1 belongs to the window's help, not to a frame shortcut.
            auto* key = static_cast<QKeyEvent*>(event);
            // Accepting the override makes Qt deliver F1 as an ordinary KeyPress, handled below,
            // instead of firing a shortcut bound to it.
            if (key->key() == Qt::Key_F1) key->accept();
            return false;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F1)
                return HelpOnF1(key->key(), helpTopicOf(m_form),
                                m_form->property(kHelpSuffixProperty).toString());
            // The result is dropped on purpose of the return below: the window receives F11 and
            // F12 whether or not they acted.
            if (key->key() == Qt::Key_F11 || key->key() == Qt::Key_F12)
                HandleCalculatorKeys(m_form, key->key());
            return false;
        }
        case QEvent::Show:
            if (m_centre) {
                // Cleared before the move, so centring happens on one show only; a window that is
                // hidden and shown again stays where the user put it.
                m_centre = false;
                CentreForm(m_form);
            }
            return false;
        default: return false;
        }
    }

private:
    QWidget* m_form;
    bool m_centre;
};

// Adjusts real windows only, as a child widget has no title bar of its own. Flags that already
// match end the work early, because setWindowFlags rebuilds the window and would make it flicker
// for nothing.
void trimTitleBar(QWidget* form) {
    if (!form->isWindow()) return;
    const Qt::WindowFlags old = form->windowFlags();
    Qt::WindowFlags flags = old | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
               Qt::WindowContextHelpButtonHint);
    if (flags == old) return;
    const bool visible = form->isVisible();
    form->setWindowFlags(flags);  // hides a shown window
    if (visible) form->show();
}

}  // namespace

// May be called again for the same form: the filter found by name is reused, so keys are not
// handled twice. As an example, Dialog is 818, or 0x332, which contains 0x100 and 0x200 but not
// 0x400; it trims the title bar and centres, and leaves date boxes alone.
void PrepareForm(QWidget* form, std::int32_t flags) {
    if (!form) return;
    const bool centre = (flags & FormFlags::Centre) != 0;
    // StandardKeys declares no Q_OBJECT, so the type does not narrow this search; the object name
    // alone identifies the filter, and no other direct child may carry it.
    auto* keys = form->findChild<StandardKeys*>(QLatin1String(kFilterName),
                                                Qt::FindDirectChildrenOnly);
    if (!keys) {
        // Centring on show is armed only for a form not yet visible. A visible form is centred
        // once by the call below and must not jump at a later show.
        keys = new StandardKeys(form, centre && !form->isVisible());
        form->installEventFilter(keys);
    } else {
        keys->setCentre(centre && !form->isVisible());
    }
    if (flags & FormFlags::TrimSystemMenu) trimTitleBar(form);
    if (centre) CentreForm(form);
    if (flags & FormFlags::DateOrder) {
        for (QDateEdit* edit : form->findChildren<QDateEdit*>()) ApplyDateFormat(edit);
    }
}

bool PassMenuKey(QWidget* window, int& key, Qt::KeyboardModifiers& modifiers) {
    // Other modifier bits, such as the keypad flag, are masked out so that they cannot spoil the
    // comparison with a plain or Alt chord.
    const Qt::KeyboardModifiers chord =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool f10 = key == Qt::Key_F10 && chord == Qt::NoModifier;
    const bool altLetter = chord == Qt::AltModifier && (key == 0 || (key >= Qt::Key_A && key <= Qt::Key_Z));
    auto* main = window ? qobject_cast<QMainWindow*>(window->window()) : nullptr;
    if ((!f10 && !altLetter) || !main)
        return false;
    QMenuBar* bar = main->menuBar();
    QAction* open = nullptr;
    for (QAction* menu : bar->actions()) {
        if (!menu->isVisible() || !menu->isEnabled() || menu->isSeparator())
            continue;
        // F10 and a cleared key take the first usable menu. A letter must equal the menu's
        // mnemonic in upper case: Alt+F gives 'A' + 5, which is 'F'. If no menu matches, key and
        // modifiers are left as they came.
        if (f10 || key == 0 || MnemonicOf(menu->text()) == QChar(u'A' + (key - Qt::Key_A))) {
            open = menu;
            break;
        }
    }
    if (!open)
        return false;
    bar->setFocus(Qt::ShortcutFocusReason);
    bar->setActiveAction(open);
    key = 0;
    modifiers = Qt::NoModifier;
    return true;
}

void CentreForm(QWidget* form) {
    if (!form) return;
    QWidget* target = form;
    QRect area;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()); sub && sub->parentWidget()) {
        // A document window: its frame is the sub-window, centred in the
        // frame's work area.
        target = sub;
        // The sub-window is moved in its parent's coordinates, so the parent's own rect, starting
        // at 0,0, is the right area here; the screen branch below works in global coordinates.
        area = sub->parentWidget()->rect();
    } else if (!form->isWindow()) {
        return;
    } else {
        const QScreen* screen = form->screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        area = screen->geometry();
    }
    // The frame size includes the title bar and borders. On a screen starting at x 1920 and 1280
    // wide, a frame 400 wide lands at 1920 + (1280 - 400) / 2 = 2360. A frame larger than the area
    // sticks out on both sides.
    const QSize size = target->frameGeometry().size();
    target->move(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
}

void SetFormHelpTopic(QWidget* form, const QString& topic, const QString& suffix) {
    if (!form) return;
    form->setProperty(kHelpTopicProperty, topic);
    form->setProperty(kHelpSuffixProperty, suffix);
}

// The result tells that the key was F1, not that help opened: it is true even when ShowHelpTopic
// fails. With an empty topic the suffix is dropped too.
bool HelpOnF1(int key, const QString& topic, const QString& suffix) {
    if (key != Qt::Key_F1) return false;
    if (topic.isEmpty())
        ShowHelpTopic(0, QString(), QString());
    else
        ShowHelpTopic(0, topic, suffix);
    return true;
}

bool HandleCalculatorKeys(QWidget* form, int key) {
    if (key == Qt::Key_F11) {
        // A copy: the calculator may register another hook while it runs.
        const CalculatorHook hook = calculator();
        if (!hook) return false;
        hook();
        return true;
    }
    if (key != Qt::Key_F12) return false;
    // With a form given, this is the child that has or last had the focus inside it, so F12 does
    // not reach into another window.
    QWidget* focus = form ? form->focusWidget() : QApplication::focusWidget();
    if (!focus || !focus->isEnabled()) return false;
    // The spin box is tried before the plain line edit because its inner editor is a line edit
    // too; treated as one, the pasted text would not be interpreted into the box's value.
    if (QAbstractSpinBox* spin = owningSpinBox(focus)) {
        if (spin->isReadOnly()) return false;
        auto* edit = spin->findChild<QLineEdit*>();
        if (!edit) return false;
        const QString before = edit->text();
        PasteClipboardNumber(edit);
        if (edit->text() == before) return false;
        spin->interpretText();
        return true;
    }
    auto* edit = qobject_cast<QLineEdit*>(focus);
    if (!edit || edit->isReadOnly()) return false;
    // Success is judged by comparing the text before and after, so pasting the number that is
    // already there returns false.
    const QString before = edit->text();
    PasteClipboardNumber(edit);
    return edit->text() != before;
}

namespace {
// The open editor of a number cell: the one line edit on the grid's
// viewport that is not hidden (a closed editor is hidden until it goes).
QLineEdit* openCellEditor(EntryGrid& grid) {
    for (QLineEdit* edit : grid.viewport()->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        if (!edit->isHidden())
            return edit;
    return nullptr;
}
}  // namespace

// Tests the cell and the clipboard before touching the grid, so a locked cell or a text that is no
// number never opens an editor. Row and column must both be at least 1.
bool PasteNumberIntoActiveCell(EntryGrid& grid) {
    const int row = grid.activeRow(), col = grid.activeCol();
    if (row < 1 || col < 1 || grid.locked(row, col) || grid.cells().cellType(row, col) != EntryCellType::Number)
        return false;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !ReadsAsNumber(clipboard->text()))
        return false;
    const QString before = grid.text(row, col);
    // Remembers who opened the editor. An edit begun here is also ended here, while one the user
    // had open stays open with the pasted text in it.
    const bool opened = !grid.editMode();
    if (opened && !grid.startEdit())
        return false;
    QLineEdit* edit = openCellEditor(grid);
    if (!edit) {
        if (opened)
            grid.endEdit(false);
        return false;
    }
    if (!opened) {
        const QString typed = edit->text();
        PasteClipboardNumber(edit);
        return edit->text() != typed;
    }
    PasteClipboardNumber(edit);
    grid.endEdit(true);
    // The cell is read back after the edit has ended, so the result reflects what the grid kept
    // rather than what was put into the editor.
    return grid.text(row, col) != before;
}

// Handing back the previous hook lets a caller install its own for a while and restore the old one
// afterwards; an empty hook turns F11 off.
CalculatorHook SetCalculatorHook(CalculatorHook hook) {
    CalculatorHook previous = std::move(calculator());
    calculator() = std::move(hook);
    return previous;
}

bool SetReadOnly(QWidget* control, bool readOnly) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setReadOnly(readOnly);
        return true;
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        spin->setReadOnly(readOnly);
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setReadOnly(readOnly);
        return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        rich->setReadOnly(readOnly);
        return true;
    }
    return false;
}

// Spin boxes are not covered, unlike in SetReadOnly: a read-only spin box gives false here.
bool IsReadOnlyTextBox(const QWidget* control) {
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control)) return plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(control)) return rich->isReadOnly();
    return false;
}

namespace {
QLineEdit* lineEditOf(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) return spin->findChild<QLineEdit*>();
    return nullptr;
}
}  // namespace

void SelectAllText(QWidget* control) {
    if (QLineEdit* edit = lineEditOf(control)) edit->setSelection(0, int(edit->text().size()));
}

void ToggleSelectAll(QWidget* control) {
    QLineEdit* edit = lineEditOf(control);
    if (!edit) return;
    const int length = int(edit->text().size());
    // selectionStart is -1 without a selection, and the length test keeps an empty box out of this
    // branch. Start and size must both match, so a partial selection is first extended to the
    // whole text.
    if (length > 0 && edit->selectionStart() == 0 && edit->selectedText().size() == length) {
        edit->deselect();
        edit->setCursorPosition(length);
    } else {
        edit->setSelection(0, length);
    }
}

void EnableOrGrey(QWidget* control, bool enabled) {
    if (!control) return;
    QPalette pal = control->palette();
    // Equal colours mean that disabled text would vanish into the button face; only then is the
    // greying done by hand.
    if (pal.color(QPalette::Active, QPalette::Button) !=
        pal.color(QPalette::Disabled, QPalette::ButtonText)) {
        control->setEnabled(enabled);
        return;
    }
    control->setEnabled(true);
    const QColor text = enabled ? QColor(Qt::black) : QColor(128, 128, 128);
    // The Disabled group and the Button colour stay untouched. The test above reads exactly those,
    // so later calls for this control reach the same decision.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, text);
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::ButtonText, text);
    }
    control->setPalette(pal);
}

void SetVisible(QWidget* control, bool visible) {
    // isHidden reports the control's own state, whereas isVisible is also false while the parent
    // is not shown. With isVisible, hiding a control before its window appears would be skipped.
    if (control && control->isHidden() == visible) control->setVisible(visible);
}

void SafeSetFocus(QWidget* control) {
    if (!control || !control->isEnabled()) return;
    // The second test admits a control whose window is not shown yet, so a constructor can already
    // choose the first focus; a control inside a hidden panel is refused.
    if (control->isVisible() || control->isVisibleTo(control->window())) control->setFocus();
}

void StylePageWindow(QWidget* page, std::int32_t flags) {
    if (!page || !(flags & 0x8)) return;
    if (auto* frame = qobject_cast<QFrame*>(page))
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    page->setAutoFillBackground(true);
}

void RefreshWindowByTag(const QString& tag) {
    struct Candidate {
        QWidget* window;
        bool active;
    };
    std::vector<Candidate> windows;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        for (QMdiArea* area : top->findChildren<QMdiArea*>()) {
            for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
                if (sub->widget()) windows.push_back({sub->widget(), sub == area->activeSubWindow()});
            }
        }
    }
    // Appended after the document windows, so on equal tags a document window wins over a
    // top-level one.
    for (QWidget* top : tops) windows.push_back({top, top == QApplication::activeWindow()});

    for (const Candidate& c : windows) {
        const QVariant t = c.window->property("Tag");
        // A window without the property is passed over explicitly, otherwise an empty tag would
        // match it.
        if (!t.isValid() || t.toString() != tag) continue;
        const char* name = c.active ? "btnRefresh" : "btnDelayRefresh";
        if (auto* button = c.window->findChild<QAbstractButton*>(QLatin1String(name))) button->click();
        // The first window with the tag ends the search even if it lacks the button; later windows
        // with the same tag are not refreshed.
        return;
    }
}

void SetHiddenFrameMenus(QWidget* window, const QStringList& bands) {
    if (window)
        window->setProperty(kHiddenFrameMenusProperty, bands);
}

QStringList HiddenFrameMenus(const QWidget* window) {
    return window ? window->property(kHiddenFrameMenusProperty).toStringList() : QStringList();
}

bool NotifyOnActivation(QWidget* window, std::function<void()> activated) {
    auto* sub = window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return false;
    // Using the window as context drops the connection when the window is destroyed, and the
    // captured sub-window is only compared, not dereferenced. Each successful call adds another
    // connection, so callers stop calling after the first true.
    QObject::connect(area, &QMdiArea::subWindowActivated, window,
                     [sub, activated = std::move(activated)](QMdiSubWindow* active) {
                         if (active == sub)
                             activated();
                     });
    return true;
}

}  // namespace qb::common
