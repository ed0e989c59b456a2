/*
 * Builds named menus and tool bars out of shared QAction objects and lets a second CommandBar be
 * merged into the first for a while. Bands are created first, tools are then added by band name,
 * and later calls look an action up by band and tool name, falling back on the merged child. Data
 * that belongs to a tool (shortcut code, look, caption as given) is stored as dynamic properties
 * on its action, so it travels with the action into another bar's widgets. merge() records what it
 * inserted and created, and unmerge() undoes exactly that record. Mnemonic letters and tool bar
 * separators are recomputed whenever the contents change or a menu opens.
 */
#include "platform/command_bar/command_bar.h"

#include <QAction>
#include <QActionEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QToolButton>

namespace qb {

namespace {
// Keys of dynamic properties. A property that was never set reads back as an invalid variant,
// whose toInt() is 0, so 0 serves as "not given" for the codes and styles below.
const char kToolName[] = "qbToolName";
const char kToolCategory[] = "qbToolCategory";
const char kShortcutCode[] = "qbShortcutCode";
const char kDisplayStyle[] = "qbDisplayStyle";
const char kCaptionPosition[] = "qbCaptionPosition";
const char kToolSize[] = "qbToolSize";
// Read from the child's tool bar widget, not from an action: when it is true, merge() starts a new
// row before adding the bar it made for that band.
const char kOwnRow[] = "qbOwnRow";
// These two work as a pair: the caption the caller gave and the one put on screen after mnemonics
// were made unique. GivenCaption() needs both to tell its own change from a new caption.
const char kGivenCaption[] = "qbGivenCaption";
const char kShownCaption[] = "qbShownCaption";

// Position of the mnemonic letter in the caption, or -1.
int MnemonicPosition(const QString& caption) {
    // Stopping one short of the end means a lone "&" as the last character is no mnemonic. In
    // "Save && E&xit" the pair at 5 and 6 is skipped, the "&" at 9 counts, and the result is 10,
    // the place of the "x".
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;  // "&&" is a plain "&"
            continue;
        }
        return i + 1;
    }
    return -1;
}

// Whether a widget a merge put tools into is shown: a menu by its entry in
// the menu bar (or parent menu), a tool bar unless hidden.
bool mergeTargetShown(const QWidget* widget) {
    // A closed menu is a hidden widget, so its own visibility would say nothing about whether the
    // user can reach it. A null widget, such as one deleted since the merge, counts as not shown.
    if (const auto* menu = qobject_cast<const QMenu*>(widget))
        return menu->menuAction()->isVisible();
    return widget && !widget->isHidden();
}

// Keeps a tool bar's separators to those that stand between two visible
// tools, as a menu collapses its own: a window that hides a group of tools
// leaves no row of bare separators.  Watches the bar's actions as they are
// added, removed, hidden or shown.
class SeparatorCollapser : public QObject {
public:
    explicit SeparatorCollapser(QObject* parent) : QObject(parent) {}
    void watch(QToolBar* bar) {
        // The filter sees only later changes, so the actions already on the bar are put in order
        // once here.
        bar->installEventFilter(this);
        CollapseToolBarSeparators(bar);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::ActionAdded || type == QEvent::ActionRemoved || type == QEvent::ActionChanged) {
            // A separator shown or hidden here reports a change of its own.
            const QAction* action = static_cast<QActionEvent*>(event)->action();
            // Collapsing shows and hides separators, which sends ActionChanged for each of them;
            // reacting to those would start the collapse again from within itself. Adding or
            // removing a separator still triggers a pass.
            if (!(type == QEvent::ActionChanged && action && action->isSeparator()))
                if (auto* bar = qobject_cast<QToolBar*>(watched))
                    CollapseToolBarSeparators(bar);
        }
        return QObject::eventFilter(watched, event);
    }
};
}  // namespace

// One pass with a single candidate. For separator A, tool, separators B and C, a hidden tool, a
// visible tool, separator D: A is hidden because no tool precedes it, B gives way to C, the hidden
// tool is ignored, the visible tool confirms C, and D is hidden at the end. Separators hidden by
// an earlier pass are judged anew, so they return when their neighbours do.
void CollapseToolBarSeparators(QWidget* bar) {
    QAction* pending = nullptr;  // a separator after a visible tool
    bool toolBefore = false;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator()) {
            if (pending)
                pending->setVisible(false);  // two in a row: the later one stays candidate
            pending = toolBefore ? action : nullptr;
            if (!toolBefore)
                action->setVisible(false);
        } else if (action->isVisible()) {
            if (pending)
                pending->setVisible(true);
            // The candidate is settled by now; leaving it set would let a later separator or the
            // end of the list hide it again.
            pending = nullptr;
            toolBefore = true;
        }
    }
    if (pending)
        pending->setVisible(false);
}

// Upper case makes "&File" and "&file" compete for the same letter. A null QChar means the caption
// has no mnemonic.
QChar MnemonicOf(const QString& caption) {
    const int at = MnemonicPosition(caption);
    return at < 0 ? QChar() : caption.at(at).toUpper();
}

QStringList UniqueMnemonics(const QStringList& captions) {
    // Letters that some caption asks for itself. They are not handed out as substitutes, or a
    // caption further down would lose its own letter to an earlier repeat.
    QSet<QChar> claimed;
    for (const QString& caption : captions)
        if (const QChar letter = MnemonicOf(caption); !letter.isNull())
            claimed.insert(letter);
    // Letters in use so far, in list order: the first caption with a letter keeps it and later
    // ones have to look for another. With "&File", "&Format", "&Edit", claimed is F and E, so the
    // second F finds A as the first free letter.
    QSet<QChar> held;
    QStringList shown;
    shown.reserve(captions.size());
    for (const QString& caption : captions) {
        const QChar letter = MnemonicOf(caption);
        // Captions without a mnemonic pass through unchanged but still take their place, so the
        // result has the same length and order as the input; MakeMnemonicsUnique() pairs the two
        // by index.
        if (letter.isNull() || !held.contains(letter)) {
            if (!letter.isNull())
                held.insert(letter);
            shown << caption;
            continue;
        }
        QChar free;
        for (char c = 'A'; c <= 'Z' && free.isNull(); ++c)
            if (!claimed.contains(QLatin1Char(c)) && !held.contains(QLatin1Char(c)))
                free = QLatin1Char(c);
        if (free.isNull()) {
            shown << caption;  // 26 letters taken: the repeat stays
            continue;
        }
        held.insert(free);
        QString changed = caption;
        changed[MnemonicPosition(caption)] = free;
        shown << changed;
    }
    return shown;
}

QString GivenCaption(const QAction* action) {
    // The stored caption counts only while the text is still the one MakeMnemonicsUnique() put
    // there. Once anybody calls setText() with something else, the two differ and the current text
    // is the given one.
    const QVariant shown = action->property(kShownCaption);
    if (shown.isValid() && shown.toString() == action->text())
        return action->property(kGivenCaption).toString();
    return action->text();  // never changed, or given anew since
}

void MakeMnemonicsUnique(QWidget* menuOrBar) {
    if (!menuOrBar)
        return;
    QList<QAction*> items;
    QStringList given;
    // Separators and hidden items hold no letter, so hiding an item frees its mnemonic for the
    // others at the next call.
    for (QAction* action : menuOrBar->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        items << action;
        // Starting from the given caption rather than the displayed one keeps repeated calls from
        // building on earlier substitutions: an item gets its own letter back once the rival is
        // gone.
        given << GivenCaption(action);
    }
    const QStringList shown = UniqueMnemonics(given);
    for (qsizetype i = 0; i < items.size(); ++i) {
        QAction* action = items.at(i);
        // Both properties are written before setText(), which reports a change at once: a listener
        // asking GivenCaption() then would otherwise take the altered text for a new caption.
        // Equal text is not set again, which spares needless change events.
        action->setProperty(kGivenCaption, given.at(i));
        action->setProperty(kShownCaption, shown.at(i));
        if (action->text() != shown.at(i))
            action->setText(shown.at(i));
    }
}

// One menu or tool bar with the tools added to it by name. Which of the two pointers is set
// follows from kind. They are QPointers because a host window or parent menu may delete the widget
// before the band goes.
struct CommandBar::Band {
    QString name;
    QString caption;
    BandKind kind = BandKind::Menu;
    QString parent;
    QPointer<QMenu> menu;
    QPointer<QToolBar> toolBar;
    // In the order of adding, separators not included. The actions are children of the CommandBar,
    // not of the band or its widget.
    std::vector<std::pair<QString, QAction*>> tools;
    bool ownsWidget = false;  // not handed to a host or a parent menu
    // A tool bar of a bar without host is never shown on its own (showing a
    // parentless widget would open it as a window): its shown state is kept
    // here.
    bool hiddenUnhosted = false;

    QWidget* widget() const {
        return kind == BandKind::Menu ? static_cast<QWidget*>(menu.data())
                                      : static_cast<QWidget*>(toolBar.data());
    }
    ~Band() {
        if (ownsWidget)
            delete widget();
    }
};

CommandBar::CommandBar(QMainWindow* host, QObject* parent) : QObject(parent), m_host(host) {}

CommandBar::~CommandBar() {
    // Comes before the bands go, since the child's actions may sit in their widgets and have to be
    // taken out while the record of them still holds.
    unmerge();
    // Submenus first: a parent menu deletes its children itself.
    for (auto it = m_bands.rbegin(); it != m_bands.rend(); ++it)
        (*it).reset();
}

CommandBar::Band* CommandBar::findBand(const QString& name) const {
    for (const auto& band : m_bands)
        if (band->name == name)
            return band.get();
    return nullptr;
}

bool CommandBar::addBand(const QString& name, const QString& caption, BandKind kind,
                         const QString& parentBand) {
    if (name.isEmpty() || findBand(name))
        return false;
    Band* parent = nullptr;
    if (!parentBand.isEmpty()) {
        // Nesting is for menus only, and the parent must exist already. Parents therefore stand
        // before their submenus in m_bands, which the destructor's reverse order relies on.
        parent = findBand(parentBand);
        if (!parent || parent->kind != BandKind::Menu || kind != BandKind::Menu)
            return false;
    }
    auto band = std::make_unique<Band>();
    band->name = name;
    band->caption = caption;
    band->kind = kind;
    band->parent = parentBand;
    if (kind == BandKind::Menu) {
        if (parent) {
            band->menu = parent->menu->addMenu(caption);
        } else if (m_host) {
            band->menu = m_host->menuBar()->addMenu(caption);
        } else {
            // Without a host nobody else would delete the widget, so the band does. A submenu is
            // left to its parent menu even when there is no host.
            band->menu = new QMenu(caption);
            band->ownsWidget = true;
        }
        band->menu->setObjectName(name);
        // The menu is also the context object of the connection, so the captured pointer cannot
        // outlive it. Working the letters out on opening takes in whatever was hidden, shown or
        // renamed since the last time.
        QMenu* menu = band->menu;
        connect(menu, &QMenu::aboutToShow, menu, [menu] { MakeMnemonicsUnique(menu); });
    } else {
        if (m_host) {
            band->toolBar = m_host->addToolBar(caption);
        } else {
            band->toolBar = new QToolBar(caption);
            band->ownsWidget = true;
        }
        band->toolBar->setObjectName(name);
        watchSeparators(band->toolBar);
    }
    m_bands.push_back(std::move(band));
    refreshMenuBarMnemonics();
    return true;
}

// One collapser, made on first use, serves the tool bars of this CommandBar, including those
// merge() creates. The cast holds because nothing else is stored in m_separators here.
void CommandBar::watchSeparators(QToolBar* bar) {
    if (!m_separators)
        m_separators = new SeparatorCollapser(this);
    static_cast<SeparatorCollapser*>(m_separators)->watch(bar);
}

// menuWidget() is asked instead of menuBar(), which would create a menu bar in a window that has
// none. A missing or foreign menu widget casts to null, and MakeMnemonicsUnique() ignores that.
void CommandBar::refreshMenuBarMnemonics() {
    if (m_host)
        MakeMnemonicsUnique(qobject_cast<QMenuBar*>(m_host->menuWidget()));
}

QAction* CommandBar::addTool(const QString& bandName, const QString& name, const QString& caption,
                             const QString& category, bool checkable) {
    Band* band = findBand(bandName);
    if (!band || name.isEmpty())
        return nullptr;
    // Names are unique within a band only; the same name may appear in several bands, and
    // findTool() then returns the one in the earliest band.
    for (const auto& [toolName, action] : band->tools)
        if (toolName == name)
            return nullptr;
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setProperty(kToolName, name);
    action->setProperty(kToolCategory, category);
    action->setCheckable(checkable);
    band->widget()->addAction(action);
    band->tools.emplace_back(name, action);
    // The signal comes from the CommandBar that created the tool, under its own band name, even
    // when the click happens in a frame the action was merged into.
    connect(action, &QAction::triggered, this, [this, bandName, name] { Q_EMIT toolClicked(bandName, name); });
    return action;
}

void CommandBar::addSeparator(const QString& bandName) {
    if (Band* band = findBand(bandName)) {
        if (band->menu)
            band->menu->addSeparator();
        else if (band->toolBar)
            band->toolBar->addSeparator();
    }
}

// Lookups by band name see this bar's own bands only. A merged child's bands are not found here or
// by menu(), toolBar() and bandNames(), although tool() does reach the child's tools.
bool CommandBar::hasBand(const QString& band) const {
    return findBand(band) != nullptr;
}

QStringList CommandBar::bandNames() const {
    QStringList names;
    for (const auto& band : m_bands)
        names << band->name;
    return names;
}

QStringList CommandBar::toolNames(const QString& bandName) const {
    QStringList names;
    if (Band* band = findBand(bandName))
        for (const auto& [name, action] : band->tools)
            names << name;
    return names;
}

QAction* CommandBar::ownTool(const QString& bandName, const QString& name) const {
    if (Band* band = findBand(bandName))
        for (const auto& [toolName, action] : band->tools)
            if (toolName == name)
                return action;
    return nullptr;
}

// An own tool hides a child's tool of the same band and name. The search goes one level down, into
// the child's own bands, whereas findTool() goes on through a child's child as well.
QAction* CommandBar::tool(const QString& band, const QString& name) const {
    if (QAction* own = ownTool(band, name))
        return own;
    return m_child ? m_child->ownTool(band, name) : nullptr;
}

QAction* CommandBar::findTool(const QString& name) const {
    for (const auto& band : m_bands)
        if (QAction* action = ownTool(band->name, name))
            return action;
    return m_child ? m_child->findTool(name) : nullptr;
}

QMenu* CommandBar::menu(const QString& band) const {
    Band* b = findBand(band);
    return b ? b->menu.data() : nullptr;
}

QToolBar* CommandBar::toolBar(const QString& band) const {
    Band* b = findBand(band);
    return b ? b->toolBar.data() : nullptr;
}

bool CommandBar::setEnabled(const QString& band, const QString& name, bool on) {
    QAction* action = tool(band, name);
    if (action)
        action->setEnabled(on);
    return action != nullptr;
}

bool CommandBar::setVisible(const QString& band, const QString& name, bool on) {
    QAction* action = tool(band, name);
    if (action)
        action->setVisible(on);
    return action != nullptr;
}

bool CommandBar::setChecked(const QString& band, const QString& name, bool on) {
    QAction* action = tool(band, name);
    if (!action)
        return false;
    // A tick on a plain tool makes it a check tool, as the old bars allowed.
    action->setCheckable(true);
    const QSignalBlocker quiet(action);  // setting the mark is not a click
    action->setChecked(on);
    return true;
}

// The text set here differs from the recorded shown caption, so it becomes the given one; a
// mnemonic clash is settled the next time the menu is opened.
bool CommandBar::setCaption(const QString& band, const QString& name, const QString& caption) {
    QAction* action = tool(band, name);
    if (action)
        action->setText(caption);
    return action != nullptr;
}

bool CommandBar::isEnabled(const QString& band, const QString& name) const {
    QAction* action = tool(band, name);
    return action && action->isEnabled();
}

bool CommandBar::isVisible(const QString& band, const QString& name) const {
    QAction* action = tool(band, name);
    return action && action->isVisible();
}

bool CommandBar::isChecked(const QString& band, const QString& name) const {
    QAction* action = tool(band, name);
    return action && action->isChecked();
}

QString CommandBar::caption(const QString& band, const QString& name) const {
    QAction* action = tool(band, name);
    // Returns what the caller set, not the text on screen, which may carry a substitute letter.
    return action ? GivenCaption(action) : QString();
}

QString CommandBar::category(const QString& band, const QString& name) const {
    QAction* action = tool(band, name);
    return action ? action->property(kToolCategory).toString() : QString();
}

bool CommandBar::setBandVisible(const QString& bandName, bool on) {
    Band* band = findBand(bandName);
    if (!band)
        return false;
    // A menu is switched through its entry, which exists with or without a host. Hiding it frees
    // its letter in the menu bar, hence the refresh.
    if (band->menu) {
        band->menu->menuAction()->setVisible(on);
        refreshMenuBarMnemonics();
    } else if (band->ownsWidget)
        band->hiddenUnhosted = !on;
    else if (band->toolBar)
        band->toolBar->setVisible(on);
    return true;
}

bool CommandBar::isBandVisible(const QString& bandName) const {
    Band* band = findBand(bandName);
    if (!band)
        return false;
    if (band->menu)
        return band->menu->menuAction()->isVisible();
    if (band->ownsWidget)
        return !band->hiddenUnhosted;
    // A tool bar of a hidden window still counts as shown while not hidden.
    return band->toolBar && !band->toolBar->isHidden();
}

std::optional<CommandBar::BandKind> CommandBar::bandKind(const QString& bandName) const {
    Band* band = findBand(bandName);
    if (!band)
        return std::nullopt;
    return band->kind;
}

bool CommandBar::setBandCaption(const QString& bandName, const QString& caption) {
    Band* band = findBand(bandName);
    if (!band)
        return false;
    band->caption = caption;
    if (band->menu) {
        // The title is also the text of the menu's entry, so GivenCaption() takes it as a new
        // caption and the refresh checks its letter against the other menus.
        band->menu->setTitle(caption);
        refreshMenuBarMnemonics();
    } else if (band->toolBar) {
        band->toolBar->setWindowTitle(caption);
    }
    return true;
}

// The code is only remembered on the action; no QShortcut or key sequence is set, and a key
// reaches the tool by way of findToolByShortcutCode().
bool CommandBar::setShortcutCode(const QString& band, const QString& name, int code) {
    QAction* action = tool(band, name);
    if (action)
        action->setProperty(kShortcutCode, code);
    return action != nullptr;
}

int CommandBar::shortcutCode(const QString& band, const QString& name) const {
    QAction* action = tool(band, name);
    return action ? action->property(kShortcutCode).toInt() : 0;
}

QAction* CommandBar::findToolByShortcutCode(int code) const {
    // Tools without a code read as 0, so looking for 0 would hit the first of them.
    if (code == 0)
        return nullptr;
    // Own bands win over merged ones, and a hidden band is passed over so that its codes can be
    // met by a later one. Whether the tool itself is enabled or visible is not tested here.
    for (const auto& band : m_bands) {
        if (!isBandVisible(band->name))
            continue;
        for (const auto& [name, action] : band->tools)
            if (action->property(kShortcutCode).toInt() == code)
                return action;
    }
    for (const Inserted& inserted : m_inserted) {
        if (!mergeTargetShown(inserted.widget.data()))
            continue;
        for (const QPointer<QAction>& action : inserted.actions)
            if (action && !action->isSeparator() && action->property(kShortcutCode).toInt() == code)
                return action.data();
    }
    return nullptr;
}

void CommandBar::applyLook(QAction* action) {
    const int style = action->property(kDisplayStyle).toInt();
    // No look was asked for, so the buttons keep what their tool bar gives them.
    if (style == 0)
        return;
    // Style 2 shows the icon alone whatever the caption position. With another style, position 4
    // puts the text under the icon and any other position puts it beside: style 1 with 4 gives
    // TextUnderIcon, style 1 with 0 gives TextBesideIcon.
    const Qt::ToolButtonStyle buttonStyle =
        style == 2 ? Qt::ToolButtonIconOnly
                   : (action->property(kCaptionPosition).toInt() == 4 ? Qt::ToolButtonTextUnderIcon
                                                                      : Qt::ToolButtonTextBesideIcon);
    const QSize size = action->property(kToolSize).toSize();
    // The buttons are made by the tool bars holding the action, one for each, so the look has to
    // reach each of them. An action that sits only in menus has no button and nothing happens.
    for (QObject* object : action->associatedObjects())
        if (auto* button = qobject_cast<QToolButton*>(object)) {
            button->setToolButtonStyle(buttonStyle);
            button->setMinimumSize(size.isValid() ? size : QSize());
        }
}

bool CommandBar::setToolLook(const QString& band, const QString& name, int displayStyle, int captionPosition,
                             const QSize& size) {
    QAction* action = tool(band, name);
    if (!action)
        return false;
    // Stored first because applyLook() reads the look from the action, and because merge() applies
    // it again to the button a new tool bar makes.
    action->setProperty(kDisplayStyle, displayStyle);
    action->setProperty(kCaptionPosition, captionPosition);
    action->setProperty(kToolSize, size);
    applyLook(action);
    return true;
}

int CommandBar::displayStyle(const QString& band, const QString& name) const {
    QAction* action = tool(band, name);
    return action ? action->property(kDisplayStyle).toInt() : 0;
}

int CommandBar::captionPosition(const QString& band, const QString& name) const {
    QAction* action = tool(band, name);
    return action ? action->property(kCaptionPosition).toInt() : 0;
}

QSize CommandBar::toolSize(const QString& band, const QString& name) const {
    QAction* action = tool(band, name);
    return action ? action->property(kToolSize).toSize() : QSize();
}

void CommandBar::merge(CommandBar* child) {
    // Merging the current child again changes nothing, and neither does passing null when no child
    // is merged.
    if (child == m_child.data())
        return;
    // Runs before the next test, so that passing null is the way to take the current child off.
    unmerge();
    if (!child || child == this)
        return;
    m_child = child;
    // The child may be deleted while merged; its destroyed signal then clears away the menus and
    // tool bars made for it.
    m_childGone = connect(child, &QObject::destroyed, this, [this] { unmerge(); });
    for (const auto& childBand : child->m_bands) {
        if (!childBand->parent.isEmpty())
            continue;  // submenus come with their parent menu's actions
        QWidget* source = childBand->widget();
        if (!source)
            continue;
        const QList<QAction*> actions = source->actions();
        Band* own = findBand(childBand->name);
        Inserted inserted;
        // A band of the same name and kind takes the child's tools at its end; otherwise a new
        // menu or tool bar is made for them.
        if (own && own->kind == childBand->kind && own->widget()) {
            inserted.widget = own->widget();
            if (!own->widget()->actions().isEmpty()) {
                // The target widget is the separator's parent on purpose: unmerge() recognises by
                // this parent which actions it has to delete.
                auto* separator = new QAction(own->widget());
                separator->setSeparator(true);
                own->widget()->addAction(separator);
                inserted.actions << separator;
            }
        } else if (childBand->kind == BandKind::Menu) {
            auto* menu = new QMenu(childBand->caption);
            menu->setObjectName(childBand->name);
            connect(menu, &QMenu::aboutToShow, menu, [menu] { MakeMnemonicsUnique(menu); });
            if (m_host) {
                // New menus go in front of the anchor band's menu. If no anchor is set or it is
                // not a menu band of this bar, they are appended.
                Band* anchor = m_anchor.isEmpty() ? nullptr : findBand(m_anchor);
                if (anchor && anchor->menu)
                    m_host->menuBar()->insertMenu(anchor->menu->menuAction(), menu);
                else
                    m_host->menuBar()->addMenu(menu);
            }
            // Recorded because unmerge() deletes what stands in this list, whereas a widget of an
            // own band only loses the inserted actions.
            m_created.emplace_back(menu);
            inserted.widget = menu;
        } else {
            auto* bar = new QToolBar(childBand->caption);
            bar->setObjectName(childBand->name);
            if (m_host) {
                // A child's long tool bar may ask for a row of its own.
                if (source->property(kOwnRow).toBool())
                    m_host->addToolBarBreak();
                m_host->addToolBar(bar);
            }
            m_created.emplace_back(bar);
            watchSeparators(bar);
            inserted.widget = bar;
        }
        // The same action objects are added, not copies, so caption, enabled state and tick stay
        // common to both bars and a click still reaches the child.
        for (QAction* action : actions) {
            inserted.widget->addAction(action);
            inserted.actions << action;
            applyLook(action);  // the frame's tool bar made a new button for it
        }
        // The last created widget equals the target only if this round made it. When the tools
        // went into an own menu the two differ, and that menu's visibility is left alone.
        if (auto* menu = qobject_cast<QMenu*>(inserted.widget.data());
            menu && m_created.size() && m_created.back() == inserted.widget) {
            // A menu the merge made shows only while one of its tools does.
            auto follow = [menu] {
                bool any = false;
                for (QAction* a : menu->actions())
                    any = any || (!a->isSeparator() && a->isVisible());
                menu->menuAction()->setVisible(any);
            };
            // Called once for the state at merging, then on each change of the child's actions.
            // With the menu as context, the connections end when unmerge() deletes it.
            follow();
            for (QAction* action : actions)
                connect(action, &QAction::changed, menu, follow);
        }
        // Moved from last, since the steps above still use inserted.widget.
        m_inserted.push_back(std::move(inserted));
    }
    refreshMenuBarMnemonics();
}

void CommandBar::unmerge() {
    // Cut first, so that a former child deleted later does not undo the merge of its successor.
    if (m_childGone)
        disconnect(m_childGone);
    for (const Inserted& inserted : m_inserted) {
        if (!inserted.widget)
            continue;
        for (const QPointer<QAction>& action : inserted.actions) {
            if (!action)
                continue;
            // This takes the action out of the frame's widget only; the child's own menu or tool
            // bar keeps it.
            inserted.widget->removeAction(action);
            // The child's tools have the child CommandBar as parent and must survive; only the
            // separator added by merge() belongs to the target widget.
            if (action->parent() == inserted.widget)
                delete action.data();  // our separator
        }
    }
    m_inserted.clear();
    for (const QPointer<QWidget>& widget : m_created) {
        if (!widget)
            continue;
        if (auto* bar = qobject_cast<QToolBar*>(widget.data()); bar && m_host) {
            // The break is found through the bar it stands before, so it is removed while the bar
            // is still in the window. Otherwise the empty row would remain.
            if (m_host->toolBarBreak(bar))
                m_host->removeToolBarBreak(bar);
            m_host->removeToolBar(bar);
        }
        delete widget.data();
    }
    m_created.clear();
    // From here on tool() and findTool() no longer look into the child.
    m_child.clear();
    // With the child's menus gone, the frame's own menus can have their given letters back.
    refreshMenuBarMnemonics();
}

}  // namespace qb
