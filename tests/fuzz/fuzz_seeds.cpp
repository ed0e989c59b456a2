// Writes a starting corpus for every fuzz target into the folder named on the
// command line (one sub-folder per target), each file made by the program's
// own writers where it has one, so the fuzzer starts from what the readers
// really meet.
#include "cashier/statement_files.h"
#include "cashier/statement_lines.h"
#include "contacts/contracts/contract_files.h"
#include "contacts/contracts/contract_rows.h"
#include "platform/dbf/dbf_table.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/xml_table/xml_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

using namespace qb;

QString g_root;

QString place(const char* target, const char* name) {
    const QString folder = g_root + QLatin1String(target);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QLatin1String(name);
}

void writeBytes(const char* target, const char* name, const QByteArray& bytes) {
    QFile f(place(target, name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

void copyInto(const char* target, const char* name, const QString& from) {
    QFile::remove(place(target, name));
    QFile::copy(from, place(target, name));
}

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
    for (int i = 0; i < 3; ++i) {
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
    copyInto("dbf", "statement.DBF", path);
}

void contractSeeds() {
    std::vector<contacts::ContractShowRow> rows(2);
    rows[0].FID = QStringLiteral("HT-001");
    rows[0].FName = QStringLiteral("采购合同");
    rows[0].FDate = QDate(2026, 1, 3);
    rows[0].FTotal = Money::fromRaw(1000000000);
    rows[1] = rows[0];
    rows[1].FEntry = 1;
    rows[1].FPeriod = 1;
    rows[1].FGroup = QStringLiteral("记");
    rows[1].FNum = 4;
    const QString path = place("contract_file", "contracts.DBF");
    (void)contacts::WriteContractFile(path, rows);
    copyInto("dbf", "contracts.DBF", path);
}

void xmlSeeds() {
    xml_table::XmlTableDocument doc;
    xml_table::ValueTable table;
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
    sheet.setRowCount(8);
    sheet.setColCount(4);
    sheet.setCellFormula(1, 1, QStringLiteral("资产"));
    sheet.setCellFormula(2, 2, QStringLiteral("100"));
    sheet.setCellFormula(3, 2, QStringLiteral("=B2*2+SUM(B2:B2)"));
    sheet.setCellFormat(3, 2, QStringLiteral("#,##0.00"));
    writeBytes("sheet_image", "report.img", sheet.image());
}

void textSeeds() {
    writeBytes("formula", "sum.txt", "SUM(B2:B9)+C3*(1-0.17)");
    writeBytes("formula", "if.txt", "IF(A1>0,A1,-A1)/2");
    writeBytes("formula", "pay.txt", "应发合计-扣款合计");
    writeBytes("ini", "layout.ini", "[工资条]\r\n行数=3\r\n列1=职员代码,10\r\n[Bank]\r\nFormat=1\r\n");
    writeBytes("setup_list", "Setup.LST",
               "[Setup]\r\nTitle=服务包\r\nMAX_COMPONENT_COUNT=20\r\nMAX_FILE_COUNT=50\r\nMain_Version=5\r\n"
               "[Component]\r\nComponent1=Core,核心程序\r\nComponent2=Extra,附加\r\n"
               "[File]\r\nFile1=Core,a.dll,a.dll,AppPath,Register\r\nFile2=Extra,x.txt,Sub\\x.txt,AppPath+\\Sub,Copy\r\n");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    g_root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    dbfSeeds();
    cashierSeeds();
    contractSeeds();
    xmlSeeds();
    sheetSeeds();
    textSeeds();
    return 0;
}
