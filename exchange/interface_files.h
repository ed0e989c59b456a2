#pragma once
// The interface files of the national data-interface standard for
// accounting software: a format-definition INI file (GBK) and four data
// files (accounts, currencies, voucher entries, balances), GBK text with CR
// LF line ends and a TAB after every field, numbers in plain decimals.
//
// The five file names always travel in one order: format definition,
// account file, currency file, voucher file, balance file.

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <span>

namespace qb {
class Db;
}

namespace qb::exchange {

using InterfaceFiles = std::array<QString, 5>;

// The fields of the four data files in column order: what the export
// declares and writes, what the import looks up by name and checks by kind.
enum class InterfaceKind { Number = 1, Text = 2, Flag = 3, Date = 4 };
struct InterfaceField {
    const char* name;
    InterfaceKind kind;
    bool money = false;  // a number the set keeps as an amount
};
struct InterfaceDataFile {
    const char* section;      // of the format definition
    const char* defaultName;  // the export's name beside the definition
    std::span<const InterfaceField> fields;
};
// File 1 (accounts) to 4 (balances), in the order of InterfaceFiles.
const InterfaceDataFile& InterfaceData(int file);

// The folder part of a path through its last separator ("/" or "\"), or
// the name after it.
QString GetFileDir(const QString& path, bool folder);
// The field of a data-file line in the 1-based column; "" beyond the line.
QString GetFStr(const QString& line, int position);
// The comma-separated parts of the value in `count` slots ("" for the rest).
QStringList GetTxtF(const QString& value, int count);
// True when the file is a format definition (two or more of the lines
// "[账套]" and "[会计月历]"); false after the message otherwise.
bool FileIni(const QString& path);
// The first (or last) day of the month; an invalid date for no month.
QDate MonthEdgeDate(int year, int month, bool last);
// A number as the data files write it: plain decimals, only those needed.
QString PlainNumber(double value);

// What a run tells its window: the progress value (0..100) and, when not
// empty, a line for the progress list.
using InterfaceProgress = std::function<void(int value, const QString& line)>;

// Writes the open set `db` into the five files; false after a failure (its
// text shown), the files written so far left as they are.
bool SaveFormatSetting(Db& db, const InterfaceFiles& files, const InterfaceProgress& progress = {});

}  // namespace qb::exchange
