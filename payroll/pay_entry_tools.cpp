/*
 * Builds three dialogs around the pay entry grid: a search for an employee row, a choice of sort
 * order and a column calculator. The locator and the calculator keep a reference to the entry
 * window and act on its grid directly, so the window must outlive them, while the sort dialog only
 * gives back an index. The locator needs prepare() before each showing, as that sets the start row
 * and the options findNext() reads. The calculator computes nothing itself: it keeps the operator,
 * column and parameter for its caller and marks the chosen column in the grid.
 */
#include "payroll/pay_entry_tools.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/widget_helpers.h"
#include "db/current_db.h"
#include "payroll/frmPayEntry.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// ------------------------------------------------------------ locator

dlgEmpLocate::dlgEmpLocate(frmPayEntry& window, QWidget* parent) : QDialog(parent), m_window(window) {
    setObjectName(QStringLiteral("dlgEmpLocate"));
    setWindowTitle(u("职员定位器"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("strLocateBy"));
    m_byId = new QRadioButton(u("按职员代码"), this);
    m_byId->setObjectName(QStringLiteral("OptByID"));
    m_byName = new QRadioButton(u("按职员姓名"), this);
    m_byName->setObjectName(QStringLiteral("OptByName"));
    m_whole = new QCheckBox(u("全字匹配"), this);
    m_whole->setObjectName(QStringLiteral("chkTotal"));
    m_direction = new QComboBox(this);
    m_direction->setObjectName(QStringLiteral("cmbForward"));
    m_direction->addItems({u("所有"), u("向下"), u("向上")});
    auto* range = new QGroupBox(u("搜索范围"), this);
    // Radio buttons exclude each other among the children of one parent. These two belong to the
    // group box, so choosing a range leaves the code or name choice alone.
    m_all = new QRadioButton(u("当前全部职员"), range);
    m_all->setObjectName(QStringLiteral("OptAll"));
    m_byDept = new QRadioButton(u("选择部门："), range);
    m_byDept->setObjectName(QStringLiteral("OptByDept"));
    m_dept = new QComboBox(range);
    m_dept->setObjectName(QStringLiteral("cmbDept"));
    // The list is filled once, at construction. Without a current database it stays empty, and
    // findNext() then skips the department test.
    if (Db* db = db::CurrentDb()) {
        auto q = db->prepare(QStringLiteral("SELECT FObjID, FObjName FROM GLObj WHERE FClsID = 2 AND "
                                            "coalesce(FDeleted, 0) = 0 ORDER BY FObjID"));
        // An entry shows name, two spaces, code and carries the code as its data. findNext()
        // relies on both: it compares the data or cuts the name off at the two spaces.
        if (q)
            while (q->next().valueOr(false))
                m_dept->addItem(q->getText(1) + u("  ") + q->getText(0), q->getText(0));
    }
    auto* rl = new QGridLayout(range);
    rl->addWidget(m_all, 0, 0, 1, 2);
    rl->addWidget(m_byDept, 1, 0);
    rl->addWidget(m_dept, 1, 1);
    m_find = new QPushButton(u("查找下一个"), this);
    m_find->setObjectName(QStringLiteral("btnOK"));
    m_find->setDefault(true);
    auto* quit = common::Button(this, "btnCancel", u("退出"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u("查找内容："), this), 0, 0);
    grid->addWidget(m_text, 0, 1, 1, 2);
    grid->addWidget(m_byId, 1, 0);
    grid->addWidget(m_byName, 1, 1);
    grid->addWidget(m_whole, 1, 2);
    grid->addWidget(new QLabel(u("方向："), this), 2, 0);
    grid->addWidget(m_direction, 2, 1);
    grid->addWidget(range, 3, 0, 1, 3);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_find);
    buttons->addWidget(quit);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3, 4, 1);

    connect(m_text, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_find->setEnabled(!t.trimmed().isEmpty()); });
    connect(m_byDept, &QRadioButton::toggled, m_dept, &QWidget::setEnabled);
    connect(m_byId, &QRadioButton::clicked, m_text, &QLineEdit::selectAll);
    connect(m_byName, &QRadioButton::clicked, m_text, &QLineEdit::selectAll);
    connect(m_find, &QPushButton::clicked, this, [this] { findNext(); });
    // Quitting only hides the dialog, so its fields keep their contents until prepare() resets
    // them.
    connect(quit, &QPushButton::clicked, this, &QDialog::hide);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgEmpLocate::prepare() {
    const bool hasCode = m_window.columnOf(u("职员代码")) > 0;
    // When keyColumn() yields nothing, findNext() looks for the name in grid column 1, so the name
    // option stays usable without a 职员姓名 column.
    const bool hasName = m_window.columnOf(u("职员姓名")) > 0 || !m_window.keyColumn();
    m_byId->setEnabled(hasCode);
    m_byName->setEnabled(hasName);
    m_byDept->setEnabled(m_window.columnOf(u("部门代码")) > 0 || m_window.columnOf(u("部门")) > 0);
    // Clearing a field that is already empty sends no textChanged, so the button has to be
    // disabled here as well.
    m_find->setEnabled(false);
    m_text->clear();
    m_text->setFocus();
    m_dept->setCurrentIndex(m_dept->count() > 0 ? 0 : -1);
    m_direction->setCurrentIndex(0);
    (hasCode ? m_byId : m_byName)->setChecked(true);
    m_all->setChecked(true);
    // On the first showing the department option has never been toggled, so no signal has disabled
    // its list yet.
    m_dept->setEnabled(false);
    m_whole->setChecked(false);
    // Grid rows count from 1; the lower bound keeps the start row valid when topRow() gives less.
    m_position = std::max(1, m_window.grid().topRow());
}

int dlgEmpLocate::findNext() {
    EntryGrid& grid = m_window.grid();
    const int rows = grid.rows();
    // A checked but disabled code option does not count, and a disabled name option turns the
    // search to the code column.
    const bool byCode = (m_byId->isChecked() && m_byId->isEnabled()) || !m_byName->isEnabled();
    const int col = byCode ? m_window.columnOf(u("职员代码"))
                           : (m_window.keyColumn() ? m_window.columnOf(u("职员姓名")) : 1);
    const int deptCodeCol = m_window.columnOf(u("部门代码"));
    const int deptNameCol = m_window.columnOf(u("部门"));
    const QString typed = m_text->text();
    const QString wanted = typed.trimmed();
    const int direction = m_direction->currentIndex();  // 0 all, 1 down, 2 up
    auto matches = [&](int row, bool down) {
        QString cell = grid.text(row, col);
        if (down)
            cell.remove(u' ');
        // A whole match compares the full cell, otherwise only its beginning: a typed "张" has
        // length 1 and so finds "张三".
        const qsizetype n = m_whole->isChecked() ? cell.size() : typed.size();
        if (cell.left(n) != wanted)
            return false;
        if (m_byDept->isChecked() && m_dept->currentIndex() >= 0) {
            // The code column is preferred when the grid has one. Otherwise the entry "财务部  01" is
            // cut to "财务部" and compared with the 部门 cell.
            const QString dept = deptCodeCol > 0 ? grid.text(row, deptCodeCol) : grid.text(row, deptNameCol);
            const QString chosen = deptCodeCol > 0 ? m_dept->currentData().toString()
                                                   : m_dept->currentText().section(u("  "), 0, 0);
            return dept == chosen;
        }
        return true;
    };
    int found = 0;
    if (direction == 2) {
        // A hit in row 1 leaves the position at 0, which means there is nothing further up.
        if (m_position <= 0) {
            common::ShowInfo(u("不能继续往上搜索。"));
            return 0;
        }
        // The position may be one past the last row after a downward hit there: with 10 rows it is
        // 11, and the upward search starts at row 10.
        for (int r = std::min(m_position, rows); r >= 1 && !found; --r)
            if (matches(r, false))
                found = r;
    } else {
        if (direction == 1 && m_position > rows) {
            common::ShowInfo(u("不能继续往下搜索。"));
            return 0;
        }
        for (int r = m_position; r <= rows && !found; ++r)
            if (matches(r, true))
                found = r;
        // Only the "all" direction wraps. With 10 rows and position 8 it tries rows 8 to 10, then
        // starts again from row 1, so a single match is found again on each click.
        if (!found && direction == 0)
            for (int r = 1; r <= rows && !found; ++r)
                if (matches(r, true))
                    found = r;
    }
    // The position is left as it was, so another click repeats the same search.
    if (!found) {
        common::ShowInfo(u("搜索完毕，未找到指定职员。"));
        return 0;
    }
    grid.setActiveCell(found, 1);
    // Grid rows count from 1 and model rows from 0: grid row 5 is model row 4.
    static_cast<QAbstractItemView&>(grid).scrollTo(grid.model()->index(found - 1, 0),
                                                   QAbstractItemView::PositionAtTop);
    // The next search starts beside the hit, or it would find the same row again: after row 5 it
    // starts at 4 going up and at 6 otherwise.
    m_position = direction == 2 ? found - 1 : found + 1;
    return found;
}

// ------------------------------------------------------------ sort

dlgPaySort::dlgPaySort(int order, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgPaySort"));
    setWindowTitle(u("工资排序"));
    const char* names[][2] = {{"optSortByDeptobjID", "按部门代码排序"},
                              {"optSortByFObjID", "按职员代码排序"},
                              {"optSortByEmpGroup", "按职员类别排序"},
                              {"optSortByFHireDate", "按入职日期排序"}};
    auto* layout = new QVBoxLayout(this);
    // An option's place in the array is the order number the constructor takes and order()
    // returns, so moving a row of the table changes what the number means.
    for (int i = 0; i < 4; ++i) {
        m_options[i] = new QRadioButton(u(names[i][1]), this);
        m_options[i]->setObjectName(QString::fromLatin1(names[i][0]));
        layout->addWidget(m_options[i]);
    }
    // A number out of range selects the nearest option: -1 gives the first, 7 the last.
    m_options[std::clamp(order, 0, 3)]->setChecked(true);
    auto* ok = new QPushButton(u("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(u("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Reads the checked option whether the dialog was accepted or cancelled; only the dialog's result
// tells the two apart.
int dlgPaySort::order() const {
    for (int i = 0; i < 4; ++i)
        if (m_options[i]->isChecked())
            return i;
    return 0;
}

// ------------------------------------------------------------ calculator

dlgPayColEdit::dlgPayColEdit(frmPayEntry& window, int column, QWidget* parent) : QDialog(parent), m_window(window) {
    setObjectName(QStringLiteral("dlgPayColEdit"));
    setWindowTitle(u("工资项目辅助计算器"));
    auto* place = new QGroupBox(u("定位与设置"), this);
    m_item = new QComboBox(place);
    m_item->setObjectName(QStringLiteral("cmbPayItem"));
    // Each entry carries its grid column as data, which column() reads back.
    for (int c : window.editableNumericColumns())
        m_item->addItem(window.itemNameOfColumn(c), c);
    // A column that is not offered gives index -1, so nothing is selected and column() returns 0.
    m_item->setCurrentIndex(m_item->findData(column));
    m_value = new QDoubleSpinBox(place);
    m_value->setObjectName(QStringLiteral("floatVal"));
    m_value->setRange(-9999999.99, 9999999.99);
    m_value->setDecimals(2);
    m_value->setValue(0);
    auto* pl = new QGridLayout(place);
    pl->addWidget(new QLabel(u("变动项目："), place), 0, 0);
    pl->addWidget(m_item, 0, 1);
    pl->addWidget(new QLabel(u("变动参数："), place), 1, 0);
    pl->addWidget(m_value, 1, 1);
    auto* panel = new QGroupBox(u("控制面板"), this);
    auto* bl = new QHBoxLayout(panel);
    const char* ops[] = {"=", "+", "-", "*", "/"};
    for (int i = 0; i < 5; ++i) {
        m_ops[i] = new QPushButton(u(ops[i]), panel);
        m_ops[i]->setObjectName(QStringLiteral("btnOP%1").arg(i));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the value
        // field could then trigger an operator.
        m_ops[i]->setAutoDefault(false);
        bl->addWidget(m_ops[i]);
        // The operation is the index in ops: 0 "=", 1 "+", 2 "-", 3 "*", 4 "/". It is set before
        // accept() so that the caller finds it when the dialog returns.
        connect(m_ops[i], &QPushButton::clicked, this, [this, i] {
            m_operation = i;
            accept();
        });
    }
    auto* cancel = common::Button(panel, "btnCancel", u("关闭"));
    bl->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only a rejected dialog restores the colours at once. After accept() the column stays marked
    // until restoreColumn() is called or the dialog is destroyed.
    connect(this, &QDialog::rejected, this, &dlgPayColEdit::restoreColumn);
    // The parameter returns to 0 with each change of item, so a value typed for one column is not
    // applied to another.
    connect(m_item, &QComboBox::currentIndexChanged, this, [this] {
        m_value->setValue(0);
        const int c = this->column();
        highlight(c);
        // Column 0 means no item is selected and the active cell stays put. Otherwise the cell
        // keeps its row, or takes row 1 when no row is active.
        if (c > 0)
            m_window.grid().setActiveCell(std::max(1, m_window.grid().activeRow()), c);
    });
    // The start item was selected before the signal was connected, so its column has to be marked
    // by hand.
    highlight(this->column());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(place);
    layout->addWidget(panel);
    // Without a valid start column the user must pick an item first; otherwise the value is the
    // next thing to type.
    if (m_item->currentIndex() < 0)
        m_item->setFocus();
    else
        m_value->setFocus();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

dlgPayColEdit::~dlgPayColEdit() {
    // Does nothing when the column was restored earlier. The entry window's grid must still exist
    // at this point.
    restoreColumn();
}

void dlgPayColEdit::highlight(int col) {
    // The previous column is restored first, because m_highlighted remembers just one.
    restoreColumn();
    if (col < 1)
        return;
    EntryGrid& grid = m_window.grid();
    grid.cells().setBlockBackColor(-1, col, -1, col, Qt::black);
    grid.cells().setBlockForeColor(-1, col, -1, col, Qt::white);
    grid.viewport()->update();
    m_highlighted = col;
}

void dlgPayColEdit::restoreColumn() {
    // This guard makes repeated calls harmless: the rejected signal, highlight() and the
    // destructor may each come here for the same column.
    if (m_highlighted < 1)
        return;
    // Only columns that take input are offered, and those have no colour of
    // their own.
    EntryGrid& grid = m_window.grid();
    // An invalid QColor() takes the place of the marking colours, as there is no earlier colour to
    // put back.
    grid.cells().setBlockBackColor(-1, m_highlighted, -1, m_highlighted, QColor());
    grid.cells().setBlockForeColor(-1, m_highlighted, -1, m_highlighted, QColor());
    grid.viewport()->update();
    m_highlighted = 0;
}

int dlgPayColEdit::column() const {
    // Grid columns that can be edited are numbered from 1, so 0 is free to mean that no item is
    // selected.
    return m_item->currentIndex() < 0 ? 0 : m_item->currentData().toInt();
}

double dlgPayColEdit::parameter() const {
    return m_value->value();
}

}  // namespace qb::payroll
