/*
 * Writes a fixed-asset change document to the database and handles the acts around it.
 * SaveAssetDocument does the whole save in one transaction under the key lock: it clears the
 * stored rows of a modified document, settles the number, stores or deletes the voucher, then
 * writes card, balance, document and split rows asset by asset. Helpers throw Failed to leave the
 * work at any depth, and a single catch rolls it back. SetDocumentChecker uses the same lock to
 * mark a document and its voucher as checked, and the remaining functions supply a notice, the
 * next number and the factor basis.
 */
#include "assets/changedoc/change_save.h"

#include "admin/key_lock.h"
#include "assets/asset_documents.h"
#include "assets/asset_row.h"
#include "assets/asset_vouchers.h"
#include "assets/changedoc/change_load.h"
#include "assets/depreciation.h"
#include "assets/opening_card.h"
#include "common/messages.h"
#include "common/progress.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"
#include "voucher/journal/journal_commands.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/store/voucher_store.h"
#include "voucher/store/voucher_writer.h"

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Codes are compared without regard to case or outer blanks.
bool same(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// A failed step: its error goes up, the save rolls back.
struct Failed {
    // The catch in SaveAssetDocument takes its text only when no message was set and the code is
    // not zero, so a default Error adds no report of its own.
    Error error;
};

void check(const Result<void>& r) {
    if (!r)
        throw Failed{r.error()};
}

// Takes the result by value and moves the payload out, so a query or a value can be used directly
// where it is needed.
template <class T>
T check(Result<T> r) {
    if (!r)
        throw Failed{r.error()};
    return std::move(*r);
}

// A dropped result of exec would let the transaction commit with rows missing, so a failure is
// thrown.
void run(Db& db, const QString& sql, const Params& params) {
    auto r = db.exec(sql, params);
    if (!r)
        throw Failed{r.error()};
}

// These are the split tables writeSplits fills for the prefix FAVch, plus the currency rows. A
// further split table must be listed here too, or a modified document would keep its old rows and
// get a second set.
const char* const kSplitTables[] = {"FAVchFor", "FAVchDept", "FAVchExpense", "FAVchDevalue"};

// An asterisk stands for "no item" in the stored rows. Passing both sides of a comparison through
// here makes a blank item equal to a stored asterisk.
QString item(const QString& i) {
    return i.trimmed().isEmpty() ? QStringLiteral("*") : i.trimmed();
}

// The rows of one asset in the tables keyed by asset code, when a modified
// addition renames it.
const char* const kAssetTables[] = {"FACard",       "FABal",   "FABalDept", "FABalExpense",
                                    "FABalDevalue", "FABalFor", "FAExtra",   "FAJob"};

// With the split switch on, the rows are returned as they stand, even if there are none. Otherwise
// the single account becomes one row at a rate of 100, and its item is dropped when the class is
// 0, so that an item left from an earlier choice is not stored.
std::vector<AccountShare> expenseRows(const AssetChangeRecord& r) {
    if (r.FMoreExpense)
        return r.expenses;
    if (r.expense.account.trimmed().isEmpty())
        return {};
    return {{r.expense.account.trimmed(), r.expense.cls, r.expense.cls == 0 ? QString() : r.expense.item, 100}};
}

// Follows expenseRows for the contra accounts: a blank single account gives no row, and
// writeSplits then inserts nothing for it.
std::vector<AccountShare> contraRows(const AssetChangeRecord& r) {
    if (r.FMoreDevalue)
        return r.contras;
    if (r.contra.account.trimmed().isEmpty())
        return {};
    return {{r.contra.account.trimmed(), r.contra.cls, r.contra.cls == 0 ? QString() : r.contra.item, 100}};
}

// A single department gets 100 for both of its rates, so that each split adds up to a hundred on
// its own.
std::vector<DeptShare> deptRows(const AssetChangeRecord& r) {
    if (r.FMoreDept)
        return r.depts;
    if (r.FDeptObjID.trimmed().isEmpty())
        return {};
    return {{r.FDeptObjID.trimmed(), 100, 100}};
}

struct CurrencyRow {
    QString cy;
    double rate = 1;
    Money amountFor, amount;
};

// Builds the rows for FABalFor and FAVchFor. An addition passes `always` and gets a row even for
// zero amounts; an other change does not, so one that leaves the original value alone gives no
// currency rows. With the currency split on, `value` is not used, since each share brings its own
// amount.
std::vector<CurrencyRow> currencyRows(const AssetChangeRecord& r, const QString& baseCy, Money value, bool always) {
    std::vector<CurrencyRow> rows;
    if (r.FMoreCy) {
        for (const CurrencyShare& s : r.cys) {
            if (!always && s.amountFor.isZero() && s.amount.isZero())
                continue;
            // The base currency is forced to rate 1 with both amounts equal, whatever the share
            // holds.
            const bool base = same(s.cy, baseCy);
            rows.push_back({s.cy.trimmed(), base ? 1.0 : s.rate, base ? s.amount : s.amountFor, s.amount});
        }
        return rows;
    }
    const QString cy = r.FCyID.trimmed().isEmpty() ? baseCy : r.FCyID.trimmed();
    const bool base = same(cy, baseCy);
    // A foreign currency is kept when either amount is set: a value of zero with FOrgValFor at 50
    // still gives a row.
    if (!always && value.isZero() && (base || r.FOrgValFor.isZero()))
        return rows;
    // A value of 710 held as 100 in a foreign currency, with the rate typed as 7.1, gives a row of
    // 7.1, 100 and 710. A rate text that is not a number becomes 0.
    rows.push_back({cy, base ? 1.0 : r.FExchrate.trimmed().toDouble(), base ? value : r.FOrgValFor, value});
    return rows;
}

// Whether an other change changes anything against the balance row of P.
bool changeNotEmpty(Db& db, const ChangeContext& ctx, const AssetChangeRecord& r, int p, const QString& id) {
    // In doubt the answer is true, as with a balance row that cannot be read, because false makes
    // SaveAssetDocument write no document row when there is no voucher. The tests on the record
    // alone come first and save the database reads.
    if (r.FLifeAlter != 0 || !r.FSalVageAlter.isZero())
        return true;
    AssetRow bal;
    if (!bal.read(db, "FABal", "FPeriod = ? AND FAssetID = ?", {p, id}) || !bal.found())
        return true;
    // These record fields hold the state after the change, so equality with the balance row means
    // nothing was changed in them.
    if (bal.integer("FDeprMethod") != r.FDeprMethodAlter || bal.integer("FGroupID") != r.FGroupID ||
        bal.integer("FStatus") != r.FStatus)
        return true;
    // The present splits are compared by content and not by order: the counts must agree first,
    // then each stored row must find its partner in the record. An asset stored without
    // departments or expense accounts counts as changed.
    const AssetCurrentState s = ReadAssetCurrentState(db, ctx, p, id);
    const std::vector<DeptShare> depts = deptRows(r);
    if (s.depts.empty() || s.depts.size() != depts.size())
        return true;
    for (const DeptShare& row : s.depts) {
        bool matched = false;
        for (const DeptShare& d : depts)
            if (same(d.dept, row.dept)) {
                // Rates go through ShareUnits on both sides instead of being compared as raw
                // doubles. The impairment rate counts only under drift, the one case in which
                // writeSplits stores it.
                matched = ShareUnits(d.rate) == ShareUnits(row.rate) &&
                          (!ctx.drift || ShareUnits(d.devalueRate) == ShareUnits(row.devalueRate));
            }
        if (!matched)
            return true;
    }
    const std::vector<AccountShare> expenses = expenseRows(r);
    if (s.expenses.empty() || s.expenses.size() != expenses.size())
        return true;
    for (const AccountShare& row : s.expenses) {
        bool matched = false;
        for (const AccountShare& e : expenses)
            if (same(e.account, row.account) && same(item(e.item), item(row.item)) && e.cls == row.cls)
                matched = ShareUnits(e.rate) == ShareUnits(row.rate);
        if (!matched)
            return true;
    }
    ClearCurrentError();
    return false;
}

// These are plain inserts, so older rows of the same key must be gone before the call. `table` is
// a prefix: FABal leads to FABalDept, FABalExpense and FABalDevalue. `keyColumns` must name as
// many columns as `key` has values, in the same order.
void writeSplits(Db& db, const ChangeContext& ctx, const AssetChangeRecord& r, const QString& table,
                 const QString& keyColumns, const Params& key, bool expenses) {
    // A key of two values gives two marks with a comma after each. The statements append their own
    // marks, so the short department insert then binds four values.
    const QString placeholders = QString(QStringLiteral("?, ")).repeated(int(key.size()));
    // Looked up once before the loop. A set without the column gets the shorter insert, which
    // leaves the impairment rate out.
    const bool devalueRate = ctx.drift && db.columnExists(table == QLatin1String("FABal") ? QStringLiteral("FABalDept")
                                                                                         : QStringLiteral("FAVchDept"),
                                                          QStringLiteral("FDevalueRate"));
    const QString deptTable = table + QStringLiteral("Dept");
    for (const DeptShare& d : deptRows(r)) {
        Params p = key;
        p.push_back(d.dept.trimmed());
        p.push_back(d.rate);
        if (devalueRate) {
            p.push_back(d.devalueRate);
            run(db, QStringLiteral("INSERT INTO %1 (%2, FDeptID, FRate, FDevalueRate) VALUES (%3?, ?, ?)")
                        .arg(deptTable, keyColumns, placeholders),
                p);
        } else {
            run(db, QStringLiteral("INSERT INTO %1 (%2, FDeptID, FRate) VALUES (%3?, ?)").arg(deptTable, keyColumns, placeholders),
                p);
        }
    }
    // A set without depreciation gets no expense rows, even if the record still holds some.
    if (expenses && ctx.depreciationOn) {
        for (const AccountShare& e : expenseRows(r)) {
            Params p = key;
            p.push_back(e.account.trimmed());
            p.push_back(e.cls);
            // Class 0 goes with no item, so whatever is left in the field of a split row is
            // replaced by the asterisk.
            p.push_back(e.cls == 0 ? QStringLiteral("*") : item(e.item));
            p.push_back(e.rate);
            run(db, QStringLiteral("INSERT INTO %1Expense (%2, FExpenseAcctID, FExpenseClsID, FExpenseObjID, FRate) "
                                   "VALUES (%3?, ?, ?, ?)")
                        .arg(table, keyColumns, placeholders),
                p);
        }
    }
    // The Drift variant keeps the impairment contra accounts beside them.
    const QString contraTable = table + QStringLiteral("Devalue");
    // Both conditions are needed: the table may be absent from a set, and outside drift the contra
    // accounts are not stored even if it exists.
    if (ctx.drift && db.tableExists(contraTable)) {
        for (const AccountShare& e : contraRows(r)) {
            Params p = key;
            p.push_back(e.account.trimmed());
            p.push_back(e.cls);
            p.push_back(e.cls == 0 ? QStringLiteral("*") : item(e.item));
            p.push_back(e.rate);
            run(db, QStringLiteral("INSERT INTO %1 (%2, FDevAcctID, FDevClsID, FDevObjID, FRate) VALUES (%3?, ?, ?, ?)")
                        .arg(contraTable, keyColumns, placeholders),
                p);
        }
    }
}

// The assets of the stored addition (`stored`, by upper-case code) that no
// record of the batch came from.  A refusal of a later voucher has told the
// user; an asset that may not go is named in `message`.
void removeDroppedAssets(Db& db, const ChangeBatch& batch, const QHash<QString, std::int64_t>& stored,
                         const voucher::VoucherId& own, QString& message) {
    // The loop runs over the stored codes, because an asset removed from the batch has no record
    // left to find. It compares originalIds and not FAssetID, so an asset that was only renamed is
    // kept: stored as A1 and now called A2, it still has A1 as its original code.
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        bool kept = false;
        for (const QString& original : batch.originalIds)
            kept = kept || original.trimmed().toUpper() == it.key();
        if (kept)
            continue;
        auto code = check(db.scalar("SELECT FAssetID FROM FACard WHERE FAssetID = ?", {it.key()}));
        // A stored code whose card no longer exists is skipped and does not stop the save.
        if (code.isMissing())
            continue;
        // The map key is upper case, so the code is used from here on as the card spells it.
        const QString asset = code.toText();
        if (!AddedAssetRemovable(db, asset)) {
            message = u("固定资产“") + asset + u("”不能从固定资产增加资料中删除。");
            throw Failed{};
        }
        // Cleared first, so that the error read after a failed deletion does not come from an
        // earlier step.
        ClearCurrentError();
        if (!DeleteAssetLinkedVouchers(db, asset, own.period, own.group, own.number)) {
            const Error e = CurrentError();
            throw Failed{e};
        }
    }
}

}  // namespace

// Tells the user that assets already in use before service were not part of a depreciation run
// made for the period. An empty string means no notice: another document type, no such asset, no
// depreciation voucher found, or a failed lookup.
QString MissedDepreciationNotice(Db& db, const ChangeBatch& batch, int type) {
    if (type != 0 || batch.empty() || !batch.records.front().FChangeDate.isValid())
        return QString();
    QStringList used;
    for (const AssetChangeRecord& r : batch.records)
        if (r.FUseBeforeService)
            used << u("“") + r.FAssetID.trimmed() + u("”");
    if (used.isEmpty())
        return QString();
    // The date of the first record stands for the whole document, as it does in SaveAssetDocument.
    const int p = db::PeriodOfDate(db, batch.records.front().FChangeDate);
    auto found = voucher::FindModuleVoucher(db, p, QStringLiteral("FD"));
    ClearCurrentError();
    if (!found || !*found)
        return QString();
    const QString assets = u("固定资产") + used.join(u("、"));
    // Once the voucher is posted the text only states the result; the advice to delete it and run
    // depreciation again is given while it is unposted.
    if ((*found)->posted)
        return u("本期已经计提过折旧，并且折旧凭证已经过账，") + assets + u("本期不再计提折旧。");
    return u("本期已经计提过折旧，") + assets + u("本期没有计提折旧。如需本期计提，请将") +
           voucher::VoucherDescription(p, (*found)->group, (*found)->number) + u("删除后重新计提折旧。");
}

// Numbers run separately for each period and type: a highest number of 7 gives 8, and no rows or a
// failed query give 1. Nothing is reserved by the call, so the caller must hold the key lock until
// its rows are committed, as SaveAssetDocument does.
int NextAssetDocumentNumber(Db& db, int period, int type) {
    auto v = db.scalar("SELECT MAX(FTypeNum) FROM FAVch WHERE FPeriod = ? AND FType = ?", {period, type});
    ClearCurrentError();
    if (!v)
        return 1;
    return v->isMissing() ? 1 : int(v->toInt()) + 1;
}

bool SaveAssetDocument(Db& db, const ChangeContext& ctx, ChangeSave& s) {
    // Numbering and the writes run under the key lock, so two workstations
    // never share a document number.
    admin::KeyLockGuard lock(true);
    if (!lock)
        return false;
    const common::WaitScope wait;
    const bool modify = s.mode == ChangeMode::Modify;
    // One period serves all assets of the document, taken from the first record, or the current
    // period when there is no valid date. docPeriod below can differ from it: with a voucher, the
    // document rows take the voucher's period, while the balances are read and written under p.
    const int p = s.batch.empty() || !s.batch.records.front().FChangeDate.isValid()
                      ? ctx.currPeriod
                      : db::PeriodOfDate(db, s.batch.records.front().FChangeDate);
    // The voucher writer works on these copies, and s receives them back only after a successful
    // save, so a failed one leaves the header and entries of the window as they were.
    voucher::VoucherHeader header = s.header;
    std::vector<voucher::VoucherEntry> entries = s.entries;
    const bool withVoucher = !entries.empty();
    const int docPeriod = withVoucher ? header.FPeriod : p;
    QString message;
    {
        // The transaction lives in this inner block and is committed before the lock is released,
        // so the next workstation to get the lock sees the number just used.
        WriteTransaction tx(db);
        if (!tx.active()) {
            common::ReportError(tx.beginError().text);
            return false;
        }
        try {
            // The old document of a modified one; its serials are kept.
            QHash<QString, std::int64_t> serials;
            QString oldGroup;
            int oldNum = 0;
            bool oldVoucher = false;
            int number = 0;
            if (modify) {
                // One pass gathers the serial of each asset, the voucher the rows share, and
                // whether at least one row is posted.
                auto q = check(db.prepare("SELECT FAssetID, FSerial, IFNULL(FGroup, ''), IFNULL(FNum, 0), "
                                          "IFNULL(FPosted, 0) FROM FAVch WHERE FPeriod = ? AND FType = ? AND "
                                          "FTypeNum = ?"));
                q.bindAll({s.key.FPeriod, s.key.type, s.key.number});
                bool posted = false;
                while (check(q.next())) {
                    serials.insert(q.value(0).toText().toUpper(), q.value(1).toInt());
                    oldGroup = q.value(2).toText();
                    oldNum = int(q.value(3).toInt());
                    posted = posted || q.value(4).toBool();
                }
                // The statement is finished before the rows it read are deleted below.
                q.reset();
                // A posted document is in the books (posted by another
                // workstation while this window was open, too): saved again
                // it would be unposted and applied a second time.
                if (posted) {
                    message = ChangeDocumentName(s.key.type, s.key.number) + u("已经过账，不能修改。");
                    throw Failed{};
                }
                // A document can still name a voucher that has since been deleted. That counts as
                // no old voucher, so entries are then stored under a new key and not as an edit of
                // something that is gone.
                oldVoucher = oldNum != 0 && voucher::VoucherExists(db, s.key.FPeriod, oldGroup, oldNum);
                for (const char* t : kSplitTables)
                    if (db.tableExists(QString::fromLatin1(t)))
                        run(db,
                            QStringLiteral("DELETE FROM %1 WHERE FPeriod = ? AND FType = ? AND FTypeNum = ?")
                                .arg(QString::fromLatin1(t)),
                            {s.key.FPeriod, s.key.type, s.key.number});
                // The old document rows are not updated in place. They are deleted here and built
                // again in the asset loop, which takes the serials gathered above.
                run(db, "DELETE FROM FAVch WHERE FPeriod = ? AND FType = ? AND FTypeNum = ?",
                    {s.key.FPeriod, s.key.type, s.key.number});
                number = s.key.number;
                // An asset deleted from a stored addition goes as a whole, as
                // it goes with the whole document: its card, its rows and
                // its later documents with their vouchers.  Kept, it would
                // stay in the books with no document.
                if (s.type == 0)
                    removeDroppedAssets(db, s.batch, serials, {s.key.FPeriod, oldGroup, oldNum}, message);
            } else {
                // Counted in docPeriod and not in p, because that is the period the new FAVch rows
                // carry.
                number = NextAssetDocumentNumber(db, docPeriod, s.type);
            }

            // The voucher.
            if (withVoucher) {
                const voucher::VoucherKey key = oldVoucher
                                                    ? voucher::VoucherKey{voucher::VoucherMode::Edit, s.key.FPeriod,
                                                                          oldGroup, oldNum}
                                                    : voucher::VoucherKey{voucher::VoucherMode::New, 0, QString(), 0};
                voucher::VoucherWriter writer(db);
                // The check gets the same arguments as the save and comes first; the save runs
                // only if the check succeeds. Afterwards `out` holds the outcome of whichever step
                // ran last, so the tests below cover both.
                voucher::SaveOutcome out = writer.check(key, header, entries);
                if (out.saved())
                    out = writer.save(key, header, entries);
                // Handled apart from other refusals because the user can settle it by entering
                // another voucher number.
                if (out.result == voucher::SaveResult::KeyTaken) {
                    message = u("凭证号重复，请按“记账凭证”按钮，输入一个新的凭证编号。");
                    throw Failed{};
                }
                if (!out.saved()) {
                    // A refusal with its own message shows that; the database text serves when
                    // there is none.
                    message = out.message.isEmpty() ? out.error.text : out.message;
                    throw Failed{};
                }
                s.voucherSaved = true;
            } else if (oldVoucher) {
                // The document had a voucher and now has no entries. The voucher goes in the same
                // transaction as the document rows that named it, so a later failure brings both
                // back.
                if (!voucher::DeleteVoucher(db, s.key.FPeriod, oldGroup, oldNum, false, false, false, true))
                    throw Failed{};
                s.voucherSaved = true;
            }

            // Read once for the save and not for each asset. The row writes and StoredAs use the
            // declared types to decide how a value is stored; the lookups below use upper-case
            // column names.
            const auto cardTypes = DeclaredTypes(db, "FACard");
            const auto balTypes = DeclaredTypes(db, "FABal");
            const auto vchTypes = DeclaredTypes(db, "FAVch");
            const auto forTypes = DeclaredTypes(db, "FABalFor");
            const auto vchForTypes = DeclaredTypes(db, "FAVchFor");
            for (int i = 0; i < s.batch.count(); ++i) {
                const AssetChangeRecord& r = s.batch.records[size_t(i)];
                const QString id = r.FAssetID.trimmed();
                const QString original = s.batch.originalIds[size_t(i)].trimmed();
                // Only an asset of the stored document is its own: the card
                // of any other asset stays as it is.
                const bool ownAsset = modify && !original.isEmpty() && serials.contains(original.toUpper());
                AssetRow card;
                if (s.type != 0) {
                    // A reduction or other change works on an existing card, looked up by the code
                    // the asset was loaded under if there is one.
                    const QString key = original.isEmpty() ? id : original;
                    check(card.read(db, "FACard", "FAssetID = ?", {key}));
                    if (!card.found())
                        throw Failed{};
                } else {
                    // A modified addition keeps the card it made, renamed
                    // with a changed code.
                    bool own = false;
                    if (ownAsset) {
                        check(card.read(db, "FACard", "FAssetID = ?", {original}));
                        own = card.found();
                    }
                    // A code that differs only in case or outer blanks is not treated as a rename.
                    if (own && !same(original, id)) {
                        AssetRow other;
                        // The new code must be free before the rows are moved, or two assets would
                        // end up under one code.
                        check(other.read(db, "FACard", "FAssetID = ?", {id}));
                        if (other.found()) {
                            message = u("固定资产代码“ ") + id + u(" ”已经存在。固定资产代码不能重复。");
                            throw Failed{};
                        }
                        for (const char* t : kAssetTables)
                            if (db.tableExists(QString::fromLatin1(t)))
                                run(db, QStringLiteral("UPDATE %1 SET FAssetID = ? WHERE FAssetID = ?").arg(QString::fromLatin1(t)),
                                    {id, original});
                    }
                    if (!own) {
                        check(card.read(db, "FACard", "FAssetID = ?", {id}));
                        // An addition makes its own card, so a card found here belongs to another
                        // asset. This also catches a code entered twice in one new document: the
                        // second record finds the card the first has just inserted.
                        if (card.found()) {
                            message = u("固定资产代码“ ") + id + u(" ”已经存在。固定资产代码不能重复。");
                            throw Failed{};
                        }
                        run(db, "INSERT INTO FACard (FAssetID) VALUES (?)", {id});
                    }
                    // Read once more, because an insert or a rename may just have changed the row
                    // that the fields below are written back to.
                    check(card.read(db, "FACard", "FAssetID = ?", {id}));
                }
                // The code as the card spells it is the key for the card write and the balance
                // lookups.
                const QString cardId = card.value("FAssetID").toText();
                // A reduction leaves the descriptive fields of the card as they are.
                if (s.type != 10) {
                    card.set("FAssetName", r.FAssetName.trimmed());
                    card.set("FModel", r.FModel.trimmed());
                    card.set("FUse", r.FUse.trimmed());
                    card.set("FLocation", r.FLocation.trimmed());
                    card.set("FProduceFactory", r.FProduceFactory.trimmed());
                    card.set("FRemark", r.FRemark.trimmed());
                    card.set("FJobUnit", r.FJobUnit.trimmed());
                    card.set("FDeprAll", r.FDeprAll);
                    // Without a valid date the stored one stays; it is not cleared.
                    if (r.FProduceDate.isValid())
                        card.set("FProduceDate", r.FProduceDate);
                }
                if (s.type == 0) {
                    if (r.FChangeDate.isValid())
                        card.set("FServiceDate", r.FChangeDate);
                    if (r.FAlterID >= 0)
                        card.set("FAlterID", r.FAlterID);
                    card.set("FOrgValService", r.FOrgVal);
                    card.set("FDeprService", r.FAccumDepr);
                    if (ctx.drift)
                        card.set("FDevalueService", r.FAccumDevalue);
                    card.set("FUseBeforeService", r.FUseBeforeService);
                    // Unlike the dates above, this one is set to null when it does not apply, and
                    // the period count below to 0, so switching FUseBeforeService off leaves
                    // nothing behind from an earlier save.
                    card.set("FBeginUseDate", r.FUseBeforeService && r.FBeginUseDate.isValid() ? Value(r.FBeginUseDate)
                                                                                                : Value::null());
                    card.set("FPeriodsBeforeService", r.FUseBeforeService ? r.FPeriodsBeforeService : 0.0);
                    card.set("FFormularyType", r.FFormularyType);
                }
                // The accounts, unlike the descriptive fields, are written for a reduction as
                // well.
                card.set("FAssetAcID", r.FAssetAcID.trimmed());
                card.set("FDeprAcID", r.FDeprAcID.trimmed());
                if (ctx.drift)
                    card.set("FDevalueAcID", r.FDevalueAcID.trimmed());
                check(card.write(db, "FACard", cardTypes, "FAssetID = ?", {cardId}));

                // Decides for an other change without a voucher whether a document row is written
                // at all. The loop writes no FABal rows for such a change, so the row it is
                // compared with still shows the state before it.
                const bool changed = s.type == 2 && changeNotEmpty(db, ctx, r, p, cardId);

                if (s.type != 0) {
                    // A reduction or other change is only recorded against the balance row of p
                    // and writes none itself, so without that row the save is given up.
                    auto bal = check(db.scalar("SELECT 1 FROM FABal WHERE FPeriod = ? AND FAssetID = ?", {p, cardId}));
                    if (bal.isEmpty())
                        throw Failed{};
                } else {
                    // The rows an earlier save of the document wrote for
                    // another period (its date moved): the asset is new and
                    // unposted, so it has no other rows.
                    if (ownAsset) {
                        for (const char* t : {"FABal", "FABalDept", "FABalExpense", "FABalDevalue"})
                            if (db.tableExists(QString::fromLatin1(t)))
                                run(db,
                                    QStringLiteral("DELETE FROM %1 WHERE FAssetID = ? AND FPeriod NOT IN (0, ?)")
                                        .arg(QString::fromLatin1(t)),
                                    {id, p});
                        run(db, "DELETE FROM FABalFor WHERE FAssetID = ? AND FPeriod NOT IN (-1, 0, ?)", {id, p});
                    }
                    // The old currency rows go first, so that saving again adds no second set.
                    // They are kept under the periods -1, p and 0, while the FABal rows below
                    // exist only for p and 0.
                    for (int period : {-1, p, 0})
                        run(db, "DELETE FROM FABalFor WHERE FPeriod = ? AND FAssetID = ?", {period, id});
                    // Asks for zero rows too, so an addition with an original value of zero still
                    // gets its currency row.
                    for (int period : {-1, p, 0})
                        for (const CurrencyRow& c : currencyRows(r, ctx.baseCy, r.FOrgVal, true))
                            run(db, "INSERT INTO FABalFor (FPeriod, FAssetID, FCyID, FExchRate, FOrgValFor, FOrgVal) "
                                    "VALUES (?, ?, ?, ?, ?, ?)",
                                {period, id, c.cy, c.rate, StoredAs(forTypes.value("FORGVALFOR"), Value(c.amountFor)),
                                 StoredAs(forTypes.value("FORGVAL"), Value(c.amount))});
                    // The balance is opened with the same figures in p and in period 0, and each
                    // is deleted and rebuilt on each save.
                    for (int period : {p, 0}) {
                        for (const char* t : {"FABal", "FABalDept", "FABalExpense", "FABalDevalue"})
                            if (db.tableExists(QString::fromLatin1(t)))
                                run(db, QStringLiteral("DELETE FROM %1 WHERE FPeriod = ? AND FAssetID = ?").arg(QString::fromLatin1(t)),
                                    {period, id});
                        // A bare row is inserted and read back, so that AssetRow can fill its
                        // columns and write it like an existing one.
                        run(db, "INSERT INTO FABal (FPeriod, FAssetID) VALUES (?, ?)", {period, id});
                        AssetRow bal;
                        check(bal.read(db, "FABal", "FPeriod = ? AND FAssetID = ?", {period, id}));
                        bal.set("FGroupID", r.FGroupID);
                        bal.set("FStatus", r.FStatus);
                        bal.set("FDeprMethod", r.FDeprMethod);
                        bal.set("FLife", r.FLife);
                        bal.set("FOrgVal", r.FOrgVal);
                        bal.set("FSalVage", r.FSalVage);
                        bal.set("FAccumDepr", r.FAccumDepr);
                        if (ctx.drift)
                            bal.set("FAccumDevalue", r.FAccumDevalue);
                        // A period count left in the record is ignored once FUseBeforeService is
                        // off.
                        const double periods = r.FUseBeforeService ? r.FPeriodsBeforeService : 0;
                        bal.set("FPeriods", periods);
                        DepreciationFigures f;
                        f.method = r.FDeprMethod;
                        f.salvage = r.FSalVage;
                        f.count = 1;
                        if (r.FFormularyType == 1) {
                            // Type 1 starts from what is left: 12,000 with 2,000 already
                            // depreciated over 10 of 60 periods gives 10,000 over 50. The other
                            // branch keeps the full 12,000 and 60 and passes the 2,000 and the 10
                            // beside them. Impairment is taken off only under drift with
                            // useDevalue on.
                            f.orgValA = r.FOrgVal - r.FAccumDepr - (ctx.drift && ctx.useDevalue ? r.FAccumDevalue : Money());
                            f.lifeA = r.FLife - periods;
                        } else {
                            f.orgValA = r.FOrgVal;
                            f.accumDeprA = r.FAccumDepr;
                            f.lifeA = r.FLife;
                            f.periodsUsedA = periods;
                        }
                        // A new asset has seen no change yet, so its present figures equal the
                        // basis figures. Both sets are filled before ComputePeriodDepreciation
                        // gets them.
                        f.orgVal = f.orgValA;
                        f.accumDepr = f.accumDeprA;
                        f.life = f.lifeA;
                        f.periodsUsed = f.periodsUsedA;
                        bal.set("FOrgValA", f.orgValA);
                        bal.set("FAccumDeprA", f.accumDeprA);
                        bal.set("FLifeA", f.lifeA);
                        bal.set("FPeriodsA", f.periodsUsedA);
                        bal.set("FFormularyType", r.FFormularyType);
                        bal.set("FPost", r.FUseBeforeService ? 1 : 0);
                        bal.set("FService", true);
                        bal.set("FDeprPerPeriod", ComputePeriodDepreciation(f, ctx.periodsInYear));
                        check(bal.write(db, "FABal", balTypes, "FPeriod = ? AND FAssetID = ?", {period, id}));
                        writeSplits(db, ctx, r, QStringLiteral("FABal"), QStringLiteral("FPeriod, FAssetID"),
                                    {period, id}, true);
                    }
                }

                // The document row and its splits.
                if (withVoucher || changed) {
                    // An asset kept from the stored document finds its serial under its present
                    // code or, after a rename, under the original one. Zero means it had none.
                    std::int64_t serial = serials.value(id.toUpper(), serials.value(original.toUpper(), 0));
                    if (serial == 0) {
                        auto top = check(db.scalar("SELECT MAX(FSerial) FROM FAVch"));
                        // The highest serial is read again for each new asset and so includes the
                        // rows this loop has already written: after 41, two new assets get 42 and
                        // 43.
                        serial = top.isMissing() ? 1 : top.toInt() + 1;
                    }
                    run(db, "INSERT INTO FAVch (FPeriod, FType, FTypeNum, FAssetID) VALUES (?, ?, ?, ?)",
                        {docPeriod, s.type, number, id});
                    AssetRow row;
                    const QString where = QStringLiteral("FPeriod = ? AND FType = ? AND FTypeNum = ? AND FAssetID = ?");
                    const Params key{docPeriod, s.type, number, id};
                    check(row.read(db, "FAVch", where, key));
                    row.set("FSerial", serial);
                    if (r.FChangeDate.isValid())
                        row.set("fDate", r.FChangeDate);
                    // A blank group with number 0 marks a document without a voucher; the modify
                    // branch above and SetDocumentChecker both test for the 0.
                    row.set("FGroup", withVoucher ? header.FGroup : QString());
                    row.set("FNum", withVoucher ? header.FNum : 0);
                    if (r.FAlterID >= 0)
                        row.set("FAlterID", r.FAlterID);
                    if (s.type == 10) {
                        // A reduction takes the asset's full amounts out, so they are stored with
                        // the sign turned: a value of 5,000 with 3,000 depreciated becomes -5,000
                        // and -3,000. Life and salvage value are stored as zero and not as
                        // negatives.
                        row.set("FOrgVal", -r.FOrgVal);
                        row.set("FAccumDepr", -r.FAccumDepr);
                        if (ctx.drift)
                            row.set("FAccumDevalue", -r.FAccumDevalue);
                        row.set("FLife", 0);
                        row.set("FSalVage", Money());
                    } else if (s.type == 2) {
                        // An other change stores the differences of value, life and salvage, but
                        // the method, category and status as they are after the change.
                        row.set("FOrgVal", r.FOrgValAlter);
                        // The adjustment is computed and not copied from the record;
                        // FEnterDeprAlter below keeps whether the record itself held an amount
                        // other than zero.
                        row.set("FAccumDepr", ComputeDeprAdjustment(db, ctx, r, true));
                        if (ctx.drift)
                            row.set("FAccumDevalue", r.FAccumDevalueAlter);
                        row.set("FDeprMethod", r.FDeprMethodAlter);
                        row.set("FLife", r.FLifeAlter);
                        row.set("FSalVage", r.FSalVageAlter);
                        row.set("FAdjType", r.FAdjType);
                        row.set("FAdjAccumDepr", r.FAdjAccumDepr ? -1 : 0);
                        row.set("FEnterDeprAlter", !r.FAccumDeprAlter.isZero());
                    } else {
                        // An addition starts from nothing, so the document row carries the full
                        // figures.
                        row.set("FDeprMethod", r.FDeprMethod);
                        row.set("FOrgVal", r.FOrgVal);
                        row.set("FAccumDepr", r.FAccumDepr);
                        row.set("FLife", r.FLife);
                        row.set("FSalVage", r.FSalVage);
                        if (ctx.drift)
                            row.set("FAccumDevalue", r.FAccumDevalue);
                    }
                    row.set("FGroupID", r.FGroupID);
                    row.set("FStatus", r.FStatus);
                    row.set("FPreparer", ctx.user);
                    // Always false here, since the modify branch has already refused a document
                    // with a posted row.
                    row.set("FPosted", false);
                    check(row.write(db, "FAVch", vchTypes, where, key));
                    // A reduction stores no currency or split rows for the document.
                    if (s.type != 10) {
                        const Money value = s.type == 2 ? r.FOrgValAlter : r.FOrgVal;
                        for (const CurrencyRow& c : currencyRows(r, ctx.baseCy, value, s.type == 0))
                            run(db, "INSERT INTO FAVchFor (FPeriod, FType, FTypeNum, FAssetID, FCyID, FExchRate, "
                                    "FOrgValFor, FOrgVal) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                {docPeriod, s.type, number, id, c.cy, c.rate,
                                 StoredAs(vchForTypes.value("FORGVALFOR"), Value(c.amountFor)),
                                 StoredAs(vchForTypes.value("FORGVAL"), Value(c.amount))});
                        writeSplits(db, ctx, r, QStringLiteral("FAVch"), QStringLiteral("FPeriod, FType, FTypeNum, FAssetID"),
                                    key, true);
                    }
                }
                // Runs for each asset, even when no document row was written for it.
                check(SaveAccessories(db, id, r.accessories));
            }
            // The prior-year adjustment account is remembered for the next
            // change, with the document or not at all (SetPref reports its
            // own failure).
            const db::ScopedCurrentDb current(&db);
            // SetPref takes no database argument, so the guard above makes this one current. It
            // runs before the commit, and its failure undoes the whole document.
            if (!db::SetPref(32, s.adjustAc.trimmed()))
                throw Failed{};
            check(tx.commit());
            // Set only after the commit. The test below takes 0 to mean that nothing was stored,
            // so s.number has to be 0 when the save starts.
            s.number = number;
        } catch (const Failed& f) {
            // The rollback comes before the report, so no dialog is open while the transaction is.
            // A message set where the error was thrown wins over the database text.
            tx.rollback();
            if (message.isEmpty() && f.error.code != 0)
                message = f.error.code == DbErrc::DuplicateKey ? u("固定资产代码不能出现重复。") : f.error.text;
        }
        if (s.number == 0) {
            // Given up before the dialog, which would otherwise keep other workstations waiting
            // until the user answers.
            lock.release();
            ClearCurrentError();
            if (!message.isEmpty())
                common::ReportError(message);
            return false;
        }
    }
    lock.release();
    s.header = header;
    s.entries = entries;
    return true;
}

// Returns -1 when the act was refused or failed, otherwise the number of GLVch rows updated, which
// is 0 for a document without a voucher.
int SetDocumentChecker(Db& db, const FAChangeKey& key, const QString& user, bool checking) {
    // The voucher layer's check rules, read under the key lock inside the
    // transaction: another workstation may have posted, voided, checked or
    // unchecked since the window showed the document.
    QString refusal;
    int written = 0;
    {
        admin::KeyLockGuard lock(true);
        if (!lock)
            return -1;
        WriteTransaction tx(db);
        if (!tx.active()) {
            common::ReportError(tx.beginError().text);
            return -1;
        }
        // Rolls back, reports and yields the -1, so that each failed step can leave with one
        // return.
        auto fail = [&](const Error& e) {
            tx.rollback();
            common::ReportError(e.text);
            return -1;
        };
        // One row is enough: the save gives all assets of a document the same voucher, and the
        // update below sets the checker on all of its rows.
        auto first = db.prepare("SELECT IFNULL(FGroup, ''), IFNULL(FNum, 0), TRIM(IFNULL(FChecker, '')) FROM FAVch "
                                "WHERE FPeriod = ? AND FType = ? AND FTypeNum = ? ORDER BY FAssetID LIMIT 1");
        if (!first)
            return fail(first.error());
        first->bindAll({key.FPeriod, key.type, key.number});
        auto found = first->next();
        if (!found)
            return fail(found.error());
        const QString name = ChangeDocumentName(key.type, key.number);
        QString group, stored;
        int num = 0;
        if (*found) {
            group = first->value(0).toText();
            num = int(first->value(1).toInt());
            stored = first->value(2).toText();
        }
        // The values are copied out above, so the statement can be closed before the further reads
        // and the updates.
        first->reset();
        const bool onlyOwn = db::GetOption(QStringLiteral("GL_OnlyUnCheckMySelfVch")).toBool();
        std::optional<voucher::VoucherFacts> facts;
        // facts also stays empty when the document has no voucher; the rules below look at num to
        // tell that from a voucher that was not found.
        if (num != 0)
            facts = voucher::ReadVoucherFacts(db, key.FPeriod, group, num);
        ClearCurrentError();
        // The first rule that applies gives the refusal. Comparing `checking` with
        // stored.isEmpty() finds a state that has already moved: checking while a checker is
        // stored compares true with false, unchecking while none is stored compares false with
        // true, and both are refused. The rule on the same checker applies only to unchecking.
        if (!*found)
            refusal = name + u("已被删除，不能审核。");
        else if (ChangeDocumentPosted(db, key.FPeriod, key.type, key.number))
            refusal = name + u("已经过账，不能审核或反审核。");
        else if (num != 0 && (!facts || facts->voided))
            refusal = voucher::VoucherDescription(key.FPeriod, group, num) + u("已被删除或作废，不能审核。");
        else if (facts && facts->posted)
            refusal = voucher::VoucherDescription(key.FPeriod, group, num) + u("已经过账，不能审核或反审核。");
        else if (checking != stored.isEmpty())
            refusal = name + QString::fromUtf8(admin::kChangedMeanwhileTail);
        else if (!checking && onlyOwn && stored != user.trimmed())
            refusal = u("反审核人必须与审核人相同。");
        if (refusal.isEmpty()) {
            // Unchecking writes null to GLVch but an empty string to FAVch. The query above turns
            // null into blank, so either form in FAVch reads as unchecked.
            const QString checker = checking ? user.trimmed() : QString();
            auto v = num != 0 ? db.exec("UPDATE GLVch SET FChecker = ? WHERE FPeriod = ? AND FGroup = ? AND FNum = ?",
                                        {checker.isEmpty() ? Value::null() : Value(checker), key.FPeriod, group, num})
                              : Result<int>(0);
            if (!v)
                return fail(v.error());
            // Voucher and document rows are marked in one transaction, so a failure between the
            // two updates cannot leave them in disagreement.
            auto d = db.exec("UPDATE FAVch SET FChecker = ? WHERE FPeriod = ? AND FType = ? AND FTypeNum = ?",
                             {checker, key.FPeriod, key.type, key.number});
            if (!d)
                return fail(d.error());
            written = *v;
            if (auto c = tx.commit(); !c)
                return fail(c.error());
        }
    }
    // Shown after the block has ended, so neither the lock nor the transaction is held while the
    // dialog is open.
    if (!refusal.isEmpty()) {
        common::ShowInfo(refusal);
        return -1;
    }
    return written;
}

// Decides whether the page may offer SaveFactorBasis: only for an other change with adjustment
// type 1 and a code entered. A missing balance row or a failed read gives no offer.
bool FactorSaveOffered(Db& db, int currentPeriod, const QString& code, int type, int adjType) {
    if (type != 2 || adjType != 1 || code.trimmed().isEmpty())
        return false;
    auto q = db.prepare("SELECT FDeprMethod, IFNULL(FFormularyType, 0) FROM FABal WHERE FPeriod = ? AND FAssetID = ?");
    bool offered = false;
    if (q) {
        q->bindAll({currentPeriod, code.trimmed()});
        if (q->next().valueOr(false)) {
            const int method = int(q->value(0).toInt());
            // A null FFormularyType was read as 0 and still allows the offer. After
            // SaveFactorBasis has stored 2 the answer is false.
            offered = (method == 1 || method == 2) && q->value(1).toInt() != 2;
        }
    }
    ClearCurrentError();
    return offered;
}

void SaveFactorBasis(Db& db, int currentPeriod, const QString& code) {
    // The test uses the same condition as the update below, so an unknown code is reported before
    // the user is asked anything.
    auto rows = db.scalar("SELECT COUNT(*) FROM FABal WHERE (FPeriod = 0 OR FPeriod = ?) AND FAssetID = ?",
                          {currentPeriod, code.trimmed()});
    ClearCurrentError();
    if (!rows || rows->toInt() == 0) {
        common::ShowInfo(u("固定资产编码无效！"));
        return;
    }
    // Asked before the transaction begins, so that none stays open while the user decides.
    if (!common::AskYesNo(u("修改本折旧要素后不能再修改回原来的参数，是否继续？"), 0))
        return;
    WriteTransaction tx(db);
    // Period 0 and the current period change together, so the two rows keep the same basis, and
    // rows of other periods keep theirs. A transaction that did not begin is turned into a failed
    // result, so the test below covers it along with a failed update.
    auto r = tx.active() ? db.exec("UPDATE FABal SET FFormularyType = 2 WHERE (FPeriod = 0 OR FPeriod = ?) AND "
                                   "FAssetID = ?",
                                   {currentPeriod, code.trimmed()})
                         : Result<int>(tx.beginError());
    if (!r || !tx.commit()) {
        common::ReportError(r ? QString() : r.error().text);
        return;
    }
    common::ShowInfo(u("成功保存折旧要素信息！"));
}

}  // namespace qb::assets
