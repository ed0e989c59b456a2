#include "period/entries_import.h"

#include "db/account_codes.h"
#include "db/glpref.h"
#include "platform/money.h"
#include "platform/sql/db.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTextStream>
#include <vector>

namespace qb::period {

namespace {

struct Line {
    int period = 0, number = 0, entry = 0;
    QString group, account, summary;
    QDate date;
    Money debit, credit;
};

Error lineError(int line, const QString& what) {
    return Error::data(QStringLiteral("第%1行：%2").arg(line).arg(what));
}

// A whole decimal number with at most four decimals, no separators.
std::optional<Money> amount(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Money();
    for (QChar c : t) {
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return std::nullopt;
    }
    return Money::parse(t);
}

// The account class of a new account: its parent's, or by the first digit
// of a first-level code (1 assets .. 5 and 6 profit and loss).
int classOfNew(const QString& code) {
    switch (code.isEmpty() ? char16_t(0) : code.at(0).unicode()) {
    case '1': return 101;
    case '2': return 201;
    case '3': return 301;
    case '4': return 401;
    default: return 501;
    }
}

}  // namespace

Result<ImportedEntries> ImportEntriesCsv(Db& db, const QString& csvPath, const QString& preparer) {
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return Error::data(QStringLiteral("不能打开文件 %1").arg(csvPath));
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    const QString header = in.readLine().trimmed();
    if (header != QStringLiteral("period,group,num,entry,date,account,debit,credit,summary"))
        return lineError(1, QStringLiteral("表头应为 period,group,num,entry,date,account,debit,credit,summary"));
    std::vector<Line> lines;
    QSet<QString> keys;
    for (int n = 2; !in.atEnd(); ++n) {
        const QString text = in.readLine();
        if (text.trimmed().isEmpty())
            continue;
        const QStringList f = text.split(QLatin1Char(','));
        if (f.size() < 9)
            return lineError(n, QStringLiteral("字段不足"));
        Line l;
        bool ok1 = false, ok2 = false, ok3 = false;
        l.period = f[0].trimmed().toInt(&ok1);
        l.number = f[2].trimmed().toInt(&ok2);
        l.entry = f[3].trimmed().toInt(&ok3);
        if (!ok1 || l.period < 1 || l.period > 13 || !ok2 || l.number < 1 || !ok3 ||
            l.entry < 0 || l.entry > 32767)
            return lineError(n, QStringLiteral("期间、凭证号或分录号无效"));
        l.group = f[1].trimmed();
        if (l.group.isEmpty() || l.group.size() > 8)
            return lineError(n, QStringLiteral("凭证字无效"));
        l.date = QDate::fromString(f[4].trimmed(), Qt::ISODate);
        if (!l.date.isValid())
            return lineError(n, QStringLiteral("日期无效"));
        l.account = f[5].trimmed();
        if (l.account.isEmpty() || l.account.size() > 15)
            return lineError(n, QStringLiteral("科目代码无效"));
        for (QChar c : l.account) {
            if (!c.isLetterOrNumber())
                return lineError(n, QStringLiteral("科目代码无效"));
        }
        const auto d = amount(f[6]), c = amount(f[7]);
        if (!d || !c)
            return lineError(n, QStringLiteral("金额无效"));
        l.debit = *d;
        l.credit = *c;
        l.summary = f.mid(8).join(QLatin1Char(',')).left(60);
        const QString key = QStringLiteral("%1/%2/%3/%4").arg(l.period).arg(l.group.toUpper()).arg(l.number).arg(l.entry);
        if (keys.contains(key))
            return lineError(n, QStringLiteral("分录重复"));
        keys.insert(key);
        lines.push_back(std::move(l));
    }

    const QString baseCy = db::GetPrefOfDatabase(db, 19).toText();
    ImportedEntries result;
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();

    // Accounts with their parents; a parent is no longer a detail account.
    QHash<QString, int> known;
    {
        auto q = db.prepare("SELECT FAcctID, FGroup FROM GLAcct");
        if (!q)
            return q.error();
        while (q->next().valueOr(false))
            known.insert(q->getText(0).toUpper(), int(q->value(1).toInt()));
    }
    auto addAccount = db.prepare("INSERT INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FDeleted) "
                                 "VALUES (?, ?, ?, 1, 'D', ?, 0)");
    auto notDetail = db.prepare("UPDATE GLAcct SET FDetail = 0 WHERE FAcctID = ?");
    if (!addAccount || !notDetail)
        return !addAccount ? addAccount.error() : notDetail.error();
    for (const Line& l : lines) {
        if (known.contains(l.account.toUpper()))
            continue;
        QStringList chain;
        for (QString c = l.account; !c.isEmpty() && !known.contains(c.toUpper()); c = db::ParentAccountCode(c))
            chain.prepend(c);
        for (const QString& code : chain) {
            const QString parent = db::ParentAccountCode(code);
            const int group = parent.isEmpty() ? classOfNew(code) : known.value(parent.toUpper(), classOfNew(code));
            addAccount->reset();
            addAccount->bindAll({code, code, db::AccountLevelOfCode(code), group});
            if (auto r = addAccount->exec(); !r)
                return r.error();
            if (!parent.isEmpty()) {
                notDetail->reset();
                notDetail->bindAll({parent});
                if (auto r = notDetail->exec(); !r)
                    return r.error();
            }
            known.insert(code.toUpper(), group);
            ++result.accountsAdded;
        }
    }

    QSet<QString> groups;
    auto insert = db.prepare(
        "INSERT INTO GLVch (FPeriod, FGroup, FNum, FEntryID, FDate, FAttachment, FExp, FAcctID, FCyID, FExchRate, "
        "FFcyAmt, FDebit, FCredit, FPreparer, FChecker, FChecked, FPosted, FDeleted, FModule) "
        "VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, 1, ?, ?, ?, ?, '', 0, 0, 0, '')");
    if (!insert)
        return insert.error();
    for (const Line& l : lines) {
        insert->reset();
        insert->bindAll({l.period, l.group, l.number, l.entry, l.date, l.summary, l.account, baseCy,
                         l.debit + l.credit, l.debit, l.credit, preparer});
        if (auto r = insert->exec(); !r)
            return r.error();
        if (l.entry == 0)
            ++result.vouchers;
        ++result.entries;
        groups.insert(l.group);
    }
    for (const QString& g : groups) {
        if (auto r = db.exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES (?, 9)", {g}); !r)
            return r.error();
    }
    // The numbering continues after the imported vouchers.
    if (!db.tableExists("GLVchMaxNum")) {
    } else if (auto r = db.exec("INSERT OR REPLACE INTO GLVchMaxNum (FPeriod, FGroup, FNum) "
                         "SELECT FPeriod, FGroup, MAX(FNum) FROM GLVch GROUP BY FPeriod, FGroup");
        !r)
        return r.error();
    if (auto r = tx.commit(); !r)
        return r.error();
    return result;
}

}  // namespace qb::period
