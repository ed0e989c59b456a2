/*
 * Copies vouchers from another account set, opened read-only, into the open one. run() drives one
 * import: it checks rights and source, lets a dialog choose the range, loads the source rows and
 * the target's codes into memory, and has plan() separate the vouchers to take from those left
 * out. Only then does write() store the planned vouchers, in one transaction with the settlement
 * codes and voucher counters. Questions about duplicate numbers are settled before that
 * transaction opens. The Planned records index into the loaded rows, which must keep their order
 * until write() has finished.
 */
#include "exchange/set_voucher_import.h"

#include "admin/account_set_version.h"
#include "admin/admin_globals.h"
#include "admin/key_lock.h"
#include "admin/rights.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "exchange/imported_entries.h"
#include "exchange/source_set.h"
#include "exchange/voucher_values.h"
#include "platform/file_replace.h"
#include "platform/money.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "platform/text/gbk_text.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_writer.h"
#include "voucher/voucher_commands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace qb::exchange {

namespace {

// The group value that means no filter; readSource() compares range.group with it, so a dialog has
// to hand back exactly this text for all groups.
const QString kAllGroups = QStringLiteral("(全部)");
// Stands in a refusal line for the name of an account, item or currency whose code the source uses
// but does not list itself.
const QString kNoData = QStringLiteral("无对应基础资料");

// Function-local statics hold the two dialogs. Both are empty until SetSetVoucherDialogs is
// called: without a range dialog run() ends as if the user had cancelled, without a duplicate
// dialog a voucher whose number is taken is left out.
ImportRangeAsker& rangeAsker() {
    static ImportRangeAsker a;
    return a;
}
DuplicateChoiceAsker& duplicateAsker() {
    static DuplicateChoiceAsker a;
    return a;
}

QString wrapped(const QString& text) { return common::WrapText(text, 34); }

// An amount as the source stores it (Null as 0); nullopt for a value that
// is no amount the set can keep (1e300, a text that is no number).
std::optional<Money> SourceAmount(const Query& q, int col) {
    const Value v = q.value(col);
    switch (v.type()) {
    case Value::Type::Empty:
    case Value::Type::Null:
        return Money();
    case Value::Type::Money:
        return v.toMoney();
    case Value::Type::Int:
        // An integer is taken as the raw count of ten-thousandths, not as whole units: a stored
        // 15000 becomes 1.50.
        return Money::fromRaw(v.toInt());
    case Value::Type::Double:
        return Money::fromDouble(v.toDouble());
    case Value::Type::Text:
        return Money::parse(v.toText().trimmed());
    default:
        return std::nullopt;
    }
}

// One line of the source's GLVch, with codes trimmed but otherwise in the source's spelling;
// comparisons upper-case them on the fly. period is the source's own and serves only to sort and
// identify the voucher there; the period it is stored under comes from its date.
struct SourceRow {
    qint64 fid = 0;
    int period = 0;
    QDate date;
    QString group;
    int num = 0;
    int entry = 0;
    // objId is "*" when the entry has no item; readSource() turns Null and blank into it, so
    // checkRow() and EntryOf() test for this one mark only.
    QString exp, account, objId, transId, cyId;
    qint64 clsId = 0;  // 0 for none
    double rate = 1;
    Money fcy, debit, credit;
    Value qty, price, attachment;
    QString settleCode, settleNo, preparer, module;
    QString custId, deptId, emplId;
    bool deleted = false;
    QString dateText;  // the stored text of a date that is no date
    int targetPeriod = 0;
    // What the source holds that the set cannot take as it is: an amount
    // out of range, a summary that is no text (refusals), a summary longer
    // than the column (cut, with a line in ImpVch.Err).
    bool badAmount = false;
    bool summaryNotText = false;
    bool summaryCut = false;
};

// One GLVchDetail row, kept as raw values so that Null can still be told from zero when write()
// fills the gaps.
struct DetailRow {
    Value cls, obj, fcy, amt;
};

// One voucher accepted by plan(): the rows first to first + count - 1 of m_rows. number counts
// only while draw is false; with draw set, write() fetches the number at the moment of storing.
struct Planned {
    std::size_t first = 0, count = 0;  // rows
    int period = 0;
    QString group;
    int number = 0;
    bool draw = false;
};

// The key of an item in both sets, blind to case. The separator keeps class and code apart:
// without it class 1 with code 12 and class 11 with code 2 would both read 112.
QString itemKey(qint64 cls, const QString& code) { return QString::number(cls) + QChar(0x1f) + code.toUpper(); }

// Serves a single run: the lists are only ever added to, so a second import needs a new object.
// readSource() and readTarget() must both have succeeded before plan(), and plan() before write().
class SetVoucherImport {
public:
    SetVoucherImport(Db& target, const QString& path) : m_db(target), m_path(path) {}
    bool run();

private:
    bool readSource(Db& src, const SetVoucherRange& range);
    bool readTarget();
    QString checkRow(const SourceRow& r) const;
    bool plan(const SetVoucherRange& range);
    bool write();
    void writeErrorFile();

    Db& m_db;
    QString m_path;
    bool m_newLayout = true;
    std::vector<SourceRow> m_rows;
    // Detail rows by the source entry's FID. It stays empty for an old layout, where every row has
    // fid 0, so the lookup in write() then finds nothing.
    std::multimap<qint64, DetailRow> m_details;
    QSet<QString> m_generated;  // "period|GROUP|num" of the source
    QHash<QString, QString> m_srcAccountNames, m_srcItemNames, m_srcCurrencyNames;
    QStringList m_srcSettle;
    // The sort order is needed twice in checkRow(): for the binary search, and for looking at the
    // next code to see whether the account has others under it.
    std::vector<QString> m_accounts;  // target codes, upper case, sorted
    // m_existing holds the target's period, group and number keys, and grows during plan() by the
    // numbers given to planned vouchers.
    QSet<QString> m_items, m_currencies, m_existing;
    int m_currentPeriod = 1;
    QString m_baseCurrency;
    std::vector<Planned> m_planned;
    QStringList m_errors;
    int m_imported = 0, m_failed = 0;
    bool m_cancelled = false;
};

// Loads all that later steps need from the source: the chosen entries, the names for messages, the
// keys of system-made vouchers, detail rows and settlement codes. False on any failed query; run()
// then reports and stops before anything is planned.
bool SetVoucherImport::readSource(Db& src, const SetVoucherRange& range) {
    m_newLayout = src.columnExists(QStringLiteral("GLVch"), QStringLiteral("FID"));
    const bool hasItems = src.columnExists(QStringLiteral("GLVch"), QStringLiteral("FCustID"));
    const bool hasSerial = src.columnExists(QStringLiteral("GLVch"), QStringLiteral("FSerialNum"));
    // The reading code below addresses the columns by position, 0 to 26. Columns a layout lacks
    // are therefore replaced by constants instead of being dropped, which would shift all that
    // follow; a new column belongs at the end, or every index after it has to move.
    QString sql = QStringLiteral(
        "SELECT %1, FPeriod, FDate, FGroup, FNum, FEntryID, FExp, FAcctID, coalesce(FClsID, 0), FObjID, FTransID, "
        "FCyID, FExchRate, FFcyAmt, FQty, FPrice, FDebit, FCredit, FSettleCode, FSettleNo, FPreparer, FAttachment, "
        "FModule, %2, %3 FROM GLVch WHERE (date(FDate) BETWEEN date(?) AND date(?) OR (date(FDate) IS NULL AND "
        "FPeriod IN (SELECT FPeriod FROM GLVch WHERE date(FDate) BETWEEN date(?) AND date(?)))) ")
                      .arg(m_newLayout ? QStringLiteral("FID") : QStringLiteral("0"),
                           hasItems ? QStringLiteral("FCustID, FDeptID, FEmplID") : QStringLiteral("'', '', ''"),
                           hasSerial ? QStringLiteral("coalesce(FDeleted, 0)") : QStringLiteral("0"));
    // A line whose date is no date is read with the periods the range
    // covers, so that it is listed, never passed over unseen.
    Params params{range.startDate, range.endDate, range.startDate, range.endDate};
    // The number limits apply only within one chosen group; with all groups they are ignored,
    // whatever the dialog left in them. A blank limit leaves that side open.
    if (range.group != kAllGroups) {
        sql += QStringLiteral("AND FGroup = ? ");
        params.push_back(range.group);
        if (!range.firstNumber.trimmed().isEmpty()) {
            sql += QStringLiteral("AND FNum >= ? ");
            params.push_back(range.firstNumber.trimmed().toInt());
        }
        if (!range.lastNumber.trimmed().isEmpty()) {
            sql += QStringLiteral("AND FNum <= ? ");
            params.push_back(range.lastNumber.trimmed().toInt());
        }
    }
    if (range.which == SetVoucherRange::Posted)
        sql += QStringLiteral("AND coalesce(FPosted, 0) <> 0 ");
    else if (range.which == SetVoucherRange::Unposted)
        sql += QStringLiteral("AND coalesce(FPosted, 0) = 0 ");
    // plan() finds a voucher as a run of neighbouring rows with the same period, date, group and
    // number. Without this order one voucher would fall apart into several, each failing the
    // balance check or asking for a number of its own.
    sql += QStringLiteral("ORDER BY FPeriod, FDate, FGroup, FNum, FEntryID");
    auto q = src.prepare(sql);
    if (!q)
        return false;
    q->bindAll(params);
    auto r = q->forEach([&] {
        SourceRow x;
        ReadColumns(*q, 0, x.fid, x.period, x.date, x.group, x.num, x.entry);
        if (!x.date.isValid()) {
            // Keeps what the source really holds for the refusal line, since the invalid QDate no
            // longer tells it.
            x.dateText = q->isNull(2) ? QStringLiteral("(空)") : q->getText(2);
            x.date = QDate();
        }
        x.summaryNotText = !q->isNull(6) && q->value(6).type() != Value::Type::Text;
        // A summary that is no text is read as empty here; the flag makes checkRow() refuse the
        // entry, so the empty summary is never stored.
        x.exp = KeptSummary(x.summaryNotText ? QString() : q->getText(6), &x.summaryCut);
        x.account = q->getText(7).trimmed();
        x.clsId = q->getInt(8);
        x.objId = q->isNull(9) ? QStringLiteral("*") : q->getText(9).trimmed();
        x.transId = q->getText(10);
        x.cyId = q->getText(11).trimmed();
        x.rate = q->isNull(12) ? 1.0 : q->getDouble(12);
        const auto fcy = SourceAmount(*q, 13), price = SourceAmount(*q, 15), debit = SourceAmount(*q, 16),
                   credit = SourceAmount(*q, 17);
        // Beyond 9999999999999.99 no voucher keeps an amount.
        auto beyond = [](const std::optional<Money>& m) {
            return m && (m->raw() > 99999999999999900LL || m->raw() < -99999999999999900LL);
        };
        // An unreadable amount is replaced by zero below so that loading can go on; badAmount is
        // what stops the voucher later. The price has to be readable but is not held to the limit.
        // The raw limit 99999999999999900 is 9999999999999.99 at four decimals.
        x.badAmount = !fcy || !price || !debit || !credit || beyond(fcy) || beyond(debit) || beyond(credit);
        x.fcy = fcy.value_or(Money());
        x.qty = q->isNull(14) ? Value::null() : Value(q->getDouble(14));
        // Quantity and price keep Null apart from zero, unlike the amounts, where Null has become
        // zero.
        x.price = q->isNull(15) ? Value::null() : Value(price.value_or(Money()));
        x.debit = debit.value_or(Money());
        x.credit = credit.value_or(Money());
        ReadColumns(*q, 18, x.settleCode, x.settleNo, x.preparer);
        x.attachment = q->value(21);
        x.module = q->getText(22).trimmed();
        x.custId = q->getText(23).trimmed();
        x.deptId = q->getText(24).trimmed();
        x.emplId = q->getText(25).trimmed();
        x.deleted = q->getInt(26) != 0;
        if (x.objId.isEmpty())
            x.objId = QStringLiteral("*");
        if (!m_newLayout) {
            // The old layout keeps customers, departments and employees in
            // the item columns.
            if (x.clsId == 1)
                x.custId = x.objId;
            else if (x.clsId == 2)
                x.deptId = x.objId;
            else if (x.clsId == 3)
                x.emplId = x.objId;
        }
        m_rows.push_back(std::move(x));
    });
    if (!r)
        return false;
    // Fills one code-to-name table. keys is the number of leading key columns and so also the
    // index of the name column: with 2, columns 0 and 1 form the item key and column 2 is the
    // name.
    auto names = [&](const QString& sql, QHash<QString, QString>& out, int keys) {
        auto n = src.prepare(sql);
        if (!n)
            return false;
        return n->forEach([&] {
                    const QString key = keys == 2 ? itemKey(n->getInt(0), n->getText(1).trimmed())
                                                  : n->getText(0).trimmed().toUpper();
                    out.insert(key, n->getText(keys));
                })
            .ok();
    };
    if (!names(QStringLiteral("SELECT FAcctID, FAcctName FROM GLAcct"), m_srcAccountNames, 1) ||
        !names(QStringLiteral("SELECT FClsID, FObjID, FObjName FROM GLObj"), m_srcItemNames, 2) ||
        !names(QStringLiteral("SELECT FCyID, FCyName FROM GLCy"), m_srcCurrencyNames, 1))
        return false;
    {
        // One entry with a module mark makes its whole voucher system-made, so the key is kept per
        // voucher, not per line. The query covers the entire source, not just the chosen range,
        // and its keys must be built exactly like sourceKey() in plan().
        auto g = src.prepare(QStringLiteral("SELECT DISTINCT FPeriod, FGroup, FNum FROM GLVch "
                                            "WHERE trim(coalesce(FModule, '')) <> ''"));
        if (!g)
            return false;
        if (!g->forEach([&] {
                   m_generated.insert(QString::number(g->getInt(0)) + QChar(0x1f) + g->getText(1).toUpper() +
                                      QChar(0x1f) + QString::number(g->getInt(2)));
               }))
            return false;
    }
    if (m_newLayout && src.tableExists(QStringLiteral("GLVchDetail"))) {
        auto d = src.prepare(QStringLiteral("SELECT FID, FClsID, FObjID, FFcyAmt, fAmt FROM GLVchDetail"));
        if (!d)
            return false;
        if (!d->forEach([&] { m_details.emplace(d->getInt(0), DetailRow{d->value(1), d->value(2), d->value(3), d->value(4)}); }))
            return false;
    }
    if (src.tableExists(QStringLiteral("GLSettle"))) {
        auto s = src.prepare(QStringLiteral("SELECT FSettCode FROM GLSettle"));
        if (!s)
            return false;
        if (!s->forEach([&] { m_srcSettle << s->getText(0).trimmed(); }))
            return false;
    }
    return true;
}

// Takes a picture of the target's codes and voucher keys so that plan() can check row by row
// without a query each time. Codes are trimmed and upper-cased here; lookups have to do the same.
bool SetVoucherImport::readTarget() {
    auto a = m_db.prepare(QStringLiteral("SELECT FAcctID FROM GLAcct"));
    if (!a || !a->forEach([&] { m_accounts.push_back(a->getText(0).trimmed().toUpper()); }))
        return false;
    std::sort(m_accounts.begin(), m_accounts.end());
    auto o = m_db.prepare(QStringLiteral("SELECT FClsID, FObjID FROM GLObj"));
    if (!o || !o->forEach([&] { m_items.insert(itemKey(o->getInt(0), o->getText(1).trimmed())); }))
        return false;
    auto c = m_db.prepare(QStringLiteral("SELECT FCyID FROM GLCy"));
    if (!c || !c->forEach([&] { m_currencies.insert(c->getText(0).trimmed().toUpper()); }))
        return false;
    // Built like targetKey in plan(): period, upper-case group and number, joined by the
    // separator. A difference in either place would let duplicates pass as free numbers.
    auto v = m_db.prepare(QStringLiteral("SELECT DISTINCT FPeriod, FGroup, FNum FROM GLVch"));
    if (!v || !v->forEach([&] {
            m_existing.insert(QString::number(v->getInt(0)) + QChar(0x1f) + v->getText(1).toUpper() + QChar(0x1f) +
                              QString::number(v->getInt(2)));
        }))
        return false;
    // A missing preference counts as period 1, the lowest period plan() accepts.
    m_currentPeriod = int(m_db.scalar(QStringLiteral("SELECT FCurrPeriod FROM GLPref")).valueOr(Value(1)).toInt());
    m_baseCurrency = m_db.scalar(QStringLiteral("SELECT FBaseCy FROM GLPref")).valueOr(Value()).toText().trimmed();
    return true;
}

// The refusal line of a source entry, or empty when the entry may come.
QString SetVoucherImport::checkRow(const SourceRow& r) const {
    // Amount and summary come first: their flags mark values already replaced by zero or empty
    // text, so the row no longer shows what the source held.
    if (r.badAmount)
        return QStringLiteral("源账套凭证“%1字%2”的金额超出了本系统能够保存的范围，不能引入。").arg(r.group).arg(r.num);
    if (r.summaryNotText)
        return QStringLiteral("源账套凭证“%1字%2”的摘要不是文字，不能引入。").arg(r.group).arg(r.num);
    const QString code = r.account.toUpper();
    const QString name = m_srcAccountNames.value(code, kNoData);
    auto it = std::lower_bound(m_accounts.begin(), m_accounts.end(), code);
    if (it == m_accounts.end() || *it != code)
        return QStringLiteral("源账套的科目 %1 (%2) 在当前账套中不存在。").arg(r.account, name);
    // Entries may only go to an account with none below it. In the sorted list codes that start
    // alike stand together, so looking at the one following code is enough.
    if (std::next(it) != m_accounts.end() && db::IsUnderAccount(*std::next(it), code))
        return QStringLiteral("源账套的科目 %1 (%2) 在当前账套中不是非明细科目。").arg(r.account, name);
    // Class and code have to come together. Class 0 with code A01, or class 5 with "*", passes the
    // existence test, which needs both, and is refused by the next one.
    const bool hasClass = r.clsId != 0, hasCode = r.objId != QLatin1String("*");
    if (hasClass && hasCode && !m_items.contains(itemKey(r.clsId, r.objId)))
        return QStringLiteral("源账套的核算项目 %1 - %2 (%3) 在当前账套中不存在。")
            .arg(QString::number(r.clsId), r.objId, m_srcItemNames.value(itemKey(r.clsId, r.objId), kNoData));
    if (hasClass != hasCode)
        return QStringLiteral("源账套的核算项目 %1 - %2 类别与代码相矛盾。").arg(QString::number(r.clsId), r.objId);
    // Only the new layout has the three item columns apart from FObjID. In the old one they were
    // filled from the entry's own class and code, which the test above has already looked up.
    if (m_newLayout) {
        const struct {
            int cls;
            const QString& code;
            const char* what;
        } builtIn[] = {{1, r.custId, "往来单位"}, {2, r.deptId, "部门"}, {3, r.emplId, "职员"}};
        for (const auto& b : builtIn) {
            if (b.code.isEmpty() || b.code == QLatin1String("*") || m_items.contains(itemKey(b.cls, b.code)))
                continue;
            return QStringLiteral("源账套的核算项目：%1 - %2 (%3) 在当前账套中不存在。")
                .arg(QString::fromUtf8(b.what), b.code, m_srcItemNames.value(itemKey(b.cls, b.code), kNoData));
        }
    }
    if (!m_currencies.contains(r.cyId.toUpper()))
        return QStringLiteral("源账套的币别 %1 (%2) 在当前账套中不存在。")
            .arg(r.cyId, m_srcCurrencyNames.value(r.cyId.toUpper(), kNoData));
    return QString();
}

// Turns a source row into an entry for the voucher writer. The "*" mark becomes an empty code
// again, class 0 becomes Null, and the three amounts are brought to the cent; quantity and price
// go over as read.
voucher::VoucherEntry EntryOf(const SourceRow& r) {
    voucher::VoucherEntry e = voucher::BlankVoucherEntry;
    e.FExp = r.exp;
    e.FAcctID = r.account;
    e.FClsID = r.clsId != 0 ? Value(r.clsId) : Value::null();
    e.FObjID = r.objId == QLatin1String("*") ? QString() : r.objId;
    auto item = [](const QString& code) { return code == QLatin1String("*") ? QString() : code; };
    e.FCustID = item(r.custId);
    e.FDeptID = item(r.deptId);
    e.FEmplID = item(r.emplId);
    e.FTransID = r.transId;
    e.FCyID = r.cyId;
    e.FExchRate = r.rate;
    e.FFcyAmt = KeptAmount(r.fcy);
    e.FQty = r.qty;
    e.FPrice = r.price;
    e.FDebit = KeptAmount(r.debit);
    e.FCredit = KeptAmount(r.credit);
    e.FSettleCode = r.settleCode;
    e.FSettleNo = r.settleNo;
    e.FModule = r.module;
    return e;
}

// Used by plan() for the trial check and by write() for storing, so both see the same voucher
// apart from its number. Date and attachment count come from the first row; a missing count
// becomes 0. Entry k of e belongs to row p.first + k.
void BuildVoucher(const std::vector<SourceRow>& rows, const Planned& p, int number, voucher::VoucherHeader& h,
                  std::vector<voucher::VoucherEntry>& e) {
    const SourceRow& first = rows[p.first];
    h = {};
    h.FPeriod = p.period;
    h.FGroup = p.group;
    h.FNum = number;
    h.FDate = first.date;
    h.FAttachment = first.attachment.isMissing() ? Value(0) : first.attachment;
    e.clear();
    for (std::size_t i = p.first; i < p.first + p.count; ++i)
        e.push_back(EntryOf(rows[i]));
}

// Walks the source vouchers: checks, numbering questions.  False: the run
// ends unwritten (Exit, or a failure already reported).
bool SetVoucherImport::plan(const SetVoucherRange& range) {
    QString kept;  // YesToAll / NoToAll
    voucher::VoucherWriter checker(m_db);
    ImportedEntryCheck entryCheck(m_db);
    QStringList dropped;  // the items the store leaves out of the voucher being planned
    common::BeginProgress(QStringLiteral("引入凭证："), 0, int(m_rows.size()));
    int progress = 0;
    // Remembers the period of each date, so that many vouchers of one day cost a single lookup.
    QHash<QDate, int> periods;
    // The vouchers (source period, group, number) with an entry whose date
    // is no date: refused whole, the entry named.
    auto sourceKey = [](const SourceRow& r) -> QString {
        return QString::number(r.period) + QChar(0x1f) + r.group.toUpper() + QChar(0x1f) + QString::number(r.num);
    };
    QHash<QString, QString> brokenDates;
    QSet<QString> brokenReported;
    // Gathered before the main loop because a broken date sorts away from the voucher's other
    // lines: those could otherwise be planned before the broken one is met.
    for (const SourceRow& r : m_rows)
        if (!r.date.isValid() && !brokenDates.contains(sourceKey(r)))
            brokenDates.insert(sourceKey(r), r.dateText);
    // Each pass takes one voucher, n rows long, and moves i past it. Every path has to advance i
    // before it continues, or the loop would stand still.
    for (std::size_t i = 0; i < m_rows.size();) {
        SourceRow& head = m_rows[i];
        std::size_t n = 1;
        while (i + n < m_rows.size() && m_rows[i + n].period == head.period && m_rows[i + n].date == head.date &&
               m_rows[i + n].group == head.group && m_rows[i + n].num == head.num)
            ++n;
        const QString key = sourceKey(head);
        if (brokenDates.contains(key)) {
            // Listed and counted once, whichever of its lines come first.
            common::SetProgress(progress += int(n));
            if (!brokenReported.contains(key)) {
                brokenReported.insert(key);
                m_errors << QStringLiteral("源账套凭证“%1字%2”有分录的日期“%3”不是有效的日期，不能引入。")
                                .arg(head.group)
                                .arg(head.num)
                                .arg(brokenDates.value(key));
                ++m_failed;
            }
            i += n;
            continue;
        }
        // A system-made voucher gets one line per entry and is not added to m_failed. The final
        // message still points to the error file, because m_errors is no longer empty.
        if (!range.systemMade && m_generated.contains(key)) {
            for (std::size_t k = 0; k < n; ++k)
                m_errors << QStringLiteral("机制凭证“%1字%2”，不能够引入!").arg(head.group).arg(head.num);
            i += n;
            continue;
        }
        common::SetProgress(progress += int(n));
        Planned p;
        p.first = i;
        p.count = n;
        p.group = head.group;
        if (!periods.contains(head.date))
            periods.insert(head.date, db::PeriodOfDate(m_db, head.date));
        // The target period follows from the voucher's date and the target's calendar, so a source
        // numbered differently still lands in the right period.
        p.period = periods.value(head.date);
        for (std::size_t k = 0; k < n; ++k)
            m_rows[i + k].targetPeriod = p.period;
        i += n;

        // Holds the first reason found. Each later check runs only while it is empty, so a refused
        // voucher gives one line and counts once.
        QString refusal;
        dropped.clear();
        for (std::size_t k = p.first; k < p.first + n && refusal.isEmpty(); ++k)
            refusal = checkRow(m_rows[k]);
        if (refusal.isEmpty()) {
            // The sides as the voucher keeps them (each amount to the cent).
            __int128 debit = 0, credit = 0;
            for (std::size_t k = p.first; k < p.first + n; ++k) {
                // Adds the rounded amounts, as they are what gets stored. A voucher that balances
                // in the source only through fractions of a cent is refused here.
                debit += KeptAmount(m_rows[k].debit).raw();
                credit += KeptAmount(m_rows[k].credit).raw();
            }
            if (debit != credit)
                refusal = QStringLiteral("凭证借贷不平衡，不能引入！该凭证为：") + head.group + QString::number(head.num);
        }
        if (refusal.isEmpty() && (p.period < m_currentPeriod || p.period < 1))
            refusal = QStringLiteral("凭证“%1字%2”的日期不在当前账套可以录入凭证的期间内，不能引入。").arg(head.group).arg(head.num);
        if (refusal.isEmpty()) {
            voucher::VoucherHeader h;
            std::vector<voucher::VoucherEntry> e;
            BuildVoucher(m_rows, p, std::max(1, head.num), h, e);
            // A trial of the save. The final number may not be known yet, so the source's is used,
            // raised to 1 if it is lower; its result decides only whether the voucher may come.
            const voucher::SaveOutcome o = checker.check({voucher::VoucherMode::New, 0, QString(), 0}, h, e);
            // Then every entry as the entry window of this set checks it.
            const QString entryRefusal = o.saved() ? entryCheck.refusal(h, e) : QString();
            if (!o.saved() || !entryRefusal.isEmpty())
                refusal = (o.saved() ? entryRefusal : o.message) + QStringLiteral("该凭证为：") + head.group +
                          QString::number(head.num);
            // Only collected here; the lines enter m_errors further down, once the voucher is
            // certain to be taken.
            dropped = entryCheck.droppedItems(head.group, head.num, e);
        }
        if (!refusal.isEmpty()) {
            m_errors << refusal;
            ++m_failed;
            continue;
        }
        const QString targetKey = QString::number(p.period) + QChar(0x1f) + p.group.toUpper() + QChar(0x1f) +
                                  QString::number(head.num);
        // Chooses the number: drawn anew if the user wanted that for all, the source's own if it
        // is free, otherwise as answered. For a source voucher 5 whose period and group already
        // have a 5, draw is set after Yes, and the voucher is left out after No.
        if (range.renumber) {
            p.draw = true;
        } else if (!m_existing.contains(targetKey)) {
            p.number = head.num;
            // Claims the number for this run. Two source vouchers can meet on one target key, for
            // instance with equal numbers but different dates in one period; the second then
            // counts as a duplicate.
            m_existing.insert(targetKey);
        } else if (kept == QLatin1String("YesToAll")) {
            p.draw = true;
        } else if (kept == QLatin1String("NoToAll")) {
            m_errors << QStringLiteral("所有引入凭证都被取消!");
            ++m_failed;
            continue;
        } else {
            common::Ui().setWaitCursor(false);
            common::Ui().beep();
            const QString answer =
                duplicateAsker() ? duplicateAsker()(wrapped(QStringLiteral("源账套中凭证 '%1 - %2' 的编号与当前账套重复，要引入此"
                                                                           "凭证必须对它重新编号。是否引入重号凭证？")
                                                                .arg(head.group)
                                                                .arg(head.num)))
                                 : QString();
            common::Ui().setWaitCursor(true);
            // Remembered for the rest of this run: later duplicates take the branches above and no
            // longer ask.
            if (answer == QLatin1String("YesToAll") || answer == QLatin1String("NoToAll"))
                kept = answer;
            // Ends the whole import, not just this voucher. Since nothing has been stored yet
            // there is nothing to undo; run() still writes the lines gathered so far to the error
            // file.
            if (answer == QLatin1String("Exit")) {
                common::Ui().beep();
                common::ShowMessageBox(QStringLiteral("引入凭证被取消。"), common::MsgStyle::Information,
                                       QStringLiteral("信息提示"));
                m_errors << QStringLiteral("引入凭证被取消!");
                m_cancelled = true;
                common::EndProgress();
                return false;
            }
            if (answer == QLatin1String("Yes") || answer == QLatin1String("YesToAll")) {
                p.draw = true;
            } else {
                if (answer == QLatin1String("No"))
                    m_errors << QStringLiteral("不引入，当前引入凭证操作被取消!");
                else if (answer == QLatin1String("NoToAll"))
                    m_errors << QStringLiteral("所有不引入，引入凭证操作都被取消!");
                // Reached by every answer but Yes, YesToAll and Exit, including an empty one; the
                // voucher counts as failed.
                ++m_failed;
                continue;
            }
        }
        // From here on the voucher is taken, and the lines that follow tell what changes in it:
        // items left out, summaries cut, amounts rounded. They do not raise m_failed.
        m_errors << dropped;
        for (std::size_t k = p.first; k < p.first + p.count; ++k) {
            const SourceRow& r = m_rows[k];
            const int entry = int(k - p.first + 1);
            if (r.summaryCut)
                m_errors << SummaryCutNote(head.group, head.num, entry);
            // A base-currency entry's foreign amount is stored as its debit
            // or credit, whatever the source holds: only a foreign
            // currency's is kept as it comes.
            const bool ownFcy = r.cyId.compare(m_baseCurrency, Qt::CaseInsensitive) != 0;
            for (const auto& [amount, what] : {std::pair{r.debit, "借方金额"}, std::pair{r.credit, "贷方金额"},
                                               std::pair{ownFcy ? r.fcy : Money(), "原币金额"}}) {
                bool rounded = false;
                (void)KeptAmount(amount, &rounded);
                if (rounded)
                    m_errors << AmountRoundedNote(head.group, head.num, entry, QString::fromUtf8(what), amount);
            }
        }
        m_planned.push_back(p);
    }
    common::EndProgress();
    return true;
}

// Stores the planned vouchers in order. Each failure returns before the commit, so a single
// voucher that cannot be saved stops the import as a whole.
bool SetVoucherImport::write() {
    // Declared before the transaction and so released after it, as locals are destroyed in reverse
    // order; the lock covers the commit too.
    admin::KeyLockGuard lock(true);
    if (!lock)
        return false;
    auto failed = [&](const QString& text) {
        common::ReportError(wrapped(m_path + QStringLiteral("账套不存在，或者它是一个错误的账套文件。")) +
                            QStringLiteral("\r\n") + text);
        return false;
    };
    WriteTransaction tx(m_db);
    if (!tx.active())
        return failed(tx.beginError().text);
    if (m_db.tableExists(QStringLiteral("GLSettle"))) {
        // Adds the settlement codes the target lacks, whether or not a planned voucher uses them.
        // NOT EXISTS also sees rows inserted a moment ago, so a code listed twice in the source
        // comes in once.
        for (const QString& code : m_srcSettle) {
            if (code.isEmpty())
                continue;
            auto r = m_db.exec(QStringLiteral("INSERT INTO GLSettle (FSettCode) SELECT ? WHERE NOT EXISTS "
                                              "(SELECT 1 FROM GLSettle WHERE FSettCode = ?)"),
                               {code, code});
            if (!r)
                return failed(r.error().text);
        }
    }
    // The highest number kept from the source, per period and group, over all planned vouchers. It
    // must be complete before the first save, since a drawn number has to avoid kept ones that are
    // stored later.
    std::map<std::pair<int, QString>, int> highestKept;
    for (const Planned& p : m_planned)
        if (!p.draw) {
            int& h = highestKept[{p.period, p.group.toUpper()}];
            h = std::max(h, p.number);
        }
    auto detail = m_db.prepare(QStringLiteral("INSERT INTO GLVchDetail (FID, FClsID, FObjID, FFcyAmt, FAmt) VALUES (?, ?, ?, ?, ?)"));
    if (!detail)
        return failed(detail.error().text);
    voucher::VoucherWriter writer(m_db);
    writer.setKeepNumbers(true);
    QSet<int> periods;
    common::BeginProgress(QStringLiteral("引入凭证："), 0, int(m_planned.size()));
    int done = 0;
    for (const Planned& p : m_planned) {
        int number = p.number;
        if (p.draw) {
            auto next = voucher::NextVoucherNumber(m_db, p.period, p.group, false);
            if (!next) {
                common::EndProgress();
                return failed(next.error().text);
            }
            auto kept = highestKept.find({p.period, p.group.toUpper()});
            // If the next free number is 6 but a voucher further on keeps its 9, this one gets 10.
            // Taking 6 could lead a following draw onto 9 before its owner is stored.
            number = std::max(*next, kept == highestKept.end() ? 0 : kept->second + 1);
        }
        voucher::VoucherHeader h;
        std::vector<voucher::VoucherEntry> e;
        BuildVoucher(m_rows, p, number, h, e);
        // Set anew for every voucher, so that each keeps the preparer of its own first source row.
        writer.setPreparer(m_rows[p.first].preparer);
        const voucher::SaveOutcome o = writer.save({voucher::VoucherMode::New, 0, QString(), 0}, h, e);
        // A number that plan() found free, or that was just drawn, can turn out to be in use at
        // this point; the user is told to import again.
        if (o.result == voucher::SaveResult::KeyTaken) {
            common::EndProgress();
            return failed(QStringLiteral("凭证 %1 %2 已被其他用户使用，请重新引入。").arg(p.group).arg(number));
        }
        if (!o.saved()) {
            common::EndProgress();
            return failed(o.message);
        }
        for (std::size_t k = 0; k < e.size(); ++k) {
            // Detail rows move from the source entry's FID to the one in e[k], so this has to
            // follow the save. It relies on e still matching the source rows one to one. A missing
            // item becomes empty text, missing amounts become zero.
            auto [from, to] = m_details.equal_range(m_rows[p.first + k].fid);
            for (auto it = from; it != to; ++it) {
                detail->reset();
                detail->bindAll({e[k].FID, it->second.cls, it->second.obj.isMissing() ? Value(QString()) : it->second.obj,
                                 it->second.fcy.isMissing() ? Value(Money()) : it->second.fcy,
                                 it->second.amt.isMissing() ? Value(Money()) : it->second.amt});
                if (auto r = detail->exec(); !r) {
                    common::EndProgress();
                    return failed(r.error().text);
                }
            }
        }
        // The deleted mark is not part of the entries handed to the writer, so it is set
        // afterwards on all lines of the voucher, taken from its first source row.
        if (m_rows[p.first].deleted) {
            if (auto r = m_db.exec(QStringLiteral("UPDATE GLVch SET FDeleted = 1 WHERE FPeriod = ? AND FGroup = ? AND FNum = ?"),
                                   {h.FPeriod, h.FGroup, h.FNum});
                !r) {
                common::EndProgress();
                return failed(r.error().text);
            }
        }
        periods.insert(h.FPeriod);
        ++m_imported;
        common::SetProgress(++done);
    }
    common::EndProgress();
    if (m_imported > 0) {
        // Counters are rebuilt for the periods just written and also for every period from the
        // current one on that has vouchers. With nothing imported they are left alone.
        auto all = m_db.prepare(QStringLiteral("SELECT DISTINCT FPeriod FROM GLVch WHERE FPeriod >= ?"));
        if (!all)
            return failed(all.error().text);
        all->bind(1, m_currentPeriod);
        if (!all->forEach([&] { periods.insert(int(all->getInt(0))); }))
            return failed(QString());
        for (int period : periods)
            if (auto r = voucher::RebuildVoucherCounters(m_db, period); !r) {
                common::ReportError(wrapped(QStringLiteral("修改最大凭证号时出错，引入不成功！")));
                return false;
            }
    }
    // Written before the commit, within the transaction, so the log's success mark goes in
    // together with the vouchers. run() logs 1 at the start and 2 for every failed end.
    db::WriteLog(m_db, QStringLiteral("K002"), 3);
    if (auto r = tx.commit(); !r)
        return failed(r.error().text);
    return true;
}

// Replaces ImpVch.Err in the target set's folder, leaving an empty file when there are no lines,
// so that it speaks of the latest run only. If it cannot be opened the import goes on without it.
void SetVoucherImport::writeErrorFile() {
    const QString path = QFileInfo(m_db.path()).absoluteDir().filePath(QStringLiteral("ImpVch.Err"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const QString& line : m_errors)
        f.write(ToGbk(line) + "\r\n");
}

bool SetVoucherImport::run() {
    db::WriteLog(m_db, QStringLiteral("K002"), 1);
    common::WaitScope wait;
    // Every way out after the start entry has to pass through here, so that a failed run gets its
    // closing log entry and the status text is cleared.
    auto end = [&](bool ok) {
        common::SetStatusText(QString());
        if (!ok)
            db::WriteLog(m_db, QStringLiteral("K002"), 2);
        return ok;
    };
    // Tested here as well as in StartVoucherImport(), because ImportVouchersFromSet() can be
    // called without it.
    if (!admin::HasRole(1)) {
        common::Ui().beep();
        common::ShowInfo(wrapped(common::CurrentSession.userName +
                                 QStringLiteral("：您不是系统管理员。只有系统管理员才能引入凭证。 ")));
        return end(false);
    }
    const std::int16_t kind = admin::CheckAccountSetKindReadOnly(m_path);
    if (kind == admin::VersionCheck::Newer) {
        // A format above this program's.
        common::ShowInfo(wrapped(m_path + QStringLiteral(": 账套版本不兼容，请使用更新版本的软件。")));
        return end(false);
    }
    if (kind == admin::VersionCheck::NotAnAccountSet) {
        common::ShowInfo(wrapped(QStringLiteral("'") + m_path + QStringLiteral("'不是一个") + admin::ProductTitle() +
                                 QStringLiteral("账套文件或者是一个错误的账套文件。")));
        return end(false);
    }
    Db::Options options;
    options.mode = Db::Mode::ReadOnly;
    auto source = Db::open(m_path, options);
    if (!source) {
        common::ReportError(wrapped(m_path + QStringLiteral("账套不存在，或者它是一个错误的账套文件。")));
        return end(false);
    }
    Db& src = **source;
    if (!CheckSourceSetAdministrator(src, common::CurrentSession.userName))
        return end(false);

    QStringList groups;
    // The groups offered are the source's, in stored order. A failure is not fatal: the dialog
    // then simply gets an empty list.
    if (auto g = src.prepare(QStringLiteral("SELECT FGroup FROM GLVchGroup ORDER BY rowid")))
        (void)g->forEach([&] { groups << g->getText(0).trimmed(); });
    SetVoucherRange range;
    const int year = int(m_db.scalar(QStringLiteral("SELECT FCurrYear FROM GLPref")).valueOr(Value(0)).toInt());
    const int period = int(m_db.scalar(QStringLiteral("SELECT FCurrPeriod FROM GLPref")).valueOr(Value(1)).toInt());
    // Proposes the first and last day of the target's current period; the dialog may change range
    // before it returns.
    range.startDate = db::PeriodDate(m_db, year, period, 1);
    range.endDate = db::PeriodDate(m_db, year, period, 2);
    common::Ui().setWaitCursor(false);
    const bool chosen = rangeAsker() && rangeAsker()(m_db, groups, range);
    common::Ui().setWaitCursor(true);
    if (!chosen)
        return end(false);
    if (!readSource(src, range) || !readTarget()) {
        common::ReportError(wrapped(m_path + QStringLiteral("账套不存在，或者它是一个错误的账套文件。")));
        return end(false);
    }
    if (m_rows.empty()) {
        common::Ui().beep();
        common::ShowMessageBox(QStringLiteral("源账套中没有满足条件的凭证。"), common::MsgStyle::Information,
                               QStringLiteral("信息提示"));
        return end(false);
    }
    const bool planned = plan(range);
    // Comes before the result is looked at, so that a cancelled run leaves its lines behind too.
    writeErrorFile();
    if (!planned)
        return end(false);
    if (!write()) {
        // write() counts vouchers as it saves them; after a failure that count stands for nothing
        // stored.
        m_imported = 0;
        return end(false);
    }
    const QString errPath = QFileInfo(m_db.path()).absoluteDir().filePath(QStringLiteral("ImpVch.Err"));
    QString summary = wrapped(QStringLiteral("从账套“") + m_path + QStringLiteral("”引入凭证：")) +
                      QStringLiteral("\r\n\r\n            成功: %1 张\r\n\r\n            不成功: %2 张").arg(m_imported).arg(m_failed);
    // Rounding or cut notes alone also send the user to the file, even when no voucher failed.
    if (m_failed > 0 || !m_errors.isEmpty())
        summary += QStringLiteral("\r\n\r\n") + wrapped(QStringLiteral("请打开 ") + errPath + QStringLiteral(" 文件查看错误提示信息!"));
    common::Ui().beep();
    common::ShowMessageBox(summary, common::MsgStyle::Information, QStringLiteral("信息提示"));
    common::ShowInfo(wrapped(QStringLiteral("引入凭证后，您还需要调整有关结转损益的凭证。")));
    common::SetStatusText(QStringLiteral("正在刷新窗口..."));
    voucher::ShowVoucherJournal(QStringLiteral("VchEntry"));
    return end(true);
}

}  // namespace

// Has to be called before an import starts; a later call replaces both dialogs at once.
void SetSetVoucherDialogs(ImportRangeAsker range, DuplicateChoiceAsker duplicate) {
    rangeAsker() = std::move(range);
    duplicateAsker() = std::move(duplicate);
}

bool ImportVouchersFromSet(Db& target, const QString& sourcePath) {
    SetVoucherImport run(target, sourcePath);
    return run.run();
}

// The interactive entry: it needs an open set, tests the right before asking for a file, and sorts
// the chosen file by version before the import proper opens it.
bool StartVoucherImport() {
    Db* db = db::CurrentDb();
    if (!db)
        return false;
    if (!admin::HasRole(1)) {
        common::Ui().beep();
        common::ShowInfo(wrapped(common::CurrentSession.userName +
                                 QStringLiteral("：您不是系统管理员。只有系统管理员才能引入凭证。")));
        return false;
    }
    QString path;
    if (!ChooseSourceAccountSet(path, QStringLiteral("引入凭证的源账套")))
        return false;
    // The detection works on a copy, so path stays as the user chose it for the import and the
    // messages.
    QString probe = path;
    const int version = admin::DetectAccountSetVersion(probe);
    if (version == 1024 || version == 1280)
        return ImportVouchersFromSet(*db, path);
    // These versions are recognised, but the user is asked to upgrade the set first. Numbers
    // between the ranges, such as 560, fall through to the message that the file is no account
    // set.
    if ((version >= 48 && version <= 544) || (version >= 592 && version <= 624) || (version >= 768 && version <= 800)) {
        common::ShowInfo(wrapped(path + QStringLiteral("是") + admin::AccountSetVersionText(path) +
                                 QStringLiteral("的账套文件, 请进行账套升级后再引入凭证。")));
        return false;
    }
    common::ShowInfo(wrapped(path + QStringLiteral("不是一个") + admin::ProductTitle() +
                             QStringLiteral("的账套文件或者是一个有错的账套文件。")));
    return false;
}

}  // namespace qb::exchange
