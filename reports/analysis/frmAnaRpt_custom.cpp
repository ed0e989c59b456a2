/*
 * Keeps the user's own analysis report in step between the design grid, m_report and the account
 * set. Its rows exist twice, as text in the grid and as items in m_report: FillDesignGrid copies
 * items to the grid and ReadDesignGrid copies them back, so code that needs the items after typing
 * ends the edit and reads the grid first. Row commands and saving both follow that order.
 * m_changed records unsaved work, and ConfirmSaveChanges tests it before New or Open replaces the
 * report. m_typeId and m_chosenId must follow whichever report the window holds, because
 * conditions and rights depend on them.
 */
#include "reports/analysis/frmAnaRpt.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/input_box.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/lookups.h"
#include "platform/entry_grid/entry_grid.h"
#include "reports/analysis/analysis_design.h"
#include "reports/analysis/analysis_store.h"
#include "reports/analysis/dlgListAnaRpt.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <limits>

namespace qb::reports::analysis {

namespace {

constexpr int kBaseMark = 1;  // the design grid's mark of the base row

}  // namespace

// ---------------------------------------------------------------------------
// Custom reports

void frmAnaRpt::buildDesignView() {
    // The cast is unchecked, so the window's layout must already exist and be a QVBoxLayout when
    // this runs.
    auto* column = static_cast<QVBoxLayout*>(layout());
    m_design = new EntryGrid(this);
    m_design->setObjectName(QStringLiteral("grid"));
    m_design->setCols(2);
    m_design->setColHeading(1, QStringLiteral("项目"));
    m_design->setColHeading(2, QStringLiteral("公式"));
    m_design->setColType(1, EntryCellType::Text, 80);
    m_design->setColType(2, EntryCellType::Text);
    m_design->setColWidth(1, 3600);
    m_design->setColWidth(2, 6000);
    m_design->setMarkColor(kBaseMark, QColor(255, 255, 0));
    m_design->setEnterAction(EntryGrid::EnterAction::Next);
    column->addWidget(m_design, 1);
    // Only an edit that ended with a change sets the flag here. Code that writes cells directly,
    // such as paste and the account pick, sets m_changed itself.
    connect(m_design, &EntryGrid::editModeChanged, this, [this](int, int, bool editing, bool changed) {
        if (!editing && changed)
            m_changed = true;
    });
    // The key arrives by reference and is set to 0 for the combinations taken over here; other
    // keys keep their value. The shortcuts are left alone in edit mode so that the cell's editor
    // handles its own clipboard keys.
    connect(m_design, &EntryGrid::keyDown, this, [this](int& key, Qt::KeyboardModifiers modifiers) {
        if (key == Qt::Key_F7 && modifiers == Qt::NoModifier) {
            key = 0;
            pickAccountIntoRow();
            return;
        }
        // Ctrl+X, C and V on the cells, as the tools do (an editor keeps its own).
        if (modifiers == Qt::ControlModifier && !m_design->editMode() &&
            (key == Qt::Key_X || key == Qt::Key_C || key == Qt::Key_V)) {
            const QString tool = key == Qt::Key_X   ? QStringLiteral("Cut")
                                 : key == Qt::Key_C ? QStringLiteral("Copy")
                                                    : QStringLiteral("Paste");
            key = 0;
            designClipboard(tool);
        }
    });
    connect(m_design, &EntryGrid::leaveCell, this, [this](int, int, int, int) { updateTools(); });

    m_sourceRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_sourceRow);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("数据来源："), m_sourceRow);
    m_source = new QComboBox(m_sourceRow);
    m_source->setObjectName(QStringLiteral("lstDataSrc"));
    // The order of these entries is the stored value: the list index is written straight to
    // m_report.dataSource, 0 for 余额 up to 3 for 实际发生额. Reordering them would change the meaning of
    // saved reports.
    m_source->addItems({QStringLiteral("余额"), QStringLiteral("借方发生额"), QStringLiteral("贷方发生额"),
                        QStringLiteral("实际发生额")});
    label->setBuddy(m_source);
    row->addWidget(label);
    row->addWidget(m_source);
    topRow()->insertWidget(0, m_sourceRow);
    // Connected after the entries are added, because filling an empty combo box moves its index
    // from -1 to 0 and would otherwise call dataSourceChosen.
    connect(m_source, &QComboBox::currentIndexChanged, this, &frmAnaRpt::dataSourceChosen);
}

void frmAnaRpt::dataSourceChosen(int index) {
    // Passes over the index set by FillDesignGrid, a cleared list (-1) and a repeated choice, so
    // none of these marks the report as changed.
    if (m_presetSource || index < 0 || index == m_report.dataSource)
        return;
    m_report.dataSource = index;
    m_changed = true;
    // Only the report view rebuilds at once; in the other views just the new value is kept. The
    // layout is saved before the build replaces the table.
    if (m_view == 1) {
        ReadDesignGrid();
        saveLayout();
        BuildAnalysisReport();
    }
}

void frmAnaRpt::SetCustomReportCaption() {
    const QString name = m_report.name.trimmed().isEmpty() ? QStringLiteral("未命名") : m_report.name;
    setWindowTitle(QStringLiteral("自定义报表分析 - ") + name);
}

// Shows m_report in the grid, where item i - 1 is row i. Whatever the grid held is overwritten and
// the active cell goes to the first row, so callers read the grid beforehand and put the cursor
// back afterwards if they need to.
void frmAnaRpt::FillDesignGrid() {
    const int n = m_report.itemCount();
    m_design->setRows(n);
    for (int i = 1; i <= n; ++i) {
        m_design->setText(i, 1, m_report.items[std::size_t(i - 1)].ItemName);
        m_design->setText(i, 2, m_report.items[std::size_t(i - 1)].Formula);
    }
    MarkBaseRow();
    if (n > 0)
        m_design->setActiveCell(1, 1);
    // setCurrentIndex emits currentIndexChanged when the index differs; the flag tells
    // dataSourceChosen that this is not the user's choice.
    m_presetSource = true;
    m_source->setCurrentIndex(m_report.dataSource);
    m_presetSource = false;
    SetCustomReportCaption();
}

// Builds each item afresh from its two texts, so anything else an item held is dropped and must
// come from NormalizeAnalysisItem. Callers that may have a cell open call endEdit(true) first.
void frmAnaRpt::ReadDesignGrid() {
    const int n = m_design->rows();
    m_report.items.resize(std::size_t(n));
    for (int i = 1; i <= n; ++i) {
        AnalysisItem& item = m_report.items[std::size_t(i - 1)];
        item = AnalysisItem{};
        item.ItemName = m_design->text(i, 1);
        item.Formula = m_design->text(i, 2);
        NormalizeAnalysisItem(item, m_accounts);
    }
    // baseItem is a row number counted from 1, with 0 for no base row. A base of 12 in a grid cut
    // to 10 rows therefore becomes 0.
    if (m_report.baseItem > n || m_report.baseItem < 0)
        m_report.baseItem = 0;
}

// Compares each row with baseItem and writes only the marks that differ. As rows start at 1, a
// baseItem of 0 matches none and clears an old mark.
void frmAnaRpt::MarkBaseRow() {
    for (int r = 1; r <= m_design->rows(); ++r) {
        const int mark = r == m_report.baseItem ? kBaseMark : 0;
        if (m_design->mark(r, 1) != mark || m_design->mark(r, 2) != mark) {
            m_design->setMark(r, 1, mark);
            m_design->setMark(r, 2, mark);
        }
    }
}

// The command changes m_report, not the grid, which is why the grid is read before it and filled
// again after it. It gets the selected block as row numbers, and by returning false it leaves the
// grid unfilled and the report not marked as changed.
void frmAnaRpt::designCommand(const std::function<bool(AnalysisReport&, int, int)>& command) {
    if (m_view != 0)
        return;
    m_design->endEdit(true);
    ReadDesignGrid();
    auto [r1, r2] = m_design->blockRows();
    const int col = std::max(1, m_design->activeCol());
    if (!command(m_report, r1, r2))
        return;
    // Taken before FillDesignGrid, which moves the active cell to row 1. The row is then limited
    // to what is left: with row 20 active and 18 rows remaining, the cursor lands on row 18.
    const int active = std::max(1, m_design->activeRow());
    FillDesignGrid();
    if (m_design->rows() > 0) {
        const int row = std::min(active, m_design->rows());
        m_design->setActiveCell(row, col);
    }
    m_changed = true;
    updateTools();
}

void frmAnaRpt::designClipboard(const QString& tool) {
    if (m_view != 0)
        return;
    const bool cut = tool == QLatin1String("Cut"), paste = tool == QLatin1String("Paste");
    if (m_design->editMode()) {
        // The editor keeps the focus: the grid taking it would end the edit.
        QWidget* editor = m_design->indexWidget(m_design->currentIndex());
        auto* line = qobject_cast<QLineEdit*>(editor);
        // An editable combo box does its typing in an inner line edit, so that is the one to use.
        // An editor without a line edit is left alone.
        if (auto* box = qobject_cast<QComboBox*>(editor))
            line = box->lineEdit();
        if (!line)
            return;
        if (cut)
            line->cut();
        else if (paste)
            line->paste();
        else
            line->copy();
        line->setFocus();
        return;
    }
    m_design->setFocus();
    const int row = m_design->activeRow(), col = m_design->activeCol();
    if (row < 1 || col < 1)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (paste) {
        // The pair \r\n stands first in the pattern so that it counts as one break, not two. The
        // empty piece after a final break is dropped, so "a\r\n" is one line, and an empty
        // clipboard leaves nothing to paste and changes nothing.
        static const QRegularExpression rowBreak(QStringLiteral("\r\n|\r|\n"));
        QStringList lines = clipboard->text().split(rowBreak);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        if (lines.isEmpty())
            return;
        // Pasting overwrites from the active cell and never adds rows or columns. Five lines
        // pasted at row 18 of a 20-row grid fill rows 18 to 20, and the last two are dropped.
        for (int i = 0; i < lines.size() && row + i <= m_design->rows(); ++i) {
            const QStringList cells = lines[i].split(u'\t');
            for (int j = 0; j < cells.size() && col + j <= m_design->cols(); ++j)
                // A caption is at most 80 characters, as typed.
                m_design->setText(row + i, col + j, col + j == 1 ? cells[j].left(80) : cells[j]);
        }
        m_changed = true;
        return;
    }
    // The selected block, or the active cell.
    int r1 = row, r2 = row, c1 = col, c2 = col;
    const QItemSelection selection = m_design->selectionModel()->selection();
    if (!selection.isEmpty()) {
        // The minimums start at the largest int and the maximums at 0, so the first range sets all
        // four. Selection ranges count from 0 and the grid from 1, hence the + 1: model row 4 is
        // grid row 5.
        r1 = c1 = std::numeric_limits<int>::max();
        r2 = c2 = 0;
        for (const QItemSelectionRange& range : selection) {
            r1 = std::min(r1, range.top() + 1);
            r2 = std::max(r2, range.bottom() + 1);
            c1 = std::min(c1, range.left() + 1);
            c2 = std::max(c2, range.right() + 1);
        }
    }
    QStringList lines;
    for (int r = r1; r <= r2; ++r) {
        QStringList cells;
        for (int c = c1; c <= c2; ++c)
            cells << m_design->text(r, c);
        lines << cells.join(u'\t');
    }
    clipboard->setText(lines.join(u'\n'));
    if (!cut)
        return;
    // Cut empties the cells only after their text is on the clipboard, and the rows themselves
    // stay; removing rows is a separate command.
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            m_design->setText(r, c, QString());
    m_changed = true;
}

// Replaces both caption and formula of the active row. An account with code 1001 gives its name as
// the caption and <1001> as the formula. A cancelled pick, or a code missing from the loaded
// chart, leaves the row as it was.
void frmAnaRpt::pickAccountIntoRow() {
    const int row = m_design->activeRow();
    if (row < 1)
        return;
    QString code;
    bool detailOnly = false;
    if (!db::PickAccount(db(), code, detailOnly))
        return;
    const ChartAccount* a = m_accounts.find(code);
    if (!a)
        return;
    m_design->setText(row, 1, a->name);
    m_design->setText(row, 2, u'<' + a->code + u'>');
    m_changed = true;
}

// Does not ask about unsaved changes; OpenAnalysisReport does that before calling. A failed load
// returns before anything is assigned, so the report on screen stays.
bool frmAnaRpt::openReport(std::int32_t id, int typeId) {
    auto loaded = LoadAnalysisReport(db(), id);
    if (!loaded) {
        common::ReportFileError(QString());
        return false;
    }
    common::WaitScope wait;
    m_report = std::move(*loaded);
    for (AnalysisItem& item : m_report.items)
        NormalizeAnalysisItem(item, m_accounts);
    m_chosenId = id;
    m_typeId = std::max(typeId, kFirstCustomTypeId);
    // Another report's title does not carry over to one that has none stored.
    m_printTitle = DefaultAnalysisTitle();
    // Must follow the new m_typeId, under which the conditions are kept, and the default title,
    // which a stored one may replace.
    loadSavedConditions();
    FillDesignGrid();
    m_changed = false;
    if (m_view != 0) {
        BuildAnalysisReport();
    } else {
        BuildAnalysisReport();
        SwitchView(1);
    }
    updateTools();
    return true;
}

// An id that is not in the list runs the search to its end. With the first custom id at 4 and
// three stored reports, the second gets 5 and an unsaved one gets 7. If the list can't be read,
// the present type id is kept.
int frmAnaRpt::customTypeIdOf(std::int32_t id) {
    auto reports = ListAnalysisReports(db());
    if (!reports)
        return m_typeId;
    int position = 0;
    while (position < int(reports->size()) && (*reports)[size_t(position)].id != id)
        ++position;
    return kFirstCustomTypeId + position;
}

bool frmAnaRpt::NewAnalysisReport() {
    if (!admin::HasAccess(115, 7, 4, true))
        return false;
    if (!ConfirmSaveChanges())
        return false;
    m_report = EmptyAnalysisReport(20);
    m_chosenId = 0;
    // The new report's conditions, title and graphs are kept under the place
    // it takes in the list, not under the report open before it.
    m_typeId = customTypeIdOf(0);
    m_printTitle = DefaultAnalysisTitle();
    loadSavedConditions();
    FillDesignGrid();
    m_changed = false;
    BuildAnalysisReport();
    SwitchView(0);
    return true;
}

bool frmAnaRpt::OpenAnalysisReport() {
    if (!ConfirmSaveChanges())
        return false;
    dlgListAnaRpt list(db(), true, this);
    list.run();
    if (list.tag() != QLatin1String("Open"))
        return false;
    return openReport(list.selectedId(), list.typeId());
}

// Returns true only when the report has been written. The new name and id are worked out in a
// copy, so a refusal, a cancelled prompt or a failed write leaves the open report under its old
// name and id.
bool frmAnaRpt::SaveAnalysisReport(bool saveAs) {
    // A report not stored yet is created by its save, 保存 as 另存为.
    const bool creates = saveAs || m_report.id <= 0;
    if (creates ? !admin::HasAccess(115, 7, 4, true) : !designRight(true))
        return false;
    m_design->endEdit(true);
    ReadDesignGrid();
    // A formula that does not read whole is refused here, where the user can
    // still correct it, rather than counted as far as it reads.
    for (int i = 0; i < m_report.itemCount(); ++i) {
        const AnalysisItem& item = m_report.items[std::size_t(i)];
        // The position counts from 1, and a value above 0 means an error. The first faulty row
        // stops the save and its formula cell becomes active.
        if (const int at = ItemFormulaErrorAt(item.Formula); at > 0) {
            m_design->setActiveCell(i + 1, 2);
            common::ShowInfo(common::WrapText(QStringLiteral("第%1行“%2”的公式在第%3个字符处有误，请修改后再保存。")
                                                  .arg(i + 1)
                                                  .arg(item.ItemName.trimmed())
                                                  .arg(at),
                                              34));
            return false;
        }
    }
    AnalysisReport target = m_report;
    if (saveAs || m_report.name.trimmed().isEmpty()) {
        const auto entered = common::InputText(QStringLiteral("报表名称："), QStringLiteral("保存报表"), 20, true,
                                               Value(m_report.name));
        if (!entered)
            return false;
        const QString name = *entered;
        // An unchanged name keeps target.id, so 另存为 under the same name writes over the report
        // itself. For a different name, the outer test catches a failed lookup, while an empty
        // inner value means the name is free and id 0 asks for a new report.
        if (name != m_report.name) {
            auto found = FindAnalysisReport(db(), name);
            if (!found) {
                common::ReportFileError(QString());
                return false;
            }
            if (*found) {
                // Replacing another report changes it: the user must be one
                // who may design that report.
                if (!admin::HasAnalysisReportAccess(**found, 4, true))
                    return false;
                const QString question =
                    QStringLiteral("报表“") + name + QStringLiteral("”已经存在，是否覆盖报表原来的内容？");
                if (!common::AskYesNo(common::WrapText(question, 34), 0))
                    return false;
                target.id = **found;
            } else {
                target.id = 0;
            }
            target.name = name;
        }
    }
    common::WaitScope wait;
    target.items = m_report.items;
    target.baseItem = m_report.baseItem;
    target.dataSource = m_report.dataSource;
    if (auto r = WriteAnalysisReport(db(), target, common::CurrentSession.FbinPID); !r) {
        common::ReportFileError(QString());
        return false;
    }
    // Compared before m_report.id is overwritten, since afterwards the two ids would always be
    // equal.
    const bool another = target.id != m_report.id;
    m_report.id = target.id;
    m_report.name = target.name;
    // The window's rights are those of the report it now holds.
    m_chosenId = target.id;
    // Saved as another report (a new one, or over one of another name): its
    // conditions and graphs are kept under that report's place in the list.
    if (another)
        m_typeId = customTypeIdOf(m_report.id);
    SetCustomReportCaption();
    m_changed = false;
    return true;
}

bool frmAnaRpt::ConfirmSaveChanges() {
    if (!m_custom)
        return true;
    // Ending the edit comes before the test of m_changed, because the flag for text still in an
    // open cell is set only when its edit ends.
    if (m_design->editMode())
        m_design->endEdit(true);
    if (!m_changed)
        return true;
    // Brings the window forward, so that the question appears with the report it is about.
    show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->show();
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
    }
    activateWindow();
    const QString name = m_report.name.trimmed().isEmpty() ? QStringLiteral("未命名") : m_report.name;
    const QString question = QStringLiteral("报表“") + name + QStringLiteral("”已经过修改，是否保存修改后的报表？");
    const int answer = common::ShowMessageBox(common::WrapText(question, 34),
                                              common::MsgStyle::YesNoCancel | common::MsgStyle::Question,
                                              QStringLiteral("信息提示"));
    // Yes passes on the result of the save, so a refused formula or a cancelled name prompt stops
    // the caller just as Cancel does.
    if (answer == common::MsgResult::Yes)
        return SaveAnalysisReport(false);
    return answer == common::MsgResult::No;
}

}  // namespace qb::reports::analysis
