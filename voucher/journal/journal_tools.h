#pragma once
// The journal's tools that work on its list as a whole or on whole vouchers
// through the clipboard: find and find next, cut, copy and paste of
// vouchers, printing and exporting the list, and the four voucher print
// font commands (which set the fonts the entry window prints vouchers with).
// The journal owns one instance, declares its tools on its bar, asks it for
// their states after every change and hands it the tools it runs.

#include "platform/qt_fwd.h"
#include "voucher/journal/journal_conditions.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class CommandBar;
class Db;
class LedgerGrid;
}  // namespace qb

namespace qb::common {
class ColData;
class ExpData;
}  // namespace qb::common

namespace qb::voucher {

class dlgFindVch;
class frmJournal;

// The journal windows' layout: the row of labels `top` (its margins) above
// the grid "ldg", which takes the rest of `layout`.
LedgerGrid* AddJournalGrid(QWidget* window, QVBoxLayout& layout, QHBoxLayout* top);

// The journal windows' own tool for a frame command: the frame's print and
// preview buttons run ButtonPrint and ButtonPrintPre (which print the grid
// without the empty-list test); any other command keeps its name.
QString FrameCommandTool(const QString& command);

inline constexpr char kFindWrapQuestion[] = "没有找到指定条件的凭证，是否要从头开始查找？";
// After searching again from the top without a match.
inline constexpr char kFindNothingText[] = "没有找到指定条件的凭证。";
inline constexpr int kJournalExportColumns = 27;

class JournalTools {
public:
    JournalTools(frmJournal& journal, Db& db);
    ~JournalTools();

    // True for the tools declared here (and "ButtonPrint", "ButtonPrintPre",
    // the frame's buttons).
    bool handles(const QString& tool) const;
    // Runs the tool when it is enabled; false otherwise.
    bool run(const QString& tool);
    // The enabled and visible states, from the rights, the journal's tag
    // and whether its list is empty.
    void updateStates(CommandBar& bar);

    // The export: 27 columns (期间, then 过账 to 单价), amounts as numbers.
    void describeExport(common::ExpData& exp);
    void loadExportRow(std::int32_t nRow, common::ColData& colData);

    void find();
    void findNext();
    bool copyVoucher();
    void cut();
    void copy();
    void paste();
    void chooseVoucherFont(const QString& tool);

    const ConditionRows& findConditions() const { return m_findConditions; }
    void setFindConditions(const ConditionRows& rows, const std::vector<QueryField>& fields);
    dlgFindVch* findDialog() { return m_findDialog; }

private:
    void print(int action, bool testEmpty);
    bool enabled(const QString& tool) const;

    frmJournal& m_journal;
    Db& m_db;
    dlgFindVch* m_findDialog = nullptr;
    ConditionRows m_findConditions;
    // The field list the find dialog was set up with: the journal's filter
    // may load a list of its own later.
    std::vector<QueryField> m_findFields;
};

}  // namespace qb::voucher
