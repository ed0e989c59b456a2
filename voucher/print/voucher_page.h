#pragma once
// The voucher pages: each draws one page of one voucher onto the page
// event's drawing context, in twips, from the voucher, the print format and
// the job's per-voucher values (period, group, number, entry count, margins,
// width, height, lines per page).  They keep no state between pages and
// select again, before they return, the font the context had on entry.
#include "platform/ledger_grid/voucher_print_job.h"
#include "voucher/print/page_common.h"
#include "voucher/store/voucher_record.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {
class Db;
struct PageDc;
}

namespace qb::voucher {

struct PrintFormat;

// The arguments of a page event, as every page routine takes them.
struct VoucherPageCall {
    Db& db;
    VoucherPrintJob& control;
    PageDc& dc;
    int voucher = 0;  // position in the job
    int page = 0;     // page of this voucher, from 0
    int pages = 1;
    int top = 0;      // top of the voucher area, twips
    const PrintFormat& format;
};

// What every page starts from: the context, the format, the job's voucher,
// the options read once for the page and the voucher's frame in twips (left
// margin L, width W, top V, row height H) with its lines per page LPP.
struct PageFrame {
    PageDc& dc;
    const PrintFormat& f;
    const VoucherPrintJob::Voucher& v;
    PageOptions options;
    double L, W, V, H;
    int LPP;
};
// The frame of the call's page; nullopt when its voucher is outside the job
// (the page prints nothing).
std::optional<PageFrame> PageFrameOf(const VoucherPageCall& call);

// The standard layout ("记  账  凭  证"): entries LPP × page onward, totals
// on the voucher's last page only.
void PrintVoucherPage(const VoucherPageCall& call, const VoucherHeader& header, const std::vector<VoucherEntry>& entries);

// The receipt or notice page ("收 据" with PrintAsReceipt, else
// "通  知  单"): the one entry at index LPP × page.
void PrintReceiptNoticePage(const VoucherPageCall& call, const VoucherHeader& header,
                            const std::vector<VoucherEntry>& entries);

// The regional bilingual layout; `cash` is the cash entry of a receipt or
// payment voucher (printed above the table), blank otherwise.
void PrintRegionalVoucherPage(const VoucherPageCall& call, const VoucherHeader& header,
                              const std::vector<VoucherEntry>& entries, const VoucherEntry& cash);

// The account's name path followed, for an account with several item
// classes, by the names of its items in `itemOrder` (1 customer, 2
// department, 3 employee, 4 the entry's item; another character beeps) and
// " " + the business number; without an order the code, the path, " " and
// the business number.  Empty when the account does not exist.
QString RegionalAccountText(Db& db, const QString& account, const QString& customer, const QString& department,
                            const QString& employee, std::int32_t cls, const QString& item,
                            const QString& businessNumber, const QString& itemOrder);

}  // namespace qb::voucher
