/*
 * Builds and splits texts whose columns are counted in GBK bytes, not in QString characters.
 */
#include "common/coded_list.h"

#include "platform/text/gbk_text.h"

namespace qb::common {

QString CodedItemText(const QString& name, const QString& code, int width) {
    QString head = ByteLen(name) > width ? LeftBytes(name, width) : name;
    // Measured on the cut text, since a cut before a two-byte character can leave 39 bytes of 40.
    const int pad = width - ByteLen(head);
    if (pad > 0) head += QString(pad, QLatin1Char(' '));
    return head + code;
}

QString CodedItemCode(const QString& text, int width) {
    if (ByteLen(text) <= width) return QString();
    return MidBytes(text, width + 1);
}

QString CodedItemName(const QString& text, int width) {
    return LeftBytes(text, width).trimmed();
}

unsigned RowBackColor(int row) {
    return row % 2 != 0 ? 0xFFFFFFu : (241u << 16) | (242u << 8) | 253u;
}

}  // namespace qb::common
