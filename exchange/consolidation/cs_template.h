#pragma once
// The consolidation template: a database file (".MSS") from the parent
// company listing the group's companies, the consolidated reports with their
// report items and the relations between items.  Received into the account
// set's consolidation tables; the consolidation cycle turns a ledger period
// into the period of the consolidated reports.

#include "platform/result.h"
#include "platform/value.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::exchange {

inline constexpr char kBadTemplateText[] = "模板文件格式错误，不能引入。";

// True when the file opens read-only as a database and holds the eight
// tables of a consolidation template.
bool IsConsolidationTemplate(const QString& path);

// The consolidation period of a ledger period: the period itself without a
// cycle (periodsPerYear 0), otherwise period × periodsPerYear ÷ 12 rounded up.
int ConsolidationPeriod(int ledgerPeriod, int periodsPerYear);
// The first ledger period of a consolidation period: (c × 12 − 12) ÷ n + 1
// to the nearest whole number; c itself without a cycle.
int FirstLedgerPeriod(int csPeriod, int periodsPerYear);
// "当前合并报表期间：<year>年第<period>期"
QString ConsolidationPeriodCaption(int year, int period);
// FCsPeriodsPerYear of the set's first MMVersion row; 0 when there is none.
int StoredPeriodsPerYear(Db& db, bool* hasRow = nullptr);

// What a template holds, read whole (its tables are small).
struct CsTemplate {
    struct Company {
        QString id, name;
        bool mother = false;
    };
    struct Report {
        std::int64_t id = 0;
        QString name;
    };
    struct Item {
        QString id, name;
        std::int64_t reportId = 0;
    };
    std::vector<Company> companies;  // in code order
    std::vector<Report> reports;     // in id order
    std::vector<Item> items;         // in code order
    QStringList relationColumns;     // MMRelation's columns
    std::vector<std::vector<Value>> relations;  // its rows in table order
    // The parent company's code: the first company marked as parent; empty
    // when none is.
    QString motherId() const;
    // "left = right" per relation.
    QStringList relationLines() const;
};

// Reads the template (opened read-only).  A file that is not a template is
// refused with kBadTemplateText.
Result<CsTemplate> ReadCsTemplate(const QString& path);

// Replaces the set's consolidation tables by the template at `path` in one
// transaction: companies, relations, reports and items copied; the equity
// data emptied; report cell names and internal company codes the new
// template lacks cleared; GLPref FCompanyID set to `companyId`; MMVersion
// holds the parent company and `periodsPerYear`, or nothing when the
// template names no parent.  A failure leaves the set as it was.
Result<void> ReceiveCsTemplate(Db& db, const QString& path, const QString& companyId, int periodsPerYear);

}  // namespace qb::exchange
