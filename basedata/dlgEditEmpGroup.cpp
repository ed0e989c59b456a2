#include "basedata/dlgEditEmpGroup.h"

#include "basedata/code_lists.h"
#include "basedata/maintenance_common.h"
#include "basedata/stock_locations.h"
#include "common/messages.h"
#include "db/oplog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::basedata {

dlgEditEmpGroup::dlgEditEmpGroup(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgEditEmpGroup"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtGroupName = new QLineEdit(this);
    txtGroupName->setObjectName(QStringLiteral("txtGroupName"));
    txtGroupName->setMaxLength(20);
    Label1->setBuddy(txtGroupName);
    layout->addWidget(Label1);
    layout->addWidget(txtGroupName);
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
}

bool dlgEditEmpGroup::ok() {
    const QString name = txtGroupName->text().trimmed();
    if (name.isEmpty()) {
        common::ShowInfo(QStringLiteral("名称不能为空！"));
        txtGroupName->setFocus();
        return false;
    }
    if (tag == QLatin1String("ICStock_Add")) {
        std::vector<StockLocation> list = ReadStockLocations(m_db);
        const std::size_t before = list.size();
        const int at = AddStockLocation(m_db, list, name);
        if (at < 0) {
            common::ReportError(QStringLiteral("增加存货地点时发生错误。"));
            return false;
        }
        if (list.size() == before) {
            common::ShowInfo(QString::fromUtf8(kStockDuplicateText));
            txtGroupName->selectAll();
            txtGroupName->setFocus();
            return false;
        }
        m_changed = true;
        txtGroupName->clear();  // ready for the next location
        txtGroupName->setFocus();
        return true;
    }
    for (const auto& [prefix, list] : {std::pair{"EmpGroup", CodeList::EmpGroup}, std::pair{"Degree", CodeList::Degree},
                                       std::pair{"Duty", CodeList::Duty}}) {
        const bool add = tag == QLatin1String(prefix) + QLatin1String("_Add");
        const bool update = tag == QLatin1String(prefix) + QLatin1String("_Update");
        if (!add && !update)
            continue;
        const QString logId = QStringLiteral("D00%1").arg(CodeListLogBase(list) + (add ? 0 : 1));
        db::WriteLog(m_db, logId, db::LogState::Started);
        Result<void> done;
        if (add) {
            auto code = AddCodeListRow(m_db, list, name);
            if (code)
                rowId = *code;
            else
                done = code.error();
        } else {
            done = RenameCodeListRow(m_db, list, int(rowId), name);
        }
        if (!done) {
            db::WriteLog(m_db, logId, db::LogState::Failed);
            if (IsRefusal(done.error()))
                common::ShowInfo(done.error().text);
            else
                common::ReportError(QStringLiteral("保存时发生错误。"));
            txtGroupName->selectAll();
            txtGroupName->setFocus();
            return false;
        }
        db::WriteLog(m_db, logId, db::LogState::Succeeded);
        m_changed = true;
        if (add) {
            txtGroupName->clear();  // ready for the next row
            txtGroupName->setFocus();
        } else {
            accept();
        }
        return true;
    }
    if (tag == QLatin1String("ICStock_Update")) {
        const QString logId = QStringLiteral("I002002");
        db::WriteLog(m_db, logId, db::LogState::Started);
        auto r = RenameStockLocation(m_db, rowId, name);
        if (!r) {
            db::WriteLog(m_db, logId, db::LogState::Failed);
            common::ShowInfo(r.error().text);
            txtGroupName->setFocus();
            return false;
        }
        db::WriteLog(m_db, logId, db::LogState::Succeeded);
        m_changed = true;
        accept();
        return true;
    }
    return false;
}

}  // namespace qb::basedata
