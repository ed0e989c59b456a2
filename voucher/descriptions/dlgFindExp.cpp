/*
 * Runs the dialog that lists description groups beside the descriptions of the selected one, and
 * the two small editors opened from it. A change of group refills the descriptions, and that
 * refill ends in UpdateDescriptionButtons, whose button states are what the commands test before
 * they act. The editors hold a reference to the list dialog and refill it themselves after a
 * successful write, so the list must outlive them. Item data carries the database ids, with -1 on
 * the first group line for all groups. The entry points at the end open the dialog on the current
 * database.
 */
#include "voucher/descriptions/dlgFindExp.h"

#include "admin/rights.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/sql/db.h"
#include "voucher/descriptions/description_store.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <functional>

namespace qb::voucher {

namespace {

// The maintenance right on the description library.
constexpr int kRightObjectType = 90;
constexpr int kRightObject = 0;
constexpr int kRightMaintain = 64;

// A static inside a function exists from the first call on, so the hook can be installed at any
// point of start-up; until then it is empty.
DescriptionImportHook& importHook() {
    static DescriptionImportHook hook;
    return hook;
}

// Gives 0 for row -1, which is what currentRow() returns when nothing is selected; the line for
// all groups gives -1.
std::int32_t itemId(const QListWidget* list, int row) {
    const QListWidgetItem* item = row >= 0 ? list->item(row) : nullptr;
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

QListWidgetItem* addLine(QListWidget* list, const QString& text, std::int32_t id) {
    auto* item = new QListWidgetItem(text, list);
    item->setData(Qt::UserRole, id);
    return item;
}

// Selects the line with the id, else the line at `row` or the last line.
void selectLine(QListWidget* list, std::int32_t id, int row) {
    for (int i = 0; i < list->count(); ++i) {
        if (itemId(list, i) == id) {
            list->setCurrentRow(i);
            return;
        }
    }
    if (row < 0 || list->count() == 0) {
        list->setCurrentRow(-1);
        return;
    }
    // After a deletion the caller passes the old row. With five lines and row 4 deleted, four are
    // left and min(4, 3) selects the new last line; with row 1 deleted, row 1 is now the line that
    // moved up.
    list->setCurrentRow(std::min(row, list->count() - 1));
}

// A box that refuses the single quote as it is typed.
void refuseQuote(QLineEdit* box) {
    // The pattern has to match the whole text, so typing or pasting a quote is refused; setText is
    // not checked, so a stored text that holds one still loads. The box owns the validator.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^']*")), box));
}

void reportWriteError(const Error& e) {
    common::ShowInfo(e.text);
}

// The 增加/确认 and 关闭/取消 pair of the edit dialogs, on the grid's last row.
void addEditButtons(QDialog* dialog, QGridLayout* layout, int row, bool add, QPushButton*& ok, QPushButton*& cancel,
                    const std::function<void()>& onOk) {
    ok = new QPushButton(add ? QStringLiteral("增加") : QStringLiteral("确认"), dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    cancel = new QPushButton(add ? QStringLiteral("关闭") : QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Without auto-default, focus on this button does not take Enter away from ok.
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, row, 0, 1, 2);
    QObject::connect(ok, &QPushButton::clicked, dialog, onOk);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

}  // namespace

void SetDescriptionImportHook(DescriptionImportHook hook) { importHook() = std::move(hook); }

// ---------------------------------------------------------------------------
// dlgFindExp

dlgFindExp::dlgFindExp(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgFindExp"));
    setWindowTitle(QStringLiteral("摘要"));
    auto* layout = new QGridLayout(this);
    lstExpGroup = new QListWidget(this);
    lstExpGroup->setObjectName(QStringLiteral("lstExpGroup"));
    lstExp = new QListWidget(this);
    lstExp->setObjectName(QStringLiteral("lstExp"));
    lstExp->setMinimumWidth(320);
    Label1 = new QLabel(QStringLiteral("摘要："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setBuddy(lstExp);
    auto* groupLabel = new QLabel(QStringLiteral("摘要类别："), this);
    groupLabel->setBuddy(lstExpGroup);
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // A button with auto-default would take over Enter from btnOK once it has the focus.
        b->setAutoDefault(false);
        return b;
    };
    btnAddGroup = button("btnAddGroup", QStringLiteral("增加..."));
    btnModifyGroup = button("btnModifyGroup", QStringLiteral("修改..."));
    btnDeleteGroup = button("btnDeleteGroup", QStringLiteral("删除"));
    btnAdd = button("btnAdd", QStringLiteral("增加..."));
    btnModify = button("btnModify", QStringLiteral("修改..."));
    btnDelete = button("btnDelete", QStringLiteral("删除"));
    btnImport = button("btnImport", QStringLiteral("引入..."));
    btnOK = button("btnOK", QStringLiteral("确定"));
    btnOK->setDefault(true);
    btnCancel = button("btnCancel", QStringLiteral("取消"));

    auto* groupButtons = new QHBoxLayout;
    for (QPushButton* b : {btnAddGroup, btnModifyGroup, btnDeleteGroup})
        groupButtons->addWidget(b);
    auto* expButtons = new QHBoxLayout;
    for (QPushButton* b : {btnAdd, btnModify, btnDelete})
        expButtons->addWidget(b);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btnOK, btnCancel, btnImport})
        side->addWidget(b);
    side->addStretch();
    layout->addWidget(groupLabel, 0, 0);
    layout->addWidget(Label1, 0, 1);
    layout->addWidget(lstExpGroup, 1, 0);
    layout->addWidget(lstExp, 1, 1);
    layout->addLayout(side, 1, 2);
    layout->addLayout(groupButtons, 2, 0);
    layout->addLayout(expButtons, 2, 1);
    layout->setColumnStretch(1, 2);

    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdd, &QPushButton::clicked, this, [this] { addDescription(); });
    connect(btnModify, &QPushButton::clicked, this, [this] { modifyDescription(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { deleteDescription(); });
    connect(btnAddGroup, &QPushButton::clicked, this, [this] { addGroup(); });
    connect(btnModifyGroup, &QPushButton::clicked, this, [this] { modifyGroup(); });
    connect(btnDeleteGroup, &QPushButton::clicked, this, [this] { deleteGroup(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { importDescriptions(); });
    connect(lstExpGroup, &QListWidget::currentRowChanged, this, [this] { fillDescriptions(0, -1); });
    connect(lstExp, &QListWidget::currentRowChanged, this, [this] { UpdateDescriptionButtons(); });
    connect(lstExp, &QListWidget::itemDoubleClicked, this, [this] {
        // In maintenance mode without the right, btnModify is disabled, so a double-click then
        // does nothing rather than choose the line.
        QPushButton* b = maintenance() ? btnModify : btnOK;
        if (b->isEnabled())
            b->click();
    });
    connect(lstExpGroup, &QListWidget::itemDoubleClicked, this, [this] {
        // Row 0 is the line for all groups and cannot be renamed.
        if (lstExpGroup->currentRow() > 0 && btnModifyGroup->isEnabled())
            modifyGroup();
    });
    lstExp->installEventFilter(this);
    lstExpGroup->installEventFilter(this);

    // Must come before fillGroups, which ends in UpdateDescriptionButtons and there reads
    // m_mayMaintain. The right is asked once, so the answer holds for the life of the dialog.
    m_mayMaintain = admin::HasAccess(kRightObjectType, kRightObject, kRightMaintain, false);
    fillGroups(kAllDescriptionGroups);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgFindExp::setMaintenance(bool on) { Label1->setProperty("tag", on ? QStringLiteral("modify") : QString()); }

bool dlgFindExp::maintenance() const { return Label1->property("tag").toString() == QLatin1String("modify"); }

std::int32_t dlgFindExp::shownGroupId() const {
    const int row = lstExpGroup->currentRow();
    // Row -1 (nothing selected) and row 0 both mean all groups; from row 1 on the id comes from
    // the line.
    return row <= 0 ? kAllDescriptionGroups : itemId(lstExpGroup, row);
}

QString dlgFindExp::shownGroupName() const {
    const QListWidgetItem* item = lstExpGroup->currentItem();
    return item ? item->text() : QString();
}

void dlgFindExp::fillGroups(std::int32_t selectId) {
    // clear() and the new selection could each fire currentRowChanged and query the descriptions;
    // with the signals blocked, the one fill at the end does it.
    const QSignalBlocker block(lstExpGroup);
    lstExpGroup->clear();
    addLine(lstExpGroup, QStringLiteral("(所有类别)"), kAllDescriptionGroups);
    if (auto groups = ReadDescriptionGroups(m_db))
        for (const DescriptionGroup& g : *groups)
            addLine(lstExpGroup, g.name, g.id);
    else
        common::ReportError(groups.error().text);
    selectLine(lstExpGroup, selectId, 0);
    fillDescriptions(0, -1);
}

// Refills the description list and then sets the buttons. clear() loses the current row, so a
// caller that wants to stay near it passes the row in, read before the call. The inner block ends
// before the buttons are set; until then no currentRowChanged runs UpdateDescriptionButtons on a
// half-filled list.
void dlgFindExp::fillDescriptions(std::int32_t selectId, int fallbackRow) {
    {
        const QSignalBlocker block(lstExp);
        lstExp->clear();
        // shownGroupId would answer all groups for row -1, so a missing selection is caught here
        // and leaves the list empty.
        if (lstExpGroup->currentRow() >= 0) {
            if (auto list = ReadDescriptions(m_db, shownGroupId()))
                for (const Description& d : *list)
                    addLine(lstExp, d.text, d.id);
            else
                common::ReportError(list.error().text);
        }
        selectLine(lstExp, selectId, fallbackRow);
    }
    UpdateDescriptionButtons();
}

// These states also guard the commands, which return at once when their button is disabled, so a
// rule changed here changes what the Delete key and a double-click may do. Adding needs a real
// group (row 1 or later), while changing and deleting a description work under all groups too.
// Choosing with btnOK needs no right.
void dlgFindExp::UpdateDescriptionButtons() {
    const bool group = lstExpGroup->currentRow() > 0;
    const bool description = lstExp->currentRow() >= 0;
    btnAddGroup->setEnabled(m_mayMaintain);
    btnImport->setEnabled(m_mayMaintain);
    btnModifyGroup->setEnabled(m_mayMaintain && group);
    btnDeleteGroup->setEnabled(m_mayMaintain && group);
    btnAdd->setEnabled(m_mayMaintain && group);
    btnModify->setEnabled(m_mayMaintain && description);
    btnDelete->setEnabled(m_mayMaintain && description);
    btnOK->setEnabled(description);
}

bool dlgFindExp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (watched == lstExp && btnDelete->isEnabled())
            deleteDescription();
        else if (watched == lstExpGroup && btnDeleteGroup->isEnabled())
            deleteGroup();
        // Delete is taken from both lists even when the command is not allowed; the list itself
        // then never handles a key whose line may just have been removed.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void dlgFindExp::ok() {
    const QListWidgetItem* item = lstExp->currentItem();
    if (!item)
        return;
    m_chosen = item->text();
    setProperty("tag", m_chosen);
    btnOK->setProperty("tag", QStringLiteral("OK"));
    accept();
}

void dlgFindExp::addDescription() {
    if (!btnAdd->isEnabled())
        return;
    dlgEditExp editor(m_db, *this, dlgEditExp::Task::Add, 0, this);
    editor.exec();
    UpdateDescriptionButtons();
}

void dlgFindExp::modifyDescription() {
    if (!btnModify->isEnabled() || lstExp->currentRow() < 0)
        return;
    const std::int32_t id = itemId(lstExp, lstExp->currentRow());
    dlgEditExp editor(m_db, *this, dlgEditExp::Task::Modify, id, this);
    editor.exec();
    UpdateDescriptionButtons();
}

void dlgFindExp::deleteDescription() {
    if (!btnDelete->isEnabled())
        return;
    db::WriteLog(m_db, QStringLiteral("D009006"), 1);
    common::Ui().beep();
    // DefaultButton2 makes No the default, so a stray Enter keeps the description.
    const int answer = common::ShowMessageBox(QStringLiteral("是否确定删除此摘要？"),
                                              common::MsgStyle::YesNo | common::MsgStyle::Question |
                                                  common::MsgStyle::DefaultButton2,
                                              QStringLiteral("信息提示"));
    if (answer != common::MsgResult::Yes) {
        db::WriteLog(m_db, QStringLiteral("D009006"), 2);
        return;
    }
    const int row = lstExp->currentRow();
    if (row >= 0) {
        if (auto r = DeleteDescription(m_db, itemId(lstExp, row)); !r) {
            reportWriteError(r.error());
            return;
        }
        fillDescriptions(0, row);
    }
    db::WriteLog(m_db, QStringLiteral("D009006"), 3);
    UpdateDescriptionButtons();
}

void dlgFindExp::addGroup() {
    if (!btnAddGroup->isEnabled())
        return;
    dlgEditExpGroup editor(m_db, *this, dlgEditExpGroup::Task::Add, 0, this);
    editor.exec();
    UpdateDescriptionButtons();
}

void dlgFindExp::modifyGroup() {
    if (!btnModifyGroup->isEnabled() || lstExpGroup->currentRow() <= 0)
        return;
    dlgEditExpGroup editor(m_db, *this, dlgEditExpGroup::Task::Modify, shownGroupId(), this);
    editor.exec();
    UpdateDescriptionButtons();
}

void dlgFindExp::deleteGroup() {
    if (!btnDeleteGroup->isEnabled())
        return;
    db::WriteLog(m_db, QStringLiteral("D009003"), 1);
    const int row = lstExpGroup->currentRow();
    if (row <= 0)
        return;
    const std::int32_t id = shownGroupId();
    // A failed check ends the command: without the answer the user could not be warned that
    // descriptions are in the group.
    auto used = DescriptionGroupHasDescriptions(m_db, id);
    if (!used) {
        reportWriteError(used.error());
        return;
    }
    if (*used) {
        common::Ui().beep();
        const int answer = common::ShowMessageBox(QStringLiteral("此类别下已有摘要，是否确认删除它？"),
                                                  common::MsgStyle::YesNo | common::MsgStyle::Question |
                                                      common::MsgStyle::DefaultButton2,
                                                  QStringLiteral("信息提示"));
        if (answer != common::MsgResult::Yes)
            return;
    }
    if (auto r = DeleteDescriptionGroup(m_db, id); !r) {
        reportWriteError(r.error());
        return;
    }
    {
        // takeItem can move the current row and fire currentRowChanged; with that blocked, the
        // descriptions are read just once, by the fill after this block.
        const QSignalBlocker block(lstExpGroup);
        // takeItem hands the item to the caller, who has to delete it.
        delete lstExpGroup->takeItem(row);
        // Row 0 cannot be deleted, so a line is left in any case: with rows 0 to 3 and row 3
        // deleted, min(3, 2) selects row 2; if the one group at row 1 goes, row 0 is selected and
        // shows the descriptions of all groups.
        lstExpGroup->setCurrentRow(std::min(row, lstExpGroup->count() - 1));
    }
    fillDescriptions(0, -1);
    db::WriteLog(m_db, QStringLiteral("D009003"), 3);
    UpdateDescriptionButtons();
}

void dlgFindExp::importDescriptions() {
    if (!btnImport->isEnabled())
        return;
    db::WriteLog(m_db, QStringLiteral("D009007"), 1);
    QString groupName;
    const auto& hook = importHook();
    if (!hook || !hook(groupName)) {
        db::WriteLog(m_db, QStringLiteral("D009007"), 4);
        return;
    }
    db::WriteLog(m_db, QStringLiteral("D009007"), 3);
    fillGroups(kAllDescriptionGroups);
}

// ---------------------------------------------------------------------------
// dlgEditExp

dlgEditExp::dlgEditExp(Db& db, dlgFindExp& list, Task task, std::int32_t id, QWidget* parent)
    : DescriptionEditor(db, list, task, id, parent) {
    setObjectName(QStringLiteral("dlgEditExp"));
    const bool add = task == Task::Add;
    setWindowTitle(add ? QStringLiteral("增加摘要") : QStringLiteral("修改摘要"));
    auto* layout = new QGridLayout(this);
    lstExpGroup = new QComboBox(this);
    lstExpGroup->setObjectName(QStringLiteral("lstExpGroup"));
    txtExp = new QLineEdit(this);
    txtExp->setObjectName(QStringLiteral("txtExp"));
    // Forty characters: Chinese text past 40 bytes is explained on OK, not cut.
    txtExp->setMaxLength(kDescriptionBytes);
    txtExp->setMinimumWidth(300);
    refuseQuote(txtExp);
    layout->addWidget(new QLabel(QStringLiteral("摘要类别："), this), 0, 0);
    layout->addWidget(lstExpGroup, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("摘要："), this), 1, 0);
    layout->addWidget(txtExp, 1, 1);
    addEditButtons(this, layout, 2, add, btnOK, btnCancel, [this] { ok(); });

    if (auto groups = ReadDescriptionGroups(m_db))
        for (const DescriptionGroup& g : *groups)
            lstExpGroup->addItem(g.name, g.id);
    // The group preset in the box is the one shown in the list or, when all groups are shown and a
    // description is changed, the description's own. With group 3 shown it is 3; with -1 shown and
    // a description of group 5 it becomes 5.
    std::int32_t group = list.shownGroupId();
    if (task == Task::Modify) {
        if (auto d = ReadDescription(m_db, id)) {
            txtExp->setText(d->text);
            if (group == kAllDescriptionGroups)
                group = d->groupId;
        }
    }
    // findData gives -1 for an id not in the box, such as that of a deleted group which a
    // description still carries; the box is then empty and ok() asks for a group before it stores.
    lstExpGroup->setCurrentIndex(lstExpGroup->findData(group));
    txtExp->setFocus();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgEditExp::ok() {
    if (lstExpGroup->currentIndex() < 0) {
        common::ShowInfo(QStringLiteral("请指定摘要类别。"));
        lstExpGroup->setFocus();
        return;
    }
    const QString text = txtExp->text().trimmed();
    if (const QString problem = DescriptionTextProblem(text); !problem.isEmpty()) {
        common::ShowInfo(problem);
        txtExp->setFocus();
        return;
    }
    const std::int32_t group = lstExpGroup->currentData().toInt();
    const std::int32_t shown = m_list.shownGroupId();
    if (m_task == Task::Add) {
        db::WriteLog(m_db, QStringLiteral("D009004"), 1);
        auto id = AddDescription(m_db, group, text);
        if (!id) {
            common::ShowInfo(QStringLiteral("增加摘要过程中遇到错误。"));
            return;
        }
        m_stored = true;
        // The list is refilled only if the new line belongs in it: with group 3 shown, a
        // description added to group 5 leaves the list alone, and one added to group 3 appears
        // selected.
        if (shown == group || shown == kAllDescriptionGroups)
            m_list.fillDescriptions(*id, m_list.lstExp->currentRow());
        txtExp->clear();
        txtExp->setFocus();
        db::WriteLog(m_db, QStringLiteral("D009004"), 3);
        return;
    }
    db::WriteLog(m_db, QStringLiteral("D009005"), 1);
    if (auto r = ChangeDescription(m_db, m_id, group, text); !r) {
        reportWriteError(r.error());
        return;
    }
    m_stored = true;
    // The line goes when the description left the group shown.
    m_list.fillDescriptions(m_id, m_list.lstExp->currentRow());
    db::WriteLog(m_db, QStringLiteral("D009005"), 3);
    setProperty("tag", QStringLiteral("OK"));
    accept();
}

// ---------------------------------------------------------------------------
// dlgEditExpGroup

dlgEditExpGroup::dlgEditExpGroup(Db& db, dlgFindExp& list, Task task, std::int32_t id, QWidget* parent)
    : DescriptionEditor(db, list, task, id, parent) {
    setObjectName(QStringLiteral("dlgEditExpGroup"));
    const bool add = task == Task::Add;
    setWindowTitle(add ? QStringLiteral("增加摘要类别") : QStringLiteral("修改摘要类别"));
    auto* layout = new QGridLayout(this);
    txtExp = new QLineEdit(this);
    txtExp->setObjectName(QStringLiteral("txtExp"));
    // The box counts characters and the check in ok() counts bytes: six Chinese characters fit the
    // box but make 12 bytes, over the limit of 10.
    txtExp->setMaxLength(kDescriptionGroupBytes);
    refuseQuote(txtExp);
    // The name is taken from the selected line, so the list has to stand on the group whose id was
    // passed.
    if (!add)
        txtExp->setText(list.shownGroupName());
    layout->addWidget(new QLabel(QStringLiteral("摘要类别："), this), 0, 0);
    layout->addWidget(txtExp, 0, 1);
    addEditButtons(this, layout, 1, add, btnOK, btnCancel, [this] { ok(); });
    txtExp->setFocus();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgEditExpGroup::ok() {
    const QString name = txtExp->text().trimmed();
    if (const QString problem = DescriptionGroupNameProblem(name); !problem.isEmpty()) {
        common::ShowInfo(problem);
        return;
    }
    const bool add = m_task == Task::Add;
    const QString log = add ? QStringLiteral("D009001") : QStringLiteral("D009002");
    db::WriteLog(m_db, log, 1);
    // A rename to the group's own name is refused as well.
    if (DescriptionGroupNameTaken(m_db, name)) {
        common::ShowInfo(QStringLiteral("摘要类别已存在。"));
        db::WriteLog(m_db, log, 4);
        return;
    }
    if (add) {
        auto id = AddDescriptionGroup(m_db, name);
        if (!id) {
            common::ShowInfo(QStringLiteral("增加摘要类别过程中遇到错误。"));
            return;
        }
        m_stored = true;
        // Selects the new group, so the description list switches to it and a description editor
        // opened next presets it.
        m_list.fillGroups(*id);
        txtExp->clear();
        txtExp->setFocus();
        db::WriteLog(m_db, log, 3);
        return;
    }
    if (auto r = RenameDescriptionGroup(m_db, m_id, name); !r) {
        reportWriteError(r.error());
        return;
    }
    m_stored = true;
    m_list.fillGroups(m_id);
    db::WriteLog(m_db, log, 3);
    setProperty("tag", QStringLiteral("OK"));
    accept();
}

// ---------------------------------------------------------------------------
// Roads in

QString PickDescriptionFromList() {
    Db* db = db::CurrentDb();
    // With no current database there is nothing to list, and the caller gets the same empty text
    // as after a cancel.
    if (!db)
        return {};
    dlgFindExp list(*db, QApplication::activeWindow());
    if (list.exec() != QDialog::Accepted)
        return {};
    return list.chosen();
}

void ShowExplanations() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    dlgFindExp list(*db, QApplication::activeWindow());
    // Set before exec(), because the double-click handler asks for the mode when it runs. The
    // outcome of exec() is ignored, as changes were stored one by one in the dialog.
    list.setMaintenance(true);
    list.exec();
}

// The lambda looks up the current database at each call, so the picker can be registered before a
// set is opened.
void RegisterDescriptionPicker() { common::SetDescriptionPickerHook([] { return PickDescriptionFromList(); }); }

}  // namespace qb::voucher
