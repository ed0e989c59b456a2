/*
 * Keeps one list of the table columns that hold account, item, currency, class or employee-list
 * codes, and answers from it whether a code is in use, which rows go with it and where a rename
 * must reach. An entry without a use text marks rows owned by the code; one with a use text marks
 * a reference that is reported as use. The functions walk the list, skip columns the database
 * lacks by way of Catalogue, and build their SQL from the rest. DeleteOwnedRows does not test for
 * use, so FindCodeUse has to run before it.
 */
#include "basedata/code_columns.h"

#include "platform/sql/db.h"

#include <QHash>
#include <vector>

namespace qb::basedata {

namespace {

using K = CodeKind;
using W = UseWeight;

// These texts are what the use functions return, and class_maintenance.cpp puts them into its
// refusals. FindCodeUse also groups by them, so columns of one table that share a text share a
// query.
constexpr const char* kVouchers = "凭证";
constexpr const char* kBalances = "余额";
constexpr const char* kOpening = "初始数据";
constexpr const char* kOpenItems = "往来业务";
constexpr const char* kSettings = "系统参数";
constexpr const char* kAccounts = "会计科目";
constexpr const char* kEmployees = "职员";
constexpr const char* kTemplates = "模式凭证";
constexpr const char* kTransferTemplates = "自动转账凭证";
constexpr const char* kRateAdjust = "调汇记录";
constexpr const char* kBudgets = "预算";
constexpr const char* kWarnings = "科目预警";
constexpr const char* kAssetCards = "固定资产卡片";
constexpr const char* kAssets = "固定资产";
constexpr const char* kBankAccounts = "银行账号";
constexpr const char* kStatements = "银行对账单";
constexpr const char* kJournals = "日记账";
constexpr const char* kCheques = "支票";
constexpr const char* kPayroll = "工资数据";
constexpr const char* kPayDistribution = "工资费用分配科目";

// Opening rows count only while they hold an amount; the initial-data
// window writes zero rows for every account it shows.
constexpr const char* kNonZeroOpening =
    "(coalesce(FDebit, 0) <> 0 OR coalesce(FCredit, 0) <> 0 OR coalesce(FBal, 0) <> 0 OR "
    "coalesce(FDebitFor, 0) <> 0 OR coalesce(FCreditFor, 0) <> 0 OR coalesce(FBalFor, 0) <> 0 OR "
    "coalesce(FYTD, 0) <> 0 OR coalesce(FFcyYTD, 0) <> 0)";

// A null use marks the row as owned by the account: it never counts as use and DeleteOwnedRows
// removes it. The class fields stay null and 0, as they matter only to items.
CodeColumn acct(const char* table, const char* column, const char* use, W weight = W::Blocks,
                const char* usedWhen = nullptr) {
    return {table, column, K::Account, nullptr, 0, use, weight, usedWhen};
}
// For columns whose row also names the item's class. The default class is 0, so a row with a null
// class matches none of the classes 1 and up.
CodeColumn item(const char* table, const char* column, const char* classColumn, const char* use,
                W weight = W::Blocks, const char* usedWhen = nullptr) {
    return {table, column, K::Item, classColumn, 0, use, weight, usedWhen};
}
// For columns that imply the class, as FDeptID implies class 2. They are searched only when the
// item asked about is of that class.
CodeColumn fixedItem(const char* table, const char* column, int cls, const char* use, W weight = W::Blocks) {
    return {table, column, K::Item, nullptr, cls, use, weight, nullptr};
}
CodeColumn cy(const char* table, const char* column, const char* use, W weight = W::Blocks,
              const char* usedWhen = nullptr) {
    return {table, column, K::Currency, nullptr, 0, use, weight, usedWhen};
}

// Built on the first call and unchanged afterwards, so references and spans into it stay valid.
// Order matters to the use functions: when a code is used in several places, the one listed first
// is reported.
const std::vector<CodeColumn>& columns() {
    static const std::vector<CodeColumn> list = [] {
        std::vector<CodeColumn> c;
        // Accounts.  GLAcct's own row and the users' account rights go with
        // the account.
        c.push_back(acct("GLAcct", "FAcctID", nullptr));
        c.push_back(acct("GLAcctRight", "FAcctID", nullptr));
        // KeepsAttributes marks the uses that still count when FindCodeUse is asked with
        // attributesOnly; the plain Blocks entries are then left out.
        for (const char* t : {"GLVch", "GLVchCheck"})
            c.push_back(acct(t, "FAcctID", kVouchers, W::KeepsAttributes));
        for (const char* t : {"GLBal", "GLPnL", "GLQtyBal", "GLBalHist", "GLPnLHist", "GLQtyBalHist"})
            c.push_back(acct(t, "FAcctID", kBalances, W::KeepsAttributes));
        // These rows have both a use text and a condition. With an amount they count as use;
        // DeleteOwnedRows also clears them along with the code.
        for (const char* t : {"GLInitBal", "GLInitData"})
            c.push_back(acct(t, "FAcctID", kOpening, W::KeepsAttributes, kNonZeroOpening));
        c.push_back(acct("GLTrans", "FAcctID", kOpenItems, W::KeepsAttributes));
        // The history counts as use, unlike GLRateAdj below it, whose rows are deleted with the
        // account.
        c.push_back(acct("GLRateAdjHist", "FAcctID", kRateAdjust));
        // The last adjustment's table is a report: its rows go with the code.
        c.push_back(acct("GLRateAdj", "FAcctID", nullptr));
        c.push_back(acct("GLVchTemplate1", "FAcctID", kTemplates));
        // Both columns have the same table and use text, so FindCodeUse tests debit and credit in
        // a single query.
        c.push_back(acct("PADistribute", "FDebitAcctID", kPayDistribution));
        c.push_back(acct("PADistribute", "FCreditAcctID", kPayDistribution));
        c.push_back(acct("GLRecurEntry", "FAcctID", kTransferTemplates));
        c.push_back(acct("GLBudget", "FAcctID", kBudgets));
        c.push_back(acct("GLBudgetHist", "FAcctID", kBudgets));
        c.push_back(acct("GLAcctWarning", "FAcctID", kWarnings));
        c.push_back(acct("GLMcLdg", "FAcctID", "多栏账"));
        c.push_back(acct("GLMclCol", "FAcctID", "多栏账"));
        c.push_back(acct("SaveformatEntry", "FAcctID", "账簿格式"));
        c.push_back(acct("SaveformatEntry", "FAcctID2", "账簿格式"));
        c.push_back(acct("ContractType", "FAcctID", "合同类别"));
        c.push_back(acct("ContractEntry", "FAcctID", "合同"));
        // An account in any one of the three columns is enough to count as use.
        for (const char* col : {"FAcctID", "FSaleAcctID", "FCOGSAcctID"})
            c.push_back(acct("ICItem", col, "存货"));
        c.push_back(acct("TRBankAccount", "FAcctID", kBankAccounts));
        c.push_back(acct("TRBankChkBal", "FAcctID", kStatements));
        c.push_back(acct("TRBankChkNote", "FAcctID", kStatements));
        // Each journal row can name two accounts, and a rename has to reach both columns.
        for (const char* t : {"TRBankJnl", "TRCashJnl"}) {
            c.push_back(acct(t, "FAcctID", kJournals));
            c.push_back(acct(t, "FAcctIDSide", kJournals));
        }
        c.push_back(acct("TRBankJnlBal", "FAcctID", kJournals));
        for (const char* col : {"FAssetAcID", "FDeprAcID", "FDevalueAcID"})
            c.push_back(acct("FACard", col, kAssetCards));
        c.push_back(acct("FABalDevalue", "FDevAcctID", kAssets));
        c.push_back(acct("FAVchDevalue", "FDevAcctID", kAssets));
        c.push_back(acct("FABalExpense", "FExpenseAcctID", kAssets));
        c.push_back(acct("FAVchExpense", "FExpenseAcctID", kAssets));
        c.push_back(acct("FAAlter", "FAcctID", kAssets));
        // An account named only in the parameters counts as use in a full search but not with
        // attributesOnly, since these entries carry the default weight.
        for (const char* col : {"FCashAc", "FBankAc", "FAssetAc", "FDeprAc", "FARAc", "FAPAc", "FPurchaseAc",
                                "FCostDiffAc", "FPurchaseTaxAc", "FSaleTaxAc", "FEarnAc", "FExchAc", "FPLAdjAc",
                                "FTempStoreAcct", "FDCAPLAcct", "FWorkBalAc", "FOperationBalAc", "FDevalueAc"})
            c.push_back(acct("GLPref", col, kSettings));

        // Items.  The item row, the customer and employee rows go with it.
        for (const char* t : {"GLObj", "GLCust", "GLEmp"})
            c.push_back(item(t, "FObjID", "FClsID", nullptr));
        // A voucher row can hold an item in the class and code pair or in one of the three fixed
        // columns, so all four are listed. For a class 2 item only the pair and FDeptID are
        // searched.
        for (const char* t : {"GLVch", "GLVchCheck"}) {
            c.push_back(item(t, "FObjID", "FClsID", kVouchers, W::KeepsAttributes));
            c.push_back(fixedItem(t, "FCustID", 1, kVouchers, W::KeepsAttributes));
            c.push_back(fixedItem(t, "FDeptID", 2, kVouchers, W::KeepsAttributes));
            c.push_back(fixedItem(t, "FEmplID", 3, kVouchers, W::KeepsAttributes));
        }
        c.push_back(item("GLVchDetail", "FObjID", "FClsID", kVouchers, W::KeepsAttributes));
        for (const char* t : {"GLBal", "GLPnL", "GLQtyBal", "GLBalHist", "GLPnLHist", "GLQtyBalHist"})
            c.push_back(item(t, "FObjID", "FClsID", kBalances, W::KeepsAttributes));
        // As with accounts, a zero opening row does not make the item used.
        for (const char* t : {"GLInitBal", "GLInitData"})
            c.push_back(item(t, "FObjID", "FClsID", kOpening, W::KeepsAttributes, kNonZeroOpening));
        c.push_back(item("GLTrans", "FObjID", "FClsID", kOpenItems, W::KeepsAttributes));
        c.push_back(fixedItem("GLTrans", "FCustID", 1, kOpenItems, W::KeepsAttributes));
        c.push_back(fixedItem("GLTrans", "FDeptID", 2, kOpenItems, W::KeepsAttributes));
        c.push_back(fixedItem("GLTrans", "FEmplID", 3, kOpenItems, W::KeepsAttributes));
        // The same split as for accounts: history is a use, the last adjustment's rows are owned
        // by the item.
        c.push_back(item("GLRateAdjHist", "FObjID", "FClsID", kRateAdjust));
        c.push_back(item("GLRateAdj", "FObjID", "FClsID", nullptr));
        c.push_back(item("GLVchTemplate1", "FObjID", "FClsID", kTemplates));
        c.push_back(fixedItem("GLVchTemplate1", "FCustID", 1, kTemplates));
        c.push_back(fixedItem("GLVchTemplate1", "FDeptID", 2, kTemplates));
        c.push_back(fixedItem("GLVchTemplate1", "FEmplID", 3, kTemplates));
        c.push_back(item("GLRecurEntry", "FObjID", "FClsID", kTransferTemplates));
        c.push_back(item("GLAcctWarning", "FObjID", "FClsID", kWarnings));
        c.push_back(item("GLBudget", "FObjID", "FClsID", kBudgets));
        c.push_back(item("GLBudgetHist", "FObjID", "FClsID", kBudgets));
        c.push_back(item("GLMclCol", "FObjID", "FClsID", "多栏账"));
        // An employee's department: class 2 unless the row names another.
        c.push_back({"GLEmp", "FDeptObjID", K::Item, "FDeptClsID", 2, kEmployees, W::Blocks, nullptr});
        c.push_back(item("PAData", "FEmpID", "FClsID", kPayroll));
        // Debit and credit items each have a class column of their own, so each is paired with its
        // own.
        c.push_back(item("PADistribute", "FDebitObjID", "FDebitClsID", kPayDistribution));
        c.push_back(item("PADistribute", "FCreditObjID", "FCreditClsID", kPayDistribution));
        c.push_back(fixedItem("FACard", "FDeptID", 2, kAssetCards));
        c.push_back(fixedItem("FABalDept", "FDeptID", 2, kAssets));
        c.push_back(fixedItem("FAVchDept", "FDeptID", 2, kAssets));
        c.push_back(item("FABalDevalue", "FDevObjID", "FDevClsID", kAssets));
        c.push_back(item("FAVchDevalue", "FDevObjID", "FDevClsID", kAssets));
        c.push_back(item("FABalExpense", "FExpenseObjID", "FExpenseClsID", kAssets));
        c.push_back(item("FAVchExpense", "FExpenseObjID", "FExpenseClsID", kAssets));
        c.push_back(item("TRBankAccount", "FObjID", "FClsID", kBankAccounts));
        c.push_back(fixedItem("TRCheque", "FDeptID", 2, kCheques));
        // Both columns hold class 3 items, so either one makes the employee used.
        c.push_back(fixedItem("TRCheque", "FUseEmpID", 3, kCheques));
        c.push_back(fixedItem("TRCheque", "FCloseEmpID", 3, kCheques));

        // Currencies.  The currency's rates go with it.
        c.push_back(cy("GLCy", "FCyID", nullptr));
        c.push_back(cy("GLRate", "FCyID", nullptr));
        // The currency's notes and coins for paying out wages.
        c.push_back(cy("GLCyPlot", "FCyID", nullptr));
        // Two columns of GLAcct with one use text; a currency in either makes it used by an
        // account.
        c.push_back(cy("GLAcct", "FForCy", kAccounts));
        c.push_back(cy("GLAcct", "FCyID", kAccounts));
        for (const char* t : {"GLVch", "GLVchCheck"})
            c.push_back(cy(t, "FCyID", kVouchers));
        for (const char* t : {"GLBal", "GLPnL", "GLBalHist", "GLPnLHist"})
            c.push_back(cy(t, "FCyID", kBalances));
        // Zero opening rows in a currency are not a use and are removed with it, as for accounts
        // and items.
        for (const char* t : {"GLInitBal", "GLInitData"})
            c.push_back(cy(t, "FCyID", kOpening, W::Blocks, kNonZeroOpening));
        c.push_back(cy("GLTrans", "FCyID", kOpenItems));
        c.push_back(cy("GLRateAdjHist", "FCyID", kRateAdjust));
        c.push_back(cy("GLRateAdj", "FCyID", nullptr));
        c.push_back(cy("GLVchTemplate1", "FCyID", kTemplates));
        c.push_back(cy("GLRecurEntry", "FCyID", kTransferTemplates));
        c.push_back(cy("GLAcctWarning", "FCyID", kWarnings));
        c.push_back(cy("GLBudget", "FCyID", kBudgets));
        c.push_back(cy("GLBudgetHist", "FCyID", kBudgets));
        c.push_back(cy("TRBankAccount", "FCyID", kBankAccounts));
        c.push_back(cy("TRBankChkBal", "FCyID", kStatements));
        c.push_back(cy("TRBankChkNote", "FCyID", kStatements));
        for (const char* t : {"TRBankJnl", "TRBankJnlBal", "TRCashJnl"})
            c.push_back(cy(t, "FCyID", kJournals));
        c.push_back(cy("TRCheque", "FCyID", kCheques));
        c.push_back(cy("FABalFor", "FCyID", kAssets));
        c.push_back(cy("FAVchFor", "FCyID", kAssets));
        c.push_back(cy("GLPref", "FBaseCy", kSettings));

        // Item classes: the class row goes with it; its items are tested
        // through the item columns (FindClassUse).
        c.push_back({"GLCls", "FClsID", K::ItemClass, nullptr, 0, nullptr, W::Blocks, nullptr});
        // An account that carries the class is a use even when none of the class's items appears
        // anywhere.
        c.push_back({"GLAcct", "FClsID", K::ItemClass, nullptr, 0, kAccounts, W::Blocks, nullptr});

        // The employees' code lists.
        c.push_back({"GLEmpGroup", "FEmpGroupID", K::EmpGroup, nullptr, 0, nullptr, W::Blocks, nullptr});
        c.push_back({"GLEmp", "FEmpGroup", K::EmpGroup, nullptr, 0, kEmployees, W::Blocks, nullptr});
        c.push_back({"GLDegree", "FDegree", K::Degree, nullptr, 0, nullptr, W::Blocks, nullptr});
        c.push_back({"GLEmp", "FDegree", K::Degree, nullptr, 0, kEmployees, W::Blocks, nullptr});
        c.push_back({"GLDuty", "FDuty", K::Duty, nullptr, 0, nullptr, W::Blocks, nullptr});
        c.push_back({"GLEmp", "FDuty", K::Duty, nullptr, 0, kEmployees, W::Blocks, nullptr});
        return c;
    }();
    return list;
}

// The literals are UTF-8, so the Chinese use texts must be decoded as such.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The condition of one column for the code: "(col = ?)" or, for an item
// column with a class column, "(coalesce(cls, default) = ? AND col = ?)";
// empty when a fixed-class item column belongs to another class.
QString columnCondition(const CodeColumn& c, const QString& code, int itemClass, Params& params) {
    const QString col = Db::quoteName(u(c.column));
    if (c.kind != K::Item) {
        // Each "?" in the returned text gets one parameter here, in the same order, because the
        // callers bind by position.
        params.emplace_back(code);
        return col + QStringLiteral(" = ?");
    }
    if (!c.classColumn) {
        // For a class 3 item, FDeptID (class 2) gives an empty condition. Callers must skip the
        // column then: an empty condition has no place in their WHERE clause.
        if (c.itemClass != itemClass)
            return {};
        params.emplace_back(code);
        return col + QStringLiteral(" = ?");
    }
    // Class first, then code, to match the order of the two marks in the text below.
    params.emplace_back(itemClass);
    params.emplace_back(code);
    // coalesce supplies the class where the row leaves it null. For GLEmp.FDeptObjID this reads
    // (coalesce(FDeptClsID, 2) = ? AND FDeptObjID = ?), so a department without a stored class is
    // still found as class 2.
    return QStringLiteral("(coalesce(%1, %2) = ? AND %3 = ?)")
        .arg(Db::quoteName(u(c.classColumn)))
        .arg(c.itemClass)
        .arg(col);
}

// Which listed columns the set has: each table's columns read once per
// rule call (the catalogue reads would otherwise cost more than the tests).
class Catalogue {
public:
    // Holds only a reference to the database, so it must not outlive it. What it has read is not
    // refreshed, which is why each rule call makes its own.
    explicit Catalogue(Db& db) : m_db(db) {}
    bool has(const CodeColumn& c) {
        const QStringList& cols = columnsOf(u(c.table));
        // The class column must be there too, because the condition names both and the statement
        // would fail on a missing one.
        return cols.contains(u(c.column), Qt::CaseInsensitive) &&
               (!c.classColumn || cols.contains(u(c.classColumn), Qt::CaseInsensitive));
    }

private:
    // The reference points into the hash and may go stale at the next insert; has() finishes with
    // it before asking for another table.
    const QStringList& columnsOf(const QString& table) {
        auto it = m_columns.find(table);
        if (it == m_columns.end()) {
            QStringList names;
            for (const ColumnInfo& info : m_db.columns(table))
                names << info.name;
            // A table's names are stored even when the list is empty, so it is not asked about
            // again.
            it = m_columns.insert(table, names);
        }
        return *it;
    }
    Db& m_db;
    QHash<QString, QStringList> m_columns;
};

}  // namespace

// The span views the static list and stays valid for the life of the program.
std::span<const CodeColumn> CodeColumns() {
    return columns();
}

// Entries are written as "table.column". None of the rules in this unit reads the list, so a code
// found only in these columns is neither reported as use nor deleted or renamed there.
const QStringList& NotCodeColumns() {
    static const QStringList list = {
        // Ranges of codes, which keep what was typed, and a flag.
        "GLAcctCheck.FAcct", "GLAcctCheck1.FAcct", "GLAcct.FIsBankAc",
        // Work tables their windows fill anew for each query.
        "GLShowTrans.FAcctID", "GLShowTrans.FClsID", "GLShowTrans.FObjID", "GLShowTrans.FCyID",
        "GLShowTrans.FCustID", "GLShowTrans.FDeptID", "GLShowTrans.FEmplID", "GLTransBal.FAcctID",
        "GLTransBal.FClsID", "GLTransBal.FObjID", "GLTransBal.FCyID", "GLTransBal.FCustID",
        "GLTransBal.FDeptID", "GLTransBal.FEmplID", "GLObjBal.FAcctID", "GLObjBal.FClsID",
        "GLObjBal.FObjID", "GLObjBal.FCyID", "GLInitObjBal.FAcctID", "GLInitObjBal.FClsID",
        "GLInitObjBal.FObjID", "GLInitObjBal.FCyID", "GLInitBalTemp.FAcctID", "GLInitBalTemp.FClsID",
        "GLInitBalTemp.FObjID", "GLInitBalTemp.FCyID", "GLMclData.FAcctID", "GLQtyBalUnposted.FAcctID",
        "GLQtyBalUnposted.FClsID", "GLQtyBalUnposted.FObjID", "GLQtyUnposted.FAcctID",
        "GLQtyUnposted.FClsID", "GLQtyUnposted.FObjID", "TRCashBankJnlShow.FAcctID",
        "TRCashBankJnlShow.FAcctIDSide", "TRCashBankJnlShow.FCyID", "TRCashBankJnlTemp.FAcctID",
        "TRCashBankJnlTemp.FAcctIDSide", "TRCashBankJnlTemp.FCyID", "ContractShow.FAcctID",
        "PADataTemp.FEmpID", "PADataTemp.FDeptObjID", "PADataTemp.FEmpGroup", "PADataTemp.FDegree",
        "PADataTemp.FDuty",
        // The base currency a pay item was added under, kept as a record;
        // nothing reads it.
        "PAItem.FCyID",
        // The pay-cost distribution keeps the rows of a category that is no
        // longer listed as they are.
        "PADistribute.FEmpGroupID",
        // Items whose class is not stored with them: the inventory
        // invoice's and the parameters' work items.
        "GLPref.FTempStoreObj", "GLPref.FDCAPLObj", "ICInvoiceEntry.FObjID",
    };
    return list;
}

// Returns the text of the first use found, or an empty string when there is none. itemClass
// matters only for items.
Result<QString> FindCodeUse(Db& db, CodeKind kind, const QString& code, int itemClass, bool attributesOnly) {
    // One query per table and use: its columns joined by OR, so a table is
    // read once whatever the number of its columns.
    struct Group {
        // usedWhen is taken from the first column of the group and applied to all of it, so
        // columns of one table with the same use text must also share the same condition.
        QString table, use, usedWhen;
        QStringList conditions;
        Params params;
    };
    std::vector<Group> groups;
    Catalogue catalogue(db);
    for (const CodeColumn& c : columns()) {
        // Owned rows are passed over because a code's own row would otherwise always report it as
        // used.
        if (c.kind != kind || !c.use || (attributesOnly && c.weight != W::KeepsAttributes) || !catalogue.has(c))
            continue;
        Params p;
        const QString cond = columnCondition(c, code, itemClass, p);
        if (cond.isEmpty())
            continue;
        // The pointer is set after any push_back of this round and not kept for the next, since
        // growing the vector moves its elements.
        Group* g = nullptr;
        for (Group& candidate : groups)
            if (candidate.table == u(c.table) && candidate.use == u(c.use))
                g = &candidate;
        if (!g) {
            groups.push_back({u(c.table), u(c.use), c.usedWhen ? u(c.usedWhen) : QString(), {}, {}});
            g = &groups.back();
        }
        g->conditions << cond;
        // Appended in step with the conditions, so the marks and the values keep the same order
        // once joined.
        g->params.insert(g->params.end(), p.begin(), p.end());
    }
    for (const Group& g : groups) {
        // For a class 2 item, GLVch gives (coalesce(FClsID, 0) = ? AND FObjID = ?) OR FDeptID = ?,
        // bound to 2, code, code. The outer brackets are needed because AND binds tighter than OR:
        // without them usedWhen would apply to the last condition only.
        QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE (%2)")
                          .arg(Db::quoteName(g.table), g.conditions.join(QStringLiteral(" OR ")));
        if (!g.usedWhen.isEmpty())
            sql += QStringLiteral(" AND ") + g.usedWhen;
        // One row is proof enough, so the search stops at the first.
        auto found = db.scalar(sql + QStringLiteral(" LIMIT 1"), g.params);
        if (!found)
            return found.error();
        if (!found->isMissing())
            return g.use;
    }
    return QString();
}

// Looks for any item of the class rather than for one code: accounts that carry the class, and
// item columns that store a class beside the code. Returns the text of the first use, or an empty
// string.
Result<QString> FindClassUse(Db& db, int classId) {
    Catalogue catalogue(db);
    for (const CodeColumn& c : columns()) {
        if (!c.use || !catalogue.has(c))
            continue;
        // The "*" code is the class's subtotal row and null means no item, so neither makes the
        // class used. The default class fills in for a null one, as in columnCondition.
        QString sql;
        if (c.kind == K::ItemClass)
            sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                      .arg(Db::quoteName(u(c.table)), Db::quoteName(u(c.column)));
        else if (c.kind == K::Item && c.classColumn)
            sql = QStringLiteral("SELECT 1 FROM %1 WHERE coalesce(%2, %3) = ? AND %4 IS NOT NULL AND %4 <> '*' LIMIT 1")
                      .arg(Db::quoteName(u(c.table)), Db::quoteName(u(c.classColumn)))
                      .arg(c.itemClass)
                      .arg(Db::quoteName(u(c.column)));
        else
            continue;
        // The condition has to stand before LIMIT, so it is slipped in there. It carries its own
        // brackets, which keeps its ORs from widening the match to other classes.
        if (c.usedWhen)
            sql.replace(QStringLiteral(" LIMIT 1"), QStringLiteral(" AND ") + u(c.usedWhen) + QStringLiteral(" LIMIT 1"));
        auto found = db.scalar(sql, {classId});
        if (!found)
            return found.error();
        if (!found->isMissing())
            return u(c.use);
    }
    return QString();
}

// Starts no transaction of its own. A failure part way leaves the earlier deletes done, so the
// caller should run it inside one.
Result<void> DeleteOwnedRows(Db& db, CodeKind kind, const QString& code, int itemClass) {
    Catalogue catalogue(db);
    for (const CodeColumn& c : columns()) {
        // Kept are entries without a use text and those with a condition, such as opening rows.
        // References with a use text alone are never deleted.
        if (c.kind != kind || (c.use && !c.usedWhen) || !catalogue.has(c))
            continue;
        Params p;
        const QString cond = columnCondition(c, code, itemClass, p);
        if (cond.isEmpty())
            continue;
        // The amount condition is not applied here, so opening rows go whether zero or not;
        // FindCodeUse must have found no use beforehand.
        if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(Db::quoteName(u(c.table)), cond), p); !r)
            return r.error();
    }
    return {};
}

// Covers owned rows and references alike, GLAcct's own row included. The new code must not be in
// use yet: its rows and the renamed ones could not be told apart afterwards.
Result<void> RenameAccountCode(Db& db, const QString& oldCode, const QString& newCode) {
    Catalogue catalogue(db);
    for (const CodeColumn& c : columns()) {
        if (c.kind != K::Account || !catalogue.has(c))
            continue;
        const QString col = Db::quoteName(u(c.column));
        // "%2" stands twice and is filled both times with the same column. Only the whole code is
        // matched, so renaming 1001 leaves 100101 as it is.
        if (auto r = db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(Db::quoteName(u(c.table)), col),
                             {newCode, oldCode});
            !r)
            return r.error();
    }
    return {};
}

}  // namespace qb::basedata
