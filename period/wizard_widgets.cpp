/*
 * Builds the controls that several wizards share and ties a long run to them. The Add functions
 * create named widgets, put them into the caller's layout and hand back raw pointers, while the
 * parent widget keeps ownership. RunFeedbackOn turns a bar and a label into callbacks that also
 * pump the event loop, and that pumping lets a click on Cancel arrive while the run still holds
 * the thread. InterruptibleDialog meets such a click with a question and a flag, which the run has
 * to poll.
 */
#include "period/wizard_widgets.h"

#include "common/messages.h"
#include "period/closing_support.h"

#include "platform/entry_grid/entry_grid.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace qb::period {

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// The year and period are read from the set here, so the call belongs after the run has stored the
// new period; before that the notice would name the old one.
void TellCurrentPeriod(Db& db, const QString& done, QProgressBar* progress) {
    if (progress && progress->isVisible()) {
        progress->setValue(progress->maximum());
        // Lets the full bar be painted before the notice comes up.
        QApplication::processEvents();
    }
    const QString year = PrefColumn(db, "FCurrYear").toText(), period = PrefColumn(db, "FCurrPeriod").toText();
    common::ShowNotice(done + QString::fromUtf8("，当前会计期间为") + year + QString::fromUtf8("年第") + period +
                     QString::fromUtf8("期。"));
}

OkCancelButtons AddOkCancelRow(QBoxLayout* layout, QWidget* parent, const QString& okText) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    OkCancelButtons b;
    b.ok = new QPushButton(okText, parent);
    b.ok->setObjectName(QStringLiteral("btnOK"));
    b.ok->setDefault(true);
    b.cancel = new QPushButton(QString::fromUtf8("取消"), parent);
    b.cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(b.ok);
    row->addWidget(b.cancel);
    layout->addLayout(row);
    return b;
}

WizardButtons AddWizardButtonRow(QBoxLayout* layout, QWidget* parent, const char* backName, const char* nextName,
                                 const QString& nextText) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    WizardButtons b;
    b.back = new QPushButton(QString::fromUtf8("< 后退"), parent);
    b.back->setObjectName(QString::fromLatin1(backName));
    b.back->setAutoDefault(false);
    b.back->setEnabled(false);
    b.next = new QPushButton(nextText, parent);
    b.next->setObjectName(QString::fromLatin1(nextName));
    b.next->setDefault(true);
    b.cancel = new QPushButton(QString::fromUtf8("取消"), parent);
    b.cancel->setObjectName(QStringLiteral("btnCancel"));
    b.cancel->setAutoDefault(false);
    row->addWidget(b.back);
    row->addWidget(b.next);
    row->addWidget(b.cancel);
    layout->addLayout(row);
    return b;
}

RunStatus AddRunStatus(QBoxLayout* layout, QWidget* parent, const QString& text, bool wrapped) {
    RunStatus r;
    r.status = wrapped ? WrappedLabel(text, parent) : new QLabel(text, parent);
    r.status->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(r.status);
    r.progress = new QProgressBar(parent);
    r.progress->setObjectName(QStringLiteral("Progress"));
    r.progress->hide();
    layout->addWidget(r.progress);
    return r;
}

// The callbacks hold bare pointers to both widgets, so the returned object must not be used after
// they are destroyed. `repaintEvery` is a divisor and must not be 0.
RunFeedback RunFeedbackOn(QProgressBar* progress, QLabel* status, int repaintEvery) {
    RunFeedback f;
    f.progress = [progress, repaintEvery](int value, int maximum) {
        progress->show();
        // A range of 0 to 0 would turn the bar into Qt's endless busy display, so an empty run
        // gets a maximum of 1.
        progress->setRange(0, std::max(1, maximum));
        progress->setValue(std::min(value, maximum));
        // With `repaintEvery` 10 the events run at steps 10, 20 and so on; a cancel click waits
        // until then.
        if (value % repaintEvery == 0)
            QApplication::processEvents();
    };
    f.status = [status](const QString& text) {
        status->setText(text);
        QApplication::processEvents();
    };
    return f;
}

QPushButton* LookUpButton(const char* name, QWidget* parent) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setFixedWidth(28);
    return b;
}

VoucherGroupRow AddVoucherGroupRow(Db& db, QGridLayout* form, int row, QWidget* parent) {
    VoucherGroupRow r;
    r.label = new QLabel(QString::fromUtf8("凭证字："), parent);
    r.label->setObjectName(QStringLiteral("lblVchGroup"));
    r.list = new QComboBox(parent);
    r.list->setObjectName(QStringLiteral("lstVchGroup"));
    form->addWidget(r.label, row, 0);
    form->addWidget(r.list, row, 1);
    if (PrefColumn(db, "FGroupVch").toBool()) {
        r.list->addItems(VoucherGroupNames());
        // The last group is preselected; with an empty list the index is -1, which selects
        // nothing.
        r.list->setCurrentIndex(r.list->count() - 1);
    } else {
        r.label->hide();
        r.list->hide();
    }
    return r;
}

void NextOnEnterAtLastRow(EntryGrid* grid, QObject* context, std::function<void()> next) {
    QObject::connect(grid, &EntryGrid::keyDown, context, [grid, context, next](int& key, Qt::KeyboardModifiers) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !grid->editMode() && grid->activeRow() == grid->rows()) {
            // Clearing the key keeps the grid from acting on it, and the zero timer starts `next`
            // after the grid's handler has returned. With `context` as receiver, nothing runs once
            // that object is gone.
            key = 0;
            QTimer::singleShot(0, context, next);
        }
    });
}

InterruptibleDialog::InterruptibleDialog(QString question, int defaultButton, QWidget* parent)
    : QDialog(parent), m_question(std::move(question)), m_defaultButton(defaultButton) {}

void InterruptibleDialog::cancel() {
    if (!m_running) {
        // The base version is named on purpose: the override of reject() calls cancel(), so a
        // plain call would recurse without end.
        QDialog::reject();
        return;
    }
    if (common::AskYesNo(m_question, m_defaultButton))
        m_cancelFlag = true;
}

void InterruptibleDialog::reject() {
    cancel();
}

void InterruptibleDialog::closeEvent(QCloseEvent* event) {
    // Ignoring the event leaves the decision to reject(): an idle dialog is hidden there, a
    // running one stays open.
    event->ignore();
    reject();
}

}  // namespace qb::period
