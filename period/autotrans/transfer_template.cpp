/*
 * Keeps automatic transfer templates in GLRecur and GLRecurEntry and converts period lists between
 * text and flags. Loading fills a TransferTemplate from its header row and then its entries.
 * Saving replaces all stored entries with the ones in memory, so the struct must be complete
 * before it is written. Functions that change rows do so inside a write transaction and commit
 * last. The period functions do not touch the database and work on flags whose index 0 is unused.
 */
#include "period/autotrans/transfer_template.h"

#include "common/date_helpers.h"
#include "db/schema/template.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <array>

namespace qb::period {

namespace {

// The position in this array is the stored FTransType value, so the order must match the
// TransferType constants. Moving a text would give existing entries another meaning.
const std::array<const char*, 5> kTypeTexts = {"转入", "按比例转出余额", "按比例转出发生额", "按公式转出", "按公式转入"};

}  // namespace

QString TransferTypeText(int type) {
    if (type < 0 || type >= int(kTypeTexts.size()))
        return {};
    return QString::fromUtf8(kTypeTexts[size_t(type)]);
}

// The match is exact. The empty text that TransferTypeText gives for an unknown type comes back as
// -1, since no entry of the table is empty.
int TransferTypeOfText(const QString& text) {
    for (size_t i = 0; i < kTypeTexts.size(); ++i)
        if (text == QString::fromUtf8(kTypeTexts[i]))
            return int(i);
    return -1;
}

TransferTemplateEntry BlankTransferEntry() {
    TransferTemplateEntry e;
    e.exp = QStringLiteral("   ");
    return e;
}

int TransferTemplate::transInCount() const {
    int n = 0;
    for (const TransferTemplateEntry& e : entries)
        if (IsTransferIn(e.type))
            ++n;
    return n;
}

void RegisterAutoTransferTables() {
    const QString owner = QStringLiteral("period.autotrans");
    // The owner name is the key that makes a second call do nothing.
    if (db::HasTemplateContribution(owner))
        return;
    db::TemplateContribution c;
    c.owner = owner;
    // AUTOINCREMENT ids start at 1, which leaves 0 free to mean "not stored" or "not found". The
    // name index is unique and ignores ASCII letter case, so "Rent" and "RENT" cannot both be
    // stored. The FNo index is not unique, so renumbering row by row may pass through equal
    // numbers.
    c.tables = {
        {"GLRecur", R"(CREATE TABLE GLRecur (
    FRecurID INTEGER PRIMARY KEY AUTOINCREMENT, FRecurName TEXT(60) COLLATE NOCASE NOT NULL,
    FVchGroup TEXT(8), FNo INTEGER, FPeriods TEXT(255));
CREATE UNIQUE INDEX GLRecur_SecondaryKey ON GLRecur (FRecurName);
CREATE INDEX GLRecur_FNo ON GLRecur (FNo))"},
        {"GLRecurEntry", R"(CREATE TABLE GLRecurEntry (
    FRecurID INTEGER NOT NULL, FEntryID SMALLINT NOT NULL, FExp TEXT(60),
    FAcctID TEXT(15) COLLATE NOCASE, FClsID INTEGER, FObjID TEXT(20) COLLATE NOCASE, FDC TEXT(1),
    FTransType SMALLINT, FIsNew SMALLINT, FTransRate DOUBLE, FCyID TEXT(6),
    FAmountFor TEXT, FAmount TEXT, FQty TEXT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FRecurID, FEntryID)))"},
    };
    db::RegisterTemplateTables(std::move(c));
}

void ParsePeriodList(std::vector<bool>& flags, const QString& text) {
    for (size_t i = 1; i < flags.size(); ++i)
        flags[i] = false;
    if (text.trimmed().isEmpty())
        return;
    QString rest = text;
    qsizetype comma;
    // For "1,3-5" the loop marks "1" and leaves "3-5" as the rest, which the call after the loop
    // marks.
    while ((comma = rest.indexOf(QLatin1Char(','))) >= 0) {
        common::MarkPeriodRange(flags, rest.left(comma));
        rest = rest.mid(comma + 1);
    }
    common::MarkPeriodRange(flags, rest);
}

QString FormatPeriodList(const std::vector<bool>& flags) {
    QStringList runs;
    // An empty vector gives -1 here, so the loop is skipped and the text is empty.
    const int n = int(flags.size()) - 1;
    for (int i = 1; i <= n; ++i) {
        if (!flags[size_t(i)])
            continue;
        // k moves to the last period of the run that starts at i. With 1, 2, 3, 7 and 8 marked,
        // the first run ends at 3 and becomes "1-3"; the second has just two periods and becomes
        // "7,8".
        int k = i;
        while (k + 1 <= n && flags[size_t(k + 1)])
            ++k;
        if (k == i)
            runs << QString::number(i);
        else if (k == i + 1)
            runs << QString::number(i) << QString::number(k);
        else
            runs << QStringLiteral("%1-%2").arg(i).arg(k);
        // Continues behind the run; otherwise its later periods would be written again.
        i = k;
    }
    return runs.join(QLatin1Char(','));
}

bool IsTemplateDueInPeriod(const QString& text, int period, int periodsPerYear) {
    // This check also protects the index below: with 12 periods the flags end at index 12, so
    // period 13 must be turned away here.
    if (period < 1 || period > periodsPerYear)
        return false;
    std::vector<bool> flags(size_t(periodsPerYear) + 1, false);
    ParsePeriodList(flags, text);
    return flags[size_t(period)];
}

QString DefaultPeriodList(int periodsPerYear) {
    return QStringLiteral("1-%1").arg(periodsPerYear);
}

Result<bool> LoadTransferTemplate(Db& db, std::int32_t recurId, TransferTemplate& t) {
    auto h = db.prepare("SELECT FRecurName, FVchGroup, FNo, FPeriods FROM GLRecur WHERE FRecurID = ?");
    if (!h)
        return h.error();
    h->bind(1, recurId);
    auto found = h->next();
    if (!found)
        return found.error();
    if (!*found)
        return false;
    // Reset only once the header row is found, so a result of false leaves the caller's template
    // as it was. An error while reading entries can leave it partly filled.
    t = TransferTemplate{};
    t.recurId = recurId;
    ReadColumns(*h, 0, t.name, t.group, t.no, t.periods);
    auto q = db.prepare("SELECT FEntryID, FExp, FAcctID, FObjID, FDC, FTransType, FIsNew, FTransRate, FCyID, "
                        "FAmountFor, FAmount, FQty FROM GLRecurEntry WHERE FRecurID = ? ORDER BY FEntryID");
    if (!q)
        return q.error();
    q->bind(1, recurId);
    int expected = 0;
    for (;;) {
        auto more = q->next();
        if (!more)
            return more.error();
        // Entries are numbered 0, 1, ...: reading stops at the first gap.
        if (!*more || q->getInt(0) != expected)
            break;
        ++expected;
        TransferTemplateEntry e;
        ReadColumns(*q, 1, e.exp, e.account, e.item);
        // A NULL side is read as debit, and a NULL currency further down as "*".
        e.dc = q->isNull(4) ? QStringLiteral("D") : q->getText(4);
        e.type = int(q->getInt(5));
        e.isNew = q->getInt(6) != 0 ? -1 : 0;
        e.ratio = q->getDouble(7);
        e.currency = q->isNull(8) ? QStringLiteral("*") : q->getText(8);
        ReadColumns(*q, 9, e.amountForFormula, e.amountFormula, e.qtyFormula);
        t.entries.push_back(std::move(e));
    }
    return true;
}

Result<std::vector<TemplateListRow>> ReadTemplateList(Db& db) {
    auto q = db.prepare("SELECT FRecurID, FPeriods, FRecurName FROM GLRecur ORDER BY FNo, FRecurID");
    if (!q)
        return q.error();
    std::vector<TemplateListRow> rows;
    Query& row = *q;
    auto r = row.forEach([&] { rows.push_back({std::int32_t(row.getInt(0)), row.getText(1), row.getText(2)}); });
    if (!r)
        return r.error();
    return rows;
}

Result<std::int32_t> FindTemplateByName(Db& db, const QString& name) {
    auto v = db.scalar("SELECT FRecurID FROM GLRecur WHERE FRecurName = ?", {name});
    if (!v)
        return v.error();
    return v->isEmpty() ? 0 : std::int32_t(v->toInt());
}

Result<void> DeleteTransferTemplate(Db& db, std::int32_t recurId) {
    WriteTransaction tx(db);
    if (!tx.active())
        return Error{3260, QStringLiteral("BEGIN")};
    if (auto r = db.exec("DELETE FROM GLRecurEntry WHERE FRecurID = ?", {recurId}); !r)
        return r.error();
    if (auto r = db.exec("DELETE FROM GLRecur WHERE FRecurID = ?", {recurId}); !r)
        return r.error();
    return tx.commit();
}

Result<void> StoreTemplateOrder(Db& db, const std::vector<std::int32_t>& ids) {
    WriteTransaction tx(db);
    if (!tx.active())
        return Error{3260, QStringLiteral("BEGIN")};
    auto q = db.prepare("UPDATE GLRecur SET FNo = ? WHERE FRecurID = ?");
    if (!q)
        return q.error();
    // The position in the list becomes FNo: ids 7, 3, 9 get 0, 1, 2. Templates not in the list
    // keep their old number.
    for (size_t i = 0; i < ids.size(); ++i) {
        q->bind(1, int(i)).bind(2, ids[i]);
        if (auto r = q->exec(); !r)
            return r.error();
    }
    return tx.commit();
}

Result<void> WriteTransferTemplate(Db& db, TransferTemplate& t, const QString& baseCurrency) {
    WriteTransaction tx(db);
    if (!tx.active())
        return Error{3260, QStringLiteral("BEGIN")};
    std::int32_t id = t.recurId;
    bool stored = false;
    // An id whose row is gone falls through to the insert and gets a new id.
    if (id != 0) {
        auto v = db.scalar("SELECT FRecurID FROM GLRecur WHERE FRecurID = ?", {id});
        if (!v)
            return v.error();
        stored = !v->isEmpty();
    }
    if (stored) {
        // The old entries must go first, because the new ones reuse the same FRecurID and FEntryID
        // keys and may be fewer.
        if (auto r = db.exec("DELETE FROM GLRecurEntry WHERE FRecurID = ?", {id}); !r)
            return r.error();
        if (auto r = db.exec("UPDATE GLRecur SET FRecurName = ?, FVchGroup = ?, FPeriods = ? WHERE FRecurID = ?",
                             {t.name, t.group, t.periods, id});
            !r)
            return r.error();
    } else {
        // A new template goes last in the list.
        auto r = db.exec("INSERT INTO GLRecur (FRecurName, FVchGroup, FNo, FPeriods) "
                         "VALUES (?, ?, (SELECT coalesce(max(FNo), -1) + 1 FROM GLRecur), ?)",
                         {t.name, t.group, t.periods});
        if (!r)
            return r.error();
        // Read before the entries are inserted, since those inserts change the last row id.
        id = std::int32_t(db.lastInsertId());
    }
    const int transIn = t.transInCount();
    auto cls = db.prepare("SELECT coalesce(FClsID, 0) FROM GLAcct WHERE FAcctID = ?");
    auto ins = db.prepare("INSERT INTO GLRecurEntry (FRecurID, FEntryID, FExp, FAcctID, FClsID, FObjID, FDC, "
                          "FTransType, FIsNew, FTransRate, FCyID, FAmountFor, FAmount, FQty) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!cls)
        return cls.error();
    if (!ins)
        return ins.error();
    for (size_t i = 0; i < t.entries.size(); ++i) {
        const TransferTemplateEntry& e = t.entries[i];
        // Without an item, both class and item are stored as NULL and the account is not looked
        // up.
        Value clsId = Value::null(), item = Value::null();
        if (!e.item.isEmpty()) {
            cls->bind(1, e.account);
            auto found = cls->next();
            if (!found)
                return found.error();
            if (!*found)
                return Error::data(QStringLiteral("GLAcct ") + e.account);
            clsId = Value(std::int32_t(cls->getInt(0)));
            item = Value(e.item);
            // SQLite refuses new bindings on a statement still standing on a row, so it is reset
            // for the next entry.
            cls->reset();
        }
        // transIn counts both transfer-in types. A lone type 0 entry with 40 is stored as 0, but
        // beside a type 4 entry it keeps 40.
        const double ratio = (e.type == TransferType::In && transIn < 2) ? 0.0 : e.ratio;
        ins->bind(1, id).bind(2, int(i)).bind(3, e.exp).bind(4, e.account).bind(5, clsId).bind(6, item);
        ins->bind(7, e.dc).bind(8, e.type).bind(9, e.isNew != 0 ? -1 : 0).bind(10, ratio);
        ins->bind(11, e.currency.trimmed().isEmpty() ? baseCurrency : e.currency);
        ins->bind(12, e.amountForFormula).bind(13, e.amountFormula).bind(14, e.qtyFormula);
        if (auto r = ins->exec(); !r)
            return r.error();
    }
    if (auto r = tx.commit(); !r)
        return r;
    // Set only after the commit, so a failed write leaves the caller's id unchanged.
    t.recurId = id;
    return {};
}

}  // namespace qb::period
