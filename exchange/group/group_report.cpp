/*
 * Exports one period of an account set as an XML document in the group's terms: a profile header,
 * vouchers, voucher entries, balances, and profit and loss. ExportGroupReport settles the target
 * path, checks the template, builds temp.GLACCT1 and stops if an account has no template number;
 * then it runs the ReportWriter steps and saves the document once at the end. Both voucher tables
 * come from the one sorted vector of readEntries, while balances and profit and loss share
 * amounts(), which reworks a scratch copy of the stored rows. GLACCT1 must be built before either
 * road, since both join it.
 */
#include "exchange/group/group_report.h"

#include "admin/admin_globals.h"
#include "common/app_session.h"
#include "common/date_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "exchange/group/group_scratch.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QFile>
#include <QHash>
#include <map>

namespace qb::exchange::group {

using xml_table::ValueRecord;
using xml_table::ValueTable;
using xml_table::XmlTableDocument;

namespace {

// Amounts as plain decimal text: no trailing zeros, no separators.
QString plain(Money m) {
    // Zeros are cut only behind a decimal point: "12.50" becomes "12.5" and "1200.00" becomes
    // "1200." and then "1200". Without the test for the point, "1200" would shrink to "12".
    QString s = m.toString(Money::Decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

// Fifteen significant digits hide binary rounding, so 0.1 + 0.2 prints as 0.3.
QString plain(double d) { return QString::number(d, 'g', 15); }

// Lets an empty name reach the record as null instead of as empty text.
Value textOrNull(const QString& s) { return s.isEmpty() ? Value::null() : Value(s); }

// One voucher entry with what the joins add from its account, its voucher group and its item.
// Serial, explanation, quantity and order stay a Value so that a missing one can be told from zero
// or empty text: a missing quantity is exported as empty text, a quantity of 0 as "0".
struct Entry {
    int period = 0;
    QString group;
    int num = 0;
    int entryId = 0;
    Value serial;
    QDate date;
    int attachments = 0;
    Value exp;
    QString acct;
    // The class and item booked on the entry itself; they may differ from itemCls and itemObj
    // below.
    int clsId = 0;
    QString objId, custId, deptId, emplId;
    QString cyId;
    Money fcy, debit, credit, price;
    Value qty;
    QString settleCode, settleNo, preparer, checker, poster, module;
    // Taken from the account: its template number, its matched organisation and its quantity unit.
    QString acctNumber, acctFw, acctFwName, acctUnit;
    // FOrder of the voucher group, a part of voucherId; missing when the group has no row.
    Value order;
    // The organisation matched to the item in itemCls and itemObj, not to the one in clsId and
    // objId.
    QString objFw, objFwName;
    // The entry's item of the class its account reports its balances by
    // (0 and empty when it has none).
    int itemCls = 0;
    QString itemObj;
};

// Turns the account set's rows into the tables of the document. It keeps references to the
// database, the request and the profile, so all three must outlive it. readEntries has to run
// before vouchers and voucherEntries, which work on its result; the name caches fill on first use
// and last as long as the writer.
class ReportWriter {
public:
    ReportWriter(Db& db, const ReportRequest& request, const RepProfile& profile)
        : m_db(db), m_request(request), m_profile(profile) {}

    Result<void> header(XmlTableDocument& doc) {
        // If the currency cannot be read, the code is exported empty and its name as null; the
        // export goes on.
        const QString base =
            m_db.scalar(QStringLiteral("SELECT FBaseCy FROM GLPref LIMIT 1")).valueOr(Value()).toText().trimmed();
        ValueRecord r;
        r.setItem(QStringLiteral("Fyear"), m_request.year);
        r.setItem(QStringLiteral("Fperiod"), m_request.period);
        // The day of the export, not a date of the reported period.
        r.setItem(QStringLiteral("Fdate"), common::FormatDate(QDate::currentDate()));
        r.setItem(QStringLiteral("FCurrencyNumber"), base);
        r.setItem(QStringLiteral("FCurrencyName"), textOrNull(GetCyName(m_db, base)));
        r.setItem(QStringLiteral("FFwNumber"), m_profile.fwNumber);
        r.setItem(QStringLiteral("FFwName"), m_profile.fwName);
        r.setItem(QStringLiteral("Fuser"), common::CurrentSession.userName);
        r.setItem(QStringLiteral("FTCPIP"), m_profile.tcpip);
        r.setItem(QStringLiteral("Fopteration"), 2);
        r.setItem(QStringLiteral("FSourceType"), 2);
        r.setItem(QStringLiteral("FTradeNumber"), m_profile.tradeNumber);
        r.setItem(QStringLiteral("FtradeName"), m_profile.tradeName);
        ValueTable t;
        t.add(std::move(r));
        doc.addTable(QStringLiteral("T_REPPROFILE"), std::move(t));
        return {};
    }

    Result<std::vector<Entry>> readEntries() {
        if (auto r = buildEntryScratch(); !r)
            return r.error();
        // The left joins keep an entry whose group or item has no row. The sort puts the entries
        // of a voucher next to each other in ascending entry id, and vouchers() relies on both.
        auto q = m_db.prepare(QStringLiteral(
            "SELECT k.FPeriod, k.FGroup, k.FNum, k.FEntryID, k.FSerialNum, k.FDate, k.FAttachment, k.FExp, k.FAcctID, "
            "k.FClsID, k.FObjID, k.FCustID, k.FDeptID, k.FEmplID, k.FCyID, k.FFcyAmt, k.FDebit, k.FCredit, k.FQty, "
            "k.FPrice, k.FSettleCode, k.FSettleNo, k.FPreparer, k.FChecker, k.FPoster, k.FModule, k.AcctNumber, "
            "k.AcctFw, k.AcctFwName, k.AcctUnit, g.FOrder, o.TqFwNumber, o.TqObjName, k.ItemCls, k.ItemObj "
            "FROM temp.GLVchKTemp k LEFT JOIN main.GLVchGroup g ON g.FGroup = k.FGroup "
            "LEFT JOIN main.GLObj o ON o.FClsID = k.ItemCls AND o.FObjID = k.ItemObj "
            "ORDER BY k.FPeriod, k.FGroup, k.FNum, k.FEntryID"));
        if (!q)
            return q.error();
        std::vector<Entry> out;
        auto walk = q->forEach([&] {
            Entry e;
            // ReadColumns fills its targets from consecutive columns, starting at the given index:
            // 0 to 3 here, 8 to 17 and 19 to 29 below. The columns between are read singly, so
            // adding or moving one in the SELECT means renumbering all that follow.
            ReadColumns(*q, 0, e.period, e.group, e.num, e.entryId);
            e.serial = q->value(4);
            e.date = q->getDate(5);
            e.attachments = int(q->getInt(6));
            e.exp = q->value(7);
            ReadColumns(*q, 8, e.acct, e.clsId, e.objId, e.custId, e.deptId, e.emplId, e.cyId, e.fcy, e.debit,
                        e.credit);
            e.qty = q->value(18);
            ReadColumns(*q, 19, e.price, e.settleCode, e.settleNo, e.preparer, e.checker, e.poster, e.module,
                        e.acctNumber, e.acctFw, e.acctFwName, e.acctUnit);
            e.order = q->value(30);
            e.objFw = q->getText(31);
            e.objFwName = q->getText(32);
            e.itemCls = int(q->getInt(33));
            e.itemObj = q->getText(34).trimmed();
            out.push_back(std::move(e));
        });
        if (!walk)
            return walk.error();
        return out;
    }

    void vouchers(const std::vector<Entry>& entries, XmlTableDocument& doc) {
        ValueTable t;
        // Each round takes one run of entries of the same voucher. With three entries of one
        // voucher followed by two of another, the first round covers indexes 0 to 2 and the second
        // 3 to 4. An entry matches itself, so `last` advances at least once and the loop ends.
        for (std::size_t first = 0; first < entries.size();) {
            std::size_t last = first;
            Money debit, credit;
            while (last < entries.size() && sameVoucher(entries[first], entries[last])) {
                debit += entries[last].debit;
                credit += entries[last].credit;
                ++last;
            }
            const Entry& e = entries[last - 1];  // the highest entry id
            ValueRecord r;
            // The same id is written on the entries in voucherEntries and ties the two tables
            // together.
            r.setItem(QStringLiteral("FVoucherID"), voucherId(e));
            r.setItem(QStringLiteral("Fdate"), common::FormatDate(e.date));
            r.setItem(QStringLiteral("Fnumber"), e.serial);
            // The five parts keep their places even when one is empty: group G, number 12,
            // preparer A, no checker and poster C give "G/12/A//C".
            r.setItem(QStringLiteral("Freference"),
                      QStringList{e.group, QString::number(e.num), e.preparer, e.checker, e.poster}.join(QLatin1Char('/')));
            r.setItem(QStringLiteral("Fexplanation"), e.exp);
            r.setItem(QStringLiteral("Fattachments"), e.attachments);
            // Derived from the highest entry id, not from counting rows: ids 0, 1 and 2 give 3.
            r.setItem(QStringLiteral("FEntryCount"), e.entryId + 1);
            r.setItem(QStringLiteral("FDebitTotal"), debit);
            r.setItem(QStringLiteral("FCreditTotal"), credit);
            r.setItem(QStringLiteral("FInternalInd"), transferMark(e));
            // A voucher counts as checked when its last entry names a checker; blanks do not
            // count.
            r.setItem(QStringLiteral("Fchecked"), e.checker.trimmed().isEmpty() ? 0 : 1);
            r.setItem(QStringLiteral("FObjectName"), Value::null());
            r.setItem(QStringLiteral("FParameter"), Value::null());
            r.setItem(QStringLiteral("FSerialNum"), e.serial);
            r.setItem(QStringLiteral("FTransDate"), Value::null());
            t.add(std::move(r));
            first = last;
        }
        doc.addTable(QStringLiteral("T_VOUCHER"), std::move(t));
    }

    Result<void> voucherEntries(const std::vector<Entry>& entries, XmlTableDocument& doc) {
        // Has to come before the loop: itemNameOf and explanation look names up in the caches this
        // fills, and an empty cache yields empty names.
        if (auto r = loadNames(); !r)
            return r;
        ValueTable t;
        for (const Entry& e : entries) {
            ValueRecord r;
            r.setItem(QStringLiteral("FVoucherID"), voucherId(e));
            r.setItem(QStringLiteral("FEntryID"), e.entryId);
            r.setItem(QStringLiteral("FTradeNum"), textOrNull(e.acctNumber));
            // The organisation of the account comes first, then that of the
            // item, then a customer itself.
            Value itemNumber = Value::null(), itemName = Value::null();
            // The number decides which branch is taken; an empty name beside it goes out as null.
            // The last branch is for customers, class 1. A department, an employee or an item of
            // another class without an organisation leaves both fields null.
            if (!e.acctFw.isEmpty()) {
                itemNumber = e.acctFw;
                itemName = textOrNull(e.acctFwName);
            } else if (!e.objFw.isEmpty()) {
                itemNumber = e.objFw;
                itemName = textOrNull(e.objFwName);
            } else if (e.itemCls == 1 && !e.itemObj.isEmpty()) {
                itemNumber = e.itemObj;
                itemName = itemNameOf(1, e.itemObj);
            }
            r.setItem(QStringLiteral("FItemNumber"), itemNumber);
            r.setItem(QStringLiteral("FItemName"), itemName);
            // 1 marks a debit, 0 a credit. The amount can be the sum of both sides because the
            // other side of an entry is zero: a credit of 250 gives 0 and 250.
            r.setItem(QStringLiteral("FDC"), e.debit.isZero() ? 0 : 1);
            r.setItem(QStringLiteral("FAmount"), e.debit + e.credit);
            // A missing quantity is exported as empty text here, whereas explanation() writes "0"
            // for it.
            r.setItem(QStringLiteral("FQuantity"), e.qty.isMissing() ? QString() : plain(e.qty.toDouble()));
            r.setItem(QStringLiteral("FMeasureUnitName"), e.acctUnit);
            r.setItem(QStringLiteral("FUnitPrice"), e.price);
            r.setItem(QStringLiteral("FInternalInd"), transferMark(e));
            r.setItem(QStringLiteral("FSettleName"), e.settleCode);
            r.setItem(QStringLiteral("FSettleNo"), e.settleNo);
            r.setItem(QStringLiteral("FExplanation"), explanation(e));
            t.add(std::move(r));
        }
        doc.addTable(QStringLiteral("T_VOUCHERENTRY"), std::move(t));
        return {};
    }

    Result<void> balances(XmlTableDocument& doc) {
        // Source columns and report fields pair up by position, and the 6 passed below is the
        // length of both arrays; change all three together.
        static const char* const kAmounts[] = {"FBegBal", "FDebit", "FCredit", "FYtdDebit", "FYtdCredit", "FEndBal"};
        static const char* const kFields[] = {"FBeginBalance", "FDebit",     "FCredit",
                                              "FYtdDebit",     "FYtdCredit", "FEndBalance"};
        return amounts("GLBal", "GLBalTemp", kAmounts, kFields, 6, "T_BALANCE", doc);
    }

    Result<void> profitAndLoss(XmlTableDocument& doc) {
        // The spelling "fAmt" matters: amounts() compares column names with regard to case when it
        // decides which ones to set to zero.
        static const char* const kAmounts[] = {"fAmt", "FYTD"};
        static const char* const kFields[] = {"FAmount", "FYtdAmount"};
        return amounts("GLPnL", "GLPnLTemp", kAmounts, kFields, 2, "T_PROFITANDLOSS", doc);
    }

private:
    Result<void> buildEntryScratch() {
        // The vouchers dated in the reported period of the reported year: a
        // year beginning in April has January in its tenth period, of the
        // next calendar year.
        const QDate periodStart = db::PeriodDate(m_db, m_request.year, m_request.period, 1);
        const QDate periodEnd = db::PeriodDate(m_db, m_request.year, m_request.period, 2);
        // Without valid limits the date condition could not pick out the year, so the export ends
        // with a message instead of an empty voucher table.
        if (!periodStart.isValid() || !periodEnd.isValid())
            return Error::data(QStringLiteral("%1年第%2期不是本账套的会计期间。").arg(m_request.year).arg(m_request.period));
        // An earlier export on the same connection leaves its table behind, and CREATE TABLE fails
        // on a name already in use.
        DropScratch(m_db, "GLVchKTemp");
        // The period is tested together with the dates because the same period number occurs in
        // other years. The left join keeps entries whose account is not in GLACCT1, with ItemCls
        // 0. For an account of several classes the first flag set decides: no customers but
        // departments and employees gives class 2. ItemObj starts as NULL and is filled by the
        // update that follows.
        auto r = m_db.exec(QStringLiteral(
                               "CREATE TEMP TABLE GLVchKTemp AS SELECT v.*, a.FNumber AS AcctNumber, "
                               "a.TqFwNumber AS AcctFw, a.TqAcctName AS AcctFwName, a.FQtyUnit AS AcctUnit, "
                               // The class the balances report the account by.
                               "CASE WHEN a.FAcctID IS NULL THEN 0 WHEN coalesce(a.FMutiCls, 0) = 0 THEN "
                               "coalesce(a.FClsID, 0) WHEN coalesce(a.FCustomer, 0) <> 0 THEN 1 "
                               "WHEN coalesce(a.FDepartment, 0) <> 0 THEN 2 WHEN coalesce(a.FEmployee, 0) <> 0 THEN 3 "
                               "ELSE coalesce(a.FClsID, 0) END AS ItemCls, CAST(NULL AS TEXT) AS ItemObj "
                               "FROM main.GLVch v LEFT JOIN temp.GLACCT1 a ON a.FAcctID = v.FAcctID "
                               "WHERE v.FPeriod = ? AND date(v.FDate) BETWEEN date(?) AND date(?) "
                               "AND coalesce(v.FDeleted, 0) = 0"),
                           {m_request.period, periodStart, periodEnd});
        if (!r)
            return r.error();
        // The entry's item of that class: a customer, department or
        // employee by its own field (an account of several classes keeps
        // them there) or as the entry's class and item; another class as
        // the entry's class and item.
        if (auto u = m_db.exec(QStringLiteral(
                "UPDATE temp.GLVchKTemp SET ItemObj = CASE "
                "WHEN ItemCls = 0 THEN NULL "
                "WHEN ItemCls = 1 AND trim(coalesce(FCustID, '')) <> '' THEN FCustID "
                "WHEN ItemCls = 2 AND trim(coalesce(FDeptID, '')) <> '' THEN FDeptID "
                "WHEN ItemCls = 3 AND trim(coalesce(FEmplID, '')) <> '' THEN FEmplID "
                "WHEN FClsID = ItemCls THEN FObjID END"));
            !u)
            return u.error();
        return {};
    }

    // The reported period lies after period 1 and before the first period
    // of use of a set started later in the reported year.
    Result<bool> beforeFirstPeriodOfUse() const {
        auto q = m_db.prepare(QStringLiteral("SELECT FStartYear, FstartPeriod FROM GLPref"));
        if (!q)
            return q.error();
        auto found = q->next();
        if (!found)
            return found.error();
        // No preference row, or a set started in another year, needs no special treatment.
        if (!*found || q->getInt(0) != m_request.year)
            return false;
        // Both limits are exclusive. For a set started in period 4, periods 2 and 3 give true,
        // while 1 and 4 give false; a start in period 1 or 2 gives false for all periods.
        const int first = int(q->getInt(1));
        return m_request.period > 1 && m_request.period < first;
    }

    // vouchers() uses this on neighbouring entries, so it depends on the list being sorted by
    // period, group and number. Letter case in the group makes no difference.
    static bool sameVoucher(const Entry& a, const Entry& b) {
        return a.period == b.period && a.num == b.num && a.group.compare(b.group, Qt::CaseInsensitive) == 0;
    }

    // Joins period, group order and voucher number as text: period 3, order 2 and number 15 give
    // "3215". A group without an order leaves its part out, giving "315".
    static QString voucherId(const Entry& e) {
        return QString::number(e.period) + (e.order.isMissing() ? QString() : e.order.toText()) + QString::number(e.num);
    }

    // Entries of the module "GL", whatever its letter case and surrounding blanks, are marked
    // "TransferPL"; the others get null.
    static Value transferMark(const Entry& e) {
        return e.module.trimmed().compare(QLatin1String("GL"), Qt::CaseInsensitive) == 0 ? Value(QStringLiteral("TransferPL"))
                                                                                       : Value::null();
    }

    Result<void> loadNames() {
        // A second call returns at once. The flag is set after both queries have succeeded, so a
        // failure halfway leads to a fresh load next time.
        if (m_namesLoaded)
            return {};
        // All item names are read in one go, so the entries need no query of their own for a name.
        auto q = m_db.prepare(QStringLiteral("SELECT FClsID, FObjID, FObjName FROM GLObj"));
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] { m_itemNames.insert(itemKey(int(q->getInt(0)), q->getText(1)), q->getText(2)); }); !r)
            return r;
        auto c = m_db.prepare(QStringLiteral("SELECT FCyID, FCyName FROM GLCy"));
        if (!c)
            return c.error();
        if (auto r = c->forEach([&] { m_cyNames.insert(c->getText(0).toUpper(), c->getText(1)); }); !r)
            return r;
        m_namesLoaded = true;
        return {};
    }

    // The separator keeps class and code apart: without it, class 1 with code "12" and class 11
    // with code "2" would both give "112". Upper case lets a code be found whichever way it is
    // written.
    static QString itemKey(int cls, const QString& id) { return QString::number(cls) + QLatin1Char('\x1f') + id.toUpper(); }
    // An unknown item gives an empty string.
    QString itemNameOf(int cls, const QString& id) const { return m_itemNames.value(itemKey(cls, id)); }

    // Each account's path is worked out once and then taken from the cache, since many entries
    // share an account.
    QString namePath(const QString& code) {
        auto it = m_paths.find(code);
        if (it == m_paths.end())
            it = m_paths.insert(code, db::AccountNamePath(m_db, code));
        return *it;
    }

    // Packs details that have no field of their own into one text, parts ended by "/" and items by
    // ";". For account 1001 without own text, quantity or settlement and with a currency amount of
    // 100.00, it reads 1001, "-", the name path, "/数量:0/", the currency name,
    // ":100/结算方式:无/结算号:无/".
    QString explanation(const Entry& e) {
        QString s;
        // An entry without its own text leaves out the slash too, so the result then begins with
        // the account code.
        if (!e.exp.isNull() && !e.exp.isEmpty())
            s += e.exp.toText() + QLatin1Char('/');
        s += e.acct + QLatin1Char('-') + namePath(e.acct) + QLatin1Char('/');
        s += QStringLiteral("数量:") + (e.qty.isMissing() ? QStringLiteral("0") : plain(e.qty.toDouble())) + QLatin1Char('/');
        s += m_cyNames.value(e.cyId.toUpper()) + QLatin1Char(':') + plain(e.fcy) + QLatin1Char('/');
        s += QStringLiteral("结算方式:") + (e.settleCode.trimmed().isEmpty() ? QStringLiteral("无") : e.settleCode) +
             QLatin1Char('/');
        s += QStringLiteral("结算号:") + (e.settleNo.trimmed().isEmpty() ? QStringLiteral("无") : e.settleNo) +
             QLatin1Char('/');
        // Classes 1 to 3 are left to the loop below, which reads them from their own fields;
        // taking them here as well would name a customer held in both places twice.
        if (e.clsId > 3 && !e.objId.isEmpty())
            s += e.objId + QLatin1Char('-') + itemNameOf(e.clsId, e.objId) + QLatin1Char(';');
        // Customer, department and employee follow in this order. A blank field or "*" adds
        // nothing.
        const std::pair<int, const QString*> people[] = {{1, &e.custId}, {2, &e.deptId}, {3, &e.emplId}};
        for (const auto& [cls, id] : people)
            if (!id->trimmed().isEmpty() && *id != QLatin1String("*"))
                s += *id + QLatin1Char('-') + itemNameOf(cls, *id) + QLatin1Char(';');
        return s;
    }

    // The balance or profit-and-loss rows of the period in the group's
    // terms, summed per template account and counterpart.
    Result<void> amounts(const char* source, const char* scratch, const char* const* columns,
                         const char* const* fields, int n, const char* tableName, XmlTableDocument& doc) {
        const QString s = QString::fromLatin1(scratch);
        // Clears the table of an earlier run, on whose name the CREATE below would fail.
        DropScratch(m_db, scratch);
        // A set started after period 1 keeps the year's earlier movements in
        // period 1's rows and none for the periods up to its start: such a
        // period reports period 1's closing as opening and closing and its
        // year to date, without movements.
        auto before = beforeFirstPeriodOfUse();
        if (!before)
            return before.error();
        // For a set started in period 4, a report of period 2 reads the rows of period 1 and
        // `carried` is true; in other cases the reported period is read as it stands.
        const int rowsPeriod = *before ? 1 : m_request.period;
        const bool carried = rowsPeriod != m_request.period;
        QStringList cols, sums;
        for (int i = 0; i < n; ++i) {
            // In the carried case the opening takes the closing balance and the movements become
            // 0, while year to date and closing stay. Period 1 with opening 100, debit 50 and
            // closing 150 is thus reported as opening 150, debit 0, closing 150. The alias keeps
            // the source column's name, so the later steps need not tell the cases apart.
            const QLatin1String c(columns[i]);
            QString from = QStringLiteral("b.") + c;
            if (carried && (c == QLatin1String("FBegBal")))
                from = QStringLiteral("b.FEndBal");
            else if (carried &&
                     (c == QLatin1String("FDebit") || c == QLatin1String("FCredit") || c == QLatin1String("fAmt")))
                from = QStringLiteral("0");
            cols << from + QStringLiteral(" AS ") + c;
            sums << QStringLiteral("sum(%1)").arg(c);
        }
        // Works on a copy, so the rewriting below leaves the stored balances alone. The inner join
        // leaves out accounts without a template number, while the left join keeps rows without an
        // item. ItemCls follows the same rule as in buildEntryScratch; the two have to agree, or
        // vouchers and balances would name different counterparts for an account.
        auto built = m_db.exec(
            QStringLiteral("CREATE TEMP TABLE %1 AS SELECT b.FPeriod AS FPeriod, b.FAcctID AS FAcctID, b.FClsID AS FClsID, "
                           "b.FObjID AS FObjID, "
                           "a.FNumber AS FNumber, a.TqFwNumber AS AcctFw, a.TqAcctName AS AcctFwName, "
                           "CASE WHEN coalesce(a.FMutiCls, 0) = 0 THEN coalesce(a.FClsID, 0) "
                           "WHEN coalesce(a.FCustomer, 0) <> 0 THEN 1 WHEN coalesce(a.FDepartment, 0) <> 0 THEN 2 "
                           "WHEN coalesce(a.FEmployee, 0) <> 0 THEN 3 ELSE coalesce(a.FClsID, 0) END AS ItemCls, "
                           "o.TqFwNumber AS ObjFw, "
                           "o.TqObjName AS ObjFwName, o.FObjName AS ObjName, CAST(NULL AS TEXT) AS FName, %2 "
                           "FROM main.%3 b JOIN temp.GLACCT1 a ON a.FAcctID = b.FAcctID AND a.FNumber IS NOT NULL "
                           "LEFT JOIN main.GLObj o ON o.FClsID = b.FClsID AND o.FObjID = b.FObjID "
                           "WHERE b.FCyID = '*' AND NOT coalesce(b.FBase, 0) AND b.FPeriod = ?")
                .arg(s, cols.join(QStringLiteral(", ")), QLatin1String(source)),
            {rowsPeriod});
        if (!built)
            return built.error();
        const QString t = QStringLiteral("temp.") + s;
        // What an account kept by items holds beyond the items of its first
        // class: its total less those items.  A module's entry on an account
        // of several classes need not carry an item of that class (it books
        // its own breakdown, or none), and its amount is in no item row.
        QStringList rest, nonZero;
        for (int i = 0; i < n; ++i) {
            const QLatin1String c(columns[i]);
            // The correlated sum names the table twice: alias `i` for the item rows and the bare
            // table name for the row being updated. An account total of 1000 with items of 600 and
            // 300 is left with 100. The update touches total rows and the sum reads item rows, so
            // the order in which rows are updated has no effect.
            rest << QStringLiteral("%1 = coalesce(%1, 0) - coalesce((SELECT sum(i.%1) FROM %2 i WHERE i.FPeriod = %3.FPeriod "
                                   "AND i.FAcctID = %3.FAcctID AND i.FClsID = %3.ItemCls AND i.FObjID <> '*'), 0)")
                        .arg(c, t, s);
            // One amount other than zero is enough to keep the remainder row, for example a year
            // to date without a movement in the period.
            nonZero << QStringLiteral("coalesce(%1, 0) <> 0").arg(c);
        }
        // The order of the steps matters. The remainder needs the item rows and the totals as
        // copied, and the deletion needs the original classes, so both come before the steps that
        // overwrite FClsID. Then the account's organisation goes before the item's, and an
        // unmatched customer keeps its own code and takes its own name. The last step turns what
        // is left of other classes into "*": departments with 300 and 200 and no organisation end
        // up in one row of 500.
        const QString steps[] = {
            QStringLiteral("UPDATE %1 SET ") + rest.join(QStringLiteral(", ")) +
                QStringLiteral(" WHERE ItemCls <> 0 AND FClsID = 0 AND FObjID = '*'"),
            // An account kept by items reports its items, not its total.  An
            // account of several classes holds its amount once per class, and
            // a class total beside the items of each: it reports the items of
            // its first class (customers, departments, employees, its own
            // class), each amount once, and what is left of its total
            // without an item.
            QStringLiteral("DELETE FROM %1 WHERE ItemCls <> 0 AND NOT (FClsID = ItemCls AND FObjID <> '*') AND "
                           "NOT (FClsID = 0 AND FObjID = '*' AND (") +
                nonZero.join(QStringLiteral(" OR ")) + QStringLiteral("))"),
            QStringLiteral("UPDATE %1 SET FClsID = 1, FObjID = AcctFw, FName = AcctFwName WHERE AcctFw IS NOT NULL"),
            QStringLiteral("UPDATE %1 SET FClsID = 1, FObjID = ObjFw, FName = ObjFwName WHERE AcctFw IS NULL AND "
                           "ObjFw IS NOT NULL"),
            QStringLiteral("UPDATE %1 SET FName = ObjName WHERE FClsID = 1 AND AcctFw IS NULL AND ObjFw IS NULL"),
            QStringLiteral("UPDATE %1 SET FClsID = 0, FObjID = '*', FName = NULL WHERE FClsID NOT IN (0, 1)"),
        };
        // `arg` puts the table name into each statement; the first failure ends the export of this
        // table.
        for (const QString& step : steps)
            if (auto r = m_db.exec(step.arg(t)); !r)
                return r.error();
        // Rows that the steps have given the same counterpart are merged here: two customers of
        // one organisation with 300 and 200 under the same template account become one row of 500.
        auto q = m_db.prepare(QStringLiteral("SELECT FNumber, FObjID, FName, %1 FROM %2 "
                                             "GROUP BY FPeriod, FClsID, FObjID, FNumber, FName, AcctFwName "
                                             "ORDER BY FNumber, FClsID, FObjID")
                                  .arg(sums.join(QStringLiteral(", ")), t));
        if (!q)
            return q.error();
        ValueTable table;
        auto walk = q->forEach([&] {
            ValueRecord r;
            r.setItem(QStringLiteral("FTradeNum"), q->getText(0));
            r.setItem(QStringLiteral("FItemNumber"), q->getText(1));
            r.setItem(QStringLiteral("FItemName"), q->value(2));
            // The sums follow the three leading columns, so amount i is read from column 3 + i and
            // written under fields[i].
            for (int i = 0; i < n; ++i)
                r.setItem(QString::fromLatin1(fields[i]), q->getMoney(3 + i));
            table.add(std::move(r));
        });
        if (!walk)
            return walk;
        // Reached after a complete read, so a table cut short by an error does not enter the
        // document.
        doc.addTable(QString::fromLatin1(tableName), std::move(table));
        return {};
    }

    Db& m_db;
    const ReportRequest& m_request;
    const RepProfile& m_profile;
    bool m_namesLoaded = false;
    QHash<QString, QString> m_itemNames;
    QHash<QString, QString> m_cyNames;
    // Keyed by the account code as written, whereas the two name caches above use upper-case keys.
    QHash<QString, QString> m_paths;
};

// The detail accounts without a template account number, joined by ";".
Result<QString> unmatchedAccounts(Db& db) {
    // A blank number counts as missing, just like NULL; amounts() filters on NULL alone, so blank
    // ones have to be caught here. The inner query sorts the codes before they are joined. With no
    // such account group_concat yields NULL, which becomes the empty string that the caller reads
    // as all matched.
    auto v = db.scalar(QStringLiteral("SELECT group_concat(FAcctID, ';') FROM (SELECT FAcctID FROM temp.GLACCT1 "
                                      "WHERE FNumber IS NULL OR trim(FNumber) = '' ORDER BY FAcctID)"));
    if (!v)
        return v.error();
    return v->isMissing() ? QString() : v->toText();
}

}  // namespace

// A failed query and an unknown currency both give an empty name.
QString GetCyName(Db& db, const QString& currency) {
    auto v = db.scalar(QStringLiteral("SELECT FCyName FROM GLCy WHERE FCyID = ?"), {currency});
    return v && !v->isMissing() ? v->toText() : QString();
}

ReportOutcome ExportGroupReport(Db& db, const ReportRequest& request, RunLog& log,
                                const std::function<void()>& offerIndustryExport) {
    const QString path = request.path.trimmed();
    // Cancel is the default button, and any answer but OK returns before a file or table has been
    // touched.
    if (QFile::exists(path)) {
        if (common::ShowMessageBox(QStringLiteral("文件已存在,覆盖原文件吗?"),
                                   common::MsgStyle::OkCancel | common::MsgStyle::Question |
                                       common::MsgStyle::DefaultButton2,
                                   admin::ProductTitle()) != common::MsgResult::Ok)
            return ReportOutcome::PathRefused;
        // The old file goes before the checks below, so when one of them fails no earlier report
        // is left that could be taken for the new one.
        QFile::remove(path);
    }
    const auto profile = LastRepProfile(db);
    // All three parts of the template are needed: the profile fills the header, and accounts and
    // organisations give the rows their group terms. The reason goes to the log, without a message
    // box.
    if (!profile || !HasTemplateAccounts(db) || !HasTemplateOrganisations(db)) {
        log.line(QStringLiteral("账套没有集团应用系统模板,导出失败....."));
        return ReportOutcome::Failed;
    }
    // Names the table being worked on. `fail` holds it by reference, so its log line shows the
    // value at the moment of failure; before the first step it is empty.
    QString step;
    std::optional<common::WaitScope> wait;
    // The common way out after an error: removes the file, ends the wait state before the message
    // box opens, then logs the step and ends the progress display. Called with nullopt it shows no
    // message, for cases where the user has already been told.
    auto fail = [&](const std::optional<Error>& e) {
        QFile::remove(path);
        wait.reset();
        if (e)
            common::ShowMessageBox(e->text, common::MsgStyle::Information, admin::ProductTitle());
        log.line(QStringLiteral("导出数据") + step + QStringLiteral("出错！"));
        log.progress(-1);
        return ReportOutcome::Failed;
    };
    // unmatchedAccounts, readEntries and amounts all read the table built here, so this comes
    // first.
    if (auto r = BuildGlAcct1(db); !r)
        return fail(r.error());
    auto unmatched = unmatchedAccounts(db);
    if (!unmatched)
        return fail(unmatched.error());
    // The export fails whichever button is chosen. OK merely starts the offered industry export
    // first, provided the caller passed one.
    if (!unmatched->isEmpty()) {
        if (common::ShowMessageBox(QStringLiteral("集团模板与该账套的会计科目:") + *unmatched +
                                       QStringLiteral("不匹配，请先上报本账套科目给集团匹配或删除这些科目!"),
                                   common::MsgStyle::OkCancel | common::MsgStyle::Information |
                                       common::MsgStyle::DefaultButton2,
                                   admin::ProductTitle()) == common::MsgResult::Ok &&
            offerIndustryExport)
            offerIndustryExport();
        return fail(std::nullopt);
    }

    // Begins after the questions to the user, so the wait state does not cover their dialogs.
    wait.emplace();
    log.progress(1);
    log.clearLines();
    XmlTableDocument doc;
    ReportWriter writer(db, request, *profile);

    step = QStringLiteral("公用表T_Repprofile");
    if (auto r = writer.header(doc); !r)
        return fail(r.error());
    log.progress(10);
    log.line(QStringLiteral("导出公用表T_Repprofile成功....."));

    step = QStringLiteral("凭证表T_Voucher");
    // Kept in memory for the two voucher tables, so both describe the same set of entries.
    auto entries = writer.readEntries();
    if (!entries)
        return fail(entries.error());
    writer.vouchers(*entries, doc);
    log.progress(30);
    log.line(QStringLiteral("导出凭证表T_Voucher成功....."));

    step = QStringLiteral("凭证分录表T_Voucherentry");
    if (auto r = writer.voucherEntries(*entries, doc); !r)
        return fail(r.error());
    log.progress(65);
    log.line(QStringLiteral("导出凭证分录表T_Voucherentry成功....."));

    // Balances exist for the current year only; another year reports empty
    // balance tables.
    const int currentYear =
        int(db.scalar(QStringLiteral("SELECT FCurrYear FROM GLPref LIMIT 1")).valueOr(Value(0)).toInt());
    step = QStringLiteral("余额表T_Balance");
    // The vouchers above carry no such limit, because buildEntryScratch selects them by the dates
    // of the requested year.
    if (request.year == currentYear) {
        if (auto r = writer.balances(doc); !r)
            return fail(r.error());
    } else {
        // The table is added even without rows, so the document has the same five tables for any
        // year.
        doc.addTable(QStringLiteral("T_BALANCE"), ValueTable());
    }
    log.progress(85);
    log.line(QStringLiteral("导出余额表T_Balance成功....."));

    step = QStringLiteral("损益表T_ProfitAndLoss");
    if (request.year == currentYear) {
        if (auto r = writer.profitAndLoss(doc); !r)
            return fail(r.error());
    } else {
        doc.addTable(QStringLiteral("T_PROFITANDLOSS"), ValueTable());
    }
    // The file is written once, whole: a failure above leaves none.
    if (auto r = doc.save(path); !r)
        return fail(r.error());
    // Progress 100 and the last success line come after the save, so they appear once the file has
    // been written.
    log.progress(100);
    log.line(QStringLiteral("导出损益表T_ProfitAndLoss成功....."));
    // Ends the progress display, as `fail` does on the other way out.
    log.progress(-1);
    return ReportOutcome::Written;
}

}  // namespace qb::exchange::group
