// PA .. PT: property 1 .. 20 of the items of a class, from the class's own
// property table (its FClsID, FObjID and one column per property).
#include "common/text_helpers.h"
#include "platform/sql/db.h"
#include "reports/report_functions.h"
#include "reports/report_lookups.h"

namespace qb::reports {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The two key columns identify the item and are not properties, so they must not take up a
// property number.
bool isKeyColumn(const QString& name) {
    return name.compare(QLatin1String("FClsID"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("FObjID"), Qt::CaseInsensitive) == 0;
}

// 1 for "PA" ... 20 for "PT"; 0 for any other name (letter case counts).
int propertyNumber(const QString& name) {
    if (name.size() != 2 || name[0] != u'P')
        return 0;
    const char16_t c = name[1].unicode();
    // "PC" gives 3, while "PU" lies past the last property and gives 0.
    return c >= u'A' && c <= u'T' ? int(c - u'A') + 1 : 0;
}

}  // namespace

// Both results are also starting values: text properties are joined onto text and numeric ones
// added to number. The checks run in a fixed order and the first that fails puts its message into
// text, leaving number as it was.
void RequestItemProperty(Db& db, const QString& name, const QString& params, double& number, QString& text) {
    LookupsUse lookups(db);
    ReportLookups& l = *lookups;
    auto refuse = [&](const char* t) { text = u(t); };
    auto failed = [&] { text = QString::fromUtf8(kReadFailedText); };
    if (!l.refresh()) {
        failed();
        return;
    }

    // Accounts, class, items: the class is trimmed only when items follow.
    const qsizetype c1 = params.indexOf(u',');
    // "1001:1009,Dept,01:05" splits into accounts "1001:1009", class "Dept" and items "01:05".
    // Commas after the second stay in the item part.
    const QString accountPart = c1 < 0 ? params : params.left(c1);
    QString className, itemPart;
    if (c1 >= 0) {
        const QString rest = params.mid(c1 + 1);
        const qsizetype c2 = rest.indexOf(u',');
        if (c2 < 0) {
            className = rest;
        } else {
            className = common::TrimBlanks(rest.left(c2));
            itemPart = rest.mid(c2 + 1);
        }
    }
    QString acctFrom, acctTo, itemFrom, itemTo;
    common::SplitAtColon(itemPart, itemFrom, itemTo);
    common::SplitAtColon(accountPart, acctFrom, acctTo);

    // A blank first account starts the range at index 0, and a blank last one gives an empty key.
    const int start = IsBlankText(acctFrom) ? 0 : l.lowerBound(acctFrom);
    const QString toKey = IsBlankText(acctTo) ? QString() : acctTo.toUpper();
    if (!IsBlankText(className)) {
        if (!IsBlankText(acctFrom) && l.accountIndex(acctFrom) < 0)
            return refuse(FunctionText::NoAccount);
        if (!l.detailKeepsItemsUpTo(start, toKey))
            return refuse(FunctionText::NoItemsKept);
    }
    // 0 stands for no class; any item given is then refused, and so is the request as a whole
    // further down.
    std::int32_t cls = 0;
    if (!l.findItemClassByName(className, cls))
        return refuse(FunctionText::BadClass);
    if (cls != 0) {
        if (!IsBlankText(acctFrom) && l.accountIndex(acctFrom) < 0)
            return refuse(FunctionText::NoAccount);
        if (!l.detailKeepsClassUpTo(start, toKey, cls))
            return refuse(FunctionText::ClassNotKept);
    }
    // Each end that is given must be an existing item; blank ends are skipped.
    for (const QString* end : {&itemFrom, &itemTo}) {
        if (IsBlankText(*end))
            continue;
        if (cls == 0)
            return refuse(FunctionText::BadItem);
        auto exists = l.itemExists(cls, *end);
        if (!exists)
            return failed();
        if (!*exists)
            return refuse(FunctionText::BadItem);
    }
    // Ends given backwards are exchanged, so "05:01" reads as 01 to 05. Letter case does not count
    // in the comparison.
    if (!IsBlankText(itemFrom) && !IsBlankText(itemTo) && itemFrom.toUpper() > itemTo.toUpper())
        std::swap(itemFrom, itemTo);
    if (cls != 0) {
        auto items = l.items(cls);
        if (!items)
            return failed();
        if ((*items)->codes.empty())
            return refuse(FunctionText::ClassWithoutItems);
    }
    // The function name is judged only after the arguments, so a wrong argument is reported before
    // a wrong name.
    const int n = propertyNumber(name);
    if (n == 0)
        return refuse(FunctionText::BadFunction);
    if (cls == 0)
        return refuse(FunctionText::PropertyNeedsItems);

    // The property table: the class's own table, and only one that exists.
    const QString table = l.classTable(cls);
    // The table name becomes part of the SQL text below, so a missing class, an empty name or an
    // absent table must end here.
    if (!l.classExists(cls) || table.isEmpty() || !db.tableExists(table))
        return refuse(FunctionText::ClassWithoutItems);
    const std::vector<ColumnInfo> columns = db.columns(table);
    // Keeps the table's column order, which decides the property numbers. The pointers refer into
    // columns, so that vector must not change while they are used.
    std::vector<const ColumnInfo*> properties;
    for (const ColumnInfo& c : columns) {
        if (!isKeyColumn(c.name))
            properties.push_back(&c);
    }
    // The property must exist once the two keys are set aside: a table of five columns has three
    // properties, so "PC" passes and "PD" is refused.
    if (int(columns.size()) - 2 < n || int(properties.size()) < n)
        return refuse(FunctionText::PropertyOutOfRange);
    const ColumnInfo& column = *properties[size_t(n - 1)];
    const QString type = column.baseType;
    // The column type picks the handling: dates and texts are joined as text, and any other type
    // is summed as a number.
    const bool isDate = type == QLatin1String("DATE") || type == QLatin1String("DATETIME");
    const bool isText = type.contains(QLatin1String("TEXT")) || type.contains(QLatin1String("CHAR")) ||
                        type == QLatin1String("MEMO") || type == QLatin1String("LONGTEXT");

    // Names cannot be bound as parameters and are quoted instead, while the values are bound. The
    // sort order is also the order of the joined texts.
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE FClsID = ? AND FObjID >= ? AND FObjID <= ? "
                                       "ORDER BY FObjID")
                            .arg(Db::quoteName(column.name), Db::quoteName(table)));
    if (!q)
        return failed();
    q->bindAll({cls, itemFrom, itemTo});
    // The walk works on copies, so a read that fails halfway leaves no partial sum in number.
    QString joined = text;
    double sum = number;
    auto walked = q->forEach([&] {
        QString value;
        if (isDate) {
            const QDate d = q->isNull(0) ? QDate() : q->getDate(0);
            value = d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        } else if (isText) {
            value = q->isNull(0) ? QString() : q->getText(0);
        } else {
            sum += q->isNull(0) ? 0.0 : q->value(0).toDouble();
            // Ends this row only; a numeric property adds nothing to the text.
            return;
        }
        // A space goes only between two non-empty pieces, so "A", an empty value and "B" give "A
        // B".
        if (!joined.isEmpty() && !value.isEmpty())
            joined += u' ';
        joined += value;
    });
    if (!walked)
        return failed();
    text = joined;
    number = sum;
}

}  // namespace qb::reports
