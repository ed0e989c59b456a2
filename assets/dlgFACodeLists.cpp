/*
 * Maintains two small code tables of the fixed assets, categories and change methods, each through
 * a list dialog and an editor dialog. FACodeList holds what the lists share: the buttons, the log
 * entries and the delete dialogue; the derived lists read the entries, open their editor and
 * delete from their table. Each list item carries its table id in Qt::UserRole, and id 0 stands
 * for a new entry. An editor's ok() saves and passes the outcome to editorSaved(), which reports
 * back through saved(), so the list is updated without being read again.
 */
#include "assets/dlgFACodeLists.h"

#include "assets/code_tables.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/form_helpers.h"
#include "common/widget_helpers.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Removes the chosen entry; the entry now at its place, or the last, is
// chosen; the two buttons go off with the last entry.
void dropEntry(QListWidget* list, QPushButton* modify, QPushButton* remove) {
    // takeItem() hands the item over to the caller, hence the delete. Of five entries, dropping
    // row 4 leaves four, and min(4, 3) picks the new last row; dropping row 1 stays on row 1, now
    // the entry that followed.
    const int row = list->currentRow();
    delete list->takeItem(row);
    if (list->count() == 0) {
        modify->setEnabled(false);
        remove->setEnabled(false);
        return;
    }
    list->setCurrentRow(std::min(row, list->count() - 1));
}

// Takes a stored entry into the list: an id already there gets the new name in its place, an
// unknown id is appended and chosen.
void nameSaved(QListWidget* list, int id, const QString& name, QPushButton* modify, QPushButton* remove) {
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toInt() == id) {
            list->item(i)->setText(name);
            return;
        }
    }
    auto* item = new QListWidgetItem(name, list);
    // The id is set before the item becomes current, because that change reaches
    // selectionChanged(), where the category list reads it.
    item->setData(Qt::UserRole, id);
    list->setCurrentItem(item);
    modify->setEnabled(true);
    remove->setEnabled(true);
}

// Finds the box by its object name, so the names set in the editors must agree with the field
// names that come back with a refusal; an unknown name does nothing.
void focusField(QDialog* dialog, const QString& field) {
    if (QWidget* w = dialog->findChild<QWidget*>(field)) {
        w->setFocus();
        if (auto* box = qobject_cast<QLineEdit*>(w))
            box->selectAll();
    }
}

// Buttons of an editor: 确定 and 取消, or 增加 and 关闭 while adding.
void addEditorButtons(QDialog* dialog, QBoxLayout* layout, bool adding, const std::function<void()>& ok) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    // While adding, each press stores an entry and the editor stays open, so the other button has
    // nothing to cancel and just closes.
    auto* okButton = new QPushButton(adding ? u("增加") : u("确定"), dialog);
    okButton->setObjectName(QStringLiteral("btnOK"));
    okButton->setDefault(true);
    auto* cancel = common::Button(dialog, "btnCancel", adding ? u("关闭") : u("取消"));
    row->addWidget(okButton);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(okButton, &QPushButton::clicked, dialog, ok);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

// An editor's save: a refusal shown and its box chosen; else the list
// told, and the editor closed after a change or emptied for the next entry.
void editorSaved(QDialog* editor, const Result<CodeSave>& s, FACodeList* list, int id, QLineEdit* name) {
    // A failed call and a refusal both leave the editor open with its text; only the refusal names
    // a box.
    if (!s) {
        common::ReportError(s.error().text);
        return;
    }
    if (!s->saved) {
        common::ShowInfo(s->message);
        focusField(editor, s->field);
        return;
    }
    if (list)
        list->saved(s->id, name->text().trimmed());
    // id is the one the editor was opened with, not the one just stored. When it is 0, only the
    // name is emptied, so the other boxes keep their values for the next entry.
    if (id != 0) {
        editor->accept();
        return;
    }
    name->clear();
    name->setFocus();
}

}  // namespace

// --- The lists -------------------------------------------------------------

FACodeList::FACodeList(Db& db, const char* objectName, const QString& table, const char* logPrefix, QWidget* parent)
    : QDialog(parent), m_db(db), m_table(table), m_log(QString::fromLatin1(logPrefix)) {
    // The table name serves as window title, list label and part of the delete question; the log
    // prefix gets 001, 002 or 003 for adding, changing and deleting.
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(table);
    setModal(true);
}

// Must run before fill(), which uses the list and buttons made here. The left column comes from
// the caller and may already hold widgets, as the mode buttons of the change methods do.
void FACodeList::build(QBoxLayout* layout, QBoxLayout* left, const char* listName, const QString& closeText) {
    left->addWidget(new QLabel(m_table + u("："), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::fromLatin1(listName));
    left->addWidget(m_list);
    layout->addLayout(left);
    auto* right = new QVBoxLayout;
    auto* add = common::Button(this, "btnAdd", u("增加..."));
    m_modify = common::Button(this, "btnUpdate", u("修改..."));
    m_delete = common::Button(this, "btnDelete", u("删除"));
    auto* close = common::Button(this, "btnClose", closeText);
    close->setDefault(true);
    for (QPushButton* b : {add, m_modify, m_delete, close})
        right->addWidget(b);
    right->addStretch();
    layout->addLayout(right);
    connect(add, &QPushButton::clicked, this, &FACodeList::add);
    connect(m_modify, &QPushButton::clicked, this, &FACodeList::modify);
    connect(m_delete, &QPushButton::clicked, this, &FACodeList::remove);
    // Changes are stored as they are made, so leaving by reject() loses nothing, whatever the
    // caption of the button.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { selectionChanged(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { modify(); });
}

void FACodeList::fill(const std::vector<std::pair<int, QString>>& entries) {
    m_list->clear();
    for (const auto& [id, name] : entries) {
        auto* item = new QListWidgetItem(name, m_list);
        item->setData(Qt::UserRole, id);
    }
    const bool any = m_list->count() > 0;
    m_modify->setEnabled(any);
    m_delete->setEnabled(any);
    if (any)
        m_list->setCurrentRow(0);
    // Called directly as well, since an empty list sets no current row; a derived list can then
    // correct the buttons.
    selectionChanged();
}

// Returns 0 when nothing is chosen.
int FACodeList::chosenId() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// openEditor() returns when the editor is closed and tells nothing of the outcome, so the log ends
// in 3 even when no entry was added.
void FACodeList::add() {
    db::WriteLog(m_db, m_log + QStringLiteral("001"), 1);
    openEditor(0);
    db::WriteLog(m_db, m_log + QStringLiteral("001"), 3);
}

void FACodeList::modify() {
    QListWidgetItem* item = m_list->currentItem();
    // A double click or button press without a chosen entry leaves before the log is opened, so no
    // start is logged without its end.
    if (!item)
        return;
    db::WriteLog(m_db, m_log + QStringLiteral("002"), 1);
    openEditor(item->data(Qt::UserRole).toInt());
    db::WriteLog(m_db, m_log + QStringLiteral("002"), 3);
}

// The log opens with 1 and ends in 2 when the user says no, in 4 when the entry is in use or the
// deletion fails, and in 3 when the entry is gone. An entry that may not be deleted is turned away
// before the log opens.
void FACodeList::remove() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !deletable(item->data(Qt::UserRole).toInt()))
        return;
    const QString log = m_log + QStringLiteral("003");
    db::WriteLog(m_db, log, 1);
    const QString name = item->text();
    if (!common::AskYesNo(u("是否确认删除") + m_table + u("“") + name + u("”?"), 0)) {
        db::WriteLog(m_db, log, 2);
        return;
    }
    auto end = deleteEntry(item->data(Qt::UserRole).toInt());
    if (!end || *end == DeleteEnd::InUse) {
        common::ShowInfo(u("不能删除") + m_table + u("“") + name + u("”。"));
        db::WriteLog(m_db, log, 4);
        return;
    }
    // Destroys item, which must not be used below.
    dropEntry(m_list, m_modify, m_delete);
    selectionChanged();
    db::WriteLog(m_db, log, 3);
}

void FACodeList::saved(int id, const QString& name) {
    nameSaved(m_list, id, name, m_modify, m_delete);
    // nameSaved() may have switched both buttons on, so the rule of the derived list is applied
    // after it.
    selectionChanged();
}

// --- Categories -----------------------------------------------------------

dlgListFAGroup::dlgListFAGroup(Db& db, QWidget* parent)
    : FACodeList(db, "dlgListFAGroup", u("固定资产类别"), "H001", parent) {
    auto* layout = new QHBoxLayout(this);
    build(layout, new QVBoxLayout, "lstGroup", u("关闭"));
    reload();
    resize(420, 300);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// A read that fails shows as an empty list with both buttons off.
void dlgListFAGroup::reload() {
    std::vector<std::pair<int, QString>> entries;
    if (auto list = ReadCategories(m_db))
        for (const Category& c : *list)
            entries.emplace_back(c.id, c.name);
    fill(entries);
}

void dlgListFAGroup::selectionChanged() {
    QListWidgetItem* item = m_list->currentItem();
    // Category 1 stays: the depreciation test treats it apart.
    m_delete->setEnabled(item && deletable(item->data(Qt::UserRole).toInt()));
}

// Asked for the state of the button and again in remove(), so both follow one rule.
bool dlgListFAGroup::deletable(int id) const {
    return id != 1;
}

void dlgListFAGroup::openEditor(int id) {
    dlgEditFAGroup editor(m_db, id, this, this);
    editor.exec();
}

Result<DeleteEnd> dlgListFAGroup::deleteEntry(int id) {
    return DeleteCategory(m_db, id);
}

dlgEditFAGroup::dlgEditFAGroup(Db& db, int id, dlgListFAGroup* list, QWidget* parent)
    : QDialog(parent), m_db(db), m_id(id), m_list(list) {
    setObjectName(QStringLiteral("dlgEditFAGroup"));
    setWindowTitle(u("固定资产类别"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtGroupName"));
    form->addRow(u("类别名称："), m_name);
    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("lstDeprMethod"));
    m_method->addItems(DepreciationMethodNames());
    // The index in this list is the stored method number, so the order of the names matters. A new
    // category starts at index 1.
    m_method->setCurrentIndex(1);
    form->addRow(u("常用折旧方法："), m_method);
    auto* rateRow = new QHBoxLayout;
    m_rate = new QLineEdit(this);
    m_rate->setObjectName(QStringLiteral("txtSalvageRate"));
    // Standard notation keeps out input such as 1e2. An empty box is passed on as 0 by ok().
    auto* validator = new QDoubleValidator(0, 100, 2, m_rate);
    validator->setNotation(QDoubleValidator::StandardNotation);
    m_rate->setValidator(validator);
    rateRow->addWidget(m_rate);
    rateRow->addWidget(new QLabel(QStringLiteral("%"), this));
    form->addRow(u("预计净残值率："), rateRow);
    layout->addLayout(form);

    // A category no longer there is added instead.
    bool found = false;
    if (m_id > 0) {
        auto q = db.prepare("SELECT FGroupName, FDeprMethod, FSalvageRate FROM FAGroup WHERE FGroupID = ?");
        if (q) {
            q->bind(1, m_id);
            if (q->next().valueOr(false)) {
                found = true;
                m_name->setText(q->value(0).toText());
                // A number outside 0 to 4 is drawn to the nearest end: 7 becomes 4.
                m_method->setCurrentIndex(std::clamp(int(q->value(1).toInt()), 0, 4));
                // The column holds a hundred times the percentage: 550 is shown as 5.5.
                m_rate->setText(QString::number(q->value(2).toDouble() / 100.0));
                m_name->selectAll();
            }
        }
    }
    // Settled before the buttons are made, because their captions depend on m_id. A failed query
    // also ends up here as a new category.
    if (!found)
        m_id = 0;
    addEditorButtons(this, layout, m_id == 0, [this] { ok(); });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// m_id stays 0 after adding, so the next press adds another category.
void dlgEditFAGroup::ok() {
    auto s = SaveCategory(m_db, m_id, m_name->text(), m_method->currentIndex(), m_rate->text().toDouble());
    editorSaved(this, s, m_list, m_id, m_name);
}

// --- Change methods ---------------------------------------------------------

dlgListAlter::dlgListAlter(Db& db, QWidget* parent)
    : FACodeList(db, "dlgListAlter", u("固定资产变动方式"), "H002", parent) {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* modes = new QHBoxLayout;
    m_modes[0] = new QRadioButton(u("增加方式"), this);
    m_modes[0]->setObjectName(QStringLiteral("optMode0"));
    m_modes[1] = new QRadioButton(u("减少方式"), this);
    m_modes[1]->setObjectName(QStringLiteral("optMode1"));
    modes->addWidget(m_modes[0]);
    modes->addWidget(m_modes[1]);
    left->addLayout(modes);
    build(layout, left, "lstAlter", u("确定"));
    // As one button goes on the other goes off, and only the one going on loads the list. The
    // constructor itself loads nothing, so the list stays empty until setMode() is called.
    for (int i = 0; i < 2; ++i)
        connect(m_modes[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                setMode(i);
        });
    m_modify->setEnabled(false);
    m_delete->setEnabled(false);
    resize(440, 300);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Any mode but 1 counts as 0. When called from code, setChecked() fires toggled and comes back
// here once; by then the button is checked, so it goes no deeper and the list is merely read
// twice.
void dlgListAlter::setMode(int mode) {
    m_mode = mode == 1 ? 1 : 0;
    if (!m_modes[m_mode]->isChecked())
        m_modes[m_mode]->setChecked(true);
    reload();
}

void dlgListAlter::reload() {
    std::vector<std::pair<int, QString>> entries;
    if (auto list = ReadChangeMethods(m_db, m_mode))
        for (const ChangeMethod& m : *list)
            entries.emplace_back(m.id, m.name);
    fill(entries);
}

void dlgListAlter::openEditor(int id) {
    dlgEditAlter editor(m_db, id, this, this);
    editor.exec();
}

Result<DeleteEnd> dlgListAlter::deleteEntry(int id) {
    return DeleteChangeMethod(m_db, id);
}

dlgEditAlter::dlgEditAlter(Db& db, int id, dlgListAlter* list, QWidget* parent)
    : QDialog(parent), m_db(db), m_id(id), m_list(list) {
    setObjectName(QStringLiteral("dlgEditAlter"));
    setWindowTitle(u("固定资产变动方式"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtAlterName"));
    form->addRow(u("名称："), m_name);
    auto* accountRow = new QHBoxLayout;
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("txtAcctID"));
    m_look = new QToolButton(this);
    m_look->setObjectName(QStringLiteral("btnLookAcct"));
    m_look->setText(QStringLiteral("..."));
    m_look->setCheckable(true);
    // A click on the button doesn't take the focus from the box being edited.
    m_look->setFocusPolicy(Qt::NoFocus);
    accountRow->addWidget(m_account);
    accountRow->addWidget(m_look);
    form->addRow(u("对应科目："), accountRow);
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("lstVchGroup"));
    m_group->setEditable(true);
    if (auto q = db.prepare("SELECT FGroup FROM GLVchGroup ORDER BY rowid")) {
        while (q->next().valueOr(false))
            m_group->addItem(q->value(0).toText());
    }
    // Adding the first word to an empty box selects it, but a new method has to start without one.
    m_group->setCurrentIndex(-1);
    m_group->setEditText(QString());
    form->addRow(u("凭证字："), m_group);
    m_summary = new QLineEdit(this);
    m_summary->setObjectName(QStringLiteral("txtExp"));
    form->addRow(u("凭证摘要："), m_summary);
    layout->addLayout(form);

    // Read before the boxes are filled, as applyDonationDefault() needs it.
    m_donation = DonationDefaultAccount(db);
    bool found = false;
    if (m_id > 0) {
        if (auto m = ReadChangeMethod(db, m_id); m && *m) {
            found = true;
            m_name->setText((*m)->name);
            m_account->setText((*m)->account);
            applyDonationDefault();
            // Set as text and not by index, so a stored word that is no longer in the table still
            // shows.
            m_group->setEditText((*m)->group);
            m_summary->setText((*m)->summary);
            m_name->selectAll();
        }
    }
    if (!found)
        m_id = 0;
    addEditorButtons(this, layout, m_id == 0, [this] { ok(); });

    // textEdited comes from the user's edits and not from setText(), so trimming here can't call
    // itself.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text != text.trimmed())
            m_name->setText(text.trimmed());
        applyDonationDefault();
    });
    connect(m_account, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text != text.trimmed())
            m_account->setText(text.trimmed());
    });
    connect(m_look, &QToolButton::clicked, this, [this] { common::LookUpAccountIntoBox(m_account, m_look); });
    for (QWidget* w : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_account),
                       static_cast<QWidget*>(m_group), static_cast<QWidget*>(m_summary)})
        w->installEventFilter(this);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Fills in the default only when the name is exactly 接受捐赠, the account is empty and a default
// exists. An account already there is not replaced, and one filled in stays when the name is
// changed again.
void dlgEditAlter::applyDonationDefault() {
    if (m_name->text().trimmed() == u("接受捐赠") && m_account->text().trimmed().isEmpty() && !m_donation.isEmpty())
        m_account->setText(m_donation);
}

bool dlgEditAlter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_account && key->key() == Qt::Key_F7) {
            // A click sets the checkable button down by itself; the key has to do it by hand.
            m_look->setChecked(true);
            common::LookUpAccountIntoBox(m_account, m_look);
            return true;
        }
        // Enter moves on to the next box; on the summary it saves.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (watched == m_summary) {
                ok();
            } else {
                focusNextChild();
            }
            // The key is consumed here, or Enter would go on to the dialog and press its default
            // button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void dlgEditAlter::ok() {
    // The mode comes from the list, which shows only the methods of its own mode; without a list
    // it is 0.
    const int mode = m_list ? std::max(0, m_list->mode()) : 0;
    auto s = SaveChangeMethod(m_db, m_id, mode, m_name->text(), m_account->text(), m_group->currentText(),
                              m_summary->text());
    editorSaved(this, s, m_list, m_id, m_name);
}

void OpenFAGroups() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    dlgListFAGroup list(*db, QApplication::activeWindow());
    list.exec();
}

void OpenFAChangeMethods() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    dlgListAlter list(*db, QApplication::activeWindow());
    // Needed for mode 0 too, because this call is what fills the list.
    list.setMode(FAChangeType == 10 ? 1 : 0);
    list.exec();
}

}  // namespace qb::assets
