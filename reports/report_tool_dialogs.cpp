/*
 * Builds the dialogs of the report tools: checking relations between report cells, printing a
 * sheet's formulas, choosing export columns, picking a report item and setting cell parameters.
 * Each constructor creates the controls, wires their signals and calls PrepareForm near its end; a
 * dialog that gives an answer leaves it in Tag, so callers read that and not an exec result. The
 * relation dialog uses its grid as the working copy: rows are loaded into it, read back,
 * validated, written and checked from there. Printing goes through a LedgerGrid that asks a
 * callback for each row, so its row count and the source rows must change together.
 */
#include "reports/report_tool_dialogs.h"

#include "common/form_helpers.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "common/widget_helpers.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/entry_form/integer_box.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/report_items.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::reports {

namespace {

// The captions and message constants are plain char literals holding Chinese text, so they have to
// be decoded as UTF-8 explicitly.
QString u(const char* text) { return QString::fromUtf8(text); }

QPushButton* addButton(QWidget* owner, QBoxLayout* row, const char* name, const char* caption) {
    auto* b = common::Button(owner, name, caption);
    row->addWidget(b);
    return b;
}

// Grid columns count from 1 and these arrays from 0, so column 4 uses entry 3. The order matches
// the field order in showRows and gridRows, and literal column numbers further down depend on it:
// 2 and 5 are the expressions, 3, 6 and 8 the results. Two headings occur twice, so a column can
// be told only by its position.
constexpr int kRelationCols = 8;
constexpr const char* kRelationHeadings[kRelationCols] = {"公式名称", "表达式", "计算结果", "比较关系",
                                                          "表达式", "计算结果", "条件不满足时的提示", "上一次审核结果"};

}  // namespace

// When toolDialogHook is set it replaces exec() completely, so nothing is shown unless the hook
// does it. The hook has to drive the dialog itself, for example by clicking its buttons, because
// the caller afterwards looks at Tag.
void ExecToolDialog(QDialog& dialog) {
    if (toolDialogHook)
        toolDialogHook(dialog);
    else
        dialog.exec();
}

// ------------------------------------------------------------ 勾稽关系

dlgRptCheck::dlgRptCheck(Db& db, spreadsheet::Sheet& sheet, QWidget* parent)
    : QDialog(parent), m_db(db), m_sheet(sheet) {
    setObjectName(QStringLiteral("dlgRptCheck"));
    setWindowTitle(QStringLiteral("勾稽关系"));
    resize(920, 420);
    auto* top = new QVBoxLayout(this);
    m_grid = new EntryGrid(this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setCols(kRelationCols);
    // The single row is the empty entry row; the grid has one row more than there are relations
    // from here on.
    m_grid->setRows(1);
    const int widths[kRelationCols] = {1200, 1800, 1000, 900, 1800, 1000, 2000, 1500};
    for (int c = 1; c <= kRelationCols; ++c) {
        m_grid->setColHeading(c, u(kRelationHeadings[c - 1]));
        m_grid->setColWidth(c, widths[c - 1]);
    }
    // The comparison column offers a fixed list, handed to the grid as one string with tabs
    // between the operators.
    m_grid->setColList(4, RelationOperators().join(u'\t'));
    // Lets the user go on adding relations: once the last row is used, a new empty one has to
    // follow it, because gridRows leaves the last row out.
    m_grid->setGrowOnLastRow(true);
    top->addWidget(m_grid, 1);

    auto* row = new QHBoxLayout;
    auto* check = addButton(this, row, "btnCheck", "审核");
    m_guide = addButton(this, row, "btnGuide", "公式向导");
    // Disabled until the active cell enters an expression column; columnEntered decides that.
    m_guide->setEnabled(false);
    auto* del = addButton(this, row, "btnDelete", "删除行");
    auto* print = addButton(this, row, "btnPrint", "打印");
    m_change = new QToolButton(this);
    m_change->setObjectName(QStringLiteral("btnChange"));
    m_change->setText(QStringLiteral("简洁"));
    m_change->setToolTip(QStringLiteral("只显示表达式、比较关系和提示"));
    m_change->setCheckable(true);
    row->addWidget(m_change);
    row->addStretch(1);
    auto* ok = addButton(this, row, "btnOK", "确定");
    auto* cancel = addButton(this, row, "bntCancel", "退出");
    top->addLayout(row);

    // Never shown in the dialog; it is only the page source that PrintRelations fills and
    // previews.
    m_print = new LedgerGrid(this);
    m_print->setObjectName(QStringLiteral("ldgPrint"));
    m_print->hide();

    connect(check, &QPushButton::clicked, this, &dlgRptCheck::CheckRelations);
    connect(m_guide, &QPushButton::clicked, this, &dlgRptCheck::Guide);
    connect(del, &QPushButton::clicked, this, &dlgRptCheck::DeleteRow);
    connect(print, &QPushButton::clicked, this, &dlgRptCheck::PrintRelations);
    connect(m_change, &QToolButton::toggled, this, &dlgRptCheck::setCompact);
    // The dialog closes only after a successful save. A refused or failed one leaves it open with
    // Tag untouched, so the user can correct the row.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (SaveRelations()) {
            Tag = QStringLiteral("OK");
            QDialog::accept();
        }
    });
    connect(cancel, &QPushButton::clicked, this, &dlgRptCheck::reject);
    // The signal also comes when editing starts, and when it ends without a change; only a
    // finished edit that altered the text counts as unsaved work.
    connect(m_grid, &EntryGrid::editModeChanged, this, [this](int, int, bool editing, bool changed) {
        if (!editing && changed)
            m_changed = true;
    });
    connect(m_grid, &EntryGrid::leaveCell, this, [this](int, int, int, int newCol) { columnEntered(newCol); });
    connect(m_grid, &EntryGrid::keyDown, this, [this](int& key, Qt::KeyboardModifiers) {
        // F7 opens the guide in the two expression columns only. The key is set to 0 before the
        // guide runs, so that the grid does not handle it as well.
        if (key == Qt::Key_F7 && (m_grid->activeCol() == 2 || m_grid->activeCol() == 5)) {
            key = 0;
            Guide();
        }
    });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

dlgRptCheck::~dlgRptCheck() = default;

// The lookup is by exact object name and gives null when no button bears it, so renaming a button
// in the constructor breaks whoever asks for it here.
QPushButton* dlgRptCheck::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

void dlgRptCheck::columnEntered(int col) {
    // The guide stays usable when the focus moves from an expression to it.
    m_guide->setEnabled(col == 2 || col == 5);
}

// Runs a command given as text, in any letter case. The same caption twice in a row is ignored, so
// a second "CHECK" does nothing until another caption has been set. Unknown captions do nothing
// but are remembered, and so allow the previous command to run again.
void dlgRptCheck::setCMD(const QString& caption) {
    if (caption == m_cmd)
        return;
    m_cmd = caption;
    const QString c = caption.toUpper();
    if (c == u"LOAD")
        LoadRelations(false);
    else if (c == u"LOADFIRST")
        LoadRelations(true);
    else if (c == u"CHECK")
        CheckRelations();
    else if (c == u"SAVE")
        SaveRelations();
}

// Replaces the grid's contents and restores the empty entry row: three relations give four rows,
// with row 4 blank. blankResults hides the stored values and verdicts (columns 3, 6 and 8) without
// touching the relations passed in.
void dlgRptCheck::showRows(const std::vector<RptRelation>& rows, bool blankResults) {
    m_grid->setRows(int(rows.size()) + 1);
    // Resizing may keep old text in the row that is now last, so it is cleared explicitly.
    for (int c = 1; c <= kRelationCols; ++c)
        m_grid->setText(int(rows.size()) + 1, c, QString());
    for (int i = 0; i < int(rows.size()); ++i) {
        const RptRelation& r = rows[std::size_t(i)];
        const QString texts[kRelationCols] = {r.name, r.exp1, blankResults ? QString() : r.val1, r.relation,
                                              r.exp2, blankResults ? QString() : r.val2, r.msg,
                                              blankResults ? QString() : r.result};
        for (int c = 1; c <= kRelationCols; ++c)
            m_grid->setText(i + 1, c, texts[c - 1]);
    }
}

// Reads the relations of the sheet's report into the grid and starts a fresh, unmodified state.
// With blankResults the results of the last check are left out of the display.
void dlgRptCheck::LoadRelations(bool blankResults) {
    auto rows = reports::LoadRelations(m_db, m_sheet.reportId());
    // Remembered for SaveRelations, which refuses to write until a later load succeeds.
    m_loadFailed = !rows;
    if (!rows) {
        common::ShowInfo(QStringLiteral("读取勾稽关系失败：") + rows.error().text);
        showRows({}, blankResults);
    } else {
        showRows(*rows, blankResults);
    }
    // The active cell is set from code, so the guide button is brought in line by hand instead of
    // relying on leaveCell. The changed flag is cleared last, after everything that fills the
    // grid.
    m_grid->setActiveCell(1, 1);
    columnEntered(1);
    m_changed = false;
}

// Collects rows 1 to rows() - 1; the last row is the entry row and is left out. The fields are
// filled by position, so the column order must stay that of RptRelation.
std::vector<RptRelation> dlgRptCheck::gridRows() const {
    std::vector<RptRelation> rows;
    for (int r = 1; r < m_grid->rows(); ++r)
        rows.push_back({m_grid->text(r, 1), m_grid->text(r, 2), m_grid->text(r, 3), m_grid->text(r, 4),
                        m_grid->text(r, 5), m_grid->text(r, 6), m_grid->text(r, 7), m_grid->text(r, 8)});
    return rows;
}

// Validates the grid and writes all its relations; true only when they were stored.
// CheckRelations, the OK button and reject all depend on this result to decide whether they may go
// on.
bool dlgRptCheck::SaveRelations() {
    // Text still in the cell editor is committed first, otherwise gridRows would read the old
    // cell.
    if (m_grid->editMode())
        m_grid->endEdit(true);
    if (m_loadFailed)
        return false;  // an empty grid would delete what could not be read
    std::vector<RptRelation> rows = gridRows();
    const RelationProblem problem = ValidateRelations(rows);
    // ValidateRelations may change the list it is given. When the number of rows differs, the grid
    // is redrawn before the problem is reported, so that problem.row points at the right line.
    if (int(rows.size()) + 1 != m_grid->rows())
        showRows(rows, false);
    // Problem rows count from 1 like the grid's, and 0 means there is none. The cell at fault
    // becomes active with the focus on the grid, ready for correction.
    if (problem.row > 0) {
        common::ShowInfo(problem.message);
        m_grid->setActiveCell(problem.row, problem.col);
        columnEntered(problem.col);
        m_grid->setFocus();
        return false;
    }
    if (auto r = WriteRelations(m_db, m_sheet.reportId(), rows); !r) {
        common::ShowInfo(QStringLiteral("勾稽关系保存失败，原有的勾稽关系未作修改。\r\n") + r.error().text);
        return false;
    }
    m_changed = false;
    return true;
}

// Saves first, so the check runs on validated relations that match the stored ones, and stops
// without checking if that fails. The results are then put into the grid beside their expressions.
void dlgRptCheck::CheckRelations() {
    if (!SaveRelations())
        return;
    // Read again because the save may have redrawn the grid with fewer rows; the index i below
    // must match grid row i + 1.
    std::vector<RptRelation> rows = gridRows();
    if (rows.empty()) {
        common::ShowInfo(u(kNoRelationsText));
        return;
    }
    const QStringList messages = reports::CheckRelations(m_sheet, rows);
    for (int i = 0; i < int(rows.size()); ++i) {
        m_grid->setText(i + 1, 3, rows[std::size_t(i)].val1);
        m_grid->setText(i + 1, 6, rows[std::size_t(i)].val2);
        m_grid->setText(i + 1, 8, rows[std::size_t(i)].result);
    }
    // The new results are only in the grid so far, the save above having stored the earlier ones.
    // Marking them as changed makes reject offer to save them.
    m_changed = true;
    // Shown after the grid is filled, so the results already stand behind the first message.
    for (const QString& m : messages)
        common::ShowInfo(m);
}

void dlgRptCheck::DeleteRow() {
    const int r = m_grid->activeRow();
    if (r < 1 || r >= m_grid->rows())
        return;  // the empty last row stays
    m_grid->deleteRows(r, 1);
    m_changed = true;
}

// Lets the wizard edit the expression in the active cell. Nothing happens outside columns 2 and 5,
// when mayModify refuses, or when no wizard is set; without a mayModify callback, modifying is
// allowed.
void dlgRptCheck::Guide() {
    const int r = m_grid->activeRow(), c = m_grid->activeCol();
    if (c != 2 && c != 5)
        return;
    if (mayModify && !mayModify())
        return;
    if (!wizard)
        return;
    // Ends the edit so that the wizard starts from what the user has just typed.
    if (m_grid->editMode())
        m_grid->endEdit(true);
    QString text = m_grid->text(r, c);
    if (!wizard(text))
        return;
    // A wizard result of "=A1+B1" is stored as "A1+B1". The first character is dropped without a
    // test, so the wizard has to keep putting the sign there.
    m_grid->setText(r, c, text.mid(1));  // without the "=" the wizard puts in front
    // A formula put into the entry row turns it into a real relation, so a new empty row is added;
    // otherwise gridRows would skip the formula.
    if (r == m_grid->rows())
        m_grid->setRows(r + 1);
    m_changed = true;
}

// Hides or shows the name, both results and the last verdict, leaving expressions, operator and
// message.
void dlgRptCheck::setCompact(bool compact) {
    for (int c : {1, 3, 6, 8})
        m_grid->setColHidden(c, compact);
    // Keeps the button in step when this is called from code. setChecked calls this method again
    // through toggled, but by then the states agree and the recursion ends.
    if (m_change->isChecked() != compact)
        m_change->setChecked(compact);
}

// Previews the relations as the grid shows them, saved or not, in the compact or full layout
// chosen by the button.
void dlgRptCheck::PrintRelations() {
    if (m_grid->editMode())
        m_grid->endEdit(true);
    const bool compact = m_change->isChecked();
    // A width of 0 hides the column. The zeros stand at columns 1, 3, 6 and 8, the same ones
    // setCompact hides, and the two have to be changed together.
    const int compactW[kRelationCols] = {0, 2200, 0, 1000, 1600, 0, 2200, 0};
    const int normalW[kRelationCols] = {1600, 2200, 1600, 1000, 1600, 1600, 2400, 1600};
    LedgerGrid& l = *m_print;
    l.setCols(kRelationCols);
    // One heading row is added and the empty entry row left out, so the count equals the grid's:
    // three relations make four rows in both.
    l.setRows(m_grid->rows() - 1 + 1);
    l.setFixedRows(1);
    for (int c = 1; c <= kRelationCols; ++c) {
        const int w = compact ? compactW[c - 1] : normalW[c - 1];
        l.setColWidth(c, w);
        l.setColHidden(c, w == 0);
    }
    l.setTextLineText(1, u'(' + reportCaption + QStringLiteral(") 勾稽关系"));
    l.setTextLineText(2, QString(20, u' '));
    // Row 1 is the heading, and row r shows grid row r - 1. The callback reads the grid when a row
    // is requested, so m_grid must not change shape between reloadRows and the printing.
    l.setRowRequest([this](int row, QString& text, QColor&) {
        text.clear();
        if (row == 1) {
            for (int c = 1; c <= kRelationCols; ++c)
                text += u(kRelationHeadings[c - 1]) + u'|';
            return;
        }
        for (int c = 1; c <= kRelationCols; ++c)
            text += m_grid->text(row - 1, c) + QChar(0);
    });
    l.reloadRows();
    l.setPrintAction(PrintAction::Preview);
}

// Yes to the question closes the dialog only if the save succeeds; No drops the changes and
// closes. Unchanged relations bring no question. Escape comes through here too, since QDialog
// calls this virtual method for it.
void dlgRptCheck::reject() {
    if (m_changed && common::AskYesNo(QStringLiteral("公式已被修改,是否保存?"), 1) && !SaveRelations())
        return;
    Tag.clear();
    QDialog::reject();
}

// ------------------------------------------------------------ 打印报表公式

dlgPrintRptFormula::dlgPrintRptFormula(const spreadsheet::Sheet& sheet, const QString& reportName, QWidget* parent)
    : QDialog(parent), m_sheet(sheet) {
    setObjectName(QStringLiteral("dlgPrintRptFormula"));
    setWindowTitle(reportName);
    resize(720, 460);
    auto* top = new QHBoxLayout(this);
    m_ldg = new LedgerGrid(this);
    m_ldg->setObjectName(QStringLiteral("ldg"));
    m_ldg->setFixedRows(1);
    m_ldg->setTextLineText(1, reportName);
    QFont title = m_ldg->textLineFont(1);
    title.setBold(true);
    m_ldg->setTextLineFont(1, title);
    top->addWidget(m_ldg, 1);

    auto* side = new QVBoxLayout;
    auto* frame = new QGroupBox(QStringLiteral("打印选项"), this);
    auto* opts = new QVBoxLayout(frame);
    auto box = [&](const char* name, const char* caption, bool checked) {
        auto* b = new QCheckBox(u(caption), frame);
        b->setObjectName(QLatin1String(name));
        b->setChecked(checked);
        opts->addWidget(b);
        return b;
    };
    m_formula = box("chkFormula", "单元公式", true);
    m_value = box("chkValue", "数值单元", false);
    m_string = box("chkString", "字符单元", false);
    m_fold = box("chkFoldPrint", "折页打印", false);
    m_gridLine = box("chkGridLine", "打印隔线", true);
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(new QLabel(QStringLiteral("列宽："), frame));
    m_colW = new QLineEdit(frame);
    m_colW->setObjectName(QStringLiteral("txtColW"));
    m_colW->installEventFilter(this);
    widthRow->addWidget(m_colW);
    opts->addLayout(widthRow);
    auto* fontRow = new QHBoxLayout;
    auto* font = addButton(frame, fontRow, "btnFont", "字体...");
    opts->addLayout(fontRow);
    side->addWidget(frame);
    auto* buttons = new QVBoxLayout;
    auto* print = addButton(this, buttons, "btnPrint", "打印...");
    auto* preview = addButton(this, buttons, "btnPreview", "打印预览");
    auto* setup = addButton(this, buttons, "btnPrintSetup", "打印设置");
    auto* page = addButton(this, buttons, "btnPageSetup", "页面设置");
    auto* exit = addButton(this, buttons, "btnExit", "退出");
    side->addLayout(buttons);
    side->addStretch(1);
    top->addLayout(side);

    // clicked is sent for the user's clicks only, not for setChecked, so code that sets these
    // boxes has to call GetItemCount itself.
    for (QCheckBox* b : {m_formula, m_value, m_string, m_fold})
        connect(b, &QCheckBox::clicked, this, &dlgPrintRptFormula::GetItemCount);
    connect(m_gridLine, &QCheckBox::clicked, this, [this](bool on) {
        for (int r = 1; r <= m_ldg->rows(); ++r)
            m_ldg->setRowHideHorzLine(r, !on);
        m_ldg->refresh();
    });
    connect(font, &QPushButton::clicked, this, &dlgPrintRptFormula::chooseFont);
    // The print setup and the page setup are one dialog here; printing asks
    // for the printer.
    connect(print, &QPushButton::clicked, this, [this] { m_ldg->setPrintAction(PrintAction::MenuPrint); });
    connect(preview, &QPushButton::clicked, this, [this] { m_ldg->setPrintAction(PrintAction::Preview); });
    connect(setup, &QPushButton::clicked, this, [this] { m_ldg->setPrintAction(PrintAction::Setup); });
    connect(page, &QPushButton::clicked, this, [this] { m_ldg->setPrintAction(PrintAction::Setup); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // The row text is built from m_items and the current boxes on request. It has to be installed
    // before GetItemCount at the end of the constructor reloads the rows.
    m_ldg->setRowRequest([this](int row, QString& text, QColor&) {
        text.clear();
        for (const QString& c : FormulaListRow(m_items, options(), row))
            text += c + u'\t';
    });
    common::PrepareForm(this, common::FormFlags::Dialog);
    GetItemCount();
}

QPushButton* dlgPrintRptFormula::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

FormulaListOptions dlgPrintRptFormula::options() const {
    return {m_formula->isChecked(), m_value->isChecked(), m_string->isChecked(), m_fold->isChecked()};
}

// Rebuilds the list for the ticked options: items, columns, row count, widths and lines, then
// reloads. It also resets the widths, so a width typed in the box is lost at the next click on an
// option.
void dlgPrintRptFormula::GetItemCount() {
    const FormulaListOptions o = options();
    m_items = FormulaListItems(m_sheet, o);
    // Pixels are turned into twips at 15 each, which is 1440 per inch at 96 dpi. A 400 pixel view
    // gives 6000 twips: one column of 5400, or two of 2700 when folded. The minimum of 300 pixels
    // keeps the columns usable while the view is still tiny.
    const int gridTwips = std::max(m_ldg->viewport()->width(), 300) * 15;
    m_ldg->setCols(o.fold ? 2 : 1);
    m_ldg->setRows(FormulaListRows(int(m_items.size()), o.fold));
    const bool overflowMarks = db::GetOption(QStringLiteral("GL_MasOverLongNumInLdg")).toInt() != 0;
    if (o.fold) {
        m_ldg->setColWidth(1, gridTwips * 45 / 100);
        m_ldg->setColWidth(2, m_ldg->colWidth(1));
        if (overflowMarks) {
            m_ldg->setColMaskOverflow(1, true);
            m_ldg->setColMaskOverflow(2, true);
        }
    } else {
        m_ldg->setColWidth(1, gridTwips * 9 / 10);
        if (overflowMarks)
            m_ldg->setColMaskOverflow(1, false);
    }
    m_colW->setText(QString::number(m_ldg->colWidth(1)));
    // The row count may have changed, so the line setting is applied again to each row.
    for (int r = 1; r <= m_ldg->rows(); ++r)
        m_ldg->setRowHideHorzLine(r, !m_gridLine->isChecked());
    m_ldg->reloadRows();
}

void dlgPrintRptFormula::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The constructor measured the grid before it was laid out. The flag limits the second
    // measurement to the first showing, so later ones keep a width the user has typed.
    if (!m_laidOut) {
        m_laidOut = true;
        GetItemCount();  // the widths follow the grid's shown width
    }
}

// Enter in the width box applies the width when the key is released. Text that is no number reads
// as 0 and is ignored like 0 or less; "2700.9" becomes 2700. Folded lists get the same width in
// both columns.
bool dlgPrintRptFormula::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_colW && event->type() == QEvent::KeyRelease &&
        (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
         static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)) {
        const int w = int(m_colW->text().trimmed().toDouble());
        if (w > 0) {
            m_ldg->setColWidth(1, w);
            if (m_fold->isChecked())
                m_ldg->setColWidth(2, w);
            m_ldg->reloadRows();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void dlgPrintRptFormula::chooseFont() {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, m_ldg->bodyFont(), this);
    if (!ok)
        return;
    m_ldg->setBodyFont(chosen);
    QFont title = chosen;
    // The title takes the chosen font in a whole point size, so 10.5 becomes 11, and is always
    // bold.
    title.setPointSize(qRound(chosen.pointSizeF()));
    title.setBold(true);
    m_ldg->setTextLineFont(1, title);
    m_ldg->reloadRows();
}

// ------------------------------------------------------------ 报表引出

dlgRptExpFlt::dlgRptExpFlt(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgRptExpFlt"));
    setWindowTitle(QStringLiteral("报表引出"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("准备将以下的列引出成为数值型（列与列之间用逗号“,”分开）："), this));
    m_columns = new QLineEdit(this);
    m_columns->setObjectName(QStringLiteral("txtExpDataCol"));
    top->addWidget(m_columns);
    auto* example = new QHBoxLayout;
    example->addWidget(new QLabel(QStringLiteral("举例："), this));
    m_example = new QLabel(this);
    m_example->setObjectName(QStringLiteral("lblExample"));
    example->addWidget(m_example, 1);
    top->addLayout(example);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_ok = addButton(this, row, "btnOK", "确定");
    m_ok->setDefault(true);
    m_cancel = addButton(this, row, "btnCancel", "取消");
    top->addLayout(row);
    // The text is accepted as typed; whoever reads it after an "OK" has to parse the column list.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        Tag = QStringLiteral("OK");
        QDialog::accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        Tag.clear();
        QDialog::reject();
    });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// ------------------------------------------------------------ 报表项目

dlgListCsItem::dlgListCsItem(Db& db, const QString& code, QWidget* parent)
    : QDialog(parent), m_db(db), m_code(code), m_chosen(code) {
    setObjectName(QStringLiteral("dlgListCsItem"));
    setWindowTitle(QStringLiteral("报表项目"));
    resize(560, 380);
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("报表项目："), this));
    m_groups = new QListWidget(this);
    m_groups->setObjectName(QStringLiteral("lstRpt"));
    left->addWidget(m_groups);
    top->addLayout(left, 1);
    m_items = new QTreeWidget(this);
    m_items->setObjectName(QStringLiteral("lstItem"));
    m_items->setColumnCount(2);
    m_items->setHeaderLabels({QStringLiteral("项目代码"), QStringLiteral("项目名称")});
    m_items->setRootIsDecorated(false);
    top->addWidget(m_items, 2);
    auto* buttons = new QVBoxLayout;
    auto* ok = addButton(this, buttons, "btnOK", "确定");
    ok->setDefault(true);
    auto* cancel = addButton(this, buttons, "btnCancel", "取消");
    auto* print = addButton(this, buttons, "btnPrint", "打印...");
    buttons->addStretch(1);
    top->addLayout(buttons);
    m_print = new LedgerGrid(this);
    m_print->setObjectName(QStringLiteral("leg"));
    m_print->hide();

    // The group's id travels with the list entry as user data, so fillItems does not depend on the
    // order or the names.
    for (const ReportItemGroup& g : ReportItemGroups(db)) {
        auto* item = new QListWidgetItem(g.name, m_groups);
        item->setData(Qt::UserRole, g.id);
    }
    connect(m_groups, &QListWidget::currentRowChanged, this, &dlgListCsItem::fillItems);
    // With no current item the earlier choice stays, so opening an empty group does not blank it.
    // If no group has items, m_chosen is still the code the caller passed.
    connect(m_items, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            m_chosen = item->data(0, Qt::UserRole).toString();
    });
    // A double click goes through the OK button, so both ways set Tag alike.
    connect(m_items, &QTreeWidget::itemDoubleClicked, ok, &QPushButton::click);
    connect(ok, &QPushButton::clicked, this, [this] {
        Tag = QStringLiteral("OK");
        QDialog::accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Hangs on rejected rather than on the button, so Escape also yields "Cancel".
    connect(this, &QDialog::rejected, this, [this] { Tag = QStringLiteral("Cancel"); });
    connect(print, &QPushButton::clicked, this, &dlgListCsItem::PrintItems);
    // Must follow the connections above: selecting the first group fills the item list through
    // currentRowChanged, and the item selected there sets m_chosen.
    if (m_groups->count() > 0)
        m_groups->setCurrentRow(0);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QPushButton* dlgListCsItem::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

// Lists the items of the current group and selects the one with the code the dialog was opened
// with, or else the first. That selection also updates m_chosen, so changing the group changes the
// answer even without a click on an item.
void dlgListCsItem::fillItems() {
    m_items->clear();
    QListWidgetItem* group = m_groups->currentItem();
    if (!group)
        return;
    QTreeWidgetItem* selected = nullptr;
    for (const ReportItem& i : ReportItemsOfGroup(m_db, group->data(Qt::UserRole).toInt())) {
        auto* row = new QTreeWidgetItem(m_items, {i.code, i.name});
        row->setData(0, Qt::UserRole, i.code);
        if (!selected && i.code == m_code)
            selected = row;
    }
    if (!selected)
        selected = m_items->topLevelItem(0);
    if (selected)
        m_items->setCurrentItem(selected);
}

// Previews the items of all groups, not just the group on show.
void dlgListCsItem::PrintItems() {
    const std::vector<ReportItem> items = AllReportItems(m_db);
    LedgerGrid& l = *m_print;
    l.setCols(2);
    l.setRows(int(items.size()) + 1);
    l.setFixedRows(1);
    // Widths grow with the font: at 9 points the unit is 108, giving 1080 and 4320. A font sized
    // in pixels reports a point size of -1, which the lower limit of 1 catches.
    const int unit = 12 * std::max(1, l.bodyFont().pointSize());
    l.setColWidth(1, 10 * unit);
    l.setColWidth(2, 40 * unit);
    common::SetLedgerFooter(l, 0);
    common::ApplyPrintFooter(l);
    l.setTextLineText(1, QStringLiteral("合并报表项目表"));
    l.setTextLineText(2, QStringLiteral("|第&[页]页"));
    // The header values are read from the account set the dialog was given, like the items.
    l.setTextLineText(3, QStringLiteral("编制单位：") + db::GetPrefOfDatabase(m_db, 2).toText().trimmed() +
                             QStringLiteral("|会计期间：") + QString::number(db::GetPrefOfDatabase(m_db, 5).toInt()) +
                             QStringLiteral("年") + QString::number(db::GetPrefOfDatabase(m_db, 6).toInt()));
    // The items are captured by copy because the callback stays in m_print after this method's own
    // list is gone. Row 1 is the heading, so row 2 shows item 0.
    l.setRowRequest([items](int row, QString& text, QColor&) {
        if (row == 1) {
            text = QStringLiteral("项目代码|项目名称|");
            return;
        }
        const ReportItem& i = items.at(std::size_t(row - 2));
        text = i.code + QChar(0) + i.name + QChar(0);
    });
    l.reloadRows();
    l.setPrintAction(PrintAction::Preview);
}

// Returns the chosen code, or an empty string when the picker ended with anything but OK.
QString PickReportItem(Db& db, const QString& code, QWidget* parent) {
    dlgListCsItem picker(db, code, parent);
    ExecToolDialog(picker);
    return picker.Tag == QLatin1String("OK") ? picker.chosen() : QString();
}

// ------------------------------------------------------------ 单元名称参数设置

dlgCellYearPeriod::dlgCellYearPeriod(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgCellYearPeriod"));
    setWindowTitle(QStringLiteral("单元名称参数设置："));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_setItem = new QCheckBox(QStringLiteral("报表项目代码"), this);
    m_setItem->setObjectName(QStringLiteral("optSetItem"));
    m_itemId = new QLineEdit(this);
    m_itemId->setObjectName(QStringLiteral("txtItemID"));
    m_itemId->installEventFilter(this);
    m_getItem = new QToolButton(this);
    m_getItem->setObjectName(QStringLiteral("btnGetItemID"));
    m_getItem->setText(QStringLiteral("..."));
    m_getItem->setToolTip(QStringLiteral("选择报表项目(F7)"));
    m_getItem->setCheckable(true);
    auto* itemRow = new QHBoxLayout;
    itemRow->addWidget(m_itemId, 1);
    itemRow->addWidget(m_getItem);
    grid->addWidget(m_setItem, 0, 0);
    grid->addLayout(itemRow, 0, 1);
    m_setYear = new QCheckBox(QStringLiteral("会计年度"), this);
    m_setYear->setObjectName(QStringLiteral("optSetYear"));
    m_year = new IntegerBox(this);
    m_year->setObjectName(QStringLiteral("txtYear"));
    m_year->setRange(-9999, 9999);
    grid->addWidget(m_setYear, 1, 0);
    grid->addWidget(m_year, 1, 1);
    m_setPeriod = new QCheckBox(QStringLiteral("报表期间"), this);
    m_setPeriod->setObjectName(QStringLiteral("optSetPeriod"));
    m_period = new IntegerBox(this);
    m_period->setObjectName(QStringLiteral("txtPeriod"));
    // Twelve periods stand in when the set gives no positive count. With 13 periods the box takes
    // -13 to 13; negative values are allowed here as they are for the year.
    int periods = 12;
    if (const int n = ConsolidationPeriodsPerYear(db); n > 0)
        periods = n;
    m_period->setRange(-periods, periods);
    grid->addWidget(m_setPeriod, 2, 0);
    grid->addWidget(m_period, 2, 1);
    m_setAccu = new QCheckBox(QStringLiteral("单元数为累计数"), this);
    m_setAccu->setObjectName(QStringLiteral("optSetAccuAmt"));
    m_yes = new QRadioButton(QStringLiteral("是"), this);
    m_yes->setObjectName(QStringLiteral("optYes"));
    m_no = new QRadioButton(QStringLiteral("否"), this);
    m_no->setObjectName(QStringLiteral("optNo"));
    m_no->setChecked(true);
    auto* accuRow = new QHBoxLayout;
    accuRow->addWidget(m_yes);
    accuRow->addWidget(m_no);
    accuRow->addStretch(1);
    grid->addWidget(m_setAccu, 3, 0);
    grid->addLayout(accuRow, 3, 1);
    top->addLayout(grid);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_ok = addButton(this, row, "btnOK", "确定");
    m_ok->setDefault(true);
    m_cancel = addButton(this, row, "btnCancel", "取消");
    top->addLayout(row);

    for (QCheckBox* b : {m_setItem, m_setYear, m_setPeriod, m_setAccu})
        connect(b, &QCheckBox::toggled, this, &dlgCellYearPeriod::couple);
    connect(m_getItem, &QToolButton::clicked, this, &dlgCellYearPeriod::GetItemID);
    connect(m_ok, &QPushButton::clicked, this, &dlgCellYearPeriod::ok);
    connect(m_cancel, &QPushButton::clicked, this, &dlgCellYearPeriod::reject);
    // Brings the boxes in line with the initial ticks, as no toggled signal has come yet.
    couple();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Year, period and the yes/no pair can be used only while their own box is ticked. The item
// controls follow m_single instead.
void dlgCellYearPeriod::couple() {
    m_year->setEnabled(m_setYear->isChecked());
    m_period->setEnabled(m_setPeriod->isChecked());
    m_yes->setEnabled(m_setAccu->isChecked());
    m_no->setEnabled(m_setAccu->isChecked());
    // A single cell keeps its item box usable; a block never takes a code.
    m_itemId->setEnabled(m_single);
    m_getItem->setEnabled(m_single);
    m_setItem->setEnabled(m_single);
}

void dlgCellYearPeriod::setSingleCell(bool single) {
    m_single = single;
    // Unticked so that ok() does not demand an item code the user can no longer reach.
    if (!single)
        m_setItem->setChecked(false);
    // Needed even after the untick above, since setChecked sends no signal when the box was
    // already clear.
    couple();
}

void dlgCellYearPeriod::GetItemID() {
    // The button is checkable and a click leaves it pressed, so it is released before the picker
    // opens.
    m_getItem->setChecked(false);
    m_itemId->setText(PickReportItem(m_db, m_itemId->text(), this));
    m_itemId->setFocus();
}

bool dlgCellYearPeriod::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_itemId && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        // F7 does the same as the button, and only while the button is enabled; the key is
        // consumed either way.
        if (m_getItem->isEnabled())
            GetItemID();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Checks the item code only when its box is ticked: it must not be blank and must be known to the
// account set. On refusal the dialog stays open with the focus on the code.
void dlgCellYearPeriod::ok() {
    if (m_setItem->isChecked()) {
        const QString code = m_itemId->text().trimmed();
        const char* refusal = nullptr;
        if (code.isEmpty())
            refusal = kEnterItemCodeText;
        else if (!IsValidReportItemId(m_db, code))
            refusal = kBadItemCodeText;
        if (refusal) {
            common::ShowInfo(common::WrapText(u(refusal), 34));
            m_itemId->setFocus();
            return;
        }
    }
    Tag = QStringLiteral("OK");
    QDialog::accept();
}

// Overrides QDialog's method, so Escape sets "Cancel" just as the button does.
void dlgCellYearPeriod::reject() {
    Tag = QStringLiteral("Cancel");
    QDialog::reject();
}

}  // namespace qb::reports
