/*
 * Moves contract rows between the database, memory and the ContractShow table, and builds the
 * contract journal with its display cells. The journal first clears entry links to vouchers that
 * no longer exist and commits that, then walks two queries in step, one over contracts and one
 * over their entries. Each contract row is followed by its entry rows with a balance running down
 * from the total. The same filter and the same sort order must apply to both queries, or entries
 * would no longer meet their contract.
 */
#include "contacts/contracts/contract_rows.h"

#include "common/progress.h"
#include "contacts/contracts/contract_records.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// An unset date is stored as NULL.
Value date(const QDate& d) {
    return d.isValid() ? Value(d) : Value::null();
}

}  // namespace

// ReadContractColumns takes these columns by position, so a column added, removed or moved here
// needs the same change there. The table prefix keeps names such as FID unambiguous if another
// table is joined.
const char* const kContractColumns =
    "Contract.FID, Contract.FName, Contract.FNote, Contract.FIsClose, Contract.FCloseDate, Contract.FTypeID, "
    "Contract.FDate, Contract.FItem, Contract.FAddress, Contract.FOtherName, Contract.FAgent, Contract.FOtherAgent, "
    "Contract.FAgentDate, Contract.FBeginDate, Contract.FEndDate, Contract.FTotal, Contract.FBudget, "
    "Contract.FFinal, Contract.FYJ, Contract.FBal, Contract.FExp, Contract.FTransacter, Contract.FCompanyID, "
    "Contract.FCasher, Contract.FPreparer, Contract.FChecker, Contract.FItem1, Contract.FItem2, "
    "Contract.FOtherInfo";

// Reads the columns of kContractColumns from position `at` on.
void ReadContractColumns(const Query& q, int at, ContractShowRow& r) {
    // Positions count from 0 and c advances with each read. The list has 29 columns, so after a
    // read from 0 a caller's own extra columns would begin at 29.
    int c = at;
    r.FID = q.getText(c++);
    r.FName = q.getText(c++);
    r.FNote = q.getText(c++);
    r.FIsClose = q.getBool(c++);
    r.FCloseDate = q.getDate(c++);
    // Tests the same column that the next line reads, so c must not advance here. The flag keeps a
    // missing type apart from a real id.
    r.hasType = !q.isNull(c);
    r.FTypeID = int(q.getInt(c++));
    r.FDate = q.getDate(c++);
    r.FItem = q.getText(c++);
    r.FAddress = q.getText(c++);
    r.FOtherName = q.getText(c++);
    r.FAgent = q.getText(c++);
    r.FOtherAgent = q.getText(c++);
    r.FAgentDate = q.getDate(c++);
    r.FBeginDate = q.getDate(c++);
    r.FEndDate = q.getDate(c++);
    r.FTotal = q.getMoney(c++);
    r.FBudget = q.getMoney(c++);
    r.FFinal = q.getMoney(c++);
    r.FYJ = q.getMoney(c++);
    r.FBal = q.getMoney(c++);
    r.FExp = q.getText(c++);
    r.FTransacter = q.getText(c++);
    r.FCompanyID = q.getText(c++);
    r.FCasher = q.getText(c++);
    r.FPreparer = q.getText(c++);
    r.FChecker = q.getText(c++);
    r.FItem1 = q.getText(c++);
    r.FItem2 = q.getText(c++);
    r.FOtherInfo = q.getText(c++);
}

// Replaces the rows stored under one key. Delete and inserts share one transaction, and commit is
// reached only after the last insert succeeded. An empty list just clears the key.
Result<void> WriteContractShow(Db& temp, std::int32_t key, const std::vector<ContractShowRow>& rows) {
    WriteTransaction tx(temp);
    if (!tx.active())
        return tx.beginError();
    // Without this, building again under the same key would add a second set of rows to the first.
    if (auto r = temp.exec(QStringLiteral("DELETE FROM ContractShow WHERE FUID = ?"), {key}); !r)
        return r.error();
    // Prepared once and run per row. The 41 columns, the 41 placeholders and the 41 binds below
    // must keep the same order and number.
    auto ins = temp.prepare(QStringLiteral(
        "INSERT INTO ContractShow (FInterID, FID, FName, FNote, FIsClose, FCloseDate, FTypeID, FDate, FItem, "
        "FAddress, FOtherName, FAgent, FOtherAgent, FAgentDate, FBeginDate, FEndDate, FTotal, FBudget, FFinal, "
        "FYJ, FBal, FGetMoney, FOutMoney, FAcctID, FVchYear, FPeriod, FGroup, FNum, FEntry, FExp, FTransacter, "
        "FCompanyID, FCasher, FPreparer, FChecker, FItem1, FItem2, FOtherInfo, FIsYj, FIsInit, FUID) VALUES "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?)"));
    if (!ins)
        return ins.error();
    for (const ContractShowRow& r : rows) {
        // Bind positions start at 1, unlike the column positions when reading. Every parameter is
        // bound again for each row, so nothing of the previous row is carried over.
        int i = 1;
        ins->bind(i++, r.FInterID);
        ins->bind(i++, r.FID);
        ins->bind(i++, r.FName);
        ins->bind(i++, r.FNote);
        ins->bind(i++, r.FIsClose);
        ins->bind(i++, date(r.FCloseDate));
        // Writes NULL for a row without a type, the counterpart of the isNull test in
        // ReadContractColumns. Entry rows of the journal leave hasType unset and take this path
        // too.
        ins->bind(i++, r.hasType ? Value(r.FTypeID) : Value::null());
        ins->bind(i++, date(r.FDate));
        ins->bind(i++, r.FItem);
        ins->bind(i++, r.FAddress);
        ins->bind(i++, r.FOtherName);
        ins->bind(i++, r.FAgent);
        ins->bind(i++, r.FOtherAgent);
        ins->bind(i++, date(r.FAgentDate));
        ins->bind(i++, date(r.FBeginDate));
        ins->bind(i++, date(r.FEndDate));
        ins->bind(i++, r.FTotal);
        ins->bind(i++, r.FBudget);
        ins->bind(i++, r.FFinal);
        ins->bind(i++, r.FYJ);
        ins->bind(i++, r.FBal);
        ins->bind(i++, r.FGetMoney);
        ins->bind(i++, r.FOutMoney);
        ins->bind(i++, r.FAcctID);
        ins->bind(i++, r.FVchYear);
        ins->bind(i++, r.FPeriod);
        ins->bind(i++, r.FGroup);
        ins->bind(i++, r.FNum);
        ins->bind(i++, r.FEntry);
        ins->bind(i++, r.FExp);
        ins->bind(i++, r.FTransacter);
        ins->bind(i++, r.FCompanyID);
        ins->bind(i++, r.FCasher);
        ins->bind(i++, r.FPreparer);
        ins->bind(i++, r.FChecker);
        ins->bind(i++, r.FItem1);
        ins->bind(i++, r.FItem2);
        ins->bind(i++, r.FOtherInfo);
        ins->bind(i++, r.FIsYj);
        ins->bind(i++, r.FIsInit);
        // FUID, the last column, ties the row to the set that the DELETE above and
        // DeleteContractShow remove.
        ins->bind(i++, key);
        if (auto done = ins->exec(); !done)
            return done.error();
    }
    return tx.commit();
}

// A failed delete is not reported to the caller; the recorded error is cleared so that it does not
// linger as the current one.
void DeleteContractShow(Db& temp, std::int32_t key) {
    if (!temp.exec(QStringLiteral("DELETE FROM ContractShow WHERE FUID = ?"), {key}))
        ClearCurrentError();
}

namespace {

// " WHERE ..." over Contract for the query, with its parameters.
basedata::BoundSql contractWhere(const ContractQuery& query) {
    // The status and check conditions hold no placeholders, so the caller's parameters can be
    // taken over unchanged. The caller's text is appended as it is and must be empty or carry on
    // the condition, for instance with " AND ...". Columns are written with the Contract prefix
    // because the entry query joins a second table that also has an FID.
    basedata::BoundSql w;
    w.sql = QStringLiteral(" WHERE 1 = 1");
    if (query.status == 1)
        w.sql += QStringLiteral(" AND IFNULL(Contract.FIsClose, 0) <> 0");
    else if (query.status == 2)
        w.sql += QStringLiteral(" AND IFNULL(Contract.FIsClose, 0) = 0");
    // A checker of blanks only counts as not checked, which agrees with the star in
    // ContractJournalCells.
    if (query.check == 1)
        w.sql += QStringLiteral(" AND TRIM(IFNULL(Contract.FChecker, '')) <> ''");
    else if (query.check == 2)
        w.sql += QStringLiteral(" AND TRIM(IFNULL(Contract.FChecker, '')) = ''");
    w.sql += query.where.sql;
    w.params = query.where.params;
    return w;
}

int currentYear(Db& db) {
    auto v = db.scalar(QStringLiteral("SELECT FCurrYear FROM GLPref"));
    if (!v) {
        ClearCurrentError();
        return 0;
    }
    return int(v->toInt());
}

}  // namespace

// Building the journal also writes to db: lost voucher links are cleared before anything is read,
// so the rows show the state after the clean-up. Passing temp stores the rows under key as well;
// the rows are returned in either case.
Result<ContractJournalRows> BuildContractJournal(Db& db, Db* temp, std::int32_t key, const ContractQuery& query) {
    common::BeginWait();
    common::SetStatusText(u("正在生成合同序时簿..."));
    // Ends the wait state on each return path, error returns included.
    struct End {
        ~End() {
            common::SetStatusText(QString());
            common::EndWait();
        }
    } end;
    // Used for the clean-up and for both journal queries, so only contracts that the journal lists
    // have their links cleared.
    const basedata::BoundSql where = contractWhere(query);
    const bool vchRequired = ContractVouchersRequired(db);

    // Links to vouchers of this year or later that are gone for good.  A
    // voided voucher keeps its rows and may be restored: its entry keeps
    // the link, or the receipt could be booked a second time.
    {
        // Has a scope and a transaction of its own, committed before the journal queries are
        // prepared.
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        // The year comes first because its placeholder stands before the filter's in the text
        // below. Both the SELECT and the UPDATE use that text, so the same list serves both.
        Params p{currentYear(db)};
        p.insert(p.end(), where.params.begin(), where.params.end());
        // A voucher counts as present when GLVch has its row with FEntryID 0 for the same period,
        // group and number. With 2024 as the current year, a link to voucher 12 of period 3 in
        // 2024 is cleared if that row is missing, while a link from 2023 is left alone.
        const QString gone = QStringLiteral("FNum > 0 AND FVchYear >= ? AND NOT EXISTS (SELECT 1 FROM GLVch "
                                            "WHERE GLVch.FPeriod = ContractEntry.FPeriod AND GLVch.FGroup = "
                                            "ContractEntry.FGroup AND GLVch.FNum = ContractEntry.FNum AND "
                                            "GLVch.FEntryID = 0) AND FID IN "
                                            "(SELECT Contract.FID FROM Contract") +
                             where.sql + QStringLiteral(")");
        // The contracts that lose a link; with vouchers required their
        // balance changes, and the stored one follows.
        QStringList unlinked;
        {
            // Must run before the UPDATE: that sets FNum to 0, after which the condition no longer
            // finds these entries. The numbers are collected in a list so that the query is
            // finished before the table changes.
            auto q = db.prepare(QStringLiteral("SELECT DISTINCT FID FROM ContractEntry WHERE ") + gone);
            if (!q)
                return q.error();
            q->bindAll(p);
            if (auto r = q->forEach([&] { unlinked << q->getText(0); }); !r)
                return r.error();
        }
        auto r = db.exec(QStringLiteral("UPDATE ContractEntry SET FVchYear = 0, FNum = 0, FPeriod = 0, FGroup = '' "
                                        "WHERE ") +
                             gone,
                         p);
        if (!r)
            return r.error();
        // GetContractBalance runs after the links are cleared and so works on the new state. With
        // vouchers required, a total of 1000 and a single receipt of 300 that loses its voucher,
        // the stored balance goes from 700 to 1000.
        for (const QString& number : unlinked)
            if (auto b = db.exec(QStringLiteral("UPDATE Contract SET FBal = ? WHERE FID = ?"),
                                 {GetContractBalance(db, number), number});
                !b)
                return b.error();
        if (auto c = tx.commit(); !c)
            return c.error();
    }

    // FDate and FID are the order that the entry query repeats; change one ORDER BY only together
    // with the other.
    auto contracts = db.prepare(QStringLiteral("SELECT %1 FROM Contract").arg(QLatin1String(kContractColumns)) +
                                where.sql + QStringLiteral(" ORDER BY Contract.FDate, Contract.FID"));
    if (!contracts)
        return contracts.error();
    contracts->bindAll(where.params);
    // Joins Contract to apply the same filter and to sort by the contract's date rather than the
    // entry's. An entry of a contract outside the first list would never be matched and would hold
    // up all entries after it.
    auto entries = db.prepare(
        QStringLiteral("SELECT e.FID, e.FEntry, e.FDate, e.FExp, e.FGetMoney, e.FOutMoney, e.FAcctID, e.FVchYear, "
                       "e.FPeriod, e.FGroup, e.FNum, e.FIsYj, e.FIsInit FROM ContractEntry e JOIN Contract ON "
                       "Contract.FID = e.FID") +
        where.sql + QStringLiteral(" ORDER BY Contract.FDate, Contract.FID, e.FEntry"));
    if (!entries)
        return entries.error();
    entries->bindAll(where.params);

    ContractJournalRows out;
    // One entry is always read ahead. It waits until its contract comes up, so a contract without
    // entries gets only its own row and the waiting entry is kept for a later one.
    auto moreEntries = entries->next();
    if (!moreEntries)
        return moreEntries.error();
    // Numbers contract and entry rows in one sequence, which keeps the order of the journal when
    // the rows are stored.
    int n = 0;
    for (;;) {
        auto more = contracts->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        ContractShowRow c;
        ReadContractColumns(*contracts, 0, c);
        c.FInterID = n++;
        // Entry positions are saved from 0 up, so -1 cannot be mistaken for one.
        c.FEntry = -1;
        // Replaces the stored balance: the contract row opens with the full total, and the entry
        // rows below it show what is left.
        c.FBal = c.FTotal;
        Money running = c.FTotal;
        out.rows.push_back(c);
        ++out.contracts;
        // The entries of this contract (both lists run in the same order).
        while (*moreEntries && entries->getText(0).compare(c.FID, Qt::CaseInsensitive) == 0) {
            ContractShowRow e;
            e.FInterID = n++;
            e.FID = c.FID;
            // Fills the fields from columns 1 to 9 in the order given; columns 10 to 12 follow one
            // by one. The order must match the SELECT above.
            ReadColumns(*entries, 1, e.FEntry, e.FDate, e.FExp, e.FGetMoney, e.FOutMoney, e.FAcctID,
                        e.FVchYear, e.FPeriod, e.FGroup);
            e.FNum = std::int32_t(entries->getInt(10));
            e.FIsYj = entries->getBool(11);
            e.FIsInit = entries->getBool(12);
            // The same test as EntryCountsInBalance, so a change to the rule belongs in both
            // places.
            const bool counts = !e.FIsYj && (!vchRequired || e.FIsInit || e.FNum > 0);
            if (counts)
                running = running - e.FGetMoney - e.FOutMoney;
            // An entry that does not count repeats the balance before it. From a total of 1000, a
            // receipt of 300 shows 700, a deposit of 50 still 700, and a further receipt of 100
            // shows 600.
            e.FBal = running;
            // The amount of a deposit goes to the deposit column; ContractJournalCells leaves its
            // receipt and payment cells blank, so it is not shown twice.
            if (e.FIsYj)
                e.FYJ = e.FGetMoney + e.FOutMoney;
            // Copied from the contract because the cells show these four fields on entry rows as
            // well.
            e.FTransacter = c.FTransacter;
            e.FCasher = c.FCasher;
            e.FPreparer = c.FPreparer;
            e.FIsClose = c.FIsClose;
            out.rows.push_back(e);
            // Reads ahead again. The result must be checked before the loop condition dereferences
            // it; at the end of the entries it holds false, and the remaining contracts follow
            // without entries.
            moreEntries = entries->next();
            if (!moreEntries)
                return moreEntries.error();
        }
    }
    if (temp) {
        if (auto w = WriteContractShow(*temp, key, out.rows); !w)
            return w.error();
    }
    return out;
}

// The order is that of ContractJournalCells, whose trailing numbers give each column's position
// from 1. The array is sized by kJournalColumns, so a surplus caption does not compile, but a
// missing one would leave a null pointer at the end.
QStringList ContractJournalCaptions() {
    static const char* const kCaptions[kJournalColumns] = {
        "登记日期", "结束",     "审核",     "签字",   "合同编号", "合同名称", "类别",   "摘要",   "合同项目",
        "项目地点", "对方名称", "总金额",   "预算价", "结算价",   "押金",     "收款金额", "付款金额", "余额",
        "凭证信息", "我方签约代表", "对方签约代表", "签约日期", "期限", "内容", "项目1", "项目2", "审核人",
        "签字人",   "制单人",   "经办人",   "其他",   "凭证号",   "凭证字",   "期间",   "FID",    "FEntry"};
    QStringList out;
    for (const char* c : kCaptions)
        out << u(c);
    return out;
}

// Lets the cells look up a type's name by its id without a query per row.
std::map<int, QString> ContractTypeNames(Db& db) {
    std::map<int, QString> out;
    for (const ContractTypeRow& t : ReadContractTypes(db))
        out[t.id] = t.name;
    return out;
}

// Gives one row's cells. Columns that describe the contract itself are left blank on entry rows,
// so its details appear once, above its entries.
QStringList ContractJournalCells(const ContractShowRow& r, const std::map<int, QString>& typeNames) {
    QStringList c;
    c.reserve(kJournalColumns);
    const bool contract = r.isContract();
    const QString yes = u("是"), no = u("否"), star = QStringLiteral("*");
    c << ContractDateText(r.FDate);                                                  // 1
    c << (r.FIsClose ? yes : no);                                       // 2
    // Only a contract row can show the checked star; the signature star in the next column also
    // appears on entry rows, which carry the contract's FCasher.
    c << (contract && !r.FChecker.trimmed().isEmpty() ? star : QString());  // 3
    c << (!r.FCasher.trimmed().isEmpty() ? star : QString());           // 4
    c << (contract ? r.FID : QString());                                // 5
    c << (contract ? r.FName : QString());                              // 6
    // Empty for an entry row, for a contract without a type and for an id that typeNames lacks.
    QString type;
    if (contract && r.hasType) {
        auto it = typeNames.find(r.FTypeID);
        if (it != typeNames.end())
            type = it->second;
    }
    c << type;                                                          // 7
    c << r.FExp;                                                        // 8
    c << (contract ? r.FItem : QString());                              // 9
    c << (contract ? r.FAddress : QString());                           // 10
    c << (contract ? r.FOtherName : QString());                         // 11
    c << (contract ? ContractAmountText(r.FTotal) : QString());                     // 12
    c << (contract ? ContractAmountText(r.FBudget) : QString());                    // 13
    c << (contract ? ContractAmountText(r.FFinal) : QString());                     // 14
    // On a contract row this is the contract's own deposit, on an entry row the amount of a
    // deposit entry. Other entries leave FYJ unset and show nothing.
    c << ContractAmountText(r.FYJ);                                                 // 15
    c << (!contract && !r.FIsYj ? ContractAmountText(r.FGetMoney) : QString());     // 16
    c << (!contract && !r.FIsYj ? ContractAmountText(r.FOutMoney) : QString());     // 17
    // A zero amount is shown as empty text, so the cell goes blank once the balance has run down
    // to 0.
    c << ContractAmountText(r.FBal);                                                // 18
    // Year 2024, period 3, group 记 and number 12 read "2024年第3期 记-12". A number of 0 means no
    // voucher and leaves the cell blank.
    c << (!contract && r.FNum > 0 ? QString::number(r.FVchYear) + u("年第") + QString::number(r.FPeriod) +
                                        u("期 ") + r.FGroup + QStringLiteral("-") + QString::number(r.FNum)
                                  : QString());                         // 19
    c << (contract ? r.FAgent : QString());                             // 20
    c << (contract ? r.FOtherAgent : QString());                        // 21
    c << (contract ? ContractDateText(r.FAgentDate) : QString());                    // 22
    // One date is enough to show the term: a start of 2024-01-01 without an end gives
    // "2024-01-01--". With neither date the cell is empty rather than a bare dash.
    c << (contract && (r.FBeginDate.isValid() || r.FEndDate.isValid())
              ? ContractDateText(r.FBeginDate) + QStringLiteral("--") + ContractDateText(r.FEndDate)
              : QString());                                             // 23
    c << (contract ? r.FNote : QString());                              // 24
    c << (contract ? r.FItem1 : QString());                             // 25
    c << (contract ? r.FItem2 : QString());                             // 26
    c << (contract ? r.FChecker : QString());                           // 27
    c << r.FCasher;                                                     // 28
    c << r.FPreparer;                                                   // 29
    c << r.FTransacter;                                                 // 30
    c << (contract ? r.FOtherInfo : QString());                         // 31
    // The parts of the voucher link as single values, for entry rows only. Unlike column 19, an
    // entry without a voucher shows 0 here.
    c << (!contract ? QString::number(r.FNum) : QString());             // 32
    c << (!contract ? r.FGroup : QString());                            // 33
    c << (!contract ? QString::number(r.FPeriod) : QString());          // 34
    // Filled for both kinds of row, unlike column 5, so an entry row can be traced to its
    // contract; together with FEntry it tells the rows of one contract apart.
    c << r.FID;                                                         // 35
    c << QString::number(r.FEntry);                                     // 36
    return c;
}

}  // namespace qb::contacts
