// Writes a starting corpus for every fuzz target into the folder named on the
// command line (one sub-folder per target), each file made by the program's
// own writers where it has one, so the fuzzer starts from what the readers
// really meet.
#include "cashier/statement_files.h"
#include "cashier/statement_lines.h"
#include "contacts/contracts/contract_files.h"
#include "contacts/contracts/contract_rows.h"
#include "exchange/interface_files.h"
#include "exchange/std_voucher_file.h"
#include "exchange/std_voucher_layout.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "platform/dbf/dbf_table.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/xml_table/xml_table.h"
#include "tests/fuzz/fuzz_set_support.h"
#include "tests/fuzz/fuzz_support.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace qb;

// Absolute output folder ending in '/', set by main before the first seed function runs. place()
// appends the target name straight to it, so without the slash "/out" and "dbf" would run together
// as "/outdbf".
QString g_root;

// Gives the path of one seed and creates its folder on the way. mkpath also makes missing parents
// and accepts a folder that is already there, so callers need no order among themselves.
QString place(const char* target, const char* name) {
    const QString folder = g_root + QLatin1String(target);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QLatin1String(name);
}

// A file that cannot be opened is skipped without a message, and the run goes on with the other
// seeds.
void writeBytes(const char* target, const char* name, const QByteArray& bytes) {
    QFile f(place(target, name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

void copyInto(const char* target, const char* name, const QString& from) {
    // QFile::copy does not overwrite, so the copy of an earlier run has to go first or it would
    // stay in place of the new one. When `from` does not exist, the old seed is gone and none
    // takes its place.
    QFile::remove(place(target, name));
    QFile::copy(from, place(target, name));
}

// A small table with date, character, numeric and logical fields, the numeric ones with and
// without decimals. fuzz_dbf reads each field through all its typed getters, so each getter meets
// both a fitting field and unfitting ones.
void dbfSeeds() {
    using dbf::FieldDef;
    using dbf::FieldKind;
    const QString path = place("dbf", "plain.DBF");
    auto t = dbf::DbfTable::create(path, {FieldDef{"FDate", FieldKind::Date, 8, 0},
                                          FieldDef{"FAcctID", FieldKind::Character, 15, 0},
                                          FieldDef{"FDebit", FieldKind::Numeric, 20, 4},
                                          FieldDef{"FNum", FieldKind::Numeric, 11, 0},
                                          FieldDef{"FChecked", FieldKind::Logical, 1, 0},
                                          FieldDef{"FExp", FieldKind::Character, 60, 0}});
    if (!t.ok())
        return;
    // Three records that differ: dates 1 to 3 January, raw debits 1234500, 2469000 and 3703500,
    // FNum 1 to 3, and FChecked true, false, true.
    for (int i = 0; i < 3; ++i) {
        // The result carries the record number that the setters below need, so nothing can be set
        // before the append has succeeded.
        auto r = (*t)->appendRecord();
        if (!r.ok())
            return;
        (void)(*t)->setDate(*r, "FDate", QDate(2026, 1, 1 + i));
        (void)(*t)->setText(*r, "FAcctID", QStringLiteral("100201"));
        (void)(*t)->setMoney(*r, "FDebit", Money::fromRaw(1234500 * (i + 1)));
        (void)(*t)->setInteger(*r, "FNum", i + 1);
        (void)(*t)->setLogical(*r, "FChecked", i % 2 == 0);
        (void)(*t)->setText(*r, "FExp", QStringLiteral("收到货款"));
    }
    (void)(*t)->close();
}

void cashierSeeds() {
    // One line on each side: "D" with raw amount 50000000 on 5 January, then "C" with 50000001 on
    // 6 January. The numbers 1 and 2 at the end of the keys keep the lines apart.
    std::vector<cashier::StatementLine> lines(2);
    for (int i = 0; i < 2; ++i) {
        cashier::StatementLine& l = lines[std::size_t(i)];
        l.key = {QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2026, 1, 5 + i), i + 1};
        l.settleCode = QStringLiteral("01");
        l.settleNo = QStringLiteral("A%1").arg(i);
        l.dc = i == 0 ? QStringLiteral("D") : QStringLiteral("C");
        l.amount = Money::fromRaw(50000000 + i);
        l.description = QStringLiteral("银行手续费");
    }
    const QString path = place("journal_file", "statement.DBF");
    (void)cashier::ExportStatementFile(path, lines);
    // The exported file is a plain dBase table too, so it also seeds the general table target. The
    // copy has to follow the export.
    copyInto("dbf", "statement.DBF", path);
}

void contractSeeds() {
    std::vector<contacts::ContractShowRow> rows(2);
    rows[0].FID = QStringLiteral("HT-001");
    rows[0].FName = QStringLiteral("采购合同");
    rows[0].FDate = QDate(2026, 1, 3);
    rows[0].FTotal = Money::fromRaw(1000000000);
    // The entry row starts as a copy of the contract row, so both carry the same FID, name, date
    // and total. Fields of row 0 set after this line would be missing from the entry.
    rows[1] = rows[0];
    rows[1].FEntry = 1;
    rows[1].FPeriod = 1;
    rows[1].FGroup = QStringLiteral("记");
    rows[1].FNum = 4;
    const QString path = place("contract_file", "contracts.DBF");
    (void)contacts::WriteContractFile(path, rows);
    copyInto("dbf", "contracts.DBF", path);
}

// Statement files the import refuses whole: one record each that no
// statement window could hold (a date far outside the calendar, a revenue
// account, no amount, a currency the set does not keep).
void statementRefusalSeeds() {
    struct Case {
        const char* name;
        QDate date;
        const char* acct;
        const char* cy;
        std::int64_t amount;
    };
    // Each case departs from an ordinary line in a single value: the date, the account, the amount
    // 0 or the currency XYZ. The rest stays at 100201, RMB, 20 January 2026 and 125000, so each
    // refusal has one cause.
    const Case cases[] = {{"statement_year_9999.DBF", QDate(9999, 12, 31), "100201", "RMB", 125000},
                          {"statement_revenue_account.DBF", QDate(2026, 1, 20), "6001", "RMB", 125000},
                          {"statement_no_amount.DBF", QDate(2026, 1, 20), "100201", "RMB", 0},
                          {"statement_unknown_currency.DBF", QDate(2026, 1, 20), "100201", "XYZ", 125000}};
    for (const Case& c : cases) {
        cashier::StatementLine l;
        // The key is filled by position: account, currency, date, number. Each file holds one
        // line, so the number is 1 throughout.
        l.key = {QString::fromLatin1(c.acct), QString::fromLatin1(c.cy), c.date, 1};
        l.dc = QStringLiteral("D");
        l.amount = Money::fromRaw(c.amount);
        l.description = QStringLiteral("x");
        (void)cashier::ExportStatementFile(place("journal_file", c.name), {l});
    }
}

// Contract files the reader refuses: an entry with neither account nor
// amount, an amount past the limit, and payments whose sum passes it.
void contractRefusalSeeds() {
    // The contract's own row, without account or amounts. The three files below start from it, so
    // what they add afterwards is what gets them refused.
    auto contract = [] {
        contacts::ContractShowRow r;
        r.FID = QStringLiteral("K01");
        r.FDate = QDate(2026, 1, 3);
        r.FTotal = Money::fromRaw(1000000);
        return r;
    };
    // An entry repeats the contract's fields and adds its number, counted from 0, so it stays tied
    // to the same FID.
    auto entry = [&](int e) {
        contacts::ContractShowRow r = contract();
        r.FEntry = e;
        return r;
    };
    // The entry is left just as entry(0) gives it; the missing account and amount are the point of
    // this file.
    std::vector<contacts::ContractShowRow> none{contract(), entry(0)};
    (void)contacts::WriteContractFile(place("contract_file", "no_account_no_amount.DBF"), none);
    std::vector<contacts::ContractShowRow> past{contract(), entry(0)};
    past[1].FAcctID = QStringLiteral("100201");
    // 10000000000000 times 10000 is 10 to the 17th, which still fits 64 bits. The value is
    // therefore stored intact and is refused for its size, not for a wrapped number.
    past[1].FGetMoney = Money::fromRaw(std::int64_t(10000000000000) * 10000);
    (void)contacts::WriteContractFile(place("contract_file", "amount_past_limit.DBF"), past);
    std::vector<contacts::ContractShowRow> sum{contract()};
    // Each payment is one unit below the amount used in the file before, so none stands out alone.
    // Together they make 29999999999997 units, and only adding them up shows the excess.
    for (int e = 0; e < 3; ++e) {
        sum.push_back(entry(e));
        sum.back().FAcctID = QStringLiteral("100201");
        sum.back().FOutMoney = Money::fromRaw(std::int64_t(9999999999999) * 10000);
    }
    (void)contacts::WriteContractFile(place("contract_file", "sum_past_limit.DBF"), sum);
}

void xmlSeeds() {
    xml_table::XmlTableDocument doc;
    xml_table::ValueTable table;
    // Two records alike but for FBal, 1500 and 1501. FBal is stored as an integer and the other
    // two as text, so the file holds more than one value type.
    for (int i = 0; i < 2; ++i) {
        xml_table::ValueRecord r;
        r.setItem(QStringLiteral("FAcctID"), Value(QStringLiteral("1001")));
        r.setItem(QStringLiteral("FName"), Value(QStringLiteral("现金")));
        r.setItem(QStringLiteral("FBal"), Value(std::int64_t(1500 + i)));
        table.add(r);
    }
    doc.addTable(QStringLiteral("GLAcct"), table);
    writeBytes("xml_table", "table.xml", doc.toXml());
}

void sheetSeeds() {
    spreadsheet::Sheet sheet;
    // The size is set before the cells are filled. The cells written below reach row 3 and column
    // 2, so the rest of the 8 by 4 sheet stays blank in the image.
    sheet.setRowCount(8);
    sheet.setColCount(4);
    sheet.setCellFormula(1, 1, QStringLiteral("资产"));
    sheet.setCellFormula(2, 2, QStringLiteral("100"));
    // B2 is the 100 entered just above, so this comes to 100*2 plus a one-cell SUM of 100, that is
    // 300. It refers to another cell and not to itself, so there is no cycle.
    sheet.setCellFormula(3, 2, QStringLiteral("=B2*2+SUM(B2:B2)"));
    sheet.setCellFormat(3, 2, QStringLiteral("#,##0.00"));
    writeBytes("sheet_image", "report.img", sheet.image());
}

void textSeeds() {
    // fuzz_formula takes the whole file as formula text and tries it in each of its dialects, so
    // no heading is needed. Its cells all read 1: the sum over eight cells gives 8, plus
    // 1*(1-0.17), makes 8.83.
    writeBytes("formula", "sum.txt", "SUM(B2:B9)+C3*(1-0.17)");
    // With A1 reading 1 the condition holds and the result is 1/2 = 0.5.
    writeBytes("formula", "if.txt", "IF(A1>0,A1,-A1)/2");
    writeBytes("formula", "pay.txt", "应发合计-扣款合计");
    writeBytes("ini", "layout.ini", "[工资条]\r\n行数=3\r\n列1=职员代码,10\r\n[Bank]\r\nFormat=1\r\n");
    // The first part of each File line matches the key of a Component line, Core or Extra, so the
    // two sections of the seed belong together.
    writeBytes("setup_list", "Setup.LST",
               "[Setup]\r\nTitle=服务包\r\nMAX_COMPONENT_COUNT=20\r\nMAX_FILE_COUNT=50\r\nMain_Version=5\r\n"
               "[Component]\r\nComponent1=Core,核心程序\r\nComponent2=Extra,附加\r\n"
               "[File]\r\nFile1=Core,a.dll,a.dll,AppPath,Register\r\nFile2=Extra,x.txt,Sub\\x.txt,AppPath+\\Sub,Copy\r\n");
}

// The lines of an exported data file with one field of the lines picked
// by `pick` (field, value) replaced; as an input of fuzz_interface_files
// that names the file it stands for.
void interfaceVariant(const exchange::InterfaceFiles& files, int file, const char* seed,
                      const std::function<bool(const QStringList& fields)>& pick,
                      const std::vector<std::pair<int, QString>>& values) {
    // Needs the exported file on disk; without it no variant is written.
    QFile f(files[std::size_t(file)]);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Split and joined on the same CRLF. A final line end leaves an empty last element, which the
    // loop passes over and the join puts back, so lines not picked keep their place and text.
    QStringList lines = FromGbk(f.readAll()).split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        QStringList fields = line.split(QLatin1Char('\t'));
        if (line.isEmpty() || !pick(fields))
            continue;
        // Positions count from 0, so {1, x} replaces the second field. A position beyond the end
        // of the line is ignored, and a line never gains fields.
        for (const auto& [at, value] : values)
            if (at < fields.size())
                fields[at] = value;
        line = fields.join(QLatin1Char('\t'));
    }
    const QString name = QFileInfo(files[std::size_t(file)]).fileName();
    // The heading has to match what fuzz_interface_files parses: "#file ", the bare file name,
    // then one '\n' at which it cuts. For voucher.dat the input starts "#file voucher.dat". The
    // data after it goes back to GBK, the encoding it was read in.
    writeBytes("interface_files", seed, "#file " + name.toLatin1() + "\n" + ToGbk(lines.join(QStringLiteral("\r\n"))));
}

// Data files the import refuses: a voucher dated outside its period, a
// quantity on an account without quantities, a movement the posted
// vouchers do not give, an opening that does not balance.
void interfaceDataSeeds(const exchange::InterfaceFiles& files) {
    // Picks voucher lines by their sixth field. value() gives an empty string on a shorter line,
    // so such a line is passed over instead of read out of range. The returned lambda keeps only
    // the pointer, so the code has to be a string that outlives it, as the literals below do.
    const auto account = [](const char* code) {
        return [code](const QStringList& f) { return f.value(5) == QLatin1String(code); };
    };
    // The same for balance lines, where the account code is the third field.
    const auto balance = [](const char* code) {
        return [code](const QStringList& f) { return f.value(2) == QLatin1String(code); };
    };
    // File 3 is voucher.dat and 4 is bal.dat, by the order of the names in exchangeSeeds. Each
    // line of the account is changed, not just the first.
    interfaceVariant(files, 3, "voucher-late.txt", account("6602"), {{1, QStringLiteral("2031-05-05")}});
    interfaceVariant(files, 3, "voucher-qty.txt", account("6602"), {{11, QStringLiteral("5")}, {12, QStringLiteral("100")}});
    interfaceVariant(files, 3, "voucher-usd.txt", account("1001"), {{6, QStringLiteral("USD")}, {7, QStringLiteral("7")}});
    interfaceVariant(files, 4, "bal-moved.txt", balance("6602"),
                     {{4, QStringLiteral("999")}, {5, QStringLiteral("999")}, {10, QStringLiteral("999")},
                      {11, QStringLiteral("999")}});
    interfaceVariant(files, 4, "bal-opening.txt", balance("1001"),
                     {{16, QStringLiteral("100")}, {17, QStringLiteral("100")}});
}

// Standard voucher files whose entries the entry window refuses: dollars
// on an account kept in the base currency, a quantity on an account
// without quantities, a customer on an account without items.
void stdVoucherSeeds() {
    struct Variant {
        const char* name;
        std::vector<std::pair<const char*, const char*>> first;  // fields of the first entry
    } variants[] = {
        {"usd.DBF", {{"FCyID", "USD"}, {"FExchrate", "7"}, {"FFcyAmt", "10"}}},
        {"qty.DBF", {{"FQty", "5"}, {"FPrice", "20"}}},
        {"item.DBF", {{"fclsname1", "客户"}, {"fobjid1", "C01"}}},
    };
    for (const Variant& v : variants) {
        auto t = dbf::DbfTable::create(place("std_voucher_file", v.name), exchange::StdVoucherFieldDefs());
        if (!t.ok())
            return;
        for (int entry = 0; entry < 2; ++entry) {
            auto r = (*t)->appendRecord();
            if (!r.ok())
                return;
            // The shared entries balance: 1001 has debit 70 and 6602 has credit 70. The voucher is
            // sound before a variant changes it. Numbers, flags and the date are also written as
            // text, the date as yyyymmdd.
            const std::pair<const char*, const char*> fields[] = {
                {"fDate", "20240115"}, {"FPeriod", "1"},        {"FGroup", "记"},     {"FNum", "7"},
                {"FExp", "文件凭证"},   {"FAcctID", entry == 0 ? "1001" : "6602"},     {"FCyID", "RMB"},
                {"FExchrate", "1"},    {"FFcyAmt", "70"},       {"FDebit", entry == 0 ? "70" : "0"},
                {"FCredit", entry == 0 ? "0" : "70"},           {"FPrepare", "Other"}, {"FPosted", "F"},
                {"FDeleted", "F"}};
            for (const auto& [field, value] : fields)
                (void)(*t)->setText(*r, QString::fromLatin1(field), QString::fromUtf8(value));
            // Runs after the shared fields, so the variant's values replace them. In usd.DBF the
            // currency RMB becomes USD with rate 7 and amount 10, and 7*10 still matches the debit
            // of 70.
            if (entry == 0)
                for (const auto& [field, value] : v.first)
                    (void)(*t)->setText(*r, QString::fromLatin1(field), QString::fromUtf8(value));
        }
        (void)(*t)->close();
    }
}

// A standard voucher file and the format definition of the interface
// files, both written from a set the program made with posted vouchers.
void exchangeSeeds() {
    // The set stays open until CloseSet below, and both exports read from it, so they have to come
    // before that call.
    Db* db = fuzz::MakeSourceSet(fuzz::ScratchFolder() + QStringLiteral("source.AIS"));
    if (!db) {
        std::fprintf(stderr, "fuzz_seeds: no source set\n");
        return;
    }
    exchange::VoucherFileChoice choice;
    choice.folder = g_root + QStringLiteral("std_voucher_file");
    QDir().mkpath(choice.folder);
    choice.fileName = QStringLiteral("vouchers.DBF");
    choice.all = true;
    // The vouchers of the source set are posted, so a choice limited to unposted ones would pass
    // them by.
    choice.unpostedOnly = false;
    choice.startDate = QDate(2024, 1, 1);
    choice.endDate = QDate(2024, 12, 31);
    // Lets a second run into the same folder replace the file of the first.
    choice.overwrite = true;
    (void)exchange::WriteStdVoucherFile(*db, choice, false);
    copyInto("dbf", "vouchers.DBF", choice.path());
    const QString folder = fuzz::ScratchFolder() + QStringLiteral("if");
    QDir().mkpath(folder);
    exchange::InterfaceFiles files;
    // The order is fixed: fuzz_interface_files uses the same one, and interfaceDataSeeds picks its
    // files by these positions.
    const QStringList names{"def.ini", "account.dat", "cy.dat", "voucher.dat", "bal.dat"};
    for (int i = 0; i < 5; ++i)
        files[std::size_t(i)] = folder + QLatin1Char('/') + names[i];
    if (exchange::SaveFormatSetting(*db, files)) {
        // Copied without a "#file" heading, because the target takes an input without one as the
        // format definition.
        copyInto("interface_files", "def.ini", files[0]);
        copyInto("ini", "def.ini", files[0]);
        interfaceDataSeeds(files);
    }
    stdVoucherSeeds();
    fuzz::CloseSet();
}

// A consolidation template comes from the parent company's program, which
// this one does not have: its tables are written here as that program
// writes them.
void templateSeeds() {
    const QString path = place("cs_template", "group.MSS");
    // The tables need an empty database: over the file of an earlier run, CREATE TABLE would meet
    // tables that already exist.
    QFile::remove(path);
    Db::Options create;
    create.mode = Db::Mode::Create;
    auto opened = Db::open(path, create);
    if (!opened)
        return;
    Db& t = **opened;
    // Run in this order, so each table exists before its rows go in. Company 01 is the one marked
    // as mother, with -1 as the stored form of yes, and the relation names the two items inserted
    // just before it.
    const char* sql[] = {
        "CREATE TABLE MMCompany (FCompanyID TEXT(10) PRIMARY KEY, FCompanyName TEXT(40), FMother YESNO)",
        "CREATE TABLE MMRptGroup (FRptGroupID INTEGER PRIMARY KEY, FRptGroupName TEXT(40))",
        "CREATE TABLE MMRptItem (FItemID TEXT(10) PRIMARY KEY, FItemName TEXT(40), FRptGroupID INTEGER)",
        "CREATE TABLE MMRptSampleCells (FRptGroupID INTEGER, FRow SMALLINT, FCol SMALLINT, FItemID TEXT(10))",
        "CREATE TABLE MMRptSampleCols (FRptGroupID INTEGER, FCol SMALLINT, FWidth INTEGER)",
        "CREATE TABLE MMRptSampleRows (FRptGroupID INTEGER, FRow SMALLINT, FHeight INTEGER)",
        "CREATE TABLE MMRptSampleText (FRptGroupID INTEGER, FRow SMALLINT, FCol SMALLINT, FText TEXT(80))",
        "CREATE TABLE MMRelation (FLExpress TEXT(255), FRExpress TEXT(255))",
        "INSERT INTO MMCompany VALUES ('01', '集团本部', -1)",
        "INSERT INTO MMCompany VALUES ('02', '分公司', 0)",
        "INSERT INTO MMRptGroup VALUES (1, '资产负债表')",
        "INSERT INTO MMRptItem VALUES ('A01', '货币资金', 1)",
        "INSERT INTO MMRptItem VALUES ('A02', '应收账款', 1)",
        "INSERT INTO MMRelation VALUES ('A01', 'A02')",
    };
    // Results are not checked, so a statement that fails does not stop those after it.
    for (const char* s : sql)
        (void)t.exec(QString::fromUtf8(s));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    // Taken before StartWithSets, which gets argc and argv by pointer and could change them. The
    // path is made absolute so that it does not depend on the working directory later on.
    g_root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    // Has to precede the seed functions; exchangeSeeds opens a set and uses the scratch folder.
    fuzz::StartWithSets(&argc, &argv);
    // Each function creates its own folders and returns early by itself when it cannot go on. The
    // others still run, and the exit code stays 0.
    dbfSeeds();
    cashierSeeds();
    contractSeeds();
    statementRefusalSeeds();
    contractRefusalSeeds();
    xmlSeeds();
    sheetSeeds();
    textSeeds();
    exchangeSeeds();
    templateSeeds();
    return 0;
}
