// Cashier exchange files that another program (or an attacker) wrote: the
// cash and bank journal files and the bank statement files, each imported
// through its window's command.  A value the file holds that the journal
// cannot store as it is refuses the whole file with the record and field,
// and the set keeps every row it had; a header that counts more records than
// the file holds is refused before any record is read.

#include "cashier/cashier_close.h"
#include "cashier/day_close.h"
#include "cashier/dlgBankJnlFilter.h"
#include "cashier/file_values.h"
#include "cashier/frmBankChkNote.h"
#include "cashier/frmBankJournal.h"
#include "cashier/frmCashJournal.h"
#include "cashier/journal_filter_dialog.h"
#include "cashier/journal_files.h"
#include "cashier/journal_import_commands.h"
#include "common/coded_list_widgets.h"
#include "common/file_dialogs.h"
#include "platform/dbf/dbf_table.h"
#include "platform/entry_form/integer_box.h"
#include "tests/cashier/cashier_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class OneAnswerFiles : public common::FileDialogService {
public:
    QString path;
    common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
        common::FileDialogAnswer a;
        a.status = common::FileDialogAnswer::Status::Chosen;
        a.fileName = path;
        return a;
    }
};

enum class FileKind { Cash, Bank, Statement };

struct HostileCase {
    const char* name;
    FileKind kind;
    const char* field;
    const char* value;
    const char* refusal;  // after "第1条记录的<field>“<value>”"
};

class HostileFiles : public test::CashierFixture, public testing::WithParamInterface<HostileCase> {
protected:
    void SetUp() override {
        CashierFixture::SetUp();
        common::InstallFileDialogService(&files);
        // A row of each table the imports write, saved the program's way.
        cash({2024, 1, 5}, 100, 0);
        bank({2024, 1, 5}, 0, 40);
        StatementLineEntry e;
        e.key = {QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2024, 1, 5), 1};
        e.credit = m(40);
        e.handler = u("李四");
        e.description = u("对账单");
        ASSERT_EQ(SaveStatementLine(*db, e).kind, LineOutcome::Kind::Saved);
    }
    void TearDown() override {
        statement.reset();
        journal.reset();
        common::InstallFileDialogService(nullptr);
        CashierFixture::TearDown();
    }

    // Every row of every table but the operation log, which records the
    // command's start and refusal (and its row counter).
    QString setDump() {
        QString out;
        auto tables = db->prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN ('GLLog', 'sqlite_sequence') ORDER BY name");
        QStringList names;
        while (tables->next().valueOr(false))
            names << tables->getText(0);
        for (const QString& t : names) {
            auto q = db->prepare(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t));
            if (!q)
                continue;
            out += t + QLatin1Char('\n');
            while (q->next().valueOr(false)) {
                for (int c = 0; c < q->columnCount(); ++c)
                    out += q->value(c).toText() + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
        }
        return out;
    }
    // The lines of `after` that `before` lacks and the other way round.
    static std::string changes(const QString& before, const QString& after) {
        const QStringList a = before.split(QLatin1Char('\n')), b = after.split(QLatin1Char('\n'));
        QString out;
        for (const QString& l : a)
            if (!b.contains(l))
                out += QStringLiteral("- ") + l + QLatin1Char('\n');
        for (const QString& l : b)
            if (!a.contains(l))
                out += QStringLiteral("+ ") + l + QLatin1Char('\n');
        return out.toStdString();
    }

    // A file of the kind with one good record dated 2024-01-20, then the
    // case's value written into its field.
    QString writeFile(FileKind kind, const char* field = nullptr, const char* value = nullptr) {
        using dbf::FieldKind;
        const auto num = [](const char* n, int w, int d) { return dbf::FieldDef{QString::fromLatin1(n), FieldKind::Numeric, w, d}; };
        const auto text = [](const char* n, int w) { return dbf::FieldDef{QString::fromLatin1(n), FieldKind::Character, w, 0}; };
        const dbf::FieldDef date{QStringLiteral("FDate"), FieldKind::Date, 8, 0};
        std::vector<dbf::FieldDef> fields{date, num("FOrderID", 11, 0), text("FAcctID", 15), text("FCyID", 3),
                                          num("FDebit", 20, 4), num("FCredit", 20, 4), text("FExp", 60)};
        if (kind != FileKind::Statement)
            for (const dbf::FieldDef& f : {num("FPeriod", 11, 0), num("FNum", 11, 0), num("FEntryID", 11, 0),
                                           num("FBalance", 20, 4)})
                fields.push_back(f);
        if (kind == FileKind::Bank)
            fields.push_back(num("FFcyAmt", 20, 4));
        const QString file = path(kind == FileKind::Statement ? "state.dbf" : "journal.dbf");
        auto t = dbf::DbfTable::create(file, fields);
        EXPECT_TRUE(t.ok());
        auto r = (*t)->appendRecord();
        EXPECT_TRUE(r.ok());
        EXPECT_TRUE((*t)->setDate(*r, "FDate", QDate(2024, 1, 20)).ok());
        EXPECT_TRUE((*t)->setInteger(*r, "FOrderID", 1).ok());
        EXPECT_TRUE((*t)->setText(*r, "FAcctID", kind == FileKind::Cash ? "100101" : "100201").ok());
        EXPECT_TRUE((*t)->setText(*r, "FCyID", "RMB").ok());
        EXPECT_TRUE((*t)->setMoney(*r, "FDebit", m(12.5)).ok());
        EXPECT_TRUE((*t)->setMoney(*r, "FCredit", Money()).ok());
        EXPECT_TRUE((*t)->setText(*r, "FExp", u("文件")).ok());
        if (kind != FileKind::Statement) {
            EXPECT_TRUE((*t)->setInteger(*r, "FPeriod", 1).ok());
        }
        if (field) {
            EXPECT_TRUE((*t)->setText(*r, QString::fromLatin1(field), QString::fromLatin1(value)).ok());
        }
        EXPECT_TRUE((*t)->close().ok());
        return file;
    }

    // A second record appended to a journal file of writeFile: 5.00 on the
    // debit of 2024-01-21, number 1, then the value written into its field.
    void appendJournalRecord(FileKind kind, const QString& file, const char* field, const char* value) {
        auto t = dbf::DbfTable::open(file, true);
        ASSERT_TRUE(t.ok());
        auto r = (*t)->appendRecord();
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE((*t)->setDate(*r, "FDate", QDate(2024, 1, 21)).ok());
        EXPECT_TRUE((*t)->setInteger(*r, "FOrderID", 1).ok());
        EXPECT_TRUE((*t)->setText(*r, "FAcctID", kind == FileKind::Cash ? "100101" : "100201").ok());
        EXPECT_TRUE((*t)->setText(*r, "FCyID", "RMB").ok());
        EXPECT_TRUE((*t)->setMoney(*r, "FDebit", m(5)).ok());
        EXPECT_TRUE((*t)->setMoney(*r, "FCredit", Money()).ok());
        EXPECT_TRUE((*t)->setInteger(*r, "FPeriod", 1).ok());
        EXPECT_TRUE((*t)->setText(*r, QString::fromLatin1(field), QString::fromLatin1(value)).ok());
        EXPECT_TRUE((*t)->close().ok());
    }

    // The kind's window, opened (its first refresh writes running balances
    // and its layout, which are no part of the import).
    void openWindow(FileKind kind) {
        if (kind == FileKind::Statement) {
            auto w = std::make_unique<frmBankChkNote>(*db);
            JournalFilterDialog& f = w->filterDialog();
            f.activate();
            f.chooseAccount("100201");
            w->firstActivation();
            statement = std::move(w);
            return;
        }
        std::unique_ptr<JournalWindow> w;
        if (kind == FileKind::Cash)
            w = std::make_unique<frmCashJournal>(*db, *scratch);
        else
            w = std::make_unique<frmBankJournal>(*db, *scratch);
        JournalFilterDialog& f = w->filterDialog();
        f.activate();
        f.chooseAccount(kind == FileKind::Cash ? "100101" : "100201");
        f.txtStartPeriod->setValue(1);
        f.txtEndPeriod->setValue(12);
        w->firstActivation();
        journal = std::move(w);
    }
    // Runs the import command of the open window on the file.
    void import(FileKind kind, const QString& file) {
        files.path = file;
        if (kind == FileKind::Statement)
            ASSERT_TRUE(statement->runChildCommand(QStringLiteral("ImportStd")));
        else
            ImportJournalFromFile(*journal);
    }

    std::unique_ptr<frmBankChkNote> statement;
    std::unique_ptr<JournalWindow> journal;
    OneAnswerFiles files;
};

TEST_P(HostileFiles, RefusedWithTheRecordAndNothingWritten) {
    const HostileCase& c = GetParam();
    const QString file = writeFile(c.kind, c.field, c.value);
    openWindow(c.kind);
    const QString before = setDump();
    ui.clearRecords();
    import(c.kind, file);
    const QString refusal = u("第1条记录的") + QString::fromLatin1(c.field) + u("“") + QString::fromLatin1(c.value) +
                            u("”") + u(c.refusal);
    const QStringList prompts = ui.prompts();
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_TRUE(prompts[0].contains(refusal)) << prompts.join("|").toStdString();
    EXPECT_EQ(changes(before, setDump()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Values, HostileFiles,
    testing::Values(
        HostileCase{"cash_text_amount", FileKind::Cash, "FDebit", "abc", "不是金额。"},
        HostileCase{"cash_nan", FileKind::Cash, "FCredit", "NaN", "不是金额。"},
        HostileCase{"cash_exponent", FileKind::Cash, "FDebit", "1e300", "不是金额。"},
        HostileCase{"cash_twenty_digits", FileKind::Cash, "FDebit", "12345678901234567890", "超出金额范围。"},
        HostileCase{"cash_beyond_money_range", FileKind::Cash, "FDebit", "12345678901234.00", "超出金额范围。"},
        HostileCase{"cash_five_decimals", FileKind::Cash, "FDebit", "1.00001", "的小数位超过4位。"},
        HostileCase{"cash_balance", FileKind::Cash, "FBalance", "1e300", "不是金额。"},
        HostileCase{"cash_order_wraps", FileKind::Cash, "FOrderID", "4294967297", "超出整数范围。"},
        HostileCase{"cash_period_text", FileKind::Cash, "FPeriod", "one", "不是整数。"},
        HostileCase{"bank_text_amount", FileKind::Bank, "FCredit", "abc", "不是金额。"},
        HostileCase{"bank_foreign_amount", FileKind::Bank, "FFcyAmt", "NaN", "不是金额。"},
        HostileCase{"bank_beyond_money_range", FileKind::Bank, "FDebit", "-12345678901234", "超出金额范围。"},
        HostileCase{"bank_entry_wraps", FileKind::Bank, "FEntryID", "4294967297", "超出整数范围。"},
        HostileCase{"statement_text_amount", FileKind::Statement, "FDebit", "abc", "不是金额。"},
        HostileCase{"statement_exponent", FileKind::Statement, "FCredit", "1e300", "不是金额。"},
        HostileCase{"statement_twenty_digits", FileKind::Statement, "FDebit", "12345678901234567890", "超出金额范围。"},
        HostileCase{"statement_beyond_money_range", FileKind::Statement, "FCredit", "10000000000000", "超出金额范围。"},
        HostileCase{"statement_order_wraps", FileKind::Statement, "FOrderID", "4294967297", "超出整数范围。"},
        HostileCase{"statement_order_below_one", FileKind::Statement, "FOrderID", "-1", "小于1。"}),
    [](const auto& info) { return std::string(info.param.name); });

class HostileFileHeaders : public HostileFiles {};

// A header that claims 14 million records in a file of one: refused as a
// damaged file by every reader, before it reads a record.
TEST_F(HostileFileHeaders, RecordCountBeyondTheFileIsRefused) {
    for (FileKind kind : {FileKind::Cash, FileKind::Bank, FileKind::Statement}) {
        const QString file = writeFile(kind);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(4));
            const quint32 claimed = 14000000;
            const char bytes[4] = {char(claimed & 0xFF), char((claimed >> 8) & 0xFF), char((claimed >> 16) & 0xFF),
                                   char(claimed >> 24)};
            ASSERT_EQ(f.write(bytes, 4), 4);
        }
        openWindow(kind);
        const QString before = setDump();
        ui.clearRecords();
        import(kind, file);
        const QStringList prompts = ui.prompts();
        ASSERT_FALSE(prompts.isEmpty());
        EXPECT_TRUE(prompts[0].contains(u("文件错误！"))) << prompts.join("|").toStdString();
        EXPECT_EQ(changes(before, setDump()), "");
    }
}

// A file that really holds more records than an import takes is refused when
// it is opened, with the count, and nothing is read or written.
TEST_F(HostileFileHeaders, AFileOfTooManyRecordsIsRefusedByItsSize) {
    for (FileKind kind : {FileKind::Cash, FileKind::Statement}) {
        const QString file = writeFile(kind);
        {
            // Blank records after the first, the end mark and the count.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            const QByteArray head = f.read(12);
            const int headerLength = uchar(head[8]) | uchar(head[9]) << 8;
            const int recordLength = uchar(head[10]) | uchar(head[11]) << 8;
            ASSERT_TRUE(f.resize(headerLength + recordLength));
            ASSERT_TRUE(f.seek(headerLength + recordLength));
            const quint32 records = kMaxFileRecords + 1;
            const QByteArray block = QByteArray(recordLength, ' ').repeated(1000);
            for (quint32 written = 1; written < records;) {
                const quint32 n = std::min<quint32>(1000, records - written);
                ASSERT_EQ(f.write(block.constData(), qint64(n) * recordLength), qint64(n) * recordLength);
                written += n;
            }
            ASSERT_EQ(f.write("\x1A", 1), 1);
            ASSERT_TRUE(f.seek(4));
            const char bytes[4] = {char(records & 0xFF), char((records >> 8) & 0xFF), char((records >> 16) & 0xFF),
                                   char(records >> 24)};
            ASSERT_EQ(f.write(bytes, 4), 4);
        }
        openWindow(kind);
        const QString before = setDump();
        ui.clearRecords();
        import(kind, file);
        const QStringList prompts = ui.prompts();
        ASSERT_FALSE(prompts.isEmpty());
        EXPECT_TRUE(prompts[0].contains(u("文件中有200001条记录，一次最多能引入200000条记录"))) << prompts.join("|").toStdString();
        EXPECT_EQ(changes(before, setDump()), "");
    }
}

// A row's period is its date's: a cash file row dated 2024-01-20 that says
// period 99 goes into January, its close and its balance row.
TEST_F(HostileFileHeaders, TheImportedPeriodComesFromTheDate) {
    openWindow(FileKind::Cash);
    import(FileKind::Cash, writeFile(FileKind::Cash, "FPeriod", "99"));
    ASSERT_EQ(count("SELECT COUNT(*) FROM TRCashJnl WHERE FDate = '2024-01-20'"), 1);
    EXPECT_EQ(count("SELECT FPeriod FROM TRCashJnl WHERE FDate = '2024-01-20'"), 1);
    auto closed = ClosePeriodEnd(*db, {2024, 1, 31}, {});
    ASSERT_TRUE(closed.ok() && *closed);
    EXPECT_EQ(db->scalar("SELECT FDebit FROM TRBankJnlBal WHERE FPeriod = 1 AND FAcctID = '100101' AND FCyID = 'RMB'")
                  ->toMoney(),
              m(112.5));  // the row of 01-05 and the file's
    EXPECT_EQ(LastClosedCashierPeriod(*db, 2024, 1).valueOr(-1), 1);
}

// A statement record with both a debit and a credit would lose one of them:
// the file is refused, naming the record.
TEST_F(HostileFileHeaders, AStatementRecordWithBothSidesIsRefused) {
    const QString file = writeFile(FileKind::Statement, "FCredit", "3");
    openWindow(FileKind::Statement);
    const QString before = setDump();
    ui.clearRecords();
    import(FileKind::Statement, file);
    ASSERT_FALSE(ui.prompts().isEmpty());
    EXPECT_TRUE(ui.prompts()[0].contains(u("第1条记录的FDebit与FCredit同时有金额。"))) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(changes(before, setDump()), "");
}

// A journal file of two records whose second the journal cannot take as the
// file has it is refused whole, naming the record, and the import ends with
// its text for nothing imported; passed over, the record would have left a
// count of one for a file of two.  The journal cannot take: a day's number
// below 1, a date of zeros, both a debit and a credit, the key of the first
// record again (one of the two would be lost), and what the entry dialog
// refuses: a date outside the open periods, no amount, an account that is
// not a detail account of the journal, a currency the set or the account
// does not keep, a foreign amount with no side to go on.
TEST_F(HostileFileHeaders, AJournalRecordTheJournalCannotTakeRefusesTheFile) {
    const QString tail = QStringLiteral("\r\n") + u("无法引入，请确认文件是符合引入要求的记录文件！");
    const QString sameKey = u("第2条记录与第1条记录的科目、币别、日期和序号(FAcctID、FCyID、FDate、FOrderID)相同。");
    struct Case {
        const char* name;
        FileKind kind;
        const char* field;
        const char* value;
        QString refusal;
        const char* field2 = nullptr;
        const char* value2 = nullptr;
    };
    const Case cases[] = {
        {"cash_order_below_one", FileKind::Cash, "FOrderID", "-1", u("第2条记录的FOrderID“-1”小于1。")},
        {"cash_date_of_zeros", FileKind::Cash, "FDate", "00000000", u("第2条记录的FDate“00000000”不是日期。")},
        {"cash_both_sides", FileKind::Cash, "FCredit", "3", u("第2条记录的FDebit与FCredit同时有金额。")},
        {"bank_order_below_one", FileKind::Bank, "FOrderID", "-1", u("第2条记录的FOrderID“-1”小于1。")},
        {"bank_date_of_zeros", FileKind::Bank, "FDate", "00000000", u("第2条记录的FDate“00000000”不是日期。")},
        {"bank_both_sides", FileKind::Bank, "FCredit", "3", u("第2条记录的FDebit与FCredit同时有金额。")},
        {"cash_same_key", FileKind::Cash, "FDate", "20240120", sameKey},
        {"bank_same_key", FileKind::Bank, "FDate", "20240120", sameKey},
        {"cash_far_date", FileKind::Cash, "FDate", "99991231",
         u("第2条记录：期间[1]没有扎账，只能输入本期或下期期间现金日记账")},
        {"cash_later_period", FileKind::Cash, "FDate", "20241231",
         u("第2条记录：期间[1]没有扎账，只能输入本期或下期期间现金日记账")},
        {"bank_later_period", FileKind::Bank, "FDate", "20241231",
         u("第2条记录：期间[1]没有扎账，只能输入本期或下期期间银行存款日记账")},
        {"cash_no_amount", FileKind::Cash, "FDebit", "0", u("第2条记录：借方金额与贷方金额不能同时为零。")},
        {"bank_no_amount", FileKind::Bank, "FDebit", "0", u("第2条记录：借方金额与贷方金额不能同时为零。")},
        {"cash_other_account", FileKind::Cash, "FAcctID", "5501", u("第2条记录的FAcctID“5501”不是现金科目的明细科目。")},
        {"cash_parent_account", FileKind::Cash, "FAcctID", "1001", u("第2条记录的FAcctID“1001”不是现金科目的明细科目。")},
        {"bank_cash_account", FileKind::Bank, "FAcctID", "100101",
         u("第2条记录的FAcctID“100101”不是银行存款科目的明细科目。")},
        {"cash_unknown_currency", FileKind::Cash, "FCyID", "XYZ", u("第2条记录的FCyID“XYZ”不是本账套的币别。")},
        {"cash_currency_the_account_keeps_not", FileKind::Cash, "FCyID", "USD",
         u("第2条记录的FCyID“USD”不是科目100101核算的币别(RMB)。")},
        {"bank_foreign_amount_without_side", FileKind::Bank, "FDebit", "0",
         u("第2条记录的FFcyAmt有金额，FDebit与FCredit却都为零，不知是借方还是贷方。"), "FFcyAmt", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(c.kind);
        appendJournalRecord(c.kind, file, c.field, c.value);
        if (c.field2) {
            auto t = dbf::DbfTable::open(file, true);
            ASSERT_TRUE(t.ok());
            ASSERT_TRUE((*t)->setText(1, QString::fromLatin1(c.field2), QString::fromLatin1(c.value2)).ok());
            ASSERT_TRUE((*t)->close().ok());
        }
        openWindow(c.kind);
        const QString before = setDump();
        ui.clearRecords();
        import(c.kind, file);
        EXPECT_EQ(ui.prompts(), (QStringList{u("文件错误！") + c.refusal + tail, JournalImportDoneText(journal->kind(), 0)}));
        EXPECT_EQ(changes(before, setDump()), "");
    }
}

// A text longer than its journal column (here a summary of 254 bytes in a
// file whose FExp is wider than the export's) refuses the file: the journal
// keeps 60 bytes and the row would be cut or stored beyond its column.
TEST_F(HostileFileHeaders, AJournalTextLongerThanItsColumnRefusesTheFile) {
    using dbf::FieldKind;
    const QString file = path("wide.dbf");
    {
        auto t = dbf::DbfTable::create(file, {{QStringLiteral("FDate"), FieldKind::Date, 8, 0},
                                              {QStringLiteral("FOrderID"), FieldKind::Numeric, 11, 0},
                                              {QStringLiteral("FAcctID"), FieldKind::Character, 15, 0},
                                              {QStringLiteral("FCyID"), FieldKind::Character, 3, 0},
                                              {QStringLiteral("FDebit"), FieldKind::Numeric, 20, 4},
                                              {QStringLiteral("FCredit"), FieldKind::Numeric, 20, 4},
                                              {QStringLiteral("FExp"), FieldKind::Character, 254, 0}});
        ASSERT_TRUE(t.ok());
        auto r = (*t)->appendRecord();
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE((*t)->setDate(*r, "FDate", QDate(2024, 1, 20)).ok());
        ASSERT_TRUE((*t)->setInteger(*r, "FOrderID", 1).ok());
        ASSERT_TRUE((*t)->setText(*r, "FAcctID", "100101").ok());
        ASSERT_TRUE((*t)->setText(*r, "FCyID", "RMB").ok());
        ASSERT_TRUE((*t)->setMoney(*r, "FDebit", m(1)).ok());
        ASSERT_TRUE((*t)->setText(*r, "FExp", QString(254, QLatin1Char('x'))).ok());
        ASSERT_TRUE((*t)->close().ok());
    }
    openWindow(FileKind::Cash);
    const QString before = setDump();
    ui.clearRecords();
    import(FileKind::Cash, file);
    EXPECT_EQ(ui.prompts().value(0), u("文件错误！") + u("第1条记录的FExp超过60个字节。") + QStringLiteral("\r\n") +
                                         u("无法引入，请确认文件是符合引入要求的记录文件！"));
    EXPECT_EQ(changes(before, setDump()), "");
}

// A record of an account the chart does not hold is passed over with the
// notice, in every file the cashier reads, and the other records go in: no
// window of the set could show its row.
TEST_F(HostileFileHeaders, ARecordOfAnAccountTheSetLacksIsPassedOver) {
    struct Case {
        const char* name;
        FileKind kind;
        const char* table;
    } cases[] = {{"cash", FileKind::Cash, "TRCashJnl"},
                 {"bank", FileKind::Bank, "TRBankJnl"},
                 {"statement", FileKind::Statement, "TRBankChkNote"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(c.kind, "FAcctID", "999999");
        {
            auto t = dbf::DbfTable::open(file, true);
            ASSERT_TRUE(t.ok());
            auto r = (*t)->appendRecord();
            ASSERT_TRUE(r.ok());
            ASSERT_TRUE((*t)->setDate(*r, "FDate", QDate(2024, 1, 21)).ok());
            ASSERT_TRUE((*t)->setInteger(*r, "FOrderID", 1).ok());
            ASSERT_TRUE((*t)->setText(*r, "FAcctID", c.kind == FileKind::Cash ? "100101" : "100201").ok());
            ASSERT_TRUE((*t)->setText(*r, "FCyID", "RMB").ok());
            ASSERT_TRUE((*t)->setMoney(*r, "FDebit", m(5)).ok());
            ASSERT_TRUE((*t)->close().ok());
        }
        openWindow(c.kind);
        const std::int64_t rows = count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table)));
        ui.clearRecords();
        import(c.kind, file);
        EXPECT_EQ(ui.prompts().value(0), u("不能引入本账套中不存在的科目的记录。")) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table))), rows + 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FAcctID = '999999'").arg(QLatin1String(c.table))), 0);
    }
}

// A statement record the statement window could not have made refuses the
// whole file, naming the record and the reason, and nothing is stored: an
// account that is no detail bank account, a currency the set or the account
// does not keep, a text longer than its column (bytes, as the set stores
// them), a date outside the bank journal's open periods (one of the year
// 9999 would be stored as period 95,712), no amount at all.  The file's
// columns are wider than the standard file's, as another program may write.
TEST_F(HostileFileHeaders, AStatementRecordTheStatementCannotTakeRefusesTheFile) {
    const QString head = u("读取文件时发生了错误：文件错误！");
    struct Case {
        const char* name;
        const char* field;
        QString value;
        QString refusal;
    };
    const QString open = u("第1条记录：期间[1]没有扎账，只能引入本期或下期期间的银行对账单。");
    const Case cases[] = {
        {"revenue_account", "FAcctID", "6001", u("第1条记录的FAcctID“6001”不是银行存款科目的明细科目。")},
        {"cash_account", "FAcctID", "100101", u("第1条记录的FAcctID“100101”不是银行存款科目的明细科目。")},
        {"parent_account", "FAcctID", "1002", u("第1条记录的FAcctID“1002”不是银行存款科目的明细科目。")},
        {"unknown_currency", "FCyID", "XYZ", u("第1条记录的FCyID“XYZ”不是本账套的币别。")},
        {"currency_the_account_keeps_not", "FCyID", "USD", u("第1条记录的FCyID“USD”不是科目100201核算的币别(RMB)。")},
        {"summary_of_254_bytes", "FExp", QString(254, QLatin1Char('x')), u("第1条记录的FExp超过60个字节。")},
        {"summary_of_31_hanzi", "FExp", QString(31, QChar(0x6C49)), u("第1条记录的FExp超过60个字节。")},
        {"settlement_number_of_30_bytes", "FSettleNo", QString(30, QLatin1Char('9')), u("第1条记录的FSettleNo超过8个字节。")},
        {"settlement_code_of_30_bytes", "FSettleCd", QString(30, QLatin1Char('C')), u("第1条记录的FSettleCd超过8个字节。")},
        {"year_9999", "FDate", "99991231", open},
        {"later_period", "FDate", "20241231", open},
        {"no_amount", "FDebit", "0", u("第1条记录：银行借方与银行贷方不能同时为零！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        using dbf::FieldKind;
        const QString file = path("wide_state.dbf");
        QFile::remove(file);
        {
            auto t = dbf::DbfTable::create(file, {{QStringLiteral("FDate"), FieldKind::Date, 8, 0},
                                                  {QStringLiteral("FAcctID"), FieldKind::Character, 15, 0},
                                                  {QStringLiteral("FCyID"), FieldKind::Character, 6, 0},
                                                  {QStringLiteral("FSettleCd"), FieldKind::Character, 30, 0},
                                                  {QStringLiteral("FSettleNo"), FieldKind::Character, 30, 0},
                                                  {QStringLiteral("FOrderID"), FieldKind::Numeric, 11, 0},
                                                  {QStringLiteral("FDebit"), FieldKind::Numeric, 20, 4},
                                                  {QStringLiteral("FCredit"), FieldKind::Numeric, 20, 4},
                                                  {QStringLiteral("FExp"), FieldKind::Character, 254, 0}});
            ASSERT_TRUE(t.ok());
            auto r = (*t)->appendRecord();
            ASSERT_TRUE(r.ok());
            ASSERT_TRUE((*t)->setDate(*r, "FDate", QDate(2024, 1, 20)).ok());
            ASSERT_TRUE((*t)->setText(*r, "FAcctID", "100201").ok());
            ASSERT_TRUE((*t)->setText(*r, "FCyID", "RMB").ok());
            ASSERT_TRUE((*t)->setInteger(*r, "FOrderID", 1).ok());
            ASSERT_TRUE((*t)->setMoney(*r, "FDebit", m(12.5)).ok());
            ASSERT_TRUE((*t)->setText(*r, "FExp", u("文件")).ok());
            ASSERT_TRUE((*t)->setText(*r, QString::fromLatin1(c.field), c.value).ok());
            ASSERT_TRUE((*t)->close().ok());
        }
        openWindow(FileKind::Statement);
        const QString before = setDump();
        ui.clearRecords();
        import(FileKind::Statement, file);
        EXPECT_EQ(ui.prompts(), QStringList{head + c.refusal});
        EXPECT_EQ(changes(before, setDump()), "");
    }
    // The same file with good values goes in whole.
    openWindow(FileKind::Statement);
    ui.clearRecords();
    import(FileKind::Statement, writeFile(FileKind::Statement));
    EXPECT_EQ(ui.prompts(), QStringList{u("已成功引入了指定文件中的 1 条银行对账单记录。")});
    EXPECT_EQ(db->scalar("SELECT FAmount FROM TRBankChkNote WHERE FDate = '2024-01-20'")->toMoney(), m(12.5));
}

// A statement file with one key twice would store one of the two lines: the
// file is refused, naming both records.
TEST_F(HostileFileHeaders, AStatementKeyTwiceRefusesTheFile) {
    const QString file = writeFile(FileKind::Statement);
    {
        auto t = dbf::DbfTable::open(file, true);
        ASSERT_TRUE(t.ok());
        auto r = (*t)->appendRecord();
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE((*t)->setDate(*r, "FDate", QDate(2024, 1, 20)).ok());
        ASSERT_TRUE((*t)->setInteger(*r, "FOrderID", 1).ok());
        ASSERT_TRUE((*t)->setText(*r, "FAcctID", "100201").ok());
        ASSERT_TRUE((*t)->setText(*r, "FCyID", "rmb").ok());
        ASSERT_TRUE((*t)->setMoney(*r, "FDebit", m(7)).ok());
        ASSERT_TRUE((*t)->close().ok());
    }
    openWindow(FileKind::Statement);
    const QString before = setDump();
    ui.clearRecords();
    import(FileKind::Statement, file);
    ASSERT_FALSE(ui.prompts().isEmpty());
    EXPECT_TRUE(ui.prompts()[0].contains(
        u("第2条记录与第1条记录的科目、币别、日期和序号(FAcctID、FCyID、FDate、FOrderID)相同。")))
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(changes(before, setDump()), "");
}

// The same files with good values go in: the checks refuse only what the
// journal cannot hold.
TEST_F(HostileFileHeaders, GoodValuesAtTheEdgesAreStoredAsTheFileHasThem) {
    openWindow(FileKind::Cash);
    import(FileKind::Cash, writeFile(FileKind::Cash, "FDebit", "9999999999999.99"));
    EXPECT_EQ(db->scalar("SELECT FDebit FROM TRCashJnl WHERE FDate = '2024-01-20'")->toMoney(),
              *Money::parse(QStringLiteral("9999999999999.99")));
    openWindow(FileKind::Statement);
    import(FileKind::Statement, writeFile(FileKind::Statement, "FDebit", "  1.2500"));
    EXPECT_EQ(db->scalar("SELECT FAmount FROM TRBankChkNote WHERE FDate = '2024-01-20'")->toMoney(), m(1.25));
    openWindow(FileKind::Bank);
    import(FileKind::Bank, writeFile(FileKind::Bank, "FOrderID", "2147483647"));
    EXPECT_EQ(db->scalar("SELECT FOrderID FROM TRBankJnl WHERE FDate = '2024-01-20'")->toInt(), 2147483647);
}

}  // namespace
}  // namespace qb::cashier
