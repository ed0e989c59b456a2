#pragma once
// The print format editor's own copies of the voucher print formats
// (GLPrnFormat) and copy lists (GLPrnCata): read when the editor opens,
// changed only in memory, written back over the live rows in one
// transaction when the user confirms.  Each open editor has its own, so a
// cancel never touches what another editor or the live tables hold.
#include "platform/result.h"
#include "platform/value.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// One row; columns by lower-case name (the engine matches names without
// regard to case: fww1 is FWW1).
using PrintFormatRow = std::map<QString, Value>;

class PrintFormatCopies {
public:
    // Reads every row of both live tables.  Columns a set lacks are simply
    // absent from the rows.
    Result<void> load(Db& db);

    // Rows of a (kind, type) pair in FID order.
    std::vector<const PrintFormatRow*> pair(int kind, int type) const;
    const PrintFormatRow* find(int kind, int type, int id) const;
    // The row, added with its key when missing.
    PrintFormatRow& ensure(int kind, int type, int id);
    // FDefaultID of the pair's first row; nullopt when the pair is empty.
    std::optional<int> defaultId(int kind, int type) const;
    void setDefault(int kind, int type, int id);
    // Max(FID) + 1 of the pair, 1 when it has none.
    int nextId(int kind, int type) const;
    // Removes a format and the copy list it names.
    void remove(int kind, int type, int id);

    // Replaces the live rows of both tables by the copies, in one
    // transaction; the live tables are unchanged when it fails.
    Result<void> commit(Db& db) const;

    static int intOf(const PrintFormatRow& row, const char* column, int fallback = 0);
    static bool isEmpty(const PrintFormatRow& row, const char* column);

private:
    std::vector<PrintFormatRow> m_formats;
    std::vector<PrintFormatRow> m_catas;
    QStringList m_formatColumns;
    QStringList m_cataColumns;
};

}  // namespace qb::voucher
