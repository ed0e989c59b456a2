// VoucherWriter: checks, then inside the caller's transaction
// the number, the serial, the replaced voucher, the rows, the linked
// documents and the counters.

#include "voucher/store/voucher_writer.h"

#include "admin/key_lock.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "platform/sql/db.h"
#include "voucher/rules/counter_accounts.h"
#include "voucher/rules/group_rules.h"
#include "voucher/store/account_facts.h"
#include "voucher/store/voucher_hooks.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_settings.h"

#include <map>
#include <set>
#include <optional>
#include <unordered_map>

namespace qb::voucher {

namespace {

// The largest total the entry window lets through (Part of its checks):
// 9999999999999.99 in ten-thousandths.
constexpr __int128 kLargestTotal = __int128(99999999999999900LL);

bool isInventoryModule(const QString& m) {
    for (const char* c : {"IC", "BI", "BT", "BP", "SA", "IT"}) {
        if (m == QLatin1String(c))
            return true;
    }
    return false;
}

SaveOutcome refused(const QString& text) {
    SaveOutcome o;
    o.result = SaveResult::Failed;
    o.message = text;
    return o;
}

// FDC of a stored entry: the side of its quantity only while both amounts
// are 0 (as stored); with an amount the amount gives the side, and a side
// kept from before an edit would count the quantity twice in posting.
Value entrySide(const VoucherEntry& e, Money debit, Money credit) {
    if (!debit.isZero() || !credit.isZero())
        return Value::null();
    const QString side = e.FDC.trimmed().toUpper();
    return side == QLatin1String("D") || side == QLatin1String("C") ? Value(side) : Value::null();
}

struct DetailRow {
    Value FClsID, FObjID, FFcyAmt, FAmt, FQty;
};

// A period and group of the number cache.
struct GroupKey {
    int period;
    QString group;  // upper case: groups compare without regard to case
    bool operator<(const GroupKey& o) const { return period != o.period ? period < o.period : group < o.group; }
};

}  // namespace

SaveOutcome SaveStepFailed(const QString& step, const Error& error) {
    QString text = QStringLiteral("在") + step + QStringLiteral("时出现冲突或错误，凭证还没有被保存，请您稍后重试。");
    if (common::ShowDetailErrors)
        text += QStringLiteral("\r\n错误号  ：") + QString::number(error.code) + QStringLiteral("\r\n错误描述：") +
                error.text;
    SaveOutcome o = refused(text);
    o.error = error;
    return o;
}

struct VoucherWriter::State {
    explicit State(Db& d) : db(d), numbering(d), accounts(d) {}

    Db& db;
    std::function<void(const QString&)> observer;
    bool keepNumbers = false;
    QString preparer;  // empty: the logged-on user
    QString step;

    // Read once per writer: the layout of the set does not change under it.
    bool layoutRead = false;
    QStringList columns;  // of the GLVch insert
    bool settleDate = false;
    bool detailQty = false;
    std::optional<Query> insert;
    std::optional<Query> insertDetail;
    std::optional<Query> marks;
    std::optional<Query> changes;
    NumberingStatements numbering;

    // Kept while nothing else writes (see fresh()).
    bool cacheValid = false;
    std::int64_t totalChanges = -1;
    std::int64_t dataVersion = -1;
    std::int64_t lastRow = 0;
    std::optional<VoucherSettings> settings;
    AccountFactsReader accounts;
    std::unordered_map<QString, std::optional<AccountFacts>> facts;  // by upper-case code
    std::map<QString, std::optional<GroupRangeLists>> groupRules;   // by upper-case group
    std::optional<std::vector<AcctCheckRow>> acctChecks;
    std::map<GroupKey, NumberState> numbers;
    // Periods whose counters were rebuilt from the stored numbers since the
    // writer last read afresh: a new voucher then only raises its group's.
    std::set<int> rebuilt;

    void enter(const QString& text, const QString& name) {
        step = name;
        if (observer)
            observer(text);
    }
    void enter(const QString& text) { enter(text, text); }

    void forget() {
        settings.reset();
        facts.clear();
        groupRules.clear();
        acctChecks.reset();
        numbers.clear();
        rebuilt.clear();
        cacheValid = false;
    }

    // Drops what was read when the connection wrote anything since the
    // writer last did, another workstation committed, or the writer's last
    // row is gone (the caller rolled back).
    Result<void> fresh() {
        if (!marks) {
            auto q = db.prepare("SELECT total_changes(), (SELECT data_version FROM pragma_data_version), "
                                "EXISTS (SELECT 1 FROM GLVch WHERE FID = ?)");
            if (!q)
                return q.error();
            marks.emplace(std::move(*q));
        }
        marks->reset();
        marks->bind(1, lastRow);
        auto row = marks->next();
        if (!row)
            return row.error();
        const std::int64_t changes = marks->getInt(0);
        const std::int64_t version = marks->getInt(1);
        const bool rowThere = lastRow == 0 || marks->getInt(2) != 0;
        marks->reset();
        if (!cacheValid || changes != totalChanges || version != dataVersion || !rowThere)
            forget();
        cacheValid = true;
        totalChanges = changes;
        dataVersion = version;
        return {};
    }
    // After the writer's own writes: what it keeps is still true.
    Result<void> noteOwnWrites(std::int64_t row) {
        if (!changes) {
            auto q = db.prepare("SELECT total_changes()");
            if (!q)
                return q.error();
            changes.emplace(std::move(*q));
        }
        changes->reset();
        auto more = changes->next();
        if (!more)
            return more.error();
        totalChanges = changes->getInt(0);
        changes->reset();
        lastRow = row;
        return {};
    }

    Result<VoucherSettings*> loadSettings() {
        if (!settings) {
            auto s = LoadVoucherSettings(db);
            if (!s)
                return s.error();
            settings = *s;
        }
        return &*settings;
    }
    Result<const std::optional<AccountFacts>*> account(const QString& code) {
        const QString key = code.toUpper();
        auto it = facts.find(key);
        if (it == facts.end()) {
            auto f = accounts.read(code);
            if (!f)
                return f.error();
            it = facts.emplace(key, *f).first;
        }
        return &it->second;
    }
    Result<const std::optional<GroupRangeLists>*> rules(const QString& group) {
        const QString key = group.toUpper();
        auto it = groupRules.find(key);
        if (it == groupRules.end()) {
            auto r = LoadGroupRules(db, group);
            if (!r)
                return r.error();
            it = groupRules.emplace(key, *r).first;
        }
        return &it->second;
    }
    Result<const std::vector<AcctCheckRow>*> counterRules() {
        if (!acctChecks) {
            auto r = LoadAcctCheckRows(db);
            if (!r)
                return r.error();
            acctChecks = std::move(*r);
        }
        return &*acctChecks;
    }

    Result<void> readLayout() {
        if (layoutRead)
            return {};
        columns = QStringList{"FDate",    "FPeriod",  "FGroup",     "FNum",     "FEntryID", "FPreparer",
                              "FChecker", "FPoster",  "FPosted",    "FExp",     "FAcctID",  "FClsID",
                              "FObjID",   "FCustID",  "FDeptID",    "FEmplID",  "FCyID",    "FExchRate",
                              "FFcyAmt",  "FDebit",   "FCredit",    "FQty",     "FPrice",   "FSettleCode",
                              "FSettleNo", "FModule", "FSerialNum", "FTransID"};
        for (const char* optional : {"FAttachment", "FInterCompanyID", "FSettleDate", "FDC"}) {
            if (db.columnExists("GLVch", QString::fromUtf8(optional)))
                columns << QString::fromUtf8(optional);
        }
        settleDate = columns.contains(QStringLiteral("FSettleDate"));
        detailQty = db.columnExists("GLVchDetail", "FQty");
        QStringList marksList;
        for (int i = 0; i < columns.size(); ++i)
            marksList << QStringLiteral("?");
        auto q = db.prepare(QStringLiteral("INSERT INTO GLVch (%1) VALUES (%2)")
                                .arg(columns.join(QStringLiteral(", ")), marksList.join(QStringLiteral(", "))));
        if (!q)
            return q.error();
        insert.emplace(std::move(*q));
        auto d = db.prepare(detailQty ? QStringLiteral("INSERT INTO GLVchDetail (FID, FClsID, FObjID, FFcyAmt, FAmt, "
                                                       "FQty) VALUES (?, ?, ?, ?, ?, ?)")
                                      : QStringLiteral("INSERT INTO GLVchDetail (FID, FClsID, FObjID, FFcyAmt, FAmt) "
                                                       "VALUES (?, ?, ?, ?, ?)"));
        if (!d)
            return d.error();
        insertDetail.emplace(std::move(*d));
        layoutRead = true;
        return {};
    }

    bool generates(const VoucherKey& key, const VoucherSettings& s) const {
        if (keepNumbers)
            return false;
        return key.mode == VoucherMode::Reverse || (key.mode == VoucherMode::New && !s.modifyVchNum);
    }

    SaveOutcome runChecks(const VoucherKey& key, const VoucherHeader& header, const std::vector<VoucherEntry>& entries);
    SaveOutcome checkEditedState(const VoucherKey& key);
    Result<NumberChoice> chooseNumber(int period, const QString& group, const VoucherSettings& s);
    void noteNumber(int period, const QString& group, int number, bool counterSet);
    Result<std::int64_t> write(const VoucherKey& key, VoucherHeader& h, std::vector<VoucherEntry>& e,
                               const VoucherSettings& s);
};

SaveOutcome VoucherWriter::State::runChecks(const VoucherKey& key, const VoucherHeader& header,
                                            const std::vector<VoucherEntry>& entries) {
    step.clear();
    if (entries.empty())
        return refused(QStringLiteral("记账凭证缺少会计分录。"));
    enter(QStringLiteral("凭证合法性检查"));
    auto s = loadSettings();
    if (!s)
        return SaveStepFailed(step, s.error());
    const VoucherSettings& settings = **s;
    // A period before the current one is closed (an earlier year's too),
    // also when another workstation closed it after the voucher was begun.
    if (header.FPeriod < settings.currentPeriod)
        return refused(ClosedPeriodText(header.FDate.toDate(), header.FPeriod));

    // Totals in a wider type: amounts near the limit of Money are refused,
    // never added up until they overflow.
    auto magnitude = [](__int128 v) { return v < 0 ? -v : v; };
    __int128 debit = 0, credit = 0, storedDebit = 0, storedCredit = 0;
    for (const VoucherEntry& e : entries) {
        if (magnitude(e.FDebit.raw()) > kLargestTotal)
            return refused(QStringLiteral("借方合计金额太大。"));
        if (magnitude(e.FCredit.raw()) > kLargestTotal)
            return refused(QStringLiteral("贷方合计金额太大。"));
        debit += e.FDebit.raw();
        credit += e.FCredit.raw();
        storedDebit += settings.vchNeedDecimal ? e.FDebit.raw() : common::RoundToWhole(e.FDebit).raw();
        storedCredit += settings.vchNeedDecimal ? e.FCredit.raw() : common::RoundToWhole(e.FCredit).raw();
    }
    if (magnitude(debit) > kLargestTotal)
        return refused(QStringLiteral("借方合计金额太大。"));
    if (magnitude(credit) > kLargestTotal)
        return refused(QStringLiteral("贷方合计金额太大。"));
    // An off-balance voucher (its first account in group 600) need not
    // balance; any other must, as it is stored.
    auto first = account(entries.front().FAcctID);
    if (!first)
        return SaveStepFailed(step, first.error());
    const bool offBalance = **first && (**first)->offBalance;
    if (!offBalance && storedDebit != storedCredit)
        return refused(QStringLiteral("记账凭证借贷不平衡。"));
    if (!generates(key, settings)) {
        if (header.FNum < 1)
            return refused(QStringLiteral("凭证号必须大于零。"));
        if (header.FNum > kHighestVoucherNumber)
            return refused(QStringLiteral("凭证号不能大于%1。").arg(kHighestVoucherNumber));
    }

    auto lists = rules(header.FGroup);
    if (!lists)
        return SaveStepFailed(step, lists.error());
    if (const QString v = GroupRuleViolation(**lists, settings.symmetry, offBalance, header, entries); !v.isEmpty())
        return refused(v);
    if (settings.checkAcctInVoucher) {
        enter(QStringLiteral("科目合法性检查"));
        auto rows = counterRules();
        if (!rows)
            return SaveStepFailed(step, rows.error());
        if (const QString v = CounterAccountViolation(**rows, entries); !v.isEmpty())
            return refused(v);
    }
    return {};
}

// The voucher an edit replaces must still be what the user opened: stored,
// unposted, unchecked and not voided.  Read under the key lock inside the
// transaction, so nobody posts or checks it between this read and the
// write.
SaveOutcome VoucherWriter::State::checkEditedState(const VoucherKey& key) {
    auto q = db.prepare("SELECT coalesce(FPosted, 0), coalesce(trim(FChecker), ''), coalesce(FDeleted, 0) "
                        "FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID = 0");
    if (!q)
        return SaveStepFailed(step, q.error());
    q->bind(1, key.FPeriod).bind(2, key.FGroup).bind(3, key.FNum);
    auto row = q->next();
    if (!row)
        return SaveStepFailed(step, row.error());
    if (!*row || q->getBool(0) || !q->getText(1).isEmpty() || q->getBool(2))
        return refused(QString::fromUtf8(kVoucherChangedText));
    return {};
}

Result<NumberChoice> VoucherWriter::State::chooseNumber(int period, const QString& group, const VoucherSettings& s) {
    const GroupKey k{period, group.toUpper()};
    auto it = numbers.find(k);
    if (it == numbers.end()) {
        auto state = ReadNumberState(db, period, group, s.autoNum);
        if (!state)
            return state.error();
        it = numbers.emplace(k, *state).first;
    }
    NumberChoice choice = ChooseVoucherNumber(it->second, s.autoNum, NumberUse::Save);
    // A counter below a stored number (a set written before the counters
    // followed every edit) would hand out a taken key again and again: the
    // number goes on to the first free one above it.
    auto taken = numbering.keyTaken(period, group, choice.number);
    if (!taken)
        return taken.error();
    if (*taken) {
        auto free = FirstFreeVoucherNumber(db, period, group, choice.number);
        if (!free)
            return free.error();
        choice.number = *free;
    }
    return choice;
}

// Brings the kept state of the period and group up to a newly stored number
// (never a repeated one: the key is unique), walking the key index only
// when the number filled the first gap.
void VoucherWriter::State::noteNumber(int period, const QString& group, int number, bool counterSet) {
    auto it = numbers.find(GroupKey{period, group.toUpper()});
    if (it == numbers.end())
        return;
    NumberState& s = it->second;
    if (counterSet)
        s.counter = number;
    if (!settings || !settings->autoNum)
        return;  // only the counter is kept then
    const NumberState before = s;
    ++s.count;
    s.lowest = before.count == 0 ? number : std::min(before.lowest, number);
    s.highest = std::max(before.count == 0 ? 0 : before.highest, std::max(0, number));
    if (s.lowest != 1) {
        s.firstGap = 1;
    } else if (s.count == s.highest) {
        s.firstGap = 0;
    } else if (before.count > 0 && before.firstGap == 0) {
        s.firstGap = before.highest + 1;  // a number beyond the end opened a gap
    } else if (before.firstGap != number) {
        // the first gap stays where it was
    } else {
        // The gap is filled: the next one lies above it.  A failed walk only
        // costs the kept state.
        auto next = FirstFreeVoucherNumber(db, period, group, number + 1);
        if (next)
            s.firstGap = *next;
        else
            numbers.erase(it);
    }
}

// The writes of one voucher: the new row id of its
// last entry.
Result<std::int64_t> VoucherWriter::State::write(const VoucherKey& key, VoucherHeader& h, std::vector<VoucherEntry>& e,
                                                 const VoucherSettings& s) {
    const int period = h.FPeriod;
    std::multimap<std::int64_t, DetailRow> details;
    bool snapshot = false;
    if (key.mode == VoucherMode::Edit) {
        enter(QStringLiteral("联结凭证分录与明细"), QStringLiteral("联结分录与明细"));
        auto q = db.prepare(QStringLiteral("SELECT d.FID, d.FClsID, d.FObjID, d.FFcyAmt, d.FAmt, %1 "
                                           "FROM GLVchDetail d JOIN GLVch v ON v.FID = d.FID "
                                           "WHERE v.FPeriod = ? AND v.FGroup = ? AND v.FNum = ?")
                                .arg(detailQty ? QStringLiteral("d.FQty") : QStringLiteral("NULL")));
        if (!q)
            return q.error();
        q->bind(1, key.FPeriod).bind(2, key.FGroup).bind(3, key.FNum);
        if (auto r = q->forEach([&] {
                details.emplace(q->getInt(0),
                                DetailRow{q->value(1), q->value(2), q->value(3), q->value(4), q->value(5)});
            });
            !r)
            return r.error();
        snapshot = true;

        enter(QStringLiteral("删除银行对账单"));
        if (const auto& unlink = StoreHooks().unlinkBankStatementLines)
            unlink(db, {key.FPeriod, key.FGroup, key.FNum});

        enter(QStringLiteral("删除前一次凭证"));
        // The detail rows go with their entries (relation EntryInterID).
        if (auto r = db.exec("DELETE FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ?",
                             {key.FPeriod, key.FGroup, key.FNum});
            !r)
            return r.error();
    }

    const QString user = preparer.isEmpty() ? common::CurrentSession.userName : preparer;
    auto orNull = [](const QString& text) { return text.isEmpty() ? Value::null() : Value(text); };
    std::int64_t lastRow = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
        VoucherEntry& x = e[i];
        enter(QStringLiteral("保存凭证"));
        auto found = account(x.FAcctID);
        if (!found)
            return found.error();
        if (!**found) {
            // A voucher row needs its account: the row would name nothing.
            return Error::data(QStringLiteral("科目“") + x.FAcctID + QStringLiteral("”不存在"));
        }
        const AccountFacts& facts = ***found;
        if (observer)
            observer(QStringLiteral("清除未下设辅助账的科目所在的会计分录中的核算项目代码"));
        if (facts.FClsID.isNull()) {
            x.FClsID = Value::null();
            x.FObjID.clear();
        }
        if (!facts.customer)
            x.FCustID.clear();
        if (!facts.employee)
            x.FEmplID.clear();
        if (!facts.department)
            x.FDeptID.clear();
        if (!facts.trans)
            x.FTransID.clear();

        const bool base = x.FCyID.compare(s.baseCurrency, Qt::CaseInsensitive) == 0;
        const std::int64_t cls = x.FClsID.isMissing() ? 0 : x.FClsID.toInt();
        QString cust = x.FCustID, dept = x.FDeptID, empl = x.FEmplID;
        if (cls == 1)
            cust = x.FObjID;
        else if (cls == 2)
            dept = x.FObjID;
        else if (cls == 3)
            empl = x.FObjID;
        Money debit = x.FDebit, credit = x.FCredit;
        if (!s.vchNeedDecimal) {
            debit = common::RoundToWhole(debit);
            credit = common::RoundToWhole(credit);
        }
        // FPrice is a money column: a price held as a number (typed in the
        // window) or as text (a loaded voucher's) is stored as ten-thousandths
        // like every amount.  Bound as it came, a whole number would take the
        // column's integer form and read back as ten-thousandths of itself.
        const Value price = x.FPrice.isMissing() || x.FPrice.toText().trimmed().isEmpty()
                                ? Value::null()
                                : Value(x.FPrice.toMoney());
        Params values = {h.FDate,
                         period,
                         h.FGroup,
                         h.FNum,
                         int(i),
                         user,
                         Value::null(),
                         Value::null(),
                         false,
                         x.FExp,
                         x.FAcctID,
                         x.FClsID.isMissing() ? Value::null() : x.FClsID,
                         orNull(x.FObjID),
                         orNull(cust),
                         orNull(dept),
                         orNull(empl),
                         x.FCyID,
                         base ? 1.0 : x.FExchRate,
                         // A base-currency line's foreign amount is its
                         // amount as stored (whole units where the set
                         // keeps no decimals).
                         base ? debit + credit : x.FFcyAmt,
                         debit,
                         credit,
                         x.FQty,
                         price,
                         x.FSettleCode,
                         x.FSettleNo,
                         x.FModule,
                         h.FSerialNum,
                         orNull(x.FTransID.trimmed())};
        for (int c = int(values.size()); c < columns.size(); ++c) {
            if (columns[c] == QLatin1String("FAttachment"))
                values.push_back(h.FAttachment);
            else if (columns[c] == QLatin1String("FInterCompanyID"))
                values.push_back(orNull(h.FInterCompanyID));
            else if (columns[c] == QLatin1String("FDC"))
                values.push_back(entrySide(x, debit, credit));
            else
                values.push_back(x.FSettleDate.toText().trimmed().isEmpty() ? Value::null() : x.FSettleDate);
        }
        insert->reset();
        insert->bindAll(values);
        if (auto r = insert->exec(); !r)
            return r.error();
        const std::int64_t newId = db.lastInsertId();
        lastRow = newId;

        if (x.FID == 0) {
            for (const VoucherDetailRow& row : x.details) {
                enter(QStringLiteral("保存凭证明细"));
                insertDetail->reset();
                insertDetail->bind(1, newId)
                    .bind(2, row.FClsID)
                    .bind(3, row.FObjID)
                    .bind(4, row.FFcyAmt)
                    .bind(5, row.FAmt);
                if (detailQty)
                    insertDetail->bind(6, row.FQty);
                if (auto r = insertDetail->exec(); !r)
                    return r.error();
            }
        } else if (snapshot) {
            auto [from, to] = details.equal_range(x.FID);
            for (auto it = from; it != to; ++it) {
                enter(QStringLiteral("保存凭证明细"));
                const DetailRow& row = it->second;
                insertDetail->reset();
                insertDetail->bind(1, newId)
                    .bind(2, row.FClsID)
                    .bind(3, row.FObjID.isMissing() ? Value(QString()) : row.FObjID)
                    .bind(4, row.FFcyAmt.isMissing() ? Value(Money()) : row.FFcyAmt)
                    .bind(5, row.FAmt.isMissing() ? Value(Money()) : row.FAmt);
                if (detailQty)
                    insertDetail->bind(6, row.FQty.isMissing() ? Value(0.0) : row.FQty);
                if (auto r = insertDetail->exec(); !r)
                    return r.error();
            }
        }
        x.FID = newId;
    }

    // Documents of the inventory and sales modules follow their voucher to
    // its new group and number.  Tables a set does not have are passed over;
    // only the first document found at the old key moves.  Only an edit
    // replaces the voucher at the key: a new voucher or a reversing copy
    // carries the key of whatever was shown before, and the documents
    // there belong to that voucher.
    bool linked = false;
    for (const VoucherEntry& x : e)
        linked = linked || isInventoryModule(x.FModule);
    if (linked && key.mode == VoucherMode::Edit) {
        struct Link {
            const char* table;
            const char* group;
            const char* number;
        };
        for (const Link& l : {Link{"ICBill", "FGroup", "FNum"}, Link{"ICVch", "FVchGroup", "FVchNum"},
                              Link{"ICInvoice", "FGroup", "FNum"}, Link{"ICPrice", "FGroup", "FNum"}}) {
            const QString t = QString::fromUtf8(l.table), g = QString::fromUtf8(l.group),
                          n = QString::fromUtf8(l.number);
            if (!db.tableExists(t) || !db.columnExists(t, "FPeriod") || !db.columnExists(t, g) ||
                !db.columnExists(t, n))
                continue;
            auto r = db.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE rowid = (SELECT rowid FROM %1 "
                                            "WHERE FPeriod = ? AND %2 = ? AND %3 = ? LIMIT 1)")
                                 .arg(t, g, n),
                             {h.FGroup, h.FNum, key.FPeriod, key.FGroup, key.FNum});
            if (!r)
                return r.error();
        }
    }
    return lastRow;
}

VoucherWriter::VoucherWriter(Db& db) : m(std::make_unique<State>(db)) {}
VoucherWriter::~VoucherWriter() = default;

void VoucherWriter::setStepObserver(std::function<void(const QString&)> observer) {
    m->observer = std::move(observer);
}

void VoucherWriter::setPreparer(const QString& name) {
    m->preparer = name;
}

void VoucherWriter::setKeepNumbers(bool keep) {
    m->keepNumbers = keep;
}

SaveOutcome VoucherWriter::check(const VoucherKey& key, const VoucherHeader& header,
                                 const std::vector<VoucherEntry>& entries) {
    if (auto f = m->fresh(); !f)
        return SaveStepFailed(QStringLiteral("凭证合法性检查"), f.error());
    return m->runChecks(key, header, entries);
}

SaveOutcome VoucherWriter::save(const VoucherKey& key, VoucherHeader& header, std::vector<VoucherEntry>& entries) {
    State& s = *m;
    if (!admin::KeyLockHeldHere() || !s.db.inTransaction())
        return SaveStepFailed(QStringLiteral("新增凭证"),
                              Error::data(QStringLiteral("保存凭证需要关键锁和已开始的事务。")));
    if (auto f = s.fresh(); !f)
        return SaveStepFailed(QStringLiteral("凭证合法性检查"), f.error());
    if (SaveOutcome o = s.runChecks(key, header, entries); !o.saved())
        return o;
    const VoucherSettings settings = *s.settings;
    const bool generate = s.generates(key, settings);

    if (key.mode == VoucherMode::Edit) {
        if (SaveOutcome o = s.checkEditedState(key); !o.saved())
            return o;
    }
    s.enter(QStringLiteral("检查凭证号是否重复"));
    // A generated number is not the typed one: only a kept number can meet
    // another voucher's key.  An edit may keep its own key, which it
    // replaces; the key a new voucher or a reversing copy carries is that of
    // the voucher shown before it and is tested like any other.
    const int period = header.FPeriod;
    const bool ownKey = key.mode == VoucherMode::Edit && period == key.FPeriod &&
                        header.FGroup.compare(key.FGroup, Qt::CaseInsensitive) == 0 && header.FNum == key.FNum;
    if (!generate && !ownKey) {
        auto taken = s.numbering.keyTaken(period, header.FGroup, header.FNum);
        if (!taken)
            return SaveStepFailed(s.step, taken.error());
        if (*taken) {
            SaveOutcome o;
            o.result = SaveResult::KeyTaken;
            return o;
        }
    }
    // Every account must exist before anything is written.
    s.enter(QStringLiteral("保存凭证"));
    for (const VoucherEntry& x : entries) {
        auto found = s.account(x.FAcctID);
        if (!found)
            return SaveStepFailed(s.step, found.error());
        if (!**found)
            return SaveStepFailed(s.step, Error::data(QStringLiteral("科目“") + x.FAcctID + QStringLiteral("”不存在")));
    }
    if (auto l = s.readLayout(); !l)
        return SaveStepFailed(s.step, l.error());

    NumberChoice choice;
    if (generate) {
        s.enter(QStringLiteral("生成凭证号"));
        auto chosen = s.chooseNumber(period, header.FGroup, settings);
        if (!chosen)
            return SaveStepFailed(s.step, chosen.error());
        choice = *chosen;
        if (choice.number > kHighestVoucherNumber)
            return refused(QStringLiteral("凭证号不能大于%1。").arg(kHighestVoucherNumber));
    }

    // The writes, on copies: the caller's records change only when the
    // voucher is stored.  Everything that can refuse the voucher has been
    // asked; a step failing from here on leaves the caller's transaction to
    // be rolled back (SaveOutcome::error).
    VoucherHeader h = header;
    std::vector<VoucherEntry> e = entries;
    s.enter(QStringLiteral("开始生成机制凭证"));
    if (h.FSerialNum == 0) {
        s.enter(QStringLiteral("新增凭证"));
        auto serial = s.numbering.reserveSerial();
        if (!serial)
            return SaveStepFailed(s.step, serial.error());
        h.FSerialNum = *serial;
    }
    const int typed = h.FNum;
    if (generate)
        h.FNum = choice.number;
    auto last = s.write(key, h, e, settings);
    if (!last)
        return SaveStepFailed(s.step, last.error());
    const bool counterSet = generate && !choice.gapFilled;
    if (counterSet) {
        s.enter(QStringLiteral("生成凭证号"));
        if (auto r = s.numbering.storeCounter(period, h.FGroup, h.FNum); !r)
            return SaveStepFailed(s.step, r.error());
    }
    if (key.mode == VoucherMode::Edit && !settings.modifyVchNum) {
        // An edit may have moved the voucher to another group or typed a
        // number above the counter: the counter follows, or the next
        // generated number would be this one and every later save of the
        // group would fail on it.
        s.enter(QStringLiteral("更新凭证号计数器"));
        if (auto r = s.numbering.raiseCounter(period, h.FGroup, h.FNum); !r)
            return SaveStepFailed(s.step, r.error());
    }
    if (settings.modifyVchNum && (key.mode == VoucherMode::New || key.mode == VoucherMode::Edit)) {
        s.enter(QStringLiteral("更新凭证号计数器"));
        // Once the period's counters stand at its highest numbers, a new
        // voucher can only raise its own group's; an edit may have taken a
        // number away, so it rebuilds them all.
        auto r = key.mode == VoucherMode::New && s.rebuilt.count(period)
                     ? s.numbering.raiseCounter(period, h.FGroup, h.FNum)
                     : RebuildVoucherCounters(s.db, period);
        if (!r)
            return SaveStepFailed(s.step, r.error());
    }

    // What the writer keeps follows its own writes.
    if (key.mode == VoucherMode::Edit || settings.modifyVchNum) {
        s.numbers.clear();
    } else {
        s.noteNumber(period, h.FGroup, h.FNum, counterSet);
    }
    if (auto r = s.noteOwnWrites(*last); !r) {
        s.forget();
    } else if (settings.modifyVchNum && (key.mode == VoucherMode::New || key.mode == VoucherMode::Edit)) {
        s.rebuilt.insert(period);
    }

    SaveOutcome o;
    o.renumbered = generate && typed != 0 && typed != h.FNum;
    o.noSettleDate = !s.settleDate;
    h.FPreparer = s.preparer.isEmpty() ? common::CurrentSession.userName : s.preparer;
    h.FChecker.clear();
    header = std::move(h);
    entries = std::move(e);
    return o;
}

}  // namespace qb::voucher
