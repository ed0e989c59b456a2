/*
 * Decodes SQLite's on-disk format directly from a read-only mapping of the file. open() checks the
 * header and sets the page size, usable size, page count and text encoding that later calls only
 * read. A caller normally takes root page numbers from schema(), itself a walkTable() of page 1,
 * and hands them to walkTable() or countIndex(). Both run on walkTree(), which finds the pages;
 * for a table leaf, each cell then goes through varint() for size and rowid, payload() to join its
 * bytes, and decodeRecord() to turn them into values.
 */
#include "platform/sql/page_reader.h"

#include <QSet>
#include <algorithm>
#include <cstring>

namespace qb {

namespace {

std::uint32_t be16(const unsigned char* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// SQLite's variable-length integer; false when it runs past `end`.
bool varint(const unsigned char*& p, const unsigned char* end, std::int64_t* out) {
    std::uint64_t v = 0;
    for (int i = 0; i < 9; ++i) {
        if (p >= end)
            return false;
        const unsigned char b = *p++;
        if (i == 8) {
            v = (v << 8) | b;
            *out = std::int64_t(v);
            return true;
        }
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80)) {
            *out = std::int64_t(v);
            return true;
        }
    }
    return false;
}

// Bytes a value takes in the record body, or -1 for a type that cannot occur. From 12 up, even
// types are blobs and odd ones texts; the integer division serves both, so 16 and 17 each mean 2
// bytes.
std::int64_t serialSize(std::int64_t type) {
    static const int fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 0)
        return -1;
    if (type < 10)
        return fixed[type];
    if (type < 12)
        return -1;  // reserved
    return (type - 12) / 2;
}

std::int64_t bigEndianInt(const unsigned char* p, int bytes) {
    // Starting from all ones keeps a short negative number negative: the single byte 0xFF gives
    // -1, and 0xFF 0x00 gives -256. With 8 bytes the starting value is shifted out entirely.
    std::uint64_t v = (p[0] & 0x80) ? ~std::uint64_t(0) : 0;  // sign extension
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return std::int64_t(v);
}

constexpr unsigned char kInteriorIndex = 2, kInteriorTable = 5, kLeafIndex = 10, kLeafTable = 13;

}  // namespace

Result<std::unique_ptr<PageReader>> PageReader::open(const QString& path) {
    std::unique_ptr<PageReader> r(new PageReader);
    r->m_file.setFileName(path);
    if (!r->m_file.open(QIODevice::ReadOnly))
        return Error{Error::DataError, QStringLiteral("cannot read %1").arg(path)};
    r->m_size = r->m_file.size();
    // Also guarantees that the fixed header offsets read below lie inside the mapping.
    if (r->m_size < 512)
        return Error{Error::DataError, QStringLiteral("%1 is too short to be a database").arg(path)};
    r->m_data = r->m_file.map(0, r->m_size);
    if (!r->m_data)
        return Error{Error::DataError, QStringLiteral("cannot map %1").arg(path)};
    const unsigned char* h = r->m_data;
    // Sixteen bytes, so the literal's closing zero byte is compared too.
    if (std::memcmp(h, "SQLite format 3", 16) != 0)
        return Error{Error::DataError, QStringLiteral("%1 has no database header").arg(path)};
    std::uint32_t pageSize = be16(h + 16);
    // The two-byte field cannot hold 65536, so the format writes 1 for it.
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return Error{Error::DataError, QStringLiteral("%1 has a damaged header").arg(path)};
    r->m_pageSize = int(pageSize);
    // Byte 20 is the space reserved at the end of each page; cells and overflow data stop before
    // it.
    r->m_usable = int(pageSize) - h[20];
    if (r->m_usable < 480)
        return Error{Error::DataError, QStringLiteral("%1 has a damaged header").arg(path)};
    // The division drops a partial page at the end of the file, so page() never returns one that
    // runs past the mapping.
    r->m_pageCount = r->m_size / pageSize;
    const std::uint32_t encoding = be32(h + 56);
    r->m_encoding = encoding >= 1 && encoding <= 3 ? int(encoding) : 1;
    return r;
}

std::int32_t PageReader::userVersion() const { return std::int32_t(be32(m_data + 60)); }
std::int32_t PageReader::applicationId() const { return std::int32_t(be32(m_data + 68)); }

PageReader::~PageReader() {
    // open() can give up before mapping, hence the test. The unmapping runs before m_file is
    // destroyed.
    if (m_data)
        m_file.unmap(const_cast<unsigned char*>(m_data));
}

// Pages count from 1. Null for 0 or a number past the end, which is how callers notice a bad link.
const unsigned char* PageReader::page(std::int64_t number) const {
    if (number < 1 || number > m_pageCount)
        return nullptr;
    return m_data + (number - 1) * m_pageSize;
}

// The cell's payload of `size` bytes: the part on the page, then the
// overflow chain.  False when the chain leaves the file, loops or the
// sizes do not fit.
bool PageReader::payload(const unsigned char* p, const unsigned char* pageEnd, std::int64_t size,
                         std::int64_t maxLocal, QByteArray* out) const {
    // No payload can be larger than the file holding it; this also bounds the reserve() below for
    // a damaged size.
    if (size < 0 || size > m_size)
        return false;
    const std::int64_t minLocal = (std::int64_t(m_usable) - 12) * 32 / 255 - 23;
    std::int64_t local = size;
    if (size > maxLocal) {
        // The local part is chosen so that the rest fills whole overflow pages, if that fits. With
        // 4096 usable bytes and maxLocal 4061, minLocal is 489: size 5000 keeps 908 here and 4092
        // go to one overflow page; size 4100 gives k = 4100, too much, so only 489 stay.
        const std::int64_t k = minLocal + (size - minLocal) % (m_usable - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    if (p + local > pageEnd)
        return false;
    out->clear();
    out->reserve(int(size));
    out->append(reinterpret_cast<const char*>(p), int(local));
    if (local == size)
        return true;
    if (p + local + 4 > pageEnd)
        return false;
    // An overflow page starts with the next page's number, then up to m_usable - 4 bytes of data.
    // A chain that ends early leads to page 0, which page() refuses.
    std::int64_t next = be32(p + local);
    QSet<std::int64_t> seen;
    while (out->size() < size) {
        const unsigned char* ov = page(next);
        if (!ov || seen.contains(next))
            return false;
        seen.insert(next);
        const std::int64_t take = std::min<std::int64_t>(m_usable - 4, size - out->size());
        out->append(reinterpret_cast<const char*>(ov + 4), int(take));
        next = be32(ov);
    }
    return true;
}

bool PageReader::decodeRecord(const QByteArray& bytes, std::vector<Value>* values) const {
    const auto* start = reinterpret_cast<const unsigned char*>(bytes.constData());
    const unsigned char* end = start + bytes.size();
    const unsigned char* p = start;
    std::int64_t headerSize = 0;
    if (!varint(p, end, &headerSize) || headerSize < 1 || headerSize > bytes.size())
        return false;
    const unsigned char* headerEnd = start + headerSize;
    std::vector<std::int64_t> types;
    std::int64_t bodySize = 0;
    while (p < headerEnd) {
        std::int64_t t = 0;
        if (!varint(p, headerEnd, &t))
            return false;
        const std::int64_t n = serialSize(t);
        if (n < 0)
            return false;
        types.push_back(t);
        bodySize += n;
    }
    // The header must end exactly on a type, and header plus body must fill the record. The second
    // loop relies on this to read values without checking bounds again.
    if (p != headerEnd || headerSize + bodySize != bytes.size())
        return false;
    values->clear();
    const unsigned char* b = headerEnd;
    for (const std::int64_t t : types) {
        const std::int64_t n = serialSize(t);
        switch (t) {
        case 0: values->emplace_back(Value::null()); break;
        case 1: case 2: case 3: case 4: case 5: case 6:
            values->emplace_back(bigEndianInt(b, int(n)));
            break;
        case 7: {
            // The stored bits are a big-endian double; they are put in native order as an integer,
            // then copied over unchanged.
            const std::uint64_t bits = std::uint64_t(bigEndianInt(b, 8));
            double d;
            std::memcpy(&d, &bits, sizeof d);
            values->emplace_back(d);
            break;
        }
        // Types 8 and 9 are the constants 0 and 1, with no bytes in the body.
        case 8: values->emplace_back(std::int64_t(0)); break;
        case 9: values->emplace_back(std::int64_t(1)); break;
        default:
            if (t % 2 == 0) {
                values->emplace_back(QByteArray(reinterpret_cast<const char*>(b), int(n)));
            } else if (m_encoding == 1) {
                values->emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(b), int(n)));
            } else {
                QString text;
                for (std::int64_t i = 0; i + 1 < n; i += 2)
                    text.append(QChar(m_encoding == 2 ? char16_t(b[i] | (b[i + 1] << 8))
                                                      : char16_t((b[i] << 8) | b[i + 1])));
                values->emplace_back(text);
            }
        }
        b += n;
    }
    return true;
}

void PageReader::walkTree(std::int64_t root, bool table, TreeWalk& walk, const PageFn& onPage) const {
    const unsigned char interior = table ? kInteriorTable : kInteriorIndex;
    const unsigned char leaf = table ? kLeafTable : kLeafIndex;
    QSet<std::int64_t> seen;
    std::vector<std::int64_t> stack{root};
    while (!stack.empty()) {
        const std::int64_t number = stack.back();
        stack.pop_back();
        const unsigned char* pg = page(number);
        // A page seen before is refused, so links that form a loop cannot keep the walk going.
        if (!pg || seen.contains(number)) {
            ++walk.damagedPages;
            continue;
        }
        seen.insert(number);
        // Page 1 carries the 100-byte file header before its b-tree header, yet its cell pointers
        // still count from the start of the page.
        const unsigned char* h = pg + (number == 1 ? 100 : 0);
        TreePage p;
        p.page = pg;
        p.end = pg + m_usable;
        const unsigned char type = h[0];
        if (type != interior && type != leaf) {
            ++walk.damagedPages;
            continue;
        }
        p.leaf = type == leaf;
        p.cells = be16(h + 3);
        // An interior page's header is four bytes longer, for its rightmost child's number at
        // offset 8, which no cell holds.
        p.pointers = h + (p.leaf ? 8 : 12);
        p.contentStart = p.pointers + 2 * p.cells;
        if (p.contentStart > p.end) {
            ++walk.damagedPages;
            continue;
        }
        if (!p.leaf) {
            // Every cell of an interior page starts with its child's number.
            std::vector<std::int64_t> children;
            bool bad = false;
            for (std::uint32_t i = 0; i < p.cells && !bad; ++i) {
                const unsigned char* c = p.cell(i);
                bad = c < p.contentStart || c + 4 > p.end;
                if (!bad)
                    children.push_back(be32(c));
            }
            if (bad) {
                ++walk.damagedPages;
                continue;
            }
            children.push_back(be32(h + 8));
            // Pushed in reverse, so rows come in key order.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(*it);
        }
        onPage(p);
    }
}

TreeWalk PageReader::walkTable(std::int64_t root, const RowFn& onRow) const {
    TreeWalk walk;
    QByteArray bytes;
    std::vector<Value> values;
    // The most payload a table leaf cell keeps on its page. Index cells have a different limit, so
    // this value must not be used to decode them.
    const std::int64_t maxLocal = m_usable - 35;
    walkTree(root, true, walk, [&](const TreePage& p) {
        if (!p.leaf)
            return;
        for (std::uint32_t i = 0; i < p.cells; ++i) {
            const unsigned char* c = p.cell(i);
            std::int64_t size = 0, rowid = 0;
            // The order matters: the varint calls move `c` past size and rowid, leaving it at the
            // payload.
            if (c < p.contentStart || c >= p.end || !varint(c, p.end, &size) || !varint(c, p.end, &rowid) ||
                !payload(c, p.end, size, maxLocal, &bytes) || !decodeRecord(bytes, &values)) {
                ++walk.damagedCells;
                continue;
            }
            ++walk.rows;
            // `values` is reused for the next row, so a callback must copy what it keeps. An
            // INTEGER PRIMARY KEY column is stored as Null, its value being the rowid.
            onRow(rowid, values);
        }
    });
    return walk;
}

// Adds up the cell counts in the page headers without decoding a cell, so damagedCells stays 0
// here.
TreeWalk PageReader::countIndex(std::int64_t root) const {
    TreeWalk walk;
    // An index holds entries on its interior pages too.
    walkTree(root, false, walk, [&](const TreePage& p) { walk.rows += p.cells; });
    return walk;
}

std::vector<SchemaRecord> PageReader::schema(TreeWalk* walkOut) const {
    std::vector<SchemaRecord> records;
    const TreeWalk walk = walkTable(1, [&](std::int64_t, const std::vector<Value>& v) {
        // A shorter row is left out of the result but still counts in the walk's rows.
        if (v.size() < 5)
            return;
        SchemaRecord r;
        r.type = v[0].toText();
        r.name = v[1].toText();
        r.tableName = v[2].toText();
        // Views and triggers have no tree and carry root page 0; walking that would only report a
        // damaged page.
        r.rootPage = v[3].toInt();
        r.sql = v[4].isNull() ? QString() : v[4].toText();
        records.push_back(std::move(r));
    });
    if (walkOut)
        *walkOut = walk;
    return records;
}

}  // namespace qb
