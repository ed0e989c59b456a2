// The account-set options dialog on a template-made set: the check-before-
// posting tie, the options right, the voucher-group list, the cashier start
// cases, the consolidation page and the template check.
#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "app/help_folder.h"
#include "app/options/dlgOptions.h"
#include "app/options/options_cashier.h"
#include "app/options/options_consolidation.h"
#include "app/options/options_save.h"
#include "common/app_session.h"
#include "common/file_dialogs.h"
#include "common/help.h"
#include "common/os_services.h"
#include "common/ui_service.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "exchange/consolidation/cs_template.h"
#include "platform/sql/db.h"
#include "tests/admin/admin_fixture.h"

#include "app_test_paths.h"  // the build's folders, written by CMake

#include <QCheckBox>
#include <algorithm>
#include <QFile>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::app {
namespace {

namespace MsgResult = common::MsgResult;
using exchange::ConsolidationPeriod;
using exchange::IsConsolidationTemplate;
using exchange::kBadTemplateText;

// Runs the account-set options dialog on a newly made account set and compares what its controls
// show with what the preferences, options and tables hold after OK. A test seeds rows through db,
// builds dlgOptions, drives the controls by name, and reads the result back through db; ui records
// the message boxes and supplies their answers. The dialog loads its values when it is built, so
// seeding and the options right must come first. Cashier and PurchasePage add a start period and
// scripted pick lists to this fixture, and a few plain tests call the rule functions without a
// set.
class Options : public test::AdminFixture {
protected:
    // The base fixture goes first because newSet and ui come from it. A failed ASSERT here leaves
    // this SetUp only; a derived SetUp that called it still runs on.
    void SetUp() override {
        test::AdminFixture::SetUp();
        file = newSet();
        ASSERT_TRUE(admin::OpenAccountSet(file, true));
        db = db::CurrentDb();
        ASSERT_TRUE(db);
        // Tests count boxes from zero, so whatever opening the set recorded is dropped.
        ui.clearRecords();
    }
    // Reverse order of SetUp: the set is let go while the fixture that made its file still stands.
    void TearDown() override {
        admin::DetachAccountSet();
        test::AdminFixture::TearDown();
    }
    // Gives the session's user the access row the dialog looks for. It has to run before
    // dlgOptions is built; without the row the dialog opens as a view, with OK and the edit boxes
    // disabled.
    void grantOptionsRight() {
        ASSERT_TRUE(db->exec("INSERT INTO GLUserAccess (FBinUser, FObjectTypeID, FObjectID, FAccessMask) "
                             "VALUES (?, 90, 0, 128)",
                             {common::CurrentSession.FbinPID})
                        .ok());
    }
    // Both helpers dereference the result without a check, so they are for statements that are
    // sure to succeed, such as counts and concatenations over existing tables.
    QString text(const QString& sql, const Params& p = {}) { return db->scalar(sql, p)->toText(); }
    std::int64_t number(const QString& sql, const Params& p = {}) { return db->scalar(sql, p)->toInt(); }

    QString file;
    // Borrowed from CurrentDb, not owned. It belongs to the attached set, so it must be fetched
    // again after a detach and attach.
    Db* db = nullptr;
};

// F1 opens the dialog's own page of the help that ships with the program
// (copied beside the built program).
TEST_F(Options, F1OpensTheShippedPageOfTheDialog) {
    const QString folder = FindHelpFolder(QStringLiteral(QB_PROGRAM_DIR));
    ASSERT_FALSE(folder.isEmpty()) << "no help pages beside " << QB_PROGRAM_DIR;
    common::SetHelpFolder(folder);
    std::vector<QUrl> opened;
    // Takes the place of the real opener, so no browser starts and the address can be examined.
    // Returning true reports the page as opened.
    common::UrlOpener previous = common::InstallUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    {
        // The inner block destroys the dialog before the opener and the help folder are put back.
        dlgOptions dlg(*db);
        dlg.show();
        QTest::keyClick(&dlg, Qt::Key_F1);
    }
    common::InstallUrlOpener(previous);
    common::SetHelpFolder(QString());
    // Fatal on purpose: the lines below index the first element.
    ASSERT_EQ(opened.size(), 1u);
    const QFileInfo page(opened[0].toLocalFile());
    EXPECT_TRUE(page.isFile()) << page.filePath().toStdString();
    EXPECT_EQ(page.fileName(), QStringLiteral("options.html"));
    // The address is a page plus an anchor, options.html#options; toLocalFile above gives the path
    // without the anchor.
    EXPECT_EQ(opened[0].fragment(), QStringLiteral("options"));
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(Options, CheckBeforePostingTurnsAutomaticPostingOffAndOkStoresIt) {
    grantOptionsRight();
    // The two stored settings contradict each other: checking before posting is on, and so is
    // automatic posting. The dialog settles it in favour of the check, so the automatic box opens
    // cleared and disabled although its option is stored as true.
    ASSERT_TRUE(db::SetPref(41, true));
    ASSERT_TRUE(db::SetOption("GL_AutoPost", true));
    dlgOptions dlg(*db);
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("账套选项"));
    auto* autoPost = dlg.control<QCheckBox>("chkAutoPost");
    EXPECT_EQ(autoPost->text(), QString::fromUtf8("非固定资产凭证保存后立即过账"));
    EXPECT_FALSE(autoPost->isChecked());
    EXPECT_FALSE(autoPost->isEnabled());
    EXPECT_FALSE(dlg.tabs()->isTabVisible(6));  // 购销存 never shows
    EXPECT_TRUE(dlg.tabs()->isTabVisible(5));

    // Unticking the check frees the box; ticking it again clears it.
    auto* check = dlg.control<QCheckBox>("chkCheckVch");
    // The check starts ticked, so this click unticks it and the one below ticks it again. After
    // both, preference 41 is still expected to be true.
    check->click();
    EXPECT_TRUE(autoPost->isEnabled());
    autoPost->setChecked(true);
    check->click();
    // The tick set by hand while the box was free does not survive the second click.
    EXPECT_FALSE(autoPost->isChecked());

    dlg.control<QLineEdit>("txtCompany")->setText(QString::fromUtf8("新名称"));
    dlg.control<QPushButton>("btnOK")->click();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted)) << ui.prompts().join("|").toStdString();
    // Stored as true before the dialog opened, so false here proves that OK wrote the cleared box.
    EXPECT_FALSE(db::GetOption("GL_AutoPost").toBool());
    EXPECT_TRUE(db::GetPref(41).toBool());
    EXPECT_EQ(db::GetPref(2).toText(), QString::fromUtf8("新名称"));
    // One successful save leaves two log rows under this function, statement 1 and then 3.
    EXPECT_EQ(text("SELECT group_concat(FStatement) FROM GLLog WHERE FFunctionID = 'D001000'"), "1,3");
    // The voucher groups were not edited: no rewrite, no log.
    EXPECT_EQ(number("SELECT COUNT(*) FROM GLLog WHERE FFunctionID LIKE 'D01000%'"), 0);
}

// FPhone is TEXT(30): a box that took 40 let the save refuse 31 to 40
// characters while the dialog said it saved.
TEST_F(Options, TextBoxesTakeNoMoreThanTheirColumnsHold) {
    grantOptionsRight();
    dlgOptions dlg(*db);
    auto* phone = dlg.control<QLineEdit>("txtphone");
    // Typed keys: 35 digits are offered and the box stops at the column's 30.
    QTest::keyClicks(phone, QString(35, QLatin1Char('8')));
    EXPECT_EQ(phone->text(), QString(30, QLatin1Char('8')));
    phone->setText(QString(16, QChar(0x7535)));  // 电: two bytes each, pasted
    // The limit counts bytes, not characters: 16 characters would need 32 bytes, so the text is
    // cut to 15, which fill the 30 exactly. No character is split.
    EXPECT_EQ(phone->text(), QString(15, QChar(0x7535)));

    // Each box takes its design limit or its column's declared width,
    // whichever is smaller.
    struct Box {
        const char* name;
        const char* table;
        const char* column;
        int design;  // 0: none
    };
    // The widths are read from the set at run time, so the table lists just the design limits. For
    // txtphone the column's 30 beats the design's 40; a design of 0 leaves the column's width
    // alone to decide.
    for (const Box& b : {Box{"txtCompany", "GLPref", "FCompany", 100}, Box{"txtTax", "GLPref", "FTax", 15},
                         Box{"txtBank", "GLPref", "FBank", 40}, Box{"txtAddress", "GLPref", "FAddress", 50},
                         Box{"txtphone", "GLPref", "FPhone", 40}, Box{"txtNewSettle", "GLSettle", "FSettCode", 8},
                         Box{"txtStock", "ICStock", "FStockName", 20},
                         Box{"txtTempStoreObj", "GLPref", "FTempStoreObj", 0},
                         Box{"txtDCAPLAcct", "GLPref", "FDCAPLAcct", 0}}) {
        // A misspelt table or column gives no info and stops the test here, before textWidth is
        // read.
        const auto info = db->columnInfo(b.table, b.column);
        ASSERT_TRUE(info) << b.column;
        const int want = b.design > 0 ? std::min(b.design, info->textWidth) : info->textWidth;
        auto* edit = dlg.control<QLineEdit>(b.name);
        ASSERT_NE(edit, nullptr) << b.name;
        // Five more than the limit, so the box has to cut. The letter x takes one byte, so the
        // number of characters equals the number of bytes.
        edit->setText(QString(want + 5, QLatin1Char('x')));
        EXPECT_EQ(edit->text().size(), want) << b.name;
    }
    // The limit must sit on the combo's inner line edit, since the company code can be typed as
    // well as chosen.
    auto* code = dlg.control<QComboBox>("lstCompany");
    code->lineEdit()->setText(QString(80, QLatin1Char('c')));
    EXPECT_EQ(code->currentText().size(), db->columnInfo("GLPref", "FCompanyID")->textWidth);

    // What the boxes hold can be stored.
    dlg.control<QLineEdit>("txtCompany")->setText(QString(30, QChar(0x516C)));  // 公: 60 bytes
    // The loop above has overwritten the phone number with x's, so the expected value is read from
    // the box just before saving.
    const QString phoneText = dlg.control<QLineEdit>("txtphone")->text();
    dlg.control<QPushButton>("btnOK")->click();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(db::GetPref(55).toText(), phoneText);
    EXPECT_EQ(db::GetPref(2).toText(), QString(30, QChar(0x516C)));
}

// One refused write ends the save: every value stays as it was in the set
// and in the dialog, which stays open.  Failing each step of the save in
// turn, on a fresh copy of the set each time, shows it for every write, the
// SetPref calls among them.
TEST_F(Options, AFailedWriteRollsTheWholeSaveBackAndKeepsTheDialogOpen) {
    grantOptionsRight();
    // The set is closed before its file is copied, so the copy is taken from a file no connection
    // is writing to.
    admin::DetachAccountSet();
    const QString pristine = path("pristine.AIS");
    ASSERT_TRUE(QFile::copy(file, pristine));
    // Puts the set back to its first state. The order matters: detach, replace the file, attach,
    // then fetch db again, because the old pointer belonged to the set just detached.
    auto fresh = [&] {
        admin::DetachAccountSet();
        // QFile::copy does not overwrite an existing file, so the old one has to go first.
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(pristine, file));
        EXPECT_TRUE(admin::AttachAccountSet(file));
        db = db::CurrentDb();
    };
    // Turns four tables into lines such as "GLPref:a|b|c", sorted by the first column so that
    // equal contents give equal lists. GLLog is not among them, so log rows do not count as a
    // change. The lambda returns a value, which rules out ASSERT inside it.
    auto snapshot = [&] {
        QStringList rows;
        for (const char* table : {"GLPref", "GLOptions", "GLVchGroup", "GLSettle"}) {
            auto q = db->prepare(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
            EXPECT_TRUE(q.ok());
            if (!q)
                continue;
            EXPECT_TRUE(q->forEach([&] {
                QStringList cells;
                for (int c = 0; c < q->columnCount(); ++c) cells << q->value(c).toText();
                rows << QString::fromLatin1(table) + ':' + cells.join('|');
            }).ok());
        }
        return rows;
    };
    // Edits a dialog and presses OK, the step-th statement step from the
    // press failing (0: none); true when the dialog accepted.
    auto edit = [&](dlgOptions& dlg) {
        // This only fills the controls. The callers press OK themselves, so the step count and the
        // injected failure both begin at the press and not during the edits.
        dlg.control<QLineEdit>("txtCompany")->setText(QString::fromUtf8("新名称"));
        dlg.control<QLineEdit>("txtphone")->setText("010-12345678");
        dlg.control<QCheckBox>("chkCheckVch")->click();
        // A new settlement method makes the save write GLSettle as well as the preferences, so
        // failures can fall in either part.
        dlg.control<QLineEdit>("txtNewSettle")->setText(QString::fromUtf8("电汇"));
        dlg.control<QPushButton>("btnAddSettle")->click();
    };

    fresh();
    // Taken from an unedited copy; every later round starts from the same file, so one snapshot
    // serves them all.
    const QStringList before = snapshot();
    std::uint64_t steps = 0;
    {
        dlgOptions dlg(*db);
        edit(dlg);
        // A trial run without failures: the counter's growth during the click is the number of
        // statement steps in one save, and that is the upper bound of the loop below.
        const std::uint64_t from = Db::successfulSteps();
        dlg.control<QPushButton>("btnOK")->click();
        steps = Db::successfulSteps() - from;
        ASSERT_EQ(dlg.result(), int(QDialog::Accepted)) << ui.prompts().join("|").toStdString();
        // Shows that a good save does change the snapshot. Otherwise the equality checked after a
        // failed save would prove nothing.
        ASSERT_NE(snapshot(), before);
    }
    // A low count would mean that the loop covers too little of the save to be worth anything.
    ASSERT_GT(steps, 20u);

    int failedSaves = 0;
    // Steps count from 1: round 1 fails the first step after the press, round 2 lets one through
    // and fails the second, and so on to the last.
    for (int step = 1; step <= int(steps); ++step) {
        fresh();
        ui.clearRecords();
        dlgOptions dlg(*db);
        edit(dlg);
        // Armed after the dialog is built and edited, because loading it runs statements too and
        // would use up the count.
        db->injectFailure(SQLITE_FULL, step);
        dlg.control<QPushButton>("btnOK")->click();
        // Disarmed before anything is read back, so a failure that did not strike during the save
        // cannot hit the checks.
        db->injectFailure(0);
        if (dlg.result() == int(QDialog::Accepted)) {
            // Only a write nobody waits for (the operation log) may fail
            // without failing the save, and then everything else is stored.
            EXPECT_EQ(db::GetPref(2).toText(), QString::fromUtf8("新名称")) << step;
            EXPECT_EQ(db::GetPref(55).toText(), "010-12345678") << step;
            EXPECT_TRUE(db::GetPref(41).toBool()) << step;
            EXPECT_EQ(number("SELECT COUNT(*) FROM GLSettle WHERE FSettCode = ?", {QString::fromUtf8("电汇")}), 1)
                << step;
            // An accepted save must be complete; the comparisons further down are for refused
            // ones.
            continue;
        }
        ++failedSaves;
        EXPECT_FALSE(ui.boxes().empty()) << step;  // the failure was shown
        // Equality over all four tables: the writes before the failed step must be gone as well.
        EXPECT_EQ(snapshot(), before) << step;
        // The user's input stays in the boxes, so a second try needs no retyping.
        EXPECT_EQ(dlg.control<QLineEdit>("txtCompany")->text(), QString::fromUtf8("新名称")) << step;
        EXPECT_EQ(dlg.control<QLineEdit>("txtphone")->text(), "010-12345678") << step;
    }
    // Guards against an injection that does not strike: with 21 steps, at least 11 rounds must
    // have ended in a refusal.
    EXPECT_GT(failedSaves, int(steps) / 2);
}

TEST_F(Options, WithoutTheRightTheDialogIsAView) {
    // Built without grantOptionsRight, which is the whole setup of this test. The values still
    // load; the controls checked here are disabled.
    dlgOptions dlg(*db);
    EXPECT_FALSE(dlg.control<QPushButton>("btnOK")->isEnabled());
    EXPECT_EQ(dlg.control<QPushButton>("btnOK")->text(), QString::fromUtf8("确定"));
    EXPECT_FALSE(dlg.control<QPushButton>("btnAdvance")->isEnabled());
    EXPECT_FALSE(dlg.control<QLineEdit>("txtCompany")->isEnabled());
    EXPECT_FALSE(dlg.control<QPushButton>("btnAddGroup")->isEnabled());
    EXPECT_TRUE(ui.boxes().empty());  // the right is asked silently
}

TEST_F(Options, VoucherGroupInUseCannotBeDeletedAndAMoveRewritesInTheNewOrder) {
    grantOptionsRight();
    ASSERT_TRUE(db::SetPref(40, true));
    // One voucher with the group 收 is enough to count as use; the set's other groups stay free to
    // delete.
    ASSERT_TRUE(db->exec("INSERT INTO GLVch (FPeriod, FGroup, FNum, FEntryID) VALUES (1, ?, 1, 0)",
                         {QString::fromUtf8("收")})
                    .ok());
    dlgOptions dlg(*db);
    auto* list = dlg.control<QListWidget>("lstVchGroup");
    ASSERT_EQ(list->count(), 3);
    // The list opens on its first row, 收, which is the group in use, so the delete below hits it
    // without a selection.
    EXPECT_EQ(list->currentRow(), 0);
    dlg.control<QPushButton>("btnDelGroup")->click();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8("该凭证字已经使用,不能删除!"));
    EXPECT_EQ(list->count(), 3);

    // Move 付 below 转, then delete 收's neighbour: the mark is "D" and the
    // list is stored in its new order.
    list->setCurrentRow(1);
    dlg.control<QPushButton>("btnMoveDown")->click();
    // A move alone leaves the mark "S". The list now reads 收, 转, 付.
    EXPECT_EQ(dlg.voucherGroups().mark, "S");
    list->setCurrentRow(1);  // 转
    dlg.control<QPushButton>("btnDelGroup")->click();
    // The deletion replaces the mark left by the move, yet the new order must still reach the
    // table, as the check after OK shows.
    EXPECT_EQ(dlg.voucherGroups().mark, "D");
    ASSERT_EQ(list->count(), 2);
    // Row 1 was deleted and the row after it moved up, so the selection now rests on 付.
    EXPECT_EQ(list->currentRow(), 1);
    dlg.control<QPushButton>("btnOK")->click();
    ASSERT_EQ(dlg.result(), int(QDialog::Accepted)) << ui.prompts().join("|").toStdString();
    // The inner query sorts by FOrder first, so the joined text shows the stored order and not the
    // order of insertion.
    EXPECT_EQ(text("SELECT group_concat(FGroup, ',') FROM (SELECT FGroup FROM GLVchGroup ORDER BY FOrder)"),
              QString::fromUtf8("收,付"));
    // Here the groups were edited, so their own function appears in the log, again as statement 1
    // and then 3.
    EXPECT_EQ(text("SELECT group_concat(FStatement) FROM GLLog WHERE FFunctionID = 'D010002'"), "1,3");
}

TEST_F(Options, SettlementAddOfAnExistingMethodOnlySelectsIt) {
    grantOptionsRight();
    dlgOptions dlg(*db);
    auto* settles = dlg.control<QListWidget>("lstSettles");
    auto* box = dlg.control<QLineEdit>("txtNewSettle");
    auto* add = dlg.control<QPushButton>("btnAddSettle");
    // Add is off while the box is empty, so an empty method name cannot be entered with the
    // button.
    EXPECT_FALSE(add->isEnabled());
    box->setText(QString::fromUtf8("支票"));
    EXPECT_TRUE(add->isEnabled());
    add->click();
    // The set starts with three methods and the count stays at three: the known name is selected
    // and the box is emptied.
    EXPECT_EQ(settles->count(), 3);
    EXPECT_EQ(settles->currentItem()->text(), QString::fromUtf8("支票"));
    EXPECT_TRUE(box->text().isEmpty());

    // Deleting the chosen cheque method leaves the combo without a choice.
    auto* cheque = dlg.control<QComboBox>("lstCheque");
    EXPECT_EQ(cheque->currentText(), QString::fromUtf8("支票"));
    // The add above left 支票 selected in the list, so this is the method that goes.
    dlg.control<QPushButton>("btnDelSettle")->click();
    // The combo offers the same methods as the list. When its chosen entry goes, it falls back to
    // no choice instead of sliding to a neighbour.
    EXPECT_EQ(cheque->currentIndex(), -1);
    box->setText(QString::fromUtf8("电汇"));
    add->click();
    // A method added in this session can be chosen at once, before anything has been saved.
    cheque->setCurrentIndex(cheque->findText(QString::fromUtf8("电汇")));
    dlg.control<QPushButton>("btnOK")->click();
    ASSERT_EQ(dlg.result(), int(QDialog::Accepted)) << ui.prompts().join("|").toStdString();
    // Three methods, less 支票, plus 电汇, make three again.
    EXPECT_EQ(number("SELECT COUNT(*) FROM GLSettle"), 3);
    EXPECT_EQ(text("SELECT FSettleCode FROM TRChequeSettle"), QString::fromUtf8("电汇"));
}

TEST_F(Options, ChequeMethodSurvivesARewriteOfTheSettlementMethods) {
    // Rewriting GLSettle empties TRChequeSettle through its relation; the
    // chosen "支票" is stored again.
    ASSERT_TRUE(db->exec("INSERT INTO TRChequeSettle (FSettleCode) VALUES (?)", {QString::fromUtf8("支票")}).ok());
    // The list still holds 支票, yet the cheque row is lost, because the rewrite goes through the
    // whole table.
    ASSERT_TRUE(SaveSettlements(*db, {QString::fromUtf8("支票"), QString::fromUtf8("现金")}, "D").ok());
    // The last argument says that the methods were rewritten, so the cheque method is stored
    // again. With false, the same choice writes nothing, as the second half shows. That fixes the
    // order: settlements first, then the cheque method.
    ASSERT_TRUE(SaveChequeMethod(*db, QString::fromUtf8("支票"), true).ok());
    EXPECT_EQ(text("SELECT FSettleCode FROM TRChequeSettle"), QString::fromUtf8("支票"));
    // Unchanged methods and "支票" chosen: nothing is written.
    ASSERT_TRUE(db->exec("DELETE FROM TRChequeSettle").ok());
    ASSERT_TRUE(SaveChequeMethod(*db, QString::fromUtf8("支票"), false).ok());
    EXPECT_EQ(number("SELECT COUNT(*) FROM TRChequeSettle"), 0);
}

// ---- Cashier start ---------------------------------------------------------

TEST(CashierStartCheck, OnlyTheCurrentPeriodOrTheLoadedStart) {
    // The arguments are the loaded start, the entered start and the current period. An entered
    // start passes if it equals either of the others.
    const YearPeriod current{2024, 5};
    // 2024/3 is not the current period and passes because it is what was loaded.
    EXPECT_EQ(CheckCashierStart({2024, 3}, {2024, 3}, current), CashierStartCheck::Accepted);
    EXPECT_EQ(CheckCashierStart({2024, 3}, {2024, 5}, current), CashierStartCheck::Accepted);
    // A loaded start of zeros stands for none, so the current period is what can be entered.
    EXPECT_EQ(CheckCashierStart({0, 0}, {2024, 5}, current), CashierStartCheck::Accepted);
    // The period 5 matches, but the year does not, and the year decides the answer.
    EXPECT_EQ(CheckCashierStart({2024, 3}, {2023, 5}, current), CashierStartCheck::RefuseYear);
    // With the year right, the period gets its own refusal, so the user can be led to the wrong
    // box.
    EXPECT_EQ(CheckCashierStart({2024, 3}, {2024, 4}, current), CashierStartCheck::RefusePeriod);
}

class Cashier : public Options {
protected:
    void SetUp() override {
        Options::SetUp();
        grantOptionsRight();
        year = int(db::GetPref(5).toInt());
        period = int(db::GetPref(6).toInt());
        // The expected dates in these tests are worked out from this day, so they hold whatever
        // period the set is in.
        currentStart = db::PeriodDate(*db, year, period, 1);
        ASSERT_TRUE(currentStart.isValid());
    }
    // Enters the set's current period, which is accepted whatever start was loaded.
    void setPeriodBox(dlgOptions& dlg) {
        dlg.control<QLineEdit>("txtBankChkStartYear")->setText(QString::number(year));
        dlg.control<QLineEdit>("txtBankChkStartPeriod")->setText(QString::number(period));
    }
    // The table name goes into the text because SQL takes no bound parameter there; the values are
    // bound. The order number tells apart rows of one account on one day. A failed ASSERT leaves
    // this helper, not the calling test.
    void addJournalRow(const char* table, const char* account, const QDate& date, int order, Money balance) {
        ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO %1 (FAcctID, FCyID, FDate, FOrderID, FBalance) "
                                            "VALUES (?, 'RMB', ?, ?, ?)")
                                 .arg(QString::fromLatin1(table)),
                             {account, date, order, balance})
                        .ok());
    }
    int year = 0;
    int period = 0;
    QDate currentStart;
};

TEST_F(Cashier, UnchangedStartIsNotCheckedNorWritten) {
    // Three years back is neither the current period nor near it, so it would be refused if it
    // were entered as a change. As the boxes are left alone, OK accepts it.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FBankStatement = ?", {currentStart.addYears(-3)}).ok());
    dlgOptions dlg(*db);
    dlg.control<QPushButton>("btnOK")->click();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(db::GetPref(46).toDate(), currentStart.addYears(-3));
    // No change of the start, so no log row for it either.
    EXPECT_EQ(number("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'D001009'"), 0);
}

TEST_F(Cashier, FirstStartWritesOnlyTheStart) {
    // With no start stored, the boxes open empty. Entering a start now is a first start and not a
    // move.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FBankStatement = NULL, FTRClosedDate = NULL").ok());
    dlgOptions dlg(*db);
    EXPECT_TRUE(dlg.control<QLineEdit>("txtBankChkStartYear")->text().isEmpty());
    setPeriodBox(dlg);
    dlg.control<QPushButton>("btnOK")->click();
    ASSERT_EQ(dlg.result(), int(QDialog::Accepted)) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(db::GetPref(46).toDate(), currentStart);
    // The closing date stays empty, unlike in a move to a later start, which sets it to the day
    // before.
    EXPECT_TRUE(db::GetPref(65).isMissing());
}

TEST_F(Cashier, AnotherPeriodIsRefusedWithTheFocusOnItsBox) {
    dlgOptions dlg(*db);
    dlg.show();
    // Only the year is wrong, and one refusal is expected, not one for each box.
    dlg.control<QLineEdit>("txtBankChkStartYear")->setText(QString::number(year + 1));
    dlg.control<QLineEdit>("txtBankChkStartPeriod")->setText(QString::number(period));
    dlg.control<QPushButton>("btnOK")->click();
    // Rejected is also a dialog's result before it is closed, so this says that OK did not accept.
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kCashierStartText));
}

TEST_F(Cashier, MovingLaterWithoutRowsAsksNothingAndStillClosesTheCashier) {
    // A start two months earlier turns the current period into a move to a later date.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FBankStatement = ?", {currentStart.addMonths(-2)}).ok());
    ASSERT_TRUE(db::SetOption("GL_TRClosedCheck", true));
    dlgOptions dlg(*db);
    setPeriodBox(dlg);
    dlg.control<QPushButton>("btnOK")->click();
    ASSERT_EQ(dlg.result(), int(QDialog::Accepted)) << ui.prompts().join("|").toStdString();
    // There are no earlier journal rows to lose, so the user is not asked.
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(db::GetPref(46).toDate(), currentStart);
    // The cashier counts as closed up to the day before the new start, even though no rows were
    // cut.
    EXPECT_EQ(db::GetPref(65).toDate(), currentStart.addDays(-1));
    EXPECT_FALSE(db::GetOption("GL_TRClosedCheck").toBool());
}

TEST_F(Cashier, MovingLaterDeletesEarlierRowsAndRebasesEachAccountsBalance) {
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FBankStatement = ?", {currentStart.addMonths(-2)}).ok());
    const QDate before = currentStart.addDays(-10);
    const QDate after = currentStart.addDays(3);
    // FBalance is a running balance, so cutting early rows means taking their last balance off the
    // rows that stay. The dates lie ten days before and three days after the new start.
    addJournalRow("TRBankJnl", "1002", before, 1, Money::fromRaw(1000000));
    addJournalRow("TRBankJnl", "1002", before, 2, Money::fromRaw(1500000));  // the last before the start
    // 1002 must end with 1700000 - 1500000 = 200000: the balance of order 2 is taken off, not that
    // of order 1 on the same day.
    addJournalRow("TRBankJnl", "1002", after, 1, Money::fromRaw(1700000));
    addJournalRow("TRBankJnl", "100201", before, 1, Money::fromRaw(300000));
    // 100201 is worked out on its own, 400000 - 300000 = 100000, although its code begins with
    // 1002.
    addJournalRow("TRBankJnl", "100201", after, 1, Money::fromRaw(400000));
    addJournalRow("TRCashJnl", "1001", after, 1, Money::fromRaw(50000));  // nothing cut: unchanged

    // No: nothing changes and the dialog stays.
    {
        dlgOptions dlg(*db);
        setPeriodBox(dlg);
        // The answer is set before the click, because the question comes up and is answered inside
        // it.
        ui.answer(MsgResult::No);
        dlg.control<QPushButton>("btnOK")->click();
        EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kCashierMoveQuestion));
        // Three rows for 1002 and two for 100201 are all still there.
        EXPECT_EQ(number("SELECT COUNT(*) FROM TRBankJnl"), 5);
    }
    dlgOptions dlg(*db);
    setPeriodBox(dlg);
    ui.answer(MsgResult::Yes);
    dlg.control<QPushButton>("btnOK")->click();
    ASSERT_EQ(dlg.result(), int(QDialog::Accepted)) << ui.prompts().join("|").toStdString();
    // The three rows before the start are gone and one is left for each account, so the queries
    // below need no date.
    EXPECT_EQ(number("SELECT COUNT(*) FROM TRBankJnl"), 2);
    EXPECT_EQ(db->scalar("SELECT FBalance FROM TRBankJnl WHERE FAcctID = '1002'")->toMoney(),
              Money::fromRaw(200000));
    EXPECT_EQ(db->scalar("SELECT FBalance FROM TRBankJnl WHERE FAcctID = '100201'")->toMoney(),
              Money::fromRaw(100000));
    // 1001 has no row before the start, so nothing is taken off its balance.
    EXPECT_EQ(db->scalar("SELECT FBalance FROM TRCashJnl")->toMoney(), Money::fromRaw(50000));
    EXPECT_EQ(db::GetPref(65).toDate(), currentStart.addDays(-1));
}

TEST_F(Cashier, AFailureLaterInTheSaveKeepsTheCashierRows) {
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FBankStatement = ?", {currentStart.addMonths(-2)}).ok());
    addJournalRow("TRBankJnl", "1002", currentStart.addDays(-10), 1, Money::fromRaw(1000000));
    // The save is filled by hand and passed straight to the save function, so the cashier move and
    // a settlement list that cannot be stored meet in one call.
    OptionsSave save;
    // The other values are the ones already in the set, so the failure can be put down to the
    // settlement methods.
    save.values = LoadOptionValues();
    save.bankStatement = currentStart;
    save.moveCashierLater = true;
    save.deleteCashierRows = true;
    save.settlementMark = "M";
    save.settlements = {"A", "a"};  // the key ignores case: the insert fails
    EXPECT_FALSE(SaveAccountSetOptions(*db, save).ok());
    // The early row was due for deletion. That it is still there shows that the cashier work and
    // the settlement methods share one transaction.
    EXPECT_EQ(number("SELECT COUNT(*) FROM TRBankJnl"), 1);
    EXPECT_EQ(db::GetPref(46).toDate(), currentStart.addMonths(-2));
    // The old methods are back too, although the rewrite had begun with its first entry.
    EXPECT_EQ(number("SELECT COUNT(*) FROM GLSettle"), 3);
}

TEST_F(Cashier, TurningReconciliationOffAsksWhenCashierRowsExist) {
    ASSERT_TRUE(db::SetPref(45, true));
    addJournalRow("TRBankJnl", "1002", currentStart, 1, Money());
    // The row is marked as checked, so that turning reconciliation off has something to clear.
    ASSERT_TRUE(db->exec("UPDATE TRBankJnl SET FChecked = 1").ok());
    dlgOptions dlg(*db);
    dlg.control<QRadioButton>("optNotBankCheck")->setChecked(true);
    ui.answer(MsgResult::Yes);
    dlg.control<QPushButton>("btnOK")->click();
    ASSERT_EQ(dlg.result(), int(QDialog::Accepted)) << ui.prompts().join("|").toStdString();
    // Reads the first box, so the question about the cashier rows has to come before any other
    // message.
    EXPECT_EQ(ui.boxes().at(0).prompt, QString::fromUtf8(kBankCheckOffQuestion));
    EXPECT_FALSE(db::GetPref(45).toBool());
    EXPECT_EQ(number("SELECT COUNT(*) FROM TRBankJnl WHERE FChecked"), 0);
}

// ---- Consolidation ---------------------------------------------------------

TEST(ConsolidationPeriod, RoundsUpToTheCycle) {
    // With 4 cycles a year each covers three periods, and 5 / 3 rounded up is 2.
    EXPECT_EQ(ConsolidationPeriod(5, 4), 2);
    EXPECT_EQ(ConsolidationPeriod(5, 12), 5);
    // A cycle count of 0 does not divide: the period itself comes back.
    EXPECT_EQ(ConsolidationPeriod(5, 0), 5);
    EXPECT_EQ(ConsolidationPeriod(12, 1), 1);
    // Two cycles of six periods: 7 is the first period of the second one.
    EXPECT_EQ(ConsolidationPeriod(7, 2), 2);
}

TEST_F(Options, ConsolidationPageShowsTheCyclePeriodOfAnEnabledSet) {
    grantOptionsRight();
    // FClosed = 1 is what makes the set count as enabled; the next test sets it to 0 and finds the
    // page locked.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FClosed = 1, FCurrPeriod = 5, FAttendCs = 1, FCompanyID = 'B'").ok());
    // Inserted with B first, so finding A at index 0 shows that the list is sorted, while B stays
    // chosen as the set's own company.
    ASSERT_TRUE(db->exec("INSERT INTO MMCompany (FCompanyID) VALUES ('B'), ('A')").ok());
    ASSERT_TRUE(db->exec("INSERT INTO MMVersion (FCsPeriodsPerYear) VALUES (4)").ok());
    const QString year = QString::number(db::GetPref(5).toInt());
    {
        dlgOptions dlg(*db);
        // Period 5 with 4 cycles a year gives the second cycle.
        EXPECT_EQ(dlg.control<QLabel>("lblCsPeriod")->text(),
                  QString::fromUtf8("当前合并报表期间：") + year + QString::fromUtf8("年第2期"));
        EXPECT_EQ(dlg.control<QComboBox>("lstPeriod")->currentText(), QString::fromUtf8("季"));
        EXPECT_EQ(dlg.control<QComboBox>("lstCompany")->itemText(0), "A");
        EXPECT_EQ(dlg.control<QComboBox>("lstCompany")->currentText(), "B");
        EXPECT_TRUE(dlg.control<QCheckBox>("optAttendCs")->isChecked());
        // The first entry stands for 12 cycles a year, as the stored number shows after OK.
        dlg.control<QComboBox>("lstPeriod")->setCurrentIndex(0);
        dlg.control<QPushButton>("btnOK")->click();
        ASSERT_EQ(dlg.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(number("SELECT FCsPeriodsPerYear FROM MMVersion"), 12);
    // A second dialog reads the stored cycle again: with 12 a year, period 5 stays 5.
    dlgOptions dlg(*db);
    EXPECT_EQ(dlg.control<QLabel>("lblCsPeriod")->text(),
              QString::fromUtf8("当前合并报表期间：") + year + QString::fromUtf8("年第5期"));
}

TEST_F(Options, ConsolidationOfASetNotEnabledIsNeitherEditableNorSaved) {
    grantOptionsRight();
    // FAttendCs is stored as true here, but the box must open cleared and disabled, because the
    // set is not enabled.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FClosed = 0, FAttendCs = 1").ok());
    ASSERT_TRUE(db->exec("INSERT INTO MMCompany (FCompanyID) VALUES ('A')").ok());
    dlgOptions dlg(*db);
    auto* attend = dlg.control<QCheckBox>("optAttendCs");
    EXPECT_FALSE(attend->isEnabled());
    EXPECT_FALSE(attend->isChecked());
    dlg.control<QPushButton>("btnOK")->click();
    ASSERT_EQ(dlg.result(), int(QDialog::Accepted));
    // The cleared box must not be written back: the stored true survives an accepted save, and no
    // version row is made.
    EXPECT_TRUE(db::GetPref(49).toBool());
    EXPECT_EQ(number("SELECT COUNT(*) FROM MMVersion"), 0);
}

TEST_F(Options, SmallEnterpriseRegimeHidesTheConsolidationTab) {
    // A global that the dialog reads while it is built, so it is set before. It is put back at the
    // end because later tests share it, and the check between is an EXPECT, so a failure cannot
    // skip that line.
    admin::DriftRegime = true;
    dlgOptions dlg(*db);
    EXPECT_FALSE(dlg.tabs()->isTabVisible(5));
    admin::DriftRegime = false;
}

// A file dialog that answers with one path.
struct OneFile : common::FileDialogService {
    QString path;
    // The last request is kept, so a test can check the title and the filter it was asked with.
    common::FileDialogRequest asked;
    common::FileDialogAnswer ask(const common::FileDialogRequest& r) override {
        asked = r;
        // Answers at once with the preset path, so no window appears and the test does not wait.
        return {common::FileDialogAnswer::Status::Chosen, path, 0, {}};
    }
};

TEST_F(Options, ATemplateLackingOneTableIsRefused) {
    const char* tables[] = {"MMRelation",       "MMRptGroup",      "MMRptItem",       "MMCompany",
                            "MMRptSampleCells", "MMRptSampleCols", "MMRptSampleRows", "MMRptSampleText"};
    const QString full = path("full.MSS");
    const QString lacking = path("lacking.MSS");
    {
        Db::Options create;
        create.mode = Db::Mode::Create;
        auto a = Db::open(full, create);
        auto b = Db::open(lacking, create);
        ASSERT_TRUE(a.ok() && b.ok());
        for (const char* t : tables) {
            ASSERT_TRUE((*a)->exec(QStringLiteral("CREATE TABLE %1 (x)").arg(t)).ok());
            // The two files differ in this one table, so the refusal can come from nothing else.
            // The tables have just a dummy column: being a template depends on which tables exist,
            // not on their columns.
            if (QLatin1String(t) != QLatin1String("MMRptSampleCols")) {
                ASSERT_TRUE((*b)->exec(QStringLiteral("CREATE TABLE %1 (x)").arg(t)).ok());
            }
        }
    }
    EXPECT_TRUE(IsConsolidationTemplate(full));
    EXPECT_FALSE(IsConsolidationTemplate(lacking));
    // A path without a file is answered with false as well.
    EXPECT_FALSE(IsConsolidationTemplate(path("missing.MSS")));

    OneFile files;
    files.path = lacking;
    // The service is held by pointer and files is a local, so the previous one is put back right
    // after the click.
    common::FileDialogService* previous = common::InstallFileDialogService(&files);
    dlgOptions dlg(*db);
    dlg.btnRecvTemplate_Click();
    common::InstallFileDialogService(previous);
    EXPECT_EQ(files.asked.title, QString::fromUtf8("模板文件"));
    EXPECT_EQ(files.asked.filter, QString::fromUtf8("模板文件(*.MSS)|*.MSS"));
    ASSERT_EQ(ui.boxes().size(), 1u);
    // The shown prompt is compared without its line breaks, so this checks the wording and not the
    // layout.
    EXPECT_EQ(QString(ui.lastBox().prompt).remove("\r\n"), QString::fromUtf8(kBadTemplateText));
}

// A template chosen on the page is shown by the receiving dialog; 确定 and
// Yes receive it, and the page lists its companies afterwards.
TEST_F(Options, ReceivingATemplateRefreshesThePage) {
    grantOptionsRight();
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FClosed = 1, FAttendCs = 1").ok());
    // This local hides the fixture's member of the same name; from here on it means the template,
    // not the account set.
    const QString file = path("group.MSS");
    {
        Db::Options create;
        create.mode = Db::Mode::Create;
        auto t = Db::open(file, create);
        ASSERT_TRUE(t.ok());
        // The first four tables have the columns and the rows that receiving reads; the sample
        // tables only need to exist. In MMCompany, -1 marks 01 as the mother company.
        for (const char* sql :
             {"CREATE TABLE MMCompany (FCompanyID TEXT(10), FCompanyName TEXT(40), FMother YESNO)",
              "CREATE TABLE MMRptGroup (FRptGroupID INTEGER, FRptGroupName TEXT(40))",
              "CREATE TABLE MMRptItem (FItemID TEXT(10), FItemName TEXT(40), FRptGroupID INTEGER)",
              "CREATE TABLE MMRelation (FLExpress TEXT(255), FRExpress TEXT(255))",
              "CREATE TABLE MMRptSampleCells (x)", "CREATE TABLE MMRptSampleCols (x)",
              "CREATE TABLE MMRptSampleRows (x)", "CREATE TABLE MMRptSampleText (x)",
              "INSERT INTO MMCompany VALUES ('01', 'P', -1), ('02', 'Q', 0)"})
            ASSERT_TRUE((*t)->exec(QString::fromUtf8(sql)).ok());
    }
    OneFile files;
    files.path = file;
    common::FileDialogService* previous = common::InstallFileDialogService(&files);
    dlgOptions dlg(*db);
    // The cycle chosen on the page is not saved yet, but receiving must take it over: the version
    // row ends up with 4.
    dlg.control<QComboBox>("lstPeriod")->setCurrentIndex(1);  // 季
    bool shown = false;
    // btnRecvTemplate_Click does not return while the receiving dialog is open, so the work on
    // that dialog is queued beforehand and runs in its event loop.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "dlgRecvCsModule" && w->isVisible()) {
                shown = true;
                // Set before the button is clicked, since the question is asked during the click.
                ui.answer(MsgResult::Yes);
                w->findChild<QPushButton*>("btnOK")->click();
            }
    });
    dlg.btnRecvTemplate_Click();
    common::InstallFileDialogService(previous);
    // Without this, a dialog that did not appear would show up only as odd values further down.
    EXPECT_TRUE(shown);
    EXPECT_EQ(number("SELECT FCsPeriodsPerYear FROM MMVersion"), 4);
    EXPECT_EQ(text("SELECT FMotherID FROM MMVersion"), "01");
    // The page was built before the template came in, so both companies can be listed only if it
    // was filled again.
    EXPECT_EQ(dlg.control<QComboBox>("lstCompany")->count(), 2);
}

// ---- Stock locations -------------------------------------------------------

TEST_F(Options, StockLocationsAreWrittenAtOnce) {
    grantOptionsRight();
    dlgOptions dlg(*db);
    auto* box = dlg.control<QLineEdit>("txtStock");
    box->setText(QString::fromUtf8("一号库"));
    // The location is stored by this call and not by OK, as the counts read from the table while
    // the dialog is still open show.
    dlg.btnAddStock_Click();
    box->setText(QString::fromUtf8("一号库"));
    dlg.btnAddStock_Click();  // the same name only selects it
    EXPECT_EQ(number("SELECT COUNT(*) FROM ICStock WHERE FStockName = ?", {QString::fromUtf8("一号库")}), 1);
    // The first add logs 1 and 3; the second, which stores nothing, logs 1 and 4.
    EXPECT_EQ(text("SELECT group_concat(FStatement) FROM GLLog WHERE FFunctionID = 'I002001'"), "1,3,1,4");
    const std::int64_t id = number("SELECT FStockID FROM ICStock WHERE FStockName = ?", {QString::fromUtf8("一号库")});
    // An opening quantity is put on the location, so the deletion is tried on one that has data.
    ASSERT_TRUE(db->exec("INSERT INTO ICInitData (FStockID, FItemID, FBegQty) VALUES (?, 'I1', 5)", {id}).ok());
    ui.answer(MsgResult::No);
    // With No the row stays; the same call with Yes further down removes it.
    dlg.btnDelStock_Click();
    EXPECT_EQ(ui.lastBox().prompt, StockDeleteQuestion(QString::fromUtf8("一号库")));
    EXPECT_EQ(number("SELECT COUNT(*) FROM ICStock WHERE FStockID = ?", {id}), 1);
    ui.answer(MsgResult::Yes);
    dlg.btnDelStock_Click();
    EXPECT_EQ(number("SELECT COUNT(*) FROM ICStock WHERE FStockID = ?", {id}), 0);
    EXPECT_TRUE(db::GetPref(39).toBool());
    dlg.control<QPushButton>("btnCancel")->click();  // not undone
    EXPECT_EQ(number("SELECT COUNT(*) FROM ICStock WHERE FStockID = ?", {id}), 0);
}

// ---- Purchase-sales-inventory page ------------------------------------------

TEST_F(Options, PurchaseAccountClassIgnoresClassOneAndMissingClasses) {
    ASSERT_TRUE(db->exec("INSERT INTO GLAcct (FAcctID, FClsID) VALUES ('1201', 3), ('1202', NULL), "
                         "('1203', 1), ('1204', 0)")
                    .ok());
    // Spaces around the code are ignored. A Null class, class 1, class 0, an unknown account and
    // an empty code all come out as 0, which callers read as having no class.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"1201", 3}, {"  1201 ", 3}, {"1202", 0}, {"1203", 0}, {"1204", 0}, {"9999", 0}, {"", 0}};
    for (const auto& [code, cls] : cases)
        EXPECT_EQ(PurchaseAccountClass(*db, QString::fromUtf8(code)), cls) << code;
}

TEST(TaxRate, FromZeroToAHundred) {
    // Both ends are allowed, blanks around the number are ignored and an empty box passes. 1e3
    // would be 1000 as a number, so it is out of range even if the exponent were read.
    const std::pair<const char*, bool> cases[] = {{"0", true},    {"100", true},     {" 17 ", true},
                                                  {"", true},     {"-0.01", false},  {"100.5", false},
                                                  {"-5", false},  {"1e3", false}};
    for (const auto& [text, ok] : cases) EXPECT_EQ(TaxRateInRange(QString::fromUtf8(text)), ok) << text;
}

// Account and item lists that confirm a scripted code and note the class
// they were opened on.
struct PickedAccount : db::AccountListWindow {
    explicit PickedAccount(QString c) : code(std::move(c)) {}
    void setTreeTag(const QString&) override {}
    void showModal() override {}
    // The caller reads "OK" as a confirmed choice, and here it holds from the start.
    QString tag() const override { return "OK"; }
    QString selectedNodeTag() const override { return code; }
    QString code;
};
struct PickedItem : db::ItemListWindow {
    // The class goes to a variable of the fixture, because the window belongs to the picker and
    // can be gone by the time the test looks.
    PickedItem(QString c, std::int32_t& cls) : code(std::move(c)), classOpened(cls) {}
    void setClassID(std::int32_t id) override { classOpened = id; }
    std::int32_t currClassID() const override { return classOpened; }
    void setObjectID(const QString&) override {}
    QString objectID() const override { return code; }
    void setNeedDetailObj(bool) override {}
    void setTag(const QString& t) override { m_tag = t; }
    QString tag() const override { return m_tag; }
    void setOkCaption(const QString&) override {}
    void addObject() override {}
    void repaintNow() override {}
    // Confirms when shown, and not before: a tag set by the caller earlier is overwritten here.
    void showModal() override { m_tag = QStringLiteral("OK"); }
    QString code;
    std::int32_t& classOpened;
    QString m_tag;
};

class PurchasePage : public Options {
protected:
    void SetUp() override {
        Options::SetUp();
        grantOptionsRight();
        // One account for each case: a usable class, a Null class, and class 1, which counts as
        // none.
        ASSERT_TRUE(db->exec("INSERT INTO GLAcct (FAcctID, FClsID) VALUES ('1201', 3), ('1202', NULL), "
                             "('1901', 1)")
                        .ok());
        // accountChoice is read each time a window is made, so a test can change the pick between
        // two clicks.
        db::SetAccountListWindowFactory([this](Db&) { return std::make_unique<PickedAccount>(accountChoice); });
        db::SetItemListWindowFactory([this](Db&) { return std::make_unique<PickedItem>("C01", itemClass); });
    }
    // The factories hold this fixture's address, so they are emptied before it goes. The pickers'
    // busy flags are global and are reset, so a test that stopped halfway does not block the next.
    void TearDown() override {
        db::SetAccountListWindowFactory({});
        db::SetItemListWindowFactory({});
        db::PickerState = db::PickerBusyFlags{};
        Options::TearDown();
    }
    // "使用购销存" ticked: the page's panel is enabled.  (The template's
    // GLPref has no FUseGXC to store it in.)
    static void useGXC(dlgOptions& dlg) { dlg.control<QCheckBox>("chkUseGXC")->setChecked(true); }
    // Item label, box and button shown.
    static bool itemShown(const dlgOptions& dlg, const char* stem) {
        // Builds the three object names from the stem, such as txtTempStoreObj. isHidden is asked
        // because isVisible is false for any child of a dialog that has not been shown. A control
        // that is not found counts as not shown.
        const QString s = QString::fromLatin1(stem);
        bool shown[3];
        int i = 0;
        for (QWidget* w : {static_cast<QWidget*>(dlg.findChild<QLabel*>("lbl" + s + "Obj")),
                           static_cast<QWidget*>(dlg.findChild<QLineEdit*>("txt" + s + "Obj")),
                           static_cast<QWidget*>(dlg.findChild<QPushButton*>("btn" + s + "Obj"))})
            shown[i++] = w && !w->isHidden();
        // The three controls must change together; one out of step fails here, and the caller
        // still gets an answer.
        EXPECT_TRUE(shown[0] == shown[1] && shown[1] == shown[2]) << stem;
        return shown[0];
    }
    QString accountChoice = "1201";
    // Stays -1 until an item list is opened on a class.
    std::int32_t itemClass = -1;
};

TEST_F(PurchasePage, AnAccountShowsTheItemBoxOnlyWhenItHasAClass) {
    dlgOptions dlg(*db);
    useGXC(dlg);
    auto* account = dlg.control<QLineEdit>("txtTempStoreAcct");
    auto* item = dlg.control<QLineEdit>("txtTempStoreObj");
    EXPECT_FALSE(itemShown(dlg, "TempStore"));
    // The blanks are cut from the box itself, not just for the lookup.
    account->setText(" 1201 ");
    EXPECT_EQ(account->text(), "1201");
    EXPECT_TRUE(itemShown(dlg, "TempStore"));
    item->setText("C09");
    // Moving to an account without a class must also empty the item, or C09 would be saved for an
    // account that takes none.
    account->setText("1202");  // a Null class
    EXPECT_FALSE(itemShown(dlg, "TempStore"));
    EXPECT_EQ(item->text(), "");
    account->setText("1901");  // class 1 counts as none
    EXPECT_FALSE(itemShown(dlg, "TempStore"));

    // The account button writes the picked account; the item button opens
    // the item list on that account's class.
    dlg.control<QPushButton>("btnTempStoreAcct")->click();
    EXPECT_EQ(account->text(), "1201");
    EXPECT_TRUE(itemShown(dlg, "TempStore"));
    dlg.control<QPushButton>("btnTempStoreObj")->click();
    // The list was opened on class 3, the class of account 1201, which the button had just put in
    // the box.
    EXPECT_EQ(itemClass, 3);
    EXPECT_EQ(item->text(), "C01");

    // The other frame follows its own account.
    accountChoice = "1202";
    // 1202 has no class, so this frame's item box stays hidden, while the first frame keeps its
    // own.
    dlg.control<QPushButton>("btnDCAPLAcct")->click();
    EXPECT_EQ(dlg.control<QLineEdit>("txtDCAPLAcct")->text(), "1202");
    EXPECT_FALSE(itemShown(dlg, "DCAPL"));
    EXPECT_TRUE(itemShown(dlg, "TempStore"));

    // Without "使用购销存" the panel and its buttons are off.
    auto* useGXC = dlg.control<QCheckBox>("chkUseGXC");
    ASSERT_TRUE(useGXC->isChecked());
    useGXC->click();
    EXPECT_FALSE(dlg.control<QPushButton>("btnTempStoreAcct")->isEnabled());
    EXPECT_FALSE(dlg.control<QLineEdit>("txtTaxRate")->isEnabled());
    // Ticked again before OK, so the save is made with the panel on.
    useGXC->click();

    dlg.control<QPushButton>("btnOK")->click();
    ASSERT_EQ(dlg.result(), int(QDialog::Accepted)) << ui.prompts().join("|").toStdString();
    // Preferences 33 and 34 hold the first frame's account and item, 35 and 36 those of the
    // second, whose item is empty.
    EXPECT_EQ(db::GetPref(33).toText(), "1201");
    EXPECT_EQ(db::GetPref(34).toText(), "C01");
    EXPECT_EQ(db::GetPref(35).toText(), "1202");
    EXPECT_EQ(db::GetPref(36).toText(), "");
}

TEST_F(PurchasePage, AStoredAccountWithAClassOpensWithItsItem) {
    ASSERT_TRUE(db::SetPref(33, QStringLiteral("1201")));
    ASSERT_TRUE(db::SetPref(34, QStringLiteral("C07")));
    // No text is changed after this, so the item box must be worked out while loading, and the
    // stored C07 must not be cleared on the way.
    dlgOptions dlg(*db);
    EXPECT_TRUE(itemShown(dlg, "TempStore"));
    EXPECT_EQ(dlg.control<QLineEdit>("txtTempStoreObj")->text(), "C07");
    EXPECT_FALSE(itemShown(dlg, "DCAPL"));
}

TEST_F(PurchasePage, LeavingTheTaxRateOutsideTheRangeKeepsTheFocus) {
    dlgOptions dlg(*db);
    useGXC(dlg);
    dlg.tabs()->setTabVisible(6, true);  // never shown to users; shown here to move the focus
    dlg.tabs()->setCurrentIndex(6);
    dlg.show();
    // Focus changes need an active window, and a test run does not reliably get one by itself.
    QApplication::setActiveWindow(&dlg);
    auto* rate = dlg.control<QLineEdit>("txtTaxRate");
    auto* next = dlg.control<QLineEdit>("txtTempStoreAcct");
    rate->setFocus(Qt::TabFocusReason);
    rate->setText("120");
    next->setFocus(Qt::TabFocusReason);
    // Lets queued events run, so that a focus handed back after the message has arrived before it
    // is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kTaxRateRangeText));
    EXPECT_EQ(QApplication::focusWidget(), rate);
    // The whole text is selected, so the next typing replaces the wrong rate.
    EXPECT_EQ(rate->selectedText(), "120");

    rate->setText("17");
    next->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // Still the one box from before: 17 is in range, so the focus is free to move on.
    EXPECT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), next);
}

TEST_F(PurchasePage, CostingMethodsFollowTheNegativeStockBox) {
    dlgOptions dlg(*db);
    useGXC(dlg);
    auto* negative = dlg.control<QCheckBox>("chkNegativeStock");
    EXPECT_EQ(negative->text(), QString::fromUtf8("是否允许负结存"));
    QStringList captions;
    // All four methods start disabled, because negative stock is not allowed at first; the box
    // above governs them as a group.
    for (const char* name : {"chkWeightedAverage", "chkFifo", "chkLifo", "chkMovingAverage"}) {
        auto* method = dlg.control<QCheckBox>(name);
        captions << method->text();
        EXPECT_FALSE(method->isEnabled()) << name;
    }
    EXPECT_EQ(captions.join(","), QString::fromUtf8("加权平均法,先进先出法,后进先出法,移动平均法"));
    negative->click();
    auto* fifo = dlg.control<QCheckBox>("chkFifo");
    EXPECT_TRUE(fifo->isEnabled());
    fifo->click();
    EXPECT_TRUE(fifo->isChecked());
    // Taking the permission back also clears the chosen method, so no method stays ticked where
    // the user cannot reach it.
    negative->click();
    EXPECT_FALSE(fifo->isChecked());
    EXPECT_FALSE(fifo->isEnabled());
}

// ---- Default buttons --------------------------------------------------------

TEST_F(Options, TheFocusedListOrSettlementBoxChoosesTheDefaultButton) {
    grantOptionsRight();
    ASSERT_TRUE(db::SetPref(40, true));
    dlgOptions dlg(*db);
    // A widget on a page that is not shown cannot take the focus, so the page with the lists is
    // opened first.
    dlg.tabs()->setCurrentIndex(2);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    auto* ok = dlg.control<QPushButton>("btnOK");
    auto* add = dlg.control<QPushButton>("btnAddGroup");
    auto* modify = dlg.control<QPushButton>("btnModifyGroup");
    auto* addSettle = dlg.control<QPushButton>("btnAddSettle");
    auto* list = dlg.control<QListWidget>("lstVchGroup");
    auto* settle = dlg.control<QLineEdit>("txtNewSettle");
    auto* other = dlg.control<QCheckBox>("chkAutoNum");
    EXPECT_TRUE(ok->isDefault());

    // Enter in this box should add the method and not close the dialog, so the default moves from
    // OK to the add button.
    settle->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(addSettle->isDefault());
    EXPECT_FALSE(ok->isDefault());
    // A control without a button of its own gives the default back to OK.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(addSettle->isDefault());

    // With groups in the list, the focus makes the modify button the default; the loop further
    // down empties the list for the other case.
    ASSERT_GT(list->count(), 0);
    list->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(modify->isDefault());
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(ok->isDefault());

    while (list->count() > 0) dlg.btnDelGroup_Click();
    // The choice is made when the focus arrives: with nothing left to modify, the add button
    // becomes the default.
    list->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(add->isDefault());
    EXPECT_FALSE(modify->isDefault());
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(ok->isDefault());
}

}  // namespace
}  // namespace qb::app
