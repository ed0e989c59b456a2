/*
 * Replaces the opening data of an account set that is not yet enabled with the base lists, chart,
 * open items, balances and assets of another set. StartInitDataImport() checks the user's role and
 * the source's version, then InitDataImport::run() leads through three stages: questions() for the
 * user, read() from the source into memory, and write() into the open set in one transaction.
 * Source values that are no usable amount are gathered in m_unreadable during reading and stop the
 * import before write(). The order inside the table lists matters, because read() finds tables by
 * position and write() inserts them in that order.
 */
#include "exchange/init_data_import.h"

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
#include "db/glpref.h"
#include "db/oplog.h"
#include "exchange/open_items_import.h"
#include "exchange/source_set.h"
#include "opening/init_rows.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>
#include <vector>

namespace qb::exchange {

namespace {

using opening::InitKey;
using opening::InitRow;
using opening::InitRows;

// Empty unless SetInitImportPhaseHook() has filled it; write() tests it before calling. Being a
// static inside the function, it is created on first use.
InitImportPhaseHook& phaseHook() {
    static InitImportPhaseHook hook;
    return hook;
}

QString wrapped(const QString& text) { return common::WrapText(text, 34); }

// Account, item and asset codes are compared in this form. A lookup that skips it would miss codes
// that differ in case or outer spaces.
QString upperKey(const QString& s) { return s.trimmed().toUpper(); }

// No amount of the set goes beyond this (the largest a voucher or an
// opening cell keeps); a larger source value is refused like one that does
// not read.
constexpr std::int64_t kLargestAmountRaw = 99999999999999900;

// Where a balance row of the source stands, for a refusal.
QString balanceRow(const QString& acct, qint64 cls, const QString& obj, const QString& cy, int period) {
    // Account 1131, class 1, item C01, currency USD and period 3 give 科目“1131”核算项目1/C01币别USD第3期.
    // Class 0 with item "*" or a blank item is the account itself, so the item part is left out.
    QString where = QStringLiteral("科目“%1”").arg(acct);
    if (cls != 0 || (obj != QLatin1String("*") && !obj.isEmpty()))
        where += QStringLiteral("核算项目%1/%2").arg(cls).arg(obj);
    if (!cy.isEmpty())
        where += QStringLiteral("币别%1").arg(cy);
    return where + QStringLiteral("第%1期").arg(period);
}

// The same kind of value as `like` holds (money or a number) for `m`.
Value amountLike(const Value& like, Money m) {
    // Whatever is not of the money type, a null included, comes back as a floating-point number.
    if (like.type() == Value::Type::Money)
        return Value(m);
    return Value(m.toDouble());
}

// Rows of one table as read from the source, by column name.
struct Table {
    // The value at position i of a row belongs to cols[i]; code that adds or drops a column must
    // do the same in the rows.
    QString name;
    QStringList cols;
    std::vector<std::vector<Value>> rows;

    int col(const char* c) const {
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // A column the source does not have reads as an empty Value, so callers need not test for it
    // first.
    Value at(const std::vector<Value>& row, const char* c) const {
        const int i = col(c);
        return i < 0 ? Value() : row[std::size_t(i)];
    }
};

// Reads the whole result into memory, so the source can be closed before writing starts. `where`
// is appended as it stands, which lets readAssets() pass an ORDER BY along with its condition.
Result<Table> readTable(Db& src, const QString& name, const QString& where = {}, const Params& params = {}) {
    Table t;
    t.name = name;
    auto q = src.prepare(QStringLiteral("SELECT * FROM %1%2").arg(Db::quoteName(name), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    if (!q)
        return q.error();
    q->bindAll(params);
    for (int i = 0; i < q->columnCount(); ++i)
        t.cols << q->columnName(i);
    auto r = q->forEach([&] {
        std::vector<Value> row;
        row.reserve(std::size_t(t.cols.size()));
        for (int i = 0; i < t.cols.size(); ++i)
            row.push_back(q->value(i));
        t.rows.push_back(std::move(row));
    });
    if (!r)
        return r.error();
    return t;
}

// Appends the rows to the table of the open set, columns matched by name
// (the open set's columns the source lacks take their defaults).
Result<void> appendRows(Db& db, const Table& t, bool replace = false) {
    if (t.rows.empty())
        return {};
    QStringList names, marks;
    std::vector<int> from;
    // Goes by the target's columns, and source columns unknown to it are dropped. With target
    // columns A, B, C and source columns c, a, x, the names are A and C and `from` is {1, 0}; B is
    // not mentioned in the INSERT.
    for (const ColumnInfo& c : db.columns(t.name)) {
        for (int i = 0; i < t.cols.size(); ++i) {
            if (t.cols[i].compare(c.name, Qt::CaseInsensitive) == 0) {
                names << Db::quoteName(c.name);
                marks << QStringLiteral("?");
                from.push_back(i);
                break;
            }
        }
    }
    // No column in common counts as nothing to do, not as an error.
    if (names.isEmpty())
        return {};
    auto ins = db.prepare(QStringLiteral("INSERT %1INTO %2 (%3) VALUES (%4)")
                              .arg(replace ? QStringLiteral("OR REPLACE ") : QString(), Db::quoteName(t.name),
                                   names.join(u','), marks.join(u',')));
    if (!ins)
        return ins.error();
    for (const auto& row : t.rows) {
        // One prepared statement serves all rows, so it has to be reset before new values are
        // bound.
        ins->reset();
        for (std::size_t k = 0; k < from.size(); ++k)
            ins->bind(int(k) + 1, row[std::size_t(from[k])]);
        if (auto r = ins->exec(); !r)
            return r.error();
    }
    return {};
}

struct Account {
    // What the account may be split by. allows() compares these with the class of a balance row,
    // and readBalances() leaves out GLBal rows of inventory accounts.
    bool customer = false, department = false, employee = false, inventory = false;
    qint64 cls = 0;
};

struct PropertyTable {
    // The column declarations are kept beside the rows because write() may have to create this
    // table in the open set.
    QString name;
    std::vector<ColumnInfo> cols;
    Table rows;
};

struct ChosenAsset {
    std::vector<Value> card;
    std::vector<Value> bal;
    int period = 0;
};

// A declared column type of a copied property table: plain words and an
// optional width, nothing else.
QString safeType(const QString& declared) {
    // The declared type comes from the source file and ends up in the text of a CREATE TABLE.
    // "DECIMAL(10, 2)" passes; "VARCHAR2(20)" has a digit in its word and gives an empty string,
    // which leaves the column without a type.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z ]*(\\(\\s*\\d+\\s*(,\\s*\\d+\\s*)?\\))?$"));
    const QString t = declared.trimmed();
    return plain.match(t).hasMatch() ? t : QString();
}

class InitDataImport {
public:
    // An object serves one import: its lists are filled by appending and are not emptied, so a
    // second run() would add to the first one's data.
    InitDataImport(Db& target, const QString& path) : m_db(target), m_path(path) {}
    bool run();

private:
    // Marks the outcome as already told, so end() adds no general failure message. An empty text
    // is for cases where nothing more is to be said, such as a user's No. Returns false so that a
    // caller can return it directly.
    bool refused(const QString& text) {
        if (!text.isEmpty())
            common::ShowInfo(text);
        m_told = true;
        return false;
    }
    bool questions(Db& src);
    Result<void> read(Db& src);
    Result<void> readBalances(Db& src);
    Result<void> readAssets(Db& src);
    Result<void> write();
    bool isDetail(const QString& code) const;
    bool allows(const Account& a, qint64 cls) const;
    // The source value as an amount; one that is none the set can keep is
    // noted, naming where it stands, and read as 0 (the import then stops).
    Money amount(const Value& v, const QString& where, const char* field);
    // A figure worked out from such amounts (a year to date before the
    // period, a running balance): one beyond what the set keeps is noted the
    // same way and gives 0.
    Money kept(Money figure, const QString& where, const char* field);
    // Every amount column of a source row copied as it is (a column declared
    // money, or an amount kept as DOUBLE: kDoubleAmounts), read as amount().
    void checkCopied(Db& src, const Table& t, const std::vector<Value>& row, const QString& where);
    // The refusal that names the values noted; empty when there are none.
    QString unreadableText() const;

    Db& m_db;
    QString m_path;
    bool m_told = false;
    bool m_badStructure = false;
    QStringList m_unreadable;  // source values that are no amount, named
    QHash<QString, QSet<QString>> m_moneyColumns;  // source table -> its money columns (upper case)

    int m_srcYear = 0, m_srcPeriod = 0, m_year = 0, m_period = 1;
    QString m_baseCy;
    std::vector<std::pair<QString, Value>> m_pref;  // GLPref columns to take
    std::vector<Table> m_first;   // currencies, rates, employee groups, classes, items
    std::vector<PropertyTable> m_properties;
    std::vector<Table> m_second;  // customers, degrees, duties, employees, chart
    std::vector<OpenItemRow> m_openItems;
    // Keyed by account, class, item and currency. The balance, profit-and-loss and quantity
    // ledgers each add their own columns to these rows.
    InitRows m_balances;
    std::vector<Table> m_assetTables;  // FAAlter, FAGroup, FACard, FABal, ... in order
    std::vector<Table> m_inventory;    // GLUnit, ICItem, ICStock
    // isDetail() searches this by bisection and looks at the next neighbour, so it must be sorted
    // before readBalances() runs.
    std::vector<QString> m_chart;      // upper case, sorted
    QHash<QString, Account> m_accounts;
    // For class 1 and item c01 the entry is "1|C01".
    QSet<QString> m_items;  // class|ITEM
    std::vector<std::pair<qint64, QString>> m_userClasses;  // id, name (after the import)
    QHash<qint64, QString> m_classTables;                   // id -> FObjTableName
};

bool InitDataImport::isDetail(const QString& code) const {
    // In the sorted chart an account with sub-accounts is followed directly by one of them. With
    // 1001, 100101 and 1002, the account 1001 is no detail account because 100101 comes next; 1002
    // is one, being last. A code that is not in the chart gives false.
    const QString c = upperKey(code);
    auto it = std::lower_bound(m_chart.begin(), m_chart.end(), c);
    if (it == m_chart.end() || *it != c)
        return false;
    return std::next(it) == m_chart.end() || !db::IsUnderAccount(*std::next(it), c);
}

bool InitDataImport::allows(const Account& a, qint64 cls) const {
    // Class 0 is the account without any item and fits every account. Classes 1 to 3 have a flag
    // of their own, and any other class must be the one the account names.
    switch (cls) {
    case 0:
        return true;
    case 1:
        return a.customer;
    case 2:
        return a.department;
    case 3:
        return a.employee;
    default:
        return a.cls == cls;
    }
}

// A bad value is noted and replaced by 0 instead of ending the read, so one pass can collect many
// of them for the message. The 0 does not reach the open set, since run() stops on a non-empty
// list.
Money InitDataImport::amount(const Value& v, const QString& where, const char* field) {
    const auto m = opening::ReadableAmount(v);
    if (m && (m->isNegative() ? -m->raw() : m->raw()) <= kLargestAmountRaw)
        return *m;
    m_unreadable << QStringLiteral("%1的%2“%3”").arg(where, QString::fromUtf8(field), v.toText());
    return Money();
}

// Two amounts within the limit can still give a figure beyond it: the limit minus its own negative
// is twice the limit. Differences therefore need this second test after amount() has passed both
// parts.
Money InitDataImport::kept(Money figure, const QString& where, const char* field) {
    if ((figure.isNegative() ? -figure.raw() : figure.raw()) <= kLargestAmountRaw)
        return figure;
    m_unreadable << QStringLiteral("%1的%2“%3”").arg(where, QString::fromUtf8(field), figure.toString(2));
    return Money();
}

// The amounts of the asset tables copied whole that a set keeps in columns
// of the type DOUBLE: the impairment figures, which the upgrade adds so and
// the asset code reads as amounts in yuan.  Read like every amount.
struct AmountColumns {
    const char* table;
    std::initializer_list<const char*> columns;
};
const AmountColumns kDoubleAmounts[] = {
    {"FACard", {"FDevalueService"}},
    {"FABal", {"FDevalue", "FDebitDevalue", "FCreditDevalue", "FYtdDebitDevalue", "FYtdCreditDevalue", "FYtdDevalue",
               "FYtdDevalue2", "FAccumDevalue", "FAccumDevalue2", "FPreDevalue"}},
    {"FABalDept", {"FDevalue"}},
};

void InitDataImport::checkCopied(Db& src, const Table& t, const std::vector<Value>& row, const QString& where) {
    // The column names are worked out once per source table and kept under its name. They are
    // names and not positions, so a table with some columns removed, like the balance rows in
    // readAssets(), can share the entry.
    auto money = m_moneyColumns.constFind(t.name);
    if (money == m_moneyColumns.constEnd()) {
        QSet<QString> names;
        for (const ColumnInfo& c : src.columns(t.name))
            if (c.baseType == QLatin1String("MONEY") || c.baseType == QLatin1String("CURRENCY"))
                names.insert(c.name.toUpper());
        for (const AmountColumns& a : kDoubleAmounts)
            if (t.name.compare(QLatin1String(a.table), Qt::CaseInsensitive) == 0)
                for (const char* c : a.columns)
                    names.insert(QString::fromLatin1(c).toUpper());
        money = m_moneyColumns.insert(t.name, names);
    }
    // The result of amount() is ignored on purpose: the row is copied as it is, and the call only
    // notes a value that cannot be kept.
    for (int i = 0; i < t.cols.size() && std::size_t(i) < row.size(); ++i)
        if (money->contains(t.cols[i].toUpper()))
            amount(row[std::size_t(i)], where, (t.name + u'.' + t.cols[i]).toUtf8().constData());
}

// Lists at most ten values. With 13 noted, ten are shown and a last line says ……共13处。 The heading
// is added in any case, so run() calls this only when something was noted.
QString InitDataImport::unreadableText() const {
    QStringList lines{QStringLiteral("源账套中下列数值不是本系统能够保存的金额，不能引入初始数据：")};
    constexpr int kShown = 10;
    for (int i = 0; i < m_unreadable.size() && i < kShown; ++i)
        lines << m_unreadable[i];
    if (m_unreadable.size() > kShown)
        lines << QStringLiteral("……共%1处。").arg(m_unreadable.size());
    return lines.join(u'\n');
}

// Steps before anything is read whole: the source's kind, its enabling,
// the periods, the administrator and the warning.
bool InitDataImport::questions(Db& src) {
    // A failed query is read as 0 and refuses the source as well.
    if (!src.scalar(QStringLiteral("SELECT coalesce(FClosed, 0) FROM GLPref")).valueOr(Value(0)).toBool())
        return refused(QStringLiteral("源账套尚未关闭初始化，不能从其中引入初始数据。"));
    m_srcYear = int(db::GetPrefOfDatabase(src, 5).toInt());
    m_srcPeriod = int(db::GetPrefOfDatabase(src, 6).toInt());
    m_year = int(db::GetPrefOfDatabase(m_db, 5).toInt());
    m_period = int(db::GetPrefOfDatabase(m_db, 6).toInt());
    // Different periods are a warning, not a refusal. A source now in period 4 and an open set
    // starting in period 1 of the same year can go on if the user says Yes.
    if (m_srcYear != m_year || m_srcPeriod != m_period) {
        common::Ui().beep();
        const QString q =
            QStringLiteral("警告：源账套会计期间%1年%2期与当前账套会计期间%3年%4期不匹配，如果从源账套引入初始数据，"
                           "有可能会引起账套数据错误。建议先停止引入数据，将当前账套的会计年度和会计期间做如下调整后再从源"
                           "账套中引入数据：    当前账套启用会计年度等于源账套当前会计年度，当前账套启用会计期间等于源账套当前"
                           "会计期间。是否继续引入初始数据？")
                .arg(m_srcYear)
                .arg(m_srcPeriod)
                .arg(m_year)
                .arg(m_period);
        // run() holds a wait cursor for the whole import, so it is switched off while a question
        // is open and on again afterwards.
        common::Ui().setWaitCursor(false);
        const int answer = common::ShowMessageBox(wrapped(q), common::MsgStyle::YesNo | common::MsgStyle::Question,
                                                  QStringLiteral("信息提示"));
        common::Ui().setWaitCursor(true);
        if (answer != common::MsgResult::Yes)
            return refused(QString());
    }
    if (!CheckSourceSetAdministrator(src, common::CurrentSession.userName))
        return refused(QString());
    QString warning = QStringLiteral("警告：如果从外部账套引入初始数据，当前已完成的初始化工作将全部放弃。");
    // GLBal rows of inventory accounts are skipped in readBalances(). If the source has stock rows
    // for its period, the user is told beforehand that the trial balance may not agree.
    if (src.tableExists(QStringLiteral("ICBal")) &&
        src.scalar(QStringLiteral("SELECT 1 FROM ICBal WHERE FPeriod = ? AND FStockID <> 0 LIMIT 1"), {m_srcPeriod})
            .valueOr(Value())
            .toInt() == 1)
        warning += QStringLiteral("因为存货类科目的初始数据不能被引入，可能会导致试算平衡表不平衡。");
    warning += QStringLiteral("是否继续?");
    common::Ui().setWaitCursor(false);
    const int answer = common::ShowMessageBox(wrapped(warning), common::MsgStyle::YesNo | common::MsgStyle::Question,
                                              QStringLiteral("信息提示"));
    common::Ui().setWaitCursor(true);
    if (answer != common::MsgResult::Yes)
        return refused(QString());
    return true;
}

Result<void> InitDataImport::read(Db& src) {
    // Code structure and the special accounts.
    const int levels = int(db::GetPrefOfDatabase(src, 12).toInt());
    // One to six levels are accepted, and the lengths must rise from level to level within 1 to
    // 15. Lengths of 4, 6, 8 pass; 4, 4 fails, because a level must add at least one character.
    if (levels < 1 || levels > 6) {
        m_badStructure = true;
        return Error::data(QStringLiteral("科目级次错误"));
    }
    int previous = 0;
    for (int k = 1; k <= levels; ++k) {
        const int len = int(db::GetPrefOfDatabase(src, 12 + k).toInt());
        if (len < 1 || len > 15 || len <= previous) {
            m_badStructure = true;
            return Error::data(QStringLiteral("科目代码长度错误"));
        }
        previous = len;
    }
    m_pref.push_back({QStringLiteral("FAcLevels"), levels});
    // All six lengths are taken, including those beyond the number of levels, so no length of the
    // open set's old structure is left behind.
    for (int k = 1; k <= 6; ++k)
        m_pref.push_back({QStringLiteral("FAcLen%1").arg(k), db::GetPrefOfDatabase(src, 12 + k)});
    const int specials[] = {19, 20, 21, 31, 30};  // base currency, cash, bank, exchange, earnings
    for (int index : specials) {
        const db::PrefField* f = db::FindPrefField(index);
        if (f)
            m_pref.push_back({QString::fromUtf8(f->column), db::GetPrefOfDatabase(src, index)});
    }
    m_baseCy = db::GetPrefOfDatabase(src, 19).toText().trimmed();

    // Reads a whole table to the end of a list. A missing table is an error unless it is optional.
    // The code below picks tables by back() or by counting from the end, so these calls must keep
    // their order.
    auto take = [&](std::vector<Table>& into, const QString& name, bool optional) -> Result<void> {
        if (!src.tableExists(name)) {
            if (optional)
                return {};
            return Error::data(QStringLiteral("源账套没有表 ") + name);
        }
        auto t = readTable(src, name);
        if (!t)
            return t.error();
        into.push_back(std::move(*t));
        return {};
    };
    if (auto r = take(m_first, QStringLiteral("GLCy"), false); !r)
        return r;
    if (src.tableExists(QStringLiteral("GLRate"))) {
        if (auto r = take(m_first, QStringLiteral("GLRate"), false); !r)
            return r;
    } else {
        // One rate row per period from the currency's own rates.
        const Table& cy = m_first.back();
        Table rates;
        rates.name = QStringLiteral("GLRate");
        rates.cols = {QStringLiteral("FCyID"), QStringLiteral("FPeriod"), QStringLiteral("FBegRate"), QStringLiteral("FEndRate")};
        // A source without GLRate keeps rates on the currency alone. With 12 periods, each
        // currency gets 12 rows carrying the same beginning and ending rate.
        const int periods = int(db::GetPrefOfDatabase(src, 9).toInt());
        for (const auto& row : cy.rows) {
            const QString code = cy.at(row, "FCyID").toText().trimmed();
            // The code "*" is a placeholder and gets no rates.
            if (code == QLatin1String("*"))
                continue;
            for (int p = 1; p <= periods; ++p)
                rates.rows.push_back({Value(code), Value(p), cy.at(row, "FBegRate"), cy.at(row, "FEndRate")});
        }
        // This may move the storage of m_first, after which the reference `cy` must not be used.
        m_first.push_back(std::move(rates));
    }
    for (const char* t : {"GLEmpGroup", "GLCls", "GLObj"})
        if (auto r = take(m_first, QString::fromUtf8(t), false); !r)
            return r;
    // The last three tables taken are GLEmpGroup, GLCls and GLObj, so the classes are the last but
    // one and the items the last. Another table added to that loop would shift this.
    const Table& classes = m_first[m_first.size() - 2];
    const Table& items = m_first.back();
    for (const auto& row : items.rows)
        m_items.insert(QString::number(items.at(row, "FClsID").toInt()) + u'|' + upperKey(items.at(row, "FObjID").toText()));
    for (const auto& row : classes.rows) {
        const qint64 id = classes.at(row, "FClsID").toInt();
        const QString table = classes.at(row, "FObjTableName").toText().trimmed();
        // Classes 1 to 3 are the ones allows() treats by flag. Those above are remembered so that
        // write() can give each of them a property table.
        if (id > 3) {
            m_userClasses.push_back({id, classes.at(row, "FClsName").toText().trimmed()});
            m_classTables.insert(id, table);
        }
        // Property tables are copied when their name starts with Cstm in any case. For a class
        // that names another table, or one the source lacks, no rows are taken here.
        if (!table.startsWith(QLatin1String("Cstm"), Qt::CaseInsensitive) || !src.tableExists(table))
            continue;
        PropertyTable p;
        p.name = table;
        p.cols = src.columns(table);
        auto rows = readTable(src, table);
        if (!rows)
            return rows.error();
        p.rows = std::move(*rows);
        m_properties.push_back(std::move(p));
    }

    if (auto r = take(m_second, QStringLiteral("GLCust"), false); !r)
        return r;
    if (auto r = take(m_second, QStringLiteral("GLDegree"), true); !r)
        return r;
    const bool duties = src.tableExists(QStringLiteral("GLDuty"));
    if (duties)
        if (auto r = take(m_second, QStringLiteral("GLDuty"), false); !r)
            return r;
    if (auto r = take(m_second, QStringLiteral("GLEmp"), false); !r)
        return r;
    if (!duties) {
        // The duty list from the employees' duty texts, which become its codes.
        Table& emp = m_second.back();
        Table list;
        list.name = QStringLiteral("GLDuty");
        list.cols = {QStringLiteral("FDuty"), QStringLiteral("FDutyName")};
        QHash<QString, int> numbers;
        const int at = emp.col("FDuty");
        for (auto& row : emp.rows) {
            if (at < 0)
                break;
            const QString text = row[std::size_t(at)].toText().trimmed();
            if (text.isEmpty())
                continue;
            // Numbers are given in the order the texts first appear. Duties 经理, 会计, 经理 give the
            // codes 1, 2, 1 and two rows in the duty list.
            if (!numbers.contains(text)) {
                numbers.insert(text, int(numbers.size()) + 1);
                // The text was inserted on the line before, so the size of the hash now equals its
                // number.
                list.rows.push_back({Value(numbers.size()), Value(text)});
            }
            row[std::size_t(at)] = Value(QString::number(numbers.value(text)));
        }
        // Placed before GLEmp, which was last, so the duties are written ahead of the employees
        // that use them. The reference `emp` is no longer valid after this.
        m_second.insert(m_second.end() - 1, std::move(list));
    }
    if (auto r = take(m_second, QStringLiteral("GLAcct"), false); !r)
        return r;
    const Table& chart = m_second.back();
    for (const auto& row : chart.rows) {
        const QString code = upperKey(chart.at(row, "FAcctID").toText());
        Account a;
        a.customer = chart.at(row, "FCustomer").toBool();
        a.department = chart.at(row, "FDepartment").toBool();
        a.employee = chart.at(row, "FEmployee").toBool();
        a.inventory = chart.at(row, "FInventory").toBool();
        a.cls = chart.at(row, "FClsID").toInt();
        m_accounts.insert(code, a);
        m_chart.push_back(code);
    }
    std::sort(m_chart.begin(), m_chart.end());

    // Uses the open set's calendar and starting period, not those of the source; the two may
    // differ when the user accepted the warning.
    const QDate cutoff = db::PeriodDate(m_db, m_year, m_period, 1);
    SourceAmounts amounts;
    // The open-item reader gets the same two tests as callbacks, so its bad values land in the
    // same list and the same refusal.
    amounts.read = [this](const Value& v, const QString& where, const char* field) { return amount(v, where, field); };
    amounts.kept = [this](Money m, const QString& where, const char* field) { return kept(m, where, field); };
    auto open = ReadSourceOpenItems(src, cutoff, m_baseCy, amounts);
    if (!open)
        return open.error();
    m_openItems = std::move(*open);

    // Needs the accounts, the sorted chart and the items read above, as each of them filters
    // balance rows.
    if (auto r = readBalances(src); !r)
        return r;
    if (auto r = readAssets(src); !r)
        return r;
    for (const char* t : {"GLUnit", "ICItem", "ICStock"})
        if (auto r = take(m_inventory, QString::fromUtf8(t), true); !r)
            return r;
    return {};
}

Result<void> InitDataImport::readBalances(Db& src) {
    // Movements before the starting period exist only when the set starts in period 2 or later.
    // For period 1 those figures stay 0, and just the beginning balances are taken.
    const bool ytd = m_period >= 2;
    auto row = [&](const QString& acct, int cls, const QString& obj, const QString& cy) -> InitRow& {
        // Creates an empty row on first use and finds it again later, which is how figures of
        // several ledgers meet under one key.
        return m_balances[InitKey{acct, cls, obj, cy}];
    };
    // Gives the account when it is in the chart, has no sub-accounts and may carry the class;
    // otherwise null. Totals of higher accounts in the source are left out this way, so that they
    // are not added on top of their details.
    auto taken = [&](const QString& acct, qint64 cls) {
        auto a = m_accounts.constFind(upperKey(acct));
        return a != m_accounts.constEnd() && isDetail(acct) && allows(*a, cls) ? &*a : nullptr;
    };
    auto hasItem = [&](qint64 cls, const QString& obj) {
        if (cls == 0 && obj == QLatin1String("*"))
            return true;  // the account's own total
        return m_items.contains(QString::number(cls) + u'|' + upperKey(obj));
    };
    auto bal = src.prepare(QStringLiteral("SELECT FAcctID, coalesce(FClsID, 0), coalesce(FObjID, '*'), FCyID, FBase, FBegBal, "
                                          "FDebit, FCredit, FYtdDebit, FYtdCredit FROM GLBal WHERE FPeriod = ? "
                                          "ORDER BY FAcctID, FClsID, FObjID, FCyID, FBase"));
    if (!bal)
        return bal.error();
    bal->bind(1, m_srcPeriod);
    auto walked = bal->forEach([&] {
        const QString acct = bal->getText(0).trimmed(), obj = bal->getText(2).trimmed(), cy = bal->getText(3).trimmed();
        const qint64 cls = bal->getInt(1);
        const Account* a = taken(acct, cls);
        // Besides the account test, rows of inventory accounts and rows whose item is not in the
        // item list are dropped here.
        if (!a || a->inventory || !hasItem(cls, obj))
            return;
        const QString where = balanceRow(acct, cls, obj, cy, m_srcPeriod);
        auto m = [&](int col, const char* field) { return amount(bal->value(col), where, field); };
        const Money beg = m(5, "GLBal.FBegBal");
        // The year to date includes the source's current period, whose movements do not belong to
        // the opening figures. A year to date of 500 with 120 in the period gives 380.
        const Money debit = ytd ? kept(m(8, "GLBal.FYtdDebit") - m(6, "GLBal.FDebit"), where, "GLBal.FYtdDebit-GLBal.FDebit")
                                : Money();
        const Money credit = ytd ? kept(m(9, "GLBal.FYtdCredit") - m(7, "GLBal.FCredit"), where,
                                        "GLBal.FYtdCredit-GLBal.FCredit")
                                 : Money();
        InitRow& r = row(acct, int(cls), obj, cy);
        // A row without FBase holds figures in the row's own currency and fills the ...For
        // columns. For the base currency the same figures also go into the plain columns below;
        // for another currency they come from its FBase row.
        if (!bal->getBool(4)) {
            r.v[opening::kBalFor] = beg;
            r.v[opening::kDebitFor] = debit;
            r.v[opening::kCreditFor] = credit;
            if (cy.compare(m_baseCy, Qt::CaseInsensitive) != 0)
                return;
        }
        r.v[opening::kBal] = beg;
        r.v[opening::kDebit] = debit;
        r.v[opening::kCredit] = credit;
    });
    if (!walked)
        return walked.error();

    auto pnl = src.prepare(QStringLiteral("SELECT FAcctID, coalesce(FClsID, 0), coalesce(FObjID, '*'), FCyID, FBase, fAmt, FYTD "
                                          "FROM GLPnL WHERE FPeriod = ? ORDER BY FAcctID, FClsID, FObjID, FCyID, FBase"));
    if (!pnl)
        return pnl.error();
    pnl->bind(1, m_srcPeriod);
    walked = pnl->forEach([&] {
        const QString acct = pnl->getText(0).trimmed(), obj = pnl->getText(2).trimmed(), cy = pnl->getText(3).trimmed();
        const qint64 cls = pnl->getInt(1);
        if (!taken(acct, cls))
            return;
        const QString where = balanceRow(acct, cls, obj, cy, m_srcPeriod);
        // The same subtraction for profit and loss: what the year had before this period. An FYTD
        // of 900 with an fAmt of 200 gives 700.
        const Money before = ytd ? kept(amount(pnl->value(6), where, "GLPnL.FYTD") - amount(pnl->value(5), where, "GLPnL.fAmt"),
                                        where, "GLPnL.FYTD-GLPnL.fAmt")
                                 : Money();
        InitRow& r = row(acct, int(cls), obj, cy);
        // Split as in the balances: the own-currency figure goes to kFcyYTD, and for the base
        // currency to kYTD as well.
        if (!pnl->getBool(4)) {
            r.v[opening::kFcyYTD] = before;
            if (cy.compare(m_baseCy, Qt::CaseInsensitive) != 0)
                return;
        }
        r.v[opening::kYTD] = before;
    });
    if (!walked)
        return walked.error();

    auto qty = src.prepare(QStringLiteral("SELECT FAcctID, coalesce(FClsID, 0), coalesce(FObjID, '*'), FBegQty, FDebit, FCredit, "
                                          "FYtdDebit, FYtdCredit FROM GLQtyBal WHERE FPeriod = ? "
                                          "ORDER BY FAcctID, FClsID, FObjID"));
    if (!qty)
        return qty.error();
    qty->bind(1, m_srcPeriod);
    walked = qty->forEach([&] {
        const QString acct = qty->getText(0).trimmed(), obj = qty->getText(2).trimmed();
        const int cls = int(qty->getInt(1));
        const QString where = balanceRow(acct, cls, obj, QString(), m_srcPeriod);
        auto q = [&](int col, const char* field) { return amount(qty->value(col), where, field); };
        // Quantities have no currency. They stand in a row of their own under the currency "*",
        // marked by `qty`, and use the ...For columns for amounts of goods instead of money.
        InitRow& r = row(acct, cls, obj, QStringLiteral("*"));
        r.qty = true;
        r.v[opening::kBalFor] = q(3, "GLQtyBal.FBegQty");
        r.v[opening::kDebitFor] =
            ytd ? kept(q(6, "GLQtyBal.FYtdDebit") - q(4, "GLQtyBal.FDebit"), where, "GLQtyBal.FYtdDebit-GLQtyBal.FDebit")
                : Money();
        r.v[opening::kCreditFor] =
            ytd ? kept(q(7, "GLQtyBal.FYtdCredit") - q(5, "GLQtyBal.FCredit"), where, "GLQtyBal.FYtdCredit-GLQtyBal.FCredit")
                : Money();
    });
    if (!walked)
        return walked.error();
    return {};
}

Result<void> InitDataImport::readAssets(Db& src) {
    for (const char* name : {"FAAlter", "FAGroup"}) {
        if (!src.tableExists(QString::fromUtf8(name)))
            continue;
        auto t = readTable(src, QString::fromUtf8(name));
        if (!t)
            return t.error();
        m_assetTables.push_back(std::move(*t));
    }
    // A source without cards or without asset balances simply has no assets to bring; this is no
    // error.
    if (!src.tableExists(QStringLiteral("FACard")) || !src.tableExists(QStringLiteral("FABal")))
        return {};
    auto cards = readTable(src, QStringLiteral("FACard"));
    if (!cards)
        return cards.error();
    // Finds a card by its normalised asset code. If two cards share a code, the later row is the
    // one found.
    QHash<QString, std::size_t> cardOf;
    for (std::size_t i = 0; i < cards->rows.size(); ++i)
        cardOf.insert(upperKey(cards->at(cards->rows[i], "FAssetID").toText()), i);
    // Newest period first: of each asset the newest usable row.
    auto bals = readTable(src, QStringLiteral("FABal"), QStringLiteral("FPeriod BETWEEN 1 AND ? ORDER BY FPeriod DESC, FAssetID"),
                          {m_srcPeriod});
    if (!bals)
        return bals.error();
    Table cardRows{QStringLiteral("FACard"), cards->cols, {}};
    Table balRows{QStringLiteral("FABal"), {}, {}};
    std::vector<int> balCols;
    for (int i = 0; i < bals->cols.size(); ++i) {
        const QString& c = bals->cols[i];
        // These two columns are not carried over, so the open set's rows take the defaults for
        // them.
        if (c.compare(QLatin1String("FDepr"), Qt::CaseInsensitive) == 0 ||
            c.compare(QLatin1String("FDeprPerPeriod"), Qt::CaseInsensitive) == 0)
            continue;
        balCols.push_back(i);
        balRows.cols << c;
    }
    // The order of these columns is the order in which `init` is filled further down: the asset,
    // then six amounts. Change both together.
    Table initRows{QStringLiteral("FAInitBal"),
                   {QStringLiteral("FAssetID"), QStringLiteral("FDebitOrg"), QStringLiteral("FCreditOrg"),
                    QStringLiteral("FDebitDepr"), QStringLiteral("FCreditDepr"), QStringLiteral("FYtdDepr"),
                    QStringLiteral("FYtdDevalue")},
                   {}};
    std::vector<Table> periodRows;  // FABalFor, FABalDept, FABalExpense, FABalDevalue
    QSet<QString> taken;
    QStringList assets;
    for (const auto& b : bals->rows) {
        const QString asset = upperKey(bals->at(b, "FAssetID").toText());
        auto card = cardOf.constFind(asset);
        // A balance row is passed over when its asset has no card, when a newer row of the asset
        // has been taken, or when FService is set. In the last case an older row of the same asset
        // may still be chosen.
        if (card == cardOf.constEnd() || taken.contains(asset) || bals->at(b, "FService").toBool())
            continue;
        const auto& c = cards->rows[*card];
        // Assets put into service in or after the open set's starting period are not opening data
        // and are left out.
        if (db::PeriodOfDate(m_db, cards->at(c, "FServiceDate").toDate()) >= m_period)
            continue;
        taken.insert(asset);
        const int period = int(bals->at(b, "FPeriod").toInt());
        const QString assetId = bals->at(b, "FAssetID").toText().trimmed();
        const QString atPeriod = QStringLiteral("固定资产“%1”第%2期").arg(assetId).arg(period);
        checkCopied(src, *cards, c, QStringLiteral("固定资产“%1”卡片").arg(assetId));
        cardRows.rows.push_back(c);
        std::vector<Value> row;
        for (int i : balCols)
            row.push_back(b[std::size_t(i)]);
        // Whatever period the row came from, it becomes the opening row of the starting period.
        row[std::size_t(balRows.col("FPeriod"))] = Value(m_period);
        // If the newest usable row is older than the source's current period, the asset has no
        // balance in that period. The row is still brought, but with the six listed figures at
        // zero.
        if (period < m_srcPeriod) {
            for (const char* z : {"FOrgVal", "FSalVage", "FAccumDepr", "ForgValA", "FAccumDeprA", "FAccumDevalue"}) {
                const int at = balRows.col(z);
                if (at >= 0)
                    row[std::size_t(at)] = amountLike(row[std::size_t(at)], Money());
            }
        }
        // Done after the zeroing, so a bad value that is dropped anyway cannot stop the import.
        checkCopied(src, balRows, row, atPeriod);
        balRows.rows.push_back(std::move(row));

        const QString id = bals->at(b, "FAssetID").toText();
        std::vector<Value> init{Value(id)};
        // A set starting in period 1 has no earlier movements this year, so the six amounts are
        // zero and the source's figures are not read.
        if (m_period < 2) {
            for (int k = 0; k < 6; ++k)
                init.push_back(Value(Money()));
        } else {
            const QString& where = atPeriod;
            auto m = [&](const char* c) {
                return amount(bals->at(b, c), where, QByteArray(QByteArrayLiteral("FABal.") + c).constData());
            };
            const bool inService = db::PeriodOfDate(m_db, cards->at(c, "FServiceDate").toDate()) >= 1;
            Money debitOrg = m("FYTDDebitOrg") - m("FDebitOrg");
            Money debitDepr = m("FYtdDebitDepr") - m("FDebitDepr");
            // For an asset put into service this year, the year's debits contain its original
            // entry, which is no movement of its own and is taken off. Debits of 1000 for the
            // year, 0 in the period and a service value of 1000 leave 0.
            if (inService) {
                const QString card = QStringLiteral("固定资产“%1”卡片").arg(id.trimmed());
                debitOrg -= amount(cards->at(c, "FOrgValService"), card, "FACard.FOrgValService");
                debitDepr -= amount(cards->at(c, "FDeprService"), card, "FACard.FDeprService");
            }
            init.push_back(Value(kept(debitOrg, where, "FAInitBal.FDebitOrg")));
            init.push_back(Value(kept(m("FYtdCreditOrg") - m("FCreditOrg"), where, "FAInitBal.FCreditOrg")));
            init.push_back(Value(kept(debitDepr, where, "FAInitBal.FDebitDepr")));
            init.push_back(Value(kept(m("FYtdCreditDepr") - m("FCreditDepr"), where, "FAInitBal.FCreditDepr")));
            init.push_back(Value(kept(m("FYtdDepr") - m("FDepr"), where, "FAInitBal.FYtdDepr")));
            init.push_back(Value(kept(m("FYtdDevalue") - m("FDevalue"), where, "FAInitBal.FYtdDevalue")));
        }
        initRows.rows.push_back(std::move(init));

        // The asset's currency, department, expense and impairment rows.
        struct Part {
            const char* table;
            bool keepPeriod;
            int period;
        };
        // FABalFor is read twice: its rows of period -1 keep that period, while those of the
        // chosen period move to the starting period like the rest.
        const Part parts[] = {{"FABalFor", true, -1}, {"FABalFor", false, period}, {"FABalDept", false, period},
                              {"FABalExpense", false, period}, {"FABalDevalue", false, period}};
        // Counts the parts whose table exists, so a part has the same position in periodRows for
        // every asset even when the source lacks some tables. The two reads of FABalFor take
        // separate positions.
        std::size_t slot = 0;
        for (const Part& p : parts) {
            const QString name = QString::fromUtf8(p.table);
            if (!src.tableExists(name))
                continue;
            auto part = readTable(src, name, QStringLiteral("FPeriod = ? AND upper(FAssetID) = upper(?)"), {p.period, id});
            if (!part)
                return part.error();
            if (!p.keepPeriod) {
                const int at = part->col("FPeriod");
                for (auto& r : part->rows)
                    r[std::size_t(at)] = Value(m_period);
            }
            // The first asset creates the collecting table of each position, and later ones append
            // to it.
            if (periodRows.size() <= slot)
                periodRows.push_back(Table{name, part->cols, {}});
            for (auto& r : part->rows) {
                checkCopied(src, *part, r, atPeriod);
                periodRows[slot].rows.push_back(std::move(r));
            }
            ++slot;
        }
        assets << id;
    }
    // write() goes through this list from front to back, so cards come before their balances and
    // the balances before their parts.
    m_assetTables.push_back(std::move(cardRows));
    m_assetTables.push_back(std::move(balRows));
    for (Table& t : periodRows)
        m_assetTables.push_back(std::move(t));
    m_assetTables.push_back(std::move(initRows));
    if (src.tableExists(QStringLiteral("FAExtra"))) {
        auto extra = readTable(src, QStringLiteral("FAExtra"));
        if (!extra)
            return extra.error();
        // Keeps the extra rows of assets that were taken. In this block the name hides the method
        // kept().
        Table kept{extra->name, extra->cols, {}};
        for (auto& r : extra->rows)
            if (taken.contains(upperKey(extra->at(r, "FAssetID").toText())))
                kept.rows.push_back(std::move(r));
        m_assetTables.push_back(std::move(kept));
    }
    return {};
}

// Everything goes through one transaction that is committed in the last line; any error returns
// before that. The phase names are for the hook alone and change nothing here.
Result<void> InitDataImport::write() {
    WriteTransaction tx(m_db);
    if (!tx.active())
        return tx.beginError();
    auto phase = [&](const char* name) {
        if (phaseHook())
            phaseHook()(name, m_db);
    };
    // run() tested this before the questions and the reading, which can take a long time. The test
    // is repeated inside the transaction, in case the set was enabled in between.
    if (auto r = opening::RequireSetNotEnabled(m_db); !r)
        return r;
    phase("tables");
    {
        QStringList sets;
        Params values;
        for (const auto& [column, value] : m_pref) {
            // A column the open set does not have is skipped, and its value with it, so markers
            // and values stay in step.
            if (!m_db.columnExists(QStringLiteral("GLPref"), column))
                continue;
            sets << Db::quoteName(column) + QStringLiteral(" = ?");
            values.push_back(value);
        }
        if (auto r = m_db.exec(QStringLiteral("UPDATE GLPref SET %1").arg(sets.join(u',')), values); !r)
            return r.error();
    }
    // Emptied from the dependent end: balances and transactions before the chart, customers and
    // items, and the currencies last. The inserts below start with the currencies and work back
    // the other way.
    for (const char* t : {"ICInitData", "ICStock", "ICItem", "GLUnit", "FACard", "FAGroup", "FAAlter", "GLInitBal", "GLTrans",
                          "GLAcct", "GLCust", "GLEmp", "GLDegree", "GLDuty", "GLObj", "GLCls", "GLEmpGroup", "GLRate", "GLCy"}) {
        if (!m_db.tableExists(QString::fromUtf8(t)))
            continue;
        if (auto r = m_db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))); !r)
            return r.error();
    }
    for (const Table& t : m_first)
        if (auto r = appendRows(m_db, t); !r)
            return r;
    for (const PropertyTable& p : m_properties) {
        if (m_db.tableExists(p.name))
            continue;  // the open set's own table of that name stays
        QStringList defs;
        bool key = false;
        for (const ColumnInfo& c : p.cols) {
            // A type that safeType() turned down leaves just the column name, which SQLite
            // accepts.
            defs << QString(Db::quoteName(c.name) + u' ' + safeType(c.declaredType)).trimmed();
            if (c.name.compare(QLatin1String("FObjID"), Qt::CaseInsensitive) == 0)
                key = true;
        }
        if (key)
            defs << QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (FClsID, FObjID)");
        if (auto r = m_db.execScript(QStringLiteral("CREATE TABLE %1 (%2)").arg(Db::quoteName(p.name), defs.join(QStringLiteral(", "))));
            !r)
            return r;
        if (auto r = appendRows(m_db, p.rows); !r)
            return r;
    }
    for (const Table& t : m_second)
        if (auto r = appendRows(m_db, t); !r)
            return r;
    phase("open items");
    // Comes after the base lists, so the accounts, customers and items named by the open items are
    // already in place.
    if (auto r = WriteOpenItems(m_db, m_openItems); !r)
        return r;
    phase("balances");
    if (auto r = opening::ReplaceInitRows(m_db, QStringLiteral("GLInitBal"), m_balances); !r)
        return r;
    phase("assets");
    // Balance rows of an asset already in these tables give way to the
    // imported ones (the cards they belonged to are gone).
    for (const Table& t : m_assetTables) {
        // Cards, groups and alteration kinds were emptied above and are inserted plainly. The
        // remaining asset tables were not, so there a row with the same key is replaced.
        const bool balanceTable = t.name != QLatin1String("FACard") && t.name != QLatin1String("FAAlter") &&
                                  t.name != QLatin1String("FAGroup");
        if (!m_db.tableExists(t.name))
            continue;
        if (auto r = appendRows(m_db, t, balanceTable); !r)
            return r;
    }
    phase("inventory");
    for (const Table& t : m_inventory)
        if (m_db.tableExists(t.name))
            if (auto r = appendRows(m_db, t); !r)
                return r;
    for (const char* column : {"FInitChanged", "FICInitChanged"})
        if (auto r = m_db.exec(QStringLiteral("UPDATE GLPref SET %1 = 1").arg(QLatin1String(column))); !r)
            return r.error();
    // Every user class keeps a property table with a row per item: the one
    // it names when that exists, else one made under the class's name.
    for (const auto& [id, name] : m_userClasses) {
        QString table = m_classTables.value(id);
        if (table.isEmpty() || !m_db.tableExists(table)) {
            // A class called 项目 gets the table Cstm_项目. The class record is changed to name it,
            // and the table is created if the open set does not have it yet.
            table = QStringLiteral("Cstm_") + name;
            if (auto r = m_db.exec(QStringLiteral("UPDATE GLCls SET FObjTableName = ? WHERE FClsID = ?"), {table, id}); !r)
                return r.error();
            if (!m_db.tableExists(table)) {
                if (auto r = m_db.execScript(QStringLiteral("CREATE TABLE %1 (FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE "
                                                            "NOCASE NOT NULL, CONSTRAINT PrimaryKey PRIMARY KEY (FClsID, FObjID))")
                                                 .arg(Db::quoteName(table)));
                    !r)
                    return r;
            }
        }
        // A table that lacks one of the two key columns cannot take the rows below and is left as
        // it is.
        if (!m_db.columnExists(table, QStringLiteral("FClsID")) || !m_db.columnExists(table, QStringLiteral("FObjID")))
            continue;
        // Adds a row for each item that has none yet. Rows copied from the source stay untouched,
        // because an existing key is ignored.
        if (auto r = m_db.exec(QStringLiteral("INSERT OR IGNORE INTO %1 (FClsID, FObjID) SELECT FClsID, FObjID FROM GLObj "
                                              "WHERE FClsID = ?")
                                   .arg(Db::quoteName(table)),
                               {id});
            !r)
            return r.error();
    }
    // Written inside the transaction, so the log entry for success is committed together with the
    // data. run() logs 1 at the start and 2 after a failure.
    db::WriteLog(m_db, QStringLiteral("K001"), 3);
    return tx.commit();
}

bool InitDataImport::run() {
    db::WriteLog(m_db, QStringLiteral("K001"), 1);
    common::SetStatusText(QStringLiteral("正在引入初始数据..."));
    common::WaitScope wait;
    // Every way out of run() after this point goes through here, which clears the status text,
    // tells the user and logs a failure. The general failure message is held back when m_told says
    // a reason was given.
    auto end = [&](bool ok) {
        common::SetStatusText(QString());
        if (ok) {
            common::Ui().beep();
            common::ShowMessageBox(QStringLiteral("引入初始数据成功。"), common::MsgStyle::Information,
                                   QStringLiteral("信息提示"));
        } else {
            if (!m_told)
                common::ReportError(QStringLiteral("引入初始数据不成功。"));
            db::WriteLog(m_db, QStringLiteral("K001"), 2);
        }
        return ok;
    };
    // For errors from the database layer: the error is made the current one before the report is
    // shown.
    auto broken = [&](const Error& e) {
        SetCurrentError(e);
        common::ReportError(wrapped(m_path + QStringLiteral("：账套不存在，或者它是一个错误的账套文件。")));
        return end(false);
    };
    // A quick test that spares the user the questions; write() makes the binding one.
    if (db::GetPrefOfDatabase(m_db, 37).toBool()) {
        refused(QStringLiteral("当前账套已经启用，不能再引入初始数据。"));
        return end(false);
    }
    const std::int16_t kind = admin::CheckAccountSetKindReadOnly(m_path);
    if (kind == admin::VersionCheck::Newer) {
        refused(wrapped(QStringLiteral("账套文件'") + m_path + QStringLiteral("'版本不兼容，请使用较新版本的") +
                        admin::ProductTitle() + QStringLiteral("。")));
        return end(false);
    }
    if (kind == admin::VersionCheck::NotAnAccountSet) {
        refused(wrapped(QStringLiteral("'") + m_path + QStringLiteral("'不是一个") + admin::ProductTitle() +
                        QStringLiteral("账套文件或者是一个错误的账套文件。")));
        return end(false);
    }
    Db::Options options;
    // The source is opened for reading only, so the import cannot change it.
    options.mode = Db::Mode::ReadOnly;
    auto source = Db::open(m_path, options);
    if (!source)
        return broken(source.error());
    Db& src = **source;
    if (!questions(src))
        return end(false);
    if (auto r = read(src); !r)
        return broken(r.error());
    // Everything needed is in memory by now. Closing the source here keeps it from being held
    // during the writing, and `src` must not be used from here on.
    source->reset();
    // Checked after the complete read, so the message can name the bad values from all ledgers and
    // asset tables at once.
    if (!m_unreadable.isEmpty()) {
        refused(unreadableText());
        return end(false);
    }
    admin::KeyLockGuard lock(true);
    if (!lock) {
        // Counts as told, so end() logs the failure without adding its general message.
        m_told = true;
        return end(false);
    }
    if (auto r = write(); !r) {
        // This one error has its own wording: the set was enabled between the first test and the
        // transaction.
        if (r.error().code == opening::kSetEnabledMeanwhile) {
            refused(QString::fromUtf8(opening::kSetEnabledMeanwhileText));
            return end(false);
        }
        return broken(r.error());
    }
    lock.release();
    // The session holds a copy of the code structure, which has just changed in the set. It is
    // refreshed after a successful write only, so after a failure it still matches the old chart.
    common::CurrentSession.codeLevels = int(db::GetPrefOfDatabase(m_db, 12).toInt());
    // Going from five levels to three, the lengths of levels 4 and 5 would otherwise keep their
    // old values.
    common::CurrentSession.codeLengths.fill(0);
    for (int k = 1; k <= common::CurrentSession.codeLevels && k <= 6; ++k)
        common::CurrentSession.codeLengths[std::size_t(k - 1)] = int(db::GetPrefOfDatabase(m_db, 12 + k).toInt());
    common::CurrentSession.baseCurrency = m_baseCy;
    return end(true);
}

}  // namespace

void SetInitImportPhaseHook(InitImportPhaseHook hook) { phaseHook() = std::move(hook); }

// Does not ask for the user's role in the target or the source's version number;
// StartInitDataImport() does that. A new object per call gives each import empty lists.
bool ImportInitData(Db& target, const QString& sourcePath) {
    InitDataImport run(target, sourcePath);
    return run.run();
}

bool StartInitDataImport() {
    Db* db = db::CurrentDb();
    if (!db)
        return false;
    if (!admin::HasRole(1)) {
        common::ShowInfo(wrapped(common::CurrentSession.userName +
                                 QStringLiteral("：您不是系统管理员。只有系统管理员才能引入初始数据。")));
        return false;
    }
    QString path;
    if (!ChooseSourceAccountSet(path, QStringLiteral("引入初始数据的源账套")))
        return false;
    // Detection works on a copy, so `path` stays as the user chose it for the import and the
    // messages.
    QString probe = path;
    const int version = admin::DetectAccountSetVersion(probe);
    if (version == 544 || version == 624 || version == 800 || version == 1024 || version == 1280)
        return ImportInitData(*db, path);
    // Versions in these ranges are known but need an upgrade first, and the message says so. For
    // instance 600 gets that message, while 700 is in neither list and is reported as no account
    // set.
    if ((version >= 48 && version <= 531) || (version >= 592 && version <= 611) || (version >= 768 && version <= 787)) {
        common::ShowInfo(wrapped(path + QStringLiteral("是") + admin::AccountSetVersionText(path) +
                                 QStringLiteral("的账套文件, 请进行账套升级后再引入初始数据。")));
        return false;
    }
    common::ShowInfo(wrapped(path + QStringLiteral("不是一个") + admin::ProductTitle() + QStringLiteral("的账套文件。")));
    return false;
}

}  // namespace qb::exchange
