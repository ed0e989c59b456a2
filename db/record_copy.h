#pragma once
// Copying rows between tables of different layouts, and creating an index
// only where it is missing.  The payroll module carries employee rows into its
// work table with CopyRecordFields; the custom-report engine gives its
// temporary balance tables their keys with EnsureIndex.

#include "platform/sql/db.h"

#include <QString>

namespace qb::db {

// Appends to table `targetTable` of `target` one row for each row of `source`
// from its current row to its end.  `source` must stand on a row (its last
// next() gave true); a query at its end or not yet stepped copies nothing.
//
// Columns are matched by name without regard to case (the first source column
// of that name); a target column without a source column keeps its default.
// Each value is converted to the target column's declared type:
//   SMALLINT / INTEGER / BYTE (TINYINT): whole numbers saturating at the
//     type's limits (a byte at 127 and -128);
//   FLOAT / DOUBLE: numbers saturating at the type's largest magnitude;
//   MONEY: a currency amount saturating at +-922337203685477;
//   DATE / DATETIME: only from a date, otherwise the column is left unset;
//   TEXT(n): the value's text cut to n characters; LONGTEXT: the text;
//   BLOB: only from a blob, otherwise left unset; YESNO: yes/no;
//   anything else: the value unchanged.
// A text feeding a number column reads as the number at its start ("12abc"
// is 12, "abc" is 0).  A null stays null, except in a NOT NULL column, which
// is then left unset.  A row the target refuses is skipped and the copy goes
// on.  Returns the number of rows added.
int CopyRecordFields(Db& target, const QString& targetTable, Query& source);

// Runs `statement` (our own CREATE INDEX text) when `table` exists (name
// compared without regard to case) and has no index named exactly `index`
// (case counts).  True when the statement ran; false when the table is
// missing, the index is there, or the statement failed.
bool EnsureIndex(Db& db, const QString& table, const QString& index, const QString& statement);

// The number at the start of a text: blanks, an optional sign, digits and one
// decimal point; 0 when the text does not begin with a number.
double LeadingNumber(const QString& text);

}  // namespace qb::db
