/*
 * Drives the system settings dialog and the main frame through real widgets and then reads the
 * stored settings back to see what was written. The dialog tests seed the ini's SysOpt section,
 * open the dialog, click OK or Cancel and compare keys and the global detail-error switch. The
 * frame tests trigger tools of the command bar and check band visibility, button styles and the
 * display preferences that a second frame reads. The order is the same throughout: stored values
 * first, then the window that loads them.
 */
#include "app/MainFrame.h"
#include "app/options/options_commands.h"
#include "common/commands/command_table.h"
#include "app/options/advanced_sysopt.h"
#include "app/options/dlgSysOptions.h"
#include "app/shell_commands.h"
#include "platform/command_bar/command_bar.h"
#include "common/messages.h"
#include "db/ini_settings.h"
#include "platform/profile/settings_store.h"
#include "tests/admin/admin_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

namespace qb::app {
namespace {

class SystemSettings : public test::AdminFixture {
protected:
    void TearDown() override {
        // The switch is a global that OK changes, so it is put back here, or a test that ticked
        // the box would leave detailed errors on for the next one.
        common::ShowDetailErrors = 0;
        test::AdminFixture::TearDown();
    }
public:
    static QString key(const char* name) {
        // The default is a text the dialog does not write, so a key that was left out can be told
        // from one stored as "0".
        return db::ReadStdIni(QStringLiteral("SysOpt"), QLatin1String(name), QStringLiteral("<missing>"));
    }
    static void clickOk(dlgSysOptions& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    }
};

TEST_F(SystemSettings, AMissingIniShowsBothBoxesUntickedAndOkWritesTheThreeKeys) {
    // The test is about defaults, so it stops here if an ini is already present: stored values
    // would decide the boxes instead.
    ASSERT_FALSE(QFile::exists(db::StdIniPath()));
    dlgSysOptions dialog;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("系统设置"));
    EXPECT_FALSE(dialog.chkShowDetailErr()->isChecked());
    EXPECT_FALSE(dialog.chkUpgradeAis()->isChecked());
    EXPECT_TRUE(dialog.chkCalcAllPay()->isChecked());  // default "1", never shown
    EXPECT_TRUE(dialog.chkCalcAllPay()->isHidden());
    EXPECT_FALSE(dialog.chkShowDetailErr()->isHidden());
    clickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(key("ShowDetailErrMsg"), "0");
    EXPECT_EQ(key("UpgradeAIS"), "0");
    EXPECT_EQ(key("CalcAllPay"), "1");
    EXPECT_TRUE(ui.boxes().empty());
}

// One row of the load table: the three texts stored in the ini, the ticks they must give, and the
// pay switch's text after OK. The shown boxes need no written text of their own, since they are
// stored as 1 or 0 according to their tick.
struct LoadCase {
    const char* name;
    const char* detail;
    const char* upgrade;
    const char* calcAllPay;
    bool detailTicked;
    bool upgradeTicked;
    const char* calcAllPayWritten;  // after OK without changes: as loaded
};

class SystemSettingsLoad : public SystemSettings, public testing::WithParamInterface<LoadCase> {};

// The stored texts go in before the dialog is built, because it takes its ticks from the ini when
// constructed. OK then normalises the two shown keys, while the hidden one must come back
// character for character.
TEST_P(SystemSettingsLoad, ABoxIsTickedWhenItsNumberIsOneAndOkKeepsTheHiddenPaySwitch) {
    const LoadCase& c = GetParam();
    db::WriteStdIni(QStringLiteral("SysOpt"), QStringLiteral("ShowDetailErrMsg"), Value(QString::fromUtf8(c.detail)));
    db::WriteStdIni(QStringLiteral("SysOpt"), QStringLiteral("UpgradeAIS"), Value(QString::fromUtf8(c.upgrade)));
    db::WriteStdIni(QStringLiteral("SysOpt"), QStringLiteral("CalcAllPay"), Value(QString::fromUtf8(c.calcAllPay)));
    dlgSysOptions dialog;
    EXPECT_EQ(dialog.chkShowDetailErr()->isChecked(), c.detailTicked);
    EXPECT_EQ(dialog.chkUpgradeAis()->isChecked(), c.upgradeTicked);
    clickOk(dialog);
    EXPECT_EQ(key("ShowDetailErrMsg"), c.detailTicked ? "1" : "0");
    EXPECT_EQ(key("UpgradeAIS"), c.upgradeTicked ? "1" : "0");
    EXPECT_EQ(key("CalcAllPay"), QString::fromUtf8(c.calcAllPayWritten));
}

// The comparison is by number, not by text. In NumericOne, " 1.0" and "1 " both tick their boxes
// and are written back as "1", while the untouched "01" stays "01". In MinusOneIsNotOne, "-1" and
// "2" are numbers other than one, so both boxes stay clear and are stored as "0".
INSTANTIATE_TEST_SUITE_P(Table, SystemSettingsLoad,
                         testing::Values(LoadCase{"Ones", "1", "1", "1", true, true, "1"},
                                         LoadCase{"CalcAllPayTwo", "0", "0", "2", false, false, "2"},
                                         LoadCase{"MinusOneIsNotOne", "-1", "2", "-1", false, false, "-1"},
                                         LoadCase{"NumericOne", " 1.0", "1 ", "01", true, true, "01"},
                                         LoadCase{"Words", "yes", "x", "abc", false, false, "abc"},
                                         LoadCase{"CalcAllPayZero", "0", "0", "0", false, false, "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The hidden pay switch is never offered: a value that payroll reads as
// "keep the pay data of staff who left" (anything but 0) must survive an OK
// that changed only the shown boxes.  A box turned in code still writes 1/0.
TEST_F(SystemSettings, OnlyATurnedPaySwitchIsWrittenAsOneOrZero) {
    db::WriteStdIni(db::StdIni::CalcAllPay, Value(QStringLiteral("2")));
    {
        dlgSysOptions dialog;
        // The stored 2 loads as an unticked box, the same look that 0 gives. The tick alone
        // therefore cannot tell OK what to write, and the loaded text has to survive when the box
        // was not turned.
        EXPECT_FALSE(dialog.chkCalcAllPay()->isChecked());
        dialog.chkShowDetailErr()->setChecked(true);
        clickOk(dialog);
    }
    EXPECT_EQ(key("CalcAllPay"), "2");
    {
        dlgSysOptions dialog;
        // Loaded from 2 the box is clear, so this is a real turn and OK replaces the 2 with 1. The
        // next block loads that 1 as ticked and clears it, which gives 0.
        dialog.chkCalcAllPay()->setChecked(true);
        clickOk(dialog);
    }
    EXPECT_EQ(key("CalcAllPay"), "1");
    {
        dlgSysOptions dialog;
        dialog.chkCalcAllPay()->setChecked(false);
        clickOk(dialog);
    }
    EXPECT_EQ(key("CalcAllPay"), "0");
}

TEST_F(SystemSettings, OkSwitchesDetailErrorsAtOnceCancelWritesNothing) {
    common::ShowDetailErrors = 0;
    {
        dlgSysOptions dialog;
        dialog.chkShowDetailErr()->setChecked(true);
        dialog.chkUpgradeAis()->setChecked(true);
        // Both boxes were turned first, so a Cancel that stored anything would show up in the keys
        // or in the global switch below.
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(common::ShowDetailErrors, 0);
    EXPECT_EQ(key("ShowDetailErrMsg"), "<missing>");
    EXPECT_EQ(key("UpgradeAIS"), "<missing>");

    dlgSysOptions dialog;
    dialog.chkShowDetailErr()->setChecked(true);
    clickOk(dialog);
    EXPECT_EQ(common::ShowDetailErrors, 1);
    EXPECT_EQ(key("ShowDetailErrMsg"), "1");
    // The value is read back through the loader as well, so that the key written by OK and the one
    // the loader looks up are shown to agree.
    EXPECT_TRUE(LoadSystemSettings().showDetailErrors);

    // A new dialog must pick up the tick from the ini. Clearing it and pressing OK shows that the
    // global switch follows in both directions without a restart.
    dlgSysOptions again;
    EXPECT_TRUE(again.chkShowDetailErr()->isChecked());
    again.chkShowDetailErr()->setChecked(false);
    clickOk(again);
    EXPECT_EQ(common::ShowDetailErrors, 0);
}

}  // namespace
}  // namespace qb::app

namespace qb::app {
namespace {

// The two launchers are reachable from the frame's tools menu and tool bar
// and from the navigator's "系统维护" group.
TEST_F(SystemSettings, TheLaunchersAreWiredIntoTheFrameAndTheNavigator) {
    RegisterOptionsCommands();
    const common::NavigatorCommand* setup = common::FindNavigatorCommand("SystemSetup");
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->group, "MAIN");
    EXPECT_EQ(setup->caption, QString::fromUtf8("系统设置(&S)..."));
    const common::NavigatorCommand* options = common::FindNavigatorCommand("mnuAisOptions");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->group, "MAIN");
    EXPECT_EQ(options->caption, QString::fromUtf8("账套选项(&O)"));

    MainFrame frame;
    // Installed after the frame is built, so that the fixture's service is the one in place for
    // the steps below, whatever the frame's construction set up.
    common::InstallUiService(&ui);
    for (const char* band : {"mnuTools", "Standard"}) {
        EXPECT_NE(frame.bar().tool(band, "MSystemSetup"), nullptr) << band;
        EXPECT_NE(frame.bar().tool(band, "MAisOptions"), nullptr) << band;
        EXPECT_FALSE(frame.bar().isEnabled(band, "MAisOptions")) << band;  // no set open
        EXPECT_TRUE(frame.bar().isEnabled(band, "MSystemSetup")) << band;
    }

    // The frame's tool opens the settings modally; Escape leaves them.
    bool shown = false;
    // The timer has to be queued before the trigger, because the trigger does not return while the
    // modal dialog is open. The dialog's own event loop runs the callback, which closes it;
    // without that the test would hang. The flag shows that the active window really was the
    // settings dialog.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<dlgSysOptions*>(QApplication::activeModalWidget())) {
            shown = true;
            dialog->reject();
        }
    });
    frame.bar().tool("Standard", "MSystemSetup")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(key("UpgradeAIS"), "<missing>");
    // Without an open set the options entry does nothing.
    EXPECT_TRUE(frame.onBarClick("mnuTools", "MAisOptions"));
    // Both routes report the command as handled although no set is open, and the check below
    // confirms that no modal window was left behind.
    EXPECT_TRUE(common::RunGroupCommand("MAIN", "mnuAisOptions"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The frame's view switches act through the toolbar helpers.
TEST_F(SystemSettings, TheFramesViewSwitchesUseTheToolbarHelpers) {
    MainFrame frame;
    common::InstallUiService(&ui);
    EXPECT_EQ(common::CurrentToolbarHost(), &frame);
    CommandBar& bar = frame.bar();
    // One trigger flips the tick and the buttons with it: without captions the Print button has
    // style 2 at 20 by 20, with captions style 3 at 34 by 34. The second trigger must restore both
    // values.
    bar.tool("mnuView", "MShowBtnCaption")->trigger();  // ticked at start: now off
    EXPECT_EQ(bar.displayStyle("Standard", "Print"), 2);
    EXPECT_EQ(bar.toolSize("Standard", "Print"), QSize(20, 20));
    bar.tool("mnuView", "MShowBtnCaption")->trigger();
    EXPECT_EQ(bar.displayStyle("Standard", "Print"), 3);
    EXPECT_EQ(bar.toolSize("Standard", "Print"), QSize(34, 34));

    bar.tool("mnuView", "MShowToolBar")->trigger();  // off
    EXPECT_FALSE(bar.isBandVisible("Standard"));
    EXPECT_FALSE(bar.isBandVisible("LedgerBar"));
    bar.tool("mnuView", "MShowToolBar")->trigger();
    EXPECT_TRUE(bar.isBandVisible("Standard"));
    EXPECT_FALSE(bar.isBandVisible("LedgerBar"));  // only on the document page
}

// The three display choices belong to the workstation's user: the frame
// reads them when it loads, and the caption and tool-bar switches are
// stored whenever the user turns them, so the next start shows them so.
TEST_F(SystemSettings, TheButtonCaptionAndToolBarChoicesHoldAtTheNextStart) {
    {
        // The inner scope destroys the first frame before the preferences are read, so the next
        // frame can know the choices only from what was stored.
        MainFrame frame;
        common::InstallUiService(&ui);
        EXPECT_TRUE(frame.bar().isChecked("mnuView", "MShowBtnCaption"));
        frame.bar().tool("mnuView", "MShowBtnCaption")->trigger();  // off
        frame.bar().tool("mnuView", "MShowToolBar")->trigger();     // off
    }
    EXPECT_FALSE(db::ReadShowCaptionsPref());
    EXPECT_FALSE(db::ReadShowToolBarPref());
    {
        MainFrame frame;
        common::InstallUiService(&ui);
        CommandBar& bar = frame.bar();
        EXPECT_FALSE(bar.isChecked("mnuView", "MShowBtnCaption"));
        EXPECT_EQ(bar.displayStyle("Standard", "Print"), 2);
        EXPECT_FALSE(bar.isChecked("mnuView", "MShowToolBar"));
        EXPECT_FALSE(bar.isBandVisible("Standard"));
        EXPECT_TRUE(bar.isChecked("mnuView", "MShowStatusBar"));
        bar.tool("mnuView", "MShowBtnCaption")->trigger();  // on again
        // The bar is brought back through the frame's own function instead of the menu tool. The
        // preference read after the block shows that this route stores the choice too.
        frame.ToggleFrameBar(0);                            // the bar back
    }
    EXPECT_TRUE(db::ReadShowCaptionsPref());
    EXPECT_TRUE(db::ReadShowToolBarPref());

    // The status bar's choice is read (a stored 1 alone shows it) but the
    // frame never writes it.
    SaveSetting(QString::fromUtf8(db::kDisplayPrefApp), QString::fromUtf8(db::kDisplayPrefSection),
                QStringLiteral("ShowStatusBar"), QStringLiteral("2"));
    // The frame is built after the 2 is stored, since it reads the choice while loading. As 2 is
    // not 1, the status bar's item must be unticked, and the caption choice stored earlier must be
    // unaffected.
    MainFrame frame;
    common::InstallUiService(&ui);
    EXPECT_FALSE(frame.bar().isChecked("mnuView", "MShowStatusBar"));
    EXPECT_TRUE(frame.bar().isChecked("mnuView", "MShowBtnCaption"));
}

}  // namespace
}  // namespace qb::app
