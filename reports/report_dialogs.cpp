/*
 * Builds the modal dialogs and the small result window used around reports, and does the database
 * work behind them. The manager and the picker fill their lists through one helper that keeps the
 * report id on each item, and their handlers read the id back from the current item before
 * checking rights. Printing goes through one hidden sheet owned by the manager, which is loaded
 * with a report and handed to a replaceable print action. The rights dialog edits an in-memory
 * copy of the users' rights and writes it only on confirmation. Dialogs with a Tag set it just
 * before they accept, so a cancelled one leaves it blank.
 */
#include "reports/report_dialogs.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "common/widget_helpers.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/entry_form/integer_box.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/spreadsheet/sheet_print.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::reports {

namespace {

// A function-local static is built on first use, so a hook can be installed during another file's
// static initialisation without depending on the order.
std::function<bool()>& importHook() {
    static std::function<bool()> hook;
    return hook;
}

QPushButton* addButton(QWidget* owner, QBoxLayout* layout, const char* name, const QString& caption) {
    auto* b = common::Button(owner, name, caption);
    layout->addWidget(b);
    return b;
}

// The list of the set's reports under "会计报表：", at the left of `top`.
QListWidget* addReportList(QDialog* owner, QHBoxLayout* top) {
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("会计报表："), owner));
    auto* list = new QListWidget(owner);
    list->setObjectName(QStringLiteral("lstRpt"));
    left->addWidget(list, 1);
    top->addLayout(left, 1);
    return list;
}

// The id travels with the item in Qt::UserRole, so a row can be moved without losing its report.
// Clearing first lets the same list be filled repeatedly.
void fillList(Db& db, QListWidget* list) {
    list->clear();
    for (const ReportListEntry& e : FillReportList(db)) {
        auto* item = new QListWidgetItem(e.name, list);
        item->setData(Qt::UserRole, e.id);
    }
}

// Returns 0 when there is no item; dlgOpenRpt::selected() relies on that to tell "nothing
// selected" from a report.
std::int32_t itemId(const QListWidgetItem* item) {
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// The period box of the manager and the period dialog: 1 .. the periods of
// the current year, on the current period, its date range beside it.
void setUpPeriodBox(Db& db, IntegerBox* box, QLabel* label) {
    // The lower bound is 0 rather than 1 because 0 is accepted as "the current period" by
    // ShowPeriodDateRange() and is replaced on confirmation by dlgReportPeriod::accept().
    int year = 0;
    box->setRange(0, db::PeriodsInYear(db, year));
    box->setValue(db::GetPrefOfDatabase(db, 6).toInt());
    // Called once by hand because the signal is connected only on the next line, after the value
    // has been set.
    ShowPeriodDateRange(db, box, label);
    // The lambda holds db by reference and the label by pointer, so both must live as long as the
    // box can still emit. Using the box as context drops the connection when it is destroyed.
    QObject::connect(box, &IntegerBox::textChanged, box, [&db, box, label] { ShowPeriodDateRange(db, box, label); });
}

}  // namespace

void SetReportImportHook(std::function<bool()> import) {
    importHook() = std::move(import);
}

// Works on a local copy of the period: a box at 0 stays at 0 while the label describes the current
// one. With 0 in the box and a stored current period of 5, the caption is built for the range 5 to
// 5.
void ShowPeriodDateRange(Db& db, IntegerBox* box, QLabel* label) {
    int period = int(box->value());
    if (period == 0)
        period = int(db::GetPrefOfDatabase(db, 6).toInt());
    if (period > 0 && !db::IsNaturalYearMonthly(db)) {
        db::AccountSetCalendar calendar(db);
        label->setText(u'(' + common::PeriodRangeCaption(calendar, 0, period, period, false) + u')');
        label->show();
    } else {
        label->clear();
        label->hide();
    }
}

// ---- the report manager

dlgListRpt::dlgListRpt(Db& db, std::function<void(bool)> enableTools, QWidget* parent)
    : QDialog(parent), m_db(db), m_enableTools(std::move(enableTools)), m_print(std::make_unique<spreadsheet::Sheet>()) {
    setObjectName(QStringLiteral("dlgListRpt"));
    setWindowTitle(QStringLiteral("会计报表"));
    auto* top = new QHBoxLayout(this);
    m_list = addReportList(this, top);
    auto* buttons = new QVBoxLayout;
    auto* open = addButton(this, buttons, "btnOpen", QStringLiteral("打开"));
    open->setDefault(true);
    open->setAutoDefault(true);
    auto* add = addButton(this, buttons, "btnNew", QStringLiteral("新建"));
    auto* del = addButton(this, buttons, "btnDelete", QStringLiteral("删除"));
    auto* import = addButton(this, buttons, "btnImport", QStringLiteral("引入..."));
    auto* assign = addButton(this, buttons, "btnAssign", QStringLiteral("授权..."));
    auto* asset = addButton(this, buttons, "btnAsset", QStringLiteral("设为资产负债表"));
    auto* profit = addButton(this, buttons, "btnProfit", QStringLiteral("设为利润表"));
    auto* cancel = addButton(this, buttons, "btnCancel", QStringLiteral("取消"));
    auto* more = addButton(this, buttons, "btnPrintOptions", QStringLiteral("打印 >>"));
    buttons->addStretch(1);
    top->addLayout(buttons);

    m_options = new QWidget(this);
    m_options->setObjectName(QStringLiteral("picOptions"));
    auto* opt = new QVBoxLayout(m_options);
    auto* up = addButton(m_options, opt, "btnMoveUp", QStringLiteral("上移"));
    auto* down = addButton(m_options, opt, "btnMoveDown", QStringLiteral("下移"));
    auto* setup = addButton(m_options, opt, "btnPrintSetup", QStringLiteral("打印设置..."));
    auto* preview = addButton(m_options, opt, "btnPrintPreview", QStringLiteral("打印预览"));
    auto* print = addButton(m_options, opt, "btnPrint", QStringLiteral("打印..."));
    auto* all = addButton(m_options, opt, "btnPrintAll", QStringLiteral("全部打印"));
    opt->addWidget(new QLabel(QStringLiteral("会计期间："), m_options));
    m_period = new IntegerBox(m_options);
    m_period->setObjectName(QStringLiteral("txtPeriod"));
    opt->addWidget(m_period);
    m_range = new QLabel(m_options);
    m_range->setObjectName(QStringLiteral("lblDateRange"));
    opt->addWidget(m_range);
    opt->addStretch(1);
    top->addWidget(m_options);
    m_options->hide();

    // The default action prints with this dialog as parent. The buttons below pass 0 for the
    // setup, 7 for the preview and 6 for printing, and a replacement receives the same numbers.
    printAction = [this](spreadsheet::Sheet& sheet, int action) { spreadsheet::PrintSheet(sheet, action, this); };

    connect(open, &QPushButton::clicked, this, &dlgListRpt::btnOpen_Click);
    // A double click bypasses the button, so the enabled state is checked here to keep both ways
    // of opening alike.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this, open] {
        if (open->isEnabled())
            btnOpen_Click();
    });
    connect(add, &QPushButton::clicked, this, &dlgListRpt::btnNew_Click);
    connect(del, &QPushButton::clicked, this, &dlgListRpt::btnDelete_Click);
    connect(import, &QPushButton::clicked, this, &dlgListRpt::btnImport_Click);
    connect(assign, &QPushButton::clicked, this, &dlgListRpt::btnAssign_Click);
    connect(asset, &QPushButton::clicked, this, [this] { markType(ReportType::BalanceSheet); });
    connect(profit, &QPushButton::clicked, this, [this] { markType(ReportType::IncomeStatement); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(more, &QPushButton::clicked, this, &dlgListRpt::btnPrintOptions_Click);
    connect(up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move(1); });
    // The setup acts on the hidden sheet as it stands; no report is loaded for it.
    connect(setup, &QPushButton::clicked, this, [this] { printAction(*m_print, 0); });
    connect(preview, &QPushButton::clicked, this, [this] { printSelected(7); });
    connect(print, &QPushButton::clicked, this, [this] { printSelected(6); });
    connect(all, &QPushButton::clicked, this, &dlgListRpt::printAll);

    setUpPeriodBox(db, m_period, m_range);
    // Needs the buttons to exist already, since UpdateListButtons() looks them up by object name.
    fill();
    add->setEnabled(true);
    import->setEnabled(true);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Defined here, where Sheet is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete it.
dlgListRpt::~dlgListRpt() = default;

// The search is recursive, so buttons inside the print options panel are found as well. It returns
// null for an unknown name and the callers use the result directly, so an object name changed in
// the constructor must be changed in them too.
QPushButton* dlgListRpt::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

void dlgListRpt::fill() {
    fillList(m_db, m_list);
    UpdateListButtons();
}

// Runs after each fill. An empty list keeps Open and Delete enabled, and their handlers deal with
// the missing item: Open shows a message, Delete returns silently. A list with entries always gets
// its first row selected, so an earlier selection does not survive a refill.
void dlgListRpt::UpdateListButtons() {
    const bool empty = m_list->count() == 0;
    if (empty) {
        button(QStringLiteral("btnOpen"))->setEnabled(true);
        button(QStringLiteral("btnDelete"))->setEnabled(true);
        for (const char* b : {"btnPrint", "btnPrintPreview", "btnPrintAll", "btnAssign"})
            button(QLatin1String(b))->setEnabled(false);
        return;
    }
    m_list->setCurrentRow(0);
    button(QStringLiteral("btnAssign"))->setEnabled(admin::HasRole(admin::kAdministratorRole));
    // A list that received entries again offers printing again.
    for (const char* b : {"btnPrint", "btnPrintPreview", "btnPrintAll"})
        button(QLatin1String(b))->setEnabled(true);
}

// The View right is checked before anything changes, so a refusal leaves the dialog open with its
// Tag untouched.
void dlgListRpt::btnOpen_Click() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item) {
        common::ShowInfo(QStringLiteral("请选择要打开的列表"));
        return;
    }
    if (!admin::HasReportAccess(itemId(item), ReportRight::View, true))
        return;
    Tag = QStringLiteral("Open");
    // Takes the dialog off the screen before the callback works on the report window's tools.
    hide();
    if (m_enableTools)
        m_enableTools(true);
    QDialog::accept();
}

// Only reports the wish through the Tag; OpenCustomReport() creates the report once the chooser
// has returned "New".
void dlgListRpt::btnNew_Click() {
    if (!admin::HasAccess(115, 3, 4, true))
        return;
    Tag = QStringLiteral("New");
    QDialog::accept();
}

void dlgListRpt::btnDelete_Click() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const std::int32_t id = itemId(item);
    if (!admin::HasReportAccess(id, ReportRight::Delete, true))
        return;
    // One deletion writes two log entries under the same id: 1 before the question, then 2 when
    // the user declines, 4 when the deletion fails or 3 when it succeeds. A new exit path needs
    // its own closing entry.
    db::WriteLog(m_db, QStringLiteral("F004034"), 1);
    if (!common::AskYesNo(QStringLiteral("是否确认删除报表“") + item->text() + QStringLiteral("”？"), 0)) {
        db::WriteLog(m_db, QStringLiteral("F004034"), 2);
        return;
    }
    if (auto r = DeleteReport(m_db, id); !r) {
        SetCurrentError(r.error());
        common::ReportError(QStringLiteral("删除报表失败，报表未作修改。"));
        db::WriteLog(m_db, QStringLiteral("F004034"), 4);
        return;
    }
    db::WriteLog(m_db, QStringLiteral("F004034"), 3);
    // The hidden sheet may still hold the deleted report from an earlier print or preview, so its
    // contents are dropped.
    if (m_print->reportId() == id)
        m_print->clear(3);
    fill();
}

void dlgListRpt::btnImport_Click() {
    if (!admin::HasAccess(115, 3, 4, true))
        return;
    db::WriteLog(m_db, QStringLiteral("F004037"), 1);
    // The hook is tested before it is called, because calling an empty std::function throws. No
    // hook installed therefore ends like an import that brought nothing: log entry 2 and no
    // refill.
    const bool imported = importHook() && importHook()();
    if (!imported) {
        db::WriteLog(m_db, QStringLiteral("F004037"), 2);
        return;
    }
    fill();
    db::WriteLog(m_db, QStringLiteral("F004037"), 3);
}

void dlgListRpt::btnAssign_Click() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    // Repeats the condition that enables the button, since this public handler can also be called
    // directly.
    if (!admin::HasRole(admin::kAdministratorRole)) {
        common::ShowInfo(QStringLiteral("没有权限［授权］！"));
        return;
    }
    dlgRptRight dialog(m_db, itemId(item), this);
    dialog.exec();
}

// Shared by the two "set as" buttons; the type picks the wording and is what MarkReportType()
// stores for the report. The Modify right is checked before the question is asked.
void dlgListRpt::markType(int type) {
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const std::int32_t id = itemId(item);
    if (!admin::HasReportAccess(id, ReportRight::Modify, true))
        return;
    const bool balance = type == ReportType::BalanceSheet;
    if (!common::AskYesNo(balance ? QStringLiteral("是否确认设置该自定义报表为资产负债表?")
                                  : QStringLiteral("是否确认设置该自定义报表为利润表?"),
                          1))
        return;
    if (auto r = MarkReportType(m_db, id, type); !r) {
        common::ShowInfo(QStringLiteral("设置失败,请修复账套再试!"));
        return;
    }
    common::ShowMessageBox(balance ? QStringLiteral("资产负债表设置成功") : QStringLiteral("利润表设置成功"),
                           common::MsgStyle::Information, QStringLiteral("信息提示"));
    // Reads the list again, which also moves the selection back to the first row.
    fill();
}

// The panel opens once and stays open: the button is disabled afterwards, and adjustSize() makes
// room for the buttons that were hidden.
void dlgListRpt::btnPrintOptions_Click() {
    m_options->show();
    button(QStringLiteral("btnPrintOptions"))->setEnabled(false);
    adjustSize();
}

// Reorders the list widget only. Nothing is stored, so the next fill() restores the order given by
// FillReportList(), while printAll() follows the order shown. The name hides QWidget::move(),
// which must be called with its qualifier to position the dialog.
void dlgListRpt::move(int step) {
    const int row = m_list->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= m_list->count())
        return;
    // The target index is that of the finished list, so it needs no correction after the removal.
    // With three rows, moving row 0 down takes it out and inserts it at 1; moving row 2 down gives
    // 3 and was already refused above.
    QListWidgetItem* item = m_list->takeItem(row);
    m_list->insertItem(to, item);
    m_list->setCurrentRow(to);
}

// Brings a report into the hidden sheet. Unless `always` is set, a sheet that already carries the
// id is reused, so a preview followed by a print of the same report loads it once.
bool dlgListRpt::loadForPrint(std::int32_t id, bool always) {
    if (!always && m_print->reportId() == id)
        return true;
    common::BeginWait();
    m_print->clear(3);
    // LoadReportData() is given only the sheet, so the id must be set on it beforehand, and after
    // the clear.
    m_print->setReportId(id);
    const bool loaded = LoadReportData(m_db, *m_print);
    common::EndWait();
    // Counts actual loads, not reuse, which lets printLoads() show whether the sheet was kept.
    ++m_loads;
    return loaded;
}

// The start is logged before the right is checked, so a refusal also leaves a trace: entry 1
// followed by 2.
void dlgListRpt::printSelected(int action) {
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const std::int32_t id = itemId(item);
    db::WriteLog(m_db, QStringLiteral("F004035"), 1);
    if (!admin::HasReportAccess(id, ReportRight::Print, false)) {
        common::ShowInfo(common::WrapText(QStringLiteral("没有权限［打印报表］！"), 34));
        db::WriteLog(m_db, QStringLiteral("F004035"), 2);
        return;
    }
    if (loadForPrint(id, false))
        printAction(*m_print, action);
    db::WriteLog(m_db, QStringLiteral("F004035"), 3);
}

// Prints in the order shown, with one pair of log entries for the whole run. A report without the
// Print right is announced and skipped rather than ending the run: with three reports and the
// second refused, the first and third are still printed.
void dlgListRpt::printAll() {
    db::WriteLog(m_db, QStringLiteral("F004035"), 1);
    for (int i = 0; i < m_list->count(); ++i) {
        const std::int32_t id = itemId(m_list->item(i));
        if (!admin::HasReportAccess(id, ReportRight::Print, false)) {
            common::ShowInfo(common::WrapText(QStringLiteral("没有权限［打印报表］！"), 34));
            continue;
        }
        // Each report is loaded afresh, even if the sheet already holds it from an earlier
        // preview.
        if (loadForPrint(id, true))
            printAction(*m_print, 6);
    }
    db::WriteLog(m_db, QStringLiteral("F004035"), 3);
}

// ---- the picker

dlgOpenRpt::dlgOpenRpt(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgOpenRpt"));
    setWindowTitle(QStringLiteral("打开报表"));
    auto* top = new QHBoxLayout(this);
    m_list = addReportList(this, top);
    auto* buttons = new QVBoxLayout;
    m_ok = addButton(this, buttons, "btnOK", QStringLiteral("确定"));
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    auto* cancel = addButton(this, buttons, "btnCancel", QStringLiteral("取消"));
    buttons->addStretch(1);
    top->addLayout(buttons);
    connect(m_list, &QListWidget::currentRowChanged, this, &dlgOpenRpt::selected);
    // Shared by the button and the double click, so an entry that leaves OK disabled cannot be
    // opened by double-clicking it either.
    auto confirm = [this] {
        if (!m_ok->isEnabled())
            return;
        Tag = QStringLiteral("Open");
        QDialog::accept();
    };
    connect(m_ok, &QPushButton::clicked, this, confirm);
    connect(m_list, &QListWidget::itemDoubleClicked, this, confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    fillList(db, m_list);
    // Disabled first so that an empty list leaves OK off. Otherwise selecting row 0 runs
    // selected(), which decides; that is why the signal is connected before the list is filled.
    m_ok->setEnabled(false);
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// OK needs both a GLRptRight row for this report and the session's user, and the View right. With
// no selection the id is 0 and the query is skipped; a query that yields no value leaves OK
// disabled.
void dlgOpenRpt::selected() {
    const std::int32_t id = itemId(m_list->currentItem());
    bool ok = false;
    if (id > 0) {
        auto row = m_db.scalar(QStringLiteral("SELECT count(*) FROM GLRptRight WHERE FRptID = ? AND FbinUser = ?"),
                               {id, common::CurrentSession.FbinPID});
        ok = row && row->toInt() > 0 && admin::HasReportAccess(id, ReportRight::View, false);
    }
    m_ok->setEnabled(ok);
}

// ---- the report period

dlgReportPeriod::dlgReportPeriod(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgReportPeriod"));
    setWindowTitle(QStringLiteral("报表期间"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("报表计算会计期间："), this), 0, 0);
    m_period = new IntegerBox(this);
    m_period->setObjectName(QStringLiteral("txtPeriod"));
    grid->addWidget(m_period, 0, 1);
    m_range = new QLabel(this);
    m_range->setObjectName(QStringLiteral("lblDateRange"));
    grid->addWidget(m_range, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &dlgReportPeriod::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setUpPeriodBox(db, m_period, m_range);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// A value of 0 or below is replaced by the current period before closing, so the caller can read
// txtPeriod() without handling 0 itself. With 0 in the box and a stored period of 3, it reads 3.
void dlgReportPeriod::accept() {
    if (m_period->value() <= 0)
        m_period->setValue(db::GetPrefOfDatabase(m_db, 6).toInt());
    Tag = QStringLiteral("OK");
    QDialog::accept();
}

// ---- insert and delete

dlgInsDel::dlgInsDel(bool insert, bool singleCell, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgInsDel"));
    setWindowTitle(insert ? QStringLiteral("插入单元") : QStringLiteral("删除单元"));
    auto* top = new QHBoxLayout(this);
    auto* group = new QGroupBox(insert ? QStringLiteral("插入") : QStringLiteral("删除"), this);
    group->setObjectName(QStringLiteral("grpInsDel"));
    auto* options = new QVBoxLayout(group);
    // All options get the group box as parent; radio buttons under one parent exclude each other,
    // so at most one of the four is checked.
    auto option = [&](const char* name, const QString& caption) {
        auto* o = new QRadioButton(caption, group);
        o->setObjectName(QLatin1String(name));
        options->addWidget(o);
        return o;
    };
    // A single cell and a block differ only in wording: the same two pointers are set either way,
    // so code reading the choice need not know which it was.
    if (singleCell) {
        optCol = option("optCol", insert ? QStringLiteral("横向插入单元格") : QStringLiteral("横向删除单元"));
        optRow = option("optRow", insert ? QStringLiteral("纵向插入单元格") : QStringLiteral("纵向删除单元"));
    } else {
        optCol = option("optCol", insert ? QStringLiteral("横向块插入") : QStringLiteral("横向块删除"));
        optRow = option("optRow", insert ? QStringLiteral("纵向块插入") : QStringLiteral("纵向块删除"));
    }
    optEntrieRow = option("optEntrieRow", insert ? QStringLiteral("整行插入") : QStringLiteral("整行删除"));
    optEntrieCol = option("optEntrieCol", insert ? QStringLiteral("整列插入") : QStringLiteral("整列删除"));
    top->addWidget(group, 1);
    auto* buttons = new QVBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    top->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        Tag = QStringLiteral("OK");
        QDialog::accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// ---- the result window of the formula bar

FrmCalcEqual::FrmCalcEqual(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    // The Tool and stay-on-top flags given to the base class keep this small window above the
    // report window while the user works there.
    setObjectName(QStringLiteral("FrmCalcEqual"));
    setWindowTitle(QStringLiteral("计算结果"));
    auto* top = new QHBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("计算结果="), this));
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setMinimumWidth(140);
    // Lets the user mark the result with the mouse and copy it, which a plain label does not
    // allow.
    lblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(lblResult, 1);
    btnOK = common::Button(this, "btnOK", QStringLiteral("确认"));
    btnCancel = common::Button(this, "btnCancel", QStringLiteral("取消"));
    top->addWidget(btnOK);
    top->addWidget(btnCancel);
    // Placed under the formula bar by the window, never centred.
    common::PrepareForm(this, common::FormFlags::TrimSystemMenu);
}

// ---- rights on one report

dlgRptRight::dlgRptRight(Db& db, std::int32_t reportId, QWidget* parent)
    : QDialog(parent), m_db(db), m_reportId(reportId) {
    setObjectName(QStringLiteral("dlgRptRight"));
    setWindowTitle(QStringLiteral("报表权限"));
    auto* top = new QHBoxLayout(this);
    m_users = new QListWidget(this);
    m_users->setObjectName(QStringLiteral("lstUser"));
    top->addWidget(m_users, 1);
    auto* right = new QVBoxLayout;
    // The order is significant: box i stands for bit 1 << i of a user's right, so 查看 is 1, 打印 2,
    // 修改 4 and 删除 8.
    const char* captions[] = {"查看", "打印", "修改", "删除"};
    for (int i = 0; i < 4; ++i) {
        m_boxes[i] = new QCheckBox(QString::fromUtf8(captions[i]), this);
        m_boxes[i]->setObjectName(QStringLiteral("optRpt%1").arg(i));
        right->addWidget(m_boxes[i]);
        // Uses clicked, which setChecked() does not emit, so filling the boxes for another user is
        // not taken for an edit.
        connect(m_boxes[i], &QCheckBox::clicked, this, [this, i](bool checked) { boxClicked(i, checked); });
    }
    right->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    right->addWidget(ok);
    right->addWidget(cancel);
    top->addLayout(right);
    connect(ok, &QPushButton::clicked, this, &dlgRptRight::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected before the users are added, so that selecting the first row below already fills
    // the boxes.
    connect(m_users, &QListWidget::currentRowChanged, this, &dlgRptRight::userSelected);
    // Row n of the user list is element n of m_rights. Sorting or filtering one without the other
    // would give rights to the wrong user.
    m_rights = ReadReportRights(db, reportId);
    for (const UserReportRight& r : m_rights)
        m_users->addItem(r.user);
    if (m_users->count() > 0)
        m_users->setCurrentRow(0);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Shows the selected user's bits in the boxes: a right of 5 checks 查看 and 修改 and clears the other
// two. A row outside m_rights, such as -1 for no selection, leaves the boxes unchanged.
void dlgRptRight::userSelected() {
    const int row = m_users->currentRow();
    if (row < 0 || row >= int(m_rights.size()))
        return;
    // Makes boxClicked() ignore whatever arrives while the boxes are being set by code.
    m_setting = true;
    for (int i = 0; i < 4; ++i)
        m_boxes[i]->setChecked((m_rights[row].right & (1 << i)) != 0);
    m_setting = false;
}

// Changes the in-memory entry only, so edits to several users are kept while switching between
// them and are saved together by accept().
void dlgRptRight::boxClicked(int index, bool checked) {
    if (m_setting)
        return;
    const int row = m_users->currentRow();
    if (row < 0 || row >= int(m_rights.size()))
        return;
    // The box index becomes its bit, so box 3 passes 8. The result may differ from the old right
    // in other bits as well, since CoupleReportRight() works on the whole value.
    m_rights[row].right = CoupleReportRight(m_rights[row].right, 1 << index, checked);
    // All four boxes are read back from the stored value, so a bit changed along with the clicked
    // one shows at once.
    userSelected();
}

// Writes the rights of all listed users in one call. A refusal or a failed write returns before
// QDialog::accept(), so the dialog stays open with the edits intact. This dialog has no Tag; its
// outcome is the QDialog result.
void dlgRptRight::accept() {
    // Rights on reports are handed out by a system administrator only.
    if (!admin::HasRole(admin::kAdministratorRole)) {
        common::ShowInfo(QStringLiteral("没有权限［授权］！"));
        return;
    }
    if (auto r = WriteReportRights(m_db, m_reportId, m_rights); !r) {
        SetCurrentError(r.error());
        common::ReportError(QStringLiteral("报表权限保存失败。"));
        return;
    }
    QDialog::accept();
}

}  // namespace qb::reports
