#pragma once
// CommandBar: the menus and tool bars of a window, declared as named tools in
// named bands.  A band is a menu (top-level or a submenu of another menu
// band) or a tool bar; a tool is a QAction with a name, caption, category
// and enabled, visible and checked state.  Windows address tools by band and
// name and never build menus or tool bars another way.
//
// The frame owns one bar attached to its QMainWindow.  A document window
// owns a bar of its own, not attached; while it is the active child the
// frame merges it: the child's tools join the frame's band of the same name
// (after a separator), and bands the frame lacks appear as extra menus or
// tool bars.  The tools stay the child's QActions, so a click reaches the
// child's bar and the frame's bar never sees it.

#include "platform/qt_fwd.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSize>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace qb {

// Mnemonics (the letter after "&" that Alt or a key in an open menu
// presses).  Within one menu no two items may share a letter: a shared
// letter only moves the highlight.  Captions keep the letters they were
// given; where one would repeat a letter an item before it holds, the
// later item shows the first letter A-Z that no item of the menu claims.

// The mnemonic letter of a caption, upper case ("会计科目(&A)..." -> 'A');
// a null QChar when it has none ("&&" is a plain "&").
QChar MnemonicOf(const QString& caption);
// The captions as shown: each letter kept by its first holder, a repeated
// one replaced as above; captions without a mnemonic stay as they are.
QStringList UniqueMnemonics(const QStringList& captions);
// Applies UniqueMnemonics to the shown items of a menu or a menu bar (its
// actions, submenus included), each item keeping the caption it was given
// to start from.  Menus of a CommandBar do this whenever they are about to
// show; the bar's menu bar whenever its menus change.
void MakeMnemonicsUnique(QWidget* menuOrBar);
// The caption an action was given, before a menu changed its mnemonic.
QString GivenCaption(const QAction* action);
// Shows a tool bar's separators only where one stands between two visible
// tools (one of a run, none at either end).  The bars of a CommandBar do
// this whenever their tools change.
void CollapseToolBarSeparators(QWidget* bar);

class CommandBar : public QObject {
    Q_OBJECT
public:
    enum class BandKind { Menu, ToolBar };

    // host: the window whose menu bar and tool bar area the bands fill;
    // nullptr for a child window's bar that only the frame shows.
    explicit CommandBar(QMainWindow* host = nullptr, QObject* parent = nullptr);
    ~CommandBar() override;

    // Declares a band.  parentBand names the menu band a submenu hangs in
    // (empty: top level).  Declaring a name twice returns false.
    bool addBand(const QString& name, const QString& caption, BandKind kind,
                 const QString& parentBand = QString());
    // Declares a tool; nullptr when the band is unknown or the name is
    // already used in that band.  A tool may appear in several bands under the
    // same name: each is its own action.
    QAction* addTool(const QString& band, const QString& name, const QString& caption,
                     const QString& category = QString(), bool checkable = false);
    void addSeparator(const QString& band);

    bool hasBand(const QString& band) const;
    QStringList bandNames() const;
    QStringList toolNames(const QString& band) const;
    // The frame's own tool, or else the merged child's; nullptr when none.
    QAction* tool(const QString& band, const QString& name) const;
    // The first tool of that name in any band (own bands first).
    QAction* findTool(const QString& name) const;
    QMenu* menu(const QString& band) const;
    QToolBar* toolBar(const QString& band) const;

    // Tool state; the setters answer false for an unknown tool, the getters
    // answer false (or an empty text).
    bool setEnabled(const QString& band, const QString& name, bool on);
    bool setVisible(const QString& band, const QString& name, bool on);
    bool setChecked(const QString& band, const QString& name, bool on);
    bool setCaption(const QString& band, const QString& name, const QString& caption);
    bool isEnabled(const QString& band, const QString& name) const;
    bool isVisible(const QString& band, const QString& name) const;
    bool isChecked(const QString& band, const QString& name) const;
    QString caption(const QString& band, const QString& name) const;
    QString category(const QString& band, const QString& name) const;

    // Shows or hides a whole band (a top menu or a tool bar).
    bool setBandVisible(const QString& band, bool on);
    bool isBandVisible(const QString& band) const;
    std::optional<BandKind> bandKind(const QString& band) const;
    // The band's caption (a menu's title, a tool bar's window title).
    bool setBandCaption(const QString& band, const QString& caption);

    // Per-tool shortcut code, in the numbering the toolbar helpers give keys
    // (common/toolbar_helpers.h); 0 means none.  Found only while the tool
    // lies on a shown band: own bands first, in declaration order, then the
    // merged child's as the frame shows them.
    bool setShortcutCode(const QString& band, const QString& name, int code);
    int shortcutCode(const QString& band, const QString& name) const;
    QAction* findToolByShortcutCode(int code) const;

    // How a tool's button looks on a tool bar.  Display style: 0 as the tool
    // bar says, 2 picture only, 3 picture with caption; caption position 4
    // puts the caption under the picture (anything else beside it); the size
    // is the button's least size.  The look follows the tool's action onto
    // the frame's tool bars when a child bar is merged.
    bool setToolLook(const QString& band, const QString& name, int displayStyle, int captionPosition,
                     const QSize& size);
    int displayStyle(const QString& band, const QString& name) const;
    int captionPosition(const QString& band, const QString& name) const;
    QSize toolSize(const QString& band, const QString& name) const;

    // Merging a child window's bar (nullptr: unmerge).  Merging another
    // bar first takes the previous one out.  A merged bar that is destroyed
    // is taken out on its own.
    void merge(CommandBar* child);
    CommandBar* mergedChild() const { return m_child.data(); }

    // A tool band of a child bar whose tool bar carries the property
    // "qbOwnRow" set starts a row of its own when merged.

    // Band names of the host's menu bar that merged menus go before (the
    // window and help menus stay last).
    void setMergeAnchor(const QString& band) { m_anchor = band; }

Q_SIGNALS:
    // A tool of this bar was clicked (or toggled).
    void toolClicked(const QString& band, const QString& name);

private:
    struct Band;
    Band* findBand(const QString& name) const;
    QAction* ownTool(const QString& band, const QString& name) const;
    void unmerge();
    void refreshMenuBarMnemonics();
    void watchSeparators(QToolBar* bar);
    static void applyLook(QAction* action);

    QMainWindow* m_host;
    std::vector<std::unique_ptr<Band>> m_bands;
    QPointer<CommandBar> m_child;
    QMetaObject::Connection m_childGone;
    // What a merge added to this bar's widgets, to take out again.
    struct Inserted {
        QPointer<QWidget> widget;
        QList<QPointer<QAction>> actions;
    };
    std::vector<Inserted> m_inserted;
    std::vector<QPointer<QWidget>> m_created;  // menus and tool bars made for bands we lack
    QString m_anchor;
    QObject* m_separators = nullptr;  // the filter that keeps the bars' separators between tools
};

}  // namespace qb
