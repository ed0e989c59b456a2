/*
 * Moves journal rows between the database and DBF files. Export writes displayed rows to a new
 * file. Import goes in three stages: ReadJournalFile turns the file into records or refuses it
 * whole, PlanJournalFileImport compares them with the journal and gives each an action without
 * writing, and WriteJournalFileImport stores the chosen additions and overwrites in one
 * transaction. A row is identified throughout by account, currency, date and order number. Since
 * the user may be asked questions between plan and write, the write looks up each key and tests
 * the closing date again.
 */
#include "cashier/journal_files.h"

#include "cashier/cashier_close.h"
#include "cashier/cashier_prefs.h"
#include "cashier/cashier_lookups.h"
#include "cashier/file_values.h"
#include "cashier/journal_entry.h"
#include "cashier/journal_view.h"
#include "db/calendar.h"
#include "platform/dbf/dbf_table.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <map>
#include <tuple>
#include <unordered_map>

namespace qb::cashier {

namespace {

// Decodes the Chinese message literals from UTF-8; field names are plain ASCII and go through
// fromLatin1 instead.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

using dbf::FieldDef;
using dbf::FieldKind;

// Eleven places hold any 32-bit integer with its sign: -2147483648 is exactly 11 characters.
FieldDef num(const char* name) {
    return {QString::fromLatin1(name), FieldKind::Numeric, 11, 0};
}
// The width of a DBF number counts the point and the decimals, so 20 with 4 decimals leaves 15
// places for the sign and the whole part.
FieldDef amount(const char* name) {
    return {QString::fromLatin1(name), FieldKind::Numeric, 20, 4};
}
// The width is in bytes, not characters, so callers must measure text with ByteLen before
// comparing it with the width.
FieldDef text(const char* name, int width) {
    return {QString::fromLatin1(name), FieldKind::Character, width, 0};
}
// A DBF date is stored as eight digits, YYYYMMDD.
FieldDef date(const char* name) {
    return {QString::fromLatin1(name), FieldKind::Date, 8, 0};
}
FieldDef logical(const char* name) {
    return {QString::fromLatin1(name), FieldKind::Logical, 1, 0};
}

// Some file names are shorter than the table columns they carry: FSettleCd for FSettleCode,
// FAcctIDSd for FAcctIDSide, FAutoChk for FAutoChecked. ReadJournalFile asks for the same short
// names, so a name changed here must change there too. The widths 4 of FGroup and 3 of FCyID are
// also the limits ExportJournalFile tests before it writes a row.
std::vector<FieldDef> layout(JournalKind kind) {
    if (kind == JournalKind::Cash)
        return {date("FDate"),        num("FOrderID"),     num("FPeriod"),        text("FGroup", 4),
                num("FNum"),          num("FEntryID"),     text("FAcctID", 15),   text("FCyID", 3),
                amount("FDebit"),     amount("FCredit"),   amount("FBalance"),    text("FAcctIDSd", 15),
                text("FHandler", 10), text("FExp", 60)};
    return {date("FDate"),        date("FSettleDate"), num("FPeriod"),      text("FGroup", 4),  num("FNum"),
            num("FEntryID"),      text("FAcctID", 15), text("FCyID", 3),    text("FSettleCd", 8), text("FSettleNo", 8),
            amount("FDebit"),     amount("FCredit"),   amount("FBalance"),  text("FAcctIDSd", 15),
            text("FHandler", 10), text("FExp", 60),    logical("FChecked"), logical("FAutoChk"), num("FOrderID"),
            logical("FClosed")};
}

// The journal row of the key: rowid, closed mark and the compared values.
struct KeyRow {
    // Stays false when no row has the key; the other members then keep their defaults and say
    // nothing about the journal.
    bool found = false;
    std::int64_t rowid = 0;
    bool closed = false;
    Money debit, credit;
    QString settleCode, settleNo;
    bool reconciled = false;  // bank: FChecked or FAutoChecked
};

// Finds the journal row of a record's key with one statement, prepared once and bound anew for
// each record. A constructor cannot return a Result, so a failed prepare is kept in m_error and
// handed out by find; callers need no separate check after construction.
class KeyLookup {
public:
    KeyLookup(Db& db, JournalKind kind) : m_kind(kind) {
        // The cash query selects constants in place of the settlement and check columns, so that
        // both kinds deliver their values at the same positions 0 to 6 and find can read them in
        // one way.
        auto q = db.prepare(QStringLiteral("SELECT rowid, IFNULL(FBeenClosed, 0), FDebit, FCredit, %1 FROM %2 WHERE "
                                           "FAcctID = ? AND FCyID = ? AND FDate = ? AND FOrderID = ?")
                                .arg(kind == JournalKind::Bank ? QStringLiteral("IFNULL(FSettleCode, ''), "
                                                                                "IFNULL(FSettleNo, ''), "
                                                                                "IFNULL(FChecked, 0) <> 0 OR "
                                                                                "IFNULL(FAutoChecked, 0) <> 0")
                                                               : QStringLiteral("'', '', 0"),
                                     JournalTable(kind)));
        if (q)
            m_q.emplace(std::move(*q));
        else
            m_error = q.error();
    }
    // A key without a row is a normal answer, returned with found false; an Error means the query
    // itself failed.
    Result<KeyRow> find(const JournalFileRecord& r) {
        if (!m_q)
            return m_error;
        // The statement must be reset before it takes new values, also when an earlier find left
        // through the error return below without resetting it.
        m_q->reset();
        m_q->bindAll({r.account, r.currency, r.date, r.order});
        auto row = m_q->next();
        if (!row)
            return row.error();
        KeyRow k;
        if (*row) {
            k = {true, m_q->getInt(0), m_q->getInt(1) != 0, m_q->getMoney(2), m_q->getMoney(3), m_q->getText(4),
                 m_q->getText(5), m_q->getInt(6) != 0};
        }
        // Ends the read once the values are copied out, so that no open cursor stays on the
        // journal while the caller goes on to write to it.
        m_q->reset();
        return k;
    }

private:
    JournalKind m_kind;
    std::optional<Query> m_q;
    Error m_error;
};

// The texts of a record and the most bytes their journal columns take (the
// entry dialog's boxes take no more).  Codes are tested against the set.
std::vector<std::pair<const char*, int>> textLimits(JournalKind kind) {
    // The names are those of the file, not of the table. FGroup may take 8 bytes here although the
    // exported column has 4: a file from elsewhere can have a wider column.
    std::vector<std::pair<const char*, int>> l{
        {"FGroup", 8}, {"FAcctIDSd", 15}, {"FHandler", 10}, {"FExp", 60}};
    if (kind == JournalKind::Bank) {
        l.push_back({"FSettleCd", 8});
        l.push_back({"FSettleNo", 8});
    }
    return l;
}

// Compares the amounts and, for the bank, the settlement code and number. A record that differs
// only in, say, its description or voucher number therefore counts as the same row and is not
// offered for overwriting. The settlement texts are trimmed so that padding spaces make no
// difference.
bool sameValues(JournalKind kind, const KeyRow& row, const JournalFileRecord& r) {
    if (row.debit != r.debit || row.credit != r.credit)
        return false;
    if (kind == JournalKind::Bank)
        return row.settleCode.trimmed() == r.settleCode.trimmed() && row.settleNo.trimmed() == r.settleNo.trimmed();
    return true;
}

}  // namespace

Result<JournalExportResult> ExportJournalFile(Db& db, JournalKind kind, const QString& path,
                                              const std::vector<JournalDisplayRow>& rows) {
    // The opposite account is fetched from the journal by the row's key rather than taken from the
    // displayed row; it stays blank when no row is read for the key.
    auto side = db.prepare(QStringLiteral("SELECT IFNULL(FAcctIDSide, '') FROM %1 WHERE FAcctID = ? AND FCyID = ? AND "
                                          "FDate = ? AND FOrderID = ?")
                               .arg(JournalTable(kind)));
    if (!side)
        return side.error();
    auto created = dbf::DbfTable::create(path, layout(kind));
    if (!created)
        return created.error();
    dbf::DbfTable& t = **created;
    JournalExportResult out;
    const bool bank = kind == JournalKind::Bank;
    for (const JournalDisplayRow& r : rows) {
        // Without a date, account or currency a displayed row has no complete key. It is passed
        // over and not counted in leftOut, so the user is not told of it as a lost record.
        if (!r.date.isValid() || r.account.isEmpty() || r.currency.isEmpty())
            continue;
        // These texts are part of what identifies the row or its voucher, so a row whose text
        // exceeds its file column is left out and counted rather than written shortened. A
        // five-byte group is left out, a four-byte one is written.
        if (ByteLen(r.group) > 4 || ByteLen(r.currency) > 3) {
            ++out.leftOut;
            continue;
        }
        side->reset();
        side->bindAll({r.account, r.currency, r.date, r.order});
        QString accountSide;
        if (side->next().valueOr(false))
            accountSide = side->getText(0);
        side->reset();
        auto rec = t.appendRecord();
        if (!rec)
            return rec.error();
        const int i = *rec;
        // A missing value is not written at all, which keeps an empty number distinct from a real
        // 0.
        const auto setInt = [&](const char* f, const Value& v) {
            if (!v.isMissing())
                (void)t.setInteger(i, QString::fromLatin1(f), v.toInt());
        };
        (void)t.setDate(i, QStringLiteral("FDate"), r.date);
        if (bank && r.settleDate.isValid())
            (void)t.setDate(i, QStringLiteral("FSettleDate"), r.settleDate);
        setInt("FOrderID", r.order);
        setInt("FPeriod", r.period);
        (void)t.setText(i, QStringLiteral("FGroup"), r.group);
        setInt("FNum", r.number);
        setInt("FEntryID", r.entry);
        (void)t.setText(i, QStringLiteral("FAcctID"), r.account);
        (void)t.setText(i, QStringLiteral("FCyID"), r.currency);
        if (bank) {
            (void)t.setText(i, QStringLiteral("FSettleCd"), r.settleCode);
            (void)t.setText(i, QStringLiteral("FSettleNo"), r.settleNo);
        }
        (void)t.setMoney(i, QStringLiteral("FDebit"), r.debit);
        (void)t.setMoney(i, QStringLiteral("FCredit"), r.credit);
        // As with the whole numbers, a missing balance is left unwritten instead of becoming 0.
        if (!r.balance.isMissing())
            (void)t.setMoney(i, QStringLiteral("FBalance"), r.balance.toMoney());
        (void)t.setText(i, QStringLiteral("FAcctIDSd"), accountSide);
        (void)t.setText(i, QStringLiteral("FHandler"), r.handler);
        (void)t.setText(i, QStringLiteral("FExp"), r.description);
        if (bank) {
            (void)t.setLogical(i, QStringLiteral("FChecked"), r.checked);
            (void)t.setLogical(i, QStringLiteral("FAutoChk"), r.autoChecked);
            (void)t.setLogical(i, QStringLiteral("FClosed"), r.closed);
        }
        ++out.written;
    }
    // The counts are returned only after the file has closed without error, so a failure at this
    // last step is reported and not hidden behind a success message.
    if (auto r = t.close(); !r)
        return r.error();
    return out;
}

QString JournalExportDoneText(JournalKind kind, const JournalExportResult& r) {
    QString t = u("已成功引出了当前的 ") + QString::number(r.written) +
                u(kind == JournalKind::Bank ? " 条银行日记账记录。" : " 条现金日记账记录。");
    // The second line appears only when rows were left out, so an export of 12 rows with leftOut 0
    // gives the first sentence alone.
    if (r.leftOut > 0)
        t += u("\n凭证字超过4个字符或币别代码超过3个字符的 ") + QString::number(r.leftOut) + u(" 条记录未引出。");
    return t;
}

// Reads the whole file or refuses it: the first bad record returns an Error and no records.
// Records without account, currency or date are still returned, and the plan marks them Skip.
// Nothing here looks at the database; whether accounts, currencies and dates suit the set is left
// to PlanJournalFileImport.
Result<std::vector<JournalFileRecord>> ReadJournalFile(JournalKind kind, const QString& path) {
    auto opened = dbf::DbfTable::open(path);
    if (!opened)
        return opened.error();
    const dbf::DbfTable& t = **opened;
    if (auto counted = CheckFileRecordCount(t); !counted)
        return counted.error();
    // Only these six fields must exist. The texts, settlement fields and check marks that a file
    // lacks are read as empty or false.
    for (const char* needed : {"FDate", "FOrderID", "FAcctID", "FCyID", "FDebit", "FCredit"})
        if (!t.hasField(QString::fromLatin1(needed)))
            return Error{dbf::kDbfFileError, QString::fromLatin1(needed)};
    const bool bank = kind == JournalKind::Bank;
    // An optional bank column that our own export does not write. When it is absent the fourth
    // amount is not read and stays empty, which the later tests treat as zero.
    const bool foreignColumn = bank && t.hasField(QStringLiteral("FFcyAmt"));
    std::vector<JournalFileRecord> out;
    // A field that is absent or cannot be read gives an empty text, so optional columns need no
    // test of their own.
    const auto txt = [&](int i, const char* f) { return t.text(i, QString::fromLatin1(f)).value_or(QString()); };
    // The first record of each key (codes compare without regard to case,
    // as the journal's key does).
    std::map<std::tuple<QString, QString, qint64, int>, int> keys;
    // Deleted records are skipped but still counted in the position, so the record number in a
    // message is the physical one that a DBF viewer shows.
    for (int i = 0; i < t.recordCount(); ++i) {
        if (t.isDeleted(i))
            continue;
        // The numbers first: one that is not what its column holds refuses
        // the file.
        std::optional<int> whole[4];
        // The positions matter: whole[0] is the order number, whole[1] the period, whole[2] the
        // voucher number and whole[3] the entry number wherever they are used below.
        const char* wholeFields[4] = {"FOrderID", "FPeriod", "FNum", "FEntryID"};
        for (int k = 0; k < 4; ++k) {
            auto v = FileWholeNumber(t, i, QString::fromLatin1(wholeFields[k]));
            if (!v)
                return v.error();
            whole[k] = *v;
        }
        std::optional<Money> amounts[4];
        // Likewise positional: 0 debit, 1 credit, 2 balance, 3 foreign amount. The foreign amount
        // must stay last, because the loop leaves it out by stopping at 3.
        const char* amountFields[4] = {"FDebit", "FCredit", "FBalance", "FFcyAmt"};
        for (int k = 0; k < (foreignColumn ? 4 : 3); ++k) {
            auto v = FileAmount(t, i, QString::fromLatin1(amountFields[k]));
            if (!v)
                return v.error();
            amounts[k] = *v;
        }
        // Keeps an empty number as null, so that it is not stored in the journal as 0.
        const auto intValue = [](const std::optional<int>& v) { return v ? Value(*v) : Value::null(); };
        JournalFileRecord r;
        r.date = t.date(i, QStringLiteral("FDate")).value_or(QDate());
        // An empty order number becomes 0 here. For a record with a full key this is caught below
        // through whole[0]; for others the plan skips the record in any case.
        r.order = whole[0].value_or(0);
        // A record without account, currency or date is passed over by the
        // import.  Any other that the journal could not take as the file has
        // it refuses the file, naming it: passed over, it would leave the
        // user a count that does not say a record was left out.
        const QString dateText = txt(i, "FDate").trimmed();
        // The date is tested by its text, not by its validity, to tell an empty date from a wrong
        // one: an empty FDate lets the record be passed over, while a text that is no date enters
        // this block and refuses the file.
        if (!txt(i, "FAcctID").trimmed().isEmpty() && !txt(i, "FCyID").trimmed().isEmpty() && !dateText.isEmpty()) {
            const QString at = u("第") + QString::number(i + 1) + u("条记录");
            if (!r.date.isValid())
                return Error::data(at + u("的FDate“") + dateText + u("”不是日期。"));
            if (!whole[0])
                return Error::data(at + u("没有FOrderID。"));
            // Rows are numbered within their day from 1.
            if (r.order < 1)
                return Error::data(at + u("的FOrderID“") + QString::number(r.order) + u("”小于1。"));
            // A journal row moves money one way: a record with both would
            // be a row the entry refuses.
            if (!amounts[0].value_or(Money()).isZero() && !amounts[1].value_or(Money()).isZero())
                return Error::data(at + u("的FDebit与FCredit同时有金额。"));
            // The foreign amount takes the side the debit or credit shows.
            if (!amounts[3].value_or(Money()).isZero() && amounts[0].value_or(Money()).isZero() &&
                amounts[1].value_or(Money()).isZero())
                return Error::data(at + u("的FFcyAmt有金额，FDebit与FCredit却都为零，不知是借方还是贷方。"));
            // Texts the journal's columns hold whole, as the entry boxes
            // take them: never cut.
            for (const auto& [field, bytes] : textLimits(kind))
                if (t.hasField(QString::fromLatin1(field)) && ByteLen(txt(i, field)) > bytes)
                    return Error::data(at + u("的") + QString::fromLatin1(field) + u("超过") + QString::number(bytes) +
                                       u("个字节。"));
            // One key, one row: a second record of it would be dropped.
            const auto key = std::make_tuple(txt(i, "FAcctID").trimmed().toUpper(), txt(i, "FCyID").trimmed().toUpper(),
                                             r.date.toJulianDay(), r.order);
            // emplace keeps the first record's number when the key is already there, so the
            // message can name both. If records 3 and 7 share a key, record 7 is refused as equal
            // to record 3.
            const auto [first, added] = keys.emplace(key, i + 1);
            if (!added)
                return Error::data(at + u("与第") + QString::number(first->second) +
                                   u("条记录的科目、币别、日期和序号(FAcctID、FCyID、FDate、FOrderID)相同。"));
        }
        r.recordNo = i + 1;
        r.period = intValue(whole[1]);
        r.number = intValue(whole[2]);
        r.entry = intValue(whole[3]);
        r.group = txt(i, "FGroup");
        r.account = txt(i, "FAcctID").trimmed();
        r.currency = txt(i, "FCyID").trimmed();
        r.debit = amounts[0].value_or(Money());
        r.credit = amounts[1].value_or(Money());
        r.balance = amounts[2] ? Value(*amounts[2]) : Value::null();
        r.accountSide = txt(i, "FAcctIDSd");
        r.handler = txt(i, "FHandler");
        r.description = txt(i, "FExp");
        if (bank) {
            r.settleDate = t.date(i, QStringLiteral("FSettleDate")).value_or(QDate());
            r.settleCode = txt(i, "FSettleCd");
            r.settleNo = txt(i, "FSettleNo");
            r.checked = t.logical(i, QStringLiteral("FChecked")).value_or(false);
            r.autoChecked = t.logical(i, QStringLiteral("FAutoChk")).value_or(false);
            const Money a = amounts[3].value_or(Money());
            // A foreign amount replaces the amount on whichever side the file filled. With FDebit
            // 700, FCredit 0 and FFcyAmt 100 the record ends with debit 100 and credit 0. A zero
            // or absent FFcyAmt leaves both amounts as read.
            if (!a.isZero()) {
                // The side must be decided before r.debit is overwritten, since the credit line
                // depends on the same answer.
                const bool debitSide = !r.debit.isZero();
                r.debit = debitSide ? a : Money();
                r.credit = debitSide ? Money() : a;
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Only a data error shows its own text, which names the record and the field at fault; the other
// codes get a general heading. The closing sentence is the same for all.
QString JournalFileReadFailureText(const Error& e) {
    QString head;
    switch (e.code) {
    case Error::DataError: head = u("文件错误！") + e.text; break;
    case dbf::kDbfFileError: head = u("文件错误！"); break;
    case 3131: head = u("数据源错误或无引入数据！"); break;
    case dbf::kDbfNotDbf: head = u("不是DBF文件！"); break;
    default: head = u("打开文件错误！"); break;
    }
    return head + QStringLiteral("\r\n") + u("无法引入，请确认文件是符合引入要求的记录文件！");
}

namespace {

// What the plan reads of the set once: the chart, the journal's detail
// accounts and the currencies each keeps, the set's currencies, and the
// entry dialog's rules.
struct FileRowTests {
    QSet<QString> chart;                  // every account code, upper case
    QHash<QString, QString> journalAccounts;  // detail accounts of the journal: FForCy by code (upper case)
    QSet<QString> currencies;             // upper case
    QString baseCurrency;
    JournalEntryRules rules;
};

// Loads everything refusalOf needs in one go, so that testing a record costs hash lookups instead
// of queries. Codes are stored in upper case, and each lookup must convert its key in the same
// way.
Result<FileRowTests> readFileRowTests(Db& db, JournalKind kind) {
    FileRowTests t;
    auto chart = db.prepare(QStringLiteral("SELECT FAcctID, IFNULL(FForCy, '') FROM GLAcct"));
    if (!chart)
        return chart.error();
    QHash<QString, QString> forCy;
    if (auto r = chart->forEach([&] {
            const QString code = chart->getText(0).toUpper();
            t.chart.insert(code);
            forCy.insert(code, chart->getText(1).trimmed());
        });
        !r)
        return r.error();
    auto codes = kind == JournalKind::Bank ? BankAccountCodes(db) : CashAccountCodes(db);
    if (!codes)
        return codes.error();
    // The lists of detail accounts bring codes alone, so the currency is joined from the chart
    // read above. A code without an entry there gets an empty currency, which refusalOf reads as
    // the base currency.
    for (const QString& code : *codes)
        t.journalAccounts.insert(code.toUpper(), forCy.value(code.toUpper()));
    // The "*" entry is left out because it stands for any currency and cannot be the currency of a
    // row.
    auto cy = db.prepare(QStringLiteral("SELECT FCyID FROM GLCy WHERE FCyID <> '*'"));
    if (!cy)
        return cy.error();
    if (auto r = cy->forEach([&] { t.currencies.insert(cy->getText(0).trimmed().toUpper()); }); !r)
        return r.error();
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    t.baseCurrency = prefs->baseCurrency;
    auto rules = ReadJournalEntryRules(db, kind);
    if (!rules)
        return rules.error();
    t.rules = *rules;
    return t;
}

// Why the entry dialog would not take the record as a row of the journal;
// empty when it would.
QString refusalOf(const FileRowTests& t, JournalKind kind, const JournalFileRecord& r, bool modify) {
    const bool bank = kind == JournalKind::Bank;
    const auto account = t.journalAccounts.constFind(r.account.toUpper());
    if (account == t.journalAccounts.constEnd())
        return u("的FAcctID“") + r.account + u(bank ? "”不是银行存款科目的明细科目。" : "”不是现金科目的明细科目。");
    if (!t.currencies.contains(r.currency.toUpper()))
        return u("的FCyID“") + r.currency + u("”不是本账套的币别。");
    // The account's currency: none set keeps the base currency, "*" any.
    const QString& forCy = *account;
    // With base currency RMB, an account with an empty FForCy takes only RMB, one with USD takes
    // only USD, and one with "*" takes any currency the set has.
    const QString kept = forCy.isEmpty() ? t.baseCurrency : forCy;
    if (forCy != QLatin1String("*") && r.currency.compare(kept, Qt::CaseInsensitive) != 0)
        return u("的FCyID“") + r.currency + u("”不是科目") + r.account + u("核算的币别(") + kept + u(")。");
    // The record is put into the form the entry rules take, so that an imported row meets the same
    // checks as one typed in. An empty number or entry is passed as 0.
    JournalEntry e;
    e.kind = kind;
    e.modify = modify;
    e.account = r.account;
    e.currency = r.currency;
    e.date = r.date;
    e.order = r.order;
    e.firstGroup = r.group.trimmed().isEmpty();
    e.group = r.group;
    e.number = int(r.number.toInt());
    e.entry = int(r.entry.toInt());
    e.debit = r.debit;
    e.credit = r.credit;
    // The period must already be the one the plan derived from the date, not the one in the file.
    const EntryOutcome o = CheckJournalEntryAgainst(t.rules, e, int(r.period.toInt()));
    if (o.kind == EntryOutcome::Kind::Passed)
        return QString();
    QString message = o.message;
    // The rule's message may contain line breaks meant for a message box; they are removed because
    // the text continues the caller's sentence "第 n 条记录".
    message.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return u("：") + message;
}

}  // namespace

// Only reads the database. The plan keeps one row per record in the file's order, unless a record
// is refused, in which case the whole plan fails with an Error. The order of the tests decides the
// outcome: incomplete key, unknown account, closed date, then comparison with the stored row, and
// last the entry rules.
Result<JournalFilePlan> PlanJournalFileImport(Db& db, JournalKind kind, std::vector<JournalFileRecord> records) {
    JournalFilePlan plan;
    auto closed = CashierClosedDate(db);
    if (!closed)
        return closed.error();
    const bool bank = kind == JournalKind::Bank;
    auto tests = readFileRowTests(db, kind);
    if (!tests)
        return tests.error();
    KeyLookup lookup(db, kind);
    // The closing date itself counts as closed: with 2024-03-31 closed, a row of 31 March is
    // closed and one of 1 April is open. An invalid date means that nothing is closed yet.
    const auto onClosedDate = [&](const QDate& d) { return closed->isValid() && d <= *closed; };
    // A row's period is its date's under this set's calendar, whatever the
    // file says (a row stored with another period would drop out of its
    // month's balances and close).
    std::unordered_map<qint64, int> periods;
    int reconciledRows = 0;
    plan.rows.reserve(records.size());
    for (JournalFileRecord& record : records) {
        JournalFilePlanRow p;
        p.record = std::move(record);
        // Refers to the record after its move into the plan row, so the period set further down
        // through p.record is visible through r as well.
        const JournalFileRecord& r = p.record;
        p.action = JournalFileAction::Skip;
        if (r.account.isEmpty() || r.currency.isEmpty() || !r.date.isValid() || r.order < 1) {
            plan.rows.push_back(std::move(p));
            continue;
        }
        // Each distinct day is looked up once and then served from the map, since a journal file
        // usually has many records of the same day.
        auto known = periods.find(r.date.toJulianDay());
        if (known == periods.end()) {
            auto period = db::ReadPeriodOfDate(db, r.date);
            if (!period)
                return period.error();
            known = periods.emplace(r.date.toJulianDay(), *period).first;
        }
        // Has to happen before refusalOf, which reads the period from the record.
        p.record.period = Value(known->second);
        // A row no window of the set could show.
        if (!tests->chart.contains(r.account.toUpper())) {
            // The notice is set by the first such record only, so that many of them produce one
            // line.
            if (plan.unknownAccountNotice.isEmpty())
                plan.unknownAccountNotice = u("不能引入本账套中不存在的科目的记录。");
            plan.rows.push_back(std::move(p));
            continue;
        }
        auto row = lookup.find(r);
        if (!row)
            return row.error();
        // A cash record in the closed time is skipped at once. A bank record whose row exists goes
        // on to the comparison, so that it can come out as Same; if its values differ, the closed
        // test below skips it without this notice.
        if (onClosedDate(r.date) && (!bank || !row->found)) {
            if (plan.closedDateNotice.isEmpty())
                plan.closedDateNotice =
                    u("不能引入轧账日期 ") + closed->toString(QStringLiteral("yyyy-MM-dd")) + u(" 以前的记录。");
            plan.rows.push_back(std::move(p));
            continue;
        }
        // Equality is tested before the closed and reconciled marks, so a record that changes
        // nothing is simply Same and raises no notice about a reconciled row.
        if (!row->found) {
            p.action = JournalFileAction::Add;
        } else if (sameValues(kind, *row, r)) {
            p.action = JournalFileAction::Same;
        } else if (row->closed || onClosedDate(r.date)) {
            p.action = JournalFileAction::Skip;  // a closed row is never overwritten
        } else if (row->reconciled) {
            // Nor a reconciled one: its match stands on its amount.
            p.action = JournalFileAction::Skip;
            // Lists the first ten rows, adds one line of dots for the eleventh and then only
            // counts. With 25 reconciled rows the notice has ten lines and the dots.
            if (reconciledRows < 10)
                plan.reconciledNotice += (plan.reconciledNotice.isEmpty() ? QString() : QStringLiteral("\n")) +
                                         u("日期为 ") + r.date.toString(QStringLiteral("yyyy-MM-dd")) + u(" 序号为 ") +
                                         QString::number(r.order) + u(" 的银行日记账记录已经勾对，不能覆盖。");
            else if (reconciledRows == 10)
                plan.reconciledNotice += QStringLiteral("\n") + u("……");
            ++reconciledRows;
        } else {
            // The row exists with other values and may be changed; the question is kept with the
            // row, and nothing is overwritten unless the caller passes the record on as an
            // overwrite.
            p.action = JournalFileAction::Ask;
            const QString day = r.date.toString(QStringLiteral("yyyy-MM-dd"));
            p.question = bank ? u("日期为 ") + day + u(" 序号为 ") + QString::number(r.order) + u("的银行对账单已存在,") +
                                    u("但结算号或金额不同，是否覆盖?")
                              : u("日期为 ") + day + u(" 序号为 ") + QString::number(r.order) + u("的现金日记账记录已存在,") +
                                    u("但金额不同，是否覆盖?");
        }
        // Only records that could be written are held to the entry rules. A record that is skipped
        // or unchanged cannot refuse the file.
        if (p.action == JournalFileAction::Add || p.action == JournalFileAction::Ask) {
            const QString refusal = refusalOf(*tests, kind, r, row->found);
            if (!refusal.isEmpty())
                return Error::data(u("第") + QString::number(r.recordNo) + u("条记录") + refusal);
        }
        plan.rows.push_back(std::move(p));
    }
    return plan;
}

namespace {

// The columns of a row from the entry on, as the added and the overwriting
// statements bind them: the settlement (bank), the amounts, the opposite
// account, handler and description, and the check marks (bank).
void appendEntryColumns(Params& p, const JournalFileRecord& r, bool bank) {
    // The order of these values must match the placeholders of both the INSERT and the UPDATE of
    // each kind; a column moved in one statement has to be moved in all of them and here.
    if (bank) {
        p.emplace_back(r.settleCode);
        p.emplace_back(r.settleNo);
    }
    p.insert(p.end(), {r.debit, r.credit, r.balance, r.accountSide, r.handler, r.description});
    if (bank) {
        p.emplace_back(r.checked);
        p.emplace_back(r.autoChecked);
    }
}

}  // namespace

// Returns the number of rows written, 0 when there is nothing to do, and -1 when step stops the
// import. Both the stop and any error leave before the commit.
Result<int> WriteJournalFileImport(Db& db, JournalKind kind, const std::vector<JournalFileRecord>& adds,
                                   const std::vector<JournalFileRecord>& overwrites, const FileImportStep& step) {
    if (adds.empty() && overwrites.empty())
        return 0;
    const bool bank = kind == JournalKind::Bank;
    const QString table = JournalTable(kind);
    // Begun before the closing date and the keys are read, so that the checks and the writes they
    // permit belong to the same transaction.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto closed = CashierClosedDate(db);
    if (!closed)
        return closed.error();
    KeyLookup lookup(db, kind);
    // The two column lists differ in order: the bank has FSettleDate second and FOrderID near the
    // end, the cash journal has FOrderID second. FBeenClosed is a fixed 0, so an added row starts
    // open whatever FClosed says in the file.
    auto add = db.prepare(
        bank ? QStringLiteral("INSERT INTO TRBankJnl (FDate, FSettleDate, FPeriod, FGroup, FNum, FEntryID, FAcctID, FCyID, "
                              "FSettleCode, FSettleNo, FDebit, FCredit, FBalance, FAcctIDSide, FHandler, FExp, FChecked, "
                              "FAutoChecked, FOrderID, FBeenClosed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                              "?, ?, ?, ?, 0)")
             : QStringLiteral("INSERT INTO TRCashJnl (FDate, FOrderID, FPeriod, FGroup, FNum, FEntryID, FAcctID, FCyID, "
                              "FDebit, FCredit, FBalance, FAcctIDSide, FHandler, FExp, FBeenClosed) VALUES (?, ?, ?, ?, ?, "
                              "?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"));
    if (!add)
        return add.error();
    // Account, currency, date and order are not set, because the record was matched to the row by
    // exactly these; the row is addressed by the rowid that the lookup returns.
    auto over = db.prepare(
        bank ? QStringLiteral("UPDATE TRBankJnl SET FPeriod = ?, FGroup = ?, FNum = ?, FEntryID = ?, FSettleCode = ?, "
                              "FSettleNo = ?, FDebit = ?, FCredit = ?, FBalance = ?, FAcctIDSide = ?, FHandler = ?, FExp = ?, "
                              "FChecked = ?, FAutoChecked = ? WHERE rowid = ?")
             : QStringLiteral("UPDATE TRCashJnl SET FPeriod = ?, FGroup = ?, FNum = ?, FEntryID = ?, FDebit = ?, "
                              "FCredit = ?, FBalance = ?, FAcctIDSide = ?, FHandler = ?, FExp = ? WHERE rowid = ?"));
    if (!over)
        return over.error();
    const int total = int(adds.size() + overwrites.size());
    int done = 0, written = 0;
    for (const JournalFileRecord& r : adds) {
        // step hears how many records are finished before each one, starting with 0, and counts
        // run on into the overwrites. Records passed over below count as finished too.
        if (step && !step(done++, total))
            return -1;
        auto row = lookup.find(r);
        if (!row)
            return row.error();
        if (row->found || (closed->isValid() && r.date <= *closed))
            continue;  // added meanwhile, or closed since the questions
        // The first two values differ by kind, as the column lists do: the date is followed by the
        // settlement date or null for the bank, and by the order number for cash.
        Params p{r.date};
        if (bank)
            p.emplace_back(r.settleDate.isValid() ? Value(r.settleDate) : Value::null());
        else
            p.emplace_back(r.order);
        p.insert(p.end(), {r.period, r.group, r.number, r.entry, r.account, r.currency});
        appendEntryColumns(p, r, bank);
        // For the bank the order number is the last placeholder, after the check marks that
        // appendEntryColumns adds.
        if (bank)
            p.emplace_back(r.order);
        add->reset();
        add->bindAll(p);
        if (auto e = add->exec(); !e)
            return e.error();
        ++written;
    }
    for (const JournalFileRecord& r : overwrites) {
        if (step && !step(done++, total))
            return -1;
        auto row = lookup.find(r);
        if (!row)
            return row.error();
        // All that made the row open to change is tested again, as it may have been deleted,
        // closed or reconciled while the user answered. Such a record is passed over without an
        // error and is missing from the count.
        if (!row->found || row->closed || row->reconciled || (closed->isValid() && r.date <= *closed))
            continue;
        Params p{r.period, r.group, r.number, r.entry};
        appendEntryColumns(p, r, bank);
        p.emplace_back(row->rowid);
        over->reset();
        over->bindAll(p);
        if (auto e = over->exec(); !e)
            return e.error();
        ++written;
    }
    // A failed commit returns its error, so a positive count is given only for rows that were
    // really stored.
    if (auto r = tx.commit(); !r)
        return r.error();
    return written;
}

// Any count that is not positive gets the explanation of why nothing came in. The -1 of a stopped
// import would get it too, so the caller has to deal with that value first.
QString JournalImportDoneText(JournalKind kind, int written) {
    if (written > 0)
        return u("往当前日记账引入了 ") + QString::number(written) + u(" 条记录。");
    if (kind == JournalKind::Bank)
        return u("指定的数据文件中没有符合引入条件的记录。(原因：记录重复；科目代码、币别代码、顺序号或日期字段为空；数据非法)");
    return u("指定的数据文件中没有符合引入条件的记录。(可能原因：日期在轧账日期之前，记录重复，科目代码、币别代码、顺序号或日期字段为空或者非法)");
}

}  // namespace qb::cashier
