/*
 * Writes two XML files for exchange within a group, the account chart of an industry and a
 * statement of contact entries for one organisation, and starts a separate transfer program. Both
 * exports build an XmlTableDocument in memory, with a one-row T_REPPROFILE header ahead of the
 * data, and save it as the last step, so a failed query leaves no file written. The chart export
 * depends on the code lengths in CurrentSession; the statement depends on a received group
 * template, whose profile and matching columns it reads, and passes its rows through the temporary
 * table GLTemp. The launcher remembers the process it started, so that a second request does not
 * start another copy.
 */
#include "exchange/group/tq_exports.h"

#include "common/app_session.h"
#include "common/date_helpers.h"
#include "db/account_codes.h"
#include "exchange/group/group_report.h"
#include "exchange/group/group_scratch.h"
#include "exchange/group/group_template.h"
#include "platform/profile/settings_store.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "platform/xml_table/xml_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace qb::exchange::group {

using xml_table::ValueRecord;
using xml_table::ValueTable;
using xml_table::XmlTableDocument;

namespace {

// A failed query falls back to a null Value here, so callers see text and no error.
QString baseCurrency(Db& db) {
    return db.scalar(QStringLiteral("SELECT FBaseCy FROM GLPref LIMIT 1")).valueOr(Value()).toText().trimmed();
}

// Lets a lookup that found nothing go into the record as null instead of as empty text.
Value textOrNull(const QString& s) { return s.isEmpty() ? Value::null() : Value(s); }

}  // namespace

// Joins the configured folder and file name, and returns an absolute path only when that names an
// existing file this user may execute. An empty result covers every other case, so callers need a
// single test.
QString GetTransferTaskProgram() {
    const QString key = QStringLiteral("SOFTWARE\\Corvane\\VXTRANTASK");
    const QString folder = ReadRegistryValue(key, QStringLiteral("Path"));
    const QString exe = ReadRegistryValue(key, QStringLiteral("ExeName"));
    if (folder.isEmpty() || exe.isEmpty())
        return {};
    const QString program = QDir(folder).filePath(exe);
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

namespace {

// The copy of the transfer program this process started: its id and the
// start time the system gives it (so an id taken over by another process
// later is not mistaken for it).
struct StartedTransfer {
    // 0 means that this process has started no copy yet.
    qint64 pid = 0;
    QByteArray startTime;
};

// The record lives as long as this process. A copy started by an earlier run is therefore not
// recognised.
StartedTransfer& startedTransfer() {
    static StartedTransfer s;
    return s;
}

// Field 22 of /proc/<pid>/stat (after the name in parentheses, which may
// hold blanks); empty when the process is gone.
QByteArray ProcessStartTime(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    // The last parenthesis is searched for because the name may itself contain one; splitting the
    // whole line at blanks would shift the later fields.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    // Skipping two characters passes the parenthesis and the blank after it. Field 22 then sits at
    // index 22 - 3 = 19, which is why at least 20 entries are required below.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is field 3 (the state); a finished child not yet reaped is
    // "Z" and counts as gone.
    if (fields.size() < 20 || fields[0] == "Z")
        return {};
    return fields[19];
}

}  // namespace

// The stored start time must not be empty: ProcessStartTime gives an empty value for a process
// that is gone, and two empty values would compare equal and pass for a running copy.
bool TransferProgramRunning() {
    const StartedTransfer& s = startedTransfer();
    return s.pid > 0 && !s.startTime.isEmpty() && ProcessStartTime(s.pid) == s.startTime;
}

bool StartTransferProgram() {
    // The copy started before is still running: no second one.  (Its
    // window cannot be brought forward from here: the system offers no
    // portable way to reach another program's window.)
    if (TransferProgramRunning())
        return true;
    // Looked up again at each start, so a changed setting takes effect without restarting this
    // process.
    const QString program = GetTransferTaskProgram();
    if (program.isEmpty())
        return false;
    // The program runs by itself with no arguments: the files are where the
    // user saved them.
    qint64 pid = 0;
    if (!QProcess::startDetached(program, {}, QFileInfo(program).absolutePath(), &pid))
        return false;
    // The start time has to be read right after the launch, while the id still belongs to the new
    // process. If the program has already ended, the time is empty, the call still reports
    // success, and the next call starts a new copy.
    startedTransfer() = {pid, ProcessStartTime(pid)};
    return true;
}

// Cuts the code at the cumulative level lengths of the session and joins the pieces with dots.
// With three levels of lengths 4, 6 and 8, "10020103" becomes "1002.01.03" with level 3, and
// "100201" becomes "1002.01" with level 2. The lengths count GBK bytes, not characters, hence the
// conversion there and back. The levels pointer may be null.
QString DottedLevels(const QString& code, int* levels) {
    const common::AppSession& s = common::CurrentSession;
    const QByteArray bytes = ToGbk(code);
    // Without a usable first length there is nothing to cut by, so the code comes back whole as
    // level 1.
    if (s.codeLevels < 1 || s.codeLengths[0] <= 0) {
        if (levels)
            *levels = 1;
        return code;
    }
    QString out = FromGbk(bytes.left(s.codeLengths[0]));
    int n = 1;
    for (; n < s.codeLevels && n < int(s.codeLengths.size()); ++n) {
        const int from = s.codeLengths[std::size_t(n - 1)];
        const int to = s.codeLengths[std::size_t(n)];
        // Stops at the first level the code does not fill, or where the lengths no longer grow. At
        // that point n equals the number of pieces already written, so it serves directly as the
        // level.
        if (to <= from || bytes.size() < to)
            break;
        out += QLatin1Char('.') + FromGbk(bytes.mid(from, to - from));
    }
    if (levels)
        *levels = n;
    return out;
}

// Writes the whole of GLAcct as the chart of one industry. The header items that would name a
// currency or an organisation are set to null, since the chart belongs to neither.
Result<void> ExportIndustryAccounts(Db& db, const QString& path, const QString& tradeCode, const QString& tradeName) {
    const QDate today = QDate::currentDate();
    XmlTableDocument doc;
    ValueRecord h;
    h.setItem(QStringLiteral("Fyear"), today.year());
    h.setItem(QStringLiteral("Fperiod"), today.month());
    h.setItem(QStringLiteral("Fdate"), common::FormatDate(today));
    for (const char* f : {"FCurrencyNumber", "FCurrencyName", "FFwNumber", "FFwName"})
        h.setItem(QString::fromLatin1(f), Value::null());
    h.setItem(QStringLiteral("Fuser"), common::CurrentSession.userName);
    h.setItem(QStringLiteral("FTCPIP"), Value::null());
    h.setItem(QStringLiteral("Fopteration"), 2);
    h.setItem(QStringLiteral("FSourceType"), 2);
    h.setItem(QStringLiteral("FTradeNumber"), tradeCode.trimmed());
    h.setItem(QStringLiteral("FtradeName"), tradeName.trimmed());
    ValueTable header;
    header.add(h);
    doc.addTable(QStringLiteral("T_REPPROFILE"), header);

    const int rootLength = common::CurrentSession.codeLengths[0];
    // The last column tells whether an account has subaccounts by looking only at the next code in
    // order: if that begins with this code, it is a child. For 1002 followed by 100201 it is 1;
    // for 100201 followed by 1003 it is 0. The last account has no successor, and coalesce turns
    // the missing row into 0.
    auto q = db.prepare(QStringLiteral(
        "SELECT a.FAcctID, a.FAcctName, a.FDC, a.FGroup, coalesce((SELECT substr(c.FAcctID, 1, length(a.FAcctID)) = "
        "a.FAcctID FROM GLAcct c WHERE c.FAcctID > a.FAcctID ORDER BY c.FAcctID LIMIT 1), 0) FROM GLAcct a "
        "ORDER BY a.FAcctID"));
    if (!q)
        return q.error();
    ValueTable accounts;
    auto walk = q->forEach([&] {
        const QString code = q->getText(0);
        const std::int64_t group = q->getInt(3);
        int levels = 1;
        const QString dotted = DottedLevels(code, &levels);
        ValueRecord r;
        // Only "D", in either case and with blanks trimmed, counts as debit; any other text is
        // written as credit.
        r.setItem(QStringLiteral("FDC"), q->getText(2).trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0
                                             ? QStringLiteral("借")
                                             : QStringLiteral("贷"));
        r.setItem(QStringLiteral("FTradeNumber"), tradeCode);
        r.setItem(QStringLiteral("FGroupID"), group == 600 ? 601 : group);
        r.setItem(QStringLiteral("FName"), q->getText(1));
        r.setItem(QStringLiteral("FNumber"), dotted);
        for (const char* f : {"FNotAdd", "FNotModi", "FNotDel"})
            r.setItem(QString::fromLatin1(f), Value::null());
        // Cut in GBK bytes as in DottedLevels, so the root equals the first dotted piece: "100201"
        // with a first length of 4 gives "1002".
        r.setItem(QStringLiteral("FRootNumber"), rootLength > 0 ? FromGbk(ToGbk(code).left(rootLength)) : code);
        // The query's flag is turned round here: an account with subaccounts gets 0, one without
        // gets -1.
        r.setItem(QStringLiteral("FDetail"), q->getInt(4) != 0 ? 0 : -1);
        r.setItem(QStringLiteral("FLevel"), levels);
        r.setItem(QStringLiteral("FParentNumber"), db::ParentAccountCode(code));
        accounts.add(std::move(r));
    });
    // Must come before the save, or a walk that broke off would leave a file with part of the
    // chart.
    if (!walk)
        return walk;
    doc.addChildTable(QStringLiteral("HYAccount"), tradeCode, accounts);
    return doc.save(path);
}

// Error is filled in only for the Failed outcome and may be null. NoProfile and NoRows are
// ordinary results that write no file.
StatementOutcome ExportContactStatement(Db& db, const StatementRequest& request, Error* error) {
    // Failures after this point return through here, so that GLTemp does not stay behind on the
    // connection.
    auto failed = [&](const Error& e) {
        if (error)
            *error = e;
        DropScratch(db, "GLTemp");
        return StatementOutcome::Failed;
    };
    const auto profile = LastRepProfile(db);
    // The header takes its organisation and industry from the last received profile, so without
    // one the export ends before any scratch table is built.
    if (!profile)
        return StatementOutcome::NoProfile;
    const QString base = baseCurrency(db);
    XmlTableDocument doc;
    ValueRecord h;
    const QDate today = QDate::currentDate();
    h.setItem(QStringLiteral("Fyear"), today.year());
    h.setItem(QStringLiteral("Fperiod"), today.month());
    h.setItem(QStringLiteral("Fdate"), common::FormatDate(request.from));
    h.setItem(QStringLiteral("Fdate2"), common::FormatDate(request.to));
    h.setItem(QStringLiteral("FSerialNum"), request.serial.trimmed());
    h.setItem(QStringLiteral("FCurrencyNumber"), base);
    h.setItem(QStringLiteral("FCurrencyName"), textOrNull(GetCyName(db, base)));
    h.setItem(QStringLiteral("FFwNumber"), profile->fwNumber);
    h.setItem(QStringLiteral("FFwName"), profile->fwName);
    h.setItem(QStringLiteral("Fuser"), common::CurrentSession.userName);
    h.setItem(QStringLiteral("FTCPIP"), profile->tcpip);
    h.setItem(QStringLiteral("Fopteration"), 2);
    h.setItem(QStringLiteral("FSourceType"), 2);
    h.setItem(QStringLiteral("FTradeNumber"), profile->tradeNumber);
    h.setItem(QStringLiteral("FtradeName"), profile->tradeName);
    ValueTable header;
    header.add(h);
    doc.addTable(QStringLiteral("T_REPPROFILE"), header);

    // A table left by an earlier run would make the CREATE below fail.
    DropScratch(db, "GLTemp");
    // The base currency's entries by their amounts; a foreign currency's
    // by its foreign amount on the side that carries one.
    auto built = db.exec(
        QStringLiteral(
            "CREATE TEMP TABLE GLTemp AS SELECT v.FAcctID AS FAcctID, coalesce(v.FClsID, 0) AS FClsID, "
            "coalesce(nullif(v.FObjID, ''), '*') AS FObjID, coalesce(nullif(v.FCustID, ''), '*') AS FCustID, "
            "coalesce(nullif(v.FDeptID, ''), '*') AS FDeptID, coalesce(nullif(v.FEmplID, ''), '*') AS FEmplID, "
            "coalesce(nullif(v.FTransID, ''), '*') AS FTransID, v.FCyID AS FCyID, coalesce(v.FQty, 0) AS FQty, "
            "v.FDate AS FDate, v.FSerialNum AS FSerialNum, v.FGroup AS FGroup, v.FNum AS FNum, v.FExp AS FExp, "
            "CASE WHEN v.FCyID = ?1 THEN v.FDebit WHEN coalesce(v.FDebit, 0) <> 0 THEN v.FFcyAmt ELSE 0 END AS FDebit, "
            "CASE WHEN v.FCyID = ?1 THEN v.FCredit WHEN coalesce(v.FCredit, 0) <> 0 THEN v.FFcyAmt ELSE 0 END AS FCredit, "
            "v.FPeriod AS FPeriod, v.FEntryID AS FEntryID, v.FSettleCode AS FSettleCode, v.FSettleNo AS FSettleNo, "
            "v.FFcyAmt AS FFcyAmt, v.FID AS FID FROM main.GLVch v JOIN main.GLAcct a ON a.FAcctID = v.FAcctID "
            "WHERE v.FDate BETWEEN ?2 AND ?3 AND coalesce(a.FTrans, 0) <> 0 AND coalesce(v.FDeleted, 0) = 0"),
        {base, request.from, request.to});
    if (!built)
        return failed(built.error());
    // The chart name and currency name come through left joins, so an entry without a match in
    // either table is still listed. The order is by date, then voucher group, number and entry,
    // and it decides the numbering of the tables in the file.
    auto q = db.prepare(QStringLiteral(
        "SELECT t.FDate, a.FNumber, h.FName, t.FSettleCode, t.FSettleNo, a.FQtyUnit, t.FQty, t.FCyID, c.FCyName, "
        "t.FFcyAmt, t.FExp, t.FDebit, t.FGroup, t.FNum FROM temp.GLTemp t JOIN main.GLAcct a ON a.FAcctID = t.FAcctID "
        "LEFT JOIN main.Q_HYAccount h ON h.FNumber = a.FNumber LEFT JOIN main.GLCy c ON c.FCyID = t.FCyID "
        // An entry names an item by its own class and item, by the customer,
        // department or employee of an account kept by several classes, or
        // in a module entry's item breakdown; it is listed once.
        "WHERE a.TqFwNumber = ?1 OR EXISTS (SELECT 1 FROM main.GLObj o WHERE o.TqFwNumber = ?1 AND "
        "((o.FClsID = t.FClsID AND o.FObjID = t.FObjID) OR (o.FClsID = 1 AND o.FObjID = t.FCustID) OR "
        "(o.FClsID = 2 AND o.FObjID = t.FDeptID) OR (o.FClsID = 3 AND o.FObjID = t.FEmplID) OR "
        "EXISTS (SELECT 1 FROM main.GLVchDetail d WHERE d.FID = t.FID AND d.FClsID = o.FClsID AND "
        "d.FObjID = o.FObjID))) "
        "ORDER BY t.FDate, t.FGroup, t.FNum, t.FEntryID"));
    if (!q)
        return failed(q.error());
    // One value is enough: the query uses ?1 both for accounts matched to the organisation and for
    // items matched to it.
    q->bindAll({request.organisation.number});
    int n = 0;
    auto walk = q->forEach([&] {
        ValueRecord r;
        r.setItem(QStringLiteral("FDate"), q->value(0));
        r.setItem(QStringLiteral("FacctNumber"), q->value(1));
        r.setItem(QStringLiteral("FacctName"), q->value(2));
        r.setItem(QStringLiteral("FSettleType"), q->value(3));
        r.setItem(QStringLiteral("FSettleNo"), q->value(4));
        r.setItem(QStringLiteral("FquanName"), q->value(5));
        r.setItem(QStringLiteral("FQuantity"), q->getDouble(6));
        r.setItem(QStringLiteral("FcurrencyNumber"), q->value(7));
        // An entry whose currency has no name gets no such item at all, whereas the other columns
        // are set whatever they hold.
        if (!q->isNull(8))
            r.setItem(QStringLiteral("FcurrencyName"), q->getText(8));
        const Money amount = q->getMoney(9);
        // GLTemp holds the amount on the side the entry was posted to. A foreign entry with a
        // debit of 700 and a foreign amount of 100 has 100 in FDebit and 0 in FCredit, so it
        // counts as debit.
        const bool debit = !q->getMoney(11).isZero();
        r.setItem(QStringLiteral("FAmount"), amount);
        r.setItem(QStringLiteral("FComment"), q->value(10));
        // A negative amount reverses the side: a debit of 100 and a credit of -100 both give 1, a
        // debit of -100 and a credit of 100 both give 0. A zero amount gives 0 on either side.
        r.setItem(QStringLiteral("FIsCome"),
                  (debit && amount > Money()) || (!debit && amount < Money()) ? 1 : 0);
        r.setItem(QStringLiteral("FVoucherGroup"), q->value(12));
        r.setItem(QStringLiteral("FVoucherNumber"), q->value(13));
        // Each entry becomes a table of its own with a single row, named T_CussentInfo1,
        // T_CussentInfo2 and so on. The counter also tells afterwards whether anything was found.
        ValueTable t;
        t.add(std::move(r));
        doc.addTable(QStringLiteral("T_CussentInfo") + QString::number(++n), std::move(t));
    });
    if (!walk)
        return failed(walk.error());
    // Has to wait until the walk is over, because the query reads from this table; from here on
    // the document holds everything needed.
    DropScratch(db, "GLTemp");
    if (n == 0)
        return StatementOutcome::NoRows;
    if (auto s = doc.save(request.path); !s)
        return failed(s.error());
    return StatementOutcome::Written;
}

}  // namespace qb::exchange::group
