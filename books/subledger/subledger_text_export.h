#pragma once
// Plain text export of the detail ledger (see common/export/grid_text_export.h
// for the three file kinds): the page on screen from the screen grid, or
// every page of the range from the print grid with a heading block (book and
// account) before each account's rows.  No window command reaches it yet;
// the ledger windows export through the pull protocol (subledger_export.h).

#include "books/subledger/subledger_filter.h"

#include <QString>
#include <cstdint>

namespace qb {
class Db;
class LedgerGrid;
}  // namespace qb

namespace qb::books {

// What the export reads of a ledger window.
struct SubLedgerTextSource {
    Db* set = nullptr;
    Db* scratch = nullptr;
    std::int32_t key = 0;  // the window's scratch key
    const SubLedgerFilter* filter = nullptr;
    const LedgerGrid* screenGrid = nullptr;
    const LedgerGrid* printGrid = nullptr;  // holding every page of the range
    QString currencyLabel;  // the window's "币别：..." label
    int year = 0;           // the account set's current year
    int endPeriod = 1;      // of the window's last build
};

// Every page of the print grid to `path`: its rows (heading rows first), a
// heading block (two empty lines, the book text, the account text, one
// empty line) before the first row of each account or item, columns that
// are not hidden (whatever their width), cells as displayed; kind 0 pads to
// the widest cell of the column counted in characters, rounded up to tens.
// "引出明细账成功。" when written; false, the file error shown, when not.
bool WriteSubLedgerPagesText(const SubLedgerTextSource& source, const QString& path, int kind);

// Asks for the file (default name MX + year + end period) and writes every
// page or the page on screen.  True when written; false when cancelled or
// failed (the failure shown, no success message).
bool ExportSubLedgerText(const SubLedgerTextSource& source, int kind, bool allPages);

}  // namespace qb::books
