/*
 * Shows one accounting period's pay sheet in a single reusable book window and writes it out as
 * text, as an export or as a custom report. BuildPaySheet() turns the chosen definition, period,
 * sorter and decimal setting into m_sheet, and layIntoGrid() then shapes the grid; the cell text
 * is supplied row by row by rowText() when a grid asks for it. Grid rows start with one or two
 * heading rows, so a body row is the grid row less the headings. Grid column 1 is the serial
 * number, so grid column c shows sheet column c - 2. Column widths are kept per definition.
 */
#include "payroll/reports/frmPayDetail.h"

#include "payroll/pay_report_window.h"

#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_launcher.h"
#include "common/commands/launch_plan.h"
#include "common/page_setup.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/file_dialogs.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/path_helpers.h"
#include "common/product.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "payroll/pay_worktables.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

books::BookWindowSetup PaySheetSetup() {
    books::BookWindowSetup s = PayReportWindowSetup(QStringLiteral("frmPayDetail"), QStringLiteral("G004012"), QStringLiteral("G004009"),
                                                    QStringLiteral("G004010"), QStringLiteral("G004011"), u("引出..."));
    s.helpTopic = QStringLiteral("frmPayDetail");
    return s;
}

}  // namespace

namespace {

// The QPointer turns null when the window is deleted on close, so a later OpenPaySheet() sees no
// open window instead of a dangling pointer.
QPointer<frmPayDetail>& openSheet() {
    static QPointer<frmPayDetail> window;
    return window;
}

}  // namespace

// Keeps to one pay sheet window: an open one is rebuilt for the new choice, otherwise the launcher
// creates one through the plan.
void OpenPaySheet(Db& db, int definition, int sorter, bool twoDecimals) {
    if (frmPayDetail* open = openSheet()) {
        // The open window takes what was chosen now and comes forward built
        // anew, so it never shows an earlier definition's figures.
        open->chooseDefinition(definition, sorter, twoDecimals);
        books::BringBookWindowForward(open);
        return;
    }
    common::LaunchPlan plan;
    plan.functionId = QStringLiteral("G004008");
    plan.windowName = QStringLiteral("frmPayDetail");
    // The database is captured by reference and must outlive the launch; the three choices are
    // copied.
    plan.create = [&db, definition, sorter, twoDecimals]() -> QWidget* {
        auto* w = new frmPayDetail(db, definition, sorter, twoDecimals);
        // The constructor builds no sheet, so this call must follow it. A failed build reports its
        // error and the window is still returned.
        w->BuildPaySheet();
        return w;
    };
    common::LaunchWindow(plan);
}

frmPayDetail::frmPayDetail(Db& db, int definition, int sorter, bool twoDecimals, QWidget* parent)
    : BookWindow(db, PaySheetSetup(), parent), m_definition(definition), m_sorter(sorter),
      m_twoDecimals(twoDecimals) {
    setWindowTitle(u(kPaySheetCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    // Registers the window, so the next request reuses it.
    openSheet() = this;
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Export"), u("引出..."));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("ExportText0"), u("引出工资数据为格式化文本..."));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("ExportText1"), u("引出工资数据为文本..."));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("ExportText2"), u("引出工资数据为CVS文件..."));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("UserRptExport"), u("引出为自定义报表"));
    m_company = db::GetPref(2).toText();
    // Without a current pay period the window starts at period 1, and year 0 goes to the period
    // count.
    auto cur = CurrentPayPeriod(db);
    m_period = cur ? cur->period : 1;
    int year = cur ? cur->year : 0;

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblSummary"));
    topRow()->addWidget(m_summary);
    const PayPeriodBar bar = AddPayPeriodBar(topRow(), this, db::PeriodsInYear(db, year), m_period,
                                             [this](int period) { choosePeriod(period); });
    m_dateRange = bar.dateRange;
    m_periods = bar.periods;

    // Both grids draw from the same rowText(), so screen and print follow the sheet last built.
    SetPayRowRequests(*ldg, *ldgPrint, [this](int row, QColor* back) { return rowText(row, back); });
    auto pageStart = [this](LedgerGrid& grid) {
        return [this, &grid](int, int firstRow) { grid.setTextLineText(3, pageTitle(firstRow)); };
    };
    ldg->setPageStart(pageStart(*ldg));
    ldgPrint->setPageStart(pageStart(*ldgPrint));
    common::SetLedgerFooter(*ldg, 1);
    ldg->setTextLineText(1, u(kPaySheetCaption));
    setDateRange();
}

// IF EXISTS lets this pass when the table was not made, and the result is dropped because a
// destructor has nobody to report to.
frmPayDetail::~frmPayDetail() {
    (void)db().exec(QStringLiteral("DROP TABLE IF EXISTS temp.PADataTemp"));
}

// Definition 3 gives "PayDtl3", so each definition loads and saves its own widths.
QString frmPayDetail::layoutId() const {
    return QStringLiteral("PayDtl%1").arg(m_definition);
}

// The date range is shown in brackets when periods differ from calendar months; otherwise the
// period number says enough and the label is cleared and hidden.
void frmPayDetail::setDateRange() {
    db::AccountSetCalendar calendar(db());
    if (m_period > 0 && !db::IsNaturalYearMonthly(db())) {
        m_dateRange->setText(u("(") + common::PeriodRangeCaption(calendar, 0, m_period, m_period, false) + u(")"));
        m_dateRange->show();
    } else {
        m_dateRange->clear();
        m_dateRange->hide();
    }
}

void frmPayDetail::choosePeriod(int period) {
    ldg->setFocus();
    // Also ends a repeated call: both setCurrentIndex() calls below select m_period, so if the
    // list reports that change back, nothing is built twice.
    if (period == m_period)
        return;
    const int startYear = int(db::GetPref(3).toInt()), startPeriod = int(db::GetPref(4).toInt());
    const int year = int(db::GetPref(5).toInt());
    // In the year the books were started, the periods before the start hold no pay data. With a
    // start in period 4 of the current year, period 3 is refused and period 4 accepted.
    if (startYear == year && period < startPeriod) {
        common::ShowInfo(common::WrapText(
            QString::number(year) + u("年") + QString::number(period) + u("期尚未启用账套，没有工资数据。"), 34));
        // Puts the list back on the period still shown; list indexes are zero-based, periods start
        // at 1.
        m_periods->setCurrentIndex(m_period - 1);
        return;
    }
    m_period = period;
    m_periods->setCurrentIndex(period - 1);
    BuildPaySheet();
    setDateRange();
}

void frmPayDetail::chooseDefinition(int definition, int sorter, bool twoDecimals) {
    // The widths stay with the definition they were set for.
    saveLayout();
    // layoutId() reads m_definition, so this assignment must stay after saveLayout(), or the old
    // widths would be stored under the new definition.
    m_definition = definition;
    m_sorter = sorter;
    m_twoDecimals = twoDecimals;
    BuildPaySheet();
}

// Rebuilds m_sheet from the window's current choices and lays it out. When the build fails, the
// error is reported and the grid keeps its earlier shape, because nothing after the check runs.
void frmPayDetail::BuildPaySheet() {
    common::BeginWait();
    common::SetStatusText(u("正在生成工资发放表..."));
    PaySheet::Options o;
    o.definition = m_definition;
    o.period = m_period;
    o.sorter = m_sorter;
    o.twoDecimals = m_twoDecimals;
    auto r = m_sheet.build(db(), o);
    // The status text and the wait state are ended before the result is tested, so the error
    // message does not appear under them.
    common::SetStatusText(QString());
    common::EndWait();
    if (!r) {
        common::ReportError(QString::fromUtf8("由于机器资源原因，无法计算生成工资数据，请检查机器的空间和内存资源，或与" QB_PRODUCT_NAME
                                            "的技术支持机构联系。"));
        return;
    }
    db::AccountSetCalendar calendar(db());
    ldg->setTextLineText(3, u("单位名称：") + m_company + u("||会计期间：") +
                                common::PeriodRangeCaption(calendar, 0, m_period, m_period, true));
    m_summary->setText(m_sheet.summaryText());
    m_summary->setVisible(m_sheet.grouped());
    // The columns must exist before the saved widths are loaded onto them, hence this order.
    layIntoGrid(*ldg);
    (void)common::LoadLedgerLayout(db(), layoutId(), m_page, *ldg);
    ldg->setCurrentRow(ldg->fixedRows() + 1);
    updateTools();
}

// Shapes a grid for m_sheet without writing body text. A sheet of 12 columns and 30 body rows
// under a two-row heading gives 13 grid columns and 32 rows. If a department ends at body row 10,
// the page break goes to grid row 2 + 10 + 1 = 13.
void frmPayDetail::layIntoGrid(LedgerGrid& grid) {
    grid.unmergeAll();
    const int cols = int(m_sheet.columns().size()) + 1;
    const int headerRows = m_sheet.headings().twoRows() ? 2 : 1;
    grid.setRows(0);
    grid.setCols(cols);
    grid.setFixedRows(headerRows);
    // Amounts of the built-in reports follow the two-decimal setting.
    const bool builtIn = m_definition >= 2 && m_definition <= 4;
    // Definition 3 with the setting off shows whole amounts; definition 7 keeps the decimal format
    // whatever the setting.
    const QString format = !builtIn || m_twoDecimals ? books::kAmountFormat : books::kWholeAmountFormat;
    grid.setColAlignment(1, 0);
    grid.setColFormat(1, QString());
    for (int c = 2; c <= cols; ++c) {
        const bool number = m_sheet.numberColumn(c - 2);
        grid.setColAlignment(c, number ? 1 : 0);
        grid.setColFormat(c, number ? format : QString());
    }
    grid.setRows(headerRows + m_sheet.bodyRows());
    // A copy, because clearing a break changes the grid's own set while the loop walks through it.
    const std::set<int> old = grid.pageBreakRows();
    for (int row : old)
        grid.setRowPageBreak(row, false);
    // A page ends after each department's subtotal: the next row starts one.
    for (int end : m_sheet.pageEnds())
        grid.setRowPageBreak(headerRows + end + 1, true);
    if (headerRows == 2) {
        // Group bounds are zero-based sheet columns, so a group from 3 to 5 is merged over grid
        // columns 5 to 7 of the first heading row.
        common::FillTwoRowHeader(grid, 1, m_sheet.headings().row1);
        for (const auto& [first, last] : m_sheet.headings().groups())
            grid.merge(1, first + 2, 1, last + 2);
    }
    grid.reloadRows();
}

// Answers a grid's request for one row: headings first, then body cells, and empty text for a row
// outside the sheet. The colour is set only when the caller passes a place for it.
QString frmPayDetail::rowText(int row, QColor* back) {
    const int fixed = m_sheet.headings().twoRows() ? 2 : 1;
    if (back)
        *back = books::RowColor(row);
    // Tied to the first body row, so the mask option is not applied again for each row drawn.
    if (row == fixed + 1)
        books::ApplyMaskOption(db(), *ldg, 2);
    if (row <= fixed) {
        if (row == 1) {
            QString text = m_sheet.headings().row1;
            if (fixed == 2) {
                // Markers out: "$" spans two rows, "+" runs across a group.
                text.replace(u("$|"), u("|"));
                text.replace(u("+|"), u("|"));
            }
            return text;
        }
        return m_sheet.headings().row2;
    }
    // Body rows start at 1: under a two-row heading, grid row 3 is body row 1.
    const int body = row - fixed;
    if (body < 1 || body > m_sheet.bodyRows())
        return {};
    const PaySheet::RowKind kind = m_sheet.kind(body);
    const QStringList cells = m_sheet.cells(body);
    if (kind != PaySheet::RowKind::Data && back)
        *back = books::TotalRowColor();
    if (kind == PaySheet::RowKind::Total)
        return cells.join(QLatin1Char('|')) + QLatin1Char('|');
    // Cells are parted by the null character here, so a "|" typed into a name or remark cannot
    // split a cell in two.
    return cells.join(QChar(QChar::Null)) + QChar(QChar::Null);
}

// Adds the group's name between company and period when the sheet is grouped and each group has
// pages of its own. The cast is needed because db() is not const.
QString frmPayDetail::pageTitle(int firstRow) const {
    db::AccountSetCalendar calendar(const_cast<frmPayDetail*>(this)->db());
    const QString period = common::PeriodRangeCaption(calendar, 0, m_period, m_period, true);
    const QString plain = u("单位名称：") + m_company + u("|会计期间：") + period;
    if (!m_sheet.grouped() || !m_page.forcePage)
        return plain;
    const int fixed = m_sheet.headings().twoRows() ? 2 : 1;
    const int body = firstRow - fixed;
    // A page that begins with the last body row, or beyond it, belongs to no group, so the middle
    // part stays empty. With 20 body rows under two heading rows, that is grid row 22.
    if (body >= m_sheet.bodyRows())
        return u("单位名称：") + m_company + u("||会计期间：") + period;
    const QString value = m_sheet.groupValue(body);
    if (value.isEmpty())
        return plain;
    return u("单位名称：") + m_company + u("|") + m_sheet.groupCaption() + u("：") + value + u("|会计期间：") + period;
}

bool frmPayDetail::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Refresh")) {
        // BuildPaySheet() loads the stored layout again, so widths changed since the last save
        // would be lost without this.
        saveLayout();
        BuildPaySheet();
    } else if (tool == QLatin1String("Export")) {
        exportBook(u(kPaySheetCaption), QString(), [this](common::ExpData& exp) { describeExport(exp); },
                   [this](std::int32_t nRow, common::ColData& colData) { ExpData_LoadData(nRow, colData); });
    } else if (tool == QLatin1String("UserRptExport")) {
        saveAsCustomReport();
    } else if (tool.startsWith(QLatin1String("ExportText"))) {
        // The last character of the tool name is the mode: "ExportText2" gives 2.
        exportText(tool.right(1).toInt());
    } else {
        return false;
    }
    return true;
}

// Once state 1 is logged, each way out logs an end state: 3 when the file was written, 4 when
// there was no data, no valid mode, no file chosen or a write error.
void frmPayDetail::exportText(int mode) {
    const QString log = QStringLiteral("G004013");
    db::WriteLog(db(), log, 1);
    if (m_sheet.records() == 0) {
        common::ShowInfo(u("工资数据记录数为零，不能生成引出文件。"));
        db::WriteLog(db(), log, 4);
        return;
    }
    if (mode < 0 || mode > 2) {
        db::WriteLog(db(), log, 4);
        return;
    }
    auto cur = CurrentPayPeriod(db());
    const QString ext = mode == 2 ? QStringLiteral("CVS") : QStringLiteral("TXT");
    common::FileDialogRequest request;
    request.title = u("工资数据引出为");
    request.filter = mode == 0   ? u("格式化文本文件 (*.TXT)|*.TXT")
                     : mode == 1 ? u("文本文件 (*.TXT)|*.TXT")
                                 : u("CVS文件 (*.CVS)|*.CVS");
    request.defaultExt = ext;
    // Year in four digits and period in two: period 3 of 2024 as text is GZ202403.TXT. The period
    // is the one shown, which can differ from the current one.
    request.fileName = QStringLiteral("GZ%1%2.%3")
                           .arg(cur ? cur->year : 0, 4, 10, QLatin1Char('0'))
                           .arg(m_period, 2, 10, QLatin1Char('0'))
                           .arg(ext);
    request.save = true;
    // An existing file is replaced only after the window's own question; No
    // shows the dialog again.
    request.confirmOverwrite = false;
    QString path;
    for (;;) {
        const common::FileDialogAnswer answer = common::FileDialogs().ask(request);
        if (answer.status != common::FileDialogAnswer::Status::Chosen) {
            if (answer.status == common::FileDialogAnswer::Status::Failed)
                common::ReportFileError(QString());
            db::WriteLog(db(), log, 4);
            return;
        }
        const int style = common::MsgStyle::YesNo | common::MsgStyle::Exclamation | common::MsgStyle::DefaultButton2;
        // The question is asked only when the file exists, and its default button is No, so a
        // stray Enter does not overwrite.
        if (!common::FileExists(answer.fileName) ||
            common::ShowMessageBox(u("文件") + answer.fileName + u("已经存在，是否覆盖？"), style, u("信息提示")) ==
                common::MsgResult::Yes) {
            path = answer.fileName;
            break;
        }
        // After a No the dialog opens again with the refused name filled in.
        request.fileName = answer.fileName;
    }
    // Progress is counted in cells, the unit the writer reports: 200 records of 15 columns make
    // 3000 steps.
    const int steps = m_sheet.records() * int(m_sheet.columns().size());
    common::BeginProgress(u("引出工资数据："), 0, steps);
    auto written = WritePaySheetText(m_sheet, path, mode, [](int cells) { common::SetProgress(cells); });
    common::EndProgress();
    if (!written) {
        common::ReportFileError(path);
        db::WriteLog(db(), log, 4);
        return;
    }
    common::ShowNotice(u("工资数据输出成功。"));
    db::WriteLog(db(), log, 3);
}

// Whatever takes pay data out of the window needs the print right; refreshing does not.
bool frmPayDetail::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("Export") || tool == QLatin1String("UserRptExport") ||
        tool.startsWith(QLatin1String("ExportText")))
        return printRight();
    return tool == QLatin1String("Refresh");
}

// Describes the same columns as the grid, with the serial number first. The row count leaves out
// the headings, so the export's row numbers are body row numbers.
void frmPayDetail::describeExport(common::ExpData& exp) {
    const int cols = int(m_sheet.columns().size()) + 1;
    exp.SetColumnCount(cols);
    const bool two = m_sheet.headings().twoRows();
    for (int c = 1; c <= cols; ++c) {
        QString caption = c == 1 ? u("流水号") : m_sheet.columns()[size_t(c - 2)].name;
        (void)two;
        exp.SetColumnCaption(c, caption);
        exp.SetColumnWidth(c, 80);
        const bool number = c >= 2 && m_sheet.numberColumn(c - 2);
        exp.SetColumnType(c, number ? common::ExportType::Double : common::ExportType::Text);
    }
    exp.SetRowCount(m_sheet.bodyRows());
}

void frmPayDetail::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    const QStringList cells = m_sheet.cells(nRow);
    for (int c = 1; c <= cells.size(); ++c) {
        const QString text = cells.value(c - 1);
        const bool number = c >= 2 && m_sheet.numberColumn(c - 2);
        // Text that is no amount, such as a blank cell in a number column, is passed on as text
        // rather than as zero.
        if (number && Money::parse(text))
            colData.setValue(c, *Money::parse(text));
        else
            colData.setValue(c, text);
    }
}

void frmPayDetail::buildAllPages() {
    // The print grid needs no text of its own: its row request already leads to rowText().
    books::MirrorGrid(*ldg, *ldgPrint);
}

void frmPayDetail::closeEvent(QCloseEvent* event) {
    // Saved before the base class handles the close, while the grid and the definition are still
    // there.
    saveLayout();
    BookWindow::closeEvent(event);
}

void frmPayDetail::preparePageSetup(common::dlgPageSetup& dialog) {
    // A page per group and page numbers per group only mean something on a
    // grouped sheet.
    const bool grouped = m_sheet.grouped();
    dialog.chkForcePage->setVisible(grouped);
    dialog.chkRerangePageNo->setVisible(grouped);
}

}  // namespace qb::payroll
