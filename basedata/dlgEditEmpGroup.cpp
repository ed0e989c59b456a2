/*
 * Builds a one-name dialog and stores the name in the table that the caller's tag selects. The
 * caller sets tag, and for a rename rowId, before showing it; OK then runs ok(), which hands
 * contract types to saveContractType and deals with stock locations and code lists itself. A
 * successful add empties the boxes and leaves the dialog open for the next name, while a
 * successful rename closes it. Both set m_changed, so the caller can learn of added rows even when
 * the dialog is finally cancelled.
 */
#include "basedata/dlgEditEmpGroup.h"

#include "basedata/code_lists.h"
#include "basedata/maintenance_common.h"
#include "basedata/stock_locations.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/widget_helpers.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "platform/current_error.h"

#include <QKeyEvent>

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
    txtGroupName = common::LineBox(this, "txtGroupName", 20);
    Label1->setBuddy(txtGroupName);
    layout->addWidget(Label1);
    layout->addWidget(txtGroupName);
    lblAcct = new QLabel(this);
    lblAcct->setObjectName(QStringLiteral("lblAcct"));
    txtAcctID = common::LineBox(this, "txtAcctID", 15);
    // Key presses in the account box pass through eventFilter first, which is where F7 is caught.
    txtAcctID->installEventFilter(this);
    lblAcct->setBuddy(txtAcctID);
    btnLookAcct = common::Button(this, "btnLookAcct", QStringLiteral("..."));
    // Tab skips the button, and a click on it does not pull the focus out of the edit boxes.
    btnLookAcct->setFocusPolicy(Qt::NoFocus);
    auto* acctRow = new QHBoxLayout;
    acctRow->addWidget(txtAcctID, 1);
    acctRow->addWidget(btnLookAcct);
    layout->addWidget(lblAcct);
    layout->addLayout(acctRow);
    lblAcct->hide();
    txtAcctID->hide();
    btnLookAcct->hide();
    connect(btnLookAcct, &QPushButton::clicked, this, [this] { lookUpAccount(); });
    // Only the contract-type modes grey out OK for a blank name; elsewhere OK stays enabled and
    // ok() answers a blank name with a message. The tag is read at each change, so it may be set
    // after construction.
    connect(txtGroupName, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (tag.startsWith(QLatin1String("CtType_")))
            btnOK->setEnabled(!text.trimmed().isEmpty());
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = common::Button(this, "btnCancel", QStringLiteral("取消"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Set the tag before this call. A name filled in before the tag was known did not update OK
// through textChanged, so its state is worked out here once more.
void dlgEditEmpGroup::showAccountRow(const QString& caption) {
    lblAcct->setText(caption);
    lblAcct->show();
    txtAcctID->show();
    btnLookAcct->show();
    if (tag.startsWith(QLatin1String("CtType_")))
        btnOK->setEnabled(!txtGroupName->text().trimmed().isEmpty());
}

// The box changes only when the picker reports a choice; the focus returns to it in either case.
void dlgEditEmpGroup::lookUpAccount() {
    QString code = txtAcctID->text().trimmed();
    bool detailOnly = false;
    if (db::PickAccount(m_db, code, detailOnly))
        txtAcctID->setText(code);
    txtAcctID->setFocus();
}

bool dlgEditEmpGroup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtAcctID && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        lookUpAccount();
        // Returning true ends the key press here, so the line edit does not see F7 as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool dlgEditEmpGroup::saveContractType() {
    const QString account = txtAcctID->text().trimmed();
    // Always returns false, so a failed check can show its text, move the focus and leave in one
    // statement.
    auto refuse = [this](const char* text) {
        common::ShowInfo(QString::fromUtf8(text));
        txtAcctID->setFocus();
        return false;
    };
    if (account.isEmpty())
        return refuse("请输入科目!");
    auto found = m_db.scalar(QStringLiteral("SELECT 1 FROM GLAcct WHERE FAcctID = ?"), {account});
    // A failed query is answered like an unknown account, and its error is cleared because it is
    // dealt with here.
    if (!found) {
        ClearCurrentError();
        return refuse("科目不存在!");
    }
    if (found->isEmpty())
        return refuse("科目不存在!");
    const QString name = txtGroupName->text();
    if (tag == QLatin1String("CtType_Add")) {
        db::WriteLog(m_db, QStringLiteral("D007001"), db::LogState::Started);
        auto r = m_db.exec(QStringLiteral("INSERT INTO ContractType (FTypeName, FAcctID) VALUES (?, ?)"),
                           {name, account});
        if (!r) {
            db::WriteLog(m_db, QStringLiteral("D007001"), db::LogState::Failed);
            common::ReportError(QStringLiteral("保存时发生错误。"));
            return false;
        }
        // Taken right after the INSERT, because a further insert through m_db would change the
        // last id.
        rowId = m_db.lastInsertId();
        db::WriteLog(m_db, QStringLiteral("D007001"), db::LogState::Succeeded);
        m_changed = true;
        // Clearing the name fires textChanged, which disables OK until the next name is typed.
        txtGroupName->clear();  // ready for the next type
        txtAcctID->clear();
        txtGroupName->setFocus();
        return true;
    }
    // Only CtType_Update gets this far: ok() admits just two tags, and CtType_Add has returned
    // above.
    db::WriteLog(m_db, QStringLiteral("D007002"), db::LogState::Started);
    // A type deleted meanwhile by another user is simply not found.
    auto r = m_db.exec(QStringLiteral("UPDATE ContractType SET FTypeName = ?, FAcctID = ? WHERE FTypeID = ?"),
                       {name, account, rowId});
    if (!r) {
        db::WriteLog(m_db, QStringLiteral("D007002"), db::LogState::Failed);
        common::ReportError(QStringLiteral("保存时发生错误。"));
        return false;
    }
    db::WriteLog(m_db, QStringLiteral("D007002"), db::LogState::Succeeded);
    m_changed = true;
    accept();
    return true;
}

bool dlgEditEmpGroup::ok() {
    if (tag == QLatin1String("CtType_Add") || tag == QLatin1String("CtType_Update")) {
        if (txtGroupName->text().trimmed().isEmpty())
            return false;
        return saveContractType();
    }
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
        // A negative result was a failure; otherwise the size tells an add from a duplicate. With
        // 4 locations before, 5 after means stored, while still 4 means the name was already
        // there.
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
    // Each pass tries one prefix against the tag. For "Degree_Update" the EmpGroup pass matches
    // nothing and continues, then the Degree pass finds update true, writes and returns.
    for (const auto& [prefix, list] : {std::pair{"EmpGroup", CodeList::EmpGroup}, std::pair{"Degree", CodeList::Degree},
                                       std::pair{"Duty", CodeList::Duty}}) {
        const bool add = tag == QLatin1String(prefix) + QLatin1String("_Add");
        const bool update = tag == QLatin1String(prefix) + QLatin1String("_Update");
        if (!add && !update)
            continue;
        const QString logId = QStringLiteral("D00%1").arg(CodeListLogBase(list) + (add ? 0 : 1));
        // The list is copied into the closure by name because a structured binding cannot be
        // captured by reference before C++20.
        const auto write = [&, list = list]() -> Result<void> {
            if (!add)
                return RenameCodeListRow(m_db, list, int(rowId), name);
            auto code = AddCodeListRow(m_db, list, name);
            if (!code)
                return code.error();
            // The add yields a row number but the closure returns no value, so the number leaves
            // through rowId, which keeps its old value on failure.
            rowId = *code;
            return {};
        };
        if (!LoggedWrite(m_db, logId, write, QStringLiteral("保存时发生错误。"))) {
            txtGroupName->selectAll();
            txtGroupName->setFocus();
            return false;
        }
        m_changed = true;
        if (add) {
            txtGroupName->clear();  // ready for the next row
            txtGroupName->setFocus();
        } else {
            accept();
        }
        return true;
    }
    // Reached after the loop, since this tag matches none of its prefixes. A refusal is shown with
    // the error's own text, and the dialog stays open for another name.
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
    // An unknown tag stores nothing and leaves the dialog open.
    return false;
}

}  // namespace qb::basedata
