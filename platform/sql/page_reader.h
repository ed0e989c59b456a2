#pragma once
// Reads the rows of a damaged SQLite file page by page, without the engine:
// the repair's source.  The engine stops a table at its first unreadable
// page; this reader walks each table's b-tree from its root, skips a page
// that does not hold together (bad type, cells outside the page, broken
// overflow chain, a record whose sizes do not add up) and goes on with the
// next, so every row on a readable page is kept.  Index trees are counted,
// which tells how many rows a table had when its index survived.
//
// The file is mapped read-only and never written.  UTF-8, UTF-16LE and
// UTF-16BE texts are read; WITHOUT ROWID tables are not walked (their rows
// live in an index tree): callers read those through the engine.

#include "platform/result.h"
#include "platform/value.h"

#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qb {

struct SchemaRecord {
    QString type;  // "table", "index", "view", "trigger"
    QString name;
    QString tableName;
    std::int64_t rootPage = 0;
    QString sql;
};

struct TreeWalk {
    std::int64_t rows = 0;       // rows (table) or entries (index) read
    int damagedPages = 0;        // pages skipped, with what hangs below them
    std::int64_t damagedCells = 0;  // single cells that did not decode
    bool clean() const { return damagedPages == 0 && damagedCells == 0; }
};

class PageReader {
public:
    // Fails when the file cannot be read or its header is not a database
    // header (then nothing of it can be told apart).
    static Result<std::unique_ptr<PageReader>> open(const QString& path);
    ~PageReader();

    int pageSize() const { return m_pageSize; }
    std::int64_t pageCount() const { return m_pageCount; }
    // The header's user version and application id, copied into a rebuilt file.
    std::int32_t userVersion() const;
    std::int32_t applicationId() const;

    // The catalogue, read from the tree of page 1; rows that do not decode
    // are left out (counted in the walk).
    std::vector<SchemaRecord> schema(TreeWalk* walk = nullptr) const;

    // Calls onRow(rowid, values) for every readable row of the table tree at
    // `root`.  Values: Null, Int, Double, Text or Blob as stored.
    using RowFn = std::function<void(std::int64_t rowid, const std::vector<Value>& values)>;
    TreeWalk walkTable(std::int64_t root, const RowFn& onRow) const;
    // Counts the entries of the index tree at `root`.
    TreeWalk countIndex(std::int64_t root) const;

private:
    PageReader() = default;
    const unsigned char* page(std::int64_t number) const;
    bool payload(const unsigned char* cell, const unsigned char* pageEnd, std::int64_t size, std::int64_t maxLocal,
                 QByteArray* out) const;
    bool decodeRecord(const QByteArray& bytes, std::vector<Value>* values) const;

    // A page of a b-tree that holds together: its cells' pointers lie within it.
    struct TreePage {
        const unsigned char* page = nullptr;
        const unsigned char* pointers = nullptr;
        const unsigned char* contentStart = nullptr;  // just after the pointers
        const unsigned char* end = nullptr;           // end of the usable bytes
        std::uint32_t cells = 0;
        bool leaf = false;
        const unsigned char* cell(std::uint32_t i) const {
            return page + ((pointers[2 * i] << 8) | pointers[2 * i + 1]);
        }
    };
    using PageFn = std::function<void(const TreePage&)>;
    // Walks the table (or index) tree at `root` depth first, children in key
    // order, calling onPage for every page that holds together; a page that
    // does not (wrong type, pointers or children outside it, seen before)
    // counts in walk.damagedPages and is skipped with what hangs below it.
    void walkTree(std::int64_t root, bool table, TreeWalk& walk, const PageFn& onPage) const;

    QFile m_file;
    const unsigned char* m_data = nullptr;
    std::int64_t m_size = 0;
    int m_pageSize = 0;
    int m_usable = 0;
    std::int64_t m_pageCount = 0;
    int m_encoding = 1;  // 1 UTF-8, 2 UTF-16LE, 3 UTF-16BE
};

}  // namespace qb
