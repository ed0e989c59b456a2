#pragma once
// frmQtyGenLdg (数量金额总账): the quantity-amount general ledger in a book
// window.  The rows come from QtyGeneralLedger; the filter dialog
// dlgQGLFilter stays with the window and is read at every query.  A double
// click (or 明细账) opens the quantity-amount detail ledger of the row's
// account and item for the same periods.

#include "books/quantity/qty_general_ledger.h"
#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"

namespace qb::common {
class ColData;
class ExpData;
}  // namespace qb::common

namespace qb::books {

class dlgQGLFilter;
class frmQtyGenLdg;

inline constexpr char kQtyGeneralLedgerCaption[] = "数量金额总账";

using QtyGeneralLedgerLauncher = BookLauncher<frmQtyGenLdg, dlgQGLFilter>;

// The navigator's 数量金额总账: the right (110, 2, 2), an open window brought
// forward, else the filter and the window (log F003021).
void OpenQtyGeneralLedger();
// mnuWQtyGenLdg.
void RegisterQtyGeneralLedgerCommands();

class frmQtyGenLdg : public BookWindow {
    Q_OBJECT
public:
    frmQtyGenLdg(Db& db, dlgQGLFilter* filter, QWidget* parent = nullptr);
    ~frmQtyGenLdg() override;
    static dlgQGLFilter* makeFilterDialog();

    dlgQGLFilter& filterDialog() { return *m_filter; }
    QtyGeneralLedger& book() { return m_book; }

    // Takes the filter's settings as the window's own (the dialog was left
    // with OK), then queries.
    void QueryQtyGeneralLedger();
    // Queries again with the settings last taken (refresh).
    void RequeryQtyGeneralLedger();
    const QtyGeneralLedgerSettings& settings() const { return m_taken; }
    void SetQtyGeneralLedgerFormats();
    void SetQtyGeneralLedgerDefaultWidths();
    // The detail ledger of the current row.
    void drillDown();
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("QtyGL"); }
    QString columnCaption(int col) override { return QtyGeneralLedger::columnCaption(col); }
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString rowText(int row, QColor* back);
    void exportCommand();

    dlgQGLFilter* m_filter = nullptr;
    QtyGeneralLedger m_book;
    QtyGeneralLedgerSettings m_taken;  // as the user last confirmed them
    QtyGeneralLedgerSettings m_run;    // as queried (the end period bounded)
    QString m_header1, m_header2;
};

}  // namespace qb::books
