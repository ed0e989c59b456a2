#pragma once
// "工资数据录入": one period's pay values, a row per paid employee and a
// column per pay item of the chosen definition, over the entry grid fed in
// row blocks.  A changed numeric or text cell runs the method for the
// employee's row; the row shows the results and every value that changed is
// written at once, in one transaction.  There is no save command.
//
// The first item sits in the frozen first column when it is the employee's
// code or name (the key column); otherwise the first column shows the name.

#include "common/child_commands.h"
#include "payroll/pay_engine.h"
#include "payroll/pay_items.h"
#include "platform/qt_fwd.h"

#include <QDate>
#include <QHash>
#include <QWidget>
#include <memory>

namespace qb {
class CommandBar;
class Db;
class EntryGrid;
class Query;
}  // namespace qb

namespace qb::payroll {

class dlgEmpLocate;

inline constexpr char kPayEntryCaption[] = "工资数据录入";

class frmPayEntry : public QWidget, public common::ChildCommands {
    Q_OBJECT
public:
    frmPayEntry(Db& db, int period, int definitionId, QWidget* parent = nullptr);
    ~frmPayEntry() override;

    // The period and definition the period dialog chose, before load().
    void choose(int period, int definitionId);
    // Declares the variables and checks the method; false (the message shown)
    // when the method fails its check.  Then builds the rows.
    bool load();
    void rebuild();
    bool runCommand(const QString& tool);

    EntryGrid& grid() { return *m_grid; }
    CommandBar* bar() { return m_bar; }
    QLabel* periodLabel() { return m_lblPeriod; }
    QLabel* countLabel() { return m_lblCount; }
    int period() const { return m_period; }
    int definitionId() const { return m_definition; }
    int sortOrder() const { return m_sort; }
    void setSortOrder(int order);
    void setDefinition(int id);
    int rowCount() const { return int(m_rows.size()); }
    // The grid column of an item, 0 when it has none.
    int columnOf(const QString& itemName) const;
    QString employeeOfRow(int row) const;
    bool keyColumn() const { return m_keyColumn; }
    // Numeric columns that may change (shown, not locked), in order.
    std::vector<int> editableNumericColumns() const;
    QString itemNameOfColumn(int col) const;
    // The export: the columns named in the list ("," or "，") go out as
    // numbers, every other shown column as text.
    std::vector<int> numericExportColumns(const QString& names) const;
    void exportData();
    bool isNumericColumn(int col) const;

    // The method for the row after a change of (row, col): the row shows
    // the results and the changed values are stored.  False when the run
    // failed (the engine's message shown, nothing written).
    bool recalcRow(int row, int col);
    // The column calculator's operation on a numeric column: 0 "=", 1 "+",
    // 2 "-", 3 "*", 4 "/" with the parameter; values beyond the limits are
    // listed in PayEnt.txt.  The number of rows changed.
    int applyToColumn(int col, int operation, double parameter);
    // F12 in the grid: the row is recalculated when a cell next starts
    // editing; on a numeric cell that takes input a number on the clipboard
    // is pasted (into the editor while editing, else into the cell, which is
    // then stored as if typed).
    void pasteNumber();
    bool recalcOnEntry() const { return m_recalcOnEntry; }
    // A click on a column heading: an item column that takes input becomes
    // current and the status reads "工资项目编辑"; any other click "就绪".
    void headingClicked(int col);
    bool columnTakesInput(int col) const;

    // ChildCommands
    bool runChildCommand(const QString& command) override;
    bool childCommandEnabled(const QString& command) const override;
    CommandBar* childBar() override { return m_bar; }
    common::ToolbarKind toolbarKind() const override { return common::ToolbarKind::Entry; }

    // The path of the list of values the column calculator could not store.
    static QString overflowFilePath();

    // The panel shown while rows load ("正在装载工资数据，请稍候！（ESC键中断
    // 退出）"), hidden otherwise.
    QLabel* loadingPanel() { return m_loadingPanel; }
    // Shows the loading panel and the progress bar over [from, to] for a
    // block of rows about to load.
    void BeginPayEntryProgress(int from, int to);
    // Loads the rows in view that the grid has not asked for yet, with the
    // loading panel; Escape stops the load and closes the window.
    void loadRowsInView();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        int id = 0;
        QString name;
        PayItemKind kind = PayItemKind::Numeric;
        QString field;
        int var = -1;
        int col = 0;  // grid column, 0 when not shown
    };
    struct Row {
        QString code, name, dept, deptName, groupName, sex, degree, degreeName, address, phone, idNo, duty,
            dutyName, hire, leave, bank;
        QDate birthDate, hireDate, leaveDate;
        int group = 0;
    };
    void declareVariables();
    void buildColumns();
    void loadRows();
    int fillRows(int first, int count, bool& atEnd);
    void fillRow(int row);
    // A block asked for outside a paint: the loading panel, the progress and
    // the Escape check per row.  False when Escape stopped it.
    bool loadBlock(int first, int count, int& loaded);
    void endPayEntryProgress();
    void placeLoadingPanel();
    bool gridPainting() const;
    void repaintGrid();
    // The rows a paint asked for before the window's first load: loaded
    // now, with the panel.
    void loadPendingRows();
    // The same without the panel, for commands that read the rows at once.
    void fillPendingRows();
    QString attributeText(const Row& r, const QString& field) const;
    QString numberText(double v) const;
    void filter();
    void sort();
    void locate();
    void calculator();
    void resetWidths();
    void saveWidths();
    void restoreWidths();
    QString widthSection() const;

    Db& m_db;
    int m_period;
    int m_definition;
    int m_sort = 0;
    bool m_keyColumn = false;
    std::vector<Item> m_items;
    std::vector<Row> m_rows;
    QHash<QString, QString> m_deptNames, m_groupNames, m_degreeNames, m_dutyNames;
    PayEngine m_engine;
    int m_vPeriod = -1, m_vDeptCode = -1, m_vDept = -1, m_vGroup = -1, m_vDuty = -1, m_vSex = -1, m_vCode = -1,
        m_vName = -1, m_vDegree = -1, m_vHire = -1, m_vLeave = -1;
    QString m_periodText;
    std::unique_ptr<Query> m_values;
    EntryGrid* m_grid = nullptr;
    CommandBar* m_bar = nullptr;
    QLabel* m_lblPeriod = nullptr;
    QLabel* m_lblCount = nullptr;
    dlgEmpLocate* m_locator = nullptr;
    QLabel* m_loadingPanel = nullptr;
    // Rows the grid asked for while painting before the first load ran
    // (they show blank until then), and whether that load has run.
    std::vector<std::pair<int, int>> m_pendingBlocks;
    bool m_firstLoadDone = false;
    bool m_loading = false;
    bool m_escaped = false;  // Escape stopped a load: the window is closing
    bool m_inRecalc = false;
    bool m_recalcOnEntry = false;
    int m_rowBeforeHeading = 0;  // the row a heading click keeps
};

// The navigator's "数据输入": the right (1, 0, 4), the period dialog, then
// the window (one at a time).
void OpenPayEntry();

}  // namespace qb::payroll
