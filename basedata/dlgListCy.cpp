#include "basedata/dlgListCy.h"

#include "basedata/lookup_lists.h"
#include "common/form_helpers.h"
#include "platform/sql/db.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::basedata {

dlgListCy::dlgListCy(Db& db, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgListCy"));
    setWindowTitle(QStringLiteral("币别"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstCy"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("币别代码"), QStringLiteral("币别名称")});
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { confirm(); });

    auto q = db.prepare(QStringLiteral(
        "SELECT FCyID, FCyName FROM GLCy WHERE FCyID <> '*' ORDER BY FCyID"));
    const Result<void> read =
        q ? q->forEach([&] { new QTreeWidgetItem(m_list, {q->getText(0), q->getText(1)}); }) : q.error();
    if (!read) {
        m_list->clear();
        ReportListReadFailure(read.error());
    }
    if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
    common::PrepareForm(this, common::FormFlags::Dialog);
}

int dlgListCy::rowCount() const { return m_list->topLevelItemCount(); }

QString dlgListCy::rowText(int row) const {
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item ? item->text(0).leftJustified(3, QLatin1Char(' ')) + QLatin1Char(' ') + item->text(1)
                : QString();
}

int dlgListCy::selectedRow() const {
    return m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
}

void dlgListCy::setSelectedRow(int row) { m_list->setCurrentItem(m_list->topLevelItem(row)); }

QString dlgListCy::selectedFirstColumn() const {
    return m_list->currentItem() ? m_list->currentItem()->text(0) : QString();
}

void dlgListCy::confirm() {
    m_tag = QStringLiteral("OK");
    hide();
    accept();
}

}  // namespace qb::basedata
