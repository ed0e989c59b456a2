/*
 * Shows how pay is spread over the staff, grouped by age, education or sex, as a grid, a pie of
 * head counts and bars of average pay. Choosing a classification leads through chooseGroup, which
 * asks for age bands where needed, to RefreshStructure, which builds m_structure and redraws. The
 * grid holds no figures of its own but fetches each row from rowText. Until a build has succeeded
 * m_built is false, which keeps grid and charts hidden and the tools that need data disabled.
 */
#include "payroll/reports/frmEmpStruct.h"

#include "payroll/pay_report_window.h"

#include "books/balances/balance_window_helpers.h"
#include "books/shell/filter_rows.h"
#include "common/form_helpers.h"
#include "common/commands/launch_plan.h"
#include "common/page_setup.h"
#include "common/date_helpers.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/product.h"
#include "common/progress.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "payroll/pay_worktables.h"
#include "platform/chart/chart_view.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

books::BookWindowSetup StructSetup() {
    books::BookWindowSetup s = PayReportWindowSetup(QStringLiteral("frmEmpStruct"), QStringLiteral("G004028"), QStringLiteral("G004025"),
                                                    QStringLiteral("G004026"), QStringLiteral("G004027"));
    return s;
}

}  // namespace

// ------------------------------------------------------------ age bands

dlgEmpAgeFilter::dlgEmpAgeFilter(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgEmpAgeFilter"));
    setWindowTitle(u("人员年龄分组"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(u("年龄"), this), 0, 0);
    grid->addWidget(new QLabel(u("标题"), this), 0, 1);
    const auto defaults = DefaultAgeBands();
    // Eight rows of bound and title. Both boxes of a row have the same index in m_bounds and
    // m_titles, and bands and confirm count on exactly eight. Rows beyond the default bands start
    // empty.
    for (int i = 0; i < 8; ++i) {
        auto* bound = new QLineEdit(this);
        bound->setObjectName(QStringLiteral("txtAge%1").arg(i));
        auto* title = new QLineEdit(this);
        title->setObjectName(QStringLiteral("txtAgeTitle%1").arg(i));
        if (i < int(defaults.size())) {
            // A default bound of 0 means the open last band and is shown as "..."; bands turns it
            // back into 0.
            bound->setText(defaults[size_t(i)].bound > 0 ? QString::number(defaults[size_t(i)].bound) : u("..."));
            title->setText(defaults[size_t(i)].title);
        }
        bound->installEventFilter(this);
        title->installEventFilter(this);
        grid->addWidget(bound, i + 1, 0);
        grid->addWidget(title, i + 1, 1);
        m_bounds.push_back(bound);
        m_titles.push_back(title);
        // Typing a bound proposes the title of its row, built from this bound and the one above;
        // the first row has none above and passes an empty text. When AgeBandTitle returns nothing
        // the title stays. The row number is captured by value because the loop has moved on when
        // this runs.
        connect(bound, &QLineEdit::textEdited, this, [this, i] {
            const QString previous = i > 0 ? m_bounds[size_t(i - 1)]->text() : QString();
            if (auto t = AgeBandTitle(i, m_bounds[size_t(i)]->text(), previous))
                m_titles[size_t(i)]->setText(*t);
        });
    }
    m_due = new QDateEdit(QDate::currentDate(), this);
    m_due->setObjectName(QStringLiteral("txtDueDate"));
    m_due->setCalendarPopup(true);
    m_due->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto* due = new QHBoxLayout;
    due->addWidget(new QLabel(u("截止日期："), this));
    due->addWidget(m_due);
    // OK closes the dialog only when confirm agrees, so a caller that sees Accepted has bands that
    // passed RefuseAgeBands.
    const books::OkCancelRow buttons = books::MakeOkCancelRow(
        this,
        [this] {
            if (confirm())
                accept();
        },
        books::OkCancelNames::enterPressesOk());
    auto* root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addLayout(due);
    root->addLayout(buttons.row);
    // F1 help, F11 calculator, F12 number paste; centred.
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QPushButton* dlgEmpAgeFilter::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

// Up and Down move between the rows of the same column of boxes. The target is kept within the
// column, so Up in the first row stays there and just selects the text. The key is used up here;
// other events go on to the base class.
bool dlgEmpAgeFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            for (const auto* column : {&m_bounds, &m_titles})
                for (int i = 0; i < int(column->size()); ++i)
                    if ((*column)[size_t(i)] == watched) {
                        const int next = std::clamp(i + (key == Qt::Key_Up ? -1 : 1), 0, int(column->size()) - 1);
                        (*column)[size_t(next)]->setFocus();
                        (*column)[size_t(next)]->selectAll();
                        return true;
                    }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Reads the bands from the top down to the "..." row, which ends the list with bound 0; rows below
// it are ignored. Bounds 30, 40 and "..." give three bands with 30, 40 and 0. An empty bound met
// before "..." makes the whole result empty, and eight filled rows without "..." are returned as
// they are.
std::vector<AgeBand> dlgEmpAgeFilter::bands() const {
    std::vector<AgeBand> out;
    for (int i = 0; i < 8; ++i) {
        const QString bound = m_bounds[size_t(i)]->text().trimmed();
        if (bound == u("...")) {
            out.push_back({0, m_titles[size_t(i)]->text()});
            return out;
        }
        if (bound.isEmpty())
            return {};
        out.push_back({bound.toInt(), m_titles[size_t(i)]->text()});
    }
    return out;
}

QDate dlgEmpAgeFilter::cutOff() const {
    return m_due->date();
}

// RefuseAgeBands judges the texts as typed and returns the message to show, or nothing when they
// are acceptable. It also names the row at fault, which is limited to 0 to 7 before it is used as
// an index, and that row's bound gets the focus.
bool dlgEmpAgeFilter::confirm() {
    QStringList bounds, titles;
    for (int i = 0; i < 8; ++i) {
        bounds << m_bounds[size_t(i)]->text();
        titles << m_titles[size_t(i)]->text();
    }
    int box = 0;
    if (auto refusal = RefuseAgeBands(bounds, titles, &box)) {
        common::ShowInfo(*refusal);
        m_bounds[size_t(std::clamp(box, 0, 7))]->setFocus();
        return false;
    }
    return true;
}

// ------------------------------------------------------------ window

void OpenEmpStruct(Db& db) {
    common::LaunchPlan plan;
    plan.functionId = QStringLiteral("G004024");
    plan.windowName = QStringLiteral("frmEmpStruct");
    // The window keeps working with db, which is captured by reference here and so must outlive
    // it. Nobody has to delete the window: it frees itself on closing.
    plan.create = [&db]() -> QWidget* { return new frmEmpStruct(db); };
    common::LaunchWindow(plan);
}

// Sets up the controls, charts and grid but calculates nothing; the first build waits for the user
// to choose a classification.
frmEmpStruct::frmEmpStruct(Db& db, QWidget* parent) : BookWindow(db, StructSetup(), parent) {
    setWindowTitle(u(kEmpStructCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("UserRptExport"), u("引出为自定义报表"));
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));
    // Created once and reused, so the bands typed last are still there when the dialog opens
    // again.
    m_ages = new dlgEmpAgeFilter(this);
    m_ages->setWindowFlags(Qt::Dialog);
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("lstGroup"));
    m_group->addItems({u("年龄"), u("学历"), u("性别")});
    // No classification is chosen at the start, and RefreshStructure does nothing in that state.
    m_group->setCurrentIndex(-1);
    m_item = new QComboBox(this);
    m_item->setObjectName(QStringLiteral("lstPayItem"));
    int preset = -1;
    if (auto v = db.scalar(QStringLiteral("SELECT FPAItemID FROM PADistribute LIMIT 1")); v && !v->isMissing())
        preset = int(v->toInt());
    // Offers payroll items that are not deleted and have no FEmpField. The item id travels as the
    // entry's data and is what the build gets later.
    if (auto q = db.prepare(QStringLiteral("SELECT FItemID, FItemName FROM PAItem WHERE coalesce(FDeleted, 0) = 0 AND "
                                           "coalesce(FIsPayrollData, 0) <> 0 AND FEmpField IS NULL ORDER BY FSNO"))) {
        while (q->next().valueOr(false))
            m_item->addItem(q->getText(1), int(q->getInt(0)));
    }
    // Preselects the item found in PADistribute. When there is none, or it is not in the list,
    // findData returns -1 and the box stays empty; chooseGroup then returns without building.
    m_item->setCurrentIndex(m_item->findData(preset));
    topRow()->addWidget(new QLabel(u("分类标准："), this));
    topRow()->addWidget(m_group);
    topRow()->addWidget(new QLabel(u("工资项目："), this));
    topRow()->addWidget(m_item);
    // activated fires for a choice made by the user, even of the entry already shown, but not for
    // setCurrentIndex. So chooseGroup can set the index itself without being called again, and
    // picking 年龄 a second time reopens the age bands.
    connect(m_group, &QComboBox::activated, this, [this](int index) { chooseGroup(index); });
    connect(m_item, &QComboBox::activated, this, [this] {
        RefreshStructure();
        if (ldg->isVisible())
            ldg->setFocus();
    });

    m_countChart = new ChartView(this);
    m_countChart->setObjectName(QStringLiteral("graphEmp"));
    m_countChart->setType(int(ChartType::Pie));
    m_payChart = new ChartView(this);
    m_payChart->setObjectName(QStringLiteral("graphPay"));
    m_payChart->setType(int(ChartType::Bar));
    auto* charts = new QWidget(this);
    auto* cl = new QHBoxLayout(charts);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(m_countChart);
    cl->addWidget(m_payChart);
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
        box->addWidget(charts, 1);
        // Until the first build the grid and the charts are hidden: the
        // top row alone would take the window's height and stand in its
        // middle.
        box->setAlignment(topRow(), Qt::AlignTop);
    }
    charts->hide();
    ldg->hide();

    // The six columns follow the cells rowText returns: group, heads, share, average, lowest and
    // highest. The first one, the group's title, stays in place while scrolling.
    ldg->setCols(6);
    ldg->setFixedRows(1);
    ldg->setFrozenCols(1);
    for (int c = 2; c <= 6; ++c)
        ldg->setColAlignment(c, 1);
    ldg->setColFormat(3, QStringLiteral("0.00"));
    // The screen grid and the print grid take their rows from the same function, so both show the
    // same text.
    SetPayRowRequests(*ldg, *ldgPrint, [this](int row, QColor* back) { return rowText(row, back); });
    common::SetLedgerFooter(*ldg, 0);
    ldg->setTextLineText(1, u(kEmpStructCaption));
    db::AccountSetCalendar calendar(db);
    const int period = int(db::GetPref(6).toInt());
    ldg->setTextLineText(3, u("单位名称：") + db::GetPref(2).toText() + u("|会计期间：") +
                                common::PeriodRangeCaption(calendar, 0, period, period, true) + u("|"));
    // Comes after the columns are set up; the preset widths are used only when no stored layout
    // could be loaded.
    if (!common::LoadLedgerLayout(db, layoutId(), m_page, *ldg))
        resetWidths();
    m_charts = charts;
    // Printing needs a built grid: until the first build the print tools
    // (and the frame's 打印 and 预览) stay off, whatever the right.
    setPrintRight(books::BookPrintRight::test(
        [this, right = setup().printRight] { return m_built && right.granted(); }));
}

// The widths are multiples of the grid's width unit: with a unit of 7 the first column gets 20 * 7
// = 140. Grid columns count from 1 and the array from 0. The frozen column is put back to the
// first as well.
void frmEmpStruct::resetWidths() {
    const int w = books::WidthUnit(*ldg);
    const int widths[] = {20, 10, 8, 14, 14, 14};
    ldg->setFrozenCols(1);
    for (int c = 1; c <= 6; ++c)
        ldg->setColWidth(c, widths[c - 1] * w);
}

// Needs a pay item, since the figures are calculated for one. For ages the bands come first, and
// cancelling there leaves the shown figures as they are.
void frmEmpStruct::chooseGroup(int index) {
    if (m_item->currentText().trimmed().isEmpty())
        return;
    m_group->setCurrentIndex(index);
    if (index == 0) {
        if (m_ages->exec() != QDialog::Accepted) {
            // Nothing was built: the box names the classification shown again.
            m_group->setCurrentIndex(m_shownGroup);
            return;
        }
        // Copied only after the dialog was accepted, so a later refresh uses the bands of the
        // shown figures even if the dialog was changed and cancelled in between.
        m_bands = m_ages->bands();
        m_cutOff = m_ages->cutOff();
    }
    // Remembers the choice that a cancelled age dialog returns to; it must not be set before the
    // dialog was accepted.
    m_shownGroup = index;
    RefreshStructure();
    ldg->setFocus();
}

// Empties charts and grid first, so a missing choice or a failed build leaves just the heading row
// and no old figures beside a new selection.
void frmEmpStruct::RefreshStructure() {
    m_countChart->clear();
    m_payChart->clear();
    ldg->setRows(1);
    if (m_group->currentIndex() < 0 || m_item->currentIndex() < 0)
        return;
    common::BeginWait();
    // Depends on the order of the entries added in the constructor: 0 is 年龄, 1 is 学历, and what
    // remains is 性别.
    const PayStructure::By by = m_group->currentIndex() == 0   ? PayStructure::By::Age
                                : m_group->currentIndex() == 1 ? PayStructure::By::Degree
                                                               : PayStructure::By::Sex;
    auto r = m_structure.build(db(), by, m_item->currentData().toInt(), int(db::GetPref(6).toInt()), m_bands,
                               m_cutOff);
    common::EndWait();
    if (!r) {
        common::ReportError(QString::fromUtf8("由于机器资源原因，无法计算生成工资数据，请检查机器的空间和内存资源，或与" QB_PRODUCT_NAME
                                            "的技术支持机构联系。"));
        return;
    }
    const int groups = int(m_structure.groups().size());
    // One heading row, one row for each group and one for the total: 5 groups make 7 rows. Without
    // groups only the heading is left, with no total.
    ldg->setRows(groups == 0 ? 1 : groups + 2);
    // The option is read at each build, so a change to it takes effect with the next refresh.
    for (int c = 2; c <= 6; ++c)
        ldg->setColMaskOverflow(c, db::GetOption(u("GL_MasOverLongNumInLdg")).toInt() != 0);
    ldg->reloadRows();
    m_countChart->setTitle(m_structure.countTitle());
    m_payChart->setTitle(m_structure.payTitle());
    // A group without people still gets a point in the head-count chart, but none in the pay
    // chart, where there is no pay to average.
    for (int i = 0; i < groups; ++i) {
        const auto& g = m_structure.groups()[size_t(i)];
        m_countChart->addPoint(g.heads, g.title, g.title);
        if (g.heads > 0)
            m_payChart->addPoint(m_structure.average(i), g.title);
    }
    m_countChart->draw();
    m_payChart->draw();
    // Runs once, after the first build that succeeds, even if it found no groups. updateTools must
    // come after the flag is set, because contentToolEnabled and the print right both read it.
    if (!m_built) {
        m_built = true;
        ldg->show();
        m_charts->show();
        updateTools();
    }
}

// Gives the text of one grid row, cells separated by "|", and its background when back is not
// null. Row 1 is the heading, groups start at row 2, and the row after the last group is the
// total: with 3 groups, rows 2 to 4 are groups 0 to 2 and row 5 is the total.
QString frmEmpStruct::rowText(int row, QColor* back) {
    if (back)
        *back = books::RowColor(row);
    if (row == 1)
        return m_structure.headCaption() + u("|人数|比例(%)|平均值|最低值|最高值|");
    const int i = row - 2;
    const int groups = int(m_structure.groups().size());
    if (i < groups)
        return m_structure.cells(i).join(QLatin1Char('|')) + u("|");
    // Replaces the ordinary row colour set at the top.
    if (back)
        *back = books::TotalRowColor();
    return m_structure.totalCells().join(QLatin1Char('|')) + u("|");
}

// Refresh stores the layout before it recalculates, and ColWidth stores it after the reset, so the
// preset widths also replace the saved ones. False tells the caller that the command is not one of
// these.
bool frmEmpStruct::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Refresh")) {
        saveLayout();
        RefreshStructure();
    } else if (tool == QLatin1String("ColWidth")) {
        resetWidths();
        saveLayout();
    } else if (tool == QLatin1String("UserRptExport")) {
        db::WriteLog(db(), QStringLiteral("G004033"), 1);
        saveAsCustomReport();
        db::WriteLog(db(), QStringLiteral("G004033"), 3);
    } else {
        return false;
    }
    return true;
}

// The export follows the print right, whose test in the constructor also demands a finished build.
// The other two tools need the build alone, and unknown names are reported as disabled.
bool frmEmpStruct::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("UserRptExport"))
        return printRight();
    return m_built && (tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth"));
}

void frmEmpStruct::buildAllPages() {
    books::MirrorGrid(*ldg, *ldgPrint);
}

void frmEmpStruct::showEvent(QShowEvent* event) {
    // Until the first build the grid is hidden, and it is still the first
    // control in the tab chain: a window that is activated gives the focus
    // to that one, which cannot take it, so the focus would stay with (and
    // activation fall back to) the window that was in front.  The first
    // thing to do here is to choose a classification.
    if (!m_built && (!focusWidget() || !focusWidget()->isVisibleTo(this)))
        m_group->setFocus();
    BookWindow::showEvent(event);
}

// Stores the column widths as the user leaves them. This has to happen before the base class
// closes the window, which is deleted on close.
void frmEmpStruct::closeEvent(QCloseEvent* event) {
    saveLayout();
    BookWindow::closeEvent(event);
}

void frmEmpStruct::preparePageSetup(common::dlgPageSetup& dialog) {
    // No groups here: no page per group.
    dialog.chkForcePage->setVisible(false);
    dialog.chkRerangePageNo->setVisible(false);
}

}  // namespace qb::payroll
