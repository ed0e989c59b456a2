#include "voucher/print/batch_print.h"

#include "admin/rights.h"
#include "common/messages.h"
#include "common/progress.h"
#include "platform/sql/db.h"
#include "voucher/print/page_common.h"
#include "voucher/print/print_entries.h"
#include "voucher/print/voucher_page.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_groups.h"

namespace qb::voucher {

namespace {

// Entries of a stored voucher as summing counts them (account, currency,
// class and item are what it compares).
std::vector<VoucherEntry> StoredEntries(Db& db, const BatchJobVoucher& v) {
    std::vector<VoucherEntry> entries;
    auto q = db.prepare(QStringLiteral("SELECT FAcctID, FCyID, FClsID, FObjID, FDebit, FCredit FROM GLVch "
                                       "WHERE FPeriod = ? AND FGroup = ? AND FNum = ? ORDER BY FEntryID"));
    if (!q)
        return entries;
    q->bind(1, v.period).bind(2, v.group).bind(3, v.number);
    while (q->next().valueOr(false)) {
        VoucherEntry e;
        e.FAcctID = q->getText(0);
        e.FCyID = q->getText(1);
        e.FClsID = q->isNull(2) ? Value::null() : Value(q->getInt(2));
        e.FObjID = q->getText(3);
        e.FDebit = q->getMoney(4);
        e.FCredit = q->getMoney(5);
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace

Result<std::vector<BatchJobVoucher>> SelectJobVouchers(Db& db, std::int32_t journalKey,
                                                       const std::optional<QString>& group) {
    const admin::SqlCondition preparer = admin::PreparerFilterClause(QStringLiteral("GLVch"));
    QString sql = QStringLiteral(
        "SELECT GLVch.FPeriod, GLVch.FGroup, GLVch.FNum, COUNT(GLVch.FEntryID) FROM GLVchFilter "
        "INNER JOIN GLVch ON GLVch.FGroup = GLVchFilter.FGroup AND GLVch.FPeriod = GLVchFilter.FPeriod "
        "AND GLVch.FNum = GLVchFilter.FNum WHERE GLVchFilter.FUID = ?");
    Params params{journalKey};
    if (!preparer.sql.isEmpty()) {
        sql += QLatin1Char(' ') + preparer.sql;
        for (const Value& p : preparer.params)
            params.push_back(p);
    }
    if (group) {
        sql += QStringLiteral(" AND GLVch.FGroup = ?");
        params.push_back(*group);
    }
    sql += QStringLiteral(" GROUP BY GLVch.FPeriod, GLVch.FGroup, GLVch.FNum "
                          "ORDER BY GLVch.FPeriod, GLVch.FGroup, GLVch.FNum");
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    std::vector<BatchJobVoucher> list;
    while (true) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        BatchJobVoucher v;
        v.period = int(q->getInt(0));
        v.group = q->getText(1);
        v.number = int(q->getInt(2));
        v.entryRows = int(q->getInt(3));
        list.push_back(std::move(v));
    }
    return list;
}

BatchVoucherPrint::BatchVoucherPrint(Db& db) : m_db(db) {
    m_job.setPageEvent([this](PageDc& dc, int i, int, int page, int pages, int top) {
        renderPage(dc, i, page, pages, top);
    });
}

bool BatchVoucherPrint::prepare(std::int32_t journalKey, const std::optional<QString>& group) {
    const auto format = LoadDefaultVoucherFormat(m_db);
    if (!format) {
        common::ShowInfo(QString::fromUtf8("请先设置打印格式。"));
        return false;
    }
    m_format = *format;
    common::BeginWait();
    auto list = SelectJobVouchers(m_db, journalKey, group);
    common::EndWait();
    if (!list) {
        common::ReportError(QString::fromUtf8("读取要打印的凭证出错。"));
        return false;
    }
    if (list->empty()) {
        common::ShowInfo(QString::fromUtf8("要打印的凭证数为零。"));
        return false;
    }
    m_vouchers = std::move(*list);
    m_job.JobTitle = QString::fromUtf8("记账凭证");
    m_job.setVoucherCount(int(m_vouchers.size()));
    const auto length = PrintLevelCodeLength(m_format.FPrnAcctLevel);
    for (std::size_t k = 0; k < m_vouchers.size(); ++k) {
        BatchJobVoucher& v = m_vouchers[k];
        const std::vector<VoucherEntry> stored = StoredEntries(m_db, v);
        v.folded = length ? CountEntriesFoldedAtLevel(stored, *length, m_format.FIncludeObj) : 0;
        v.groupType = GetVoucherGroupType(m_db, v.group);
        if (RegionalVoucherPrint && (v.groupType == 0 || v.groupType == 1)) {
            // The cash entry goes above the table only when it is the one
            // entry on the voucher's own side; otherwise the voucher prints
            // as a general one, so that no entry is lost.
            int onCashSide = 0;
            for (const VoucherEntry& e : stored)
                onCashSide += !(v.groupType == 0 ? e.FDebit : e.FCredit).isZero();
            v.cashApart = onCashSide == 1;
        }
        auto& slot = m_job.voucher(int(k));
        slot.period = v.period;
        slot.group = v.group;
        slot.number = v.number;
        slot.entryCount = v.entryRows - v.folded - (v.cashApart ? 1 : 0);
        ApplyPrintColumnLayout(m_job, m_format, int(k));
    }
    ApplyDefaultPrintFonts(m_db, m_job, QStringLiteral("Journal"));
    return true;
}

bool BatchVoucherPrint::run(int action, QWidget* parent) { return m_job.RunAction(action, parent); }

void BatchVoucherPrint::renderPage(PageDc& dc, int i, int page, int pages, int top) {
    if (i < 0 || i >= int(m_vouchers.size()))
        return;
    ApplyIniPrintFonts(m_job);
    const BatchJobVoucher& v = m_vouchers[std::size_t(i)];
    VoucherHeader header;
    header.FPeriod = v.period;
    header.FGroup = v.group;
    header.FNum = v.number;
    std::vector<VoucherEntry> entries;
    // A voucher deleted since the selection leaves its pages empty.
    if (!LoadVoucher(m_db, header, entries))
        return;
    if (int(entries.size()) > v.entryRows)
        entries.resize(std::size_t(v.entryRows));
    Money debit, credit;
    for (const VoucherEntry& e : entries) {
        debit += e.FDebit;
        credit += e.FCredit;
    }
    header.debitTotal = debit;
    header.creditTotal = credit;
    MergeEntriesByPrintLevel(header, entries, m_format);

    auto& slot = m_job.voucher(i);
    const VoucherPageCall call{m_db, m_job, dc, i, page, pages, top, m_format};
    if (RegionalVoucherPrint) {
        VoucherEntry cash;
        std::vector<VoucherEntry> others = entries;
        if (v.cashApart)
            TakeCashEntry(m_db, header, entries, others, cash);
        slot.entryCount = int(others.size());
        PrintRegionalVoucherPage(call, header, others, cash);
    } else {
        slot.entryCount = int(entries.size());
        PrintVoucherPage(call, header, entries);
    }
    slot.entryCount = v.entryRows - v.folded - (v.cashApart ? 1 : 0);
}

}  // namespace qb::voucher
