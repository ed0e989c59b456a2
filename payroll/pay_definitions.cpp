/*
 * Reads, checks and saves pay definitions with their items, employee conditions and page settings.
 * The two Refuse functions return the message to show, or nullopt when the input may stand, and
 * RefusePayConditions also rewrites values into the form to be stored. SavePayDefinition calls
 * neither of them, so a caller runs both first and then passes on the list that
 * RefusePayConditions changed. The caption functions turn the stored field and comparison numbers
 * into text.
 */
#include "payroll/pay_definitions.h"

#include "common/app_session.h"
#include "common/date_helpers.h"
#include "common/text_helpers.h"
#include "platform/sql/db.h"

#include <QDate>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// Fields count from 1 and the array from 0, so field 3 reads captions[2], "职务". A number outside 1
// to 10, such as a pay item's 1005, gives an empty string.
QString PayConditionFieldCaption(int field) {
    static const char* const captions[] = {"部门",     "职员类别", "职务",     "文化程度", "职员代码",
                                           "职员姓名", "性别",     "身份证号", "银行帐号", "入职日期"};
    return field >= 1 && field <= 10 ? u(captions[field - 1]) : QString();
}

// Comparisons count from 0, unlike the fields, so 6 reads captions[6], "Like"; numbers outside 0
// to 8 give an empty string.
QString PayComparisonCaption(int comp) {
    static const char* const captions[] = {"等于",     "不等于", "大于", "大于等于", "小于",
                                           "小于等于", "Like",   "为空值", "不为空值"};
    return comp >= 0 && comp <= 8 ? u(captions[comp]) : QString();
}

Result<std::vector<PayCondition>> ReadPayConditions(Db& db, int definition) {
    std::vector<PayCondition> out;
    auto q = db.prepare(QStringLiteral("SELECT FMore, FEmpItem, FComp, FValue FROM GLEmpFilter WHERE FFilterID = ? "
                                       "ORDER BY FSerial"));
    if (!q)
        return q.error();
    q->bind(1, definition);
    auto r = q->forEach([&] {
        out.push_back({int(q->getInt(0)), int(q->getInt(1)), int(q->getInt(2)), q->isNull(3) ? QString() : q->getText(3)});
    });
    if (!r)
        return r.error();
    return out;
}

// Stops at the first refused row. Rows before it may already have been rewritten, since values are
// changed in place. Rows beyond kMaxPayConditions are not checked, and SavePayDefinition does not
// store them either.
std::optional<QString> RefusePayConditions(std::vector<PayCondition>& conditions, int* row) {
    // Indexed by field - 1. The empty entries belong to the code, identity number and hire date,
    // which have messages of their own below.
    static const char* const captions[] = {"部门：", "职员类别：", "职务：", "文化程度：", "",
                                           "职员姓名：", "性别：", "", "银行账号：", ""};
    for (int i = 0; i < int(conditions.size()) && i < kMaxPayConditions; ++i) {
        PayCondition& c = conditions[size_t(i)];
        if (row)
            *row = i;
        const QString at = QString::number(i + 1) + u("行，4列。");
        // These two comparisons take no value, so anything typed is cleared and the checks for the
        // field are skipped.
        if (c.comp == kCompIsEmpty || c.comp == kCompNotEmpty) {
            c.value.clear();
            continue;
        }
        const QString v = c.value.trimmed();
        switch (c.field) {
        case kCondDept:
        case kCondGroup:
        case kCondDuty:
        case kCondDegree:
        case kCondSex:
            if (v.isEmpty())
                return u("请选择") + u(captions[c.field - 1]) + at;
            break;
        case kCondCode:
        case kCondId: {
            bool ok = false;
            (void)v.toDouble(&ok);
            // The conversion is only a test. The typed text is what gets stored, so a code such as
            // "007" keeps its zeros.
            if (!ok)
                return u("请输入一个数值：") + at;
            break;
        }
        case kCondHireDate: {
            // Read in the user's date order (a four-digit year first is
            // year-month-day whatever the order); eight digits are one too.
            QDate d = common::ParseDateText(v);
            if (!d.isValid())
                d = QDate::fromString(v.trimmed(), QStringLiteral("yyyyMMdd"));
            if (!d.isValid()) {
                const int order = common::CurrentSession.dateOrder;
                return (order == 1   ? u("请输入一个正确的日期(日/月/年)：")
                        : order == 2 ? u("请输入一个正确的日期(月/日/年)：")
                                     : u("请输入一个正确的日期(年/月/日)：")) +
                       at;
            }
            // Written back as ISO text, so the stored condition does not depend on the date order
            // of the user who typed it.
            c.value = d.toString(Qt::ISODate);
            break;
        }
        default:
            // Reached by the name, the bank account and pay items. Pay items are numbered above
            // 1000 and have no entry in the captions, hence the general wording for them.
            if (v.isEmpty())
                return u("请输入") + (c.field > 1000 ? u("条件值：") : u(captions[c.field - 1])) + at;
            c.value = v;
        }
    }
    if (row)
        *row = -1;
    return std::nullopt;
}

std::optional<QString> RefusePayDefinition(const PayDefinitionSave& d) {
    // Kinds 0 and 10 count as filters and the rest as reports. This affects only the wording for a
    // blank name, and only while the report is new.
    const bool report = d.kind != 0 && d.kind != 10;
    if (d.name.trimmed().isEmpty())
        return report && d.id < 0 ? u("请输入自定义工资表名称。") : u("请输入过滤器名称。");
    // The limit is in bytes of the trimmed name; by the message's own count ten Chinese characters
    // just fit and an eleventh is refused.
    if (common::ByteLen(d.name.trimmed()) > 20)
        return u("请将其名称控制在20字符（或10汉字）以内！");
    if (d.items.empty())
        return u(kNoDefinitionItemsText);
    return std::nullopt;
}

QString PayDefinitionLogId(const QString& name) {
    const QString n = name.trimmed();
    if (n == u("工资条"))
        return QStringLiteral("G004001");
    if (n == u("工资发放表"))
        return QStringLiteral("G004002");
    if (n == u("工资汇总表"))
        return QStringLiteral("G004003");
    return QString();
}

// A negative id creates a definition, any other updates that one. An update changes the name but
// not fType, so `d.kind` then only decides whether page settings are written. An early return
// leaves the transaction uncommitted, so the tables change together or not at all.
Result<int> SavePayDefinition(Db& db, const PayDefinitionSave& d) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    int id = d.id;
    const QString name = d.name.trimmed();
    if (id < 0) {
        auto next = db.scalar(QStringLiteral("SELECT coalesce(max(FFilterID), 0) + 1 FROM PAFilter"));
        if (!next)
            return next.error();
        // One above the highest id, but at least 1: a highest id of 7 gives 8, an empty table
        // gives 1, and a highest id of -5 gives 1 rather than -4.
        id = int(std::max<std::int64_t>(1, next->toInt()));
        if (auto r = db.exec(QStringLiteral("INSERT INTO PAFilter (FFilterID, FFilterName, fType) VALUES (?, ?, ?)"),
                             {id, name, d.kind});
            !r)
            return r.error();
        // A new definition has no two-level headings, whatever a deleted
        // one of the same number left behind.
        if (db.tableExists(QStringLiteral("LdgDblHead")))
            if (auto r = db.exec(QStringLiteral("DELETE FROM LdgDblHead WHERE FFilterID = ?"), {id}); !r)
                return r.error();
    } else if (auto r = db.exec(QStringLiteral("UPDATE PAFilter SET FFilterName = ? WHERE FFilterID = ?"), {name, id});
               !r) {
        return r.error();
    }
    // The item list is replaced as a whole, so items no longer chosen disappear. OR IGNORE keeps
    // an item listed twice from failing the save on a key conflict.
    if (auto r = db.exec(QStringLiteral("DELETE FROM PAFilterItem WHERE FFilterID = ?"), {id}); !r)
        return r.error();
    for (int item : d.items)
        if (auto r = db.exec(QStringLiteral("INSERT OR IGNORE INTO PAFilterItem (FFilterID, FItemID) VALUES (?, ?)"),
                             {id, item});
            !r)
            return r.error();
    if (auto r = db.exec(QStringLiteral("DELETE FROM GLEmpFilter WHERE FFilterID = ?"), {id}); !r)
        return r.error();
    for (size_t i = 0; i < d.conditions.size() && i < size_t(kMaxPayConditions); ++i) {
        const PayCondition& c = d.conditions[i];
        // The link is normalised on the way in: the first row gets -1 whatever it holds, later
        // rows keep 1 and anything else becomes 0. Links of 1, 1, -1 are stored as -1, 1, 0. Rows
        // are inserted in list order, without a value for FSerial, by which ReadPayConditions
        // sorts.
        if (auto r = db.exec(QStringLiteral("INSERT INTO GLEmpFilter (FFilterID, FMore, FEmpItem, FComp, FValue) "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             {id, i == 0 ? -1 : (c.more == 1 ? 1 : 0), c.field, c.comp, c.value});
            !r)
            return r.error();
    }
    const int kind = d.kind;
    if (kind == 2 || kind == 20 || kind == 3 || kind == 30) {
        // A second key one above the first is stored as 0: keys 2 and 3 give 2 and 0, while 2 and
        // 4 stay as they are.
        const int second = d.secondKey == d.firstKey + 1 ? 0 : d.secondKey;
        auto has = db.scalar(QStringLiteral("SELECT count(*) FROM BankPayFile WHERE FSNO < 0 AND FPayItemID = ?"),
                             {QString::number(id)});
        if (!has)
            return has.error();
        // The settings borrow the BankPayFile columns: FItemType holds the page break as 1 or 0,
        // FItemLen the first key and FPointLen the second. A negative FSNO marks such rows, and a
        // new one takes the negated id as FSerialID, so definition 12 gets -12.
        if (has->toInt() > 0) {
            if (auto r = db.exec(QStringLiteral("UPDATE BankPayFile SET FItemType = ?, FItemLen = ?, FPointLen = ? "
                                                "WHERE FSNO < 0 AND FPayItemID = ?"),
                                 {d.pageBreak ? 1 : 0, d.firstKey, second, QString::number(id)});
                !r)
                return r.error();
        } else if (auto r = db.exec(QStringLiteral("INSERT INTO BankPayFile (FSerialID, FSNO, FItemName, FItemType, "
                                                   "FItemLen, FPointLen, FPayItemID) VALUES (?, -1, 'payRpt', ?, ?, "
                                                   "?, ?)"),
                                    {-id, d.pageBreak ? 1 : 0, d.firstKey, second, QString::number(id)});
                   !r) {
            return r.error();
        }
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return id;
}

}  // namespace qb::payroll
