#include "period/entries_import.h"

#include "admin/key_lock.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "platform/money.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_settings.h"
#include "voucher/store/voucher_writer.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace qb::period {

namespace {

const QString kHeader = QStringLiteral("period,group,num,entry,date,account,debit,credit,summary");
constexpr int kFields = 9;
constexpr int kSummaryBytes = 60;  // GLVch.FExp
constexpr int kGroupBytes = 8;     // GLVch.FGroup
// The largest amount a voucher may carry, in ten-thousandths (9999999999999.99).
constexpr std::int64_t kLargestAmount = 99999999999999900LL;

struct Line {
    int line = 0;
    int period = 0, number = 0, entry = 0;
    QString group, account, summary;
    QDate date;
    Money debit, credit;
    // What the import says of the line: its amounts rounded to the cent.
    QStringList roundings;
};

QString lineText(int line, const QString& what) {
    return QStringLiteral("第%1行：%2").arg(line).arg(what);
}

Error lineError(int line, const QString& what) {
    return Error::data(lineText(line, what));
}

// One line of fields as CSV quoting says, or the fault.
Result<QStringList> splitFields(const QString& text) {
    QStringList fields;
    QString field;
    int i = 0;
    const int n = int(text.size());
    for (;;) {
        field.clear();
        if (i < n && text[i] == QLatin1Char('"')) {
            ++i;
            for (;;) {
                if (i >= n)
                    return Error::data(QStringLiteral("引号没有结束"));
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            if (i < n && text[i] != QLatin1Char(','))
                return Error::data(QStringLiteral("引号后面应是逗号"));
        } else {
            while (i < n && text[i] != QLatin1Char(',')) {
                if (text[i] == QLatin1Char('"'))
                    return Error::data(QStringLiteral("引号只能括住整个字段"));
                field += text[i++];
            }
        }
        fields << field;
        if (i >= n)
            return fields;
        ++i;  // the comma
    }
}

bool hasControlCharacter(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// A whole number of ASCII digits within [low, high].
std::optional<int> wholeNumber(const QString& text, int low, int high) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int v = t.toInt();
    if (v < low || v > high)
        return std::nullopt;
    return v;
}

// An amount: an optional minus, ASCII digits and decimals; empty for zero.
// The rule of every voucher import: an amount with more than two decimals
// (12.345) is kept rounded half away from zero to the cent (12.35), as the
// entry window keeps a typed amount, and the import says so.
struct Amount {
    Money value;
    bool rounded = false;
};
Result<Amount> amount(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Amount{};
    int i = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    int digits = 0, decimals = -1;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.') && decimals < 0) {
            decimals = 0;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            decimals < 0 ? ++digits : ++decimals;
        } else {
            return Error::data(QStringLiteral("金额无效"));
        }
    }
    if (digits == 0 || decimals == 0)
        return Error::data(QStringLiteral("金额无效"));
    // Decimals past the fourth cannot move a rounding to the cent: the
    // third decides it, so the text is cut there, never rounded twice.
    const QString kept = decimals > Money::Decimals ? t.left(t.size() - (decimals - Money::Decimals)) : t;
    const auto m = digits > 15 ? std::nullopt : Money::parse(kept);
    if (!m || m->raw() > kLargestAmount || m->raw() < -kLargestAmount)
        return Error::data(QStringLiteral("金额太大"));
    if (decimals <= 2)
        return Amount{*m, false};
    return Amount{m->rounded(2), true};
}

// "凭证“记字1”第1条分录的借方金额12.345超过两位小数，已四舍五入为12.35。"
QString RoundingText(const QString& group, int number, int entry, const char* side, const QString& typed, Money kept) {
    return QStringLiteral("凭证“%1字%2”第%3条分录的%4%5超过两位小数，已四舍五入为%6。")
        .arg(group)
        .arg(number)
        .arg(entry + 1)
        .arg(QString::fromUtf8(side), typed.trimmed(), kept.toString(2));
}

// An account code of the set's levels: ASCII letters and digits, as long as
// one level's code.
bool validAccountCode(const QString& code) {
    if (code.isEmpty())
        return false;
    for (QChar c : code) {
        const bool ascii = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        if (!ascii)
            return false;
    }
    return db::AccountLevelOfCode(code) > 0;
}

// The class of a new first-level account by its first digit (1 assets ..
// 5 and above profit and loss).
int classOfNew(const QString& code) {
    switch (code.at(0).unicode()) {
    case '1': return 101;
    case '2': return 201;
    case '3': return 301;
    case '4': return 401;
    default: return 501;
    }
}

// Reads and checks every line of the file.
Result<std::vector<Line>> readLines(const QString& csvPath) {
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly))
        return Error::data(QStringLiteral("不能打开文件 %1").arg(csvPath));
    const QByteArray bytes = file.readAll();
    std::vector<Line> lines;
    qsizetype at = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (int n = 1; at < bytes.size(); ++n) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        QByteArrayView raw(bytes.constData() + at, end - at);
        at = end + 1;
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.indexOf('\r') >= 0)
            return lineError(n, QStringLiteral("行内有回车符（行尾应是换行符或回车换行）"));
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(raw);
        if (utf8.hasError())
            return lineError(n, QStringLiteral("不是有效的UTF-8文字"));
        if (n == 1) {
            if (text != kHeader)
                return lineError(1, QStringLiteral("表头应为 ") + kHeader);
            continue;
        }
        if (text.trimmed().isEmpty())
            continue;
        auto fields = splitFields(text);
        if (!fields)
            return lineError(n, fields.error().text);
        if (fields->size() != kFields)
            return lineError(n, QStringLiteral("应有%1个字段，这一行有%2个").arg(kFields).arg(fields->size()));
        for (const QString& f : *fields) {
            if (hasControlCharacter(f))
                return lineError(n, QStringLiteral("含有控制字符"));
        }
        const QStringList& f = *fields;
        Line l;
        l.line = n;
        const auto period = wholeNumber(f[0], 1, 99);
        if (!period)
            return lineError(n, QStringLiteral("期间无效"));
        l.period = *period;
        l.group = f[1].trimmed();
        if (l.group.isEmpty() || ByteLen(l.group) > kGroupBytes || l.group.contains(QLatin1Char('\'')))
            return lineError(n, QStringLiteral("凭证字无效"));
        const auto number = wholeNumber(f[2], 1, voucher::kHighestVoucherNumber);
        if (!number)
            return lineError(n, QStringLiteral("凭证号应在1到%1之间").arg(voucher::kHighestVoucherNumber));
        l.number = *number;
        const auto entry = wholeNumber(f[3], 0, voucher::kHighestVoucherNumber);
        if (!entry)
            return lineError(n, QStringLiteral("分录号无效"));
        l.entry = *entry;
        const QString date = f[4].trimmed();
        l.date = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        if (!l.date.isValid())
            return lineError(n, QStringLiteral("日期无效"));
        l.account = f[5].trimmed();
        if (!validAccountCode(l.account))
            return lineError(n, QStringLiteral("科目代码“%1”不符合科目代码的级次").arg(l.account));
        auto debit = amount(f[6]);
        if (!debit)
            return lineError(n, QStringLiteral("借方") + debit.error().text);
        auto credit = amount(f[7]);
        if (!credit)
            return lineError(n, QStringLiteral("贷方") + credit.error().text);
        l.debit = debit->value;
        l.credit = credit->value;
        if (debit->rounded)
            l.roundings << lineText(n, RoundingText(l.group, l.number, l.entry, "借方金额", f[6], l.debit));
        if (credit->rounded)
            l.roundings << lineText(n, RoundingText(l.group, l.number, l.entry, "贷方金额", f[7], l.credit));
        // What the entry window allows of one entry.
        if (l.debit.isZero() && l.credit.isZero())
            return lineError(n, QStringLiteral("会计分录金额不能为零。"));
        if (!l.debit.isZero() && !l.credit.isZero())
            return lineError(n, QStringLiteral("借贷双方不能同时有金额。"));
        l.summary = f[8];
        if (ByteLen(l.summary) > kSummaryBytes)
            return lineError(n, QStringLiteral("摘要超过%1个字节").arg(kSummaryBytes));
        lines.push_back(std::move(l));
    }
    return lines;
}

// One voucher of the file: its lines in entry order.
struct FileVoucher {
    std::vector<const Line*> lines;
    int firstLine() const { return lines.front()->line; }
};

// Posting adds every amount of the year into its balances (a parent's
// into its own, a period's into the year to date): the year's debits, and
// its credits, with the file's must stay within what an amount can hold.
// The first voucher, in period order, that would carry them over is
// refused.
Result<void> checkYearTotals(Db& db, int year, const std::vector<FileVoucher>& vouchers);

// Groups the lines into vouchers (in the order of their first lines) and
// checks each voucher's entries, date and period.
Result<std::vector<FileVoucher>> gatherVouchers(Db& db, const std::vector<Line>& lines) {
    // Groups compare without regard to case: each spelling is upper-cased once.
    QHash<QString, int> groupIds;
    std::map<std::tuple<int, int, int>, std::size_t> index;
    std::vector<FileVoucher> vouchers;
    for (const Line& l : lines) {
        auto id = groupIds.constFind(l.group);
        if (id == groupIds.constEnd()) {
            const QString upper = l.group.toUpper();
            int same = int(groupIds.size());
            for (auto g = groupIds.constBegin(); g != groupIds.constEnd(); ++g)
                if (g.key().toUpper() == upper)
                    same = g.value();
            id = groupIds.insert(l.group, same);
        }
        const auto key = std::make_tuple(l.period, id.value(), l.number);
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.emplace(key, vouchers.size()).first;
            vouchers.emplace_back();
        }
        vouchers[it->second].lines.push_back(&l);
    }

    const auto settings = voucher::LoadVoucherSettings(db);
    if (!settings)
        return settings.error();
    int year = settings->currentYear;
    const int periods = db::PeriodsInYear(db, year);
    std::vector<std::pair<QDate, QDate>> spans(std::size_t(periods) + 1);
    for (int p = 1; p <= periods; ++p)
        spans[std::size_t(p)] = {db::PeriodDate(db, year, p, db::kPeriodStart),
                                 db::PeriodDate(db, year, p, db::kPeriodEnd)};

    for (FileVoucher& v : vouchers) {
        std::sort(v.lines.begin(), v.lines.end(), [](const Line* a, const Line* b) {
            return a->entry != b->entry ? a->entry < b->entry : a->line < b->line;
        });
        for (std::size_t i = 1; i < v.lines.size(); ++i) {
            if (v.lines[i]->entry == v.lines[i - 1]->entry)
                return lineError(v.lines[i]->line, QStringLiteral("分录重复"));
        }
        for (std::size_t i = 0; i < v.lines.size(); ++i) {
            const Line& l = *v.lines[i];
            if (l.entry != int(i))
                return lineError(l.line, QStringLiteral("凭证的分录号应从0起连续编号，缺少分录%1").arg(i));
            if (l.date != v.lines.front()->date)
                return lineError(l.line, QStringLiteral("同一凭证的日期不一致"));
        }
        const Line& first = *v.lines.front();
        if (first.period > periods)
            return lineError(first.line, QStringLiteral("第%1期不是本年度的会计期间").arg(first.period));
        if (first.period < settings->currentPeriod)
            return lineError(first.line, QStringLiteral("第%1期已结账，不能再输入记账凭证").arg(first.period));
        const auto& [start, end] = spans[std::size_t(first.period)];
        if (!start.isValid() || !end.isValid() || first.date < start || first.date > end)
            return lineError(first.line, QStringLiteral("日期%1不在第%2期内").arg(first.date.toString(Qt::ISODate)).arg(first.period));
    }
    if (auto r = checkYearTotals(db, year, vouchers); !r)
        return r.error();
    return vouchers;
}

Result<void> checkYearTotals(Db& db, int year, const std::vector<FileVoucher>& vouchers) {
    // The stored vouchers of the year's periods, summed without overflow.
    __int128 debit = 0, credit = 0;
    {
        auto q = db.prepare("SELECT FDebit, FCredit FROM GLVch WHERE FPeriod >= 1 AND FPeriod <= ?");
        if (!q)
            return q.error();
        q->bind(1, db::PeriodsInYear(db, year));
        if (auto r = q->forEach([&] {
                const __int128 d = q->getMoney(0).raw(), c = q->getMoney(1).raw();
                debit += d < 0 ? -d : d;
                credit += c < 0 ? -c : c;
            });
            !r)
            return r.error();
    }
    std::vector<const FileVoucher*> order;
    for (const FileVoucher& v : vouchers)
        order.push_back(&v);
    std::stable_sort(order.begin(), order.end(), [](const FileVoucher* a, const FileVoucher* b) {
        return a->lines.front()->period < b->lines.front()->period;
    });
    constexpr __int128 kHighest = std::numeric_limits<std::int64_t>::max();
    for (const FileVoucher* v : order) {
        for (const Line* l : v->lines) {
            debit += l->debit.raw() < 0 ? -__int128(l->debit.raw()) : l->debit.raw();
            credit += l->credit.raw() < 0 ? -__int128(l->credit.raw()) : l->credit.raw();
        }
        if (debit > kHighest || credit > kHighest)
            return lineError(v->firstLine(), QStringLiteral("本年度凭证的金额合计将超出过账能够处理的范围"));
    }
    return {};
}

struct Account {
    QString code;  // as stored
    QString side;  // FDC
    int kind = 0;  // FGroup
};

// Adds the accounts the lines name and the set lacks, with their missing
// parents; refuses a line on an account that has or gets sub-accounts, and
// a new sub-account of an account that already carries vouchers or
// balances.  Inside the import's transaction.
Result<int> addAccounts(Db& db, const std::vector<Line>& lines) {
    QHash<QString, Account> known;  // by upper-case code
    {
        auto q = db.prepare("SELECT FAcctID, FDC, FGroup FROM GLAcct");
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] {
                known.insert(q->getText(0).toUpper(), {q->getText(0), q->getText(1), int(q->getInt(2))});
            });
            !r)
            return r.error();
    }
    QSet<QString> parents;  // upper-case codes with sub-accounts, existing or new
    for (const Account& a : std::as_const(known)) {
        for (QString p = db::ParentAccountCode(a.code); !p.isEmpty(); p = db::ParentAccountCode(p))
            parents.insert(p.toUpper());
    }
    const QSet<QString> parentsBefore = parents;
    // The new accounts in the order lines name them, parents first; the
    // existing account each new chain hangs under.
    std::vector<QString> added;
    QSet<QString> addedSet;
    std::map<QString, int> newChildOf;  // upper-case existing parent -> first line that adds a child
    for (const Line& l : lines) {
        if (known.contains(l.account.toUpper()) || addedSet.contains(l.account.toUpper()))
            continue;
        QStringList chain;
        QString c = l.account;
        for (; !c.isEmpty() && !known.contains(c.toUpper()) && !addedSet.contains(c.toUpper());
             c = db::ParentAccountCode(c))
            chain.prepend(c);
        // An existing account that had no sub-account gets its first one.
        if (!c.isEmpty() && known.contains(c.toUpper()) && !parentsBefore.contains(c.toUpper()))
            newChildOf.emplace(c.toUpper(), l.line);
        for (const QString& code : chain) {
            added.push_back(code);
            addedSet.insert(code.toUpper());
            for (QString p = db::ParentAccountCode(code); !p.isEmpty(); p = db::ParentAccountCode(p))
                parents.insert(p.toUpper());
        }
    }
    for (const Line& l : lines) {
        if (parents.contains(l.account.toUpper()))
            return lineError(l.line, QStringLiteral("科目%1有下级科目，不是明细科目").arg(l.account));
    }
    if (!newChildOf.empty()) {
        // A detail account with vouchers or balances keeps them: a first
        // sub-account under it would leave the parent's figures apart from
        // its children's.  (A parent's balances are its children's sums, so
        // another sub-account beside them is no harm.)
        QSet<QString> withBalances;
        auto q = db.prepare("SELECT DISTINCT FAcctID FROM GLBal WHERE coalesce(FBegBal, 0) <> 0 OR "
                            "coalesce(FDebit, 0) <> 0 OR coalesce(FCredit, 0) <> 0 OR coalesce(FEndBal, 0) <> 0 OR "
                            "coalesce(FYtdDebit, 0) <> 0 OR coalesce(FYtdCredit, 0) <> 0");
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] { withBalances.insert(q->getText(0).toUpper()); }); !r)
            return r.error();
        auto used = db.prepare("SELECT 1 FROM GLVch WHERE FAcctID = ? LIMIT 1");
        if (!used)
            return used.error();
        for (const auto& [parent, line] : newChildOf) {
            used->reset();
            used->bind(1, known.value(parent).code);
            auto row = used->next();
            if (!row)
                return row.error();
            if (*row || withBalances.contains(parent))
                return lineError(line, QStringLiteral("科目%1已有凭证或余额，不能增加下级科目").arg(known.value(parent).code));
        }
    }

    auto insert = db.prepare("INSERT INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FDeleted) "
                             "VALUES (?, ?, ?, 1, ?, ?, 0)");
    auto notDetail = db.prepare("UPDATE GLAcct SET FDetail = 0 WHERE FAcctID = ?");
    if (!insert || !notDetail)
        return !insert ? insert.error() : notDetail.error();
    for (const QString& code : added) {
        const QString parent = db::ParentAccountCode(code);
        Account a{code, QStringLiteral("D"), classOfNew(code)};
        if (!parent.isEmpty()) {
            const Account& p = known[parent.toUpper()];
            a.side = p.side;
            a.kind = p.kind;
        }
        insert->reset();
        insert->bindAll({code, code, db::AccountLevelOfCode(code), a.side, a.kind});
        if (auto r = insert->exec(); !r)
            return r.error();
        if (!parent.isEmpty()) {
            notDetail->reset();
            notDetail->bindAll({parent});
            if (auto r = notDetail->exec(); !r)
                return r.error();
        }
        known.insert(code.toUpper(), a);
    }
    return int(added.size());
}

}  // namespace

Result<ImportedEntries> ImportEntriesCsv(Db& db, const QString& csvPath, const QString& preparer) {
    auto lines = readLines(csvPath);
    if (!lines)
        return lines.error();
    auto vouchers = gatherVouchers(db, *lines);
    if (!vouchers)
        return vouchers.error();
    const auto settings = voucher::LoadVoucherSettings(db);
    if (!settings)
        return settings.error();

    admin::KeyLockGuard lock(false);
    if (!lock)
        return Error::data(QString::fromUtf8(admin::KeyLockIsSet() ? admin::kKeyLockHeldText : admin::kKeyLockFailedText));
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Another workstation may have closed a period since the lines were
    // checked: read the current period again under the lock.
    const auto now = voucher::LoadVoucherSettings(db);
    if (!now)
        return now.error();
    for (const FileVoucher& v : *vouchers) {
        const Line& first = *v.lines.front();
        if (first.period < now->currentPeriod)
            return lineError(first.line, QStringLiteral("第%1期已结账，不能再输入记账凭证").arg(first.period));
    }

    ImportedEntries result;
    auto added = addAccounts(db, *lines);
    if (!added)
        return added.error();
    result.accountsAdded = *added;
    QSet<QString> groups;
    for (const Line& l : *lines) {
        if (groups.contains(l.group.toUpper()))
            continue;
        groups.insert(l.group.toUpper());
        if (auto r = db.exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES (?, 9)", {l.group}); !r)
            return r.error();
    }

    voucher::VoucherWriter writer(db);
    writer.setKeepNumbers(true);
    writer.setPreparer(preparer);
    std::map<std::pair<int, QString>, QString> touched;  // (period, upper group) -> group
    for (const FileVoucher& v : *vouchers) {
        const Line& first = *v.lines.front();
        voucher::VoucherHeader h;
        h.FPeriod = first.period;
        h.FGroup = first.group;
        h.FNum = first.number;
        h.FDate = first.date;
        h.FAttachment = 0;
        std::vector<voucher::VoucherEntry> entries;
        entries.reserve(v.lines.size());
        for (const Line* l : v.lines) {
            voucher::VoucherEntry e;
            e.FExp = l->summary;
            e.FAcctID = l->account;
            e.FCyID = settings->baseCurrency;
            e.FExchRate = 1;
            e.FDebit = l->debit;
            e.FCredit = l->credit;
            entries.push_back(std::move(e));
        }
        const voucher::SaveOutcome saved = writer.save({voucher::VoucherMode::New, 0, QString(), 0}, h, entries);
        if (saved.result == voucher::SaveResult::KeyTaken)
            return lineError(first.line, QStringLiteral("第%1期%2字第%3号凭证已经存在")
                                             .arg(first.period)
                                             .arg(first.group)
                                             .arg(first.number));
        if (!saved.saved())
            return lineError(first.line, saved.message);
        touched.emplace(std::make_pair(first.period, first.group.toUpper()), first.group);
        ++result.vouchers;
        result.entries += int(v.lines.size());
        for (const Line* l : v.lines)
            result.roundings << l->roundings;
    }
    // The numbering goes on after the file's numbers; a counter already
    // beyond them stays.
    for (const auto& [key, group] : touched) {
        auto state = voucher::ReadNumberState(db, key.first, group, false);
        auto highest = voucher::NextVoucherNumber(db, key.first, group, false);
        if (!state || !highest)
            return !state ? state.error() : highest.error();
        const int counter = std::max(state->counter.value_or(0), *highest - 1);
        if (auto r = voucher::StoreVoucherMaxNumber(db, key.first, group, counter); !r)
            return r.error();
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return result;
}

}  // namespace qb::period
