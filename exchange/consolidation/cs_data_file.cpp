/*
 * Builds the data file as a new SQLite database and puts it in place of the target once it is
 * complete. WriteCsData gathers the set's figures in a Basis, creates the tables and runs the four
 * writers in one transaction on the new file. Report values come from CsReportValues, whose period
 * is also the export's ledger period; the rest is read from the account set by query. Errors
 * travel up as results and get the name of their step on the way. The set itself is changed only
 * in writeInvestment, under a transaction of its own.
 */
#include "exchange/consolidation/cs_data_file.h"

#include "basedata/item_maintenance.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "exchange/consolidation/cs_report_values.h"
#include "exchange/consolidation/cs_rows.h"
#include "exchange/consolidation/cs_template.h"
#include "exchange/consolidation_items.h"
#include "platform/file_replace.h"
#include "platform/sql/db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <map>
#include <tuple>

namespace qb::exchange {

// A positive cellYear or cellPeriod is taken as it stands; zero or less counts back from the
// current year or the export period. With year 2010, 12 periods, period 2, cellYear 0 and
// cellPeriod -3, p becomes -1, then 11, and the year 2009. The ledger period is turned into a
// consolidation period last, after the wrap.
CsItemKey CsCellKey(int currentYear, int periodsInYear, int periodsPerYear, int period, int cellYear,
                    int cellPeriod) {
    CsItemKey key;
    key.year = cellYear > 0 ? cellYear : currentYear + cellYear;
    int p = cellPeriod;
    if (p <= 0) {
        p = period + cellPeriod;
        if (p <= 0) {
            // One year's periods are added once, so a relative period may reach back into the
            // previous year but no further. The length of the current year is used for that year
            // too.
            p += periodsInYear;
            key.year -= 1;
        }
    }
    key.csPeriod = ConsolidationPeriod(p, periodsPerYear);
    return key;
}

namespace {

// Run one by one in WriteCsData. SQLite does not enforce the lengths in TEXT(n), so the writers
// cut texts themselves where the width matters. The primary key of MMVch is what lets
// writeVouchers skip an entry that is already there.
const char* const kTables[] = {
    "CREATE TABLE Investment (FCompanyID TEXT(10), FMark TEXT(2), FBookCy TEXT(3), FCurrYear SMALLINT, "
    "FCurrCsPeriod SMALLINT, FCsPeriodsPerYear SMALLINT, FInvstAmt CURRENCY, FInvstRate DOUBLE, "
    "FBadDebtsRate DOUBLE, FBondInvstAmt CURRENCY, FMotherID TEXT(10))",
    "CREATE TABLE ItemData (FYear SMALLINT NOT NULL, FCsPeriod SMALLINT NOT NULL, FItemID TEXT(10) NOT NULL, "
    "FAmount CURRENCY, FAccuAmt CURRENCY, CONSTRAINT PrimaryKey PRIMARY KEY (FYear, FCsPeriod, FItemID))",
    "CREATE TABLE MMVch (FCompanyID TEXT(10) NOT NULL, FYear SMALLINT NOT NULL, FPeriod SMALLINT NOT NULL, "
    "FGroup TEXT(6) NOT NULL, FNum SMALLINT NOT NULL, FEntryID SMALLINT NOT NULL, FExp TEXT(40), "
    "FAcctID TEXT(15), FAcctName TEXT(40), FCyID TEXT(3), FExchRate DOUBLE, FFCyAmt CURRENCY, "
    "FDebit CURRENCY, FCredit CURRENCY, FInterCompanyID TEXT(10), FPreparer TEXT(10), "
    "CONSTRAINT PrimaryKey PRIMARY KEY (FCompanyID, FYear, FPeriod, FGroup, FNum, FEntryID))",
    "CREATE TABLE SpecialBalance (FCompanyID TEXT(15), FAcctRecv CURRENCY, FNoteRecv CURRENCY, "
    "FAdvanFrmCust CURRENCY, FOtherRecv CURRENCY, FAcctPayable CURRENCY, FNotePayable CURRENCY, "
    "FAdvanToSup CURRENCY, FOtherPayable CURRENCY, FInerTrans CURRENCY)",
};

// The set's figures every step reads.
struct Basis {
    QString companyId;
    QString baseCy;
    int year = 0;
    int period = 0;       // the chosen ledger period
    int periodsInYear = 12;
    int perYear = 0;      // consolidation periods per year, 0 without a cycle
    // Stays empty when MMVersion has no row or cannot be read; the export goes on without it.
    QString motherId;
    int firstLevel = 0;
    int firstPeriodOfUse = 0;  // a set started after period 1 this year: its first period
};

// Values are gathered in a map before anything is inserted, because a plain cell and an
// accumulated cell of the same item, year and period belong in one row. If one gives 500 and the
// other 900, the row gets FAmount 500 and FAccuAmt 900. When two cells fill the same half, the
// later one wins: reports in list order, then cells by name, row and column.
Result<void> writeItems(Db& db, Db& out, CsReportValues& values, const CsExportChoice& choice, const Basis& b) {
    struct Amounts {
        Money amount, accu;
    };
    std::map<std::tuple<int, int, QString>, Amounts> rows;
    for (const int reportId : choice.reportIds) {
        struct Cell {
            int row, col, year, period;
            bool accu;
            QString name;
        };
        // The cell list is read to its end first, so cellValue() can load and recalculate reports
        // without this query still being stepped.
        std::vector<Cell> cells;
        if (auto r = EachCsRow(db,
                             QStringLiteral("SELECT FRow, FCol, FCellYear, FCellPeriod, FIsAccuAmt, FCellName "
                                            "FROM GLRptCells WHERE FRptID = ? AND FCellName IS NOT NULL "
                                            "ORDER BY FCellName, FRow, FCol"),
                             {reportId},
                             [&](Query& q) {
                                 cells.push_back({int(q.getInt(0)), int(q.getInt(1)), int(q.getInt(2)),
                                                  int(q.getInt(3)), q.getBool(4), q.getText(5)});
                             });
            !r)
            return r;
        for (const Cell& c : cells) {
            // A cell whose name was cleared names no item.
            if (c.name.trimmed().isEmpty() || !IsValidReportItemId(db, c.name))
                continue;
            const Money v = values.cellValue(reportId, c.row, c.col);
            const CsItemKey key = CsCellKey(b.year, b.periodsInYear, b.perYear, b.period, c.year, c.period);
            // The first cell of a key creates its row with both amounts at their default, so an
            // item with only one kind of cell still gets a complete row.
            Amounts& a = rows[{key.year, key.csPeriod, c.name}];
            (c.accu ? a.accu : a.amount) = v;
        }
    }
    // The map's key has the same three parts as the table's primary key, so no insert here meets a
    // duplicate.
    for (const auto& [key, a] : rows)
        if (auto r = CsDone(out.exec(QStringLiteral("INSERT INTO ItemData (FYear, FCsPeriod, FItemID, FAmount, FAccuAmt) "
                                                "VALUES (?, ?, ?, ?, ?)"),
                                 {std::get<0>(key), std::get<1>(key), std::get<2>(key), a.amount, a.accu}));
            !r)
            return r;
    return {};
}

// Writes the single equity row of the file, then stores the same four figures in the set if the
// choice asks for it.
Result<void> writeInvestment(Db& db, Db& out, const CsExportChoice& choice, const Basis& b) {
    if (auto r = CsDone(out.exec(
            QStringLiteral("INSERT INTO Investment (FCompanyID, FMark, FBookCy, FCurrYear, FCurrCsPeriod, "
                           "FCsPeriodsPerYear, FInvstAmt, FInvstRate, FBadDebtsRate, FBondInvstAmt, FMotherID) "
                           "VALUES (?, 'VX', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {b.companyId, b.baseCy, b.year, ConsolidationPeriod(b.period, b.perYear), b.perYear, choice.invstAmt,
             choice.invstRate, choice.badDebtsRate, choice.bondInvst, b.motherId}));
        !r)
        return r;
    if (!choice.keepInSet)
        return {};
    // This transaction is on the account set, not on the data file. An early return below leaves
    // it uncommitted, which rolls it back.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // The set keeps its equity data in the row with the lowest FID. An empty result means that
    // there is no row yet, and one is inserted instead of updated.
    auto first = db.scalar(QStringLiteral("SELECT FID FROM MMInvestment ORDER BY FID LIMIT 1"));
    if (!first)
        return first.error();
    // Both statements take the first five values in this order. The FID is added only for the
    // update, as the sixth value for its WHERE.
    Params set = {choice.invstAmt, choice.invstRate, choice.badDebtsRate, choice.bondInvst, b.firstLevel};
    if (!first->isEmpty())
        set.push_back(*first);
    auto r = first->isEmpty()
                 ? db.exec(QStringLiteral("INSERT INTO MMInvestment (FInvstAmt, FInvstRate, FBadDebtsRate, "
                                          "FBondinvstAmt, FFirstAcctLng) VALUES (?, ?, ?, ?, ?)"),
                           set)
                 : db.exec(QStringLiteral("UPDATE MMInvestment SET FInvstAmt = ?, FInvstRate = ?, FBadDebtsRate = ?, "
                                          "FBondinvstAmt = ?, FFirstAcctLng = ? WHERE FID = ?"),
                           set);
    if (!r)
        return r.error();
    return tx.commit();
}

// Works in three levels: items that stand for a group company, the vouchers that name such an
// item, and then all entries of each voucher. Each level is read into a list before the next one
// starts its queries.
Result<void> writeVouchers(Db& db, Db& out, const Basis& b) {
    // The range runs from the first ledger period of the consolidation period up to the chosen
    // period, so earlier consolidation periods are not sent again.
    const int first = FirstLedgerPeriod(ConsolidationPeriod(b.period, b.perYear), b.perYear);
    struct Item {
        Value cls, obj;
        QString company;
    };
    std::vector<Item> items;
    if (auto r = EachCsRow(db,
                         QStringLiteral("SELECT FClsID, FObjID, FCompanyID FROM GLObj "
                                        "WHERE length(trim(FCompanyID)) > 0 ORDER BY FClsID, FObjID"),
                         {}, [&](Query& q) { items.push_back({q.value(0), q.value(1), q.getText(2)}); });
        !r)
        return r;
    // The order by class and item matters: a voucher that names items of two companies is written
    // under the company of the item that comes first, and the later inserts of its entries are
    // ignored.
    for (const Item& item : items) {
        if (!basedata::IsValidCompanyId(db, item.company))
            continue;
        struct Key {
            int period;
            QString group;
            int num;
        };
        std::vector<Key> vouchers;
        // An entry names the item by its own class and item, by the
        // customer, department or employee of an account kept by several
        // classes (classes 1, 2 and 3), or in a module entry's item
        // breakdown.
        const qint64 cls = item.cls.toInt();
        const char* builtIn = cls == 1 ? "FCustID" : cls == 2 ? "FDeptID" : cls == 3 ? "FEmplID" : nullptr;
        // Class 2, for example, adds " OR v.FDeptID = ?2". The numbered placeholder reuses the
        // bound item, so the parameter list stays the same with or without this part. The column
        // name comes only from the literals above.
        const QString byBuiltIn =
            builtIn ? QStringLiteral(" OR v.%1 = ?2").arg(QLatin1String(builtIn)) : QString();
        // DISTINCT lists a voucher once however many of its entries name the item. The inner
        // parentheses keep the alternatives together; without them an OR would escape the period
        // and deleted tests.
        if (auto r = EachCsRow(db,
                             QStringLiteral("SELECT DISTINCT v.FPeriod, v.FGroup, v.FNum FROM GLVch v "
                                            "WHERE v.FPeriod >= ?3 AND v.FPeriod <= ?4 AND IFNULL(v.FDeleted, 0) = 0 "
                                            "AND ((v.FClsID = ?1 AND v.FObjID = ?2)%1 OR EXISTS (SELECT 1 FROM "
                                            "GLVchDetail d WHERE d.FID = v.FID AND d.FClsID = ?1 AND d.FObjID = ?2)) "
                                            "ORDER BY v.FPeriod, v.FGroup, v.FNum")
                                 .arg(byBuiltIn),
                             {item.cls, item.obj, first, b.period},
                             [&](Query& q) { vouchers.push_back({int(q.getInt(0)), q.getText(1), int(q.getInt(2))}); });
            !r)
            return r;
        // The query below has no item condition, so the counter entries come along and the voucher
        // arrives whole.
        for (const Key& v : vouchers) {
            struct Entry {
                Params values;
                QString account;
            };
            std::vector<Entry> entries;
            if (auto r = EachCsRow(db,
                                 QStringLiteral("SELECT FEntryID, FExp, FAcctID, FCyID, FExchRate, FFcyAmt, FDebit, "
                                                "FCredit, FPreparer FROM GLVch WHERE FPeriod = ? AND FGroup = ? "
                                                "AND FNum = ? ORDER BY FEntryID"),
                                 {v.period, v.group, v.num},
                                 [&](Query& q) {
                                     // The values follow the column order of the insert below. The
                                     // empty text at index 8 holds the place of FAcctName, and the
                                     // explanation is cut to the 40 characters its column
                                     // declares.
                                     entries.push_back({{b.companyId, b.year, v.period, v.group, v.num, q.value(0),
                                                         q.getText(1).left(40), q.getText(2), QString(), q.value(3),
                                                         q.value(4), q.getMoney(5), q.getMoney(6), q.getMoney(7),
                                                         item.company, q.value(8)},
                                                        q.getText(2)});
                                 });
                !r)
                return r;
            for (Entry& e : entries) {
                // The account name is looked up after the entries have been read. Index 8 has to
                // move with FAcctName if the columns are ever rearranged.
                e.values[8] = db::AccountNamePath(db, e.account).left(40);
                // An entry written for an earlier item stays as it is.
                if (auto r = CsDone(out.exec(QStringLiteral("INSERT OR IGNORE INTO MMVch (FCompanyID, FYear, FPeriod, "
                                                        "FGroup, FNum, FEntryID, FExp, FAcctID, FAcctName, FCyID, "
                                                        "FExchRate, FFCyAmt, FDebit, FCredit, FInterCompanyID, "
                                                        "FPreparer) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                                        "?, ?, ?)"),
                                         e.values));
                    !r)
                    return r;
            }
        }
    }
    return {};
}

// Writes one row for each company in MMCompany other than this one, even when all its balances are
// zero.
Result<void> writeSpecialBalances(Db& db, Db& out, const CsExportChoice& choice, const Basis& b) {
    QStringList companies;
    if (auto r = EachCsRow(db, QStringLiteral("SELECT FCompanyID FROM MMCompany ORDER BY FCompanyID"), {},
                         [&](Query& q) { companies << q.getText(0); });
        !r)
        return r;
    for (const QString& company : companies) {
        // A company has no balances with itself; its own ID is recognized whatever its letter
        // case.
        if (company.compare(b.companyId, Qt::CaseInsensitive) == 0)
            continue;
        Params row = {company};
        // A set started after period 1 keeps the year's earlier movements
        // in period 1's rows and none for the periods up to its start: their
        // balances are period 1's closing.
        const int balancePeriod =
            b.firstPeriodOfUse > 1 && b.period > 1 && b.period < b.firstPeriodOfUse ? 1 : b.period;
        // The codes come in the order of the balance columns. A code covers whatever begins with
        // it, so 1131 also takes in 113101.
        for (const QString& code : choice.special) {
            if (code.trimmed().isEmpty()) {
                // A blank code still has to fill its column, or the balances after it would slide
                // one place to the left.
                row.push_back(Money());
                continue;
            }
            // The balances of the account and its sub-accounts with the
            // company's items, by the code as a bound prefix.
            auto sum = db.scalar(
                QStringLiteral("SELECT SUM(B.FEndBal) FROM GLBal B JOIN GLObj O ON O.FClsID = B.FClsID AND "
                               "O.FObjID = B.FObjID WHERE substr(B.FAcctID, 1, length(?1)) = ?1 AND B.FPeriod = ?2 "
                               "AND B.FClsID <> 0 AND B.FCyID = '*' AND NOT IFNULL(B.FBase, 0) "
                               "AND O.FCompanyID = ?3"),
                {code.trimmed(), balancePeriod, company});
            if (!sum)
                return sum.error();
            // SUM over no rows gives NULL, which becomes zero here. The sum is already in Money's
            // raw units, so it is taken over without passing through a double.
            row.push_back(Money::fromRaw(sum->isEmpty() || sum->isNull() ? 0 : sum->toInt()));
        }
        if (auto r = CsDone(out.exec(QStringLiteral("INSERT INTO SpecialBalance (FCompanyID, FAcctRecv, FNoteRecv, "
                                                "FAdvanFrmCust, FOtherRecv, FAcctPayable, FNotePayable, FAdvanToSup, "
                                                "FOtherPayable, FInerTrans) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                 row));
            !r)
            return r;
    }
    return {};
}

// Keeps the error code for callers that test it and puts the step's name in front of the text.
Error stepError(const QString& step, const Error& e) {
    return Error{e.code, step + QStringLiteral("时出错：") + e.text};
}

}  // namespace

// The order is fixed: read the figures, fill a temporary database, commit and close it, and only
// then replace the target. Until that last call an existing file at path is untouched.
Result<void> WriteCsData(Db& db, CsReportValues& values, const CsExportChoice& choice, const QString& path) {
    Basis b;
    b.companyId = db::GetPrefOfDatabase(db, 50).toText();
    b.baseCy = db::GetPrefOfDatabase(db, 19).toText();
    b.year = int(db::GetPrefOfDatabase(db, 5).toInt());
    b.period = values.period();
    b.firstLevel = int(db::GetPrefOfDatabase(db, 13).toInt());
    int year = 0;
    b.periodsInYear = db::PeriodsInYear(db, year);
    b.perYear = StoredPeriodsPerYear(db);
    if (auto m = db.scalar(QStringLiteral("SELECT FMotherID FROM MMVersion ORDER BY FID LIMIT 1")); m && !m->isEmpty())
        b.motherId = m->toText();
    {
        auto start = db.prepare(QStringLiteral("SELECT FStartYear, FstartPeriod FROM GLPref"));
        if (!start)
            return stepError(QStringLiteral("读取账套参数"), start.error());
        auto found = start->next();
        if (!found)
            return stepError(QStringLiteral("读取账套参数"), found.error());
        // With no row in GLPref, or a start in another year, the field stays 0 and
        // writeSpecialBalances reads the chosen period as usual.
        if (*found && start->getInt(0) == b.year)
            b.firstPeriodOfUse = int(start->getInt(1));
    }

    // The new file is finished beside the target, then takes its place.
    const QFileInfo target(path);
    // Created in the target's own directory so that both are on the same file system, where a
    // rename can replace the target in one step. Qt fills the X's with a unique ending.
    QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral(".") + target.fileName() +
                                                      QStringLiteral(".XXXXXX")));
    // The file must outlive this object's control because it becomes the data file. From here on
    // the guard below decides whether it is removed.
    temp.setAutoRemove(false);
    if (!temp.open())
        return Error{Error::DataError, QStringLiteral("建立上报数据文件时出错：") + temp.errorString()};
    // The real name exists only once the file is open. It is then closed so that the database can
    // open it by that name.
    const QString finished = temp.fileName();
    temp.close();
    // Removes the unfinished file on each early return after this point. It is declared outside
    // the database block, so the connection is closed before the file is deleted.
    struct RemoveUnlessKept {
        QString path;
        bool keep = false;
        ~RemoveUnlessKept() {
            if (!keep)
                QFile::remove(path);
        }
    } cleanup{finished};

    {
        // SQLite takes the empty temporary file for a new, empty database.
        auto opened = Db::open(finished);
        if (!opened)
            return stepError(QStringLiteral("建立上报数据文件"), opened.error());
        Db& out = **opened;
        // One transaction covers the tables and all rows. It is declared after the connection and
        // therefore ends before it.
        WriteTransaction tx(out);
        if (!tx.active())
            return stepError(QStringLiteral("建立上报数据文件"), tx.beginError());
        for (const char* sql : kTables)
            if (auto r = CsDone(out.exec(QString::fromLatin1(sql))); !r)
                return stepError(QStringLiteral("建立数据表"), r.error());
        if (choice.writeItems)
            if (auto r = writeItems(db, out, values, choice, b); !r)
                return stepError(QStringLiteral("写入报表项目数据"), r.error());
        if (auto r = writeInvestment(db, out, choice, b); !r)
            return stepError(QStringLiteral("写入权益资料"), r.error());
        if (auto r = writeVouchers(db, out, b); !r)
            return stepError(QStringLiteral("写入内部交易凭证"), r.error());
        if (auto r = writeSpecialBalances(db, out, choice, b); !r)
            return stepError(QStringLiteral("写入内部往来余额"), r.error());
        if (auto r = tx.commit(); !r)
            return stepError(QStringLiteral("保存上报数据文件"), r.error());
    }
    // The block above has ended, so the database is closed before its file is moved. The mode is
    // given because QTemporaryFile creates files readable by their owner only.
    if (auto r = ReplaceFileAtomically(finished, target.absoluteFilePath(), DefaultNewFileMode()); !r)
        return stepError(QStringLiteral("保存上报数据文件"), r.error());
    // Set only after the replacement succeeded; a failed one still has the temporary file removed.
    cleanup.keep = true;
    return {};
}

}  // namespace qb::exchange
