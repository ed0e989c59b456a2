/*
 * Reads, checks and writes the currencies of a set. The functions that add, change and delete open
 * a write transaction first, read and check inside it, write, call MarkInitChanged and commit
 * last; a refusal or a database error returns before the commit. CheckCurrency hands back a
 * refusal as a value naming the field, and the writers pass on its text as their error.
 */
#include "basedata/currency_maintenance.h"

#include "basedata/code_columns.h"
#include "basedata/maintenance_common.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

namespace qb::basedata {

namespace {

std::optional<CurrencyRefusal> refuse(CurrencyField field, const QString& text) {
    return CurrencyRefusal{field, text};
}

QString baseCurrency(Db& db) {
    return db::GetPrefOfDatabase(db, 19).toText().trimmed();
}

// Trims both sides and ignores case, so "rmb " matches a stored "RMB".
bool isBase(Db& db, const QString& code) {
    return code.trimmed().compare(baseCurrency(db), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool CurrenciesMayBeAddedOrDeleted(Db& db) {
    return !SetIsBeingUpgraded(db);
}

// Has three outcomes: an error when the database fails, an empty optional when no row has the
// code, otherwise the record.
Result<std::optional<CurrencyRecord>> ReadCurrency(Db& db, const QString& code) {
    auto q = db.prepare(QStringLiteral("SELECT FCyID, FCyName, FBegRate, FOper FROM GLCy WHERE FCyID = ?"));
    if (!q)
        return q.error();
    q->bindAll({code});
    auto more = q->next();
    if (!more)
        return more.error();
    if (!*more)
        return std::optional<CurrencyRecord>();
    CurrencyRecord r;
    r.code = q->getText(0);
    r.name = q->getText(1);
    // A null rate reads as 1, and the next line turns anything but "/" into "*", so a record read
    // here carries one of the two operators CheckCurrency accepts.
    r.rate = q->isNull(2) ? 1.0 : q->getDouble(2);
    r.oper = q->getText(3).trimmed() == QLatin1String("/") ? QStringLiteral("/") : QStringLiteral("*");
    return std::optional<CurrencyRecord>(r);
}

// The outer error means the check itself failed; an empty optional inside means the record is
// accepted. The first rule broken decides the answer, and the code is tested for form before it is
// looked up.
Result<std::optional<CurrencyRefusal>> CheckCurrency(Db& db, const CurrencyRecord& r, bool isNew) {
    const QString code = r.code.trimmed();
    if (code.isEmpty())
        return refuse(CurrencyField::Code, u8("币别代码不能为空！"));
    if (code == QLatin1String("*"))
        return refuse(CurrencyField::Code, u8("币别代码不能是“*”！"));
    if (HasBlankOrQuote(code))
        return refuse(CurrencyField::Code, u8("币别代码中不能有空格或单引号！"));
    // The limit counts bytes, so a Chinese character uses up more than one of the three.
    if (ByteLen(code) > 3)
        return refuse(CurrencyField::Code, u8("币别代码不能超过3个字节！"));
    auto there = ReadCurrency(db, code);
    if (!there)
        return there.error();
    if (isNew && *there)
        return refuse(CurrencyField::Code, u8("币别代码") + code + u8("已经存在！"));
    if (!isNew && !*there)
        return refuse(CurrencyField::None, u8("币别") + code + u8("已不存在，可能已被其他用户删除。"));
    const QString name = r.name.trimmed();
    if (name.isEmpty())
        return refuse(CurrencyField::Name, u8("币别名称不能为空！"));
    if (ByteLen(name) > 20)
        return refuse(CurrencyField::Name, u8("币别名称不能超过20个字节！"));
    // Leaving out the record's own code lets an existing currency be saved with its name
    // unchanged. NOCASE makes "Dollar" and "DOLLAR" the same name.
    auto twin = db.scalar(QStringLiteral("SELECT 1 FROM GLCy WHERE trim(FCyName) = ? COLLATE NOCASE AND FCyID <> ?"),
                          {name, code});
    if (!twin)
        return twin.error();
    if (!twin->isMissing())
        return refuse(CurrencyField::Name, u8("币别名称“") + name + u8("”已经存在！"));
    // Written as a negation so that a NaN rate is refused too; r.rate <= 0 would let it pass.
    if (!(r.rate > 0))
        return refuse(CurrencyField::Rate, u8("汇率必须大于零！"));
    if (r.oper != QLatin1String("*") && r.oper != QLatin1String("/"))
        return refuse(CurrencyField::None, u8("折算方式只能是“*”或“/”！"));
    return std::optional<CurrencyRefusal>();
}

// The code is trimmed and put in capitals before the check, so the duplicate test and the inserted
// rows see the same text: "usd " is looked up and stored as "USD".
Result<void> AddCurrency(Db& db, const CurrencyRecord& input) {
    CurrencyRecord r = input;
    r.code = r.code.trimmed().toUpper();
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (!CurrenciesMayBeAddedOrDeleted(db))
        return Refusal(u8("当前账套不允许增加币别。"));
    auto refusal = CheckCurrency(db, r, true);
    if (!refusal)
        return refusal.error();
    if (*refusal)
        return Refusal((*refusal)->text);
    if (auto ins = db.exec(QStringLiteral("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) "
                                          "VALUES (?, ?, ?, ?, ?)"),
                           {r.code, r.name.trimmed(), r.oper, r.rate, r.rate});
        !ins)
        return ins.error();
    int year = 0;
    const int periods = db::PeriodsInYear(db, year);
    // A row already there under the same key is replaced instead of stopping the loop. With 12
    // periods and a rate of 7.1, periods 1 to 12 begin and end at 7.1.
    for (int p = 1; p <= periods; ++p)
        if (auto ins = db.exec(QStringLiteral("INSERT OR REPLACE INTO GLRate (FCyID, FPeriod, FBegRate, FEndRate) "
                                              "VALUES (?, ?, ?, ?)"),
                               {r.code, p, r.rate, r.rate});
            !ins)
            return ins.error();
    if (auto m = MarkInitChanged(db); !m)
        return m;
    return tx.commit();
}

// The code is the key of the row and cannot be changed here; unlike in AddCurrency it is trimmed
// but keeps its case, to match what is stored.
Result<void> ModifyCurrency(Db& db, const CurrencyRecord& input) {
    CurrencyRecord r = input;
    r.code = r.code.trimmed();
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto old = ReadCurrency(db, r.code);
    if (!old)
        return old.error();
    // With the stored rate put back, the comparison further down finds no change and GLRate is
    // left alone, while name and operator can still be edited.
    if (*old && isBase(db, r.code))
        r.rate = (*old)->rate;  // the base currency's rate stays
    // This also refuses a code that has no row, so *old holds a record wherever it is read below.
    auto refusal = CheckCurrency(db, r, false);
    if (!refusal)
        return refusal.error();
    if (*refusal)
        return Refusal((*refusal)->text);
    if (auto up = db.exec(QStringLiteral("UPDATE GLCy SET FCyName = ?, FOper = ? WHERE FCyID = ?"),
                          {r.name.trimmed(), r.oper, r.code});
        !up)
        return up.error();
    // A stored null was read as 1, so saving it with rate 1 counts as no change.
    if (r.rate != (*old)->rate) {
        if (auto up = db.exec(QStringLiteral("UPDATE GLCy SET FBegRate = ? WHERE FCyID = ?"), {r.rate, r.code}); !up)
            return up.error();
        int year = 0;
        const int periods = db::PeriodsInYear(db, year);
        // Periods before the current one keep their rates: in period 5 of 12, periods 5 to 12 are
        // written.
        for (int p = CurrentPeriodOf(db); p <= periods; ++p) {
            auto up = db.exec(QStringLiteral("UPDATE GLRate SET FBegRate = ? WHERE FCyID = ? AND FPeriod = ?"),
                              {r.rate, r.code, p});
            if (!up)
                return up.error();
            // No row was updated, so the period has none yet and gets one with both rates set. A
            // row that exists keeps its FEndRate.
            if (*up == 0)
                if (auto ins = db.exec(QStringLiteral("INSERT INTO GLRate (FCyID, FPeriod, FBegRate, FEndRate) "
                                                      "VALUES (?, ?, ?, ?)"),
                                       {r.code, p, r.rate, r.rate});
                    !ins)
                    return ins.error();
        }
    }
    if (auto m = MarkInitChanged(db); !m)
        return m;
    return tx.commit();
}

// Existence is tested before the reasons for keeping a currency, so a code that is already gone
// gets its own message. FindCodeUse returns the text that goes into the refusal, empty when the
// code is unused.
Result<void> DeleteCurrency(Db& db, const QString& code) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (!CurrenciesMayBeAddedOrDeleted(db))
        return Refusal(u8("当前账套不允许删除币别。"));
    auto old = ReadCurrency(db, code);
    if (!old)
        return old.error();
    if (!*old)
        return Refusal(u8("币别") + code + u8("已不存在，可能已被其他用户删除。"));
    if (code.trimmed() == QLatin1String("*"))
        return Refusal(u8("币别“*”不能删除！"));
    if (isBase(db, code))
        return Refusal(u8("本位币不能删除！"));
    auto use = FindCodeUse(db, CodeKind::Currency, code);
    if (!use)
        return use.error();
    if (!use->isEmpty())
        return Refusal(u8("币别") + code + u8("已有") + *use + u8("，不能删除。"));
    // This call is the one deletion step of the function; it runs in the same transaction as the
    // use test above.
    if (auto d = DeleteOwnedRows(db, CodeKind::Currency, code); !d)
        return d;
    if (auto m = MarkInitChanged(db); !m)
        return m;
    return tx.commit();
}

}  // namespace qb::basedata
