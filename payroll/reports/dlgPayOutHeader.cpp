/*
 * Edits the upper-level headings of a report definition on a two-row grid. PayHeadingGroups holds
 * the columns and the groups; the grid cells are only a picture of it and their texts are never
 * read back. A press on a column changes the groups and typing in the floating box names the
 * current one; both end in redraw, which repaints cells, spans and box. Changes stay in memory
 * until save hands them to the database, so leaving by 取消 drops them.
 */
#include "payroll/reports/dlgPayOutHeader.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "payroll/pay_buttons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

dlgPayOutHeader::dlgPayOutHeader(Db& db, int definition, const QString& entryText, QWidget* parent)
    : QDialog(parent), m_db(db), m_definition(definition) {
    setObjectName(QStringLiteral("dlgPayOutHeader"));
    QString title = entryText;
    // Drops the two characters of the prefix: " .工资表" gives the window title "工资表二级表头定义".
    if (title.startsWith(u(" .")))
        title = title.mid(2);
    setWindowTitle(title + u("二级表头定义"));
    bool truncated = false;
    if (auto r = m_groups.load(db, definition, &truncated); !r)
        common::ReportError(u("读取二级表头时发生错误。"));
    if (truncated)
        common::ShowInfo(u("工资项目数已超过了系统预设的最大值。"));

    auto* root = new QVBoxLayout(this);
    auto* hint = new QLabel(u("双级表头设计：功能键为[Ctrl+鼠标指针]。按住ctrl键并用鼠标点取需归纳为同类的项目，"
                              "然后录入符合实际意义的项目集名称，单击“完成”后即完成了一个操作循环，也可单击“清除”"
                              "清除当前组设置。"),
                            this);
    hint->setWordWrap(true);
    root->addWidget(hint);
    auto* mergeRow = new QHBoxLayout;
    auto* merge = MakePayButton("btnMerge", "完成", this);
    auto* clear = MakePayButton("btnMergeCancel", "清除", this);
    mergeRow->addWidget(merge);
    mergeRow->addWidget(clear);
    mergeRow->addStretch();
    root->addLayout(mergeRow);
    // The column count is fixed here, so the groups must be loaded first. From here on a grid
    // column number is the index of the same column in m_groups.columns().
    m_grid = new QTableWidget(2, int(m_groups.columns().size()), this);
    m_grid->setObjectName(QStringLiteral("ldg"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    root->addWidget(m_grid, 1);
    // The group's name is typed in a box lying over the group's upper cell;
    // it follows the group as the grid scrolls or a column is resized.
    m_name = new QLineEdit(m_grid->viewport());
    m_name->setObjectName(QStringLiteral("newItemName"));
    m_name->hide();
    // eventFilter serves both: the box for Ctrl presses, the viewport for resizes.
    m_name->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    // The upper row must have room for the box, which placeNameBox makes 4 pixels lower than the
    // row. A box that wants 22 pixels gives a row of at least 28 and a box of at least 24.
    m_grid->setRowHeight(0, std::max(m_grid->rowHeight(0), m_name->sizeHint().height() + 6));
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeNameBox(); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeNameBox(); });
    auto* ok = MakePayButton("btnOK", "确定", this);
    ok->setDefault(true);
    auto* cancel = MakePayButton("btnCancel", "取消", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    resize(720, 300);
    redraw();

    // cellPressed does not carry the modifiers, so the keyboard state is asked for here. The row
    // is ignored: a press on either heading level picks the column.
    connect(m_grid, &QTableWidget::cellPressed, this, [this](int, int col) {
        columnPressed(col, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    // textEdited reports typing only. With textChanged, the setText in redraw would lead back into
    // takeName.
    connect(m_name, &QLineEdit::textEdited, this, [this] { takeName(); });
    connect(merge, &QPushButton::clicked, this, [this] {
        takeName();
        m_groups.complete();
        // The group is done: its name shows in its merged cell, the box goes
        // until a group is clicked again.
        m_nameBoxShown = false;
        // Comes after the flag is cleared, because redraw ends in placeNameBox, which reads it.
        redraw();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_groups.clear();
        redraw();
    });
    // When saving fails the dialog stays open and the groups can be stored again.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // F1 help, F11 calculator, F12 number paste; centred.
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QPushButton* dlgPayOutHeader::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

// Copies the text of the box to the current group and repaints, so each typed character shows in
// the heading at once. Without a current group nothing is stored and redraw empties the box.
void dlgPayOutHeader::takeName() {
    if (m_groups.current())
        m_groups.setCurrentName(m_name->text());
    redraw();
}

void dlgPayOutHeader::columnPressed(int col, bool ctrl) {
    m_nameBoxShown = true;
    if (ctrl)
        m_groups.ctrlClick(col);
    else
        m_groups.click(col);
    redraw();
    // Asked for again after the click, which may have chosen another group or left none.
    if (const auto current = m_groups.current()) {
        // The group comes into view, its first column before its last.
        m_grid->scrollTo(m_grid->model()->index(0, current->second));
        m_grid->scrollTo(m_grid->model()->index(0, current->first));
        placeNameBox();
        // placeNameBox leaves the box hidden when the name is empty or hardly anything of the
        // group is in view; the focus then stays where it was.
        if (m_name->isVisible()) {
            m_name->selectAll();
            m_name->setFocus();
        }
    }
}

void dlgPayOutHeader::placeNameBox() {
    const auto current = m_groups.current();
    if (!current || !m_nameBoxShown || m_name->text().isEmpty()) {
        m_name->hide();
        return;
    }
    // The visible part of the group's upper cell, a little inside its lines.
    const int start = m_grid->columnViewportPosition(current->first);
    const int end = m_grid->columnViewportPosition(current->second) + m_grid->columnWidth(current->second);
    // All positions are viewport coordinates. A group from -40 to 160 in a viewport 300 wide is
    // cut to 0 to 160, and the box starts at 2 and is 156 wide.
    const int left = std::max(0, start);
    const int right = std::min(m_grid->viewport()->width(), end);
    // Also catches a group scrolled out of view, where the difference is negative: one from 320 to
    // 400 in the same viewport gives 300 - 320 = -20.
    if (right - left < 8) {
        m_name->hide();
        return;
    }
    const int top = m_grid->rowViewportPosition(0);
    m_name->setGeometry(left + 2, top + 2, right - left - 4, m_grid->rowHeight(0) - 4);
    m_name->show();
}

bool dlgPayOutHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize) {
        placeNameBox();
    } else if (watched == m_name && event->type() == QEvent::MouseButtonPress) {
        // Ctrl + click on the box is a Ctrl + click on the column under it.
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->modifiers().testFlag(Qt::ControlModifier)) {
            // The press is given relative to the box, while columnAt wants viewport coordinates;
            // the viewport is the parent of the box. The result is -1 where there is no column.
            const int col = m_grid->columnAt(m_name->mapToParent(press->position().toPoint()).x());
            if (col >= 0)
                columnPressed(col, true);
            // The press ends here, so the box does not also move its text cursor.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Rebuilds the whole picture from m_groups. The spans go first, or those of a dissolved group
// would stay. setItem gives the new items to the table, which deletes the ones they replace.
void dlgPayOutHeader::redraw() {
    m_grid->clearSpans();
    const auto& cols = m_groups.columns();
    const auto current = m_groups.current();
    for (int c = 0; c < int(cols.size()); ++c) {
        // One trailing "$" or "+" is left out of the display only: "补贴$" shows as "补贴", while the
        // stored heading keeps its mark.
        QString upper = cols[size_t(c)].upper;
        if (upper.endsWith(QLatin1Char('$')) || upper.endsWith(QLatin1Char('+')))
            upper.chop(1);
        auto* top = new QTableWidgetItem(upper);
        auto* bottom = new QTableWidgetItem(cols[size_t(c)].lower);
        top->setTextAlignment(Qt::AlignCenter);
        bottom->setTextAlignment(Qt::AlignCenter);
        const bool inCurrent = current && c >= current->first && c <= current->second;
        const QColor back = inCurrent ? QColor(255, 255, 192) : QColor(Qt::white);
        top->setBackground(back);
        bottom->setBackground(back);
        m_grid->setItem(0, c, top);
        m_grid->setItem(1, c, bottom);
    }
    // A column with marker 0 gets one cell over both rows. A group is merged once, from its first
    // column: columns 2 to 4 give a span of 3 starting at 2. A group of one column needs no span.
    for (int c = 0; c < int(cols.size()); ++c) {
        if (cols[size_t(c)].marker == 0) {
            m_grid->setSpan(0, c, 2, 1);
            continue;
        }
        const auto g = m_groups.groupAt(c);
        if (g && g->first == c && g->second > c)
            m_grid->setSpan(0, c, 1, g->second - c + 1);
    }
    // While the user types in the box its text is not replaced, which would move the cursor. When
    // no group is current the box is emptied even if it has the focus.
    const QString name = m_groups.currentName();
    if (m_name->text() != name && !m_name->hasFocus())
        m_name->setText(name);
    else if (!current)
        m_name->clear();
    placeNameBox();
}

// Takes in the text of the box before storing. False means the error was already shown and the
// dialog should stay open.
bool dlgPayOutHeader::save() {
    takeName();
    if (auto r = m_groups.save(m_db, m_definition); !r) {
        common::ReportError(u("保存二级表头时发生错误。"));
        return false;
    }
    return true;
}

}  // namespace qb::payroll
