#pragma once
// The multi-column ledger (多栏式明细账): the entries of one ledger account
// as rows, each entry's amount spread into the analysis columns of a
// definition (sub-accounts, or items of a detail account), with quantity and
// unit-price columns before the amount of a quantity account on request.
//
// McLedgerGenerator writes the rows into GLMclData of the scratch database
// under the window's key (NewScratchKey kind "MclLdg"): the opening row,
// one row per entry (or per voucher), and per period its total, year and
// balance rows, the carry-forward row in the year's last period.  Values
// of column k go to FCol<k>.  It reads the account set only; every code,
// bound and condition is bound.

#include "basedata/query_wizard.h"
#include "db/schema/schema.h"
#include "platform/money.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::books {

inline constexpr int kMcScratchColumns = 200;
inline constexpr char kMcCarriedInText[] = "    上 年 结 转";
inline constexpr char kMcOpeningText[] = "    期 初 余 额";
inline constexpr char kMcPeriodTotalText[] = "    本 期 合 计";
inline constexpr char kMcYearTotalText[] = "    本 年 累 计";
inline constexpr char kMcBalanceText[] = "    余       额";
inline constexpr char kMcCarryText[] = "    结 转 下 年";

// GLMclData of the scratch database.
std::vector<db::TableDdl> MultiColumnScratchTables();

// The query dialog's choices, as a value.
struct McLedgerSettings {
    std::int32_t ldgId = 0;
    int startPeriod = 1, endPeriod = 1;
    int cyMode = 0;  // 0 base, 1 one foreign currency, 3 all currencies
    QString cyCode, cyName;
    bool itemFilter = false;
    std::int32_t itemCls = 0;
    QString objLow, objHigh;
    bool includeUnposted = false;
    bool forwardLines = true;
    bool balanceStyle = false;  // 余额式; else 标准式
    bool balanceOnEveryRow = true;
    bool ytdOwnSide = true;  // 取与明细相同方向的本年累计; else the difference
    bool sum[2] = {true, true};
    bool showNeg[3] = {true, true, false};
    bool negShow = false, monNegShow = false, showPlus = false;
    bool single = false;  // a voucher's entries in one row
    bool quantities = false;
    basedata::BoundSql condition;
};

// One analysis column.
struct McColumn {
    QString acct;  // "QtyAux" for a quantity or unit-price column
    std::int32_t cls = 0;
    QString obj = QStringLiteral("*");
    QString caption;
    int dir = 0;  // 0 debit, 1 credit
    bool quantity = false, price = false;
    Money opening, running, period, ytd;
    bool amount() const { return !quantity && !price; }
};

enum class McOutcome { Built, NoDefinition, BadItem, NoColumns, BadAccount, TooManyColumns, Failed, Cancelled };

struct McLedgerRun {
    McOutcome outcome = McOutcome::Failed;
    QString ledgerName, ledgerAcct, itemLabel;
    bool ledgerDebit = true;
    bool detailLedger = false;
    bool manyClasses = false;  // the definition's columns carry more than two classes
    bool quantities = false;
    int ownColumn = -1;  // 0-based index of the ledger account's own column
    int debitColumns = 0;
    std::vector<McColumn> columns;
    std::int32_t rows = 0;
    int credits() const { return int(columns.size()) - debitColumns; }
};

class McLedgerGenerator {
public:
    McLedgerGenerator(Db& set, Db& scratch, std::int32_t key) : m_set(set), m_scratch(scratch), m_key(key) {}
    // A run that stops before the query (no definition, a bad item bound,
    // no column) leaves the key's rows as they were; "无效的会计科目代码："
    // empties them and sets the status text; more than 200 columns is
    // refused with its message before anything is written.
    McLedgerRun run(const McLedgerSettings& settings);

private:
    Db& m_set;
    Db& m_scratch;
    std::int32_t m_key;
};

}  // namespace qb::books
