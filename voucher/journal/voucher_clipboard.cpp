/*
 * Carries one voucher from GLVch through a plain text and back into GLVch under a new number.
 * Copying runs ReadVoucherForClipboard, whose result EncodeClipVoucher writes out; pasting runs
 * DecodeClipVoucher, whose result goes to PasteClipVoucher. Encoder and decoder share no field
 * table, only the order of the fields, so the two must be changed together. The decoder judges the
 * form of the text alone, while the paste judges accounts, balance and rules against the target
 * set. The paste runs its checks first, then reserves a serial number, takes the key lock and
 * writes counter and entries in one transaction.
 */
#include "voucher/journal/voucher_clipboard.h"

#include "admin/key_lock.h"
#include "common/app_session.h"
#include "common/number_helpers.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "platform/text/gbk_text.h"
#include "voucher/entry_check.h"
#include "voucher/rules/counter_accounts.h"
#include "voucher/rules/group_rules.h"
#include "voucher/rules/rule_messages.h"
#include "voucher/store/account_facts.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_settings.h"
#include "voucher/store/voucher_store.h"

#include <QRegularExpression>
#include <cmath>

namespace qb::voucher {

namespace {

// The decoder uses both counts to test the size and to cut out entries. They must equal the number
// of field() calls EncodeClipVoucher makes before its loop and in each pass of it.
constexpr int kHeaderFields = 4;
constexpr int kEntryFields = 17;
// GLVch keeps entry indexes and attachments in 16-bit columns.
constexpr int kMaxEntries = 32767;

// The 'g' format switches to an exponent for very large or small values, for instance "1e-05" for
// 0.00001, which is why Number accepts one.
QString DoubleText(const Value& v) {
    return v.isMissing() ? QStringLiteral("0") : QString::number(v.toDouble(), 'g', 15);
}

// At most nine digits match, so toInt cannot overflow. An empty field, a plus sign or a leading
// space gives nullopt, as does a value outside low to high, both of which are allowed.
std::optional<int> WholeNumber(const QString& s, int low, int high) {
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,9}$"));
    if (!whole.match(s).hasMatch())
        return std::nullopt;
    const int v = s.toInt();
    if (v < low || v > high)
        return std::nullopt;
    return v;
}

// Stricter than Number: "-12.50" is passed on to Money::parse, but "12.", ".5" and "1e3" are
// refused.
std::optional<Money> Amount(const QString& s) {
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    if (!plain.match(s).hasMatch())
        return std::nullopt;
    return Money::parse(s);
}

// The pattern alone is not enough: "1e999" fits it but is too large for a double, so the converted
// value is tested as well.
std::optional<double> Number(const QString& s) {
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]{1,3})?$"));
    if (!plain.match(s).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Only a text of length zero becomes Null; one made of spaces is stored as it is.
Value OrNull(const QString& s) { return s.isEmpty() ? Value::null() : Value(s); }

}  // namespace

QString VoucherClipboardFormat() {
    return QStringLiteral("application/x-quillbook-") + QString::fromLatin1(kVoucherClipboardFormat);
}

// Entry 0 stands for the whole voucher here: it shows that the voucher exists and supplies the
// module and the attachment count. Without it the result has neither voucher nor refusal, and a
// query that cannot be prepared ends the same way.
ClipCopy ReadVoucherForClipboard(Db& db, int period, const QString& group, int number) {
    ClipCopy out;
    auto first = db.prepare(QStringLiteral("SELECT FModule, FAttachment FROM GLVch "
                                           "WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID = 0"));
    if (!first)
        return out;
    first->bindAll({period, group, number});
    auto found = first->next();
    if (!found || !*found)
        return out;
    const QString module = first->getText(0);
    const int attachments = int(first->getInt(1));
    first->reset();

    // The result is a set of bits, so several kinds may be linked at once. The order of the table
    // decides which text is shown: with asset and sales records both linked, the asset text wins.
    const int linked = FindLinkedSourceRecords(db, period, group, number);
    const std::pair<int, const char*> refusals[] = {{LinkedSource::FixedAsset, kCopyAssetText},
                                                    {LinkedSource::Purchase, kCopyPurchaseText},
                                                    {LinkedSource::Sales, kCopySalesText},
                                                    {LinkedSource::Inventory, kCopyInventoryText}};
    for (const auto& [kind, text] : refusals)
        if (linked & kind) {
            out.refusal = QString::fromUtf8(text);
            return out;
        }
    // Tested after the links, so a voucher made by a module and linked to sales records gets the
    // sales text. A module name of spaces counts as none.
    if (!module.trimmed().isEmpty()) {
        out.refusal = QString::fromUtf8(kCopyMachineText);
        return out;
    }

    ClipVoucher v;
    v.group = group;
    v.number = number;
    v.attachments = attachments;
    auto q = db.prepare(QStringLiteral("SELECT FEntryID, FExp, FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, "
                                       "FCyID, FExchRate, FFcyAmt, FTransID, FDebit, FCredit, FQty, FPrice, "
                                       "FSettleCode, FSettleNo FROM GLVch "
                                       "WHERE FPeriod = ? AND FGroup = ? AND FNum = ? ORDER BY FEntryID"));
    if (!q)
        return out;
    q->bindAll({period, group, number});
    // With stored indexes 0, 1, 3, 4 the third row is not the expected 2, so gap is set and
    // entries 0 and 1 alone are copied. A repeated index ends the voucher in the same way.
    int expected = 0;
    bool gap = false;
    (void)q->forEach([&] {
        // Entries are taken from 0 on while they follow each other.
        if (gap || q->getInt(0) != expected) {
            gap = true;
            return;
        }
        ++expected;
        VoucherEntry e;
        e.FExp = q->getText(1);
        e.FAcctID = q->getText(2);
        e.FClsID = q->getInt(3) == 0 ? Value::null() : Value(q->getInt(3));
        // Fills the ten fields from column 4 (FObjID) to column 13 (FCredit) by position, so their
        // order here must follow the SELECT list.
        ReadColumns(*q, 4, e.FObjID, e.FCustID, e.FDeptID, e.FEmplID, e.FCyID, e.FExchRate, e.FFcyAmt,
                    e.FTransID, e.FDebit, e.FCredit);
        // Null stays apart from a stored 0 here; the text writes both as "0", and the decoder
        // turns that into Null.
        e.FQty = q->isNull(14) ? Value::null() : Value(q->getDouble(14));
        e.FPrice = q->isNull(15) ? Value::null() : Value(q->getMoney(15));
        e.FSettleCode = q->getText(16);
        e.FSettleNo = q->getText(17);
        v.entries.push_back(std::move(e));
    });
    if (!v.entries.empty())
        out.voucher = std::move(v);
    return out;
}

// The order of the field() calls is the format itself, since DecodeClipVoucher finds each value by
// its index. A field that is added, dropped or moved needs the same change there and in the field
// counts.
QByteArray EncodeClipVoucher(const ClipVoucher& v) {
    QString text;
    const auto field = [&text](const QString& value) {
        text += value;
        text += QLatin1Char('\t');
    };
    field(QString::number(v.entries.size()));
    field(v.group);
    field(QString::number(v.number));
    field(QString::number(v.attachments));
    for (const VoucherEntry& e : v.entries) {
        field(e.FExp);
        field(e.FAcctID);
        field(QString::number(e.FClsID.isMissing() ? 0 : e.FClsID.toInt()));
        // An item of spaces is also written as "*", so it comes back as an empty text.
        field(e.FObjID.trimmed().isEmpty() ? QStringLiteral("*") : e.FObjID);
        field(e.FCustID);
        field(e.FDeptID);
        field(e.FEmplID);
        field(e.FCyID);
        field(QString::number(e.FExchRate, 'g', 15));
        field(common::PlainMoneyText(e.FFcyAmt));
        field(e.FTransID);
        field(common::PlainMoneyText(e.FDebit));
        field(common::PlainMoneyText(e.FCredit));
        field(DoubleText(e.FQty));
        // A price may be Null or an empty text; both are written as "0" before toMoney is asked
        // for an amount.
        field(e.FPrice.isMissing() || e.FPrice.toText().isEmpty() ? QStringLiteral("0")
                                                                 : common::PlainMoneyText(e.FPrice.toMoney()));
        field(e.FSettleCode);
        field(e.FSettleNo);
    }
    // The NUL is added after the conversion, as a byte of its own; the decoder refuses data
    // without it.
    QByteArray bytes = ToGbk(text);
    bytes.append('\0');
    return bytes;
}

std::optional<ClipVoucher> DecodeClipVoucher(const QByteArray& bytes) {
    QByteArray data = bytes;
    // One closing NUL is required and further ones are dropped, so a padded block is still read. A
    // NUL before the end refuses the data. These tests can work on the raw bytes because the
    // second byte of a GBK character is never a NUL or a TAB.
    if (!data.endsWith('\0'))
        return std::nullopt;
    while (data.endsWith('\0'))
        data.chop(1);
    if (data.contains('\0') || !data.endsWith('\t'))
        return std::nullopt;
    QStringList fields = FromGbk(data).split(QLatin1Char('\t'));
    // The text ends with a TAB, so the split leaves an empty piece at the end: "a", TAB, "b", TAB
    // gives three pieces for two fields.
    fields.removeLast();  // after the last TAB
    if (fields.size() < kHeaderFields)
        return std::nullopt;
    // The entry count must agree exactly with the fields present: 2 entries need 4 + 17 * 2 = 38.
    // This makes the indexing in the loop below stay in range, and even 32767 entries keep the
    // product within an int.
    const auto count = WholeNumber(fields[0], 1, kMaxEntries);
    if (!count || fields.size() != kHeaderFields + kEntryFields * *count)
        return std::nullopt;
    // The number must be well formed, but PasteClipVoucher does not use it; the attachment count
    // is the header value that it takes over.
    const auto number = WholeNumber(fields[2], 0, 32767);
    const auto attachments = WholeNumber(fields[3], 0, 32767);
    if (!number || !attachments)
        return std::nullopt;
    ClipVoucher v;
    v.group = fields[1];
    v.number = *number;
    v.attachments = *attachments;
    for (int i = 0; i < *count; ++i) {
        const QStringList f = fields.mid(kHeaderFields + kEntryFields * i, kEntryFields);
        const auto cls = WholeNumber(f[2], 0, 1000000000);
        const auto rate = Number(f[8]);
        const auto fcy = Amount(f[9]);
        const auto debit = Amount(f[11]);
        const auto credit = Amount(f[12]);
        const auto qty = Number(f[13]);
        const auto price = Amount(f[14]);
        // All seven values are tested before one is dereferenced, and a single bad entry refuses
        // the whole voucher.
        if (!cls || !rate || !fcy || !debit || !credit || !qty || !price)
            return std::nullopt;
        VoucherEntry e;
        e.FExp = f[0];
        e.FAcctID = f[1];
        e.FClsID = *cls == 0 ? Value::null() : Value(*cls);
        e.FObjID = f[3] == QLatin1String("*") ? QString() : f[3];
        e.FCustID = f[4];
        e.FDeptID = f[5];
        e.FEmplID = f[6];
        e.FCyID = f[7];
        e.FExchRate = *rate;
        e.FFcyAmt = *fcy;
        e.FTransID = f[10];
        e.FDebit = *debit;
        e.FCredit = *credit;
        // Null and 0 look alike in the text, so a zero quantity or price becomes Null, meaning
        // none was given.
        e.FQty = *qty == 0 ? Value::null() : Value(*qty);
        e.FPrice = price->isZero() ? Value::null() : Value(*price);
        e.FSettleCode = f[15];
        e.FSettleNo = f[16];
        v.entries.push_back(std::move(e));
    }
    return v;
}

Result<PastedVoucher> PasteClipVoucher(Db& db, const ClipVoucher& clip, const PasteRequest& request) {
    // The checks below read entries.front(), so a voucher without entries must be turned away
    // here.
    if (clip.entries.empty() || !request.date.isValid())
        return Error::data(QString::fromUtf8(kBadClipboardText));
    VoucherHeader header;
    // The period follows from the requested date; the number counter and the rule checks all work
    // with this period.
    header.FPeriod = db::PeriodOfDate(db, request.date);
    header.FGroup = request.group;
    header.FDate = request.date;
    header.FAttachment = clip.attachments;
    header.FPreparer = common::CurrentSession.userName;
    std::vector<VoucherEntry> entries = clip.entries;
    // A set that keeps no decimals stores whole units, as a save does (a
    // voucher copied from a set that keeps them comes with cents); a
    // base-currency line's foreign amount is its amount as stored.
    if (!db::VchNeedDecimalOf(db)) {
        const QString base = ReadVoucherSettings(db).baseCurrency;
        for (VoucherEntry& e : entries) {
            e.FDebit = common::RoundToWhole(e.FDebit);
            e.FCredit = common::RoundToWhole(e.FCredit);
            // Lines in another currency keep their foreign amount with its decimals; only their
            // debit and credit are rounded.
            if (e.FCyID.compare(base, Qt::CaseInsensitive) == 0)
                e.FFcyAmt = e.FDebit + e.FCredit;
        }
    }

    // The checks of a save, each with its own message, before anything is
    // taken or written.
    Money debit, credit;
    // Totals are taken after the rounding, so the balance is judged on the amounts that will be
    // stored. If two debits of 10.40 become 10 each and their credit of 20.80 becomes 21, the
    // voucher is refused as unbalanced.
    for (const VoucherEntry& e : entries) {
        debit += e.FDebit;
        credit += e.FCredit;
    }
    // An off-balance voucher is one whose first account is off the balance
    // sheet, as the entry window decides it: every entry is checked against
    // that, and such a voucher need not balance.
    const auto first = ReadAccountFacts(db, entries.front().FAcctID.trimmed());
    bool offBalance = first && first->offBalance;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EntryCheckContext context;
        context.db = &db;
        context.entryCount = int(entries.size());
        context.debitTotal = debit;
        context.creditTotal = credit;
        context.offBalanceVoucher = &offBalance;
        // The number is 0 because a new voucher gets its number only inside the transaction.
        context.voucher = VoucherKey{VoucherMode::New, header.FPeriod, header.FGroup, 0};
        const EntryCheckResult checked = CheckEntry(context, int(i), entries[i]);
        if (checked.code > 0) {
            // A prepared message replaces the caller's text for the code. The entry is named
            // counting from 1, so index 2 is reported as entry 3.
            QString text = request.entryText ? request.entryText(checked.code, entries[i]) : QString();
            if (!checked.preparedMessage.isEmpty())
                text = checked.preparedMessage;
            return Error::data(QStringLiteral("第%1条分录：").arg(i + 1) + text);
        }
    }
    if (!offBalance && debit != credit)
        return Error::data(QStringLiteral("记账凭证借贷不平衡。"));
    // OffBalanceVoucher is shared state outside this function, so it is set for the two rule
    // checks and then put back. Their results are kept in variables to allow this; a return before
    // the restoring line would leave the value of this paste behind.
    const bool keptOffBalance = OffBalanceVoucher;
    OffBalanceVoucher = offBalance;
    const bool groupOk = CheckVoucherGroupRules(db, header, entries, true);
    // Reads as passed without running when the group rules failed or preference 59 is off. After a
    // group failure PendingMessage is therefore not touched by a second check before it is
    // returned.
    const bool counterOk = !groupOk || !db::GetPrefOfDatabase(db, 59).toBool() ||
                           CheckCounterAccounts(db, header, entries, true);
    OffBalanceVoucher = keptOffBalance;
    if (!groupOk || !counterOk)
        return Error::data(PendingMessage);

    // The serial number is reserved before the voucher's own transaction: a
    // paste that fails later leaves a gap, never a serial given out twice.
    auto serial = ReserveSerialNumber(db);
    if (!serial)
        return Error{serial.error().code, QString::fromUtf8(kBadClipboardText)};

    // Declared before the transaction, so it is destroyed after it: the lock is held until the
    // transaction has ended, on every return path.
    admin::KeyLockGuard lock(true);
    if (!lock)
        return Error::data(QString());

    PastedVoucher out;
    out.period = header.FPeriod;
    out.group = header.FGroup;
    out.serial = *serial;
    // Keeps the error code and puts the general message above the detailed text.
    const auto failed = [](const Error& e) {
        return Error{e.code, QString::fromUtf8(kBadClipboardText) + QLatin1Char('\n') + e.text};
    };
    WriteTransaction tx(db);
    if (!tx.active())
        return failed(tx.beginError());
    // Counter and entries belong to the same transaction, so a failed insert does not use up the
    // voucher number. A stored 41 gives number 42; without a row the voucher gets 1.
    auto counter = db.scalar(QStringLiteral("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = ? AND FGroup = ?"),
                             {out.period, out.group});
    if (!counter)
        return failed(counter.error());
    out.number = counter->isMissing() ? 1 : int(counter->toInt()) + 1;
    if (auto r = StoreVoucherMaxNumber(db, out.period, out.group, out.number); !r)
        return failed(r.error());

    // The names must stay in step with the 27 values built for each entry below, as the two lists
    // are matched by position alone.
    QStringList cols = {"FDate",   "FPeriod", "FGroup",   "FNum",        "FEntryID",  "FPreparer", "FPosted",
                        "FDeleted", "FSerialNum", "FModule", "FExp",     "FAcctID",   "FClsID",    "FObjID",
                        "FCustID", "FDeptID", "FEmplID",  "FCyID",       "FExchRate", "FFcyAmt",   "FTransID",
                        "FDebit",  "FCredit", "FQty",     "FPrice",      "FSettleCode", "FSettleNo"};
    // These columns are named only if GLVch of this set has them. Without FAttachment the
    // attachment count is not stored.
    QStringList optional;
    for (const char* c : {"FAttachment", "FChecked", "FAutoChecked", "fSorted", "FDue"})
        if (db.columnExists(QStringLiteral("GLVch"), QString::fromLatin1(c)))
            optional << QString::fromLatin1(c);
    QStringList marks;
    for (int i = 0; i < cols.size() + optional.size(); ++i)
        marks << QStringLiteral("?");
    auto insert = db.prepare(QStringLiteral("INSERT INTO GLVch (%1) VALUES (%2)")
                                 .arg((cols + optional).join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    if (!insert)
        return failed(insert.error());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const VoucherEntry& e = entries[i];
        // FModule is written as Null because a pasted voucher is not one made by a module,
        // whatever set it came from.
        Params values = {request.date, out.period, out.group, out.number, int(i), header.FPreparer, false, false,
                         out.serial, Value::null(), e.FExp, e.FAcctID, e.FClsID, OrNull(e.FObjID),
                         OrNull(e.FCustID), OrNull(e.FDeptID), OrNull(e.FEmplID), e.FCyID, e.FExchRate, e.FFcyAmt,
                         OrNull(e.FTransID), e.FDebit, e.FCredit, e.FQty, e.FPrice, OrNull(e.FSettleCode),
                         OrNull(e.FSettleNo)};
        // Goes through the same list that named the columns, so the values keep its order; each
        // one except FAttachment starts as false.
        for (const QString& c : optional)
            values.push_back(c == QLatin1String("FAttachment") ? Value(clip.attachments) : Value(false));
        // One prepared statement serves all entries, so it is reset before the next set of values
        // is bound.
        insert->reset();
        insert->bindAll(values);
        if (auto r = insert->exec(); !r)
            return failed(r.error());
    }
    // The new number and serial reach the caller only after the commit has succeeded.
    if (auto r = tx.commit(); !r)
        return failed(r.error());
    return out;
}

}  // namespace qb::voucher
