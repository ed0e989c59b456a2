#pragma once
// The choices a detail ledger is built from, as a value: the filter dialog
// fills one, a ledger window keeps its copy, and the generator and the
// tests take it alike.  Nothing in it refers to a widget.

#include "basedata/query_wizard.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace qb::books {

// The currency list entry chosen in the filter (its item data).
enum class CurrencyMode { Base = 0, Foreign = 1, All = 3, AllInColumns = 4 };

struct SubLedgerFilter {
    // Periods of the current year.
    int startPeriod = 1;
    int endPeriod = 1;

    CurrencyMode currencyMode = CurrencyMode::Base;
    // The chosen currency's code in modes 0 and 1.
    QString currency;
    // The real currencies of the currency list, in list order: the currency
    // columns are these plus a last all-currency column "*".
    QStringList currencies;

    bool detail = true;           // a range of detail accounts, else one general account
    QString acctFrom, acctTo;     // a blank bound is open
    QString generalAcct;          // blank: every first-level account
    bool includeItems = false;    // pages per item (detail mode only)
    std::int32_t clsId = 0;       // 0: every class
    QString objFrom, objTo;

    bool includeUnposted = false;
    bool onlyWithMovement = false;      // 无发生额不显示
    bool movementAndBalance = false;    // 本期有发生且期末余额不为零
    bool splitSideAccounts = false;     // 现金类科目分行显示多个对方科目记录
    bool showBalanceOnEveryRow = true;  // 逐笔显示余额 (read by the window)
    bool forwardLines = false;          // 打印“承前页/过次页” (read by printing)

    // The voucher condition of the condition rows, over "GLVch." columns,
    // values bound; empty when no row is given.
    basedata::BoundSql condition;

    // The code the page list and the generator select balance rows by:
    // "*" in the all-currency modes.
    QString currencyCode() const {
        return currencyMode == CurrencyMode::All || currencyMode == CurrencyMode::AllInColumns ? QStringLiteral("*")
                                                                                               : currency;
    }
    // Number of currency columns, the all-currency column included.
    int currencyCount() const { return int(currencies.size()) + 1; }
    // The column of a currency code: the last for "*", else the first real
    // currency with that code (letter case aside); -1 when none has it.
    int currencyColumnIndex(const QString& code) const;
};

// Which pages one run covers: the whole filter, or the one page the window
// stands on.
struct PageScope {
    bool detail = true;
    QString acctFrom, acctTo;
    bool withItem = false;
    std::int32_t clsId = 0;  // -1 in non-detail mode
    QString objFrom, objTo;
    QString generalAcct;

    // Every page of the filter.
    static PageScope all(const SubLedgerFilter& filter);
};

// One ledger page: an account, or an account's item.  Class 0 with item "*"
// is the account page.
struct LedgerPage {
    QString acctId;
    std::int32_t clsId = 0;
    QString objId = QStringLiteral("*");
    bool operator==(const LedgerPage&) const = default;
};

// The scope of one page of the list, as the page commands build it.
PageScope ScopeOfPage(const SubLedgerFilter& filter, const LedgerPage& page);

}  // namespace qb::books
