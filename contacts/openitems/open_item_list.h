#pragma once
// The list behind the open-item window dlgListTrans: the open items of one
// account in one currency, and the text of each grid row.
//
// Enabled set: the voucher lines (not deleted; only posted ones when
// writing off) and the opening rows of the account, filtered by the item
// of the chosen class and, unless written-off lines are included, without
// them; ordered by item key, business number, date, serial, voucher group,
// number and entry, and copied into GLShowTrans under the window's key with
// FRow counting from 0.  A blank summary takes the nearest earlier entry's
// of the same voucher.  The running balance runs over the whole list: the
// first row's own balance, then the previous balance plus debit minus
// credit, except that a row whose debit equals its credit takes its own
// balance.  An opening row carrying only a balance shows it as a debit
// (positive) or a credit (negative).
//
// With 按业务编号汇总 a "小计" row (empty FCustID, the FRow of the next
// group's first line, no business number) follows every business and a
// "总计" row ends the list; the balances then restart within each business.
//
// Not yet enabled (opening mode): the account's GLTrans rows in the
// currency, by business number, date and serial, without item filter.
//
// The list keeps only the row ids of its records; the grid's row requests
// read one record at a time.

#include "contacts/openitems/open_item_key.h"
#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::contacts {

struct OpenItemListFilter {
    QString acct;
    std::int32_t classId = 0;
    QString obj, cust, dept, empl;  // empty or "*": no filter
    QString cy;
    bool opening = false;
    bool writeOff = false;
    bool includeDue = false;
    bool sumByTransNo = false;
    // The stored voucher the caller is editing (skipNum 0: none): its lines
    // are left out, as the caller holds them and its save replaces them.
    std::int32_t skipPeriod = 0;
    QString skipGroup;
    std::int32_t skipNum = 0;
};

// One record as the row request reads it.
struct OpenItemRecord {
    ItemKey key;                 // codes "*" for none; a sum row's FCustID is ""
    QString transId;             // "*" for none; empty on sum rows
    QDate date;                  // invalid on sum rows
    std::optional<std::int64_t> serial;
    QString group;
    std::int32_t num = 0, entry = 0;
    QString exp;
    Money debit, credit, bal;
    std::optional<double> qty;
    bool sumRow = false;         // "小计" or "总计"
};

// The caption of column 10: the account's own class name when its class is
// above 3, else "新类别代码".
QString ClassCaptionOf(Db& db, const QString& acct);
// The heading text of the 18 columns ("期间|凭证字|...|单价|").
QString OpenItemListHeading(const QString& classCaption);

class OpenItemList {
public:
    OpenItemList(Db& db, Db& temp, std::int32_t key);
    ~OpenItemList();

    // Rebuilds the list for the filter (deletes the key's rows first).
    Result<void> refresh(const OpenItemListFilter& filter);
    int count() const { return int(m_rows.size()); }
    const OpenItemListFilter& filter() const { return m_filter; }

    // Record i (from 0); nullopt when there is none or it cannot be read.
    std::optional<OpenItemRecord> record(int index);
    // The 18 cells of record i (the mark looked up in the set); empty when
    // the record cannot be read.
    QStringList cells(int index);
    // The write-off mark of a record: "*" when its voucher line, else its
    // opening row, is written off.
    QString mark(const OpenItemRecord& r);

private:
    Result<void> buildEnabled();
    Result<void> buildOpening();

    Db& m_db;
    Db& m_temp;
    std::int32_t m_key;
    OpenItemListFilter m_filter;
    PeriodIndex m_periods;
    std::vector<std::int64_t> m_rows;  // row ids in list order
    struct Statements;
    std::unique_ptr<Statements> m_st;
};

}  // namespace qb::contacts
