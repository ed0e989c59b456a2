/*
 * Moves voucher templates between their tables, whole vouchers and the text rows of the template
 * editor. StoreVoucherAsTemplate and ReadTemplateIntoVoucher are the voucher's way in and out; the
 * editor goes through LoadTemplateDraft, CheckTemplateDraft and SaveTemplateDraft, with the draft
 * carrying the state between the calls. Lines hang on their head row by FGroupID, so a new head is
 * inserted first to learn its id. Work that touches both heads and lines shares one
 * WriteTransaction, and an error return leaves before its commit. Many plain lookups answer a
 * failed query the same way as an empty one, while ListTemplates passes the error on.
 */
#include "voucher/templates/template_store.h"

#include "common/app_session.h"
#include "common/text_helpers.h"
#include "platform/money.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "platform/text/gbk_text.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/store/voucher_numbering.h"

#include "db/calendar.h"

namespace qb::voucher {

namespace {

// Bounds the proposed name alone; the functions that store a template write the name at whatever
// length they are given.
constexpr int kNameBytes = 20;

// A template's head row and one of its lines.
constexpr char kInsertTemplateHead[] =
    "INSERT INTO GLVchTemplate (FName, FVchGroup, fDate, FAttachment, FCreater, FTypeID, FDaily) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";
// Both template writers bind their nineteen values by position, so a change of column order here
// must be made in both bindAll calls. FSettleDate is not in the list and is left to the column's
// default.
constexpr char kInsertTemplateLine[] =
    "INSERT INTO GLVchTemplate1 (FGroupID, FIndex, FExp, FAcctID, FClsID, FObjID, FTransID, FCyID, FExchrate, "
    "FFcyAmt, FQty, FPrice, FDebit, FCredit, FSettleCode, FSettleNo, FCustID, FDeptID, FEmplID) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Text made of blanks alone counts as empty; other text comes back untrimmed.
QString blankToEmpty(const Value& v) {
    if (v.isMissing())
        return {};
    const QString t = v.toText();
    return common::IsBlank(t) ? QString() : t;
}

// Null marks a field the template does not set. A ticked field keeps its text as it stands, even
// when it is blank.
Value textOrNull(bool ticked, const QString& text) { return ticked ? Value(text) : Value::null(); }

// Typed grid numbers: blank is 0; what is no number is 0 too.
double number(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double v = QString(t).remove(QLatin1Char(',')).toDouble(&ok);
    return ok ? v : 0;
}

// Blank text is parsed as "0", and text that does not parse becomes a default Money, so the caller
// gets no sign of a typing error.
Money money(const QString& text) { return Money::parse(text.trimmed().isEmpty() ? QStringLiteral("0") : text).value_or(Money()); }

// The way back from stored numbers to grid text. Null and zero both give an empty cell, which
// number() and money() read as 0 again, so a load followed by a save turns a Null amount into 0.
QString numberText(const Value& v, bool moneyColumn) {
    if (v.isMissing())
        return {};
    if (moneyColumn) {
        const Money m = v.toMoney();
        return m.isZero() ? QString() : m.toString(2);
    }
    const double d = v.toDouble();
    // Fifteen significant digits hide the binary rounding of a double: 0.1 + 0.2 shows as 0.3, and
    // 7.10 as 7.1 without the trailing zero.
    return d == 0 ? QString() : QString::number(d, 'g', 15);
}

// Keeps the error and drops the row count, so a statement that matched no row still counts as a
// success.
Result<void> ok(const Result<int>& r) {
    if (!r)
        return r.error();
    return {};
}

}  // namespace

// The captions are indexed by TemplateField and must stay in the order of that enum. The range
// check lets a caller pass a list row of -1 and get an empty text.
QString TemplateFieldCaption(int field) {
    static const char* const captions[kTemplateFieldCount] = {
        "凭证字",   "日期",   "附件数", "摘要",     "科目代码", "核算项目代码", "往来业务编号",
        "币别",     "汇率",   "原币金额", "数量",   "单价",     "借方",         "贷方",
        "结算方式", "结算号", "往来单位代码", "部门代码", "职员代码"};
    return field >= 0 && field < kTemplateFieldCount ? QString::fromUtf8(captions[field]) : QString();
}

TemplateFieldTicks DefaultTemplateFieldTicks() {
    TemplateFieldTicks t;
    // Everything is ticked first and the exceptions cleared afterwards, so a field added to the
    // enum starts ticked unless it is also listed below.
    t.fill(true);
    for (int f : {tfDate, tfFcyAmt, tfQty, tfDebit, tfCredit, tfSettleNo})
        t[std::size_t(f)] = false;
    return t;
}

// Looks at the first entry alone; a summary further down is not used. In GBK a Chinese character
// takes two bytes, so twelve of them (24 bytes) are cut to the first ten. With a blank summary,
// group "记" and number 12 give "记12".
QString ProposedTemplateName(const VoucherHeader& header, const std::vector<VoucherEntry>& entries) {
    const QString first = entries.empty() ? QString() : common::TrimBlanks(entries.front().FExp);
    if (!first.isEmpty())
        return LeftBytes(first, kNameBytes);
    return header.FGroup.trimmed() + QString::number(header.FNum);
}

// Should several templates share the name, the lowest FID is the answer. A failed query gives 0 as
// well, the same as a free name.
std::int64_t FindTemplateByName(Db& db, const QString& name) {
    auto v = db.scalar(QStringLiteral("SELECT FID FROM GLVchTemplate WHERE FName = ? ORDER BY FID"),
                       {common::TrimBlanks(name)});
    return v && !v->isMissing() ? v->toInt() : 0;
}

// A failed query answers false, just like a missing row.
bool TemplateExists(Db& db, std::int64_t id) {
    auto v = db.scalar(QStringLiteral("SELECT FID FROM GLVchTemplate WHERE FID = ?"), {id});
    return v && !v->isMissing();
}

// Writes the head and then one line per entry. The name and the type are taken as given, so a
// caller that wants unique names has to ask FindTemplateByName beforehand.
Result<std::int64_t> StoreVoucherAsTemplate(Db& db, const VoucherHeader& header,
                                            const std::vector<VoucherEntry>& entries, const QString& name,
                                            std::int64_t typeId, bool daily, const TemplateFieldTicks& t,
                                            const QString& creator) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Date and attachments need both the tick and a value in the voucher; if either is lacking,
    // Null goes in and the field counts as not set.
    auto head = db.exec(
        QString::fromLatin1(kInsertTemplateHead),
        {common::TrimBlanks(name), textOrNull(t[tfGroup], header.FGroup),
         t[tfDate] && !header.FDate.isMissing() ? Value(header.FDate.toDate()) : Value::null(),
         t[tfAttachment] && !header.FAttachment.isMissing() ? Value(header.FAttachment.toInt()) : Value::null(),
         creator, typeId, daily});
    if (!head)
        return head.error();
    // Taken before the lines go in, because a later insert on the same connection can replace the
    // last id.
    const std::int64_t id = db.lastInsertId();
    auto line = db.prepare(QString::fromLatin1(kInsertTemplateLine));
    if (!line)
        return line.error();
    for (std::size_t j = 0; j < entries.size(); ++j) {
        const VoucherEntry& e = entries[j];
        // Quantity and price may be missing or blank in an entry. They are then stored as Null
        // even when ticked, rather than being converted to a number.
        const bool noPrice = e.FPrice.isMissing() || common::IsBlank(e.FPrice);
        const bool noQty = e.FQty.isMissing() || common::IsBlank(e.FQty);
        // The loop position becomes FIndex, counted from 0, and the readers sort by it to restore
        // the order. The item class has no tick of its own: it belongs to the account and is
        // stored or left Null together with it.
        line->bindAll({id, int(j), textOrNull(t[tfExp], e.FExp), textOrNull(t[tfAcct], e.FAcctID),
                       t[tfAcct] ? e.FClsID : Value::null(), textOrNull(t[tfObj], e.FObjID),
                       textOrNull(t[tfTrans], e.FTransID), textOrNull(t[tfCy], e.FCyID),
                       t[tfRate] ? Value(e.FExchRate) : Value::null(), t[tfFcyAmt] ? Value(e.FFcyAmt) : Value::null(),
                       t[tfQty] && !noQty ? Value(e.FQty.toDouble()) : Value::null(),
                       t[tfPrice] && !noPrice ? Value(e.FPrice.toDouble()) : Value::null(),
                       t[tfDebit] ? Value(e.FDebit) : Value::null(), t[tfCredit] ? Value(e.FCredit) : Value::null(),
                       textOrNull(t[tfSettleCode], e.FSettleCode), textOrNull(t[tfSettleNo], e.FSettleNo),
                       textOrNull(t[tfCust], e.FCustID), textOrNull(t[tfDept], e.FDeptID),
                       textOrNull(t[tfEmpl], e.FEmplID)});
        if (auto r = line->exec(); !r)
            return r.error();
    }
    // Reached only when the head and every line went in, so a template is not committed with part
    // of its lines.
    if (auto r = tx.commit(); !r)
        return r.error();
    return id;
}

// Works in two stages: head and lines are first read into locals, and the caller's header and
// entries are changed only after the last read has succeeded. That order is what keeps the voucher
// untouched on each false return.
bool ReadTemplateIntoVoucher(Db& db, std::int64_t id, VoucherHeader& header, std::vector<VoucherEntry>& entries) {
    auto h = db.prepare(QStringLiteral("SELECT FVchGroup, fDate, FAttachment FROM GLVchTemplate WHERE FID = ?"));
    if (!h)
        return false;
    h->bind(1, id);
    if (!h->next().valueOr(false))
        return false;
    const QString group = h->isNull(0) ? QString() : h->getText(0);
    const QDate date = h->isNull(1) ? QDate() : h->getDate(1);
    const Value attachment = h->isNull(2) ? Value::null() : Value(h->getInt(2));

    std::vector<VoucherEntry> read;
    auto q = db.prepare(QStringLiteral(
        "SELECT FExp, FAcctID, FClsID, FObjID, FTransID, FCyID, FSettleCode, FSettleNo, FSettleDate, FCustID, "
        "FDeptID, FEmplID, FExchrate, FFcyAmt, FQty, FPrice, FDebit, FCredit FROM GLVchTemplate1 "
        "WHERE FGroupID = ? ORDER BY FIndex"));
    if (!q)
        return false;
    q->bind(1, id);
    auto r = q->forEach([&] {
        // Starting from the blank entry gives the fields that the template leaves Null, such as
        // summary and account, their normal empty content.
        VoucherEntry e = BlankVoucherEntry;
        if (!q->isNull(0))
            e.FExp = q->getText(0);
        if (!q->isNull(1))
            e.FAcctID = q->getText(1);
        e.FClsID = q->isNull(2) ? Value::null() : Value(q->getInt(2));
        e.FObjID = blankToEmpty(q->value(3));
        e.FTransID = blankToEmpty(q->value(4));
        e.FCyID = blankToEmpty(q->value(5));
        e.FSettleCode = blankToEmpty(q->value(6));
        e.FSettleNo = blankToEmpty(q->value(7));
        // An unset settlement date becomes a Value with empty text, not a Null one; the item class
        // above does keep Null.
        e.FSettleDate = q->isNull(8) ? Value(QString()) : Value(q->getDate(8));
        e.FCustID = blankToEmpty(q->value(9));
        e.FDeptID = blankToEmpty(q->value(10));
        e.FEmplID = blankToEmpty(q->value(11));
        e.FExchRate = q->isNull(12) ? 0 : q->getDouble(12);
        e.FFcyAmt = q->getMoney(13);
        // Null quantity and price turn into the number 0, so the entry no longer shows whether the
        // template had set them.
        e.FQty = q->isNull(14) ? Value(0.0) : Value(q->getDouble(14));
        e.FPrice = q->isNull(15) ? Value(0.0) : Value(q->getDouble(15));
        e.FDebit = q->getMoney(16);
        e.FCredit = q->getMoney(17);
        read.push_back(std::move(e));
    });
    if (!r)
        return false;

    // Assigned without a test, unlike date and group: a template without attachments also clears
    // the count the voucher had before.
    header.FAttachment = attachment;
    if (date.isValid()) {
        header.FDate = date;
        header.FPeriod = db::PeriodOfDate(db, date);
    }
    if (!group.trimmed().isEmpty())
        header.FGroup = group;
    // Must come after the period and the group are settled, since the proposal depends on both. If
    // no number can be proposed, 1 is used.
    header.FNum = ProposeVoucherNumber(db, header.FPeriod, header.FGroup).valueOr(1);
    entries = std::move(read);
    // Reserves room and adds no entries: a template of two lines still gives a voucher with two.
    entries.reserve(5);
    return true;
}

// The lines go first and the head second, and the head's row count decides the answer. For an
// unknown id the transaction still commits and the result is false, which is not an error.
Result<bool> DeleteTemplate(Db& db, std::int64_t id) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = ok(db.exec(QStringLiteral("DELETE FROM GLVchTemplate1 WHERE FGroupID = ?"), {id})); !r)
        return r.error();
    auto gone = db.exec(QStringLiteral("DELETE FROM GLVchTemplate WHERE FID = ?"), {id});
    if (!gone)
        return gone.error();
    if (auto r = tx.commit(); !r)
        return r.error();
    return *gone > 0;
}

std::vector<TemplateType> ListTemplateTypes(Db& db) {
    std::vector<TemplateType> out;
    auto q = db.prepare(QStringLiteral("SELECT FTypeID, FTypeName FROM GLVchTemplateType ORDER BY FTypeID"));
    // The result of the loop is dropped on purpose with the cast: a read that breaks off gives a
    // shorter or empty list and no error.
    if (q)
        (void)q->forEach([&] { out.push_back({q->getInt(0), q->getText(1)}); });
    return out;
}

// Compares the name as it is passed, without the trimming that FindTemplateByName does. A failed
// query gives 0 too.
std::int64_t FindTemplateType(Db& db, const QString& name) {
    auto v = db.scalar(QStringLiteral("SELECT FTypeID FROM GLVchTemplateType WHERE FTypeName = ?"), {name});
    return v && !v->isMissing() ? v->toInt() : 0;
}

// One insert without a transaction of its own. Whether the name is already taken is not looked at
// here; FindTemplateType answers that.
Result<std::int64_t> AddTemplateType(Db& db, const QString& name) {
    auto r = db.exec(QStringLiteral("INSERT INTO GLVchTemplateType (FTypeName) VALUES (?)"), {name});
    if (!r)
        return r.error();
    return db.lastInsertId();
}

// Succeeds even when no type has this id, because ok() drops the count of changed rows.
Result<void> RenameTemplateType(Db& db, std::int64_t id, const QString& name) {
    return ok(db.exec(QStringLiteral("UPDATE GLVchTemplateType SET FTypeName = ? WHERE FTypeID = ?"), {name, id}));
}

// The type row is deleted first, as its count tells whether there is anything to do; the lines and
// heads of its templates follow.
Result<bool> DeleteTemplateType(Db& db, std::int64_t id) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto gone = db.exec(QStringLiteral("DELETE FROM GLVchTemplateType WHERE FTypeID = ?"), {id});
    if (!gone)
        return gone.error();
    // Leaves before any template is touched. Templates may still carry the id of a type that has
    // no row, and those stay.
    if (*gone == 0)
        return false;
    // The lines are found through their heads, so they have to go before them. With the heads
    // gone, the subquery would match nothing and the lines would stay behind.
    if (auto r = ok(db.exec(QStringLiteral("DELETE FROM GLVchTemplate1 WHERE FGroupID IN "
                                           "(SELECT FID FROM GLVchTemplate WHERE FTypeID = ?)"),
                            {id}));
        !r)
        return r.error();
    if (auto r = ok(db.exec(QStringLiteral("DELETE FROM GLVchTemplate WHERE FTypeID = ?"), {id})); !r)
        return r.error();
    if (auto r = tx.commit(); !r)
        return r.error();
    return true;
}

Result<std::vector<TemplateListRow>> ListTemplates(Db& db) {
    std::vector<TemplateListRow> out;
    // The left join keeps templates whose type is 0 or has no row; an inner join would drop them
    // from the list.
    auto q = db.prepare(QStringLiteral(
        "SELECT t.FID, t.FName, t.FVchGroup, t.FCreater, t.FTypeID, y.FTypeName, y.FTypeID, t.FDaily "
        "FROM GLVchTemplate AS t LEFT JOIN GLVchTemplateType AS y ON y.FTypeID = t.FTypeID ORDER BY t.FID"));
    if (!q)
        return q.error();
    auto read = q->forEach([&] {
        TemplateListRow r;
        // Fills the fields from column 0 onwards, so their order here must follow the first five
        // columns of the SELECT.
        ReadColumns(*q, 0, r.id, r.name, r.group, r.creator, r.typeId);
        // Column 6 is the id from the type table itself and is Null when the join found no row.
        // FTypeID of the template cannot tell this, since it keeps its number when the type is
        // gone.
        r.typeFound = r.typeId != 0 && !q->isNull(6);
        r.typeName = r.typeFound ? q->getText(5) : QString();
        r.daily = q->getBool(7);
        out.push_back(std::move(r));
    });
    if (!read)
        return read.error();
    return out;
}

std::optional<std::int64_t> FirstTemplateId(Db& db, bool last) {
    auto v = db.scalar(last ? QStringLiteral("SELECT max(FID) FROM GLVchTemplate")
                            : QStringLiteral("SELECT min(FID) FROM GLVchTemplate"));
    // max and min over an empty table return one row holding Null, so the missing value is the
    // sign that there are no templates.
    if (!v || v->isMissing())
        return std::nullopt;
    return v->toInt();
}

// Ids may have gaps, hence the search for the nearest one instead of adding 1. With ids 3, 7 and
// 9, the step forward from 7 gives 9, backward gives 3, and forward from 9 stays at 9.
std::optional<std::int64_t> NeighbourTemplateId(Db& db, std::int64_t id, bool next) {
    if (!TemplateExists(db, id))
        return std::nullopt;
    auto v = db.scalar(next ? QStringLiteral("SELECT min(FID) FROM GLVchTemplate WHERE FID > ?")
                            : QStringLiteral("SELECT max(FID) FROM GLVchTemplate WHERE FID < ?"),
                       {id});
    if (!v || v->isMissing())
        return id;  // stays on the first or last
    return v->toInt();
}

// Each early return hands back the default struct, with found false and all flags off, so callers
// must test found before they trust a flag.
TemplateAccount ReadTemplateAccount(Db& db, const QString& code) {
    TemplateAccount a;
    auto q = db.prepare(QStringLiteral("SELECT FAcctName, FClsID, FMutiCls, FCustomer, FDepartment, FEmployee, FTrans, "
                                       "FQtyAux FROM GLAcct WHERE FAcctID = ?"));
    if (!q)
        return a;
    q->bind(1, code);
    if (!q->next().valueOr(false))
        return a;
    a.found = true;
    a.name = q->getText(0);
    a.clsId = q->isNull(1) ? Value::null() : Value(q->getInt(1));
    // Reads six flags from column 2 onwards by position; swapping two names here or in the SELECT
    // would mix up the account's settings without an error.
    ReadColumns(*q, 2, a.multi, a.customer, a.department, a.employee, a.trans, a.qty);
    return a;
}

// If several currencies share the name, the lowest id wins. An empty result also stands for a
// failed query.
QString CurrencyIdOfName(Db& db, const QString& name) {
    auto v = db.scalar(QStringLiteral("SELECT FCyID FROM GLCy WHERE FCyName = ? ORDER BY FCyID"), {name});
    return v && !v->isMissing() ? v->toText() : QString();
}

QString CurrencyNameOfId(Db& db, const QString& id) {
    auto v = db.scalar(QStringLiteral("SELECT FCyName FROM GLCy WHERE FCyID = ?"), {id});
    return v && !v->isMissing() ? v->toText() : QString();
}

// Returns a draft only when the head and all lines were read, so the editor is not given a
// template with part of its rows, which a later save would make permanent.
std::optional<TemplateDraft> LoadTemplateDraft(Db& db, std::int64_t id) {
    auto h = db.prepare(QStringLiteral(
        "SELECT FName, FVchGroup, fDate, FAttachment, FTypeID, FDaily FROM GLVchTemplate WHERE FID = ?"));
    if (!h)
        return std::nullopt;
    h->bind(1, id);
    if (!h->next().valueOr(false))
        return std::nullopt;
    TemplateDraft d;
    d.name = h->getText(0);
    d.group = h->getText(1);
    d.date = h->isNull(2) ? QDate() : h->getDate(2);
    ReadColumns(*h, 3, d.attachment, d.typeId, d.daily);
    // The column order equals the TemplateCol numbers, 0 for Exp to 15 for Empl, and the loop
    // below uses one number both as column and as cell. Moving a column here would put texts into
    // the wrong cells.
    auto q = db.prepare(QStringLiteral(
        "SELECT FExp, FAcctID, FObjID, FTransID, FCyID, FExchrate, FFcyAmt, FSettleCode, FSettleNo, FQty, FPrice, "
        "FDebit, FCredit, FCustID, FDeptID, FEmplID FROM GLVchTemplate1 WHERE FGroupID = ? ORDER BY FIndex"));
    if (!q)
        return std::nullopt;
    q->bind(1, id);
    auto r = q->forEach([&] {
        TemplateRow row;
        for (int c : {TemplateCol::Exp, TemplateCol::Acct, TemplateCol::Obj, TemplateCol::Trans,
                      TemplateCol::SettleCode, TemplateCol::SettleNo, TemplateCol::Cust, TemplateCol::Dept,
                      TemplateCol::Empl})
            row[std::size_t(c)] = q->isNull(c) ? QString() : q->getText(c);
        const QString cy = q->isNull(4) ? QString() : q->getText(4);
        const QString cyName = cy.isEmpty() ? QString() : CurrencyNameOfId(db, cy);
        // An id that has no name in GLCy is shown as the id itself; SaveTemplateDraft accepts
        // either form.
        row[TemplateCol::Cy] = cyName.isEmpty() ? cy : cyName;
        row[TemplateCol::Rate] = numberText(q->value(5), false);
        row[TemplateCol::FcyAmt] = numberText(q->value(6), true);
        row[TemplateCol::Qty] = numberText(q->value(9), false);
        row[TemplateCol::Price] = numberText(q->value(10), false);
        row[TemplateCol::Debit] = numberText(q->value(11), true);
        row[TemplateCol::Credit] = numberText(q->value(12), true);
        d.rows.push_back(row);
    });
    if (!r)
        return std::nullopt;
    return d;
}

// Walks the rows in order and tidies the draft as it goes, so the caller's draft can be changed
// even when the check does not pass. A hard stop returns at once; other findings are collected.
TemplateCheckResult CheckTemplateDraft(Db& db, std::int64_t id, bool isNew, TemplateDraft& d) {
    using namespace TemplateCol;
    TemplateCheckResult out;
    if (common::IsBlank(d.name)) {
        out.stop = TemplateCheckResult::BlankName;
        return out;
    }
    const std::int64_t hit = FindTemplateByName(db, d.name);
    // A template being edited may keep its own name: with id 7, a hit of 7 passes and a hit of 3
    // stops. For a new template any hit stops.
    if (hit != 0 && (isNew || hit != id)) {
        out.stop = TemplateCheckResult::DuplicateName;
        return out;
    }
    auto add = [&](std::size_t i, const char* text) {
        // The text counts rows from 1, so index 0 with an unknown account gives "分录1  科目不存在".
        out.problems << QStringLiteral("分录") + QString::number(i + 1) + QString::fromUtf8(text);
    };
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        TemplateRow& row = d.rows[i];
        // Both amounts are parsed first, so "0", a blank cell and text that is no amount do not
        // count as a filled side.
        if (!money(row[Debit]).isZero() && !money(row[Credit]).isZero()) {
            out.stop = TemplateCheckResult::BothSides;
            out.stopRow = int(i);
            // Findings of earlier rows are dropped so that the stop is reported by itself; the
            // trimming already done in those rows remains.
            out.problems.clear();
            return out;
        }
        row[Acct] = row[Acct].trimmed();
        // A row without an account gets no further check, and its other cells stay as typed.
        if (row[Acct].isEmpty())
            continue;
        const TemplateAccount a = ReadTemplateAccount(db, row[Acct]);
        if (!a.found) {
            add(i, "  科目不存在");
            // The checks below depend on the account's flags, so an unknown account is reported
            // once and the rest of the row is skipped.
            continue;
        }
        if (!a.multi) {
            row[Cust].clear();
            row[Dept].clear();
            row[Empl].clear();
        } else {
            // Each item ties a cell to the account's flag for it, the class number under which
            // ItemExists looks the code up, and the two messages. A code yields at most one of
            // them, and the flag is asked first.
            const struct {
                int col;
                bool held;
                int cls;
                const char* notHeld;
                const char* missing;
            } items[] = {{Cust, a.customer, 1, "  科目不下设往来单位核算", "  往来单位代码不存在"},
                         {Dept, a.department, 2, "  科目不下设部门核算", "  部门代码不存在"},
                         {Empl, a.employee, 3, "  科目不下设职员核算", "  职员代码不存在"}};
            for (const auto& it : items) {
                QString& cell = row[std::size_t(it.col)];
                cell = cell.trimmed();
                if (cell.isEmpty())
                    continue;
                if (!it.held)
                    add(i, it.notHeld);
                else if (!ItemExists(db, it.cls, cell))
                    add(i, it.missing);
            }
        }
        row[Obj] = row[Obj].trimmed();
        if (!row[Obj].isEmpty()) {
            // A Null class and class 0 both mean that the account takes no item.
            if (a.clsId.isMissing() || a.clsId.toInt() == 0)
                add(i, "  科目不下设核算项目");
            else if (!ItemExists(db, std::int32_t(a.clsId.toInt()), row[Obj]))
                add(i, "  核算项目不存在");
        }
        row[Cy] = row[Cy].trimmed();
        // Either a currency name or a currency id is accepted; the problem is added when neither
        // lookup finds anything.
        if (!row[Cy].isEmpty() && CurrencyIdOfName(db, row[Cy]).isEmpty() && CurrencyNameOfId(db, row[Cy]).isEmpty())
            add(i, "  币别不存在");
        row[Trans] = row[Trans].trimmed();
        if (!row[Trans].isEmpty() && !a.trans)
            add(i, "  科目无往来业务核算");
        row[Qty] = row[Qty].trimmed();
        row[Price] = row[Price].trimmed();
        // Only a number other than zero is a conflict, so "0" or a blank cell passes for an
        // account without quantities.
        if (!a.qty && (number(row[Qty]) != 0 || number(row[Price]) != 0))
            add(i, "  科目无数量金额辅助核算");
    }
    // Added once after all rows, which makes it the last problem, and a draft without rows gets it
    // as well.
    if (d.typeId == 0)
        out.problems << QStringLiteral("未选择模式凭证类别");
    return out;
}

// Does not run the check itself; the caller is expected to have called CheckTemplateDraft. Both
// branches end with a valid head id, and the lines are then written the same way.
Result<std::int64_t> SaveTemplateDraft(Db& db, std::int64_t id, const TemplateDraft& d, const QString& creator) {
    using namespace TemplateCol;
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // The values follow the columns of the INSERT and of the UPDATE alike; the UPDATE needs just
    // the id added at the end for its WHERE.
    const Params head = {d.name,
                         d.group,
                         d.date.isValid() ? Value(d.date) : Value::null(),
                         d.attachment,
                         creator,
                         d.typeId,
                         d.daily};
    if (id != 0 && TemplateExists(db, id)) {
        // All old lines are removed and the rows inserted anew, so a template cut from five lines
        // to three keeps no leftovers with FIndex 3 and 4.
        if (auto r = ok(db.exec(QStringLiteral("DELETE FROM GLVchTemplate1 WHERE FGroupID = ?"), {id})); !r)
            return r.error();
        Params p = head;
        p.push_back(id);
        if (auto r = ok(db.exec(QStringLiteral("UPDATE GLVchTemplate SET FName = ?, FVchGroup = ?, fDate = ?, "
                                               "FAttachment = ?, FCreater = ?, FTypeID = ?, FDaily = ? WHERE FID = ?"),
                                p));
            !r)
            return r.error();
    } else {
        // A template another user deleted meanwhile is stored again as a new one.
        if (auto r = ok(db.exec(QString::fromLatin1(kInsertTemplateHead), head));
            !r)
            return r.error();
        // Replaces the id passed in, so that the lines and the returned value belong to the new
        // head.
        id = db.lastInsertId();
    }
    auto line = db.prepare(QString::fromLatin1(kInsertTemplateLine));
    if (!line)
        return line.error();
    const QString base = common::CurrentSession.baseCurrency;
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        const TemplateRow& row = d.rows[i];
        // The draft has no cell for the item class, so it is taken from the account as it is now;
        // an unknown account gives Null.
        const TemplateAccount a = ReadTemplateAccount(db, row[Acct].trimmed());
        // The cell may hold a name or an id. A known name is turned into its id, other text is
        // kept as an id, and a blank cell takes the session's base currency.
        QString cy = CurrencyIdOfName(db, row[Cy]);
        if (cy.isEmpty())
            cy = row[Cy].trimmed().isEmpty() ? base : row[Cy].trimmed();
        // Blank number cells are stored as 0 and not as Null, unlike the unticked fields in
        // StoreVoucherAsTemplate.
        line->bindAll({id, int(i), row[Exp], row[Acct], a.found ? a.clsId : Value::null(), row[Obj], row[Trans], cy,
                       number(row[Rate]), money(row[FcyAmt]), number(row[Qty]), number(row[Price]), money(row[Debit]),
                       money(row[Credit]), row[SettleCode], row[SettleNo], row[Cust], row[Dept], row[Empl]});
        if (auto r = line->exec(); !r)
            return r.error();
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return id;
}

}  // namespace qb::voucher
