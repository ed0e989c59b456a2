#pragma once
// Ledger layouts: what a user changes about a ledger grid (column widths and
// hidden columns, frozen and fixed columns, fonts, margins, paper and page
// options, the printed title) is stored per ledger id in GLLdgPage and
// GLLdgCol of the account set, so that it comes back for every user of the
// set.  Windows call LoadLedgerLayout after they have set their columns and
// SaveLedgerLayout when they close or after the user changed the layout.
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>

namespace qb {
class Db;
class LedgerGrid;
}

namespace qb::common {

// The page record each book window keeps per ledger grid.
struct LedgerPageSettings {
    std::int16_t pageType = 0;
    std::int16_t pageWidth = 0;
    std::int16_t pageHeight = 0;
    std::int16_t orientation = -1;
    bool colorPrint = false;
    bool printPageNo = true;
    bool forcePage = true;
    bool rerangePageNo = true;
    std::int16_t pageMode = 0;  // 0 all pages, 1 odd, 2 even
};

inline constexpr int kDefaultLedgerMargin = 567;  // twips: one centimetre
inline constexpr char kPageNumberLine[] = "|第 &[页] 页";

// Applies the stored layout of `id`.  True exactly when stored column
// settings were applied (a row exists and the grid has no more columns than
// were saved); false otherwise, and the window then applies its own default
// widths.  Page and font settings apply either way.
bool LoadLedgerLayout(Db& db, const QString& id, LedgerPageSettings& page, LedgerGrid& ledger);
// Text line 2 (the page number, or a blank without page numbers) and the
// grid's page renumbering per summary item, from the page record.
void ApplyPageNumbering(const LedgerPageSettings& page, LedgerGrid& ledger);
// Stores the page row, then the column rows, each in its own transaction (a
// failed first one does not stop the second).  Nothing for a blank id.
void SaveLedgerLayout(Db& db, const QString& id, const LedgerPageSettings& page,
                      const LedgerGrid& ledger);
// Stores the page row only.  A step stopped by another user's lock beeps and
// is retried; any other failure is reported once and rolled back.
bool SaveLedgerPage(Db& db, const QString& id, const LedgerPageSettings& page,
                    const LedgerGrid& ledger);

// Body font and text lines 2 to 7.  With rescale, columns are widened or
// narrowed by the change of the width of "X"; hidden columns stay hidden.
void SetLedgerFont(LedgerGrid& ledger, const QString& name, float size, bool bold, bool italic,
                   bool rescale);
// The font dialog, preset with the body font (title font).  True when the user chose one.
bool ChooseLedgerFont(LedgerGrid& ledger, bool rescale);
bool ChooseTitleFont(LedgerGrid& ledger);

// The font dialog: true and the chosen font when confirmed.  Qt's font
// dialog by default; tests install their own.  Returns the previous chooser;
// an empty function restores Qt's.
using FontChooser = std::function<bool(QFont& font)>;
FontChooser InstallFontChooser(FontChooser chooser);

}  // namespace qb::common
