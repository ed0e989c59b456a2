#pragma once
// Multi-column ledger definitions (多栏账): GLMcLdg names a ledger account,
// GLMclCol lists its columns in order, each the debit or credit side of an
// account (a sub-account of the ledger account, or the account itself) or
// of one item of the ledger account.  At most 200 columns.
//
// The rules of the definition editor without its widgets: reading a
// definition into editor rows, the automatic arrangement, the checks of a
// save, the save itself and the delete.  Codes are bound.

#include "db/schema/schema.h"
#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::books {

inline constexpr int kMaxMcColumns = 200;
inline constexpr char kMcTooManyText[] = "对不起，多栏账最多只能设置200个栏目。";

// The template tables of the definitions (GLMclCol) and the pre-printed
// document types of the quantity and multi-column ledgers; registered once.
void RegisterMultiColumnTables();
std::vector<db::TableDdl> MultiColumnTemplateTables();

// One row of the editor's column list.
struct McEditRow {
    bool credit = false;  // "贷"; else "借"
    QString code;         // an account code, or an item code
    QString name;
    std::int32_t cls = 0;  // 0 an account row, else the item's class
};

// The classes an account's items come from, in the order the editor lists
// them: 1 customers, 2 departments, 3 employees, then the account's own
// user class.  Empty for an account that is not a detail account or has no
// items.
struct McClassChoice {
    std::int32_t cls = 0;
    QString name;
};
std::vector<McClassChoice> McItemClasses(Db& db, const QString& account);

struct McDefinition {
    std::int32_t id = 0;
    QString name;
    QString account;
    std::vector<McEditRow> rows;  // debit rows first, each side in saved order
    int debitCount = 0, creditCount = 0;
};
// Reads a definition; nullopt when it does not exist.
std::optional<McDefinition> LoadMcDefinition(Db& db, std::int32_t id);

// The suggested columns of a ledger account: its children on the account's
// side with the account itself on the other; or, for a detail account with
// items, the detail items of `cls`.  The message when none can be made.
struct McAutoFill {
    std::vector<McEditRow> rows;
    QString message;
};
McAutoFill AutoFillMcColumns(Db& db, const QString& ledgerAccount, std::int32_t cls);

// The checks of a save in order; the message and, for a row's fault, its
// index (-1 otherwise).  Empty message: the definition may be saved.
struct McCheck {
    QString message;
    int row = -1;
    bool ledgerBox = false;  // the ledger-account box takes the focus
};
McCheck CheckMcDefinition(Db& db, const QString& ledgerAccount, std::int32_t cls, const std::vector<McEditRow>& rows);

// Writes the definition in one transaction: a new one (id 0) gets a
// GLMcLdg row named `name`; an existing one loses its layouts "MC"/"MCC" +
// id when its numbers of debit or credit columns changed.  Its columns are
// written afresh.  The definition's id.
Result<std::int32_t> SaveMcDefinition(Db& db, std::int32_t id, const QString& name, const QString& ledgerAccount,
                                      std::int32_t cls, const std::vector<McEditRow>& rows, int debitAtLoad,
                                      int creditAtLoad);

// Deletes a definition, its columns and its layouts in one transaction.
Result<void> DeleteMcDefinition(Db& db, std::int32_t id);

}  // namespace qb::books
