/*
 * Shows the stored custom analysis reports and hands the user's choice back through tag() and
 * typeId(), which the caller reads after run(). A type id is derived from the row in the list and
 * not from the report id, so the order of the rows matters. reload() rebuilds the rows and the
 * button states at construction and after a delete has been tried. New, open and delete each check
 * the rights first and then log their start and their outcome.
 */
#include "reports/analysis/dlgListAnaRpt.h"

#include "admin/rights.h"
#include "common/dialog_answerer.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/oplog.h"
#include "platform/sql/db.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::reports::analysis {

ReportListAnswerer SetReportListAnswerer(ReportListAnswerer a) {
    return common::DialogAnswerer<dlgListAnaRpt>::install(std::move(a));
}

dlgListAnaRpt::dlgListAnaRpt(Db& db, bool openOnly, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgListAnaRpt"));
    setWindowTitle(QStringLiteral("自定义报表分析"));
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("自定义报表分析："), this));
    lstAnaRpt = new QListWidget(this);
    lstAnaRpt->setObjectName(QStringLiteral("lstAnaRpt"));
    left->addWidget(lstAnaRpt, 1);
    outer->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    // The object name is what button() searches by. Auto-default is off so that a focused button
    // does not take over Enter from 打开, the default button.
    auto make = [this, buttons](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    // Offered only for opening, 打开 stands first and 取消 below it.
    btnOpen = make("btnOpen", "打开");
    btnNew = make("btnNew", "新建");
    btnDelete = make("btnDelete", "删除");
    btnCancel = make("btnCancel", "取消");
    // With 打开 taken out, 新建 moves to index 0, so inserting at 1 gives 新建, 打开, 删除, 取消.
    if (!openOnly) {
        buttons->removeWidget(btnOpen);
        buttons->insertWidget(1, btnOpen);
    }
    buttons->addStretch(1);
    outer->addLayout(buttons);
    btnNew->setVisible(!openOnly);
    btnDelete->setVisible(!openOnly);
    btnOpen->setDefault(true);
    connect(btnNew, &QPushButton::clicked, this, &dlgListAnaRpt::onNew);
    connect(btnOpen, &QPushButton::clicked, this, &dlgListAnaRpt::onOpen);
    connect(btnDelete, &QPushButton::clicked, this, &dlgListAnaRpt::onDelete);
    connect(btnCancel, &QPushButton::clicked, this, &dlgListAnaRpt::reject);
    connect(lstAnaRpt, &QListWidget::itemDoubleClicked, this, [this] {
        if (btnOpen->isEnabled())
            onOpen();
    });
    common::PrepareForm(this, common::FormFlags::Dialog);
    resize(380, 260);
    reload(0);
}

// A failed read is shown as an empty list. The clamp keeps a selection after the last row is
// deleted: with rows 0 to 2, deleting row 2 leaves two reports and reload(2) selects row 1.
void dlgListAnaRpt::reload(int select) {
    lstAnaRpt->clear();
    auto reports = ListAnalysisReports(m_db);
    m_reports = reports ? *reports : std::vector<AnalysisReportEntry>{};
    for (const AnalysisReportEntry& r : m_reports) {
        auto* item = new QListWidgetItem(r.name, lstAnaRpt);
        item->setData(Qt::UserRole, r.id);
    }
    // An empty list must skip the clamp, whose upper bound of -1 would lie below its lower bound
    // of 0.
    if (!m_reports.empty())
        lstAnaRpt->setCurrentRow(std::clamp(select, 0, int(m_reports.size()) - 1));
    updateButtons();
}

void dlgListAnaRpt::updateButtons() {
    const bool any = lstAnaRpt->count() > 0;
    btnOpen->setEnabled(any);
    btnDelete->setEnabled(any);
}

// Matches the object names given in the constructor; an unknown name gives nullptr.
QPushButton* dlgListAnaRpt::button(const QString& name) const {
    for (QPushButton* b : {btnNew, btnOpen, btnDelete, btnCancel})
        if (b->objectName() == name)
            return b;
    return nullptr;
}

int dlgListAnaRpt::typeId() const {
    return m_typeId;
}

// -1 when no row is current.
int dlgListAnaRpt::selectedPosition() const {
    return lstAnaRpt->currentRow();
}

std::int32_t dlgListAnaRpt::selectedId() const {
    const QListWidgetItem* item = lstAnaRpt->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// Clears the tag of an earlier run, so that only a choice made in this one is reported.
void dlgListAnaRpt::run() {
    m_tag.clear();
    common::DialogAnswerer<dlgListAnaRpt>::run(*this);
}

void dlgListAnaRpt::onNew() {
    if (!admin::HasAccess(115, 7, 4, true))
        return;
    db::WriteLog(m_db, QStringLiteral("J004001"), db::LogState::Started);
    // The new report takes the id after the last row. With the first custom id at 4 and three
    // reports, the rows hold 4, 5 and 6 and the new one gets 7.
    m_typeId = lstAnaRpt->count() + kFirstCustomTypeId;
    m_tag = QStringLiteral("New");
    hide();
    db::WriteLog(m_db, QStringLiteral("J004001"), db::LogState::Succeeded);
    QDialog::accept();
}

// An id of 0 means nothing is selected and ends the call before the rights check. The right is
// checked for the selected report, unlike the general one that onNew asks for.
void dlgListAnaRpt::onOpen() {
    const std::int32_t id = selectedId();
    if (id <= 0 || !admin::HasAnalysisReportAccess(id, 1, true))
        return;
    db::WriteLog(m_db, QStringLiteral("J004002"), db::LogState::Started);
    m_typeId = selectedPosition() + kFirstCustomTypeId;
    m_tag = QStringLiteral("Open");
    hide();
    db::WriteLog(m_db, QStringLiteral("J004002"), db::LogState::Succeeded);
    QDialog::accept();
}

void dlgListAnaRpt::onDelete() {
    // Position and id are both taken before anything changes: the delete needs the two together,
    // and the position is used again to place the selection after reload() has cleared the list.
    const int position = selectedPosition();
    const std::int32_t id = selectedId();
    if (id <= 0 || !admin::HasAnalysisReportAccess(id, 8, true))
        return;
    const QString id3 = QStringLiteral("J004003");
    db::WriteLog(m_db, id3, db::LogState::Started);
    // A positive id implies a current item, so the pointer is not null here.
    const QString name = lstAnaRpt->currentItem()->text();
    if (!common::AskYesNo(QStringLiteral("是否确认删除报表“") + name + QStringLiteral("”?"), 0)) {
        db::WriteLog(m_db, id3, db::LogState::Cancelled);
        return;
    }
    if (auto r = DeleteAnalysisReport(m_db, id, position); !r) {
        common::ReportFileError(QString());
        db::WriteLog(m_db, id3, db::LogState::Failed);
        // The list is read again after a failure too, so it shows what the database now holds.
        reload(position);
        return;
    }
    // Rebuilding the rows closes the gap, so the positions that onOpen turns into type ids follow
    // the remaining reports.
    reload(position);
    db::WriteLog(m_db, id3, db::LogState::Succeeded);
}

void dlgListAnaRpt::keyPressEvent(QKeyEvent* event) {
    // F1 and F11 are PrepareForm's; handling them here too opened the
    // calculator twice.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !btnOpen->isEnabled()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Both 取消 and Esc end here, and the blank tag tells the caller that nothing was chosen.
void dlgListAnaRpt::reject() {
    m_tag.clear();
    QDialog::reject();
}

}  // namespace qb::reports::analysis
