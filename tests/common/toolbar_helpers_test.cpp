/*
 * Checks how key presses become shortcut numbers and find their tools, and how the frame's view
 * switches reach the bars of other windows. The shortcut tests build bars of their own and need no
 * frame. The switch and caption tests create a FakeHost, which registers itself as the current
 * toolbar host; the helpers then read the switches and window state from it. The host registration
 * and ActiveToolbarKind are shared by the whole process, so a test must leave both as it found
 * them.
 */
#include "common/toolbar_helpers.h"
#include "platform/command_bar/command_bar.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <set>

namespace qb::common {
namespace {

using Kind = CommandBar::BandKind;

// The frame as the helpers see it: its bar with the two view switches, and
// whatever windows the test says are loaded and active.
class FakeHost : public ToolbarHost {
public:
    // The frame bar is complete before the host is registered, so a helper that asks for it finds
    // both switches. Installing returns the host registered before, which is kept for the
    // destructor.
    FakeHost() {
        frame.addBand("mnuView", "View", Kind::Menu);
        frame.addTool("mnuView", "MShowToolBar", "Tool bar", "View", true);
        frame.addTool("mnuView", "MShowBtnCaption", "Captions", "View", true);
        frame.addBand("Standard", "Standard", Kind::ToolBar);
        frame.addTool("Standard", "Print", "Print");
        previous = InstallToolbarHost(this);
    }
    // Runs before the members are destroyed, so the registered host never points at a frame bar
    // that is already gone. Putting the earlier host back also lets fakes nest.
    ~FakeHost() override { InstallToolbarHost(previous); }

    // Sets a switch without refreshing anything: a test must call the helper under test afterwards
    // to see the effect.
    void tick(const char* tool, bool on) { frame.setChecked("mnuView", tool, on); }

    CommandBar* frameBar() override { return &frame; }
    // Merges nothing; it keeps the pointer so that a test can compare it with the bar it passed
    // in.
    void setToolBar(CommandBar* childBar) override { merged = childBar; }
    QList<CommandBar*> activeDocumentBars() override { return documentBars; }
    bool navigatorActive() override { return navigator; }
    int loadedFormCount() override { return forms; }
    bool toolAreaVisible() override { return toolArea; }
    bool statusBarVisible() override { return statusBar; }

    // Tests change these fields directly between calls, and the overrides above hand back whatever
    // they hold at that moment. The bar pointers are borrowed: the bars belong to the test and
    // must outlive their use here.
    CommandBar frame;
    CommandBar* merged = nullptr;
    QList<CommandBar*> documentBars;
    bool navigator = false;
    // The count includes the frame itself, so 1 means that no other window is loaded.
    int forms = 1;
    bool toolArea = true;
    bool statusBar = false;
    ToolbarHost* previous = nullptr;
};

// One key press and the number expected for it; 0 means that the combination has no number. The
// name becomes the suffix of the generated test, so it must be unique and made of letters and
// digits.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    int code;
};

// Carries no state of its own; it ties the table below to the test body.
class ShortcutCodes : public testing::TestWithParam<KeyCase> {};

TEST_P(ShortcutCodes, NumberKeysAsTheToolDefinitionsDo) {
    EXPECT_EQ(ShortcutCode(GetParam().key, GetParam().modifiers), GetParam().code);
}

// These are plain enumerators while C | S is a flags value, so lists that mix them have to spell
// out Qt::KeyboardModifiers.
const auto C = Qt::ControlModifier;
const auto S = Qt::ShiftModifier;
const auto A = Qt::AltModifier;
const auto N = Qt::NoModifier;

// The numbers run in blocks: Ctrl with a letter gives 1 to 26, then F1 to F12 take twelve each for
// plain, Ctrl, Shift and Ctrl+Shift, starting at 27, 39, 51 and 63. Ctrl+Shift+F10 is thus 63 + 9
// = 72. The editing keys follow from 75 to 79. Letters count with Ctrl alone, Alt+F4 has no
// number, and the keypad flag makes no difference to Delete.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortcutCodes,
    testing::Values(KeyCase{"CtrlA", Qt::Key_A, C, 1}, KeyCase{"CtrlS", Qt::Key_S, C, 19},
                    KeyCase{"CtrlZ", Qt::Key_Z, C, 26}, KeyCase{"PlainS", Qt::Key_S, N, 0},
                    KeyCase{"CtrlShiftS", Qt::Key_S, C | S, 0}, KeyCase{"F1", Qt::Key_F1, N, 27},
                    KeyCase{"F10", Qt::Key_F10, N, 36}, KeyCase{"F11", Qt::Key_F11, N, 37},
                    KeyCase{"F12", Qt::Key_F12, N, 38}, KeyCase{"CtrlF1", Qt::Key_F1, C, 39},
                    KeyCase{"CtrlF10", Qt::Key_F10, C, 48}, KeyCase{"CtrlF12", Qt::Key_F12, C, 50},
                    KeyCase{"ShiftF1", Qt::Key_F1, S, 51}, KeyCase{"ShiftF11", Qt::Key_F11, S, 61},
                    KeyCase{"CtrlShiftF10", Qt::Key_F10, C | S, 72},
                    KeyCase{"CtrlShiftF12", Qt::Key_F12, C | S, 74}, KeyCase{"AltF4", Qt::Key_F4, A, 0},
                    KeyCase{"CtrlInsert", Qt::Key_Insert, C, 75}, KeyCase{"ShiftInsert", Qt::Key_Insert, S, 76},
                    KeyCase{"Insert", Qt::Key_Insert, N, 0}, KeyCase{"Delete", Qt::Key_Delete, N, 77},
                    KeyCase{"KeypadDelete", Qt::Key_Delete, Qt::KeypadModifier, 77},
                    KeyCase{"ShiftDelete", Qt::Key_Delete, S, 78}, KeyCase{"AltBackspace", Qt::Key_Backspace, A, 79},
                    KeyCase{"Backspace", Qt::Key_Backspace, N, 0}, KeyCase{"Enter", Qt::Key_Return, N, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The table samples the blocks; this walks them in full, so two blocks that overlap show up as a
// repeated number. It covers 48 function key codes, three editing keys and 26 letters.
TEST(ShortcutCodes, EveryFunctionKeyCombinationHasItsOwnNumber) {
    std::set<int> seen;
    for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(N), Qt::KeyboardModifiers(C), Qt::KeyboardModifiers(S),
                                    Qt::KeyboardModifiers(C | S)})
        for (int key = Qt::Key_F1; key <= Qt::Key_F12; ++key) {
            const int code = ShortcutCode(key, m);
            EXPECT_NE(code, 0);
            // insert reports false in second when the number is already in the set, which is how a
            // repeat is caught.
            EXPECT_TRUE(seen.insert(code).second) << "code " << code << " given twice";
        }
    using KeyAndModifier = std::pair<int, Qt::KeyboardModifiers>;
    // The element type is written out because a braced list in a range-for needs one common type.
    for (const KeyAndModifier& k : {KeyAndModifier{Qt::Key_Insert, C}, KeyAndModifier{Qt::Key_Insert, S},
                                    KeyAndModifier{Qt::Key_Delete, S}})
        EXPECT_TRUE(seen.insert(ShortcutCode(k.first, k.second)).second);
    // Qt's letter key values are consecutive, so the loop meets all 26.
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
        EXPECT_TRUE(seen.insert(ShortcutCode(key, C)).second);
}

// Key events are sent straight to the line edit, as if it had the focus, so the shortcut has to be
// caught on the way. The same key without Ctrl must still type its letter.
TEST(BarShortcuts, CtrlSRunsTheToolAndNeverReachesTheFocusedControl) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(edit);
    CommandBar bar;
    bar.addBand("Standard", "Standard", Kind::ToolBar);
    bar.addTool("Standard", "Save", "Save");
    bar.setShortcutCode("Standard", "Save", ShortcutCode(Qt::Key_S, C));
    QSignalSpy clicks(&bar, &CommandBar::toolClicked);
    // The bar is supplied through a callable, not as a pointer, and the lambda refers to the local
    // bar.
    InstallBarShortcuts(&window, [&] { return &bar; });

    QTest::keyClick(edit, Qt::Key_S, C);
    ASSERT_EQ(clicks.count(), 1);
    // The second argument of the signal is the tool's name.
    EXPECT_EQ(clicks.at(0).at(1).toString(), "Save");
    EXPECT_EQ(edit->text(), "");
    // A key without a tool goes on to the control as before.
    QTest::keyClick(edit, Qt::Key_S);
    EXPECT_EQ(edit->text(), "s");
    EXPECT_EQ(clicks.count(), 1);

    // Keys of other windows are left alone.
    QLineEdit elsewhere;
    // The line edit has no parent and lies outside the window the shortcuts were installed for, so
    // the click count must stay at 1.
    QTest::keyClick(&elsewhere, Qt::Key_S, C);
    EXPECT_EQ(clicks.count(), 1);
}

// Key and modifiers are passed by reference: a key that ran a tool comes back as 0, so the caller
// can tell it is used up. 77 is the number of plain Delete. Shift+Delete is 78, which no tool here
// has, so both values come back unchanged. A null bar handles nothing.
TEST(BarShortcuts, HandleClearsTheKeyOnlyWhenAToolRuns) {
    CommandBar bar;
    bar.addBand("Standard", "Standard", Kind::ToolBar);
    bar.addTool("Standard", "Delete", "Delete");
    bar.setShortcutCode("Standard", "Delete", 77);
    int key = Qt::Key_Delete;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    EXPECT_TRUE(HandleBarShortcut(&bar, key, modifiers));
    EXPECT_EQ(key, 0);
    key = Qt::Key_Delete;
    modifiers = S;
    EXPECT_FALSE(HandleBarShortcut(&bar, key, modifiers));
    EXPECT_EQ(key, int(Qt::Key_Delete));
    EXPECT_EQ(modifiers, Qt::KeyboardModifiers(S));
    EXPECT_FALSE(HandleBarShortcut(nullptr, key, modifiers));
}

// Two tools share 19, the number of Ctrl+S, so hiding bands one after another shows which is found
// next. Menu bands are searched too and obey the same rule, and 0, the value for keys without a
// number, finds nothing.
TEST(BarShortcuts, AToolOnAHiddenBandIsNotFound) {
    CommandBar bar;
    bar.addBand("mnuEdit", "Edit", Kind::Menu);
    bar.addBand("Hidden", "Hidden", Kind::ToolBar);
    bar.addBand("Shown", "Shown", Kind::ToolBar);
    bar.addTool("Hidden", "SaveHidden", "Save");
    bar.addTool("Shown", "SaveShown", "Save");
    bar.addTool("mnuEdit", "Find", "Find");
    bar.setShortcutCode("Hidden", "SaveHidden", 19);
    bar.setShortcutCode("Shown", "SaveShown", 19);
    bar.setShortcutCode("mnuEdit", "Find", 6);
    EXPECT_EQ(FindToolByShortcut(&bar, 19), bar.tool("Hidden", "SaveHidden"));  // first in band order
    bar.setBandVisible("Hidden", false);
    EXPECT_EQ(FindToolByShortcut(&bar, 19), bar.tool("Shown", "SaveShown"));
    bar.setBandVisible("Shown", false);
    EXPECT_EQ(FindToolByShortcut(&bar, 19), nullptr);
    EXPECT_EQ(FindToolByShortcut(&bar, 6), bar.tool("mnuEdit", "Find"));
    bar.setBandVisible("mnuEdit", false);
    EXPECT_EQ(FindToolByShortcut(&bar, 6), nullptr);
    EXPECT_EQ(FindToolByShortcut(&bar, 0), nullptr);
}

// Hiding the bands also switches their shortcuts off, since the lookup skips hidden bands: the
// tool with 19 can no longer be found.
TEST(BarShortcuts, HideFormBandsHidesEveryBandAndNamesMenusMenu) {
    CommandBar bar;
    bar.addBand("mnuFile", "File", Kind::Menu);
    bar.addBand("Tools", "Tools", Kind::ToolBar);
    bar.addTool("Tools", "Save", "Save");
    bar.setShortcutCode("Tools", "Save", 19);
    HideFormBands(&bar);
    EXPECT_FALSE(bar.isBandVisible("mnuFile"));
    EXPECT_FALSE(bar.isBandVisible("Tools"));
    EXPECT_EQ(bar.menu("mnuFile")->title(), "Menu");
    EXPECT_EQ(FindToolByShortcut(&bar, 19), nullptr);
    HideFormBands(nullptr);  // nothing to do
}

// The switch is read from the frame when the helper is called, so each change needs another call.
// The menu band must stay visible even while the tool bands are off.
TEST(ToolbarSwitches, ToolBandsFollowTheFrameSwitchMenusStay) {
    FakeHost host;
    CommandBar child;
    child.addBand("mnuWork", "Work", Kind::Menu);
    child.addBand("ChildTools", "Tools", Kind::ToolBar);
    host.tick("MShowToolBar", false);
    SetToolBandsVisible(child);
    EXPECT_FALSE(child.isBandVisible("ChildTools"));
    EXPECT_TRUE(child.isBandVisible("mnuWork"));
    host.tick("MShowToolBar", true);
    SetToolBandsVisible(child);
    EXPECT_TRUE(child.isBandVisible("ChildTools"));
}

// One window kind and tool, with the look expected for it. The style is 3 with captions and 2
// without; the size is width by height in the tool band.
struct CaptionCase {
    const char* name;
    bool captions;
    ToolbarKind kind;
    const char* tool;
    int style;
    QSize size;
};

class ButtonCaptions : public testing::TestWithParam<CaptionCase> {};

// The same tool sits on a tool band and on a menu band, so one call shows that the first is
// restyled and the second is not.
TEST_P(ButtonCaptions, StyleAndSizeByWindowKind) {
    const CaptionCase& c = GetParam();
    FakeHost host;
    host.tick("MShowBtnCaption", c.captions);
    // This is a global that the helper reads, so it is set just before the call and put back to
    // Ordinary straight after it.
    ActiveToolbarKind = c.kind;
    CommandBar bar;
    bar.addBand("Format", "Format", Kind::ToolBar);
    bar.addBand("mnuFormat", "Format", Kind::Menu);
    bar.addTool("Format", c.tool, c.tool);
    bar.addTool("mnuFormat", c.tool, c.tool);
    ApplyButtonCaptions(bar);
    ActiveToolbarKind = ToolbarKind::Ordinary;
    EXPECT_EQ(bar.displayStyle("Format", c.tool), c.style);
    EXPECT_EQ(bar.captionPosition("Format", c.tool), c.captions ? 4 : 0);
    EXPECT_EQ(bar.toolSize("Format", c.tool), c.size);
    EXPECT_EQ(bar.displayStyle("mnuFormat", c.tool), 0);  // menus keep their look
}

using TK = ToolbarKind;
// With captions every button is 34 high and the width depends on the kind. Report widens the
// number format and alignment tools to 32 and Entry widens Calculator, while their other tools
// here get 24; Ordinary uses 34. Without captions the buttons are square, 18 for Report and 20 for
// the others.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonCaptions,
    testing::Values(CaptionCase{"ReportPercent", true, TK::Report, "Percent", 3, {32, 34}},
                    CaptionCase{"ReportThousand", true, TK::Report, "Thousand", 3, {32, 34}},
                    CaptionCase{"ReportCurrency", true, TK::Report, "Currency", 3, {32, 34}},
                    CaptionCase{"ReportAlignLeft", true, TK::Report, "AlignmentLeft", 3, {32, 34}},
                    CaptionCase{"ReportAlignRight", true, TK::Report, "AlignmentRight", 3, {32, 34}},
                    CaptionCase{"ReportOther", true, TK::Report, "Print", 3, {24, 34}},
                    CaptionCase{"ReportCalculator", true, TK::Report, "Calculator", 3, {24, 34}},
                    CaptionCase{"EntryCalculator", true, TK::Entry, "Calculator", 3, {32, 34}},
                    CaptionCase{"EntryPercent", true, TK::Entry, "Percent", 3, {24, 34}},
                    CaptionCase{"OrdinaryPercent", true, TK::Ordinary, "Percent", 3, {34, 34}},
                    CaptionCase{"ReportNoCaptions", false, TK::Report, "Percent", 2, {18, 18}},
                    CaptionCase{"EntryNoCaptions", false, TK::Entry, "Calculator", 2, {20, 20}},
                    CaptionCase{"OrdinaryNoCaptions", false, TK::Ordinary, "Print", 2, {20, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

// The switches are set against the current look of the bars, so a refresh that did run would show.
// The first round must change nothing; the second differs only in the form count.
TEST(ToolbarSwitches, WithOnlyTheFrameLoadedTheRefreshRoutinesDoNothing) {
    FakeHost host;
    CommandBar document;
    document.addBand("DocTools", "Tools", Kind::ToolBar);
    document.addTool("DocTools", "Percent", "%");
    host.documentBars = {&document};
    host.navigator = true;
    host.tick("MShowToolBar", false);
    host.tick("MShowBtnCaption", true);

    host.forms = 1;
    RefreshToolBarVisibility();
    RefreshButtonCaptions();
    EXPECT_TRUE(document.isBandVisible("DocTools"));
    EXPECT_TRUE(host.frame.isBandVisible("Standard"));
    EXPECT_EQ(document.displayStyle("DocTools", "Percent"), 0);

    host.forms = 2;
    RefreshToolBarVisibility();
    RefreshButtonCaptions();
    EXPECT_FALSE(document.isBandVisible("DocTools"));
    EXPECT_FALSE(host.frame.isBandVisible("Standard"));  // the navigator is active
    EXPECT_EQ(document.displayStyle("DocTools", "Percent"), 3);

    // A document window active: the frame's bar is left alone.
    host.navigator = false;
    // Turning the switch on brings the document's band back, while the frame's band keeps the
    // hidden state of the last refresh. That difference shows the frame's bar was not touched.
    host.tick("MShowToolBar", true);
    RefreshToolBarVisibility();
    EXPECT_TRUE(document.isBandVisible("DocTools"));
    EXPECT_FALSE(host.frame.isBandVisible("Standard"));
}

// Needs a process without a registered host, which also holds after earlier tests because FakeHost
// restores what it replaced. Each helper must then return without touching the bar.
TEST(ToolbarSwitches, WithoutAFrameNothingHappens) {
    ASSERT_EQ(CurrentToolbarHost(), nullptr);
    CommandBar bar;
    bar.addBand("Tools", "Tools", Kind::ToolBar);
    bar.addTool("Tools", "Print", "Print");
    SetToolBandsVisible(bar);
    ApplyButtonCaptions(bar);
    RefreshToolBarVisibility();
    SetFrameToolBar(&bar);
    EXPECT_TRUE(bar.isBandVisible("Tools"));
    EXPECT_EQ(bar.displayStyle("Tools", "Print"), 0);
}

TEST(ToolbarSwitches, SetFrameToolBarAndMenuChecksGoThroughTheFrame) {
    FakeHost host;
    CommandBar child;
    child.addBand("mnuWindow", "Window", Kind::Menu);
    child.addTool("mnuWindow", "mnuWShowBar0", "Tool bar");
    child.addTool("mnuWindow", "mnuWShowBar1", "Status bar", QString(), true);
    QSignalSpy clicks(&child, &CommandBar::toolClicked);
    SetFrameToolBar(&child);
    EXPECT_EQ(host.merged, &child);
    host.toolArea = true;
    host.statusBar = false;
    // The mark starts out opposite to the status bar's state, so the sync has to clear it and
    // cannot pass by doing nothing.
    child.setChecked("mnuWindow", "mnuWShowBar1", true);
    SyncBarMenuChecks(child);
    EXPECT_TRUE(child.isChecked("mnuWindow", "mnuWShowBar0"));
    EXPECT_FALSE(child.isChecked("mnuWindow", "mnuWShowBar1"));
    EXPECT_EQ(clicks.count(), 0);  // a mark set is not a click
}

}  // namespace
}  // namespace qb::common
