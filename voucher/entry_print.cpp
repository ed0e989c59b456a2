#include "voucher/entry_print.h"

#include "common/messages.h"
#include "common/note_print_fields.h"
#include "common/note_print_setup.h"
#include "db/calendar.h"
#include "voucher/print/note_voucher_fields.h"
#include "voucher/print/print_entries.h"
#include "voucher/print/voucher_page.h"
#include "voucher/voucher_groups.h"

namespace qb::voucher {

QString EntryNoteType(bool currencyLayout) {
    return currencyLayout ? QStringLiteral("002") : QStringLiteral("001");
}

EntryVoucherPrint::EntryVoucherPrint(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                                     bool currencyLayout)
    : m_db(db), m_header(header), m_entries(entries), m_currencyLayout(currencyLayout) {
    for (VoucherEntry& e : m_entries) {
        e.changed = 0;
        e.checkCode = 0;
    }
    m_job.setPageEvent([this](PageDc& dc, int, int, int page, int pages, int top) { renderPage(dc, page, pages, top); });
}

bool EntryVoucherPrint::run(int action, QWidget* parent) {
    m_usedNote = false;
    const auto format = LoadDefaultVoucherFormat(m_db);
    if (!format) {
        common::ShowInfo(QStringLiteral("请先设置打印格式。"));
        return false;
    }
    m_format = *format;
    m_merged = m_entries;
    MergeEntriesByPrintLevel(m_header, m_merged, m_format);
    m_groupType = GetVoucherGroupType(m_db, m_header.FGroup);
    const bool receiptOrPayment = m_groupType == 0 || m_groupType == 1;
    if (common::PrepareNotePrint(m_db, EntryNoteType(m_currencyLayout), false)) {
        m_cashFree.clear();
        if (receiptOrPayment && !ExtractCashEntry(m_db, m_header, m_merged, m_cashFree)) {
            common::ShowInfo(QStringLiteral("此凭证不符合收、付款凭证套打格式！"));
            return false;
        }
        m_usedNote = true;
        return runOnNote(action);
    }
    return runOnEngine(action, parent);
}

bool EntryVoucherPrint::runOnNote(int action) {
    const bool receiptOrPayment = m_groupType == 0 || m_groupType == 1;
    const std::vector<VoucherEntry>* lines = receiptOrPayment ? &m_cashFree : &m_merged;
    const int count = int(lines->size());
    const int kind = receiptOrPayment ? m_groupType : -1;
    m_note.onBeforePrint = [this, count, kind](bool flag, bool& cancel) {
        common::BeginNotePrint(m_db, m_note, flag, cancel, count, kind);
    };
    const common::VoucherCellText cellText = [this, lines](int, const QString& name, int entry) {
        QString value;
        FillVoucherNoteField(m_db, entry, name, value, m_header, *lines);
        return value;
    };
    m_note.onFieldValue = [this, cellText](const QString& name, int record, int entry, QString& value) {
        common::FillGridNoteField(m_db, m_note, cellText, name, record, entry, value);
    };
    m_note.onFormatValue = common::FormatNoteValue;
    return common::RunNoteAction(m_db, m_note, action);
}

bool EntryVoucherPrint::runOnEngine(int action, QWidget* parent) {
    // In the regional layout the cash entry of a receipt or payment voucher
    // prints above the table when it is the one entry on its side;
    // otherwise the voucher prints as a general one, losing no entry.
    m_cashApart = false;
    if (RegionalVoucherPrint && (m_groupType == 0 || m_groupType == 1)) {
        int onCashSide = 0;
        for (const VoucherEntry& e : m_merged)
            onCashSide += !(m_groupType == 0 ? e.FDebit : e.FCredit).isZero();
        m_cashApart = onCashSide == 1;
    }
    m_job.JobTitle = QStringLiteral("记账凭证");
    m_job.setVoucherCount(1);
    auto& v = m_job.voucher(0);
    v.period = db::PeriodOfDate(m_db, m_header.FDate.toDate());
    v.group = m_header.FGroup;
    v.number = m_header.FNum;
    v.entryCount = int(m_merged.size()) - (m_cashApart ? 1 : 0);
    ApplyDefaultPrintFonts(m_db, m_job, QStringLiteral("Journal"));
    ApplyPrintColumnLayout(m_job, m_format, 0);
    return m_job.RunAction(action, parent);
}

void EntryVoucherPrint::renderPage(PageDc& dc, int page, int pages, int top) {
    ApplyIniPrintFonts(m_job);
    const VoucherPageCall call{m_db, m_job, dc, 0, page, pages, top, m_format};
    if (RegionalVoucherPrint) {
        std::vector<VoucherEntry> others = m_merged;
        VoucherEntry cash;
        if (m_cashApart)
            TakeCashEntry(m_db, m_header, m_merged, others, cash);
        PrintRegionalVoucherPage(call, m_header, others, cash);
    } else {
        PrintVoucherPage(call, m_header, m_merged);
    }
}

}  // namespace qb::voucher
