#pragma once
// Staff structure analysis: the payroll employees of the current period
// (hired by its end, not gone before its start) split by age band,
// education degree or sex, with each group's head count, share, and the
// average, lowest and highest value of one pay item.

#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::payroll {

struct AgeBand {
    int bound = 0;  // ages below it; 0 for the last ("...") band
    QString title;
};

// The default bands: 20, 30, 40, 50, 60, "...".
std::vector<AgeBand> DefaultAgeBands();
// The title a bound box gives its band (box 0: "20岁以下"; "...":
// previous + "岁以上"; else previous + "至" + (n - 1) + "岁"); nullopt when
// the text gives none.
std::optional<QString> AgeBandTitle(int box, const QString& bound, const QString& previousBound);
// Checks the bound boxes (bounds and titles as typed): nullopt when they
// make bands, else the message and the box to focus.
std::optional<QString> RefuseAgeBands(const QStringList& bounds, const QStringList& titles, int* box);
// The band of an age (the last band takes every age past the others).
int AgeBandOf(const std::vector<AgeBand>& bands, int age);

class PayStructure {
public:
    enum class By { Age, Degree, Sex };
    struct Group {
        QString title;
        int heads = 0;
        Money sum;
        std::optional<Money> lowest, highest;  // unset: no pay row in the group
    };

    Result<void> build(Db& db, By by, int payItem, int period, const std::vector<AgeBand>& bands,
                       const QDate& cutOff);

    const std::vector<Group>& groups() const { return m_groups; }
    int totalHeads() const { return m_total; }
    // The grid cells of group i, and of the total row.
    QStringList cells(int i) const;
    QStringList totalCells() const;
    // The group's average, 0 without heads.
    double average(int i) const;
    QString headCaption() const;
    QString countTitle() const;  // the head-count chart's title
    QString payTitle() const;    // the average-pay chart's title

private:
    By m_by = By::Age;
    std::vector<Group> m_groups;
    int m_total = 0;
    Money m_totalSum;
};

}  // namespace qb::payroll
