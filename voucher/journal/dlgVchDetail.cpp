/*
 * Builds a read-only grid with the item breakdown of one voucher entry, all within the
 * constructor. The widgets come first, then the GLVchDetail rows of the entry are read, and each
 * becomes one grid row with its class and item codes resolved to names by lookups. A failed read
 * sets m_failed and tells the user, yet construction still completes, so failed() is how a caller
 * learns of it.
 */
#include "voucher/journal/dlgVchDetail.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/lookups.h"
#include "platform/sql/db.h"
#include "platform/text/vb_format.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::voucher {

dlgVchDetail::dlgVchDetail(Db& db, std::int64_t entryId, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgVchDetail"));
    setWindowTitle(QStringLiteral("核算项目"));
    auto* layout = new QVBoxLayout(this);
    grdDetail = new QTableWidget(0, 5, this);
    grdDetail->setHorizontalHeaderLabels({QStringLiteral("核算项目类别"), QStringLiteral("核算项目代码"),
                                          QStringLiteral("核算项目名称"), QStringLiteral("原币金额"),
                                          QStringLiteral("本位币金额")});
    grdDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDetail->setStyleSheet(QStringLiteral("QTableWidget { background-color: rgb(255, 255, 192); }"));
    grdDetail->verticalHeader()->hide();
    grdDetail->setMinimumWidth(560);
    layout->addWidget(grdDetail);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto q = db.prepare(QStringLiteral("SELECT FClsID, FObjID, FFcyAmt, FAmt FROM GLVchDetail WHERE FID = ? "
                                       "ORDER BY FClsID, FObjID"));
    // Carries the outcome of both steps: a failed prepare leaves its error here, otherwise the
    // result of forEach replaces it. An entry without detail rows is no failure and gives an empty
    // grid.
    Result<void> read = q ? Result<void>() : Result<void>(q.error());
    if (q) {
        q->bind(1, entryId);
        const QString standard = QStringLiteral("#,##0.00");
        read = q->forEach([&] {
            const int row = grdDetail->rowCount();
            grdDetail->insertRow(row);
            const auto cls = std::int32_t(q->getInt(0));
            const QString code = q->getText(1);
            // The order must match the five header labels, since the loop below uses the index as
            // the column. Amounts become text here, so 1234.5 shows as 1,234.50.
            const QString cells[] = {db::GetItemClassName(db, cls), code, db::GetItemName(db, cls, code),
                                     VbFormat(q->getMoney(2), standard), VbFormat(q->getMoney(3), standard)};
            for (int c = 0; c < 5; ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                if (c >= 3)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                grdDetail->setItem(row, c, item);
            }
        });
    }
    if (!read) {
        m_failed = true;
        common::ShowInfo(QStringLiteral("凭证信息可能遭到破坏，请删除这张凭证。"));
    }
    common::PrepareForm(this, common::FormFlags::Dialog);
}

}  // namespace qb::voucher
