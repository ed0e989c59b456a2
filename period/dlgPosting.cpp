/*
 * Takes the user through posting vouchers: introduction, rule for gaps in the numbers, optional
 * filter, run. m_state drives the wizard: 1 to 4 stand for these pages in order and 5 for a
 * finished run, and the forward button acts on it alone. Posting() turns the choices into a
 * PostingRequest, hands it to RunPosting and keeps the window alive through the progress callback.
 * After a successful run 完成 closes the dialog; after another outcome the run page returns to its
 * starting look and can be used again.
 */
#include "period/dlgPosting.h"

#include "common/wizard_frame.h"
#include "period/autotrans/dlgListAutoTrans.h"
#include "period/period_end/dlgTransfer.h"
#include "period/period_end/frmRateAdjHist.h"
#include "period/period_end/wizRateAdj.h"
#include "basedata/condition_rows.h"
#include "period/dlgUnposting.h"
#include "admin/rights.h"
#include "common/form_helpers.h"
#include "common/commands/command_table.h"
#include "opening/frmInitData.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "db/ini_settings.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb::period {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The wrapping label of the program's wizards.
constexpr auto wrapped = &common::WizardFrame::wrappedLabel;

}  // namespace

dlgPosting::dlgPosting(QWidget* parent)
    : InterruptibleDialog(u("是否中断过账过程？"), 0, parent), m_fields(conditions::VoucherWizardFields(false)) {
    setObjectName(QStringLiteral("dlgPosting"));
    setWindowTitle(u("凭证过账"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    // Page 0: introduction.
    auto* intro = new QWidget(m_pages);
    auto* introLayout = new QVBoxLayout(intro);
    introLayout->addWidget(wrapped(u("本指南将根据本期输入或生成的记账凭证，逐笔登记各总分类账户及明细分类账户，以便于查询账簿和输出报表。"), intro));
    introLayout->addWidget(wrapped(u("凭证一旦过账，就不能再修改，如果发现错误，只能采用补充凭证或红字冲销的方法更正。因此，在过账之前，你一定要仔细检查输入的凭证是否都完全正确无误。如果你现在想改变主意，可以按取消按钮。"), intro));
    introLayout->addStretch();
    m_pages->addWidget(intro);

    // Page 1: the gap rule and partial posting.
    auto* rule = new QWidget(m_pages);
    auto* ruleLayout = new QVBoxLayout(rule);
    m_ruleLabel = wrapped(u("关于凭证号的连续性，你可以选择："), rule);
    m_ruleLabel->setObjectName(QStringLiteral("Label8"));
    ruleLayout->addWidget(m_ruleLabel);
    // The order is fixed: Posting() reads button 0 as Stop, 1 as Warn and otherwise takes Allow.
    const char* const captions[] = {"当发现凭证号不连续时终止过账", "当发现凭证号不连续时给予警告",
                                    "允许凭证号不连续的凭证过账"};
    for (int i = 0; i < 3; ++i) {
        m_opt[std::size_t(i)] = new QRadioButton(u(captions[i]), rule);
        m_opt[std::size_t(i)]->setObjectName(QStringLiteral("opt%1").arg(i));
        ruleLayout->addWidget(m_opt[std::size_t(i)]);
    }
    // One button is checked from the start, so there is a rule even if the user touches none.
    m_opt[0]->setChecked(true);
    // With the special-function file a gap always stops the run.
    if (db::HasSpecFunIni()) {
        // Hiding is only for the eye: Posting() tests for the file again and takes Stop whatever
        // button is checked.
        for (QRadioButton* b : m_opt)
            b->hide();
        m_ruleLabel->setText(u("如果凭证号不连续，系统将停止过账。"));
    }
    m_partial = new QCheckBox(u("部分凭证过账"), rule);
    m_partial->setObjectName(QStringLiteral("chkPartialy"));
    ruleLayout->addWidget(m_partial);
    ruleLayout->addStretch();
    m_pages->addWidget(rule);

    // Page 2: six filter rows.
    auto* filter = new QWidget(m_pages);
    auto* filterLayout = new QVBoxLayout(filter);
    // Built from the same m_fields that Posting() gives to BoundConditionSql, because a row names
    // its field by its index in that list.
    m_conditions = new conditions::ConditionRows(m_fields, kWizardConditionRows, filter);
    m_conditions->setValueList(conditions::kWizardGroupField, VoucherGroupNames(), 0);
    filterLayout->addWidget(m_conditions);
    m_pages->addWidget(filter);

    // Page 3: the run.
    auto* last = new QWidget(m_pages);
    auto* lastLayout = new QVBoxLayout(last);
    m_prompt = new QLabel(u("按“完成”按钮开始过账。"), last);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    m_status = wrapped(u("正在过账..."), last);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->hide();
    m_progress = new QProgressBar(last);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->hide();
    lastLayout->addWidget(m_prompt);
    lastLayout->addWidget(m_status);
    lastLayout->addWidget(m_progress);
    lastLayout->addStretch();
    m_pages->addWidget(last);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_back = new QPushButton(u("< 后退"), this);
    m_back->setObjectName(QStringLiteral("btnBack"));
    m_ok = new QPushButton(u("前进 >"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_back);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &dlgPosting::forward);
    connect(m_back, &QPushButton::clicked, this, &dlgPosting::back);
    connect(m_cancel, &QPushButton::clicked, this, &dlgPosting::cancel);
    m_back->setEnabled(false);
    showPage(0);
    resize(560, 360);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgPosting::showPage(int page) {
    m_pages->setCurrentIndex(page);
}

// One press makes one step. The next state is set only after the page has changed, so a step that
// returns early can be repeated by the next press.
void dlgPosting::forward() {
    switch (m_state) {
    case 1:
        showPage(1);
        m_back->setEnabled(true);
        m_state = 2;
        break;
    case 2:
        // The filter page comes only for partial posting; without it the step goes straight to the
        // run page.
        if (m_partial->isChecked()) {
            showPage(2);
            m_conditions->focusField(0);
            m_state = 3;
            break;
        }
        // m_state is still 2 here, so the check of the filter rows below is skipped: rows left
        // over from an earlier visit cannot hold up a full run.
        [[fallthrough]];
    case 3: {
        // A row that cannot be read would drop out and widen the run.
        if (m_state == 3 && !m_conditions->checkRows(filterRows()))
            return;
        showPage(3);
        m_ok->setText(u("完成"));
        m_ok->setFocus();
        m_state = 4;
        break;
    }
    case 4:
        Posting();
        break;
    case 5:
        accept();
        break;
    }
}

// The filter page and the run page both lead back to the rule page, so after a partial choice the
// way forward passes the filter again. The caption is reset because the run page had changed it to
// 完成. In state 5 nothing happens.
void dlgPosting::back() {
    if (m_state == 3 || m_state == 4) {
        showPage(1);
        m_ok->setText(u("前进 >"));
        m_state = 2;
    } else if (m_state == 2) {
        showPage(0);
        m_back->setEnabled(false);
        m_ok->setFocus();
        m_state = 1;
    }
}

// After a successful run 取消 is disabled, so Esc and the close box do nothing and 完成 is the way
// out.
void dlgPosting::reject() {
    // Esc and the close box act as the Cancel button.
    if (m_cancel->isEnabled())
        cancel();
}

std::vector<conditions::FilterCondition> dlgPosting::filterRows() const {
    return m_conditions->rows();
}

// Builds the request, locks the buttons, runs, and then either shows the summary and moves to
// state 5 or restores the page. m_state stays 4 if nothing was posted, so 完成 starts a new run with
// the choices as they then stand.
void dlgPosting::Posting() {
    PostingRequest request;
    request.gapRule = db::HasSpecFunIni() || m_opt[0]->isChecked() ? GapRule::Stop
                      : m_opt[1]->isChecked()                      ? GapRule::Warn
                                                                   : GapRule::Allow;
    if (m_partial->isChecked()) {
        // The values travel as parameters beside the text, so filterSql and filterParams must come
        // from the same BoundSql. If no row holds a condition both stay unset, and the request is
        // the same as without 部分凭证过账.
        const basedata::BoundSql bound = conditions::BoundConditionSql(m_fields, filterRows());
        // The builder's text begins with " And ( ": behind a true condition
        // it is one whole condition.
        if (!bound.isEmpty()) {
            request.filterSql = QStringLiteral("1 = 1") + bound.sql;
            request.filterParams = bound.params;
        }
    }
    // Cleared for each run, or a cancel from an earlier attempt would stop this one at its first
    // poll.
    m_cancelFlag = false;
    request.cancelRequested = [this] { return m_cancelFlag; };
    // The maximum is raised to at least 1, because Qt shows 0 to 0 as a busy bar. processEvents
    // repaints the window and lets a click on 取消 through while the run holds the thread.
    request.progress = [this](int value, int maximum) {
        m_progress->setRange(0, std::max(1, maximum));
        m_progress->setValue(std::min(value, maximum));
        QApplication::processEvents();
    };
    // Tested before the buttons are locked, so a return here leaves the page usable.
    Db* db = db::CurrentDb();
    if (!db)
        return;
    m_ok->setEnabled(false);
    m_back->setEnabled(false);
    m_prompt->hide();
    m_status->setText(u("正在过账..."));
    m_status->show();
    m_progress->setValue(0);
    m_progress->show();
    // Set before events are processed, so whatever is handled in that call already finds a run
    // under way.
    m_running = true;
    QApplication::processEvents();
    const PostingResult r = RunPosting(*db, request);
    m_running = false;
    m_progress->hide();
    if (r.outcome == PostingOutcome::Posted) {
        // replace() changes the string in place and r is const, so it works on a copy. The label
        // gets plain line feeds.
        m_status->setText(QString(r.summary).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        m_ok->setText(u("完成"));
        m_ok->setEnabled(true);
        // The posting is done and can no longer be interrupted, so only 完成 stays active.
        m_cancel->setEnabled(false);
        m_state = 5;
        return;
    }
    m_status->hide();
    m_prompt->show();
    m_ok->setEnabled(true);
    // After a refused key lock only 完成 comes back.
    m_back->setEnabled(r.outcome != PostingOutcome::LockRefused);
}

// The right is checked before the dialog is built; without it nothing opens.
void OpenPostingDialog() {
    if (!admin::HasAccess(0, 1, 128, true))
        return;
    dlgPosting dialog(QApplication::activeWindow());
    dialog.exec();
}

// Ties the navigator's command names to the functions that open the windows. The commands for
// initial data and for closing are added by their own registration functions, so this one call
// covers them too.
void RegisterPeriodCommands() {
    common::RegisterNavigatorCommand({"Account", "mnuWVchPosting", u("凭证过账"), [] { OpenPostingDialog(); }});
    common::RegisterNavigatorCommand({"Account", "mnuWTransfer", u("结转损益"), [] { OpenProfitLossTransfer(); }});
    common::RegisterNavigatorCommand({"Account", "mnuWRateAdj", u("期末调汇"), [] { OpenRateAdjustment(); }});
    common::RegisterNavigatorCommand({"Account", "mnuWRecurring", u("自动转账"), [] { OpenAutoTransferList(); }});
    common::RegisterNavigatorCommand(
        {"MAIN", "mnuWAdminRateAdjHist", u("调汇历史记录"), [] { OpenRateAdjustmentHistory(true); }});
    opening::RegisterInitDataCommands();
    RegisterClosingCommands();
}

}  // namespace qb::period
