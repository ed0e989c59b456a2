/*
 * Holds the rules the contract document window applies to what the user types, and the direct
 * writes to a contract's stored row. Grid rows come in as EntryRowValues; they are summed for the
 * shown balance, and CollectEntries turns them into ContractLine records and updates the header.
 * Checking, signing and closing bypass those records: they open a transaction, read the row again
 * through readState and update it by contract number. Most lookups clear the current error when
 * they fail and answer with a default, while the stamps report Failed to the caller.
 */
#include "contacts/contracts/contract_document.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/date_helpers.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "db/account_codes.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/voucher_handover.h"

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

bool blank(const QString& s) {
    return s.trimmed().isEmpty();
}

QString shortDate(const QDate& d) {
    return d.isValid() ? common::FormatDate(d) : QString();
}

// A row's check and close state. With found false, the other two flags say nothing about a
// contract.
struct StoredState {
    bool found = false;
    bool checked = false;
    bool closed = false;
};

// Keeps two outcomes apart: no value means that the query failed, a value with found false that
// the contract is not there. The stamps turn these into Failed and Gone.
std::optional<StoredState> readState(Db& db, const QString& number) {
    auto q = db.prepare(QStringLiteral("SELECT IFNULL(FChecker, ''), IFNULL(FIsClose, 0) FROM Contract WHERE FID = ?"));
    if (!q)
        return std::nullopt;
    q->bind(1, number);
    auto more = q->next();
    if (!more)
        return std::nullopt;
    StoredState s;
    if (*more) {
        s.found = true;
        // The checker's name doubles as the flag: a contract is checked as long as FChecker holds
        // something other than spaces.
        s.checked = !blank(q->getText(0));
        s.closed = q->getBool(1);
    }
    return s;
}

// The item class of an account, or 0 when the account is blank, unknown or cannot be read. The
// hand-over goes on with 0 in these cases, so the error is cleared here.
std::int32_t classOf(Db& db, const QString& account) {
    if (blank(account))
        return 0;
    auto v = db.scalar(QStringLiteral("SELECT IFNULL(FClsID, 0) FROM GLAcct WHERE FAcctID = ?"), {account});
    if (!v) {
        ClearCurrentError();
        return 0;
    }
    return v->isEmpty() ? 0 : std::int32_t(v->toInt());
}

}  // namespace

QStringList EntryColumnCaptions() {
    return {u("押金"),   u("日期"),   u("摘要"),   u("凭证信息"), u("对方科目"), u("收款金额"), u("付款金额"),
            u("期间"),   u("凭证号"), u("凭证字"), u("公司代码"), u("初始化记录"), u("凭证年")};
}

// For 2024, 3, 记 and 12 the text is 2024年3期 记-12.
QString EntryVoucherText(int year, int period, const QString& group, std::int32_t num) {
    if (num == 0)
        return {};
    return QString::number(year) + u("年") + QString::number(period) + u("期 ") + group + QLatin1Char('-') +
           QString::number(num);
}

bool CanEditContractHeader(int mode, bool checked, bool closed) {
    return (mode == ContractMode::New || mode == ContractMode::Modify) && !checked && !closed;
}

// Closed is tested first and overrules the mode. New and Modify may touch entries only while the
// initialisation is open, when CollectEntries marks each row as an opening record; afterwards
// entries are changed in Cashier mode.
bool CanEditContractEntries(int mode, bool closed, bool initClosed) {
    if (closed)
        return false;
    if (mode == ContractMode::New || mode == ContractMode::Modify)
        return !initClosed;
    return mode == ContractMode::Cashier;
}

bool EntryVoucherOpen(Db& db, int period, const QString& group, std::int32_t num) {
    if (num == 0)
        return true;
    // Checker and poster are read from the voucher's line with FEntryID 0, the same line
    // VoucherExists looks for.
    auto q = db.prepare(QStringLiteral("SELECT IFNULL(FChecker, ''), IFNULL(FPoster, '') FROM GLVch "
                                       "WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID = 0"));
    if (!q) {
        ClearCurrentError();
        return true;
    }
    q->bindAll({period, group, num});
    auto more = q->next();
    if (!more || !*more) {
        ClearCurrentError();
        return true;
    }
    return blank(q->getText(0)) && blank(q->getText(1));
}

bool IsValidCounterAccount(Db& db, const QString& text) {
    if (blank(text))
        return false;
    // The query accepts a code or a helper code, but the text is passed on unconverted: a helper
    // code that matches here must still pass as a detail account below.
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM GLAcct WHERE FAcctID = ? OR FHelperCode = ?"), {text, text});
    if (!v || v->isEmpty()) {
        ClearCurrentError();
        return false;
    }
    return db::IsDetailAccount(db, text) && admin::UserHasAccountRight(common::CurrentSession.userName, text);
}

// Deposits stay out of both sums: a receipt of 100, a deposit of 50 and a payment of 30 give 100
// and 30.
std::pair<Money, Money> SumExecuted(const std::vector<EntryRowValues>& rows) {
    Money received, paid;
    for (const EntryRowValues& r : rows) {
        if (r.deposit)
            continue;
        received += r.received;
        paid += r.paid;
    }
    return {received, paid};
}

// Writes `balance` only when it answers Set. A total of 1000 with 300 received and nothing paid
// gives 700; with 1000 received it gives 0, still Set; with 1200 received the answer is Exceeded
// and the caller's figure stays.
ShownBalance ShownContractBalance(Money total, Money received, Money paid, Money& balance) {
    Money executed;
    if (!received.isZero() && paid.isZero())
        executed = received;
    else if (received.isZero() && !paid.isZero())
        executed = paid;
    else if (!received.isZero())
        return ShownBalance::Unchanged;  // both: the figure loaded stays
    // Neither (nothing executed, or only deposits): the whole total is
    // open, as the stored balance will say.
    if (total < executed)
        return ShownBalance::Exceeded;
    balance = total - executed;
    return ShownBalance::Set;
}

// The lines are gathered in a local vector and moved out at the end, so a refused row leaves
// `entries` and the header's count as they were. The first row that breaks a rule ends the run
// with its message.
bool CollectEntries(const std::vector<EntryRowValues>& rows, bool initClosed, bool vouchersRequired,
                    int currentYear, ContractHeader& header, std::vector<ContractLine>& entries) {
    header.entriesChanged = true;
    std::vector<ContractLine> out;
    for (const EntryRowValues& r : rows) {
        if (blank(r.acct) && !r.hasAmount()) {
            common::ShowInfo(u("至少需要输入对方科目、收款金额、付款金额中一个！"));
            return false;
        }
        ContractLine l;
        l.FID = header.FID;
        // The position is the number of lines gathered so far, which numbers them from 0 without
        // gaps.
        l.FEntry = int(out.size());
        l.FIsYj = r.deposit;
        l.FDate = r.date;
        l.FAcctID = r.acct;
        l.FExp = r.exp;
        l.FPeriod = r.period;
        l.FNum = r.num;
        l.FGroup = r.group;
        // A year below 1000 is taken as not filled in: 2023 is kept, 0 becomes currentYear. An
        // entry without a voucher keeps the record's default year.
        if (r.num > 0)
            l.FVchYear = r.year >= 1000 ? r.year : currentYear;
        l.FGetMoney = r.received;
        l.FOutMoney = r.paid;
        l.FCompanyID = r.company;
        // While the initialisation is open the row's own mark is ignored and the line becomes an
        // opening record, so the voucher test below cannot refuse it. Later the mark decides.
        l.FIsInit = initClosed ? r.init : true;
        if (vouchersRequired && !l.FIsInit && l.FNum <= 0) {
            common::ShowInfo(u("您还没有生成凭证，请生成凭证后继续！"));
            return false;
        }
        out.push_back(std::move(l));
    }
    entries = std::move(out);
    header.entryCount = int(entries.size());
    return true;
}

// A failed query answers false, just as a missing voucher does.
bool VoucherExists(Db& db, int period, const QString& group, std::int32_t num) {
    auto v = db.scalar(QStringLiteral("SELECT FNum FROM GLVch WHERE FNum = ? AND FPeriod = ? AND FGroup = ? AND "
                                      "FEntryID = 0"),
                       {num, period, group});
    if (!v) {
        ClearCurrentError();
        return false;
    }
    return !v->isEmpty();
}

// The order of the tests decides which reason the user reads: the check of the contract comes
// before the voucher, the voucher before the opening record. With a voucher number the entry is
// refused either way; VoucherExists merely picks the text.
QString EntryDeleteRefusal(Db& db, bool checked, const EntryRowValues& row, bool initClosed) {
    if (checked)
        return u("合同已经审核，不能删除分录！");
    if (row.num > 0)
        return VoucherExists(db, row.period, row.group, row.num)
                   ? u("兑现分录已经生成凭证，不能删除兑现分录！")
                   : u("兑现分录已经生成的凭证不存在，请检查凭证是否在无意间删除，您应该重新生成凭证分录。");
    if (initClosed && row.init)
        return u("不能删除初始余额信息！");
    return {};
}

QString ContractGoneText(const QString& number) {
    return u("合同编号为：") + number + u("不存在，可能已经被其他用户删除了。");
}

// The row is read inside the write transaction, so a contract deleted by another user is reported
// as Gone instead of passing as an update that touched no row. A blank `value` takes the check
// away again, since readState counts a blank FChecker as not checked.
StampOutcome StampContract(Db& db, const QString& number, bool cashier, const QString& value) {
    WriteTransaction tx(db);
    if (!tx.active())
        return StampOutcome::Failed;
    auto state = readState(db, number);
    if (!state)
        return StampOutcome::Failed;
    if (!state->found)
        return StampOutcome::Gone;
    // The column name cannot be a bound parameter, so one of two fixed statements is chosen; the
    // value and number are bound.
    const QString sql = cashier ? QStringLiteral("UPDATE Contract SET FCasher = ? WHERE FID = ?")
                                : QStringLiteral("UPDATE Contract SET FChecker = ? WHERE FID = ?");
    if (!db.exec(sql, {value, number}) || !tx.commit())
        return StampOutcome::Failed;
    return StampOutcome::Done;
}

// Done means here that the contract may be closed; nothing is written. The check is tested before
// the close, so a closed contract without a checker answers NotChecked.
StampOutcome ContractCloseState(Db& db, const QString& number) {
    auto state = readState(db, number);
    if (!state)
        return StampOutcome::Failed;
    if (!state->found)
        return StampOutcome::Gone;
    if (!state->checked)
        return StampOutcome::NotChecked;
    if (state->closed)
        return StampOutcome::AlreadyClosed;
    return StampOutcome::Done;
}

StampOutcome CloseContractRow(Db& db, const QString& number, const QDate& day) {
    WriteTransaction tx(db);
    if (!tx.active())
        return StampOutcome::Failed;
    // The test runs again inside the transaction because the contract may have changed since the
    // window last asked. Any answer but Done goes back to the caller with nothing written.
    const StampOutcome state = ContractCloseState(db, number);
    if (state != StampOutcome::Done)
        return state;
    if (!db.exec(QStringLiteral("UPDATE Contract SET FIsClose = ?, FCloseDate = ? WHERE FID = ?"),
                 {true, day, number}) ||
        !tx.commit())
        return StampOutcome::Failed;
    return StampOutcome::Done;
}

QString ContractTypeAccount(Db& db, int typeId) {
    auto v = db.scalar(QStringLiteral("SELECT IFNULL(FAcctID, '') FROM ContractType WHERE FTypeID = ?"), {typeId});
    if (!v) {
        ClearCurrentError();
        return {};
    }
    return v->isEmpty() ? QString() : v->toText();
}

// Fills the caller's record in place. The voucher fields are emptied, so a record used for an
// earlier entry does not carry that voucher's number, period or date into this one.
void FillEntryVoucherLink(Db& db, const EntryRowValues& row, const QString& executionAccount,
                          voucher::ContactVoucherLinkRecord& link) {
    link.summary = row.exp;
    link.acct1 = row.acct;
    link.acct2 = executionAccount;
    link.cls1 = classOf(db, row.acct);
    link.cls2 = classOf(db, executionAccount);
    link.amount1 = row.received;
    link.amount2 = row.paid;
    link.date = row.date;
    link.group.clear();
    link.FGroup.clear();
    link.FNum = 0;
    link.FPeriod = 0;
    link.FDate = QDate();
    link.state = 1;
}

QString EntryVoucherMissingText(int period, const QString& group, std::int32_t num) {
    return u("凭证没有找到，请查看第") + QString::number(period) + u("期") + group + QLatin1Char('-') +
           QString::number(num) + u("号是否已经被删除？");
}

// Names are compared trimmed and in upper case. Similar names part header from entry: FDATE and
// FEXP are the contract's, FDATE2 and FEXP1 the entry's.
void ContractPrintField(Db& db, const QString& name, int entry, const ContractHeader& h,
                        const std::vector<ContractLine>& entries, QString& value) {
    const QString n = name.trimmed().toUpper();
    auto is = [&](const char* field) { return n == QLatin1String(field); };
    // Header fields.
    if (is("FDATE")) value = shortDate(h.FDate);
    else if (is("FBEGINDATE")) value = shortDate(h.FBeginDate);
    else if (is("FENDDATE")) value = shortDate(h.FEndDate);
    else if (is("FAGENTDATE")) value = shortDate(h.FAgentDate);
    else if (is("FEXP")) value = h.FExp;
    else if (is("FNOTE")) value = h.FNote;
    else if (is("FITEM")) value = h.FItem;
    else if (is("FITEM1")) value = h.FItem1;
    else if (is("FITEM2")) value = h.FItem2;
    else if (is("FCOMPANYID")) value = h.FCompanyID;
    else if (is("FNAME")) value = h.FName;
    else if (is("FID")) value = h.FID;
    else if (is("FTOTAL")) value = common::PlainMoneyText(h.FTotal);
    else if (is("FBUDGET")) value = common::PlainMoneyText(h.FBudget);
    else if (is("FFINAL")) value = common::PlainMoneyText(h.FFinal);
    else if (is("FYJ")) value = common::PlainMoneyText(h.FYJ);
    else if (is("FBAL")) value = common::PlainMoneyText(h.balance);
    else if (is("FADDRESS")) value = h.FAddress;
    else if (is("FAGENT")) value = h.FAgent;
    else if (is("FOTHERAGENT")) value = h.FOtherAgent;
    else if (is("FCHECKER")) value = h.FChecker;
    else if (is("FPREPARER")) value = h.FPreparer;
    else if (is("FCASHER")) value = h.FCasher;
    else if (is("FOTHERINFO")) value = h.FOtherInfo;
    else if (is("FTRANSACTER")) value = h.FTransacter;
    else if (is("FISCLOSE")) value = h.FIsClose ? u("是") : u("否");
    else if (is("FOTHERNAME")) value = h.FOtherName;
    else if (is("FTYPE")) {
        auto v = db.scalar(QStringLiteral("SELECT FTypeName FROM ContractType WHERE FTypeID = ?"), {h.FTypeID});
        // A failed lookup prints as an empty type name and its error is cleared, so one field does
        // not stop the printing.
        if (!v)
            ClearCurrentError();
        value = v && !v->isMissing() ? v->toText() : QString();
    } else if (is("FACCTID") || is("FGETMONEY") || is("FOUTMONEY") || is("FDATE2") || is("FEXP1") ||
               is("FPERIOD") || is("FNUM") || is("FGROUP") || is("FISYJ")) {
        // Must come before the index: with two entries, 2 is already past the end.
        if (entry < 0 || entry >= int(entries.size()))
            return;
        // For an entry without a voucher FNUM prints its number as it stands, such as 0, while
        // FGROUP prints nothing. With one, FGROUP prints group and number together, such as 记-12.
        const ContractLine& l = entries[std::size_t(entry)];
        if (is("FACCTID")) value = l.FAcctID;
        else if (is("FGETMONEY")) value = common::PlainMoneyText(l.FGetMoney);
        else if (is("FOUTMONEY")) value = common::PlainMoneyText(l.FOutMoney);
        else if (is("FDATE2")) value = shortDate(l.FDate);
        else if (is("FEXP1")) value = l.FExp;
        else if (is("FPERIOD")) value = QString::number(l.FPeriod);
        else if (is("FNUM")) value = QString::number(l.FNum);
        else if (is("FGROUP")) value = l.FNum < 1 ? QString() : l.FGroup + QLatin1Char('-') + QString::number(l.FNum);
        else if (is("FISYJ")) value = l.FIsYj ? u("√") : QString();
    } else {
        // The name is returned as it came, not in its trimmed upper-case form, so fixed text in a
        // layout keeps its spelling.
        value = name;
    }
}

}  // namespace qb::contacts
