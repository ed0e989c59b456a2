#pragma once
// The pages of the initial-data window as plain models: RefreshInitPage
// reads one page (its rows, heading, hidden columns, trial-balance totals
// and status text); InitPage::loadRows answers the entry grid's row
// requests on the balance pages with the texts, locks and marks of each
// cell.  The window shows them through the entry grid and maps each mark to
// its colour; handlers test the marks, never colours.

#include "opening/init_rows.h"
#include "platform/sql/db.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <utility>
#include <vector>

namespace qb::opening {

// The page codes of the window's page list.
enum class InitPageKind : int {
    Base = 0,          // base currency
    Foreign = 1,       // one foreign currency
    Combined = 2,      // "-综合本位币-"
    Inventory = -1,    // one inventory account
    Assets = -2,       // "固定资产"
    Quantity = -3,     // "-数量-"
    TrialBalance = -4, // "-试算平衡表-"
    ItemSummary = -5,  // "-多级核算项目汇总-"
};

// What a cell is.  The window paints: Derived light yellow (255,255,192),
// FixedAsset light green (128,255,128), InventoryRow cyan (0,255,255),
// OpenItems green (0,255,128), NotProfitAndLoss grey (192,192,192),
// OpenItemsNoItems light yellow like a derived cell.
enum class InitCellMark : int {
    Plain = 0,
    Derived,
    FixedAsset,
    InventoryRow,
    OpenItems,
    NotProfitAndLoss,
    PlannedCost,  // an item at planned cost on an inventory page
    LayerItem,    // the opening stock of a layer or batch item (its dialogs fill it)
    // The balance cell of an open-item account without items: locked and
    // painted as a derived cell, it still leads to the account's opening
    // open items, the only place that balance is entered.
    OpenItemsNoItems,
};

// The cell leads to the opening open items of its row's account
// (the supplementary-data command and a double-click).
inline bool LeadsToOpenItems(InitCellMark m) {
    return m == InitCellMark::OpenItems || m == InitCellMark::OpenItemsNoItems;
}

inline constexpr int kInitGridCols = 12;

struct InitGridRow {
    std::array<QString, kInitGridCols> text;
    std::array<bool, kInitGridCols> locked{};
    std::array<InitCellMark, kInitGridCols> mark{};
    bool creditDirection = false;  // column 7 in navy
};

struct InitPageColumn {
    enum Kind { Text, Amount, Quantity };
    QString heading;
    bool hidden = false;
    int width = 1440;  // twips
    Kind kind = Text;
    double minimum = 0, maximum = 0;  // number cells
};

struct InitPageRow {
    InitKey key;
    InitRow row;
};

struct InitTrialTotals {
    Money yearDebit, yearCredit, debit, credit, openDebit, openCredit;
    // Debits and credits, and opening debits and credits, agree within 0.009.
    bool balanced = true;
};

struct InitPageRequest {
    InitPageRequest(InitPageKind pageKind = InitPageKind::Base, QString currency = {}, QString account = {},
                    QString from = {}, QString to = {})
        : kind(pageKind), cy(std::move(currency)), acct(std::move(account)), fromAcct(std::move(from)),
          toAcct(std::move(to)) {}
    InitPageKind kind = InitPageKind::Base;
    QString cy;      // the currency code of a foreign page
    QString acct;    // the account code of an inventory page
    QString fromAcct, toAcct;  // the window's filter range; either may be blank
};

struct InitAccountInfo {
    QString name;
    QString dc;
    int clsId = 0;
    bool multiClass = false, trans = false, inventory = false, detail = false;
    int group = 0;
    bool hasItems() const { return clsId > 0 || multiClass; }
};

class InitPage {
public:
    InitPageKind kind = InitPageKind::Base;
    QString cy;                    // the rows' currency ("*" on the all-currency pages)
    std::vector<InitPageRow> rows; // account pages: the account rows in code order
    QStringList items;             // inventory page: the account's items
    std::array<InitPageColumn, kInitGridCols> columns;
    InitTrialTotals totals;        // trial-balance page
    bool autoBalDC = false;        // 余额方向按正负: the trial balance sides a balance by its sign
    QString status;                // the window's message line
    bool statusAlarm = false;      // shown in red
    QString message;               // a message for the user (fixed-asset page of an upgraded set)

    // Grid rows: the page rows, plus the totals row on the trial-balance page.
    int rowCount() const;
    // The rows first..first+count-1 (1-based) of a balance page; fewer at
    // the end, none past it.
    std::vector<InitGridRow> loadRows(int first, int count) const;
    // The same rows as the grid's block text (tabs and carriage returns).
    static QString blockText(const std::vector<InitGridRow>& rows);

    // What loadRows reads; filled by RefreshInitPage.
    QHash<QString, InitAccountInfo> accounts;  // upper-cased code
    QString assetAc, deprAc, devalueAc, costDiffAc;
    int period = 1;
    bool upgraded = false;
};

// Reads the page (running the item roll-up first on every page but the
// inventory page) and writes its operation-log entries.
InitPage RefreshInitPage(Db& db, const InitPageRequest& request);

// An amount as the grid takes it: a plain number, "" for zero.
QString InitAmountText(Money m);

// The debit and credit cells of a balance (debit-positive) on the opening
// trial balance, on screen, printed and in its totals alike: by its sign
// with 余额方向按正负, otherwise on the account's own side (a credit
// account's balance negated, so a balance against the account's direction
// shows negative there).
std::pair<Money, Money> InitTrialSides(Money bal, bool autoBalDC, bool debitAccount);

}  // namespace qb::opening
