/*
 * Exercises the helpers that ready a window and serve its standard keys: centring, title bar
 * buttons, date order, pasting, the calculator, help, focus, refreshing by tag and menu keys. The
 * key tests share a fixture whose dialog has gone through PrepareForm, and send real key events to
 * its children, so they cover what that call sets up and not just the functions behind it. Several
 * helpers work on process-wide state. The session, the calculator hook, the URL opener and the
 * data folder variable are put back after use, while tests that paste set the clipboard
 * themselves.
 */
#include "common/form_helpers.h"

#include "common/app_session.h"
#include "common/help.h"
#include "common/os_services.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/profile/app_paths.h"
#include "tests/support/scripted_ui.h"

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <vector>

namespace qb::common {
namespace {

using qb::test::ScopedUi;
using qb::test::ScriptedUi;

// Uses the full screen geometry, not the area left free by a taskbar, so a window centred in the
// available area could fail. The primary screen serves when the widget reports none.
QPoint screenCentre(const QWidget& w) {
    const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    return screen->geometry().center();
}

// Compares the frame, title bar included, and allows one pixel because centres are halved as
// integers. On a screen 1080 high the centre is 539; a frame 201 high at y 440 ends at 640 and has
// its centre at 540, which still passes.
void expectCentred(const QWidget& w) {
    const QPoint want = screenCentre(w);
    const QPoint got = w.frameGeometry().center();
    EXPECT_LE(std::abs(got.x() - want.x()), 1) << got.x() << " vs " << want.x();
    EXPECT_LE(std::abs(got.y() - want.y()), 1) << got.y() << " vs " << want.y();
}

TEST(PrepareForm, DialogFlagsCentreAndTrimTheTitleBar) {
    QDialog dialog;
    dialog.resize(300, 200);
    PrepareForm(&dialog, FormFlags::Dialog);
    dialog.show();
    expectCentred(dialog);
    // Read after show(), so these are the flags the visible window really has.
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
}

TEST(PrepareForm, CentresWithTheSizeTheWindowHasWhenShown) {
    // Load code often resizes after PrepareForm: centring only at that call
    // would leave the window off centre.
    QDialog dialog;
    dialog.resize(200, 100);
    PrepareForm(&dialog, FormFlags::Centre);
    // If the position were fixed for 200 x 100, this growth would leave the centre 150 pixels too
    // far right and 130 too low, far beyond the tolerance of expectCentred.
    dialog.resize(500, 360);
    dialog.show();
    expectCentred(dialog);
}

TEST(PrepareForm, WithoutTheCentreFlagThePositionIsTheCallers) {
    QDialog dialog;
    dialog.setGeometry(10, 20, 300, 200);
    PrepareForm(&dialog, FormFlags::TrimSystemMenu);
    dialog.show();
    // The platform may shift the window by its frame's few pixels when the
    // title bar changes; it must not be moved to the centre.
    EXPECT_LE(std::abs(dialog.geometry().x() - 10), 4);
    EXPECT_LE(std::abs(dialog.geometry().y() - 20), 4);
}

TEST(PrepareForm, DateOrderFlagAppliesTheSessionsDateOrder) {
    // CurrentSession is global, so it is copied here and restored on the last line. The checks
    // between are EXPECTs, which carry on after a failure, so the restore is still reached; an
    // ASSERT here would skip it.
    const AppSession saved = CurrentSession;
    CurrentSession.dateOrder = 1;
    CurrentSession.dateSeparator = "/";
    QDialog dialog;
    auto* date = new QDateEdit(QDate(2024, 3, 5), &dialog);
    // It has no parent yet, so the first PrepareForm cannot reach it through the dialog. It joins
    // the second dialog later, which then owns it, and its dotted format shows whether that call
    // changed anything.
    auto* untouched = new QDateEdit(QDate(2024, 3, 5));
    untouched->setDisplayFormat("yyyy.MM.dd");
    PrepareForm(&dialog, FormFlags::Dialog | FormFlags::DateOrder);
    // Order 1 with "/" puts the day first: 5 March 2024 reads 05/03/2024.
    EXPECT_EQ(date->text(), "05/03/2024");

    QDialog plain;
    untouched->setParent(&plain);
    PrepareForm(&plain, FormFlags::Dialog);  // 818 has no date-order bit
    EXPECT_EQ(untouched->text(), "2024.03.05");
    CurrentSession = saved;
}

// A prepared dialog with a line edit, a read-only line edit and a spin box.
class StandardKeys : public testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&dialog);
        edit = new QLineEdit("old", &dialog);
        readOnly = new QLineEdit("fixed", &dialog);
        readOnly->setReadOnly(true);
        spin = new QDoubleSpinBox(&dialog);
        // The default range of a double spin box is 0 to 99.99, which would clamp the -1234.5
        // pasted below.
        spin->setRange(-1e9, 1e9);
        spin->setDecimals(2);
        layout->addWidget(edit);
        layout->addWidget(readOnly);
        layout->addWidget(spin);
        // The name must be set because the F1 test finds its help section, [dlgTest], by it.
        dialog.setObjectName("dlgTest");
        PrepareForm(&dialog, FormFlags::Dialog);
        dialog.show();
        // Keyboard focus needs an active window; without this the setFocus() in press() might not
        // take effect.
        QApplication::setActiveWindow(&dialog);
    }
    // The hook outlives the fixture, and the F11 test registers a lambda that refers to a local
    // counter. Clearing it here keeps a later F11 from calling into a dead stack frame.
    void TearDown() override { SetCalculatorHook({}); }
    void press(QWidget* w, Qt::Key key) {
        w->setFocus();
        QTest::keyClick(w, key);
    }

    QDialog dialog;
    // The three boxes are children of the dialog and are deleted with it, so the fixture never
    // frees them.
    QLineEdit* edit = nullptr;
    QLineEdit* readOnly = nullptr;
    QDoubleSpinBox* spin = nullptr;
};

TEST_F(StandardKeys, F12PastesANumberIntoTheFocusedBox) {
    QGuiApplication::clipboard()->setText("-1234.5");
    press(edit, Qt::Key_F12);
    EXPECT_EQ(edit->text(), "-1234.5");

    press(spin, Qt::Key_F12);
    EXPECT_DOUBLE_EQ(spin->value(), -1234.5);
}

TEST_F(StandardKeys, F12IgnoresTextThatIsNoNumberAndReadOnlyBoxes) {
    // The text starts with digits on purpose: it must be refused as a whole, not cut down to 12.
    QGuiApplication::clipboard()->setText("12 apples");
    press(edit, Qt::Key_F12);
    EXPECT_EQ(edit->text(), "old");

    QGuiApplication::clipboard()->setText("99");
    press(readOnly, Qt::Key_F12);
    EXPECT_EQ(readOnly->text(), "fixed");
    // The other box is checked too, so a number refused by the read-only box has not been sent
    // there instead.
    EXPECT_EQ(edit->text(), "old");
}

TEST_F(StandardKeys, F11RunsTheRegisteredCalculatorOnly) {
    press(edit, Qt::Key_F11);  // no calculator yet: nothing, no crash
    int runs = 0;
    SetCalculatorHook([&runs] { ++runs; });
    press(edit, Qt::Key_F11);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(edit->text(), "old");
}

// F12 on an entry grid: into the active cell when it is an unlocked number
// cell, as typed there (the column's range holds, the grid reports the
// edit); into the open editor while there is one; nowhere else.
TEST(GridPaste, PastesANumberIntoTheActiveUnlockedNumberCellAsTyped) {
    EntryGrid grid;
    grid.setCols(3);
    grid.setRows(2);
    grid.setColType(1, EntryCellType::Number);
    grid.setColNumberRange(1, -1000, 1000, 2);
    grid.setColType(2, EntryCellType::Number);
    grid.setColType(3, EntryCellType::Text);
    // Column 2 is a number column like column 1, so in the locked_cell case the lock is the only
    // thing that can stop the paste.
    grid.setLocked(1, 2, true);
    grid.show();
    int edits = 0;
    // Counts only edits that end with a change. Opening an editor, or closing it unchanged, adds
    // 0.
    QObject::connect(&grid, &EntryGrid::editModeChanged, [&edits](int, int, bool editing, bool changed) {
        edits += !editing && changed;
    });
    struct Case {
        const char* name;
        const char* clipboard;
        int col;
        bool changes;
    };
    for (const Case& c : {Case{"number_cell", "-12.5", 1, true}, Case{"beyond_the_range", "2000", 1, false},
                          Case{"no_number", "12 apples", 1, false}, Case{"locked_cell", "7", 2, false},
                          Case{"text_cell", "7", 3, false}}) {
        // The first case leaves -12.5 in column 1, so each case starts by putting "1" back. The
        // counter is cleared after that, so only the paste itself is counted.
        grid.setText(1, c.col, QStringLiteral("1"));
        edits = 0;
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
        grid.setActiveCell(1, c.col);
        EXPECT_EQ(PasteNumberIntoActiveCell(grid), c.changes) << c.name;
        EXPECT_FALSE(grid.editMode()) << c.name;
        EXPECT_EQ(grid.text(1, c.col), c.changes ? QString::fromLatin1(c.clipboard) : QStringLiteral("1")) << c.name;
        EXPECT_EQ(edits, c.changes ? 1 : 0) << c.name;
    }
    // An open editor takes the number and stays open.
    QGuiApplication::clipboard()->setText(QStringLiteral("42"));
    grid.setActiveCell(2, 1);
    ASSERT_TRUE(grid.startEdit());
    EXPECT_TRUE(PasteNumberIntoActiveCell(grid));
    EXPECT_TRUE(grid.editMode());
    // Ending the edit with true is what commits: the paste changed the open editor, and the cell's
    // text is checked once the edit is over.
    grid.endEdit(true);
    EXPECT_EQ(grid.text(2, 1), QStringLiteral("42"));
}

// A data folder of its own and a URL opener that records, for the life of
// the scope.
class HelpSandbox {
public:
    // The old value is read in the initialiser list, before the body overwrites the variable.
    HelpSandbox() : m_oldHome(qgetenv("QUILLBOOK_HOME")) {
        qputenv("QUILLBOOK_HOME", m_dir.path().toUtf8());
        // The opener captures this, so it must not stay installed longer than the sandbox lives.
        // It returns true to report each page as opened, without starting a browser.
        m_previous = InstallUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    ~HelpSandbox() {
        InstallUrlOpener(std::move(m_previous));
        // A null QByteArray means the variable was not set at all, as opposed to set but empty.
        // The two are restored differently, so that the environment ends exactly as it began.
        if (m_oldHome.isNull())
            qunsetenv("QUILLBOOK_HOME");
        else
            qputenv("QUILLBOOK_HOME", m_oldHome);
    }
    std::vector<QUrl> opened;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    UrlOpener m_previous;
};

TEST_F(StandardKeys, F1OpensTheWindowsHelpTopic) {
    // Must come before the help paths are asked for, since the sandbox is what points the data
    // folder at a temporary directory.
    HelpSandbox sandbox;
    ScriptedUi ui;
    ScopedUi installed(ui);
    QDir().mkpath(HelpFolder());  // the topic map lives beside the pages
    {
        // The inner scope closes the file, which flushes it to disk before F1 makes the helper
        // read it.
        QFile ini(HelpTopicIniPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[dlgTest]\nFileName=test.htm\n[dlgTestFind]\nFileName=find.htm\n");
    }
    // Only find.htm is created, empty, since its existence is enough. test.htm is left out so that
    // the first F1 takes the missing page road.
    QFile page(HelpFolder() + "find.htm");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();

    press(edit, Qt::Key_F1);  // the window's name; test.htm is missing: reported
    EXPECT_TRUE(sandbox.opened.empty());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.lastBox().prompt.contains("test.htm"));

    // The topic and its suffix join to name the section: "dlgTest" and "Find" lead to
    // [dlgTestFind] and so to find.htm.
    SetFormHelpTopic(&dialog, "dlgTest", "Find");
    press(edit, Qt::Key_F1);
    ASSERT_EQ(sandbox.opened.size(), 1u);
    EXPECT_EQ(sandbox.opened[0].toLocalFile(), HelpFolder() + "find.htm");
}

TEST(FormHelpers, ToggleSelectAllSelectsThenMovesTheCaretToTheEnd) {
    QLineEdit edit("12345");
    // The caret starts in the middle, so the final position 5 can only come from the helper.
    edit.setCursorPosition(2);
    ToggleSelectAll(&edit);
    EXPECT_EQ(edit.selectedText(), "12345");
    ToggleSelectAll(&edit);
    EXPECT_FALSE(edit.hasSelectedText());
    EXPECT_EQ(edit.cursorPosition(), 5);
}

TEST(FormHelpers, SafeSetFocusSkipsDisabledAndHiddenControls) {
    QDialog dialog;
    auto* first = new QLineEdit(&dialog);
    auto* disabled = new QLineEdit(&dialog);
    auto* hidden = new QLineEdit(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(first);
    layout->addWidget(disabled);
    layout->addWidget(hidden);
    disabled->setEnabled(false);
    hidden->hide();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    first->setFocus();
    SafeSetFocus(disabled);
    SafeSetFocus(hidden);
    // Asks the dialog which child holds its focus, which does not depend on the dialog being the
    // application's active window.
    EXPECT_EQ(dialog.focusWidget(), first);
}

TEST(FormHelpers, RefreshWindowByTagPressesTheFirstTaggedWindowOnly) {
    int refreshes = 0, delayed = 0;
    // Every window gets both buttons, with all four feeding two shared counters. The test adds the
    // counters up, so it demands exactly one press in one window and leaves open which of the two
    // buttons is chosen.
    auto makeWindow = [&](QDialog& w) {
        w.setProperty("Tag", "VoucherList");
        auto* refresh = new QPushButton(&w);
        refresh->setObjectName("btnRefresh");
        auto* delay = new QPushButton(&w);
        delay->setObjectName("btnDelayRefresh");
        QObject::connect(refresh, &QPushButton::clicked, [&] { ++refreshes; });
        QObject::connect(delay, &QPushButton::clicked, [&] { ++delayed; });
    };
    QDialog a, b;
    makeWindow(a);
    makeWindow(b);
    // Neither dialog has been shown, so the lookup by tag has to find hidden windows too.
    RefreshWindowByTag("VoucherList");
    EXPECT_EQ(refreshes + delayed, 1);
    RefreshWindowByTag("Nothing");
    EXPECT_EQ(refreshes + delayed, 1);
}

// F10 and Alt with a letter go to the main window's menu bar; Ctrl+F10 and
// a letter without Alt stay with the window.
TEST(FormHelpers, PassMenuKeyOpensTheMenuOfTheKey) {
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("文件(&F)"));
    QMenu* edit = main.menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    auto* child = new QLineEdit(&main);
    main.setCentralWidget(child);
    main.show();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int opened;  // -1: the key passes
    };
    // Key 0 with Alt stands for Alt pressed alone and opens the first menu. Alt+Q matches no
    // mnemonic, so it stays with the window like the keys without Alt.
    const Case cases[] = {
        {Qt::Key_F10, Qt::NoModifier, 0},        {Qt::Key_E, Qt::AltModifier, 1},
        {0, Qt::AltModifier, 0},                 {Qt::Key_F10, Qt::ControlModifier, -1},
        {Qt::Key_E, Qt::NoModifier, -1},         {Qt::Key_Q, Qt::AltModifier, -1},
    };
    for (const Case& c : cases) {
        // Without this reset a menu left active by the previous case could pass for the result of
        // this one.
        main.menuBar()->setActiveAction(nullptr);
        int key = c.key;
        Qt::KeyboardModifiers modifiers = c.modifiers;
        // True means the menu bar took the key. PassMenuKey then also clears key and modifiers
        // through its arguments, so the caller has nothing left to handle; on false the key stays
        // as it was. Copies are passed to keep the case's own values for comparison.
        const bool passed = PassMenuKey(child, key, modifiers);
        EXPECT_EQ(passed, c.opened >= 0) << c.key;
        if (c.opened >= 0) {
            EXPECT_EQ(main.menuBar()->activeAction(), main.menuBar()->actions().at(c.opened)) << c.key;
            EXPECT_EQ(key, 0);
            EXPECT_EQ(modifiers, Qt::NoModifier);
        } else {
            EXPECT_EQ(key, c.key);
        }
        // An opened menu is a popup that grabs input until it closes, so it must go before the
        // next case.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    (void)edit;
}

}  // namespace
}  // namespace qb::common
