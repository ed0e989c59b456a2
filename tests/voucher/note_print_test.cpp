// Pre-printed printing on an account set made by the program: which types
// print on a form (PrepareNotePrint), registering layouts, loading them into
// the form engine, the automatic set-up, and the voucher's field answers.
#include "common/note_print_fields.h"
#include "common/note_print_setup.h"
#include "db/gloptions.h"
#include "platform/note_print/note_printer.h"
#include "tests/voucher/store_fixture.h"
#include "voucher/print/note_setup.h"
#include "voucher/print/note_standard_layouts.h"
#include "voucher/print/note_voucher_fields.h"

#include <QDir>
#include <QFile>

namespace qb::test {
namespace {

using common::NoteLeftOffset;
using common::NotePrintId;
using common::NoteTypeId;
using common::PrepareNotePrint;

class NotePrint : public VoucherStoreFixture {
protected:
    // Writes a standard layout of the given type code under the test folder.
    QString layoutFile(const QString& typeCode, const QString& fileName = QString()) {
        for (const auto& s : voucher::StandardNoteLayouts()) {
            if (s.typeCode == typeCode) {
                const QString p = path(fileName.isEmpty() ? s.fileName : fileName);
                EXPECT_TRUE(note::WriteNoteLayoutFile(p, s.layout).ok());
                return p;
            }
        }
        ADD_FAILURE() << "no standard layout " << typeCode.toStdString();
        return QString();
    }
    std::int64_t fileIdNamed(const QString& name) {
        return db->scalar("SELECT FID FROM GLNoteFile WHERE FName = ?", {name})->toInt();
    }
    void setType(const QString& code, const char* column, const Value& v) {
        ASSERT_TRUE(db->exec(QStringLiteral("UPDATE GLNoteType SET %1 = ? WHERE FCode = ?").arg(QLatin1String(column)),
                             {v, code})
                        .ok());
    }
};

TEST_F(NotePrint, SummaryPrintsOnItsFormOnlyWhenSwitchedOnAndRegistered) {
    // The summary (019) has no layout yet and nothing else is registered.
    EXPECT_FALSE(PrepareNotePrint(*db, QStringLiteral("019"), true));
    EXPECT_EQ(NoteTypeId, 21);
    const QString file = layoutFile(QStringLiteral("019"));
    ASSERT_TRUE(voucher::RegisterNoteFile(*db, QStringLiteral("标准凭证汇总表"), file, QStringLiteral("汇总")));
    EXPECT_EQ(db->scalar("SELECT FNoteType FROM GLNoteFile")->toInt(), 21);  // the type whose code is 19
    const std::int64_t id = fileIdNamed(QStringLiteral("汇总"));
    setType(QStringLiteral("019"), "FNotePrintID", Value(id));
    setType(QStringLiteral("019"), "FLeft", Value(12));
    EXPECT_FALSE(PrepareNotePrint(*db, QStringLiteral("019"), false));  // not switched on
    EXPECT_TRUE(PrepareNotePrint(*db, QStringLiteral("019"), true));
    common::SetNoteTypeInUse(*db, QStringLiteral("019"), true);
    EXPECT_TRUE(PrepareNotePrint(*db, QStringLiteral("019"), false));
    EXPECT_EQ(NotePrintId, id);
    EXPECT_FLOAT_EQ(NoteLeftOffset, 12);
}

TEST_F(NotePrint, ReceiptTypesTakeTheirLayoutsFromTheVoucherType) {
    // A code without a type row falls back to the receipt type.
    EXPECT_FALSE(PrepareNotePrint(*db, QStringLiteral("999"), true));
    EXPECT_EQ(NoteTypeId, 24);
    // A layout registered under the summary type and bound to the receipt
    // type is not the receipt's: its layouts are the voucher type's (2).
    ASSERT_TRUE(voucher::RegisterNoteFile(*db, QStringLiteral("标准凭证汇总表"), layoutFile(QStringLiteral("019")),
                                          QStringLiteral("汇总")));
    setType(QStringLiteral("00A"), "FNotePrintID", Value(fileIdNamed(QStringLiteral("汇总"))));
    setType(QStringLiteral("00A"), "FInUse", Value(true));
    EXPECT_FALSE(PrepareNotePrint(*db, QStringLiteral("00A"), false));
    // Any other type switched on without a layout of its own still prints on
    // a form once the receipt type is bound to an existing layout.
    setType(QStringLiteral("027"), "FInUse", Value(true));
    EXPECT_TRUE(PrepareNotePrint(*db, QStringLiteral("027"), false));
    EXPECT_EQ(NoteTypeId, 28);
}

TEST_F(NotePrint, RegisteringChecksTheFileBeforeAnythingIsWritten) {
    const QString other = path(QStringLiteral("other.NDF"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04 not ours");
    f.close();
    EXPECT_FALSE(voucher::RegisterNoteFile(*db, QStringLiteral("x"), other, QStringLiteral("x")));
    EXPECT_EQ(ui.lastBox().prompt,
              QStringLiteral("加载套打文件") + other + QStringLiteral("出错，请检查该文件是否为套打文件！"));

    // A layout of ours that asks for two thousand million detail rows.
    const QString probe = path(QStringLiteral("probe.NDF"));
    QFile p(probe);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write("QBNDF 1\nlayout name=\"\xE6\x8E\xA2\xE9\x92\x88\" type=\"001\" rows=2000000000 pitch=0\n"
            "line x=0 y=0 x2=10 y2=0 dotted=1 detail=1\n");
    p.close();
    EXPECT_FALSE(voucher::RegisterNoteFile(*db, QString::fromUtf8("探针"), probe, QStringLiteral("x")));
    EXPECT_EQ(ui.lastBox().prompt,
              QStringLiteral("加载套打文件") + probe + QStringLiteral("出错，请检查该文件是否为套打文件！"));

    const QString summary = layoutFile(QStringLiteral("019"));
    EXPECT_FALSE(voucher::RegisterNoteFile(*db, QStringLiteral("别的名称"), summary, QStringLiteral("x")));
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("该套打文件的名称标准凭证汇总表和别的名称对不上，请检查！"));

    note::NoteLayout unknown = voucher::StandardNoteLayouts().back().layout;
    unknown.typeCode = QStringLiteral("77");
    ASSERT_TRUE(note::WriteNoteLayoutFile(path(QStringLiteral("u.NDF")), unknown).ok());
    EXPECT_FALSE(voucher::RegisterNoteFile(*db, unknown.name, path(QStringLiteral("u.NDF")), QStringLiteral("x")));
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("错误！\n数据库中无此单据类型！"));
    EXPECT_EQ(count("SELECT count(*) FROM GLNoteFile"), 0);
    EXPECT_EQ(voucher::NoteFileNameWidth(*db), 150);
}

TEST_F(NotePrint, OverwritingAskedAndTheBindingsFollowTheNewRegistration) {
    const QString summary = layoutFile(QStringLiteral("019"));
    const QString name = QStringLiteral("标准凭证汇总表");
    ASSERT_TRUE(voucher::RegisterNoteFile(*db, name, summary, name));
    const std::int64_t first = fileIdNamed(name);
    setType(QStringLiteral("019"), "FNotePrintID", Value(first));

    ui.answer(common::MsgResult::No);
    EXPECT_FALSE(voucher::RegisterNoteFile(*db, name, summary, name));
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("引入的设置已存在，是否覆盖?"));
    EXPECT_EQ(fileIdNamed(name), first);

    // Agreed, but the new file fails: the old registration stays.
    ui.answer(common::MsgResult::Yes);
    EXPECT_FALSE(voucher::RegisterNoteFile(*db, QStringLiteral("其他"), summary, name));
    EXPECT_EQ(fileIdNamed(name), first);

    ui.answer(common::MsgResult::Yes);
    const QString moved = layoutFile(QStringLiteral("019"), QStringLiteral("moved.NDF"));
    EXPECT_TRUE(voucher::RegisterNoteFile(*db, name, moved, name));
    EXPECT_EQ(count("SELECT count(*) FROM GLNoteFile"), 1);
    const std::int64_t second = fileIdNamed(name);
    EXPECT_NE(second, first);
    EXPECT_EQ(db->scalar("SELECT FNotePrintID FROM GLNoteType WHERE FCode = '019'")->toInt(), second);

    // Deleting a registration clears the bindings that name it.
    ASSERT_TRUE(voucher::DeleteNoteFile(*db, std::int32_t(second)));
    EXPECT_EQ(db->scalar("SELECT FNotePrintID FROM GLNoteType WHERE FCode = '019'")->toInt(), 0);
}

TEST_F(NotePrint, LoadNoteLayoutTellsWhyItCannotPrint) {
    note::NotePrinter printer;
    EXPECT_FALSE(common::LoadNoteLayout(*db, printer, 0, 2));  // no entries: silently
    EXPECT_TRUE(ui.boxes().empty());
    NotePrintId = 999;
    EXPECT_FALSE(common::LoadNoteLayout(*db, printer, 3, 2));
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("该单据类型无套打格式设置。"));

    const QString file = layoutFile(QStringLiteral("019"));
    ASSERT_TRUE(voucher::RegisterNoteFile(*db, QStringLiteral("标准凭证汇总表"), file, QStringLiteral("s")));
    setType(QStringLiteral("019"), "FNotePrintID", Value(fileIdNamed(QStringLiteral("s"))));
    setType(QStringLiteral("019"), "FTop", Value(-15));
    setType(QStringLiteral("019"), "fPrintTable", Value(false));
    PrepareNotePrint(*db, QStringLiteral("019"), true);
    bool cancel = false;
    common::BeginNotePrint(*db, printer, false, cancel, 45, 2);
    ASSERT_FALSE(cancel);
    EXPECT_EQ(printer.recordCount(), 1);
    EXPECT_EQ(printer.entryCount(1), 45);
    EXPECT_DOUBLE_EQ(printer.topOffset(), -15);
    ASSERT_TRUE(printer.beginPrint());
    EXPECT_EQ(printer.pageCount(), 3);  // 20 rows a sheet
    EXPECT_TRUE(printer.page(0).lines.empty());  // table lines off

    // The registered file changed since into one no sheet holds.
    QFile edited(file);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    edited.write("QBNDF 1\nlayout name=x type=19 rows=3000000 pitch=0\ntext value=A x=0 y=0 w=9 h=9 detail=1\n");
    edited.close();
    EXPECT_FALSE(common::LoadNoteLayout(*db, printer, 3, 2));
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(QStringLiteral("加载套打文件出错，请与您的软件销售商联系！")))
        << ui.lastBox().prompt.toStdString();
    EXPECT_FALSE(printer.hasLayout());

    QFile::remove(file);
    EXPECT_FALSE(common::LoadNoteLayout(*db, printer, 3, 2));
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("套打文件: ") + file + QStringLiteral(" 不存在，请重新设置！"));
}

TEST_F(NotePrint, AutomaticSetupRegistersTheStandardLayouts) {
    const QString layouts = path(QStringLiteral("NoteLayouts"));
    // A user's own registration survives "no", not "yes".
    ASSERT_TRUE(voucher::RegisterNoteFile(*db, QStringLiteral("标准凭证汇总表"), layoutFile(QStringLiteral("019")),
                                          QStringLiteral("我的汇总")));
    ASSERT_TRUE(voucher::AutoSetNote(*db, layouts, false));
    EXPECT_EQ(count("SELECT count(*) FROM GLNoteFile WHERE FName = ?", {QStringLiteral("我的汇总")}), 1);
    const std::int64_t summary = fileIdNamed(QStringLiteral("标准凭证汇总表"));
    EXPECT_EQ(db->scalar("SELECT FNotePrintID FROM GLNoteType WHERE FCode = '019'")->toInt(), summary);
    // Running it again replaces the standard registrations, not adds to them.
    ASSERT_TRUE(voucher::AutoSetNote(*db, layouts, false));
    EXPECT_EQ(count("SELECT count(*) FROM GLNoteFile WHERE FName = ?", {QStringLiteral("标准凭证汇总表")}), 1);
    ASSERT_TRUE(voucher::AutoSetNote(*db, layouts, true));
    EXPECT_EQ(count("SELECT count(*) FROM GLNoteFile WHERE FName = ?", {QStringLiteral("我的汇总")}), 0);
    // Every registration points at a layout file that loads.
    auto q = db->prepare("SELECT FFileName FROM GLNoteFile");
    ASSERT_TRUE(q.ok());
    int files = 0;
    ASSERT_TRUE(q->forEach([&] {
        note::NotePrinter p;
        EXPECT_TRUE(p.loadLayout(q->getText(0))) << q->getText(0).toStdString();
        ++files;
    }));
    EXPECT_GE(files, 1);
}

class VoucherNoteFields : public VoucherStoreFixture {};

TEST_F(VoucherNoteFields, AnswersHeaderAndEntryPlaceholders) {
    voucher::VoucherHeader h = header(QStringLiteral("记"), 12);
    h.FAttachment = Value::null();
    h.debitTotal = Money::fromRaw(12345000);
    h.creditTotal = Money::fromRaw(12345000);
    std::vector<voucher::VoucherEntry> e{entry("5501", Money::fromRaw(12345000), {}),
                                         entry("100201", {}, Money::fromRaw(12345000))};
    e[0].FSettleCode = QStringLiteral("支票");
    e[0].FSettleNo = QStringLiteral("123");
    e[1].FSettleCode = QStringLiteral("汇票");
    e[1].FSettleNo = QStringLiteral("456");
    struct Case {
        int entry;
        const char* name;
        const char* want;
    } cases[] = {
        {0, "VCHNO", "记字 第12号"},
        {0, "vchno", "记字 第12号"},
        {1, "FDC", "贷"},
        {1, "AMOUNT", "1234.5"},
        {1, "CREDIT", "1,234.50"},
        {1, "DEBIT", "in"},  // unchanged
        {0, "FDC", "借"},
        {0, "TOTALDEBIT", "1,234.50"},
        {0, "SETTLE", "in支票 123 , 汇票 456"},  // appended to what came in
        {0, "VCHCY", "in"},  // base currency: unchanged
        {0, "VCHRATE", "in"},
        {0, "ATTACHMENT", "0"},
        {1, "GENACC", "1002 银行存款"},
        {0, "TRANSEXP", "摘要"},
        {0, "NOSUCH", "NOSUCH"},
        {5, "EXP", "in"},  // beyond the entries
        {5, "VCHNO", "记字 第12号"},
    };
    addAccount("1002", QStringLiteral("银行存款"));
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_PrintAcctIdInVch"), Value(true)));
    for (const Case& c : cases) {
        QString v = QStringLiteral("in");
        voucher::FillVoucherNoteField(*db, c.entry, QString::fromLatin1(c.name), v, h, e);
        EXPECT_EQ(v, QString::fromUtf8(c.want)) << c.name;
    }
}

TEST_F(VoucherNoteFields, CashEntryOfReceiptAndPaymentVouchers) {
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder, FGroupType) VALUES (?, 1, 0), (?, 2, 1)",
                         {QStringLiteral("收"), QStringLiteral("付")})
                    .ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FIsBankAc = 1 WHERE FAcctID = '100201'").ok());
    std::vector<voucher::VoucherEntry> others;
    // A receipt with two debit entries does not fit.
    std::vector<voucher::VoucherEntry> two{entry("100201", Money::units(5), {}), entry("5501", Money::units(5), {}),
                                           entry("1122", {}, Money::units(10))};
    EXPECT_FALSE(voucher::ExtractCashEntry(*db, header(QStringLiteral("收"), 1), two, others));
    EXPECT_TRUE(others.empty());
    // A payment whose one credit entry is on the bank fits; the others start at 0.
    std::vector<voucher::VoucherEntry> pay{entry("100201", {}, Money::units(10)), entry("5501", Money::units(10), {})};
    pay[1].FExp = QString();
    ASSERT_TRUE(voucher::ExtractCashEntry(*db, header(QStringLiteral("付"), 1), pay, others));
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].FAcctID, QStringLiteral("5501"));
    EXPECT_EQ(others[0].FExp, pay[0].FExp);  // the voucher's first summary
    EXPECT_TRUE(voucher::CashEntryText.startsWith(QStringLiteral("100201 ")));
    // A transfer voucher (记) is no receipt or payment.
    EXPECT_FALSE(voucher::ExtractCashEntry(*db, header(QStringLiteral("记"), 1), pay, others));
}

}  // namespace
}  // namespace qb::test
