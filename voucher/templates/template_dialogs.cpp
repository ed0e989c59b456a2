/*
 * Holds the dialogs that save a voucher as a template and edit the template types, with the entry
 * points and helpers other windows use. SaveVoucherAsTemplate runs dlgVchTempSave and reads the
 * name, type and ticked fields back from its widgets before storing. dlgEditVchTempType is a small
 * state machine: setState switches between Browsing, Adding and Renaming, and btnClose closes the
 * window in the first state but confirms the edit in the other two. Its changes go to the table
 * first and reach the list only when they succeed.
 */
#include "voucher/templates/template_dialogs.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "common/widget_helpers.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_store.h"
#include "voucher/templates/template_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::voucher {

namespace {

// The tree in dlgVchTemp pads names to the same 20 bytes and cuts them back there, so a larger
// limit here would run names into the group.
constexpr int kNameBytes = 20;

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

void log(Db& db, const char* id, int state) { db::WriteLog(db, QString::fromLatin1(id), state); }

}  // namespace

bool MayManageTemplates() { return admin::HasAccess(0, 1, 4, false) && admin::HasAccess(0, 1, 8, false); }

void FillTemplateTypeList(Db& db, QComboBox* combo) {
    combo->clear();
    // The entry for no type sits at index 0 with id 0, even when there are no types at all;
    // dlgVchTempSave::confirm relies on that position.
    combo->addItem(QStringLiteral("（无）"), QVariant::fromValue<qint64>(0));
    for (const TemplateType& t : ListTemplateTypes(db))
        combo->addItem(t.name, QVariant::fromValue<qint64>(t.id));
}

// ---------------------------------------------------------------------------
// dlgVchTempSave

dlgVchTempSave::dlgVchTempSave(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgVchTempSave"));
    setWindowTitle(QStringLiteral("保存为模式凭证"));
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    common::LimitToBytes(txtName, kNameBytes);
    lstType = new QComboBox(this);
    lstType->setObjectName(QStringLiteral("lstType"));
    btnEditType = makeButton(this, "btnEditType", QStringLiteral("..."));
    btnEditType->setMaximumWidth(32);
    chkDaily = new QCheckBox(QStringLiteral("常用模式凭证"), this);
    chkDaily->setObjectName(QStringLiteral("chkDaily"));
    lstField = new QListWidget(this);
    lstField->setObjectName(QStringLiteral("lstField"));
    btnOK = makeButton(this, "btnOK", QStringLiteral("确定"));
    btnOK->setDefault(true);
    btnCancel = makeButton(this, "btnCancel", QStringLiteral("取消"));

    auto* nameLabel = new QLabel(QStringLiteral("名称："), this);
    nameLabel->setBuddy(txtName);
    auto* typeLabel = new QLabel(QStringLiteral("类别："), this);
    typeLabel->setBuddy(lstType);
    auto* grid = new QGridLayout;
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(txtName, 0, 1, 1, 2);
    grid->addWidget(typeLabel, 1, 0);
    grid->addWidget(lstType, 1, 1);
    grid->addWidget(btnEditType, 1, 2);
    grid->addWidget(chkDaily, 2, 1, 1, 2);
    auto* side = new QVBoxLayout;
    side->addWidget(btnOK);
    side->addWidget(btnCancel);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("保存的内容："), this));
    layout->addWidget(lstField, 1);

    // Filling an empty combo box makes its first entry current, so the index is reset afterwards.
    // Index -1 then means that no choice was made, which confirm tells apart from choosing （无）.
    FillTemplateTypeList(m_db, lstType);
    lstType->setCurrentIndex(-1);  // nothing selected at first
    const TemplateFieldTicks ticks = DefaultTemplateFieldTicks();
    // Row f stands for field f, and SaveVoucherAsTemplate reads the ticks back by the same index,
    // so the rows must not be sorted or left out.
    for (int f = 0; f < kTemplateFieldCount; ++f) {
        auto* item = new QListWidgetItem(TemplateFieldCaption(f), lstField);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticks[std::size_t(f)] ? Qt::Checked : Qt::Unchecked);
    }
    resize(360, 460);

    connect(txtName, &QLineEdit::textChanged, this, [this] { updateOk(); });
    connect(lstField, &QListWidget::itemChanged, this, [this] { updateOk(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnEditType, &QPushButton::clicked, this, [this] {
        // Refilling loses the selection, so it is restored by name. A type that was renamed or
        // deleted meanwhile is not found, findText gives -1, and nothing is selected.
        const QString kept = lstType->currentText();
        dlgEditVchTempType types(m_db, this);
        types.exec();
        FillTemplateTypeList(m_db, lstType);
        lstType->setCurrentIndex(kept.isEmpty() ? -1 : lstType->findText(kept));
    });
    // The rows were built before the signals were connected, so OK is set once by hand; with the
    // name still empty it starts disabled.
    updateOk();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgVchTempSave::updateOk() {
    bool ticked = false;
    for (int i = 0; i < lstField->count(); ++i)
        ticked = ticked || lstField->item(i)->checkState() == Qt::Checked;
    // A blank name or a list without a single tick keeps OK disabled, and confirm goes by this
    // state.
    btnOK->setEnabled(!common::IsBlank(txtName->text()) && ticked);
}

std::int64_t dlgVchTempSave::typeId() const {
    // No selection and （无） both give 0, the id of a template without a type.
    return lstType->currentIndex() < 0 ? 0 : lstType->currentData().toLongLong();
}

void dlgVchTempSave::confirm() {
    if (!btnOK->isEnabled())
        return;
    // The trimmed text goes back into the box because SaveVoucherAsTemplate reads the name from
    // there after the dialog has closed.
    txtName->setText(common::TrimBlanks(txtName->text()));
    if (FindTemplateByName(m_db, txtName->text()) != 0) {
        common::ShowInfo(QStringLiteral("已存在相同名称的模式凭证,请修改名称。"));
        txtName->setFocus();
        return;
    }
    // Leaving the type open takes a yes, which then selects （无）; a no keeps the dialog open so
    // that a type can be chosen.
    if (lstType->currentIndex() < 0) {
        if (!common::AskYesNo(QStringLiteral("未选择模式凭证类别，是否继续？"), 0))
            return;
        lstType->setCurrentIndex(0);
    }
    accept();
}

bool SaveVoucherAsTemplate(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                           QWidget* parent) {
    if (entries.empty()) {
        common::ShowInfo(QStringLiteral("无凭证分录。"));
        return false;
    }
    dlgVchTempSave dialog(db, parent);
    dialog.txtName->setText(ProposedTemplateName(header, entries));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    TemplateFieldTicks ticks{};
    for (int f = 0; f < kTemplateFieldCount; ++f)
        ticks[std::size_t(f)] = dialog.lstField->item(f)->checkState() == Qt::Checked;
    auto stored = StoreVoucherAsTemplate(db, header, entries, dialog.txtName->text(), dialog.typeId(),
                                         dialog.chkDaily->isChecked(), ticks, common::CurrentSession.userName);
    if (!stored) {
        common::ReportError(QStringLiteral("保存过程中发生错误"));
        ClearCurrentError();
        return false;
    }
    return true;
}

bool SaveStoredVoucherAsTemplate(Db& db, int period, const QString& group, int number, QWidget* parent) {
    // Period, group and number tell LoadVoucher which voucher to read. A failed load returns false
    // without a message from here.
    VoucherHeader header;
    header.FPeriod = period;
    header.FGroup = group;
    header.FNum = number;
    std::vector<VoucherEntry> entries;
    if (!LoadVoucher(db, header, entries))
        return false;
    return SaveVoucherAsTemplate(db, header, entries, parent);
}

// ---------------------------------------------------------------------------
// dlgEditVchTempType

dlgEditVchTempType::dlgEditVchTempType(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgEditVchTempType"));
    setWindowTitle(QStringLiteral("模式凭证类别"));
    lstTempType = new QListWidget(this);
    lstTempType->setObjectName(QStringLiteral("lstTempType"));
    txtTypeName = new QLineEdit(this);
    txtTypeName->setObjectName(QStringLiteral("txtTypeName"));
    common::LimitToBytes(txtTypeName, kNameBytes);
    txtTypeName->installEventFilter(this);
    btnAdd = makeButton(this, "btnAdd", QStringLiteral("增加..."));
    btnUpdate = makeButton(this, "btnUpdate", QStringLiteral("修改..."));
    btnDelete = makeButton(this, "btnDelete", QStringLiteral("删除"));
    btnClose = makeButton(this, "btnClose", QStringLiteral("关闭"));
    btnClose->setDefault(true);
    btnCancel = makeButton(this, "btnCancel", QStringLiteral("取消"));

    auto* listLabel = new QLabel(QStringLiteral("模式凭证类别："), this);
    listLabel->setBuddy(lstTempType);
    auto* nameLabel = new QLabel(QStringLiteral("类别名称："), this);
    nameLabel->setBuddy(txtTypeName);
    auto* left = new QVBoxLayout;
    left->addWidget(listLabel);
    left->addWidget(lstTempType, 1);
    left->addWidget(nameLabel);
    left->addWidget(txtTypeName);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnUpdate, btnDelete})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(btnClose);
    side->addWidget(btnCancel);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(side);
    resize(340, 300);

    connect(btnAdd, &QPushButton::clicked, this, [this] { add(); });
    connect(btnUpdate, &QPushButton::clicked, this, [this] { rename(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { deleteType(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { cancel(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { closeOrConfirm(); });
    connect(lstTempType, &QListWidget::currentRowChanged, this, [this] {
        // fill, closeOrConfirm and deleteType move the current row themselves; m_loading keeps
        // those moves from resetting the state in the middle of their work.
        if (m_loading)
            return;
        setState(Browsing);
    });
    connect(lstTempType, &QListWidget::itemDoubleClicked, this, [this] { rename(); });
    m_mayManage = MayManageTemplates();
    fill();
    setState(Browsing);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgEditVchTempType::fill() {
    m_loading = true;
    lstTempType->clear();
    for (const TemplateType& t : ListTemplateTypes(m_db)) {
        auto* item = new QListWidgetItem(t.name, lstTempType);
        item->setData(Qt::UserRole, QVariant::fromValue<qint64>(t.id));
    }
    if (lstTempType->count() > 0)
        lstTempType->setCurrentRow(0);
    m_loading = false;
}

std::int64_t dlgEditVchTempType::selectedId() const {
    const QListWidgetItem* item = lstTempType->currentItem();
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

void dlgEditVchTempType::setState(State s) {
    m_state = s;
    const bool browsing = s == Browsing;
    btnClose->setText(browsing ? QStringLiteral("关闭") : QStringLiteral("确定"));
    btnCancel->setEnabled(!browsing);
    txtTypeName->setEnabled(!browsing);
    btnAdd->setEnabled(browsing);
    btnUpdate->setEnabled(browsing && lstTempType->currentItem() && m_mayManage);
    btnDelete->setEnabled(browsing && lstTempType->currentItem() && m_mayManage);
    // The list is locked during an edit, so the item being renamed stays the current one until the
    // edit ends.
    lstTempType->setEnabled(browsing);
    // Coming back to Browsing shows the selected name again, which also discards the text of a
    // cancelled edit.
    if (browsing)
        txtTypeName->setText(lstTempType->currentItem() ? lstTempType->currentItem()->text() : QString());
}

void dlgEditVchTempType::add() {
    log(m_db, "C004006", db::LogState::Started);
    // The box is disabled while browsing and could not take the focus, so the state has to change
    // first.
    setState(Adding);
    txtTypeName->clear();
    txtTypeName->setFocus();
}

void dlgEditVchTempType::rename() {
    // A double-click on the list calls this without regard to btnUpdate, so the conditions of that
    // button are tested again.
    if (!lstTempType->currentItem() || m_state != Browsing || !m_mayManage)
        return;
    log(m_db, "C004007", db::LogState::Started);
    setState(Renaming);
    txtTypeName->setFocus();
    txtTypeName->selectAll();
}

void dlgEditVchTempType::cancel() {
    // The state tells which command to log as cancelled, so it is read before setState resets it.
    // From Browsing nothing is logged.
    if (m_state == Adding)
        log(m_db, "C004006", db::LogState::Cancelled);
    else if (m_state == Renaming)
        log(m_db, "C004007", db::LogState::Cancelled);
    setState(Browsing);
}

void dlgEditVchTempType::closeOrConfirm() {
    if (m_state == Browsing) {
        accept();
        return;
    }
    const QString name = common::TrimBlanks(txtTypeName->text());
    txtTypeName->setText(name);
    // A refusal here or below returns with the state unchanged, so the user can correct the name
    // and confirm again.
    if (name.isEmpty()) {
        common::ShowInfo(QStringLiteral("模式凭证类别名称不能为空。"));
        txtTypeName->setFocus();
        return;
    }
    auto refuseTaken = [&] {
        common::ShowInfo(QStringLiteral("模式凭证类别已经存在。"));
        txtTypeName->setFocus();
        txtTypeName->selectAll();
    };
    if (m_state == Adding) {
        if (FindTemplateType(m_db, name) != 0)
            return refuseTaken();
        auto id = AddTemplateType(m_db, name);
        if (!id) {
            // Another workstation took the name meanwhile: the unique index refuses it.
            ClearCurrentError();
            return refuseTaken();
        }
        // The new item is appended instead of reading the whole list again. It needs the id from
        // the table, since a later rename or delete goes by it.
        auto* item = new QListWidgetItem(name, lstTempType);
        item->setData(Qt::UserRole, QVariant::fromValue<qint64>(*id));
        m_loading = true;
        lstTempType->setCurrentItem(item);
        m_loading = false;
        setState(Browsing);
        log(m_db, "C004006", db::LogState::Succeeded);
        return;
    }
    QListWidgetItem* item = lstTempType->currentItem();
    if (item && item->text() != name) {
        // The names compare without case: another type of the same letters is
        // another type, the same type in other case is a rename.
        const std::int64_t other = FindTemplateType(m_db, name);
        // With type 3 named abc, entering ABC finds id 3 itself and goes on; if ABC belongs to
        // type 5, the name is refused.
        if (other != 0 && other != selectedId())
            return refuseTaken();
        if (auto r = RenameTemplateType(m_db, selectedId(), name); !r) {
            ClearCurrentError();
            return refuseTaken();
        }
        item->setText(name);
    }
    setState(Browsing);
    log(m_db, "C004007", db::LogState::Succeeded);
}

void dlgEditVchTempType::deleteType() {
    QListWidgetItem* item = lstTempType->currentItem();
    if (!item || !m_mayManage)
        return;
    if (!common::AskYesNo(QStringLiteral("确实要删除类别") + item->text() + QStringLiteral("和相应的模式凭证吗？"), 0))
        return;
    log(m_db, "C004008", db::LogState::Started);
    auto gone = DeleteTemplateType(m_db, selectedId());
    // An empty result is an error and is reported; a value of false is logged as failed without a
    // message. The list stays as it was in both cases.
    if (!gone || !*gone) {
        if (!gone)
            common::ReportError(QStringLiteral("删除模式凭证类别时发生错误。"));
        ClearCurrentError();
        log(m_db, "C004008", db::LogState::Failed);
        return;
    }
    m_loading = true;
    // takeItem gives the item up without freeing it, so it is deleted here, and the pointer must
    // not be used below.
    delete lstTempType->takeItem(lstTempType->row(item));
    // With no row current, setState disables rename and delete until the user picks a type, so a
    // repeated click cannot hit the neighbouring type.
    lstTempType->setCurrentRow(-1);
    m_loading = false;
    setState(Browsing);
    txtTypeName->clear();
    log(m_db, "C004008", db::LogState::Succeeded);
}

void dlgEditVchTempType::keyPressEvent(QKeyEvent* event) {
    // During an edit Esc gives up the edit alone; the base class would close the whole window, as
    // it still does in Browsing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_state != Browsing) {
        // cancel enables the list again, and only then can the list take the focus.
        cancel();
        lstTempType->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Installed on txtTypeName, this sees a key before the box does, and returning true stops the key
// there.
bool dlgEditVchTempType::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtTypeName && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab)
            return true;  // Tab keeps the focus in the box
        // Enter is used up here. Passed on, it would make the dialog click its default button and
        // run closeOrConfirm a second time, which after a successful edit is back in Browsing and
        // would close the window.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && btnClose->isEnabled()) {
            closeOrConfirm();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qb::voucher
