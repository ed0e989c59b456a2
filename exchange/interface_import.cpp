#include "exchange/interface_import.h"

#include "admin/account_set.h"
#include "admin/create_account_set.h"
#include "common/messages.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "period/posting_plan.h"
#include "platform/money.h"
#include "platform/profile/ini_file.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "exchange/voucher_values.h"
#include "voucher/store/voucher_numbering.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <map>
#include <optional>
#include <vector>

namespace qb::exchange {

namespace {

struct Fault {
    QString text;
};

// The leading number of a text; 0 when it starts with none ("True" is 0).
int LeadingNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?\\d+)"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

bool IsPlainNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    return re.match(text).hasMatch();
}

QDate EightDigits(const QString& text) { return QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd")); }

// One data file: its lines and the column of each declared meaning.
struct DataFile {
    QString path;
    QStringList lines;
    QHash<QString, int> column;  // meaning -> 1-based column
    int index = 0;               // 1 accounts .. 4 balances (InterfaceData)

    QString field(const QString& line, const QString& name) const {
        const int c = column.value(name, 0);
        return c > 0 ? GetFStr(line, c).trimmed() : QString();
    }
};

Result<QStringList> ReadLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Error::data(path + QStringLiteral("：") + f.errorString());
    QStringList lines = FromGbk(f.readAll()).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString ReadIni(const QString& ini, const QString& section, const QString& key, const QString& def = QString()) {
    return ReadProfileString(ini, section, key, def);
}

// The declared column of each field the table names.  The count was
// checked against the definition before (CheckDefinition).
Result<void> Declared(const QString& ini, int index, DataFile& file) {
    const InterfaceDataFile& d = InterfaceData(index);
    const QString section = QString::fromUtf8(d.section);
    const int n = LeadingNumber(ReadIni(ini, section, QStringLiteral("字段数"), QStringLiteral("0")));
    for (int k = 1; k <= n; ++k) {
        const QStringList parts = GetTxtF(ReadIni(ini, section, QStringLiteral("字段%1").arg(k)), 3);
        for (const InterfaceField& f : d.fields)
            if (parts[0] == QString::fromUtf8(f.name))
                file.column.insert(parts[0], LeadingNumber(parts[1]));
    }
    file.index = index;
    auto lines = ReadLines(file.path);
    if (!lines)
        return lines.error();
    file.lines = *lines;
    return {};
}

Error Malformed(const DataFile& f, int line, const QString& name, const QString& kind) {
    return Error::data(QStringLiteral("文件 %1 第 %2 行的字段“%3”不是有效的%4，没有建立账套。")
                           .arg(QFileInfo(f.path).fileName())
                           .arg(line)
                           .arg(name, kind));
}

// The largest amount the set keeps, either way: 9999999999999.99.
constexpr qint64 kLargestAmount = 99999999999999900LL;
bool Keepable(Money m) { return m.raw() <= kLargestAmount && m.raw() >= -kLargestAmount; }
bool KeepableAmount(const QString& v) {
    const std::optional<Money> m = Money::parse(v);
    return m && Keepable(*m);
}

// A whole number of a data file within [low, high]; nullopt for anything
// else (a fraction, more digits than the range holds).
std::optional<qint64> WholeNumber(const QString& v, qint64 low, qint64 high) {
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d{1,12}$"));
    if (!re.match(v).hasMatch())
        return std::nullopt;
    const qint64 n = v.toLongLong();
    if (n < low || n > high)
        return std::nullopt;
    return n;
}

// Checks every field of every line by the kind the table gives it; an
// amount must be one the set can keep.  The account codes and names are
// texts and pass.
Result<void> CheckKinds(const DataFile& f) {
    static const QStringList known{QStringLiteral("True"), QStringLiteral("False"), QStringLiteral("1"),
                                   QStringLiteral("0"), QStringLiteral("-1")};
    const InterfaceDataFile& d = InterfaceData(f.index);
    for (int i = 0; i < f.lines.size(); ++i) {
        const QString& line = f.lines[i];
        if (line.trimmed().isEmpty())
            continue;
        for (const InterfaceField& field : d.fields) {
            const QString name = QString::fromUtf8(field.name);
            const QString v = f.field(line, name);
            if (v.isEmpty())
                continue;
            switch (field.kind) {
            case InterfaceKind::Number:
                if (!IsPlainNumber(v))
                    return Malformed(f, i + 1, name, QStringLiteral("数值"));
                if (field.money && !KeepableAmount(v))
                    return Malformed(f, i + 1, name, QStringLiteral("金额"));
                break;
            case InterfaceKind::Date:
                if (!QDate::fromString(v, QStringLiteral("yyyy-MM-dd")).isValid())
                    return Malformed(f, i + 1, name, QStringLiteral("日期"));
                break;
            case InterfaceKind::Flag:
                if (!known.contains(v, Qt::CaseInsensitive))
                    return Malformed(f, i + 1, name, QStringLiteral("是否值"));
                break;
            case InterfaceKind::Text:
                break;
            }
        }
    }
    return {};
}

bool Flag(const QString& v) {
    return v.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1") ||
           v == QLatin1String("-1");
}

Value NumberOrNull(const QString& v) { return v.isEmpty() ? Value::null() : Value(v.toDouble()); }
Value MoneyOrNull(const QString& v) {
    if (v.isEmpty())
        return Value::null();
    auto m = Money::parse(v);
    return m ? Value(*m) : Value::null();
}
Money MoneyOf(const QString& v) { return Money::parse(v).value_or(Money()); }
// A voucher's amount as the set keeps it (to the cent).
Value KeptMoneyOrNull(const QString& v) {
    const Value m = MoneyOrNull(v);
    return m.isMissing() ? m : Value(KeptAmount(m.toMoney()));
}

// A whole number of the definition as the import reads it (its leading
// digits); nullopt for none, or for more digits than any range here holds.
std::optional<int> DefinitionNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d+)"));
    const auto m = re.match(text);
    if (!m.hasMatch() || m.captured(2).size() > 9)
        return std::nullopt;
    const int v = m.captured(2).toInt();
    return m.captured(1) == QLatin1String("-") ? -v : v;
}

// Every count and length the definition declares, against the range it can
// have, before anything is read by them or made from them: the file's line
// is named when one is out of range.
Result<void> CheckDefinition(const QString& ini) {
    auto lines = ReadLines(ini);
    if (!lines)
        return lines.error();
    const QString file = QFileInfo(ini).fileName();
    auto refused = [&](const QString& section, const QString& key, const QString& value, int low, int high) {
        return Error::data(QStringLiteral("格式定义文件 %1 的“[%2] %3=%4”不在 %5 到 %6 之间，没有建立账套。")
                               .arg(file, section, key, value)
                               .arg(low)
                               .arg(high));
    };
    auto number = [&](const char* section, const char* key, const QString& def, int low, int high) -> Result<int> {
        const QString s = QString::fromUtf8(section), k = QString::fromUtf8(key);
        const QString value = ReadIni(ini, s, k, def);
        const std::optional<int> n = DefinitionNumber(value);
        if (!n || *n < low || *n > high)
            return refused(s, k, value, low, high);
        return *n;
    };
    if (auto r = number("账套", "会计年度", QString(), 1900, 9999); !r)
        return r.error();
    const bool months = DefinitionNumber(ReadIni(ini, QStringLiteral("账套"), QStringLiteral("会计期间按自然月划分"),
                                                 QStringLiteral("1"))) == -1;
    // Calendar months are twelve; periods of their own are at least a day.
    auto periods = number("会计月历", "期间数", QStringLiteral("12"), months ? 12 : 1, months ? 12 : 366);
    if (!periods)
        return periods.error();
    if (DefinitionNumber(ReadIni(ini, QStringLiteral("账套"), QStringLiteral("启用会计期间"), QStringLiteral("-1"))) != -1)
        if (auto r = number("账套", "启用会计期间", QString(), 1, *periods); !r)
            return r.error();
    if (DefinitionNumber(ReadIni(ini, QStringLiteral("账套"), QStringLiteral("当前会计期间"), QStringLiteral("0"))) != 0)
        if (auto r = number("账套", "当前会计期间", QString(), 1, *periods); !r)
            return r.error();
    // 0: the set's periods are not counted in days (calendar months).
    if (auto r = number("账套", "每期天数", QStringLiteral("28"), 0, 366); !r)
        return r.error();
    if (!months)
        for (int n = 1; n <= *periods; ++n) {
            const QString key = QStringLiteral("期间%1").arg(n);
            const QString value = ReadIni(ini, QStringLiteral("会计月历"), key);
            const QStringList k = GetTxtF(value, 4);
            if (!EightDigits(k[1]).isValid() || !EightDigits(k[2]).isValid() || EightDigits(k[1]) > EightDigits(k[2]))
                return Error::data(QStringLiteral("格式定义文件 %1 的“[会计月历] %2=%3”不是有效的期间，没有建立账套。")
                                       .arg(file, key, value));
        }
    auto levels = number("科目", "科目级数", QStringLiteral("0"), 2, 6);
    if (!levels)
        return levels.error();
    const QString structure = ReadIni(ini, QStringLiteral("科目"), QStringLiteral("科目结构"), QStringLiteral("0"));
    const QStringList parts = structure.split(QLatin1Char(','));
    for (int i = 0; i < *levels; ++i) {
        const std::optional<int> length = i < parts.size() ? DefinitionNumber(parts[i]) : std::nullopt;
        if (!length || *length < 1 || *length > 15)
            return refused(QStringLiteral("科目"), QStringLiteral("科目结构"), structure, 1, 15);
    }
    // A declaration is a line of the definition.
    for (int i = 1; i <= 4; ++i)
        if (auto r = number(InterfaceData(i).section, "字段数", QStringLiteral("0"), 0, int(lines->size())); !r)
            return r.error();
    return {};
}

class InterfaceImport {
public:
    InterfaceImport(const QString& path, const InterfaceFiles& files, const InterfaceProgress& progress)
        : m_path(path), m_files(files), m_progress(progress) {}
    bool run();

private:
    void tell(int value, const QString& line) {
        if (m_progress)
            m_progress(value, line);
    }
    Result<void> read();
    Result<void> checkLines();
    Result<void> checkAccounts();
    Result<void> checkAgreement();
    admin::NewAccountSetPlan plan();
    // The first and last day of a period of the set's year.
    std::pair<QDate, QDate> periodDates(int period) const;
    // The code and the codes of its parents in the chart, upper case.
    QStringList withParents(const QString& code, const QSet<QString>& chart) const;
    Result<void> fill(Db& set);
    Result<void> fillBalances(Db& set);

    QString m_path;
    InterfaceFiles m_files;
    InterfaceProgress m_progress;
    QString m_ini;
    DataFile m_accounts, m_currencies, m_vouchers, m_balances;
    int m_year = 0, m_periodCount = 12, m_mode = -1;
    bool m_monthsFromDefinition = false;
    // The set's first period of use in the year it is built for: 1 unless
    // the set began in that year, in a later period.
    int m_firstPeriod = 1;
    std::vector<admin::PeriodDef> m_periods;
    std::vector<int> m_levelLengths;  // own length of each level
    QStringList m_notes;              // amounts rounded to the cent
    admin::NewAccountSetPlan m_plan;  // the set the files make
};

Result<void> InterfaceImport::read() {
    m_ini = m_files[0];
    m_year = LeadingNumber(ReadIni(m_ini, QStringLiteral("账套"), QStringLiteral("会计年度"), QStringLiteral("0")));
    m_periodCount = LeadingNumber(ReadIni(m_ini, QStringLiteral("会计月历"), QStringLiteral("期间数"), QStringLiteral("12")));
    m_accounts.path = m_files[1];
    m_currencies.path = m_files[2];
    m_vouchers.path = m_files[3];
    m_balances.path = m_files[4];
    if (auto r = CheckDefinition(m_ini); !r)
        return r;
    {
        const QString a = QStringLiteral("账套");
        const QString begun = ReadIni(m_ini, a, QStringLiteral("启用会计期"));
        int start = LeadingNumber(ReadIni(m_ini, a, QStringLiteral("启用会计期间"), QStringLiteral("-1")));
        if (start == -1)
            start = LeadingNumber(begun.mid(4, 2));
        const int startYear = begun.trimmed().size() >= 4 ? LeadingNumber(begun.trimmed().left(4)) : m_year;
        m_firstPeriod = startYear == m_year && start >= 1 && start <= m_periodCount ? start : 1;
    }
    DataFile* data[] = {&m_accounts, &m_currencies, &m_vouchers, &m_balances};
    for (int i = 1; i <= 4; ++i) {
        if (auto r = Declared(m_ini, i, *data[i - 1]); !r)
            return r;
        tell(5 * i, QString());
    }
    // Every value of its kind before anything is made.
    for (DataFile* f : data)
        if (auto r = CheckKinds(*f); !r)
            return r;
    // A balance or voucher line on an account the chart does not hold.
    QSet<QString> chart;
    for (const QString& l : m_accounts.lines)
        chart.insert(m_accounts.field(l, QStringLiteral("科目代码")).toUpper());
    for (DataFile* f : {&m_balances, &m_vouchers})
        for (int i = 0; i < f->lines.size(); ++i) {
            const QString code = f->field(f->lines[i], QStringLiteral("科目代码"));
            if (!f->lines[i].trimmed().isEmpty() && !chart.contains(code.toUpper()))
                return Error::data(QStringLiteral("文件 %1 第 %2 行的科目代码 %3 不在科目文件中，没有建立账套。")
                                       .arg(QFileInfo(f->path).fileName())
                                       .arg(i + 1)
                                       .arg(code));
        }
    m_plan = plan();
    if (auto r = checkLines(); !r)
        return r;
    if (auto r = checkAccounts(); !r)
        return r;
    return checkAgreement();
}

std::pair<QDate, QDate> InterfaceImport::periodDates(int period) const {
    if (m_mode == 1 || m_monthsFromDefinition) {
        if (period < 1 || period > int(m_periods.size()))
            return {};
        const admin::PeriodDef& p = m_periods[std::size_t(period - 1)];
        return {p.FStartDate, p.FEndDate};
    }
    return {MonthEdgeDate(m_year, period, false), MonthEdgeDate(m_year, period, true)};
}

QStringList InterfaceImport::withParents(const QString& code, const QSet<QString>& chart) const {
    const QString own = code.toUpper();
    const QByteArray bytes = ToGbk(own);
    QStringList out;
    int end = 0;
    for (int length : m_levelLengths) {
        end += length;
        if (end >= bytes.size())
            break;
        const QString parent = FromGbk(bytes.left(end));
        if (chart.contains(parent))
            out << parent;
    }
    out << own;
    return out;
}

// What a voucher line and a balance line must hold to become rows of the
// set: the key fields, periods of the set's calendar, voucher numbers the
// set numbers with, and vouchers that balance as the set keeps them (to the
// cent; each rounding is told once the set is made).
Result<void> InterfaceImport::checkLines() {
    auto fileName = [](const DataFile& f) { return QFileInfo(f.path).fileName(); };
    auto missing = [&](const DataFile& f, int line, const QString& name) {
        return Error::data(QStringLiteral("文件 %1 第 %2 行没有字段“%3”的值，没有建立账套。").arg(fileName(f)).arg(line).arg(name));
    };
    auto outside = [&](const DataFile& f, int line, const QString& name, const QString& value, qint64 low, qint64 high) {
        return Error::data(QStringLiteral("文件 %1 第 %2 行的字段“%3”的值 %4 不是 %5 到 %6 之间的整数，没有建立账套。")
                               .arg(fileName(f))
                               .arg(line)
                               .arg(name, value)
                               .arg(low)
                               .arg(high));
    };
    struct Sides {
        Money debit, credit;
        int line = 0;
        QString group, number, period;
    };
    std::map<QString, Sides> vouchers;
    // A key the set keeps once, by the line that first had it.
    QHash<QString, int> entries, balances;
    auto twice = [&](const DataFile& f, int line, int first, const QString& key) {
        return Error::data(QStringLiteral("文件 %1 第 %2 行与第 %3 行的%4相同，没有建立账套。")
                               .arg(fileName(f))
                               .arg(line)
                               .arg(first)
                               .arg(key));
    };
    for (int i = 0; i < m_vouchers.lines.size(); ++i) {
        const QString& l = m_vouchers.lines[i];
        if (l.trimmed().isEmpty())
            continue;
        auto f = [&](const char* name) { return m_vouchers.field(l, QString::fromUtf8(name)); };
        for (const char* required : {"期间", "凭证日期", "凭证字", "凭证号", "分录号", "科目代码"})
            if (f(required).isEmpty())
                return missing(m_vouchers, i + 1, QString::fromUtf8(required));
        const struct {
            const char* name;
            qint64 low, high;
        } wholes[] = {{"期间", m_firstPeriod, m_periodCount}, {"凭证号", 1, voucher::kHighestVoucherNumber},
                      {"分录号", 0, voucher::kHighestVoucherNumber}};
        for (const auto& w : wholes)
            if (!WholeNumber(f(w.name), w.low, w.high))
                return outside(m_vouchers, i + 1, QString::fromUtf8(w.name), f(w.name), w.low, w.high);
        // A voucher is dated in its period, as every voucher of the set is.
        {
            const int period = f("期间").toInt();
            const QDate date = QDate::fromString(f("凭证日期"), QStringLiteral("yyyy-MM-dd"));
            const auto [from, to] = periodDates(period);
            if (from.isValid() && to.isValid() && (date < from || date > to))
                return Error::data(QStringLiteral("文件 %1 第 %2 行的凭证日期 %3 不在第 %4 期（%5 至 %6）之内，没有建立账套。")
                                       .arg(fileName(m_vouchers))
                                       .arg(i + 1)
                                       .arg(f("凭证日期"))
                                       .arg(period)
                                       .arg(from.toString(QStringLiteral("yyyy-MM-dd")), to.toString(QStringLiteral("yyyy-MM-dd"))));
        }
        const QString key = QString::number(f("期间").toInt()) + QChar(0x1f) + f("凭证字").toUpper() + QChar(0x1f) +
                            QString::number(f("凭证号").toInt());
        const QString entryKey = key + QChar(0x1f) + QString::number(f("分录号").toInt());
        if (const auto first = entries.constFind(entryKey); first != entries.constEnd())
            return twice(m_vouchers, i + 1, *first, QStringLiteral("期间、凭证字、凭证号和分录号"));
        entries.insert(entryKey, i + 1);
        bool cut = false;
        (void)KeptSummary(f("摘要"), &cut);
        if (cut)
            m_notes << QStringLiteral("文件 %1 第 %2 行的摘要超过%3个字节，已截短。").arg(fileName(m_vouchers)).arg(i + 1).arg(kSummaryBytes);
        Sides& sides = vouchers[key];
        if (sides.line == 0)
            sides = {Money(), Money(), i + 1, f("凭证字"), f("凭证号"), f("期间")};
        for (const auto& [name, side] : {std::pair{"借方金额", &sides.debit}, std::pair{"贷方金额", &sides.credit},
                                         std::pair{"原币金额", static_cast<Money*>(nullptr)}}) {
            const QString text = f(name);
            if (text.isEmpty())
                continue;
            bool rounded = false;
            const Money kept = KeptAmount(Money::parse(text).value_or(Money()), &rounded);
            if (rounded)
                m_notes << QStringLiteral("文件 %1 第 %2 行的%3%4超过两位小数，已四舍五入为%5。")
                               .arg(fileName(m_vouchers))
                               .arg(i + 1)
                               .arg(QString::fromUtf8(name), text, kept.toString(2));
            if (!side)
                continue;
            // Both terms are within the limit, so the sum cannot overflow;
            // a voucher's total must be an amount the set keeps as well.
            *side += kept;
            if (!Keepable(*side))
                return Error::data(QStringLiteral("文件 %1 中第 %2 期的凭证“%3字%4”（第 %5 行起）的%6合计超过 9999999999999.99，没有建立账套。")
                                       .arg(fileName(m_vouchers), sides.period, sides.group, sides.number)
                                       .arg(sides.line)
                                       .arg(QString::fromUtf8(name).left(2)));
        }
    }
    for (const auto& [key, sides] : vouchers)
        if (sides.debit != sides.credit)
            return Error::data(QStringLiteral("文件 %1 中第 %2 期的凭证“%3字%4”（第 %5 行起）借贷不平衡：借方 %6，贷方 %7，没有建立账套。")
                                   .arg(fileName(m_vouchers), sides.period, sides.group, sides.number)
                                   .arg(sides.line)
                                   .arg(sides.debit.toString(2), sides.credit.toString(2)));
    for (int i = 0; i < m_balances.lines.size(); ++i) {
        const QString& l = m_balances.lines[i];
        if (l.trimmed().isEmpty())
            continue;
        auto f = [&](const char* name) { return m_balances.field(l, QString::fromUtf8(name)); };
        for (const char* required : {"会计年度", "会计期间", "科目代码"})
            if (f(required).isEmpty())
                return missing(m_balances, i + 1, QString::fromUtf8(required));
        if (!WholeNumber(f("会计年度"), 1900, 9999))
            return outside(m_balances, i + 1, QStringLiteral("会计年度"), f("会计年度"), 1900, 9999);
        // A year of the set has its calendar's periods; an earlier one at
        // most a period a day.
        const qint64 high = f("会计年度").toInt() == m_year ? m_periodCount : 366;
        if (!WholeNumber(f("会计期间"), 1, high))
            return outside(m_balances, i + 1, QStringLiteral("会计期间"), f("会计期间"), 1, high);
        const QString key = QString::number(f("会计年度").toInt()) + QChar(0x1f) + QString::number(f("会计期间").toInt()) +
                            QChar(0x1f) + f("科目代码").toUpper() + QChar(0x1f) + f("货币代码").toUpper();
        if (const auto first = balances.constFind(key); first != balances.constEnd())
            return twice(m_balances, i + 1, *first, QStringLiteral("会计年度、会计期间、科目代码和货币代码"));
        balances.insert(key, i + 1);
    }
    return {};
}

// What the entry window lets an entry of the set carry, for the lines of
// the set's year: a currency of the currency file that the account keeps
// (its 币别: blank for the base currency only, "*" for all), and
// quantities only on an account kept in quantities, which the account file
// tells by its unit.  A balance line of a parent account stands for the
// accounts under it: it may carry what any of them keeps.
Result<void> InterfaceImport::checkAccounts() {
    const QString base = m_plan.baseCyID.trimmed().toUpper();
    const QString all = QStringLiteral("*");
    struct Keeps {
        QSet<QString> currencies;  // "*": every currency
        bool quantities = false;
    };
    QHash<QString, Keeps> own, under;  // ACCOUNT -> what it keeps; what it and the accounts under it keep
    for (const QString& l : m_accounts.lines) {
        const QString code = m_accounts.field(l, QStringLiteral("科目代码")).toUpper();
        const QString cy = m_accounts.field(l, QStringLiteral("币别")).toUpper();
        Keeps k;
        k.currencies.insert(cy.isEmpty() ? base : cy);
        k.quantities = !m_accounts.field(l, QStringLiteral("数量单位")).isEmpty();
        own.insert(code, k);
    }
    // In code order the accounts under one follow it.
    QStringList codes = own.keys();
    codes.sort();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        Keeps k;
        for (qsizetype j = i; j < codes.size() && codes[j].startsWith(codes[i]); ++j) {
            const Keeps& b = own[codes[j]];
            k.currencies.unite(b.currencies);
            k.quantities = k.quantities || b.quantities;
        }
        under.insert(codes[i], k);
    }
    QSet<QString> currencies;
    for (const QString& l : m_currencies.lines)
        currencies.insert(m_currencies.field(l, QStringLiteral("货币代码")).toUpper());
    auto fileName = [](const DataFile& f) { return QFileInfo(f.path).fileName(); };
    // The refusal of a line's currency; empty when the account keeps it.
    auto currency = [&](const DataFile& f, int line, const QString& account, const QString& cy,
                        const QHash<QString, Keeps>& keeps) -> QString {
        if (!cy.isEmpty() && !currencies.contains(cy.toUpper()))
            return QStringLiteral("文件 %1 第 %2 行的货币代码 %3 不在货币文件中，没有建立账套。").arg(fileName(f)).arg(line).arg(cy);
        const QSet<QString> kept = keeps.value(account.toUpper()).currencies;
        const QString entry = cy.isEmpty() ? base : cy.toUpper();
        if (base.isEmpty() || kept.contains(all) || kept.contains(entry))
            return QString();
        return QStringLiteral("文件 %1 第 %2 行：科目 %3 不能对该币别进行核算（%4），没有建立账套。")
            .arg(fileName(f))
            .arg(line)
            .arg(account, cy.isEmpty() ? base : cy);
    };
    auto quantity = [&](const DataFile& f, int line, const QString& account, const QString& field,
                        const QString& value, const QHash<QString, Keeps>& keeps) -> QString {
        if (value.isEmpty() || value.toDouble() == 0 || keeps.value(account.toUpper()).quantities)
            return QString();
        return QStringLiteral("文件 %1 第 %2 行：科目 %3 不核算数量，字段“%4”的值为 %5，没有建立账套。")
            .arg(fileName(f))
            .arg(line)
            .arg(account, field, value);
    };
    for (int i = 0; i < m_vouchers.lines.size(); ++i) {
        const QString& l = m_vouchers.lines[i];
        if (l.trimmed().isEmpty())
            continue;
        auto f = [&](const char* name) { return m_vouchers.field(l, QString::fromUtf8(name)); };
        const QString account = f("科目代码");
        for (const QString& refusal : {currency(m_vouchers, i + 1, account, f("货币代码"), own),
                                       quantity(m_vouchers, i + 1, account, QStringLiteral("数量"), f("数量"), own)})
            if (!refusal.isEmpty())
                return Error::data(refusal);
    }
    static const char* const kQuantities[] = {"本期借方数量", "本期贷方数量", "期末借方数量",
                                              "期末贷方数量", "期初借方数量", "期初贷方数量"};
    for (int i = 0; i < m_balances.lines.size(); ++i) {
        const QString& l = m_balances.lines[i];
        auto f = [&](const char* name) { return m_balances.field(l, QString::fromUtf8(name)); };
        if (l.trimmed().isEmpty() || f("会计年度").toInt() != m_year)
            continue;
        const QString account = f("科目代码"), cy = f("货币代码");
        if (cy != all)
            if (const QString refusal = currency(m_balances, i + 1, account, cy, under); !refusal.isEmpty())
                return Error::data(refusal);
        for (const char* name : kQuantities)
            if (const QString refusal = quantity(m_balances, i + 1, account, QString::fromUtf8(name), f(name), under);
                !refusal.isEmpty())
                return Error::data(refusal);
    }
    return {};
}

namespace {

// A sum of amounts wider than an amount, so that no sum of a file wraps.
struct Wide {
    __int128 raw = 0;
    Wide& operator+=(Money m) {
        raw += m.raw();
        return *this;
    }
    Wide& operator-=(Money m) {
        raw -= m.raw();
        return *this;
    }
    Wide& operator+=(const Wide& w) {
        raw += w.raw;
        return *this;
    }
    bool operator==(const Wide&) const = default;
    // Two decimals, halves away from zero.
    QString text() const {
        const bool negative = raw < 0;
        unsigned __int128 cents = negative ? -raw : raw;
        cents = (cents + 50) / 100;
        QString whole;
        unsigned __int128 units = cents / 100;
        do {
            whole.prepend(QChar(u'0' + int(units % 10)));
            units /= 10;
        } while (units > 0);
        return (negative && cents != 0 ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') +
               QString::number(int(cents % 100)).rightJustified(2, QLatin1Char('0'));
    }
};

}  // namespace

// The balances the set will keep, held against the vouchers it will keep
// posted and against each other, for the set's own year: every balance line
// adds up (opening, plus debits, less credits, is its closing); from the
// first period of use on, each line's movements are those of the posted
// vouchers on the account and the accounts under it (in all currencies on a
// "*" line, in the line's currency on the others, and its own amounts on a
// foreign currency's line), and an account with posted vouchers has a line;
// the first-level accounts of each period balance (off-balance accounts
// apart).  A difference refuses the files, naming account and period: the
// set would show figures its own vouchers do not give.
Result<void> InterfaceImport::checkAgreement() {
    auto fileName = [](const DataFile& f) { return QFileInfo(f.path).fileName(); };
    QSet<QString> chart;
    QSet<QString> firstLevel;  // balance-sheet and profit-and-loss accounts of the first level
    const int firstLength = m_levelLengths.empty() ? 0 : m_levelLengths.front();
    for (const QString& l : m_accounts.lines) {
        const QString code = m_accounts.field(l, QStringLiteral("科目代码")).toUpper();
        chart.insert(code);
        if (int(ToGbk(code).size()) == firstLength && m_accounts.field(l, QStringLiteral("科目类别")).toInt() != 600)
            firstLevel.insert(code);
    }
    const QString base = m_plan.baseCyID.trimmed().toUpper();
    const QString all = QStringLiteral("*");
    auto key = [](int period, const QString& account, const QString& cy) -> QString {
        return QString::number(period) + QChar(0x1f) + account + QChar(0x1f) + cy;
    };
    struct Moves {
        Wide debit, credit, ownDebit, ownCredit;
    };
    std::map<QString, Moves> posted;  // period|ACCOUNT|CY ("*": all currencies)
    for (const QString& l : m_vouchers.lines) {
        auto f = [&](const char* name) { return m_vouchers.field(l, QString::fromUtf8(name)); };
        if (l.trimmed().isEmpty() || !Flag(f("是否已过账")))
            continue;
        const int period = f("期间").toInt();
        const QString cy = f("货币代码").isEmpty() ? base : f("货币代码").toUpper();
        const Money debit = KeptAmount(MoneyOf(f("借方金额"))), credit = KeptAmount(MoneyOf(f("贷方金额")));
        const Money fcy = KeptAmount(MoneyOf(f("原币金额")));
        for (const QString& account : withParents(f("科目代码"), chart)) {
            Moves& total = posted[key(period, account, all)];
            total.debit += debit;
            total.credit += credit;
            Moves& own = posted[key(period, account, cy)];
            own.debit += debit;
            own.credit += credit;
            if (cy == base) {
                own.ownDebit += debit;
                own.ownCredit += credit;
            } else {
                (debit.isZero() ? own.ownCredit : own.ownDebit) += fcy;
            }
        }
    }
    struct Figures {
        Wide beg, debit, credit, end;
    };
    QSet<QString> lined;                       // period|ACCOUNT with a line
    std::map<QString, Figures> totals, parts;  // period|ACCOUNT: its "*" line, the sum of its other lines
    for (int i = 0; i < m_balances.lines.size(); ++i) {
        const QString& l = m_balances.lines[i];
        auto f = [&](const char* name) { return m_balances.field(l, QString::fromUtf8(name)); };
        if (l.trimmed().isEmpty() || f("会计年度").toInt() != m_year)
            continue;
        const int period = f("会计期间").toInt();
        const QString account = f("科目代码").toUpper(), cy = f("货币代码").toUpper();
        auto figures = [&](const char* side) {
            const QString s = QString::fromUtf8(side);
            auto m = [&](const QString& name) { return MoneyOf(m_balances.field(l, s + name)); };
            Figures x;
            x.beg += m(QStringLiteral("期初借方余额"));
            x.beg += m(QStringLiteral("期初贷方余额"));
            x.debit += m(QStringLiteral("本期借方发生额"));
            x.credit += m(QStringLiteral("本期贷方发生额"));
            x.end += m(QStringLiteral("期末借方余额"));
            x.end += m(QStringLiteral("期末贷方余额"));
            return x;
        };
        const bool foreign = cy != all && cy != base;
        const Figures baseFigures = figures("本位币"), ownFigures = figures("原币");
        for (const Figures* x : {&baseFigures, foreign ? &ownFigures : nullptr}) {
            if (!x)
                continue;
            Wide sum = x->beg;
            sum += x->debit;
            Wide less;
            less.raw = -x->credit.raw;
            sum += less;
            if (!(sum == x->end))
                return Error::data(QStringLiteral("文件 %1 第 %2 行：科目 %3 第 %4 期的期初余额 %5 加借方 %6 减贷方 %7 不等于期末余额 "
                                                  "%8，没有建立账套。")
                                       .arg(fileName(m_balances))
                                       .arg(i + 1)
                                       .arg(f("科目代码"))
                                       .arg(period)
                                       .arg(x->beg.text(), x->debit.text(), x->credit.text(), x->end.text()));
        }
        const QString at = key(period, account, QString());
        lined.insert(at);
        Figures& into = cy == all ? totals[at] : parts[at];
        into.beg += baseFigures.beg;
        into.debit += baseFigures.debit;
        into.credit += baseFigures.credit;
        into.end += baseFigures.end;
        if (period < m_firstPeriod)
            continue;  // the opening data of a set that starts later in its year
        const auto found = posted.find(key(period, account, cy == all ? all : cy));
        const Moves moves = found == posted.end() ? Moves() : found->second;
        const struct {
            const char* what;
            const Wide& file;
            const Wide& vouchers;
            bool own;
        } sides[] = {{"借方发生额", baseFigures.debit, moves.debit, false},
                     {"贷方发生额", baseFigures.credit, moves.credit, false},
                     {"原币借方发生额", ownFigures.debit, moves.ownDebit, true},
                     {"原币贷方发生额", ownFigures.credit, moves.ownCredit, true}};
        for (const auto& side : sides)
            if ((!side.own || foreign) && !(side.file == side.vouchers))
                return Error::data(QStringLiteral("文件 %1 第 %2 行：科目 %3 第 %4 期的%5 %6 与已过账凭证的 %7 不符，没有建立账套。")
                                       .arg(fileName(m_balances))
                                       .arg(i + 1)
                                       .arg(f("科目代码"))
                                       .arg(period)
                                       .arg(QString::fromUtf8(side.what), side.file.text(), side.vouchers.text()));
    }
    for (const auto& [k, moves] : posted) {
        const QStringList parts3 = k.split(QChar(0x1f));
        if (parts3.value(2) != all || parts3.value(0).toInt() < m_firstPeriod || (moves.debit.raw == 0 && moves.credit.raw == 0))
            continue;
        if (!lined.contains(key(parts3.value(0).toInt(), parts3.value(1), QString())))
            return Error::data(QStringLiteral("科目 %1 第 %2 期有已过账凭证（借方 %3，贷方 %4），余额文件 %5 中却没有它的余额，没有建立账套。")
                                   .arg(parts3.value(1), parts3.value(0), moves.debit.text(), moves.credit.text(),
                                        fileName(m_balances)));
    }
    // The trial balance of each period, by the first-level accounts' lines
    // in all currencies (or, without one, the sum of their currencies').
    std::map<int, Figures> trial;
    QSet<QString> seen;
    for (const std::map<QString, Figures>* from : {&totals, &parts})
        for (const auto& [k, x] : *from) {
            const QStringList p = k.split(QChar(0x1f));
            const QString account = p.value(1);
            if (!firstLevel.contains(account) || seen.contains(k))
                continue;
            seen.insert(k);
            Figures& t = trial[p.value(0).toInt()];
            t.beg += x.beg;
            t.debit += x.debit;
            t.credit += x.credit;
            t.end += x.end;
        }
    for (const auto& [period, t] : trial)
        if (t.beg.raw != 0 || t.end.raw != 0 || !(t.debit == t.credit))
            return Error::data(QStringLiteral("文件 %1 中第 %2 期的一级科目试算不平衡：期初余额合计 %3，借方发生额合计 %4，"
                                              "贷方发生额合计 %5，期末余额合计 %6，没有建立账套。")
                                   .arg(fileName(m_balances))
                                   .arg(period)
                                   .arg(t.beg.text(), t.debit.text(), t.credit.text(), t.end.text()));
    return {};
}

admin::NewAccountSetPlan InterfaceImport::plan() {
    const QString a = QStringLiteral("账套");
    auto key = [&](const char* k, const QString& def = QString()) { return ReadIni(m_ini, a, QString::fromUtf8(k), def); };
    admin::NewAccountSetPlan p;
    p.company = key("单位名称");
    p.companyType = 0;
    p.presetChart = 0;
    for (const QString& l : m_currencies.lines)
        if (m_currencies.field(l, QStringLiteral("是否本位币")) == QLatin1String("1")) {
            p.baseCyID = m_currencies.field(l, QStringLiteral("货币代码"));
            p.baseCyName = m_currencies.field(l, QStringLiteral("货币名称"));
            break;
        }
    p.codeLevels = LeadingNumber(ReadIni(m_ini, QStringLiteral("科目"), QStringLiteral("科目级数"), QStringLiteral("0")));
    const QStringList parts = ReadIni(m_ini, QStringLiteral("科目"), QStringLiteral("科目结构"), QStringLiteral("0")).split(QLatin1Char(','));
    for (int i = 0; i < parts.size() && i < 7; ++i) {
        p.levelLengths[std::size_t(i)] = LeadingNumber(parts[i]);
        m_levelLengths.push_back(p.levelLengths[std::size_t(i)]);
    }
    p.startYear = m_year;
    p.startPeriod = LeadingNumber(key("启用会计期间", QStringLiteral("-1")));
    if (p.startPeriod == -1)
        p.startPeriod = LeadingNumber(key("启用会计期").mid(4, 2));
    // The calendar: calendar months unless a period says otherwise.
    const QString cal = QStringLiteral("会计月历");
    m_mode = LeadingNumber(key("会计期间按自然月划分", QStringLiteral("1")));
    if (m_mode != -1) {
        bool months = m_periodCount == 12;
        for (int n = 1; months && n <= 12; ++n) {
            const QStringList k = GetTxtF(ReadIni(m_ini, cal, QStringLiteral("期间%1").arg(n)), 4);
            const int month = LeadingNumber(k[0]);
            months = !k[0].isEmpty() && EightDigits(k[1]) == MonthEdgeDate(m_year, month, false) &&
                     EightDigits(k[2]) == MonthEdgeDate(m_year, month, true) && MonthEdgeDate(m_year, month, false).isValid();
        }
        m_mode = months ? -1 : 1;
    }
    p.periodMode = m_mode;
    p.beginMonth = 1;
    p.beginDay = 1;
    // Calendar months begin where the first period does (a year may begin
    // in April); periods of their own likewise.
    {
        const QDate first = EightDigits(GetTxtF(ReadIni(m_ini, cal, QStringLiteral("期间1")), 4)[1]);
        if (first.isValid() && (m_mode == 1 || first.year() == m_year)) {
            p.beginMonth = first.month();
            p.beginDay = first.day();
        }
    }
    p.daysPerPeriod = LeadingNumber(key("每期天数", QStringLiteral("28")));
    p.periodsPerYear = m_periodCount;
    p.companyDetails = 1;
    p.currentYear = LeadingNumber(key("当前会计年度", QStringLiteral("0")));
    p.currentPeriod = LeadingNumber(key("当前会计期间", QStringLiteral("0")));
    if (p.currentYear == 0 || p.currentPeriod == 0) {
        for (int n = 1; n <= m_periodCount; ++n) {
            const QStringList k = GetTxtF(ReadIni(m_ini, cal, QStringLiteral("期间%1").arg(n)), 4);
            if (k[3].isEmpty() || LeadingNumber(k[3]) == 0) {
                p.currentYear = m_year;
                p.currentPeriod = LeadingNumber(k[0]);
            }
        }
    }
    p.cashAc = key("现金科目");
    p.bankAc = key("银行存款科目");
    p.assetAc = key("固定资产科目");
    p.deprAc = key("累计折旧科目");
    p.earnAc = key("本年利润科目");
    p.operationBalAc = key("经营结余科目");
    p.workBalAc = key("事业结余科目");
    p.tax = key("税务登记号");
    p.bank = key("开户银行及账号");
    p.phone = key("电话");
    p.address = key("地址");
    p.regime = LeadingNumber(key("账套类型"));
    p.tradeUnion = key("是否工会") == QLatin1String("True") ? 1 : 0;
    for (int n = 1; n <= m_periodCount; ++n) {
        const QStringList k = GetTxtF(ReadIni(m_ini, cal, QStringLiteral("期间%1").arg(n)), 4);
        m_periods.push_back({m_year, m_periodCount, n, EightDigits(k[1]), EightDigits(k[2])});
    }
    // Calendar months not beginning on 1 January: the periods are the
    // months the definition gives.
    m_monthsFromDefinition = m_mode == -1 && (p.beginMonth != 1 || p.beginDay != 1) &&
                             std::all_of(m_periods.begin(), m_periods.end(), [](const admin::PeriodDef& d) {
                                 return d.FStartDate.isValid() && d.FEndDate.isValid() && d.FStartDate <= d.FEndDate;
                             });
    if (m_mode == -1 && !m_monthsFromDefinition) {
        p.beginMonth = 1;
        p.beginDay = 1;
    }
    return p;
}

// The level of a code under the imported structure; 0 for none.
int LevelOf(const QString& code, const std::vector<int>& own) {
    int total = 0;
    const int length = int(ToGbk(code).size());
    for (std::size_t i = 0; i < own.size(); ++i) {
        total += own[i];
        if (total == length)
            return int(i) + 1;
    }
    return 0;
}

Result<void> InterfaceImport::fill(Db& set) {
    const QString closed = ReadIni(m_ini, QStringLiteral("账套"), QStringLiteral("是否关闭初始化"), QStringLiteral("True"));
    if (auto r = set.exec(QStringLiteral("UPDATE GLPref SET FClosed = ?"), {Flag(closed)}); !r)
        return r.error();
    tell(40, QStringLiteral("账套数据成功导入....."));

    for (const QString& l : m_currencies.lines) {
        const QString code = m_currencies.field(l, QStringLiteral("货币代码"));
        if (code.isEmpty())
            continue;
        auto r = set.exec(QStringLiteral("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) SELECT ?, ?, ?, 1, 1 "
                                         "WHERE NOT EXISTS (SELECT 1 FROM GLCy WHERE FCyID = ?)"),
                          {code, m_currencies.field(l, QStringLiteral("货币名称")), m_currencies.field(l, QStringLiteral("折算方式")), code});
        if (!r)
            return r.error();
    }
    tell(50, QStringLiteral("货币数据成功导入....."));

    if (auto r = set.exec(QStringLiteral("DELETE FROM GLAcct")); !r)
        return r.error();
    QStringList codes;
    for (const QString& l : m_accounts.lines)
        codes << m_accounts.field(l, QStringLiteral("科目代码"));
    QHash<QString, bool> debit;
    for (const QString& l : m_accounts.lines) {
        const QString code = m_accounts.field(l, QStringLiteral("科目代码"));
        if (code.isEmpty())
            continue;
        bool detail = true;
        for (const QString& other : codes)
            if (other.size() > code.size() && other.startsWith(code, Qt::CaseInsensitive))
                detail = false;
        const QString dc = m_accounts.field(l, QStringLiteral("借贷方向"));
        debit.insert(code.toUpper(), dc == QLatin1String("D"));
        const QString kind = m_accounts.field(l, QStringLiteral("科目类别"));
        const QString unit = m_accounts.field(l, QStringLiteral("数量单位"));
        const QString cy = m_accounts.field(l, QStringLiteral("币别"));
        // The file tells an account kept in quantities by its unit.
        auto r = set.exec(QStringLiteral("INSERT INTO GLAcct (FAcctID, FAcctName, FGroup, FDC, FQtyUnit, FQtyAux, FForCy, "
                                         "FLevel, FDetail, FDeleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                          {code, m_accounts.field(l, QStringLiteral("科目名称")), kind.isEmpty() ? Value::null() : Value(kind.toInt()),
                           dc.isEmpty() ? Value::null() : Value(dc), unit.isEmpty() ? Value::null() : Value(unit),
                           !unit.isEmpty(), cy.isEmpty() ? Value::null() : Value(cy), LevelOf(code, m_levelLengths), detail});
        if (!r)
            return r.error();
    }
    tell(60, QStringLiteral("科目数据成功导入....."));

    if (auto r = set.exec(QStringLiteral("DELETE FROM GLVchGroup")); !r)
        return r.error();
    QSet<QString> groups, settles;
    int order = 0;
    QHash<QString, int> serials;  // period|group|number
    QSet<int> periods;
    auto insert = set.prepare(QStringLiteral(
        "INSERT INTO GLVch (FPeriod, FDate, FGroup, FNum, FExp, FAcctID, FCyID, FExchRate, FFcyAmt, FDebit, FCredit, FQty, "
        "FPrice, FPreparer, FChecker, FPoster, FAttachment, FPosted, FSettleCode, FSettleNo, FEntryID, FSerialNum, FDeleted) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"));
    if (!insert)
        return insert.error();
    auto text = [](const QString& v) { return v.isEmpty() ? Value::null() : Value(v); };
    for (const QString& l : m_vouchers.lines) {
        if (l.trimmed().isEmpty())
            continue;
        auto f = [&](const char* name) { return m_vouchers.field(l, QString::fromUtf8(name)); };
        const QString group = f("凭证字");
        if (!group.isEmpty() && !groups.contains(group.toUpper())) {
            groups.insert(group.toUpper());
            const bool typed = set.columnExists(QStringLiteral("GLVchGroup"), QStringLiteral("FGroupType"));
            auto r = set.exec(QStringLiteral("INSERT INTO GLVchGroup (FGroup, FOrder, FDRange, FCRange, FDCRange, FNDRange, "
                                             "FNCRange, FNDCRange%1) VALUES (?, ?, '', '', '', '', '', ''%2)")
                                  .arg(typed ? QStringLiteral(", FGroupType") : QString(), typed ? QStringLiteral(", 0") : QString()),
                              {group, order++});
            if (!r)
                return r.error();
        }
        const QString settle = f("结算方式");
        if (!settle.isEmpty() && !settles.contains(settle.toUpper())) {
            settles.insert(settle.toUpper());
            auto r = set.exec(QStringLiteral("INSERT INTO GLSettle (FSettCode) SELECT ? WHERE NOT EXISTS "
                                             "(SELECT 1 FROM GLSettle WHERE FSettCode = ?)"),
                              {settle, settle});
            if (!r)
                return r.error();
        }
        const QString key = f("期间") + QLatin1Char('|') + group.toUpper() + QLatin1Char('|') + f("凭证号");
        if (!serials.contains(key))
            serials.insert(key, int(serials.size()) + 1);
        periods.insert(f("期间").toInt());
        const QDate date = QDate::fromString(f("凭证日期"), QStringLiteral("yyyy-MM-dd"));
        insert->reset();
        insert->bindAll({NumberOrNull(f("期间")), date.isValid() ? Value(date) : Value::null(), text(group),
                         NumberOrNull(f("凭证号")), Value(KeptSummary(f("摘要"))), text(f("科目代码")), text(f("货币代码")),
                         NumberOrNull(f("汇率")), KeptMoneyOrNull(f("原币金额")), KeptMoneyOrNull(f("借方金额")),
                         KeptMoneyOrNull(f("贷方金额")), NumberOrNull(f("数量")), MoneyOrNull(f("单价")), text(f("制单人")),
                         text(f("审核人")), text(f("过账人")), NumberOrNull(f("附单据数")), Flag(f("是否已过账")),
                         text(settle), text(f("结算号")), NumberOrNull(f("分录号")), serials.value(key)});
        if (auto r = insert->exec(); !r)
            return r.error();
    }
    // A set not yet opened keeps the older layout without counters; its
    // first opening adds them and numbering follows the stored vouchers.
    if (set.tableExists(QStringLiteral("GLVchMaxNum")))
        for (int p : periods)
            if (auto r = voucher::RebuildVoucherCounters(set, p); !r)
                return r;
    if (set.tableExists(QStringLiteral("GLVchSerialNum")) && !serials.isEmpty()) {
        auto r = set.exec(QStringLiteral("UPDATE GLVchSerialNum SET FVchSerialNum = ?"), {int(serials.size())});
        if (!r)
            return r.error();
    }
    tell(70, QStringLiteral("凭证数据成功导入....."));
    if (auto r = fillBalances(set); !r)
        return r;
    tell(100, QString());
    (void)debit;
    return {};
}

Result<void> InterfaceImport::fillBalances(Db& set) {
    QHash<QString, bool> debit;
    for (const QString& l : m_accounts.lines)
        debit.insert(m_accounts.field(l, QStringLiteral("科目代码")).toUpper(),
                     m_accounts.field(l, QStringLiteral("借贷方向")) == QLatin1String("D"));
    const QString yearText = QString::number(m_year);
    // The quantities of an account are on every currency line of its
    // period: the first line of each year, period and account gives them.
    QSet<QString> qtyTaken;
    bool current = false;
    for (const QString& l : m_balances.lines) {
        if (l.trimmed().isEmpty())
            continue;
        auto f = [&](const char* name) { return m_balances.field(l, QString::fromUtf8(name)); };
        const QString account = f("科目代码");
        const bool history = f("会计年度") != yearText;
        current = current || !history;
        const QString bal = history ? QStringLiteral("GLBalHist") : QStringLiteral("GLBal");
        const QString qty = history ? QStringLiteral("GLQtyBalHist") : QStringLiteral("GLQtyBal");
        auto sum = [&](const char* a, const char* b) -> Value {
            const QString x = f(a), y = f(b);
            if (x.isEmpty() && y.isEmpty())
                return Value::null();
            return Value(Money::fromRaw(MoneyOf(x).raw() + MoneyOf(y).raw()));
        };
        struct Row {
            Value debitAmt, creditAmt, end, beg;
        };
        const Row base{MoneyOrNull(f("本位币本期借方发生额")), MoneyOrNull(f("本位币本期贷方发生额")),
                       sum("本位币期末借方余额", "本位币期末贷方余额"), sum("本位币期初借方余额", "本位币期初贷方余额")};
        const Row own{MoneyOrNull(f("原币本期借方发生额")), MoneyOrNull(f("原币本期贷方发生额")),
                      sum("原币期末借方余额", "原币期末贷方余额"), sum("原币期初借方余额", "原币期初贷方余额")};
        const bool foreign = f("原币本期借方发生额") != f("本位币本期借方发生额") ||
                             f("原币本期贷方发生额") != f("本位币本期贷方发生额") ||
                             f("原币期末借方余额") != f("本位币期末借方余额") ||
                             f("原币期初借方余额") != f("本位币期初借方余额");
        auto store = [&](const Row& r, bool isBase) -> Result<void> {
            QString cols = QStringLiteral("FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FDebit, FCredit, FEndBal, FBegBal");
            QString marks = QStringLiteral("?, ?, 0, '*', ?, ?, ?, ?, ?, ?");
            Params p{f("会计期间").toInt(), account, f("货币代码"), isBase, r.debitAmt, r.creditAmt, r.end, r.beg};
            if (history) {
                cols.prepend(QStringLiteral("FYear, "));
                marks.prepend(QStringLiteral("?, "));
                p.insert(p.begin(), f("会计年度").toInt());
            }
            auto x = set.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(bal, cols, marks), p);
            if (!x)
                return x.error();
            return {};
        };
        if (foreign) {
            if (auto r = store(base, true); !r)
                return r;
            if (auto r = store(own, false); !r)
                return r;
        } else if (auto r = store(base, false); !r) {
            return r;
        }
        const QStringList qtyNames{"本期借方数量", "本期贷方数量", "期末借方数量", "期末贷方数量", "期初借方数量", "期初贷方数量"};
        bool anyQty = false;
        for (const QString& n : qtyNames)
            anyQty = anyQty || f(n.toUtf8().constData()).toDouble() != 0;
        const QString qtyKey = QString::number(f("会计年度").toInt()) + QChar(0x1f) + QString::number(f("会计期间").toInt()) +
                               QChar(0x1f) + account.toUpper();
        if (anyQty && !qtyTaken.contains(qtyKey)) {
            const bool d = debit.value(account.toUpper(), true);
            QString cols = QStringLiteral("FPeriod, FAcctID, FClsID, FObjID, FDebit, FCredit, FBegQty, FEndQty");
            QString marks = QStringLiteral("?, ?, 0, '*', ?, ?, ?, ?");
            Params p{f("会计期间").toInt(), account, NumberOrNull(f("本期借方数量")), NumberOrNull(f("本期贷方数量")),
                     NumberOrNull(d ? f("期初借方数量") : f("期初贷方数量")), NumberOrNull(d ? f("期末借方数量") : f("期末贷方数量"))};
            if (history) {
                cols.prepend(QStringLiteral("FYear, "));
                marks.prepend(QStringLiteral("?, "));
                p.insert(p.begin(), f("会计年度").toInt());
            }
            auto x = set.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(qty, cols, marks), p);
            if (!x)
                return x.error();
            qtyTaken.insert(qtyKey);
        }
    }
    if (current)
        tell(85, QString());
    tell(90, QStringLiteral("当年余额数据成功导入....."));
    // Year to date from the period amounts, period by period, each carrying
    // the year to date of the key's last earlier period in the file.  That
    // is not always the period before: a set that starts in a later period
    // of its year keeps the earlier periods' movements in period 1 and has
    // no rows between it and its first period of use.
    const struct {
        const char* table;
        const char* key;
        bool history;
    } tables[] = {{"GLBal", "FAcctID, FClsID, FObjID, FCyID, FBase", false},
                  {"GLBalHist", "FAcctID, FClsID, FObjID, FCyID, FBase", true},
                  {"GLQtyBal", "FAcctID, FClsID, FObjID", false},
                  {"GLQtyBalHist", "FAcctID, FClsID, FObjID", true}};
    for (const auto& t : tables) {
        const QString table = QString::fromLatin1(t.table);
        QStringList match;
        for (const QString& k : QString::fromLatin1(t.key).split(QStringLiteral(", ")))
            match << QStringLiteral("p.%1 = %2.%1").arg(k, table);
        if (t.history)
            match << QStringLiteral("p.FYear = %1.FYear").arg(table);
        auto periods = set.prepare(QStringLiteral("SELECT DISTINCT FPeriod FROM %1 ORDER BY FPeriod").arg(table));
        if (!periods)
            return periods.error();
        std::vector<int> list;
        if (auto r = periods->forEach([&] { list.push_back(int(periods->getInt(0))); }); !r)
            return r.error();
        for (int period : list) {
            const QString prev = QStringLiteral("(SELECT p.%3 FROM %1 p WHERE p.FPeriod < %1.FPeriod AND %2 "
                                                "ORDER BY p.FPeriod DESC LIMIT 1)")
                                     .arg(table, match.join(QStringLiteral(" AND ")));
            auto r = set.exec(QStringLiteral("UPDATE %1 SET FYtdDebit = coalesce(FDebit, 0) + coalesce(%2, 0), "
                                             "FYtdCredit = coalesce(FCredit, 0) + coalesce(%3, 0) WHERE FPeriod = ?")
                                  .arg(table, QString(prev).arg(QStringLiteral("FYtdDebit")),
                                       QString(prev).arg(QStringLiteral("FYtdCredit"))),
                              {period});
            if (!r)
                return r.error();
        }
    }
    return {};
}

// The profit-and-loss amounts of the built set's year (GLPnL), which no
// file carries: its posted vouchers go through the posting plan period by
// period, only the profit-and-loss rows written (the balances came from the
// balance file and stay), each period carrying the year to date of the one
// before as the period close does.  The file does not say which voucher is
// a period-end transfer; one whose entries move profit-and-loss accounts
// against the current-year profit account (or accounts under it) and
// nothing else is taken for one and is not counted, as a transfer is not.
//
// A set that starts in a later period of its year (`firstPeriod` above 1)
// has no vouchers before it: the year's earlier movements are opening data,
// kept in the balances of period 1.  Its profit-and-loss accounts take their
// opening amounts from those rows as enabling books them: an income account
// its credits, any other its debits; the year to date starts there.  Only
// the periods the balances or the posted vouchers have get rows, as in the
// set the files came from.
Result<void> BuildProfitAndLoss(Db& set, int firstPeriod) {
    WriteTransaction tx(set);
    if (!tx.active())
        return tx.beginError();
    constexpr const char* kScratch[] = {
        "CREATE TEMP TABLE IfPnlBal (FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL, "
        "FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL, FCyID TEXT(6) COLLATE NOCASE NOT NULL, "
        "FBase YESNO NOT NULL, FBegBal MONEY, FDebit MONEY, FCredit MONEY, FYtdDebit MONEY, FYtdCredit MONEY, "
        "FEndBal MONEY, PRIMARY KEY (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase))",
        "CREATE TEMP TABLE IfPnlQty (FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL, "
        "FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL, FBegQty FLOAT, FDebit FLOAT, FCredit FLOAT, "
        "FYTDDebit FLOAT, FYTDCredit FLOAT, FEndQty FLOAT, PRIMARY KEY (FPeriod, FAcctID, FClsID, FObjID))"};
    for (const char* table : {"IfPnlBal", "IfPnlQty"})
        if (auto r = set.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QLatin1String(table))); !r)
            return r.error();
    for (const char* ddl : kScratch)
        if (auto r = set.exec(QString::fromLatin1(ddl)); !r)
            return r.error();
    period::PlanTarget target;
    target.balances = QStringLiteral("temp.IfPnlBal");
    target.quantities = QStringLiteral("temp.IfPnlQty");
    target.reviveItems = false;

    if (auto r = set.exec(QStringLiteral("DELETE FROM GLPnL")); !r)
        return r.error();
    const QString posted = QStringLiteral("coalesce(FPosted, 0) <> 0 AND coalesce(FDeleted, 0) = 0");
    auto listed = set.prepare(QStringLiteral("SELECT FPeriod FROM GLBal UNION SELECT FPeriod FROM GLVch WHERE %1 "
                                             "ORDER BY 1")
                                  .arg(posted));
    if (!listed)
        return listed.error();
    std::vector<int> periods;
    if (auto r = listed->forEach([&] { periods.push_back(int(listed->getInt(0))); }); !r)
        return r.error();
    listed->reset();
    const QString earn = db::GetPrefOfDatabase(set, 30).toText().trimmed();
    auto entries = set.prepare(
        QStringLiteral("SELECT %1 FROM GLVch WHERE FPeriod = ? AND %2 ORDER BY FID").arg(period::PlanEntryColumns(set), posted));
    if (!entries)
        return entries.error();
    // The income groups, whose amount is the credit side (the debits of an
    // income account are its transfers out).
    const QString income = QStringLiteral("a.FGroup IN (501, 504, 506)");
    for (std::size_t at = 0; at < periods.size(); ++at) {
        const int p = periods[at];
        if (at > 0)
            if (auto r = set.exec(QStringLiteral("INSERT INTO GLPnL (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, fAmt, FYTD) "
                                                 "SELECT ?, FAcctID, FClsID, FObjID, FCyID, FBase, 0, FYTD FROM GLPnL "
                                                 "WHERE FPeriod = ?"),
                                  {p, periods[at - 1]});
                !r)
                return r.error();
        if (p < firstPeriod) {
            auto r = set.exec(QStringLiteral("INSERT INTO GLPnL (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, fAmt, FYTD) "
                                             "SELECT b.FPeriod, b.FAcctID, b.FClsID, b.FObjID, b.FCyID, b.FBase, "
                                             "CASE WHEN %1 THEN -coalesce(b.FCredit, 0) ELSE coalesce(b.FDebit, 0) END, "
                                             "CASE WHEN %1 THEN -coalesce(b.FCredit, 0) ELSE coalesce(b.FDebit, 0) END "
                                             "FROM GLBal b JOIN GLAcct a ON a.FAcctID = b.FAcctID "
                                             "WHERE b.FPeriod = ? AND a.FGroup >= 500 AND a.FGroup < 600 "
                                             "ON CONFLICT (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase) DO UPDATE SET "
                                             "fAmt = coalesce(fAmt, 0) + excluded.fAmt, "
                                             "FYTD = coalesce(FYTD, 0) + excluded.fAmt")
                                  .arg(income),
                              {p});
            if (!r)
                return r.error();
            continue;
        }
        period::PostingPlan plan(set);
        if (auto r = plan.load(); !r)
            return r;
        std::vector<period::PlanEntry> read;
        entries->reset();
        entries->bind(1, p);
        if (auto r = entries->forEach([&] { read.push_back(period::ReadPlanEntry(*entries)); }); !r)
            return r.error();
        // Per voucher: an entry off the profit-and-loss and profit accounts.
        struct Seen {
            bool pnl = false, earn = false, other = false;
        };
        QHash<QString, Seen> vouchers;
        auto voucherKey = [](const period::PlanEntry& e) {
            QString key = e.group.toUpper();
            key += QChar(0x1f);
            key += QString::number(e.number);
            return key;
        };
        for (const period::PlanEntry& e : read) {
            Seen& seen = vouchers[voucherKey(e)];
            const int i = plan.chart().find(e.acct);
            const int group = i < 0 ? 0 : plan.chart().at(i).group;
            if (group >= 500 && group < 600)
                seen.pnl = true;
            else if (!earn.isEmpty() && db::IsUnderAccount(e.acct.trimmed(), earn))
                seen.earn = true;
            else
                seen.other = true;
        }
        bool any = false;
        for (period::PlanEntry e : read) {
            const int i = plan.chart().find(e.acct);
            if (i < 0 || !plan.chart().at(i).missingLevel.isEmpty())
                continue;  // its balances came from the file as they are
            const Seen& seen = vouchers.value(voucherKey(e));
            if (seen.pnl && seen.earn && !seen.other)
                e.module = QStringLiteral("GL");
            if (auto r = plan.add(e, i); !r)
                return r;
            any = true;
        }
        if (any)
            if (auto w = plan.write(p, 1, {}, target); !w)
                return w.error();
    }
    for (const char* table : {"IfPnlBal", "IfPnlQty"})
        if (auto r = set.exec(QStringLiteral("DROP TABLE temp.%1").arg(QLatin1String(table))); !r)
            return r.error();
    return tx.commit();
}

bool InterfaceImport::run() {
    tell(1, QString());
    if (auto r = read(); !r) {
        common::ShowInfo(r.error().text);
        return false;
    }
    const admin::NewAccountSetPlan& p = m_plan;
    Result<void> filled;
    const bool created = admin::CreateAccountSet(m_path, p, false, m_periods, [&](Db& set) {
        filled = fill(set);
        return filled;
    });
    if (!created)
        return false;  // reported by the creation
    if (!admin::OpenAccountSet(m_path, false)) {
        common::ShowInfo(QStringLiteral("账套文件打开错误"));
        return false;
    }
    // Run on the set as opened (its layout brought up to date, the session
    // its own).
    if (auto r = BuildProfitAndLoss(*db::CurrentDb(), m_firstPeriod); !r) {
        common::ShowInfo(r.error().text);
        return false;
    }
    if (!m_notes.isEmpty()) {
        constexpr int kShown = 20;
        QString text = QStringLiteral("账套已建立。凭证的摘要最多保留%1个字节，金额只保留两位小数：\r\n").arg(kSummaryBytes) + m_notes.mid(0, kShown).join(QStringLiteral("\r\n"));
        if (m_notes.size() > kShown)
            text += QStringLiteral("\r\n……共 %1 处。").arg(m_notes.size());
        common::ShowInfo(text);
    }
    return true;
}

}  // namespace

bool GetFormatSetting(const QString& newSetPath, const InterfaceFiles& files, const InterfaceProgress& progress) {
    InterfaceImport run(newSetPath, files, progress);
    return run.run();
}

}  // namespace qb::exchange
