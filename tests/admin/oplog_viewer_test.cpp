// The operation log viewer: query, filter, row texts, export cells, layout
// kept under "Log", and printing its pages.
#include "admin/admin_globals.h"
#include "admin/dlgPrintAcctFilter.h"
#include "admin/frmOperationLog.h"
#include "common/app_session.h"
#include "common/ledger_layouts.h"
#include "common/print_settings.h"
#include "db/schema/schema.h"
#include "db/schema/template.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/ledger_grid/print_engine.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QComboBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QDateEdit>
#include <QFile>
#include <QFontMetricsF>
#include <QFrame>
#include <QLayout>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>

namespace qb::admin {
namespace {

// Gives each test its own account set, built from the template in a temporary directory, with an
// empty log, two known function names and a fixed operator. Tests write rows with log(), open a
// frmShowLog on m_db and compare the grid's texts through firstCells(). The home and config
// directories are redirected too, so layouts and settings stay within the test. The derived
// fixtures below add print settings and the filter dialog's users on top of this set.
class OpLogViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old values are kept because the environment belongs to the whole process; TearDown()
        // writes them back for the tests that run after this one.
        m_oldHome = qgetenv("QUILLBOOK_HOME");
        m_oldConfig = qgetenv("QUILLBOOK_CONFIG");
        qputenv("QUILLBOOK_HOME", (m_dir.path() + "/home/").toUtf8());
        qputenv("QUILLBOOK_CONFIG", (m_dir.path() + "/config/").toUtf8());
        const QString path = m_dir.filePath("set.AIS");
        ASSERT_TRUE(db::BuildTemplateAccountSet(path));
        auto opened = Db::open(path);
        ASSERT_TRUE(opened);
        m_db = std::move(*opened);
        // log() inserts into both columns, so they must exist before the first row is written. The
        // check lets SetUp() work whether or not the template already has them.
        for (const char* col : {"FOS", "FComputer"}) {
            if (!m_db->columnExists("GLLog", col)) {
                ASSERT_TRUE(m_db->addColumn("GLLog", {col, "TEXT(40)", false, {}}));
            }
        }
        // The layout columns the upgrade adds (the window keeps its layout).
        for (auto [table, col, type] : {std::tuple{"GLLdgPage", "FColorPrint", "YESNO"},
                                        {"GLLdgPage", "FFixedCols", "INTEGER"},
                                        {"GLLdgPage", "FPageMode", "SMALLINT"},
                                        {"GLLdgCol", "FColHidden", "YESNO"}}) {
            if (!m_db->columnExists(table, col)) {
                ASSERT_TRUE(m_db->addColumn(table, {col, type, false, {}}));
            }
        }
        // Row counts in the tests are exact, so the log must hold nothing but what log() writes.
        ASSERT_TRUE(m_db->exec("DELETE FROM GLLog"));
        // The replace form gives these two ids exactly these names even if the template lists them
        // already; the tests compare the shown texts with them.
        for (auto [id, name] : {std::pair{"F001", "凭证录入"}, {"A002", "打开账套"}})
            ASSERT_TRUE(m_db->exec("INSERT OR REPLACE INTO GLFunction (FFunctionID, FFunctionName) VALUES (?, ?)",
                                   {QString(id), QString(name)}));
        // ZZZ must stay without a name, since the first display test relies on the viewer falling
        // back to the bare id.
        ASSERT_TRUE(m_db->exec("DELETE FROM GLFunction WHERE FFunctionID = 'ZZZ'"));
        common::CurrentSession.userName = "张三";
    }
    void TearDown() override {
        qputenv("QUILLBOOK_HOME", m_oldHome);
        qputenv("QUILLBOOK_CONFIG", m_oldConfig);
    }
    // Writes one log row with the given time text and state. The state column is FStatement or
    // FStatus depending on the set's layout, so its name is looked up and put into the SQL, while
    // the values are bound. The system name is "Linux" in each row.
    void log(const char* when, const char* user, const char* fn, int state, const QString& computer = "PC1") {
        const char* stateCol = m_db->columnExists("GLLog", "FStatement") ? "FStatement" : "FStatus";
        ASSERT_TRUE(m_db->exec(QStringLiteral("INSERT INTO GLLog (FDate, FUser, FFunctionID, %1, FComputer, FOS) "
                                              "VALUES (?, ?, ?, ?, ?, ?)").arg(stateCol),
                               {QString(when), QString(user), QString(fn), state, computer, QString("Linux")}));
    }
    // Joins time and user of each listed entry, top to bottom. It starts at row 2 because row 1 is
    // the heading, so one comparison checks the order, the number and the identity of the entries,
    // and an empty list means only the heading is left.
    static QStringList firstCells(frmShowLog& w) {
        QStringList out;
        for (int r = 2; r <= w.ledger().rows(); ++r)
            out << w.ledger().cellText(r, 1) + " " + w.ledger().cellText(r, 2);
        return out;
    }

    // Declared before m_db on purpose of order: members are destroyed in reverse, so the database
    // object goes before the directory holding its file is removed.
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig;
    std::unique_ptr<Db> m_db;
};

// No filter is applied here. The two entries of 09:00:00 test the tie: c was written after b and
// so comes first. Times are shown without a leading zero in the hour, 08:00:00 as 8:00:00.
TEST_F(OpLogViewerTest, FirstDisplayListsTheWholeLogNewestFirst) {
    log("2005-03-01 08:00:00", "a", "F001", 1);
    log("2005-03-02 09:00:00", "b", "A002", 3);
    log("2005-03-02 09:00:00", "c", "F001", 4);  // same time, written later
    log("2005-03-03 10:00:00", "d", "ZZZ", 3);   // no such function: listed by its id
    frmShowLog w(*m_db);
    w.show();
    EXPECT_EQ(w.windowTitle(), "上机日志");
    EXPECT_EQ(w.ledger().cols(), 6);
    EXPECT_EQ(firstCells(w), (QStringList{"2005/03/03 10:00:00 d", "2005/03/02 9:00:00 c", "2005/03/02 9:00:00 b",
                                          "2005/03/01 8:00:00 a"}));
    EXPECT_EQ(w.ledger().cellText(2, 3), "ZZZ");
    // Row 3 is the entry of c: F001 gives the name set in SetUp(), and state 4 gives the failure
    // text checked next.
    EXPECT_EQ(w.ledger().cellText(3, 3), "凭证录入");
    EXPECT_EQ(w.ledger().cellText(3, 4), "操作失败");
    EXPECT_EQ(w.ledger().cellText(1, 5), "计算机名称");
    EXPECT_EQ(w.ledger().textLineText(6), "||操作员：张三        |【Quillbook】");
}

// The first and last entries lie one second outside March, the two between them on its first and
// last second. Comparing with the end date at midnight would lose 2005-03-31 23:59:59.
TEST_F(OpLogViewerTest, FilterIncludesTheWholeEndDayAndNarrowsByUserGroupAndState) {
    log("2005-02-28 23:59:59", "a", "F001", 1);
    log("2005-03-01 00:00:00", "a", "F001", 2);
    log("2005-03-31 23:59:59", "b", "A002", 2);
    log("2005-04-01 00:00:00", "b", "F001", 3);
    frmShowLog w(*m_db);
    w.show();
    // The empty texts and state 0 narrow nothing, so this filter works by its dates alone. The
    // later filters are copies of it with one or two fields set.
    LogFilter march{QDate(2005, 3, 1), QDate(2005, 3, 31), {}, {}, 0};
    w.applyFilter(march);
    EXPECT_EQ(firstCells(w), (QStringList{"2005/03/31 23:59:59 b", "2005/03/01 0:00:00 a"}));

    // Both March entries have state 2, so it is the group letter that decides: F keeps F001 of a
    // and drops A002 of b.
    LogFilter cancelled = march;
    cancelled.state = 2;
    cancelled.groupLetter = "F";
    w.applyFilter(cancelled);
    EXPECT_EQ(firstCells(w), QStringList{"2005/03/01 0:00:00 a"});
    EXPECT_EQ(w.ledger().cellText(2, 4), "操作被取消");

    // Copied from march, not from cancelled, so neither the group nor the state of the previous
    // step is left in it.
    LogFilter byUser = march;
    byUser.user = "b";
    w.applyFilter(byUser);
    EXPECT_EQ(firstCells(w), QStringList{"2005/03/31 23:59:59 b"});

    // Refresh keeps the confirmed filter and sees rows written since.
    log("2005-03-15 12:00:00", "b", "F001", 3);
    w.runCommand("Refresh");
    // The heading and two entries of b: the one of 31 March and the new one of 15 March. The entry
    // of a stays out, which shows that the user filter still holds.
    EXPECT_EQ(w.ledger().rows(), 3);
}

TEST_F(OpLogViewerTest, AnEmptyLogShowsOnlyTheHeading) {
    frmShowLog w(*m_db);
    w.show();
    EXPECT_EQ(w.ledger().rows(), 1);
    // Joining puts a bar between the cells only; the added one matches the bar that ends
    // kLogHeading.
    EXPECT_EQ(w.ledger().rowCells(1).join("|") + "|", QString::fromUtf8(kLogHeading));
}

// The limit counts a Chinese character as two bytes, so 40 bytes hold 20 of the 25 characters.
// Trimming has to come before cutting: with the two leading spaces still counted, only 19
// characters would fit.
TEST_F(OpLogViewerTest, ExportCellsAreTrimmedAndCutAtFortyBytes) {
    log("2005-03-01 08:00:00", "a", "F001", 3, "  " + QString(25, QChar(0x8BA1)) + "  ");  // 50 bytes
    frmShowLog w(*m_db);
    w.show();
    common::ColData data(6);
    // Row 1 is the first entry here, not the heading as in the grid. The values are numbered from
    // 1 like the grid's columns: 2 is the user, 5 the computer.
    w.ExpData_LoadData(1, data);
    EXPECT_EQ(std::get<QString>(data.value(5)), QString(20, QChar(0x8BA1)));
    EXPECT_EQ(std::get<QString>(data.value(2)), "a");
}

TEST_F(OpLogViewerTest, LayoutIsKeptUnderLogAcrossReopening) {
    {
        // The block ends the first window's life before the second is made, so the second can get
        // the changed width and the hidden column only from the kept layout.
        frmShowLog w(*m_db);
        w.show();
        // Defaults: u = 12 x the font's point size.
        EXPECT_EQ(w.ledger().colWidth(1), 20 * 12 * 9);
        EXPECT_EQ(w.ledger().colWidth(6), 22 * 12 * 9);
        w.ledger().setColWidth(2, 2222);
        w.ledger().setColHidden(6, true);
        w.close();
    }
    frmShowLog again(*m_db);
    again.show();
    EXPECT_EQ(again.ledger().colWidth(2), 2222);
    EXPECT_TRUE(again.ledger().colHidden(6));
    // ColWidth goes back to the defaults, 10 * 12 * 9 = 1080 for column 2 instead of the kept
    // 2222, and shows hidden columns again.
    again.runCommand("ColWidth");
    EXPECT_EQ(again.ledger().colWidth(2), 10 * 12 * 9);
    EXPECT_FALSE(again.ledger().colHidden(6));
}

// The system name this program writes is longer than the ones the default
// widths were made for: the default (and restored) width of its column shows
// the longest listed in full, never narrower than the preset.  Before, the
// column cut it off.
TEST_F(OpLogViewerTest, TheSystemColumnShowsTheLongestSystemNameListed) {
    const QString system = QStringLiteral("Debian GNU/Linux 12 (bookworm) x86_64");
    log("2005-03-01 08:00:00", "a", "F001", 3);
    // Without a WHERE clause this changes each row present, so it must run before the second log()
    // call. The long name thus sits on the older, lower entry, and measuring just the first listed
    // one would not be enough.
    ASSERT_TRUE(m_db->exec("UPDATE GLLog SET FOS = ?", {system}));
    log("2005-03-02 08:00:00", "a", "F001", 3);  // "Linux"
    frmShowLog w(*m_db);
    w.show();
    LedgerGrid& g = w.ledger();
    // Passing the grid as the paint device makes the text measure use the same resolution as the
    // conversion below.
    const QFontMetricsF metrics(g.bodyFont(), &g);
    // Column widths are in twips, 1440 to the inch. At 96 dpi the preset of 2376 would be 158.4
    // pixels, 151.4 after the insets.
    const double shownPx = g.colWidth(6) * g.logicalDpiX() / 1440.0 - 7;  // less the cell's insets
    EXPECT_GE(shownPx, metrics.horizontalAdvance(system));
    EXPECT_EQ(g.colWidth(5), 16 * 12 * 9);  // "PC1" fits the preset
    // Far too narrow on purpose, so that ColWidth has to bring back the measured width.
    g.setColWidth(6, 500);
    w.runCommand("ColWidth");
    EXPECT_GE(g.colWidth(6) * g.logicalDpiX() / 1440.0 - 7, metrics.horizontalAdvance(system));
    // The rows still come in order after the widths were measured.
    EXPECT_EQ(firstCells(w), (QStringList{"2005/03/02 8:00:00 a", "2005/03/01 8:00:00 a"}));
}

TEST_F(OpLogViewerTest, PrintedPagesCarryTitlePageNumbersAndOperator) {
    // One entry a minute from 0:00, so the last, i = 149, is at 2:29:00 and must head the first
    // page.
    for (int i = 0; i < 150; ++i)
        log(qPrintable(QDateTime(QDate(2005, 3, 1), QTime(0, 0)).addSecs(i * 60).toString("yyyy-MM-dd HH:mm:ss")),
            "a", "F001", 3);
    frmShowLog w(*m_db);
    w.show();
    LedgerPrintLayout layout(w.ledger());
    const int per = layout.bodyRowsPerPage();
    // Division rounded up: with 40 rows a page, for example, 189 / 40 gives 4 pages, the last one
    // partly filled. At least two pages are needed for the page number check to mean anything.
    ASSERT_EQ(layout.pageCount(), (150 + per - 1) / per);
    ASSERT_GE(layout.pageCount(), 2);
    for (int i = 0; i < layout.pageCount(); ++i) {
        const LedgerPage page = layout.page(i);
        EXPECT_EQ(page.lineTexts(1), QStringList{"上机日志"});
        EXPECT_EQ(page.lineTexts(2), QStringList{QStringLiteral("第 %1 页").arg(i + 1)});
        EXPECT_TRUE(page.lineTexts(6).contains("操作员：张三        "));
        // The heading is repeated as row 1 of each page, so a page's entries begin at row 2.
        EXPECT_EQ(page.cellText(1, 1), "日期/时间");
    }
    EXPECT_EQ(layout.page(0).cellText(2, 1), "2005/03/01 2:29:00");  // newest first

    const QString pdf = m_dir.filePath("log.pdf");
    int pages = 0;
    ASSERT_TRUE(PrintLedgerToPdf(w.ledger(), pdf, &pages));
    EXPECT_EQ(pages, layout.pageCount());
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
}

// Records the print actions the grid is given.
struct RecordingPrintHost : LedgerPrintHost {
    std::vector<int> actions;
    bool pageSetup(LedgerGrid&) override {
        actions.push_back(PrintAction::Setup);
        return true;
    }
    bool print(LedgerGrid&, int action) override {
        actions.push_back(action);
        return true;
    }
    void preview(LedgerGrid&) override { actions.push_back(PrintAction::Preview); }
};

// The tool strip above the list holds 关闭 (过滤, 打印 and 打印预览 are the
// frame's buttons, which run the window's commands); the window menu's
// 工具条 shows and hides it, ticked while it shows.
TEST_F(OpLogViewerTest, TheToolStripRunsItsCommandsAndTheWindowMenuShowsOrHidesIt) {
    log("2005-03-01 08:00:00", "a", "F001", 1);
    log("2005-03-02 09:00:00", "b", "A002", 3);
    frmShowLog w(*m_db);
    w.resize(700, 400);
    w.show();
    QStringList captions;
    for (QToolButton* b : w.picToolbar->findChildren<QToolButton*>()) {
        captions << b->text();
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);  // the keys stay with the list
    }
    EXPECT_EQ(captions.join(','), "关闭");
    ASSERT_TRUE(w.picToolbar->isVisible());
    EXPECT_LE(w.picToolbar->geometry().bottom(), w.ledger().geometry().top());
    EXPECT_GT(w.btnClose->x(), w.picToolbar->width() / 2);  // 关闭 at the right end

    // The frame's buttons reach the window's commands.
    RecordingPrintHost host;
    // The installed host is a local object. The previous one is put back before the recorded
    // actions are compared, so the grid code is not left with a pointer to an object that is gone.
    LedgerPrintHost* previousHost = InstallLedgerPrintHost(&host);
    EXPECT_TRUE(w.runChildCommand(QStringLiteral("Print")));
    EXPECT_TRUE(w.runChildCommand(QStringLiteral("PrintPre")));
    InstallLedgerPrintHost(previousHost);
    EXPECT_EQ(host.actions, (std::vector<int>{PrintAction::MenuPrint, PrintAction::Preview}));

    // Stands in for the dialog: it fills the filter and returns true as if confirmed. The same day
    // at both ends still covers that whole day, so the 09:00 entry stays.
    const frmShowLog::FilterDialog previousFilter = frmShowLog::InstallFilterDialog([](LogFilter& filter) {
        filter = {QDate(2005, 3, 2), QDate(2005, 3, 2), {}, {}, 0};
        return true;
    });
    EXPECT_TRUE(w.offersFilter());
    EXPECT_TRUE(w.runChildCommand(QStringLiteral("Filter")));
    frmShowLog::InstallFilterDialog(previousFilter);
    EXPECT_EQ(firstCells(w), QStringList{"2005/03/02 9:00:00 b"});

    CommandBar& bar = *w.childBar();
    const QString band = QStringLiteral("mnuWindow"), tool = QStringLiteral("ToolStrip");
    EXPECT_EQ(bar.caption(band, tool), "工具条(&O)");
    EXPECT_TRUE(bar.isChecked(band, tool));
    bar.tool(band, tool)->trigger();
    EXPECT_FALSE(w.picToolbar->isVisible());
    EXPECT_FALSE(bar.isChecked(band, tool));
    // Qt normally lays out again from the event loop; activating the layout here makes the new
    // geometry readable at once.
    w.layout()->activate();
    EXPECT_EQ(w.ledger().geometry().top(), 0);  // the list from the top
    bar.tool(band, tool)->trigger();
    EXPECT_TRUE(w.picToolbar->isVisible());
    EXPECT_TRUE(bar.isChecked(band, tool));
    // Opening the menu ticks the item as the strip shows.
    bar.setChecked(band, tool, false);
    w.bandOpened(band);
    EXPECT_TRUE(bar.isChecked(band, tool));

    w.btnClose->click();
    EXPECT_FALSE(w.isVisible());
}

// The A3 landscape the user set for the viewer reaches the printed PDF and
// the preview: the window's setting, not the grid's A4 portrait page.
class OpLogPrintSettingTest : public OpLogViewerTest {
protected:
    void SetUp() override {
        OpLogViewerTest::SetUp();
        auto prn = common::OpenPrintConfigDb(m_dir.filePath("PrnCnfg.prn"));
        ASSERT_TRUE(prn);
        m_prn = std::move(*prn);
        // The registered pointer does not own the database, m_prn does. TearDown() therefore
        // clears it before the members are destroyed.
        common::SetPrintConfigDb(m_prn.get());
        m_before = CurrentPrintSetting();
    }
    void TearDown() override {
        // The installed function captures a test's local variables by reference, so it must not
        // outlive that test.
        InstallPrinterSetupDialog({});
        SetCurrentPrintSetting(m_before);
        common::SetPrintConfigDb(nullptr);
        OpLogViewerTest::TearDown();
    }
    // pdfinfo's "Page size: W x H pts" of the first page.
    static QSizeF PdfPageSize(const QString& pdf) {
        // A missing tool, a timeout or unexpected output gives an invalid size of -1 by -1, which
        // fails the comparisons instead of passing unnoticed.
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        if (!info.waitForFinished(10000))
            return {};
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(out);
        return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
    }
    std::unique_ptr<Db> m_prn;
    QByteArray m_before;
};

TEST_F(OpLogPrintSettingTest, AnA3LandscapeSettingGivesA3LandscapePagesInThePdfAndThePreview) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    for (int i = 0; i < 80; ++i)
        log("2005-03-01 08:00:00", "a", "F001", 3);
    frmShowLog w(*m_db);
    w.show();
    const QString pdf = m_dir.filePath("a3.pdf");
    // The window's print setting: A3, landscape, printed into a PDF file.
    InstallPrinterSetupDialog([&](QPrinter& printer) {
        printer.setPageSize(QPageSize(QPageSize::A3));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return 1;
    });
    ASSERT_TRUE(w.runCommand("PrintSetup"));
    SetCurrentPrintSetting(QByteArray());  // printing must load the window's own setting

    ASSERT_TRUE(w.runCommand("ButtonPrint"));
    ASSERT_TRUE(QFile::exists(pdf));
    const QSizeF page = PdfPageSize(pdf);
    EXPECT_NEAR(page.width(), 1190.55, 1.0);  // 420 mm
    EXPECT_NEAR(page.height(), 841.89, 1.0);  // 297 mm

    // The preview lays its first page out on the same sheet.
    QSizeF previewed;
    int previewPages = 0;
    QTimer poll;
    // PrintPre blocks in a modal dialog, so the check runs from a timer inside that dialog's event
    // loop. It returns without effect until the preview has pages, then records the sheet and
    // rejects the dialog, which lets the command return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        auto* view = dialog ? dialog->findChild<QPrintPreviewWidget*>() : nullptr;
        if (!view || view->pageCount() == 0)
            return;
        previewPages = view->pageCount();
        previewed = dialog->printer()->pageLayout().fullRectPoints().size();
        dialog->reject();
    });
    poll.start(20);
    // Ends a preview that never gets pages after ten seconds; previewPages is then still 0 and the
    // test fails instead of hanging.
    QTimer::singleShot(10000, [] {
        if (QWidget* stuck = QApplication::activeModalWidget())
            stuck->close();
    });
    ASSERT_TRUE(w.runCommand("PrintPre"));
    poll.stop();
    EXPECT_GT(previewPages, 0);
    // The preview's size comes in whole points, 1191 by 842, which the tolerance of 1 allows for.
    EXPECT_NEAR(previewed.width(), 1190.55, 1.0);
    EXPECT_NEAR(previewed.height(), 841.89, 1.0);
}

// The shared filter dialog's log page, and the viewer filtered through it.
class LogFilterDialogTest : public OpLogViewerTest {
protected:
    void SetUp() override {
        OpLogViewerTest::SetUp();
        // The regime flag is global and the tests switch it, so TearDown() restores it.
        m_drift = DriftRegime;
        // The set's own user table, as the opening makes it.
        ASSERT_TRUE(db::CreateCurrentTableIfMissing(*m_db, "SysUsers"));
        ASSERT_TRUE(m_db->exec("DELETE FROM SysUsers"));
        // Inserted out of order so that the sorting of the list shows: a, b, Manager, without
        // regard to case.
        for (const char* user : {"b", "Manager", "a"})
            ASSERT_TRUE(m_db->exec("INSERT INTO SysUsers (FUser) VALUES (?)", {QString(user)}));
    }
    void TearDown() override {
        DriftRegime = m_drift;
        dlgPrintAcctFilter::InstallAnswer({});
        OpLogViewerTest::TearDown();
    }
    // Gives each entry as "text=data", so the captions are checked together with the values behind
    // them.
    static QStringList texts(const QComboBox* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i) + "=" + list->itemData(i).toString();
        return out;
    }
    bool m_drift = false;
};

TEST_F(LogFilterDialogTest, ListsAreFilledFromTheSetAndTheRegime) {
    log("2005-03-02 09:00:00", "b", "A002", 3);
    log("2004-12-31 23:00:00", "a", "F001", 1);
    struct Case { bool drift; QStringList groups; };
    for (const Case& c :
         {Case{false, {"(全部)=0", "基础数据=1", "初始化=2", "总账=3"}},
          Case{true, {"(全部)=0", "基础数据=1", "初始化=2", "总账=3", "工资=4", "固定资产=5", "财务分析=7"}}}) {
        // The flag is set before the dialog is made, because the group list is filled on
        // construction. With it on, groups 4, 5 and 7 are added; 6 is not offered.
        DriftRegime = c.drift;
        dlgPrintAcctFilter d(*m_db);
        EXPECT_EQ(texts(d.lstFunction), c.groups);
        EXPECT_EQ(d.lstFunction->currentIndex(), 0);
        EXPECT_EQ(texts(d.lstUser), (QStringList{"(所有用户)=", "a=", "b=", "Manager="}));
        EXPECT_EQ(d.lstUser->currentIndex(), 0);
        EXPECT_EQ(texts(d.lstStatus), (QStringList{"(全部)=0", "开始=1", "取消=2", "成功=3", "失败=4"}));
        EXPECT_EQ(d.lstStatus->currentIndex(), 0);
        EXPECT_EQ(d.txtStartDate->date(), QDate(2004, 12, 31));
        EXPECT_EQ(d.txtEndDate->date(), QDate::currentDate());
        EXPECT_EQ(d.currentPage(), d.pageLog);
    }

    // The group letter follows the chosen entry; "(全部)" leaves it.
    DriftRegime = true;
    dlgPrintAcctFilter d(*m_db);
    std::vector<QString> letters;
    // List positions are not group numbers: position 6 holds group 7 and gives J. Position 0 comes
    // last to show that it leaves the J in place.
    for (int i : {1, 2, 3, 4, 5, 6, 0}) {
        d.lstFunction->setCurrentIndex(i);
        letters.push_back(d.lstFunction->property("Tag").toString());
    }
    EXPECT_EQ(letters, (std::vector<QString>{"D", "E", "F", "G", "H", "J", "J"}));
    EXPECT_EQ(FunctionGroupLetter(6), "I");
    EXPECT_EQ(FunctionGroupLetter(8), "");

    // An empty log starts at today.
    ASSERT_TRUE(m_db->exec("DELETE FROM GLLog"));
    EXPECT_EQ(dlgPrintAcctFilter(*m_db).txtStartDate->date(), QDate::currentDate());
}

TEST_F(LogFilterDialogTest, OkTagsItAndCancelEmptiesOnlyTheLogTag) {
    dlgPrintAcctFilter d(*m_db);
    struct Case { const char* before; bool ok; const char* after; bool result; };
    for (const Case& c : {Case{"Log", true, "OK", true}, Case{"Log", false, "", false},
                          Case{"Acct", false, "Acct", false}}) {
        d.setTag(c.before);
        // The answer runs while run() shows the dialog and clicks a button in the user's place;
        // without the click the dialog would stay open.
        dlgPrintAcctFilter::InstallAnswer([&](dlgPrintAcctFilter& shown) {
            EXPECT_TRUE(shown.isVisible());
            (c.ok ? shown.btnOK : shown.btnCancel)->click();
            EXPECT_FALSE(shown.isVisible());
        });
        EXPECT_EQ(d.run(), c.result) << c.before;
        EXPECT_EQ(d.tag(), c.after) << c.before;
    }
    d.setTag("Log");
    d.reject();  // Escape and the title-bar close act as "取消"
    EXPECT_EQ(d.tag(), "");
}

TEST_F(LogFilterDialogTest, TheViewersFilterCommandUsesTheLogPage) {
    log("2005-02-28 23:59:59", "b", "F001", 3);
    log("2005-03-01 00:00:00", "b", "F001", 3);
    log("2005-03-15 10:00:00", "a", "F001", 2);
    log("2005-03-31 23:59:59", "b", "A002", 3);
    log("2005-03-31 23:59:59", "b", "F001", 2);
    log("2005-04-01 00:00:00", "b", "F001", 3);
    frmShowLog::InstallFilterDialog({});
    frmShowLog w(*m_db);
    w.show();
    ASSERT_EQ(w.ledger().rows(), 7);

    int shown = 0;
    dlgPrintAcctFilter::InstallAnswer([&](dlgPrintAcctFilter& d) {
        ++shown;
        EXPECT_EQ(d.windowTitle(), "上机日志");
        EXPECT_EQ(d.tag(), "Log");
        EXPECT_EQ(d.currentPage(), d.pageLog);
        EXPECT_TRUE(d.lblPrompt->isHidden() && d.lblPrompt2->isHidden() && d.txtAcctID->isHidden() &&
                    d.lblMsg->isHidden());
        d.txtStartDate->setDate(QDate(2005, 3, 1));
        d.txtEndDate->setDate(QDate(2005, 3, 31));
        d.lstUser->setCurrentIndex(d.lstUser->findText("b"));
        d.lstFunction->setCurrentIndex(d.lstFunction->findText("总账"));
        d.btnOK->click();
    });
    w.runCommand("Filter");
    EXPECT_EQ(shown, 1);
    // March leaves four of the six entries, user b drops the one of a, and 总账 with its letter F
    // drops A002.
    EXPECT_EQ(firstCells(w), (QStringList{"2005/03/31 23:59:59 b", "2005/03/01 0:00:00 b"}));

    // The dialog stays loaded: the next use starts from the last choices; a
    // state narrows further, and cancelling changes nothing.
    dlgPrintAcctFilter::InstallAnswer([&](dlgPrintAcctFilter& d) {
        EXPECT_EQ(d.lstUser->currentText(), "b");
        EXPECT_EQ(d.txtEndDate->date(), QDate(2005, 3, 31));
        d.lstStatus->setCurrentIndex(d.lstStatus->findText("取消"));
        d.btnOK->click();
    });
    w.runCommand("Filter");
    EXPECT_EQ(firstCells(w), QStringList{"2005/03/31 23:59:59 b"});
    EXPECT_EQ(w.ledger().cellText(2, 4), "操作被取消");

    // The changed user choice is discarded by the cancel, so the list must still show the single
    // entry from before.
    dlgPrintAcctFilter::InstallAnswer([](dlgPrintAcctFilter& d) {
        d.lstUser->setCurrentIndex(0);
        d.btnCancel->click();
    });
    w.runCommand("Filter");
    EXPECT_EQ(firstCells(w), QStringList{"2005/03/31 23:59:59 b"});

    // "(全部)" everywhere: only the dates remain.
    dlgPrintAcctFilter::InstallAnswer([](dlgPrintAcctFilter& d) {
        for (QComboBox* list : {d.lstUser, d.lstFunction, d.lstStatus})
            list->setCurrentIndex(0);
        d.btnOK->click();
    });
    w.runCommand("Filter");
    // The heading and the four March entries. A002 is among them, so the letter F left over from
    // the earlier choice must not narrow the list once "(全部)" is chosen.
    EXPECT_EQ(w.ledger().rows(), 5);
    w.runCommand("Refresh");  // keeps the confirmed filter
    EXPECT_EQ(w.ledger().rows(), 5);
}

}  // namespace
}  // namespace qb::admin
