#pragma once
// frmQtySubLdg (数量金额明细账): the quantity-amount detail ledger in a book
// window, one page (account, or account and item) at a time, moved with
// First, Prev, Next and Last.  QtySubLedgerGenerator writes the run into the
// scratch database under the window's key; the screen grid reads the page's
// lines, the print grid every line of the run.  One window at a time; the
// filter dialog dlgQSLFilter stays loaded beside it and goes with it.
//
// A double click (or 记账凭证) opens the row's voucher after the account
// rights of its entries are checked; the voucher window's walk through the
// page's vouchers (btnVchNav) makes the same check.

#include "books/quantity/qty_subledger.h"
#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"
#include "platform/qt_fwd.h"
#include "platform/sql/db.h"
#include "platform/value.h"

#include <QDate>
#include <QHash>
#include <optional>
#include <vector>

namespace qb::common {
class ColData;
class ExpData;
}  // namespace qb::common

namespace qb::books {

class BalanceNotePrint;
class dlgQSLFilter;
class frmQtySubLdg;
struct QtySubLedgerPreset;

inline constexpr char kQtySubLedgerCaption[] = "数量金额明细账";
inline constexpr char kQtySubLedgerLayout[] = "QtySL2";

using QtySubLedgerLauncher = BookLauncher<frmQtySubLdg, dlgQSLFilter>;

// The navigator's 数量金额明细账: the right (110, 5, 2), an open window
// brought forward, else the filter and the window (log F003026).
void OpenQtySubLedger();
// The general ledger's drill-down: the dialog preset (not shown) and the
// window (made, or the open one) rebuilt and brought forward.
frmQtySubLdg* OpenQtySubLedgerWithPreset(const QtySubLedgerPreset& preset);
// mnuWQtySubLdg.
void RegisterQtySubLedgerCommands();

// The caption of a grid column (page setup and export).
QString QtySubLedgerColumnCaption(int col);

// One line of GLQtySubLdg as the window reads it.
struct QtyLedgerRow {
    std::int32_t rid = -1;
    QString acct;
    std::int32_t cls = 0;
    QString obj;
    Value period;
    QDate date;
    QString group;
    Value num;
    QString transId, exp, cy;
    Value fcy, rate, debit, credit, debitQty, creditQty, debitPrice, creditPrice, debitFor, creditFor;
    Value bal, balQty, balPrice;
};

struct QtyLedgerPageKey {
    QString acct;
    std::int32_t cls = 0;
    QString obj;
};

class frmQtySubLdg : public BookWindow {
    Q_OBJECT
public:
    // `temp` is the scratch database; the window takes the dialog over.
    frmQtySubLdg(Db& db, Db& temp, dlgQSLFilter* filter, QWidget* parent = nullptr);
    ~frmQtySubLdg() override;
    static dlgQSLFilter* makeFilterDialog();

    dlgQSLFilter& filterDialog() { return *m_filter; }
    std::int32_t scratchKey() const { return m_key; }

    // Takes the dialog's conditions as the window's own (after its OK, a
    // launcher or a drill-down preset), regenerates every page and shows the
    // first one.
    void BuildQtySubLedger();
    // Regenerates from the conditions last taken (refresh): a cancelled
    // filter run leaves the dialog edited.
    void RebuildQtySubLedger();
    const QtySubLedgerFilter& runFilter() const { return m_run; }
    // The page list's rows: their FStart and FLen rewritten from the lines.
    int pageCount() const { return int(m_pages.size()); }
    int pageIndex() const { return m_page; }
    const QtyLedgerPageKey& page(int index) const { return m_pages[std::size_t(index)]; }
    // "First", "Prev", "Next", "Last"; past either end nothing moves.
    void movePage(const QString& move);
    void ShowQtySubLedgerPage();
    void SetQtySubLedgerFormats();
    void SetQtySubLedgerDefaultWidths();

    QString pageTitle() const;
    QString unitText() const;
    QLabel* titleLabel() const { return lblAcctName; }
    QLabel* unitLabel() const { return lblUnit; }
    QPushButton* voucherNavButton() const { return btnVchNav; }
    // The cells of a line: 23, unformatted numbers; `print` gives the print
    // grid's (no right check, the carry row's balance only on every-row).
    QStringList rowCells(const QtyLedgerRow& row, bool print);
    const std::vector<QtyLedgerRow>& pageRows() const { return m_rows; }

    void openVoucher();
    QString navigate(const QString& step);
    void exportLedger(bool allPages);
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QString::fromLatin1(kQtySubLedgerLayout); }
    QString columnCaption(int col) override { return QtySubLedgerColumnCaption(col); }
    void buildAllPages() override;
    void beforeGridPrint(LedgerGrid& source, bool preview) override;
    QString noteDocumentType() const override { return QStringLiteral("006"); }
    bool printOnNote(int action, LedgerGrid& source) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A pre-printed field of the print grid's body row (from 1); nullopt
    // leaves the field's own name.
    std::optional<QString> noteFieldValue(const QString& name, int bodyRow);
    void setColumns(LedgerGrid& grid);
    QString rowText(int row, bool print, QColor* back);
    std::optional<QtyLedgerRow> readRow(std::int32_t rid);
    QString titleOf(const QString& acct, std::int32_t cls, const QString& obj);
    QString unitOf(const QString& acct, std::int32_t cls, const QString& obj, bool print);
    void printPageStart(int firstRow);
    void filterCommand();
    void unload();
    std::vector<int> visibleColumns(const LedgerGrid& grid) const;

    Db& m_temp;
    dlgQSLFilter* m_filter = nullptr;
    std::int32_t m_key = 0;
    QLabel* lblAcctLabel = nullptr;
    QLabel* lblAcctName = nullptr;
    QLabel* lblUnit = nullptr;
    QPushButton* btnVchNav = nullptr;
    QtySubLedgerFilter m_run;
    std::vector<QtyLedgerPageKey> m_pages;
    int m_page = -1;
    std::vector<QtyLedgerRow> m_rows;
    std::vector<std::int32_t> m_allRids;  // every line by key, then FRID
    std::optional<Query> m_rowQuery;
    QString m_header1, m_header2, m_title;
    QString m_lastAccountUnit;
    QHash<QString, std::pair<QString, QString>> m_currencies;  // code -> (name, FOper)
    QHash<QString, QString> m_accountDc;
    bool m_autoBalDC = false;  // 余额方向按正负, read at every build
    QString m_baseCy;
    BalanceNotePrint* m_note = nullptr;
    std::vector<int> m_noteStarts;  // first print-grid body row of each page
    bool m_allPages = true;  // the running export's kind
    bool m_unloaded = false;
};

}  // namespace qb::books
