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

#include <QDate>
#include <vector>

class QComboBox;
class QLabel;

namespace qb::cashier {

class dlgBankBalFilter;

inline constexpr char kBalanceCaption[] = "银行存款余额调节表";
inline constexpr char kNotReachCaption[] = "长期未达账";

class frmBankBalance : public books::BookWindow {
    Q_OBJECT
public:
    frmBankBalance(Db& db, Db& scratch, QWidget* parent = nullptr);
    ~frmBankBalance() override;

    dlgBankBalFilter& filterDialog() { return *m_filter; }
    void firstActivation();
    void build();
    void filterCommand();
    void resetColumnWidths();
    QString rowText(int r, QColor* back);
    int rowCount() const { return m_rowCount; }
    QLabel* indicator() const { return lblIndicator; }
    std::int32_t scratchKey() const { return m_key; }

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("BankLdg2"); }
    void beforeGridPrint(LedgerGrid& source, bool preview) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutGrid();

    Db& m_scratch;
    dlgBankBalFilter* m_filter = nullptr;
    QLabel* lblBankAcctID = nullptr;
    QLabel* lblIndicator = nullptr;
    std::int32_t m_key = 0;
    bool m_activated = false;
    QString m_account, m_currency;
    int m_rowCount = 0;  // the statement's rows, read from the scratch table as they are shown
    std::unique_ptr<BalanceReportReader> m_reader;
};

class frmBankNotReach : public books::BookWindow {
    Q_OBJECT
public:
    explicit frmBankNotReach(Db& db, QWidget* parent = nullptr);
    ~frmBankNotReach() override;

    dlgBankBalFilter& filterDialog() { return *m_filter; }
    void firstActivation();
    void build();
    void filterCommand();
    // 0 bank journal, 1 bank statement.
    void setType(int type);
    int type() const { return m_type; }
    void resetColumnWidths();
    QString rowText(int r, QColor* back);
    const std::vector<OutstandingItem>& items() const { return m_items; }
    QComboBox* typeList() const { return lstType; }

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override;
    void beforeGridPrint(LedgerGrid& source, bool preview) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutGrid();

    dlgBankBalFilter* m_filter = nullptr;
    QLabel* lblBankAcctID = nullptr;
    QComboBox* lstType = nullptr;
    int m_type = 0;
    bool m_activated = false;
    QString m_account, m_currency;
    QDate m_start;
    std::vector<OutstandingItem> m_items;
};

}  // namespace qb::cashier
