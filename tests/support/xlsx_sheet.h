#pragma once
// Reads back a workbook the export wrote: the first sheet as rows of its
// non-empty cell texts (inline strings and numbers; empty cells are skipped).
#include <QString>
#include <QStringList>
#include <vector>

namespace qb::test {

std::vector<QStringList> ReadSheet(const QString& xlsx);

}  // namespace qb::test
