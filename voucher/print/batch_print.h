#pragma once
// Printing every voucher the voucher journal lists in one job: the job list
// from the journal's selection (GLVchFilter under its key), summing to the
// default format's print level, and the page event that reads each voucher
// again and draws it.  No widgets: dlgPrintVch drives it.
#include "platform/ledger_grid/voucher_print_job.h"
#include "voucher/print/voucher_print_format.h"

#include <QString>
#include <optional>
#include <vector>

class QWidget;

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

    VoucherPrintJob& job() { return m_job; }
    const std::vector<BatchJobVoucher>& vouchers() const { return m_vouchers; }
    const PrintFormat& format() const { return m_format; }

private:
    Db& m_db;
    VoucherPrintJob m_job;
    PrintFormat m_format;
    std::vector<BatchJobVoucher> m_vouchers;
    void renderPage(PageDc& dc, int i, int page, int pages, int top);
};

}  // namespace qb::voucher
