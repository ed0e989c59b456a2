/*
 * Reads one dBase text field and gives its text without trailing blanks, or nullopt when the bytes
 * do not read as plain GBK text.
 */
#include "exchange/file_text.h"

#include "platform/dbf/dbf_table.h"
#include "platform/text/gbk_text.h"

namespace qb::exchange {

std::optional<QString> CheckedDbfText(const dbf::DbfTable& table, int record, const QString& field) {
    if (!table.hasField(field))
        return QString();
    const std::optional<QByteArray> raw = table.bytes(record, field);
    if (!raw)
        return std::nullopt;
    QByteArray bytes = *raw;
    // Only NULs or blanks may follow a NUL: AB, blank, NUL, NUL becomes AB, while AB, NUL, C is
    // refused.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        for (qsizetype i = nul; i < bytes.size(); ++i)
            if (bytes.at(i) != '\0' && bytes.at(i) != ' ')
                return std::nullopt;
        bytes.truncate(nul);
    }
    while (bytes.endsWith(' '))
        bytes.chop(1);
    const QString text = FromGbk(bytes);
    for (const QChar c : text)
        if (c == QChar(0xFFFD) || c.unicode() < 0x20)
            return std::nullopt;
    return text;
}

}  // namespace qb::exchange
