#pragma once
// The two-level headings of a report definition: groups of adjacent item
// columns under an upper caption, stored in LdgDblHead as ranges of item
// positions (FSNO).  PayHeadingGroups is the editing state of the heading
// dialog: Ctrl + click builds or trims the current group, a name replaces
// its caption, "complete" ends building (a group of one column goes),
// "clear" dissolves the current group.

#include "platform/result.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace qb {
class Db;
}

namespace qb::payroll {

inline constexpr int kMaxHeadingColumns = 50;

class PayHeadingGroups {
public:
    struct Column {
        int itemId = 0;
        QString name;
        int sno = 0;
        QString upper;  // name + "$", group name + "+", or "+"
        QString lower;  // the name inside a group, else ""
        int marker = 0; // 0 outside, 1 inside, -1 on a group's last column
    };

    // Reads the definition's columns (at most 50; `truncated` when there
    // were more) and its stored groups.
    Result<void> load(Db& db, int definition, bool* truncated = nullptr);
    // Rewrites the definition's groups from the columns shown; a group cut
    // by the 50-column limit keeps its stored end while it still reaches
    // the last column shown, and groups wholly past that column stay.
    Result<void> save(Db& db, int definition) const;

    const std::vector<Column>& columns() const { return m_cols; }
    // The current group (first, last), if any; whether one is being built.
    std::optional<std::pair<int, int>> current() const { return m_current; }
    bool building() const { return m_building; }
    // The group containing a column, if any.
    std::optional<std::pair<int, int>> groupAt(int col) const;

    void ctrlClick(int col);
    void click(int col);
    // The caption of the current group (shown without its "+").
    QString currentName() const;
    void setCurrentName(const QString& name);
    void complete();
    void clear();

    QString row1() const;
    QString row2() const;

private:
    void standAlone(int col);
    void makeFirstGroupCurrent();
    void remark(int first, int last);

    std::vector<Column> m_cols;
    std::optional<std::pair<int, int>> m_current;
    bool m_building = false;
    // The stored end (FEndFSNO) of a group cut by the 50-column limit.
    std::optional<int> m_cutEnd;
};

}  // namespace qb::payroll
