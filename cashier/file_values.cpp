/*
 * Turns the text cells of a DBF exchange file into amounts and 32-bit whole numbers, or into an
 * error that names the record and field. Both readers trim the cell, return an empty optional for
 * a blank, check the form with a pattern and then the range, so nothing is silently rounded or
 * cut.
 */
#include "cashier/file_values.h"

#include "platform/dbf/dbf_table.h"

#include <QRegularExpression>
#include <limits>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

Error refused(int record, const QString& field, const QString& value, const char* what) {
    return Error::data(u("第") + QString::number(record + 1) + u("条记录的") + field + u("“") + value + u("”") +
                       u(what));
}

}  // namespace

Result<void> CheckFileRecordCount(const dbf::DbfTable& t) {
    if (t.recordCount() <= kMaxFileRecords)
        return {};
    return Error::data(u("文件中有") + QString::number(t.recordCount()) + u("条记录，一次最多能引入") +
                       QString::number(kMaxFileRecords) + u("条记录，请把文件分成几个较小的文件后再引入。"));
}

Result<std::optional<Money>> FileAmount(const dbf::DbfTable& t, int record, const QString& field) {
    const QString text = t.text(record, field).value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::optional<Money>();
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const auto match = number.match(text);
    if (!match.hasMatch())
        return refused(record, field, text, "不是金额。");
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        // Looks only past the decimals Money holds, so trailing zeros pass: in "1.23450" i starts
        // at 6 on a '0', while "1.23456" has a '6' there and is refused.
        for (qsizetype i = point + 1 + Money::Decimals; i < text.size(); ++i)
            if (text[i] != QLatin1Char('0'))
                return refused(record, field, text, "的小数位超过4位。");
    }
    const std::optional<Money> m = Money::parse(text);
    if (!m || m->raw() > kLargestFileAmountRaw || m->raw() < -kLargestFileAmountRaw)
        return refused(record, field, text, "超出金额范围。");
    return m;
}

Result<std::optional<int>> FileWholeNumber(const dbf::DbfTable& t, int record, const QString& field) {
    const QString text = t.text(record, field).value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::optional<int>();
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+(\\.0*)?$"));
    if (!whole.match(text).hasMatch())
        return refused(record, field, text, "不是整数。");
    bool ok = false;
    // The pattern allowed only zeros after the point, so "12.00" can be cut to "12". Parsing as
    // 64-bit lets 2147483648 reach the range check instead of wrapping.
    const qlonglong v = text.section(QLatin1Char('.'), 0, 0).toLongLong(&ok);
    if (!ok || v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
        return refused(record, field, text, "超出整数范围。");
    return std::optional<int>(int(v));
}

}  // namespace qb::cashier
