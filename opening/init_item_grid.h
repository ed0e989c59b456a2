#pragma once
// The grid of the item-balance dialog as a plain model: one line per item
// of an account in one currency, fourteen columns whose visibility and
// locks follow the account, the currency and the start period.  Balances
// (columns 10 to 14) are shown in the account's direction.

#include "platform/sql/db.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace qb::opening {

inline constexpr int kItemGridCols = 14;

struct ItemGridColumn {
    enum Kind { Class, ItemCode, ItemName, CurrencyAmount, BaseAmount, Quantity };
    QString field, caption, subCaption;
    Kind kind = Class;
    int width = 1500;  // twips; 0 when hidden
    bool shown = true;
    bool editable = true;
};

struct ItemGridLine {
    int cls = 0;
    QString clsName, obj, objName;
    bool detail = true;  // a line of a non-detail item (or a class total) is locked and shaded
    std::array<double, kItemGridCols> value{};  // columns 4 to 14 (index column - 1)
    std::array<bool, kItemGridCols> locked{};
};

struct ItemGridMerge {
    int row1, col1, row2, col2;  // header rows from 1, columns from 1
};

struct ItemBalanceGrid {
    bool accountFound = false;
    bool qtyAccount = false;
    int sign = 1;          // 1 for a debit account, -1 otherwise
    bool openItems = false;
    int group = 0;
    bool checkEnabled = false;  // "检测平衡": multi-class accounts
    QStringList classNames;
    std::array<ItemGridColumn, kItemGridCols> columns;
    int headerRows = 1;
    std::vector<ItemGridMerge> merges;
    std::vector<ItemGridLine> lines;
};

// The dialog's grid for the account and currency; hideZero leaves out the
// items whose For columns and quantities are all 0.
Result<ItemBalanceGrid> LoadItemBalanceGrid(Db& db, const QString& acct, const QString& cy, bool hideZero);

}  // namespace qb::opening
