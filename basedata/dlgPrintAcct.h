#pragma once
// dlgPrintAcct: a base-data list (the chart of accounts, the currencies, the
// items of one class, the inventory items) as a ledger grid that prints,
// previews and exports through the shared print engine and export writers.
// The list windows open it through PrintBaseDataList: first the list face of
// the shared filter dialog (code ranges; the account level for the chart;
// all, current or deleted items for a class), then this window, modal, over
// the rows that pass.

#include "admin/dlgPrintAcctFilter.h"
#include "common/ledger_commands.h"
#include "common/ledger_layouts.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
class LedgerGrid;
}  // namespace qb

namespace qb::basedata {

enum class PrintListKind { Accounts, Currencies, Items, InventoryItems };

struct PrintList {
    PrintListKind kind = PrintListKind::Accounts;
    std::int32_t classId = 0;  // Items: the class
    QString className;         // Items: its name
};

// The list's title, also the export's: "科目表", "币别表", "往来单位表",
// "部门表", "职员表", "表" + class name, "存货表".
QString PrintListTitle(const PrintList& list);

class dlgPrintAcct : public QDialog, public common::LedgerWindow {
    Q_OBJECT
public:
    // Reads the rows of the list that pass the condition (a fragment made
    // by the filter dialog, on the list's code column).
    dlgPrintAcct(Db& db, const PrintList& list, const admin::BoundCondition& condition, QWidget* parent = nullptr);
    ~dlgPrintAcct() override;

    LedgerGrid& ledger() { return *ldg; }
    // The body rows as read, each a list of cell texts.
    const std::vector<QStringList>& rowsRead() const { return m_rows; }

    QPushButton* btnPrint = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnPageSetup = nullptr;
    QPushButton* btnClose = nullptr;

    // "Print", "PrintPre" and the shared ledger commands ("Export",
    // "PageSetup", ...); false for any other name.
    bool runCommand(const QString& command);

    // LedgerWindow
    LedgerGrid& ledgerGrid() override { return *ldg; }
    common::LedgerPageSettings& ledgerPageSettings() override { return m_page; }
    QString printKey() const override;
    QString exportTitle() const override { return PrintListTitle(m_list); }
    void resetColumnWidths() override;
    void saveLedgerLayout() override;

private:
    void read(const admin::BoundCondition& condition);
    QString rowText(int row) const;
    QString layoutId() const;

    Db& m_db;
    PrintList m_list;
    LedgerGrid* ldg = nullptr;
    common::LedgerPageSettings m_page;
    std::vector<QStringList> m_rows;
    QString m_heading;
};

// The print and export command of a base-data list window: the filter face
// of the list, then the list window; nothing when the filter is cancelled.
void PrintBaseDataList(Db& db, const PrintList& list, QWidget* parent);
// The filter dialog a list window keeps for its prints: made at its first
// print and kept, hidden, until the window goes.  nullptr without a window.
admin::dlgPrintAcctFilter* ListPrintFilter(Db& db, QWidget* listWindow);

}  // namespace qb::basedata
