#pragma once
// 计提固定资产减值准备: the impairment worksheet.  One row per asset on the
// books in the period with its value, depreciation, provision made, salvage
// and net value, and this period's provision, the only column typed in.
// 保存 stores the provisions; 生成凭证... books them through the voucher
// wizard; 过滤(&F) narrows the list.  The sheet is locked once the period
// has its depreciation or impairment voucher.

#include "assets/impairment.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <memory>

namespace qb {
class Db;
class EntryGrid;
class LedgerGrid;
}

namespace qb::assets {

class dlgFAFilter;

class dlgDevalue : public QDialog {
public:
    explicit dlgDevalue(Db& db, QWidget* parent = nullptr);
    ~dlgDevalue() override;

    EntryGrid* grid() const { return m_grid; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* saveButton() const { return m_save; }
    bool changed() const { return m_changed; }

    void fill();
    // 保存: true when the provisions were stored.
    bool save();
    // The typed provision of a row has been entered.
    void cellEntered(int row, int col);
    void createVoucher();
    void filter();
    // 打印 (PrintAction::MenuPrint) and 打印预览 (PrintAction::Preview):
    // the sheet through the hidden ledger.
    void print(int action);
    LedgerGrid* ledger() const { return m_ledger; }

protected:
    void reject() override;

private:
    Db& m_db;
    int m_period = 0;
    bool m_decimals = true;
    bool m_changed = false;
    std::vector<SheetRow> m_rows;
    basedata::BoundSql m_filterSql;
    std::unique_ptr<dlgFAFilter> m_filter;
    EntryGrid* m_grid = nullptr;
    LedgerGrid* m_ledger = nullptr;
    QLabel* m_period_label = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_save = nullptr;
};

// The impairment voucher wizard (计提减值准备) on the current set.
void ShowImpairmentVoucherWizard(Db& db);
// The command: the worksheet, for a user with the depreciation right.
void OpenImpairmentSheet();

}  // namespace qb::assets
