/*
 * Searches the journal's listed entries for one that meets the find condition rows.
 * FindMatchingRow loads each listed entry's GLVch record by FID and wraps it as a column lookup;
 * FindConditionsHold folds the rows over that lookup, and RowHolds decides a single row by turning
 * the typed text into a value and comparing it with the record's. NextVoucherStart supplies the
 * index from which a repeated search goes on, so that it leaves the voucher already found.
 */
#include "voucher/journal/journal_find.h"

#include "common/date_helpers.h"
#include "platform/sql/db.h"

#include <QHash>
#include <algorithm>

namespace qb::voucher {

namespace {

enum class Kind { Text, Number, Date };

// Number and class fields compare as doubles and dates as dates; currency, account, plain text and
// any other type fall through to text comparison.
Kind KindOf(int dataType) {
    switch (dataType) {
    case QueryDataType::Number:
    case QueryDataType::ItemClass: return Kind::Number;
    case QueryDataType::Date: return Kind::Date;
    default: return Kind::Text;
    }
}

// The typed comparison value; Null when the text is empty or does not read
// as the field's type.
Value ComparisonValue(const QString& text, int dataType) {
    if (text.isEmpty())
        return Value::null();
    switch (KindOf(dataType)) {
    case Kind::Number: {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        return ok ? Value(v) : Value::null();
    }
    case Kind::Date: {
        // Read as the find dialog accepted it and as the filter reads it:
        // ISO, or in the user's date order.
        QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
        if (!d.isValid())
            d = common::ParseDateText(text);
        return d.isValid() ? Value(d) : Value::null();
    }
    case Kind::Text: break;
    }
    return Value(text);
}

// -1, 0, 1 of the record's value against the comparison value.
int Compare(const Value& record, const Value& wanted, Kind kind) {
    // Expects both values to be present; RowHolds tests for missing ones first. Text is ordered
    // character by character, not by magnitude, so "1002" comes before "101".
    switch (kind) {
    case Kind::Number: {
        const double a = record.toDouble(), b = wanted.toDouble();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case Kind::Date: {
        const QDate a = record.toDate(), b = wanted.toDate();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case Kind::Text: break;
    }
    const int c = QString::compare(record.toText(), wanted.toText(), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Works in three steps: convert the typed value, choose the column that answers for the field,
// then apply the comparison code to the two.
bool RowHolds(const FilterCondition& row, const QueryField& field, const EntryColumn& column) {
    const Value wanted = ComparisonValue(row.value, field.dataType);
    Value record;
    if (field.field.compare(QLatin1String("FClsID"), Qt::CaseInsensitive) == 0) {
        // The item class asked for is met by an entry carrying that kind of
        // item, whatever FClsID holds.
        const int asked = wanted.isMissing() ? 0 : int(wanted.toDouble());
        // Classes 1 to 3 are judged by their own item column. Asked for 2, an entry with a filled
        // FDeptID yields 2 and so equals the value asked for; one with a blank FDeptID yields 0
        // and does not. An entry that fills several of these columns can therefore meet several
        // classes.
        const char* const itemColumns[] = {"FCustID", "FDeptID", "FEmplID"};
        if (asked >= 1 && asked <= 3)
            record = column(QString::fromLatin1(itemColumns[asked - 1])).toText().trimmed().isEmpty() ? Value(0)
                                                                                                      : Value(asked);
        else
            record = column(QStringLiteral("FClsID"));
    } else if (field.field.compare(QLatin1String("FObjID"), Qt::CaseInsensitive) == 0) {
        // A "代码" field always names FObjID, so its classId picks the real column: classes 1 to 3
        // are read from their own columns, any other class from FObjID itself.
        const char* name = field.classId == 1   ? "FCustID"
                           : field.classId == 2 ? "FDeptID"
                           : field.classId == 3 ? "FEmplID"
                                                : "FObjID";
        record = column(QString::fromLatin1(name));
    } else {
        record = column(field.field);
    }
    const Kind kind = KindOf(field.dataType);
    switch (row.compare) {
    case Comparison::Equal:
    case Comparison::Greater:
    case Comparison::GreaterOrEqual:
    case Comparison::Less:
    case Comparison::LessOrEqual: {
        // A missing side makes these five comparisons false. NotEqual below turns the same case
        // into true, which keeps Equal and NotEqual exact opposites.
        if (record.isMissing() || wanted.isMissing())
            return false;
        const int c = Compare(record, wanted, kind);
        switch (row.compare) {
        case Comparison::Equal: return c == 0;
        case Comparison::Greater: return c > 0;
        case Comparison::GreaterOrEqual: return c >= 0;
        case Comparison::Less: return c < 0;
        default: return c <= 0;
        }
    }
    case Comparison::NotEqual:
        return record.isMissing() || wanted.isMissing() || Compare(record, wanted, kind) != 0;
    case Comparison::IsEmpty: return record.isMissing() || record.toText().isEmpty();
    case Comparison::NotEmpty:
        // For the class field a stored 0 means that no class is set, so the number is tested; its
        // text "0" would count as filled.
        if (field.classId == kItemClassFieldId)
            return !record.isMissing() && record.toDouble() != 0;
        return !record.isMissing() && !record.toText().isEmpty();
    case Comparison::Contains: return record.toText().contains(row.value, Qt::CaseSensitive);
    case Comparison::NotContains: return !record.toText().contains(row.value, Qt::CaseSensitive);
    // A code outside the Comparison list, such as the default 0 of an untouched row, is met by no
    // entry.
    default: return false;
    }
}

}  // namespace

bool FindConditionsHold(const ConditionRows& rows, const std::vector<QueryField>& fields, const EntryColumn& column) {
    bool result = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FilterCondition& row = rows[i];
        // The first row without a usable field ends the list, so rows after a gap are ignored even
        // when filled in. The upper bound keeps an index from a longer field list from reading
        // past this one.
        if (row.field < 1 || row.field >= int(fields.size()))
            break;
        const bool holds = RowHolds(row, fields[size_t(row.field)], column);
        // The first result replaces the initial true instead of joining it; otherwise an 或 on the
        // second row could never matter. With A true, B false and C false, A 或 B 且 C runs true,
        // true, false and ends false, where the usual precedence would give true.
        if (i == 0)
            result = holds;
        else if (row.joiner == 0)
            result = result && holds;
        else
            result = result || holds;
    }
    return result;
}

// Steps at least once, then on to the next row whose entryId is 0, the first entry of a voucher.
// With entry ids 0, 1, 2, 0, 1 and current 1 the result is 3; from 3 it is 5, the list's size,
// from which FindMatchingRow finds nothing.
int NextVoucherStart(const std::vector<JournalRow>& rows, int current) {
    const int n = int(rows.size());
    int i = current;
    if (i < n) {
        do
            ++i;
        while (i < n && rows[size_t(i)].entryId != 0);
    }
    return i;
}

std::optional<int> FindMatchingRow(Db& db, const std::vector<JournalRow>& rows, int from,
                                   const ConditionRows& conditions, const std::vector<QueryField>& fields) {
    // All columns are selected because the condition rows may name any field of the list.
    auto q = db.prepare(QStringLiteral("SELECT * FROM GLVch WHERE FID = ?"));
    if (!q)
        return std::nullopt;
    QHash<QString, int> columns;
    for (int i = std::max(from, 0); i < int(rows.size()); ++i) {
        // SQLite takes no new bindings while a statement is still on a row, so the reset has to
        // come before the bind.
        q->reset();
        q->bind(1, rows[size_t(i)].entryFid);
        auto found = q->next();
        if (!found || !*found)
            continue;  // a row removed since the list was built matches nothing
        // The name-to-position map is filled once, from the first record found, and serves all
        // later ones since the statement stays the same. Names are lowered here and in the lookup,
        // which makes the lookup ignore case.
        if (columns.isEmpty())
            for (int c = 0; c < q->columnCount(); ++c)
                columns.insert(q->columnName(c).toLower(), c);
        // Reads from the statement's current row, so it is valid only until the next reset or
        // step. A name that GLVch does not have reads as Null.
        const EntryColumn column = [&](const QString& name) {
            const int c = columns.value(name.toLower(), -1);
            return c < 0 ? Value::null() : q->value(c);
        };
        if (FindConditionsHold(conditions, fields, column)) {
            q->reset();
            return i;
        }
    }
    q->reset();
    return std::nullopt;
}

}  // namespace qb::voucher
