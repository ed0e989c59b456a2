// Voucher printing: formats and fonts, the standard page laid out by the
// print engine, summing to the print level, the cash entry, and the batch
// print of what the journal lists.
#include "tests/voucher/store_fixture.h"

#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "common/app_session.h"
#include "common/ledger_layouts.h"
#include "common/product.h"
#include "common/print_settings.h"
#include "db/gloptions.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_page_source.h"
#include "platform/ledger_grid/voucher_print_job.h"
#include "platform/note_print/note_print_host.h"
#include "common/note_print_setup.h"
#include "voucher/print/note_setup.h"
#include "voucher/print/batch_print.h"
#include "voucher/print/dlgPrintFormat.h"
#include "voucher/print/page_common.h"
#include "voucher/print/print_entries.h"
#include "voucher/print/receipt_print.h"
#include "voucher/print/voucher_page.h"
#include "voucher/print/voucher_print_format.h"
#include "voucher/store/voucher_store.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

Money Yuan(std::int64_t y) { return Money::units(y); }

// The voucher format the editor creates first (twips), as the default of
// the voucher kind, in place of the one the set was made with.
void InsertDefaultFormat(Db& db, int linesPerNote = 5, int level = -1, bool includeObj = true) {
    auto r = db.exec(
        "INSERT OR REPLACE INTO GLPrnFormat (FNote, fType, FID, FName, FDefaultID, FUnit, FW1, FW2, FW3, FW4, FW5, FW6, FW7, "
        "FLeftMargin, FRightMargin, FTopMargin, FBottomMargin, FHLine, FLinesPerNote, FH0, FH1, FH2, FH3, "
        "FH4, FH5, FH6, FH7, FH8, FEntryBorder, FFrameBorder, FPrintQty, FPrintFcy, FPrnAcctLevel, FIncludeObj, "
        "FPutDCEntryOnHead, FPrintCata, FCataID) VALUES (0, -1, 1, ?, 1, 0, 1400, 2400, 800, 1400, 1200, 1400, 1400, "
        "1440, 720, 720, 720, 450, ?, 360, 360, 720, 360, 0, 0, 0, 0, 0, 50, 30, 0, 0, ?, ?, 0, 0, -1)",
        {QString::fromUtf8("新增格式"), linesPerNote, level, includeObj});
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

class VoucherPrint : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        if (HasFatalFailure()) return;
        setPref("fModifyVchNum", true);  // vouchers keep the numbers given
        ReceiptPrintMode = false;
        ReceiptTickCount = 0;
        PrintAsReceipt = false;
        admin::RegionalVoucherPrint = 0;
    }
    void TearDown() override {
        admin::RegionalVoucherPrint = 0;
        VoucherStoreFixture::TearDown();
    }

    // A stored voucher of `n` entries (n >= 2): debits of 10, 20, … on 1001
    // and the balancing credit on 1002.
    void storeVoucher(const QString& group, int number, int n) {
        VoucherHeader h = header(group, number);
        std::vector<VoucherEntry> e;
        Money total;
        for (int k = 0; k + 1 < n; ++k) {
            e.push_back(entry("1001", Yuan(10 * (k + 1)), Money()));
            total += Yuan(10 * (k + 1));
        }
        e.push_back(entry("1002", Money(), total));
        ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    }

    void listInJournal(std::int32_t key, const QString& group, int number) {
        ASSERT_TRUE(db->exec("INSERT INTO GLVchFilter (FUID, FPeriod, FGroup, FNum) VALUES (?, 1, ?, ?)",
                             {key, group, number})
                        .ok());
    }

    // Lays out page `page` of a one-voucher job over the stored voucher.
    LedgerPage standardPage(const QString& group, int number, int page) {
        const auto format = LoadDefaultVoucherFormat(*db);
        EXPECT_TRUE(format);
        VoucherHeader h = header(group, number);
        std::vector<VoucherEntry> entries;
        EXPECT_TRUE(LoadVoucher(*db, h, entries));
        VoucherPrintJob job;
        job.setVoucherCount(1);
        auto& v = job.voucher(0);
        v.period = 1;
        v.group = group;
        v.number = number;
        v.entryCount = int(entries.size());
        ApplyPrintColumnLayout(job, *format, 0);
        job.setPageEvent([&](PageDc& dc, int i, int, int p, int pages, int top) {
            PrintVoucherPage(VoucherPageCall{*db, job, dc, i, p, pages, top, *format}, h, entries);
        });
        EXPECT_EQ(job.pageCount(), job.pagesOfVoucher(0));
        return job.page(page);
    }
};

TEST_F(VoucherPrint, FormatHeightWidthsAndMarginsGoToTheJob) {
    InsertDefaultFormat(*db);
    auto format = LoadDefaultVoucherFormat(*db);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->voucherHeight(), 4950);  // 360 + 7 × 450 + 360 + 720 + 360

    VoucherPrintJob job;
    job.setVoucherCount(2);
    ApplyPrintColumnLayout(job, *format, 1);
    EXPECT_EQ(job.voucher(1).width, 10000);
    EXPECT_EQ(job.voucher(1).height, 4950);
    EXPECT_EQ(job.voucher(1).leftMargin, 1440);
    EXPECT_EQ(job.voucher(1).linesPerPage, 5);
    EXPECT_EQ(job.voucher(0).width, 0);  // other vouchers untouched

    // An empty column counts 0; the receipt widths rule while receipts print,
    // and empty receipt widths give a width of 0.
    ASSERT_TRUE(db->exec("UPDATE GLPrnFormat SET FW3 = NULL").ok());
    format = LoadDefaultVoucherFormat(*db);
    ApplyPrintColumnLayout(job, *format, 0);
    EXPECT_EQ(job.voucher(0).width, 9200);
    ReceiptPrintMode = true;
    ApplyPrintColumnLayout(job, *format, 0);
    EXPECT_EQ(job.voucher(0).width, 0);

    // Receipt widths filled from the standard ones: (2400 + 800 + 1400 + 1200
    // + 1400) / 2 in the middle.
    ASSERT_TRUE(db->exec("UPDATE GLPrnFormat SET FW3 = 800").ok());
    ASSERT_TRUE(FillMissingReceiptWidths(*db).ok());
    format = LoadDefaultVoucherFormat(*db);
    EXPECT_EQ(format->fww, (std::array<int, 4>{1400, 3600, 3600, 1400}));
    ASSERT_TRUE(db->exec("UPDATE GLPrnFormat SET fww2 = 100").ok());
    ASSERT_TRUE(FillMissingReceiptWidths(*db).ok());  // all set: left alone
    EXPECT_EQ(LoadDefaultVoucherFormat(*db)->fww[1], 100);
}

// The receipt widths are filled on the format that prints: with the set's
// first format no longer the default (a set of an older release, whose
// formats all came without receipt widths), the default's widths are
// filled from its own standard widths and the first row is left alone.
TEST_F(VoucherPrint, ReceiptWidthsAreFilledOnTheDefaultFormatNotTheFirstRow) {
    ASSERT_TRUE(db->exec("INSERT INTO GLPrnFormat (FNote, fType, FID, FName, FDefaultID, FUnit, FW1, FW2, FW3, FW4, "
                         "FW5, FW6, FW7, FLeftMargin, FRightMargin, FTopMargin, FBottomMargin, FHLine, FLinesPerNote, "
                         "FH0, FH1, FH2, FH3, FEntryBorder, FFrameBorder, FPrintQty, FPrintFcy) "
                         "SELECT FNote, fType, 2, ?, 2, FUnit, 1000, 2000, 1000, 1000, 1000, 2000, 1500, FLeftMargin, "
                         "FRightMargin, FTopMargin, FBottomMargin, FHLine, FLinesPerNote, FH0, FH1, FH2, FH3, "
                         "FEntryBorder, FFrameBorder, FPrintQty, FPrintFcy FROM GLPrnFormat WHERE FID = 1",
                         {QString::fromUtf8("宽格式")})
                    .ok());
    // Every row of the kind carries the kind's default.
    ASSERT_TRUE(db->exec("UPDATE GLPrnFormat SET FDefaultID = 2, fww1 = NULL, fww2 = NULL, fww3 = NULL, fww4 = NULL")
                    .ok());
    ReceiptPrintMode = true;
    ReceiptTickCount = 1;
    PrintAsReceipt = true;
    VoucherHeader h = header("记", 1);
    const std::vector<VoucherEntry> entries{entry("1001", Yuan(5), Money()), entry("1002", Money(), Yuan(5))};
    ReceiptVoucherPrint print(*db, h, entries, {true, false});
    ASSERT_TRUE(print.prepare());
    // fww1 = FW1, fww2 = fww3 = (FW2 + ... + FW6) / 2, fww4 = FW7.
    EXPECT_EQ(print.job().voucher(0).width, 1000 + 3500 + 3500 + 1500);
    const auto format = LoadDefaultVoucherFormat(*db);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->FID, 2);
    EXPECT_EQ(format->fww, (std::array<int, 4>{1000, 3500, 3500, 1500}));
    EXPECT_EQ(count("SELECT count(*) FROM GLPrnFormat WHERE FID = 1 AND fww1 IS NULL AND fww4 IS NULL"), 1);
    ReceiptPrintMode = false;
    ReceiptTickCount = 0;
    PrintAsReceipt = false;
}

TEST_F(VoucherPrint, NoDefaultFormatBeforeOneExistsOrWhenTheDefaultRowIsGone) {
    ASSERT_TRUE(db->exec("DELETE FROM GLPrnFormat").ok());  // a set of an older release
    EXPECT_FALSE(LoadDefaultVoucherFormat(*db));
    InsertDefaultFormat(*db);
    ASSERT_TRUE(db->exec("UPDATE GLPrnFormat SET FDefaultID = 7").ok());
    EXPECT_FALSE(LoadDefaultVoucherFormat(*db));
}

// A set made by the program prints vouchers at once: it comes with the
// format the editor would offer, stored as the editor stores it.
TEST_F(VoucherPrint, ANewSetComesWithTheEditorsDefaultFormatAndPrintsAtOnce) {
    const auto format = LoadDefaultVoucherFormat(*db);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->FName, QString::fromUtf8("新增格式"));
    EXPECT_EQ(format->FUnit, 0);
    // Shown in inches with three decimals, times 1440: 0.556 -> 801, 0.313 -> 451.
    EXPECT_EQ(format->FW, (std::array<int, 7>{1400, 2400, 801, 1400, 1200, 1400, 1400}));
    EXPECT_EQ(format->FLeftMargin, 1440);
    EXPECT_EQ(format->FRightMargin, 720);
    EXPECT_EQ(format->FTopMargin, 720);
    EXPECT_EQ(format->FBottomMargin, 720);
    EXPECT_EQ(format->FHLine, 451);
    EXPECT_EQ(format->FLinesPerNote, 5);
    EXPECT_EQ(format->FPrintQty, 2);
    EXPECT_EQ(format->FPrintFcy, 2);
    EXPECT_FALSE(format->FPrnAcctLevel.has_value() && *format->FPrnAcctLevel >= 0);  // no summing

    storeVoucher("记", 1, 2);
    listInJournal(9, "记", 1);
    BatchVoucherPrint batch(*db);
    ASSERT_TRUE(batch.prepare(9)) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
}

// The printed voucher on paper: the locale's A4 (turned, since the default
// format is wider than A4 upright), and no text over a rule of the table in
// the rendered page, whatever the entry holds.
struct PaperCase {
    const char* name;
    const char* account;
    const char* explanation;
    const char* currency;  // "" for the base currency
    double foreign, rate, quantity, price, amount;
};

class VoucherOnPaper : public VoucherPrint, public testing::WithParamInterface<PaperCase> {};

// Ink (dark pixels) along a rule of the laid-out page, a few pixels off it
// on either side, away from the rules crossing it: a text drawn over the
// rule.  `dpi` of the rendered image.  Without `dotted` the dotted rules
// are only crossings, not looked along.
QStringList InkOverRules(const QImage& image, const LedgerPage& page, double dpi, bool dotted = true) {
    const double px = dpi / 1440.0;
    std::vector<QLineF> rules(page.lines.begin(), page.lines.end());
    if (dotted)
        rules.insert(rules.end(), page.dottedLines.begin(), page.dottedLines.end());
    for (const LedgerPageBox& b : page.boxes) {
        rules.emplace_back(b.rect.topLeft(), b.rect.topRight());
        rules.emplace_back(b.rect.bottomLeft(), b.rect.bottomRight());
        rules.emplace_back(b.rect.topLeft(), b.rect.bottomLeft());
        rules.emplace_back(b.rect.topRight(), b.rect.bottomRight());
    }
    std::vector<QLineF> crossings = rules;
    if (!dotted)
        crossings.insert(crossings.end(), page.dottedLines.begin(), page.dottedLines.end());
    auto dark = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 128;
    };
    const int off = 3, keep = 5;  // pixels off the rule; distance kept from crossing rules
    QStringList found;
    for (const QLineF& rule : rules) {
        const bool flat = std::abs(rule.dy()) < 1;
        if (!flat && std::abs(rule.dx()) >= 1)
            continue;
        const double from = flat ? std::min(rule.x1(), rule.x2()) : std::min(rule.y1(), rule.y2());
        const double to = flat ? std::max(rule.x1(), rule.x2()) : std::max(rule.y1(), rule.y2());
        const int at = int(std::lround((flat ? rule.y1() : rule.x1()) * px));
        for (int p = int(from * px) + keep; p <= int(to * px) - keep; ++p) {
            bool nearCrossing = false;
            for (const QLineF& other : crossings) {
                const bool otherFlat = std::abs(other.dy()) < 1;
                if (otherFlat == flat)
                    continue;
                const double c = (otherFlat ? other.y1() : other.x1()) * px;
                nearCrossing = nearCrossing || std::abs(c - p) <= keep;
            }
            if (nearCrossing)
                continue;
            for (const int side : {-off, off}) {
                const int x = flat ? p : at + side, y = flat ? at + side : p;
                if (dark(x, y))
                    found << QStringLiteral("%1 rule at %2: ink at (%3, %4)")
                                 .arg(flat ? "flat" : "upright").arg(at).arg(x).arg(y);
            }
        }
    }
    return found;
}

TEST_P(VoucherOnPaper, PrintsOnTheLocalesPaperWithNoTextOverARule) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdfinfo and pdftoppm (poppler-utils) are not installed";
    const PaperCase& c = GetParam();
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC) VALUES "
                         "('2221', '应交税费', 1, 0, 'C'), ('222101', '应交增值税（一般纳税人）', 2, 0, 'C'), "
                         "('22210101', '销项税额（适用百分之十三税率的货物销售及加工修理修配劳务）', 3, 1, 'C')")
                    .ok());
    addAccount("1403", QStringLiteral("原材料"));
    const QString unitColumn = db->columnExists("GLAcct", "FUnit") ? QStringLiteral("FUnit") : QStringLiteral("FQtyUnit");
    ASSERT_TRUE(db->exec(QStringLiteral("UPDATE GLAcct SET FQtyAux = 1, %1 = ? WHERE FAcctID = '1403'").arg(unitColumn),
                         {QString::fromUtf8("千克")})
                    .ok());
    const auto format = LoadDefaultVoucherFormat(*db);
    ASSERT_TRUE(format);

    VoucherHeader h = header("记", 5);
    VoucherEntry e = entry(QString::fromLatin1(c.account), *Money::fromDouble(c.amount), Money());
    e.FExp = QString::fromUtf8(c.explanation);
    if (*c.currency) {
        e.FCyID = QString::fromLatin1(c.currency);
        e.FExchRate = c.rate;
        e.FFcyAmt = *Money::fromDouble(c.foreign);
    }
    if (c.quantity != 0) {
        e.FQty = c.quantity;
        e.FPrice = c.price;
    }
    VoucherEntry other = entry("1002", Money(), *Money::fromDouble(c.amount));
    other.FExp = QString::fromUtf8("对方");
    std::vector<VoucherEntry> entries{e, other};
    h.debitTotal = e.FDebit;
    h.creditTotal = other.FCredit;

    VoucherPrintJob job;
    job.setVoucherCount(1);
    auto& v = job.voucher(0);
    v.period = 1;
    v.group = "记";
    v.number = 5;
    v.entryCount = 2;
    ApplyPrintColumnLayout(job, *format, 0);
    job.setPageEvent([&](PageDc& dc, int i, int, int p, int pages, int top) {
        PrintVoucherPage(VoucherPageCall{*db, job, dc, i, p, pages, top, *format}, h, entries);
    });

    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("QB_KEEP_PDF"));
    const QString pdf = dir.filePath("voucher.pdf");
    int pages = 0;
    ASSERT_TRUE(PrintPagesToPdf(job, pdf, &pages));
    ASSERT_EQ(pages, 1);

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(infoText);
    ASSERT_TRUE(size.hasMatch()) << infoText.toStdString();
    EXPECT_NEAR(size.captured(1).toDouble(), 841.89, 1.0) << infoText.toStdString();  // A4 across
    EXPECT_NEAR(size.captured(2).toDouble(), 595.28, 1.0) << infoText.toStdString();

    const double dpi = 300;
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                              QStringLiteral("1"), QStringLiteral("-singlefile"),
                                              QStringLiteral("-png"), pdf, dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QImage image(dir.filePath("page.png"));
    ASSERT_FALSE(image.isNull()) << QString::fromUtf8(render.readAllStandardError()).toStdString();
    const LedgerPage page = job.page(0);
    const QStringList over = InkOverRules(image, page, dpi);
    EXPECT_TRUE(over.isEmpty()) << over.mid(0, 12).join("\n").toStdString();

    // And on the laid-out page: every text of the table fits its own
    // rectangle in the font it prints with.
    for (const LedgerPageText& t : page.texts) {
        const double width = QFontMetricsF(TwipFont(t.font)).horizontalAdvance(t.text);
        EXPECT_LE(width, t.rect.width() + 1) << t.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VoucherOnPaper,
    testing::Values(PaperCase{"long_name", "22210101",
                              "销售商品一批，开具增值税专用发票，按适用税率计算的销项税额，次月申报缴纳", "", 0, 0, 0,
                              0, 12345.67},
                    PaperCase{"foreign_currency", "1002", "收到外币货款", "USD", 12345.67, 7.1234, 0, 0, 87943.35},
                    PaperCase{"quantity", "1403", "购入原材料", "", 0, 0, 1234.5678, 12.34, 15234.35},
                    PaperCase{"big_amount", "1002", "收回投资", "", 0, 0, 0, 0, 98765432109.87}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoucherPrint, FallbackFontNamesOnlyForNamelessFonts) {
    VoucherPrintJob job;
    job.TitleFont.name = QStringLiteral("楷体");
    job.BodyFont.name = QString();
    ASSERT_TRUE(db->exec("DELETE FROM GLFont").ok());
    ASSERT_TRUE(db->exec("INSERT INTO GLFont (FKey, FFontName) VALUES ('Journal', '仿宋'), ('[Header]', '黑体')").ok());
    ApplyDefaultPrintFonts(*db, job, QStringLiteral("Journal"));
    EXPECT_EQ(job.TitleFont.name, "楷体");
    EXPECT_EQ(job.BodyFont.name, "仿宋");

    ASSERT_TRUE(db->exec("DELETE FROM GLFont").ok());
    job.TitleFont.name.clear();
    job.BodyFont.name = QStringLiteral(" ");
    ApplyDefaultPrintFonts(*db, job, QStringLiteral("Journal"));
    EXPECT_EQ(job.TitleFont.name, "");
    EXPECT_EQ(job.BodyFont.name, "");
}

TEST_F(VoucherPrint, StandardPageTotalsOnlyOnTheLastPage) {
    InsertDefaultFormat(*db);
    storeVoucher("记", 12, 7);
    const LedgerPage first = standardPage("记", 12, 0);
    const LedgerPage second = standardPage("记", 12, 1);
    EXPECT_TRUE(first.findText(QString::fromUtf8("记字第12号（1/2）")));
    EXPECT_TRUE(second.findText(QString::fromUtf8("记字第12号（2/2）")));
    EXPECT_TRUE(first.findText(QString::fromUtf8("记  账  凭  证")));
    EXPECT_TRUE(first.findText(QString::fromUtf8("测试公司")));
    // Totals of 210 on both sides only on page 2 (beside the credit entry
    // of 210); the captions of the totals row on both.
    EXPECT_EQ(first.allTexts().count(QStringLiteral("210.00")), 0);
    EXPECT_EQ(second.allTexts().count(QStringLiteral("210.00")), 3);
    for (const LedgerPage* p : {&first, &second})
        EXPECT_TRUE(p->findText(QString::fromUtf8("合计  ")));
    // Page 1 holds entries 1 to 5 (debits 10 to 50), page 2 entries 6 and
    // 7; the table keeps its 5 entry rows: 8 horizontal rules.
    EXPECT_TRUE(first.findText(QStringLiteral("50.00")));
    EXPECT_FALSE(second.findText(QStringLiteral("50.00")));
    int horizontal = 0;
    for (const QLineF& l : second.lines)
        horizontal += l.dy() == 0 && l.length() == 10000;
    EXPECT_EQ(horizontal, 8);
    EXPECT_EQ(second.boxes.size(), 1u);  // the frame
    EXPECT_FALSE(first.findText(QString::fromUtf8("作废")));
}

TEST_F(VoucherPrint, StandardPageNumberTextVoidMarksAndSignatures) {
    InsertDefaultFormat(*db);
    setPref("FGroupVch", false);  // no voucher groups: the group is four blanks
    storeVoucher(QStringLiteral("    "), 12, 2);
    LedgerPage page = standardPage(QStringLiteral("    "), 12, 0);
    EXPECT_TRUE(page.findText(QString::fromUtf8("    第12号（1/1）")));
    EXPECT_TRUE(page.findText(QString::fromUtf8("会计主管：")));

    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = 1 WHERE FNum = 12").ok());
    ASSERT_TRUE(db::SetOption("GL_ShowVchBottom", Value(false)));
    page = standardPage(QStringLiteral("    "), 12, 0);
    EXPECT_EQ(page.allTexts().count(QString::fromUtf8("作废")), 2);
    EXPECT_FALSE(page.findText(QString::fromUtf8("会计主管：")));
}

TEST_F(VoucherPrint, PagesOfAVoucherFollowItsEntryCount) {
    struct Case {
        int entries, lines, pages;
    } cases[] = {{0, 5, 1}, {1, 5, 1}, {5, 5, 1}, {6, 5, 2}, {15, 5, 3}, {3, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(VoucherPrintJob::PagesOf(c.entries, c.lines), c.pages) << c.entries << "/" << c.lines;
}

TEST_F(VoucherPrint, PageEventsRunOncePerPageInsideRunAction) {
    VoucherPrintJob job;
    job.setVoucherCount(3);
    const int counts[] = {7, 0, 11};
    for (int i = 0; i < 3; ++i) {
        job.voucher(i).entryCount = counts[i];
        job.voucher(i).linesPerPage = 5;
        job.voucher(i).width = 10000;
        job.voucher(i).height = 4950;
    }
    std::vector<std::pair<int, int>> seen;
    job.setPageEvent([&](PageDc& dc, int i, int, int page, int pages, int) {
        seen.emplace_back(i, page);
        EXPECT_EQ(pages, VoucherPrintJob::PagesOf(counts[i], 5));
        common::DrawTextTwips(dc, 0, 0, QString::number(i), -1);
    });
    QTemporaryDir dir;
    int printed = 0;
    ASSERT_TRUE(PrintPagesToPdf(job, dir.filePath("job.pdf"), &printed));
    EXPECT_EQ(printed, 6);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}));
}

// --- Summing and the cash entry ------------------------------------------

TEST_F(VoucherPrint, SummingToLevelOneFoldsSubAccountsAndNetsSides) {
    common::CurrentSession.codeLevels = 2;
    common::CurrentSession.codeLengths = {4, 6, 0, 0, 0, 0};
    PrintFormat format;
    format.FPrnAcctLevel = 1;
    format.FIncludeObj = true;
    VoucherHeader h = header("记", 1);
    std::vector<VoucherEntry> e{entry("100101", Yuan(100), Money()), entry("100102", Yuan(50), Money()),
                                entry("2001", Money(), Yuan(150))};
    EXPECT_EQ(CountEntriesFoldedAtLevel(e, 4, true), 1);
    EXPECT_EQ(MergeEntriesByPrintLevel(h, e, format), 1);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].FAcctID, "1001");
    EXPECT_EQ(e[0].FDebit, Yuan(150));
    EXPECT_EQ(e[1].FAcctID, "2001");
    EXPECT_EQ(h.debitTotal, Yuan(150));
    EXPECT_EQ(h.creditTotal, Yuan(150));

    // One account debited 100 and credited 30 nets to a debit of 70; 50 and
    // 50 stay on both sides.
    std::vector<VoucherEntry> n{entry("100101", Yuan(100), Money()), entry("100102", Money(), Yuan(30)),
                                entry("550101", Yuan(50), Money()), entry("550102", Money(), Yuan(50)),
                                entry("2001", Money(), Yuan(70))};
    MergeEntriesByPrintLevel(h, n, format);
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0].FDebit, Yuan(70));
    EXPECT_TRUE(n[0].FCredit.isZero());
    EXPECT_EQ(n[1].FDebit, Yuan(50));
    EXPECT_EQ(n[1].FCredit, Yuan(50));

    // Entries that all share the prefix stay as entered.
    std::vector<VoucherEntry> same{entry("100101", Yuan(10), Money()), entry("100102", Money(), Yuan(10))};
    EXPECT_EQ(MergeEntriesByPrintLevel(h, same, format), 0);
    EXPECT_EQ(same[0].FAcctID, "100101");

    // Blank or -1 level: nothing.
    format.FPrnAcctLevel.reset();
    std::vector<VoucherEntry> kept = e;
    EXPECT_EQ(MergeEntriesByPrintLevel(h, kept, format), 0);
}

TEST_F(VoucherPrint, SummingByItemKeepsDifferentItemsApart) {
    common::CurrentSession.codeLevels = 2;
    common::CurrentSession.codeLengths = {4, 6, 0, 0, 0, 0};
    PrintFormat format;
    format.FPrnAcctLevel = 1;
    auto withItem = [](VoucherEntry e, const char* customer) {
        e.FClsID = Value(1);
        e.FObjID = QString::fromLatin1(customer);
        e.FCustID = e.FObjID;
        return e;
    };
    VoucherHeader h = header("记", 1);
    const std::vector<VoucherEntry> entries{withItem(entry("112201", Yuan(10), Money()), "C01"),
                                            withItem(entry("112202", Yuan(20), Money()), "C02"),
                                            entry("2001", Money(), Yuan(30))};
    format.FIncludeObj = false;
    std::vector<VoucherEntry> byItem = entries;
    EXPECT_EQ(MergeEntriesByPrintLevel(h, byItem, format), 0);
    ASSERT_EQ(byItem.size(), 3u);
    EXPECT_EQ(byItem[0].FAcctID, "1122");
    EXPECT_EQ(byItem[0].FObjID, "C01");
    format.FIncludeObj = true;
    std::vector<VoucherEntry> across = entries;
    EXPECT_EQ(MergeEntriesByPrintLevel(h, across, format), 1);
    EXPECT_EQ(across[0].FDebit, Yuan(30));
    EXPECT_TRUE(across[0].FObjID.isEmpty());
    EXPECT_TRUE(across[0].FCustID.isEmpty());
}

// Foreign amounts and quantities are kept without sign, their side given by
// the amounts: a summed line nets them across its sides as it nets its
// amounts, so that what it prints agrees with its amount.
TEST_F(VoucherPrint, SummedLinesNetForeignAmountsAndQuantitiesAcrossSides) {
    common::CurrentSession.codeLevels = 2;
    common::CurrentSession.codeLengths = {4, 6, 0, 0, 0, 0};
    PrintFormat format;
    format.FPrnAcctLevel = 1;
    format.FIncludeObj = true;
    // One side of a summed line: its amount, foreign amount and quantity.
    struct Side {
        bool debit;
        int amount, foreign;
        double qty;
    };
    struct Case {
        const char* name;
        Side a, b;
        int debit, credit, foreign;
        double qty;
    } cases[] = {
        {"debit_larger", {true, 700, 100, 10}, {false, 350, 50, 4}, 350, 0, 50, 6},
        {"credit_larger", {true, 350, 50, 4}, {false, 700, 100, 10}, 0, 350, 50, 6},
        {"both_debits", {true, 700, 100, 10}, {true, 350, 50, 4}, 1050, 0, 150, 14},
        {"both_credits", {false, 700, 100, 10}, {false, 350, 50, 4}, 0, 1050, 150, 14},
        {"even", {true, 350, 50, 4}, {false, 350, 50, 4}, 350, 350, 0, 0},
    };
    for (const Case& c : cases) {
        const auto side = [](const char* account, const Side& s) {
            VoucherEntry e = entry(QString::fromLatin1(account), s.debit ? Yuan(s.amount) : Money(),
                                   s.debit ? Money() : Yuan(s.amount));
            e.FCyID = QStringLiteral("USD");
            e.FExchRate = 7;
            e.FFcyAmt = Yuan(s.foreign);
            e.FQty = s.qty;
            return e;
        };
        // A third entry on another account keeps the voucher from sharing
        // one prefix.
        std::vector<VoucherEntry> e{side("112201", c.a), side("112202", c.b), entry("1002", Yuan(1), Money())};
        VoucherHeader h = header("记", 1);
        ASSERT_EQ(MergeEntriesByPrintLevel(h, e, format), 1) << c.name;
        EXPECT_EQ(e[0].FDebit, Yuan(c.debit)) << c.name;
        EXPECT_EQ(e[0].FCredit, Yuan(c.credit)) << c.name;
        EXPECT_EQ(e[0].FFcyAmt, Yuan(c.foreign)) << c.name;
        EXPECT_DOUBLE_EQ(e[0].FQty.toDouble(), c.qty) << c.name;
        EXPECT_EQ(e[1].FFcyAmt, Money()) << c.name;  // the other line keeps its own
        EXPECT_TRUE(e[1].FQty.isNull()) << c.name;
    }
}

// A summed line prints its own unit price and rate: its amount over its
// quantity (the foreign amount in a foreign currency), and its base amount
// over its foreign amount (the other way round for a dividing currency);
// one price or rate shared by every entry stays as it is, and a line whose
// quantity or foreign amount nets to nothing has none.
TEST_F(VoucherPrint, ASummedLineHasItsOwnUnitPriceAndRate) {
    common::CurrentSession.codeLevels = 2;
    common::CurrentSession.codeLengths = {4, 6, 0, 0, 0, 0};
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) "
                         "VALUES ('USD', 'USD', '*', 7, 7), ('JPY', 'JPY', '/', 16, 16)")
                    .ok());
    PrintFormat format;
    format.FPrnAcctLevel = 1;
    format.FIncludeObj = true;
    struct Part {
        bool debit;
        const char* amount;
        const char* currency;  // nullptr: the base currency
        double rate;
        const char* foreign;
        double qty;  // 0: none
        double price;
    };
    struct Case {
        const char* name;
        Part a, b;
        double rate;   // the line's
        double price;  // 0: none
    } cases[] = {
        {"prices_differ", {true, "50", nullptr, 1, "50", 10, 5}, {true, "120", nullptr, 1, "120", 20, 6}, 1,
         170.0 / 30},
        {"one_price", {true, "50", nullptr, 1, "50", 10, 5}, {true, "25", nullptr, 1, "25", 5, 5}, 1, 5},
        {"rates_differ", {true, "700", "USD", 7, "100", 0, 0}, {true, "360", "USD", 7.2, "50", 0, 0}, 1060.0 / 150,
         0},
        {"one_rate", {true, "700", "USD", 7, "100", 0, 0}, {false, "350", "USD", 7, "50", 0, 0}, 7, 0},
        {"dividing_rates_differ", {true, "62.50", "JPY", 16, "1000", 0, 0}, {true, "100", "JPY", 20, "2000", 0, 0},
         3000 / 162.5, 0},
        {"foreign_prices_differ", {true, "700", "USD", 7, "100", 10, 10}, {true, "700", "USD", 7, "100", 20, 5}, 7,
         200.0 / 30},
        {"nets_to_nothing", {true, "700", "USD", 7, "100", 10, 10}, {false, "720", "USD", 7.2, "100", 10, 10}, 0, 0},
    };
    for (const Case& c : cases) {
        const auto part = [](const char* account, const Part& p) {
            const Money amount = *Money::parse(QString::fromLatin1(p.amount));
            VoucherEntry e = entry(QString::fromLatin1(account), p.debit ? amount : Money(), p.debit ? Money() : amount);
            if (p.currency) {
                e.FCyID = QString::fromLatin1(p.currency);
                e.FExchRate = p.rate;
            }
            e.FFcyAmt = *Money::parse(QString::fromLatin1(p.foreign));
            if (p.qty != 0) {
                e.FQty = p.qty;
                e.FPrice = p.price;
            }
            return e;
        };
        std::vector<VoucherEntry> e{part("140301", c.a), part("140302", c.b), entry("1002", Yuan(1), Money())};
        VoucherHeader h = header("记", 1);
        ASSERT_EQ(MergeEntriesByPrintLevel(h, e, format), 1) << c.name;
        EXPECT_NEAR(e[0].FExchRate, c.rate, 1e-9) << c.name;
        EXPECT_NEAR(NumberOf(e[0].FPrice), c.price, 1e-9) << c.name;
    }
}

// The same through the batch print of saved vouchers: the foreign-currency
// and quantity columns show the netted figures.
TEST_F(VoucherPrint, BatchPrintsTheNettedForeignAmountAndQuantityOfASummedLine) {
    InsertDefaultFormat(*db, 5, 1, true);
    ASSERT_TRUE(db->exec("UPDATE GLPrnFormat SET FPrintFcy = 2, FPrintQty = 2").ok());
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) "
                         "VALUES ('USD', 'USD', '*', 7, 7)")
                    .ok());
    addAccount("112301", QString::fromUtf8("预付甲"));
    addAccount("112302", QString::fromUtf8("预付乙"));
    addAccount("140301", QString::fromUtf8("钢材"));
    addAccount("140302", QString::fromUtf8("铝材"));
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = '*' WHERE FAcctID IN ('112301', '112302', '1002')").ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FQtyAux = 1 WHERE FAcctID IN ('1403', '140301', '140302', '1001')").ok());
    const auto usd = [](VoucherEntry e, int foreign) {
        e.FCyID = QStringLiteral("USD");
        e.FExchRate = 7;
        e.FFcyAmt = Yuan(foreign);
        return e;
    };
    const auto qty = [](VoucherEntry e, double q) {
        e.FQty = q;
        return e;
    };
    VoucherHeader h = header("记", 1);
    std::vector<VoucherEntry> dollars{usd(entry("112301", Yuan(700), Money()), 100),
                                      usd(entry("112302", Money(), Yuan(350)), 50),
                                      usd(entry("1002", Money(), Yuan(350)), 50)};
    ASSERT_EQ(save(VoucherMode::New, h, dollars), 0) << ui.prompts().join("|").toStdString();
    h = header("记", 2);
    std::vector<VoucherEntry> goods{qty(entry("140301", Yuan(100), Money()), 10),
                                    qty(entry("140302", Money(), Yuan(40)), 4),
                                    qty(entry("1001", Money(), Yuan(60)), 6)};
    ASSERT_EQ(save(VoucherMode::New, h, goods), 0) << ui.prompts().join("|").toStdString();
    listInJournal(41, "记", 1);
    listInJournal(41, "记", 2);

    BatchVoucherPrint batch(*db);
    ASSERT_TRUE(batch.prepare(41));
    const QStringList dollarTexts = batch.job().page(0).allTexts();
    // 1123 debit 350 with USD 50, 1002 credit 350 with USD 50.
    EXPECT_EQ(dollarTexts.count(QStringLiteral("50.00")), 2) << dollarTexts.join("|").toStdString();
    EXPECT_FALSE(dollarTexts.contains(QStringLiteral("150.00"))) << dollarTexts.join("|").toStdString();
    const QStringList goodsTexts = batch.job().page(1).allTexts();
    // 1403 debit 60 for 6, 1001 credit 60 for 6.
    EXPECT_EQ(goodsTexts.count(QStringLiteral("6")), 2) << goodsTexts.join("|").toStdString();
    EXPECT_FALSE(goodsTexts.contains(QStringLiteral("14"))) << goodsTexts.join("|").toStdString();
}

// Printed: 10 @ 5.00 and 20 @ 6.00 summed print 30 @ 5.67 = 170.00, and
// USD 100 @ 7 and USD 50 @ 7.20 print USD 150 @ 7.0667 = 1,060.00.
TEST_F(VoucherPrint, BatchPrintsTheSummedLinesOwnPriceAndRate) {
    InsertDefaultFormat(*db, 5, 1, true);
    ASSERT_TRUE(db->exec("UPDATE GLPrnFormat SET FPrintFcy = 2, FPrintQty = 2").ok());
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) "
                         "VALUES ('USD', 'USD', '*', 7, 7)")
                    .ok());
    for (const auto& [code, name] : {std::pair{"112301", "预付甲"}, std::pair{"112302", "预付乙"},
                                     std::pair{"140301", "钢材"}, std::pair{"140302", "铝材"}})
        addAccount(QString::fromLatin1(code), QString::fromUtf8(name));
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = '*' WHERE FAcctID IN ('112301', '112302', '1002')").ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FQtyAux = 1 WHERE FAcctID IN ('1403', '140301', '140302')").ok());
    const auto usd = [](VoucherEntry e, double rate, int foreign) {
        e.FCyID = QStringLiteral("USD");
        e.FExchRate = rate;
        e.FFcyAmt = Yuan(foreign);
        return e;
    };
    const auto goods = [](VoucherEntry e, double q, double price) {
        e.FQty = q;
        e.FPrice = price;
        return e;
    };
    VoucherHeader h = header("记", 1);
    std::vector<VoucherEntry> dollars{usd(entry("112301", Yuan(700), Money()), 7, 100),
                                      usd(entry("112302", Yuan(360), Money()), 7.2, 50),
                                      entry("1001", Money(), Yuan(1060))};
    ASSERT_EQ(save(VoucherMode::New, h, dollars), 0) << ui.prompts().join("|").toStdString();
    h = header("记", 2);
    std::vector<VoucherEntry> stock{goods(entry("140301", Yuan(50), Money()), 10, 5),
                                    goods(entry("140302", Yuan(120), Money()), 20, 6),
                                    entry("1001", Money(), Yuan(170))};
    ASSERT_EQ(save(VoucherMode::New, h, stock), 0) << ui.prompts().join("|").toStdString();
    listInJournal(42, "记", 1);
    listInJournal(42, "记", 2);

    BatchVoucherPrint batch(*db);
    ASSERT_TRUE(batch.prepare(42));
    const QStringList dollarTexts = batch.job().page(0).allTexts();
    EXPECT_TRUE(dollarTexts.contains(QStringLiteral("7.06666667"))) << dollarTexts.join("|").toStdString();
    EXPECT_FALSE(dollarTexts.contains(QStringLiteral("7.00"))) << dollarTexts.join("|").toStdString();
    const QStringList stockTexts = batch.job().page(1).allTexts();
    EXPECT_TRUE(stockTexts.contains(QStringLiteral(" 5.67"))) << stockTexts.join("|").toStdString();
    EXPECT_FALSE(stockTexts.contains(QStringLiteral(" 5.00"))) << stockTexts.join("|").toStdString();
}

TEST_F(VoucherPrint, CashEntryTakenOnlyFromReceiptsAndPayments) {
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLVchGroup (FGroup, FGroupType, FOrder) VALUES "
                         "('收', 0, 1), ('付', 1, 2), ('转', 2, 3)")
                    .ok());
    const std::vector<VoucherEntry> entries{entry("5501", Yuan(5), Money()), entry("1001", Money(), Yuan(5)),
                                            entry("1002", Money(), Yuan(1))};
    std::vector<VoucherEntry> others;
    VoucherEntry cash;
    EXPECT_TRUE(TakeCashEntry(*db, header("付", 1), entries, others, cash));
    EXPECT_EQ(cash.FAcctID, "1001");
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].FAcctID, "5501");
    EXPECT_EQ(others[1].FAcctID, "1002");
    // A transfer voucher, or a receipt without a debit, drops nothing.
    EXPECT_FALSE(TakeCashEntry(*db, header("转", 1), entries, others, cash));
    EXPECT_EQ(others.size(), 3u);
    EXPECT_TRUE(cash.FAcctID.isEmpty());
    const std::vector<VoucherEntry> credits{entry("1001", Money(), Yuan(5))};
    EXPECT_FALSE(TakeCashEntry(*db, header("收", 1), credits, others, cash));
    EXPECT_EQ(others.size(), 1u);
}

// --- Batch printing --------------------------------------------------------

TEST_F(VoucherPrint, BatchRefusesWithoutFormatAndWithoutVouchers) {
    ASSERT_TRUE(db->exec("DELETE FROM GLPrnFormat").ok());  // a set of an older release
    BatchVoucherPrint batch(*db);
    EXPECT_FALSE(batch.prepare(77));
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.prompts().back(), QString::fromUtf8("请先设置打印格式。"));
    InsertDefaultFormat(*db);
    EXPECT_FALSE(batch.prepare(77));
    EXPECT_EQ(ui.prompts().back(), QString::fromUtf8("要打印的凭证数为零。"));
}

TEST_F(VoucherPrint, BatchSumsToTheFormatLevelAndCountsPagesOfWhatPrints) {
    InsertDefaultFormat(*db, 5, 1, true);
    addAccount("100101", QStringLiteral("现金一"));
    addAccount("100102", QStringLiteral("现金二"));
    addAccount("2001", QStringLiteral("短期借款"));
    VoucherHeader h = header("记", 3);
    std::vector<VoucherEntry> e{entry("100101", Yuan(100), Money()), entry("100102", Yuan(50), Money()),
                                entry("2001", Money(), Yuan(150))};
    ASSERT_EQ(save(VoucherMode::New, h, e), 0);
    storeVoucher("记", 4, 7);
    listInJournal(77, "记", 3);
    listInJournal(77, "记", 4);
    listInJournal(78, "记", 4);  // another journal's selection

    BatchVoucherPrint batch(*db);
    ASSERT_TRUE(batch.prepare(77));
    ASSERT_EQ(batch.vouchers().size(), 2u);
    EXPECT_EQ(batch.vouchers()[0].entryRows, 3);
    EXPECT_EQ(batch.vouchers()[0].folded, 1);
    EXPECT_EQ(batch.job().voucher(0).entryCount, 2);
    // Voucher 4: 1001 and 1002 alternate; level 1 folds them to two lines.
    EXPECT_EQ(batch.job().voucher(1).entryCount, 2);
    EXPECT_EQ(batch.job().pageCount(), 2);

    const LedgerPage page = batch.job().page(0);
    EXPECT_TRUE(page.findText(QString::fromUtf8("记字第3号（1/1）")));
    // 1001 debit and 2001 credit of 150, and both totals.
    EXPECT_EQ(page.allTexts().count(QStringLiteral("150.00")), 4);
    EXPECT_EQ(batch.job().voucher(0).entryCount, 2);  // put back after the page

    // One group only: none of the listed vouchers is of group 转.
    BatchVoucherPrint one(*db);
    EXPECT_FALSE(one.prepare(77, QStringLiteral("转")));
    EXPECT_EQ(ui.prompts().back(), QString::fromUtf8("要打印的凭证数为零。"));
    ASSERT_TRUE(one.prepare(77, QStringLiteral("记")));
    EXPECT_EQ(one.vouchers().size(), 2u);
}

TEST_F(VoucherPrint, BatchOfTwentyVouchersRendersItsPagesToPdf) {
    InsertDefaultFormat(*db);
    for (int k = 1; k <= 20; ++k) {
        storeVoucher("记", k, k == 20 ? 7 : 3);
        listInJournal(5, "记", k);
    }
    BatchVoucherPrint batch(*db);
    ASSERT_TRUE(batch.prepare(5));
    QTemporaryDir dir;
    int pages = 0;
    ASSERT_TRUE(PrintPagesToPdf(batch.job(), dir.filePath("batch.pdf"), &pages));
    EXPECT_EQ(pages, 21);
    EXPECT_EQ(pages, batch.job().pageCount());
    EXPECT_GT(QFileInfo(dir.filePath("batch.pdf")).size(), 1000);
}

TEST_F(VoucherPrint, BatchOnFormsRendersItsNotesToPdf) {
    for (int k = 1; k <= 20; ++k) {
        storeVoucher("记", k, k == 20 ? 7 : 3);
        listInJournal(6, "记", k);
    }
    ASSERT_TRUE(db->exec("UPDATE GLVchGroup SET FGroupType = 3 WHERE FGroup = ?", {QString::fromUtf8("记")}).ok());
    ASSERT_TRUE(AutoSetNote(*db, path(QStringLiteral("layouts")), true));
    common::SetNoteTypeInUse(*db, QStringLiteral("001"), true);
    BatchVoucherPrint batch(*db);
    ASSERT_TRUE(batch.prepareNotes(6, QStringLiteral("001")));
    ASSERT_TRUE(batch.notes().beginPrint());
    note::NotePageSource source(batch.notes());
    QTemporaryDir dir;
    int pages = 0;
    ASSERT_TRUE(PrintPagesToPdf(source, dir.filePath("notes.pdf"), &pages));
    EXPECT_EQ(pages, 21);  // five rows a note: the voucher of seven entries takes two
    EXPECT_GT(QFileInfo(dir.filePath("notes.pdf")).size(), 1000);
}

// The regional layout is one setting of the set: the format editor's tick
// turns it on for the next print at once, and the set's opening reads it.
TEST_F(VoucherPrint, RegionalReceiptPrintsTheCashEntryAboveTheTable) {
    InsertDefaultFormat(*db);
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLVchGroup (FGroup, FGroupType, FOrder) VALUES ('收', 0, 1)").ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FAcctName = ? WHERE FAcctID = '1002'", {QString::fromUtf8("银行存款")}).ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FAcctName = ? WHERE FAcctID = '100201'", {QString::fromUtf8("工商银行")}).ok());
    addAccount("6001", QString::fromUtf8("主营业务收入"));
    ASSERT_TRUE(db::SetOption("GL_PrintAcctIdInVch", Value(1)));
    VoucherHeader h = header("收", 5);
    std::vector<VoucherEntry> e{entry("1001", Yuan(60), Money()), entry("100201", Money(), Yuan(10)),
                                entry("5501", Money(), Yuan(20)), entry("6001", Money(), Yuan(30))};
    ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    listInJournal(9, "收", 5);

    const auto expectRegional = [&] {
        BatchVoucherPrint batch(*db);
        ASSERT_TRUE(batch.prepare(9));
        EXPECT_EQ(batch.job().voucher(0).entryCount, 3);  // the cash entry prints apart
        const LedgerPage page = batch.job().page(0);
        EXPECT_TRUE(page.findText(QString::fromUtf8("收  款  凭  证")));
        EXPECT_TRUE(page.findText(QString::fromUtf8("借方科目        1001")));
        EXPECT_TRUE(page.findText(QString::fromUtf8("1002银行存款")));
        EXPECT_TRUE(page.findText(QString::fromUtf8("01  工商银行")));
        for (const char* amount : {"10.00", "20.00", "30.00", "60.00"})
            EXPECT_TRUE(page.findText(QString::fromLatin1(amount))) << amount;
        EXPECT_FALSE(page.findText(QString::fromUtf8("借方金额")));  // one amount column
    };
    {
        dlgPrintFormat editor(*db);
        ASSERT_FALSE(editor.chkUseSZVchFrm()->isChecked());
        editor.chkUseSZVchFrm()->setChecked(true);
        editor.btnOK()->click();
    }
    expectRegional();

    // Opened again, the set prints in the layout it was left with.
    admin::RegionalVoucherPrint = 0;
    admin::DetachAccountSet();
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    expectRegional();

    // Without the tick the voucher prints in the standard layout.
    {
        dlgPrintFormat editor(*db);
        ASSERT_TRUE(editor.chkUseSZVchFrm()->isChecked());
        editor.chkUseSZVchFrm()->setChecked(false);
        editor.btnOK()->click();
    }
    BatchVoucherPrint batch(*db);
    ASSERT_TRUE(batch.prepare(9));
    EXPECT_EQ(batch.job().voucher(0).entryCount, 4);
    EXPECT_TRUE(batch.job().page(0).findText(QString::fromUtf8("借方金额")));
}

// A receipt voucher with two entries on its cash side has no one cash entry
// to print above the table: in the regional layout it prints as a general
// voucher, both debits in the debit column, from the batch and from the
// entry window's print alike; a receipt with one cash entry keeps its form.
TEST_F(VoucherPrint, RegionalReceiptWithTwoCashEntriesPrintsEveryEntry) {
    InsertDefaultFormat(*db);
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLVchGroup (FGroup, FGroupType, FOrder) VALUES ('收', 0, 1)").ok());
    addAccount("6001", QString::fromUtf8("主营业务收入"));
    VoucherHeader h = header("收", 6);
    std::vector<VoucherEntry> e{entry("1001", Yuan(60), Money()), entry("100201", Yuan(40), Money()),
                                entry("6001", Money(), Yuan(100))};
    ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    listInJournal(9, "收", 6);
    admin::RegionalVoucherPrint = 1;

    BatchVoucherPrint batch(*db);
    ASSERT_TRUE(batch.prepare(9));
    ASSERT_EQ(batch.job().voucher(0).entryCount, 3);
    VoucherHeader stored = header("收", 6);
    std::vector<VoucherEntry> entries;
    ASSERT_TRUE(LoadVoucher(*db, stored, entries));
    ReceiptVoucherPrint window(*db, stored, entries, {});
    ASSERT_TRUE(window.prepare());
    ASSERT_EQ(window.job().voucher(0).entryCount, 3);
    for (VoucherPrintJob* job : {&batch.job(), &window.job()}) {
        const LedgerPage page = job->page(0);
        EXPECT_TRUE(page.findText(QString::fromUtf8("记  账  凭  证")));
        EXPECT_FALSE(page.findText(QString::fromUtf8("借方科目        ")));
        EXPECT_TRUE(page.findText(QString::fromUtf8("借方金额")));
        for (const char* amount : {"60.00", "40.00", "100.00"})
            EXPECT_TRUE(page.findText(QString::fromLatin1(amount))) << amount;
    }
}

// What a text covers on paper: its glyphs' bounding box, placed as the page
// paints the text in its rectangle (top-aligned, across by its alignment).
QRectF InkOf(const LedgerPageText& t) {
    const QFontMetricsF m(TwipFont(t.font));
    const double advance = m.horizontalAdvance(t.text);
    const double start = (t.align & Qt::AlignHCenter) ? t.rect.center().x() - advance / 2
                         : (t.align & Qt::AlignRight) ? t.rect.right() - advance
                                                      : t.rect.left();
    return m.tightBoundingRect(t.text).translated(start, t.rect.top() + m.ascent());
}

// The signature line of the standard page and of the receipt: each name
// stays in its slot, drawn smaller when long, and never runs into the
// caption of the next slot ("记账：Manager" and "出纳：" stay apart).
TEST_F(VoucherPrint, SignatureNamesStayInTheirSlots) {
    ASSERT_TRUE(FillMissingReceiptWidths(*db).ok());
    const auto format = LoadDefaultVoucherFormat(*db);
    ASSERT_TRUE(format);
    VoucherHeader h = header("记", 3);
    h.FPoster = QStringLiteral("Manager");
    h.FChecker = QString::fromUtf8("财务部审核专员欧阳明月");
    h.FPreparer = QStringLiteral("Administrator of the ledger");
    std::vector<VoucherEntry> entries{entry("1001", Yuan(5), Money()), entry("1002", Money(), Yuan(5))};
    struct Case {
        const char* name;
        bool receipt;
        std::vector<const char*> captions;  // the slots, left to right
    } cases[] = {
        {"standard", false, {"会计主管：", "复核：", "记账：", "出纳：", "经办：", "制单："}},
        {"receipt", true, {"财务主管：", "制单：", "记账：", "收/缴款人:", "  附单据 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptPrintMode = c.receipt;
        PrintAsReceipt = c.receipt;
        VoucherPrintJob job;
        job.setVoucherCount(1);
        auto& v = job.voucher(0);
        v.period = 1;
        v.group = "记";
        v.number = 3;
        v.entryCount = c.receipt ? format->FLinesPerNote : 2;
        ApplyPrintColumnLayout(job, *format, 0);
        job.setPageEvent([&](PageDc& dc, int i, int, int p, int pages, int top) {
            const VoucherPageCall call{*db, job, dc, i, p, pages, top, *format};
            c.receipt ? PrintReceiptNoticePage(call, h, entries) : PrintVoucherPage(call, h, entries);
        });
        const LedgerPage page = job.page(0);
        std::vector<QRectF> slots;
        for (const char* caption : c.captions) {
            const LedgerPageText* found = nullptr;
            for (const LedgerPageText& t : page.texts)
                if (t.text.startsWith(QString::fromUtf8(caption)))
                    found = &t;
            ASSERT_TRUE(found) << caption;
            slots.push_back(InkOf(*found));
        }
        for (std::size_t k = 0; k + 1 < slots.size(); ++k)
            EXPECT_LT(slots[k].right(), slots[k + 1].left()) << c.captions[k] << " runs into " << c.captions[k + 1];
        EXPECT_TRUE(page.findText(QStringLiteral("记账：Manager")));
    }
    ReceiptPrintMode = false;
    PrintAsReceipt = false;
}

// The regional layout in the format a new set prints with (foreign-currency
// and quantity columns shown), for each kind of voucher group: no text
// covers another, none runs over a rule of the table or the frame, and the
// English captions that used to run over their neighbours stand in their
// columns.  The page is also rendered, and no ink lies along a rule.
TEST_F(VoucherPrint, RegionalPageTextsStayInTheirBoxes) {
    for (const auto& [group, type, order] : {std::tuple{"收", 0, 1}, std::tuple{"付", 1, 2}, std::tuple{"转", 2, 3}}) {
        ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLVchGroup (FGroup, FGroupType, FOrder) VALUES (?, ?, ?)",
                             {QString::fromUtf8(group), type, order})
                        .ok());
    }
    // Long explanations and account texts, with the account codes: each
    // stays inside its row, smaller or cut, and never runs on over the rule
    // into the next entry's row.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FAcctName = ? WHERE FAcctID = '1002'", {QString::fromUtf8("银行存款")}).ok());
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC) VALUES "
                         "('2221', '应交税费', 1, 0, 'C'), ('222101', '应交增值税（一般纳税人）', 2, 0, 'C'), "
                         "('22210101', '销项税额（适用百分之十三税率的货物销售及加工修理修配劳务）', 3, 1, 'C')")
                    .ok());
    ASSERT_TRUE(db::SetOption("GL_PrintAcctIdInVch", Value(1)));
    const auto longText = [](VoucherEntry e) {
        e.FExp = QString::fromUtf8("销售商品一批，开具增值税专用发票，按适用税率计算的销项税额，次月申报缴纳");
        return e;
    };
    // An English title chosen larger than the Chinese one: it still stands
    // under it, above the title's double rule.
    const common::FontChooser previous = common::InstallFontChooser([](QFont& font) {
        font.setPointSizeF(36);
        return true;
    });
    {
        dlgPrintFormat editor(*db);
        editor.chkUseSZVchFrm()->setChecked(true);
        editor.findChild<QPushButton*>(QStringLiteral("btnTitleFont"))->click();
        editor.btnOK()->click();
    }
    common::InstallFontChooser(previous);
    const auto format = LoadDefaultVoucherFormat(*db);
    ASSERT_TRUE(format);
    ASSERT_EQ(format->FPrintFcy, 2);
    ASSERT_EQ(format->FPrintQty, 2);
    struct Case {
        const char* group;
        std::vector<VoucherEntry> entries;
    };
    const Case cases[] = {
        {"收", {entry("1001", Yuan(30), Money()), longText(entry("22210101", Money(), Yuan(20))),
               entry("1002", Money(), Yuan(10))}},
        {"付", {longText(entry("5501", Yuan(40), Money())), entry("1001", Money(), Yuan(40))}},
        {"转", {longText(entry("5501", Yuan(50), Money())), longText(entry("22210101", Money(), Yuan(50)))}},
        {"记", {entry("5501", Yuan(60), Money()), longText(entry("22210101", Money(), Yuan(50))),
               entry("1002", Money(), Yuan(10))}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        VoucherHeader h = header(QString::fromUtf8(c.group), ++number);
        std::vector<VoucherEntry> e = c.entries;
        ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(db->exec("DELETE FROM GLVchFilter WHERE FUID = 9").ok());
        listInJournal(9, QString::fromUtf8(c.group), number);
        BatchVoucherPrint batch(*db);
        ASSERT_TRUE(batch.prepare(9));
        const LedgerPage page = batch.job().page(0);
        ASSERT_TRUE(page.findText(QString::fromUtf8("总账科目")));

        // No text covers another.
        for (std::size_t i = 0; i < page.texts.size(); ++i)
            for (std::size_t j = i + 1; j < page.texts.size(); ++j) {
                const LedgerPageText &a = page.texts[i], &b = page.texts[j];
                EXPECT_FALSE(InkOf(a).intersects(InkOf(b)))
                    << a.text.toStdString() << " / " << b.text.toStdString();
            }
        // None runs over a rule: the rules make the boxes of the table's
        // texts, the rules between the entry rows included, the frame the
        // box of the title block.
        const std::vector<QLineF>& rules = page.lines;
        for (const LedgerPageText& t : page.texts) {
            const QRectF ink = InkOf(t);
            for (const QLineF& rule : rules) {
                const bool flat = std::abs(rule.dy()) < 1;
                const bool crosses =
                    flat ? ink.top() < rule.y1() && rule.y1() < ink.bottom() &&
                               ink.right() > std::min(rule.x1(), rule.x2()) && ink.left() < std::max(rule.x1(), rule.x2())
                         : ink.left() < rule.x1() && rule.x1() < ink.right() &&
                               ink.bottom() > std::min(rule.y1(), rule.y2()) && ink.top() < std::max(rule.y1(), rule.y2());
                EXPECT_FALSE(crosses) << t.text.toStdString() << " over " << rule.x1() << "," << rule.y1() << " - "
                                      << rule.x2() << "," << rule.y2();
            }
        }
        // The English title stands under the Chinese one and is no wider.
        const LedgerPageText *chinese = nullptr, *english = nullptr;
        for (const LedgerPageText& t : page.texts) {
            if (t.text.contains(QString::fromUtf8("凭  证")))
                chinese = &t;
            else if (t.text.contains(QStringLiteral("VOUCHER")) && !t.text.contains(QStringLiteral("NO.")))
                english = &t;
        }
        ASSERT_TRUE(chinese && english);
        EXPECT_GT(InkOf(*english).top(), InkOf(*chinese).bottom());
        EXPECT_LE(InkOf(*english).width(), InkOf(*chinese).width() + 20) << english->text.toStdString();
        // The captions of the old faults are all there, whatever their size.
        for (const char* caption : {"GEN.LED.A/C", "SUB.LED.A/C", "币别 CY.", "金额 AMOUNT", "TOTAL ", "ATTACHMENTS"})
            EXPECT_TRUE(page.findText(QString::fromUtf8(caption))) << caption;

        // On paper too: no ink along a solid rule.
        QTemporaryDir dir;
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("QB_KEEP_PDF"));
        const QString pdf = dir.filePath("regional.pdf");
        ASSERT_TRUE(PrintPagesToPdf(batch.job(), pdf));
        QProcess render;
        // 300 dpi, as for the standard page: the frame stands 6 px off the
        // table's outer rules.
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"),
                                                  QStringLiteral("1"), QStringLiteral("-singlefile"),
                                                  QStringLiteral("-png"), pdf, dir.filePath("page")});
        ASSERT_TRUE(render.waitForFinished(60000));
        const QImage image(dir.filePath("page.png"));
        ASSERT_FALSE(image.isNull());
        const QStringList over = InkOverRules(image, page, 300, false);
        EXPECT_TRUE(over.isEmpty()) << over.mid(0, 12).join("\n").toStdString();
        if (!dir.autoRemove())
            std::printf("kept %s\n", qPrintable(dir.path()));
    }
}

// The vertical caption in the left margin steps down one character at a time
// far below the frame.  In the margin font a new set prints with (the title
// font's size) it would run off the bottom of the paper: it is drawn small
// enough to end above the voucher's bottom margin, at its place, in order, no
// character over the next; a margin font chosen small enough keeps its size.
TEST_F(VoucherPrint, RegionalMarginCaptionStaysOnThePaper) {
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLVchGroup (FGroup, FGroupType, FOrder) VALUES ('付', 1, 2)").ok());
    addAccount("6602", QString::fromUtf8("管理费用"));
    VoucherHeader h = header("付", 1);
    std::vector<VoucherEntry> e{entry("6602", Yuan(300), Money()), entry("1001", Money(), Yuan(300))};
    ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    listInJournal(9, "付", 1);
    QString caption = QString::fromUtf8("深圳市统一会计凭证账簿系列") + common::ProductTitle();
    caption.remove(QLatin1Char(' '));

    struct Case {
        const char* name;
        double chosenPoints;  // 0: the margin font is left as it comes
    };
    for (const Case c : {Case{"as a new set prints", 0}, Case{"chosen at 9 points", 9}}) {
        SCOPED_TRACE(c.name);
        const common::FontChooser previous = common::InstallFontChooser([&c](QFont& font) {
            font.setPointSizeF(c.chosenPoints);
            return true;
        });
        {
            dlgPrintFormat editor(*db);
            editor.chkUseSZVchFrm()->setChecked(true);
            if (c.chosenPoints > 0)
                editor.findChild<QPushButton*>(QStringLiteral("btnLeftWid"))->click();
            editor.btnOK()->click();
        }
        common::InstallFontChooser(previous);

        BatchVoucherPrint batch(*db);
        ASSERT_TRUE(batch.prepare(9));
        const auto& v = batch.job().voucher(0);
        const LedgerPage page = batch.job().page(0);
        ASSERT_TRUE(page.findText(QString::fromUtf8("付  款  凭  证 （复  币） ")));
        const double frameLeft = v.leftMargin - 30;  // the frame stands FFrameBorder off the table
        std::vector<LedgerPageText> margin;
        for (const LedgerPageText& t : page.texts)
            if (t.rect.left() < frameLeft)
                margin.push_back(t);
        QString drawn;
        for (const LedgerPageText& t : margin)
            drawn += t.text;
        ASSERT_EQ(drawn, caption);
        for (std::size_t k = 0; k < margin.size(); ++k) {
            const LedgerPageText& t = margin[k];
            EXPECT_EQ(t.rect.left(), margin[0].rect.left()) << t.text.toStdString();
            EXPECT_GE(t.rect.top(), 0) << t.text.toStdString();
            EXPECT_LE(t.rect.bottom(), page.paper.height() - v.bottomMargin) << t.text.toStdString();
            if (k > 0) {
                EXPECT_GE(t.rect.top(), margin[k - 1].rect.bottom()) << t.text.toStdString();
            }
            if (c.chosenPoints > 0) {
                EXPECT_EQ(t.font.pointSizeF(), c.chosenPoints) << t.text.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace qb::voucher
