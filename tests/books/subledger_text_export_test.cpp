// Text export of the detail ledger: every page with a heading block before
// each account, the page on screen through the grid writer, the default name
// and a file that cannot be written.
#include "tests/books/ledger_fixture.h"

#include "books/subledger/subledger_print.h"
#include "books/subledger/subledger_text_export.h"
#include "common/export/grid_text_export.h"
#include "common/file_dialogs.h"
#include "common/number_helpers.h"
#include "common/ui_service.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/text/gbk_text.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qb::books {
namespace {

using test::u;

struct OneSave : common::FileDialogService {
    QString path;
    common::FileDialogRequest asked;
    common::FileDialogAnswer ask(const common::FileDialogRequest& r) override {
        asked = r;
        return {common::FileDialogAnswer::Status::Chosen, path, 0, {}};
    }
};

class SubLedgerText : public test::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        previous = common::InstallFileDialogService(&save);
        voucher(1, 1, {{"1001", 100, 0, u("收款")}, {"6001", 0, 100, u("收款")}});
        voucher(1, 2, {{"6602", 30, 0, u("付费")}, {"1001", 0, 30, u("付费")}});
        run = filter("1001", "6602", 1, 1);
        run.includeUnposted = true;
        ASSERT_TRUE(build(run).ok());
        rows = lines();
        ASSERT_FALSE(rows.empty());
        // The print grid as the window lays it: two heading rows, then one
        // row per scratch row; column 2 hidden with a width, column 4 of
        // width 0.
        grid.setCols(4);
        for (int c = 1; c <= 4; ++c)
            grid.setColWidth(c, 900);
        grid.setColHidden(2, true);
        grid.setColWidth(4, 0);
        grid.setRows(2 + int(rows.size()));
        grid.setFixedRows(2);
        grid.setRowRequest([this](int row, QString& text, QColor&) {
            if (row <= 2) {
                text = row == 1 ? u("摘要$|隐藏$|科目$|零宽$|") : u("||||");
                return;
            }
            const test::LedgerLine& l = rows[std::size_t(row - 3)];
            text = l.exp.trimmed() + QStringLiteral("|h|") + l.acct + QStringLiteral("|z|");
        });
        source.set = db;
        source.scratch = scratch.get();
        source.key = 7;
        source.filter = &run;
        source.screenGrid = &grid;
        source.printGrid = &grid;
        source.currencyLabel = u("币别：人民币");
        source.year = 2003;
        source.endPeriod = 5;
    }
    void TearDown() override {
        common::InstallFileDialogService(previous);
        LedgerFixture::TearDown();
    }
    static QStringList linesOf(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList out = FromGbk(f.readAll()).split(QStringLiteral("\r\n"));
        if (!out.isEmpty() && out.back().isEmpty())
            out.removeLast();
        return out;
    }

    OneSave save;
    common::FileDialogService* previous = nullptr;
    SubLedgerFilter run;
    std::vector<test::LedgerLine> rows;
    LedgerGrid grid;
    SubLedgerTextSource source;
};

TEST_F(SubLedgerText, EveryPageStartsWithTheHeadingsThenABlockBeforeEachAccount) {
    save.path = path("all.TXT");
    ASSERT_TRUE(ExportSubLedgerText(source, common::kGridExportTab, true));
    EXPECT_EQ(save.asked.fileName, QStringLiteral("MX200305.TXT"));
    const QStringList out = linesOf(save.path);

    // The grid's heading rows first (hidden column out, zero-width column in).
    ASSERT_GE(out.size(), 2);
    EXPECT_EQ(out[0], u("摘要\t科目\t零宽\t"));
    EXPECT_EQ(out[1], QStringLiteral("\t\t\t"));
    // Then, per account, two empty lines, the book, the account, one empty
    // line, and its rows.
    QStringList expected = {out[0], out[1]};
    QString last;
    for (const test::LedgerLine& l : rows) {
        if (l.acct != last) {
            last = l.acct;
            expected << QString() << QString() << SubLedgerBookText(*db, l.acct)
                     << u("明细科目：") + SubLedgerAccountText(*db, l.acct, 0, QStringLiteral("*"), false, false) +
                            u("|币别：人民币")
                     << QString();
        }
        expected << l.exp.trimmed() + QLatin1Char('\t') + l.acct + QStringLiteral("\tz\t");
    }
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(out[5].startsWith(u("明细科目：(1001)"))) << out[5].toStdString();
    EXPECT_EQ(ui.lastBox().prompt, u("引出明细账成功。"));
    EXPECT_FALSE(ui.waitCursor());
}

TEST_F(SubLedgerText, ThePageOnScreenGoesThroughTheGridWriter) {
    save.path = path("cur.CVS");
    ASSERT_TRUE(ExportSubLedgerText(source, common::kGridExportComma, false));
    EXPECT_EQ(save.asked.fileName, QStringLiteral("MX200305.CVS"));
    const QStringList out = linesOf(save.path);
    // Five title lines, the heading rows, then the rows with the hidden
    // column and without the zero-width one; no account blocks.
    ASSERT_EQ(out.size(), 5 + 2 + int(rows.size()) + 3);
    EXPECT_EQ(out[5], u("摘要,隐藏,科目,"));
    EXPECT_EQ(out[7], rows[0].exp.trimmed() + QStringLiteral(",h,") + rows[0].acct + QLatin1Char(','));
    EXPECT_EQ(ui.lastBox().prompt, u("引出明细账成功。"));
    EXPECT_FALSE(ui.waitCursor());
}

// A comma file keeps a formatted amount of 1,000 or more and a summary with
// a comma or a quote in one field each, on screen and over every page.
TEST_F(SubLedgerText, CommaFilesQuoteCellsHoldingCommasAndQuotes) {
    grid.setColFormat(3, QString::fromLatin1(common::kAmountFormat));
    grid.setRowRequest([this](int row, QString& text, QColor&) {
        if (row <= 2) {
            text = row == 1 ? u("摘要$|隐藏$|金额$|零宽$|") : u("||||");
            return;
        }
        text = row == 3 ? u("收款,现金 \"甲\"|h|1234.56|z|") : rows[std::size_t(row - 3)].exp.trimmed() + u("|h|5|z|");
    });
    // The page on screen goes with the hidden column and without the
    // zero-width one, every page the other way round.
    const QString quoted = u("\"收款,现金 \"\"甲\"\"\",");
    const QString amount = QStringLiteral("\"1,234.56\",");
    for (bool allPages : {false, true}) {
        SCOPED_TRACE(allPages ? "every page" : "the page on screen");
        save.path = path(allPages ? "all.CVS" : "cur.CVS");
        ASSERT_TRUE(ExportSubLedgerText(source, common::kGridExportComma, allPages));
        const QStringList out = linesOf(save.path);
        const QStringList receipt = out.filter(u("收款,现金"));
        ASSERT_EQ(receipt.size(), 1);
        EXPECT_EQ(receipt[0], allPages ? quoted + amount + QStringLiteral("z,") : quoted + QStringLiteral("h,") + amount);
        const QStringList payment = out.filter(u("付费,"));
        ASSERT_FALSE(payment.isEmpty());
        EXPECT_EQ(payment[0], allPages ? u("付费,5.00,z,") : u("付费,h,5.00,"));
    }
}

TEST_F(SubLedgerText, AFileThatCannotBeWrittenShowsTheErrorAndNoSuccess) {
    save.path = path("no/such/folder/MX200305.TXT");
    for (bool all : {true, false}) {
        ui.clearRecords();
        EXPECT_FALSE(ExportSubLedgerText(source, common::kGridExportTab, all));
        ASSERT_EQ(ui.boxes().size(), 1u) << all;
        EXPECT_TRUE(ui.boxes()[0].prompt.contains(save.path)) << ui.boxes()[0].prompt.toStdString();
        EXPECT_FALSE(ui.prompts().join(QLatin1Char('|')).contains(u("引出明细账成功。")));
        EXPECT_FALSE(ui.waitCursor());
    }
}

}  // namespace
}  // namespace qb::books
