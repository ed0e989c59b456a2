#pragma once
// Consolidation templates made as the parent company's files are: a
// database with the eight template tables, filled from a short description.

#include "tests/exchange/exchange_fixture.h"

#include <QString>
#include <vector>

namespace qb::test {

struct TemplateContents {
    struct Company {
        const char* id;
        const char* name;
        bool mother;
    };
    struct Item {
        const char* id;
        const char* name;
        int report;
    };
    struct Relation {
        const char* left;
        const char* right;
    };
    std::vector<Company> companies;
    std::vector<std::pair<int, const char*>> reports;
    std::vector<Item> items;
    std::vector<Relation> relations;
    // A column of the template's relations that the set does not keep.
    bool extraRelationColumn = true;
};

// Writes the template file at `path` (replacing one there).
void WriteTemplate(const QString& path, const TemplateContents& contents);

// Group A: companies 01 (parent), 02, 03; report 1 "资产负债表" with items
// A01..A05, report 2 "利润表" with B01; relations "<A01>+<A02> = <A03>" and
// "<B01> = 100".
TemplateContents GroupTemplate();

class ConsolidationFixture : public ExchangeFixture {
protected:
    // Receives a template into the open set (as company `own`, cycle n).
    void receive(const TemplateContents& contents, const QString& own = QStringLiteral("02"), int periodsPerYear = 12);
    // Stores a custom report named `name` with the cells given: row, column,
    // formula and cell name (item code and its year/period suffix).
    struct CellEntry {
        int row, col;
        QString formula;
        QString name;
    };
    int storeReport(const QString& name, const std::vector<CellEntry>& cells);
    QString templatePath(const char* name) { return path(name); }
};

}  // namespace qb::test
