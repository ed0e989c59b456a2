/*
 * Walks the user through a four-page wizard, then hands the voucher group, summary, profit account
 * and account mapping to TransferProfitAndLoss as one request. forward() steps through pages 0 to
 * 2 and calls run() on page 3. The mapping lives in the grid: fillGrid() writes the defaults or a
 * saved scheme into it, the user edits the target column, and both saving a scheme and running
 * read it back through mappingRows(). A change of scheme goes through schemeChosen(), which
 * m_loadingList mutes while loadSchemeList() rebuilds the combo box.
 */
#include "period/period_end/dlgTransfer.h"

#include "admin/rights.h"
#include "common/input_box.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "db/lookups.h"
#include "period/closing_support.h"
#include "period/period_end/period_end_support.h"
#include "period/wizard_widgets.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qb::period {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Grid columns count from 1, as do its rows; setCols(3) in the constructor has to agree with the
// highest value here.
constexpr int ColAccount = 1, ColName = 2, ColTarget = 3;

}  // namespace

dlgTransfer::dlgTransfer(Db& db, QWidget* parent)
    : InterruptibleDialog(u("是否中断结转本期损益？"), 1, parent), m_db(db) {
    setObjectName(QStringLiteral("dlgTransfer"));
    setWindowTitle(u("结转本期损益"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    auto* intro = new QWidget(m_pages);
    auto* introLayout = new QVBoxLayout(intro);
    introLayout->addWidget(WrappedLabel(
        u("    期末时，应将各损益类科目的余额转入“本年利润”科目，以反映企业在一个会计期间内实现的利润或亏损总额。本指南将帮助你自动完成对损益类科目的结转，并生成一张自动转账凭证。"),
        intro));
    introLayout->addStretch();
    m_pages->addWidget(intro);

    auto* voucherPage = new QWidget(m_pages);
    auto* voucherLayout = new QVBoxLayout(voucherPage);
    voucherLayout->addWidget(WrappedLabel(u("要生成转账凭证，请输入以下内容"), voucherPage));
    auto* form = new QGridLayout;
    // With voucher groups the set's groups, the last one chosen; without
    // them no group at all.
    m_group = AddVoucherGroupRow(m_db, form, 0, voucherPage).list;
    form->addWidget(new QLabel(u("凭证摘要："), voucherPage), 1, 0);
    m_summary = new QLineEdit(u("结转本期损益"), voucherPage);
    m_summary->setObjectName(QStringLiteral("txtVchExp"));
    form->addWidget(m_summary, 1, 1, 1, 2);
    form->addWidget(new QLabel(u("本年利润科目："), voucherPage), 2, 0);
    m_earn = new QLineEdit(voucherPage);
    m_earn->setObjectName(QStringLiteral("txtEarnAcID"));
    form->addWidget(m_earn, 2, 1);
    auto* look = LookUpButton("btnLookEarnAc", voucherPage);
    form->addWidget(look, 2, 2);
    voucherLayout->addLayout(form);
    voucherLayout->addStretch();
    m_pages->addWidget(voucherPage);
    connect(look, &QPushButton::clicked, this, &dlgTransfer::lookUpEarnAccount);

    auto* mapPage = new QWidget(m_pages);
    auto* mapLayout = new QVBoxLayout(mapPage);
    auto* schemeRow = new QHBoxLayout;
    schemeRow->addWidget(new QLabel(u("方案："), mapPage));
    m_schemes = new QComboBox(mapPage);
    m_schemes->setObjectName(QStringLiteral("cmbItem"));
    m_schemes->setMinimumWidth(180);
    // Lets eventFilter() see the Delete key before the combo box does.
    m_schemes->installEventFilter(this);
    schemeRow->addWidget(m_schemes, 1);
    m_save = new QPushButton(u("保存"), mapPage);
    m_save->setObjectName(QStringLiteral("cmdSave"));
    m_saveAs = new QPushButton(u("另存为"), mapPage);
    m_saveAs->setObjectName(QStringLiteral("cmdSaveAs"));
    m_delete = new QPushButton(u("删除"), mapPage);
    m_delete->setObjectName(QStringLiteral("cmdDel"));
    for (QPushButton* b : {m_save, m_saveAs, m_delete}) {
        // Push buttons in a QDialog are auto-default, so without this Enter could press one of the
        // scheme buttons and save or delete by accident.
        b->setAutoDefault(false);
        schemeRow->addWidget(b);
    }
    m_save->setEnabled(false);
    m_delete->setEnabled(false);
    mapLayout->addLayout(schemeRow);
    mapLayout->addWidget(new QLabel(u("损益类科目对应的本年利润科目："), mapPage));
    m_grid = new EntryGrid(mapPage);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setCols(3);
    m_grid->setColHeading(ColAccount, u("科目代码"));
    m_grid->setColHeading(ColName, u("科目名称"));
    m_grid->setColHeading(ColTarget, u("本年利润科目"));
    m_grid->setColType(ColTarget, EntryCellType::List);
    m_grid->setColWidth(ColAccount, 1200);
    m_grid->setColWidth(ColName, 2200);
    m_grid->setColWidth(ColTarget, 2800);
    mapLayout->addWidget(m_grid, 1);
    // Enter on the last row acts like the next button. The grid sits on page 2, so this leads to
    // the final page and does not start the run.
    NextOnEnterAtLastRow(m_grid, this, [this] { forward(); });
    m_pages->addWidget(mapPage);
    connect(m_schemes, &QComboBox::currentIndexChanged, this, &dlgTransfer::schemeChosen);
    connect(m_save, &QPushButton::clicked, this, &dlgTransfer::saveScheme);
    connect(m_saveAs, &QPushButton::clicked, this, &dlgTransfer::saveSchemeAs);
    connect(m_delete, &QPushButton::clicked, this, &dlgTransfer::deleteScheme);

    auto* last = new QWidget(m_pages);
    auto* lastLayout = new QVBoxLayout(last);
    lastLayout->addWidget(
        WrappedLabel(u("在开始结转本期损益之前，应当将所有的凭证过账，否则可能会出现不正确的结果。"), last));
    const RunStatus run = AddRunStatus(lastLayout, last, u("按完成按钮开始结转本期损益。"), true);
    m_status = run.status;
    m_progress = run.progress;
    lastLayout->addStretch();
    m_pages->addWidget(last);

    const WizardButtons buttons = AddWizardButtonRow(layout, this, "btnBack", "btnOK", u("前进  >"));
    m_back = buttons.back;
    m_ok = buttons.next;
    m_cancel = buttons.cancel;
    connect(m_ok, &QPushButton::clicked, this, &dlgTransfer::forward);
    connect(m_back, &QPushButton::clicked, this, &dlgTransfer::back);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });

    m_earn->setText(PrefColumn(m_db, "FEarnAc").toText().trimmed());
    ClearCurrentError();
    // The default mapping goes in first because loadSchemeList() selects nothing, and so loads
    // nothing, when no scheme is saved; the grid would then start empty.
    fillDefaultMapping();
    loadSchemeList(QString());
    resize(600, 420);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

int dlgTransfer::page() const {
    return m_pages->currentIndex();
}

// Pages are numbered from 0 in the order the constructor adds them. The back button is dead on
// page 0, and page 3 turns the next button into the finish button.
void dlgTransfer::showPage(int page) {
    m_pages->setCurrentIndex(page);
    m_back->setEnabled(page > 0);
    m_ok->setText(page == 3 ? u("完成") : u("前进 >"));
    if (page == 1)
        m_summary->setFocus();
}

void dlgTransfer::forward() {
    if (page() < 3) {
        showPage(page() + 1);
        return;
    }
    run();
}

void dlgTransfer::back() {
    if (page() > 0)
        showPage(page() - 1);
}

// Returns the rows in grid order with the target text as it stands, including edits that belong to
// no saved scheme. Saving and running both use this, so they see the same mapping.
std::vector<TransferMappingRow> dlgTransfer::mappingRows() const {
    std::vector<TransferMappingRow> rows;
    for (int r = 1; r <= m_grid->rows(); ++r)
        rows.push_back({m_grid->text(r, ColAccount), m_grid->text(r, ColName), m_grid->text(r, ColTarget)});
    return rows;
}

// Replaces the whole grid. Grid rows count from 1 and the vector from 0, so row 1 takes rows[0].
// Account and name are locked, which leaves the target as the one column the user can change.
void dlgTransfer::fillGrid(const std::vector<TransferMappingRow>& rows) {
    m_grid->setRows(int(rows.size()));
    for (int r = 1; r <= int(rows.size()); ++r) {
        const TransferMappingRow& row = rows[std::size_t(r - 1)];
        m_grid->setText(r, ColAccount, row.account);
        m_grid->setText(r, ColName, row.name);
        m_grid->setText(r, ColTarget, row.target);
        m_grid->setLocked(r, ColAccount, true);
        m_grid->setLocked(r, ColName, true);
    }
}

// Builds the choices and the rows from the stored FEarnAc preference, not from the text typed on
// the voucher page. If either query fails, both the choice list and the grid keep their former
// content.
void dlgTransfer::fillDefaultMapping() {
    const QString earn = PrefColumn(m_db, "FEarnAc").toText().trimmed();
    auto targets = TransferTargets(m_db, earn);
    auto rows = DefaultTransferMapping(m_db, earn);
    ClearCurrentError();
    if (!targets || !rows)
        return;
    m_targets = *targets;
    m_grid->setColList(ColTarget, m_targets, false);
    if (rows->empty())
        return;  // no profit-and-loss account: the grid stays as it is
    fillGrid(*rows);
}

// Rebuilds the combo box and selects `select`, ignoring case; an empty `select` means the built-in
// entry at index 0. With no saved scheme, or a name that is not found, nothing is selected.
void dlgTransfer::loadSchemeList(const QString& select) {
    // clear(), addItem() and setCurrentIndex() all emit currentIndexChanged; the flag keeps
    // schemeChosen() from loading a mapping for each of these passing states.
    m_loadingList = true;
    m_schemes->clear();
    m_schemes->addItem(u(kAllAccountsScheme));
    auto names = TransferSchemeNames(m_db);
    ClearCurrentError();
    const QStringList list = names ? *names : QStringList();
    m_schemes->addItems(list);
    int index = -1;
    if (!list.isEmpty()) {
        if (select.isEmpty()) {
            index = 0;
        } else {
            for (int i = 0; i < list.size(); ++i) {
                if (list[i].compare(select, Qt::CaseInsensitive) == 0) {
                    // The built-in entry takes index 0, so saved names are shifted by one: in the
                    // list A, B, choosing B gives i = 1 and combo index 2.
                    index = i + 1;
                    break;
                }
            }
        }
    }
    m_schemes->setCurrentIndex(index);
    m_loadingList = false;
    // Called by hand after the flag drops, so the grid and the buttons are refreshed once, even
    // when the index ends up where it was.
    schemeChosen();
}

void dlgTransfer::schemeChosen() {
    if (m_loadingList)
        return;
    const int index = m_schemes->currentIndex();
    // Index 0 is the built-in mapping, which can be neither overwritten nor deleted, and -1 is no
    // choice; the two buttons need a saved scheme, so index 1 or higher.
    m_save->setEnabled(index > 0);
    m_delete->setEnabled(index > 0);
    if (index >= 0)
        loadScheme(m_schemes->currentText());
}

// The built-in entry is recognised by its text and is recomputed from the accounts, not read from
// a saved scheme. A scheme that cannot be read or has no rows leaves the grid unchanged.
void dlgTransfer::loadScheme(const QString& name) {
    if (name == u(kAllAccountsScheme)) {
        fillDefaultMapping();
        return;
    }
    auto rows = LoadTransferScheme(m_db, name);
    ClearCurrentError();
    if (rows && !rows->empty())
        fillGrid(*rows);
}

void dlgTransfer::saveScheme() {
    const int index = m_schemes->currentIndex();
    if (index < 0) {
        common::ShowInfo(u("方案名称不能为空"));
        return;
    }
    const QString name = m_schemes->currentText();
    auto names = TransferSchemeNames(m_db);
    // The name is looked up again in the database, since the combo box may be out of date. A name
    // missing from that list, or a list that cannot be read, is saved as new.
    const bool isNew = !names || !names->contains(name, Qt::CaseInsensitive);
    // A DataError carries a text meant for the user and is shown as it is; other failures get the
    // general message.
    if (auto r = SaveTransferScheme(m_db, name, isNew, mappingRows()); !r)
        common::ShowInfo(r.error().code == Error::DataError ? r.error().text : u("保存方案时出错！"));
    ClearCurrentError();
}

// Saves the grid under a name the user enters, passing it as new. A cancelled or blank answer does
// nothing. After a success the list is reloaded with the new name selected, which also loads the
// saved rows back into the grid.
void dlgTransfer::saveSchemeAs() {
    const std::optional<QString> answer = common::InputText(u("请输入方案名称:"), u("保存方案"), 120, false);
    if (!answer || answer->trimmed().isEmpty())
        return;
    auto r = SaveTransferScheme(m_db, *answer, true, mappingRows());
    ClearCurrentError();
    if (!r) {
        // The grid keeps what the user set up.
        common::ShowInfo(r.error().code == Error::DataError ? r.error().text : u("保存方案时出错！"));
        return;
    }
    loadSchemeList(*answer);
}

void dlgTransfer::deleteScheme() {
    // The Delete key reaches this method through eventFilter() without regard to whether the
    // delete button is enabled, so the built-in entry has to be refused here as well.
    if (m_schemes->currentIndex() <= 0)
        return;
    const QString name = m_schemes->currentText();
    if (name.trimmed().isEmpty())
        return;
    if (!common::AskYesNo(u("确实要删除方案“") + name + u("”吗？"), 0))
        return;
    if (auto r = DeleteTransferScheme(m_db, name); !r)
        common::ShowInfo(u("删除方案时出错！"));
    ClearCurrentError();
    // Runs after a failed delete too, so the list shows what the database really holds.
    loadSchemeList(QString());
}

bool dlgTransfer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_schemes && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        deleteScheme();
        // The key press is consumed, so the combo box does not also act on it.
        return true;
    }
    return InterruptibleDialog::eventFilter(watched, event);
}

// The picker starts from the stored FEarnAc account, not from what is typed in the field, and the
// field changes only when an account is picked.
void dlgTransfer::lookUpEarnAccount() {
    m_earn->setFocus();
    QString code = PrefColumn(m_db, "FEarnAc").toText().trimmed();
    bool detailOnly = false;
    if (db::PickAccount(m_db, code, detailOnly))
        m_earn->setText(code);
    ClearCurrentError();
}

// Runs the transfer inside this call and then closes the dialog, whatever the outcome; the caller
// reads that from result().
void dlgTransfer::run() {
    m_ok->setEnabled(false);
    m_back->setEnabled(false);
    // Paints the disabled buttons before the transfer takes over the thread.
    QApplication::processEvents();
    PnlTransferRequest request;
    request.summary = m_summary->text();
    request.group = m_group->currentText();
    request.earnAccount = m_earn->text();
    request.mapping = MappingOf(mappingRows());
    RunFeedback feedback = RunFeedbackOn(m_progress, m_status);
    feedback.cancelRequested = [this] { return m_cancelFlag; };
    // The flag is cleared before m_running is raised, so an earlier request to stop cannot end
    // this run at its first check of cancelRequested.
    m_cancelFlag = false;
    m_running = true;
    m_result = TransferProfitAndLoss(m_db, request, feedback);
    m_running = false;
    m_progress->hide();
    accept();
}

void dlgTransfer::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()) || common::HandleCalculatorKeys(this, event->key()))
        return;
    // Keys not handled above must go on to the base class, or Esc would no longer work as Cancel.
    InterruptibleDialog::keyPressEvent(event);
}

// Checks the access right, then that a data set is open, then that the current period has no
// unposted GL voucher of this kind. Only a definite yes from the last check refuses; if it cannot
// be answered, the wizard still opens.
void OpenProfitLossTransfer() {
    if (!admin::HasAccess(0, 2, 8, true))
        return;
    Db* db = db::CurrentDb();
    if (!db)
        return;
    const int period = int(PrefColumn(*db, "FCurrPeriod").toInt());
    auto open = HasUnpostedModuleVoucher(*db, period, QStringLiteral("GL"));
    ClearCurrentError();
    if (open && *open) {
        common::ShowInfo(u(kPnlRerunText));
        return;
    }
    dlgTransfer dialog(*db, QApplication::activeWindow());
    dialog.exec();
}

}  // namespace qb::period
