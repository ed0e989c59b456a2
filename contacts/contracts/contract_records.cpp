/*
 * Loads and saves contracts with their entries, and works out the balances, periods and display
 * texts that go with them. LoadContract fills a header and its lines; SaveContract writes them
 * back in one transaction. For an existing contract it finds the row by the number in
 * ContractToOpen rather than by the header, so that number must be set before the save. Balances
 * come either from the tables or from lines in memory, and both ways must count entries by the
 * same rule. Several lookups answer a failed query with a default such as false, zero or an empty
 * text.
 */
#include "contacts/contracts/contract_records.h"
#include "contacts/contracts/contract_rows.h"

#include "common/messages.h"
#include "common/progress.h"
#include "db/calendar.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A blank text is stored as "".
Value text(const QString& s) {
    // Text with any content keeps its outer blanks; trimming serves only the test.
    return s.trimmed().isEmpty() ? QString() : s;
}

Value date(const QDate& d) {
    return d.isValid() ? Value(d) : Value::null();
}

// The end of a save: status and hourglass as they were.
struct SaveStatus {
    // SaveContract holds one as a local, so each of its early returns restores the display. It is
    // declared ahead of the transaction and thus outlives it.
    SaveStatus() {
        common::BeginWait();
        common::SetStatusText(u("正在保存合同..."));
    }
    ~SaveStatus() {
        common::SetStatusText(QString());
        common::EndWait();
    }
};

// `failed` is set but not cleared here, so the caller must start it at false. An answer of false
// means "not there" only while `failed` is still false.
bool exists(Db& db, const QString& number, bool* failed) {
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM Contract WHERE FID = ?"), {number});
    if (!v) {
        *failed = true;
        return false;
    }
    return !v->isEmpty();
}

}  // namespace

// One key for the whole program, handed out by reference: whoever assigns to it decides which row
// the next save of an existing contract updates.
ContractKey& ContractToOpen() {
    static ContractKey key;
    return key;
}

// The column name is put into the SQL text, since a name cannot be bound as a parameter; it must
// therefore be a fixed identifier from the code. An absent column, a NULL and a failed query all
// read as false.
bool ContractPrefFlag(Db& db, const char* column) {
    if (!db.columnExists(QStringLiteral("GLPref"), QString::fromLatin1(column)))
        return false;
    auto v = db.scalar(QStringLiteral("SELECT IFNULL(%1, 0) FROM GLPref").arg(QString::fromLatin1(column)));
    if (!v) {
        ClearCurrentError();
        return false;
    }
    return !v->isEmpty() && v->toBool();
}

bool ContractVouchersRequired(Db& db) {
    return ContractPrefFlag(db, "FCTVch");
}

bool ContractInitClosed(Db& db) {
    return ContractPrefFlag(db, "FCloseContractInit");
}

// Checks the numbers, then writes the contract row, the entries and the balance, in that order,
// because the balance is summed from what the tables hold by then. `h` and ContractToOpen change
// only after the commit, so a failed save leaves the document's state as it was.
bool SaveContract(Db& db, ContractHeader& h, std::vector<ContractLine>& entries) {
    if (h.mode != ContractMode::New && h.mode != ContractMode::Modify && h.mode != ContractMode::Cashier)
        return false;
    SaveStatus status;
    WriteTransaction tx(db);
    if (!tx.active())
        return false;
    // The number the row is stored under, which differs from h.FID when the user has renumbered
    // the contract.
    const QString old = ContractToOpen().number;
    bool failed = false;
    if (h.mode == ContractMode::New) {
        // A failed lookup stops the save just as a duplicate does, but `failed` keeps the
        // duplicate message from being shown for it.
        if (exists(db, h.FID, &failed) || failed) {
            // Rolled back first, so that the write transaction is not held open while the message
            // box waits.
            tx.rollback();
            if (!failed)
                common::ShowInfo(u(kContractDuplicateText));
            return false;
        }
    } else {
        if (!exists(db, old, &failed)) {
            tx.rollback();
            if (!failed)
                common::ShowInfo(u(kContractVanishedText));
            return false;
        }
        // A new number must be free (numbers compare without regard to
        // case, as the key does).
        if (h.FID.compare(old, Qt::CaseInsensitive) != 0 && (exists(db, h.FID, &failed) || failed)) {
            tx.rollback();
            if (!failed)
                common::ShowInfo(u(kContractDuplicateText));
            return false;
        }
    }
    // The order must match kColumns and the SET list of the UPDATE. A new field goes into all
    // three, and the INSERT needs one more placeholder.
    const Params fields = {h.FID,
                           text(h.FName),
                           date(h.FDate),
                           date(h.FBeginDate),
                           date(h.FEndDate),
                           date(h.FAgentDate),
                           h.FTypeID,
                           h.FTotal,
                           h.FBudget,
                           h.FFinal,
                           h.FYJ,
                           text(h.FAgent),
                           text(h.FOtherAgent),
                           text(h.FCompanyID),
                           text(h.FOtherName),
                           h.FIsClose,
                           text(h.FAddress),
                           text(h.FExp),
                           text(h.FItem),
                           text(h.FItem1),
                           text(h.FItem2),
                           text(h.FPreparer),
                           text(h.FOtherInfo),
                           text(h.FTransacter),
                           h.FNote.trimmed().isEmpty() ? QStringLiteral(" ") : h.FNote};
    static const char* const kColumns =
        "FID, FName, FDate, FBeginDate, FEndDate, FAgentDate, FTypeID, FTotal, FBudget, FFinal, FYJ, FAgent, "
        "FOtherAgent, FCompanyID, FOtherName, FIsClose, FAddress, FExp, FItem, FItem1, FItem2, FPreparer, "
        "FOtherInfo, FTransacter, FNote";
    Params p = fields;
    QString sql;
    if (h.mode == ContractMode::New) {
        sql = QStringLiteral("INSERT INTO Contract (%1, FBal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                             "?, ?, ?, ?, ?, ?, ?, ?, ?, 0)")
                  .arg(QLatin1String(kColumns));
    } else {
        // Fills the placeholder of the WHERE clause, behind the 25 fields, the first of which may
        // already be a new number.
        p.emplace_back(old);
        sql = QStringLiteral("UPDATE Contract SET FID = ?, FName = ?, FDate = ?, FBeginDate = ?, FEndDate = ?, "
                             "FAgentDate = ?, FTypeID = ?, FTotal = ?, FBudget = ?, FFinal = ?, FYJ = ?, FAgent = ?, "
                             "FOtherAgent = ?, FCompanyID = ?, FOtherName = ?, FIsClose = ?, FAddress = ?, FExp = ?, "
                             "FItem = ?, FItem1 = ?, FItem2 = ?, FPreparer = ?, FOtherInfo = ?, FTransacter = ?, "
                             "FNote = ? WHERE FID = ?");
    }
    const Result<int> written = db.exec(sql, p);
    if (!written || *written != 1)
        return false;
    // Compares with regard to case, unlike the test for a free number: going from A1 to a1 needs
    // no free number, but the entries still take over the new spelling.
    const bool renumbered = h.mode != ContractMode::New && h.FID != old;
    // Entries are replaced as a whole: the old ones are deleted under the old number and the new
    // ones inserted under h.FID. FEntry is the position in the vector, so three lines become 0, 1
    // and 2 whatever numbers they carried.
    if (h.entriesChanged) {
        if (h.mode != ContractMode::New &&
            !db.exec(QStringLiteral("DELETE FROM ContractEntry WHERE FID = ?"), {old}))
            return false;
        auto ins = db.prepare(QStringLiteral(
            "INSERT INTO ContractEntry (FID, FEntry, FExp, FPeriod, FAcctID, FNum, FGroup, FGetMoney, FOutMoney, "
            "FIsInit, FVchYear, FIsYj, FDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        if (!ins)
            return false;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const ContractLine& e = entries[i];
            ins->bindAll({h.FID, int(i), e.FExp, e.FPeriod, e.FAcctID, e.FNum, e.FGroup, e.FGetMoney, e.FOutMoney,
                          e.FIsInit, e.FVchYear, e.FIsYj, date(e.FDate)});
            if (!ins->exec())
                return false;
        }
    } else if (renumbered) {
        // The entries go with their contract.
        if (!db.exec(QStringLiteral("UPDATE ContractEntry SET FID = ? WHERE FID = ?"), {h.FID, old}))
            return false;
    }
    // The stored balance is that of the entries as saved.
    const Money balance = GetContractBalance(db, h.FID);
    // Replaces the 0 of a fresh insert, or a balance that a changed total or changed entries have
    // made out of date.
    if (!db.exec(QStringLiteral("UPDATE Contract SET FBal = ? WHERE FID = ?"), {balance, h.FID}))
        return false;
    if (!tx.commit())
        return false;
    h.balance = balance;
    h.saved = true;
    // The contract is open under the number it was saved with: the next
    // save, restore, check or close of the document finds it there.
    if (h.mode != ContractMode::New)
        ContractToOpen().number = h.FID;
    return true;
}

// Of `h` only FID is read. Everything is gathered in locals and handed over at the end, so a
// failed load leaves the caller's header and lines as they were.
bool LoadContract(Db& db, ContractHeader& h, std::vector<ContractLine>& entries) {
    auto q = db.prepare(QStringLiteral("SELECT * FROM Contract WHERE FID = ?"));
    if (!q)
        return false;
    q->bind(1, h.FID);
    auto row = q->next();
    if (!row || !*row) {
        ClearCurrentError();
        return false;
    }
    auto t = [&](const char* c) { return q->value(QString::fromLatin1(c)).toText(); };
    auto d = [&](const char* c) { return q->value(QString::fromLatin1(c)).toDate(); };
    auto m = [&](const char* c) { return q->value(QString::fromLatin1(c)).toMoney(); };
    ContractHeader out;
    out.FID = t("FID");
    out.FName = t("FName");
    out.FAgent = t("FAgent");
    out.FAddress = t("FAddress");
    out.FTypeID = int(q->value(QStringLiteral("FTypeID")).toInt());
    out.FCasher = t("FCasher");
    out.FPreparer = t("FPreparer");
    out.FChecker = t("FChecker");
    out.FAgentDate = d("FAgentDate");
    out.FBeginDate = d("FBeginDate");
    out.FEndDate = d("FEndDate");
    out.FTotal = m("FTotal");
    out.FBudget = m("FBudget");
    out.FFinal = m("FFinal");
    out.FYJ = m("FYJ");
    out.FCompanyID = t("FCompanyID");
    out.FDate = d("FDate");
    out.FExp = t("FExp");
    out.FItem = t("FItem");
    out.FItem1 = t("FItem1");
    out.FItem2 = t("FItem2");
    out.FIsClose = q->value(QStringLiteral("FIsClose")).toBool();
    out.FNote = t("FNote");
    out.FOtherAgent = t("FOtherAgent");
    out.FOtherInfo = t("FOtherInfo");
    out.FOtherName = t("FOtherName");
    out.FTransacter = t("FTransacter");

    auto e = db.prepare(QStringLiteral(
        "SELECT FAcctID, FDate, FGetMoney, FOutMoney, FVchYear, FNum, FGroup, FPeriod, FExp, FIsInit, FIsYj "
        "FROM ContractEntry WHERE FID = ? ORDER BY FEntry"));
    if (!e)
        return false;
    e->bind(1, out.FID);
    std::vector<ContractLine> lines;
    for (;;) {
        auto more = e->next();
        if (!more)
            return false;
        if (!*more)
            break;
        ContractLine l;
        l.FID = out.FID;
        // Numbered by position instead of the stored FEntry: stored numbers 0, 2 and 5 come back
        // as 0, 1 and 2.
        l.FEntry = int(lines.size());
        l.FAcctID = e->value(0).toText();
        l.FDate = e->value(1).toDate();
        l.FGetMoney = e->value(2).toMoney();
        l.FOutMoney = e->value(3).toMoney();
        l.FVchYear = int(e->value(4).toInt());
        l.FNum = std::int32_t(e->value(5).toInt());
        l.FGroup = e->value(6).toText();
        l.FPeriod = int(e->value(7).toInt());
        l.FExp = e->value(8).toText();
        l.FIsInit = e->value(9).toBool();
        l.FIsYj = e->value(10).toBool();
        lines.push_back(l);
    }
    // Worked out afresh from the entries instead of read from the FBal column.
    out.balance = GetContractBalance(db, out.FID);
    // The whole header is replaced, so a mode the caller set before loading is lost and has to be
    // set again afterwards.
    out.mode = ContractMode::Modify;
    out.entryCount = int(lines.size());
    h = out;
    entries = std::move(lines);
    return true;
}

// Reads through the same connection, so within SaveContract it sees the rows not yet committed. A
// contract that cannot be read gives zero; entries that cannot be summed give the bare FTotal.
Money GetContractBalance(Db& db, const QString& number) {
    auto total = db.scalar(QStringLiteral("SELECT FTotal FROM Contract WHERE FID = ?"), {number});
    if (!total || total->isEmpty()) {
        ClearCurrentError();
        return Money();
    }
    // Entries flagged FIsYj are left out in both cases. Where vouchers are required, an entry also
    // needs an FNum above 0 or the FIsInit flag. ContractBalanceOfEntries puts this decision to
    // EntryCountsInBalance, so a change here must be matched there.
    const QString counted = ContractVouchersRequired(db)
                                ? QStringLiteral(" AND (IFNULL(FNum, 0) > 0 OR FIsInit <> 0) AND IFNULL(FIsYj, 0) = 0")
                                : QStringLiteral(" AND IFNULL(FIsYj, 0) = 0");
    auto q = db.prepare(QStringLiteral("SELECT IFNULL(SUM(FGetMoney), 0), IFNULL(SUM(FOutMoney), 0) FROM "
                                       "ContractEntry WHERE FID = ?") +
                        counted);
    if (!q)
        return total->toMoney();
    q->bind(1, number);
    auto row = q->next();
    if (!row || !*row) {
        ClearCurrentError();
        return total->toMoney();
    }
    const Money received = q->getMoney(0);
    const Money paid = q->getMoney(1);
    // Payments matter only when nothing was received. With a total of 1000, receipts of 300 and
    // payments of 50 give 700; no receipts and payments of 50 give 950.
    return total->toMoney() - (received.isZero() ? paid : received);
}

// Periods count from 1 at the start of the current year and run on into other years. With 12
// periods and the year 2024, period 13 gives 2024 + 12 / 12 = 2025, period 0 gives 2024 - 12 / 12
// = 2023, and period -12 gives 2024 - 24 / 12 = 2022.
int FiscalYearOfPeriod(Db& db, int period) {
    int year = 0;
    const int n = db::PeriodsInYear(db, year);
    // Also keeps the divisions below from dividing by zero.
    if (n <= 0)
        return year;
    // Whole years before or after the current one (floor division).
    return year + (period >= 1 ? (period - 1) / n : -((n - period) / n));
}

// An invalid date gives a default EntryPeriod. A date whose period cannot be read gives period 0
// with the calendar year in place of the fiscal one.
EntryPeriod EntryPeriodOf(Db& db, const QDate& date) {
    if (!date.isValid())
        return {};
    auto p = db::ReadPeriodOfDate(db, date);
    if (!p) {
        ClearCurrentError();
        return {0, date.year()};
    }
    return {*p, FiscalYearOfPeriod(db, *p)};
}

// Takes the lines as they stand in memory, saved or not; only the voucher preference is read from
// the database.
Money ContractBalanceOfEntries(Db& db, Money total, const std::vector<ContractLine>& entries) {
    const bool vouchersRequired = ContractVouchersRequired(db);
    Money received, paid;
    for (const ContractLine& e : entries) {
        if (!EntryCountsInBalance(e.FIsYj, e.FIsInit, e.FNum, vouchersRequired))
            continue;
        received += e.FGetMoney;
        paid += e.FOutMoney;
    }
    return ContractBalanceOf(total, received, paid);
}

// An empty answer stands for an unknown account as well as for a failed query.
QString GetAccountDirection(Db& db, const QString& account) {
    auto v = db.scalar(QStringLiteral("SELECT FDC FROM GLAcct WHERE FAcctID = ?"), {account});
    if (!v || v->isEmpty()) {
        ClearCurrentError();
        return QString();
    }
    return v->toText();
}

std::vector<ContractTypeRow> ReadContractTypes(Db& db) {
    std::vector<ContractTypeRow> out;
    auto q = db.prepare(QStringLiteral("SELECT FTypeID, FTypeName, FAcctID FROM ContractType ORDER BY FTypeID"));
    if (!q) {
        ClearCurrentError();
        return out;
    }
    (void)q->forEach([&] {
        out.push_back({int(q->getInt(0)), q->getText(1), q->getText(2)});
    });
    return out;
}

QString ContractDateText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Four decimals, where the entry grid's amountCell shows two.
QString ContractAmountText(const Money& m) {
    return m.isZero() ? QString() : m.toString(4);
}

}  // namespace qb::contacts
