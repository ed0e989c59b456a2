/*
 * Loads two whole tables into memory as rows keyed by lower-case column name, answers lookups and
 * edits on those rows, and writes them back as a full replacement. Formats are found by the triple
 * fnote, ftype and fid; the second table's rows are reached through a format's fcataid. load must
 * run before commit, because it also records the column lists, and a table with no recorded
 * columns is not written.
 */
#include "voucher/print/dlgPrintFormat_copies.h"

#include "platform/sql/db.h"

#include <algorithm>

namespace qb::voucher {

namespace {

// The column names come from the schema and not from the query, so a table without rows still has
// its columns recorded and can be filled later.
Result<void> ReadTable(Db& db, const QString& table, QStringList& columns, std::vector<PrintFormatRow>& rows) {
    columns.clear();
    rows.clear();
    for (const ColumnInfo& c : db.columns(table))
        columns << c.name;
    if (columns.isEmpty())
        return {};  // a set without the table has no formats
    auto q = db.prepare(QStringLiteral("SELECT * FROM ") + Db::quoteName(table));
    if (!q)
        return q.error();
    return q->forEach([&] {
        PrintFormatRow row;
        for (int i = 0; i < q->columnCount(); ++i)
            row[q->columnName(i).toLower()] = q->value(i);
        rows.push_back(std::move(row));
    });
}

// Needs the caller's transaction around it: the table is emptied first, and an error can return
// with only some of the rows inserted.
Result<void> WriteTable(Db& db, const QString& table, const QStringList& columns,
                        const std::vector<PrintFormatRow>& rows) {
    if (columns.isEmpty())
        return {};
    if (auto r = db.exec(QStringLiteral("DELETE FROM ") + Db::quoteName(table)); !r)
        return r.error();
    QStringList names;
    QStringList marks;
    for (const QString& c : columns) {
        names << Db::quoteName(c);
        marks << QStringLiteral("?");
    }
    auto q = db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(Db::quoteName(table), names.join(u','), marks.join(u',')));
    if (!q)
        return q.error();
    for (const PrintFormatRow& row : rows) {
        Params params;
        for (const QString& c : columns) {
            const auto it = row.find(c.toLower());
            // A column the row lacks, as in a row made by ensure, is written as null. A row key
            // that names no column is left out.
            params.push_back(it == row.end() ? Value::null() : it->second);
        }
        q->reset();
        q->bindAll(params);
        if (auto r = q->exec(); !r)
            return r.error();
    }
    return {};
}

// A row without fnote or ftype reads as -99 and so stays out of pair (0, -1); a fallback of 0
// would count it as kind 0.
bool InPair(const PrintFormatRow& row, int kind, int type) {
    return PrintFormatCopies::intOf(row, "fnote", -99) == kind && PrintFormatCopies::intOf(row, "ftype", -99) == type;
}

}  // namespace

// The column must be given in lower case, as ReadTable stores it. A null value and an absent
// column both give the fallback.
int PrintFormatCopies::intOf(const PrintFormatRow& row, const char* column, int fallback) {
    const auto it = row.find(QString::fromLatin1(column));
    if (it == row.end() || it->second.isMissing())
        return fallback;
    return int(it->second.toInt());
}

bool PrintFormatCopies::isEmpty(const PrintFormatRow& row, const char* column) {
    const auto it = row.find(QString::fromLatin1(column));
    return it == row.end() || it->second.isMissing() || it->second.toText().trimmed().isEmpty();
}

Result<void> PrintFormatCopies::load(Db& db) {
    if (auto r = ReadTable(db, QStringLiteral("GLPrnFormat"), m_formatColumns, m_formats); !r)
        return r;
    return ReadTable(db, QStringLiteral("GLPrnCata"), m_cataColumns, m_catas);
}

// The pointers lead into m_formats, so they hold only until ensure adds a row or remove erases
// one.
std::vector<const PrintFormatRow*> PrintFormatCopies::pair(int kind, int type) const {
    std::vector<const PrintFormatRow*> out;
    for (const PrintFormatRow& row : m_formats) {
        if (InPair(row, kind, type))
            out.push_back(&row);
    }
    std::sort(out.begin(), out.end(),
              [](const PrintFormatRow* a, const PrintFormatRow* b) { return intOf(*a, "fid") < intOf(*b, "fid"); });
    return out;
}

const PrintFormatRow* PrintFormatCopies::find(int kind, int type, int id) const {
    for (const PrintFormatRow& row : m_formats) {
        if (InPair(row, kind, type) && intOf(row, "fid", -1) == id)
            return &row;
    }
    return nullptr;
}

// A new row carries just its three key fields, so readers get their fallbacks for the rest. The
// reference is into a vector and must not be kept across another ensure or remove.
PrintFormatRow& PrintFormatCopies::ensure(int kind, int type, int id) {
    for (PrintFormatRow& row : m_formats) {
        if (InPair(row, kind, type) && intOf(row, "fid", -1) == id)
            return row;
    }
    PrintFormatRow row;
    row[QStringLiteral("fnote")] = Value(kind);
    row[QStringLiteral("ftype")] = Value(type);
    row[QStringLiteral("fid")] = Value(id);
    m_formats.push_back(std::move(row));
    return m_formats.back();
}

std::optional<int> PrintFormatCopies::defaultId(int kind, int type) const {
    const auto rows = pair(kind, type);
    if (rows.empty())
        return std::nullopt;
    return intOf(*rows.front(), "fdefaultid", -1);
}

// The default is repeated on each row of the pair, so it survives the removal of one of them. A
// row added afterwards has none until this is called again.
void PrintFormatCopies::setDefault(int kind, int type, int id) {
    for (PrintFormatRow& row : m_formats) {
        if (InPair(row, kind, type))
            row[QStringLiteral("fdefaultid")] = Value(id);
    }
}

// Gaps are not filled: ids 1, 2 and 5 give 6. After 5 is removed the answer is 3.
int PrintFormatCopies::nextId(int kind, int type) const {
    int maxId = 0;
    for (const PrintFormatRow* row : pair(kind, type))
        maxId = std::max(maxId, intOf(*row, "fid"));
    return maxId + 1;
}

void PrintFormatCopies::remove(int kind, int type, int id) {
    const PrintFormatRow* row = find(kind, type, id);
    if (!row)
        return;
    // Copied out before anything is erased, because row points into m_formats.
    const int cata = intOf(*row, "fcataid", -1);
    if (cata != -1) {
        // The fallback differs from the -1 above, so a row without an fcataid never matches.
        std::erase_if(m_catas, [cata](const PrintFormatRow& c) { return intOf(c, "fcataid", -2) == cata; });
    }
    std::erase_if(m_formats, [&](const PrintFormatRow& r) { return InPair(r, kind, type) && intOf(r, "fid", -1) == id; });
}

Result<void> PrintFormatCopies::commit(Db& db) const {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = WriteTable(db, QStringLiteral("GLPrnCata"), m_cataColumns, m_catas); !r)
        return r;
    if (auto r = WriteTable(db, QStringLiteral("GLPrnFormat"), m_formatColumns, m_formats); !r)
        return r;
    return tx.commit();
}

}  // namespace qb::voucher
