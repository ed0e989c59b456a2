// Printing, pre-printed forms and export reached from the detail-ledger
// window's commands, with the window's own row texts.
#include "tests/books/ledger_fixture.h"
#include "tests/support/xlsx_sheet.h"
#include "tests/books/book_window_helpers.h"

#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"
#include "books/subledger/subledger_print.h"
#include "books/subledger/subledger_print_hooks.h"
#include "common/file_dialogs.h"
#include "common/note_print_setup.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_page_source.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/note_print/note_layout.h"
#include "voucher/print/note_setup.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::u;

// Stands in for the file dialog: each request is answered at once with path, and asked counts the
// requests. The path has to be set before a command that exports.
struct OneFile : common::FileDialogService {
    QString path;
    int asked = 0;
    common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
        ++asked;
        common::FileDialogAnswer a;
        a.status = common::FileDialogAnswer::Status::Chosen;
        a.fileName = path;
        return a;
    }
};

// Runs the real window and its print code against a recording print host and the fake file dialog.
// Both are reached through global settings, so the fixture keeps the previous ones and puts them
// back.
class SubLedgerOutputWindow : public test::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        OpenSubLedgerCount = 0;
        // Takes out whatever hooks are installed and remembers them, before the next call installs
        // the ledger's own. The other way round, the saved hooks would be the new ones and
        // TearDown would restore the wrong set.
        m_previousHooks = InstallSubLedgerPrintHooks({});
        InstallSubLedgerPrinting();
        m_previousHost = InstallLedgerPrintHost(&host);
        m_previousFiles = common::InstallFileDialogService(&files);
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FAcctName = '库存现金' WHERE FAcctID = '1001'").ok());
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FAcctName = '管理费用' WHERE FAcctID = '6602'").ok());
        // Starts with an empty log, so that logStates sees just what the test's own commands
        // wrote.
        ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());
    }
    void TearDown() override {
        // The window goes first, since it holds references to the databases that the base fixture
        // takes down at the end.
        window.reset();
        SubLedgerLauncher::unloadFilter();
        // Objects handed to deleteLater are destroyed when this event is delivered. Doing it here
        // keeps them from outliving the database and the fakes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OpenSubLedgerCount = 0;
        // host and files are members of this fixture, so the global pointers must leave them
        // before it is destroyed.
        common::InstallFileDialogService(m_previousFiles);
        InstallLedgerPrintHost(m_previousHost);
        InstallSubLedgerPrintHooks(m_previousHooks);
        LedgerFixture::TearDown();
    }
    // A cash entry and fourteen entries on 6602, carry rows on.
    frmSubLdg& open() {
        // Gives four account pages: 1001 and 6001 with one entry, 2202 and 6602 with fourteen
        // each. The fourteen amounts rise from 10 to 140, so a carried total differs from sheet to
        // sheet.
        voucher(1, 1, {{"1001", 5, 0}, {"6001", 0, 5}});
        for (int i = 2; i <= 15; ++i)
            voucher(1, i, {{"6602", 10.0 * (i - 1), 0}, {"2202", 0, 10.0 * (i - 1)}});
        SubLedgerFilter f = filter("1001", "6602", 1, 1);
        f.includeUnposted = true;
        f.forwardLines = true;
        dlgSLFilter& d = SubLedgerLauncher::filter();
        // The snapshot is applied first and the boxes are ticked afterwards, so that it can't undo
        // them. The carry box is looked up with a null check, the other two have to exist.
        d.applySnapshot(f);
        d.findChild<QCheckBox*>("chkDisplayMoney")->setChecked(true);
        d.findChild<QCheckBox*>("optUnposted")->setChecked(true);
        if (auto* carry = d.findChild<QCheckBox*>("optForwardNext"))
            carry->setChecked(true);
        window = std::make_unique<frmSubLdg>(*db, *scratch);
        // The window takes its filter from the shared dialog, so the dialog must be filled in
        // before this and the refresh must come after.
        window->takeFilter();
        window->RefreshSubLedger(0);
        return *window;
    }
    std::vector<int> logStates(const char* id) { return test::LogStates(*db, id); }
    test::RecordingPrintHost host;
    OneFile files;
    std::unique_ptr<frmSubLdg> window;

private:
    SubLedgerPrintHooks m_previousHooks;
    LedgerPrintHost* m_previousHost = nullptr;
    common::FileDialogService* m_previousFiles = nullptr;
};

TEST_F(SubLedgerOutputWindow, PreviewOfAllPagesGivesEachAccountItsSheetsTitlesAndCarryRows) {
    frmSubLdg& w = open();
    ASSERT_TRUE(w.runFilter().forwardLines);
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("printpre")));
    ASSERT_EQ(host.actions.size(), 1u);
    // The host gets the print grid, which holds the pages for output, and not the screen grid.
    EXPECT_EQ(host.actions[0].first, &w.printGrid());
    EXPECT_EQ(host.actions[0].second, PrintAction::Preview);

    // Laid out on a low sheet of eight body rows.
    LedgerGrid& g = w.printGrid();
    ASSERT_TRUE(g.forwardLines());
    g.setPageOrientation(2);
    g.setPageWidth(40000);
    // Room for the margins, the fixed rows and eight body rows. The low sheet forces the 6602 page
    // to break, without which no carry row would appear.
    g.setPageHeight(g.topMargin() + g.bottomMargin() + g.effectiveRowHeight() * (g.fixedRows() + 8) +
                    4000);
    LedgerPrintLayout layout(g);
    // This is the page of the print layout, with its texts and carry rows, and not the page entry
    // with an account that the page list returns.
    const qb::LedgerPage cash = layout.page(0);
    EXPECT_TRUE(cash.lineTexts(1).value(0).startsWith(u("库存现金明细账"))) << cash.lineTexts(1).join("|").toStdString();
    EXPECT_EQ(cash.lineTexts(4).value(0), u("明细科目：(1001)库存现金"));
    EXPECT_FALSE(cash.hasCarryRow(CarryRow::Out));  // the cash page fits its sheet
    // The cash account's columns: the opposite account prints.
    EXPECT_TRUE(std::any_of(cash.texts.begin(), cash.texts.end(), [](const LedgerPageText& t) {
        // Rows after the first are searched, so a heading can't satisfy the check. 6001 is the
        // account opposite the cash entry.
        return t.col == SubLedgerCol::SideAccount && t.row > 1 && t.text == QLatin1String("6001");
    }));
    // 2202 and 6001 come between; 6602 takes the last two sheets.
    ASSERT_GE(layout.pageCount(), 4);
    const qb::LedgerPage cost1 = layout.page(layout.pageCount() - 2);
    const qb::LedgerPage cost2 = layout.page(layout.pageCount() - 1);
    EXPECT_TRUE(cost1.lineTexts(1).value(0).startsWith(u("管理费用明细账")));
    EXPECT_TRUE(cost2.lineTexts(1).value(0).startsWith(u("管理费用明细账")));
    // A carry row comes in only where the account continues. This is the first sheet of 6602, so
    // it has none, although other accounts were printed before it.
    EXPECT_FALSE(cost1.hasCarryRow(CarryRow::In));
    ASSERT_TRUE(cost1.hasCarryRow(CarryRow::Out));
    ASSERT_TRUE(cost2.hasCarryRow(CarryRow::In));
    EXPECT_EQ(cost2.carryCell(CarryRow::In, SubLedgerCol::Explanation), u("(承前页)"));
    // What one sheet carries out is what the next carries in. The check after it makes sure that
    // the two aren't equal merely because both are empty.
    EXPECT_EQ(cost2.carryCell(CarryRow::In, SubLedgerCol::Debit),
              cost1.carryCell(CarryRow::Out, SubLedgerCol::Debit));
    EXPECT_FALSE(cost2.carryCell(CarryRow::In, SubLedgerCol::Debit).isEmpty());
    EXPECT_EQ(logStates("F003010"), (std::vector<int>{1, 3}));
}

TEST_F(SubLedgerOutputWindow, ExportOfAllPagesBuildsEveryPageFirstOnce) {
    frmSubLdg& w = open();
    // Right after opening, the window has not yet built all pages, so the export has to do it
    // itself before it can write them.
    ASSERT_EQ(w.pageModeBuilt(), 0);
    files.path = path("ledger.xlsx");
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("Export")));
    EXPECT_EQ(w.pageModeBuilt(), -1);
    EXPECT_EQ(logStates("F003036"), (std::vector<int>{1, 3}));
    const auto rows = test::ReadSheet(files.path);
    // One heading row in the sheet plus the body rows of the print grid, whose own fixed rows are
    // not exported.
    ASSERT_EQ(int(rows.size()), 1 + w.printGrid().rows() - w.printGrid().fixedRows());
    // The first column states the ledger each row belongs to. First and last row together show
    // that the export runs from the cash page to the page of 6602.
    EXPECT_EQ(rows[1].value(0).trimmed(), u("库存现金明细账"));
    EXPECT_EQ(rows.back().value(0).trimmed(), u("管理费用明细账"));
    // The screen still shows its page only.
    EXPECT_LT(w.screenGrid().rows(), w.printGrid().rows());

    ASSERT_TRUE(w.Bar_Click(QStringLiteral("exportcur")));
    // Still the two states from the full export: exporting the current page adds nothing to this
    // log.
    EXPECT_EQ(logStates("F003036").size(), 2u);
    const auto current = test::ReadSheet(files.path);
    // The second export goes to the same path and replaces the file. Its first column is headed by
    // the detail account, and the row count now follows the screen grid.
    EXPECT_EQ(current[0].value(0), u("明细科目"));
    EXPECT_EQ(int(current.size()), 1 + w.screenGrid().rows() - w.screenGrid().fixedRows());
    EXPECT_EQ(files.asked, 2);
}

// On the window's own page (no page setup made) the cash account's columns
// print side by side on one sheet: the window hands the print grid widths
// that fit the printable width.
TEST_F(SubLedgerOutputWindow, TheCashLedgerPrintsOneSheetWide) {
    frmSubLdg& w = open();
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("printpre")));
    LedgerGrid& g = w.printGrid();
    // Sets the columns of the cash account before measuring, as these can differ from one account
    // to another.
    w.ApplyAccountLayout(g, QStringLiteral("1001"), 1);
    // The width and the column list are gathered for the failure message alone. The check itself
    // rests on the layout's band count, where 1 means that no column moves to a second sheet
    // across.
    int width = 0;
    QStringList cols;
    for (int c = 1; c <= g.cols(); ++c)
        if (!g.colHidden(c) && g.colWidth(c) > 0) {
            width += g.colWidth(c);
            cols << QStringLiteral("%1:%2").arg(c).arg(g.colWidth(c));
        }
    LedgerPrintLayout layout(g);
    EXPECT_EQ(layout.bandCount(), 1) << "paper " << layout.paperSize().width() << " margins " << g.leftMargin()
                                     << "+" << g.rightMargin() << " columns " << width << " ("
                                     << cols.join(' ').toStdString() << ")";
}

TEST_F(SubLedgerOutputWindow, PreprintedPreviewOnceALayoutIsRegisteredAndSwitchedOn) {
    frmSubLdg& w = open();
    EXPECT_FALSE(w.toolEnabled(QStringLiteral("UseNotePrint")));  // "004"/"007" have no layout yet

    note::NoteLayout l;
    l.name = u("现金日记账");
    l.typeCode = QStringLiteral("7");
    // Ten detail rows to a sheet, fewer than the fourteen entries of 2202 and 6602, so those two
    // pages need a second sheet.
    l.detailRows = 10;
    note::NoteObject o;
    o.name = QStringLiteral("ACCTNAME");
    o.w = 800;
    o.h = 50;
    l.objects.push_back(o);
    // The same object is reused: push_back has already copied the account name field, so the
    // changes here touch just the second one. It keeps the size and becomes the repeating detail
    // field.
    o.name = QStringLiteral("EXP");
    o.y = 200;
    o.detail = true;
    l.objects.push_back(o);
    const QString file = path("cash.ndf");
    ASSERT_TRUE(note::WriteNoteLayoutFile(file, l).ok());
    ASSERT_TRUE(voucher::RegisterNoteFile(*db, u("现金日记账"), file, u("现金")));
    // Ties the registered layout to the form 007. The subquery needs no condition because a single
    // file was registered.
    ASSERT_TRUE(db->exec("UPDATE GLNoteType SET FNotePrintID = (SELECT FID FROM GLNoteFile) WHERE FCode = '007'").ok());
    // Opening the menu works out anew which commands are available, and the layout registered
    // since then turns this one on.
    w.BarBandOpen(QStringLiteral("mnuFile"));
    EXPECT_TRUE(w.toolEnabled(QStringLiteral("UseNotePrint")));

    // Switches the pre-printed form on. From here the same preview command goes to note sheets
    // instead of the grid.
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("UseNotePrint")));
    EXPECT_TRUE(common::PrepareNotePrint(*db, QStringLiteral("007"), false));
    ASSERT_TRUE(w.Bar_Click(QStringLiteral("PrintPre")));
    EXPECT_TRUE(host.actions.empty());  // no grid print
    // One record per account page (1001, 2202, 6001, 6602): the pages of
    // one entry on one sheet each, the two of fourteen entries on two.
    ASSERT_EQ(host.sheets.size(), 6u);
    EXPECT_TRUE(host.sheets.front().contains(u("(1001)库存现金"))) << host.sheets.front().join("|").toStdString();
}

}  // namespace
}  // namespace qb::books
