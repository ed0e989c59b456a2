#pragma once
// Printing every voucher the voucher journal lists in one job: the job list
// from the journal's selection (GLVchFilter under its key), summing to the
// default format's print level, and the page event that reads each voucher
// again and draws it; or the same list on pre-printed forms, one note per
// voucher, whose fields the vouchers answer.  No widgets: dlgPrintVch
// drives it.
#include "platform/ledger_grid/voucher_print_job.h"
#include "platform/note_print/note_printer.h"
#include "platform/qt_fwd.h"
#include "voucher/print/voucher_print_format.h"
#include "voucher/store/voucher_record.h"

#include <QString>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

struct BatchJobVoucher {
    int period = 0;
    QString group;
    int number = 0;
    int entryRows = 0;  // GLVch rows of the voucher
    int folded = 0;     // entries that summing folds away
    int groupType = 3;
    // A receipt or payment voucher printed in the regional layout with its
    // cash entry above the table (exactly one entry on its cash side).
    bool cashApart = false;
};

// The vouchers the journal lists under `journalKey` that the user may see,
// of one group when `group` is set; in period, group and number order.
Result<std::vector<BatchJobVoucher>> SelectJobVouchers(Db& db, std::int32_t journalKey,
                                                       const std::optional<QString>& group);

class BatchVoucherPrint {
public:
    explicit BatchVoucherPrint(Db& db);

    // Prepares the job on the default voucher format.  False after the
    // message ("请先设置打印格式。", "要打印的凭证数为零。").
    bool prepare(std::int32_t journalKey, const std::optional<QString>& group = std::nullopt);
    // Runs the prepared job with a print action (5 print, 7 preview).
    bool run(int action, QWidget* parent = nullptr);

    // Prepares the job on pre-printed forms of the document type ("001",
    // "002"; receipt and payment vouchers take "00A" and "00B" when those
    // have a layout).  Summing follows the default voucher format when there
    // is one.  False after the message ("无套打设置", "要打印的凭证数为零。").
    bool prepareNotes(std::int32_t journalKey, const QString& noteType,
                      const std::optional<QString>& group = std::nullopt);
    // Runs the prepared pre-printed job with a print action (3 print, 7
    // preview).  Refused with a message when the vouchers are not all of
    // one group type.
    bool runNotes(int action);
    // 0 no vouchers, 1 all of one group type, 2 mixed.
    int JobGroupTypeState() const;
    // The document type of a voucher of the group type: "00A" or "00B" for
    // receipts and payments when that type has a layout, else `noteType`.
    static QString NoteTypeOfGroup(Db& db, const QString& noteType, int groupType);

    VoucherPrintJob& job() { return m_job; }
    note::NotePrinter& notes() { return m_notes; }
    const std::vector<BatchJobVoucher>& vouchers() const { return m_vouchers; }
    const PrintFormat& format() const { return m_format; }

private:
    Db& m_db;
    VoucherPrintJob m_job;
    note::NotePrinter m_notes;
    PrintFormat m_format;
    QString m_noteType;
    std::vector<BatchJobVoucher> m_vouchers;
    // The voucher last read (job index), as it prints: summed, and for
    // receipts and payments on forms its entries without the cash entry.
    int m_current = -1;
    bool m_currentRead = false;
    bool m_currentFits = true;
    VoucherHeader m_header;
    std::vector<VoucherEntry> m_entries;
    std::vector<VoucherEntry> m_others;

    bool selectJob(std::int32_t journalKey, const std::optional<QString>& group);
    bool readVoucher(int i);
    bool splitsCash() const;
    void renderPage(PageDc& dc, int i, int page, int pages, int top);
    QString dataText(int voucher, int row, const QString& name);
    bool beginNotes();
    void noteField(const QString& name, int record, int entry, QString& value);
};

}  // namespace qb::voucher
