#include "contacts/dlgListTrans.h"

#include "common/messages.h"
#include "db/current_db.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::contacts {

namespace {

QString codeText(const QString& code) { return code == QLatin1String("*") ? QString() : code; }

}  // namespace

dlgListTrans::dlgListTrans(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgListTrans"));
    setWindowTitle(QStringLiteral("往来业务"));
    auto* layout = new QVBoxLayout(this);
    grdTrans = new QTableWidget(0, 7, this);
    grdTrans->setObjectName(QStringLiteral("grdTrans"));
    grdTrans->setHorizontalHeaderLabels({QStringLiteral("业务编号"), QStringLiteral("往来单位"),
                                         QStringLiteral("部门"), QStringLiteral("职员"), QStringLiteral("核算项目"),
                                         QStringLiteral("余额"), QStringLiteral("原币余额")});
    grdTrans->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTrans->setSelectionMode(QAbstractItemView::SingleSelection);
    grdTrans->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTrans->verticalHeader()->hide();
    grdTrans->horizontalHeader()->setStretchLastSection(true);
    grdTrans->setMinimumSize(640, 300);
    layout->addWidget(grdTrans);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdTrans, &QTableWidget::cellDoubleClicked, this, [this] { ok(); });
    connect(grdTrans, &QTableWidget::currentCellChanged, this,
            [this](int row) { btnOK->setEnabled(row >= 0 && row < int(m_lines.size())); });
}

void dlgListTrans::load() {
    auto lines = voucher::ListOpenItems(m_db, key);
    if (!lines) {
        common::ReportError(lines.error().text);
        m_lines.clear();
    } else {
        m_lines = std::move(*lines);
    }
    grdTrans->setRowCount(int(m_lines.size()));
    int highlight = -1;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const voucher::OpenItemLine& l = m_lines[std::size_t(i)];
        const QStringList cells{l.transId,
                                codeText(l.custId),
                                codeText(l.deptId),
                                codeText(l.emplId),
                                codeText(l.objId),
                                l.balance.base.toString(2),
                                l.balance.foreign.toString(2)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c >= 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdTrans->setItem(i, c, item);
        }
        if (highlight < 0 && l.transId.compare(key.transId.trimmed(), Qt::CaseInsensitive) == 0)
            highlight = i;
    }
    grdTrans->resizeColumnsToContents();
    if (highlight < 0 && !m_lines.empty())
        highlight = 0;
    grdTrans->setCurrentCell(highlight, 0);
    btnOK->setEnabled(highlight >= 0);
}

void dlgListTrans::ok() {
    const int row = grdTrans->currentRow();
    if (row < 0 || row >= int(m_lines.size()))
        return;
    const voucher::OpenItemLine& l = m_lines[std::size_t(row)];
    key.transId = l.transId;
    key.custId = codeText(l.custId);
    key.deptId = codeText(l.deptId);
    key.emplId = codeText(l.emplId);
    key.objId = codeText(l.objId);
    m_tag = QStringLiteral("OK");
    accept();
}

void RegisterContactsModule() {
    voucher::SetOpenItemListHook([](const QString& caption, voucher::OpenItemKey& key) {
        Db* db = db::CurrentDb();
        if (!db)
            return false;
        dlgListTrans list(*db, QApplication::activeWindow());
        list.setWindowTitle(list.windowTitle() + caption);
        list.key = key;
        list.load();
        list.exec();
        if (list.tag() != QLatin1String("OK"))
            return false;
        key = list.key;
        return true;
    });
}

}  // namespace qb::contacts
