/*
 * Shows the salary rows of one period in the columns of the bank's layout and hands them to the
 * exports. LoadBankFile is the centre: it reads the rows into m_rows, marks those with values too
 * long for their column and sizes the grid, which then asks ProvideBankRow for each line. A new
 * period, the check box, a refresh and an accepted layout all lead back to it. The grid and both
 * exports take their texts from cellTexts, so they agree on what a cell holds. OpenPayBankFile
 * keeps one window and must load it after creating it, since the constructor reads no salary rows.
 */
#include "payroll/bank/frmPayBank.h"

#include "payroll/pay_report_window.h"

#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_launcher.h"
#include "common/commands/launch_plan.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "payroll/bank/dlgLocTxtFile.h"
#include "payroll/bank/dlgPayBankDef.h"
#include "payroll/pay_worktables.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const QString kWindowName = QStringLiteral("frmPayBank");

books::BookWindowSetup BankSetup() {
    books::BookWindowSetup s = PayReportWindowSetup(kWindowName, QStringLiteral("G004043"), QStringLiteral("G004009"),
                                                    QStringLiteral("G004041"), QStringLiteral("G004042"), u("引出(&E)..."));
    // The preview is logged under an id of its own.
    s.log.preview = QStringLiteral("G004012");
    return s;
}

// The QPointer turns null when the window is deleted, so OpenPayBankFile then creates a new one
// instead of using a dead pointer.
QPointer<frmPayBank>& openWindow() {
    static QPointer<frmPayBank> w;
    return w;
}

}  // namespace

frmPayBank::frmPayBank(Db& db, int period, QWidget* parent) : BookWindow(db, BankSetup(), parent), m_period(period) {
    setObjectName(kWindowName);
    setWindowTitle(u("银行代发工资文件"));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Export"), u("引出(&E)..."));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("UserRptExport"), u("导出代发工资文本文件(&O)..."));
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("FileFormat"), u("文件格式(&B)"));

    LAlert = new QLabel(u("警报：数据越界！"), this);
    LAlert->setObjectName(QStringLiteral("LAlert"));
    LAlert->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    LAlert->hide();
    notOnlyBank = new QCheckBox(this);
    notOnlyBank->setObjectName(QStringLiteral("notOnlyBank"));
    lblNotOnlyBank = new QLabel(u("含无账号职员"), this);
    lblNotOnlyBank->setObjectName(QStringLiteral("lblNotOnlyBank"));
    // A QLabel has no click signal; eventFilter turns a click on it into a toggle of the check
    // box.
    lblNotOnlyBank->installEventFilter(this);
    auto* periodLabel = new QLabel(u("会计期间："), this);
    int year = 0;
    lstPeriod = MakePayPeriodBox(this, db::PeriodsInYear(db, year), period);
    ClearCurrentError();
    topRow()->addStretch();
    topRow()->addWidget(LAlert);
    topRow()->addWidget(notOnlyBank);
    topRow()->addWidget(lblNotOnlyBank);
    topRow()->addSpacing(12);
    topRow()->addWidget(periodLabel);
    topRow()->addWidget(lstPeriod);
    lblPeriod->hide();
    lblCy->hide();
    // activated fires only for a choice by the user, so the setCurrentIndex calls in choosePeriod
    // do not call it again. Index 0 is period 1.
    connect(lstPeriod, &QComboBox::activated, this, [this](int index) { choosePeriod(index + 1); });
    connect(notOnlyBank, &QCheckBox::toggled, this, [this] { LoadBankFile(); });

    m_blink = new QTimer(this);
    m_blink->setInterval(800);
    // Flips the alert every 800 ms while some row is out of range. Otherwise it hides it, which
    // also clears an alert left showing when a later load ends early.
    connect(m_blink, &QTimer::timeout, this, [this] { LAlert->setVisible(m_outOfRange && !LAlert->isVisible()); });
    m_blink->start();

    ldg->setRows(1);
    ldg->setFixedRows(1);
    // The screen grid and the print grid share one provider, so both get the same row texts and
    // colours.
    SetPayRowRequests(*ldg, *ldgPrint, [this](int row, QColor* back) { return ProvideBankRow(row, back); });
    ldg->setLedgerName(u("工资发放表"));
    ldg->setTextLineText(1, u("银行代发工资文件"));
    ldg->setTextLineText(3, QStringLiteral("A"));
    common::SetLedgerFooter(*ldg, 1);
}

bool frmPayBank::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblNotOnlyBank && event->type() == QEvent::MouseButtonRelease) {
        notOnlyBank->toggle();
        return true;
    }
    return BookWindow::eventFilter(watched, event);
}

// Also called by OpenPayBankFile for a window already open. The same period returns at once,
// without reading the rows again.
void frmPayBank::choosePeriod(int period) {
    if (period == m_period)
        return;
    Db& d = db();
    const int startYear = PayPrefInt(d, "FStartYear"), currentYear = PayPrefInt(d, "FCurrYear");
    // Periods before the start are refused only in the year the books began: with a start period
    // of 4, period 3 is refused in that year and accepted in later ones.
    if (startYear == currentYear && period < PayPrefInt(d, "FStartPeriod")) {
        common::ShowInfo(common::WrapText(
            QString::number(currentYear) + u("年") + QString::number(period) + u("期尚未启用账套，没有工资数据。"), 34));
        // The box already shows the refused choice, so it is put back to the period still loaded.
        lstPeriod->setCurrentIndex(m_period - 1);
        return;
    }
    m_period = period;
    // Needed when the period comes from OpenPayBankFile and not from the box.
    lstPeriod->setCurrentIndex(period - 1);
    LoadBankFile();
}

// Reads the period again and rebuilds the grid. The range flags are cleared first, so that a load
// that fails or finds no usable layout does not keep those of the previous one.
void frmPayBank::LoadBankFile() {
    Db& d = db();
    const common::WaitScope wait;
    common::Ui().setStatusText(u("正在生成银行代发工资文件..."));
    m_outOfRange = false;
    m_cutRows.clear();
    ldg->setCurrentRow(ldg->fixedRows() + 1);
    auto read = ReadBankFileRows(d, m_period, notOnlyBank->isChecked());
    common::Ui().setStatusText(QString());
    // After a failed read the old rows are dropped as well, leaving one column and the heading
    // row, so that no export can write data of another period.
    if (!read) {
        m_rows = {};
        ldg->setCols(1);
        ldg->setRows(1);
        ldg->reloadRows();
        common::ReportFileError(d.path());
        return;
    }
    m_rows = std::move(*read);
    // The grid keeps one column even when the layout is empty.
    const int cols = std::max<int>(1, int(m_rows.layout.size()));
    ldg->setCols(cols);
    if (m_rows.state != BankFileRows::State::Ok) {
        ldg->setRows(1);
        ldg->reloadRows();
        common::ShowInfo(u(m_rows.state == BankFileRows::State::NoLayout ? kBankNoLayoutText : kBankItemDeletedText));
        // The layout stays for the heading row, while the emptied rows leave the exports nothing
        // to write.
        m_rows.rows.clear();
        return;
    }
    const int w = books::WidthUnit(*ldg);
    // Each column is as wide as the longer of its name and its field, plus two units: a name of 8
    // bytes over a field of 20 gives 22 units.
    for (int c = 1; c <= int(m_rows.layout.size()); ++c) {
        const BankFileLayoutRow& row = m_rows.layout[std::size_t(c - 1)];
        ldg->setColAlignment(c, row.kind == BankColumnKind::Constant ? 2 : row.kind == BankColumnKind::Attribute ? 0 : 1);
        ldg->setColFormat(c, QString());
        // One unit holds about one byte of text at the body font.
        ldg->setColWidth(c, (std::max(ByteLen(row.name), row.length) + 2) * w);
    }
    // Whether a row's values fit is known for every row at once, so that the
    // alert and the export's question do not depend on what was scrolled.
    m_cutRows.assign(m_rows.rows.size(), false);
    for (std::size_t r = 0; r < m_rows.rows.size(); ++r) {
        for (std::size_t c = 0; c < m_rows.layout.size(); ++c) {
            bool cut = false;
            // Only the cut flag is wanted here; the text is built again in cellTexts when a row is
            // shown or exported.
            BankCellText(m_rows.layout[c], m_rows.rows[r][c], &cut);
            if (cut)
                m_cutRows[r] = true;
        }
        if (m_cutRows[r])
            m_outOfRange = true;
    }
    (void)common::LoadLedgerLayout(d, layoutId(), m_page, *ldg);
    // One more than the data, for the heading row; 10 salary rows make 11 grid rows.
    ldg->setRows(1 + int(m_rows.rows.size()));
    ldg->reloadRows();
    LAlert->setVisible(m_outOfRange);
    ClearCurrentError();
}

// Takes an index from 0 into m_rows.rows, not a grid row. An index outside the rows gives an empty
// list. No cut flag is asked for, as LoadBankFile has already recorded it.
QStringList frmPayBank::cellTexts(int dataRow) const {
    QStringList out;
    if (dataRow < 0 || dataRow >= int(m_rows.rows.size()))
        return out;
    for (std::size_t c = 0; c < m_rows.layout.size(); ++c)
        out << BankCellText(m_rows.layout[c], m_rows.rows[std::size_t(dataRow)][c], nullptr);
    return out;
}

// Returns the cells of one grid row, each followed by a bar, so cells a and b give "a|b|". Row 1
// is the heading and row 2 is data row 0. back may be null when no colour is wanted.
QString frmPayBank::ProvideBankRow(int r, QColor* back) {
    if (back)
        *back = QColor(255, 255, 255);
    if (r <= 1) {
        QString text;
        for (const BankFileLayoutRow& row : m_rows.layout)
            text += row.name + QLatin1Char('|');
        return text;
    }
    const int i = r - 2;
    if (i == 0)
        books::ApplyMaskOption(db(), *ldg, 1);
    // One cut value colours the whole row red. m_cutRows has the same index as the data rows, and
    // the bounds test covers the time when it is empty.
    if (back && i >= 0 && i < int(m_cutRows.size()) && m_cutRows[std::size_t(i)])
        *back = QColor(255, 0, 0);
    return cellTexts(i).join(QLatin1Char('|')) + QLatin1Char('|');
}

// With values out of range the export goes on only after a clear Yes; the default button is No.
// The second message then tells the user that values were cut.
void frmPayBank::exportRows() {
    if (m_outOfRange) {
        common::Ui().beep();
        const int answer = common::ShowMessageBox(
            u("数据越界!是否继续制作银行代发文件?") + QStringLiteral("\r") + u("[建议退出,并仔细检查工资数据和文件格式设置.]"),
            common::MsgStyle::YesNo | common::MsgStyle::Question | common::MsgStyle::DefaultButton2, u("信息提示"));
        if (answer != common::MsgResult::Yes)
            return;
        common::ShowMessageBox(u("您可以继续制作银行代发文件.") + QStringLiteral("\r") + u("但部分数据产生截断误差,请慎重!"),
                               common::MsgStyle::Information, u("信息提示"));
    }
    // The first function describes the columns and the number of rows, the second fills one row.
    // Rows and columns count from 1 there and from 0 in m_rows, hence the shifts.
    exportBook(
        u("银行代发工资文件"), QStringLiteral("G004044"),
        [this](common::ExpData& exp) {
            exp.SetColumnCount(std::int32_t(m_rows.layout.size()));
            for (int c = 0; c < int(m_rows.layout.size()); ++c) {
                const BankFileLayoutRow& row = m_rows.layout[std::size_t(c)];
                exp.SetColumnCaption(c + 1, row.name);
                exp.SetColumnWidth(c + 1, std::max(1, row.length));
                // Only the amount column goes out as a number; every other column is exported as
                // the text the grid shows.
                if (c == m_rows.amountColumn) {
                    exp.SetColumnType(c + 1, common::ExportType::Currency);
                    exp.SetColumnDecimals(c + 1, row.decimals);
                } else {
                    exp.SetColumnType(c + 1, common::ExportType::Text);
                }
            }
            exp.SetRowCount(std::int32_t(m_rows.rows.size()));
        },
        [this](std::int32_t nRow, common::ColData& data) {
            const QStringList cells = cellTexts(nRow - 1);
            for (int c = 0; c < int(cells.size()); ++c) {
                // The amount is parsed back from the cell text, so a value cut to its field is
                // exported as cut. Text that does not parse becomes a default Money.
                if (c == m_rows.amountColumn)
                    data.setValue(c + 1, Money::parse(cells[c]).value_or(Money()));
                else
                    data.setValue(c + 1, cells[c]);
            }
        });
}

// The dialog gets finished texts, already fitted to the layout, and the column names as headers;
// it does not read the salary data through this window.
void frmPayBank::exportText() {
    std::vector<QStringList> rows;
    rows.reserve(m_rows.rows.size());
    for (int r = 0; r < int(m_rows.rows.size()); ++r)
        rows.push_back(cellTexts(r));
    QStringList headers;
    for (const BankFileLayoutRow& row : m_rows.layout)
        headers << row.name;
    dlgLocTxtFile dialog(db(), headers, std::move(rows), this);
    dialog.exec();
}

// The opening is logged in any case, the second entry only after the layout was accepted. The rows
// are loaded again because columns, widths and range flags all depend on the layout.
void frmPayBank::editLayout() {
    db::WriteLog(db(), QStringLiteral("G004012"), 1);
    dlgPayBankDef dialog(db(), this);
    if (dialog.exec() == QDialog::Accepted) {
        LoadBankFile();
        db::WriteLog(db(), QStringLiteral("G004012"), 3);
    }
}

bool frmPayBank::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Refresh")) {
        // Saved first because LoadBankFile applies the stored grid layout again and would
        // otherwise replace changes the user has just made.
        saveLayout();
        LoadBankFile();
    } else if (tool == QLatin1String("Export")) {
        exportRows();
    } else if (tool == QLatin1String("UserRptExport")) {
        exportText();
    } else if (tool == QLatin1String("FileFormat")) {
        editLayout();
    } else {
        // Tells the caller that the tool is not one of this window's.
        return false;
    }
    return true;
}

// Both exports need the print right; refresh and file format do not. Any other tool is reported as
// disabled.
bool frmPayBank::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("Export") || tool == QLatin1String("UserRptExport"))
        return printRight();
    return tool == QLatin1String("Refresh") || tool == QLatin1String("FileFormat");
}

void frmPayBank::buildAllPages() {
    books::MirrorGrid(*ldg, *ldgPrint);
}

void frmPayBank::beforeGridPrint(LedgerGrid& source, bool preview) {
    (void)preview;
    Db& d = db();
    auto company = d.scalar(QStringLiteral("SELECT FCompany FROM GLPref LIMIT 1"));
    db::AccountSetCalendar calendar(d);
    // The window covers a single period, so it is passed as both ends of the range.
    const QString caption = common::PeriodRangeCaption(calendar, PayPrefInt(d, "FCurrYear"), m_period, m_period, true);
    // The company name is left blank when it cannot be read, and the error is cleared below so
    // that printing goes on.
    source.setTextLineText(3, u("单位名称：") + (company ? company->toText() : QString()) + u("|会计期间：") + caption);
    ClearCurrentError();
}

void frmPayBank::closeEvent(QCloseEvent* event) {
    // Saved before the base class handles the close, while the grid still has the user's settings.
    saveLayout();
    BookWindow::closeEvent(event);
}

// Does nothing without a current database. The layout is checked before anything else, so even a
// window already open is not brought forward when there are no layout rows.
void OpenPayBankFile(int period) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    auto layout = db->scalar(QStringLiteral("SELECT count(*) FROM BankPayFile WHERE FSNO > 0"));
    if (!layout || layout->toInt() == 0) {
        ClearCurrentError();
        common::ShowInfo(u(kBankNoLayoutText));
        return;
    }
    if (frmPayBank* open = openWindow().data()) {
        books::BringBookWindowForward(open);
        open->choosePeriod(period);
        return;
    }
    common::LaunchPlan plan;
    plan.windowName = kWindowName;
    // Captures by value, because the locals of this function may be gone when the launcher calls
    // it.
    plan.create = [db, period]() -> QWidget* {
        auto* w = new frmPayBank(*db, period);
        // Registered before the load, so the window can already be found while LoadBankFile runs
        // and shows its messages.
        openWindow() = w;
        w->LoadBankFile();
        return w;
    };
    common::LaunchWindow(plan);
}

}  // namespace qb::payroll
