/*
 * Prints one voucher either as drawn pages or on a note form, and in receipt mode gives each
 * ticked entry its own page. prepare must succeed first: it loads the format, folds the entries
 * into m_merged and sets the group type and entry count that the later steps read. run and
 * runNotes then start the output and set m_onForm, which tells dataText which entry list to read.
 * For drawn pages the job calls back into renderPage, which picks the regional, receipt or
 * standard layout.
 */
#include "voucher/print/receipt_print.h"

#include "admin/admin_globals.h"
#include "common/messages.h"
#include "common/note_print_fields.h"
#include "common/note_print_setup.h"
#include "common/ui_service.h"
#include "voucher/print/note_voucher_fields.h"
#include "voucher/print/print_entries.h"
#include "voucher/print/voucher_page.h"
#include "voucher/voucher_groups.h"

namespace qb::voucher {

// The callbacks capture this and read members that prepare and runNotes fill in later, so the
// object must stay in place while a job can still call them.
ReceiptVoucherPrint::ReceiptVoucherPrint(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                                         const std::vector<bool>& ticks)
    : m_db(db), m_header(header), m_entries(entries), m_ticks(ticks) {
    m_job.setPageEvent([this](PageDc& dc, int i, int, int page, int pages, int top) {
        renderPage(dc, i, page, pages, top);
    });
    m_job.setDataEvent([this](int, int row, const QString& name) { return dataText(row, name); });
    // For group types 0 and 1 the cash entry is printed apart from the rows, so it is not counted:
    // four merged lines give 3 with the type, while other groups give 4 with -1.
    m_notes.onBeforePrint = [this](bool flag, bool& cancel) {
        const bool split = m_groupType == 0 || m_groupType == 1;
        common::BeginNotePrint(m_db, m_notes, flag, cancel, int(m_merged.size()) - (split ? 1 : 0),
                               split ? m_groupType : -1);
    };
    m_notes.onFieldValue = [this](const QString& name, int record, int entry, QString& value) {
        common::FillGridNoteField(
            m_db, m_notes, [this](int voucher, const QString& n, int row) { return m_job.CellText(voucher, n, row); },
            name, record, entry, value);
    };
    m_notes.onFormatValue = [](const QString& name, double number, const QString& format, QString& value) {
        common::FormatNoteValue(name, number, format, value);
    };
}

// Puts the ticked entries step places apart and leaves blank entries between them, the spacing the
// receipt page reads by. Two ticks with step 4 give nine places, with entries at 0 and 4. The
// extra place keeps the list from being empty when nothing is ticked.
std::vector<VoucherEntry> ReceiptVoucherPrint::ReceiptList(const std::vector<VoucherEntry>& entries,
                                                           const std::vector<bool>& ticks, int linesPerNote) {
    int ticked = 0;
    for (const bool t : ticks)
        ticked += t;
    const int step = std::max(linesPerNote, 1);
    std::vector<VoucherEntry> list(std::size_t(step * ticked + 1));
    int k = 0;
    for (std::size_t j = 0; j < ticks.size(); ++j) {
        if (!ticks[j])
            continue;
        if (j < entries.size()) {
            VoucherEntry e = entries[j];
            e.changed = 0;
            e.checkCode = 0;
            list[std::size_t(k * step)] = e;
        }
        // A tick beyond the last entry still uses up its slot, which stays blank, so the slots
        // keep matching the number of ticks.
        ++k;
    }
    return list;
}

bool ReceiptVoucherPrint::prepare() {
    auto format = LoadDefaultVoucherFormat(m_db);
    if (!format) {
        common::ShowMessageBox(QString::fromUtf8("请先在非套打状态下使用打印设置功能设置好有关打印的格式和参数。"),
                               common::MsgStyle::Information, QString::fromUtf8("信息提示"));
        return false;
    }
    if (ReceiptPrintMode) {
        // Receipt widths missing on the format are filled from its standard
        // widths before the first receipt prints; a failed write leaves them.
        if (FillMissingReceiptWidths(m_db))
            format = LoadDefaultVoucherFormat(m_db);
        // The format was read again after the fill, and that second read can also come back empty.
        if (!format)
            return false;
    }
    m_format = *format;
    // The merge works on copies and only the totals are taken back. m_entries stays unfolded
    // because the ticks refer to its positions.
    VoucherHeader merged = m_header;
    m_merged = m_entries;
    MergeEntriesByPrintLevel(merged, m_merged, m_format);
    m_header.debitTotal = merged.debitTotal;
    m_header.creditTotal = merged.creditTotal;

    const int type = GetVoucherGroupType(m_db, m_header.FGroup);
    m_groupType = type;
    m_cashApart = false;
    if (admin::RegionalVoucherPrint && (type == 0 || type == 1)) {
        int onCashSide = 0;
        for (const VoucherEntry& e : m_merged)
            onCashSide += !(type == 0 ? e.FDebit : e.FCredit).isZero();
        // The cash line is set apart only if exactly one merged line has an amount on the cash
        // side; with two, the voucher prints whole.
        m_cashApart = onCashSide == 1;
    }
    m_job.JobTitle = QString::fromUtf8("记账凭证");
    m_job.setVoucherCount(1);
    auto& v = m_job.voucher(0);
    v.period = m_header.FPeriod;
    v.group = m_header.FGroup;
    v.number = m_header.FNum;
    // These cases follow the layout choice in renderPage, where regional printing goes before
    // receipt mode. Five lines per note and three ticks give 15 entries.
    if (m_cashApart)
        v.entryCount = int(m_merged.size()) - 1;
    else if (ReceiptPrintMode && !admin::RegionalVoucherPrint)
        v.entryCount = m_format.FLinesPerNote * ReceiptTickCount;
    else
        v.entryCount = int(m_merged.size());
    ApplyDefaultPrintFonts(m_db, m_job, QStringLiteral("Journal"));
    ApplyPrintColumnLayout(m_job, m_format, 0);
    return true;
}

bool ReceiptVoucherPrint::run(int action, QWidget* parent) {
    m_onForm = false;
    return m_job.RunAction(action, parent);
}

bool ReceiptVoucherPrint::runNotes(int action) {
    m_onForm = true;
    // Emptied first so that no rows from an earlier run remain. A receipt or payment voucher whose
    // cash entry cannot be extracted stops here with a message.
    m_split.clear();
    if ((m_groupType == 0 || m_groupType == 1) && !ExtractCashEntry(m_db, m_header, m_merged, m_split)) {
        common::ShowInfo(QString::fromUtf8("此凭证不符合收、付款凭证套打格式！"));
        return false;
    }
    return common::RunNoteAction(m_db, m_notes, action);
}

QString ReceiptVoucherPrint::dataText(int row, const QString& name) {
    QString value;
    // The split list counts only on the note form; drawn pages read the merged entries even for
    // group types 0 and 1.
    const bool split = m_onForm && (m_groupType == 0 || m_groupType == 1);
    FillVoucherNoteField(m_db, row, name, value, m_header, split ? m_split : m_merged);
    return value;
}

void ReceiptVoucherPrint::renderPage(PageDc& dc, int i, int page, int pages, int top) {
    ApplyIniPrintFonts(m_job);
    const VoucherPageCall call{m_db, m_job, dc, i, page, pages, top, m_format};
    if (admin::RegionalVoucherPrint) {
        // Starts as the full list with a blank cash entry, which is what the page gets when no
        // cash line is set apart.
        std::vector<VoucherEntry> others = m_merged;
        VoucherEntry cash;
        if (m_cashApart)
            TakeCashEntry(m_db, m_header, m_merged, others, cash);
        PrintRegionalVoucherPage(call, m_header, others, cash);
    } else if (ReceiptPrintMode) {
        // Built from the unfolded entries, so folding to the print level does not change what a
        // receipt shows.
        PrintReceiptNoticePage(call, m_header, ReceiptList(m_entries, m_ticks, m_format.FLinesPerNote));
    } else {
        PrintVoucherPage(call, m_header, m_merged);
    }
}

}  // namespace qb::voucher
