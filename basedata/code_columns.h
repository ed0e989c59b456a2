#pragma once
// The set's code columns: every column of the account set that holds the
// code of an account, an item, a currency, an item class or a row of the
// employees' code lists.  One list serves two rules:
//  - the in-use test: a code is in use while a row of a column that marks a
//    use (`use`, "凭证", "余额", ...) carries it; rows without a use word go
//    with the code (its account rights, its rates, its extension rows);
//  - the change of an account code: every account column follows the new
//    code in one transaction.
// Columns that hold codes inside ranges or formulas (voucher-group rules,
// the account validity ranges, report formulas) are not listed: they keep
// the old code, and the question before a change says so.  Work tables that
// their windows fill anew are not listed either.  A test holds the list
// against the template, so a new table with a code column must be placed
// here or among the columns left out (NotCodeColumns).

#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <span>

namespace qb {
class Db;
}

namespace qb::basedata {

enum class CodeKind { Account, Item, Currency, ItemClass, EmpGroup, Degree, Duty };

// What a use stops.  An account used by vouchers, balances, opening data or
// open items keeps its accounting attributes; any use keeps a code from
// being deleted.
enum class UseWeight { None, Blocks, KeepsAttributes };

struct CodeColumn {
    const char* table;
    const char* column;
    CodeKind kind;
    // Items: the row's class column, or nullptr with the class fixed in
    // `itemClass` (FCustID 1, FDeptID 2, FEmplID 3); `classDefault` stands
    // for a null class column.
    const char* classColumn = nullptr;
    int itemClass = 0;
    // The use a row stands for, in the refusal "已有<use>"; nullptr: the
    // row goes with the code.
    const char* use = nullptr;
    UseWeight weight = UseWeight::Blocks;
    // Only rows for which this condition (our own SQL) holds count as use:
    // zero opening balances are no use.
    const char* usedWhen = nullptr;
};

std::span<const CodeColumn> CodeColumns();

// Columns whose names look like codes but hold none of ours (a company code,
// an account name, a range list), or live in work tables: "Table.Column".
const QStringList& NotCodeColumns();

// The first use of the code found, in list order ("" when none).  Columns of
// tables the set lacks are passed over.  For items, `itemClass` names the
// class; for other kinds it is ignored.  With attributesOnly only uses that
// keep the attributes count.
Result<QString> FindCodeUse(Db& db, CodeKind kind, const QString& code, int itemClass = 0,
                            bool attributesOnly = false);

// A class is in use while an account carries it or any of its items is in
// use somewhere (by the class column of the item columns).
Result<QString> FindClassUse(Db& db, int classId);

// Deletes the rows that go with the code (columns without a use word),
// inside the caller's transaction.
Result<void> DeleteOwnedRows(Db& db, CodeKind kind, const QString& code, int itemClass = 0);

// Writes the new account code into every account column, inside the
// caller's transaction.  The GLAcct row itself is one of them.
Result<void> RenameAccountCode(Db& db, const QString& oldCode, const QString& newCode);

}  // namespace qb::basedata
