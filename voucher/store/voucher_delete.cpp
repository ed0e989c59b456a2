// Loading, deleting and voiding vouchers, and the lookups on stored vouchers.

#include "voucher/store/voucher_store.h"

#include "admin/key_lock.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QScopeGuard>
#include <optional>

namespace qb::voucher {

// The vouchers that the deletion under way takes along. A new deletion empties the list and puts
// its own voucher in front; planned vouchers and nested DeleteVoucher calls append theirs unless
// already there. The confirmation question is worded from it.
std::vector<VoucherId> DeletionList;

namespace {

// A function-local static is built at its first use, so hooks may be installed or read at start-up
// whatever order the global objects are built in.
VoucherStoreHooks& hooks() {
    static VoucherStoreHooks h;
    return h;
}

// The match is exact and case-sensitive; a blank module matches none of the codes.
bool moduleIn(const QString& m, std::initializer_list<const char*> codes) {
    for (const char* c : codes) {
        if (m == QLatin1String(c))
            return true;
    }
    return false;
}

// A table of a later module the set may not have yet, with the columns the
// store needs of it.
bool hasColumns(Db& db, const QString& table, std::initializer_list<const char*> columns) {
    // The table is tested before its columns, and one missing column is enough for false, so
    // callers can skip a module's SQL instead of failing on it.
    if (!db.tableExists(table))
        return false;
    for (const char* c : columns) {
        if (!db.columnExists(table, QString::fromUtf8(c)))
            return false;
    }
    return true;
}

// Rows of one voucher at a key, where the key columns of that table are
// named `period`, `group`, `number`.
bool hasRowAt(Db& db, const QString& table, const char* group, const char* number, const VoucherId& id) {
    // Table and column names cannot be bound as parameters, so they are put into the SQL text; the
    // key values are bound.
    if (!hasColumns(db, table, {"FPeriod", group, number}))
        return false;
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE FPeriod = ? AND %2 = ? AND %3 = ? LIMIT 1")
                           .arg(table, QString::fromUtf8(group), QString::fromUtf8(number)),
                       {id.period, id.group, id.number});
    // A failed lookup counts as no row, and its error must not stay behind as the current error of
    // the surrounding operation.
    ClearCurrentError();
    return v && !v->isEmpty();
}

// What the linked-source lookup needs of one entry row: the module code picks the source tables to
// look in, and hasTrans says that FTransID holds more than blanks.
struct StoredRow {
    QString module;
    bool hasTrans = false;
};

// Reads the module and business-number mark of each entry of the voucher; without a match the list
// is empty.
std::vector<StoredRow> storedRows(Db& db, const VoucherId& id) {
    std::vector<StoredRow> rows;
    auto q = db.prepare("SELECT FModule, FTransID FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? "
                        "ORDER BY FEntryID");
    if (!q)
        return rows;
    q->bind(1, id.period).bind(2, id.group).bind(3, id.number);
    (void)q->forEach([&] { rows.push_back({q->getText(0), !q->getText(1).trimmed().isEmpty()}); });
    ClearCurrentError();
    return rows;
}

// Addition documents (type 0) of the fixed-asset module at the voucher's
// key: their assets' other vouchers go with this one.
QStringList additionAssets(Db& db, const VoucherId& id) {
    QStringList assets;
    // A set without the fixed-asset table, or without one of these columns, has no additions to
    // report.
    if (!hasColumns(db, "FAVch", {"FPeriod", "FGroup", "FNum", "FType", "FAssetID"}))
        return assets;
    auto q = db.prepare("SELECT FAssetID FROM FAVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FType = 0");
    if (q) {
        q->bind(1, id.period).bind(2, id.group).bind(3, id.number);
        (void)q->forEach([&] { assets << q->getText(0); });
    }
    ClearCurrentError();
    return assets;
}

// The other change documents at the key go with their split rows.
Result<void> deleteChangeDocuments(Db& db, const VoucherId& id) {
    // Without the fixed-asset table there is nothing to remove, which is success and not an error.
    if (!hasColumns(db, "FAVch", {"FPeriod", "FGroup", "FNum", "FType", "FTypeNum", "FAssetID"}))
        return {};
    struct Doc {
        Value period, type, typeNum, asset;
    };
    // The keys are collected before anything is deleted, since the loop below deletes from FAVch,
    // the table this query reads.
    std::vector<Doc> docs;
    auto q = db.prepare("SELECT FPeriod, FType, FTypeNum, FAssetID FROM FAVch "
                        "WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FType <> 0");
    if (!q)
        return q.error();
    q->bind(1, id.period).bind(2, id.group).bind(3, id.number);
    if (auto r = q->forEach([&] { docs.push_back({q->value(0), q->value(1), q->value(2), q->value(3)}); }); !r)
        return r;
    for (const Doc& d : docs) {
        // The split tables come before FAVch, so a document's parts go before the document itself.
        // A table the set lacks, or that lacks a key column, is skipped.
        for (const char* t : {"FAVchDept", "FAVchDevalue", "FAVchExpense", "FAVchFor", "FAVch"}) {
            const QString table = QString::fromUtf8(t);
            if (!hasColumns(db, table, {"FPeriod", "FType", "FTypeNum", "FAssetID"}))
                continue;
            // The rows are found by the document's own key (period, type, type number, asset), as
            // that is what all five tables are tested for; the voucher number is only looked up in
            // FAVch.
            if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE FPeriod = ? AND FType = ? AND FTypeNum = ? "
                                                "AND FAssetID = ?")
                                     .arg(table),
                                 {d.period, d.type, d.typeNum, d.asset});
                !r)
                return r.error();
        }
    }
    return {};
}

// Inventory and sales documents lose their link to a deleted voucher.
Result<void> unlinkInventoryDocuments(Db& db, const VoucherId& id) {
    // One table with its own names for the voucher columns; ICVch calls them FVchGroup and
    // FVchNum, the others FGroup and FNum.
    struct Link {
        const char* table;
        const char* group;
        const char* number;
    };
    for (const Link& l : {Link{"ICBill", "FGroup", "FNum"}, Link{"ICInvoice", "FGroup", "FNum"},
                          Link{"ICPrice", "FGroup", "FNum"}, Link{"ICVch", "FVchGroup", "FVchNum"}}) {
        const QString t = QString::fromUtf8(l.table);
        if (!hasColumns(db, t, {"FPeriod", l.group, l.number}))
            continue;
        // %2 and %3 each stand twice in the text, to be cleared and to be matched. The WHERE
        // clause sees the values from before the update, so clearing them in the same statement is
        // sound. The document and its period stay.
        if (auto r = db.exec(QStringLiteral("UPDATE %1 SET %2 = NULL, %3 = NULL WHERE FPeriod = ? AND %2 = ? AND %3 = ?")
                                 .arg(t, QString::fromUtf8(l.group), QString::fromUtf8(l.number)),
                             {id.period, id.group, id.number});
            !r)
            return r.error();
    }
    return {};
}

// Names one bit of the linked-source mask for the question to the user; a bit without a case of
// its own reads as 存货资料.
QString label(int bit) {
    switch (bit) {
    case LinkedSource::Business: return QStringLiteral("往来业务资料");
    case LinkedSource::FixedAsset: return QStringLiteral("固定资产资料");
    case LinkedSource::Purchase: return QStringLiteral("购货资料");
    case LinkedSource::Sales: return QStringLiteral("销货资料");
    default: return QStringLiteral("存货资料");
    }
}

// Builds the question from DeletionList, whose front is the voucher asked for, so the list must
// not be empty. With period 3 记 5 in front and period 4 记 2 behind it, the text reads
// 删除“第3期记字第5号”凭证，将连带删除以下凭证：第4期记字第2号，是否确信删除这些凭证？
QString confirmation(int mask) {
    QStringList labels;
    // Tests the bits 1, 2, 4, 8 and 16 in turn; a mask of 0 leaves the phrase about linked records
    // out altogether.
    for (int bit = 1; bit <= 16; bit <<= 1) {
        if (mask & bit)
            labels << label(bit);
    }
    const QString phrase = labels.isEmpty() ? QString() : QStringLiteral("和相关的") + labels.join(QStringLiteral("、"));
    auto groupText = [](const QString& g) { return g.trimmed().isEmpty() ? QString() : g + QStringLiteral("字"); };
    if (DeletionList.size() >= 2) {
        const VoucherId& f = DeletionList.front();
        QStringList others;
        for (std::size_t i = 1; i < DeletionList.size(); ++i) {
            const VoucherId& v = DeletionList[i];
            others << QStringLiteral("第%1期").arg(v.period) + groupText(v.group) +
                          QStringLiteral("第%1号").arg(v.number);
        }
        return QStringLiteral("删除“第%1期").arg(f.period) + groupText(f.group) +
               QStringLiteral("第%1号”凭证，将连带删除以下凭证：").arg(f.number) + others.join(QStringLiteral("、")) +
               QStringLiteral("，是否确信删除这些凭证") + phrase + QStringLiteral("？");
    }
    // With one voucher in the list the description already brings its quotation marks and the word
    // 凭证.
    const VoucherId& v = DeletionList.front();
    return QStringLiteral("是否确信删除") + VoucherDescription(v.period, v.group, v.number) + phrase +
           QStringLiteral("？");
}

// What a deletion plans on and asks about: the state of entry row 0, the
// group's counter, the rows themselves, the linked source records and the
// vouchers of the assets the voucher added.  Read once to plan and ask, and
// again inside the write transaction: any difference means another
// workstation wrote meanwhile.
struct DeletionState {
    // False when entry row 0 is missing or unreadable; the other members then keep their defaults.
    bool found = false;
    bool posted = false, checked = false, voided = false;
    int last = 0;         // the group's counter (0: none, or a blank group)
    bool isLast = false;  // the voucher holds that number: it goes back
    int mask = 0;
    // Used for planning and left out of the comparison, because `content` covers these columns
    // along with the rest.
    std::vector<StoredRow> rows;
    QByteArray content;  // every column of every row
    QStringList assets;
    // False when the planner refused one of the assets; `linked` then holds just what was planned
    // before the refusal.
    bool linkedPlanned = true;
    std::vector<VoucherId> linked;

    // Compares what the plan rests on, but not `last` itself. For voucher 7 a counter moving from
    // 9 to 10 leaves isLast false and the states equal; a counter moving from 7 to 8 turns isLast
    // from true to false, and the deletion is given up.
    bool operator==(const DeletionState& o) const {
        return found == o.found && posted == o.posted && checked == o.checked && voided == o.voided &&
               isLast == o.isLast && mask == o.mask && content == o.content && assets == o.assets &&
               linkedPlanned == o.linkedPlanned && linked == o.linked;
    }
};

// Every column of the voucher's rows in entry order, as one text.
QByteArray rowsContent(Db& db, const VoucherId& id) {
    QByteArray content;
    // Taking every column, rather than a chosen list, makes an edit to any field show up as a
    // difference.
    auto q = db.prepare("SELECT * FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? ORDER BY FEntryID");
    if (!q)
        return content;
    q->bind(1, id.period).bind(2, id.group).bind(3, id.number);
    const int columns = q->columnCount();
    (void)q->forEach([&] {
        for (int c = 0; c < columns; ++c) {
            const Value v = q->value(c);
            // NULL gets a byte of its own, so a field changed from NULL to empty text still counts
            // as a change.
            content += v.isNull() ? QByteArray("\x01") : v.toText().toUtf8();
            // The terminator keeps column borders visible: "ab" and "c" give another text than "a"
            // and "bc".
            content += '\0';
        }
        content += '\n';
    });
    ClearCurrentError();
    return content;
}

// Gathers the state for DeleteVoucher, which calls it once for the plan and once inside the
// transaction with the same arguments; `newDeletion` must match in both calls, since it decides
// whether assets are read.
DeletionState readDeletionState(Db& db, const VoucherId& id, bool newDeletion) {
    DeletionState s;
    auto row0 = db.prepare("SELECT FPosted, FChecker, FDeleted FROM GLVch "
                           "WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID = 0");
    if (!row0)
        return s;
    row0->bind(1, id.period).bind(2, id.group).bind(3, id.number);
    // A read error is treated like a voucher that is not there, so DeleteVoucher stops before
    // writing.
    if (!row0->next().valueOr(false))
        return s;
    s.found = true;
    s.posted = row0->getBool(0);
    // Any non-NULL checker marks the voucher as checked, even an empty text.
    s.checked = !row0->isNull(1);
    s.voided = row0->getBool(2);
    row0->reset();
    s.mask = FindLinkedSourceRecords(db, id.period, id.group, id.number);
    // A blank group skips the counter and keeps `last` at 0, which makes isLast false.
    if (!id.group.trimmed().isEmpty()) {
        auto counter = db.scalar("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = ? AND FGroup = ?", {id.period, id.group});
        if (counter && !counter->isMissing())
            s.last = int(counter->toInt());
        ClearCurrentError();
    }
    // Only whether the number goes back matters: a save of another number
    // of the group while the question was open changes no plan.
    s.isLast = s.last > 0 && s.last == id.number;
    s.rows = storedRows(db, id);
    s.content = rowsContent(db, id);
    bool assetEntries = false;
    for (const StoredRow& r : s.rows)
        assetEntries = assetEntries || moduleIn(r.module, {"FA", "DA"});
    // Additions are looked up just for a new deletion with a fixed-asset entry. A nested deletion
    // finds no assets here, so it plans no further vouchers and the chain ends after one step.
    s.assets = newDeletion && assetEntries ? additionAssets(db, id) : QStringList();
    // With no planner installed, linkedPlanned stays true and the deletion goes on with no further
    // vouchers.
    if (const auto& plan = hooks().planAssetLinkedVouchers) {
        for (const QString& asset : s.assets) {
            const auto linked = plan(db, asset, id);
            // A refusal for one asset stops the planning, as the whole deletion is then cancelled.
            if (!linked) {
                s.linkedPlanned = false;
                break;
            }
            s.linked.insert(s.linked.end(), linked->begin(), linked->end());
        }
    }
    return s;
}

}  // namespace

void SetVoucherStoreHooks(const VoucherStoreHooks& h) {
    hooks() = h;
}

const VoucherStoreHooks& StoreHooks() {
    return hooks();
}

// Period 3, group 记 and number 5 give “第3期记字第5号”凭证; with a blank group the word part drops out and
// the text is “第3期第5号”凭证.
QString VoucherDescription(int period, const QString& group, int number) {
    return QStringLiteral("“第%1期").arg(period) +
           (group.trimmed().isEmpty() ? QString() : group + QStringLiteral("字")) +
           QStringLiteral("第%1号”凭证").arg(number);
}

// Reads the voucher whose period, group and number the caller has put into the header, fills the
// rest of the header from the first entry and sums both totals. The old entries are dropped first.
// False means no entry 0 or a failed read, and the header and entries may then be partly changed.
bool LoadVoucher(Db& db, VoucherHeader& header, std::vector<VoucherEntry>& entries) {
    entries.clear();
    // A column the set does not have is selected as the literal NULL, so the column positions 0 to
    // 28 used below stay the same in every set.
    auto opt = [&db](const char* c) {
        const QString name = QString::fromUtf8(c);
        return db.columnExists("GLVch", name) ? name : QStringLiteral("NULL");
    };
    auto q = db.prepare(QStringLiteral(
                            "SELECT FEntryID, FDate, FPreparer, FChecker, FPoster, FPosted, %1, %2, FExp, FAcctID, "
                            "FClsID, FObjID, FCustID, FDeptID, FEmplID, FID, FTransID, FCyID, FExchRate, FFcyAmt, "
                            "FDebit, FCredit, FQty, FSettleCode, FSettleNo, %3, FModule, FPrice, %4 "
                            "FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? ORDER BY FEntryID")
                            .arg(opt("FAttachment"), opt("FInterCompanyID"), opt("FSettleDate"), opt("FDC")));
    if (!q)
        return false;
    q->bind(1, header.FPeriod).bind(2, header.FGroup).bind(3, header.FNum);
    // The totals are added up entry by entry below, so what the caller's header held before must
    // go.
    header.debitTotal = Money();
    header.creditTotal = Money();
    while (true) {
        auto more = q->next();
        if (!more)
            return false;
        // Entries must be numbered 0, 1, 2 and so on without a gap; loading stops at the first
        // number out of line. Rows 0, 1 and 3 give two entries, and the totals cover those two.
        if (!*more || q->getInt(0) != std::int64_t(entries.size()))
            break;
        // The voucher-wide fields are taken from entry 0; whatever the later rows hold in those
        // columns is ignored.
        if (entries.empty()) {
            header.FDate = q->value(1);
            ReadColumns(*q, 2, header.FPreparer, header.FChecker, header.FPoster, header.FPosted);
            header.FAttachment = q->value(6);
            header.FInterCompanyID = q->getText(7);
        }
        VoucherEntry e;
        e.FExp = q->getText(8);
        e.FAcctID = q->getText(9);
        e.FClsID = q->isNull(10) ? Value::null() : Value(q->getInt(10));
        // Fills eleven fields from columns 11 to 21; the order of the arguments must follow the
        // order of the SELECT list.
        ReadColumns(*q, 11, e.FObjID, e.FCustID, e.FDeptID, e.FEmplID, e.FID, e.FTransID, e.FCyID,
                    e.FExchRate, e.FFcyAmt, e.FDebit, e.FCredit);
        e.FQty = q->value(22);
        e.FSettleCode = q->getText(23);
        e.FSettleNo = q->getText(24);
        // A missing settlement date becomes an empty text instead of NULL, and the price below is
        // treated the same way.
        e.FSettleDate = q->isNull(25) ? Value(QString()) : q->value(25);
        e.FModule = q->getText(26);
        e.FPrice = Value(q->isNull(27) ? QString() : q->value(27).toText());
        e.FDC = q->getText(28).trimmed().toUpper();
        header.debitTotal += e.FDebit;
        header.creditTotal += e.FCredit;
        entries.push_back(std::move(e));
    }
    return !entries.empty();
}

// Reads the item split that belongs to an entry's FID, in rowid order; an FID without split rows
// gives an empty list, a failed read an error.
Result<std::vector<VoucherDetailRow>> LoadEntryDetails(Db& db, std::int64_t fid) {
    // Where the table has no quantity column a constant 0 takes its place, so the row keeps five
    // columns.
    const bool qty = db.columnExists(QStringLiteral("GLVchDetail"), QStringLiteral("FQty"));
    auto q = db.prepare(QStringLiteral("SELECT FClsID, FObjID, FFcyAmt, FAmt, %1 FROM GLVchDetail WHERE FID = ? "
                                       "ORDER BY rowid")
                            .arg(qty ? QStringLiteral("FQty") : QStringLiteral("0")));
    if (!q)
        return q.error();
    q->bind(1, fid);
    std::vector<VoucherDetailRow> rows;
    if (auto r = q->forEach([&] {
            rows.push_back({q->value(0), q->getText(1), q->getMoney(2), q->getMoney(3),
                            q->isNull(4) ? 0.0 : q->getDouble(4)});
        });
        !r)
        return r.error();
    return rows;
}

// Builds the mask of source records behind a voucher. A document bit needs both an entry with a
// fitting module code and a row at the voucher's key in that module's table, so a code alone sets
// nothing. One entry with IC, BI or BT can set both Purchase and Inventory.
int FindLinkedSourceRecords(Db& db, int period, const QString& group, int number) {
    const VoucherId id{period, group, number};
    const bool voided = IsVoucherVoided(db, period, group, number);
    int mask = 0;
    for (const StoredRow& r : storedRows(db, id)) {
        if (moduleIn(r.module, {"FA", "DA"}) && hasRowAt(db, "FAVch", "FGroup", "FNum", id))
            mask |= LinkedSource::FixedAsset;
        if (moduleIn(r.module, {"IC", "BI", "BT"}) && hasRowAt(db, "ICBill", "FGroup", "FNum", id))
            mask |= LinkedSource::Purchase;
        if (moduleIn(r.module, {"SA", "ST"}) && hasRowAt(db, "ICInvoice", "FGroup", "FNum", id))
            mask |= LinkedSource::Sales;
        if (moduleIn(r.module, {"IC", "BI", "BT"}) && hasRowAt(db, "ICVch", "FVchGroup", "FVchNum", id))
            mask |= LinkedSource::Inventory;
        // The business bit rests on the entry's own FTransID and no other table; a voided voucher
        // does not get it.
        if (r.hasTrans && !voided)
            mask |= LinkedSource::Business;
    }
    return mask;
}

// The void mark is read from entry 0; a voucher that is missing or cannot be read counts as not
// voided.
bool IsVoucherVoided(Db& db, int period, const QString& group, int number) {
    auto v = db.scalar("SELECT FDeleted FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID = 0",
                       {period, group, number});
    ClearCurrentError();
    return v && !v->isMissing() && v->toBool();
}

// Any entry will do here, whereas the deletion needs entry 0 to find the voucher.
bool VoucherExists(Db& db, int period, const QString& group, int number) {
    auto v = db.scalar("SELECT FPeriod FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? LIMIT 1",
                       {period, group, number});
    ClearCurrentError();
    return v && !v->isEmpty();
}

// Refuses posted and checked vouchers, plans, asks, then writes in one transaction; true means it
// was written. `newDeletion` is false for the nested calls that remove an asset's other vouchers.
// `ask` turns the questions on, `force` removes the rows in any case, and `commit` on a new
// deletion adds the key lock and the window refresh.
bool DeleteVoucher(Db& db, int period, const QString& group, int number, bool newDeletion, bool ask, bool commit,
                   bool force, const std::function<Result<void>(Db&)>& alsoInTransaction) {
    const VoucherId id{period, group, number};
    const QString name = VoucherDescription(period, group, number);
    const DeletionState plan = readDeletionState(db, id, newDeletion);
    if (!plan.found) {
        ClearCurrentError();
        return false;
    }
    // Posted and checked vouchers are refused before `force` is looked at, so forcing does not get
    // past either state.
    if (plan.posted) {
        common::ShowInfo(name + QStringLiteral("已过账，不能删除！"));
        return false;
    }
    if (plan.checked) {
        common::ShowInfo(name + QStringLiteral("已经过审核，不能删除。"));
        return false;
    }

    common::BeginWait();
    common::SetStatusText(QStringLiteral("正在删除凭证..."));
    // Restores the status text and ends the wait on every way out below, including refusals and
    // errors.
    auto done = qScopeGuard([] {
        common::SetStatusText(QStringLiteral("就绪"));
        common::EndWait();
    });
    if (newDeletion)
        DeletionList.clear();
    if (std::find(DeletionList.begin(), DeletionList.end(), id) == DeletionList.end())
        DeletionList.push_back(id);

    // The group's last number: only that number is given back to the
    // counter.  A blank group (a set without voucher groups) keeps its
    // counter.
    const int last = plan.last;
    // Rows go for good when forced, when the voucher holds the group's last number or when it is
    // already voided; otherwise it just gets the void mark, so no gap opens in the numbers. With a
    // counter of 9, voucher 9 is removed and voucher 7 is voided; deleting 7 a second time removes
    // it.
    const bool deleteRows = force || number == last || plan.voided;
    bool confirmed = !ask;
    // An already voided voucher below the last number has its own question, and a yes to it stands
    // in for the general question further down.
    if (plan.voided && !force && number != last && ask) {
        if (!common::AskYesNo(common::WrapText(name + QStringLiteral("已有作废标记。是否要真删除此凭证？"), 34), 0))
            return false;
        confirmed = true;
    }

    // These flags choose the module steps inside the transaction. They follow the entries' codes
    // alone, without asking whether a source record was found.
    bool assetEntries = false, inventoryEntries = false, rateEntries = false;
    for (const StoredRow& r : plan.rows) {
        assetEntries = assetEntries || moduleIn(r.module, {"FA", "DA"});
        inventoryEntries = inventoryEntries || moduleIn(r.module, {"IC", "BI", "SA", "BT", "BP", "ST"});
        rateEntries = rateEntries || r.module == QLatin1String("RA");
    }
    // Plan: the vouchers of the assets added by this voucher go with it and
    // are named in the question, before anything is written.
    if (!plan.linkedPlanned)
        return false;
    // Two assets may name the same voucher; it is listed once, so the question names it once.
    for (const VoucherId& v : plan.linked) {
        if (std::find(DeletionList.begin(), DeletionList.end(), v) == DeletionList.end())
            DeletionList.push_back(v);
    }
    // Asked before the lock is taken and the transaction opened, so other workstations are not
    // held up while the user decides.
    if (newDeletion && !confirmed && !common::AskYesNo(confirmation(plan.mask), 0)) {
        DeletionList.clear();
        return false;
    }

    // Another workstation may have saved, posted, checked or voided while the
    // question was open: the deletion that starts its own transaction takes
    // the key lock, as saving and posting do, and everything the plan and
    // the question rest on is read again inside the transaction.
    std::optional<admin::KeyLockGuard> lock;
    if (newDeletion && commit) {
        lock.emplace(true);
        if (!*lock) {
            DeletionList.clear();
            return false;
        }
    }
    // Tells a deletion given up because of a change from one that was written, since the lambda
    // returns success in both cases.
    bool changed = false;
    // A step that fails returns early and so never reaches the commit at the end; the steps before
    // it are not kept either.
    auto write = [&]() -> Result<void> {
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        // Must come before the first write, because the steps below themselves change the rows,
        // links and counter being compared.
        if (readDeletionState(db, id, newDeletion) != plan) {
            changed = true;
            return {};
        }
        if (newDeletion) {
            if (assetEntries) {
                if (const auto& remove = hooks().deleteAssetLinkedVouchers) {
                    // Each call may run DeleteVoucher nested in this transaction, so a refusal for
                    // a later asset also undoes what was done for the earlier ones.
                    for (const QString& asset : plan.assets) {
                        if (!remove(db, asset, id))
                            return Error::data(QStringLiteral("不能删除固定资产“") + asset + QStringLiteral("”的相关凭证"));
                    }
                }
                if (auto r = deleteChangeDocuments(db, id); !r)
                    return r;
            }
            // A voucher that is merely voided keeps its links to the inventory and sales
            // documents.
            if (inventoryEntries && deleteRows) {
                if (auto r = unlinkInventoryDocuments(db, id); !r)
                    return r;
            }
            // A voided adjustment voucher may be restored: its rates and
            // their history stay until it goes for good.
            if (rateEntries && deleteRows) {
                if (const auto& restore = hooks().restoreAdjustedRates)
                    restore(db, id);
            }
        }
        // Runs for a void mark as well as for a removal, and for nested deletions too.
        if (const auto& unlink = hooks().unlinkBankStatementLines)
            unlink(db, id);
        if (deleteRows) {
            if (const auto& unlinkContracts = hooks().unlinkContractEntries; unlinkContracts && !unlinkContracts(db, id))
                return Error::data(QStringLiteral("不能清除合同兑现记录与凭证的联系"));
        }
        // The void mark goes on every entry of the voucher, although entry 0 is the one that is
        // asked for it.
        auto r = deleteRows ? db.exec("DELETE FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ?",
                                      {period, group, number})
                            : db.exec("UPDATE GLVch SET FDeleted = 1 WHERE FPeriod = ? AND FGroup = ? AND FNum = ?",
                                      {period, group, number});
        if (!r)
            return r.error();
        // Gives the number back. Removing voucher 5 with a counter of 5 sets it to 4; removing
        // voucher 1 drops the counter row, which reads as no number used. The test for `last`
        // above 0 leaves groups without a counter alone.
        if (deleteRows && last > 0 && number == last) {
            auto c = number == 1
                         ? db.exec("DELETE FROM GLVchMaxNum WHERE FPeriod = ? AND FGroup = ?", {period, group})
                         : db.exec("UPDATE GLVchMaxNum SET FNum = ? WHERE FPeriod = ? AND FGroup = ?",
                                   {number - 1, period, group});
            if (!c)
                return c.error();
        }
        // The caller's own writes join last, so they are kept together with the deletion or not at
        // all.
        if (alsoInTransaction)
            if (auto also = alsoInTransaction(db); !also)
                return also.error();
        return tx.commit();
    };
    const auto written = write();
    // Released after the transaction object is gone, and before any message or refresh, so a
    // message box left open does not hold the key lock.
    lock.reset();
    // Has to be tested before `written`, which reports success in this case.
    if (changed) {
        DeletionList.clear();
        if (newDeletion && commit)
            common::ShowInfo(name + QString::fromUtf8(admin::kChangedMeanwhileTail));
        return false;
    }
    // A nested deletion fails silently and leaves the list alone; the deletion that started it
    // does the clearing and reporting.
    if (!written) {
        if (newDeletion) {
            DeletionList.clear();
            SetCurrentError(written.error());
            common::ReportError(QStringLiteral("删除") + name + QStringLiteral("时发生错误。"));
        }
        return false;
    }
    // A nested deletion ends here: the list and the window refresh belong to the outer one.
    if (!newDeletion)
        return true;
    DeletionList.clear();
    if (commit) {
        // The mask from the plan is used because the links are cut by now and a fresh lookup would
        // no longer find them.
        const int mask = plan.mask;
        common::RefreshWindowByTag(QStringLiteral("VchEntry"));
        if (mask & LinkedSource::FixedAsset)
            common::RefreshWindowByTag(QStringLiteral("FAEntry"));
        if (mask & LinkedSource::Purchase)
            common::RefreshWindowByTag(QStringLiteral("BillJournal"));
        if (mask & LinkedSource::Sales)
            common::RefreshWindowByTag(QStringLiteral("SaleJournal"));
        if (mask & LinkedSource::Inventory)
            common::RefreshWindowByTag(QStringLiteral("ICJournal"));
    }
    return true;
}

}  // namespace qb::voucher
