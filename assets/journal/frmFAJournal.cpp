/*
 * Shows the fixed-asset change documents of an account set as a ledger list and starts the work on
 * them: adding, changing, viewing, checking, deleting, finding, filtering, printing and exporting.
 * RefreshJournal reads the lines into m_lines, and the grid then asks rowText for the text of a
 * row when it needs it. Menu, tool bar, frame and key commands meet in runCommand, which goes by
 * the tool states that updateCommands last set. The window's tag decides its role: "FAEntry" may
 * alter documents, "FAView" shows one chosen period. Document windows get their mode and key
 * through shared globals, which therefore have to be set before the window opens.
 */
#include "assets/journal/frmFAJournal.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "assets/asset_documents.h"
#include "assets/changedoc/change_record.h"
#include "assets/changedoc/dlgFAVch.h"
#include "assets/code_tables.h"
#include "assets/dlgFAJob.h"
#include "assets/journal/dlgFAJnlFilter.h"
#include "assets/journal/journal_batch.h"
#include "common/app_session.h"
#include "common/coded_list.h"
#include "common/commands/launch_plan.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/form_helpers.h"
#include "common/ledger_headers.h"
#include "common/page_setup.h"
#include "common/messages.h"
#include "common/print_settings.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/gloptions.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "voucher/journal/dlgFindVch.h"
#include "voucher/voucher_handover.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace qb::assets {

namespace {

// Chinese text in this source is UTF-8, so it has to come through here; fromLatin1 is used for
// plain ASCII names and log ids.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The grid counts rows from 1 and rows 1 and 2 are the heading, so m_lines[i] sits on row i + 3.
// Row 3 is index 0, and a row less kHeadRows less 1 gives the index back.
constexpr int kHeadRows = 2;
// Besides shaping the amounts, this string marks a column as an amount column: describeExport and
// ExpData_LoadData compare colFormat with it to choose between currency and text.
const QString kAmountFormat = QStringLiteral("#,###,###,##0.00;-#,###,###,##0.00; ");

// Rights on the fixed-asset documents.
bool Right(int mask) {
    // The masks are single bits, used by updateCommands as follows: 2 view, 4 increase, 8 modify,
    // 16 delete, 32 check, 256 print and export, 512 decrease, 1024 other and batch change, 2048
    // workload.
    return admin::HasAccess(2, 0, mask, false);
}

void Log(Db& db, const char* id, int state) {
    db::WriteLog(db, QString::fromLatin1(id), state);
}

QString KindText(int type) {
    // The values are those of FAVch.FType: 0 increase, 10 decrease, 2 other change. An unknown
    // type gives an empty text.
    switch (type) {
    case 0: return u("增加");
    case 10: return u("减少");
    case 2: return u("其它变动");
    default: return QString();
    }
}

// The refusal of a later period's reduction or other change; "" when the
// command may go on.  `verb`: 修改, 查看 or 审核.
QString LaterPeriodRefusal(int type, const char* verb) {
    // Types 2 and 10 are refused in a later period, while an increase (type 0) falls through to
    // the empty string and may go on.
    if (type == 2)
        return u("本期以后的“固定资产其它变动”资料不许") + u(verb) + u("。");
    if (type == 10)
        return u("本期以后的“固定资产减少”资料不许") + u(verb) + u("。");
    return QString();
}

bool DocumentExists(Db& db, const JournalDocKey& k) {
    // The list can be older than the table, for instance when another user has deleted the
    // document since the last refresh, so commands ask again before they open or delete anything.
    // A query that fails counts as "not there", and its error is cleared.
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM FAVch WHERE FPeriod = ? AND FType = ? AND FTypeNum = ? LIMIT 1"),
                       {k.period, k.type, k.number});
    ClearCurrentError();
    return v && !v->isMissing();
}

QString DocumentChecker(Db& db, const JournalDocKey& k) {
    // A document may hold several FAVch rows, one for each asset. The checker is taken from the
    // row with the lowest FAssetID, so the answer does not depend on the order in which the rows
    // are stored.
    auto v = db.scalar(QStringLiteral("SELECT FChecker FROM FAVch WHERE FPeriod = ? AND FType = ? AND FTypeNum = ? "
                                      "ORDER BY FAssetID LIMIT 1"),
                       {k.period, k.type, k.number});
    ClearCurrentError();
    return v ? v->toText() : QString();
}

int CurrentPeriod(Db& db) {
    // A missing or unreadable preference gives 0 here; the constructor's qBound turns that into
    // the first entry of the period list.
    const int p = int(db::GetPrefOfDatabase(db, 6).toInt());
    ClearCurrentError();
    return p;
}

ChangeDocumentOpener& Opener() {
    // One function-local instance is shared by InstallChangeDocumentOpener and OpenChangeDocument.
    // It is created at first use, so an opener can be installed during start-up whatever the order
    // of static initialisation.
    static ChangeDocumentOpener opener;
    return opener;
}

// Makes the journal the active window again (its sub-window in the frame),
// with its list holding the focus. A modal document window that closes hands
// the frame back the focus it had; with none (a tool button takes no focus)
// the frame gave it to its first button, the navigator's, and the navigator
// came forward in place of the journal.
void BringForward(frmFAJournal* journal) {
    // Inside the frame the sub-window has to be activated through its QMdiArea; a journal standing
    // alone has no such parent and activates itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(journal->parentWidget()); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    else
        journal->activateWindow();
    journal->grid().setFocus(Qt::OtherFocusReason);
}

// Opens the change-document window by its contract; when it closes the
// user is back in the change list they came from.
void OpenChangeDocument(Db& db, int mode, const FAChangeKey& key, frmFAJournal* journal) {
    // Mode and key travel through these globals, as neither the opener nor ShowAssetChangeDocument
    // takes them as arguments. They must be set before the call, and BringForward expects the call
    // to return only once the document window is done.
    voucher::FAChangeMode = std::int16_t(mode);
    FAChangeToOpen = key;
    if (Opener())
        Opener()(db, journal);
    else
        ShowAssetChangeDocument(db, journal);
    BringForward(journal);
}

// The name links a tool to runCommand and to the state table in updateCommands, so a new tool
// needs an entry in all three. The same name may stand in a menu and in the tool bar with
// different captions; both then share one state and one action.
const struct {
    const char* band;
    const char* name;
    const char* caption;
} kTools[] = {
    {"mnuFile", "Print", "打印(&P)..."},
    {"mnuFile", "PrintPre", "打印预览(&V)"},
    {"mnuFile", "Export", "引出..."},
    {"mnuFile", "Close", "关闭(&C)"},
    {"mnuEdit", "Modify", "修改(&M)..."},
    {"mnuEdit", "View", "查看(&V)..."},
    {"mnuEdit", "Check", "审核(&K)..."},
    {"mnuEdit", "Delete", "删除(&D)"},
    {"mnuEdit", "Find", "查找(&F)..."},
    {"mnuEdit", "FindNext", "查找下一个(&N)"},
    {"mnuAlter", "AlterIncrease", "增加(&A)..."},
    {"mnuAlter", "AlterDecrease", "减少(&L)..."},
    {"mnuAlter", "AlterOther", "其他变动(&O)..."},
    {"mnuAlter", "AlterBatch", "批量变动(&P)"},
    {"mnuAlter", "AJob", "月工作量输入(&J)..."},
    {"mnuView", "Filter", "过滤"},
    {"mnuView", "Refresh", "刷新(&R)"},
    {"mnuView", "PageSetup", "页面设置(&G)..."},
    {"mnuView", "TitleFont", "标题字体(&T)..."},
    {"mnuView", "Font", "表格字体(&F)..."},
    {"mnuView", "ColWidth", "恢复预设列宽(&W)"},
    {"StandardToolBar", "Print", "打印"},
    {"StandardToolBar", "PrintPre", "预览"},
    {"StandardToolBar", "AlterIncrease", "增加"},
    {"StandardToolBar", "AlterDecrease", "减少"},
    {"StandardToolBar", "AlterOther", "其它"},
    {"StandardToolBar", "AlterBatch", "批量"},
    {"StandardToolBar", "Modify", "修改"},
    {"StandardToolBar", "Delete", "删除"},
    {"StandardToolBar", "Check", "审核"},
    {"StandardToolBar", "Find", "查找"},
    {"StandardToolBar", "Refresh", "刷新"},
    {"StandardToolBar", "Close", "关闭"},
};

}  // namespace

// The previous opener is returned so that the caller can put it back later. Installing an empty
// one restores the built-in ShowAssetChangeDocument.
ChangeDocumentOpener InstallChangeDocumentOpener(ChangeDocumentOpener opener) {
    ChangeDocumentOpener previous = std::move(Opener());
    Opener() = std::move(opener);
    return previous;
}

// The shared ledger commands run on the journal through this face.
class frmFAJournal::Ledger : public common::LedgerWindow {
public:
    // Holds a reference to the journal and owns nothing. The journal creates it and keeps it in
    // m_ledger, so the reference stays valid as long as the adapter is used.
    explicit Ledger(frmFAJournal& w) : m_w(w) {}
    LedgerGrid& ledgerGrid() override { return m_w.grid(); }
    common::LedgerPageSettings& ledgerPageSettings() override { return m_w.ledgerPageSettings(); }
    QString printKey() const override { return m_w.printKey(); }
    QString exportTitle() const override { return QString::fromUtf8(kFAJournalCaption); }
    void resetColumnWidths() override { m_w.resetColumnWidths(); }
    void saveLedgerLayout() override { m_w.saveLedgerLayout(); }
    void describeExport(common::ExpData& exp) override { m_w.describeExport(exp); }
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData) override { m_w.ExpData_LoadData(nRow, colData); }

private:
    frmFAJournal& m_w;
};

// Keeps one journal per tag: an open one is refreshed and raised, otherwise a new one goes through
// LaunchWindow with the view right (mask 2) as its condition. Without a current account set
// nothing happens.
void OpenFAJournal(const QString& tag) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // A journal of the tag already open is brought forward and refreshed.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (frmFAJournal* j : top->findChildren<frmFAJournal*>()) {
            if (j->tag() != tag)
                continue;
            j->RefreshJournal();
            BringForward(j);
            return;
        }
    }
    common::LaunchPlan plan;
    plan.objectType = 2;
    plan.object = 0;
    plan.accessMask = 2;
    // The tag is part of the name, as in the constructor's setObjectName, so the entry journal and
    // the view journal are different windows to the launcher and can be open side by side.
    plan.windowName = QStringLiteral("frmFAJournal") + tag;
    plan.create = [db, tag] { return new frmFAJournal(*db, tag); };
    // The constructor leaves the list empty; this step makes the first read. The cast relies on
    // the window being one that plan.create above has made.
    plan.filter = [](QWidget* window) {
        static_cast<frmFAJournal*>(window)->RefreshJournal();
        return true;
    };
    common::LaunchWindow(plan);
}

frmFAJournal::frmFAJournal(Db& db, const QString& tag, QWidget* parent)
    : QWidget(parent), m_db(db), m_ledger(std::make_unique<Ledger>(*this)) {
    setObjectName(QStringLiteral("frmFAJournal") + tag);
    setWindowTitle(QString::fromUtf8(kFAJournalCaption));
    // tag() reads this property, and updateCommands and updatePeriodLabel depend on it, so it has
    // to be set before they run at the end of the constructor.
    setProperty("Tag", tag);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    lblDateRange = new QLabel(this);
    lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
    lblPeriod = new QLabel(u("会计期间："), this);
    lblPeriod->setObjectName(QStringLiteral("lblPeriod"));
    lstPeriod = new QComboBox(this);
    lstPeriod->setObjectName(QStringLiteral("lstPeriod"));
    top->addWidget(lblDateRange);
    top->addStretch();
    top->addWidget(lblPeriod);
    top->addWidget(lstPeriod);
    top->setContentsMargins(6, 2, 10, 2);
    layout->addLayout(top);
    ldg = new LedgerGrid(this);
    ldg->setObjectName(QStringLiteral("ldg"));
    layout->addWidget(ldg, 1);
    // The grid holds no text of its own for the rows; it calls back for text and colour when it
    // needs them. The colour is packed as red, green, blue from the high byte down, so 0xF0F8FF
    // would become 240, 248, 255.
    ldg->setRowRequest([this](int row, QString& text, QColor& back) {
        const unsigned rgb = common::RowBackColor(row);
        back = QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
        text = rowText(row);
    });
    connect(ldg, &LedgerGrid::rowChanged, this, [this](int) { updateCommands(); });
    // A double click and Enter on a body row (the grid reports both alike).
    connect(ldg, &LedgerGrid::rowDoubleClicked, this, [this](int row) {
        if (row > kHeadRows)
            doubleClick();
    });

    // Neither button is ever shown. A click on btnRefresh rereads the list at once, while a
    // pressed btnDelayRefresh only marks the list as stale; activated() sees the mark, clears it
    // and rereads.
    btnRefresh = new QPushButton(this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnDelayRefresh = new QPushButton(this);
    btnDelayRefresh->setObjectName(QStringLiteral("btnDelayRefresh"));
    btnDelayRefresh->setCheckable(true);
    btnRefresh->hide();
    btnDelayRefresh->hide();
    connect(btnRefresh, &QPushButton::clicked, this, [this] { RefreshJournal(); });
    // The marker stays down however often it is pressed before the next
    // activation.
    connect(btnDelayRefresh, &QPushButton::clicked, this, [this] { btnDelayRefresh->setChecked(true); });

    m_bar = new CommandBar(nullptr, this);
    m_bar->addBand(QStringLiteral("mnuFile"), u("文件(&F)"), CommandBar::BandKind::Menu);
    m_bar->addBand(QStringLiteral("mnuEdit"), u("编辑(&E)"), CommandBar::BandKind::Menu);
    m_bar->addBand(QStringLiteral("mnuAlter"), u("变动(&A)"), CommandBar::BandKind::Menu);
    m_bar->addBand(QStringLiteral("mnuView"), u("查看(&V)"), CommandBar::BandKind::Menu);
    m_bar->addBand(QStringLiteral("StandardToolBar"), u("固定资产变动资料工具条"), CommandBar::BandKind::ToolBar);
    for (const auto& t : kTools)
        m_bar->addTool(QString::fromLatin1(t.band), QString::fromLatin1(t.name), u(t.caption));
    // The bar takes a row of its own and carries print, preview, new, modify
    // and delete itself: the frame leaves its own buttons of them out while
    // the journal is active, so each tool shows once.
    if (QToolBar* toolBar = m_bar->toolBar(QStringLiteral("StandardToolBar"))) {
        toolBar->setProperty("qbOwnRow", true);
        toolBar->setProperty("qbOwnsDocumentTools", true);
    }
    // The band is ignored, since a command does the same thing from the menu as from the tool bar.
    connect(m_bar, &CommandBar::toolClicked, this, [this](const QString&, const QString& name) { runCommand(name); });

    m_keepDecimals = db::VchNeedDecimalOf(m_db);
    AddingAssetDocument = false;
    ldg->setCols(kFAJournalCols);
    int year = 0;
    const int periods = db::PeriodsInYear(m_db, year);
    // At least one period is listed, even if the calendar yields 0, so the combo box has an entry
    // to select.
    for (int p = 1; p <= qMax(periods, 1); ++p)
        lstPeriod->addItem(QString::number(p));
    m_presetting = true;
    // Periods count from 1 and combo indexes from 0. In a list of 12, period 5 selects index 4, a
    // period of 0 is held at index 0 and one of 13 at index 11.
    lstPeriod->setCurrentIndex(qBound(0, CurrentPeriod(m_db) - 1, lstPeriod->count() - 1));
    m_presetting = false;
    // Connected after the preset above, so opening the window does not set off a refresh here.
    // When the user picks a period the focus goes back to the list first, so the keys work on the
    // rows again.
    connect(lstPeriod, &QComboBox::currentIndexChanged, this, [this](int) {
        if (m_presetting)
            return;
        ldg->setFocus();
        RefreshJournal();
        updatePeriodLabel();
    });
    common::SetLedgerFooter(*ldg, 0);
    ldg->setTextLineText(3, u("单位名称：") + db::GetPrefOfDatabase(m_db, 2).toText() + QLatin1Char('|'));
    setColumnFormats();
    ldg->setFixedRows(kHeadRows);
    common::FillTwoRowHeader(*ldg, 1, u(kFAJournalHeading1));
    // The user's stored layout wins; the default widths, which have to measure headings and change
    // methods, are worked out only when there is none.
    if (!common::LoadLedgerLayout(m_db, QString::fromUtf8(kFAJournalLayoutId), m_page, *ldg))
        resetColumnWidths();
    ldg->setLedgerName(QString::fromUtf8(kFAJournalCaption));
    // A title that came with the stored layout is kept; only an empty one is replaced by the
    // caption.
    if (ldg->textLineText(1).isEmpty())
        ldg->setTextLineText(1, ldg->ledgerName());
    ldg->setRows(kHeadRows);
    ClearCurrentError();
    common::SetFormHelpTopic(this, QStringLiteral("frmFAJournal"));
    updateCommands();
    updatePeriodLabel();
    common::PrepareForm(this, 0);
}

frmFAJournal::~frmFAJournal() {
    // Covers a journal that is destroyed without a close event. After closeEvent m_saved is set
    // and the layout is not written a second time. The grid is still alive here because Qt deletes
    // child widgets later, in the base class destructor.
    if (!m_saved)
        saveLedgerLayout();
}

QString frmFAJournal::tag() const {
    return property("Tag").toString();
}

dlgFAJnlFilter& frmFAJournal::filterDialog() {
    // Created on first use and then kept as a child, so the conditions survive from one call to
    // the next. RefreshJournal tests m_filter itself instead of calling this, and so adds no
    // condition until the dialog has been asked for.
    if (!m_filter)
        m_filter = new dlgFAJnlFilter(m_db, this);
    return *m_filter;
}

void frmFAJournal::setColumnFormats() {
    ldg->setCols(kFAJournalCols);
    // Columns 17 to 23 get the amount format and with it count as currency in the export. Columns
    // 16 and 24 below share only the alignment and are exported as text.
    for (int c = 17; c <= 23; ++c) {
        ldg->setColAlignment(c, 1);
        ldg->setColFormat(c, kAmountFormat);
    }
    ldg->setColAlignment(16, 1);
    ldg->setColAlignment(24, 1);
}

void frmFAJournal::resetColumnWidths() {
    // Widths are in twips and grow with the font: at 9 points the unit is 12 * 9 = 108, so an
    // entry of 12 gives 1296 twips.
    const double unit = 12 * ldg->bodyFont().pointSizeF();
    const double widths[kFAJournalCols] = {0,  0,  0,  6,  6,  6,  12, 8,  6,  12, 10, 12, 20, 8, 10, 14,
                                           14, 14, 14, 14, 14, 14, 14, 14, 10, 12, 8,  10, 14, 16, 14, 16};
    // A column is at least as wide as its heading (the lower one where the
    // upper spans several columns), and 变动方式 as its widest entry, so that
    // no text of the default layout is cut.
    const QFontMetricsF metrics(ldg->bodyFont());
    // There are 1440 twips to the inch, so at 96 dpi a pixel is 15 twips. need() converts the
    // measured text, plus two average characters of margin, with this factor.
    const double twipsPerPx = 1440.0 / qMax(1, ldg->logicalDpiX());
    auto need = [&](const QString& text) { return (metrics.horizontalAdvance(text) + metrics.averageCharWidth() * 2) * twipsPerPx; };
    const QStringList upper = u(kFAJournalHeading1).split(QLatin1Char('|'));
    const QStringList lower = u(kFAJournalHeading2).split(QLatin1Char('|'));
    // Finds the widest change method of both modes, measured with its prefix. A mode that cannot
    // be read adds nothing, and column 8 then keeps its default or heading width.
    double methods = 0;
    for (int mode : {0, 1})
        for (const ChangeMethod& m : ReadChangeMethods(m_db, mode).valueOr({}))
            methods = qMax(methods, need(u("增加：") + m.name));
    ClearCurrentError();
    ldg->setFrozenCols(9);
    for (int c = 1; c <= kFAJournalCols; ++c) {
        // Columns 21, 22, 31 and 32 are hidden while admin::DriftRegime is set. They still get a
        // width below, so they are ready when a later reset shows them.
        const bool impairment = c == 21 || c == 22 || c == 31 || c == 32;
        ldg->setColHidden(c, c <= 3 || (admin::DriftRegime && impairment));
        // Columns with no default width are the hidden leading ones; their width is left alone.
        if (widths[c - 1] <= 0)
            continue;
        QString top = upper.value(c - 1);
        // An upper heading that ends in "+", or an empty one above a filled lower heading, belongs
        // to a group of columns. Its text has room across the group, so only the lower heading
        // sets the least width of the single column.
        const bool spans = top.endsWith(QLatin1Char('+')) || (top.isEmpty() && !lower.value(c - 1).isEmpty());
        // The trailing "$" and "+" are layout marks that are not displayed, so they must not count
        // in the measured width.
        while (top.endsWith(QLatin1Char('$')) || top.endsWith(QLatin1Char('+')))
            top.chop(1);
        double width = qMax(widths[c - 1] * unit, need(lower.value(c - 1)));
        if (!spans)
            width = qMax(width, need(top));
        if (c == 8)
            width = qMax(width, methods);
        ldg->setColWidth(c, int(width + 0.5));
    }
}

void frmFAJournal::saveLedgerLayout() {
    common::SaveLedgerLayout(m_db, QString::fromUtf8(kFAJournalLayoutId), m_page, *ldg);
    ClearCurrentError();
}

int frmFAJournal::selectedPeriod() const {
    // Index 2 means period 3. With nothing selected the index is -1 and the result 0, which
    // updatePeriodLabel takes as "no period".
    return lstPeriod->currentIndex() + 1;
}

// Rereads the list under the user's preparer restriction, the filter dialog's conditions and, in
// the view journal, the chosen period. The grid is rebuilt only after the read has succeeded, so a
// failed one leaves the old lines and their rows together on screen.
void frmFAJournal::RefreshJournal() {
    common::BeginWait();
    const bool view = tag() == QLatin1String("FAView");
    const admin::SqlCondition preparer = admin::PreparerFilterClause(QStringLiteral("FAVch"));
    basedata::BoundSql filter;
    if (m_filter)
        filter = m_filter->sqlWhere();
    // The entry journal passes 0 instead of a period because its period list is hidden and has no
    // say in what is shown. The SQL texts travel with their own parameters, so each text and its
    // parameters must stay paired.
    const JournalQuery query = BuildJournalQuery(view ? selectedPeriod() : 0, preparer.sql, preparer.params,
                                                 filter.sql, filter.params);
    const QString company = db::GetPrefOfDatabase(m_db, 2).toText();
    if (view) {
        db::AccountSetCalendar calendar(m_db);
        ldg->setTextLineText(3, u("单位名称：") + company + u("|会计期间：") +
                                    common::PeriodRangeCaption(calendar, 0, selectedPeriod(), 0, true) +
                                    QLatin1Char('|'));
    } else {
        ldg->setTextLineText(3, u("单位名称：") + company + QLatin1Char('|'));
    }
    auto lines = ReadJournalLines(m_db, query);
    if (!lines) {
        ClearCurrentError();
        common::ShowInfo(u(kFAJournalBadQuery));
        common::EndWait();
        return;
    }
    m_lines = std::move(*lines);
    // Made anew at each refresh, together with the lines it turns into text. Until the first
    // refresh it is null, which rowText checks.
    m_texts = std::make_unique<JournalRowTexts>(m_db, m_keepDecimals);
    // Has to be read before the row count drops to the heading rows, when the old selection no
    // longer has a row to stand on.
    const int r = ldg->currentRow();
    ldg->setRows(kHeadRows);
    ldg->setFixedRows(0);
    ldg->setFixedRows(kHeadRows);
    common::FillTwoRowHeader(*ldg, 1, u(kFAJournalHeading1));
    // Hides the horizontal line on rows that continue a document, so that a document with several
    // assets reads as one block.
    for (int i = 0; i < int(m_lines.size()); ++i)
        ldg->setRowHideHorzLine(kHeadRows + 1 + i, ContinuesDocument(m_lines, std::size_t(i)));
    ldg->setRows(kHeadRows + int(m_lines.size()));
    // Stays on the old row number if it is still inside the list, otherwise goes to the first
    // line. It is the position that is kept, not the document: after a new filter the same row may
    // show another one.
    if (!m_lines.empty())
        ldg->setCurrentRow(r > kHeadRows && r < ldg->rows() ? r : kHeadRows + 1);
    ldg->reloadRows();
    updateCommands();
    common::EndWait();
}

QString frmFAJournal::rowText(int row) {
    // The heading constants carry "|" between cells and the marks "$" and "+" for the layout; the
    // marks are taken out before the text is shown.
    if (row == 1)
        return u(kFAJournalHeading1).remove(QLatin1Char('$')).remove(QLatin1Char('+'));
    if (row == 2)
        return u(kFAJournalHeading2);
    const int i = row - kHeadRows - 1;
    // The grid may ask for a row before the first refresh or outside the current lines; such a row
    // is blank.
    if (i < 0 || i >= int(m_lines.size()) || !m_texts)
        return QString();
    // The option is looked up with the first body row only, which spares a lookup for each further
    // row. The mask applies to whole columns, so once is enough.
    if (row == kHeadRows + 1 && db::GetOption(QStringLiteral("GL_MasOverLongNumInLdg")).toInt() != 0)
        for (int c = 13; c <= 21; ++c)
            ldg->setColMaskOverflow(c, true);
    return m_texts->rowText(m_lines[std::size_t(i)]);
}

bool frmFAJournal::rowContinues(int row) const {
    const int i = row - kHeadRows - 1;
    return i >= 0 && ContinuesDocument(m_lines, std::size_t(i));
}

// Gives the key of the document under the cursor, or nullopt on a heading row or in an empty list.
// Lines of the same document give the same key, so a command acts on the whole document whichever
// of its lines is selected.
std::optional<JournalDocKey> frmFAJournal::currentDocument() const {
    const int i = ldg->currentRow() - kHeadRows - 1;
    if (i < 0 || i >= int(m_lines.size()))
        return std::nullopt;
    const JournalLine& l = m_lines[std::size_t(i)];
    return JournalDocKey{l.period, l.type, l.typeNum};
}

// The one place where tool states are worked out from the tag, the rights and whether there are
// lines. runCommand and childCommandEnabled read the result back from the bar, so this must run
// after anything that changes one of the three.
void frmFAJournal::updateCommands() {
    const bool filled = !m_lines.empty();
    const bool entry = tag() == QLatin1String("FAEntry");
    const bool print = filled && Right(256);
    const struct {
        const char* name;
        bool visible;
        bool enabled;
    } states[] = {
        {"Print", true, print},
        {"PrintPre", true, print},
        {"Export", true, print},
        {"PageSetup", true, true},
        {"TitleFont", true, true},
        {"Font", true, true},
        {"ColWidth", true, true},
        {"Close", true, true},
        {"Find", true, filled},
        {"FindNext", true, filled},
        {"View", true, filled && Right(2)},
        {"AlterIncrease", true, entry && Right(4)},
        {"AlterDecrease", true, entry && Right(512)},
        {"AlterOther", true, entry && Right(1024)},
        {"AlterBatch", BatchChangeAvailable(), entry && Right(1024)},
        {"Delete", true, entry && filled && Right(16)},
        {"Modify", true, entry && filled && Right(8)},
        {"Check", true, entry && filled && Right(32)},
        {"AJob", true, Right(2048)},
        {"Filter", true, true},
        {"Refresh", true, true},
    };
    for (const auto& s : states) {
        const QString name = QString::fromLatin1(s.name);
        // A tool can sit in a menu and in the tool bar; each band that has it gets the same state.
        for (const QString& band : m_bar->bandNames()) {
            if (!m_bar->tool(band, name))
                continue;
            m_bar->setVisible(band, name, s.visible);
            // A hidden tool is disabled as well, so it cannot be run by name through runCommand
            // either.
            m_bar->setEnabled(band, name, s.visible && s.enabled);
        }
    }
    lblPeriod->setVisible(!entry);
    lstPeriod->setVisible(!entry);
    // The frame's own buttons depend on childCommandEnabled, whose answers may just have changed.
    notifyChildCommandsChanged();
}

void frmFAJournal::updatePeriodLabel() {
    const int p = selectedPeriod();
    // The dates are spelled out only where periods differ from calendar months; otherwise the
    // period number says enough and the label stays empty.
    if (p > 0 && !db::IsNaturalYearMonthly(m_db)) {
        db::AccountSetCalendar calendar(m_db);
        lblDateRange->setText(QLatin1Char('(') + common::PeriodRangeCaption(calendar, 0, p, 0, false) +
                              QLatin1Char(')'));
    } else {
        lblDateRange->clear();
    }
    ClearCurrentError();
    lblDateRange->setVisible(!lblDateRange->text().isEmpty() && tag() == QLatin1String("FAView"));
}

bool frmFAJournal::toolEnabled(const QString& name) const {
    // The first band that knows the tool answers for all of them, as updateCommands gives every
    // band the same state. A name in no band counts as disabled.
    for (const QString& band : m_bar->bandNames())
        if (m_bar->tool(band, name))
            return m_bar->isVisible(band, name) && m_bar->isEnabled(band, name);
    return false;
}

bool frmFAJournal::childCommandEnabled(const QString& command) const {
    using namespace common::ChildCommand;
    // The frame has a single "add", which here means an increase. The commands below are passed on
    // unchanged, so their names have to match tool names in kTools.
    if (command == QLatin1String(Add))
        return toolEnabled(QStringLiteral("AlterIncrease"));
    if (command == QLatin1String(Modify) || command == QLatin1String(Delete) || command == QLatin1String(Print) ||
        command == QLatin1String(PrintPreview))
        return toolEnabled(command);
    return command == QLatin1String(Filter) || command == QLatin1String(Refresh);
}

bool frmFAJournal::runChildCommand(const QString& command) {
    if (!childCommandEnabled(command))
        return false;
    if (command == QLatin1String(common::ChildCommand::Add))
        return runCommand(QStringLiteral("AlterIncrease"));
    return runCommand(command);
}

// The export: grid columns 4 to 32, amounts as amounts.
void frmFAJournal::describeExport(common::ExpData& exp) {
    const int rows = qMax(0, ldg->rows() - ldg->fixedRows());
    // Export column i is grid column i + 3, so 1 to 29 cover grid columns 4 to 32 and skip the
    // three hidden key columns. ExpData_LoadData must use the same offset, or captions and values
    // drift apart.
    exp.SetColumnCount(29);
    for (int i = 1; i <= 29; ++i) {
        exp.SetColumnCaption(i, common::GetColumnCaption(*ldg, i + 3));
        exp.SetColumnWidth(i, 80);
        exp.SetColumnType(i, ldg->colFormat(i + 3) == kAmountFormat ? common::ExportType::Currency
                                                                     : common::ExportType::Text);
    }
    exp.SetRowCount(rows);
}

void frmFAJournal::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    // Export rows count from 1 below the heading: with two fixed rows, export row 1 is grid row 3.
    const int row = nRow + ldg->fixedRows();
    for (int i = 1; i <= colData.count() && i <= 29; ++i) {
        const QString text = ldg->cellText(row, i + 3);
        if (ldg->colFormat(i + 3) == kAmountFormat) {
            // Blank amount cells are exported as 0, so the currency column keeps numbers
            // throughout. Text that does not parse as money is handed over as it stands rather
            // than lost.
            if (auto m = Money::parse(text.trimmed().isEmpty() ? QStringLiteral("0") : text))
                colData.setValue(i, *m);
            else
                colData.setValue(i, text);
        } else {
            colData.setValue(i, text);
        }
    }
}

void frmFAJournal::print(int action, bool needsRows) {
    if (needsRows && m_lines.empty())
        return;
    // Printer settings and footer have to be in place before setPrintAction is called, as that
    // call starts the printing or the preview.
    common::LoadFormPrintSettings(printKey());
    Log(m_db, "H003005", db::LogState::Started);
    common::ApplyPrintFooter(*ldg);
    ldg->setPrintAction(action);
    Log(m_db, "H003005", db::LogState::Succeeded);
}

// Refresh, Filter, Close and DoubleClick come before the toolEnabled test; DoubleClick is not a
// tool of the bar, so the test would refuse it. All other commands must be enabled in the bar. The
// result is false for a disabled or unknown command and true once a command was started, even if
// the user then cancelled it.
bool frmFAJournal::runCommand(const QString& tool) {
    if (tool == QLatin1String("Refresh")) {
        saveLedgerLayout();
        RefreshJournal();
    } else if (tool == QLatin1String("Filter")) {
        filter();
    } else if (tool == QLatin1String("Close")) {
        // In the frame the sub-window has to be closed, not just the journal inside it, or an
        // empty sub-window would remain.
        auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        sub ? sub->close() : close();
    } else if (tool == QLatin1String("DoubleClick")) {
        doubleClick();
    } else if (!toolEnabled(tool)) {
        return false;
    } else if (tool == QLatin1String("Print")) {
        print(PrintAction::MenuPrint, true);
    } else if (tool == QLatin1String("PrintPre")) {
        print(PrintAction::Preview, true);
    } else if (tool == QLatin1String("Export")) {
        Log(m_db, "H005056", db::LogState::Started);
        common::ExportLedger(*m_ledger);
        Log(m_db, "H005056", db::LogState::Succeeded);
    } else if (tool == QLatin1String("ColWidth")) {
        resetColumnWidths();
        saveLedgerLayout();
    } else if (common::IsLedgerCommand(tool)) {
        // Page setup and the fonts, logged as confirmed or given up.
        const char* id = tool == QLatin1String("PageSetup")   ? "H003002"
                         : tool == QLatin1String("TitleFont") ? "H003003"
                                                              : "H003004";
        bool done = false;
        if (tool == QLatin1String("PageSetup"))
            done = common::ShowPageSetup(m_page, *ldg);
        else if (tool == QLatin1String("TitleFont"))
            done = common::ChooseTitleFont(*ldg);
        else
            done = common::ChooseLedgerFont(*ldg, true);
        if (done)
            saveLedgerLayout();
        Log(m_db, id, done ? db::LogState::Succeeded : db::LogState::Cancelled);
    } else if (tool == QLatin1String("AlterIncrease")) {
        addDocument(0);
    } else if (tool == QLatin1String("AlterDecrease")) {
        addDocument(1);
    } else if (tool == QLatin1String("AlterOther")) {
        addDocument(2);
    } else if (tool == QLatin1String("AlterBatch")) {
        batchChange();
    } else if (tool == QLatin1String("AJob")) {
        workload();
    } else if (tool == QLatin1String("Modify")) {
        modify();
    } else if (tool == QLatin1String("View")) {
        view();
    } else if (tool == QLatin1String("Check")) {
        check();
    } else if (tool == QLatin1String("Delete")) {
        deleteDocument();
    } else if (tool == QLatin1String("Find")) {
        find();
    } else if (tool == QLatin1String("FindNext")) {
        findNext();
    } else {
        return false;
    }
    return true;
}

void frmFAJournal::filter() {
    if (!filterDialog().run())
        return;
    ldg->setFocus();
    RefreshJournal();
    updatePeriodLabel();
}

void frmFAJournal::addDocument(int index) {
    // Both tables are indexed by the same argument: 0 increase, 1 decrease, 2 other change. Index
    // 1, for example, logs H003009 and opens a document of type 10.
    static const char* const ids[] = {"H003008", "H003009", "H003010"};
    static const int types[] = {0, 10, 2};
    Log(m_db, ids[index], db::LogState::Started);
    FAChangeType = types[index];
    // True only while the window for a new increase is open. It is reset as soon as that window
    // returns, so that a document opened later is not taken for a new one.
    AddingAssetDocument = index == 0;
    FAChangeKey key;
    key.mode = ChangeMode::New;
    OpenChangeDocument(m_db, ChangeMode::New, key, this);
    AddingAssetDocument = false;
    Log(m_db, ids[index], db::LogState::Succeeded);
}

// Opens the selected document for changing, or offers to show it read-only if it is posted or
// checked. The tests run from the general to the particular: later period, document still present,
// posted, checked.
void frmFAJournal::modify() {
    if (m_lines.empty())
        return;
    const auto k = currentDocument();
    if (!k)
        return;
    Log(m_db, "H003011", db::LogState::Started);
    // Only decreases and other changes of a later period are refused; an increase gives an empty
    // refusal and goes on to the next tests.
    if (k->period > CurrentPeriod(m_db)) {
        if (const QString refusal = LaterPeriodRefusal(k->type, "修改"); !refusal.isEmpty()) {
            common::ShowInfo(refusal);
            return;
        }
    }
    if (!DocumentExists(m_db, *k))
        return;
    int mode = ChangeMode::Modify;
    // A posted document is in the books: it can only be viewed.
    if (ChangeDocumentPosted(m_db, k->period, k->type, k->number)) {
        const QString question =
            ChangeDocumentName(k->type, k->number) + u("已经过账，不能修改。") + u("是否要查看此资料的内容？");
        if (!common::AskYesNo(common::WrapText(question, 34), 1)) {
            // No window opens on this path, so the shared mode is set back to 0 instead of keeping
            // the value of an earlier document.
            voucher::FAChangeMode = 0;
            Log(m_db, "H003011", db::LogState::Cancelled);
            return;
        }
        // Posting is tested before checking, so a document that is both gets the message about
        // posting; undoing the check alone would not make it editable.
        mode = ChangeMode::View;
    } else if (!DocumentChecker(m_db, *k).trimmed().isEmpty()) {
        const QString question = u("固定资产") + KindText(k->type) + u("第") + QString::number(k->number) +
                                 u("号资料已经过审核，") + u("必须先销章后才能修改。") + u("是否要查看此资料的内容？");
        if (!common::AskYesNo(common::WrapText(question, 34), 1)) {
            voucher::FAChangeMode = 0;
            Log(m_db, "H003011", db::LogState::Cancelled);
            return;
        }
        mode = ChangeMode::View;
    }
    OpenChangeDocument(m_db, mode, FAChangeKey{ChangeMode::Modify, k->period, k->type, k->number}, this);
    Log(m_db, "H003011", db::LogState::Succeeded);
}

void frmFAJournal::view() {
    if (m_lines.empty())
        return;
    const auto k = currentDocument();
    if (!k)
        return;
    Log(m_db, "H003013", db::LogState::Started);
    // The same rule as in modify: later decreases and other changes may not be opened even for
    // viewing. Posted and checked documents need no test here, since this path opens them in view
    // mode.
    if (k->period > CurrentPeriod(m_db)) {
        if (const QString refusal = LaterPeriodRefusal(k->type, "查看"); !refusal.isEmpty()) {
            common::ShowInfo(refusal);
            return;
        }
    }
    if (!DocumentExists(m_db, *k)) {
        Log(m_db, "H003013", db::LogState::Failed);
        return;
    }
    OpenChangeDocument(m_db, ChangeMode::View, FAChangeKey{ChangeMode::View, k->period, k->type, k->number}, this);
    Log(m_db, "H003013", db::LogState::Succeeded);
}

void frmFAJournal::check() {
    if (m_lines.empty())
        return;
    const auto k = currentDocument();
    if (!k)
        return;
    Log(m_db, "H005058", db::LogState::Started);
    if (k->period > CurrentPeriod(m_db)) {
        if (const QString refusal = LaterPeriodRefusal(k->type, "审核"); !refusal.isEmpty()) {
            common::ShowInfo(refusal);
            Log(m_db, "H005058", db::LogState::Cancelled);
            return;
        }
    }
    if (!DocumentExists(m_db, *k)) {
        Log(m_db, "H005058", db::LogState::Failed);
        return;
    }
    // The global mode tells the window that it is opened for checking, while the key itself is
    // marked as a view.
    OpenChangeDocument(m_db, ChangeMode::Check, FAChangeKey{ChangeMode::View, k->period, k->type, k->number}, this);
    Log(m_db, "H005058", db::LogState::Succeeded);
}

void frmFAJournal::deleteDocument() {
    if (m_lines.empty())
        return;
    Log(m_db, "H003012", db::LogState::Started);
    if (!common::AskYesNo(u("是否确认删除该固定资产变动资料？"), 0)) {
        Log(m_db, "H003012", db::LogState::Cancelled);
        return;
    }
    // Remembered before the refresh, which may move the selection; the row is needed again below
    // to stay near the deleted document.
    const int r = ldg->currentRow();
    const auto k = currentDocument();
    if (!k || !DocumentExists(m_db, *k)) {
        Log(m_db, "H003012", db::LogState::Failed);
        return;
    }
    common::BeginWait();
    // One transaction under the key lock: the document, its splits, its
    // voucher and, for an other change, the period's reductions of its
    // assets go together or not at all.
    const bool deleted = DeleteAssetChangeDocument(m_db, k->period, k->type, k->number);
    ClearCurrentError();
    // The document's voucher goes with it, so an open voucher list would still show a voucher that
    // no longer exists.
    common::RefreshWindowByTag(QStringLiteral("VchEntry"));
    // The reread that follows serves any pending delayed refresh too; with the mark left down, the
    // next activation would read the list once more.
    btnDelayRefresh->setChecked(false);
    // Runs after a failed deletion as well, so the list shows what the database really holds.
    RefreshJournal();
    // Keeps the cursor where the deleted document was, but not above the first body row. If the
    // list has become shorter than that position, the last row is taken: with the cursor on row 9
    // and 6 rows left it goes to row 6.
    if (!m_lines.empty())
        ldg->setCurrentRow(r < ldg->rows() ? qMax(r, kHeadRows + 1) : ldg->rows());
    updateCommands();
    common::EndWait();
    Log(m_db, "H003012", deleted ? db::LogState::Succeeded : db::LogState::Failed);
}

void frmFAJournal::find() {
    Log(m_db, "H003006", db::LogState::Started);
    // The voucher search dialog serves here too; the frames for posting and checking are hidden,
    // and the conditions of the last search are filled in again.
    voucher::dlgFindVch dialog(m_db, this);
    dialog.setTag(QString());
    dialog.framePost->hide();
    dialog.frameCheck->hide();
    dialog.setWindowTitle(u("固定资产资料查询"));
    dialog.setConditions(m_find);
    if (dialog.run()) {
        m_find = dialog.conditions();
        // The first condition has nothing before it to be joined to, so its joiner is set to 0.
        m_find[0].joiner = 0;
        // A new search starts on the current line itself, so a match under the cursor is not
        // passed over; findNext clears the flag after that one use.
        m_findFromCurrent = true;
        findNext();
    }
    Log(m_db, "H003006", db::LogState::Cancelled);
}

// Whether the line meets the find conditions; conditions on fields the
// change documents do not have are skipped.
bool frmFAJournal::recordMatches(const JournalLine& line) const {
    // Looks a field up by its last part in lower case, so "FAVch.FPeriod" and "fperiod" mean the
    // same. known tells a field that documents do not have from one that is merely empty: the
    // first is skipped, the second is compared as null.
    const auto valueOf = [&](const QString& field, bool& known) -> QVariant {
        known = true;
        const QString f = field.section(QLatin1Char('.'), -1).toLower();
        if (f == QLatin1String("fdate"))
            return line.date.isValid() ? QVariant(line.date) : QVariant();
        if (f == QLatin1String("fperiod"))
            return line.period;
        if (f == QLatin1String("fgroup"))
            return line.group;
        if (f == QLatin1String("fnum"))
            return line.num;
        if (f == QLatin1String("fpreparer"))
            return line.preparer;
        if (f == QLatin1String("fchecker"))
            return line.checker;
        if (f == QLatin1String("fposter"))
            return line.poster;
        known = false;
        return {};
    };
    // Starts as true, so with no usable condition every line matches.
    bool result = true;
    bool first = true;
    for (const voucher::FilterCondition& c : m_find) {
        // The first entry without a valid field number ends the list of conditions; entries behind
        // it are not looked at.
        if (c.field < 1 || c.field >= int(voucher::QueryFieldList.size()))
            break;
        const voucher::QueryField& field = voucher::QueryFieldList[std::size_t(c.field)];
        bool known = false;
        const QVariant v = valueOf(field.field, known);
        if (!known)
            continue;
        QVariant target;
        // The typed value is converted by the field's data type. A number or date that cannot be
        // read leaves the target null, just like an empty value.
        if (!c.value.isEmpty()) {
            if (field.dataType >= 1 && field.dataType <= 3)
                target = c.value;
            else if (field.dataType == voucher::QueryDataType::Number) {
                bool ok = false;
                const double d = c.value.trimmed().toDouble(&ok);
                if (ok)
                    target = d;
            } else if (field.dataType == voucher::QueryDataType::Date) {
                if (auto d = conditions::ReadFilterDate(c.value))
                    target = *d;
            }
        }
        // An empty string counts as null, so a blank checker answers to "is empty".
        const bool nullV = !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
        const bool nullT = !target.isValid();
        int cmp = 0;
        if (!nullV && !nullT) {
            if (target.typeId() == QMetaType::QDate)
                cmp = v.toDate() < target.toDate() ? -1 : (v.toDate() > target.toDate() ? 1 : 0);
            else if (target.typeId() == QMetaType::Double)
                cmp = v.toDouble() < target.toDouble() ? -1 : (v.toDouble() > target.toDouble() ? 1 : 0);
            else
                cmp = v.toString().compare(target.toString());
        }
        bool r = false;
        using namespace voucher::Comparison;
        // Null follows its own rule: equality and the four orderings fail when either side is
        // null, while "not equal" then holds. The null tests must stay, because cmp keeps its
        // initial 0 in that case and would otherwise look like equality.
        switch (c.compare) {
        case Equal: r = !nullV && !nullT && cmp == 0; break;
        case NotEqual: r = nullV || nullT || cmp != 0; break;
        case Greater: r = !nullV && !nullT && cmp > 0; break;
        case GreaterOrEqual: r = !nullV && !nullT && cmp >= 0; break;
        case Less: r = !nullV && !nullT && cmp < 0; break;
        case LessOrEqual: r = !nullV && !nullT && cmp <= 0; break;
        case IsEmpty: r = nullV; break;
        case NotEmpty: r = !nullV; break;
        case Contains: r = v.toString().contains(target.toString()); break;
        case NotContains: r = !v.toString().contains(target.toString()); break;
        default: r = false; break;
        }
        if (first)
            result = r;
        else
            result = c.joiner == 0 ? (result && r) : (result || r);
        first = false;
    }
    return result;
}

void frmFAJournal::findNext() {
    if (m_lines.empty())
        return;
    Log(m_db, "H003007", db::LogState::Started);
    const int count = int(m_lines.size());
    // Row 7 is index 4: a new search starts at 4, a repeated one at 5. On a heading row the index
    // is negative and is raised to 0 below.
    int start = ldg->currentRow() - kHeadRows - 1;
    if (m_findFromCurrent)
        m_findFromCurrent = false;
    else
        ++start;
    start = qMax(start, 0);
    // Each pass runs to the end of the list and then asks whether to start again from the top. If
    // no line matches at all, the question returns after each full pass until the user says no.
    while (true) {
        common::BeginWait();
        for (int i = start; i < count; ++i) {
            if (recordMatches(m_lines[std::size_t(i)])) {
                ldg->setCurrentRow(kHeadRows + 1 + i);
                updateCommands();
                common::EndWait();
                Log(m_db, "H003007", db::LogState::Failed);
                return;
            }
        }
        // The wait state has to end before the question, which needs the user's answer; the next
        // pass begins it again.
        common::EndWait();
        if (!common::AskYesNo(
                common::WrapText(u("已到记录末尾，没有找到指定条件的凭证，是否要从头开始查找？"), 34), 1)) {
            Log(m_db, "H003007", db::LogState::Succeeded);
            return;
        }
        start = 0;
    }
}

void frmFAJournal::workload() {
    Log(m_db, "H003015", db::LogState::Started);
    ShowWorkloadDialog(m_db);
    Log(m_db, "H003015", db::LogState::Succeeded);
}

void frmFAJournal::batchChange() {
    Log(m_db, "H005057", db::LogState::Started);
    // The entry journal hides its period list, so it works in the account set's current period and
    // not in whatever the list holds.
    const int period = tag() == QLatin1String("FAEntry") ? CurrentPeriod(m_db) : selectedPeriod();
    RunBatchChangeWizard(m_db, period, this);
    ldg->reloadRows();
    Log(m_db, "H005057", db::LogState::Succeeded);
}

void frmFAJournal::doubleClick() {
    if (m_lines.empty() || !currentDocument())
        return;
    // A double click opens the user's own document for changing, and one prepared by somebody else
    // for viewing. The preparer is trimmed before the comparison, so padding in the stored name
    // does not matter.
    if (tag() == QLatin1String("FAEntry") && Right(8)) {
        const int i = ldg->currentRow() - kHeadRows - 1;
        if (m_lines[std::size_t(i)].preparer.trimmed() == common::CurrentSession.userName) {
            if (toolEnabled(QStringLiteral("Modify")))
                modify();
            return;
        }
    }
    if (toolEnabled(QStringLiteral("View")))
        view();
}

void frmFAJournal::activated() {
    // Activated with the focus nowhere in it (a new journal, or one brought
    // forward by the navigator), the list takes the keys.
    if (QWidget* focus = QApplication::focusWidget(); !focus || !isAncestorOf(focus))
        ldg->setFocus(Qt::OtherFocusReason);
    // Rights or other conditions may have changed while another window was active, so the tools
    // are worked out again.
    updateCommands();
    if (btnDelayRefresh->isChecked()) {
        // Cleared before the reread, so that one mark causes one refresh.
        btnDelayRefresh->setChecked(false);
        RefreshJournal();
    }
    updatePeriodLabel();
}

void frmFAJournal::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Hooks into activation on the first show; the flag keeps later shows from adding a second
    // hook, which would run activated() twice. If the hook did not take, the next show tries
    // again.
    if (!m_connected)
        m_connected = common::NotifyOnActivation(this, [this] { activated(); });
    activated();
}

void frmFAJournal::closeEvent(QCloseEvent* event) {
    // Saved while the window still stands as the user left it; m_saved then tells the destructor
    // that the work is done.
    saveLedgerLayout();
    m_saved = true;
    QWidget::closeEvent(event);
}

void frmFAJournal::keyPressEvent(QKeyEvent* event) {
    // The keys go through runCommand and so obey the same states and rights as the tools: Delete
    // does nothing in the view journal, for example. Handled keys return here, the others go on to
    // the base class.
    switch (event->key()) {
    case Qt::Key_F9: runCommand(QStringLiteral("Refresh")); return;
    case Qt::Key_F3: runCommand(QStringLiteral("FindNext")); return;
    case Qt::Key_Delete: runCommand(QStringLiteral("Delete")); return;
    case Qt::Key_Escape: runCommand(QStringLiteral("Close")); return;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace qb::assets
