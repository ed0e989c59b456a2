/*
 * Runs the three contract reports: list, processing table and summary. dlgListCTRpt checks the
 * right to a report and opens the filter dialog, which ContractReportLauncher::filter() supplies
 * to both the list and the window. Once its tag is "OK", frmCTRpt copies the settings into
 * m_filter with ReadReportFilter, and BuildContractReport fills m_rows from them. The grid then
 * asks rowText for its text row by row. A report id from 1 to 3 selects names, log ids, rights,
 * panels, columns and widths, so a further report means extending each of these.
 */
#include "contacts/contracts/frmCTRpt.h"

#include "admin/rights.h"
#include "books/shell/content_commands.h"
#include "common/coded_list.h"
#include "common/export/export_protocol.h"
#include "common/form_helpers.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "contacts/contact_windows.h"
#include "contacts/contracts/contract_records.h"
#include "contacts/contracts/contract_windows.h"
#include "contacts/openitems/grid_units.h"
#include "db/current_db.h"
#include "db/db_utils.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Closes each data cell in rowText. The headings use '|' for this, but a '|' may well occur in
// text typed for a contract.
const QChar kNul(QChar::Null);
// Place 0 is a blank filler, so the report id serves directly as the index here and in
// kOpenLogIds.
const char* const kReportNames[] = {"", "合同清单", "合同处理情况表", "合同汇总表"};
const char* const kOpenLogIds[] = {"", "CT05001", "CT05002", "CT05003"};

QDateEdit* dateBox(QWidget* parent, const char* name) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

// Each entry carries the type id as its data and the first one the value for all types, so
// filter() needs no lookup by name.
void fillTypeFilterCombo(Db& db, QComboBox* combo) {
    combo->clear();
    combo->addItem(u("（所有类别）"), kAllContractTypes);
    for (const ContractTypeRow& t : ReadContractTypes(db))
        combo->addItem(t.name, t.id);
    combo->setCurrentIndex(0);
}

// Ids outside 1 to 3 become 1 rather than the nearest limit: 0 and 4 both give 1.
int clampId(int id) {
    return id >= 1 && id <= 3 ? id : 1;
}

}  // namespace

// --- Filter dialog ---------------------------------------------------------

dlgFilterCTRpt::dlgFilterCTRpt(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgFilterCTRpt"));
    setWindowTitle(u("合同报表过滤"));
    auto* layout = new QVBoxLayout(this);

    // The first day of the current period's month in the start year, today.
    const int year = int(db::GetPrefOfDatabase(db, 3).toInt());
    // Start year 2024 with period 5 gives 2024-05-01. A period outside 1 to 12 counts as January,
    // and a year that makes no date, such as 0, gives 1 January of the present year.
    const int period = int(db::GetPrefOfDatabase(db, 6).toInt());
    QDate from(year, period >= 1 && period <= 12 ? period : 1, 1);
    if (!from.isValid())
        from = QDate(QDate::currentDate().year(), 1, 1);
    const QDate today = QDate::currentDate();

    auto* p1 = new QGroupBox(u("合同清单过滤条件"), this);
    // The panels are kept in Pic at the id of their report, which lets preparePanels choose one by
    // index.
    Pic[1] = p1;
    auto* g1 = new QGridLayout(p1);
    lstType = new QComboBox(p1);
    lstType->setObjectName(QStringLiteral("lstType"));
    g1->addWidget(new QLabel(u("合同类别："), p1), 0, 0);
    g1->addWidget(lstType, 0, 1, 1, 3);
    // The close states and the check states need separate parent boxes, since radio buttons under
    // one parent exclude each other.
    auto* status = new QGroupBox(p1);
    auto* sl = new QHBoxLayout(status);
    optUnPosted = new QRadioButton(u("未结束"), status);
    optPosted = new QRadioButton(u("已结束"), status);
    optAllPosted = new QRadioButton(u("全部"), status);
    optUnPosted->setObjectName(QStringLiteral("optUnPosted"));
    optPosted->setObjectName(QStringLiteral("optPosted"));
    optAllPosted->setObjectName(QStringLiteral("optAllPosted"));
    for (QRadioButton* b : {optUnPosted, optPosted, optAllPosted})
        sl->addWidget(b);
    optAllPosted->setChecked(true);
    auto* checks = new QGroupBox(p1);
    auto* cl = new QHBoxLayout(checks);
    OptUnChecked = new QRadioButton(u("未审核"), checks);
    OptChecked = new QRadioButton(u("审核"), checks);
    OptAllChecked = new QRadioButton(u("全部"), checks);
    OptUnChecked->setObjectName(QStringLiteral("OptUnChecked"));
    OptChecked->setObjectName(QStringLiteral("OptChecked"));
    OptAllChecked->setObjectName(QStringLiteral("OptAllChecked"));
    for (QRadioButton* b : {OptUnChecked, OptChecked, OptAllChecked})
        cl->addWidget(b);
    OptAllChecked->setChecked(true);
    g1->addWidget(status, 1, 0, 1, 4);
    g1->addWidget(checks, 2, 0, 1, 4);
    TxtBeginAgentDate = dateBox(p1, "TxtBeginAgentDate");
    TxtEndAgentDate = dateBox(p1, "TxtEndAgentDate");
    g1->addWidget(new QLabel(u("签约日期："), p1), 3, 0);
    g1->addWidget(TxtBeginAgentDate, 3, 1);
    g1->addWidget(new QLabel(u("到："), p1), 3, 2);
    g1->addWidget(TxtEndAgentDate, 3, 3);

    auto* p2 = new QGroupBox(u("合同处理情况表过滤"), this);
    Pic[2] = p2;
    auto* g2 = new QGridLayout(p2);
    lstType1 = new QComboBox(p2);
    lstType1->setObjectName(QStringLiteral("lstType1"));
    txtBeginID = new QLineEdit(p2);
    txtBeginID->setObjectName(QStringLiteral("txtBeginID"));
    txtEndID = new QLineEdit(p2);
    txtEndID->setObjectName(QStringLiteral("txtEndID"));
    txtBeginID->setMaxLength(20);
    txtEndID->setMaxLength(20);
    g2->addWidget(new QLabel(u("合同类别："), p2), 0, 0);
    g2->addWidget(lstType1, 0, 1, 1, 3);
    g2->addWidget(new QLabel(u("合同编号："), p2), 1, 0);
    g2->addWidget(txtBeginID, 1, 1);
    g2->addWidget(new QLabel(u("到："), p2), 1, 2);
    g2->addWidget(txtEndID, 1, 3);

    auto* p3 = new QGroupBox(u("合同汇总表过滤"), this);
    Pic[3] = p3;
    auto* g3 = new QGridLayout(p3);
    txtBeginAgentDate2 = dateBox(p3, "txtBeginAgentDate2");
    txtEndAgentDate2 = dateBox(p3, "txtEndAgentDate2");
    g3->addWidget(new QLabel(u("签约日期："), p3), 0, 0);
    g3->addWidget(txtBeginAgentDate2, 0, 1);
    g3->addWidget(new QLabel(u("到："), p3), 0, 2);
    g3->addWidget(txtEndAgentDate2, 0, 3);

    // Both date ranges get the same defaults, though they are separate fields and keep their own
    // values from then on.
    for (QDateEdit* d : {TxtBeginAgentDate, txtBeginAgentDate2})
        d->setDate(from);
    for (QDateEdit* d : {TxtEndAgentDate, txtEndAgentDate2})
        d->setDate(today);
    for (int i = 1; i <= 3; ++i)
        layout->addWidget(Pic[i]);

    optForwardNext = new QCheckBox(u("打印“承前页/过次页”"), this);
    optForwardNext->setObjectName(QStringLiteral("optForwardNext"));
    layout->addWidget(optForwardNext);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    CmdOK = new QPushButton(u("确认"), this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setDefault(true);
    CmdClose = new QPushButton(u("取消"), this);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    CmdClose->setAutoDefault(false);
    buttons->addWidget(CmdOK);
    buttons->addWidget(CmdClose);
    layout->addLayout(buttons);
    connect(CmdOK, &QPushButton::clicked, this, [this] { ok(); });
    // The callers judge by the tag, so cancelling has to clear it as well as reject.
    connect(CmdClose, &QPushButton::clicked, this, [this] {
        m_tag.clear();
        reject();
    });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Adapts the dialog to the report that the caller has put into lCTRptID, which must therefore be
// set before showing.
void dlgFilterCTRpt::preparePanels() {
    // The types are read on the first showing only, so later showings keep the user's choice in
    // the combos.
    if (!m_filled) {
        m_filled = true;
        fillTypeFilterCombo(m_db, lstType);
        fillTypeFilterCombo(m_db, lstType1);
    }
    // clampId is applied here and in filter(), so the visible panel is also the one that gets
    // read.
    for (int i = 1; i <= 3; ++i)
        Pic[i]->setVisible(i == clampId(lCTRptID));
    // The size is fitted again because the panels differ in height.
    adjustSize();
}

void dlgFilterCTRpt::showEvent(QShowEvent* event) {
    // The panels are settled before the base class handles the event.
    preparePanels();
    QDialog::showEvent(event);
}

void dlgFilterCTRpt::keyPressEvent(QKeyEvent* event) {
    // Escape takes the same way out as the cancel button, tag included.
    if (event->key() == Qt::Key_Escape) {
        m_tag.clear();
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void dlgFilterCTRpt::ok() {
    // The tag is set before hiding, so whoever wakes up when the dialog closes already finds "OK".
    m_tag = QStringLiteral("OK");
    hide();
    if (isModal())
        accept();
}

// Collects the settings of the chosen report alone; the fields that belong to the other reports
// keep their defaults. It reads the live controls and can be called while the dialog is hidden.
ContractReportFilter dlgFilterCTRpt::filter() const {
    ContractReportFilter f;
    f.reportId = clampId(lCTRptID);
    // A name given by the caller wins over the built-in one.
    f.reportName = strCTRptName.isEmpty() ? u(kReportNames[f.reportId]) : strCTRptName;
    f.carryForward = optForwardNext->isChecked();
    if (f.reportId == 1) {
        // 3 means all, 1 checked and 2 unchecked; the close state below follows the same pattern,
        // with 1 for ended contracts.
        f.check = OptAllChecked->isChecked() ? 3 : OptChecked->isChecked() ? 1 : 2;
        f.status = optAllPosted->isChecked() ? 3 : optPosted->isChecked() ? 1 : 2;
        f.from = TxtBeginAgentDate->date();
        f.to = TxtEndAgentDate->date();
        // The combo has no current entry until preparePanels has filled it; the report then covers
        // all types.
        f.typeId = lstType->currentIndex() >= 0 ? lstType->currentData().toInt() : kAllContractTypes;
    } else if (f.reportId == 2) {
        f.fromId = txtBeginID->text();
        f.toId = txtEndID->text();
        f.typeId = lstType1->currentIndex() >= 0 ? lstType1->currentData().toInt() : kAllContractTypes;
    } else {
        f.from = txtBeginAgentDate2->date();
        f.to = txtEndAgentDate2->date();
    }
    return f;
}

// --- Report list -----------------------------------------------------------

dlgListCTRpt::dlgListCTRpt(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgListCTRpt"));
    setWindowTitle(u("合同报表"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u("合同报表："), this));
    lstRpt = new QListWidget(this);
    lstRpt->setObjectName(QStringLiteral("lstRpt"));
    for (int id = 1; id <= 3; ++id) {
        auto* item = new QListWidgetItem(u(kReportNames[id]), lstRpt);
        // The report id travels with the item, so opening does not depend on the row position.
        item->setData(Qt::UserRole, id);
    }
    lstRpt->setCurrentRow(0);
    layout->addWidget(lstRpt);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOpen = new QPushButton(u("打开"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setDefault(true);
    btnCancel = new QPushButton(u("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOpen, &QPushButton::clicked, this, [this] {
        // The list is accepted only after a filter was confirmed; a refused right or a cancelled
        // filter does not accept it.
        if (openSelected())
            accept();
    });
    connect(lstRpt, &QListWidget::itemDoubleClicked, this, [this] {
        if (openSelected())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Returns true once the user has the right to the selected report and has confirmed its filter.
bool dlgListCTRpt::openSelected() {
    QListWidgetItem* item = lstRpt->currentItem();
    if (!item)
        return false;
    const int id = item->data(Qt::UserRole).toInt();
    // Report n is guarded by entry 1 + n of group 113, so report 1 uses entry 2 and report 3 entry
    // 4. ReadReportFilter asks for the print right at the same entry.
    if (!admin::HasAccess(113, 1 + id, 2, true))
        return false;
    hide();
    dlgFilterCTRpt& f = ContractReportLauncher::filter();
    // Id and name go in before the filter runs: showing it picks the panel from the id, and
    // filter() later returns the name.
    f.lCTRptID = id;
    f.strCTRptName = item->text();
    if (books::RunBookFilter(f))
        return true;
    show();
    return false;
}

// --- Report window ---------------------------------------------------------

dlgFilterCTRpt* frmCTRpt::makeFilterDialog() {
    return new dlgFilterCTRpt(*db::CurrentDb(), nullptr);
}

namespace {

constexpr char kReportToolBand[] = "ContractReportToolBar";
const char* const kReportBandTools[][2] = {{"Print", "打印"}, {"PrintPre", "预览"}, {"PageSetup", "页面"},
                                           {"open", "报表"},  {"Filter", "过滤"},   {"Refresh", "刷新"},
                                           {"Close", "关闭"}};

// The print and preview log their own ids around the grid's print
// (beforeGridPrint, afterGridPrint): the shell logs none.
books::BookWindowSetup ReportSetup() {
    return ContractWindowSetup(QStringLiteral("frmCTRpt"), QString(), u("引出报表(&E)"));
}

}  // namespace

// Sets up the tools, the scratch key and the row callbacks but loads no report; ReadReportFilter
// and then BuildContractReport do that.
frmCTRpt::frmCTRpt(Db& db, Db& temp, QWidget* parent) : BookWindow(db, ReportSetup(), parent), m_temp(temp) {
    lblVctCount = new QLabel(u("合同张数："), this);
    lblVctCount->setObjectName(QStringLiteral("lblVctCount"));
    topRow()->insertWidget(0, lblVctCount);
    lblPeriod->hide();
    lblCy->hide();
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("open"), u("打开合同报表(&O)"));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Exportvct"), setup().exportCaption);
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复初始列宽"));
    // The tool band.  Its print and preview stay pressable without the
    // print right: they refuse with the report's own message.
    bar()->addBand(QLatin1String(kReportToolBand), u("合同报表工具条"), CommandBar::BandKind::ToolBar);
    for (const auto& t : kReportBandTools)
        bar()->addTool(QLatin1String(kReportToolBand), QLatin1String(t[0]), u(t[1]));
    // Steps in only for printing and preview without the print right, and sends them to
    // runChildCommand, which shows the refusal. With the right it does nothing.
    connect(bar(), &CommandBar::toolClicked, this, [this](const QString& band, const QString& name) {
        if (band == QLatin1String(kReportToolBand) && !printRight() &&
            (name == QLatin1String("Print") || name == QLatin1String("PrintPre")))
            runChildCommand(name);
    });
    // The tool band has its own enabled states and must follow each change in the window's
    // commands.
    connect(commandsNotifier(), &common::ChildCommandsNotifier::enabledChanged, this, [this] { updateToolBand(); });
    // The key marks this window's scratch data in the temp database; each build passes it on and
    // unload() deletes by it.
    m_key = db::NewScratchKey(QStringLiteral("VctFilter"), m_temp);
    common::SetLedgerFooter(*ldg, 0);
    common::SetLedgerFooter(*ldgPrint, 0);
    ldg->setTextLineText(3, u("单位名称：") + db::GetPrefOfDatabase(db, 2).toText() + QStringLiteral("|"));
    // Both grids fetch their text through rowText, so screen and paper show the same m_rows.
    SetContractRowRequest(*ldg, *ldgPrint, [this](int row, QColor* back) { return rowText(row, back); });
    // 承前页/过次页 rows on paper when the filter asks for them.
    for (LedgerGrid* g : {ldg, ldgPrint})
        g->setCarryRowRequest([this, g](int page, int, int lastRow, bool noCarry, QString& in, QString& out) {
            in.clear();
            out.clear();
            if (!m_filter.carryForward || noCarry)
                return;
            // The caption text already closes two cells, an empty one and the caption. With 10
            // columns 8 more bars follow, which makes 10; qMax keeps the count from going
            // negative.
            const QString tail = QStringLiteral("|").repeated(qMax(0, g->cols() - 2));
            // The first page has nothing brought forward, and the page holding the last row
            // carries nothing over.
            if (page > 1)
                in = u("|(承前页)|") + tail;
            if (lastRow < g->rows())
                out = u("|(过次页)|") + tail;
        });
    updateToolBand();
}

// Covers a window destroyed without a close event; after one, unload() returns at once.
frmCTRpt::~frmCTRpt() {
    unload();
}

// Print and preview stay enabled here whatever the right, since a disabled button could not show
// the refusal message.
void frmCTRpt::updateToolBand() {
    for (const QString& name : bar()->toolNames(QLatin1String(kReportToolBand))) {
        const bool print = name == QLatin1String("Print") || name == QLatin1String("PrintPre");
        bar()->setEnabled(QLatin1String(kReportToolBand), name, print || toolEnabled(name));
    }
}

// Report 2 gives "CTRpt02", so each report has a layout of its own. The id comes from m_filter, so
// a layout must be saved before m_filter changes to another report.
QString frmCTRpt::layoutId() const {
    return QStringLiteral("CTRpt0") + QString::number(m_filter.reportId);
}

// Takes over the confirmed filter and prepares the grid for its report; the rows come later from
// BuildContractReport. Without the "OK" tag the window keeps its present report.
void frmCTRpt::ReadReportFilter() {
    dlgFilterCTRpt& d = ContractReportLauncher::filter();
    if (d.tag() != QLatin1String("OK"))
        return;
    // This has to come first: the title, the columns and the layout id below depend on the new
    // filter.
    m_filter = d.filter();
    const int id = m_filter.reportId;
    db::WriteLog(db(), QLatin1String(kOpenLogIds[id]), db::LogState::Started);
    setPrintRight(books::BookPrintRight::access(113, 1 + id, 256));
    db::WriteLog(db(), QLatin1String(kOpenLogIds[id]), db::LogState::Succeeded);
    setWindowTitle(m_filter.reportName);
    ldg->setLedgerName(m_filter.reportName);
    ldg->setTextLineText(1, m_filter.reportName);
    SetReportColumns(*ldg);
    // The columns must be in place before a stored layout is loaded; a report without a stored
    // layout gets the initial widths.
    if (!common::LoadLedgerLayout(db(), layoutId(), m_page, *ldg))
        InitLdgColWidth(*ldg);
}

// Gives a grid the columns of the current report and cuts it down to the two heading rows. It
// serves the print grid as well, so it works on its argument and not on ldg.
void frmCTRpt::SetReportColumns(LedgerGrid& grid) {
    const QStringList captions = ContractReportCaptions(m_filter.reportId);
    grid.setFixedRows(2);
    grid.setCols(int(captions.size()));
    grid.setRows(2);
    for (int c = 1; c <= grid.cols(); ++c) {
        const bool money = ContractReportMoneyColumn(m_filter.reportId, c);
        grid.setColFormat(c, money ? QLatin1String(common::kAmountFormat) : QString());
        grid.setColAlignment(c, money ? 1 : 0);
        // The headings are one line high in content, so each is merged over both fixed rows.
        grid.merge(1, c, 2, c);
    }
    if (m_filter.reportId == 1) {
        grid.setColAlignment(1, 2);
        grid.setColAlignment(3, 2);
    } else if (m_filter.reportId == 3) {
        grid.setColAlignment(1, 2);
    }
}

// The tables hold one width per column in grid units, and 0 hides the column. They are indexed by
// the column number with no length check, so a new caption in a report needs a new width here.
void frmCTRpt::InitLdgColWidth(LedgerGrid& grid) {
    static const int k1[] = {4, 9, 2, 10, 18, 12, 10, 12, 8, 12, 12, 12, 12, 12, 12, 12, 6, 6, 9, 20, 8, 6, 6, 6, 6, 0, 0};
    static const int k2[] = {10, 10, 20, 12, 12, 9, 9, 9, 9, 0};
    static const int k3[] = {4, 10, 12, 12, 12, 12, 12, 12, 12, 0};
    const int* widths = m_filter.reportId == 2 ? k2 : m_filter.reportId == 3 ? k3 : k1;
    const int unit = GridWidthUnit(grid);
    for (int c = 1; c <= grid.cols(); ++c) {
        const int w = widths[c - 1];
        grid.setColWidth(c, w * unit);
        grid.setColHidden(c, w == 0);
    }
}

// Rebuilds the rows from m_filter as it stands, which is also all that a refresh does.
void frmCTRpt::BuildContractReport() {
    lblVctCount->clear();
    // The qualifier picks the free function; without it the name would mean this method.
    auto built = contacts::BuildContractReport(db(), &m_temp, m_key, m_filter);
    m_types = ContractTypeNames(db());
    if (!built) {
        // Old rows are dropped on failure, so they cannot stand under the new title.
        m_rows.clear();
        common::ReportError(u("生成合同报表失败。"));
    } else {
        m_rows = std::move(*built);
    }
    if (m_filter.reportId == 1)
        lblVctCount->setText(u("合同张数：") + QString::number(m_rows.size()));
    // Heading rows are part of the count: five contracts give 7 rows, and the first data row is
    // row 3.
    ldg->setRows(ldg->fixedRows() + int(m_rows.size()));
    if (!m_rows.empty())
        ldg->setCurrentRow(ldg->fixedRows() + 1);
    // Needed because the row count may be unchanged while the contents differ.
    ldg->reloadRows();
    updateTools();
}

// Delivers one grid row, counted from 1. `back` may be null when no color is wanted.
QString frmCTRpt::rowText(int row, QColor* back) const {
    const int h = ldg->fixedRows();
    if (back)
        *back = RowColor(common::RowBackColor(row + 1));
    if (row <= h) {
        const QStringList captions = ContractReportCaptions(m_filter.reportId);
        if (row == 1)
            return captions.join(QLatin1Char('|')) + QLatin1Char('|');
        // The second heading row has one empty cell per column, as it lies under the merged
        // captions.
        return QString(int(captions.size()), QLatin1Char('|'));
    }
    // With two heading rows, row 3 is m_rows[0]. Rows past the data give empty text, which covers
    // moments when grid and rows differ in length.
    const int i = row - h - 1;
    if (i < 0 || i >= int(m_rows.size()))
        return QString();
    QString text;
    for (const QString& c : ContractReportCells(m_filter.reportId, m_rows[std::size_t(i)], m_types))
        text += c + kNul;
    return text;
}

void frmCTRpt::OpenOtherReport() {
    dlgFilterCTRpt& d = ContractReportLauncher::filter();
    // The shared dialog may still carry "OK" from the current report; clearing it makes the test
    // after the list tell a new confirmation from a cancelled one.
    d.setTag(QString());
    dlgListCTRpt list(this);
    list.exec();
    if (d.tag() != QLatin1String("OK"))
        return;
    // The data rows go before the filter changes, so the grid does not ask for old rows under the
    // new report's columns.
    ldg->setCols(1);
    ldg->setRows(ldg->fixedRows());
    ReadReportFilter();
    BuildContractReport();
}

// Hands the visible report over for export through two callbacks, one for the description and one
// for the rows.
int frmCTRpt::exportReport() {
    const std::vector<int> columns = ExportedColumns(*ldg);
    const QStringList heads = ContractReportCaptions(m_filter.reportId);
    const int id = m_filter.reportId;
    const ShownColumnsExport e = ExportShownColumns(
        columns, heads, int(m_rows.size()), [id](int c) { return ContractReportMoneyColumn(id, c); },
        [this, id](std::int32_t row) -> std::optional<QStringList> {
            // Export rows count from 1, so row 1 is m_rows[0]. Row 0 wraps to a huge index and
            // ends the export like a row past the end.
            const std::size_t i = std::size_t(row - 1);
            if (i >= m_rows.size())
                return std::nullopt;
            return ContractReportCells(id, m_rows[i], m_types);
        });
    return exportBook(m_filter.reportName, QStringLiteral("CT04001"), e.describe, e.load);
}

// Preview and printing are logged under different ids.
void frmCTRpt::beforeGridPrint(LedgerGrid&, bool preview) {
    db::WriteLog(db(), preview ? QStringLiteral("F001006") : QStringLiteral("CT05004"), db::LogState::Started);
}

void frmCTRpt::afterGridPrint(LedgerGrid&) {
    db::WriteLog(db(), QStringLiteral("CT05004"), db::LogState::Succeeded);
}

// The print grid gets the report's columns first and is then filled from the screen grid.
void frmCTRpt::buildAllPages() {
    SetReportColumns(*ldgPrint);
    CopyScreenToPrintGrid(*ldg, *ldgPrint, m_filter.reportName, false);
}

// Without the print right, printing and preview end here with a message and log entries; true
// tells the caller that the command was dealt with. Other commands go to the base class.
bool frmCTRpt::runChildCommand(const QString& command) {
    const bool print = command == QLatin1String(common::ChildCommand::Print);
    const bool preview = command == QLatin1String(common::ChildCommand::PrintPreview);
    if ((print || preview) && !printRight()) {
        if (preview)
            db::WriteLog(db(), QStringLiteral("F001006"), db::LogState::Started);
        else
            db::WriteLog(db(), QStringLiteral("CT05004"), db::LogState::Started);
        common::ShowInfo(u(kNoContractPrintRightText));
        db::WriteLog(db(), QStringLiteral("CT05004"), db::LogState::Cancelled);
        return true;
    }
    return BookWindow::runChildCommand(command);
}

bool frmCTRpt::runContentCommand(const QString& tool) {
    return books::RunCommandTable(tool, {
        {"Refresh", [this] { BuildContractReport(); }},
        {"Filter",
         [this] {
             dlgFilterCTRpt& d = ContractReportLauncher::filter();
             // The dialog starts on the report being shown, since it may last have served another
             // one. Cancelling leaves the window as it is.
             d.lCTRptID = m_filter.reportId;
             d.strCTRptName = m_filter.reportName;
             if (books::RunBookFilter(d)) {
                 // Saved while m_filter still names the old report, as layoutId() would otherwise
                 // point to the new one; "open" below saves first for the same reason.
                 saveLayout();
                 ReadReportFilter();
                 BuildContractReport();
             }
         }},
        {"open",
         [this] {
             saveLayout();
             OpenOtherReport();
         }},
        {"ColWidth",
         [this] {
             InitLdgColWidth(*ldg);
             // Stored at once, so the initial widths also hold the next time the report is opened.
             saveLayout();
         }},
        {"Exportvct", [this] { exportReport(); }},
    });
}

// The four moves between records have no meaning in a report and stay disabled. Exporting depends
// on the print right.
bool frmCTRpt::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("First") || tool == QLatin1String("Prev") || tool == QLatin1String("Next") ||
        tool == QLatin1String("Last"))
        return false;
    if (tool == QLatin1String("Exportvct"))
        return printRight();
    return true;
}

// Gives up what the window holds outside itself: its entry with the launcher, its layout and its
// scratch data. Both closing and destruction lead here, and the flag makes the second call
// harmless.
void frmCTRpt::unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    ContractReportLauncher::unloadFilterLater();
    ContractReportLauncher::forget(this);
    // Needs the grid and m_filter, which is why the destructor calls unload() in its body, while
    // the members still exist.
    saveLayout();
    DeleteContractShow(m_temp, m_key);
}

void frmCTRpt::closeEvent(QCloseEvent* event) {
    // Done before the base class handles the event, while the window is still whole.
    unload();
    BookWindow::closeEvent(event);
}

}  // namespace qb::contacts
