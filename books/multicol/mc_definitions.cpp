/*
 * Reads, suggests, checks, saves and deletes the definitions of multi-column ledgers, and
 * registers the tables and document types they need. A definition is one GLMcLdg row plus its
 * GLMclCol rows; in memory it is a list of McEditRow, filled by LoadMcDefinition or
 * AutoFillMcColumns, tested by CheckMcDefinition and written by SaveMcDefinition. Loading and
 * saving mirror each other: the object "*" or an empty one stands for the account itself, anything
 * else for an item. SaveMcDefinition repeats none of the checks, so CheckMcDefinition has to pass
 * on the same rows first.
 */
#include "books/multicol/mc_definitions.h"

#include "common/app_session.h"
#include "common/text_helpers.h"
#include "platform/sql/read_columns.h"
#include "platform/text/gbk_text.h"
#include "db/account_codes.h"
#include "db/lookups.h"
#include "db/schema/template.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/voucher_schema.h"

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// What the editor rules need from one GLAcct row. The three flags and the user class are
// independent sources of items, and hasItems() is true when at least one of them is set.
struct AccountFacts {
    bool found = false;
    QString name, dc;
    bool customer = false, department = false, employee = false, multi = false;
    std::int32_t cls = 0;  // the user class; 0 when empty
    bool hasItems() const { return customer || department || employee || cls != 0; }
};

// A query that cannot be prepared and a code without a row both come back with found false, so
// callers report either as a missing account. The direction is trimmed and upper-cased here
// because AutoFillMcColumns compares it with a plain "D".
AccountFacts readAccount(Db& db, const QString& code) {
    AccountFacts a;
    auto q = db.prepare(QStringLiteral("SELECT FAcctName, FDC, FCustomer, FDepartment, FEmployee, FClsID, FMutiCls "
                                       "FROM GLAcct WHERE FAcctID = ?"));
    if (!q)
        return a;
    q->bind(1, code);
    if (q->next().valueOr(false)) {
        a.found = true;
        a.name = q->getText(0);
        a.dc = q->getText(1).trimmed().toUpper();
        ReadColumns(*q, 2, a.customer, a.department, a.employee);
        a.cls = q->isNull(5) ? 0 : std::int32_t(q->getInt(5));
        a.multi = q->getBool(6);
    }
    ClearCurrentError();
    return a;
}

// The "*" object is excluded because it stands for the whole account in the column rows; typed as
// an item code it must not pass as an existing item.
bool itemExists(Db& db, std::int32_t cls, const QString& code) {
    const auto v = db.scalar(QStringLiteral("SELECT 1 FROM GLObj WHERE FClsID = ? AND FObjID = ? AND FObjID <> '*'"),
                             {cls, code});
    ClearCurrentError();
    return v && !v->isEmpty();
}

QString wrapped(const QString& text) {
    return common::WrapText(text, 34);
}

}  // namespace

std::vector<db::TableDdl> MultiColumnTemplateTables() {
    return {{QStringLiteral("GLMclCol"), QStringLiteral(R"(CREATE TABLE GLMclCol (
    FLdgID INTEGER NOT NULL, FCol SMALLINT NOT NULL, FDC INTEGER, FAcctID TEXT(15) COLLATE NOCASE,
    FClsID INTEGER, FObjID TEXT(20) COLLATE NOCASE, FColName TEXT(80),
    CONSTRAINT PrimaryKey PRIMARY KEY (FLdgID, FCol)))")}};
}

void RegisterMultiColumnTables() {
    const QString owner = QStringLiteral("books.multicol");
    // The owner name is the key that makes a repeated call harmless: the second call finds the
    // contribution and returns before building another.
    if (db::HasTemplateContribution(owner))
        return;
    db::TemplateContribution c;
    c.owner = owner;
    c.tables = MultiColumnTemplateTables();
    // The pre-printed document types of the quantity-amount detail ledger
    // (FID 7, its layouts page through GLQtySLNav) and of the multi-column
    // ledgers with one side of one column and with two sides.
    c.seed = [](Db& db) -> Result<void> {
        WriteTransaction tx(db);
        if (auto r = voucher::SeedNoteTypes(db, {{7, QStringLiteral("006"), "数量金额明细账"},
                                                 {16, QStringLiteral("016"), "多栏式明细账(单栏)"},
                                                 {17, QStringLiteral("017"), "多栏式明细账(借贷栏)"}});
            !r)
            return r;
        return tx.commit();
    };
    db::RegisterTemplateTables(std::move(c));
}

std::vector<McClassChoice> McItemClasses(Db& db, const QString& account) {
    std::vector<McClassChoice> out;
    const AccountFacts a = readAccount(db, account);
    if (!a.found || !db::IsDetailAccount(db, account) || !a.hasItems())
        return out;
    if (a.customer)
        out.push_back({1, u("往来单位")});
    if (a.department)
        out.push_back({2, u("部门")});
    if (a.employee)
        out.push_back({3, u("职员")});
    // Ids 1 to 3 are the classes the flags above already cover, so a user class joins the list
    // only from 4 on and no class appears twice.
    if (a.cls > 3) {
        const QString name = db.scalar(QStringLiteral("SELECT FClsName FROM GLCls WHERE FClsID = ?"), {a.cls})
                                 .valueOr(Value())
                                 .toText();
        ClearCurrentError();
        out.push_back({a.cls, name});
    }
    return out;
}

std::optional<McDefinition> LoadMcDefinition(Db& db, std::int32_t id) {
    auto q = db.prepare(QStringLiteral("SELECT FLdgName, FAcctID FROM GLMcLdg WHERE FLdgID = ?"));
    if (!q)
        return std::nullopt;
    q->bind(1, id);
    if (!q->next().valueOr(false))
        return std::nullopt;
    McDefinition d;
    d.id = id;
    d.name = q->getText(0);
    d.account = q->getText(1);
    // FDC is stored as 0 for debit and 1 for credit, so sorting by it first gives the debit rows
    // first, each side in FCol order.
    auto c = db.prepare(QStringLiteral("SELECT FDC, FAcctID, FClsID, FObjID, FColName FROM GLMclCol WHERE FLdgID = ? "
                                       "ORDER BY FDC, FCol"));
    // Without the column query the definition still comes back with its name and account, but with
    // no rows and both counts at zero.
    if (!c)
        return d;
    c->bind(1, id);
    while (c->next().valueOr(false)) {
        McEditRow r;
        r.credit = c->getInt(0) != 0;
        const QString obj = c->getText(3).trimmed();
        // Undoes the mapping of SaveMcDefinition. An account row shows its account code and class
        // 0; an item row shows the item code, and its account is dropped because it is the ledger
        // account again.
        if (obj.isEmpty() || obj == QLatin1String("*")) {
            r.code = c->getText(1);
            r.cls = 0;
        } else {
            r.code = obj;
            r.cls = std::int32_t(c->getInt(2));
        }
        r.name = c->getText(4);
        (r.credit ? d.creditCount : d.debitCount)++;
        d.rows.push_back(r);
    }
    return d;
}

// Tries sub-accounts first, then the items of the chosen class, and gives a message when neither
// applies. In both arrangements the account itself stands on the side opposite to its own
// direction, and the debit rows come first. A credit account therefore starts with its own debit
// row, a debit account ends with its own credit row.
McAutoFill AutoFillMcColumns(Db& db, const QString& ledger, std::int32_t cls) {
    McAutoFill out;
    if (ledger.trimmed().isEmpty()) {
        out.message = u("请输入多栏账对应的科目代码。");
        return out;
    }
    const AccountFacts a = readAccount(db, ledger);
    if (!a.found) {
        out.message = wrapped(u("科目 ") + ledger + u(" 不存在。"));
        return out;
    }
    const bool debit = a.dc == QLatin1String("D");
    // The account that follows in code order tells whether it has children.
    auto q = db.prepare(QStringLiteral("SELECT FAcctID, FAcctName FROM GLAcct WHERE FAcctID > ? ORDER BY FAcctID"));
    bool children = false;
    if (q) {
        q->bind(1, ledger);
        if (q->next().valueOr(false)) {
            const QString next = q->getText(0);
            children = db::IsUnderAccount(next, ledger) && next.compare(ledger, Qt::CaseInsensitive) != 0;
        }
    }
    if (children) {
        if (!debit)
            out.rows.push_back({false, ledger, a.name, 0});
        const int level = db::AccountLevelOfCode(ledger);
        const auto& lengths = common::CurrentSession.codeLengths;
        // codeLengths holds whole code lengths by level, counted from index 0, so the entry at the
        // ledger's level is the length of its direct children. With lengths 4, 6, 8 and a level 1
        // ledger the result is 6. On the last level it is 0, which no child code matches.
        const int childLength = level >= 1 && level < int(lengths.size()) ? lengths[std::size_t(level)] : 0;
        q->reset();
        q->bind(1, ledger);
        while (q->next().valueOr(false)) {
            const QString code = q->getText(0);
            if (!db::IsUnderAccount(code, ledger))
                break;
            // Deeper descendants also lie under the ledger in code order; the length test passes
            // over them and keeps the direct children only.
            if (ByteLen(code) != childLength)
                continue;
            // Stops once the list has gone past the limit instead of reading on. A list that long
            // is then refused by CheckMcDefinition with the too-many message.
            if (int(out.rows.size()) > kMaxMcColumns)
                break;
            out.rows.push_back({!debit, code, q->getText(1), 0});
        }
        if (debit)
            out.rows.push_back({true, ledger, a.name, 0});
        return out;
    }
    if (a.hasItems() && cls != 0) {
        if (!debit)
            out.rows.push_back({false, ledger, a.name, cls});
        // An item whose FDetail is NULL counts as a detail item; only an explicit 0 leaves it out.
        auto items = db.prepare(QStringLiteral("SELECT FObjID, FObjName FROM GLObj WHERE FObjID <> '*' AND FClsID = ? "
                                               "AND COALESCE(FDetail, 1) <> 0 ORDER BY FObjID"));
        if (items) {
            items->bind(1, cls);
            while (items->next().valueOr(false))
                out.rows.push_back({!debit, items->getText(0), items->getText(1), cls});
        }
        if (debit)
            out.rows.push_back({true, ledger, a.name, cls});
        return out;
    }
    out.message = wrapped(u("科目 ") + ledger + u(" 不含下级科目或核算项目，无法自动编排多栏账栏目。"));
    return out;
}

// The first failing test decides the message, from the whole list to the ledger account to the
// single rows.
McCheck CheckMcDefinition(Db& db, const QString& ledger, std::int32_t cls, const std::vector<McEditRow>& rows) {
    McCheck c;
    if (rows.size() < 2) {
        c.message = u("没有设置多栏账栏目，不能保存。");
        return c;
    }
    if (int(rows.size()) > kMaxMcColumns) {
        c.message = wrapped(u(kMcTooManyText));
        return c;
    }
    if (ledger.trimmed().isEmpty()) {
        c.message = u("请输入多栏账对应的科目代码。");
        c.ledgerBox = true;
        return c;
    }
    if (!readAccount(db, ledger).found) {
        c.message = wrapped(u("科目") + ledger + u("不存在。"));
        c.ledgerBox = true;
        return c;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const McEditRow& r = rows[i];
        // Set before the row's tests so that each return below already names the row at fault;
        // after the loop it goes back to -1.
        c.row = int(i);
        if (r.code.trimmed().isEmpty()) {
            c.message = u("请输入多栏账栏目对应的科目代码或核算项目代码。");
            return c;
        }
        // With a class chosen, only the row that repeats the ledger account is an account; the
        // others are looked up as items of their own class. SaveMcDefinition splits the rows by
        // the same comparison, so the two have to change together.
        const bool accountRow = cls == 0 || r.code.compare(ledger, Qt::CaseInsensitive) == 0;
        if (accountRow) {
            if (!readAccount(db, r.code).found) {
                c.message = wrapped(u("科目 ") + r.code + u(" 不存在。"));
                return c;
            }
        } else if (!itemExists(db, r.cls, r.code)) {
            c.message = wrapped(u("核算项目 ") + r.code + u(" 不存在。"));
            return c;
        }
    }
    c.row = -1;
    return c;
}

Result<std::int32_t> SaveMcDefinition(Db& db, std::int32_t id, const QString& name, const QString& ledger,
                                      std::int32_t cls, const std::vector<McEditRow>& rows, int debitAtLoad,
                                      int creditAtLoad) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (id == 0) {
        if (auto r = db.exec(QStringLiteral("INSERT INTO GLMcLdg (FLdgName, FAcctID) VALUES (?, ?)"), {name, ledger});
            !r)
            return r.error();
        // Taken straight after the insert, before another statement can change the last row id;
        // the column rows below are keyed by it.
        id = std::int32_t(db.lastInsertId());
    } else {
        int debit = 0, credit = 0;
        for (const McEditRow& r : rows)
            (r.credit ? credit : debit)++;
        // Saved layouts are kept per grid column, so they no longer fit once a side gains or loses
        // columns. Renaming or reordering columns leaves the counts alone and keeps the layouts.
        // For definition 12 the keys removed are "MC12" and "MCC12".
        if (debit != debitAtLoad || credit != creditAtLoad) {
            const Params layouts = {QString(QStringLiteral("MC") + QString::number(id)), QString(QStringLiteral("MCC") + QString::number(id))};
            for (const char* table : {"GLLdgPage", "GLLdgCol"}) {
                if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE FLdgID IN (?, ?)").arg(QLatin1String(table)),
                                     layouts);
                    !r)
                    return r.error();
            }
        }
    }
    // The old columns go first because the new ones are numbered from 0 again and would collide
    // with them on the primary key (FLdgID, FCol).
    if (auto r = db.exec(QStringLiteral("DELETE FROM GLMclCol WHERE FLdgID = ?"), {id}); !r)
        return r.error();
    auto insert = db.prepare(QStringLiteral("INSERT INTO GLMclCol (FLdgID, FCol, FDC, FAcctID, FClsID, FObjID, FColName) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    if (!insert)
        return insert.error();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const McEditRow& r = rows[i];
        // Class and object stay NULL for a detail account without items; LoadMcDefinition reads
        // that as an account row, just like "*".
        Value acct = r.code, clsValue = Value::null(), obj = Value::null();
        if (cls != 0) {
            // An item-kind definition: the ledger account's own row, or items.
            if (r.code.compare(ledger, Qt::CaseInsensitive) == 0) {
                clsValue = 0, obj = QStringLiteral("*");
            } else {
                acct = ledger, clsValue = r.cls, obj = r.code;
            }
        } else {
            const AccountFacts a = readAccount(db, r.code);
            if (!db::IsDetailAccount(db, r.code)) {
                clsValue = 0, obj = QStringLiteral("*");
            } else if (a.hasItems()) {
                clsValue = 0, obj = QStringLiteral("*");
                // A later match overrides an earlier one: the user class wins over employee,
                // employee over department, department over customer. An account with the customer
                // and department flags and no user class is stored with class 2. An account marked
                // FMutiCls keeps class 0.
                if (!a.multi) {
                    std::int32_t c = 0;
                    if (a.customer)
                        c = 1;
                    if (a.department)
                        c = 2;
                    if (a.employee)
                        c = 3;
                    if (a.cls != 0)
                        c = a.cls;
                    clsValue = c;
                }
            }
        }
        insert->reset();
        // The list index becomes FCol, one numbering across both sides, so the order within each
        // side survives a reload.
        insert->bindAll({id, int(i), r.credit ? 1 : 0, acct, clsValue, obj, r.name});
        if (auto x = insert->exec(); !x)
            return x.error();
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return id;
}

// A failing step returns before the commit, so the definition, its columns and its layouts are not
// committed in part.
Result<void> DeleteMcDefinition(Db& db, std::int32_t id) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = db.exec(QStringLiteral("DELETE FROM GLMcLdg WHERE FLdgID = ?"), {id}); !r)
        return r.error();
    if (auto r = db.exec(QStringLiteral("DELETE FROM GLMclCol WHERE FLdgID = ?"), {id}); !r)
        return r.error();
    const Params layouts = {QString(QStringLiteral("MC") + QString::number(id)), QString(QStringLiteral("MCC") + QString::number(id))};
    for (const char* table : {"GLLdgPage", "GLLdgCol"}) {
        if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE FLdgID IN (?, ?)").arg(QLatin1String(table)), layouts);
            !r)
            return r.error();
    }
    return tx.commit();
}

}  // namespace qb::books
