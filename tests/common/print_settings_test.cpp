// Print settings per window in PrnCnfg.prn (GLPrnFmt), the set-up dialog's
// accept and cancel, failures of the settings file, and the twips drawing
// helpers.
#include "common/print_settings.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/ledger_grid/print_engine.h"
#include "platform/sql/db.h"
#include "tests/support/scripted_ui.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb::common {
namespace {

class PrintSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        reopen();
        SetCurrentPrintSetting({});
    }
    void TearDown() override {
        SetPrintConfigDb(nullptr);
        InstallPrinterSetupDialog({});
        SetCurrentPrintSetting({});
    }
    void reopen() {
        SetPrintConfigDb(nullptr);
        m_db.reset();
        auto db = OpenPrintConfigDb(m_dir.filePath("PrnCnfg.prn"));
        ASSERT_TRUE(db);
        m_db = std::move(*db);
        SetPrintConfigDb(m_db.get());
    }
    // The set-up dialog answers with the given paper, orientation and copies
    // (accepted) or cancels; it records what it was opened on.
    void dialogChooses(bool accept, QPageSize::PageSizeId paper = QPageSize::A4,
                       bool landscape = false, int copies = 1) {
        InstallPrinterSetupDialog([=, this](QPrinter& printer) {
            openedOn.push_back(PrintSettingOf(printer));
            if (!accept)
                return 0;
            printer.setPageSize(QPageSize(paper));
            printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            printer.setCopyCount(copies);
            return 1;
        });
    }
    static QPrinter& current(QPrinter& printer) {
        ApplyCurrentPrintSetting(printer);
        return printer;
    }
    int rows() { return int((*m_db->scalar("SELECT count(*) FROM GLPrnFmt")).toInt()); }

    QTemporaryDir m_dir;
    std::unique_ptr<Db> m_db;
    std::vector<QByteArray> openedOn;
    test::ScriptedUi ui;
    test::ScopedUi installed{ui};
};

TEST_F(PrintSettingsTest, EachWindowKeepsItsOwnSettingAcrossReopening) {
    dialogChooses(true, QPageSize::A3, true, 2);
    SaveFormPrintSettings("frmShowLog上机日志");
    dialogChooses(true, QPageSize::B5, false, 1);
    SaveFormPrintSettings("frmSubLdg明细账");
    EXPECT_EQ(rows(), 2);

    reopen();  // the file on disk, not a cache
    SetCurrentPrintSetting({});
    LoadFormPrintSettings("frmShowLog上机日志");
    {
        QPrinter printer;
        current(printer);
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A3);
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(printer.copyCount(), 2);
    }
    LoadFormPrintSettings("frmSubLdg明细账");
    {
        QPrinter printer;
        current(printer);
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::B5);
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    }
    // The same window under another caption is another key.
    const QByteArray before = CurrentPrintSetting();
    LoadFormPrintSettings("frmSubLdg现金日记账");
    EXPECT_EQ(CurrentPrintSetting(), before);  // never stored: the engine keeps its setting
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(PrintSettingsTest, TheDialogOpensOnTheStoredSettingAndCancelStoresNothing) {
    dialogChooses(true, QPageSize::A3, true, 3);
    SaveFormPrintSettings("frmShowLog上机日志");
    const QByteArray stored =
        (*m_db->scalar("SELECT FPrintSetting FROM GLPrnFmt WHERE FFrmName = ?", {"frmShowLog上机日志"})).toBlob();

    SetCurrentPrintSetting({});
    openedOn.clear();
    dialogChooses(false);
    SaveFormPrintSettings("frmShowLog上机日志");
    ASSERT_EQ(openedOn.size(), 1u);
    EXPECT_EQ(openedOn[0], stored);  // opened on the window's own setting
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ((*m_db->scalar("SELECT FPrintSetting FROM GLPrnFmt")).toBlob(), stored);

    // EditPrintSetting on its own: cancelled, the setting becomes null.
    QByteArray setting = stored;
    EXPECT_EQ(EditPrintSetting(setting), 0);
    EXPECT_TRUE(setting.isNull());
    dialogChooses(true, QPageSize::Letter);
    EXPECT_EQ(EditPrintSetting(setting), 1);
    EXPECT_EQ(setting, CurrentPrintSetting());
}

TEST_F(PrintSettingsTest, AMissingOrDamagedSettingsFileIsReportedAndPrintingGoesOn) {
    dialogChooses(true, QPageSize::A5);
    RunPrinterSetupDialog();
    const QByteArray engine = CurrentPrintSetting();

    SetPrintConfigDb(nullptr);
    LoadFormPrintSettings("frmShowLog上机日志");
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].prompt, "加载打印设置出错!请重试。");
    EXPECT_EQ(CurrentPrintSetting(), engine);
    SaveFormPrintSettings("frmShowLog上机日志");
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[1].prompt, "打印设置出错!请重试。");

    SetPrintConfigDb(m_db.get());
    ASSERT_TRUE(m_db->exec("DROP TABLE GLPrnFmt"));
    LoadFormPrintSettings("frmShowLog上机日志");
    ASSERT_EQ(ui.boxes().size(), 3u);
    EXPECT_EQ(ui.boxes()[2].prompt, "加载打印设置出错!请重试。");
    EXPECT_EQ(CurrentPrintSetting(), engine);

    // A file that is no database cannot be opened at all.
    const QString junk = m_dir.filePath("junk.prn");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_FALSE(OpenPrintConfigDb(junk));
}

TEST_F(PrintSettingsTest, HelpersRecordTwipsOntoTheLaidOutPage) {
    LedgerPage page;
    PageDc dc;
    dc.page = &page;
    dc.font = QFont("宋体");
    dc.font.setPointSizeF(12);
    MoveToTwips(dc, 1000, 2000);
    DrawLineToTwips(dc, 3000, 2000);
    dc.dotted = true;
    DrawLineToTwips(dc, 3000, 2500);
    ASSERT_EQ(page.lines.size(), 1u);
    EXPECT_EQ(page.lines[0], QLineF(1000, 2000, 3000, 2000));
    ASSERT_EQ(page.dottedLines.size(), 1u);
    EXPECT_EQ(page.dottedLines[0], QLineF(3000, 2000, 3000, 2500));
    DrawRectTwips(dc, 500, 600, 100, 200);
    ASSERT_EQ(page.boxes.size(), 1u);
    EXPECT_EQ(page.boxes[0].rect, QRectF(100, 200, 400, 400));

    // Sizes are twips of the font's point size: 12 points are 240 twips high
    // or a little more, whatever the screen.
    const std::int32_t m = MeasureTextTwips(dc, "中文", -1);
    EXPECT_GE(MeasuredHeight(m), 240);
    EXPECT_LT(MeasuredHeight(m), 400);
    EXPECT_EQ(MeasuredWidth(MeasureTextTwips(dc, "中文", 2)), MeasuredWidth(MeasureTextTwips(dc, "中", -1)));
    EXPECT_EQ(MeasuredWidth(MeasureTextTwips(dc, "", -1)), 0);

    // The alignment places x at the left edge, the centre or the right edge.
    for (const int align : {int(Qt::AlignLeft), int(Qt::AlignHCenter), int(Qt::AlignRight)}) {
        dc.align = align;
        DrawTextTwips(dc, 5000, 700, "合计", -1);
    }
    DrawTextTwips(dc, 5000, 700, "中文", 3);  // cut at whole characters: "中"
    ASSERT_EQ(page.texts.size(), 4u);
    const QRectF left = page.texts[0].rect, centre = page.texts[1].rect, right = page.texts[2].rect;
    EXPECT_DOUBLE_EQ(left.left(), 5000);
    EXPECT_DOUBLE_EQ(centre.center().x(), 5000);
    EXPECT_DOUBLE_EQ(right.right(), 5000);
    EXPECT_DOUBLE_EQ(left.top(), 700);
    EXPECT_EQ(page.texts[3].text, "中");
    EXPECT_EQ(page.texts[0].font.pointSizeF(), 12);

    // Without a page nothing is recorded and nothing fails.
    PageDc none;
    DrawTextTwips(none, 0, 0, "x", -1);
    DrawLineToTwips(none, 10, 10);
    EXPECT_EQ(none.x, 10);
}

// A text in a cell stays inside it: as it is when it fits, wrapped when the
// cell holds more lines, smaller when it must, and cut with "…" only at the
// smallest size.
struct CellCase {
    const char* name;
    double width, height;
    const char* text;
    bool wrap;
    int lines;         // lines drawn
    bool smaller;      // drawn below the selected size
    bool cut;          // ends with "…"
};
class CellText : public testing::TestWithParam<CellCase> {};

TEST_P(CellText, StaysInsideItsCell) {
    const CellCase& c = GetParam();
    LedgerPage page;
    PageDc dc;
    dc.page = &page;
    dc.font = QFont("宋体");
    dc.font.setPointSizeF(10.5);
    const QRectF cell(1000, 2000, c.width, c.height);
    EXPECT_EQ(DrawTextInCell(dc, cell, QString::fromUtf8(c.text), Qt::AlignLeft, c.wrap), c.lines);
    ASSERT_EQ(int(page.texts.size()), c.lines);
    QString joined;
    for (const LedgerPageText& t : page.texts) {
        EXPECT_TRUE(cell.adjusted(-0.5, -0.5, 0.5, 0.5).contains(t.rect)) << t.text.toStdString();
        EXPECT_LE(QFontMetricsF(TwipFont(t.font)).horizontalAdvance(t.text), cell.width() + 0.5);
        EXPECT_EQ(t.font.pointSizeF() < 10.5, c.smaller);
        joined += t.text;
    }
    EXPECT_EQ(joined.endsWith(QChar(0x2026)), c.cut) << joined.toStdString();
    if (!c.cut) {
        EXPECT_EQ(joined, QString::fromUtf8(c.text));  // nothing lost
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CellText,
    testing::Values(CellCase{"fits", 3000, 400, "应收账款", false, 1, false, false},
                    CellCase{"wraps_in_a_tall_cell", 1200, 1400, "应交税费－应交增值税－销项税额", true, 3, false, false},
                    CellCase{"shrinks_in_a_low_cell", 1200, 400, "应交税费－应交增值税－销项税额", true, 2, true, false},
                    CellCase{"one_line_shrinks_across", 1200, 400, "98,765,432,109.87", false, 1, true, false},
                    CellCase{"cut_at_the_smallest_size", 600, 200,
                             "应交税费－应交增值税－销项税额（适用百分之十三税率的货物销售）", true, 1, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qb::common
