/*
 * Turns the conditions of a batch change into a parameterised asset query, and writes the change
 * as type 2 documents in FAVch and its side tables. BuildBatchSelection yields SQL and its values,
 * SelectBatchAssets runs them into a list, and ApplyBatchChange takes that list with the new
 * values. The period given to the first step must also be given to the last, which reads each
 * asset's balance row of that period. Refused conditions come back through a BatchStop, while a
 * run that fails leaves its text in the BatchOutcome and rolls back as a whole.
 */
#include "assets/journal/journal_batch.h"

#include "admin/key_lock.h"
#include "assets/code_tables.h"
#include "common/messages.h"
#include "common/progress.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "platform/current_error.h"

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}


// Callers may pass no BatchStop when they need only the refusal. The message is UTF-8 text for the
// user; the focus is the plain name of the field to return to, empty when no single field is at
// fault.
bool stop(BatchStop* s, const char* message, const char* focus = "") {
    if (s)
        *s = {u(message), QString::fromLatin1(focus)};
    return false;
}

}  // namespace

// The name is compared exactly as given, spaces included. When several departments share it, the
// smallest FObjID wins. No match and a failed query both give an empty string, and the pending
// error is cleared so that it does not surface later.
QString FindDepartmentIdByName(Db& db, const QString& name) {
    auto v = db.scalar(QStringLiteral("SELECT FObjID FROM GLObj WHERE FClsID = 2 AND FObjName = ? ORDER BY FObjID LIMIT 1"),
                       {name});
    ClearCurrentError();
    return v && !v->isMissing() ? v->toText() : QString();
}

// The code is the 1-based position in UseStatusNames, so the third name gives 3. Zero is left free
// to mean "no such status", which callers must test before using the result.
int UseStatusCode(const QString& text) {
    const QStringList names = UseStatusNames();
    for (int i = 0; i < int(names.size()); ++i)
        if (text == names[i] || text.trimmed() == names[i])
            return i + 1;
    return 0;
}

// Blank conditions add nothing to the query. The first condition that cannot be met ends the build
// with nullopt and fills the BatchStop, which is otherwise left untouched.
std::optional<BatchSelectionSql> BuildBatchSelection(Db& db, int period, const BatchConditions& c, BatchStop* s) {
    BatchSelectionSql out;
    // A reduced asset, or one whose reduction waits for posting, is never
    // selected.  Posting a reduction marks the asset's current state (its
    // period-0 row); the period's row keeps its mark until the period is
    // closed.
    out.sql = QStringLiteral(
        "SELECT FACard.FAssetID, FACard.FAssetName FROM FABal INNER JOIN FACard ON FACard.FAssetID = FABal.FAssetID "
        "WHERE FABal.FPeriod = ? AND COALESCE(FABal.FPost, 0) <> 2 AND NOT EXISTS (SELECT 1 FROM FAVch AS r "
        "WHERE r.FType = 10 AND r.FAssetID = FABal.FAssetID AND COALESCE(r.FPosted, 0) = 0) AND NOT EXISTS (SELECT 1 "
        "FROM FABal AS z WHERE z.FPeriod = 0 AND z.FAssetID = FABal.FAssetID AND COALESCE(z.FPost, 0) = 2) ");
    // Values are bound by position: each block below must append its SQL and its values together
    // and in the same order as the question marks.
    out.params.push_back(period);
    if (!c.department.trimmed().isEmpty()) {
        const QString dept = FindDepartmentIdByName(db, c.department);
        if (dept.isEmpty()) {
            stop(s, "部门不对或没有此部门！请重新输入或从列表框里选择。。", "CmbDeptSelect");
            return std::nullopt;
        }
        // A subquery rather than a join, so that an asset shared among several departments is
        // still selected once.
        out.sql += QStringLiteral(" AND FABal.FAssetID IN (SELECT FABalDept.FAssetID FROM FABalDept WHERE "
                                  "FABalDept.FDeptID = ? AND FABalDept.FPeriod = ?) ");
        out.params.push_back(dept);
        out.params.push_back(period);
    }
    if (!c.category.trimmed().isEmpty()) {
        std::optional<int> id;
        // A failed read of the categories leaves the id unset and so ends in the same refusal as
        // an unknown name.
        if (auto list = ReadCategories(db)) {
            for (const Category& cat : *list)
                if (cat.name == c.category || cat.name == c.category.trimmed()) {
                    id = cat.id;
                    break;
                }
        }
        ClearCurrentError();
        if (!id) {
            stop(s, "没有此类别！请重新输入或从列表框里选择。", "CmbGroupSelect");
            return std::nullopt;
        }
        out.sql += QStringLiteral(" AND FABal.FGroupID = ? ");
        out.params.push_back(*id);
    }
    if (!c.status.trimmed().isEmpty()) {
        const int code = UseStatusCode(c.status);
        if (code == 0) {
            stop(s, "没有此使用状态！请重新输入或从列表框里选择。", "CmbStatusSelect");
            return std::nullopt;
        }
        out.sql += QStringLiteral(" AND FABal.FStatus = ? ");
        out.params.push_back(code);
    }
    const QString start = c.startCode.trimmed(), end = c.endCode.trimmed();
    // With both codes blank there is no range condition; with just one of them the range is
    // refused rather than left open.
    if (!start.isEmpty() || !end.isEmpty()) {
        if (start.isEmpty() || end.isEmpty()) {
            stop(s, "请输入代码范围！");
            return std::nullopt;
        }
        // The end code is tested first, so when both contain a quote the focus goes to
        // txtEndAsset.
        if (end.contains(QLatin1Char('\''))) {
            stop(s, "固定资产代码中不能有单引号“'”。", "txtEndAsset");
            return std::nullopt;
        }
        if (start.contains(QLatin1Char('\''))) {
            stop(s, "固定资产代码中不能有单引号“'”。", "txtStartAsset");
            return std::nullopt;
        }
        // Codes are compared as text, not as numbers: a range from "9" to "10" is refused because
        // "1" sorts before "9". Equal codes pass and select that one asset.
        if (QString::compare(end, start, Qt::CaseSensitive) < 0) {
            stop(s, "输入代码范围错误，起始码应小于结尾码！");
            return std::nullopt;
        }
        out.sql += QStringLiteral(" AND FABal.FAssetID >= ? AND FABal.FAssetID <= ? ");
        out.params.push_back(start);
        out.params.push_back(end);
    }
    // The order matters beyond display: new documents are numbered in the order of this list.
    out.sql += QStringLiteral(" ORDER BY FACard.FAssetID");
    return out;
}

// An empty vector means that nothing matched and is a success; only a failing statement gives an
// error. The columns are read by position, so the id must stay first and the name second in the
// SELECT.
Result<std::vector<BatchAsset>> SelectBatchAssets(Db& db, const BatchSelectionSql& selection) {
    auto q = db.prepare(selection.sql);
    if (!q)
        return q.error();
    q->bindAll(selection.params);
    std::vector<BatchAsset> assets;
    auto r = q->forEach([&] { assets.push_back({q->getText(0), q->getText(1)}); });
    if (!r)
        return r.error();
    return assets;
}

// All assets are changed or none. An asset with an unposted type 2 document in the period has that
// document amended; one with none gets a new document, filled from its balance rows where the
// change says nothing. A posted document, a missing card or a missing balance row stops the whole
// run.
BatchOutcome ApplyBatchChange(Db& db, int period, const BatchChange& change, const std::vector<BatchAsset>& assets,
                              const std::function<void(int, int)>& progress) {
    BatchOutcome out;
    // The numbers are read under the key lock inside the run's transaction,
    // so no other workstation takes them meanwhile.
    admin::KeyLockGuard lock(true);
    // The lock is declared before the transaction, so on every return the transaction is destroyed
    // first and the lock released after it. Without the lock nothing has been read or written yet.
    if (!lock)
        return out;
    const common::WaitScope wait;
    WriteTransaction tx(db);
    if (!tx.active()) {
        out.message = tx.beginError().text;
        return out;
    }
    // The column must exist in both tables, because the copy from FABalDept to FAVchDept uses one
    // column list for both sides.
    const bool devalueRate = db.columnExists(QStringLiteral("FAVchDept"), QStringLiteral("FDevalueRate")) &&
                             db.columnExists(QStringLiteral("FABalDept"), QStringLiteral("FDevalueRate"));
    const bool contras = db.tableExists(QStringLiteral("FAVchDevalue")) && db.tableExists(QStringLiteral("FABalDevalue"));
    const bool devalueColumn = db.columnExists(QStringLiteral("FAVch"), QStringLiteral("FAccumDevalue"));
    std::vector<Query> q;
    // Resets the statements before the rollback so that none is left open on a result. A message
    // set beforehand is kept, which lets a caller pass an empty Error after writing its own text.
    // The numbers are cleared because the documents they name are rolled back.
    const auto fail = [&](const Error& e) {
        for (Query& s : q)
            s.reset();
        tx.rollback();
        out.ok = false;
        out.numbers.clear();
        if (out.message.isEmpty())
            out.message = e.text;
        ClearCurrentError();
        return out;
    };
    // Document numbers run within one period and type, while FSerial runs over the whole table.
    // With no rows MAX is null and counting starts from 0, so the first new document gets 1.
    auto maxNumber = db.scalar(QStringLiteral("SELECT MAX(FTypeNum) FROM FAVch WHERE FPeriod = ? AND FType = 2"), {period});
    if (!maxNumber)
        return fail(maxNumber.error());
    int number = maxNumber->isMissing() ? 0 : int(maxNumber->toInt());
    auto maxSerial = db.scalar(QStringLiteral("SELECT MAX(FSerial) FROM FAVch"));
    if (!maxSerial)
        return fail(maxSerial.error());
    std::int64_t serial = maxSerial->isMissing() ? 0 : maxSerial->toInt();

    // Every statement of the run, prepared once.
    const QString key = QStringLiteral("FPeriod = ? AND FType = 2 AND FTypeNum = ? AND FAssetID = ?");
    const QString deptCols = devalueRate ? QStringLiteral("FDeptID, FRate, FDevalueRate") : QStringLiteral("FDeptID, FRate");
    // These names index both the SQL array below and the vector of prepared statements, so the two
    // orders must stay the same.
    enum { Card, Balance, Existing, Update, DeleteDepts, DeleteExpenses, InsertDoc, ZeroDevalue, InsertDept,
           InsertExpense, CopyDepts, CopyExpenses, CopyContras, Count };
    // Where a column or table is absent, a plain SELECT with the same number of parameters takes
    // the statement's place, three for ZeroDevalue and five for CopyContras. Indexes and binding
    // then work unchanged, and the write helper returns before running it.
    const QString sql[Count] = {
        QStringLiteral("SELECT 1 FROM FACard WHERE FAssetID = ?"),
        QStringLiteral("SELECT FDeprMethod, FGroupID, FStatus FROM FABal WHERE FPeriod = ? AND FAssetID = ?"),
        QStringLiteral("SELECT FTypeNum, IFNULL(FPosted, 0) FROM FAVch WHERE FPeriod = ? AND FType = 2 AND FAssetID = ? "
                       "ORDER BY FTypeNum LIMIT 1"),
        // A kept document takes only the properties ticked: what it changes
        // besides stays the user's.
        QStringLiteral("UPDATE FAVch SET FGroupID = CASE WHEN ? THEN ? ELSE FGroupID END, "
                       "FStatus = CASE WHEN ? THEN ? ELSE FStatus END WHERE ") + key,
        QStringLiteral("DELETE FROM FAVchDept WHERE ") + key,
        QStringLiteral("DELETE FROM FAVchExpense WHERE ") + key,
        // The amounts are written as 0: posting adds them to the balances.
        QStringLiteral("INSERT INTO FAVch (FSerial, fDate, FPeriod, FType, FTypeNum, FAssetID, FGroup, FNum, FDeprMethod, "
                       "FLife, FAdjType, FGroupID, FStatus, FPreparer, FPosted, FOrgVal, FAccumDepr, FSalVage) "
                       "VALUES (?, ?, ?, 2, ?, ?, '', 0, ?, 0, 1, ?, ?, ?, 0, 0, 0, 0)"),
        devalueColumn ? QStringLiteral("UPDATE FAVch SET FAccumDevalue = 0 WHERE ") + key : QStringLiteral("SELECT ?, ?, ?"),
        devalueRate ? QStringLiteral("INSERT INTO FAVchDept (FPeriod, FType, FTypeNum, FAssetID, FDeptID, FRate, "
                                     "FDevalueRate) VALUES (?, 2, ?, ?, ?, ?, ?)")
                    : QStringLiteral("INSERT INTO FAVchDept (FPeriod, FType, FTypeNum, FAssetID, FDeptID, FRate) "
                                     "VALUES (?, 2, ?, ?, ?, ?)"),
        QStringLiteral("INSERT INTO FAVchExpense (FPeriod, FType, FTypeNum, FAssetID, FExpenseAcctID, FExpenseClsID, "
                       "FExpenseObjID, FRate) VALUES (?, 2, ?, ?, ?, ?, ?, ?)"),
        QStringLiteral("INSERT INTO FAVchDept (FPeriod, FType, FTypeNum, FAssetID, %1) SELECT ?, 2, ?, ?, %1 FROM "
                       "FABalDept WHERE FPeriod = ? AND FAssetID = ?")
            .arg(deptCols),
        QStringLiteral("INSERT INTO FAVchExpense (FPeriod, FType, FTypeNum, FAssetID, FExpenseAcctID, FExpenseClsID, "
                       "FExpenseObjID, FRate) SELECT ?, 2, ?, ?, FExpenseAcctID, IFNULL(FExpenseClsID, 0), "
                       "IFNULL(FExpenseObjID, '*'), IFNULL(FRate, 0) FROM FABalExpense WHERE FPeriod = ? AND FAssetID = ?"),
        // The impairment contra accounts stay as they are: posting replaces
        // the asset's rows by the document's.
        contras ? QStringLiteral("INSERT INTO FAVchDevalue (FPeriod, FType, FTypeNum, FAssetID, FDevAcctID, FDevClsID, "
                                 "FDevObjID, FRate) SELECT ?, 2, ?, ?, FDevAcctID, FDevClsID, FDevObjID, FRate FROM "
                                 "FABalDevalue WHERE FPeriod = ? AND FAssetID = ?")
                : QStringLiteral("SELECT ?, ?, ?, ?, ?"),
    };
    q.reserve(Count);
    for (const QString& text : sql) {
        auto prepared = db.prepare(text);
        if (!prepared)
            return fail(prepared.error());
        q.push_back(std::move(*prepared));
    }
    // Runs a writing statement; a reading one answers its first row.
    const auto write = [&](int which, const Params& params) -> Result<void> {
        Query& s = q[std::size_t(which)];
        s.reset();
        s.bindAll(params);
        if (which == ZeroDevalue && !devalueColumn)
            return {};
        if (which == CopyContras && !contras)
            return {};
        auto r = s.exec();
        // Reset before the result is tested, so a failed statement is not left open either.
        s.reset();
        if (!r)
            return r.error();
        return {};
    };
    const auto writeDepts = [&](int num, const QString& id) -> Result<void> {
        for (const DeptShare& d : change.depts) {
            // The sixth value goes in only when the INSERT was built with FDevalueRate; otherwise
            // the statement has five places.
            Params p{period, num, id, d.dept.trimmed(), d.rate};
            if (devalueRate)
                p.push_back(d.devalueRate);
            if (auto r = write(InsertDept, p); !r)
                return r;
        }
        return {};
    };
    const auto writeExpenses = [&](int num, const QString& id) -> Result<void> {
        for (const AccountShare& e : change.expenses) {
            // An account without an item class, or with a blank item, is stored with "*", the same
            // mark CopyExpenses writes for a null item.
            const QString item = e.cls == 0 || e.item.trimmed().isEmpty() ? QStringLiteral("*") : e.item.trimmed();
            if (auto r = write(InsertExpense, {period, num, id, e.account.trimmed(), e.cls, item, e.rate}); !r)
                return r;
        }
        return {};
    };

    int done = 0;
    for (const BatchAsset& a : assets) {
        Query& card = q[Card];
        card.reset();
        card.bindAll({a.id});
        auto hasCard = card.next();
        card.reset();
        if (!hasCard)
            return fail(hasCard.error());
        // An asset without a card ends the run instead of being skipped, so no list is ever
        // applied in part.
        if (!*hasCard)
            return fail(Error{});
        Query& bal = q[Balance];
        bal.reset();
        bal.bindAll({period, a.id});
        auto found = bal.next();
        if (!found)
            return fail(found.error());
        if (!*found)
            return fail(Error{});
        // The row's values must be taken before the reset below. Group and status from the balance
        // serve a new document; in a kept one the CASE flags make the UPDATE ignore them unless
        // ticked.
        const int method = int(bal.getInt(0));
        const int group = change.changeGroup ? change.groupId : int(bal.getInt(1));
        const int status = change.changeStatus ? change.status : int(bal.getInt(2));
        bal.reset();

        Query& existing = q[Existing];
        existing.reset();
        existing.bindAll({period, a.id});
        auto has = existing.next();
        if (!has)
            return fail(has.error());
        // If the period holds several such documents for the asset, the lowest number is the one
        // looked at.
        const std::optional<int> present = *has ? std::optional<int>(int(existing.getInt(0))) : std::nullopt;
        const bool posted = *has && existing.getInt(1) != 0;
        existing.reset();
        if (present && posted) {
            // Posting has applied that document; a change written into it
            // would never reach the asset, and an asset has one other
            // change a period.
            out.message = u("固定资产“") + a.id + u("”本期的其它变动资料“第") + QString::number(*present) +
                          u("号”已经过账，不能再做变动。");
            return fail(Error{});
        }
        if (present) {
            // The asset's document of the period stays: only what changes
            // is written into it.
            const int num = *present;
            const Params k{period, num, a.id};
            // Each flag is bound just before its value. With only the status ticked, the first
            // CASE keeps FGroupID and the second writes the new status.
            if (auto r = write(Update, {change.changeGroup, group, change.changeStatus, status, period, num, a.id}); !r)
                return fail(r.error());
            // The shares are replaced as a whole: the old rows go first, so departments not in the
            // new list disappear from the document.
            if (change.changeDepts) {
                if (auto r = write(DeleteDepts, k); !r)
                    return fail(r.error());
                if (auto r = writeDepts(num, a.id); !r)
                    return fail(r.error());
            }
            if (change.changeExpenses) {
                if (auto r = write(DeleteExpenses, k); !r)
                    return fail(r.error());
                if (auto r = writeExpenses(num, a.id); !r)
                    return fail(r.error());
            }
            out.numbers.push_back(num);
        } else {
            // Only a new document uses up a number. With a highest number of 7 and three assets of
            // which the second already has document 3, the run reports 8, 3 and 9.
            const int num = ++number;
            ++serial;
            const Params k{period, num, a.id};
            // The first three values are the key of the new document, the last two pick the
            // balance rows to copy from.
            const Params copy{period, num, a.id, period, a.id};
            if (auto r = write(InsertDoc, {serial, change.date, period, num, a.id, method, group, status, change.preparer});
                !r)
                return fail(r.error());
            // A separate statement, since the INSERT above must also work on a database without
            // FAccumDevalue.
            if (auto r = write(ZeroDevalue, k); !r)
                return fail(r.error());
            if (auto r = change.changeDepts ? writeDepts(num, a.id) : write(CopyDepts, copy); !r)
                return fail(r.error());
            if (auto r = change.changeExpenses ? writeExpenses(num, a.id) : write(CopyExpenses, copy); !r)
                return fail(r.error());
            if (auto r = write(CopyContras, copy); !r)
                return fail(r.error());
            out.numbers.push_back(num);
        }
        ++done;
        // Called before the commit, so assets already counted here can still be rolled back by a
        // later failure.
        if (progress)
            progress(done, int(assets.size()));
    }
    // Destroys all prepared statements before the commit, so that none is still attached to the
    // transaction.
    q.clear();
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    out.ok = true;
    // The setting is unchanged by the run; its write-back is logged.
    const db::ScopedCurrentDb current(&db);
    // SetPref takes no database argument, hence the scoped current one above. It follows the
    // commit, so the documents already stand when the setting is written.
    db::SetPref(32, change.adjustAc.trimmed());
    return out;
}

}  // namespace qb::assets
