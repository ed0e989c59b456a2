/*
 * Walks the user through three stacked pages and then runs a caller's function on the GUI thread,
 * with the dialog itself as the progress display. m_page and the index of the stack move together
 * in forward() and back(); on the last page forward() goes to start(). start() hands the run a
 * WizardRun whose progress callback processes events, which lets a press of Cancel get through
 * while the run blocks the thread. cancel() then raises m_cancelFlag, which the run reads through
 * the cancelled callback, and start() closes the dialog once the run has returned.
 */
#include "assets/dlgAssetWizard.h"

#include "common/messages.h"
#include "common/form_helpers.h"
#include "common/widget_helpers.h"
#include "common/wizard_frame.h"
#include "db/current_db.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The wrapping label of the program's wizards.
constexpr auto wrapped = &common::WizardFrame::wrappedLabel;

}  // namespace

dlgAssetWizard::dlgAssetWizard(WizardTexts texts, std::function<void(const WizardRun&)> run, QWidget* parent)
    : QDialog(parent), m_texts(std::move(texts)), m_run(std::move(run)) {
    setObjectName(m_texts.name);
    setWindowTitle(m_texts.title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    auto* intro = new QWidget(m_pages);
    intro->setObjectName(QStringLiteral("page0"));
    auto* introLayout = new QVBoxLayout(intro);
    introLayout->addWidget(wrapped(m_texts.introduction, intro));
    introLayout->addStretch();
    m_pages->addWidget(intro);

    auto* voucherPage = new QWidget(m_pages);
    voucherPage->setObjectName(QStringLiteral("page1"));
    auto* voucherLayout = new QVBoxLayout(voucherPage);
    voucherLayout->addWidget(wrapped(u("要生成转账凭证，请输入以下内容："), voucherPage));
    auto* form = new QFormLayout;
    m_group = new QComboBox(voucherPage);
    m_group->setObjectName(QStringLiteral("lstVchGroup"));
    m_groupLabel = new QLabel(u("凭证字："), voucherPage);
    form->addRow(m_groupLabel, m_group);
    m_summary = new QLineEdit(m_texts.summary, voucherPage);
    m_summary->setObjectName(QStringLiteral("txtVchExp"));
    form->addRow(u("凭证摘要："), m_summary);
    voucherLayout->addLayout(form);
    voucherLayout->addStretch();
    m_pages->addWidget(voucherPage);

    auto* last = new QWidget(m_pages);
    last->setObjectName(QStringLiteral("page2"));
    auto* lastLayout = new QVBoxLayout(last);
    m_status = wrapped(m_texts.ready, last);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_progress = new QProgressBar(last);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->hide();
    lastLayout->addWidget(m_status);
    lastLayout->addWidget(m_progress);
    lastLayout->addStretch();
    m_pages->addWidget(last);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_back = common::Button(this, "btnBack", u("< 后退"));
    m_ok = new QPushButton(u("前进 >"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel = common::Button(this, "btnCancel", u("取消"));
    buttons->addWidget(m_back);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &dlgAssetWizard::forward);
    connect(m_back, &QPushButton::clicked, this, &dlgAssetWizard::back);
    connect(m_cancel, &QPushButton::clicked, this, &dlgAssetWizard::cancel);
    m_back->setEnabled(false);

    // The voucher words in table order, the last chosen; a set without
    // voucher words shows neither the list nor its label.
    bool groupVch = false;
    // Without an open set groupVch stays false and the list empty, so the run gets no voucher
    // word.
    if (Db* db = db::CurrentDb()) {
        auto g = db->scalar("SELECT FGroupVch FROM GLPref");
        groupVch = g && g->toBool();
        if (groupVch) {
            if (auto q = db->prepare("SELECT FGroup FROM GLVchGroup ORDER BY rowid")) {
                while (q->next().valueOr(false))
                    m_group->addItem(q->value(0).toText());
            }
            // With no rows the index becomes -1, which leaves nothing chosen.
            m_group->setCurrentIndex(m_group->count() - 1);
        }
    }
    m_group->setVisible(groupVch);
    m_groupLabel->setVisible(groupVch);
    m_pages->setCurrentIndex(0);
    resize(520, 300);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgAssetWizard::forward() {
    if (m_page == 0) {
        m_page = 1;
        m_pages->setCurrentIndex(1);
        m_back->setEnabled(true);
        m_summary->setFocus();
    } else if (m_page == 1) {
        m_page = 2;
        m_pages->setCurrentIndex(2);
        m_ok->setText(u("完成"));
        m_ok->setFocus();
    } else {
        start();
    }
}

// Undoes the steps of forward(), the caption included: page 1 must not offer 完成 when its button
// only moves on.
void dlgAssetWizard::back() {
    if (m_page == 2) {
        m_page = 1;
        m_pages->setCurrentIndex(1);
        m_ok->setText(u("前进 >"));
        m_summary->setFocus();
    } else if (m_page == 1) {
        m_page = 0;
        m_pages->setCurrentIndex(0);
        m_back->setEnabled(false);
        m_ok->setFocus();
    }
}

void dlgAssetWizard::start() {
    // Events are processed during the run, so a second click on 完成 would otherwise start another
    // run inside this one.
    m_ok->setEnabled(false);
    m_back->setEnabled(false);
    m_status->setText(m_texts.working);
    m_progress->setValue(0);
    m_progress->show();
    // Both flags are set before the first processEvents(): a Cancel handled there must ask instead
    // of closing the dialog, and a Yes given there must not be wiped afterwards.
    m_running = true;
    m_cancelFlag = false;
    QApplication::processEvents();
    WizardRun r;
    // The list sits on a page the stack hides by now, so isVisible() is false here and the count
    // decides. The list is filled only for a set with voucher words; otherwise the group is a null
    // string.
    r.group = m_group->isVisible() || m_group->count() > 0 ? m_group->currentText() : QString();
    r.summary = m_summary->text();
    // The callbacks refer to this dialog, so the run must not keep them beyond its return.
    r.cancelled = [this] { return m_cancelFlag; };
    r.progress = [this](int value, int maximum) {
        // A range of 0 to 0 would turn the bar into a busy indicator, so a maximum of 0 becomes 1.
        // A value past the end is cut: 7 of 5 shows as 5.
        m_progress->setRange(0, std::max(1, maximum));
        m_progress->setValue(std::min(value, std::max(1, maximum)));
        QApplication::processEvents();
    };
    m_run(r);
    m_running = false;
    m_progress->hide();
    QDialog::accept();
}

void dlgAssetWizard::cancel() {
    if (!m_running) {
        // The base version is called because reject() of this class leads back here.
        QDialog::reject();
        return;
    }
    if (common::AskYesNo(m_texts.cancelQuestion, 1))
        m_cancelFlag = true;
}

void dlgAssetWizard::reject() {
    cancel();
}

void dlgAssetWizard::closeEvent(QCloseEvent* event) {
    // Ignored in both cases: when idle, cancel() hides the dialog itself, and during a run the
    // window has to stay.
    event->ignore();
    cancel();
}

}  // namespace qb::assets
