/*
 * Carries contracts between an account set and a DBF exchange file, in both directions. Going out,
 * the caller's rows are written to a temporary table that takes its final name only when it is
 * complete. Coming in, the file is first read and checked as a whole into rows in memory; those
 * rows are then grouped by contract number and stored in one write transaction. FInterID links the
 * two import stages: it holds each record's number in the file, so that a refusal by the second
 * stage can still name the record. The two dialog functions at the end wrap these steps with the
 * wait state, status text, messages and operation log.
 */
#include "contacts/contracts/contract_files.h"

#include "contacts/contracts/contract_document.h"
#include "contacts/contracts/contract_records.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/file_dialogs.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/file_replace.h"
#include "platform/sql/db.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace qb::contacts {

namespace {

// For literals with Chinese text, which fromLatin1 would garble; the plain ASCII field names go
// through fromLatin1 instead.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

using dbf::FieldKind;

// ReadContractFile checks these on both kinds of record, so an unreadable FTotal refuses the file
// even on an entry record, where the value is not used.
const char* const kAmountFields[] = {"FTotal", "FBudget", "FYj", "Ffinal", "FDebit", "FCredit", "FBal"};

// Gives a refusal the code by which ImportContractFile knows that the text is a reason to show to
// the user.
Error fileError(const QString& reason) {
    return Error{dbf::kDbfFileError, reason};
}

// "第3条记录": a record by its number in the file, from 1.
QString RecordName(int number) {
    return u("第") + QString::number(number) + u("条记录");
}

// A whole number of a numeric field; a fraction is no such number (cutting
// 7.5 to 7 would store a value the file never held).
std::optional<qint64> WholeNumber(const dbf::DbfTable& t, int record, const QString& field) {
    const auto v = t.integer(record, field);
    if (!v)
        return std::nullopt;
    bool ok = false;
    // The text is read a second time as a double and compared with the integer. Where integer()
    // gives 7, "7.5" differs and is refused, while "7.0" is equal and passes.
    const double d = t.text(record, field).value_or(QString()).trimmed().toDouble(&ok);
    if (ok && d != double(*v))
        return std::nullopt;
    return v;
}

// Shared by the reader and the import, so that a malformed type and a type the set does not hold
// are refused in the same words.
QString TypeRefusal(int record) {
    return RecordName(record) + u("的FTypeID不是合同类别号。");
}

// The largest amount the contract document's boxes take (9999999999999.99
// either way); a contract's receipts, and its payments, summed stay within
// it too, so its balance and the journal's running balance can be made.
const Money kAmountLimit = Money::fromRaw(99999999999999900);

// The limit itself is still allowed, on both sides. Its raw value counts ten-thousandths:
// 99999999999999900 / 10000 = 9999999999999.99.
bool pastLimit(Money m) {
    return m > kAmountLimit || m < -kAmountLimit;
}

}  // namespace

// The order here decides the columns of a written file; the reader finds fields by name and needs
// each of them present, in whatever order. DBF field names hold at most ten characters, which is
// why FOtherAgent is cut to FOtherAgen and FTransacter to FTransacte. Both directions must use the
// cut names.
std::vector<dbf::FieldDef> ContractFileFields() {
    auto c = [](const char* name, int width) { return dbf::FieldDef{QString::fromLatin1(name), FieldKind::Character, width, 0}; };
    auto d = [](const char* name) { return dbf::FieldDef{QString::fromLatin1(name), FieldKind::Date, 8, 0}; };
    auto n = [](const char* name) { return dbf::FieldDef{QString::fromLatin1(name), FieldKind::Numeric, 11, 0}; };
    auto m = [](const char* name) { return dbf::FieldDef{QString::fromLatin1(name), FieldKind::Numeric, 20, 4}; };
    auto l = [](const char* name) { return dbf::FieldDef{QString::fromLatin1(name), FieldKind::Logical, 1, 0}; };
    return {d("FDate"),      c("FID", 30),        c("FName", 60),      c("FItem", 60),      c("FAgent", 20),
            c("FOtherAgen", 20), d("FBeginDate"), d("FEndDate"),       d("FAgentDate"),     m("FTotal"),
            m("FBudget"),    m("FYj"),            m("Ffinal"),         m("FDebit"),         m("FCredit"),
            m("FBal"),       c("FNote", 200),     c("FTransacte", 20), c("FPreparer", 12),  c("FOtherName", 120),
            c("FAddress", 200), n("FTypeID"),     l("FIsClose"),       c("FCompanyID", 30), c("FOtherInfo", 200),
            c("FExp", 60),   c("FChecker", 20),   n("FPeriod"),        c("FGroup", 4),      n("FNum"),
            n("FEntry"),     c("FAcctID", 15),    l("FIsInit"),        l("FIsYj")};
}

// Appends one record per row in the order given, so contracts should precede their entries: an
// entry copies some values from the contract row already met. Any error before the final move
// returns with `path` untouched.
Result<int> WriteContractFile(const QString& path, const std::vector<ContractShowRow>& rows) {
    const QFileInfo target(path);
    // Placed in the target's own directory, so that the final move stays within one volume. The
    // random part, 12 hex digits, keeps two exports into the same folder from sharing a temporary
    // name.
    const QString temp = target.absolutePath() + QStringLiteral("/~") +
                         QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".dbf");
    // Declared before the table and therefore destroyed after it: on an early return the table
    // object is gone before its file is removed, which matters where an open file cannot be
    // deleted. An empty path means that nothing is left to remove.
    struct Cleanup {
        QString path;
        ~Cleanup() {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } cleanup{temp};
    auto table = dbf::DbfTable::create(temp, ContractFileFields());
    if (!table)
        return table.error();
    dbf::DbfTable& t = **table;
    // What an entry record repeats of its contract.
    std::map<QString, const ContractShowRow*> contracts;
    int written = 0;
    for (const ContractShowRow& r : rows) {
        auto rec = t.appendRecord();
        if (!rec)
            return rec.error();
        const int i = *rec;
        // A single value that cannot be written is left empty.
        auto text = [&](const char* f, const QString& v) { (void)t.setText(i, QString::fromLatin1(f), v); };
        // An invalid date is skipped, so the field stays as appendRecord made it.
        auto date = [&](const char* f, const QDate& v) {
            if (v.isValid())
                (void)t.setDate(i, QString::fromLatin1(f), v);
        };
        auto money = [&](const char* f, Money v) { (void)t.setMoney(i, QString::fromLatin1(f), v); };
        auto integer = [&](const char* f, qint64 v) { (void)t.setInteger(i, QString::fromLatin1(f), v); };
        auto logical = [&](const char* f, bool v) { (void)t.setLogical(i, QString::fromLatin1(f), v); };
        date("FDate", r.FDate);
        text("FID", r.FID);
        integer("FEntry", r.isContract() ? -1 : r.FEntry);
        money("FBal", r.FBal);
        if (r.isContract()) {
            // Points into `rows`, which outlives this map and does not change here. Only entries
            // that come later in `rows` can find the contract through it.
            contracts[r.FID] = &r;
            text("FName", r.FName);
            text("FItem", r.FItem);
            text("FAgent", r.FAgent);
            text("FOtherAgen", r.FOtherAgent);
            date("FBeginDate", r.FBeginDate);
            date("FEndDate", r.FEndDate);
            date("FAgentDate", r.FAgentDate);
            money("FTotal", r.FTotal);
            money("FBudget", r.FBudget);
            money("FYj", r.FYJ);
            money("Ffinal", r.FFinal);
            // SaveContract stores a blank note as a single space; this keeps that space out of the
            // file.
            text("FNote", r.FNote.trimmed().isEmpty() ? QString() : r.FNote);
            text("FTransacte", r.FTransacter);
            text("FPreparer", r.FPreparer);
            text("FOtherName", r.FOtherName);
            text("FAddress", r.FAddress);
            // Writing 0 here would read back as a type of 0. Leaving the field unset keeps "no
            // type" distinct, which the import stores as NULL.
            if (r.hasType)
                integer("FTypeID", r.FTypeID);
            logical("FIsClose", r.FIsClose);
            text("FCompanyID", r.FCompanyID);
            text("FOtherInfo", r.FOtherInfo);
            text("FExp", r.FExp);
            text("FChecker", r.FChecker);
        } else {
            // An entry whose contract has not come by, or is not among the rows, falls back on the
            // values of its own row.
            const auto c = contracts.find(r.FID);
            const ContractShowRow& owner = c != contracts.end() ? *c->second : r;
            // Repeats the entry's amount, whichever side it is on: 500 received and 0 paid gives
            // 500. The reader checks that this copy is an amount within the limit but takes an
            // entry's money from FDebit and FCredit.
            if (r.FIsYj)
                money("FYj", r.FGetMoney + r.FOutMoney);
            money("FDebit", r.FGetMoney);
            money("FCredit", r.FOutMoney);
            text("FTransacte", owner.FTransacter);
            text("FPreparer", owner.FPreparer);
            logical("FIsClose", owner.FIsClose);
            text("FExp", r.FExp);
            // FPeriod, FGroup and FNum are written for whoever looks at the file; the reader does
            // not take them back, so an entry comes in again without them.
            integer("FPeriod", r.FPeriod);
            text("FGroup", r.FGroup);
            integer("FNum", r.FNum);
            text("FAcctID", r.FAcctID);
            logical("FIsInit", r.FIsInit);
            logical("FIsYj", r.FIsYj);
        }
        ++written;
    }
    // Closed explicitly before the move, so that a failure while finishing the table is caught
    // while the file still has its temporary name.
    if (auto closed = t.close(); !closed)
        return closed.error();
    if (auto moved = MoveToNewFile(temp, path, DefaultNewFileMode()); !moved)
        return moved.error();
    // The move has succeeded and nothing is left under the temporary name, so the cleanup is
    // disarmed.
    cleanup.path.clear();
    return written;
}

// Goes through the records once, checking and collecting each, and stops at the first refusal.
// Only the rule that an entry needs its contract has to wait until the end, since the contract may
// stand later in the file than its entries.
Result<std::vector<ContractShowRow>> ReadContractFile(const QString& path) {
    auto opened = dbf::DbfTable::open(path);
    if (!opened)
        return opened.error();
    const dbf::DbfTable& t = **opened;
    // Tested ahead of the records, because the lookups below turn a missing value into an empty
    // one and could not tell an absent field from a blank one.
    for (const dbf::FieldDef& f : ContractFileFields())
        if (!t.hasField(f.name))
            return fileError(u("缺少字段 ") + f.name + u("。"));
    std::vector<ContractShowRow> out;
    // The first record of each contract and of each entry (numbers compare
    // without regard to case, as the tables' keys do).
    std::map<QString, int> contracts;
    std::map<std::pair<QString, int>, int> entries;
    // Per contract number: its entries' receipts and payments so far.
    std::map<QString, std::pair<Money, Money>> executed;
    const int n = t.recordCount();
    for (int i = 0; i < n; ++i) {
        // Deleted records are passed over but still counted in `i`, so the record numbers in
        // messages stay the positions in the file.
        if (t.isDeleted(i))
            continue;
        const QString at = RecordName(i + 1);
        // Tells a blank field from one with unreadable content: a blank date or amount is
        // accepted, an unreadable one refuses the file.
        auto present = [&](const char* f) { return !t.text(i, QString::fromLatin1(f)).value_or(QString()).trimmed().isEmpty(); };
        ContractShowRow r;
        r.FID = t.text(i, QStringLiteral("FID")).value_or(QString()).trimmed();
        if (r.FID.isEmpty())
            return fileError(at + u("没有合同编号。"));
        if (r.FID.size() > 20)
            return fileError(at + u("的合同编号超过20个字符。"));
        const auto entry = WholeNumber(t, i, QStringLiteral("FEntry"));
        // Leaves -1 for the contract record and 0 to 32767, the upper end of a signed 16-bit
        // number, for entries.
        if (!entry || *entry < -1 || *entry > 32767)
            return fileError(at + u("的FEntry不是整数。"));
        r.FEntry = int(*entry);
        // The import regroups the rows by contract number, after which their place in the vector
        // no longer tells the record number.
        r.FInterID = i + 1;
        // The upper-case form serves for comparison only; the row keeps the number as the file
        // spells it.
        const QString key = r.FID.toUpper();
        if (r.isContract()) {
            // emplace does not replace an existing key but returns it, so `first` holds the
            // earlier record. If records 2 and 5 carry the same FID, record 5 is refused and
            // record 2 is named beside it.
            const auto [first, added] = contracts.emplace(key, i + 1);
            if (!added)
                return fileError(at + u("的FID与") + RecordName(first->second) + u("重复。"));
        } else {
            // Entry numbers need to be unique only within a contract: (A1, 0) and (A2, 0) may both
            // occur, while (A1, 0) and (a1, 0) clash.
            const auto [first, added] = entries.emplace(std::pair(key, r.FEntry), i + 1);
            if (!added)
                return fileError(at + u("的FEntry与") + RecordName(first->second) + u("重复。"));
        }
        for (const char* f : {"FDate", "FBeginDate", "FEndDate", "FAgentDate"})
            if (present(f) && !t.date(i, QString::fromLatin1(f)))
                return fileError(at + u("的") + QString::fromLatin1(f) + u("不是日期。"));
        for (const char* f : kAmountFields) {
            if (!present(f))
                continue;
            const auto amount = t.money(i, QString::fromLatin1(f));
            if (!amount)
                return fileError(at + u("的") + QString::fromLatin1(f) + u("不是金额。"));
            if (pastLimit(*amount))
                return fileError(at + u("的") + QString::fromLatin1(f) + u("超过金额上限。"));
        }
        // Dates and amounts have been checked by now, so value_or fills in for blank ones only. A
        // flag has no such check: one that does not read counts as false.
        auto text = [&](const char* f) { return t.text(i, QString::fromLatin1(f)).value_or(QString()); };
        auto date = [&](const char* f) { return t.date(i, QString::fromLatin1(f)).value_or(QDate()); };
        auto money = [&](const char* f) { return t.money(i, QString::fromLatin1(f)).value_or(Money()); };
        auto flag = [&](const char* f) { return t.logical(i, QString::fromLatin1(f)).value_or(false); };
        r.FDate = date("FDate");
        if (r.isContract()) {
            r.FName = text("FName");
            r.FItem = text("FItem");
            r.FAgent = text("FAgent");
            r.FOtherAgent = text("FOtherAgen");
            r.FBeginDate = date("FBeginDate");
            r.FEndDate = date("FEndDate");
            r.FAgentDate = date("FAgentDate");
            r.FTotal = money("FTotal");
            r.FBudget = money("FBudget");
            r.FYJ = money("FYj");
            r.FFinal = money("Ffinal");
            // The file's FBal is what the journal showed; the stored balance
            // is made from the imported entries.
            r.FBal = money("FBal");
            r.FNote = text("FNote");
            r.FTransacter = text("FTransacte");
            r.FOtherName = text("FOtherName");
            r.FAddress = text("FAddress");
            // A type is an id of the contract types (a counter from 1; 0
            // when the set had no type), or nothing.
            if (present("FTypeID")) {
                const auto type = WholeNumber(t, i, QStringLiteral("FTypeID"));
                // The upper bound keeps the conversion to int below within range.
                if (!type || *type < 0 || *type > std::numeric_limits<std::int32_t>::max())
                    return fileError(TypeRefusal(i + 1));
                r.hasType = true;
                r.FTypeID = int(*type);
            }
            r.FIsClose = flag("FIsClose");
            r.FOtherInfo = text("FOtherInfo");
            r.FExp = text("FExp");
        } else {
            r.FGetMoney = money("FDebit");
            r.FOutMoney = money("FCredit");
            // An entry is a receipt or a payment, as the document enters it.
            if (!r.FGetMoney.isZero() && !r.FOutMoney.isZero())
                return fileError(at + u("的FDebit和FCredit同时有金额。"));
            r.FIsYj = flag("FIsYj");
            r.FIsInit = flag("FIsInit");
            r.FAcctID = text("FAcctID").trimmed();
            r.FExp = text("FExp");
            // The document saves no entry without a counter account and
            // without an amount.
            if (r.FAcctID.isEmpty() && r.FGetMoney.isZero() && r.FOutMoney.isZero())
                return fileError(at + u("没有对方科目，也没有收款金额或付款金额。"));
            // The sums cover each entry of the number, including those flagged FIsYj, and are
            // tested after each addition, so the message names the record that tips them over. Two
            // receipts of 6000000000000 pass singly, but the second brings the sum to
            // 12000000000000 and is refused.
            auto& [received, paid] = executed[key];
            received += r.FGetMoney;
            paid += r.FOutMoney;
            if (pastLimit(received) || pastLimit(paid))
                return fileError(at + u("使合同") + r.FID + (pastLimit(received) ? u("的收款合计") : u("的付款合计")) +
                                 u("超过金额上限。"));
        }
        out.push_back(std::move(r));
    }
    // An entry belongs to a contract of the file: alone it would be stored
    // under no contract.
    for (const ContractShowRow& r : out)
        if (!r.isContract() && !contracts.count(r.FID.toUpper()))
            return fileError(RecordName(r.FInterID) + u("的FID在文件中没有合同记录。"));
    return out;
}

// Expects rows as ReadContractFile returns them: at most one contract record per number, and
// FInterID set. Each number is either skipped whole or added whole, and the commit comes only
// after the last one, so any return before it gives up the numbers already inserted as well.
Result<ContractImportOutcome> ImportContractRecords(Db& db, const std::vector<ContractShowRow>& records,
                                                    const QString& preparer) {
    ContractImportOutcome outcome;
    // Brings a contract and its entries together wherever they stand in the file, in file order
    // within the group. The pointers reach into `records`, which must stay unchanged during the
    // import.
    std::map<QString, std::vector<const ContractShowRow*>, std::less<>> byNumber;
    for (const ContractShowRow& r : records)
        byNumber[r.FID.toUpper()].push_back(&r);
    outcome.numbers = int(byNumber.size());
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto addContract = db.prepare(QStringLiteral(
        "INSERT INTO Contract (FDate, FID, FName, FBal, FBudget, FYJ, FFinal, FTotal, FBeginDate, FEndDate, "
        "FAgentDate, FItem, FOtherName, FOtherAgent, FAgent, FNote, FIsClose, FOtherInfo, FExp, FTransacter, "
        "FTypeID, FAddress, FPreparer) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (!addContract)
        return addContract.error();
    // Names no period, voucher year, group or number, so those columns take their defaults.
    auto addEntry = db.prepare(QStringLiteral(
        "INSERT INTO ContractEntry (FDate, FID, FEntry, FGetMoney, FOutMoney, FIsYj, FIsInit, FAcctID, FExp) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (!addEntry)
        return addEntry.error();
    auto date = [](const QDate& d) { return d.isValid() ? Value(d) : Value::null(); };
    auto typeHeld = db.prepare(QStringLiteral("SELECT 1 FROM ContractType WHERE FTypeID = ?"));
    if (!typeHeld)
        return typeHeld.error();
    // A counter account is one the document takes: a detail account of the
    // set the user may use.  Asked once per code.
    std::map<QString, bool> usable;
    // try_emplace inserts a provisional false only for a code not met before, and `added` then has
    // it replaced by the real answer. Codes that differ in case alone share one answer.
    auto accountUsable = [&](const QString& code) {
        auto [at, added] = usable.try_emplace(code.toUpper(), false);
        if (added)
            at->second = IsValidCounterAccount(db, code);
        return at->second;
    };
    auto hasContract = db.prepare(QStringLiteral("SELECT 1 FROM Contract WHERE FID = ?"));
    if (!hasContract)
        return hasContract.error();
    auto hasEntries = db.prepare(QStringLiteral("SELECT 1 FROM ContractEntry WHERE FID = ? LIMIT 1"));
    if (!hasEntries)
        return hasEntries.error();
    // The first reset clears an earlier run before binding; the second ends this one, so that no
    // half-read query stays open while the inserts run.
    auto holds = [](Query& q, const QString& number) -> Result<bool> {
        q.reset();
        q.bind(1, number);
        auto row = q.next();
        q.reset();
        return row;
    };
    const bool vouchersRequired = ContractVouchersRequired(db);
    for (const auto& [key, rows] : byNumber) {
        const QString number = rows.front()->FID;
        auto found = holds(*hasContract, number);
        if (!found)
            return found.error();
        // Nothing is merged into a contract the set already has: entries that only the file holds
        // are passed over with the rest of the number.
        if (*found)
            continue;
        // Entries left under a number without its contract (a set imported
        // into before entries were refused alone) would clash with the
        // file's: the file is refused, naming its first record of the number.
        auto left = holds(*hasEntries, number);
        if (!left)
            return left.error();
        if (*left)
            return fileError(RecordName(rows.front()->FInterID) + u("的FID在账套中已有兑现记录而没有合同。"));
        // The balance is that of the entries, as a save stores it
        // (GetContractBalance): the set holds none of the number's entries
        // but the file's, none of which has a voucher.
        Money total, received, paid;
        // A pass of its own before the inserts, because the contract's row stores the balance and
        // may be inserted before its entries have been looked at.
        for (const ContractShowRow* r : rows) {
            if (r->isContract()) {
                total = r->FTotal;
            } else if (EntryCountsInBalance(r->FIsYj, r->FIsInit, 0, vouchersRequired)) {
                received += r->FGetMoney;
                paid += r->FOutMoney;
            }
        }
        const Money balance = ContractBalanceOf(total, received, paid);
        for (const ContractShowRow* r : rows) {
            Result<int> done = 0;
            if (r->isContract()) {
                // A type is one the set holds (0: the set had none when the
                // file was written).
                if (r->hasType && r->FTypeID != 0) {
                    typeHeld->reset();
                    typeHeld->bind(1, r->FTypeID);
                    auto held = typeHeld->next();
                    typeHeld->reset();
                    if (!held)
                        return held.error();
                    if (!*held)
                        return fileError(TypeRefusal(r->FInterID));
                }
                addContract->reset();
                // The values follow the column list of addContract one by one. `preparer` comes
                // from the caller; the file's FPreparer is not used.
                addContract->bindAll({date(r->FDate), r->FID, r->FName, balance, r->FBudget, r->FYJ, r->FFinal,
                                      r->FTotal, date(r->FBeginDate), date(r->FEndDate), date(r->FAgentDate), r->FItem,
                                      r->FOtherName, r->FOtherAgent, r->FAgent, r->FNote, r->FIsClose, r->FOtherInfo,
                                      r->FExp, r->FTransacter, r->hasType ? Value(r->FTypeID) : Value::null(),
                                      r->FAddress, preparer});
                done = addContract->exec();
            } else {
                // An entry without an account gets through here because the reader has already
                // made sure that it carries an amount.
                if (!r->FAcctID.isEmpty() && !accountUsable(r->FAcctID))
                    return fileError(RecordName(r->FInterID) + u("的FAcctID不是可用的明细科目。"));
                addEntry->reset();
                // FEntry is stored as the file numbers it, gaps included.
                addEntry->bindAll({date(r->FDate), r->FID, r->FEntry, r->FGetMoney, r->FOutMoney, r->FIsYj,
                                   r->FIsInit, r->FAcctID, r->FExp});
                done = addEntry->exec();
            }
            if (!done)
                return done.error();
            // Counts contracts and entries alike: a contract with three entries adds 4.
            ++outcome.added;
        }
    }
    if (auto committed = tx.commit(); !committed)
        return committed.error();
    return outcome;
}

// After the start, each way out logs one outcome, and a cancelled dialog is logged as failed. The
// dialog comes back until the chosen name is free, because WriteContractFile takes only a path
// that does not exist.
void ExportContractFile(Db& db, const std::vector<ContractShowRow>& rows) {
    const QString id = QStringLiteral("CT04002");
    db::WriteLog(db, id, db::LogState::Started);
    common::FileDialogRequest ask;
    ask.title = u("引出合同");
    ask.filter = u(kContractFileFilter);
    ask.defaultExt = QStringLiteral("DBF");
    ask.save = true;
    // The dialog's own overwrite question is turned off, as the loop below turns down an existing
    // file anyway.
    ask.confirmOverwrite = false;
    QString path;
    while (true) {
        const common::FileDialogAnswer answer = common::FileDialogs().ask(ask);
        if (answer.status == common::FileDialogAnswer::Status::Failed) {
            common::ReportFileError(QString());
            db::WriteLog(db, id, db::LogState::Failed);
            return;
        }
        if (answer.status != common::FileDialogAnswer::Status::Chosen) {
            db::WriteLog(db, id, db::LogState::Failed);
            return;
        }
        path = answer.fileName;
        if (!QFileInfo::exists(path))
            break;
        common::ShowInfo(u("引出文件") + path + u("已经存在，请更换文件名。"));
        // Offers the refused name again, so that the user only has to alter it.
        ask.fileName = path;
    }
    common::BeginWait();
    common::SetStatusText(u("正在创建输出数据库..."));
    const Result<int> written = WriteContractFile(path, rows);
    // The wait state ends before either message box opens.
    common::EndWait();
    common::SetStatusText(QString());
    if (!written) {
        ClearCurrentError();
        common::ShowInfo(u("在引出数据到文件过程中发生了错误，请检查您的目录读写权限或退出本窗体后重试。"));
        db::WriteLog(db, id, db::LogState::Failed);
        return;
    }
    common::ShowNotice(u("已成功引出了当前的 ") + QString::number(*written) + u(" 条合同记录。"));
    db::WriteLog(db, id, db::LogState::Succeeded);
}

// Access and the choice of a file come before the log entry, so a refusal or cancel there leaves
// no trace in the log. After BeginWait each exit must clear the status text, end the wait state
// and log an outcome; those through `nothing` leave that to it.
bool ImportContractFile(Db& db) {
    if (!admin::HasAccess(3, 0, 4, true))
        return false;
    QString path;
    if (!common::AskOpenFileName(path, u("引入合同"), u(kContractFileFilter), QStringLiteral("DBF")))
        return false;
    const QString id = QStringLiteral("CT04003");
    db::WriteLog(db, id, db::LogState::Started);
    common::BeginWait();
    common::SetStatusText(u("正在打开文件数据..."));
    // Its message follows any more specific one already shown, so a refused file brings up two
    // boxes: the reason, then this one.
    auto nothing = [&] {
        common::SetStatusText(QString());
        common::EndWait();
        common::ShowInfo(u("指定的数据文件中没有符合引入条件的记录。"));
        db::WriteLog(db, id, db::LogState::Failed);
        return false;
    };
    // A file refused whole: the reason names the record and its field.
    auto fileRefused = [&](const Error& e) {
        common::ShowInfo(u(kContractFileOpenError) + QStringLiteral("\r\n") + u("文件错误！") + e.text);
        ClearCurrentError();
        return nothing();
    };
    const auto records = ReadContractFile(path);
    if (!records) {
        const Error& e = records.error();
        if (e.code == dbf::kDbfFileError)
            return fileRefused(e);
        // A file that is no dBase table has its own wording; whatever error remains is reported as
        // a file error on the path.
        if (e.code == dbf::kDbfNotDbf)
            common::ShowInfo(u(kContractFileOpenError) + QStringLiteral("\r\n") + u("不是DBF文件！"));
        else
            common::ReportFileError(path);
        ClearCurrentError();
        return nothing();
    }
    if (records->empty()) {
        common::ShowInfo(u("指定的数据库文件没有合同记录！"));
        return nothing();
    }
    const auto outcome = ImportContractRecords(db, *records, common::CurrentSession.userName);
    // Refusals that depend on the set, such as an unusable account, carry the same code as those
    // of the reader and are told the same way.
    if (!outcome && outcome.error().code == dbf::kDbfFileError)
        return fileRefused(outcome.error());
    if (!outcome) {
        // Does not go through `nothing`: the failure is not one of the file, and the message about
        // unsuitable records would mislead.
        common::SetStatusText(QString());
        common::EndWait();
        common::ReportError(u(kContractFileOpenError));
        ClearCurrentError();
        db::WriteLog(db, id, db::LogState::Failed);
        return false;
    }
    // Zero here means that the set already had each contract number of the file.
    if (outcome->added == 0)
        return nothing();
    common::SetStatusText(QString());
    common::EndWait();
    common::ShowNotice(u("往当前合同引入了 ") + QString::number(outcome->added) + u(" 条合同记录。"));
    db::WriteLog(db, id, db::LogState::Succeeded);
    return true;
}

}  // namespace qb::contacts
