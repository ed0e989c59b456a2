// Print settings per window in PrnCnfg.prn (GLPrnFmt), the set-up dialog's
// accept and cancel, failures of the settings file, and the twips drawing
// helpers.
#include "common/print_settings.h"
#include "platform/ledger_grid/print_engine.h"
#include "platform/sql/db.h"
#include "tests/support/scripted_ui.h"

#include <QFile>
#include <QFont>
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

TEST_F(PrintSettingsTest, TwipsBecomeTenthsOfAMillimetre) {
    QImage image(2000, 2000, QImage::Format_ARGB32);
    QPainter painter(&image);
    QFont font("宋体");
    font.setPixelSize(40);
    painter.setFont(font);
    PageDc dc{&painter};
    MoveToTwips(dc, 1000, 2000);
    EXPECT_EQ(dc.x, 176);  // 176.4
    EXPECT_EQ(dc.y, 353);  // 352.8
    DrawLineToTwips(dc, 0, 0);
    EXPECT_EQ(dc.x, 0);

    const std::int32_t empty = MeasureTextTwips(dc, "", -1);
    EXPECT_EQ(empty & 0xFFFF, 0);
    EXPECT_GT(empty >> 16, 0);  // the font's height
    const int whole = MeasureTextTwips(dc, "中文", -1) & 0xFFFF;
    const int first = MeasureTextTwips(dc, "中文", 2) & 0xFFFF;  // one character, two bytes
    EXPECT_EQ(first, MeasureTextTwips(dc, "中", -1) & 0xFFFF);
    EXPECT_GT(whole, first);
    painter.end();
    EXPECT_EQ(MeasureTextTwips(dc, "中", -1), 0);  // no active page
}

}  // namespace
}  // namespace qb::common
