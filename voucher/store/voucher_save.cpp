// SaveVoucher: checks, key lock, then one transaction that numbers, replaces
// and writes the voucher.

#include "voucher/store/voucher_store.h"

#include "admin/key_lock.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/rules/counter_accounts.h"
#include "voucher/rules/group_rules.h"
#include "voucher/store/account_facts.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_settings.h"

#include <QScopeGuard>
#include <map>

namespace qb::voucher {

namespace {

const QString kReady = QStringLiteral("就绪 ");

bool isInventoryModule(const QString& m) {
    for (const char* c : {"IC", "BI", "BT", "BP", "SA", "IT"}) {
        if (m == QLatin1String(c))
            return true;
    }
    return false;
}

struct DetailRow {
    Value FClsID, FObjID, FFcyAmt, FAmt, FQty;
};

// One save after the checks: its step name for the failure message.
class VoucherWriter {
public:
    VoucherWriter(Db& db, const VoucherKey& key, VoucherHeader& header, std::vector<VoucherEntry>& entries,
                  const VoucherSettings& settings, int period)
        : m_db(db), m_key(key), m_header(header), m_entries(entries), m_s(settings), m_period(period) {}

    QString step;
    bool renumbered = false;

    Result<void> run() {
        if (auto r = number(); !r)
            return r;
        if (m_key.mode == VoucherMode::Edit) {
            if (auto r = replaceStored(); !r)
                return r;
        }
        if (auto r = writeEntries(); !r)
            return r;
        if (auto r = moveInventoryDocuments(); !r)
            return r;
        if (m_generated && !m_gapFilled) {
            step = QStringLiteral("生成凭证号");
            if (auto r = m_db.exec("INSERT INTO GLVchMaxNum (FPeriod, FGroup, FNum) VALUES (?, ?, ?) "
                                   "ON CONFLICT (FPeriod, FGroup) DO UPDATE SET FNum = excluded.FNum",
                                   {m_period, m_header.FGroup, m_header.FNum});
                !r)
                return r.error();
        }
        if (m_s.modifyVchNum && (m_key.mode == VoucherMode::New || m_key.mode == VoucherMode::Edit)) {
            if (auto r = rebuildCounters(); !r)
                return r;
        }
        return {};
    }

private:
    Result<void> number() {
        const bool generate = m_key.mode == VoucherMode::Reverse ||
                              (m_key.mode == VoucherMode::New && !m_s.modifyVchNum);
        if (!generate)
            return {};
        common::SetStatusText(QStringLiteral("生成凭证号"));
        step = QStringLiteral("生成凭证号");
        auto state = ReadNumberState(m_db, m_period, m_header.FGroup);
        if (!state)
            return state.error();
        const NumberChoice choice = ChooseVoucherNumber(*state, m_s.autoNum, NumberUse::Save);
        const int old = m_header.FNum;
        m_header.FNum = choice.number;
        m_generated = true;
        m_gapFilled = choice.gapFilled;
        renumbered = old != 0 && old != choice.number;
        return {};
    }

    Result<void> replaceStored() {
        common::SetStatusText(QStringLiteral("联结凭证分录与明细"));
        step = QStringLiteral("联结分录与明细");
        const bool detailQty = m_db.columnExists("GLVchDetail", "FQty");
        auto q = m_db.prepare(QStringLiteral("SELECT d.FID, d.FClsID, d.FObjID, d.FFcyAmt, d.FAmt, %1 "
                                             "FROM GLVchDetail d JOIN GLVch v ON v.FID = d.FID "
                                             "WHERE v.FPeriod = ? AND v.FGroup = ? AND v.FNum = ?")
                                  .arg(detailQty ? QStringLiteral("d.FQty") : QStringLiteral("NULL")));
        if (!q)
            return q.error();
        q->bind(1, m_key.FPeriod).bind(2, m_key.FGroup).bind(3, m_key.FNum);
        if (auto r = q->forEach([&] {
                m_details.emplace(q->getInt(0), DetailRow{q->value(1), q->value(2), q->value(3), q->value(4),
                                                          q->value(5)});
            });
            !r)
            return r;
        m_snapshot = true;

        common::SetStatusText(QStringLiteral("删除银行对账单"));
        step = QStringLiteral("删除银行对账单");
        if (const auto& unlink = StoreHooks().unlinkBankStatementLines)
            unlink(m_db, {m_key.FPeriod, m_key.FGroup, m_key.FNum});

        common::SetStatusText(QStringLiteral("删除前一次凭证"));
        step = QStringLiteral("删除前一次凭证");
        // The detail rows go with their entries (relation EntryInterID).
        if (auto r = m_db.exec("DELETE FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ?",
                               {m_key.FPeriod, m_key.FGroup, m_key.FNum});
            !r)
            return r.error();
        return {};
    }

    Result<void> writeEntries() {
        const QString user = common::CurrentSession.userName;
        QStringList cols = {"FDate",    "FPeriod",  "FGroup",     "FNum",     "FEntryID", "FPreparer",
                            "FChecker", "FPoster",  "FPosted",    "FExp",     "FAcctID",  "FClsID",
                            "FObjID",   "FCustID",  "FDeptID",    "FEmplID",  "FCyID",    "FExchRate",
                            "FFcyAmt",  "FDebit",   "FCredit",    "FQty",     "FPrice",   "FSettleCode",
                            "FSettleNo", "FModule", "FSerialNum", "FTransID"};
        for (const char* optional : {"FAttachment", "FInterCompanyID", "FSettleDate"}) {
            if (m_db.columnExists("GLVch", QString::fromUtf8(optional)))
                cols << QString::fromUtf8(optional);
            else if (QLatin1String(optional) == QLatin1String("FSettleDate"))
                common::Ui().beep();  // an older set: the settlement date is not kept
        }
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        auto insert = m_db.prepare(QStringLiteral("INSERT INTO GLVch (%1) VALUES (%2)")
                                       .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        if (!insert)
            return insert.error();
        std::optional<Query> detail;

        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            VoucherEntry& e = m_entries[i];
            common::SetStatusText(QStringLiteral("保存凭证"));
            step = QStringLiteral("保存凭证");
            const auto facts = ReadAccountFacts(m_db, e.FAcctID);
            if (!facts) {
                // A voucher row needs its account: the row would name nothing.
                return Error::data(QStringLiteral("科目“") + e.FAcctID + QStringLiteral("”不存在"));
            }
            common::SetStatusText(QStringLiteral("清除未下设辅助账的科目所在的会计分录中的核算项目代码"));
            if (facts->FClsID.isNull()) {
                e.FClsID = Value::null();
                e.FObjID.clear();
            }
            if (!facts->customer)
                e.FCustID.clear();
            if (!facts->employee)
                e.FEmplID.clear();
            if (!facts->department)
                e.FDeptID.clear();
            if (!facts->trans)
                e.FTransID.clear();

            const bool base = e.FCyID.compare(m_s.baseCurrency, Qt::CaseInsensitive) == 0;
            const std::int64_t cls = e.FClsID.isMissing() ? 0 : e.FClsID.toInt();
            auto orNull = [](const QString& s) { return s.isEmpty() ? Value::null() : Value(s); };
            QString cust = e.FCustID, dept = e.FDeptID, empl = e.FEmplID;
            if (cls == 1)
                cust = e.FObjID;
            else if (cls == 2)
                dept = e.FObjID;
            else if (cls == 3)
                empl = e.FObjID;
            Money debit = e.FDebit, credit = e.FCredit;
            if (!m_s.vchNeedDecimal) {
                debit = debit.rounded(0);
                credit = credit.rounded(0);
            }
            const Value price = e.FPrice.isMissing() || e.FPrice.toText().isEmpty() ? Value::null() : e.FPrice;
            Params values = {m_header.FDate,
                             m_period,
                             m_header.FGroup,
                             m_header.FNum,
                             int(i),
                             user,
                             Value::null(),
                             Value::null(),
                             false,
                             e.FExp,
                             e.FAcctID,
                             e.FClsID.isMissing() ? Value::null() : e.FClsID,
                             orNull(e.FObjID),
                             orNull(cust),
                             orNull(dept),
                             orNull(empl),
                             e.FCyID,
                             base ? 1.0 : e.FExchRate,
                             base ? e.FDebit + e.FCredit : e.FFcyAmt,
                             debit,
                             credit,
                             e.FQty,
                             price,
                             e.FSettleCode,
                             e.FSettleNo,
                             e.FModule,
                             m_header.FSerialNum,
                             orNull(e.FTransID.trimmed())};
            for (int c = 28; c < cols.size(); ++c) {
                if (cols[c] == QLatin1String("FAttachment"))
                    values.push_back(m_header.FAttachment);
                else if (cols[c] == QLatin1String("FInterCompanyID"))
                    values.push_back(orNull(m_header.FInterCompanyID));
                else
                    values.push_back(e.FSettleDate.toText().trimmed().isEmpty() ? Value::null() : e.FSettleDate);
            }
            insert->reset();
            insert->bindAll(values);
            if (auto r = insert->exec(); !r)
                return r.error();
            const std::int64_t newId = m_db.lastInsertId();

            if (e.FID != 0 && m_snapshot) {
                auto [first, last] = m_details.equal_range(e.FID);
                for (auto it = first; it != last; ++it) {
                    common::SetStatusText(QStringLiteral("保存凭证明细"));
                    step = QStringLiteral("保存凭证明细");
                    const bool qty = m_db.columnExists("GLVchDetail", "FQty");
                    if (!detail) {
                        auto d = m_db.prepare(qty ? QStringLiteral("INSERT INTO GLVchDetail (FID, FClsID, FObjID, "
                                                                   "FFcyAmt, FAmt, FQty) VALUES (?, ?, ?, ?, ?, ?)")
                                                  : QStringLiteral("INSERT INTO GLVchDetail (FID, FClsID, FObjID, "
                                                                   "FFcyAmt, FAmt) VALUES (?, ?, ?, ?, ?)"));
                        if (!d)
                            return d.error();
                        detail.emplace(std::move(*d));
                    }
                    const DetailRow& row = it->second;
                    detail->reset();
                    detail->bind(1, newId)
                        .bind(2, row.FClsID)
                        .bind(3, row.FObjID.isMissing() ? Value(QString()) : row.FObjID)
                        .bind(4, row.FFcyAmt.isMissing() ? Value(Money()) : row.FFcyAmt)
                        .bind(5, row.FAmt.isMissing() ? Value(Money()) : row.FAmt);
                    if (qty)
                        detail->bind(6, row.FQty.isMissing() ? Value(0.0) : row.FQty);
                    if (auto r = detail->exec(); !r)
                        return r.error();
                }
            }
            e.FID = newId;
        }
        return {};
    }

    // Documents of the inventory and sales modules follow their voucher to
    // its new group and number.  Tables a set does not have are passed over.
    Result<void> moveInventoryDocuments() {
        bool linked = false;
        for (const VoucherEntry& e : m_entries)
            linked = linked || isInventoryModule(e.FModule);
        if (!linked)
            return {};
        struct Link {
            const char* table;
            const char* group;
            const char* number;
        };
        for (const Link& l : {Link{"ICBill", "FGroup", "FNum"}, Link{"ICVch", "FVchGroup", "FVchNum"},
                              Link{"ICInvoice", "FGroup", "FNum"}, Link{"ICPrice", "FGroup", "FNum"}}) {
            const QString t = QString::fromUtf8(l.table), g = QString::fromUtf8(l.group),
                          n = QString::fromUtf8(l.number);
            if (!m_db.tableExists(t) || !m_db.columnExists(t, "FPeriod") || !m_db.columnExists(t, g) ||
                !m_db.columnExists(t, n))
                continue;
            // Only the first document found at the old key moves.
            auto r = m_db.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE rowid = (SELECT rowid FROM %1 "
                                              "WHERE FPeriod = ? AND %2 = ? AND %3 = ? LIMIT 1)")
                                   .arg(t, g, n),
                               {m_header.FGroup, m_header.FNum, m_key.FPeriod, m_key.FGroup, m_key.FNum});
            if (!r)
                return r.error();
        }
        return {};
    }

    Result<void> rebuildCounters() {
        step = QStringLiteral("更新凭证号计数器");
        if (auto r = m_db.exec("DELETE FROM GLVchMaxNum WHERE FPeriod = ?", {m_period}); !r)
            return r.error();
        common::SetStatusText(QStringLiteral("更新凭证号计数器"));
        if (auto r = m_db.exec("INSERT INTO GLVchMaxNum (FPeriod, FGroup, FNum) "
                               "SELECT ?, FGroup, MAX(FNum) FROM GLVch WHERE FPeriod = ? GROUP BY FGroup",
                               {m_period, m_period});
            !r)
            return r.error();
        return {};
    }

    Db& m_db;
    const VoucherKey& m_key;
    VoucherHeader& m_header;
    std::vector<VoucherEntry>& m_entries;
    const VoucherSettings& m_s;
    const int m_period;
    bool m_generated = false;
    bool m_gapFilled = false;
    bool m_snapshot = false;
    std::multimap<std::int64_t, DetailRow> m_details;
};

// With whole-unit amounts, a voucher that balances only before rounding
// would be stored unbalanced.
bool balancesOnlyBeforeRounding(const std::vector<VoucherEntry>& entries) {
    Money debit, credit, roundedDebit, roundedCredit;
    for (const VoucherEntry& e : entries) {
        debit += e.FDebit;
        credit += e.FCredit;
        roundedDebit += e.FDebit.rounded(0);
        roundedCredit += e.FCredit.rounded(0);
    }
    return debit == credit && roundedDebit != roundedCredit;
}

}  // namespace

int SaveVoucher(Db& db, const VoucherKey& key, VoucherHeader& header, std::vector<VoucherEntry>& entries,
                bool ownTransaction) {
    // Inside a caller's transaction the guard below is a savepoint, which
    // the caller's rollback undoes with the rest; on its own it is the
    // transaction.  Either way the flag needs no branch of its own.
    (void)ownTransaction;
    const VoucherSettings settings = ReadVoucherSettings(db);
    if (entries.empty()) {
        common::ShowInfo(QStringLiteral("记账凭证缺少会计分录。"));
        return SaveResult::Failed;
    }
    if (!settings.vchNeedDecimal && balancesOnlyBeforeRounding(entries)) {
        common::ShowInfo(QStringLiteral("记账凭证借贷不平衡。"));
        return SaveResult::Failed;
    }
    const bool generate =
        key.mode == VoucherMode::Reverse || (key.mode == VoucherMode::New && !settings.modifyVchNum);
    if (!generate && header.FNum < 1) {
        common::ShowInfo(QStringLiteral("凭证号必须大于零。"));
        return SaveResult::Failed;
    }

    QString step;
    common::SetStatusText(QStringLiteral("凭证合法性检查"));
    step = QStringLiteral("凭证合法性检查");
    if (!CheckVoucherGroupRules(db, header, entries, false))
        return SaveResult::Failed;
    if (settings.checkAcctInVoucher) {
        common::SetStatusText(QStringLiteral("科目合法性检查"));
        step = QStringLiteral("科目合法性检查");
        if (!CheckCounterAccounts(db, header, entries, false))
            return SaveResult::Failed;
    }

    if (!admin::AcquireKeyLock(true)) {
        common::SetStatusText(kReady);
        return SaveResult::Failed;
    }
    auto release = qScopeGuard([] { admin::ReleaseKeyLock(); });

    const QDate date = header.FDate.toDate();
    const int period = date.isValid() ? std::max(db::PeriodOfDate(db, date), 0) : 0;
    const int targetPeriod = period > 0 ? period : header.FPeriod;

    common::SetStatusText(QStringLiteral("检查凭证号是否重复"));
    // A generated number is not the typed one: only a kept number can meet
    // another voucher's key.
    if (!generate && (targetPeriod != key.FPeriod || header.FGroup.compare(key.FGroup, Qt::CaseInsensitive) != 0 ||
                      header.FNum != key.FNum)) {
        auto taken = db.scalar("SELECT 1 FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID = 0",
                               {targetPeriod, header.FGroup, header.FNum});
        if (taken && !taken->isEmpty()) {
            common::SetStatusText(kReady);
            return SaveResult::KeyTaken;
        }
        ClearCurrentError();
    }

    common::BeginWait();
    auto wait = qScopeGuard([] { common::EndWait(); });
    common::SetStatusText(QStringLiteral("开始生成机制凭证"));
    VoucherWriter writer(db, key, header, entries, settings, targetPeriod);
    Result<void> outcome;
    {
        WriteTransaction tx(db);
        if (!tx.active()) {
            outcome = tx.beginError();
        } else {
            if (header.FSerialNum == 0) {
                writer.step = QStringLiteral("新增凭证");
                auto serial = ReserveSerialNumber(db);
                outcome = serial ? Result<void>() : Result<void>(serial.error());
                if (serial)
                    header.FSerialNum = *serial;
            }
            if (outcome)
                outcome = writer.run();
            if (outcome)
                outcome = tx.commit();
            if (!outcome)
                tx.rollback();
        }
    }
    if (!outcome) {
        QString text = QStringLiteral("在") + writer.step + QStringLiteral("时出现冲突或错误，凭证还没有被保存，请您稍后重试。");
        if (common::ShowDetailErrors)
            text += QStringLiteral("\r\n错误号  ：") + QString::number(outcome.error().code) +
                    QStringLiteral("\r\n错误描述：") + outcome.error().text;
        common::ShowInfo(text);
        common::SetStatusText(QStringLiteral("就绪"));
        return SaveResult::Failed;
    }
    header.FPeriod = targetPeriod;
    header.FPreparer = common::CurrentSession.userName;
    header.FChecker.clear();
    release.dismiss();
    admin::ReleaseKeyLock();
    wait.dismiss();
    common::EndWait();
    if (writer.renumbered)
        common::ShowInfo(QStringLiteral("上一张凭证保存为") + header.FGroup + QStringLiteral("字第") +
                         QString::number(header.FNum) + QStringLiteral("号。"));
    common::SetStatusText(kReady);
    return SaveResult::Saved;
}

int SaveVoucher(VoucherHeader& header, std::vector<VoucherEntry>& entries, bool ownTransaction) {
    Db* db = db::CurrentDb();
    if (!db)
        return SaveResult::Failed;
    return SaveVoucher(*db, VoucherToOpen, header, entries, ownTransaction);
}

}  // namespace qb::voucher
