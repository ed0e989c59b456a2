/*
 * Closes the last period of a year and turns the account set into period 1 of the next year.
 * CloseYear asks its questions, takes the key lock, lets the caller make a backup and then hands
 * WriteClose a callback that runs the steps one after another through YearEnd::step. The steps
 * share the one database and build on each other: balances move to period 1 before the quantity
 * rows are checked against them, open items are copied out of the vouchers before the closed
 * year's vouchers are deleted, and the current year is advanced only near the end. Helpers that
 * look up the current year therefore give different answers before and after that point. The
 * archive functions name, recognise and write the copy of the closed year, and the register of
 * account sets is updated last, outside the run's transaction.
 */
#include "period/year_end.h"

#include "admin/account_register.h"
#include "admin/admin_globals.h"
#include "admin/key_lock.h"
#include "admin/manager_db.h"
#include "assets/asset_rollforward.h"
#include "basedata/code_columns.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/path_helpers.h"
#include "common/ui_service.h"
#include "contacts/contract_checks.h"
#include "db/calendar.h"
#include "db/db_utils.h"
#include "db/gloptions.h"
#include "db/oplog.h"
#include "period/period_close.h"
#include "platform/current_error.h"

#include <initializer_list>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <vector>

namespace qb::period {

namespace {

const QString kLogId = QStringLiteral("F005004");

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The table is tested first, so a set that lacks the optional table gives false and the column is
// not looked up.
bool hasColumn(Db& db, const QString& table, const QString& column) {
    return db.tableExists(table) && db.columnExists(table, column);
}

// The names come in the order of `a`. Using the one list for both the INSERT and the SELECT side
// keeps each value in its own column even when the two tables order their columns differently.
QStringList sharedColumns(Db& db, const QString& a, const QString& b) {
    QStringList shared;
    for (const ColumnInfo& c : db.columns(a))
        if (db.columnExists(b, c.name))
            shared << c.name;
    return shared;
}

QString quoted(const QStringList& columns) {
    QStringList q;
    for (const QString& c : columns)
        q << Db::quoteName(c);
    return q.join(QStringLiteral(", "));
}

}  // namespace

// Swaps the extension for .A and the last two digits of the year: "data/abc.db" in 2025 gives
// "data/abc.A25", and 2005 gives "A05". A name without a dot just gets the extension added. Years
// a hundred apart share one name.
QString YearArchivePath(const QString& setPath, int year) {
    const QFileInfo info(setPath);
    QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const QString yy = QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0'));
    // Cut from the path as given, so the folder keeps its own separators and the trailing one.
    const QString folder = setPath.left(setPath.size() - info.fileName().size());
    return folder + name + QStringLiteral(".A") + yy;
}

// True for exactly one letter A in either case and two digits after the last dot: "abc.A25" and
// "abc.a25" match, "abc.A251" and "abc" do not.
bool IsYearArchiveFile(const QString& setPath) {
    // The file name's own extension: a dotted folder does not count.
    static const QRegularExpression archive(QStringLiteral("^[Aa][0-9][0-9]$"));
    const QString name = QFileInfo(setPath).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && archive.match(name.mid(dot + 1)).hasMatch();
}

// True means the year-end is refused and the user has been told. Outside the last period it is
// false even for an archive file, so an ordinary period close is not held up.
bool RefuseArchiveYearEnd(Db& db, const QString& setPath) {
    if (!IsLastPeriod(db) || !IsYearArchiveFile(setPath))
        return false;
    common::ShowInfo(u("您的账套文件“") + common::FileNameOfPath(setPath) +
                     u("”是年末结账备份文件，不能进行年末结账。您可以把此文件拷贝成其它名字(扩展名不是'A00'-'A99'的格式)后，再进行年末结账。"));
    return true;
}

// Returns true on failure, not on success. `archivePath` may be null; otherwise it gets the name
// before the copy is tried, so it is filled in on failure too.
bool CopyAccountSetForYearEnd(Db& db, const QString& setPath, QString* archivePath) {
    const int year = int(PrefColumn(db, "FCurrYear").toInt());
    const QString archive = YearArchivePath(setPath, year);
    if (archivePath)
        *archivePath = archive;
    common::Ui().setWaitCursor(true);
    bool failed = false;
    if (QFile::exists(archive)) {
        // An archive left by an earlier attempt is replaced, read-only or not.
        QFile::setPermissions(archive, QFile::permissions(archive) | QFile::WriteOwner | QFile::ReadOwner);
        failed = !QFile::remove(archive);
    }
    // VACUUM INTO writes a complete copy of the database to a new file. SQLite refuses it inside a
    // transaction and when the target already holds data, hence the removal above and the need to
    // call this before the run's transaction opens.
    if (!failed)
        failed = !db.exec(QStringLiteral("VACUUM INTO ?"), {archive});
    common::Ui().setWaitCursor(false);
    if (failed) {
        // The failure is told in the message below, so the stored error is dropped and cannot
        // surface later as that of another operation.
        ClearCurrentError();
        common::ShowInfo(u("当前账套可能被其它应用程序打开，请关闭其它应用程序，再年结！"));
    }
    return failed;
}

// Derives next year's periods from this year's start dates and leaves the current year's rows
// alone. It reads FCurrYear, so it has to run before that is advanced. A year without period rows
// adds nothing and still succeeds.
Result<void> BuildNewYearCalendar(Db& db) {
    const int y = int(PrefColumn(db, "FCurrYear").toInt());
    const int n = int(PrefColumn(db, "FPeriodsPerYear").toInt());
    auto q = db.prepare("SELECT FStartDate FROM GLPeriod WHERE FYear = ? ORDER BY FPeriod LIMIT ?");
    if (!q)
        return q.error();
    q->bindAll({y, n});
    std::vector<QDate> starts;
    if (auto r = q->forEach([&] { starts.push_back(q->getDate(0)); }); !r)
        return r.error();
    // Same month and day one year on (29 February falls on 1 March).
    for (QDate& d : starts) {
        // The date is built from its parts to notice 29 February: 2028-02-29 would become
        // 2029-02-29, which is invalid, and so becomes 2029-03-01.
        const QDate next(d.year() + 1, d.month(), d.day());
        d = next.isValid() ? next : QDate(d.year() + 1, 3, 1);
    }
    for (size_t i = 0; i < starts.size(); ++i) {
        // A period ends the day before the next one starts, so the calendar has no holes. With
        // starts of 1 January and 1 February 2026, period 1 ends on 31 January; the last period
        // has no successor and ends on 31 December, one day short of a year after the first start.
        const QDate end = i + 1 < starts.size() ? starts[i + 1].addDays(-1) : starts.front().addYears(1).addDays(-1);
        // Rows of the next year may exist already; the upsert gives them the new dates where a
        // plain insert would fail on the key.
        if (auto r = Run(db,
                         "INSERT INTO GLPeriod (FYear, FPeriod, FStartDate, FEndDate) VALUES (?1, ?2, ?3, ?4) ON CONFLICT "
                         "(FYear, FPeriod) DO UPDATE SET FStartDate = excluded.FStartDate, FEndDate = excluded.FEndDate",
                         {y + 1, int(i + 1), starts[i], end});
            !r)
            return r;
    }
    return {};
}

// Moves the cashier's bank balances into period 1, unless an earlier run has done so.
// `alreadyDone` may be null and is set only when that earlier move is found. A set without both
// tables is left as it is, the option included.
Result<void> CashierYearEnd(Db& db, bool* alreadyDone) {
    if (!db.tableExists(QStringLiteral("TRBankJnlBal")) || !db.tableExists(QStringLiteral("TRBankChkBal")))
        return {};
    const int p = int(PrefColumn(db, "FCurrPeriod").toInt());
    int year = 0;
    const int last = db::PeriodsInYear(db, year);
    auto first = db.prepare("SELECT FAcctID, FCyID FROM TRBankJnlBal ORDER BY FPeriod, FAcctID, FCyID, FBase LIMIT 1");
    if (!first)
        return first.error();
    auto row = first->next();
    if (!row)
        return row.error();
    if (*row) {
        // A finished move leaves all rows in period 1. Take the account and currency of the first
        // row and look for them in the current period: with period 12 current, no such row means
        // the balances were moved before. Moving them again would delete them, as none is in the
        // last period any more. An empty table skips the test.
        auto done = Count(db, "SELECT COUNT(*) FROM TRBankJnlBal WHERE FPeriod = ? AND FAcctID = ? AND FCyID = ? AND FBase = 0",
                          {p, first->getText(0), first->getText(1)});
        if (!done)
            return done.error();
        if (*done == 0) {
            if (alreadyDone)
                *alreadyDone = true;
            db::SetOption(QStringLiteral("GL_TRClosedCheck"), true);
            return {};
        }
    }
    for (const char* table : {"TRBankJnlBal", "TRBankChkBal"}) {
        const QString t = QString::fromLatin1(table);
        // Only non-zero balances of the last period survive. The other periods must go first,
        // since the update below puts every remaining row into period 1.
        if (auto r = Run(db, QStringLiteral("DELETE FROM %1 WHERE IFNULL(FEndBal, 0) = 0 OR FPeriod <> ?").arg(t), {last}); !r)
            return r;
        // The closing balance becomes the opening one: a period 12 row ending at 500 becomes a
        // period 1 row that opens and ends at 500 with no movements.
        if (auto r = Run(db, QStringLiteral("UPDATE %1 SET FPeriod = 1, FBegBal = FEndBal, FYtdDebit = 0, FYtdCredit = 0, "
                                            "FDebit = 0, FCredit = 0")
                                 .arg(t));
            !r)
            return r;
    }
    db::SetOption(QStringLiteral("GL_TRClosedCheck"), true);
    return {};
}

// Gives the cashier's lines of the current year the period their date falls in. The year comes
// from FCurrYear, so CloseYear calls this after advancing it; called earlier, it would work on the
// closed year.
Result<void> ReperiodCashierJournals(Db& db) {
    const int y = int(PrefColumn(db, "FCurrYear").toInt());
    int year = y;
    const int last = db::PeriodsInYear(db, year);
    // Every line dated in the new year, from its first day to its last.
    const QDate from = db::PeriodDate(db, y, 1, db::kPeriodStart);
    const QDate to = db::PeriodDate(db, y, last, db::kPeriodEnd);
    for (const char* table : {"TRBankJnl", "TRCashJnl", "TRBankChkNote"}) {
        const QString t = QString::fromLatin1(table);
        if (!hasColumn(db, t, QStringLiteral("FPeriod")))
            continue;
        auto q = db.prepare(QStringLiteral("SELECT rowid, FDate, FPeriod FROM %1 WHERE FDate BETWEEN ? AND ?").arg(t));
        if (!q)
            return q.error();
        q->bindAll({from, to});
        // The changes are gathered first and written after the read has finished, so no row is
        // updated while the query is still walking the table. Lines whose period is already right
        // are not touched.
        std::vector<std::pair<std::int64_t, int>> moves;
        if (auto r = q->forEach([&] {
                const int period = db::PeriodOfDate(db, q->getDate(1));
                if (period != q->value(2).toInt())
                    moves.push_back({q->value(0).toInt(), period});
            });
            !r)
            return r.error();
        for (const auto& [rowid, period] : moves)
            if (auto r = Run(db, QStringLiteral("UPDATE %1 SET FPeriod = ? WHERE rowid = ?").arg(t), {period, rowid}); !r)
                return r;
    }
    return {};
}

namespace {

// The separator keeps class and code apart: without it class 1 with code "2A" and class 12 with
// code "A" would both read "12A". Codes are case-folded, so "c01" and "C01" are one item; every
// lookup in the set must go through this function.
QString itemKey(std::int64_t cls, const QString& code) {
    return QString::number(cls) + QChar(0x1f) + code.toCaseFolded();
}

}  // namespace

// Collects the keys of the items that the new year's data still refers to. It takes period 1 to be
// the new year, so it gives a useful answer only after the balances have been carried and the
// closed year's rows removed; before that, old rows would keep their items in use.
Result<QSet<QString>> ItemsInUseAfterYearEnd(Db& db) {
    QSet<QString> used;
    auto collect = [&](const QString& sql) -> Result<void> {
        auto q = db.prepare(sql);
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] { used.insert(itemKey(q->value(0).toInt(), q->getText(1))); }); !r)
            return r.error();
        return {};
    };
    // Balances and quantities carried into period 1.
    for (const char* sql : {"SELECT DISTINCT FClsID, FObjID FROM GLBal WHERE FPeriod = 1 AND IFNULL(FEndBal, 0) <> 0 "
                            "AND IFNULL(FClsID, 0) <> 0",
                            "SELECT DISTINCT FClsID, FObjID FROM GLQtyBal WHERE FPeriod = 1 AND IFNULL(FEndQty, 0) <> 0 "
                            "AND IFNULL(FClsID, 0) <> 0"})
        if (auto r = collect(QString::fromLatin1(sql)); !r)
            return r.error();
    for (const basedata::CodeColumn& c : basedata::CodeColumns()) {
        if (c.kind != basedata::CodeKind::Item || !c.use)
            continue;
        const QString table = QString::fromLatin1(c.table), column = Db::quoteName(QString::fromLatin1(c.column));
        // The balance tables were read above with their own test for a non-zero end, and a row
        // that is merely present there must not keep an item. History tables describe closed years
        // and do not count either.
        if (table.endsWith(QLatin1String("Hist"), Qt::CaseInsensitive) ||
            QStringList{"GLBal", "GLPnL", "GLQtyBal"}.contains(table, Qt::CaseInsensitive))
            continue;
        // Optional tables and columns that this set does not have are passed over, as naming them
        // in the query would make the whole collection fail.
        if (!hasColumn(db, table, QString::fromLatin1(c.column)) ||
            (c.classColumn && !db.columnExists(table, QString::fromLatin1(c.classColumn))))
            continue;
        // A row with an empty class column falls back on the fixed class of the code column, so a
        // null class with a fixed class of 1 is looked up as class 1.
        const QString cls = c.classColumn ? QStringLiteral("coalesce(%1, %2)")
                                                .arg(Db::quoteName(QString::fromLatin1(c.classColumn)))
                                                .arg(c.itemClass)
                                          : QString::number(c.itemClass);
        QString sql = QStringLiteral("SELECT DISTINCT %1, %2 FROM %3 WHERE %2 IS NOT NULL AND %2 <> '' AND %2 <> '*'")
                          .arg(cls, column, Db::quoteName(table));
        if (c.usedWhen)
            sql += QStringLiteral(" AND ") + QString::fromUtf8(c.usedWhen);
        if (auto r = collect(sql); !r)
            return r.error();
    }
    return used;
}

// Deletes the customers at detail level that nothing in the new year uses. The list and the set of
// used items are both read once before the first deletion, so a parent that becomes a detail row
// along the way is not itself considered in this run.
Result<void> DeleteUnusedCustomers(Db& db) {
    auto q = db.prepare("SELECT FClsID, FObjID, FParentID FROM GLObj WHERE IFNULL(FDetail, 0) <> 0 AND FClsID = 1");
    if (!q)
        return q.error();
    struct Item {
        std::int64_t cls;
        QString obj, parent;
    };
    std::vector<Item> items;
    if (auto r = q->forEach([&] { items.push_back({q->value(0).toInt(), q->getText(1), q->getText(2)}); }); !r)
        return r.error();
    auto inUse = ItemsInUseAfterYearEnd(db);
    if (!inUse)
        return inUse.error();
    for (const Item& i : items) {
        if (inUse->contains(itemKey(i.cls, i.obj)))
            continue;
        // The customer's own rows go with it, as when it is deleted in its
        // list window.
        if (auto r = basedata::DeleteOwnedRows(db, basedata::CodeKind::Item, i.obj, int(i.cls)); !r)
            return r;
        auto siblings = Count(db, "SELECT COUNT(*) FROM GLObj WHERE IFNULL(FDeleted, 0) = 0 AND FClsID = ? AND FParentID = ?",
                              {i.cls, i.parent});
        if (!siblings)
            return siblings.error();
        // A parent whose last child not marked deleted is gone becomes a detail row again;
        // otherwise it would remain a group with nothing usable below it.
        if (*siblings == 0)
            if (auto r = Run(db, "UPDATE GLObj SET FDetail = 1 WHERE FClsID = ? AND FObjID = ?", {i.cls, i.parent}); !r)
                return r;
    }
    return {};
}

// The result says whether the table exists, not whether its rows are gone. A failed delete is
// cleared and ignored, so it does not fail the step that called this.
bool DropTableRows(Db& db, const QString& table) {
    if (!db.tableExists(table))
        return false;
    if (!Run(db, QStringLiteral("DELETE FROM %1").arg(Db::quoteName(table))))
        ClearCurrentError();
    return true;
}

// Copies the open voucher lines of accounts that track open items into GLTrans, each with the
// balance its group has reached. Existing open GLTrans rows are read along with them, only to
// supply the starting balance. It must run before voucherStep, which deletes the vouchers it reads
// from.
Result<void> CarryOpenItems(Db& db) {
    if (!db.tableExists(QStringLiteral("GLTrans")))
        return {};
    // These columns are not in every set. One that is missing is replaced in the query by a
    // constant and later left out of the insert.
    const bool transDue = db.columnExists(QStringLiteral("GLTrans"), QStringLiteral("FDue"));
    const bool baseBal = db.columnExists(QStringLiteral("GLTrans"), QStringLiteral("FBaseCyBal"));
    const bool transQty = db.columnExists(QStringLiteral("GLTrans"), QStringLiteral("FQty"));
    const bool transPrice = db.columnExists(QStringLiteral("GLTrans"), QStringLiteral("FPrice"));
    // Both halves deliver the same 22 columns. The sort puts each group together and, through
    // column 21, its existing GLTrans rows ahead of the voucher lines, then goes by date. Amounts
    // are in the line's own currency: a foreign line with FDebit 700 and FFcyAmt 100 counts as
    // debit 100 and as 700 in base currency. The loop below depends on this order.
    const QString sql = QStringLiteral(
        "SELECT v.FAcctID, IFNULL(v.FClsID, 0), IFNULL(v.FObjID, '*'), IFNULL(v.FCustID, '*'), IFNULL(v.FDeptID, '*'), "
        "IFNULL(v.FEmplID, '*'), IFNULL(v.FQty, 0), IFNULL(v.FPrice, 0), v.FCyID, IFNULL(v.FTransID, '*'), v.FDate, "
        "v.FSerialNum, v.FGroup, v.FNum, v.FEntryID, v.FExp, "
        "CASE WHEN v.FCyID = ?1 THEN IFNULL(v.FDebit, 0) WHEN IFNULL(v.FDebit, 0) <> 0 THEN IFNULL(v.FFcyAmt, 0) ELSE 0 END, "
        "CASE WHEN v.FCyID = ?1 THEN IFNULL(v.FCredit, 0) WHEN IFNULL(v.FCredit, 0) <> 0 THEN IFNULL(v.FFcyAmt, 0) ELSE 0 "
        "END, 0, IFNULL(v.FDebit, 0) - IFNULL(v.FCredit, 0), 1 AS FSrc, v.FPeriod "
        "FROM GLVch v JOIN GLAcct a ON a.FAcctID = v.FAcctID WHERE IFNULL(v.FDue, 0) = 0 AND IFNULL(a.FTrans, 0) <> 0 AND "
        "IFNULL(v.FPosted, 0) <> 0 AND IFNULL(v.FDeleted, 0) = 0 "
        "UNION ALL "
        "SELECT t.FAcctID, IFNULL(t.FClsID, 0), IFNULL(t.FObjID, '*'), IFNULL(t.FCustID, '*'), IFNULL(t.FDeptID, '*'), "
        "IFNULL(t.FEmplID, '*'), %1, %2, t.FCyID, IFNULL(t.FTransID, '*'), t.FDate, t.FSerialNum, '', 0, 0, t.FExp, "
        "IFNULL(t.FDebit, 0), IFNULL(t.FCredit, 0), IFNULL(t.FBal, 0), %3, 0 AS FSrc, 0 "
        "FROM GLTrans t JOIN GLAcct a ON a.FAcctID = t.FAcctID WHERE %4 AND IFNULL(a.FTrans, 0) <> 0 "
        "ORDER BY 1, 2, 3, 4, 5, 6, 9, 10, 21 ASC, 11, 12, 13, 14, 15")
                            .arg(transQty ? QStringLiteral("IFNULL(t.FQty, 0)") : QStringLiteral("0"),
                                 transPrice ? QStringLiteral("IFNULL(t.FPrice, 0)") : QStringLiteral("0"),
                                 baseBal ? QStringLiteral("IFNULL(t.FBaseCyBal, 0)") : QStringLiteral("0"),
                                 transDue ? QStringLiteral("IFNULL(t.FDue, 0) = 0") : QStringLiteral("1 = 1"));
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bind(1, common::CurrentSession.baseCurrency);
    // The ten columns asked for here identify a row; the loop below changes only the serial number
    // to find a free combination.
    auto taken = db.prepare(
        "SELECT EXISTS (SELECT 1 FROM GLTrans WHERE FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCustID = ? AND "
        "FDeptID = ? AND FEmplID = ? AND FCyID = ? AND FTransID = ? AND FDate = ? AND FSerialNum = ?)");
    auto summary = db.prepare("SELECT FExp FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID <= ? AND "
                              "TRIM(IFNULL(FExp, '')) <> '' ORDER BY FEntryID LIMIT 1");
    // The first 14 columns are always written, and the optional ones follow from index 14 on. The
    // values further down are built in the same order, so a column added to this fixed part means
    // changing that index and the value list as well.
    QStringList cols{QStringLiteral("FAcctID"), QStringLiteral("FClsID"),  QStringLiteral("FObjID"),
                     QStringLiteral("FCustID"), QStringLiteral("FDeptID"), QStringLiteral("FEmplID"),
                     QStringLiteral("FCyID"),   QStringLiteral("FTransID"), QStringLiteral("FDate"),
                     QStringLiteral("FSerialNum"), QStringLiteral("FExp"), QStringLiteral("FDebit"),
                     QStringLiteral("FCredit"), QStringLiteral("FBal")};
    for (const char* extra : {"FBaseCyBal", "FQty", "FPrice", "FDue", "FSrc"})
        if (db.columnExists(QStringLiteral("GLTrans"), QString::fromLatin1(extra)))
            cols << QString::fromLatin1(extra);
    QStringList marks;
    for (int i = 1; i <= cols.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    auto insert = db.prepare(
        QStringLiteral("INSERT INTO GLTrans (%1) VALUES (%2)").arg(quoted(cols), marks.join(QStringLiteral(", "))));
    if (!taken || !summary || !insert)
        return !taken ? taken.error() : !summary ? summary.error() : insert.error();

    struct Row {
        QString acct;
        std::int64_t cls;
        QString obj, cust, dept, empl;
        double qty;
        Money price;
        QString cy, trans;
        QDate date;
        std::int64_t serial;
        QString group;
        int number, entry;
        QString exp;
        Money debit, credit, bal, base;
        bool src;
        int period;
    };
    // All rows are read into memory before the first insert, because the query reads GLTrans
    // itself and would otherwise run over a table that is changing beneath it.
    std::vector<Row> rows;
    if (auto r = q->forEach([&] {
            rows.push_back({q->getText(0), q->value(1).toInt(), q->getText(2), q->getText(3), q->getText(4), q->getText(5),
                            q->value(6).toDouble(), q->getMoney(7), q->getText(8), q->getText(9), q->getDate(10),
                            q->value(11).toInt(), q->getText(12), int(q->value(13).toInt()), int(q->value(14).toInt()),
                            q->getText(15), q->getMoney(16), q->getMoney(17), q->getMoney(18), q->getMoney(19),
                            q->getBool(20), int(q->value(21).toInt())});
        });
        !r)
        return r.error();

    Money balance, baseBalance;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // Compares the eight columns that make up a group, ignoring case in the codes. Only
        // neighbours are compared, which is enough because the query sorts by these same columns.
        auto sameGroup = [](const Row& a, const Row& b) {
            return a.acct.compare(b.acct, Qt::CaseInsensitive) == 0 && a.cls == b.cls &&
                   a.obj.compare(b.obj, Qt::CaseInsensitive) == 0 && a.cust.compare(b.cust, Qt::CaseInsensitive) == 0 &&
                   a.dept.compare(b.dept, Qt::CaseInsensitive) == 0 && a.empl.compare(b.empl, Qt::CaseInsensitive) == 0 &&
                   a.cy.compare(b.cy, Qt::CaseInsensitive) == 0 && a.trans.compare(b.trans, Qt::CaseInsensitive) == 0;
        };
        const bool first = i == 0 || !sameGroup(rows[i - 1], r);
        // The first row sets the balance: an existing row brings its stored FBal, a voucher line
        // its debit less its credit. Say an existing row stands at 100; a debit of 50 then gives
        // 150 and a credit of 30 gives 120, and the two new rows store 150 and 120.
        if (first) {
            balance = r.src ? r.debit - r.credit : r.bal;
            baseBalance = r.base;
        } else {
            balance += r.debit - r.credit;
            // An existing row carries a finished base currency balance, which replaces the running
            // one; a voucher line carries only its own amount, which is added.
            baseBalance = r.src ? baseBalance + r.base : r.base;
        }
        // Existing rows have done their part once the balance is updated; inserting them would
        // double them.
        if (!r.src)
            continue;
        std::int64_t serial = r.serial;
        // Counts the serial number up until the combination is free: with 7 and 8 taken, a line
        // with serial 7 is stored under 9. Rows inserted earlier in this loop are found too, since
        // the question goes to the table.
        while (true) {
            taken->reset();
            taken->bindAll({r.acct, r.cls, r.obj, r.cust, r.dept, r.empl, r.cy, r.trans, r.date, serial});
            auto t = taken->next();
            if (!t)
                return t.error();
            const bool used = taken->getBool(0);
            // Read to the end, so that no cursor stays open on GLTrans when the insert below
            // writes to it.
            while (*t) {
                t = taken->next();
                if (!t)
                    return t.error();
            }
            if (!used)
                break;
            ++serial;
        }
        QString exp = r.exp;
        // A line without a summary takes the first non-blank one of its voucher, up to its own
        // entry. If entries 1 and 2 say "a" and "b" and entry 3 is blank, entry 3 gets "a". When
        // there is none, the text stays empty.
        if (exp.trimmed().isEmpty()) {
            summary->reset();
            summary->bindAll({r.period, r.group, r.number, r.entry});
            auto s = summary->next();
            if (!s)
                return s.error();
            exp = *s ? summary->getText(0) : QString();
            while (*s) {
                s = summary->next();
                if (!s)
                    return s.error();
            }
        }
        Params values{r.acct, r.cls, r.obj, r.cust, r.dept, r.empl, r.cy, r.trans, r.date, serial, exp,
                      r.debit,  r.credit, balance};
        for (int c = 14; c < cols.size(); ++c) {
            const QString& name = cols[c];
            if (name == QLatin1String("FBaseCyBal"))
                values.push_back(baseBalance);
            else if (name == QLatin1String("FQty"))
                values.push_back(r.qty);
            else if (name == QLatin1String("FPrice"))
                values.push_back(r.price);
            else if (name == QLatin1String("FDue"))
                values.push_back(false);
            else
                values.push_back(true);  // FSrc: carried from a voucher
        }
        insert->reset();
        insert->bindAll(values);
        if (auto e = insert->exec(); !e)
            return e.error();
    }
    return {};
}

namespace {

// The steps of one year-end, each in a savepoint of the run's transaction,
// with the error mode of the set: 1 stop at the first failure, 2 ask, 3
// skip the step and go on (listed at the end).
class YearEnd {
public:
    // A setting other than 2 or 3, a missing one included, counts as mode 1, the strictest.
    YearEnd(Db& db, const RunFeedback& feedback) : m_db(db), m_feedback(feedback) {
        m_mode = int(db::GetOption(QStringLiteral("SYS_HandleOnYearEndErr")).toInt());
        if (m_mode != 2 && m_mode != 3)
            m_mode = 1;
    }

    // False when the run is to stop (cancelled, or a failure that stops it).
    // `ownText`: what the step's failure says before the run's own message
    // (modes 1 and 2).
    bool step(const char* name, int position, const std::function<Result<void>()>& work, const char* ownText = nullptr) {
        // Cancelling is noticed between steps: a step that has begun runs on unless its own work
        // polls the flag, and the next call then stops the chain. True means go on, which after a
        // skipped or waived failure does not mean that the step succeeded.
        if (m_feedback.cancelled()) {
            m_cancelled = true;
            return false;
        }
        common::ErrorPosition = position;
        m_feedback.say(u(name));
        m_feedback.show(++m_done, kSteps);
        // Only this step's writes are undone when it fails; those of earlier steps stay in the
        // outer transaction. A savepoint that cannot be opened or committed counts as a failure of
        // the step like any other.
        WriteTransaction savepoint(m_db);
        Result<void> r = savepoint.active() ? work() : Result<void>(savepoint.beginError());
        if (r)
            r = savepoint.commit();
        if (r)
            return true;
        savepoint.rollback();
        if (m_mode == 3) {
            m_skipped << u(name);
            return true;
        }
        if (m_mode == 2) {
            // The one question asked inside the transaction: the step is
            // already rolled back to its savepoint.
            SetCurrentError(r.error());
            if (ownText)
                common::ReportError(u(ownText));
            common::ReportError(u("结账过程中遇到了错误。"));
            // Yes goes on without this step's changes. Unlike mode 3, the step is not put on the
            // list of skipped ones, because the user has just seen its error.
            if (common::AskYesNo(u("是否继续结账过程？"), 1))
                return true;
            m_reported = true;
        }
        m_error = r.error();
        m_failed = true;
        m_ownText = ownText ? u(ownText) : QString();
        return false;
    }

    bool cancelled() const { return m_cancelled; }
    bool failed() const { return m_failed; }
    // The failure still to report after the rollback (mode 1).
    bool reported() const { return m_reported; }
    const Error& error() const { return m_error; }
    // The failed step's own message, still to show after the rollback.
    const QString& ownText() const { return m_ownText; }
    const QStringList& skipped() const { return m_skipped; }
    static constexpr int kSteps = 14;

private:
    Db& m_db;
    // Held by reference, so the feedback object must outlive the run.
    const RunFeedback& m_feedback;
    int m_mode = 1;
    int m_done = 0;
    // `m_failed` is set only when a failure stops the run. `m_reported` goes with it when the user
    // has already seen the error and answered No, and CloseYear then ends the run as cancelled
    // instead of failed.
    bool m_cancelled = false, m_failed = false, m_reported = false;
    Error m_error;
    QString m_ownText;
    QStringList m_skipped;
};

// Copies all of the year's balances into the history under year `y`, then keeps only the last
// period's non-zero rows and turns them into period 1. The order matters: deleting before copying
// would lose the year, and updating before deleting would put every period's rows into period 1.
Result<void> historyStep(Db& db, int y, int last) {
    if (auto r = Run(db,
                     "INSERT INTO GLBalHist (FYear, FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, FDebit, "
                     "FCredit, FYtdDebit, FYtdCredit, FEndBal) SELECT ?, FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, "
                     "FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal FROM GLBal",
                     {y});
        !r)
        return r;
    if (auto r = Run(db, "DELETE FROM GLBal WHERE IFNULL(FEndBal, 0) = 0 OR FPeriod <> ?", {last}); !r)
        return r;
    return Run(db, "UPDATE GLBal SET FPeriod = 1, FBegBal = FEndBal, FYtdDebit = 0, FYtdCredit = 0, FDebit = 0, FCredit = 0");
}

// Saves the year's budgets to the history and lets the last period's non-zero amounts serve as the
// budget of period 1. Without both tables there is nothing to do and the budgets stay as they are.
Result<void> budgetStep(Db& db, int y, int last) {
    if (!db.tableExists(QStringLiteral("GLBudget")) || !db.tableExists(QStringLiteral("GLBudgetHist")))
        return {};
    QStringList shared = sharedColumns(db, QStringLiteral("GLBudget"), QStringLiteral("GLBudgetHist"));
    // FYear is supplied as a bound value, so it must not appear a second time in the shared list.
    shared.removeIf([](const QString& c) { return c.compare(QLatin1String("FYear"), Qt::CaseInsensitive) == 0; });
    if (auto r = Run(db, QStringLiteral("INSERT INTO GLBudgetHist (FYear, %1) SELECT ?, %1 FROM GLBudget").arg(quoted(shared)),
                     {y});
        !r)
        return r;
    // The amount column goes by one of two names, depending on the set.
    const QString amount = db.columnExists(QStringLiteral("GLBudget"), QStringLiteral("FBudget")) ? QStringLiteral("FBudget")
                                                                                                 : QStringLiteral("FAmount");
    if (auto r = Run(db, QStringLiteral("DELETE FROM GLBudget WHERE IFNULL(%1, 0) = 0 OR FPeriod <> ?").arg(amount), {last}); !r)
        return r;
    return Run(db, QStringLiteral("UPDATE GLBudget SET FPeriod = 1"));
}

// Profit and loss rows have nothing to carry forward: they move to the history and the table
// starts the new year empty.
Result<void> pnlStep(Db& db, int y) {
    if (auto r = Run(db,
                     "INSERT INTO GLPnLHist (FYear, FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, fAmt, FYTD) SELECT ?, "
                     "FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, fAmt, FYTD FROM GLPnL",
                     {y});
        !r)
        return r;
    return Run(db, QStringLiteral("DELETE FROM GLPnL"));
}

// Works like historyStep, but rows with a zero end quantity survive the first delete. The last
// statement decides about them by looking for a GLBal row in period 1, so this must come after
// historyStep has moved the balances there.
Result<void> quantityStep(Db& db, int y, int last) {
    const char* const statements[] = {
        "INSERT INTO GLQtyBalHist (FYear, FPeriod, FAcctID, FClsID, FObjID, FBegQty, FDebit, FCredit, FYTDDebit, "
        "FYTDCredit, FEndQty) SELECT ?1, FPeriod, FAcctID, FClsID, FObjID, FBegQty, FDebit, FCredit, FYTDDebit, "
        "FYTDCredit, FEndQty FROM GLQtyBal",
        "DELETE FROM GLQtyBal WHERE FPeriod <> ?2",
        "UPDATE GLQtyBal SET FPeriod = 1, FBegQty = FEndQty, FYTDDebit = 0, FYTDCredit = 0, FDebit = 0, FCredit = 0",
        // A quantity row opening with nothing and without a balance row goes.
        "DELETE FROM GLQtyBal WHERE IFNULL(FBegQty, 0) = 0 AND NOT EXISTS (SELECT 1 FROM GLBal b WHERE b.FPeriod = 1 AND "
        "b.FAcctID = GLQtyBal.FAcctID AND b.FClsID = GLQtyBal.FClsID AND b.FObjID = GLQtyBal.FObjID AND b.FCyID = '*' AND "
        "b.FBase = 0)"};
    for (const char* sql : statements)
        if (auto r = Run(db, QString::fromLatin1(sql), {y, last}); !r)
            return r;
    return {};
}

// Each table present drops the periods of the closed year (up to `last`),
// and the next year's periods move down to start from 1.
Result<void> shiftPeriods(Db& db, std::initializer_list<const char*> tables, int last) {
    for (const char* table : tables) {
        const QString t = QString::fromLatin1(table);
        if (!db.tableExists(t))
            continue;
        // The closed periods go first, then the rest move down: with `last` 12, a voucher entered
        // ahead in period 13 becomes period 1. In the opposite order period 13 would become 1 and
        // be deleted together with the old period 1.
        if (auto r = Run(db, QStringLiteral("DELETE FROM %1 WHERE FPeriod <= ?").arg(t), {last}); !r)
            return r;
        if (auto r = Run(db, QStringLiteral("UPDATE %1 SET FPeriod = FPeriod - ?").arg(t), {last}); !r)
            return r;
    }
    return {};
}

Result<void> voucherStep(Db& db, int last) {
    return shiftPeriods(db, {"GLVch", "GLVchMaxNum", "GLVchCheck", "GLVchMaxNumCheck"}, last);
}

Result<void> changeRecordStep(Db& db, int last) {
    return shiftPeriods(db, {"FAVchFor", "FAVchDept", "FAVchExpense", "FAVchDevalue", "FAVch"}, last);
}

// Keeps the last period's pay data as the starting point of period 1 and deletes the rest. A row
// stays only if its employee has a pay group and is not marked deleted, and its item belongs to
// filter 0.
Result<void> payrollStep(Db& db, int last, const RunFeedback& feedback) {
    if (!db.tableExists(QStringLiteral("PAData")))
        return {};
    // The employees whose pay data is looked at, each named in the status
    // text; the rows themselves go in one statement.
    QStringList named;
    {
        auto employees = db.prepare("SELECT DISTINCT FEmpID FROM PAData ORDER BY FEmpID");
        if (!employees)
            return employees.error();
        if (auto r = employees->forEach([&] { named << employees->getText(0); }); !r)
            return r.error();
    }
    for (const QString& employee : named) {
        // Returning success is enough here: nothing has been written yet, and the next step finds
        // the flag and stops the run.
        if (feedback.cancelled())
            return {};
        feedback.say(u("正在处理职员") + employee + u("的工资数据..."));
    }
    // Without the PAFilterItem table the condition is the constant 0, so no row meets it and all
    // pay data is deleted.
    const QString filter = db.tableExists(QStringLiteral("PAFilterItem"))
                               ? QStringLiteral("EXISTS (SELECT 1 FROM PAFilterItem f WHERE f.FFilterID = 0 AND f.FItemID = "
                                                "PAData.FItemID)")
                               : QStringLiteral("0");
    if (auto r = Run(db,
                     QStringLiteral("DELETE FROM PAData WHERE NOT (FPeriod = ?1 AND EXISTS (SELECT 1 FROM GLEmp e WHERE "
                                    "e.FClsID = 3 AND e.FObjID = PAData.FEmpID AND IFNULL(e.FEmpGroup, 0) <> 0) AND EXISTS "
                                    "(SELECT 1 FROM GLObj o WHERE o.FClsID = 3 AND o.FObjID = PAData.FEmpID AND "
                                    "IFNULL(o.FDeleted, 0) = 0) AND %1)")
                         .arg(filter),
                     {last});
        !r)
        return r;
    if (auto r = Run(db, "UPDATE PAData SET FPeriod = 1"); !r)
        return r;
    if (hasColumn(db, QStringLiteral("PAItem"), QStringLiteral("FDeleted")))
        if (auto r = Run(db, "DELETE FROM PAItem WHERE IFNULL(FDeleted, 0) <> 0"); !r)
            return r;
    auto left = Count(db, "SELECT COUNT(*) FROM PAData");
    if (!left)
        return left.error();
    // The rows taken over still hold the old year's figures, so the set is marked for
    // recalculation; with no rows left there is nothing to mark.
    if (*left > 0)
        db::SetOption(QStringLiteral("PA_NeedReCalc"), true);
    return {};
}

// Clears out what the new year has no use for: settled open items, unused items and jobs marked
// deleted, rate adjustments and the like. It relies on the earlier steps having removed the closed
// year's rows, both for the items in use and for the highest voucher serial.
Result<void> lastStep(Db& db, int last) {
    if (hasColumn(db, QStringLiteral("GLTrans"), QStringLiteral("FDue")))
        if (auto r = Run(db, "DELETE FROM GLTrans WHERE IFNULL(FDue, 0) <> 0"); !r)
            return r;
    // Items marked deleted go, but for those the new year still works with:
    // they were marked because something named them, and what of that
    // lives on keeps them (still marked).
    {
        auto inUse = ItemsInUseAfterYearEnd(db);
        if (!inUse)
            return inUse.error();
        auto q = db.prepare("SELECT FClsID, FObjID FROM GLObj WHERE IFNULL(FDeleted, 0) <> 0");
        if (!q)
            return q.error();
        std::vector<std::pair<std::int64_t, QString>> gone;
        if (auto r = q->forEach([&] {
                if (!inUse->contains(itemKey(q->value(0).toInt(), q->getText(1))))
                    gone.push_back({q->value(0).toInt(), q->getText(1)});
            });
            !r)
            return r.error();
        for (const auto& [cls, obj] : gone)
            if (auto r = Run(db, "DELETE FROM GLObj WHERE FClsID = ? AND FObjID = ?", {cls, obj}); !r)
                return r;
    }
    const QString lastFlag = QStringLiteral("A%1").arg(last);
    if (db.columnExists(QStringLiteral("GLObj"), QStringLiteral("A1")) && db.columnExists(QStringLiteral("GLObj"), lastFlag)) {
        // The state in the last period becomes that of period 1: with 12 periods, A12 goes into
        // A1. This is a statement of its own because SQL assigns from the values a row had before
        // the update; in a single one, A2 to A13 would receive the old A1.
        if (auto r = Run(db, QStringLiteral("UPDATE GLObj SET A1 = %1").arg(lastFlag)); !r)
            return r;
        QStringList set;
        // A13 belongs to sets with thirteen periods; columns that do not exist are left out of the
        // list.
        for (int j = 2; j <= 13; ++j)
            if (db.columnExists(QStringLiteral("GLObj"), QStringLiteral("A%1").arg(j)))
                set << QStringLiteral("A%1 = A1").arg(j);
        if (!set.isEmpty())
            if (auto r = Run(db, QStringLiteral("UPDATE GLObj SET %1").arg(set.join(", "))); !r)
                return r;
    }
    if (hasColumn(db, QStringLiteral("GLJob"), QStringLiteral("FDeleted")))
        if (auto r = Run(db, "DELETE FROM GLJob WHERE IFNULL(FDeleted, 0) <> 0"); !r)
            return r;
    for (const char* table : {"GLRateAdj", "GLRateAdjHist", "FACardHist", "FAJob"})
        DropTableRows(db, QString::fromLatin1(table));
    if (db.tableExists(QStringLiteral("GLVchSerialNum"))) {
        // Serial numbers start again, above those of the vouchers already
        // entered for the new year, which keep theirs: the counter holds the
        // last serial handed out, and a new voucher must never get a serial
        // a stored one carries.
        if (auto r = Run(db, "DELETE FROM GLVchSerialNum"); !r)
            return r;
        // With 57 as the highest serial among the remaining vouchers the counter starts at 57;
        // without vouchers it starts at 1. Counted before voucherStep, the closed year's serials
        // would raise it.
        if (auto r = Run(db, "INSERT INTO GLVchSerialNum (FVchSerialNum) "
                             "SELECT max(1, coalesce((SELECT max(FSerialNum) FROM GLVch), 0))");
            !r)
            return r;
    }
    return {};
}

// Points the register's entry for the closed year at the archive and adds one for the new year at
// the path of the live set. The register is a separate database, so this cannot share the run's
// transaction. No known register, or no entry for the closed year, is no error: nothing is
// written.
Result<void> registerNewYear(Db& db, int y, const QString& archivePath) {
    QString registerPath;
    if (!admin::GetManagerDbLocation(registerPath))
        return {};
    auto reg = Db::open(registerPath);
    if (!reg)
        return reg.error();
    Db& r = **reg;
    const Value aisNo = PrefColumn(db, "FAisNo");
    auto exists = r.scalar("SELECT COUNT(*) FROM SysAisMngr WHERE FAisNo = ? AND FAisYear = ?", {aisNo, y});
    if (!exists)
        return exists.error();
    if (exists->toInt() == 0)
        return {};
    const QString company = PrefColumn(db, "FCompany").toText();
    const QStringList version = QStringLiteral(QB_VERSION).split(QLatin1Char('.'));
    const QChar cr(13);
    const QString desc = company + u("账套") + cr + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")) + u("：由") +
                         admin::ProductTitle() + QLatin1Char('.') + version.value(version.size() - 1) + u("年结后产生") + cr;
    // Both entries change together or not at all; otherwise the live path could be lost from the
    // register, or be listed under two years.
    WriteTransaction tx(r);
    if (!tx.active())
        return tx.beginError();
    if (auto e = Run(r, "UPDATE SysAisMngr SET FFullPath = ? WHERE FAisNo = ? AND FAisYear = ?", {archivePath, aisNo, y}); !e)
        return e;
    if (auto e = Run(r,
                     "INSERT OR REPLACE INTO SysAisMngr (FAisNo, FAisYear, FAisName, FFullPath, FDesc, FCreateDate, "
                     "FCreater, FDeleted) VALUES (?, ?, ?, ?, ?, ?, ?, 0)",
                     {aisNo, y + 1, company, db.path(), desc, QDateTime::currentDateTime(),
                      common::CurrentSession.userName});
        !e)
        return e;
    return tx.commit();
}

}  // namespace

// Runs the whole year-end and returns Done only after the transaction has gone through. The checks
// and questions come first, then the lock, the voucher gaps and `beforeWrite`, so that no question
// but that of a failed step in mode 2 is asked while the transaction is open. `beforeWrite` may be
// empty; true from it means go on, the reverse of CopyAccountSetForYearEnd, which returns true on
// failure.
RunOutcome CloseYear(Db& db, const QString& archivePath, const RunFeedback& feedback,
                     const std::function<bool()>& beforeWrite) {
    // A set marked by an earlier run that went wrong without a transaction.
    if (db::GetOption(QStringLiteral("GL_DirtyAis")).toBool() &&
        !common::AskYesNo(u("该账套由于年结时未采用事务机制年结失败，最好不要再用该账套，建议您使用备份账套代替该账套！ "
                            "您现在一定要对该账套进行年结操作吗？"),
                          1))
        return RunOutcome::Refused;
    common::ErrorPosition = 0;
    db::WriteLog(db, kLogId, 1);
    const char* const unpostedText = "本期还有未过账的过账凭证，不能结账。";
    int year = 0;
    const int last = db::PeriodsInYear(db, year);
    // Ends the run before anything is closed: shows the text, if there is one, and logs code 4. An
    // empty text is for cases where the user has just answered a question.
    auto refuse = [&](const QString& text) {
        if (!text.isEmpty())
            common::ShowInfo(text);
        db::WriteLog(db, kLogId, 4);
        return RunOutcome::Refused;
    };
    CloseState plan = ReadCloseState(db, true);
    const int y = plan.year;
    const int p = plan.period;
    if (plan.unposted)
        return refuse(u(unpostedText));
    if (contacts::ConfirmContractVouchersDone(db))
        return refuse(QString());
    if (plan.businessAhead)
        return refuse(u("业务模块当前年度小于等于账务当前年度，不能结账。"));
    if (plan.tasks != 0 && !common::AskYesNo(PeriodEndTaskQuestion(plan.tasks), 0))
        return refuse(QString());
    // Taken only after the questions above, so the lock is not held while they wait for an answer.
    // The guard releases it on every way out of this function.
    admin::KeyLockGuard lock(true);
    if (!lock)
        return refuse(QString());
    auto cancelled = [&] {
        db::WriteLog(db, kLogId, 2);
        return RunOutcome::Cancelled;
    };
    feedback.say(u("正在准备年末结账..."));
    // The gaps are looked up under the lock and stored in the plan, which goes on to WriteClose.
    plan.gaps = VoucherGaps(db, p);
    if (!AskVoucherGaps(db, p, true))
        return cancelled();
    // The wizard's backup: after every question, before anything is written.
    if (beforeWrite && !beforeWrite())
        return cancelled();
    common::ErrorPosition = 1;

    // Declared outside the callback because the failed step's own text and the list of skipped
    // steps are needed after the transaction has ended.
    YearEnd run(db, feedback);
    bool cashierMovedBefore = false;
    const CloseWrite written = WriteClose(db, plan, true, unpostedText, [&](Error& error) {
        const bool customCalendar = PrefColumn(db, "FPeriodByMonth").toInt() == 1;
        const bool passAssets =
            db::GetOption(QStringLiteral("GL_YearClosePassFA")).toText().compare(QStringLiteral("YES"), Qt::CaseInsensitive) ==
            0;
        // The chain stops at the first step that returns false, and an optional step that does not
        // apply counts as passed. The order is part of the logic, as later steps read what earlier
        // ones have written; check their queries before moving one.
        const bool ok =
            (!customCalendar || run.step("正在准备年末结账...", 1, [&] { return BuildNewYearCalendar(db); })) &&
            (!PrefColumn(db, "FBankCheck").toBool() ||
             run.step("正在进行出纳年末轧账...", 1, [&] { return CashierYearEnd(db, &cashierMovedBefore); },
                      "出纳年末轧账过程中遇到错误。")) &&
            run.step("正在处理科目余额数据...", 2, [&] { return historyStep(db, y, last); }) &&
            run.step("正在处理科目预算数据...", 2, [&] { return budgetStep(db, y, last); }) &&
            run.step("正在处理损益表数据...", 2, [&] { return pnlStep(db, y); }) &&
            run.step("正在处理数量余额数据...", 2, [&] { return quantityStep(db, y, last); }) &&
            run.step("正在处理固定资产数据...", 3, [&] { return assets::YearEndAssetEffects(db, p); }) &&
            (passAssets || run.step("正在处理固定资产数据...", 5, [&]() -> Result<void> {
                auto rolled = assets::RollAssetsForward(db, assets::RollMode::Year, p, 1);
                if (!rolled)
                    return rolled.error();
                return {};
            })) &&
            run.step("正在处理往来业务数据...", 8, [&] { return CarryOpenItems(db); }) &&
            run.step("正在处理凭证数据...", 9, [&] {
                auto r = voucherStep(db, last);
                ClosingStage("year-vouchers");
                return r;
            }) &&
            run.step("正在处理固定资产数据...", 10, [&] { return changeRecordStep(db, last); }) &&
            run.step("正在处理工资数据...", 11, [&] { return payrollStep(db, last, feedback); }) &&
            run.step("正在进行年结的最后处理工作...", 12, [&] { return lastStep(db, last); }) &&
            run.step("正在进行年结的最后处理工作...", 12, [&]() -> Result<void> {
                // From here on FCurrYear names the new year. The calendar and cashier steps above
                // read it or the current period and must stay ahead of this;
                // ReperiodCashierJournals needs the new value and must follow it.
                if (auto r = SetPrefColumn(db, "FCurrYear", y + 1); !r)
                    return r;
                if (auto r = SetPrefColumn(db, "FCurrPeriod", 1); !r)
                    return r;
                return ReperiodCashierJournals(db);
            }) &&
            (!db::GetOption(QStringLiteral("SYS_AutoDeleteCustAfterYearClose")).toBool() ||
             run.step("正在进行年结的最后处理工作...", 12, [&] { return DeleteUnusedCustomers(db); }));
        // A failure the user has already seen in mode 2 is passed on as cancelled, any other as
        // failed with its error.
        if (!ok && run.failed()) {
            error = run.error();
            return run.reported() ? RunOutcome::Cancelled : RunOutcome::Failed;
        }
        // The last look at the flag: a cancel that came in during the final step still undoes
        // everything.
        if (!ok || feedback.cancelled())
            return RunOutcome::Cancelled;
        db::SetOption(QStringLiteral("GL_DirtyAis"), false);
        ClosingStage("year-end");
        return RunOutcome::Done;
    });
    if (!written.changed.isEmpty())
        return refuse(written.changed);
    const RunOutcome outcome = written.outcome;
    const Error& error = written.error;
    // Shows the failed step's own text ahead of the general message. In mode 2 it has been shown
    // already, and the outcome is then Cancelled, so it does not appear twice.
    if (outcome == RunOutcome::Failed && !run.ownText().isEmpty()) {
        SetCurrentError(error);
        common::ReportError(run.ownText());
    }
    if (outcome != RunOutcome::Done)
        return EndRun(db, kLogId, outcome, error, u("结账过程中遇到了错误。"));
    feedback.show(YearEnd::kSteps, YearEnd::kSteps);
    if (cashierMovedBefore)
        common::ShowInfo(u("已经进行过出纳年末轧账！"));
    EndRun(db, kLogId, RunOutcome::Done, {}, {});
    if (!run.skipped().isEmpty()) {
        QStringList unique = run.skipped();
        // Several steps share one status text, the fixed asset steps for instance, so two skipped
        // ones would otherwise be listed as the same line twice.
        unique.removeDuplicates();
        common::ShowInfo(u("年末结账已完成，以下步骤发生错误，已被跳过：") + QStringLiteral("\r\n") +
                         unique.join(QStringLiteral("\r\n")));
    }
    // The year-end is complete by now, so a register that cannot be written does not change the
    // result; its error is dropped.
    if (!registerNewYear(db, y, archivePath))
        ClearCurrentError();
    return RunOutcome::Done;
}

}  // namespace qb::period
