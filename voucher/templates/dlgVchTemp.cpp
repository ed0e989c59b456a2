/*
 * Shows the voucher templates as a flat list or as a tree by type, and lets the user manage them
 * or pick one for a new voucher. m_state decides both the view and the purpose: setState stores
 * it, RefreshTemplateList rereads the table and UpdateTemplateListControls adjusts the buttons, in
 * that order. The managing commands take the id from the current item of the shown view, do their
 * work and refresh. A failed read sets m_broken, which ends the window and turns later refreshes
 * into no-ops. OpenVoucherTemplates opens the window for managing, ShowLookup for picking.
 */
#include "voucher/templates/dlgVchTemp.h"

#include "admin/rights.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/templates/dlgEditVchTemplate.h"
#include "voucher/templates/template_dialogs.h"
#include "voucher/templates/template_store.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QApplication>
#include <QTreeWidgetItemIterator>
#include <map>

namespace qb::voucher {

namespace {

// Items of both views keep their template id here; type nodes keep 0, which the commands read as
// no template selected.
constexpr int kIdRole = Qt::UserRole;

void log(Db& db, const char* id, int state) { db::WriteLog(db, QString::fromLatin1(id), state); }

dlgVchTemp::EditorHook& editorHook() {
    static dlgVchTemp::EditorHook hook;
    return hook;
}

// The id goes in and out: newTemplate passes 0 and then selects the id that comes back. A set hook
// takes over both new and modify.
bool runEditor(Db& db, std::int64_t& id, bool isNew, QWidget* parent) {
    if (editorHook())
        return editorHook()(db, id, isNew, parent);
    return isNew ? dlgEditVchTemplate::ShowNew(db, id, parent) : dlgEditVchTemplate::ShowModify(db, id, parent);
}

// The name filled with blanks to 20 GBK bytes, then the group.
QString nodeText(const QString& name, const QString& group) {
    // A name of 6 bytes gets 14 blanks. At 20 bytes or more the difference is 0 or negative, max
    // makes it 0, and the group follows the name directly.
    const int pad = 20 - ByteLen(name);
    return name + QString(std::max(pad, 0), QLatin1Char(' ')) + group;
}

}  // namespace

// Hands back the hook it replaces, so a caller can restore it. An empty hook brings the real
// editor back, as runEditor tests for one first.
dlgVchTemp::EditorHook dlgVchTemp::SetEditorHook(EditorHook hook) {
    EditorHook previous = std::move(editorHook());
    editorHook() = std::move(hook);
    return previous;
}

dlgVchTemp::dlgVchTemp(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgVchTemp"));
    setWindowTitle(QStringLiteral("模式凭证"));
    frameList = new QFrame(this);
    frameList->setObjectName(QStringLiteral("frameList"));
    lstVch = new QTreeWidget(frameList);
    lstVch->setObjectName(QStringLiteral("lstVch"));
    lstVch->setRootIsDecorated(false);
    lstVch->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("凭证字"), QStringLiteral("操作员"),
                             QStringLiteral("类别"), QStringLiteral("常用")});
    lstVch->setColumnWidth(0, 160);
    lstVch->setColumnWidth(1, 60);
    lstVch->setColumnWidth(2, 80);
    lstVch->setColumnWidth(3, 100);
    auto* frameLayout = new QVBoxLayout(frameList);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(lstVch);
    tvTempVch = new QTreeWidget(this);
    tvTempVch->setObjectName(QStringLiteral("tvTempVch"));
    tvTempVch->setHeaderHidden(true);
    // The fixed-width font lets the blanks added by nodeText line the groups up as a column.
    tvTempVch->setFont(QFont(QStringLiteral("monospace")));

    chkDaily = new QCheckBox(QStringLiteral("只显示常用模式凭证"), this);
    chkDaily->setObjectName(QStringLiteral("chkDaily"));
    // Set before the first fill, which reads it: the list opens with the frequent templates only.
    chkDaily->setChecked(true);
    chkDefaultNew = new QCheckBox(QStringLiteral("设置为新增凭证的初始状态"), this);
    chkDefaultNew->setObjectName(QStringLiteral("chkDefaultNew"));
    chkDefaultNew->setChecked(true);
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // QDialog would otherwise make the focused button the default one.
        // UpdateTemplateListControls chooses the default, and the double-click handler below
        // depends on that choice.
        b->setAutoDefault(false);
        return b;
    };
    btnSwitchMode = button("btnSwitchMode", QStringLiteral("显示模式"));
    btnEditType = button("btnEditType", QStringLiteral("编辑类别"));
    btnNew = button("btnNew", QStringLiteral("新增..."));
    btnModify = button("btnModify", QStringLiteral("修改..."));
    btnDelete = button("btnDelete", QStringLiteral("删除"));
    btnOK = button("btnOK", QStringLiteral("确定"));
    btnClose = button("btnClose", QStringLiteral("取消"));

    auto* views = new QVBoxLayout;
    views->addWidget(frameList, 1);
    views->addWidget(tvTempVch, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkDaily);
    checks->addWidget(chkDefaultNew);
    checks->addStretch();
    views->addLayout(checks);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btnOK, btnClose, btnNew, btnModify, btnDelete, btnEditType, btnSwitchMode})
        side->addWidget(b);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(views, 1);
    layout->addLayout(side);
    resize(600, 380);

    connect(btnNew, &QPushButton::clicked, this, [this] { newTemplate(); });
    connect(btnModify, &QPushButton::clicked, this, [this] { modifyTemplate(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { deleteTemplate(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { closeWindow(); });
    connect(btnSwitchMode, &QPushButton::clicked, this, [this] { switchMode(); });
    connect(btnEditType, &QPushButton::clicked, this, [this] { editTypes(); });
    connect(chkDaily, &QCheckBox::clicked, this, [this] { RefreshTemplateList(selectedTemplate()); });
    for (QTreeWidget* view : {lstVch, tvTempVch}) {
        connect(view, &QTreeWidget::currentItemChanged, this, [this] { UpdateTemplateListControls(); });
        connect(view, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
            // A double-click on a type with templates runs no command. An empty type gets past
            // this test, but its id 0 has both buttons disabled, so nothing runs there either.
            if (item->childCount() > 0)
                return;
            if (btnOK->isDefault() && btnOK->isEnabled() && btnOK->isVisible())
                ok();
            else if (btnModify->isDefault() && btnModify->isEnabled())
                modifyTemplate();
        });
    }
    // This first fill runs with m_mayManage still false, so the controls are updated again below
    // once the right is known.
    setState(ManageList);
    // Asked after the list is read: an unreadable list ends the window first.
    m_mayManage = MayManageTemplates();
    if (!m_broken)
        UpdateTemplateListControls();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgVchTemp::setState(State s) {
    m_state = s;
    RefreshTemplateList(selectedTemplate());
}

std::int64_t dlgVchTemp::selectedTemplate() const {
    const QTreeWidget* view = withList() ? lstVch : tvTempVch;
    const QTreeWidgetItem* item = view->currentItem();
    if (!item)
        return 0;
    return item->data(0, kIdRole).toLongLong();
}

// The view is emptied before the read, so a failure leaves it blank rather than stale. A table
// that was read but has no rows is a success.
bool dlgVchTemp::fillList() {
    lstVch->clear();
    const auto rows = ListTemplates(m_db);
    if (!rows)
        return false;
    for (const TemplateListRow& r : *rows) {
        if (chkDaily->isChecked() && !r.daily)
            continue;
        auto* item = new QTreeWidgetItem(lstVch, {r.name, r.group, r.creator, r.typeName,
                                                  r.daily ? QStringLiteral("X") : QString()});
        item->setData(0, kIdRole, QVariant::fromValue<qint64>(r.id));
    }
    return true;
}

bool dlgVchTemp::fillTree() {
    tvTempVch->clear();
    const auto rows = ListTemplates(m_db);
    if (!rows)
        return false;
    // Leads from a type id to its node, so the types have to be added before the templates look
    // for their parents.
    std::map<std::int64_t, QTreeWidgetItem*> typeNodes;
    for (const TemplateType& t : ListTemplateTypes(m_db)) {
        auto* node = new QTreeWidgetItem(tvTempVch, {t.name});
        node->setData(0, kIdRole, QVariant::fromValue<qint64>(0));
        node->setData(0, Qt::UserRole + 1, QString(QStringLiteral("NP") + QString::number(t.id)));
        typeNodes[t.id] = node;
        // Each added node becomes current in turn, so the last one stays selected unless
        // RefreshTemplateList finds the id it was given.
        tvTempVch->setCurrentItem(node);
    }
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon leaf = style()->standardIcon(QStyle::SP_FileIcon);
    for (const TemplateListRow& r : *rows) {
        // A template with type 0, or with a type id that has no node, goes to the top level
        // instead of being left out.
        QTreeWidgetItem* parent = nullptr;
        if (r.typeId != 0) {
            auto it = typeNodes.find(r.typeId);
            if (it != typeNodes.end())
                parent = it->second;
        }
        auto* node = parent ? new QTreeWidgetItem(parent, {nodeText(r.name, r.group)})
                            : new QTreeWidgetItem(tvTempVch, {nodeText(r.name, r.group)});
        node->setData(0, kIdRole, QVariant::fromValue<qint64>(r.id));
        node->setData(0, Qt::UserRole + 1, QString(QStringLiteral("N") + QString::number(r.id)));
        node->setIcon(0, leaf);
        if (parent)
            parent->setIcon(0, folder);
        tvTempVch->setCurrentItem(node);
    }
    return true;
}

void dlgVchTemp::RefreshTemplateList(std::int64_t selectId) {
    if (m_broken)
        return;
    if (!(withList() ? fillList() : fillTree())) {
        // A table that cannot be read must not pass for a set without
        // templates: the window says so and goes (at once when it is open,
        // else exec returns without showing it).
        m_broken = true;
        common::ShowInfo(QStringLiteral("账套发生错误!"));
        ClearCurrentError();
        if (isVisible())
            done(QDialog::Rejected);
        return;
    }
    if (withList()) {
        // An id that is 0, deleted or hidden by the filter matches no row, and the first row is
        // selected instead. With an empty list the pointer stays null and clears the current item.
        QTreeWidgetItem* select = nullptr;
        for (int i = 0; i < lstVch->topLevelItemCount(); ++i) {
            if (selectId != 0 && lstVch->topLevelItem(i)->data(0, kIdRole).toLongLong() == selectId)
                select = lstVch->topLevelItem(i);
        }
        if (!select && lstVch->topLevelItemCount() > 0)
            select = lstVch->topLevelItem(0);
        lstVch->setCurrentItem(select);
    } else {
        // Type nodes carry id 0, so a search for 0 would land on one of them. Without a match the
        // current item set by fillTree remains.
        if (selectId != 0) {
            for (QTreeWidgetItemIterator it(tvTempVch); *it; ++it) {
                if ((*it)->data(0, kIdRole).toLongLong() == selectId)
                    tvTempVch->setCurrentItem(*it);
            }
        }
        tvTempVch->expandAll();
    }
    // Needed although a change of the current item does the same: an empty view can be refreshed
    // without any such signal.
    UpdateTemplateListControls();
}

void dlgVchTemp::UpdateTemplateListControls() {
    const bool pick = picking();
    chkDefaultNew->setVisible(pick);
    btnOK->setVisible(pick);
    btnOK->setDefault(pick);
    btnModify->setDefault(!pick);
    btnClose->setText(pick ? QStringLiteral("关闭") : QStringLiteral("取消"));
    const bool selected = selectedTemplate() != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{btnOK, chkDefaultNew})
        w->setEnabled(selected);
    for (QWidget* w : std::initializer_list<QWidget*>{btnModify, btnDelete})
        w->setEnabled(selected && m_mayManage);
    for (QWidget* w : std::initializer_list<QWidget*>{btnNew, btnEditType})
        w->setEnabled(m_mayManage);
    frameList->setVisible(withList());
    tvTempVch->setVisible(!withList());
    chkDaily->setEnabled(withList());
}

// Another workstation may have deleted the template since the list was read. On false the id can
// still name the missing template, so callers use it on true alone.
bool dlgVchTemp::seekSelected(std::int64_t& id) {
    id = selectedTemplate();
    if (id == 0)
        return false;
    if (TemplateExists(m_db, id))
        return true;
    common::ShowInfo(QStringLiteral("数据已被他人更新。"));
    RefreshTemplateList();
    return false;
}

void dlgVchTemp::newTemplate() {
    if (!m_mayManage)
        return;
    log(m_db, "C004001", db::LogState::Started);
    std::int64_t id = 0;
    if (!runEditor(m_db, id, true, this)) {
        log(m_db, "C004001", db::LogState::Failed);
        RefreshTemplateList(selectedTemplate());
        return;
    }
    // The new template becomes the selected one. If it is not frequent and chkDaily is ticked, it
    // is not listed and the first row is selected.
    RefreshTemplateList(id);
    log(m_db, "C004001", db::LogState::Succeeded);
}

void dlgVchTemp::modifyTemplate() {
    std::int64_t id = 0;
    if (!m_mayManage || !seekSelected(id))
        return;
    log(m_db, "C004002", db::LogState::Started);
    runEditor(m_db, id, false, this);
    log(m_db, "C004002", db::LogState::Succeeded);
    RefreshTemplateList(id);
}

void dlgVchTemp::deleteTemplate() {
    const std::int64_t id = selectedTemplate();
    if (id == 0 || !m_mayManage)
        return;
    log(m_db, "C004003", db::LogState::Started);
    // The list has the bare name in column 0; the tree has nodeText's blanks and group behind it.
    // Cutting to 20 bytes and trimming undoes that: 工资 is 4 bytes plus 16 blanks and comes back as
    // 工资.
    QString name;
    if (withList())
        name = lstVch->currentItem()->text(0);
    else
        name = common::TrimBlanks(LeftBytes(tvTempVch->currentItem()->text(0), 20));
    if (!common::AskYesNo(QStringLiteral("是否删除模式凭证“") + name + QStringLiteral("”?"), 0))
        return;
    // The result has two levels: an empty one is an error and is reported, while a value of false
    // is logged as failed without a message.
    auto gone = DeleteTemplate(m_db, id);
    if (!gone)
        common::ReportError(QStringLiteral("删除模式凭证时发生错误。"));
    ClearCurrentError();
    log(m_db, "C004003", gone && *gone ? db::LogState::Succeeded : db::LogState::Failed);
    RefreshTemplateList();
}

void dlgVchTemp::ok() {
    std::int64_t id = 0;
    if (!picking() || !seekSelected(id))
        return;
    // No other place sets m_chosen, so a window left in any other way gives 0.
    m_chosen = id;
    log(m_db, "C004", db::LogState::Succeeded);
    accept();
}

int dlgVchTemp::exec() {
    if (m_broken)
        return QDialog::Rejected;
    return QDialog::exec();
}

void dlgVchTemp::closeWindow() {
    if (picking())
        log(m_db, "C004", db::LogState::Failed);
    // The base class has to be named: the override of reject calls this method, and an unqualified
    // call would recurse without end.
    QDialog::reject();
}

void dlgVchTemp::reject() {
    // Esc is 关闭: picking leaves the chosen id at 0.
    closeWindow();
}

void dlgVchTemp::closeEvent(QCloseEvent* event) {
    // The close box only hides a picking window: the chosen id stays 0 and,
    // unlike 关闭, nothing is logged.
    if (picking()) {
        QDialog::reject();
        event->accept();
        return;
    }
    // When managing, the base handler calls the virtual reject, which comes back through
    // closeWindow.
    QDialog::closeEvent(event);
}

void dlgVchTemp::switchMode() {
    // Indexed by the current state, so the order must match the enum: 0 and 1 swap, 2 and 3 swap,
    // and a picking window stays a picking one.
    static const State other[] = {ManageList, ManageTree, PickList, PickTree};
    setState(other[m_state]);
    activate();
}

void dlgVchTemp::editTypes() {
    if (!m_mayManage)
        return;
    dlgEditVchTempType types(m_db, this);
    types.exec();
    RefreshTemplateList(selectedTemplate());
}

void dlgVchTemp::activate() {
    if (withList())
        lstVch->setFocus();
    else
        tvTempVch->setFocus();
}

void dlgVchTemp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

bool dlgVchTemp::ShowLookup(Db& db, std::int64_t& id, bool& makeDefault, QWidget* parent) {
    dlgVchTemp dialog(db, parent);
    // The constructor starts in ManageList, so the picking state has to be set before exec. If the
    // table could not be read, exec returns at once and the result is false.
    dialog.setState(PickList);
    dialog.exec();
    id = dialog.chosenId();
    // Filled in even when nothing was chosen, and the box starts ticked, so it has a meaning only
    // together with a result of true.
    makeDefault = dialog.chkDefaultNew->isChecked();
    return id != 0;
}

void OpenVoucherTemplates() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    if (!MayManageTemplates()) {
        common::ShowInfo(QString::fromUtf8(kNoTemplateRightText));
        log(*db, "C004", db::LogState::Cancelled);
        return;
    }
    log(*db, "C004", db::LogState::Started);
    dlgVchTemp dialog(*db, QApplication::activeWindow());
    dialog.exec();
    // closeWindow logs nothing when managing, so the end of the session is written here, after
    // exec.
    log(*db, "C004", dialog.broken() ? db::LogState::Failed : db::LogState::Succeeded);
}

}  // namespace qb::voucher
