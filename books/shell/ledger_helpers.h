#pragma once
// Helpers the book windows of several modules share: the detail flags of the
// chart, the cover page of a printed book, the title of a quantity-amount
// ledger page and writing a date into a date box.  None keeps state.

#include "platform/qt_fwd.h"
#include "platform/result.h"
#include "platform/value.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace qb {
class Db;
class LedgerGrid;
}

namespace qb::books {

// GLAcctIDList (FAcctID, FDetail) of this connection: every account of
// GLAcct, FDetail false when the next code in code order begins with the
// account's code.  A temporary table, so it shadows a shared table of that
// name for this connection only and workstations never rewrite each
// other's list.  The page list of the detail ledger reads it.
Result<void> RebuildAcctIDList(Db& db);

// Lays the cover page of a printed book ("账簿启用表及经管本账簿人员一览表")
// into the cover grid; `window` gives the area the grid fills.
void LayoutLedgerCoverPage(const QString& bookName, LedgerGrid& grid, QWidget* window);

// "root - ... - account" and, for an account with several item classes, the
// names of the items the order text picks ("1" to "4": items of classes 1,
// 2, 3 and the further class), then " " and the suffix.  "" for an account
// missing in GLAcct; "?" for a missing parent.
QString QtyLedgerPageTitle(Db& db, const QString& account, const QString& item1, const QString& item2,
                           const QString& item3, std::int32_t clsId, const QString& item, const QString& suffix,
                           const QString& order);

// The first column of every row the query returns, as text; empty when the
// rows cannot be read (the lists of the filter dialogs).
QStringList FirstColumnTexts(Db& db, const QString& sql);

// The kind of an account's detail-ledger page: 1 cash (under FCashAc), 2
// bank, 3 any other; 3 more when the account carries business numbers
// (GLAcct.FTrans).
int LedgerAccountKind(Db& db, const QString& account);

// The book grids' alternating background of a row.
QColor RowColor(int row);

// A number of a book's scratch table as the grid's row text carries it:
// money to four places, other numbers in full; empty when missing.
QString LedgerNumberText(const Value& v);

// A grid width unit: twelve times the body font's size in points (9 when
// the font gives none).
double LedgerWidthUnit(const LedgerGrid& grid);

// Heading row 1 or 2 of a book whose amounts stand in one column per
// currency (`n` of them, the base currency last): `first` and then 借方金额,
// 贷方金额 and 余额, each over its currencies; under them, after the 11
// leading columns, the currency `names` and 本位币 under each.
QString CurrencyColumnsHeading(int row, int n, const QString& first, const QStringList& names);
// Its parts, for books whose headings differ around them: in row 1 the
// `debit` and `credit` captions and 余额, each over its n columns; in row 2
// the currency `names` and 本位币 under each of the three.
QString CurrencyBlocksHeading(int n, const QString& debit, const QString& credit);
QString CurrencyNamesUnderBlocks(const QStringList& names);

// One step of the voucher window through the vouchers of a book page: the
// body rows with a voucher number (column 3; period and group in columns 1
// and 2).  "OK" when a row was found (it becomes the current row and the
// voucher to open), "EOF" or "BOF" past either end, and any other step
// comes back as it went in.  A voucher the user may not open (see
// voucher::ForbiddenVoucherText) is refused as the drill-down refuses it: the
// message is shown, the current row and the voucher to open stay as they
// were, and the answer is "Refused", so the voucher window stays on the
// voucher it shows.
QString StepToVoucherRow(Db& db, LedgerGrid& grid, const QString& step);

// Deletes the scratch lines of a closing book window, retrying a locked
// delete for about three seconds (beeping), then going on: the scratch
// database is renewed at the next start, and an endless retry could hang
// the program.
void DeleteScratchLinesPatiently(Db& scratch, std::int32_t key);

// Writes the date into a date box in the box's display order (0 to 3, see
// common::DateEditText); another order leaves the box alone.
void SetDateEditValue(QLineEdit* box, int displayOrder, const QDate& date);

// "查询完毕，共<rows>条记录" in the frame's status bar: a book's query ends
// with the number of rows under its headings, so the bar never keeps the
// count of the window queried before.
void ShowQueryRowCount(std::int64_t rows);

}  // namespace qb::books
