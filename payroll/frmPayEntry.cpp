/*
 * Shows one pay period's employees as grid rows and the pay items as columns, and stores what is
 * typed. The launcher creates the window empty, takes period and definition from a dialog and
 * calls load(), which prepares the employee list, the engine and the name tables before rebuild()
 * fills the grid. Row texts come in blocks when the grid asks for them through fillRows(). A
 * finished edit runs recalcRow(), which feeds the row to the calculation method and writes the
 * changed values to the database. The column calculator and the F12 paste end in that same
 * routine, so cells, engine and table stay in step.
 */
#include "payroll/frmPayEntry.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/commands/launch_plan.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/print_settings.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "common/widget_helpers.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/oplog.h"
#include "payroll/dlgPayFilter.h"
#include "payroll/dlgPayItem.h"
#include "payroll/pay_entry_tools.h"
#include "payroll/pay_values.h"
#include "payroll/pay_worktables.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/profile/app_paths.h"
#include "platform/profile/ini_file.h"
#include "platform/sql/db.h"
#include "reports/report_tool_dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextStream>
#include <QVBoxLayout>
#include <cmath>

namespace qb::payroll {

// The constructor hands this function a callback that closes the open entry window. The
// declaration must keep the parameter type of the definition, or the program no longer links.
void SetPayEntryCloser(std::function<void()> closer);

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const char kLogId[] = "G002001";
// The window's copy of the payroll employee work table (one entry window
// at a time).
const char kEntryList[] = "PAEntryEmployee";
const QColor kLockedBack(255, 255, 240);

// A QPointer turns null by itself when the widget is destroyed, so the launcher and the closer can
// test it without the destructor having to clear it.
QPointer<frmPayEntry>& openWindow() {
    static QPointer<frmPayEntry> w;
    return w;
}

// Cuts at the first carriage return or line feed, so "ab\r\ncd" gives "ab"; text without a break
// comes back whole.
QString firstLine(const QString& text) {
    const qsizetype cr = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return cr < 0 ? text : text.left(cr);
}

}  // namespace

// Builds only the shell: bars, labels, grid and signal connections. The launcher passes period 0
// and definition -1 here and sets the real ones with choose() before load(), so nothing in the
// constructor may read pay data or depend on m_period.
frmPayEntry::frmPayEntry(Db& db, int period, int definitionId, QWidget* parent)
    : QWidget(parent), m_db(db), m_period(period), m_definition(definitionId) {
    setObjectName(QStringLiteral("frmPayEntry"));
    setWindowTitle(u(kPayEntryCaption));
    setAttribute(Qt::WA_DeleteOnClose);

    m_bar = new CommandBar(nullptr, this);
    m_bar->addBand(QStringLiteral("mnuFile"), u("文件(&F)"), CommandBar::BandKind::Menu);
    m_bar->addBand(QStringLiteral("mnuView"), u("查看(&V)"), CommandBar::BandKind::Menu);
    m_bar->addBand(QStringLiteral("PayEntryToolbar"), u("工资数据录入工具条"), CommandBar::BandKind::ToolBar);
    m_bar->addTool(QStringLiteral("mnuFile"), QStringLiteral("Close"), u("关闭(&C)"));
    m_bar->addTool(QStringLiteral("mnuFile"), QStringLiteral("PrintSetup"), u("打印设置(&S)..."));
    m_bar->addTool(QStringLiteral("mnuFile"), QStringLiteral("ExportData"), u("引出..."));
    const char* view[][2] = {{"Filter", "过滤(&F)..."},        {"Refresh", "刷新(&R)\tF9"},
                             {"Sort", "排序(&S)..."},           {"EmpLocation", "职员定位\tCtrl+F"},
                             {"PrjAisCalc", "项目辅助计算器(&C)\tF4"}, {"RestoreColWid", "恢复初始列宽"}};
    for (const auto& t : view)
        m_bar->addTool(QStringLiteral("mnuView"), QString::fromLatin1(t[0]), u(t[1]));
    // The frame's own tool bar already carries 过滤 (run here through the
    // frame) and 计算器 (the desktop calculator): the band leaves out the
    // one and names the column calculator apart from the other.
    const char* tools[][2] = {{"Close", "关闭"}, {"ExportData", "引出"},       {"Refresh", "刷新"},
                              {"Sort", "排序"},  {"EmpLocation", "定位"},      {"PrjAisCalc", "辅助计算"},
                              {"RestoreColWid", "列宽"}};
    for (const auto& t : tools)
        m_bar->addTool(QStringLiteral("PayEntryToolbar"), QString::fromLatin1(t[0]), u(t[1]));
    // Menu and tool bar entries both arrive here by their tool name. The names in the tables above
    // must therefore match the strings compared in runCommand(); a name it does not know makes it
    // return false and nothing happens.
    connect(m_bar, &CommandBar::toolClicked, this, [this](const QString&, const QString& name) { runCommand(name); });

    m_lblCount = new QLabel(this);
    m_lblCount->setObjectName(QStringLiteral("lblRecCount"));
    m_lblPeriod = new QLabel(this);
    m_lblPeriod->setObjectName(QStringLiteral("lblPeriod"));
    m_grid = new EntryGrid(this);
    m_grid->setObjectName(QStringLiteral("grdPay"));
    m_grid->setEnterAction(EntryGrid::EnterAction::Next);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(m_lblCount);
    top->addSpacing(20);
    top->addWidget(m_lblPeriod);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addLayout(top);
    root->addWidget(m_grid, 1);

    // This is how a typed value reaches the database: leaving a changed cell calls recalcRow(),
    // which recalculates the row and writes it.
    connect(m_grid, &EntryGrid::editModeChanged, this, [this](int row, int col, bool editing, bool changed) {
        // recalcRow() sets many cell texts itself; the flag keeps a signal raised meanwhile from
        // starting a second calculation inside the first.
        if (m_inRecalc)
            return;
        // After F12 the row is recalculated as soon as a cell starts editing.
        if ((!editing && changed) || (editing && m_recalcOnEntry))
            recalcRow(row, col);
    });
    // A heading press selects the column from the top row on; the row the
    // user was on is kept for the click.
    m_grid->horizontalHeader()->viewport()->installEventFilter(this);
    // Header sections count from 0 and grid columns from 1, hence the added one.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { headingClicked(section + 1); });
    connect(m_grid, &QAbstractItemView::pressed, this, [] { common::SetStatusText(QString()); });
    // Scrolling ends an edit: the cell is stored as if it had been left.
    connect(m_grid, &EntryGrid::scrolled, this, [this] {
        if (m_grid->editMode() && !m_inRecalc)
            m_grid->endEdit(true);
    });
    // Rows scrolled into view load with the loading panel.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { loadRowsInView(); });
    m_loadingPanel = new QLabel(u("正在装载工资数据，请稍候！（ESC键中断退出）"), this);
    m_loadingPanel->setObjectName(QStringLiteral("lblLoading"));
    m_loadingPanel->setFrameShape(QFrame::Panel);
    m_loadingPanel->setFrameShadow(QFrame::Raised);
    m_loadingPanel->setAutoFillBackground(true);
    m_loadingPanel->setMargin(12);
    m_loadingPanel->hide();
    // The handler gets the key by reference, and setting it to 0 marks it as used up here. Pay
    // values can then come in by typing or by F12, where pasteNumber() checks number and range
    // first.
    connect(m_grid, &EntryGrid::keyDown, this, [this](int& key, Qt::KeyboardModifiers mods) {
        const bool ctrl = mods & Qt::ControlModifier;
        const bool shift = mods & Qt::ShiftModifier;
        if ((ctrl && (key == Qt::Key_V || key == Qt::Key_X)) ||
            (shift && (key == Qt::Key_Insert || key == Qt::Key_Delete))) {
            key = 0;  // no paste or cut into pay values
        } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & ~Qt::KeypadModifier)) {
            // On to the next cell that takes input: right along the row, then
            // from the first item column of the next row; the last stays.
            key = 0;
            // The position is read before the edit ends, because ending it recalculates the row.
            // With five columns of which 1 and 2 are locked, Enter in row 1, column 5 finds
            // nothing at column 6, moves to row 2, column 1, and stops at row 2, column 3. If no
            // further cell takes input the loop runs out and the active cell is left as it was.
            const int row = m_grid->activeRow(), col = m_grid->activeCol();
            m_grid->endEdit(true);
            auto takes = [this](int r, int c) { return !m_grid->colHidden(c) && !m_grid->locked(r, c); };
            for (int r = row, c = col + 1; r >= 1 && r <= m_grid->rows(); ++r, c = 1) {
                for (; c <= m_grid->cols(); ++c)
                    if (takes(r, c)) {
                        m_grid->setActiveCell(r, c);
                        return;
                    }
            }
        } else if (key == Qt::Key_F12 && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            key = 0;
            pasteNumber();
        } else if (key == Qt::Key_F9) {
            key = 0;
            runCommand(QStringLiteral("Refresh"));
        } else if (key == Qt::Key_F4) {
            key = 0;
            runCommand(QStringLiteral("PrjAisCalc"));
        } else if (ctrl && key == Qt::Key_F) {
            key = 0;
            runCommand(QStringLiteral("EmpLocation"));
        }
    });
    // F1 help and the calculator keys, also while the grid has the focus.
    common::PrepareForm(this, 0);
    openWindow() = this;
    // The callback captures nothing and looks the window up when it runs, so calling it after the
    // window is gone does nothing. Inside an MDI area the surrounding subwindow is closed, since
    // closing just the inner widget would leave its frame behind.
    SetPayEntryCloser([] {
        if (frmPayEntry* w = openWindow()) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
                sub->close();
            else
                w->close();
        }
    });
}

frmPayEntry::~frmPayEntry() {
    // The prepared statement is released before the tables are dropped, so that the window holds
    // no statement on the connection while the drops run. A failing drop is ignored; IF EXISTS
    // covers a load that never created the tables.
    m_values.reset();
    (void)m_db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.PATempEmployee"));
    (void)m_db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QLatin1String(kEntryList)));
}

QString frmPayEntry::overflowFilePath() {
    return DataFolder() + QStringLiteral("PayEnt.txt");
}

// Rebuilds the engine's variables from the pay items and remembers in m_items which variable
// belongs to which item. It has to run before the method text is set and before buildColumns(),
// which asks the engine about these variables.
void frmPayEntry::declareVariables() {
    m_engine.ClearVariables();
    m_items.clear();
    auto items = ReadPayItems(m_db);
    if (items) {
        for (const PayItem& i : *items) {
            Item it;
            it.id = i.id;
            it.name = i.name;
            it.kind = i.kind;
            it.field = i.empField;
            // Numeric items become numbers and the rest texts, with two exceptions: 月份 is a number
            // holding the period, and 文化程度 is a number because recalcRow() passes the degree code
            // as one.
            if (i.kind == PayItemKind::Numeric)
                it.var = m_engine.AddNumber(i.name);
            else if (i.name == u("月份"))
                it.var = m_engine.AddNumber(i.name, m_period);
            else if (i.name == u("文化程度"))
                it.var = m_engine.AddNumber(i.name);
            else
                it.var = m_engine.AddText(i.name);
            m_items.push_back(it);
        }
    }
    std::vector<int> ids;
    QStringList names;
    for (const Item& i : m_items) {
        ids.push_back(i.id);
        names << i.name;
    }
    // A method may use employee attributes that are not among the pay items. They are declared
    // here and in the two loops below, where the IndexOf test keeps a name that is already present
    // from being declared twice.
    DeclareMissingPayAttributes(m_engine, ids, names);
    for (const char* n : {"性别", "入职日期", "离职日期"}) {
        if (m_engine.IndexOf(u(n)) < 0) {
            if (QByteArrayView(n) == QByteArrayView("性别"))
                m_engine.AddText(u(n), u("男"));
            else
                m_engine.AddText(u(n));
        }
    }
    for (const char* n : {"职员代码", "职员姓名"})
        if (m_engine.IndexOf(u(n)) < 0)
            m_engine.AddText(u(n));
    // The indexes are looked up last so that they also cover the names just added. recalcRow()
    // uses them to set the employee's attributes without searching by name for each row.
    m_vPeriod = m_engine.IndexOf(u("月份"));
    m_vDeptCode = m_engine.IndexOf(u("部门代码"));
    m_vDept = m_engine.IndexOf(u("部门"));
    m_vGroup = m_engine.IndexOf(u("职员类别"));
    m_vDuty = m_engine.IndexOf(u("职务"));
    m_vSex = m_engine.IndexOf(u("性别"));
    m_vCode = m_engine.IndexOf(u("职员代码"));
    m_vName = m_engine.IndexOf(u("职员姓名"));
    m_vDegree = m_engine.IndexOf(u("文化程度"));
    m_vHire = m_engine.IndexOf(u("入职日期"));
    m_vLeave = m_engine.IndexOf(u("离职日期"));
    m_engine.SetValue(m_vPeriod, formula::FValue::num(m_period));
}

// Prepares everything the grid depends on, in order: caption, employee list, variables, method,
// value query, name tables, and rebuild() at the end. False means the method could not be run, and
// the launcher's filter step passes that on.
bool frmPayEntry::load() {
    auto cur = CurrentPayPeriod(m_db);
    if (cur) {
        db::AccountSetCalendar calendar(m_db);
        int year = cur->year, period = m_period;
        int n = db::PeriodsInYear(m_db, year);
        // The chosen period may run past the end of the current year. With 12 periods in the year,
        // period 13 is captioned as period 1 of the next year. Just the caption and m_periodText
        // use the converted pair; queries and the engine keep m_period as chosen.
        if (n > 0 && period > n) {
            year += 1;
            period -= n;
        }
        m_lblPeriod->setText(u("会计期间：") + common::PeriodRangeCaption(calendar, year, period, period, false));
        m_periodText = db::IsNaturalYearMonthly(m_db) ? QStringLiteral("%1-%2").arg(year).arg(period)
                                                       : QStringLiteral("%1年%2期").arg(year).arg(period);
    }
    (void)RefreshPayrollEmployeeData(m_db, m_period);
    auto built = BuildPayrollEmployeeTable(m_db, false, m_period);
    // The window's own copy of the list: the payroll reports of this
    // workstation rebuild the work table for their periods, and 刷新, 过滤
    // and 排序 list the employees of the window's period as it opened.
    if (built) {
        (void)m_db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QLatin1String(kEntryList)));
        if (!m_db.exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM temp.PATempEmployee")
                           .arg(QLatin1String(kEntryList))))
            built = Error{0, QStringLiteral("PATempEmployee")};
    }
    if (!built)
        common::Ui().beep();
    declareVariables();
    auto method = ReadPayMethod(m_db);
    m_engine.SetMethodText(method ? *method : QString());
    // The method is run once with evaluation off, before any employee's values are set. Errors are
    // reported through the handler installed here. The text must be in place before rebuild(),
    // since buildColumns() asks the engine which items the method assigns.
    m_engine.SetEvaluating(false);
    m_engine.SetErrorHandler([](int, const QString& message) { common::ShowInfo(message); });
    if (!m_engine.Run())
        return false;
    // Prepared once and bound again by fillRow() for each employee, which spares compiling the
    // statement for every row.
    auto q = m_db.prepare(QStringLiteral("SELECT FItemID, FData, FDataText FROM PAData WHERE FPeriod = ? AND "
                                         "FClsID = 3 AND FEmpID = ?"));
    if (q)
        m_values = std::make_unique<Query>(std::move(*q));
    // Keys are stored trimmed and in upper case, and loadRows() looks codes up in the same form,
    // so "a01 " and "A01" meet. A table that cannot be read leaves its map empty, and the names
    // then show blank.
    auto names = [this](const QString& sql, QHash<QString, QString>& out) {
        out.clear();
        auto q2 = m_db.prepare(sql);
        if (!q2)
            return;
        while (q2->next().valueOr(false))
            out.insert(q2->getText(0).trimmed().toUpper(), q2->getText(1).trimmed());
    };
    names(QStringLiteral("SELECT FObjID, FObjName FROM GLObj WHERE FClsID = 2"), m_deptNames);
    names(QStringLiteral("SELECT FEmpGroupID, FEmpGroupName FROM GLEmpGroup"), m_groupNames);
    names(QStringLiteral("SELECT FDegree, FDegreeName FROM GLDegree"), m_degreeNames);
    // The duty table need not exist in the account set; without it the duty column stays blank.
    if (m_db.tableExists(QStringLiteral("GLDuty")))
        names(QStringLiteral("SELECT FDuty, FDutyName FROM GLDuty"), m_dutyNames);
    // This comes last because loadRows() copies the names out of the maps just filled and
    // fillRow() uses the statement prepared above.
    rebuild();
    return true;
}

// Gives every pay item a column, including those the definition leaves out, which are merely
// hidden. recalcRow() reads its inputs back from the grid, so dropping the hidden columns would
// take those values away from the method.
void frmPayEntry::buildColumns() {
    // The key column: the first item, when it belongs to the definition, is
    // the employee's code or name.
    QList<int> listed;
    if (m_definition >= 0) {
        auto q = m_db.prepare(QStringLiteral("SELECT FItemID FROM PAFilterItem WHERE FFilterID = ?"));
        if (q) {
            q->bind(1, m_definition);
            while (q->next().valueOr(false))
                listed << int(q->getInt(0));
        }
    }
    // A negative definition id means no definition, and then all items are shown.
    auto shown = [&](const Item& i) { return m_definition < 0 || listed.contains(i.id); };
    m_keyColumn = !m_items.empty() && shown(m_items.front()) &&
                  m_items.front().kind == PayItemKind::EmployeeAttribute &&
                  (m_items.front().name == u("职员代码") || m_items.front().name == u("职员姓名"));
    // With a key column the items start at column 1, otherwise at 2 behind an added name column.
    // Three items starting with 职员代码 give 3 columns, items at 1 to 3; if the first item is a
    // numeric one there are 4 columns, items at 2 to 4.
    const int offset = m_keyColumn ? 1 : 2;
    m_grid->setCols(int(m_items.size()) + (m_keyColumn ? 0 : 1));
    if (!m_keyColumn) {
        m_grid->setColHeading(1, u("职员姓名"));
        m_grid->setColType(1, EntryCellType::StaticText);
        m_grid->setColWidth(1, 1500);
    }
    for (size_t k = 0; k < m_items.size(); ++k) {
        Item& it = m_items[k];
        it.col = int(k) + offset;
        const int c = it.col;
        m_grid->setColHeading(c, it.name);
        // The colour is cleared first because the grid is reused by each rebuild, and a column may
        // have been a locked one before.
        m_grid->cells().setBlockBackColor(-1, c, -1, c, QColor());
        if (it.kind == PayItemKind::Numeric) {
            m_grid->setColType(c, EntryCellType::Number);
            m_grid->setColNumberRange(c, -kMaxPayValue, kMaxPayValue, 2, true);
        } else if (it.kind == PayItemKind::Text) {
            m_grid->setColType(c, EntryCellType::Text, 30);
        } else {
            m_grid->setColType(c, EntryCellType::StaticText);
        }
        // Employee attributes are kept elsewhere, and an item the method assigns would be
        // overwritten by the next calculation, so neither takes input. The tint shows the user
        // which columns these are.
        const bool locked = it.kind == PayItemKind::EmployeeAttribute || m_engine.IsAssignedByMethod(it.var);
        m_grid->cells().setBlockLock(-1, c, -1, c, locked);
        if (locked)
            m_grid->cells().setBlockBackColor(-1, c, -1, c, kLockedBack);
        // Where the added name column is present, the item for the employee's name is hidden so
        // that the name does not appear twice.
        m_grid->setColHidden(c, !shown(it) || (!m_keyColumn && it.field == QLatin1String("FEmpName")));
        m_grid->setColWidth(c, 1440);
    }
    m_grid->setFrozenCols(1);
    // Stored widths are applied after the loop, since it sets the default width on each column and
    // would overwrite them.
    restoreWidths();
}

// Reads the employees into m_rows without touching the grid. Grid row n is m_rows[n - 1], and the
// other methods rely on that, so the list may change only together with the grid's row count, as
// in rebuild().
void frmPayEntry::loadRows() {
    m_rows.clear();
    static const char* const orders[] = {"FDeptObjID", "FObjID", "FEmpGroup", "FHireDate"};
    auto filter = BuildPayrollFilterSql(m_db, m_definition, 1, db::GetOption(u("PA_JudegDeptLevel")).toBool());
    const QString where = filter ? filter->where : QString();
    // The three inserts go in with a single arg() call, which does not scan inserted text again,
    // so a "%1" inside the filter stays as it is. Sort order 2 gives "ORDER BY FEmpGroup, FObjID",
    // with the code settling ties. The alias lets the condition refer to the copy by the work
    // table's name. The get calls below go by column position, so a change to this list must be
    // matched there.
    auto q = m_db.prepare(QStringLiteral("SELECT FObjID, FObjName, FDeptObjID, FEmpGroup, FSex, FBirthday, FDegree, "
                                         "FAddress, FPhone, FID, FDuty, FHireDate, FLeaveDate, FBankAccount FROM "
                                         "temp.%3 AS PATempEmployee%1 ORDER BY %2, FObjID")
                              .arg(where, QString::fromLatin1(orders[std::clamp(m_sort, 0, 3)]),
                                   QLatin1String(kEntryList)));
    if (!q) {
        common::Ui().beep();
        return;
    }
    if (filter)
        q->bindAll(filter->params);
    while (q->next().valueOr(false)) {
        Row r;
        r.code = q->getText(0);
        r.name = q->getText(1);
        r.dept = q->getText(2).trimmed();
        // A code without an entry in the map gives an empty name, not an error.
        r.deptName = m_deptNames.value(r.dept.toUpper());
        r.group = int(q->getInt(3));
        r.groupName = m_groupNames.value(QString::number(r.group));
        r.sex = q->getBool(4) ? u("男") : u("女");
        r.birthDate = q->getDate(5);
        r.degree = q->getText(6).trimmed();
        r.degreeName = m_degreeNames.value(r.degree.toUpper());
        r.address = q->getText(7).trimmed();
        r.phone = q->getText(8).trimmed();
        r.idNo = q->getText(9).trimmed();
        r.duty = q->getText(10).trimmed();
        r.dutyName = m_dutyNames.value(r.duty.toUpper());
        r.hireDate = q->getDate(11);
        r.leaveDate = q->getDate(12);
        // The method reads the dates year first, as the batch calculation
        // gives them; the grid shows them in the user's date format.
        r.hire = common::FormatDateYmd(r.hireDate);
        r.leave = common::FormatDateYmd(r.leaveDate);
        r.bank = q->getText(13).trimmed();
        m_rows.push_back(std::move(r));
    }
}

// Reads the list again and sets the grid up from scratch; it runs at load, on refresh, and after a
// filter, a sort or a width reset. An edit has to be ended before it is called, because the cell
// texts are replaced.
void frmPayEntry::rebuild() {
    common::BeginWait();
    loadRows();
    m_lblCount->setText(u("记录总数：") + QString::number(m_rows.size()));
    // The row source is detached while rows and columns change, so the grid cannot ask fillRows()
    // for texts that belong to the old layout. Blocks still waiting refer to the old list and are
    // dropped with it.
    m_grid->setRowRequest({});
    m_pendingBlocks.clear();
    m_grid->setRows(std::max<int>(1, int(m_rows.size())));
    buildColumns();
    m_grid->setRows(int(m_rows.size()));
    // Shown: the rows in view load now, with the loading panel; otherwise
    // once the window is shown.
    m_firstLoadDone = isVisible();
    m_grid->setRowRequest([this](int first, int count, bool& atEnd) { return fillRows(first, count, atEnd); });
    common::EndWait();
    loadRowsInView();
}

// Fills the blocks that fillRows() reported as loaded while their cells were still blank.
// runCommand() and recalcRow() call this before they use cell texts, since a blank cell would
// otherwise be read as 0. Taking the list out first leaves it empty for the next caller.
void frmPayEntry::fillPendingRows() {
    m_firstLoadDone = true;
    for (const auto& [first, count] : std::exchange(m_pendingBlocks, {}))
        for (int row = first; row < first + count && row <= int(m_rows.size()); ++row)
            fillRow(row);
}

void frmPayEntry::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Queued, so that the load runs from the event loop and not inside the show event; the panel
    // and the Escape check need a window that is already up.
    if (!m_firstLoadDone)
        QMetaObject::invokeMethod(this, [this] { loadPendingRows(); }, Qt::QueuedConnection);
}

void frmPayEntry::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLoadingPanel();
}

// Zero gives an empty cell, the same as a value that was never stored, and so does a number that
// Money cannot hold. Callers reading the cell back turn the empty text into 0 again.
QString frmPayEntry::numberText(double v) const {
    if (v == 0)
        return {};
    const auto m = Money::fromDouble(v, 2);
    return m ? m->toString(2) : QString();
}

// Maps an item's employee field to the text the grid shows: degree and duty appear by name and
// dates in the user's format. These texts are for display; recalcRow() gives the method the codes
// and the year-first dates instead. An unknown field shows blank.
QString frmPayEntry::attributeText(const Row& r, const QString& f) const {
    if (f == QLatin1String("FEmpID")) return r.code;
    if (f == QLatin1String("FEmpName")) return r.name;
    if (f == QLatin1String("FDeptObjID")) return r.dept;
    if (f == QLatin1String("FDeptName")) return r.deptName;
    if (f == QLatin1String("FEmpGroupName")) return r.groupName;
    if (f == QLatin1String("FSex")) return r.sex;
    if (f.compare(QLatin1String("FBirthDay"), Qt::CaseInsensitive) == 0) return common::FormatDate(r.birthDate);
    if (f == QLatin1String("FHireDate")) return common::FormatDate(r.hireDate);
    if (f == QLatin1String("FLeaveDate")) return common::FormatDate(r.leaveDate);
    if (f == QLatin1String("FDegree")) return r.degreeName;
    if (f == QLatin1String("FDuty")) return r.dutyName;
    if (f == QLatin1String("FAddress")) return r.address;
    if (f == QLatin1String("FPhone")) return r.phone;
    if (f == QLatin1String("FBankAccount")) return r.bank;
    if (f.compare(QLatin1String("FId"), Qt::CaseInsensitive) == 0) return r.idNo;
    if (f == QLatin1String("Period")) return m_periodText;
    return {};
}

// Reads the employee's stored values in one query, keyed by item id, and then writes the row's
// cells. An item without a stored value gets a zero amount or an empty text from the map and so
// shows blank. The row must lie within m_rows; the callers check that.
void frmPayEntry::fillRow(int row) {
    const Row& r = m_rows[size_t(row - 1)];
    QHash<int, std::pair<Money, QString>> stored;
    if (m_values) {
        m_values->reset();
        m_values->bindAll({m_period, r.code});
        while (m_values->next().valueOr(false))
            stored.insert(int(m_values->getInt(0)), {m_values->getMoney(1), m_values->getText(2)});
        // Resetting ends the read, so the statement does not keep a cursor open on PAData while
        // other code writes to it.
        m_values->reset();
    }
    if (!m_keyColumn)
        m_grid->setText(row, 1, r.name);
    for (const Item& it : m_items) {
        QString text;
        if (it.kind == PayItemKind::Numeric) {
            const auto v = stored.value(it.id);
            text = v.first.isZero() ? QString() : v.first.toString(2);
        } else if (it.kind == PayItemKind::Text) {
            // A text holding a line break shows its first line only.
            const QString whole = stored.value(it.id).second;
            text = firstLine(whole);
            if (text.size() != whole.size())
                common::Ui().beep();
        } else {
            text = attributeText(r, it.field);
        }
        m_grid->setText(row, it.col, text);
    }
}

// Views nested inside the grid are tested as well as the grid's own viewport, because a paint of
// one of them can also ask for rows.
bool frmPayEntry::gridPainting() const {
    // The event loop must not run inside a paint: a block a paint asks for
    // loads without the panel and the Escape check.
    if (m_grid->viewport()->testAttribute(Qt::WA_WState_InPaintEvent))
        return true;
    for (const QAbstractItemView* v : m_grid->findChildren<QAbstractItemView*>())
        if (v->viewport()->testAttribute(Qt::WA_WState_InPaintEvent))
            return true;
    return false;
}

void frmPayEntry::repaintGrid() {
    m_grid->viewport()->update();
    for (QAbstractItemView* v : m_grid->findChildren<QAbstractItemView*>())
        v->viewport()->update();
}

void frmPayEntry::placeLoadingPanel() {
    if (!m_loadingPanel)
        return;
    m_loadingPanel->adjustSize();
    // Centred across the window, twice the height of the strip above the
    // grid down from the top.
    const int titleHeight = m_grid->geometry().top();
    // With a window 800 wide, a panel 300 wide and a strip of 24 above the grid, the panel goes to
    // 250, 48. In a window narrower than the panel it starts at 0.
    m_loadingPanel->move(std::max(0, (width() - m_loadingPanel->width()) / 2), 2 * titleHeight);
}

// Must be paired with endPayEntryProgress() on each way out; loadBlock() does so both when it
// finishes and when Escape stops it.
void frmPayEntry::BeginPayEntryProgress(int from, int to) {
    placeLoadingPanel();
    m_loadingPanel->show();
    m_loadingPanel->raise();
    common::BeginProgress(m_loadingPanel->text(), from, to);
}

void frmPayEntry::endPayEntryProgress() {
    m_loadingPanel->hide();
    common::EndProgress();
}

// Fills a block of rows and counts them in loaded, which is right even when the load is broken
// off. False means Escape was pressed. The panel and the Escape check are used only while the
// window is visible and has not been escaped from already.
bool frmPayEntry::loadBlock(int first, int count, int& loaded) {
    loaded = 0;
    const bool watch = isVisible() && !m_escaped;
    if (watch)
        BeginPayEntryProgress(0, count);
    for (int row = first; row < first + count && row <= int(m_rows.size()); ++row) {
        if (watch && common::EscapePressed()) {
            // Escape: the load stops and the window closes.
            endPayEntryProgress();
            m_escaped = true;
            // The close is queued because this code may be running inside a request from the grid.
            // The window is deleted on close, so the callers must have returned first.
            QMetaObject::invokeMethod(
                this, [this] { runCommand(QStringLiteral("Close")); }, Qt::QueuedConnection);
            return false;
        }
        fillRow(row);
        ++loaded;
        if (watch)
            common::SetProgress(loaded);
    }
    if (watch) {
        endPayEntryProgress();
        // Paints that ran while the block loaded showed its rows blank.
        repaintGrid();
    }
    return true;
}

// Answers the grid's request for rows and returns how many it may count as loaded. With 45 rows, a
// request for 30 from row 31 gives last = 45, returns 15 and sets atEnd. With exactly 60 rows the
// same request is answered in full, and the next one, from row 61, returns 0 with atEnd set.
int frmPayEntry::fillRows(int first, int count, bool& atEnd) {
    const int last = std::min(first + count - 1, int(m_rows.size()));
    if (first < 1 || first > last) {
        atEnd = true;
        return 0;
    }
    if (last < first + count - 1)
        atEnd = true;
    const int n = last - first + 1;
    // m_loading catches a request that arrives while another block is loading, so that progress
    // displays do not nest; such rows are filled directly.
    if (gridPainting() || m_loading) {
        if (!m_firstLoadDone) {
            // The first paint of the window: the rows show blank for a
            // moment and load at once after it, with the panel.
            m_pendingBlocks.emplace_back(first, n);
            return n;
        }
        for (int row = first; row <= last; ++row)
            fillRow(row);
        return n;
    }
    m_loading = true;
    int loaded = 0;
    loadBlock(first, n, loaded);
    m_loading = false;
    return loaded;
}

// Loads the parked blocks with the panel once the window is up. m_firstLoadDone is set before the
// work starts, so a request arriving meanwhile is filled at once and not parked again. After
// Escape the remaining blocks are dropped, as the window is about to close.
void frmPayEntry::loadPendingRows() {
    if (m_firstLoadDone || m_loading)
        return;
    m_firstLoadDone = true;
    const auto blocks = std::exchange(m_pendingBlocks, {});
    m_loading = true;
    for (const auto& [first, count] : blocks) {
        // The grid holds these rows as loaded: their texts go in directly.
        int loaded = 0;
        if (!loadBlock(first, count, loaded))
            break;
    }
    m_loading = false;
    if (!m_escaped)
        loadRowsInView();
}

void frmPayEntry::loadRowsInView() {
    if (m_loading || m_escaped || !isVisible() || m_rows.empty())
        return;
    if (!m_firstLoadDone) {
        loadPendingRows();
        return;
    }
    // rowAt() counts from 0 and gives -1 where there is no row. If 8 rows leave the view partly
    // empty, bottom becomes 0, which is less than top, and the loop goes up to row 8 instead.
    const int top = std::max(1, m_grid->rowAt(0) + 1);
    int bottom = m_grid->rowAt(m_grid->viewport()->height() - 1) + 1;
    if (bottom < top)
        bottom = m_grid->rows();
    for (int row = top; row <= std::min(bottom, m_grid->rows()) && !m_escaped; ++row)
        if (!m_grid->cells().rowLoaded(row))
            (void)m_grid->text(row, 1);  // the grid asks for the block from this row
}

// Returns 0 for an unknown name; grid columns count from 1, so 0 cannot be mistaken for one.
int frmPayEntry::columnOf(const QString& itemName) const {
    for (const Item& it : m_items)
        if (it.name == itemName)
            return it.col;
    return 0;
}

QString frmPayEntry::employeeOfRow(int row) const {
    return row >= 1 && row <= int(m_rows.size()) ? m_rows[size_t(row - 1)].code : QString();
}

QString frmPayEntry::itemNameOfColumn(int col) const {
    for (const Item& it : m_items)
        if (it.col == col)
            return it.name;
    return {};
}

bool frmPayEntry::isNumericColumn(int col) const {
    for (const Item& it : m_items)
        if (it.col == col)
            return it.kind == PayItemKind::Numeric;
    return false;
}

// The columns the calculator may change: numeric, visible and not assigned by the method.
std::vector<int> frmPayEntry::editableNumericColumns() const {
    std::vector<int> out;
    for (const Item& it : m_items)
        if (it.kind == PayItemKind::Numeric && !m_grid->colHidden(it.col) && !m_engine.IsAssignedByMethod(it.var))
            out.push_back(it.col);
    return out;
}

// Takes the row's cells as input, runs the method on them, shows the results and writes the
// changed values. It returns true only when the values were stored. The row and column tests come
// before any flag is set, so a refused call leaves no state behind.
bool frmPayEntry::recalcRow(int row, int col) {
    if (row < 1 || row > int(m_rows.size()))
        return false;
    fillPendingRows();
    const Item* edited = nullptr;
    for (const Item& it : m_items)
        if (it.col == col)
            edited = &it;
    if (!edited || edited->kind == PayItemKind::EmployeeAttribute)
        return false;
    m_recalcOnEntry = false;
    // From here each return has to clear m_inRecalc first; left set, it would make the window
    // ignore later edits.
    m_inRecalc = true;
    const Row& r = m_rows[size_t(row - 1)];
    if (edited->kind == PayItemKind::Numeric) {
        // The typed text is brought into the form the grid uses. Text that is no number counts as
        // 0 and leaves the cell empty.
        const auto typed = EntryGridModel::readNumber(firstLine(m_grid->text(row, col)).trimmed());
        m_grid->setText(row, col, numberText(typed.value_or(0)));
    }
    // The engine keeps its values from one run to the next, so the whole row is set again and not
    // just the edited cell; otherwise the figures of the last employee would go into this one.
    for (const Item& it : m_items) {
        if (it.kind == PayItemKind::Numeric)
            m_engine.SetValue(it.var, formula::FValue::num(
                                          EntryGridModel::readNumber(m_grid->text(row, it.col)).value_or(0)));
        else if (it.name != u("月份"))
            m_engine.SetValue(it.var, formula::FValue::str(m_grid->text(row, it.col)));
    }
    using formula::FValue;
    // These calls follow the loop because they replace display texts it has just passed. The grid
    // shows a degree by name, for instance, while the method gets its code as a number, "3" as 3,
    // and the dates year first.
    m_engine.SetValue(m_vPeriod, FValue::num(m_period));
    m_engine.SetValue(m_vDeptCode, FValue::str(r.dept));
    m_engine.SetValue(m_vDept, FValue::str(r.deptName));
    if (m_groupNames.contains(QString::number(r.group)))
        m_engine.SetValue(m_vGroup, FValue::str(r.groupName));
    m_engine.SetValue(m_vDuty, FValue::str(r.duty));
    m_engine.SetValue(m_vSex, FValue::str(r.sex));
    m_engine.SetValue(m_vCode, FValue::str(r.code));
    m_engine.SetValue(m_vName, FValue::str(r.name));
    m_engine.SetValue(m_vDegree, FValue::num(r.degree.toDouble()));
    m_engine.SetValue(m_vHire, FValue::str(r.hire));
    m_engine.SetValue(m_vLeave, FValue::str(r.leave));
    m_engine.SetEvaluating(true);
    if (!m_engine.Run()) {
        if (edited->kind == PayItemKind::Numeric) {
            // The method failed, so nothing is written. The numeric cell goes back to what the
            // table holds, and the other cells have not been changed yet.
            auto v = m_db.scalar(QStringLiteral("SELECT FData FROM PAData WHERE FPeriod = ? AND FClsID = 3 AND "
                                                "FEmpID = ? AND FItemID = ?"),
                                 {m_period, r.code, edited->id});
            m_grid->setText(row, col, v && !v->isMissing() ? numberText(v->toMoney().toDouble()) : QString());
        }
        m_inRecalc = false;
        return false;
    }
    // The edited item is marked after the run so that it is written even if the method does not
    // change it.
    m_engine.SetChangedFlag(edited->var, true);
    std::vector<PayValueWrite> writes;
    for (const Item& it : m_items) {
        if (it.kind == PayItemKind::Numeric) {
            const double v = m_engine.Number(it.var);
            m_grid->setText(row, it.col, numberText(v));
            // Every numeric cell is shown anew, but only values flagged as changed are written,
            // which keeps untouched items out of the table.
            if (m_engine.ChangedFlag(it.var)) {
                PayValueWrite w;
                w.itemId = it.id;
                w.numeric = true;
                w.data = Money::fromDouble(v).value_or(Money());
                writes.push_back(w);
            }
        } else if (it.kind == PayItemKind::Text && m_engine.ChangedFlag(it.var)) {
            PayValueWrite w;
            w.itemId = it.id;
            w.numeric = false;
            w.text = m_grid->text(row, it.col);
            writes.push_back(w);
        }
    }
    m_inRecalc = false;
    if (auto w = WritePayValues(m_db, m_period, r.code, writes); !w) {
        common::ReportError(u("保存工资数据时发生错误。"));
        return false;
    }
    return true;
}

// Column 1 holds the employee's key or name and is ruled out; beyond it a column must be visible,
// belong to a pay item, and be neither an employee attribute nor assigned by the method.
bool frmPayEntry::columnTakesInput(int col) const {
    if (col <= 1 || col > m_grid->cols() || m_grid->colHidden(col))
        return false;
    for (const Item& it : m_items)
        if (it.col == col)
            return it.kind != PayItemKind::EmployeeAttribute && !m_engine.IsAssignedByMethod(it.var);
    return false;
}

void frmPayEntry::headingClicked(int col) {
    if (!columnTakesInput(col)) {
        common::SetStatusText(QString());
        return;
    }
    // The edit ends before the active cell moves, so its value is stored for the row it was typed
    // in.
    m_grid->endEdit(true);
    // By the time of the click the press has already moved the active cell to the top row, so the
    // row noted in eventFilter() is used.
    const int row = m_rowBeforeHeading > 0 ? m_rowBeforeHeading : m_grid->activeRow();
    m_grid->setActiveCell(std::clamp(row, 1, std::max(1, m_grid->rows())), col);
    common::SetStatusText(u("工资项目编辑"));
}

// Only notes the row before the header handles the press. The event is passed on to the base
// class, so the header still gets it.
bool frmPayEntry::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched == m_grid->horizontalHeader()->viewport())
        m_rowBeforeHeading = m_grid->activeRow();
    return QWidget::eventFilter(watched, event);
}

// Handles F12. While a cell is being edited the number goes into its editor and is stored when the
// cell is left; otherwise it goes into the active cell and is stored at once. The flag is set
// before the checks, so the next cell to start editing recalculates its row even if nothing was
// pasted.
void frmPayEntry::pasteNumber() {
    m_recalcOnEntry = true;
    const int row = m_grid->activeRow(), col = m_grid->activeCol();
    if (row < 1 || row > rowCount() || !isNumericColumn(col) || !columnTakesInput(col))
        return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text().trimmed() : QString();
    if (!common::ReadsAsNumber(text))
        return;
    const auto number = EntryGridModel::readNumber(text);
    if (!number || !PayValueInRange(*number)) {
        common::Ui().beep();  // beyond what the cell takes
        return;
    }
    if (m_grid->editMode()) {
        // The cell's editor: the line that has the focus, else the one shown.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor || !m_grid->isAncestorOf(editor)) {
            editor = nullptr;
            for (QLineEdit* e : m_grid->findChildren<QLineEdit*>())
                if (e->isVisible())
                    editor = e;
        }
        if (editor)
            common::PasteClipboardNumber(editor);
        return;
    }
    // Pasted into the cell: stored at once, as if typed, so that no value is
    // shown that the table does not hold.
    m_grid->setText(row, col, numberText(*number));
    recalcRow(row, col);
}

// Applies one operation to a column, from 0 to 4: set, add, subtract, multiply, divide. With
// operation 3 and 1.1, a cell of 2000 becomes 2200. Each row goes through recalcRow(), so items
// depending on the column follow. The result counts the rows that were stored.
int frmPayEntry::applyToColumn(int col, int operation, double parameter) {
    int changed = 0;
    QFile file;
    QTextStream out;
    for (int row = 1; row <= int(m_rows.size()); ++row) {
        const double old = EntryGridModel::readNumber(m_grid->text(row, col)).value_or(0);
        double v = parameter;
        switch (operation) {
        case 1: v = old + parameter; break;
        case 2: v = old - parameter; break;
        case 3: v = old * parameter; break;
        // Dividing by 0 keeps the old value; calculator() turns that case away beforehand.
        case 4: v = parameter == 0 ? old : old / parameter; break;
        default: break;
        }
        const auto money = Money::fromDouble(v);
        // A result out of range leaves its cell alone and is noted in the file. By the limits the
        // message names, 6000000 times 2 is too large, so the row, column and 12000000 are written
        // there.
        if (money && PayValueInRange(money->toDouble())) {
            m_grid->setText(row, col, numberText(money->toDouble()));
            if (recalcRow(row, col))
                ++changed;
            continue;
        }
        // The file is created at the first value out of range, so a run without one creates none;
        // a file from an earlier run is overwritten. If it cannot be opened the run stops, and
        // rows already changed stay changed.
        if (!file.isOpen()) {
            file.setFileName(overflowFilePath());
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
                common::ReportFileError(overflowFilePath());
                return changed;
            }
            out.setDevice(&file);
            out << u("工资项目数值应在(9999999.99到-9999999.99)范围内") << u("，因而对于批量计算中出现的不在这一范围内的值，并未替换")
                << u("，但已记录到文件") << overflowFilePath() << u("中。") << "\n"
                << u("行号") << '\t' << u("列号 ") << '\t' << u("变更值") << "\n";
        }
        out << row << '\t' << col << '\t' << formula::NumberText(v) << "\n";
    }
    if (file.isOpen()) {
        out.flush();
        file.close();
        common::ShowInfo(u("工资数值超限,请查看文件：") + overflowFilePath() + u("。"));
    }
    return changed;
}

// ------------------------------------------------------------ commands

bool frmPayEntry::runCommand(const QString& tool) {
    // Comes before the commands so that export, search and calculation do not read rows that are
    // still blank.
    fillPendingRows();
    if (tool == QLatin1String("Close")) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    } else if (tool == QLatin1String("Filter")) {
        filter();
    } else if (tool == QLatin1String("Refresh")) {
        // Ending the edit stores the cell before the rows are read again; without it the typed
        // value would be lost.
        m_grid->endEdit(true);
        rebuild();
    } else if (tool == QLatin1String("Sort")) {
        sort();
    } else if (tool == QLatin1String("EmpLocation")) {
        locate();
    } else if (tool == QLatin1String("PrjAisCalc")) {
        calculator();
    } else if (tool == QLatin1String("RestoreColWid")) {
        resetWidths();
    } else if (tool == QLatin1String("PrintSetup")) {
        common::ShowPrinterSetup();
    } else if (tool == QLatin1String("ExportData")) {
        m_grid->endEdit(true);
        exportData();
    } else {
        return false;
    }
    return true;
}

// Takes the two commands the frame may send and refuses others. childCommandEnabled() must name
// the same two, so that the frame offers what is handled here.
bool frmPayEntry::runChildCommand(const QString& command) {
    if (command == QLatin1String(common::ChildCommand::Filter) ||
        command == QLatin1String(common::ChildCommand::Refresh))
        return runCommand(command);
    return false;
}

bool frmPayEntry::childCommandEnabled(const QString& command) const {
    return command == QLatin1String(common::ChildCommand::Filter) ||
           command == QLatin1String(common::ChildCommand::Refresh);
}

// Turns the names typed in the export dialog into column numbers by comparing them with the
// headings in row 0. "标准工资,奖金" with these headings at columns 3 and 5 gives 3 and 5. The
// full-width comma separates names only if the list has no plain one. A name without a matching
// heading is passed over.
std::vector<int> frmPayEntry::numericExportColumns(const QString& names) const {
    std::vector<int> out;
    QString list = names.trimmed();
    if (list.isEmpty())
        return out;
    const QChar sep = list.contains(u',') ? u',' : QChar(0xff0c);
    for (const QString& name : list.split(sep)) {
        for (int c = 1; c <= m_grid->cols(); ++c)
            if (m_grid->text(0, c) == name.trimmed()) {
                out.push_back(c);
                break;
            }
    }
    return out;
}

void frmPayEntry::exportData() {
    // Stays empty if the dialog is not confirmed, and the export then passes every column as text.
    std::vector<int> numeric;
    {
        reports::dlgRptExpFlt d(this);
        d.setWindowTitle(u("工资录入界面引出：数据列定义"));
        d.lblExample()->setText(u("例如：引出“标准工资”和“奖金”为数值型，则填入“标准工资,奖金”。"));
        if (d.exec() == QDialog::Accepted && d.Tag == QLatin1String("OK"))
            numeric = numericExportColumns(d.txtExpDataCol()->text());
    }
    std::vector<int> shown;
    for (int c = 1; c <= m_grid->cols(); ++c)
        if (!m_grid->colHidden(c))
            shown.push_back(c);
    common::ExpData exp;
    exp.SetColumnCount(std::int32_t(shown.size()));
    // Export columns are numbered without gaps. If columns 1, 3 and 4 are visible they go out as
    // 1, 2 and 3, and LoadData below has to use the same numbering.
    for (size_t i = 0; i < shown.size(); ++i) {
        const bool number = std::find(numeric.begin(), numeric.end(), shown[i]) != numeric.end();
        exp.SetColumnCaption(std::int32_t(i + 1), m_grid->text(0, shown[i]));
        exp.SetColumnWidth(std::int32_t(i + 1), 80);
        exp.SetColumnType(std::int32_t(i + 1), number ? common::ExportType::Double : common::ExportType::Text);
    }
    exp.SetRowCount(m_grid->rows());
    exp.LoadData = [this, shown, numeric](std::int32_t row, common::ColData& data) {
        for (size_t i = 0; i < shown.size(); ++i) {
            const QString text = m_grid->text(row, shown[i]);
            // A numeric column passes an amount, and an empty or unreadable cell goes out as zero.
            if (std::find(numeric.begin(), numeric.end(), shown[i]) != numeric.end())
                data.setValue(std::int32_t(i + 1), Money::parse(text.trimmed()).value_or(Money()));
            else
                data.setValue(std::int32_t(i + 1), text);
        }
    };
    std::int16_t result = 0;
    if (auto r = exp.RunExport(u("工资数据"), result); !r) {
        QString text = QString::fromUtf8(common::kExportFailedText);
        if (!r.error().text.isEmpty())
            text += QLatin1Char('\n') + r.error().text;
        common::ShowInfo(text);
    }
}

// Sets the launcher's choice before load(). Unlike setDefinition() it saves no widths, because the
// grid has no columns of this window's data yet.
void frmPayEntry::choose(int period, int definitionId) {
    m_period = period;
    m_definition = definitionId;
}

void frmPayEntry::setSortOrder(int order) {
    m_sort = std::clamp(order, 0, 3);
}

void frmPayEntry::setDefinition(int id) {
    // The widths are saved before the id changes, because the section name contains it; the other
    // way round the old layout would be stored under the new definition.
    saveWidths();
    m_definition = id;
}

void frmPayEntry::filter() {
    m_grid->endEdit(true);
    dlgPayFilter dialog(m_db, this);
    dialog.setDefinitionOnly(true);
    dialog.selectDefinition(m_definition);
    if (dialog.exec() != QDialog::Accepted)
        return;
    setDefinition(dialog.definitionId());
    rebuild();
}

void frmPayEntry::sort() {
    m_grid->endEdit(true);
    dlgPaySort dialog(m_sort, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    setSortOrder(dialog.order());
    rebuild();
}

void frmPayEntry::locate() {
    m_grid->endEdit(true);
    // The dialog is created at first use and kept, with the window as its parent and owner;
    // prepare() readies it before each showing.
    if (!m_locator)
        m_locator = new dlgEmpLocate(*this, this);
    m_locator->prepare();
    m_locator->exec();
}

// Asks for column, operation and number, has the user confirm, and then changes the whole column.
// It needs a numeric active column and at least one that may be edited; the column finally changed
// is the one picked in the dialog.
void frmPayEntry::calculator() {
    m_grid->endEdit(true);
    const int col = m_grid->activeCol();
    const std::vector<int> cols = editableNumericColumns();
    if (col < 1 || !isNumericColumn(col) || cols.empty())
        return;
    common::SetStatusText(u("工资项目编辑与计算"));
    dlgPayColEdit dialog(*this, col, this);
    dialog.exec();
    common::SetStatusText(QString());
    const int target = dialog.column();
    const int op = dialog.operation();
    if (op < 0 || target < 1) {
        m_grid->setFocus();
        return;
    }
    const double p = dialog.parameter();
    const QString name = itemNameOfColumn(target);
    bool go = false;
    // Setting to 0 and multiplying by 0 both wipe the column, so the question warns of that.
    // Adding or subtracting 0 changes nothing and is dropped without a question.
    if (p == 0 && (op == 0 || op == 3)) {
        go = AskPayQuestion(u("该操作清除[") + name + u("]数据,且不可恢复,是否继续?"), false);
    } else if (p == 0 && (op == 1 || op == 2)) {
        go = false;
    } else if (p == 0 && op == 4) {
        common::ShowInfo(u("除数不能为0，该操作无效!"));
    } else {
        static const char* const signs[] = {"", " + ", " - ", " * ", " / "};
        // The question spells out the formula: multiplying 奖金 by 2 reads "奖金 = 奖金 * 2", and
        // setting it to 500 reads "奖金 = 500". No is the default answer, since the change covers
        // all rows.
        go = AskPayQuestion(u("您确认操作:") + u("\r\n") + name + u(" = ") +
                                (op == 0 ? QString() : name + u(signs[op])) + formula::NumberText(p) + u("\t吗？"),
                            false);
    }
    if (go) {
        common::BeginWait();
        applyToColumn(target, op, p);
        common::EndWait();
    }
    m_grid->setFocus();
}

// Widths are kept per user and definition: the user name followed by the id, with -1 for the view
// without a definition.
QString frmPayEntry::widthSection() const {
    return common::CurrentSession.userName + QString::number(m_definition);
}

void frmPayEntry::saveWidths() {
    const QString file = DataFolder() + QStringLiteral("GrdColWid.ini");
    for (int c = 1; c <= m_grid->cols(); ++c)
        WriteProfileString(file, widthSection(), QString::number(c), QString::number(m_grid->colWidth(c)));
}

void frmPayEntry::restoreWidths() {
    const QString file = DataFolder() + QStringLiteral("GrdColWid.ini");
    for (int c = 1; c <= m_grid->cols(); ++c) {
        bool ok = false;
        const int w = ReadProfileString(file, widthSection(), QString::number(c)).trimmed().toInt(&ok);
        // A missing, unreadable or zero entry leaves the width that buildColumns() has set.
        if (ok && w > 0)
            m_grid->setColWidth(c, w);
    }
}

void frmPayEntry::resetWidths() {
    const QString file = DataFolder() + QStringLiteral("GrdColWid.ini");
    // Writes the default width for each column to the file and lets rebuild() read it back, so the
    // reset also holds the next time the window opens.
    for (int c = 1; c <= m_grid->cols(); ++c)
        WriteProfileString(file, widthSection(), QString::number(c), QStringLiteral("1440"));
    rebuild();
}

void frmPayEntry::closeEvent(QCloseEvent* event) {
    // A cell still being edited is stored as if it had been left.
    if (m_grid->editMode())
        m_grid->endEdit(true);
    saveWidths();
    QWidget::closeEvent(event);
}

// ------------------------------------------------------------ launcher

void OpenPayEntry() {
    // Opens the entry window, or brings the one already open to the front, as there may be just
    // one. The checks run in order: account set, right, open window, and at least one pay item
    // that is not deleted.
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(1, 0, 4, true))
        return;
    if (frmPayEntry* w = openWindow()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
            sub->showNormal();
            sub->raise();
            sub->setFocus();
        } else {
            w->show();
            w->raise();
        }
        return;
    }
    auto items = db->scalar(QStringLiteral("SELECT count(*) FROM PAItem WHERE FDeleted = 0"));
    // A count that cannot be read is treated like no items. The start and the failure are logged
    // here because the launch plan, which carries the log id, is not reached.
    if (!items || items->toInt() == 0) {
        db::WriteLog(*db, QString::fromLatin1(kLogId), db::LogState::Started);
        common::ShowInfo(common::WrapText(u("您必须先定义好工资项目后才能输入工资数据。"), 34));
        db::WriteLog(*db, QString::fromLatin1(kLogId), db::LogState::Failed);
        return;
    }
    common::LaunchPlan plan;
    plan.objectType = 1;
    plan.object = 0;
    plan.accessMask = 4;
    plan.functionId = QString::fromLatin1(kLogId);
    plan.windowName = QStringLiteral("frmPayEntry");
    // The period and definition are the dialog's; the window is made with
    // them once the dialog is confirmed.
    plan.create = [db] { return new frmPayEntry(*db, 0, -1); };
    plan.filter = [db](QWidget* window) {
        // The cast holds because create above makes exactly this type. Returning false, after a
        // cancelled dialog or a failed load(), tells the launcher not to go on.
        auto* w = static_cast<frmPayEntry*>(window);
        dlgPayFilter dialog(*db, QApplication::activeWindow());
        // A pending recalculation is done before the dialog is shown, and the option is cleared
        // right after it, so it is not repeated at the next opening even if the dialog is
        // cancelled.
        if (db::GetOption(u("PA_NeedReCalc")).toBool()) {
            dialog.Recalc();
            db::SetOption(u("PA_NeedReCalc"), false);
        }
        if (dialog.exec() != QDialog::Accepted)
            return false;
        w->choose(dialog.period(), dialog.definitionId());
        return w->load();
    };
    common::LaunchWindow(plan);
}

}  // namespace qb::payroll
