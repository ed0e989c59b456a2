// Contract exchange files through the journal's 引出合同 and 引入合同, on
// sets made by CreateAccountSet and opened after a logon: the export of
// what the journal lists, a round trip into another set, and the files the
// import refuses whole.
#include "admin/admin_globals.h"
#include "basedata/dlgEditEmpGroup.h"
#include "common/app_session.h"
#include "common/file_dialogs.h"
#include "contacts/contracts/contract_files.h"
#include "contacts/contracts/contract_records.h"
#include "contacts/contracts/dlgFindVct.h"
#include "contacts/contracts/frmContract.h"
#include "db/current_db.h"
#include "platform/dbf/dbf_table.h"
#include "platform/text/gbk_text.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/contacts/contract_fixture.h"

#include <QDir>
#include <QFile>
#include <deque>
#include <optional>
#include <gtest/gtest.h>

namespace qb::contacts {
namespace {

using test::u;

constexpr auto yuan = &test::Yuan;

class ScriptedFiles : public common::FileDialogService {
public:
    common::FileDialogAnswer ask(const common::FileDialogRequest& request) override {
        requests.push_back(request);
        common::FileDialogAnswer a;
        if (answers.empty())
            return a;
        a.status = common::FileDialogAnswer::Status::Chosen;
        a.fileName = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<QString> answers;
    std::vector<common::FileDialogRequest> requests;
};

class ContractFiles : public test::ContractFixture {
protected:
    void SetUp() override {
        test::ContractFixture::SetUp();
        m_previous = common::InstallFileDialogService(&files);
        type = addType();
    }
    // A contract type added through the type editor; its id.
    int addType() {
        basedata::dlgEditEmpGroup d(*db);
        d.tag = QStringLiteral("CtType_Add");
        d.showAccountRow(u("合同兑现科目："));
        d.txtGroupName->setText(u("销售合同"));
        d.txtAcctID->setText(QStringLiteral("1122"));
        EXPECT_TRUE(d.ok()) << ui.prompts().join(QLatin1Char('|')).toStdString();
        ui.clearRecords();
        return int(d.rowId);
    }
    void TearDown() override {
        journal.reset();
        common::InstallFileDialogService(m_previous);
        ContractJournalLauncher::unloadFilter();
        test::ContractFixture::TearDown();
    }
    void add(const QString& id, const QString& name, double total, std::vector<ContractLine> entries = {}) {
        ContractHeader h;
        h.mode = ContractMode::New;
        h.entriesChanged = true;
        h.FID = id;
        h.FName = name;
        h.FTotal = yuan(total);
        h.FBudget = yuan(total + 1);
        h.FYJ = yuan(20);
        h.FPreparer = QStringLiteral("Lee");
        h.FTypeID = type;
        h.FNote = u("第一条：供货");
        h.FItem = u("厂房");
        h.FOtherName = u("甲公司");
        h.FDate = h.FAgentDate = QDate(2024, 1, 10);
        h.FBeginDate = QDate(2024, 1, 1);
        h.FEndDate = QDate(2024, 12, 31);
        ContractToOpen().number.clear();
        ASSERT_TRUE(SaveContract(*db, h, entries));
    }
    static ContractLine line(double received, double paid) {
        ContractLine l;
        l.FDate = QDate(2024, 1, 20);
        l.FGetMoney = yuan(received);
        l.FOutMoney = yuan(paid);
        l.FAcctID = QStringLiteral("100201");
        l.FExp = u("兑现款");
        return l;
    }
    frmContract& openJournal() {
        journal = std::make_unique<frmContract>(*db, *temp);
        journal->RefreshLdg();
        return *journal;
    }
    std::int64_t logs(const char* id, int state) {
        return count(QStringLiteral("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = ? AND FStatement = ?"),
                     {QString::fromLatin1(id), state});
    }
    // A table of the contract layout with the records given.
    void writeFile(const QString& file, const std::vector<std::pair<QString, int>>& records,
                   const QString& without = QString()) {
        std::vector<dbf::FieldDef> fields;
        for (const dbf::FieldDef& f : ContractFileFields())
            if (f.name != without)
                fields.push_back(f);
        for (dbf::FieldDef& f : fields)
            if (f.name == QLatin1String("FID"))
                f.width = 40;
        auto t = dbf::DbfTable::create(file, fields);
        ASSERT_TRUE(t);
        for (const auto& [number, entry] : records) {
            auto i = (*t)->appendRecord();
            ASSERT_TRUE(i);
            ASSERT_TRUE((*t)->setText(*i, QStringLiteral("FID"), number));
            ASSERT_TRUE((*t)->setInteger(*i, QStringLiteral("FEntry"), entry));
            ASSERT_TRUE((*t)->setMoney(*i, QStringLiteral("FDebit"), yuan(5)));
        }
        ASSERT_TRUE((*t)->close());
    }

    // One record of a crafted file: its number, FEntry, type (none: empty)
    // and amounts.
    struct Rec {
        Rec(const QString& n, int e = -1, std::optional<qint64> t = std::nullopt, double d = 0, double c = 0)
            : number(n), entry(e), type(t), debit(d), credit(c) {}
        QString number;
        int entry;
        std::optional<qint64> type;
        double debit, credit;
    };
    void writeRecords(const QString& file, const std::vector<Rec>& records) {
        auto t = dbf::DbfTable::create(file, ContractFileFields());
        ASSERT_TRUE(t);
        for (const Rec& r : records) {
            auto i = (*t)->appendRecord();
            ASSERT_TRUE(i);
            ASSERT_TRUE((*t)->setText(*i, QStringLiteral("FID"), r.number));
            ASSERT_TRUE((*t)->setInteger(*i, QStringLiteral("FEntry"), r.entry));
            ASSERT_TRUE((*t)->setText(*i, QStringLiteral("FName"), u("合同") + r.number));
            if (r.type) {
                ASSERT_TRUE((*t)->setInteger(*i, QStringLiteral("FTypeID"), *r.type));
            }
            // An entry without amounts given receives 5.
            const double debit = r.entry >= 0 && r.debit == 0 && r.credit == 0 ? 5 : r.debit;
            if (debit != 0) {
                ASSERT_TRUE((*t)->setMoney(*i, QStringLiteral("FDebit"), yuan(debit)));
            }
            if (r.credit != 0) {
                ASSERT_TRUE((*t)->setMoney(*i, QStringLiteral("FCredit"), yuan(r.credit)));
            }
        }
        ASSERT_TRUE((*t)->close());
    }

    ScriptedFiles files;
    std::unique_ptr<frmContract> journal;
    int type = 0;

private:
    common::FileDialogService* m_previous = nullptr;
};

TEST_F(ContractFiles, AnEmptyJournalExportsAnEmptyTableAndANameInUseIsAskedAgain) {
    frmContract& j = openJournal();
    const QString taken = path("taken.DBF");
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    files.answers = {taken, path("out.DBF")};
    ASSERT_TRUE(j.Bar_Click(QStringLiteral("ExportVct")));
    EXPECT_EQ(ui.prompts(), (QStringList{u("引出文件") + taken + u("已经存在，请更换文件名。"),
                                         u("已成功引出了当前的 0 条合同记录。")}));
    ASSERT_EQ(files.requests.size(), 2u);
    EXPECT_EQ(files.requests[0].title, u("引出合同"));
    EXPECT_EQ(files.requests[0].filter, u("合同文件(*.DBF)|*.DBF"));
    EXPECT_FALSE(files.requests[0].confirmOverwrite);
    QFile f(taken);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    auto t = dbf::DbfTable::open(path("out.DBF"));
    ASSERT_TRUE(t);
    EXPECT_EQ((*t)->recordCount(), 0);
    EXPECT_EQ((*t)->fields().size(), 34u);
    EXPECT_EQ(logs("CT04002", 3), 1);
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(path("")).entryList({QStringLiteral("~*")}, QDir::Files).size(), 0);

    // Cancelling the dialog writes nothing and logs the failure.
    ui.clearRecords();
    ASSERT_TRUE(j.Bar_Click(QStringLiteral("ExportVct")));
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_EQ(logs("CT04002", 4), 1);
}

TEST_F(ContractFiles, AContractTravelsIntoAnotherSet) {
    ContractLine paid = line(300, 0);
    paid.FVchYear = 2024;
    paid.FPeriod = 1;
    paid.FGroup = u("记");
    paid.FNum = 9;
    ContractLine deposit = line(50, 0);
    deposit.FIsYj = true;
    ContractLine opening = line(100, 0);
    opening.FIsInit = true;
    opening.FDate = QDate();
    add(QStringLiteral("A01"), u("一个名字很长的供货合同，长到超过文件里六十个字节的合同名称字段，要在整字处截断"), 1000,
        {paid, deposit, opening});
    add(QStringLiteral("B01"), u("乙"), 80);
    ASSERT_TRUE(db->exec("UPDATE Contract SET FChecker = 'Lee', FCasher = 'Wang', FItem1 = 'x'").ok());
    frmContract& j = openJournal();
    ASSERT_EQ(j.rows().size(), 5u);
    const QString file = path("contracts.DBF");
    files.answers = {file};
    ASSERT_TRUE(j.Bar_Click(QStringLiteral("ExportVct")));
    EXPECT_EQ(ui.prompts(), QStringList{u("已成功引出了当前的 5 条合同记录。")});
    journal.reset();

    // Into a set of its own, by another user's hand.
    const QString other = createSet(QStringLiteral("other.AIS"));
    ASSERT_TRUE(logOnAndOpen(other, QStringLiteral("Manager")));
    db = db::CurrentDb();
    ASSERT_EQ(count("SELECT COUNT(*) FROM Contract"), 0);
    addAccount(QStringLiteral("1122"), u("应收账款"));
    ASSERT_EQ(addType(), type);  // the same type, first in either set
    // The entries' counter account is not in this set yet: the file is
    // refused whole, as the document refuses the account.
    files.answers = {file};
    ui.clearRecords();
    frmContract& k = openJournal();
    ASSERT_TRUE(k.Bar_Click(QStringLiteral("ImportVct")));
    EXPECT_EQ(ui.prompts(), (QStringList{u("打开文件错误，请确认文件是符合引入要求的记录文件！") + QStringLiteral("\r\n") +
                                             u("文件错误！第2条记录的FAcctID不是可用的明细科目。"),
                                         u("指定的数据文件中没有符合引入条件的记录。")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract"), 0);
    addAccount(QStringLiteral("100201"), u("工行"));
    files.answers = {file};
    ui.clearRecords();
    ASSERT_TRUE(k.Bar_Click(QStringLiteral("ImportVct")));
    EXPECT_EQ(ui.prompts(), QStringList{u("往当前合同引入了 5 条合同记录。")});
    EXPECT_EQ(files.requests.back().title, u("引入合同"));
    EXPECT_EQ(k.contractCount(), 2);
    EXPECT_EQ(logs("CT04003", 3), 1);

    ContractHeader h;
    h.FID = QStringLiteral("A01");
    std::vector<ContractLine> e;
    ASSERT_TRUE(LoadContract(*db, h, e));
    EXPECT_TRUE(u("一个名字很长的供货合同，长到超过文件里六十个字节的合同名称字段，要在整字处截断").startsWith(h.FName));
    EXPECT_GE(ToGbk(h.FName).size(), 58);  // cut at a whole character
    EXPECT_LE(ToGbk(h.FName).size(), 60);
    EXPECT_EQ(h.FNote, u("第一条：供货"));
    EXPECT_EQ(h.FItem, u("厂房"));
    EXPECT_EQ(h.FOtherName, u("甲公司"));
    EXPECT_EQ(h.FTotal, yuan(1000));
    EXPECT_EQ(h.FBudget, yuan(1001));
    EXPECT_EQ(h.FYJ, yuan(20));
    EXPECT_EQ(h.FTypeID, type);
    EXPECT_EQ(h.FBeginDate, QDate(2024, 1, 1));
    EXPECT_EQ(h.FEndDate, QDate(2024, 12, 31));
    EXPECT_EQ(h.FChecker, QString());
    EXPECT_EQ(h.FCasher, QString());
    EXPECT_EQ(h.FItem1, QString());
    EXPECT_EQ(h.FPreparer, common::CurrentSession.userName);
    // The balance is the one the entries make, as in the set it came from
    // (the file carries the total in the contract's FBal).
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FID = 'A01' AND FBal = ? AND FChecker IS NULL", {yuan(600)}), 1);
    EXPECT_EQ(h.balance, yuan(600));
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].FGetMoney, yuan(300));
    EXPECT_EQ(e[0].FNum, 0);
    EXPECT_EQ(e[0].FExp, u("兑现款"));
    EXPECT_EQ(e[0].FAcctID, QStringLiteral("100201"));
    EXPECT_TRUE(e[1].FIsYj);
    EXPECT_EQ(e[1].FGetMoney, yuan(50));
    EXPECT_TRUE(e[2].FIsInit);
    EXPECT_FALSE(e[2].FDate.isValid());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FNum IS NULL AND FVchYear IS NULL"), 3);

    // Every contract of the file is there now.
    ui.clearRecords();
    files.answers = {file};
    ASSERT_TRUE(k.Bar_Click(QStringLiteral("ImportVct")));
    EXPECT_EQ(ui.prompts(), QStringList{u("指定的数据文件中没有符合引入条件的记录。")});
    EXPECT_EQ(logs("CT04003", 4), 2);  // the refused file and this one
}

TEST_F(ContractFiles, AFileThatDoesNotFitIsRefusedWhole) {
    frmContract& j = openJournal();
    const QString open = u("打开文件错误，请确认文件是符合引入要求的记录文件！") + QStringLiteral("\r\n");
    const QString nothing = u("指定的数据文件中没有符合引入条件的记录。");
    auto import = [&](const QString& file) {
        ui.clearRecords();
        files.answers = {file};
        EXPECT_TRUE(j.Bar_Click(QStringLiteral("ImportVct")));
        return ui.prompts();
    };
    {
        QFile f(path("notes.DBF"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("FID,FName\nA01,x\n");
    }
    EXPECT_EQ(import(path("notes.DBF")), (QStringList{open + u("不是DBF文件！"), nothing}));

    // A number past 20 characters: nothing of the file is added.
    writeFile(path("long.DBF"), {{QStringLiteral("A02"), -1}, {QString(25, QLatin1Char('N')), -1}});
    EXPECT_EQ(import(path("long.DBF")),
              (QStringList{open + u("文件错误！第2条记录的合同编号超过20个字符。"), nothing}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract"), 0);

    writeFile(path("short.DBF"), {{QStringLiteral("A02"), -1}}, QStringLiteral("FIsYj"));
    EXPECT_EQ(import(path("short.DBF")), (QStringList{open + u("文件错误！缺少字段 FIsYj。"), nothing}));

    writeFile(path("empty.DBF"), {});
    EXPECT_EQ(import(path("empty.DBF")), (QStringList{u("指定的数据库文件没有合同记录！"), nothing}));
}

// Files whose records do not make contracts of this set are refused whole
// through 引入合同, the message naming the record and its field; nothing of
// the file is stored, and the good file that follows comes in whole.
TEST_F(ContractFiles, RecordsThatMakeNoContractRefuseTheFile) {
    frmContract& j = openJournal();
    const QString refused = u("打开文件错误，请确认文件是符合引入要求的记录文件！") + QStringLiteral("\r\n") + u("文件错误！");
    const QString nothing = u("指定的数据文件中没有符合引入条件的记录。");
    auto import = [&](const QString& file) {
        ui.clearRecords();
        files.answers = {file};
        EXPECT_TRUE(j.Bar_Click(QStringLiteral("ImportVct")));
        return ui.prompts();
    };
    // Each file starts with a good contract M01, which must not come in.
    const Rec good{QStringLiteral("M01"), -1};
    struct Case {
        const char* name;
        std::vector<Rec> records;
        const char* reason;
    };
    const Case cases[] = {
        {"entries_without_their_contract",
         {good, {QStringLiteral("C01"), 0}, {QStringLiteral("C01"), 1}},
         "第2条记录的FID在文件中没有合同记录。"},
        {"type_past_a_long", {good, {QStringLiteral("K01"), -1, 4294967297LL}}, "第2条记录的FTypeID不是合同类别号。"},
        {"type_negative", {good, {QStringLiteral("K01"), -1, -5}}, "第2条记录的FTypeID不是合同类别号。"},
        {"type_the_set_lacks", {good, {QStringLiteral("K01"), -1, 999}}, "第2条记录的FTypeID不是合同类别号。"},
        {"type_at_the_long_limit",
         {good, {QStringLiteral("K01"), -1}, {QStringLiteral("K02"), -1, 2147483647LL}},
         "第3条记录的FTypeID不是合同类别号。"},
        {"received_and_paid",
         {good, {QStringLiteral("K01"), -1}, {QStringLiteral("K01"), 0, std::nullopt, 5, 3}},
         "第3条记录的FDebit和FCredit同时有金额。"},
        {"contract_twice",
         {good, {QStringLiteral("K01"), -1}, {QStringLiteral("K01"), 0}, {QStringLiteral("k01"), -1}},
         "第4条记录的FID与第2条记录重复。"},
        {"entry_twice",
         {good, {QStringLiteral("K01"), -1}, {QStringLiteral("K01"), 0}, {QStringLiteral("K01"), 0}},
         "第4条记录的FEntry与第3条记录重复。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".DBF"));
        writeRecords(file, c.records);
        EXPECT_EQ(import(file), (QStringList{refused + u(c.reason), nothing}));
        EXPECT_EQ(count("SELECT COUNT(*) FROM Contract"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry"), 0);
    }

    // The file with the contract record of those entries comes in whole,
    // its types as written (0: written where the set had no type).
    writeRecords(path("proper.DBF"), {{QStringLiteral("C01"), -1, type}, {QStringLiteral("C01"), 0},
                                      {QStringLiteral("C01"), 1, std::nullopt, 0, 3}, {QStringLiteral("C02"), -1, 0}});
    EXPECT_EQ(import(path("proper.DBF")), QStringList{u("往当前合同引入了 4 条合同记录。")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FID = 'C01' AND FTypeID = ?", {type}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FID = 'C02' AND FTypeID = 0"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'C01'"), 2);

    // Entries a set holds under a number without its contract (written by
    // hand: earlier builds imported them alone, no road of the program
    // writes them now) refuse the file that brings the contract; the
    // contract of the file before it is not kept either.
    ASSERT_TRUE(db->exec("INSERT INTO ContractEntry (FID, FEntry, FGetMoney) VALUES ('D01', 0, 50000)").ok());
    writeRecords(path("clash.DBF"),
                 {{QStringLiteral("A00"), -1}, {QStringLiteral("D01"), -1}, {QStringLiteral("D01"), 0}});
    EXPECT_EQ(import(path("clash.DBF")),
              (QStringList{refused + u("第2条记录的FID在账套中已有兑现记录而没有合同。"), nothing}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry"), 3);
}

// An entry the contract document would not take refuses the file, named by
// its record and field: a counter account the set does not hold, a parent
// account or one the user may not use (the document's "无效科目代码！"), an
// entry with no counter account and no amount, an amount past what the
// document's boxes hold, alone or summed over a contract's entries.
// Nothing of such a file is stored; what the document does store (an
// entry with a counter account and no amount, one without a counter
// account) comes in.
TEST_F(ContractFiles, EntriesTheDocumentWouldRefuseRefuseTheFile) {
    frmContract& j = openJournal();
    const QString refused = u("打开文件错误，请确认文件是符合引入要求的记录文件！") + QStringLiteral("\r\n") + u("文件错误！");
    const QString nothing = u("指定的数据文件中没有符合引入条件的记录。");
    auto import = [&](const QString& file) {
        ui.clearRecords();
        files.answers = {file};
        EXPECT_TRUE(j.Bar_Click(QStringLiteral("ImportVct")));
        return ui.prompts().join('|').toStdString();
    };
    // number, FEntry, counter account, received, paid, and a contract's
    // total (texts as written into the file).
    struct E {
        const char* number;
        int entry;
        const char* acct = "";
        const char* debit = "";
        const char* credit = "";
        const char* total = "100";
    };
    auto write = [&](const QString& file, const std::vector<E>& records) {
        auto t = dbf::DbfTable::create(file, ContractFileFields());
        ASSERT_TRUE(t);
        for (const E& r : records) {
            auto i = (*t)->appendRecord();
            ASSERT_TRUE(i);
            auto text = [&](const char* field, const char* value) {
                ASSERT_TRUE((*t)->setText(*i, QString::fromLatin1(field), QString::fromLatin1(value)));
            };
            text("FID", r.number);
            ASSERT_TRUE((*t)->setInteger(*i, QStringLiteral("FEntry"), r.entry));
            if (r.entry < 0) {
                text("FName", "Contract");
                text("FTotal", r.total);
            } else {
                text("FAcctID", r.acct);
                text("FDebit", r.debit);
                text("FCredit", r.credit);
            }
        }
        ASSERT_TRUE((*t)->close());
    };
    const E good{"M01", -1};
    const E k01{"K01", -1};
    struct Case {
        const char* name;
        std::vector<E> records;
        const char* reason;
    };
    const Case cases[] = {
        {"account_unknown", {good, k01, {"K01", 0, "999999", "5"}}, "第3条记录的FAcctID不是可用的明细科目。"},
        {"account_a_parent", {good, k01, {"K01", 0, "1002", "5"}}, "第3条记录的FAcctID不是可用的明细科目。"},
        {"account_with_a_blank", {good, k01, {"K01", 0, "ZZ 9", "", "5"}}, "第3条记录的FAcctID不是可用的明细科目。"},
        {"no_account_no_amount", {good, k01, {"K01", 0, "", "0"}}, "第3条记录没有对方科目，也没有收款金额或付款金额。"},
        {"amount_past_the_limit", {good, k01, {"K01", 0, "", "10000000000000"}}, "第3条记录的FDebit超过金额上限。"},
        {"total_past_the_limit", {good, {"K01", -1, "", "", "", "-10000000000000"}}, "第2条记录的FTotal超过金额上限。"},
        {"entries_past_the_limit_together",
         {good, k01, {"K01", 0, "", "", "9000000000000"}, {"K01", 1, "", "", "1000000000000"}},
         "第4条记录使合同K01的付款合计超过金额上限。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".DBF"));
        write(file, c.records);
        EXPECT_EQ(import(file), QStringList({refused + u(c.reason), nothing}).join('|').toStdString());
        EXPECT_EQ(count("SELECT COUNT(*) FROM Contract"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry"), 0);
    }

    // An account the user may not use, with account rights on.
    const bool wasOn = admin::AcctRightsOn;
    admin::AcctRightsOn = true;
    ASSERT_TRUE(db->exec("DELETE FROM GLAcctRight WHERE FAcctID = '100201'").ok());
    write(path("forbidden.DBF"), {good, k01, {"K01", 0, "100201", "5"}});
    EXPECT_EQ(import(path("forbidden.DBF")),
              QStringList({refused + u("第3条记录的FAcctID不是可用的明细科目。"), nothing}).join('|').toStdString());
    admin::AcctRightsOn = wasOn;
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract"), 0);

    // What the document stores comes in whole: a detail account, no
    // account with an amount, an account with no amount, an amount at the
    // limit of the document's boxes.
    write(path("proper.DBF"), {good, k01, {"K01", 0, "100201", "5"}, {"K01", 1, "", "7"}, {"K01", 2, "100201"},
                               {"K02", -1}, {"K02", 0, "", "9999999999999.99"}});
    EXPECT_EQ(import(path("proper.DBF")), u("往当前合同引入了 7 条合同记录。").toStdString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'K01' AND FAcctID = '100201'"), 2);
    EXPECT_EQ(GetContractBalance(*db, QStringLiteral("K01")), yuan(88));
}

// The stored balance of an imported contract is made from its entries,
// whatever the file's FBal says: the contract query's 合同余额 and the
// document then agree.
TEST_F(ContractFiles, AnImportedBalanceIsMadeFromTheEntries) {
    frmContract& j = openJournal();
    const QString file = path("balances.DBF");
    {
        auto t = dbf::DbfTable::create(file, ContractFileFields());
        ASSERT_TRUE(t);
        // number, FEntry, total, FBal ("" blank), received, deposit
        struct R {
            const char* number;
            int entry;
            double total;
            const char* bal;
            double received;
            bool deposit;
        };
        const R records[] = {
            {"T01", -1, 100, "100", 0, false},  {"T01", 0, 0, "", 5, false},
            {"T02", -1, 100, "99999", 0, false}, {"T02", 0, 0, "", 5, false},
            {"T03", -1, 100, "", 0, false},     {"T03", 0, 0, "", 5, false}, {"T03", 1, 0, "", 30, true},
            {"T04", -1, 80, "", 0, false},
        };
        for (const R& r : records) {
            auto i = (*t)->appendRecord();
            ASSERT_TRUE(i);
            ASSERT_TRUE((*t)->setText(*i, QStringLiteral("FID"), QString::fromLatin1(r.number)));
            ASSERT_TRUE((*t)->setInteger(*i, QStringLiteral("FEntry"), r.entry));
            if (r.entry < 0) {
                ASSERT_TRUE((*t)->setText(*i, QStringLiteral("FName"), QString::fromLatin1(r.number)));
                ASSERT_TRUE((*t)->setMoney(*i, QStringLiteral("FTotal"), yuan(r.total)));
            } else {
                ASSERT_TRUE((*t)->setMoney(*i, QStringLiteral("FDebit"), yuan(r.received)));
                ASSERT_TRUE((*t)->setLogical(*i, QStringLiteral("FIsYj"), r.deposit));
            }
            if (*r.bal) {
                ASSERT_TRUE((*t)->setMoney(*i, QStringLiteral("FBal"), yuan(QByteArray(r.bal).toDouble())));
            }
        }
        ASSERT_TRUE((*t)->close());
    }
    files.answers = {file};
    ASSERT_TRUE(j.Bar_Click(QStringLiteral("ImportVct")));
    EXPECT_EQ(ui.prompts(), QStringList{u("往当前合同引入了 8 条合同记录。")});
    const std::pair<const char*, double> expected[] = {{"T01", 95}, {"T02", 95}, {"T03", 95}, {"T04", 80}};
    for (const auto& [number, balance] : expected) {
        SCOPED_TRACE(number);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FID = ? AND FBal = ?",
                        {QString::fromLatin1(number), yuan(balance)}),
                  1);
        EXPECT_EQ(GetContractBalance(*db, QString::fromLatin1(number)), yuan(balance));
    }

    // With vouchers required only the opening records count: an imported
    // entry has no voucher.
    setPref("FCTVch", true);
    {
        auto t = dbf::DbfTable::create(path("required.DBF"), ContractFileFields());
        ASSERT_TRUE(t);
        for (int entry : {-1, 0, 1}) {
            auto i = (*t)->appendRecord();
            ASSERT_TRUE(i);
            ASSERT_TRUE((*t)->setText(*i, QStringLiteral("FID"), QStringLiteral("T05")));
            ASSERT_TRUE((*t)->setInteger(*i, QStringLiteral("FEntry"), entry));
            if (entry < 0) {
                ASSERT_TRUE((*t)->setMoney(*i, QStringLiteral("FTotal"), yuan(100)));
            } else {
                ASSERT_TRUE((*t)->setMoney(*i, QStringLiteral("FDebit"), yuan(entry == 0 ? 5 : 7)));
                ASSERT_TRUE((*t)->setLogical(*i, QStringLiteral("FIsInit"), entry == 1));
            }
        }
        ASSERT_TRUE((*t)->close());
    }
    ui.clearRecords();
    files.answers = {path("required.DBF")};
    ASSERT_TRUE(j.Bar_Click(QStringLiteral("ImportVct")));
    EXPECT_EQ(ui.prompts(), QStringList{u("往当前合同引入了 3 条合同记录。")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FID = 'T05' AND FBal = ?", {yuan(93)}), 1);
    EXPECT_EQ(GetContractBalance(*db, QStringLiteral("T05")), yuan(93));
}

// Crafted tables (a file is anyone's to edit): a header that promises more
// than the file holds, and values that are no number or date, are refused
// whole with their message, reading nothing past the file; nothing is
// imported.
TEST_F(ContractFiles, CraftedTablesAreRefusedWithoutReadingPastTheFile) {
    const QString base = path("base.DBF");
    writeFile(base, {{QStringLiteral("K01"), -1}, {QStringLiteral("K01"), 0}});
    QByteArray good;
    {
        QFile f(base);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        good = f.readAll();
    }
    ASSERT_GT(good.size(), 64);
    auto le16 = [&](int at) { return int(quint8(good[at])) | int(quint8(good[at + 1])) << 8; };
    const int headerLength = le16(8), recordLength = le16(10);
    // Where a field's bytes start in a record (after the deletion flag).
    auto fieldOffset = [&](const char* name) {
        int offset = 1;
        for (int at = 32; at + 32 <= headerLength && good[at] != '\r'; at += 32) {
            if (qstrncmp(good.constData() + at, name, 11) == 0)
                return offset;
            offset += quint8(good[at + 16]);
        }
        ADD_FAILURE() << "no field " << name;
        return 0;
    };
    auto put = [](QByteArray& b, int at, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xff);
    };
    // The first record's field set to `text` (blank padded to the width).
    auto field = [&](const char* name, const char* text, int width) {
        QByteArray b = good;
        QByteArray v = QByteArray(text).leftJustified(width, ' ', true);
        b.replace(headerLength + fieldOffset(name), width, v);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;  // "" for any refusal of the table itself
    };
    const QString first = u("第1条记录");
    const Case cases[] = {
        {"only_the_signature", good.left(10), {}},
        {"header_cut_in_the_fields", good.left(100), {}},
        {"more_records_than_the_file_holds", [&] { QByteArray b = good; put(b, 4, 0x7fffffff, 4); return b; }(), {}},
        {"header_longer_than_the_file", [&] { QByteArray b = good; put(b, 8, 0xfff0, 2); return b; }(), {}},
        {"records_of_one_byte", [&] { QByteArray b = good; put(b, 10, 1, 2); return b; }(), {}},
        {"records_longer_than_the_file", [&] { QByteArray b = good; put(b, 10, 0xfff0, 2); return b; }(), {}},
        {"second_record_cut", good.left(headerLength + recordLength + recordLength / 2), {}},
        {"field_wider_than_the_record",
         [&] { QByteArray b = good; b[32 + 16] = char(0xff); return b; }(), {}},
        {"entry_no_number", field("FEntry", "abc", 11), first + u("的FEntry不是整数。")},
        {"entry_out_of_range", field("FEntry", "99999999999", 11), first + u("的FEntry不是整数。")},
        {"entry_fraction", field("FEntry", "0.5", 11), first + u("的FEntry不是整数。")},
        {"type_fraction", field("FTypeID", "7.5", 11), first + u("的FTypeID不是合同类别号。")},
        {"date_no_date", field("FDate", "2024AB01", 8), first + u("的FDate不是日期。")},
        {"date_month_13", field("FBeginDate", "20241301", 8), first + u("的FBeginDate不是日期。")},
        {"amount_no_number", field("FTotal", "1e400", 20), first + u("的FTotal不是金额。")},
        {"amount_too_large", field("FTotal", "99999999999999999999", 20), first + u("的FTotal不是金额。")},
        {"number_blank", field("FID", "", 40), first + u("没有合同编号。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("crafted.DBF"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        auto read = ReadContractFile(file);
        ASSERT_FALSE(read.ok()) << read->size() << " rows read";
        if (!c.message.isEmpty())
            EXPECT_EQ(read.error().text, c.message);
        else
            EXPECT_TRUE(read.error().code == dbf::kDbfNotDbf || read.error().code == dbf::kDbfFileError)
                << read.error().code << " " << read.error().text.toStdString();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry"), 0);
}

}  // namespace
}  // namespace qb::contacts
