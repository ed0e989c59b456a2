#pragma once
// Answers of the pre-printed form engine's value events that every window
// shares: the common placeholders (CURDATE, COMPANYNAME, PAGENO, ...), the
// voucher-list fields and the number formats of fields.
#include <QString>
#include <cstdint>
#include <functional>

namespace qb {
class Db;
}
namespace qb::note {
class NotePrinter;
}

namespace qb::common {

// True when the name (compared in upper case) is a common placeholder; the
// value is then set (or, for sheet values of a record beyond the record
// count, left as it came).  Records and entries count from 1; periodText is
// the period caption of the calling window's filter.
bool FillStandardNoteField(Db& db, const note::NotePrinter& printer, const QString& name, int record,
                           std::int32_t entry, QString& value, const QString& periodText = QString());

// The text of a voucher print control's cell: (voucher from 0, placeholder,
// entry from 0).
using VoucherCellText = std::function<QString(int voucher, const QString& name, int entry)>;
// The field answer of pre-printed voucher lists: common placeholders, totals
// blank except on a record's last sheet, else the voucher print control's
// text of the field.
void FillGridNoteField(Db& db, const note::NotePrinter& printer, const VoucherCellText& cellText,
                       const QString& name, int record, std::int32_t entry, QString& value);

// The number format of a field: zero prints blank, "CHINAFormat" gives
// capitals, a format ending in "%" loses the sign (0.5 with "0.00%" gives
// 50.00).  The Plain form keeps percentages as they came.
void FormatNoteValue(const QString& name, double number, const QString& format, QString& value);
void FormatNoteValuePlain(const QString& name, double number, const QString& format, QString& value);

}  // namespace qb::common
