#pragma once
// frmBankBalance (银行存款余额调节表) and frmBankNotReach (长期未达账): the two
// report windows of the bank reconciliation, on the book-window shell, each
// with a dlgBankBalFilter of its own.
//
// The balance-adjustment statement writes its rows into the scratch table
// TRBankBalReport under the window's key (bank_balance_statement.h) and
// reads them back row by row; the verdict shows in lblIndicator.
//
// The long-outstanding items list the bank journal rows (type 0) or the
// statement lines (type 1) still unreconciled a number of days before the
// cut-off date; every build rewrites the running balances it walks.  Their
// layouts are kept under "TRNotReach0" and "TRNotReach1".

#include "books/shell/book_window.h"
#include "cashier/bank_balance_statement.h"
#include "platform/qt_fwd.h"

#include <QDate>
#include <vector>

namespace qb::cashier {

class dlgBankBalFilter;

inline constexpr char kBalanceCaption[] = "银行存款余额调节表";
inline constexpr char kNotReachCaption[] = "长期未达账";
// The help topics of 长期未达账: the window's, then the one of the list the
// user chose in its type box.
inline constexpr char kNotReachHelpTopic[] = "20060516";
inline constexpr char kNotReachJournalHelpTopic[] = "20060512";
inline constexpr char kNotReachStatementHelpTopic[] = "20060514";

// What the two report windows share: the filter dialog and the account it
// chose, the account label at the front of the top row, the commands
// Filter, Refresh and ColWidth, the print grid's rows, and the report's
// text lines.
class BankReportWindow : public books::BookWindow {
    Q_OBJECT
public:
    ~BankReportWindow() override;

    dlgBankBalFilter& filterDialog() { return *m_filter; }
    // Builds the report of the choice taken; false when it was refused or
    // could not be read (said), the report shown staying as it was.
    virtual bool build() = 0;
    virtual void resetColumnWidths() = 0;
    virtual QString rowText(int r, QColor* back) = 0;
    // The filter again (with the tag filterTag()); OK builds the report anew.
    // A choice whose report is refused (a date before the set's start)
    // leaves the window on the choice it shows.
    void filterCommand();

protected:
    BankReportWindow(Db& db, books::BookWindowSetup setup, const char* caption, QWidget* parent);

    virtual QString filterTag() const = 0;
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    // The print step (footer and print action) logs its own id, states 1
    // and 3, inside the print command's.
    void beforeGridPrint(LedgerGrid& source, bool preview) override;
    void afterGridPrint(LedgerGrid& source) override;
    virtual QString printStepLogId() const = 0;
    // The text lines of both grids: the title (1), the company (3), the
    // account (4) and the date (5).
    void setReportLines(const QString& title, const QString& account, const QString& date);

    // The choice the user last confirmed (takeFilter): every build reads
    // it, never what a cancelled 过滤 left in the dialog.
    void takeFilter();

    dlgBankBalFilter* m_filter = nullptr;
    QLabel* lblBankAcctID = nullptr;
    bool m_activated = false;
    QString m_account, m_currency;
    QDate m_date;
    int m_days = 0;
};

class frmBankBalance : public BankReportWindow {
    Q_OBJECT
public:
    frmBankBalance(Db& db, Db& scratch, QWidget* parent = nullptr);
    ~frmBankBalance() override;

    void firstActivation();
    bool build() override;
    void resetColumnWidths() override;
    QString rowText(int r, QColor* back) override;
    int rowCount() const { return m_rowCount; }
    QLabel* indicator() const { return lblIndicator; }
    std::int32_t scratchKey() const { return m_key; }

protected:
    QString filterTag() const override { return QStringLiteral("BANKBALANCE"); }
    QString layoutId() const override { return QStringLiteral("BankLdg2"); }
    QString printStepLogId() const override { return QStringLiteral("F006014"); }
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutGrid();

    Db& m_scratch;
    QLabel* lblIndicator = nullptr;
    std::int32_t m_key = 0;
    int m_rowCount = 0;  // the statement's rows, read from the scratch table as they are shown
    std::unique_ptr<BalanceReportReader> m_reader;
};

class frmBankNotReach : public BankReportWindow {
    Q_OBJECT
public:
    explicit frmBankNotReach(Db& db, QWidget* parent = nullptr);
    ~frmBankNotReach() override;

    void firstActivation();
    bool build() override;
    // 0 bank journal, 1 bank statement.
    void setType(int type);
    int type() const { return m_type; }
    void resetColumnWidths() override;
    QString rowText(int r, QColor* back) override;
    const std::vector<OutstandingItem>& items() const { return m_items; }
    QComboBox* typeList() const { return lstType; }

protected:
    QString filterTag() const override { return QString::number(m_type); }
    QString layoutId() const override;
    // F006006 for the bank journal's items, F006012 for the statement's.
    QString printStepLogId() const override {
        return QString::fromLatin1(m_type == 0 ? "F006006" : "F006012");
    }
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutGrid();

    QComboBox* lstType = nullptr;
    int m_type = 0;
    QDate m_start;
    std::vector<OutstandingItem> m_items;
};

}  // namespace qb::cashier
