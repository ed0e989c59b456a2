#pragma once
// Printing and export of the initial data: the rows of the shown page as the
// print grid takes them.  Account pages print every row the print filter
// selects, item-class totals and items included; the trial balance prints
// the page's rows with each balance on the side the window shows it and the
// totals row; an inventory page prints the items of the chosen location.
//
// The rows are kept compact (keys and amounts) and turned into text only
// when the grid asks for a row, so a large chart prints page by page.

#include "opening/init_page.h"
#include "platform/sql/db.h"

#include <QString>
#include <array>
#include <vector>

namespace qb {
class LedgerGrid;
}

namespace qb::opening {

// The choices of the print filter (初始数据过滤).
struct InitPrintOptions {
    enum Selection { Cancelled = 0, AllAccounts = 1, Levels = 3, DetailOnly = 4 };
    int selection = AllAccounts;
    int startLevel = 1, endLevel = 1;  // code levels of Levels
    bool skipZero = false;             // leave out rows whose six amounts are all 0
    bool yearToDate = false;           // print the year's profit-and-loss columns
};

inline constexpr int kInitPrintCols = 11;
inline constexpr char kInitPrintAmountFormat[] = "#,###,###,##0.00;-#,###,###,##0.00; ";

// One printed row of an account page: an account row, a class total or an
// item (with its names looked up when the rows were read).
struct InitPrintRecord {
    InitKey key;
    InitRow row;
    QString name;    // account name, class name or item name
    QString objName; // class total: the name of the class's "*" item
    int objLevel = 1;
};

struct InitInventoryPrintRecord {
    QString item, name;
    bool hasLocationRow = false;
    double receive = 0, send = 0, begQty = 0;
    Money debit, credit, begBal;
};

class InitPrintRows {
public:
    InitPageKind kind = InitPageKind::Base;
    QString title1, title2, title3;
    QString header1, header2;  // caption lists with their merge marks; header2 empty: one header row
    std::array<bool, kInitPrintCols> hidden{};

    int headerRows() const { return header2.isEmpty() ? 1 : 2; }
    int bodyRows() const;
    // Body row r (from 1): its cells, each ended by NUL.
    QString rowText(int r) const;

    // What rowText reads.
    std::vector<InitPrintRecord> records;            // account pages
    std::vector<InitInventoryPrintRecord> inventory; // inventory page
    const InitPage* page = nullptr;                  // trial balance: the shown page
    QHash<QString, InitAccountInfo> accounts;
    QString qtyFormat;
};

// The print rows of the shown page.  Account pages read the rows the
// options select within the window's range; the trial-balance page takes
// the page's rows; an inventory page the items of `stock` (0: all
// locations).  The page must outlive the result.
Result<InitPrintRows> LoadInitPrintRows(Db& db, const InitPage& page, const InitPageRequest& request,
                                        const InitPrintOptions& options, int stock = 0);

// The print grid made ready for the rows: titles, header rows, column
// formats and widths (`widths`: the entry grid's widths in twips, 0 where it
// hides a column), the row count and the row request.  The rows must outlive
// the grid's use of them.
void SetUpInitPrintGrid(LedgerGrid& grid, const InitPrintRows& rows, const std::array<int, kInitPrintCols>& widths);

// The number format of the quantity columns (GL_QtyNum decimals).
QString InitQtyDisplayFormat();

// The operation-log id of printing the page.
QString InitPrintLogId(InitPageKind kind);

}  // namespace qb::opening
